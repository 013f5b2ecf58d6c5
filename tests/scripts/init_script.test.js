"use strict";
// The literals written into scripts, and the init scripts built from them,
// as a JavaScript engine reads them.
const test = require("node:test");
const assert = require("node:assert/strict");
const vm = require("node:vm");
const { makeWindow, platformHost } = require("./window_stub.js");
const { runProbe } = require("./probe.js");

const ORIGIN = `https://${platformHost}`;
const PANEL_URL = `${ORIGIN}/app/tessolin?standalone=1&sv=1.0.0.14`;
const LINE_TERMINATORS = /[\n\r\u2028\u2029]/;

// Values that have tripped literal writers: quotes and backslashes, NUL
// before a digit (a legacy octal escape when written "\0"), line
// terminators, separators, format and combining characters, astral ones.
const AWKWARD = [
  "",
  PANEL_URL,
  'https://h/a"b\\c',
  "\\",
  '"',
  "\\u{41}",
  "\0",
  "\u00001",
  "\u00009",
  "a\0b\u00007",
  "\t\r\n\v\f\b",
  "\u2028\u2029\u0085",
  "</script><!--",
  "${x}`'",
  "\u00a0\u3000\u200b\u200e\u202e\ufeff",
  "e\u0301 \u064b \ufe0f \u{e0100}",
  "تسولین \u{1F4E1} \u{1F469}\u{1F3FD}\u200d\u{1F4BB}",
  "\ue000\uffff\u{10ffff}",
];

function literalOf(value) {
  return runProbe(["literal"], Buffer.from(value, "utf8"));
}

test("literal: reads back as exactly the value", async (t) => {
  for (const value of AWKWARD) {
    await t.test(JSON.stringify(value), () => {
      const literal = literalOf(value);
      assert.equal(vm.runInNewContext(`"use strict"; ${literal}`), value);
      assert.doesNotMatch(literal, LINE_TERMINATORS);
    });
  }
});

test("literal: NUL is written so that a following digit stays a digit", () => {
  const literal = literalOf("\u00001");
  assert.equal(literal, '"\\u{0}1"');
  // Legacy octal escapes are a syntax error in strict code.
  assert.equal(vm.runInNewContext(`"use strict"; ${literal}`), "\u00001");
});

test("literal: every code point reads back, none as a raw line terminator", () => {
  const codePoints = [];
  for (let c = 0; c <= 0x10ffff; c++) {
    if (c < 0xd800 || c > 0xdfff) codePoints.push(String.fromCodePoint(c));
  }
  // A digit after each character catches escapes that swallow what follows.
  const value = codePoints.join("7");
  const literal = literalOf(value);
  assert.doesNotMatch(literal, LINE_TERMINATORS);
  assert.ok(vm.runInNewContext(`"use strict"; ${literal}`) === value, "the value differs");
});

test("literal-for-html: reads back as the value and cannot leave a script element", async (t) => {
  for (const value of [...AWKWARD, "</SCRIPT >", "<!-- <script>", "a<b>c&amp;d"]) {
    await t.test(JSON.stringify(value), () => {
      const literal = runProbe(["literal-for-html"], Buffer.from(value, "utf8"));
      assert.equal(vm.runInNewContext(`"use strict"; ${literal}`), value);
      assert.doesNotMatch(literal, /[<>]|[\n\r\u2028\u2029]/);
    });
  }
});

// Runs an init script as the webview does: in a fresh page, before any
// script of the page.
function runInitScript(script, href) {
  const w = makeWindow({ href });
  new Function("window", "Date", script)(w, { now: () => w.clock.now });
  return w;
}

test("main window init script: the page globals, then the start-up script", async (t) => {
  for (const panelUrl of AWKWARD) {
    await t.test(JSON.stringify(panelUrl), () => {
      for (const lang of ["fa", "en", "ar", ""]) {
        const script = runProbe(["main-init-script", lang], Buffer.from(panelUrl, "utf8"));
        const w = runInitScript(script, `${ORIGIN}/app/tessolin`);
        assert.equal(w.__TQ_PANEL_URL, panelUrl);
        assert.equal(w.__TQ_BOOT_LANG, lang);
        assert.equal(w.__TAMVO_DESKTOP__, true);
        assert.equal(typeof w.__tqScopeTarget, "function");
      }
    });
  }
});

test("main window init script: the scope guard sees the panel address", () => {
  const script = runProbe(["main-init-script", "fa"], PANEL_URL);
  assert.ok(script.startsWith(`window.__TQ_PANEL_URL="${PANEL_URL}";\nwindow.__TQ_BOOT_LANG="fa";\n`));
  assert.deepEqual(runInitScript(script, `${ORIGIN}/`).replaced, [PANEL_URL]);
});

test("other window init script: the panel address only", () => {
  const script = runProbe(["other-init-script"], PANEL_URL);
  assert.ok(script.startsWith(`window.__TQ_PANEL_URL="${PANEL_URL}";\n//`));
  const w = runInitScript(script, `${ORIGIN}/`);
  assert.equal(w.__TQ_PANEL_URL, PANEL_URL);
  assert.equal("__TQ_BOOT_LANG" in w, false);
  assert.deepEqual(w.replaced, [PANEL_URL]);
});
