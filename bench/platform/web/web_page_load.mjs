// The page's load from a local server: time from navigation to the first screen with
// an empty cache, the bytes transferred, and the CPU the page uses while the program
// waits for a key at its first prompt (the cursor blinking, then at rest). Usage: node bench/platform/web/web_page_load.mjs http://127.0.0.1:PORT/ [loads]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchBrowser } from '../../../tests/web/page_driver.mjs';

const url = process.argv[2];
const loads = Number(process.argv[3] ?? 10);
const kIdleMilliseconds = 10000;

async function coldLoad(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setCacheEnabled(false);
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  let bytes = 0;
  session.on('Network.loadingFinished', (event) => { bytes += event.encodedDataLength; });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => performance.getEntriesByName('first-screen').length > 0);
  const firstScreen = await page.evaluate(
    () => performance.getEntriesByName('first-screen')[0].startTime);
  return { context, page, session, firstScreen, bytes };
}

async function taskSeconds(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'TaskDuration').value;
}

async function reportIdle(session) {
  const before = await taskSeconds(session);
  await new Promise((resolve) => setTimeout(resolve, kIdleMilliseconds));
  const used = (await taskSeconds(session)) - before;
  console.log(`main thread busy at the first prompt, ${kIdleMilliseconds / 1000} s from the ` +
    `first screen: ${(used * 1000).toFixed(1)} ms, ${(used * 100000 / kIdleMilliseconds)
      .toFixed(2)} % of a core`);
}

const userDataDir = mkdtempSync(join(tmpdir(), 'zephorin-bench-'));
const browser = await launchBrowser(userDataDir);
try {
  const times = [];
  let bytes = 0;
  for (let i = 0; i < loads; ++i) {
    const load = await coldLoad(browser);
    times.push(load.firstScreen);
    bytes = load.bytes;
    if (i < loads - 1) await load.context.close();
    else {
      await load.session.send('Performance.enable');
      await reportIdle(load.session);
      await load.context.close();
    }
  }
  times.sort((a, b) => a - b);
  console.log(`first screen after navigation, ${loads} cold loads: median ` +
    `${times[Math.floor(loads / 2)].toFixed(0)} ms, slowest ${times.at(-1).toFixed(0)} ms`);
  console.log(`bytes transferred per load: ${bytes}`);
} finally {
  await browser.close();
  rmSync(userDataDir, { recursive: true, force: true });
}
