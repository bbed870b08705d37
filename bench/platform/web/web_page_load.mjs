// The page's load from two local servers of the site folder, the README's python3 -m
// http.server and one that compresses as common static hosts do: for each, the time from
// navigation to the first screen (its prompt in the terminal) with an empty cache, at full
// speed and on Fast 3G, the bytes of one load, and Lighthouse's mobile performance; then
// the CPU the page uses while the program waits at its first prompt (the cursor blinking,
// then at rest). Lighthouse comes from this folder: npm ci in bench/platform/web first.
// Usage: node bench/platform/web/web_page_load.mjs SITE_DIR [loads]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchBrowser, serveFolder } from '../../../tests/web/page_driver.mjs';

const [siteDir, loadsArgument = '10'] = process.argv.slice(2);
const loads = Number(loadsArgument);
const kIdleMilliseconds = 10000;
// Chromium's own Fast 3G: 1.44 Mb/s down, 675 kb/s up, 562.5 ms of latency.
const kFast3g = { offline: false, latency: 562.5, downloadThroughput: 180000,
  uploadThroughput: 84375 };
const kSlowLoads = 5;

// python3 -m http.server on a free port, as the README serves the site.
async function servePython(folder) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
    '-d', folder], { stdio: ['ignore', 'pipe', 'ignore'] });
  const port = await new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (data) => {
      said += data;
      const found = said.match(/ port (\d+) /);
      if (found) resolve(found[1]);
    });
    server.on('exit', () => reject(new Error('python3 -m http.server did not start')));
  });
  return { url: `http://127.0.0.1:${port}/`, close: async () => { server.kill(); } };
}

async function coldLoad(browser, url, network = null) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setCacheEnabled(false);
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  if (network) await session.send('Network.emulateNetworkConditions', network);
  let bytes = 0;
  session.on('Network.loadingFinished', (event) => { bytes += event.encodedDataLength; });
  await page.goto(url, { waitUntil: 'load', timeout: 60000 });
  await page.waitForFunction(() => performance.getEntriesByName('first-screen').length > 0,
    { timeout: 60000 });
  const [firstScreen, firstPaint] = await page.evaluate(() => [
    performance.getEntriesByName('first-screen')[0].startTime,
    performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN]);
  return { context, page, session, firstScreen, firstPaint, bytes };
}

function middle(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], slowest: sorted.at(-1) };
}

async function reportLoads(browser, name, url, network, count) {
  const timings = [];
  let bytes = 0;
  for (let i = 0; i < count; ++i) {
    const load = await coldLoad(browser, url, network);
    timings.push(load);
    bytes = load.bytes;
    await load.context.close();
  }
  const screen = middle(timings.map((load) => load.firstScreen));
  const paint = middle(timings.map((load) => load.firstPaint));
  console.log(`${name}: first screen after navigation, ${count} cold loads: median ` +
    `${screen.median.toFixed(0)} ms, slowest ${screen.slowest.toFixed(0)} ms; first paint ` +
    `median ${paint.median.toFixed(0)} ms; ${bytes} bytes transferred per load`);
}

async function reportLighthouse(browser, name, url) {
  let lighthouse;
  try {
    ({ default: lighthouse } = await import('lighthouse'));
  } catch {
    console.log(`${name}: Lighthouse skipped (npm ci in bench/platform/web)`);
    return;
  }
  const port = Number(new URL(browser.wsEndpoint()).port);
  const { lhr } = await lighthouse(url, { port, logLevel: 'error', onlyCategories: ['performance'] });
  const audit = (id) => lhr.audits[id].numericValue.toFixed(0);
  const blocking = lhr.audits['render-blocking-resources'].details?.items ?? [];
  console.log(`${name}: Lighthouse mobile performance ${lhr.categories.performance.score}; ` +
    `first contentful paint ${audit('first-contentful-paint')} ms, largest ` +
    `${audit('largest-contentful-paint')} ms, total blocking ${audit('total-blocking-time')} ms, ` +
    `render-blocking: ${blocking.map((item) => item.url.split('/').pop()).join(', ') || 'none'}`);
}

async function taskSeconds(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'TaskDuration').value;
}

// Once the site is stored, which the page begins after its first screen.
async function reportIdle(browser, url) {
  const load = await coldLoad(browser, url);
  await load.page.evaluate(() => navigator.serviceWorker.ready);
  await load.session.send('Performance.enable');
  const before = await taskSeconds(load.session);
  await new Promise((resolve) => setTimeout(resolve, kIdleMilliseconds));
  const used = (await taskSeconds(load.session)) - before;
  console.log(`main thread busy at the first prompt, ${kIdleMilliseconds / 1000} s once the ` +
    `site is stored: ${(used * 1000).toFixed(1)} ms, ${(used * 100000 / kIdleMilliseconds)
      .toFixed(2)} % of a core`);
  await load.context.close();
}

const servers = [
  ['python3 -m http.server', await servePython(siteDir)],
  ['compressing server', await serveFolder(siteDir, { compress: true })],
];
const userDataDir = mkdtempSync(join(tmpdir(), 'zephorin-bench-'));
const browser = await launchBrowser(userDataDir);
try {
  for (const [name, server] of servers) {
    await reportLoads(browser, name, server.url, null, loads);
    await reportLoads(browser, `${name} on Fast 3G`, server.url, kFast3g, kSlowLoads);
    await reportLighthouse(browser, name, server.url);
  }
  await reportIdle(browser, servers[1][1].url);
} finally {
  await browser.close();
  for (const [, server] of servers) await server.close();
  rmSync(userDataDir, { recursive: true, force: true });
}
