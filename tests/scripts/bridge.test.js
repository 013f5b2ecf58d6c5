"use strict";
// The page bridge: trusted origins and the "tamvo.tts.*" round trips through
// the shell's speech commands.
const test = require("node:test");
const assert = require("node:assert/strict");
const { dispatchMessage, makeShell, makeWindow, platformHost, runIn, settle } = require("./window_stub.js");

const PAGE = "https://pages.example.test/panel";
const PANEL_ORIGIN = `https://${platformHost}`;

function deferred() {
  let resolve, reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// A shell whose speech backend is there (or not); every command resolves.
function speechShell(available = true) {
  return makeShell((name) => Promise.resolve(name === "tts_available" ? available : null));
}

function bridgeWindow(shell, options = {}) {
  return runIn(makeWindow({ href: PAGE, shell, ...options }));
}

function callsNamed(shell, name) {
  return shell.calls.filter((c) => c.name === name);
}

async function send(w, data, origin = PANEL_ORIGIN, source) {
  dispatchMessage(w, { data, origin, source });
  await settle();
}

test("marks the page and installs once", () => {
  const w = bridgeWindow(speechShell());
  assert.equal(w.__TAMVO_DESKTOP__, true);
  assert.equal(w.__TAMVO_DESKTOP_BRIDGE_INSTALLED__, true);
  runIn(w);
  assert.equal(w.listeners.filter((l) => l.type === "message").length, 1);
});

test("answers only trusted origins", async (t) => {
  const cases = [
    [PAGE.replace("/panel", ""), true, "the page's own origin"],
    [PANEL_ORIGIN, true, "the platform host"],
    [`https://${platformHost}:8443`, true, "the platform host on another port"],
    [`https://eu.${platformHost}`, true, "a host under the platform host"],
    [`http://${platformHost}`, true, "the platform host over http"],
    ["http://localhost:5173", true, "localhost"],
    ["http://127.0.0.1:8080", true, "127.0.0.1"],
    [`https://evil${platformHost}`, false, "a host that only ends with the platform host"],
    [`https://${platformHost}.evil.test`, false, "a host that only begins with the platform host"],
    ["https://other.example.test", false, "another site"],
    ["null", false, "an opaque origin"],
    ["", false, "no origin"],
    ["http://127.0.0.2", false, "another loopback address"],
  ];
  if (process.env.TQ_SIBLING_ORIGIN) {
    // The access table admits the sibling product, but speech stays with
    // the platform's own host.
    cases.push([process.env.TQ_SIBLING_ORIGIN, false, "the sibling product"]);
  }
  for (const [origin, trusted, what] of cases) {
    await t.test(what, async () => {
      const shell = speechShell();
      const w = bridgeWindow(shell);
      const source = { posted: [], postMessage(m, o) { this.posted.push({ m, o }); } };
      await send(w, { type: "tamvo.tts.ping" }, origin, source);
      assert.equal(source.posted.length, trusted ? 1 : 0);
      assert.equal(shell.calls.length, trusted ? 1 : 0);
    });
  }
});

test("an opaque page trusts its own opaque origin and answers it with *", async () => {
  const shell = speechShell();
  const w = bridgeWindow(shell, { origin: "null" });
  const source = { posted: [], postMessage(m, o) { this.posted.push({ m, o }); } };
  await send(w, { type: "tamvo.tts.ping" }, "null", source);
  assert.deepEqual(source.posted, [{ m: { type: "tamvo.tts.pong" }, o: "*" }]);
});

test("ignores messages that are not speech messages", async () => {
  const shell = speechShell();
  const w = bridgeWindow(shell);
  for (const data of [null, "tamvo.tts.ping", ["tamvo.tts.ping"], { type: 5 }, { type: "tamvo.ttsping" },
                      { type: "other.tts.ping" }, { type: "tamvo.tts.unknown" }, { type: "TAMVO.TTS.PING" }]) {
    await send(w, data);
  }
  assert.deepEqual(shell.calls, []);
  assert.deepEqual(w.posted, []);
});

test("ping: pong to the source with its origin, or to the window itself", async () => {
  const shell = speechShell();
  const w = bridgeWindow(shell);
  const source = { posted: [], postMessage(m, o) { this.posted.push({ m, o }); } };
  await send(w, { type: "tamvo.tts.ping" }, PANEL_ORIGIN, source);
  assert.deepEqual(source.posted, [{ m: { type: "tamvo.tts.pong" }, o: PANEL_ORIGIN }]);
  await send(w, { type: "tamvo.tts.ping" }, PANEL_ORIGIN, null);
  assert.deepEqual(w.posted, [{ message: { type: "tamvo.tts.pong" }, targetOrigin: PANEL_ORIGIN }]);
  assert.equal(callsNamed(shell, "tts_available").length, 1, "the probe runs once per page");
  assert.deepEqual(callsNamed(shell, "tts_available")[0].args, {});
});

test("ping: a sender that throws on postMessage is ignored", async () => {
  const w = bridgeWindow(speechShell());
  const source = { postMessage() { throw new Error("gone"); } };
  await send(w, { type: "tamvo.tts.ping" }, PANEL_ORIGIN, source);
});

test("unavailable speech: no pong, no speech, and the probe is not repeated", async (t) => {
  const shells = {
    "the backend answers false": () => speechShell(false),
    "the answer is a rejection": () => makeShell(() => Promise.reject(new Error("Command tts_available not allowed by ACL"))),
    "invoke throws": () => makeShell(() => { throw new Error("boom"); }),
    "invoke gives no promise": () => makeShell(() => true),
    "no page interface": () => undefined,
    "no invoke function": () => ({ core: {} }),
  };
  for (const [what, make] of Object.entries(shells)) {
    await t.test(what, async () => {
      const shell = make();
      const w = bridgeWindow(shell);
      const source = { posted: [], postMessage(m, o) { this.posted.push({ m, o }); } };
      await send(w, { type: "tamvo.tts.ping" }, PANEL_ORIGIN, source);
      await send(w, { type: "tamvo.tts.speak", text: "سلام" });
      await send(w, { type: "tamvo.tts.ping" }, PANEL_ORIGIN, source);
      assert.deepEqual(source.posted, []);
      if (shell && shell.calls) assert.deepEqual(shell.calls.map((c) => c.name), ["tts_available"]);
    });
  }
});

test("speak: forwards text, lang and rate", async () => {
  const shell = speechShell();
  const w = bridgeWindow(shell);
  await send(w, { type: "tamvo.tts.speak", text: "  سلام دنیا  ", lang: "en-US", rate: 1.5 });
  assert.deepEqual(callsNamed(shell, "tts_speak").map((c) => c.args), [
    { text: "سلام دنیا", lang: "en-US", rate: 1.5 },
  ]);
});

test("speak: argument defaults and limits", async (t) => {
  const cases = [
    [{ text: "a" }, { text: "a", lang: "fa-IR", rate: 1 }, "defaults"],
    [{ text: "a", lang: 7 }, { text: "a", lang: "fa-IR", rate: 1 }, "a lang that is not text"],
    [{ text: "a", lang: "" }, { text: "a", lang: "", rate: 1 }, "an empty lang is a text"],
    [{ text: "a", rate: 0 }, { text: "a", lang: "fa-IR", rate: 1 }, "rate 0"],
    [{ text: "a", rate: 2.5 }, { text: "a", lang: "fa-IR", rate: 1 }, "rate above 2"],
    [{ text: "a", rate: "1" }, { text: "a", lang: "fa-IR", rate: 1 }, "rate as text"],
    [{ text: "a", rate: -1 }, { text: "a", lang: "fa-IR", rate: 1 }, "negative rate"],
    [{ text: "a", rate: NaN }, { text: "a", lang: "fa-IR", rate: 1 }, "NaN rate"],
    [{ text: "a", rate: 2 }, { text: "a", lang: "fa-IR", rate: 2 }, "rate 2"],
    [{ text: "a", rate: 0.1 }, { text: "a", lang: "fa-IR", rate: 0.1 }, "a small rate"],
    [{ text: "x".repeat(500) }, { text: "x".repeat(400), lang: "fa-IR", rate: 1 }, "500 characters"],
    [{ text: "y".repeat(399) + " " + "z".repeat(100) }, { text: "y".repeat(399), lang: "fa-IR", rate: 1 },
     "trimmed after cutting"],
    [{ text: "  " + "w".repeat(420) }, { text: "w".repeat(398), lang: "fa-IR", rate: 1 },
     "leading blanks count towards the 400"],
    [{ text: "\u{1F4E1}".repeat(201) }, { text: "\u{1F4E1}".repeat(200), lang: "fa-IR", rate: 1 },
     "400 UTF-16 units, not characters"],
  ];
  for (const [fields, expected, what] of cases) {
    await t.test(what, async () => {
      const shell = speechShell();
      const w = bridgeWindow(shell);
      await send(w, { type: "tamvo.tts.speak", ...fields });
      assert.deepEqual(callsNamed(shell, "tts_speak").map((c) => c.args), [expected]);
    });
  }
});

test("speak: nothing to say starts nothing", async () => {
  const shell = speechShell();
  const w = bridgeWindow(shell);
  for (const text of ["", "   \n\t ", 42, undefined, null]) {
    await send(w, { type: "tamvo.tts.speak", text });
  }
  assert.deepEqual(shell.calls, []);
});

test("speak: a second request before the first answer is dropped", async () => {
  const answer = deferred();
  const shell = makeShell((name) => (name === "tts_available" ? answer.promise : Promise.resolve(null)));
  const w = bridgeWindow(shell);
  await send(w, { type: "tamvo.tts.speak", text: "one" });
  await send(w, { type: "tamvo.tts.speak", text: "two" });
  answer.resolve(true);
  await settle();
  await send(w, { type: "tamvo.tts.speak", text: "three" });
  assert.deepEqual(callsNamed(shell, "tts_speak").map((c) => c.args.text), ["one", "three"]);
  assert.equal(callsNamed(shell, "tts_available").length, 1);
});

test("speak: a refused speech command does not surface as an unhandled rejection", async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on("unhandledRejection", onUnhandled);
  try {
    const shell = makeShell((name) =>
      name === "tts_available" ? Promise.resolve(true) : Promise.reject(new Error("no tts backend")));
    const w = bridgeWindow(shell);
    await send(w, { type: "tamvo.tts.speak", text: "a" });
    await send(w, { type: "tamvo.tts.stop" });
    await settle();
    assert.deepEqual(callsNamed(shell, "tts_speak").length, 1);
    assert.deepEqual(callsNamed(shell, "tts_stop").length, 1);
  } finally {
    process.off("unhandledRejection", onUnhandled);
  }
  assert.deepEqual(unhandled, []);
});

test("stop: only once speech is known to be available, and never probes", async () => {
  const shell = speechShell();
  const w = bridgeWindow(shell);
  await send(w, { type: "tamvo.tts.stop" });
  assert.deepEqual(shell.calls, []);
  await send(w, { type: "tamvo.tts.ping" });
  await send(w, { type: "tamvo.tts.stop" });
  assert.deepEqual(shell.calls.map((c) => [c.name, c.args]), [["tts_available", {}], ["tts_stop", {}]]);
});

test("an iframe's message reaches the bridge of a top page that the guard leaves alone", async () => {
  const shell = speechShell();
  const w = runIn(makeWindow({ href: `https://${platformHost}/app/tessolin`, panelUrl: `https://${platformHost}/app/tessolin`, shell }));
  const frame = { posted: [], postMessage(m, o) { this.posted.push({ m, o }); } };
  await send(w, { type: "tamvo.tts.ping" }, `https://media.${platformHost}`, frame);
  assert.deepEqual(frame.posted, [{ m: { type: "tamvo.tts.pong" }, o: `https://media.${platformHost}` }]);
  assert.deepEqual(w.replaced, []);
});
