"use strict";
// The offline page as rendered by the shell: its texts, its escaping, and
// its script run against a small document stub.
const test = require("node:test");
const assert = require("node:assert/strict");
const { runProbe } = require("./probe.js");

const PANEL_URL = "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14";

function render(status, title, retryUrl) {
  return runProbe(["offline-page", String(status), title, retryUrl]);
}

// The script element's text as an HTML parser takes it: up to the first
// "</script" (a "<!--" in it would change that, so there must be none).
function scriptOf(page) {
  const open = page.indexOf("<script>");
  assert.notEqual(open, -1);
  const body = page.slice(open + "<script>".length);
  const close = body.toLowerCase().indexOf("</script");
  assert.notEqual(close, -1);
  const text = body.slice(0, close);
  assert.equal(text.indexOf("<!--"), -1);
  return text;
}

// Runs the page's script; returns what it did with the document.
function runScript(page) {
  const button = {};
  const replaced = [];
  const timers = [];
  const document = {
    getElementById: (id) => (id === "r" ? button : null),
  };
  const location = { replace: (url) => replaced.push(url) };
  const setInterval = (fn, ms) => timers.push({ fn, ms });
  new Function("document", "location", "setInterval", scriptOf(page))(document, location, setInterval);
  return { button, replaced, timers };
}

function decodeEntities(text) {
  return text.replace(/&(amp|lt|gt|quot);/g, (_, name) => ({ amp: "&", lt: "<", gt: ">", quot: '"' })[name]);
}

function between(page, open, close) {
  const from = page.indexOf(open);
  assert.notEqual(from, -1, `${open} missing`);
  const start = from + open.length;
  return page.slice(start, page.indexOf(close, start));
}

test("the page: Persian first, right to left, with its texts in order", () => {
  const page = render(12, "تسولین", PANEL_URL);
  const inOrder = [
    "<!doctype html>",
    '<html lang="fa" dir="rtl">',
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width,initial-scale=1">',
    "<title>تسولین</title>",
    "<style>",
    "<main>",
    '<div style="font-size:44px">\u{1F4E1}</div>',
    "<h1>تسولین</h1>",
    "<p>به کارسازِ Tamvo دسترسی نیست. پیوندِ اینترنت را بررسی کنید؛ هر ده ثانیه خودمان دوباره میکوشیم.</p>",
    '<p class="en">The Tamvo server cannot be reached. Check the internet connection — we retry every 10 seconds.</p>',
    '<button id="r">دوباره بکوش · Retry</button>',
    "<small>کدِ خطا · error 12</small>",
    "</main>",
    "<script>",
    "</body>",
  ];
  let at = 0;
  for (const part of inOrder) {
    const found = page.indexOf(part, at);
    assert.notEqual(found, -1, `${part} missing or out of order`);
    at = found + part.length;
  }
});

test("the retry: the button and every 10 s go to exactly the retry address", async (t) => {
  const addresses = [
    PANEL_URL,
    "https://app.tamvo.example/app/tessolin?a=1&amp;b=2",
    'https://h/"</script><script>alert(1)</script>',
    "https://h/<!--<script>",
    "https://h/</SCRIPT >x",
    "https://h/\u2028\u2029",
    "https://h/\\\"'`${x}",
    "https://h/\n\r\t",
    "https://h/تسولین",
  ];
  for (const address of addresses) {
    await t.test(JSON.stringify(address), () => {
      const { button, replaced, timers } = runScript(render(12, "Tessolin", address));
      assert.equal(typeof button.onclick, "function");
      assert.equal(timers.length, 1);
      assert.equal(timers[0].ms, 10000);
      assert.equal(timers[0].fn, button.onclick, "the timer and the button do the same");
      button.onclick();
      timers[0].fn();
      assert.deepEqual(replaced, [address, address]);
    });
  }
});

test("the title and the code line: shown literally, and they cannot make markup", async (t) => {
  const titles = ["Tessolin", "A & B", "<b>x</b>", '"quoted"', "&lt;", "it's", "</title><script>x()</script>"];
  for (const title of titles) {
    await t.test(JSON.stringify(title), () => {
      const page = render(-2, title, PANEL_URL);
      for (const [open, close] of [["<title>", "</title>"], ["<h1>", "</h1>"]]) {
        const shown = between(page, open, close);
        assert.doesNotMatch(shown, /[<>"]/);
        assert.equal(decodeEntities(shown), title);
      }
      assert.equal(between(page, "<small>", "</small>"), "کدِ خطا · error -2");
    });
  }
});
