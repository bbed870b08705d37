// Puts the page's own files beside the compiled program in the site folder: the page
// with the key table and the content security policy of README.md in it (the one source
// of each), xterm.js, the source archive the page links to, and a service worker that
// stores exactly these files, each checked against its hash; the page shows the
// project's version, and the site carries its licence and xterm.js's, whose minified
// script has no notice of its own.
// Usage: node web/make_site.mjs SOURCE_DIR XTERM_DIR SITE_DIR VERSION
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { keyTableRows } from './key_table.mjs';

const [sourceDir, xtermDir, siteDir, version] = process.argv.slice(2);
const webDir = join(sourceDir, 'web');
const kSourceArchive = 'zephorin-source.tar.xz';

// The PNG icons are icon.svg drawn once with ImageMagick, the maskable one inside the
// safe circle: convert -background none -density 768 icon.svg -resize 512x512 -depth 8
// -strip icon-512.png (192 likewise), and -resize 360x360 -background black -gravity center
// -extent 512x512 for icon-maskable-512.png.
const kCopied = [
  [webDir, 'page.js'], [webDir, 'page.css'], [webDir, 'manifest.webmanifest'],
  [webDir, 'icon.svg'], [webDir, 'icon-192.png'], [webDir, 'icon-512.png'],
  [webDir, 'icon-maskable-512.png'], [join(xtermDir, 'css'), 'xterm.css'],
  [sourceDir, 'LICENSE'], [xtermDir, 'LICENSE', 'xterm-LICENSE'],
];
// What the service worker stores: the page and everything it loads, not the archive.
const kStored = ['index.html', 'page.js', 'page.css', 'xterm.js', 'xterm.css', 'zephorin.js',
  'zephorin.wasm', 'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png',
  'icon-maskable-512.png'];

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// The policy a host sends as a header, as the README gives it, set by the page itself in a
// <meta>, where frame-ancestors has no effect (and browsers warn of it). The policy must
// allow the page's one inline script by its hash: a changed script fails the build here
// until the README names it.
function contentSecurityPolicy(readme, page) {
  const policy = readme.match(/^Content-Security-Policy: (.*)$/m)?.[1];
  if (!policy) throw new Error('README.md gives no Content-Security-Policy header');
  const script = page.match(/<script>([^]*?)<\/script>/)[1];
  const hash = `'sha256-${createHash('sha256').update(script).digest('base64')}'`;
  if (!policy.includes(hash)) {
    throw new Error(`README.md's Content-Security-Policy lacks the inline script's ${hash}`);
  }
  return policy.split(/;\s*/).filter((directive) => !directive.startsWith('frame-ancestors'))
    .join('; ');
}

// A cell of a Markdown table: text with `code` spans.
function cellHtml(cell) {
  return escapeHtml(cell).replace(/`([^`]*)`/g, '<code>$1</code>');
}

function keyTableHtml(readme) {
  const rows = keyTableRows(readme).map((row) => row.map(cellHtml));
  const [heading, ...body] = rows;
  return '<table id="key-table">\n' +
    `<thead><tr>${heading.map((cell) => `<th scope="col">${cell}</th>`).join('')}</tr></thead>\n` +
    '<tbody>\n' + body.map((row) => `<tr>${row.map((cell) => `<td>${cell}</td>`).join('')}</tr>`)
      .join('\n') + '\n</tbody></table>';
}

// The source of the commit the site is built from, packed as tightly as the tools allow
// (one thread, so that two builds give the same bytes); a tree that is no git checkout
// has no archive to offer, and the page then offers none.
function writeSourceArchive() {
  const tar = spawnSync('git', ['-C', sourceDir, 'archive', '--format=tar', 'HEAD'],
    { maxBuffer: 1 << 28 });
  if (tar.status !== 0) return false;
  const packed = spawnSync('xz', ['-9', '-T1', '-c'], { input: tar.stdout, maxBuffer: 1 << 28 });
  if (packed.status !== 0) throw new Error(`xz failed: ${packed.stderr}`);
  writeFileSync(join(siteDir, kSourceArchive), packed.stdout);
  return true;
}

for (const [dir, file, name = file] of kCopied) copyFileSync(join(dir, file), join(siteDir, name));
// The site ships no source map, so xterm.js names none (a browser's tools would ask for it).
const xterm = readFileSync(join(xtermDir, 'lib', 'xterm.js'), 'utf8');
writeFileSync(join(siteDir, 'xterm.js'), xterm.replace(/\n\/\/# sourceMappingURL=\S*\s*$/, '\n'));
const sourceLink = writeSourceArchive()
  ? `<a href="${kSourceArchive}" download>Source code</a>` : '';
const readme = readFileSync(join(sourceDir, 'README.md'), 'utf8');
const pageSource = readFileSync(join(webDir, 'index.html'), 'utf8');
const page = pageSource
  .replace('@CONTENT_SECURITY_POLICY@',
    () => escapeHtml(contentSecurityPolicy(readme, pageSource)))
  .replace('@KEY_TABLE@', () => keyTableHtml(readme))
  .replace('@SOURCE_LINK@', () => sourceLink)
  .replace('@VERSION@', () => version);
writeFileSync(join(siteDir, 'index.html'), page);

// Each stored file with the hash of its bytes, which the worker checks before it keeps one;
// the store is named after them all.
const digest = (file) => createHash('sha256').update(readFileSync(join(siteDir, file)))
  .digest('base64');
const stored = [['./', digest('index.html')], ...kStored.map((file) => [file, digest(file)])];
const siteHash = createHash('sha256').update(JSON.stringify(stored)).digest('hex').slice(0, 16);
const worker = readFileSync(join(webDir, 'service_worker.js'), 'utf8')
  .replace('@SITE_HASH@', siteHash)
  .replace('@SITE_FILES@', stored.map(([file, hash]) => `\n  ['${file}', '${hash}']`).join(',') +
    ',\n');
writeFileSync(join(siteDir, 'service_worker.js'), worker);
