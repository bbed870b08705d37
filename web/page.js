// Runs the program in the page's terminal: the terminal's bytes go to the program's key
// decoder, the program's screen comes back as terminal bytes. After each end of a run
// the next key starts a fresh one. Everything comes from this site; once loaded the
// page needs no network.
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
const kRunningText = 'Ctrl+C breaks the run; Ctrl+T shows the key labels. ' +
  'Double-click for full screen, where Ctrl+T, Ctrl+W and Ctrl+N reach the program too.';
const kEndedText = 'The program has ended. Press any key to run it again.';

const statusLine = document.getElementById('status');
const terminal = new Terminal({
  cols: 80, rows: 25, scrollback: 0, theme: kPalette, fontSize: kBaseFontSize,
  fontFamily: '"DejaVu Sans Mono", "Cascadia Mono", Consolas, "Liberation Mono", monospace',
  cursorStyle: 'underline', cursorBlink: true, drawBoldTextInBrightColors: false,
});
terminal.open(document.getElementById('screen'));

// The 80 by 25 cells stay; the font grows or shrinks to fit the window.
function fitToWindow() {
  terminal.options.fontSize = kBaseFontSize;
  const screen = terminal.element.querySelector('.xterm-screen');
  const scale = Math.min(innerWidth / screen.offsetWidth,
                         (innerHeight - statusLine.offsetHeight) / screen.offsetHeight);
  terminal.options.fontSize = Math.max(6, Math.floor(kBaseFontSize * scale));
}
addEventListener('resize', fitToWindow);
fitToWindow();

// Keys the program makes no use of stay the browser's: plain function keys (reload,
// full screen, developer tools), Ctrl+Shift with a letter, Ctrl with the digits that
// switch tabs or reset the zoom, Ctrl+= (zoom), Alt with keys that are not a letter,
// a top-row digit, minus, equals or a function key (history), and the system key.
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
  return true;
}

// Keys of the program for which xterm.js sends nothing, with what terminals send for
// them (Shift either way: Ctrl+@, Ctrl+^ and Ctrl+_ are the same codes).
const kChordBytes = [
  { ctrl: true, code: 'Digit2', bytes: '\x00' },
  { ctrl: true, code: 'Digit6', bytes: '\x1e' },
  { ctrl: true, code: 'Minus', bytes: '\x1f' },
  { alt: true, code: 'Minus', bytes: '\x1b-' },
];

function chordBytes(event) {
  const chord = kChordBytes.find((row) => row.code === event.code &&
    !!row.ctrl === event.ctrlKey && !!row.alt === event.altKey);
  return chord?.bytes;
}

terminal.attachCustomKeyEventHandler((event) => {
  if (!keyIsProgramMade(event)) return false;
  const bytes = chordBytes(event);
  if (bytes === undefined) return true;
  if (event.type === 'keydown') keyBytesTyped(bytes);
  event.preventDefault();
  return false;
});

// Outside full screen the browser keeps Ctrl+T, Ctrl+W and Ctrl+N for itself; in a
// full screen of the page's own the keyboard lock hands them to the program.
terminal.element.addEventListener('dblclick', async () => {
  await document.documentElement.requestFullscreen();
  await navigator.keyboard?.lock();
});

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
const keys = { bytes: [], waiter: null, ended: false };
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
  if (keys.ended) {
    startRun();
    return;
  }
  keys.bytes.push(...encoder.encode(data));
  wakeWaiter();
}
terminal.onData(keyBytesTyped);

const program = {
  terminalWrite: (bytes) => {
    // The first write is the whole first screen: the load time's end.
    if (performance.getEntriesByName('first-screen').length === 0) {
      performance.mark('first-screen');
    }
    output.pending += 1;
    terminal.write(bytes, () => { output.pending -= 1; });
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
  }),
  keyBytesWaiting: () => keys.bytes.length > 0,
  discardKeyBytes: () => { keys.bytes.length = 0; },
  programEnded: () => {
    keys.ended = true;
    statusLine.textContent = kEndedText;
  },
};

// Compiled once, so that every run after the first needs no network. Read whole, so
// that a server that names the type wrongly serves it too.
const compiledProgram = fetch('zephorin.wasm')
  .then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes));
const no87 = new URLSearchParams(location.search).get('NO87');

function startRun() {
  keys.bytes.length = 0;
  keys.ended = false;
  terminal.reset();
  statusLine.textContent = kRunningText;
  createZephorin({
    ...program,
    preRun: [(module) => {
      if (no87 !== null) module.ENV.NO87 = no87;
    }],
    instantiateWasm: (imports, receive) => {
      compiledProgram.then((compiled) => WebAssembly.instantiate(compiled, imports))
        .then((instance) => receive(instance));
      return {};
    },
    onAbort: program.programEnded,
  });
  terminal.focus();
}

startRun();
