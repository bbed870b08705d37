// The page in a real browser: whole dialogues typed on the page's keyboard, the keys
// of the line editor, the break, NO87 and NO_COLOR, random entries against the native
// program; the page's faults, copy and paste, a phone's keys and soft keyboard, small
// windows and 400 % zoom, what a screen reader hears and axe-core finds, the way out of
// the screen by keyboard, the load's order and what the site holds, a reload without the
// network, and a site built anew offered on the next visit, the page's policy and its
// checked store. Needs ZEPHORIN_PAGE_URL (the site served), ZEPHORIN_SITE (its folder),
// ZEPHORIN_NATIVE (the native binary) and ZEPHORIN_ARTIFACTS (where the screenshots go);
// ZEPHORIN_BROWSER names the engine (chromium, firefox or webkit), and a step its driver
// cannot take is skipped there, saying why.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { keyTableRows } from '../../web/key_table.mjs';
import { decodePng } from './png_pixels.mjs';
import {
  cellColour, kPhone, kPhoneWithKeyboard, kSmallPhone, kZoom400, launchBrowser, openPage,
  cannot, pressKeys, problemsOf, screenRows, serveFolder, softKeyboardType, statusText, waitForEnd,
  waitForIdle, waitForRows,
} from './page_driver.mjs';

const pageUrl = process.env.ZEPHORIN_PAGE_URL;
const siteDir = process.env.ZEPHORIN_SITE;
const nativeProgram = process.env.ZEPHORIN_NATIVE;
const artifacts = process.env.ZEPHORIN_ARTIFACTS;
const axeScript = createRequire(new URL('../../web/package.json', import.meta.url))
  .resolve('axe-core/axe.min.js');
const readme = readFileSync(new URL('../../README.md', import.meta.url), 'utf8');

// The program's texts, read from the one place that holds them.
const programTexts = ['hpp', 'cpp'].map((suffix) => readFileSync(
  new URL(`../../src/console/screen_texts.${suffix}`, import.meta.url), 'utf8')).join('\n');
function programText(pattern) {
  const found = programTexts.match(new RegExp(pattern + ' "([^"]*)"'));
  assert.ok(found, `no text for ${pattern}`);
  return found[1];
}
const screenText = (name) => programText(`constexpr CountedText ${name} =`);
const catalogueText = (group, number) =>
  programText(`\\{Key\\(MessageGroup::${group}, ${number}\\),`);
// A screen row keeps no trailing spaces.
const kTitle = screenText('kTitle').trimEnd();
// The label row: each key's number at the start of its slot, as many as fit in 80 columns.
const kLabelSlotWidth = Number(programTexts.match(/constexpr int kKeyLabelSlotWidth = (\d+);/)[1]);
const kLabelRow = Array.from({ length: Math.floor(80 / kLabelSlotWidth) },
  (_, k) => String(k + 1).padEnd(kLabelSlotWidth)).join('').trimEnd();
const kEntryHeading = screenText('kEntryHeading').trimEnd();
const kResultHeading = screenText('kResultHeading').trimEnd();
const kDegrees = screenText('kDegreesPrompt');
const kMinutes = screenText('kMinutesPrompt');
const kSeconds = screenText('kSecondsPrompt');
const kClosing = screenText('kClosingPrompt');
const kRedoFromStart = catalogueText('ReportText', 0);
const kReturnPrompt = catalogueText('ReportText', 7);
const kBreak = catalogueText('ReportText', 13);
// The result row for the numbers in their display form (' 3 ').
const resultLine = (hours, minutes, seconds) => screenText('kResultLeadIn') + hours +
  screenText('kHoursUnit') + minutes + screenText('kMinutesUnit') + seconds +
  screenText('kSecondsUnit');
const kBrightYellow = 11;
const kLightGrey = 7;

const userDataDir = mkdtempSync(join(tmpdir(), 'zephorin-browser-'));
let browser;
before(async () => {
  mkdirSync(artifacts, { recursive: true });
  browser = await launchBrowser(userDataDir);
});
after(async () => {
  await browser?.close();
  rmSync(userDataDir, { recursive: true, force: true });
});

async function freshPage(query = '', device = null, url = pageUrl) {
  const page = await openPage(browser, url + query, device);
  await waitForRows(page, (rows) => rows[10] === kDegrees.trimEnd(), 'the degrees prompt');
  return page;
}

async function degreesEntry(page) {
  await waitForIdle(page);
  return (await screenRows(page))[10];
}

function resultRow(rows) {
  return rows.find((row) => row.endsWith(screenText('kSecondsUnit')));
}

describe('a whole run', () => {
  test('a refused entry, an edit with Ins and Home, the three values and Enter', async () => {
    const server = await serveFolder(siteDir);
    const page = await freshPage('', null, server.url);
    await page.screenshot({ path: join(artifacts, 'first-screen.png') });
    const cursorShape = () => page.evaluate(() => terminal.options.cursorStyle);
    assert.equal(await cursorShape(), 'underline');
    await pressKeys(page, ['abc', ['Enter'], '5', ['Home'], ['Insert']]);
    await waitForIdle(page);
    assert.equal(await cursorShape(), 'block');
    await pressKeys(page, ['4', ['Enter'], '30', ['Enter'], '15', ['Control', 'm']]);
    const rows = await waitForRows(page, (rows) => rows[23] === kClosing, 'the closing prompt');
    await page.screenshot({ path: join(artifacts, 'result.png') });
    assert.deepEqual(rows.slice(0, 24), [
      '', '', '', '', '', kTitle, '', '', kEntryHeading, '',
      `${kDegrees}abc`, '', kRedoFromStart, `${kDegrees}45`, `${kMinutes}30`,
      `${kSeconds}15`, '', '', kResultHeading, '',
      resultLine(' 3 ', ' 2 ', ' 1 '), '', '', kClosing,
    ]);
    assert.equal(await cellColour(page, 6, 11), kBrightYellow);
    assert.ok([kLightGrey, -1].includes(await cellColour(page, 9, 11)));
    assert.equal(await cellColour(page, 21, 11), kBrightYellow);
    assert.ok([kLightGrey, -1].includes(await cellColour(page, 24, 27)));

    await pressKeys(page, [['Enter']]);
    await waitForEnd(page);
    assert.equal(resultRow(await screenRows(page)), resultLine(' 3 ', ' 2 ', ' 1 '));

    // Loaded once, the page runs again without the network.
    server.offline(true);
    await pressKeys(page, [' ']);
    const again = await waitForRows(page, (rows) => rows[10] === kDegrees.trimEnd(),
      'the second run');
    assert.equal(again[5], kTitle);
    assert.equal(resultRow(again), undefined);
    assert.deepEqual(await problemsOf(page), []);
    await page.close();
    await server.close();
  });

  test('Ctrl+C breaks the run and the next key after the prompt ends it', async () => {
    const page = await freshPage();
    await pressKeys(page, ['12', ['Home'], ['Control', 'c']]);
    const rows = await waitForRows(page, (rows) => rows.includes(kReturnPrompt),
      'the return prompt');
    assert.equal(rows[10], `${kDegrees}12${kBreak}`);
    assert.equal(rows[11], kReturnPrompt);
    assert.doesNotMatch(await statusText(page), /ended/);
    // A key typed during the short pause before the wait is dropped.
    await waitForIdle(page);
    await pressKeys(page, ['x']);
    await waitForEnd(page);
    await pressKeys(page, ['y']);
    await waitForRows(page, (rows) => rows[10] === kDegrees.trimEnd() && rows[11] === '',
      'a fresh run');
    assert.deepEqual(await problemsOf(page), []);
    await page.close();
  });

  test('NO87 in the query: software arithmetic, its text never on the screen', async () => {
    const page = await freshPage('?NO87=' + encodeURIComponent('\x1b[2Jhola'));
    await pressKeys(page, ['100', ['Enter'], '0', ['Enter'], '0', ['Enter'], ['Enter']]);
    await waitForEnd(page);
    const rows = await screenRows(page);
    assert.equal(resultRow(rows), resultLine(' 6 ', ' 39 ', ' 59.999 '));
    assert.ok(rows.every((row) => !row.includes('hola')));
    assert.equal(await page.evaluate(() => window.bells), 0);
    assert.deepEqual(await problemsOf(page), []);
    await page.close();
  });
});

describe('NO_COLOR', () => {
  test("in the query, and by forced colours: the same screen in the terminal's own", async (t) => {
    const colours = async (page) => [await cellColour(page, 6, 11), await cellColour(page, 11, 11)];
    const coloured = await freshPage('?NO_COLOR=');
    assert.deepEqual(await colours(coloured), [kBrightYellow, kBrightYellow]);
    const firstScreen = await screenRows(coloured);
    await coloured.close();
    const plain = await freshPage('?NO_COLOR=1');
    assert.deepEqual(await colours(plain), [-1, -1]);
    assert.deepEqual(await screenRows(plain), firstScreen);
    await plain.close();

    if (cannot('devtools')) return t.diagnostic(`forced colours not tried: ${cannot('devtools')}`);
    const forced = await freshPage();
    // Windows' high contrast, as Chromium emulates it (puppeteer's own call refuses it).
    const session = await forced.createCDPSession();
    await session.send('Emulation.setEmulatedMedia',
      { features: [{ name: 'forced-colors', value: 'active' }] });
    await forced.reload({ waitUntil: 'load' });
    await waitForRows(forced, (rows) => rows[10] === kDegrees.trimEnd(), 'the forced first screen');
    await pressKeys(forced, ['45', ['Enter'], '30', ['Enter'], '15', ['Enter']]);
    const rows = await waitForRows(forced, (rows) => rows[20] === kClosing, 'the closing prompt');
    await forced.screenshot({ path: join(artifacts, 'forced-colours.png') });
    assert.equal(resultRow(rows), resultLine(' 3 ', ' 2 ', ' 1 '));
    assert.deepEqual(await colours(forced), [-1, -1]);
    assert.equal(await cellColour(forced, 18, 11), -1);
    assert.deepEqual(await problemsOf(forced), []);
    await forced.close();
  });
});

describe("the line editor's keys through the page's keyboard", () => {
  // Each case starts from an empty degrees entry in overwrite mode; Esc clears it after.
  const kCases = [
    { keys: ['12345', ['Home'], ['Delete']], text: '2345' },
    { keys: ['1234', ['ArrowLeft'], ['ArrowLeft'], ['Backspace']], text: '134' },
    { keys: ['1234', ['Control', 'h']], text: '123' },
    { keys: ['12', ['Home'], ['End'], '3'], text: '123' },
    { keys: ['ab cd', ['Control', 'ArrowLeft'], ['Control', 'ArrowLeft'], ['Insert'], 'X'],
      text: 'Xab cd' },
    { keys: ['ab cd', ['Home'], ['Control', 'ArrowRight'], 'Z'], text: 'ab Zd' },
    { keys: ['12345', ['Home'], ['ArrowRight'], ['Control', 'End']], text: '1' },
    { keys: ['12', ['Tab'], '3'], text: '12      3' },
    { keys: ['12', ['ArrowRight'], '3'], text: '12 3' },
    { keys: ['12', ['Control', 'k'], ['Control', 'r'], '0'], text: '012' },
    { keys: ['ab cd', ['Control', 'b'], ['Control', 'b'], ['Control', 'f'], 'Z'], text: 'ab Zd' },
    { keys: ['123', ['Control', ']'], ['Control', ']'], ['Control', '\\'], 'x'], text: '12x' },
    { keys: ['123', ['Control', 'k'], ['Control', 'n'], '4'], text: '1234' },
    { keys: ['12345', ['Home'], ['ArrowRight'], ['Control', 'e']], text: '1' },
    { keys: ['99', ['Control', 'u'], '8'], text: '8' },
    // Control codes typed as characters show as their screen symbols.
    { keys: ['1', ...[...'adopqswxyz'].map((letter) => ['Control', letter])],
      text: '1\u263a\u2666\u263c\u25ba\u25c4\u203c\u21a8\u2191\u2193\u2192' },
    { keys: ['1é'], text: '1é' },
    { keys: ['99', ['Escape']], text: '' },
    { keys: ['5', ['ArrowUp'], ['ArrowDown'], ['PageUp'], ['PageDown'], ['Control', 'Home'],
      ['Shift', 'Tab'], ['Alt', 'x'], ['Shift', 'F3'], ['Control', 'g']], text: '5', bells: 9 },
    { keys: ['4', ['Control', '2'], ['Alt', '1'], ['Alt', 'Minus'], ['Alt', '='], ['Control', 'l'],
      ['Control', '6'], ['Control', 'Minus'], ['Control', 'PageUp'], ['Control', 'PageDown'],
      ['Alt', 'F2'], ['Control', 'F5'], ['Control', 'Shift', 'Minus'], ['Control', 'Shift', '6']],
      text: '4', bells: 13 },
    // Keys the program does nothing with; the plain function keys stay the browser's.
    { keys: ['6', ['Control', 'j'], ['Alt', 'ArrowUp'], ['F1'], ['F2'], ['F10']], text: '6' },
  ];

  let page;
  before(async () => { page = await freshPage(); });
  after(async () => { await page.close(); });

  for (const { keys, text, bells = 0 } of kCases) {
    test(`${JSON.stringify(keys)} gives "${text}"`, async () => {
      await page.evaluate(() => { window.bells = 0; });
      try {
        await pressKeys(page, keys);
        await waitForIdle(page);
        assert.equal((await screenRows(page))[10], (kDegrees + text).trimEnd());
        assert.equal(await page.evaluate(() => window.bells), bells);
      } finally {
        await pressKeys(page, [['Escape']]);
        await waitForIdle(page);
      }
      assert.equal((await screenRows(page))[10], kDegrees.trimEnd());
    });
  }

  test('a pasted sequence too long to decode is dropped up to its end', async () => {
    await page.evaluate(() => terminal.paste(`5\x1b[${'1'.repeat(300)}~6`));
    await waitForIdle(page);
    assert.equal((await screenRows(page))[10], `${kDegrees}56`);
    await pressKeys(page, [['Escape']]);
    await waitForIdle(page);
  });

  test('Ctrl+T shows and removes the label row', async () => {
    await pressKeys(page, [['Control', 't']]);
    const shown = await waitForRows(page, (rows) => rows[24] !== '', 'the label row');
    assert.equal(shown[24], kLabelRow);
    await pressKeys(page, [['Control', 't']]);
    await waitForRows(page, (rows) => rows[24] === '', 'the label row removed');
    assert.deepEqual(await problemsOf(page), []);
  });
});

// A small seeded generator, so that a failing entry can be typed again.
function randomSource(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Entries of every form the grammar has, now and then a refused one or an overflow.
function randomEntry(random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const digits = (most) => String(Math.floor(random() * 10 ** (1 + Math.floor(random() * most))));
  const sign = () => pick(['', '', '-', '+']);
  switch (Math.floor(random() * 8)) {
    case 0: return `${sign()}${digits(3)}`;
    case 1: return `${sign()}${digits(3)}.${digits(6)}`;
    case 2: return `${sign()}${digits(2)}.${digits(3)}${pick(['E', 'e', 'D'])}${sign()}${digits(1)}`;
    case 3: return `&H${Math.floor(random() * 65536).toString(16)}`;
    case 4: return `${digits(2)} ${digits(2)}${pick(['!', '#', ''])}`;
    case 5: return pick(['1,2', 'x', '1E400', '7.5-', '&H10 !', '1%%']);
    case 6: return `.${digits(8)}`;
    default: return `${sign()}${digits(9)}E${pick(['-', '+', ''])}${digits(1)}`;
  }
}

// One run's keys: entries until three are accepted. Refused and overflowing ones are
// simply typed again as new entries: both builds answer them alike.
function randomRun(random) {
  return Array.from({ length: 3 + Math.floor(random() * 2) }, () => randomEntry(random));
}

function nativeResultLine(entries) {
  const input = entries.map((entry) => `${entry}\r`).join('') + '\r'.repeat(4);
  const run = spawnSync(nativeProgram, { input: Buffer.from(input, 'latin1'), env: {} });
  assert.equal(run.status, 0);
  return run.stdout.toString('latin1').split('\r\n')
    .find((line) => line.endsWith(screenText('kSecondsUnit')));
}

describe('random entries against the native program', () => {
  test('200 entries give the same result lines', async () => {
    const random = randomSource(13);
    const page = await freshPage();
    let typed = 0;
    let runs = 0;
    while (typed < 200) {
      const entries = randomRun(random);
      if (runs > 0) await pressKeys(page, [' ']);
      for (const entry of entries) await pressKeys(page, [entry, ['Enter']]);
      // Refused entries leave fewer than three accepted: blank lines read as 0.
      for (;;) {
        await waitForIdle(page);
        if ((await statusText(page)).includes('has ended')) break;
        await pressKeys(page, [['Enter']]);
      }
      const expected = nativeResultLine(entries);
      assert.ok(expected, `no result line from the native program for ${entries}`);
      assert.equal(resultRow(await screenRows(page)), expected, `entries ${JSON.stringify(entries)}`);
      typed += entries.length;
      runs += 1;
    }
    assert.deepEqual(await problemsOf(page), []);
    await page.close();
  });
});

describe('a page that cannot run the program says why', () => {
  // Each from a server of its own, an origin with no stored site to fall back on, which
  // gives a file's answer in its place.
  const kCases = [
    { what: 'opened as a file', file: true,
      says: /opened as a file.*python3 -m http\.server -d '/s },
    { what: 'the program missing', answers: { 'zephorin.wasm': { status: 404 } },
      says: /zephorin\.wasm, is missing: the server answered 404.*Build the site again/s },
    { what: 'the program damaged', answers: { 'zephorin.wasm': { status: 200, body: 'MZ' } },
      says: /zephorin\.wasm, is damaged: .*Build the site again/s },
    { what: 'a browser without WebAssembly', needs: 'early',
      prepare: (page) => page.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; }),
      says: /cannot run the program: it needs WebAssembly/ },
    { what: 'a script missing', answers: { 'zephorin.js': { status: 404 } },
      says: /zephorin\.js did not load/ },
    { what: 'a script error',
      answers: { 'page.js': { status: 200, contentType: 'text/javascript',
        body: `${readFileSync(join(siteDir, 'page.js'), 'utf8')}\nthrow new Error('a test fault');` } },
      says: /hit an error: .*a test fault/ },
    { what: "the terminal's style sheet missing", answers: { 'xterm.css': { status: 404 } },
      says: /file xterm\.css did not load/ },
    { what: "the terminal's style sheet answered with a web page",
      answers: { 'xterm.css': { status: 200, contentType: 'text/html', body: '<p>moved</p>' } },
      says: /file xterm\.css did not load/ },
    { what: "the page's style sheet missing", answers: { 'page.css': { status: 404 } },
      says: /file page\.css did not load/ },
    { what: 'the terminal missing', answers: { 'xterm.js': { status: 404 } },
      says: /file xterm\.js did not load/ },
    { what: "the page's script missing", answers: { 'page.js': { status: 404 } },
      says: /file page\.js did not load/ },
  ];

  for (const { what, file, answers, needs, prepare, says } of kCases) {
    test(what, { skip: needs && cannot(needs) }, async () => {
      const server = await serveFolder(siteDir, { answers });
      const page = await browser.newPage();
      try {
        await page.setViewport({ width: 1024, height: 640 });
        await prepare?.(page);
        await page.goto(file ? pathToFileURL(join(siteDir, 'index.html')).href : server.url,
          { waitUntil: 'load' });
        await page.waitForSelector('#fault:not([hidden])', { timeout: 10000 });
        assert.match(await page.$eval('#fault', (element) => element.innerText), says);
        if (answers?.['zephorin.wasm']?.status === 404) {
          await page.screenshot({ path: join(artifacts, 'load-failure.png') });
        }
      } finally {
        await page.close();
        await server.close();
      }
    });
  }
});

describe('copy and paste', { skip: cannot('devtools') }, () => {
  let page;
  before(async () => {
    await browser.defaultBrowserContext().overridePermissions(new URL(pageUrl).origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    page = await freshPage();
  });
  after(async () => { await page.close(); });

  // Headless chromium binds no editing keys: the key carries the command it stands for.
  const pressWith = (keys, command) => page.keyboard.press(keys.at(-1), { commands: [command] });
  async function pressChord(keys, command) {
    for (const modifier of keys.slice(0, -1)) await page.keyboard.down(modifier);
    await pressWith(keys, command);
    for (const modifier of keys.slice(0, -1).reverse()) await page.keyboard.up(modifier);
  }

  test('Ctrl+C with a selection copies it and ends the selection, and the run goes on', async () => {
    await page.evaluate(() => terminal.select(10, 5, 37));
    await pressChord(['Control', 'c'], 'copy');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), kTitle.trim());
    assert.equal(await page.evaluate(() => terminal.hasSelection()), false);
    await pressKeys(page, ['7']);
    assert.equal(await degreesEntry(page), `${kDegrees}7`);
    await pressKeys(page, [['Escape']]);
    assert.equal(await degreesEntry(page), kDegrees.trimEnd());
  });

  for (const keys of [['Control', 'v'], ['Control', 'Shift', 'V'], ['Shift', 'Insert']]) {
    test(`${keys.join('+')} pastes the clipboard as keys`, async () => {
      await page.evaluate(() => navigator.clipboard.writeText('12.5'));
      await pressChord(keys, 'paste');
      assert.equal(await degreesEntry(page), `${kDegrees}12.5`);
      await pressKeys(page, [['Escape']]);
      assert.equal(await degreesEntry(page), kDegrees.trimEnd());
    });
  }

  test('a pasted line break is Enter', async () => {
    await page.evaluate(() => navigator.clipboard.writeText('100\n30\r\n15.5\n'));
    await pressChord(['Control', 'v'], 'paste');
    const rows = await waitForRows(page, (rows) => rows.includes(kClosing), 'the closing prompt');
    assert.equal(resultRow(rows), resultLine(' 6 ', ' 42 ', ' 1.032 '));
    assert.deepEqual(await problemsOf(page), []);
  });
});

describe('on a phone', { skip: cannot('touch') }, () => {
  let page;
  before(async () => { page = await freshPage('', kPhone); });
  after(async () => { await page.close(); });

  test('the screen is legible in portrait and the keys a phone lacks are there', async () => {
    await page.screenshot({ path: join(artifacts, 'phone-portrait.png') });
    assert.ok(await page.evaluate(() => terminal.options.fontSize) >= 12);
    const dialogueEnd = await page.evaluate(() => {
      const area = document.getElementById('screen-area').getBoundingClientRect();
      const cell = terminal.element.querySelector('.xterm-screen').offsetWidth / 80;
      return { visible: area.width, entryEnd: cell * 48 };
    });
    // The prompts, the entries and the result fit; the rest of the row scrolls.
    assert.ok(dialogueEnd.entryEnd <= dialogueEnd.visible, JSON.stringify(dialogueEnd));
    assert.ok(await page.$eval('#touch-keys', (element) => element.offsetHeight > 0));
  });

  // From the same start, each on-screen key must leave the screen its physical key leaves.
  const kKeys = [
    ['escape', ['Escape']], ['insert', ['Insert']], ['delete', ['Delete']], ['home', ['Home']],
    ['end', ['End']], ['left', ['ArrowLeft']], ['right', ['ArrowRight']],
    ['backspace', ['Backspace']], ['tab', ['Tab']], ['enter', ['Enter']],
    ['ctrl-t', ['Control', 't']], ['ctrl-c', ['Control', 'c']],
  ];
  async function screenAfter(press) {
    await page.reload({ waitUntil: 'load' });
    await waitForRows(page, (rows) => rows[10] === kDegrees.trimEnd(), 'the degrees prompt');
    await pressKeys(page, ['12345', ['ArrowLeft'], ['ArrowLeft']]);
    await waitForIdle(page);
    await press();
    await waitForIdle(page);
    await pressKeys(page, ['9']);
    await waitForIdle(page);
    return { rows: await screenRows(page),
      cursor: await page.evaluate(() => terminal.options.cursorStyle) };
  }
  for (const [key, physical] of kKeys) {
    test(`the on-screen ${key} does what the key does`, async () => {
      const tapped = await screenAfter(() => page.tap(`#touch-keys [data-key="${key}"]`));
      const pressed = await screenAfter(() => pressKeys(page, [physical]));
      assert.deepEqual(tapped, pressed);
    });
  }

  for (const gap of [0, 10, 50]) {
    test(`a soft keyboard's characters ${gap} ms apart arrive once each, in order`, async () => {
      await page.reload({ waitUntil: 'load' });
      await waitForRows(page, (rows) => rows[10] === kDegrees.trimEnd(), 'the degrees prompt');
      await softKeyboardType(page, '1234.5', gap);
      await new Promise((resolve) => setTimeout(resolve, 200));
      assert.equal(await degreesEntry(page), `${kDegrees}1234.5`);
    });
  }
});

describe('small windows', () => {
  // A sideways swipe or wheel over the page's heading must not move the page.
  async function scrollsSideways(page) {
    await page.mouse.move(20, 10);
    await page.mouse.wheel({ deltaX: 300 });
    await new Promise((resolve) => setTimeout(resolve, 100));
    return page.evaluate(() => scrollX);
  }

  for (const [size, device] of [['390 by 470', kPhoneWithKeyboard], ['320 by 568', kSmallPhone]]) {
    test(`a ${size} phone (soft keyboard open): each touch key whole and 24 px or more`,
      { skip: cannot('touch') }, async () => {
        const page = await freshPage('', device);
        await page.screenshot({ path: join(artifacts, `phone-${size.replace(/ /g, '-')}.png`) });
        const keys = await page.$$eval('#touch-keys button', (buttons) => buttons.map((button) => {
          const { width, height } = button.getBoundingClientRect();
          return { label: button.textContent, width, height,
            cut: button.scrollWidth > button.clientWidth };
        }));
        assert.equal(keys.length, 12);
        for (const key of keys) {
          assert.ok(key.width >= 24 && key.height >= 24 && !key.cut, JSON.stringify(key));
        }
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth),
          device.viewport.width);
        assert.equal(await scrollsSideways(page), 0);
        await page.tap('#touch-keys [data-key="ctrl-c"]');
        await waitForRows(page, (rows) => rows.includes(kReturnPrompt),
          'the break from the touch key');
        assert.deepEqual(await problemsOf(page), []);
        await page.close();
      });
  }

  // Where 80 columns cannot fit, the screen scrolls sideways: its scrollbar, along the
  // bottom of the screen's area, must not be a light one on the black page.
  for (const width of [320, 390, 447]) {
    test(`${width} px wide: what scrolls is drawn in the page's dark colours`, async () => {
      const page = await freshPage('', { viewport: { width, height: 844 } });
      const area = await page.evaluate(() => {
        const { left, right, bottom } = screenArea.getBoundingClientRect();
        return { left, right, bottom, scale: devicePixelRatio,
          scrolls: screenArea.scrollWidth > screenArea.clientWidth };
      });
      assert.ok(area.scrolls, JSON.stringify(area));
      const shot = decodePng(Buffer.from(await page.screenshot()));
      let brightest = { level: 0 };
      for (let y = Math.floor((area.bottom - 16) * area.scale); y < area.bottom * area.scale; ++y) {
        for (let x = Math.ceil(area.left * area.scale); x < area.right * area.scale; ++x) {
          const level = Math.max(...shot.pixel(x, y));
          if (level > brightest.level) brightest = { level, x, y };
        }
      }
      // The page's thumb is #666; a light scrollbar's track or thumb is far brighter.
      assert.ok(brightest.level <= 0x80, JSON.stringify(brightest));
      await page.close();
    });
  }

  test('at 400 % zoom the screen keeps its rows, scrolls into view and runs a dialogue',
    { skip: cannot('zoom') }, async () => {
      const page = await freshPage('', kZoom400);
      await page.screenshot({ path: join(artifacts, 'zoom-400.png') });
      const area = () => page.evaluate(() => {
        const { top, bottom, height } = screenArea.getBoundingClientRect();
        const row = terminal.element.querySelector('.xterm-screen').offsetHeight / 25;
        return { height, row, shown: Math.min(bottom, innerHeight) - Math.max(top, 0) };
      });
      // The first screen has brought the row of the cursor into view by itself.
      await waitForIdle(page);
      const before = await area();
      assert.ok(before.height >= 10 * before.row, JSON.stringify(before));
      // From the top, a wheel over the heading scrolls the page down to the screen: as far
      // as the screen's top, no farther, since what lies under the screen is shorter than
      // the window and a longer wheel would end at the page's bottom with the screen cut.
      // Firefox scrolls apart from the page's script and can put the old position back a
      // moment after a script's scroll: to the top, until the page stands there.
      await page.waitForFunction(() => new Promise((resolve) => {
        let still = 0;
        const frame = () => {
          if (scrollY === 0) {
            still += 1;
          } else {
            scrollTo(0, 0);
            still = 0;
          }
          if (still >= 10) resolve(true);
          else requestAnimationFrame(frame);
        };
        frame();
      }));
      const distance = await page.evaluate(() => screenArea.getBoundingClientRect().top);
      await page.mouse.move(20, 10);
      await page.mouse.wheel({ deltaY: Math.round(distance) });
      // A wheel scrolls smoothly, and a loaded machine can hold its animation for many
      // frames mid-way: so until the screen is in view and the page stands still there,
      // or, where the wheel falls short or overshoots, until the wait gives up.
      await page.waitForFunction(() => new Promise((resolve) => {
        let last = scrollY;
        let still = 0;
        const frame = () => {
          const { top, bottom } = screenArea.getBoundingClientRect();
          const inView = Math.min(bottom, innerHeight) - Math.max(top, 0) >= 0.6 * 180;
          still = scrollY === last && inView ? still + 1 : 0;
          last = scrollY;
          if (still >= 10) resolve(true);
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }), { timeout: 10000 }).catch(() => {});
      const scrolled = await area();
      assert.ok(scrolled.shown >= 0.6 * 180, JSON.stringify(scrolled));
      // Typing keeps the row typed on in the window (its box to the nearest pixel).
      await pressKeys(page, ['45']);
      await waitForIdle(page);
      const cursor = await page.evaluate(() => {
        const { top, bottom } = terminal.textarea.getBoundingClientRect();
        return { top: Math.round(top), bottom: Math.round(bottom) };
      });
      assert.ok(cursor.top >= 0 && cursor.bottom <= 180, JSON.stringify(cursor));
      assert.equal(await degreesEntry(page), `${kDegrees}45`);
      await page.screenshot({ path: join(artifacts, 'zoom-400-typed.png') });
      assert.equal(await scrollsSideways(page), 0);
      assert.deepEqual(await problemsOf(page), []);
      await page.close();
    });
});

describe('a screen reader and the keyboard', () => {
  async function seriousViolations(page) {
    // Evaluated from outside: the page's policy refuses an inline script.
    await page.evaluate(readFileSync(axeScript, 'utf8'));
    const { violations } = await page.evaluate(() => axe.run(document));
    return violations.filter((violation) => ['serious', 'critical'].includes(violation.impact))
      .map((violation) => `${violation.id}: ${violation.help}`);
  }

  test('axe-core finds nothing serious, on the desktop, in the help and on a phone', async () => {
    const page = await freshPage();
    assert.deepEqual(await seriousViolations(page), []);
    await page.click('#help-open');
    assert.deepEqual(await seriousViolations(page), []);
    await page.close();
    const phone = await freshPage('', kPhone);
    assert.deepEqual(await seriousViolations(phone), []);
    await phone.close();
  });

  // What each change of the reader gives: one message as its own text, a row to a line,
  // each row as it is heard (without its blanks); and whether each text differs from the
  // one before, as a screen reader hears only a changed text.
  function listenToReader(page) {
    return page.evaluate(() => {
      window.heard = [];
      window.unchanged = 0;
      const reader = document.getElementById('reader');
      let before = reader.textContent;
      new MutationObserver((changes) => {
        for (const { addedNodes } of changes) {
          if (addedNodes.length === 0) continue;
          if (reader.textContent === before) unchanged += 1;
          before = reader.textContent;
          heard.push(addedNodes.length === 1 && addedNodes[0].nodeType === Node.TEXT_NODE
            ? addedNodes[0].textContent.split('\n').map((row) => row.trim())
            : `${addedNodes.length} additions`);
        }
      }).observe(reader, { childList: true });
    });
  }

  test('each row is heard apart, each prompt once the program waits at it, nothing twice',
    async (t) => {
      const page = await freshPage();
      await waitForIdle(page);
      const trim = (texts) => texts.map((text) => text.trim());
      assert.deepEqual(await page.$eval('#reader[lang="es"][aria-live="polite"]',
        (message) => message.textContent.split('\n')), trim([kTitle, kEntryHeading, kDegrees]));
      await listenToReader(page);
      for (const entry of ['x', '100', '30', '15.5']) {
        await pressKeys(page, [entry]);
        await waitForIdle(page);
        await pressKeys(page, [['Enter']]);
        await waitForIdle(page);
      }
      assert.deepEqual(await page.evaluate(() => heard), [
        [kRedoFromStart.trim(), kDegrees.trim()], [kMinutes.trim()], [kSeconds.trim()],
        trim([kResultHeading, resultLine(' 6 ', ' 42 ', ' 1.032 '), kClosing]),
      ]);
      assert.deepEqual(await problemsOf(page), []);
      if (cannot('devtools')) {
        await page.close();
        return t.diagnostic(`the accessibility tree not read: ${cannot('devtools')}`);
      }

      // In the accessibility tree: the screen's rows one by one (the terminal updates them
      // within a second), and no live region but the page's own, its rows apart.
      const text = (node) => (node.role === 'StaticText'
        ? node.name : (node.children ?? []).map(text).join(''));
      let nodes;
      let rows;
      for (let tries = 0; tries < 30; ++tries) {
        const tree = await page.accessibility.snapshot({ interestingOnly: false });
        nodes = [];
        (function walk(node) { nodes.push(node); node.children?.forEach(walk); })(tree);
        rows = nodes.filter((node) => node.role === 'listitem').map((node) => text(node).trim());
        if (rows.includes(kClosing.trim())) break;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.deepEqual(rows.filter((row) => row !== ''), trim([kTitle, kEntryHeading,
        `${kDegrees}x`, kRedoFromStart, `${kDegrees}100`, `${kMinutes}30`,
        `${kSeconds}15.5`, kResultHeading, resultLine(' 6 ', ' 42 ', ' 1.032 '), kClosing]));
      const session = await page.createCDPSession();
      const { nodes: axNodes } = await session.send('Accessibility.getFullAXTree');
      const live = axNodes.filter((node) => !node.ignored && node.properties?.some((property) =>
        property.name === 'live' && property.value.value !== 'off'));
      // The rows, the status line and the offer of a new version. The rows' live region is
      // a plain one whose own text is the message, in a named region that finds it: a
      // screen reader drops or prefixes a child's or a named live role's additions.
      assert.deepEqual(live.map((node) => node.role.value).sort(),
        ['generic', 'status', 'status']);
      const region = live.find((node) => node.role.value === 'generic');
      assert.equal(region.name?.value ?? '', '');
      assert.deepEqual(axNodes.filter((node) => node.parentId === region.nodeId)
        .map((node) => node.role.value), ['StaticText']);
      const around = axNodes.find((node) => node.nodeId === region.parentId);
      assert.deepEqual([around.role.value, around.name.value], ['region', 'What the screen shows']);
      assert.deepEqual(await problemsOf(page), []);
      await page.close();
    });

  test('a dozen refusals, the screen scrolling: each refusal heard once with its prompt',
    async () => {
      const page = await freshPage();
      await waitForIdle(page);
      await listenToReader(page);
      for (let entry = 0; entry < 12; ++entry) {
        await pressKeys(page, ['x']);
        await waitForIdle(page);
        await pressKeys(page, [['Enter']]);
        await waitForIdle(page);
      }
      assert.equal((await screenRows(page)).includes(kTitle), false, 'the screen did not scroll');
      assert.deepEqual(await page.evaluate(() => heard),
        Array(12).fill([kRedoFromStart.trim(), kDegrees.trim()]));
      assert.equal(await page.evaluate(() => unchanged), 0, 'a refusal gave the same text');
      await page.close();
    });

  test('F6 leaves the screen for the controls, Tab comes back, and the page says so', async (t) => {
    const page = await freshPage();
    const focused = () => page.evaluate(() => (document.activeElement === terminal.textarea
      ? 'screen' : document.activeElement.id || document.activeElement.tagName));
    await pressKeys(page, ['5', ['F6']]);
    assert.equal(await focused(), 'help-open');
    const away = await statusText(page);
    assert.match(away, /Tab/);
    assert.doesNotMatch(away, /click/i);
    await pressKeys(page, [['Shift', 'Tab']]);
    assert.equal(await focused(), 'screen');
    // Past the page's last control Tab comes round to the screen.
    await pressKeys(page, [['F6']]);
    const passed = [];
    while (passed.length < 8 && await focused() !== 'screen') {
      passed.push(await focused());
      await pressKeys(page, [['Tab']]);
    }
    assert.equal(await focused(), 'screen', `focus went through ${passed}`);
    // F6 reached neither the program nor its bell.
    await pressKeys(page, ['7']);
    assert.equal(await degreesEntry(page), `${kDegrees}57`);
    assert.equal(await page.evaluate(() => window.bells), 0);

    if (cannot('devtools')) t.diagnostic(`the accessibility tree not read: ${cannot('devtools')}`);
    else {
      const session = await page.createCDPSession();
      const { nodes } = await session.send('Accessibility.getFullAXTree');
      const screen = nodes.find((node) => node.role?.value === 'textbox' && !node.ignored);
      assert.match(screen.description?.value ?? '', /F6 moves to the page's controls/);
    }
    assert.match(await page.$eval('#help', (element) => element.textContent),
      /F6 moves the focus from the screen to the page's\s+controls/);

    // A click on the margin brings the keys back as well.
    await page.evaluate(() => terminal.blur());
    await page.mouse.click(5, 5);
    assert.equal(await focused(), 'screen');
    assert.deepEqual(await problemsOf(page), []);
    await page.close();
  });

  test("the page's key table is the README's", async () => {
    const page = await freshPage();
    const shown = await page.$$eval('#key-table tr', (rows) => rows.map((row) =>
      Array.from(row.cells, (cell) => cell.textContent)));
    // As Markdown shows them: code spans as their text.
    const written = keyTableRows(readme).map((row) => row.map((cell) => cell.replace(/`/g, '')));
    assert.ok(written.length > 10);
    assert.deepEqual(shown, written);
    await page.close();
  });
});

describe('the load and what the site holds', () => {
  test('no script holds up the first paint, the program comes beside the scripts, and ' +
    'storing the site waits for the first screen', { skip: cannot('interception') }, async () => {
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.setViewport({ width: 1024, height: 640 });
      await page.setRequestInterception(true);
      const held = new Map();
      const requested = [];
      page.on('request', (request) => {
        const file = new URL(request.url()).pathname.split('/').pop();
        requested.push(file);
        if (file === 'xterm.js' || file === 'zephorin.wasm') held.set(file, request);
        else request.continue();
      });
      const until = async (what, check) => {
        const deadline = Date.now() + 10000;
        while (!check()) {
          if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      };
      const loaded = page.goto(pageUrl, { waitUntil: 'load' });
      await until('the requests for the terminal and the program',
        () => held.has('xterm.js') && held.has('zephorin.wasm'));
      await page.waitForFunction(
        () => performance.getEntriesByName('first-contentful-paint').length > 0);
      held.get('xterm.js').continue();
      await page.waitForFunction(() => typeof keepSite === 'function');
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.ok(!requested.includes('service_worker.js'), `requested: ${requested}`);
      held.get('zephorin.wasm').continue();
      await loaded;
      await waitForRows(page, (rows) => rows[10] === kDegrees.trimEnd(), 'the degrees prompt');
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      assert.equal(requested.filter((file) => file === 'zephorin.wasm').length, 1,
        `requested: ${requested}`);
    } finally {
      await context.close();
    }
  });

  test("the page's policy refuses what it does not allow, and the page runs under it",
    async () => {
      const page = await freshPage();
      // The terminal's own style elements and the program are allowed: a whole run, no report.
      await pressKeys(page, ['1\r2\r3\r']);
      await waitForRows(page, (rows) => rows.includes(kClosing), 'the closing prompt');
      assert.equal(await page.evaluate(() => document.querySelector('meta[name="referrer"]')
        .content), 'no-referrer');
      assert.deepEqual(await problemsOf(page), []);
      // Markup that an injection could bring, each refused with a report and without effect.
      const refused = await page.evaluate(async () => {
        window.ran = [];
        const reports = [];
        addEventListener('securitypolicyviolation',
          (event) => reports.push(event.violatedDirective));
        const kInjected = [
          '<script>ran.push("inline script")</script>',
          '<img src="icon.svg" onload="ran.push(\'event handler\')">',
          '<script src="data:text/javascript,ran.push(%22data%20script%22)"></script>',
          '<object data="icon.svg"></object>', '<base href="https://example.invalid/">',
        ];
        const place = document.createElement('div');
        document.body.append(place);
        for (const markup of kInjected) {
          place.append(document.createRange().createContextualFragment(markup));
        }
        await new Promise((resolve) => setTimeout(resolve, 300));
        place.remove();
        window.policyViolations?.splice(0);
        return { ran, base: document.baseURI, reports: [...new Set(reports)].sort() };
      });
      assert.deepEqual(refused.ran, []);
      assert.equal(refused.base, pageUrl);
      assert.deepEqual(refused.reports,
        ['base-uri', 'object-src', 'script-src-attr', 'script-src-elem']);
      await page.close();
    });

  test('a stored file whose bytes differ from the build is told and never kept', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'zephorin-site-'));
    cpSync(siteDir, folder, { recursive: true });
    // What a captive portal or a damaged copy serves in place of a file.
    writeFileSync(join(folder, 'icon-192.png'), '<p>Sign in to the network</p>');
    const server = await serveFolder(folder);
    try {
      const page = await openPage(browser, server.url);
      await waitForRows(page, (rows) => rows[10] === kDegrees.trimEnd(), 'the degrees prompt');
      await page.waitForSelector('#store-fault:not([hidden])', { timeout: 10000 });
      assert.match(await page.$eval('#store-fault', (element) => element.textContent),
        /could not be stored for use without the network: icon-192\.png is not the file/);
      assert.deepEqual(await page.evaluate(() => caches.keys()), []);
      assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null);
      assert.deepEqual(page.problems, []);
      await page.close();
    } finally {
      await server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('PNG icons, a dark colour scheme, and no file named that the site lacks', async () => {
    const page = await freshPage();
    const icons = await page.evaluate(async () => {
      const manifest = await (await fetch('manifest.webmanifest')).json();
      return Promise.all(manifest.icons.filter((icon) => icon.type === 'image/png')
        .map(async (icon) => {
          const image = await createImageBitmap(await (await fetch(icon.src)).blob());
          return `${icon.sizes} ${icon.purpose}: ${image.width}x${image.height}`;
        }));
    });
    assert.deepEqual(icons.sort(), ['192x192 any: 192x192', '512x512 any: 512x512',
      '512x512 maskable: 512x512']);
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement)
      .colorScheme), 'dark');
    assert.equal(await page.$eval('meta[name="color-scheme"]', (meta) => meta.content), 'dark');
    // A browser's tools ask for the source maps that the scripts and style sheets name.
    for (const file of readdirSync(siteDir).filter((name) => /\.(js|css)$/.test(name))) {
      for (const [, named] of readFileSync(join(siteDir, file), 'utf8')
        .matchAll(/sourceMappingURL=(\S+)/g)) {
        assert.ok(readdirSync(siteDir).includes(named), `${file} names ${named}`);
      }
    }
    assert.deepEqual(await problemsOf(page), []);
    await page.close();
  });

  test('a hundred dialogues run again and again leave no nodes behind',
    { skip: cannot('devtools') }, async () => {
    const page = await freshPage();
    const session = await page.createCDPSession();
    const nodes = async () => {
      for (let collections = 0; collections < 3; ++collections) {
        await session.send('HeapProfiler.collectGarbage');
      }
      return (await session.send('Memory.getDOMCounters')).nodes;
    };
    const before = await nodes();
    for (let dialogue = 0; dialogue < 100; ++dialogue) {
      await pressKeys(page, ['1\r2\r3\r']);
      await waitForIdle(page);
      await pressKeys(page, [['Enter']]);
      await waitForEnd(page);
      await pressKeys(page, [' ']);
      await waitForIdle(page);
    }
    const after = await nodes();
    // Some text of the status line and the rows may be waiting for the next collection.
    assert.ok(after - before < 20, `${before} nodes before, ${after} after`);
    assert.deepEqual(await problemsOf(page), []);
    await page.close();
  });
});

describe('without the network', () => {
  test('a reload runs the stored site, which a phone can install', async (t) => {
    const server = await serveFolder(siteDir);
    const page = await freshPage('?NO87=', null, server.url);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    if (cannot('devtools')) t.diagnostic(`installability not asked: ${cannot('devtools')}`);
    else {
      const session = await page.createCDPSession();
      assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors,
        []);
    }
    server.offline(true);
    await page.reload({ waitUntil: 'load' });
    const rows = await waitForRows(page, (rows) => rows[10] === kDegrees.trimEnd(),
      'the first screen without the network');
    assert.equal(rows[5], kTitle);
    assert.deepEqual(await problemsOf(page), []);
    await page.close();
    await server.close();
  });

  test('the visit after the site is built anew offers it at once, on one press', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'zephorin-site-'));
    cpSync(siteDir, folder, { recursive: true });
    // Files a day old, as on a server: the browser's own cache then takes them as fresh.
    const dayAgo = new Date(Date.now() - 86400000);
    for (const file of readdirSync(folder)) utimesSync(join(folder, file), dayAgo, dayAgo);
    const server = await serveFolder(folder);
    try {
      const page = await openPage(browser, server.url);
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      const [oldStore] = await page.evaluate(() => caches.keys());
      // The same sources made into a site of another version, in its place.
      const sourceDir = fileURLToPath(new URL('../../', import.meta.url));
      const made = spawnSync('node', [join(sourceDir, 'web/make_site.mjs'), sourceDir,
        join(sourceDir, 'web/node_modules/@xterm/xterm'), folder, 'next'], { encoding: 'utf8' });
      assert.equal(made.status, 0, made.stderr);
      // The next visit finds the new site and says so, or runs it already.
      await page.reload({ waitUntil: 'load' });
      const version = () => page.$eval('#version', (element) => element.textContent);
      await page.waitForFunction(() => !document.getElementById('update-offer').hidden ||
        document.getElementById('version').textContent.endsWith('next'), { timeout: 10000 });
      if (await version() !== 'zephorin next') {
        await page.screenshot({ path: join(artifacts, 'new-version.png') });
        await Promise.all([page.waitForNavigation({ waitUntil: 'load' }),
          page.click('#update-reload')]);
        // The page reloads once the new worker has taken over, after the click has
        // returned: a WebDriver click cannot wait for that, so the new version is awaited.
        await page.waitForFunction(
          () => document.getElementById('version')?.textContent === 'zephorin next',
          { timeout: 10000 });
      }
      assert.equal(await version(), 'zephorin next');
      const stores = await page.evaluate(() => caches.keys());
      assert.equal(stores.length, 1, `the stores: ${stores}`);
      assert.notEqual(stores[0], oldStore);
      // From the next visit on the new site runs, without the network too.
      server.offline(true);
      await page.reload({ waitUntil: 'load' });
      await waitForRows(page, (rows) => rows[10] === kDegrees.trimEnd(), 'the new first screen');
      assert.equal(await page.$eval('#version', (element) => element.textContent), 'zephorin next');
      assert.deepEqual(await problemsOf(page), []);
      await page.close();
    } finally {
      await server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
