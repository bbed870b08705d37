// What orca speaks of the page: Debian's orca, at-spi and speech-dispatcher with espeak-ng
// on ALSA's null device, in a session bus, Xvfb display and folders of their own, and
// chromium with a head and its accessibility on. The dialogue of a refusal and three
// values is typed; orca's debug log gives what it said of the screen, in order.
// Needs orca, speech-dispatcher, espeak-ng, at-spi2-core, xvfb, dbus and chromium.
// Usage: node bench/platform/web/web_screen_reader.mjs SITE_DIR
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [siteDir, stage] = process.argv.slice(2);
const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// Inside the session bus: the accessibility bus, speech and orca, then the page.
async function insideSession(folder) {
  const { serveFolder } = await import('../../../tests/web/page_driver.mjs');
  const puppeteer = createRequire(new URL('../../../web/package.json', import.meta.url))
    ('puppeteer-core');
  const started = [spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'])];
  await pause(3000);
  execFileSync('speech-dispatcher', ['-d', '-t', '30', '-C', join(folder, 'speechd')]);
  started.push(spawn('orca', ['-u', join(folder, 'prefs'), '-d', 'braille', '-d',
    'braille-monitor', `--debug-file=${join(folder, 'orca.log')}`],
  { env: { ...process.env, PYTHONUNBUFFERED: '1' } }));
  await pause(5000);
  const server = await serveFolder(siteDir);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: false,
    args: ['--force-renderer-accessibility', '--no-first-run', `--user-data-dir=${join(folder,
      'profile')}`, ...process.getuid() === 0 ? ['--no-sandbox'] : []],
  });
  try {
    const [page] = await browser.pages();
    await page.goto(server.url, { waitUntil: 'load' });
    await pause(6000);
    for (const entry of ['x', '100', '30', '15.5']) {
      await page.keyboard.type(entry);
      await pause(1500);
      await page.keyboard.press('Enter');
      await pause(3000);
    }
  } finally {
    await browser.close();
    await server.close();
    for (const child of started.reverse()) child.kill();
    // speech-dispatcher runs on by itself; it ends its modules as it ends.
    const pidFile = join(process.env.XDG_RUNTIME_DIR, 'speech-dispatcher', 'pid',
      'speech-dispatcher.pid');
    try {
      process.kill(Number(readFileSync(pidFile, 'utf8')));
    } catch {}
  }
}

if (stage === '--inside') {
  await insideSession(process.argv[4]);
  process.exit(0);
}

const folder = mkdtempSync(join(tmpdir(), 'zephorin-orca-'));
const runtime = join(folder, 'run');
for (const dir of [runtime, join(folder, 'home'), join(folder, 'prefs')]) {
  mkdirSync(dir, { recursive: true, mode: 0o700 });
}
writeFileSync(join(folder, 'home', '.asoundrc'), 'pcm.!default { type null }\n');
cpSync('/etc/speech-dispatcher', join(folder, 'speechd'), { recursive: true });
const speechd = join(folder, 'speechd', 'speechd.conf');
writeFileSync(speechd, readFileSync(speechd, 'utf8')
  .replace(/^#? *AudioOutputMethod .*$/m, 'AudioOutputMethod "alsa"'));
const display = spawn('Xvfb', [':93', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp']);
try {
  await pause(1000);
  execFileSync('dbus-run-session', ['--', process.execPath, process.argv[1], siteDir,
    '--inside', folder], { stdio: 'inherit', env: { ...process.env, DISPLAY: ':93',
    XDG_RUNTIME_DIR: runtime, HOME: join(folder, 'home') } });
  const log = readFileSync(join(folder, 'orca.log'), 'utf8');
  const said = [...log.matchAll(/SPEECH OUTPUT: '([^']*)'/g)].map((found) =>
    found[1].replace(/\n\s+/g, ' / '));
  const languages = [...log.matchAll(/SD rate .* language (\S+)/g)].map((found) => found[1]);
  const start = said.findIndex((text) => text.startsWith('CONVERSION'));
  console.log('orca said of the screen, in order (rows of one message apart by /):');
  for (const text of said.slice(start).filter((text) => !/Ctrl\+|Keys do not/.test(text))) {
    console.log(`  ${text}`);
  }
  console.log(`voices' languages: ${[...new Set(languages)].join(', ')}`);
} finally {
  display.kill();
  rmSync(folder, { recursive: true, force: true });
}
