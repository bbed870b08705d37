// Drives the page in a browser from Debian's packages: Debian's chromium without a head
// (the default), firefox-esr over WebDriver BiDi, or WebKitGTK's MiniBrowser through
// WebKitWebDriver (under a display, Xvfb on CI), as ZEPHORIN_BROWSER names it; launching,
// reading the page's terminal buffer, waiting for what the program shows, pressing keys.
import { existsSync, mkdirSync, readdirSync, readFile, stat, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launchWebDriverBrowser } from './webdriver_browser.mjs';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const kStepTimeout = 10000;

export const kEngine = process.env.ZEPHORIN_BROWSER ?? 'chromium';
if (!['chromium', 'firefox', 'webkit'].includes(kEngine)) {
  throw new Error(`ZEPHORIN_BROWSER is chromium, firefox or webkit, not ${kEngine}`);
}

// What an engine's driver cannot do: a step that needs it is skipped there, with this said.
const kDevTools = 'the DevTools protocol of Chromium alone (the accessibility tree, DOM ' +
  'counters, installability, text inserted as a soft keyboard does, editing commands, high ' +
  'contrast, a policy bypassed)';
const kCannot = {
  chromium: {},
  firefox: {
    devtools: kDevTools,
    touch: "Firefox's driver emulates no touch screen (no coarse pointer, no touch events)",
  },
  webkit: {
    devtools: kDevTools,
    touch: 'WebKitWebDriver emulates no touch screen',
    interception: 'WebDriver classic holds no request',
    early: "WebDriver classic runs no script before the page's own",
  },
};
export function cannot(need) {
  return kCannot[kEngine][need] ?? false;
}

// Debian keeps WebKitGTK's browser in the folder of the machine's architecture.
function miniBrowser() {
  const found = readdirSync('/usr/lib').map((folder) =>
    join('/usr/lib', folder, 'webkit2gtk-4.1', 'MiniBrowser')).find((path) => existsSync(path));
  if (!found) throw new Error('no MiniBrowser: install webkit2gtk-driver');
  return found;
}

// MiniBrowser's own bars hold its window at least 447 px wide; shrunk by a style sheet
// that GTK reads from the configuration folder, they let the page have a phone's width.
const kNarrowBars = 'toolbar, toolbar *, headerbar, headerbar *, entry, button ' +
  '{ min-width: 0; min-height: 0; margin: 0; padding: 0; border-width: 0; font-size: 1px; }\n';

export async function launchBrowser(userDataDir) {
  if (kEngine === 'webkit') {
    mkdirSync(join(userDataDir, 'gtk-3.0'), { recursive: true });
    writeFileSync(join(userDataDir, 'gtk-3.0', 'gtk.css'), kNarrowBars);
    return launchWebDriverBrowser({
      driver: process.env.WEBKIT_WEBDRIVER ?? 'WebKitWebDriver',
      env: { ...process.env, XDG_CONFIG_HOME: userDataDir },
      capabilities: { 'webkitgtk:browserOptions': {
        binary: process.env.WEBKIT_BROWSER ?? miniBrowser(),
        args: ['--automation'],
      } },
    });
  }
  if (kEngine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox', executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
      headless: true, userDataDir,
    });
  }
  const args = ['--headless=new', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${userDataDir}`];
  // Chromium's sandbox cannot start as root; users are not root.
  if (process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true, args,
  });
}

// A phone in portrait, with a touch screen and no mouse.
export const kPhone = {
  viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/120.0 Mobile Safari/537.36',
};

// The same phone with its soft keyboard open, and a smaller one.
export const kPhoneWithKeyboard = {
  ...kPhone, viewport: { ...kPhone.viewport, height: 470 },
};
export const kSmallPhone = { ...kPhone, viewport: { ...kPhone.viewport, width: 320, height: 568 } };
// A desktop window at 400 % zoom: 1280 by 720 pixels are 320 by 180 CSS pixels.
export const kZoom400 = { viewport: { width: 320, height: 180, deviceScaleFactor: 4 } };

// A page that fails the test on any script error, any request off the site, any request
// the site does not answer and any refusal of the page's policy, where the engine's driver
// tells them (a fault the page itself shows, everywhere); on a phone or at a zoom when
// device says so.
export async function openPage(browser, url, device = null) {
  const page = await browser.newPage();
  if (device?.userAgent && !cannot('touch')) await page.emulate(device);
  else await page.setViewport(device?.viewport ?? { width: 1024, height: 640 });
  page.problems ??= [];
  if (page.on) {
    const origin = new URL(url).origin;
    page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
    page.on('response', (response) => {
      if (response.status() >= 400) page.problems.push(`${response.status()}: ${response.url()}`);
    });
    page.on('request', (request) => {
      if (!request.url().startsWith(origin) && !request.url().startsWith('data:')) {
        page.problems.push(`request off the site: ${request.url()}`);
      }
    });
  }
  if (!cannot('early')) {
    await page.evaluateOnNewDocument(() => {
      window.policyViolations = [];
      addEventListener('securitypolicyviolation', (event) => policyViolations.push(
        `policy refused ${event.blockedURI || 'inline'} (${event.violatedDirective})`));
    });
  }
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate(() => {
    window.bells = 0;
    terminal.onBell(() => { window.bells += 1; });
  });
  return page;
}

// Every script error, failed request, request off the site and refusal of the policy.
export async function problemsOf(page) {
  return [...page.problems, ...await page.evaluate(() => [...window.policyViolations ?? [],
    ...document.getElementById('fault').hidden ? [] : [document.getElementById('fault').innerText]])];
}

// The 25 rows as text, trailing blanks cut.
export function screenRows(page) {
  return page.evaluate(() => {
    const buffer = terminal.buffer.active;
    return Array.from({ length: terminal.rows },
      (_, row) => buffer.getLine(buffer.viewportY + row).translateToString().trimEnd());
  });
}

// The palette colour of a cell (row and column from 1), -1 for the default colour.
export function cellColour(page, row, column) {
  return page.evaluate((row, column) => {
    const buffer = terminal.buffer.active;
    const cell = buffer.getLine(buffer.viewportY + row - 1).getCell(column - 1);
    return cell.isFgDefault() ? -1 : cell.getFgColor();
  }, row, column);
}

export async function waitForRows(page, predicate, what) {
  const deadline = Date.now() + kStepTimeout;
  for (;;) {
    const rows = await screenRows(page);
    if (predicate(rows)) return rows;
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}; the screen:\n${rows.join('\n')}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export function statusText(page) {
  return page.$eval('#status', (element) => element.textContent);
}

export async function waitForEnd(page) {
  await page.waitForFunction(
    () => document.getElementById('status').textContent.includes('has ended'),
    { timeout: kStepTimeout });
}

// Keys as the page's keyboard gives them: a string types its characters, an array is
// one key with its modifiers first (['Home'], ['Control', 'ArrowLeft']).
export async function pressKeys(page, keys) {
  for (const key of keys) {
    if (Array.isArray(key)) {
      const modifiers = key.slice(0, -1);
      for (const modifier of modifiers) await page.keyboard.down(modifier);
      await page.keyboard.press(key.at(-1));
      for (const modifier of modifiers.reverse()) await page.keyboard.up(modifier);
    } else {
      await page.keyboard.type(key);
    }
  }
}

// Until the program has ended, or waits for a key with nothing typed ahead and no
// sequence pending (a wait without a time limit); and the terminal shows all it got.
export async function waitForIdle(page) {
  await page.waitForFunction(
    () => output.pending === 0 &&
      (pageState.ended || (keys.waiter?.timer === null && keys.bytes.length === 0)),
    { timeout: kStepTimeout, polling: 10 });
}

// Keys as a soft keyboard gives them: for each character a keydown of code 229, the
// character inserted into the focused text area, and the keyup, with gap milliseconds
// after each.
export async function softKeyboardType(page, text, gap) {
  const session = await page.createCDPSession();
  const announce = { windowsVirtualKeyCode: 229, key: 'Unidentified', code: '' };
  for (const character of text) {
    await session.send('Input.dispatchKeyEvent', { type: 'keyDown', ...announce });
    await session.send('Input.insertText', { text: character });
    await session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...announce });
    if (gap > 0) await new Promise((resolve) => setTimeout(resolve, gap));
  }
  await session.detach();
}

const kContentTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// Compressed by servers that compress, as common static hosts do: text and the program.
const kCompressed = new Set(['.html', '.js', '.css', '.svg', '.wasm', '.webmanifest']);

// A folder served as the site is, on a free port of the loopback; its files are read
// at every request, so that what is put there later is served from then on. With
// compress, a browser that takes gzip gets it; answers gives a file's answer in its place
// ({ status, body, contentType }); offline(true) cuts every connection, as a network gone.
export async function serveFolder(folder, { compress = false, answers = {} } = {}) {
  const root = resolve(folder);
  const state = { offline: false };
  const server = createServer((request, response) => {
    if (state.offline) return request.socket.destroy();
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = resolve(join(root, path.endsWith('/') ? `${path}index.html` : path));
    const refuse = (status) => { response.writeHead(status); response.end(); };
    const answer = answers[path.slice(1)];
    if (answer) {
      response.writeHead(answer.status,
        { 'Content-Type': answer.contentType ?? 'application/octet-stream' });
      return response.end(answer.body ?? '');
    }
    if (!file.startsWith(root + sep)) return refuse(403);
    stat(file, (error, facts) => {
      if (error || !facts.isFile()) return refuse(404);
      readFile(file, (error, bytes) => {
        if (error) return refuse(404);
        // A date, as file servers send, lets the browser keep the file in its own cache.
        const headers = {
          'Content-Type': kContentTypes[extname(file)] ?? 'application/octet-stream',
          'Last-Modified': facts.mtime.toUTCString(),
        };
        const gzip = compress && kCompressed.has(extname(file)) &&
          /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
        if (gzip) Object.assign(headers, { 'Content-Encoding': 'gzip', Vary: 'Accept-Encoding' });
        response.writeHead(200, headers);
        response.end(gzip ? gzipSync(bytes) : bytes);
      });
    });
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    offline: (offline) => {
      state.offline = offline;
      if (offline) server.closeAllConnections();
    },
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  };
}
