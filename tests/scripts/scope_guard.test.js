"use strict";
// The scope guard: the pure decision scopeTarget, then what the guard does
// with it in the top frame (bounce record in session storage, or the "tqb"
// counter in the address when there is no storage).
const test = require("node:test");
const assert = require("node:assert/strict");
const { MemoryStorage, makeWindow, platformHost, runIn } = require("./window_stub.js");

const ORIGIN = `https://${platformHost}`;
const START = `${ORIGIN}/app/tessolin?standalone=1&sv=1.0.0.14`;
const BOUNCE_KEY = "tamvo.scope.bounce";
const KEPT = ["auth", "next", "redirect", "share", "tamvo_sso", "signin", "login", "ticket"];

const scopeTarget = runIn(makeWindow({ href: `${ORIGIN}/elsewhere` })).__tqScopeTarget;

test("scopeTarget: where the current page is sent back to the start", async (t) => {
  const cases = [
    // [here, referrer, expected, what]
    [`${ORIGIN}/`, "", START, "the launcher page"],
    [ORIGIN, "", START, "the bare origin (its path is /)"],
    [`${ORIGIN}/index.html`, "", START, "/index.html"],
    [`${ORIGIN}/index.htm`, "", START, "/index.htm"],
    [`${ORIGIN}/home`, "", START, "/home"],
    [`${ORIGIN}/?tqb=1&lang=fa`, "", START, "the launcher page with other parameters"],
    [`${ORIGIN}/#next`, "", START, "a fragment is not a query"],
    [`${ORIGIN}/HOME`, "", "", "paths are compared exactly"],
    [`${ORIGIN}/home/`, "", "", "a path below an entry path"],
    [`${ORIGIN}/about`, "", "", "another page without referrer"],
    [`${ORIGIN}/app/tessolin`, `${ORIGIN}/`, "", "the own panel"],
    [`${ORIGIN}/app/tessolin/`, `${ORIGIN}/`, "", "the own panel with a slash"],
    [`${ORIGIN}/app/tessolin/settings?x=1`, `${ORIGIN}/`, "", "a page below the own panel"],
    [`${ORIGIN}/app/tessolinx`, "", "", "a longer panel name without referrer"],
    [`${ORIGIN}/app/tessolinx`, `${ORIGIN}/`, START, "a longer panel name reached from the launcher"],
    [`${ORIGIN}/app/other`, `${ORIGIN}/home?x=1`, START, "another panel reached from /home"],
    [`${ORIGIN}/app/other`, `${ORIGIN}/app/tessolin`, "", "another panel reached from the own panel"],
    [`${ORIGIN}/app/other`, "https://other.example.test/", "", "a referrer of another origin"],
    [`${ORIGIN}/app/other`, "not a url", "", "a referrer that does not parse"],
    ["https://other.example.test/", "", "", "another origin"],
    [`http://${platformHost}/`, "", "", "the platform host over http"],
    [`${ORIGIN}:8443/`, "", "", "the platform host on another port"],
    ["not a url", "", "", "a current address that does not parse"],
    [`${ORIGIN}/?ne%78t=1`, "", "", "a kept parameter written with an escape"],
    ...KEPT.map((name) => [`${ORIGIN}/?a=1&${name}`, "", "", `the kept parameter "${name}", empty`]),
    ...KEPT.map((name) => [`${ORIGIN}/app/other?${name}=x`, `${ORIGIN}/`, "", `"${name}" beats the referrer`]),
  ];
  for (const [here, referrer, expected, what] of cases) {
    await t.test(what, () => assert.equal(scopeTarget(START, here, referrer), expected));
  }
});

test("scopeTarget: which start addresses have an own panel", async (t) => {
  const cases = [
    // [start, expected, what]
    [`${ORIGIN}/app/tessolin/deep/x?y=1#z`, `${ORIGIN}/app/tessolin/deep/x?y=1#z`, "a deeper start page"],
    [`HTTPS://${platformHost.toUpperCase()}/app/tessolin`, `${ORIGIN}/app/tessolin`, "the start is given serialised"],
    [`${ORIGIN}/app/browserx`, `${ORIGIN}/app/browserx`, "a name that only begins with browser"],
    [`${ORIGIN}/app/browser`, "", "the exempt browser panel"],
    [`${ORIGIN}/app/browser/tab`, "", "a page of the exempt browser panel"],
    [`${ORIGIN}/app/`, "", "no panel name"],
    [`${ORIGIN}/app//x`, "", "an empty panel name"],
    [`${ORIGIN}/apps/x`, "", "not below /app/"],
    [`${ORIGIN}/`, "", "the launcher itself"],
    ["https://other.example.test/app/tessolin", "", "a start of another origin"],
    ["", "", "an empty start"],
    ["app/tessolin", "", "a start that does not parse"],
  ];
  for (const [start, expected, what] of cases) {
    await t.test(what, () => assert.equal(scopeTarget(start, `${ORIGIN}/`, ""), expected));
  }
});

test("scopeTarget touches neither storage nor the address", () => {
  const storage = new MemoryStorage();
  const w = runIn(makeWindow({ href: `${ORIGIN}/about`, storage }));
  assert.equal(w.__tqScopeTarget(START, `${ORIGIN}/`, ""), START);
  assert.deepEqual(w.replaced, []);
  assert.equal(storage.entries.size, 0);
});

function guardWindow(options) {
  return runIn(makeWindow({ panelUrl: START, ...options }));
}

test("guard: sends the launcher page back to the panel once per document", () => {
  const storage = new MemoryStorage();
  const w = guardWindow({ href: `${ORIGIN}/`, storage, now: 5_000_000 });
  assert.deepEqual(w.replaced, [START]);
  assert.deepEqual(JSON.parse(storage.getItem(BOUNCE_KEY)), { n: 1, t: 5_000_000 });
  assert.equal(w.__TQ_SCOPE_GUARD__, true);
  runIn(w);
  assert.deepEqual(w.replaced, [START], "a second run in the same document does nothing");
});

test("guard: stays still where it has nothing to do", async (t) => {
  const cases = {
    "an iframe": { href: `${ORIGIN}/`, top: {} },
    "no panel address": { href: `${ORIGIN}/`, panelUrl: undefined },
    "an empty panel address": { href: `${ORIGIN}/`, panelUrl: "" },
    "a panel address that is not text": { href: `${ORIGIN}/`, panelUrl: { toString: () => START } },
    "the own panel": { href: START },
    "a kept parameter": { href: `${ORIGIN}/?ticket=abc` },
  };
  for (const [what, options] of Object.entries(cases)) {
    await t.test(what, () => {
      const storage = new MemoryStorage();
      const w = guardWindow({ storage, ...options });
      assert.deepEqual(w.replaced, []);
      assert.equal(storage.entries.size, 0);
      assert.equal(typeof w.__tqScopeTarget, "function", "the decision is exported in every frame");
    });
  }
});

test("guard: follows the referrer from the launcher", () => {
  const w = guardWindow({ href: `${ORIGIN}/app/other`, referrer: `${ORIGIN}/index.html` });
  assert.deepEqual(w.replaced, [START]);
});

test("guard: at most 3 bounces within 15 s of the last counted one", () => {
  const storage = new MemoryStorage();
  let now = 1_000_000;
  const bounce = () => guardWindow({ href: `${ORIGIN}/`, storage, now }).replaced.length;
  assert.equal(bounce(), 1);
  now += 5_000;
  assert.equal(bounce(), 1);
  now += 5_000;
  assert.equal(bounce(), 1);
  const lastCounted = now;
  now += 1_000;
  assert.equal(bounce(), 0, "the fourth bounce");
  assert.deepEqual(JSON.parse(storage.getItem(BOUNCE_KEY)), { n: 3, t: lastCounted });
  now = lastCounted + 14_999;
  assert.equal(bounce(), 0);
  now = lastCounted + 15_000;
  assert.equal(bounce(), 1, "15 s after the last counted bounce counting starts again");
  assert.deepEqual(JSON.parse(storage.getItem(BOUNCE_KEY)), { n: 1, t: now });
});

test("guard: a stored record that does not count starts at 0", async (t) => {
  const now = 2_000_000;
  const cases = [
    // [stored text, stored afterwards (null: no bounce), what]
    [JSON.stringify({ n: 3, t: "2000000" }), { n: 1, t: now }, "t as text"],
    [JSON.stringify({ n: "3", t: now }), { n: 1, t: now }, "n as text"],
    [JSON.stringify({ t: now }), { n: 1, t: now }, "no n"],
    [JSON.stringify({ n: 3, t: now - 20_000 }), { n: 1, t: now }, "an old record"],
    ["null", { n: 1, t: now }, "JSON null"],
    ["7", { n: 1, t: now }, "a JSON number"],
    [JSON.stringify({ n: 2.9, t: now }), { n: 3, t: now }, "n is taken as an integer"],
    [JSON.stringify({ n: 3.5, t: now }), null, "3.5 is 3"],
    [JSON.stringify({ n: 2 ** 32 + 1, t: now }), { n: 2, t: now }, "n wraps as a 32-bit integer"],
  ];
  for (const [stored, after, what] of cases) {
    await t.test(what, () => {
      const storage = new MemoryStorage({ [BOUNCE_KEY]: stored });
      const w = guardWindow({ href: `${ORIGIN}/`, storage, now });
      assert.deepEqual(w.replaced, after ? [START] : []);
      assert.deepEqual(JSON.parse(storage.getItem(BOUNCE_KEY)), after ?? JSON.parse(stored));
    });
  }
});

test("guard: without usable session storage the address counts, up to 2", async (t) => {
  const withCounter = (n) => {
    const url = new URL(START);
    url.searchParams.set("tqb", String(n));
    return url.href;
  };
  const unusable = {
    "no storage": () => {
      throw new Error("SecurityError");
    },
    "a null storage": () => null,
    "a storage that cannot be written": {
      getItem: () => null,
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    },
    "a stored text that is not JSON": new MemoryStorage({ [BOUNCE_KEY]: "{n:1" }),
  };
  for (const [what, storage] of Object.entries(unusable)) {
    await t.test(what, () => {
      const visit = (href) => guardWindow({ href, storage }).replaced;
      assert.deepEqual(visit(`${ORIGIN}/`), [withCounter(1)]);
      assert.deepEqual(visit(`${ORIGIN}/?tqb=1`), [withCounter(2)]);
      assert.deepEqual(visit(`${ORIGIN}/?tqb=2`), []);
    });
  }
  await t.test("where the counter is read", () => {
    const visit = (href) => guardWindow({ href, storage: () => null }).replaced;
    assert.deepEqual(visit(`${ORIGIN}/?lang=fa&tqb=1`), [withCounter(2)]);
    assert.deepEqual(visit(`${ORIGIN}/home?tqb=17`), []);
    assert.deepEqual(visit(`${ORIGIN}/?xtqb=5`), [withCounter(1)], "only after ? or &");
    assert.deepEqual(visit(`${ORIGIN}/?tqb=`), [withCounter(1)], "no digits count as 0");
  });
  await t.test("a counter already in the start address is replaced", () => {
    const w = runIn(makeWindow({ href: `${ORIGIN}/?tqb=1`, panelUrl: `${START}&tqb=9`, storage: () => null }));
    assert.deepEqual(w.replaced, [withCounter(2)]);
  });
});

test("guard: a navigation that throws does not break the page", () => {
  const w = makeWindow({ href: `${ORIGIN}/`, panelUrl: START });
  w.location.replace = () => {
    throw new Error("blocked");
  };
  assert.doesNotThrow(() => runIn(w));
});
