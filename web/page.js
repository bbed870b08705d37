// Runs the program in the page's terminal: the terminal's bytes go to the program's key
// decoder, the program's screen comes back as terminal bytes. After each end of a run
// the next key starts a fresh one. Everything comes from this site, and a service worker
// keeps it, so that after the first visit the page needs no network.
'use strict';

// The PC text palette, in the order of the terminal's 16 colours.
const kPalette = {
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55',
  brightYellow: '#ffff55', brightBlue: '#5555ff', brightMagenta: '#ff55ff',
  brightCyan: '#55ffff', brightWhite: '#ffffff',
  background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
};
const kBaseFontSize = 20;
// Below this the text is hard to read on a phone; the screen scrolls instead.
const kSmallestFontSize = 12;
const kTouch = matchMedia('(pointer: coarse)').matches;
const kRunningText = kTouch
  ? 'Tap the screen for the keyboard; the keys above give what it lacks.'
  : 'Ctrl+C breaks the run, or copies a selection; Ctrl+V pastes; Ctrl+T shows the key labels.';
const kEndedText = 'The program has ended. Press any key to run it again.';
const kAwayText = kTouch
  ? 'Keys do not reach the screen now: tap the screen to type again.'
  : 'Keys do not reach the screen now: Tab or Shift+Tab leads back to it.';

const screenArea = document.getElementById('screen-area');
const statusLine = document.getElementById('status');
const terminal = new Terminal({
  cols: 80, rows: 25, scrollback: 0, theme: kPalette, fontSize: kBaseFontSize,
  fontFamily: '"DejaVu Sans Mono", "Cascadia Mono", Consolas, "Liberation Mono", monospace',
  cursorStyle: 'underline', cursorBlink: false, drawBoldTextInBrightColors: false,
  screenReaderMode: true,
});
terminal.open(document.getElementById('screen'));
terminal.textarea.setAttribute('aria-describedby', 'screen-description');
// The page tells what the screen shows row by row (below); the terminal's own live region
// would run the rows together and repeat them.
terminal.element.querySelector('.live-region')?.setAttribute('aria-hidden', 'true');
terminal.element.querySelector('.live-region')?.setAttribute('aria-live', 'off');

const pageState = { ended: false, focused: false };

function showStatus() {
  if (!document.getElementById('fault').hidden) statusLine.textContent = '';
  else if (pageState.ended) statusLine.textContent = kEndedText;
  else statusLine.textContent = pageState.focused ? kRunningText : kAwayText;
}

// The 80 by 25 cells stay; the font grows or shrinks to fit the space between the
// heading and the status line, never below what a phone shows legibly.
function fitToWindow() {
  terminal.options.fontSize = kBaseFontSize;
  const screen = terminal.element.querySelector('.xterm-screen');
  const scale = Math.min(screenArea.clientWidth / screen.offsetWidth,
                         screenArea.clientHeight / screen.offsetHeight);
  terminal.options.fontSize = Math.max(kSmallestFontSize, Math.floor(kBaseFontSize * scale));
}
addEventListener('resize', fitToWindow);
fitToWindow();

// Where the screen scrolls (a small phone), the cursor stays in view: the terminal keeps
// its text area at the cursor.
function keepCursorInView() {
  const scrolls = screenArea.scrollHeight > screenArea.clientHeight ||
    screenArea.scrollWidth > screenArea.clientWidth;
  if (scrolls) terminal.textarea.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

// The cursor blinks by a class on the rows, twice a second, and rests shown after a few
// seconds without a key or a write: a blink of the terminal's own redraws the screen at
// every frame, which costs more than the rest of the page put together.
const kBlinkMilliseconds = 530;
const kBlinkingMilliseconds = 5000;
const blink = { rows: terminal.element.querySelector('.xterm-rows'), toggle: 0, rest: 0 };

function stopBlinking() {
  clearInterval(blink.toggle);
  clearTimeout(blink.rest);
  blink.rows.classList.remove('cursor-off');
}

function startBlinking() {
  stopBlinking();
  if (!pageState.focused) return;
  blink.toggle = setInterval(() => blink.rows.classList.toggle('cursor-off'), kBlinkMilliseconds);
  blink.rest = setTimeout(stopBlinking, kBlinkingMilliseconds);
}

// In its hidden phase a block cursor shows its cell as it is: its own colour, no block.
const blinkStyle = document.createElement('style');
const kCursorOff = '.xterm .xterm-screen .xterm-rows.cursor-off .xterm-cursor';
blinkStyle.textContent = [
  `${kCursorOff}.xterm-cursor-underline { border-bottom-style: hidden !important; }`,
  `${kCursorOff}.xterm-cursor-block { background-color: transparent !important;` +
    ` color: ${kPalette.foreground} !important; }`,
  ...Object.values(kPalette).slice(0, 16).map((colour, index) =>
    `${kCursorOff}.xterm-cursor-block.xterm-fg-${index} { color: ${colour} !important; }`),
].join('\n');
document.head.append(blinkStyle);

// The program asks for a blinking shape; the page blinks it itself.
const kCursorShapes = ['block', 'block', 'block', 'underline', 'underline', 'bar', 'bar'];
terminal.parser.registerCsiHandler({ intermediates: ' ', final: 'q' }, (params) => {
  terminal.options.cursorStyle = kCursorShapes[params[0] ?? 0] ?? 'block';
  return true;
});

terminal.textarea.addEventListener('focus', () => {
  pageState.focused = true;
  showStatus();
  startBlinking();
});
terminal.textarea.addEventListener('blur', () => {
  pageState.focused = false;
  showStatus();
  stopBlinking();
});

// A click anywhere that is not a control or a selection of text gives the keys back to
// the screen.
document.addEventListener('click', (event) => {
  if (event.target.closest('a, button, dialog')) return;
  if (!getSelection().isCollapsed) return;
  terminal.focus();
});

// Keys the program makes no use of stay the browser's: plain function keys but F6 (reload,
// full screen, developer tools), Ctrl+Shift with a letter, Ctrl with the digits that
// switch tabs or reset the zoom, Ctrl+= (zoom), Alt with keys that are not a letter,
// a top-row digit, minus, equals or a function key (history), and the system key.
// Copy with a selection and the paste keys are the browser's too: it copies or pastes,
// and the terminal types what is pasted.
function keyIsProgramMade(event) {
  if (event.metaKey) return false;
  const code = event.code;
  const isFunction = /^F([1-9]|1[0-2])$/.test(code);
  if (isFunction) return event.ctrlKey || event.altKey || event.shiftKey;
  if (event.ctrlKey && event.shiftKey && /^Key[A-Z]$/.test(code)) return false;
  if (event.ctrlKey && !event.altKey && /^Digit[013-57-9]$/.test(code)) return false;
  if (event.ctrlKey && code === 'Equal') return false;
  if (event.altKey && !event.ctrlKey &&
      !/^(Key[A-Z]|Digit[0-9]|Minus|Equal)$/.test(code)) return false;
  if (event.ctrlKey && !event.altKey && code === 'KeyC' && terminal.hasSelection()) {
    // Once copied, the selection goes, and the next Ctrl+C is the break again.
    if (event.type === 'keydown') setTimeout(() => terminal.clearSelection());
    return false;
  }
  if (event.ctrlKey && !event.altKey && code === 'KeyV') return false;
  if (event.shiftKey && !event.ctrlKey && !event.altKey && code === 'Insert') return false;
  return true;
}

// Keys of the program for which xterm.js sends nothing, in some engine at least (Alt+= in
// Firefox, whose key code for = is another), with what terminals send for them (Shift
// either way: Ctrl+@, Ctrl+^ and Ctrl+_ are the same codes).
const kChordBytes = [
  { ctrl: true, code: 'Digit2', bytes: '\x00' },
  { ctrl: true, code: 'Digit6', bytes: '\x1e' },
  { ctrl: true, code: 'Minus', bytes: '\x1f' },
  { alt: true, code: 'Minus', bytes: '\x1b-' },
  { alt: true, code: 'Equal', bytes: '\x1b=' },
];

function chordBytes(event) {
  const chord = kChordBytes.find((row) => row.code === event.code &&
    !!row.ctrl === event.ctrlKey && !!row.alt === event.altKey);
  return chord?.bytes;
}

// Text that arrives without a key of its own: a soft keyboard announces each character
// with a keydown of code 229 and then inserts it into the terminal's text area, and an
// input method or the character palette inserts it with no keydown at all. xterm.js
// reads the first from the text area a moment later, and characters that come faster
// than that are read again; with the screen reader on it drops the second. The page
// takes both from the input events, once each and in order. After any other keydown,
// xterm.js has sent the key itself.
const kSoftKeyboardKey = 229;
const textInput = { keyDown: 'none' };
const kInputBytes = { insertText: (event) => event.data, deleteContentBackward: () => '\x7f' };

terminal.element.addEventListener('input', (event) => {
  const typedByKey = textInput.keyDown === 'key';
  textInput.keyDown = 'none';
  if (typedByKey || event.isComposing) return;
  const bytes = kInputBytes[event.inputType]?.(event);
  if (!bytes) return;
  event.stopPropagation();
  keyBytesTyped(bytes);
}, true);

// The program has no use for the function keys; F6, the browser's key for the next part of
// the window, leaves the screen for the page's controls.
const helpOpen = document.getElementById('help-open');

function leavesScreen(event) {
  return event.code === 'F6' && !event.ctrlKey && !event.altKey && !event.shiftKey &&
    !event.metaKey;
}

terminal.attachCustomKeyEventHandler((event) => {
  if (leavesScreen(event)) {
    event.preventDefault();
    if (event.type === 'keydown') helpOpen.focus();
    return false;
  }
  if (event.type === 'keyup') textInput.keyDown = 'none';
  if (event.type === 'keydown') {
    textInput.keyDown = event.keyCode === kSoftKeyboardKey ? 'soft' : 'key';
    if (textInput.keyDown === 'soft' && !event.isComposing) return false;
  }
  if (!keyIsProgramMade(event)) return false;
  const bytes = chordBytes(event);
  if (bytes === undefined) return true;
  if (event.type === 'keydown') keyBytesTyped(bytes);
  event.preventDefault();
  return false;
});

// With the screen reader on, xterm.js leaves the browser its default for the keys it
// sends, so that the text area echoes them; for a named key that default would move the
// focus (Tab), scroll the page (PgUp) or the text area's caret.
terminal.onKey(({ domEvent }) => {
  if (domEvent.type === 'keydown' && domEvent.key.length > 1) domEvent.preventDefault();
});

// The keys a touch keyboard lacks, with the bytes that the terminal sends for each
// physical key (the cursor keys in the form the program has asked for).
const kTouchKeys = {
  escape: { normal: '\x1b' },
  insert: { normal: '\x1b[2~' },
  delete: { normal: '\x1b[3~' },
  home: { normal: '\x1b[H', application: '\x1bOH' },
  end: { normal: '\x1b[F', application: '\x1bOF' },
  left: { normal: '\x1b[D', application: '\x1bOD' },
  right: { normal: '\x1b[C', application: '\x1bOC' },
  backspace: { normal: '\x7f' },
  tab: { normal: '\t' },
  enter: { normal: '\r' },
  'ctrl-t': { normal: '\x14' },
  'ctrl-c': { normal: '\x03' },
};

for (const button of document.querySelectorAll('#touch-keys button')) {
  // The focus, and with it the soft keyboard, stays where it is.
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    const key = kTouchKeys[button.dataset.key];
    const application = terminal.modes.applicationCursorKeysMode;
    keyBytesTyped((application && key.application) || key.normal);
  });
}

// Outside full screen the browser keeps Ctrl+T, Ctrl+W and Ctrl+N for itself; in a
// full screen of the page's own the keyboard lock hands them to the program. A browser
// that refuses either simply stays as it is.
terminal.element.addEventListener('dblclick', async () => {
  try {
    await document.documentElement.requestFullscreen();
    await navigator.keyboard?.lock();
  } catch {}
});

const help = document.getElementById('help');
helpOpen.addEventListener('click', () => help.showModal());
help.addEventListener('close', () => terminal.focus());

const audio = { context: null };
terminal.onBell(() => {
  audio.context ??= new AudioContext();
  const tone = audio.context.createOscillator();
  tone.frequency.value = 800;
  tone.connect(audio.context.destination);
  tone.start();
  tone.stop(audio.context.currentTime + 0.1);
});

// Key bytes from the terminal, waiting for the program.
const keys = { bytes: [], waiter: null };
const encoder = new TextEncoder();
// Writes the terminal has yet to show: it takes them in a later task.
const output = { pending: 0 };

function wakeWaiter() {
  const waiter = keys.waiter;
  if (waiter === null || keys.bytes.length === 0) return;
  keys.waiter = null;
  clearTimeout(waiter.timer);
  waiter.resolve(Uint8Array.from(keys.bytes.splice(0, waiter.capacity)));
}

function keyBytesTyped(data) {
  startBlinking();
  if (pageState.ended) {
    startRun();
    return;
  }
  keys.bytes.push(...encoder.encode(data));
  if (data.includes('\r')) reader.entered = true;
  wakeWaiter();
}
terminal.onData(keyBytesTyped);

// What a screen reader hears: whenever the program waits for a key, the rows that came
// since it last waited, as one message. The row being typed on is the reader's own echo
// of the keys, heard once its prompt has been, until Enter ends it.
const reader = {
  element: document.getElementById('reader'), heard: [], cursor: 0, scrolls: 0, entered: false,
};

// Rows scrolled since the last wait: by line feeds at the bottom and by the scroll sequence.
terminal.onScroll(() => { reader.scrolls += 1; });
terminal.parser.registerCsiHandler({ final: 'S' }, (params) => {
  reader.scrolls += params[0] || 1;
  return false;
});

function forgetHeard() {
  Object.assign(reader, { heard: [], cursor: 0, scrolls: 0, entered: false });
}

function visibleRows() {
  const buffer = terminal.buffer.active;
  return Array.from({ length: terminal.rows },
    (_, row) => buffer.getLine(buffer.viewportY + row).translateToString(true).trim());
}

// The program may draw a scroll in place, where that rewrites fewer rows: an entry ended
// with the cursor no lower than before has scrolled all the same, by as many rows as
// bring the most of what was heard back into place.
function rowsScrolled(rows, cursor) {
  if (reader.scrolls > 0 || !reader.entered || cursor > reader.cursor) return reader.scrolls;
  let best = { shift: 0, matches: -1 };
  for (let shift = 1; shift < rows.length; ++shift) {
    const matches = rows.filter((row, index) => row !== '' && row === reader.heard[index + shift])
      .length;
    if (matches > best.matches) best = { shift, matches };
  }
  return best.shift;
}

function announceRows() {
  const rows = visibleRows();
  const cursor = terminal.buffer.active.cursorY;
  const heard = reader.heard.slice(rowsScrolled(rows, cursor));
  const typing = !reader.entered;
  const news = rows.filter((row, index) => row !== '' && row !== heard[index] &&
    !(typing && index === cursor && heard[index]));
  Object.assign(reader, { heard: rows, cursor, scrolls: 0, entered: false });
  if (news.length === 0) return;
  // One message, a row to a line, as the live region's own text: a screen reader speaks
  // separate additions, or the paragraphs of one, in an order of its own, and may drop a
  // child's text that comes soon after the keys' echo, or say a role's name before it.
  // A screen reader hears a change of the text alone: a message the same as the one
  // before (a refusal after a refusal) ends in a no-break space, heard as nothing.
  const message = news.join('\n');
  reader.element.textContent =
    reader.element.textContent === message ? `${message}\u00a0` : message;
}

// Once the terminal shows all it got, at a wait without a time limit or the end of a run.
function announceAtRest() {
  if (output.pending > 0 || keys.bytes.length > 0) return;
  if (pageState.ended || keys.waiter?.timer === null) announceRows();
}

// The load's marks, for its benchmark: the program writes its first screen, the terminal
// has taken it, has drawn it into the frame that paints it, and the next frame has begun.
function markFirstScreen() {
  performance.mark('first-screen');
  const drawn = terminal.onRender(() => {
    drawn.dispose();
    performance.mark('first-screen-drawn');
    requestAnimationFrame(() => {
      performance.mark('first-screen-shown');
      // The store's fetches and hashes would delay a cold load's first screen.
      keepSite();
    });
  });
}

const program = {
  terminalWrite: (bytes) => {
    if (performance.getEntriesByName('first-write').length === 0) performance.mark('first-write');
    output.pending += 1;
    terminal.write(bytes, () => {
      output.pending -= 1;
      // The first write is the whole first screen, its prompt included: the load's end.
      if (performance.getEntriesByName('first-screen').length === 0) {
        markFirstScreen();
      }
      keepCursorInView();
      announceAtRest();
    });
  },
  readKeyBytes: (capacity, timeout) => new Promise((resolve) => {
    keys.waiter = { capacity, resolve, timer: null };
    if (timeout >= 0) {
      keys.waiter.timer = setTimeout(() => {
        keys.waiter = null;
        resolve(new Uint8Array(0));
      }, timeout);
    }
    wakeWaiter();
    announceAtRest();
  }),
  keyBytesWaiting: () => keys.bytes.length > 0,
  discardKeyBytes: () => { keys.bytes.length = 0; },
  programEnded: () => {
    pageState.ended = true;
    showStatus();
    announceAtRest();
  },
};

// What went wrong in a load, told on the page; the run does not start.
function loadFault(what, todo) {
  showFault(what, todo);
  showStatus();
  return null;
}

function fileFault() {
  const folder = decodeURIComponent(location.pathname.replace(/\/[^/]*$/, '')) || '/';
  return loadFault('The page was opened as a file; its program runs only when a server ' +
    'gives it to the browser.',
    `Serve the folder, for example with: python3 -m http.server -d '${folder}' 8000, ` +
    'and open http://localhost:8000/ instead.');
}

// Each style sheet sets something the page shows without fail: the terminal's hides its
// text area, the page's lays out the body.
function styleSheetMissing() {
  if (getComputedStyle(terminal.textarea).opacity !== '0') return 'xterm.css';
  if (getComputedStyle(document.body).display !== 'flex') return 'page.css';
  return null;
}

// Compiled once, so that every run after the first needs no network. Read whole, so
// that a server that names the type wrongly serves it too.
async function compileProgram() {
  if (location.protocol === 'file:') return fileFault();
  if (typeof WebAssembly !== 'object') {
    return loadFault('This browser cannot run the program: it needs WebAssembly.',
                     'Open the page in a current browser with WebAssembly allowed.');
  }
  if (typeof createZephorin !== 'function') {
    return loadFault("The page's file zephorin.js did not load.", 'Reload the page.');
  }
  // A style sheet answered with something else (a server's error page) fires no error.
  const styleless = styleSheetMissing();
  if (styleless) {
    return loadFault(`The page's file ${styleless} did not load as a style sheet.`,
                     'Check the connection and reload the page.');
  }
  let response;
  try {
    response = await fetch('zephorin.wasm');
  } catch (error) {
    return loadFault(`The program, zephorin.wasm, could not be fetched: ${error.message}.`,
                     'Check the connection and reload the page.');
  }
  if (!response.ok) {
    return loadFault(`The program, zephorin.wasm, is missing: the server answered ` +
      `${response.status} ${response.statusText}.`.trim(),
      'Build the site again, or copy all of its files beside index.html, and reload.');
  }
  try {
    return await WebAssembly.compile(await response.arrayBuffer());
  } catch (error) {
    return loadFault(`The program, zephorin.wasm, is damaged: ${error.message}.`,
                     'Build the site again, or copy it again, and reload.');
  }
}
const compiledProgram = compileProgram();
// The address's query sets the program's environment, as a shell would: NO87, and
// NO_COLOR, which forced colours (a high-contrast theme) ask for as well.
const query = new URLSearchParams(location.search);
const kQueryVariables = ['NO87', 'NO_COLOR'];

// The browser keeps an undo history of every line typed into the terminal's text area, with
// the nodes of each; the text area put back in its place forgets it.
function forgetTypedLines() {
  const textarea = terminal.textarea;
  const focused = document.activeElement === textarea;
  textarea.parentNode.insertBefore(textarea, textarea.nextSibling);
  if (focused) terminal.focus();
}

async function startRun() {
  keys.bytes.length = 0;
  pageState.ended = false;
  const compiled = await compiledProgram;
  if (compiled === null) return;
  terminal.reset();
  forgetTypedLines();
  forgetHeard();
  showStatus();
  createZephorin({
    ...program,
    preRun: [(module) => {
      for (const name of kQueryVariables) {
        if (query.has(name)) module.ENV[name] = query.get(name);
      }
      if (matchMedia('(forced-colors: active)').matches) module.ENV.NO_COLOR = '1';
    }],
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then(receive, (error) => {
        loadFault(`The program could not start: ${error.message}.`, 'Reload the page.');
      });
      return {};
    },
    onAbort: program.programEnded,
  });
}

// A new site's worker takes over from the one that served this visit: the page says so and
// loads the new site on one press. Registered after the first screen, so that storing the
// site does not share a slow network with the first load.
function keepSite() {
  const serviceWorker = navigator.serviceWorker;
  if (location.protocol === 'file:' || !serviceWorker) return;
  const served = serviceWorker.controller !== null;
  serviceWorker.addEventListener('message', (event) => {
    if (typeof event.data?.storeFailed !== 'string') return;
    const fault = document.getElementById('store-fault');
    fault.textContent =
      `The page could not be stored for use without the network: ${event.data.storeFailed}.`;
    fault.hidden = false;
  });
  serviceWorker.addEventListener('controllerchange', () => {
    if (served) document.getElementById('update-offer').hidden = false;
  });
  serviceWorker.register('service_worker.js').catch((error) => {
    console.warn(`the page will need the network on every visit: ${error.message}`);
  });
}
document.getElementById('update-reload').addEventListener('click', () => location.reload());

terminal.focus();
startRun();
