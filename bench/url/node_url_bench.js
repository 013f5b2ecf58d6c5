// Times Node's built-in URL on the inputs of url_bench and prints
// ns per URL; with our ns per URL as the first argument it also prints our
// time over Node's.
const fs = require('fs');
const path = require('path');
const data = JSON.parse(fs.readFileSync(
    path.join(__dirname, '../../tests/data/url/urltestdata.json'), 'utf8'));
const cases = [];
for (const c of data) {
  if (typeof c !== 'object') continue;
  cases.push([c.input, c.base === null ? undefined : c.base]);
}
const ticket = 'T'.repeat(600);
cases.push(['https://app.tamvo.example/panel/']);
cases.push(['https://app.tamvo.example/api/sso/session?ticket=' + ticket + '&next=%2Fpanel%2F']);
cases.push(['https://qeno.tamvo.example/battle/42?mode=ranked#lobby']);
cases.push(['https://a.b.tamvo.example/']);
cases.push(['https://xn--bcher-kva.tamvo.example/']);
cases.push(['https://b\u00fccher.tamvo.example/path']);
cases.push(['/api/auth/refresh', 'https://app.tamvo.example/panel/']);
// Bases are parsed once, as the C++ benchmark does.
const prepared = cases.map(([i, b]) => {
  if (b === undefined) return [i, undefined];
  try { return [i, new URL(b)]; } catch { return null; }
}).filter(x => x);
function run() {
  let ok = 0;
  for (const [i, b] of prepared) {
    try { new URL(i, b); ok++; } catch {}
  }
  return ok;
}
for (let i = 0; i < 200; i++) run();
const rounds = 2000;
const t0 = process.hrtime.bigint();
for (let i = 0; i < rounds; i++) run();
const ns = Number(process.hrtime.bigint() - t0) / (rounds * prepared.length);
console.log(`node URL: ${ns.toFixed(1)} ns per URL (${prepared.length} inputs)`);
if (process.argv[2]) {
  const ours = parseFloat(process.argv[2]);
  console.log(`ours/node: ${(ours / ns).toFixed(2)}`);
}
