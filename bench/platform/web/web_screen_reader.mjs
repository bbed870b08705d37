// What orca speaks of the page, checked: Debian's orca, at-spi and speech-dispatcher with
// espeak-ng on ALSA's null device, in a session bus, Xvfb display and folders of their
// own, and chromium with a head and its accessibility on. The dialogue of two refusals and
// three values is typed; orca's debug log gives what it said and in which voice's
// language. It fails, naming the difference, unless orca said each message the page's
// reader gave, in order, each once, the first screen top to bottom, in Spanish.
// Needs orca, speech-dispatcher, espeak-ng, at-spi2-core, xvfb, dbus and chromium.
// Usage: node bench/platform/web/web_screen_reader.mjs SITE_DIR
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync }
  from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [siteDir, stage] = process.argv.slice(2);
const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// What the probe finds, or null once the time is up.
async function waitFor(probe, seconds = 20) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const found = await probe();
    if (found || Date.now() > until) return found || null;
    await pause(50);
  }
}

// A message as its rows, apart by " / ": orca passes a message's line breaks on.
const rowsOf = (text) => text.split('\n').map((row) => row.trim()).filter(Boolean).join(' / ');

// The log as orca wrote it to its terminal, a line to a line.
const readOrcaLog = (file) => readFileSync(file, 'utf8').replaceAll('\r', '');

// What orca said and the language of the voice it said it with, in order.
function spoken(log) {
  return [...log.matchAll(/SPEECH OUTPUT: '([^']*)'[^]*?\n\s*SD rate .* language (\S+)/g)]
    .map(([, text, language]) => ({ text: rowsOf(text), language }));
}

// Inside the session bus: the accessibility bus, speech and orca, then the page. Each
// entry is typed once orca has said the message the page gave for the wait before it.
async function insideSession(folder) {
  const { serveFolder } = await import('../../../tests/web/page_driver.mjs');
  const puppeteer = createRequire(new URL('../../../web/package.json', import.meta.url))
    ('puppeteer-core');
  const logFile = join(folder, 'orca.log');
  const log = () => (existsSync(logFile) ? readOrcaLog(logFile) : '');
  const started = [spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'])];
  execFileSync('gdbus', ['wait', '--session', '--timeout', '20', 'org.a11y.Bus']);
  execFileSync('speech-dispatcher', ['-d', '-t', '60', '-C', join(folder, 'speechd')]);
  // Orca writes its debug file a block at a time, unless the file is a terminal: so the
  // log goes to orca's own terminal, which script(1) copies to the file as it comes.
  const orca = execFileSync('which', ['orca'], { encoding: 'utf8' }).trim();
  const python = readFileSync(orca, 'utf8').match(/^#! *(\S+)/)[1];
  started.push(spawn('script', ['-qfec', `${python} ${orca} -u ${join(folder, 'prefs')} ` +
    '-d braille -d braille-monitor --debug-file=/dev/tty', logFile], { stdio: 'ignore' }));
  const server = await serveFolder(siteDir);
  let browser;
  try {
    // Orca 43 and 48 say they have started in words of their own.
    const startedLine = /ORCA: Starting (ATSPI registry\.|Atspi main event loop)/;
    if (!await waitFor(() => startedLine.test(log()))) {
      throw new Error('orca did not start within 20 s');
    }
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: false,
      args: ['--force-renderer-accessibility', '--no-first-run', `--user-data-dir=${join(folder,
        'profile')}`, ...process.getuid() === 0 ? ['--no-sandbox'] : []],
    });
    const [page] = await browser.pages();
    await page.goto(server.url, { waitUntil: 'load' });
    const given = [];
    // What the page's reader gives at a wait, once it is not what it gave before; then
    // the time orca takes to say it, which is all a missing or different message costs.
    const nextMessage = async () => {
      const text = await waitFor(() => page.evaluate((before) => {
        const text = document.getElementById('reader').textContent;
        return text && text !== before ? text : null;
      }, given.at(-1)?.raw ?? null));
      if (text === null) throw new Error(`the page gave nothing after "${given.at(-1)?.text}"`);
      given.push({ raw: text, text: rowsOf(text) });
      await waitFor(() => spoken(log()).some((said) => said.text === rowsOf(text)), 5);
    };
    await nextMessage();
    // Two refusals in a row: the second is the same message again. Orca holds back a
    // message the same as the one it said less than a second before, unless it has seen
    // a key since; these keys reach the browser alone, so a user's second passes first.
    for (const entry of ['x', 'x', '100', '30', '15.5']) {
      await pause(1000);
      await page.keyboard.type(entry);
      await page.keyboard.press('Enter');
      await nextMessage();
    }
    // A message said twice comes soon after the first: orca's live regions wait 100 ms.
    await pause(2000);
    return given.map(({ text }) => text);
  } finally {
    await browser?.close();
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
  const folder = process.argv[4];
  writeFileSync(join(folder, 'given.json'), JSON.stringify(await insideSession(folder)));
  process.exit(0);
}

// The screen's texts from their one place, as the rows show them.
const texts = ['screen_texts.hpp', 'screen_texts.cpp'].map((file) => readFileSync(
  new URL(`../../../src/console/${file}`, import.meta.url), 'utf8')).join('\n');
const text = (key) => texts.match(new RegExp(`${key}[^"]*"([^"]*)"`))[1].trim();
const escaped = (row) => row.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// What the page must give, wait by wait: the first screen top to bottom, each refusal and
// the prompt again, each prompt, the result; each row once.
const row = (key) => escaped(text(key));
const dialogue = [
  [row('kTitle'), row('kEntryHeading'), row('kDegreesPrompt')],
  [row('ReportText, 0'), row('kDegreesPrompt')],
  [row('ReportText, 0'), row('kDegreesPrompt')],
  [row('kMinutesPrompt')],
  [row('kSecondsPrompt')],
  [row('kResultHeading'), ['kHoursUnit', 'kMinutesUnit', 'kSecondsUnit']
    .map((unit) => `[0-9.]+ ${row(unit)}`).join(' +'), row('kClosingPrompt')],
].map((rows) => new RegExp(`^${rows.join(' / ')}$`));

function faultsOfPage(given) {
  return dialogue.flatMap((expected, wait) => (expected.test(given[wait] ?? '') ? [] :
    [`wait ${wait + 1}: the page gave "${given[wait] ?? '(nothing)'}", not ${expected}`]));
}

// What orca said of the screen must be what the page gave, in order, each once, in a
// Spanish voice. Orca's own words and the page's English controls are not the screen's.
function faultsOfSpeech(said, given) {
  const rows = new Set(given.flatMap((message) => message.split(' / ')));
  const ofScreen = said.filter(({ text }) => text.split(' / ').some((row) => rows.has(row)));
  const faults = [];
  for (let index = 0; index < Math.max(ofScreen.length, given.length); index += 1) {
    if (ofScreen[index]?.text !== given[index]) {
      faults.push(`message ${index + 1}: orca said "${ofScreen[index]?.text ?? '(nothing)'}"` +
        `, the page gave "${given[index] ?? '(nothing)'}"`);
      break;
    }
  }
  for (const { text, language } of ofScreen) {
    if (!/^es\b/.test(language)) faults.push(`"${text}" was said in ${language}, not Spanish`);
  }
  return faults;
}

// Orca refuses to start beside another orca of the same user, whatever its session, and
// another session's orca refuses beside this one. As root the session has processes of its
// own to look at; orca runs there by python's name, so that no other orca counts it.
const ownProcesses = process.getuid() === 0 ? ['unshare', '--pid', '--fork', '--mount-proc'] : [];
if (ownProcesses.length === 0) {
  try {
    const others = execFileSync('pgrep', ['-u', String(process.getuid()), '-x', 'orca']);
    console.error(`FAULT: another orca of this user runs (${others.toString().trim()})`);
    process.exit(1);
  } catch {}
}
const began = Date.now();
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
// A free display: Xvfb writes its number once it takes connections.
const display = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten',
  'tcp'], { stdio: ['ignore', 'ignore', 'inherit', 'pipe'] });
let faults;
try {
  const number = await new Promise((resolve, reject) => {
    let answer = '';
    display.stdio[3].on('data', (chunk) => {
      answer += chunk;
      if (answer.includes('\n')) resolve(answer.trim());
    });
    display.on('exit', () => reject(new Error('Xvfb ended before it took connections')));
  });
  const session = [...ownProcesses, 'dbus-run-session', '--', process.execPath, process.argv[1],
    siteDir, '--inside', folder];
  execFileSync(session[0], session.slice(1), { stdio: 'inherit', env: { ...process.env,
    DISPLAY: `:${number}`, XDG_RUNTIME_DIR: runtime, HOME: join(folder, 'home') } });
  const given = JSON.parse(readFileSync(join(folder, 'given.json'), 'utf8'));
  const said = spoken(readOrcaLog(join(folder, 'orca.log')));
  console.log('orca said, in order (rows of one message apart by /), and in which language:');
  for (const { text, language } of said) console.log(`  [${language}] ${text}`);
  faults = [...faultsOfPage(given), ...faultsOfSpeech(said, given)];
} finally {
  display.kill();
  rmSync(folder, { recursive: true, force: true });
}
console.log(`took ${((Date.now() - began) / 1000).toFixed(1)} s`);
for (const fault of faults) console.error(`FAULT: ${fault}`);
process.exit(faults.length ? 1 : 0);
