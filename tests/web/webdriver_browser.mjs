// A browser driven over the W3C WebDriver protocol (WebKitGTK's WebKitWebDriver, which no
// npm driver speaks in full), with the part of a puppeteer page that the page test uses:
// scripts evaluated in the page, keys and the mouse as actions, screenshots and the
// window's size. Each page is a window of one session.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createServer } from 'node:net';

const kWaitTimeout = 10000;

// Key names as puppeteer gives them, as WebDriver's code points for them.
const kKeys = {
  Enter: '\uE007', Escape: '\uE00C', Home: '\uE011', End: '\uE010', Insert: '\uE016',
  Delete: '\uE017', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Backspace: '\uE003', Tab: '\uE004', PageUp: '\uE00E',
  PageDown: '\uE00F', Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', Meta: '\uE03D',
  Minus: '-', Equal: '=', '\r': '\uE007', '\n': '\uE007',
  ...Object.fromEntries(Array.from({ length: 12 },
    (_, index) => [`F${index + 1}`, String.fromCharCode(0xe031 + index)])),
};
const keyValue = (key) => kKeys[key] ?? key;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function command(base, method, path, body) {
  const answer = await fetch(base + path, {
    method, headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const { value } = await answer.json();
  if (!answer.ok) throw new Error(`WebDriver ${method} ${path}: ${value?.message ?? answer.status}`);
  return value;
}

// The script runs as a function of its arguments; what it returns is awaited.
function scriptOf(fn) {
  const body = typeof fn === 'function' ? `return (${fn}).apply(null, args);` : fn;
  return `const args = Array.from(arguments); const done = args.pop();
    Promise.resolve().then(() => { ${body} })
      .then((value) => done({ value: value === undefined ? null : value }),
            (error) => done({ error: String(error?.stack ?? error) }));`;
}

function webDriverPage(session, handle) {
  const call = async (method, path, body) => {
    if (session.current !== handle) {
      await command(session.base, 'POST', '/window', { handle });
      session.current = handle;
    }
    return command(session.base, method, path, body);
  };
  const evaluate = async (fn, ...args) => {
    const { value, error } = await call('POST', '/execute/async',
      { script: scriptOf(fn), args });
    if (error) throw new Error(`in the page: ${error}`);
    return value;
  };
  const actions = (source) => call('POST', '/actions', { actions: [source] });
  const keys = (list) => actions({ type: 'key', id: 'keyboard', actions: list });
  const mouse = { x: 0, y: 0 };
  const pointer = (list) => actions({
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: list,
  });
  const page = {
    problems: [],
    evaluate,
    $eval: (selector, fn, ...args) => evaluate(
      `const found = document.querySelector(args[0]);
       if (found === null) throw new Error('no ' + args[0]);
       return (${fn})(found, ...args.slice(1));`, selector, ...args),
    $$eval: (selector, fn, ...args) => evaluate(
      `return (${fn})(Array.from(document.querySelectorAll(args[0])), ...args.slice(1));`,
      selector, ...args),
    // A script that fails while a navigation the page began is under way is asked again,
    // as in the next document, until the time is up.
    async waitForFunction(fn, { timeout = kWaitTimeout } = {}) {
      const deadline = Date.now() + timeout;
      for (;;) {
        let failure = null;
        try {
          if (await evaluate(fn)) return;
        } catch (error) {
          failure = error;
        }
        if (Date.now() > deadline) throw failure ?? new Error(`timed out waiting for ${fn}`);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    },
    waitForSelector: (selector, options) => page.waitForFunction(
      `return document.querySelector(${JSON.stringify(selector)}) !== null`, options),
    goto: (url) => call('POST', '/url', { url }),
    reload: () => call('POST', '/refresh', {}),
    async setViewport({ width, height }) {
      // The window's rectangle holds the browser's own bars: set, measured, set again.
      await call('POST', '/window/rect', { width, height });
      const inner = await evaluate(() => [innerWidth, innerHeight]);
      await call('POST', '/window/rect',
        { width: 2 * width - inner[0], height: 2 * height - inner[1] });
    },
    async screenshot({ path } = {}) {
      const png = Buffer.from(await call('GET', '/screenshot'), 'base64');
      if (path) writeFileSync(path, png);
      return png;
    },
    // WebDriver's click itself waits for a navigation that it starts.
    waitForNavigation: async () => {},
    async click(selector) {
      const found = await call('POST', '/element', { using: 'css selector', value: selector });
      await call('POST', `/element/${Object.values(found)[0]}/click`, {});
    },
    keyboard: {
      type: (text) => keys([...text].flatMap((character) => [
        { type: 'keyDown', value: keyValue(character) },
        { type: 'keyUp', value: keyValue(character) }])),
      press: (key) => keys([{ type: 'keyDown', value: keyValue(key) },
        { type: 'keyUp', value: keyValue(key) }]),
      down: (key) => keys([{ type: 'keyDown', value: keyValue(key) }]),
      up: (key) => keys([{ type: 'keyUp', value: keyValue(key) }]),
    },
    mouse: {
      move: (x, y) => {
        Object.assign(mouse, { x, y });
        return pointer([{ type: 'pointerMove', x, y, origin: 'viewport', duration: 0 }]);
      },
      click: (x, y) => {
        Object.assign(mouse, { x, y });
        return pointer([{ type: 'pointerMove', x, y, origin: 'viewport', duration: 0 },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
      },
      wheel: ({ deltaX = 0, deltaY = 0 }) => actions({
        type: 'wheel', id: 'wheel',
        actions: [{ type: 'scroll', x: mouse.x, y: mouse.y, deltaX, deltaY, origin: 'viewport' }],
      }),
    },
    // A window is opened only from an open one: the first window becomes the current again.
    async close() {
      await call('DELETE', '/window');
      await command(session.base, 'POST', '/window', { handle: session.home });
      session.current = session.home;
    },
  };
  return page;
}

// One session of WebKitWebDriver on a free port, its first window kept blank so that the
// session outlives each page closed.
export async function launchWebDriverBrowser({ driver, env, capabilities }) {
  const port = await freePort();
  const driverProcess = spawn(driver, [`--port=${port}`], { stdio: 'ignore', env });
  const root = `http://127.0.0.1:${port}`;
  let created;
  for (let tries = 0; ; ++tries) {
    try {
      created = await command(root, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
      break;
    } catch (error) {
      if (tries > 100) throw error;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const session = { base: `${root}/session/${created.sessionId}`, current: null };
  session.home = await command(session.base, 'GET', '/window');
  session.current = session.home;
  await command(session.base, 'POST', '/timeouts', { script: 60000, pageLoad: 60000 });
  return {
    // The driver, whose descendants are the browser's processes.
    pid: driverProcess.pid,
    async newPage() {
      const { handle } = await command(session.base, 'POST', '/window/new', { type: 'window' });
      return webDriverPage(session, handle);
    },
    async close() {
      await command(session.base, 'DELETE', '').catch(() => {});
      driverProcess.kill();
    },
  };
}
