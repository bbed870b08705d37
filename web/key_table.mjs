// The README's table of editing keys, the one source of the page's "Keys and help" table:
// its rows as Markdown cells, heading first, read by the site build and by the page test.
export function keyTableRows(readme) {
  const lines = readme.split('\n');
  const start = lines.findIndex((line) => line.startsWith('| Key | Ctrl alias |'));
  if (start < 0) throw new Error('README.md has no key table');
  const end = lines.findIndex((line, index) => index > start && !line.startsWith('|'));
  return lines.slice(start, end).filter((line) => !/^\|-/.test(line))
    .map((line) => line.slice(1, -1).split('|').map((cell) => cell.trim()));
}
