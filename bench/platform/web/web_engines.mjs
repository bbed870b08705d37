// The page in each browser engine of Debian's packages (chromium, firefox-esr, WebKitGTK
// under Xvfb): how long after the program writes its first screen the screen shows it,
// cold (a browser of its own, nothing kept) and warm (a reload, the site stored); and the
// CPU of the browser's whole process tree over 20 s at rest at the first prompt, beside the
// same browser at about:blank, read from /proc.
// Usage: node bench/platform/web/web_engines.mjs SITE_DIR [engine...]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [siteDir, ...named] = process.argv.slice(2);
const kEngines = named.length > 0 ? named : ['chromium', 'firefox', 'webkit'];

// One engine per process, as the driver takes its engine from the environment.
if (!process.env.ZEPHORIN_BROWSER) {
  for (const engine of kEngines) {
    const display = engine === 'webkit' && !process.env.DISPLAY ? ['xvfb-run', '-a'] : [];
    const command = [...display, process.execPath, process.argv[1], siteDir];
    const run = spawnSync(command[0], command.slice(1),
      { stdio: 'inherit', env: { ...process.env, ZEPHORIN_BROWSER: engine } });
    if (run.status !== 0) process.exit(run.status ?? 1);
  }
  process.exit(0);
}

const { kEngine, launchBrowser, serveFolder } = await import('../../../tests/web/page_driver.mjs');
const kLoads = 5;
const kRestSeconds = 20;
// The cursor blinks for 5 s after the last key or write, then rests.
const kSettleMilliseconds = 8000;
const kTicksPerSecond = 100;
const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// The CPU ticks of a process and all its descendants.
function treeTicks(root) {
  const parents = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const fields = readFileSync(`/proc/${name}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      parents.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch {}
  }
  const inTree = (pid) => pid === root || (parents.has(pid) && pid > 1 && inTree(parents.get(pid)));
  return [...ticks].filter(([pid]) => inTree(pid)).reduce((sum, [, count]) => sum + count, 0);
}

async function restingShare(pid) {
  const before = treeTicks(pid);
  await pause(kRestSeconds * 1000);
  return (treeTicks(pid) - before) / kTicksPerSecond / kRestSeconds * 100;
}

const browserPid = (browser) => browser.pid ?? browser.process().pid;

async function firstScreen(page) {
  await page.waitForFunction(
    () => performance.getEntriesByName('first-screen-shown').length > 0, { timeout: 30000 });
  return page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name)[0].startTime;
    return { written: at('first-write'), drawn: at('first-screen-drawn'),
      shown: at('first-screen-shown') };
  });
}

// The screen shows in the frame it is drawn into, after the frame's scripts: between the
// draw and the next frame's start.
function describeLoads(what, loads) {
  const sorted = (key) => loads.map((load) => load[key] - (key === 'at' ? 0 : load.written))
    .sort((a, b) => a - b);
  const median = (values) => values[Math.floor(values.length / 2)].toFixed(0);
  const [drawn, shown] = [sorted('drawn'), sorted('shown')];
  const navigation = loads.map((load) => load.shown).sort((a, b) => a - b);
  console.log(`${kEngine} ${what}, ${loads.length} loads: after the program wrote it, drawn ` +
    `${median(drawn)} ms (slowest ${drawn.at(-1).toFixed(0)}), next frame ${median(shown)} ms ` +
    `(slowest ${shown.at(-1).toFixed(0)}); next frame ${median(navigation)} ms after navigation`);
}

const server = await serveFolder(siteDir);
try {
  const cold = [];
  for (let load = 0; load < kLoads; ++load) {
    const profile = mkdtempSync(join(tmpdir(), 'zephorin-engine-'));
    const browser = await launchBrowser(profile);
    try {
      const page = await browser.newPage();
      await page.setViewport({ width: 1024, height: 640 });
      await page.goto(server.url, { waitUntil: 'load' });
      cold.push(await firstScreen(page));
    } finally {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    }
  }
  describeLoads('cold', cold);

  const profile = mkdtempSync(join(tmpdir(), 'zephorin-engine-'));
  const browser = await launchBrowser(profile);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 640 });
    await page.goto('about:blank');
    await pause(3000);
    const blank = await restingShare(browserPid(browser));
    await page.goto(server.url, { waitUntil: 'load' });
    await firstScreen(page);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    const warm = [];
    for (let load = 0; load < kLoads; ++load) {
      await page.reload({ waitUntil: 'load' });
      warm.push(await firstScreen(page));
    }
    describeLoads('warm', warm);
    await pause(kSettleMilliseconds);
    const resting = await restingShare(browserPid(browser));
    console.log(`${kEngine} at rest at the first prompt, ${kRestSeconds} s: ` +
      `${resting.toFixed(2)} % of a core, about:blank ${blank.toFixed(2)} %, above it ` +
      `${(resting - blank).toFixed(2)} %`);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
} finally {
  await server.close();
}
