"use strict";
// A small stand-in for the page's window: just what the start-up script
// touches (location, document.referrer, session storage, top, message
// listeners, postMessage and the shell's page interface), recording what the
// script does with it.
const fs = require("node:fs");

function builtFile(variable) {
  const path = process.env[variable];
  if (!path) throw new Error(`${variable} is not set: run the script tests through ctest`);
  return fs.readFileSync(path, "utf8");
}

const bridgeSource = builtFile("TQ_BRIDGE_JS");
const platformHost = process.env.TQ_PLATFORM_HOST || "app.tamvo.example";
// The script reads the clock only through Date.now(); the stub's clock is
// passed in its place.
const runBridge = new Function("window", "Date", bridgeSource);

class MemoryStorage {
  constructor(entries = {}) {
    this.entries = new Map(Object.entries(entries));
  }
  getItem(key) {
    return this.entries.has(key) ? this.entries.get(key) : null;
  }
  setItem(key, value) {
    this.entries.set(key, String(value));
  }
}

// Options: href, referrer, origin (the page's own origin; defaults to the
// origin of href), storage (an object with getItem/setItem, or a function
// that throws to stand for storage that cannot be reached), top ("self" or
// another object), panelUrl, now, shell (a stub of __TQ_SHELL__).
function makeWindow(options = {}) {
  const href = options.href ?? `https://${platformHost}/app/tessolin`;
  const w = {
    replaced: [],
    posted: [],
    listeners: [],
    clock: { now: options.now ?? 1_700_000_000_000 },
  };
  w.location = {
    href,
    origin: new URL(href).origin,
    replace(url) {
      w.replaced.push(String(url));
    },
  };
  w.origin = options.origin ?? w.location.origin;
  w.document = { referrer: options.referrer ?? "" };
  const storage = options.storage ?? new MemoryStorage();
  Object.defineProperty(w, "sessionStorage", {
    get() {
      if (typeof storage === "function") return storage();
      return storage;
    },
  });
  w.window = w;
  w.self = w;
  w.top = options.top === undefined || options.top === "self" ? w : options.top;
  w.addEventListener = (type, listener) => w.listeners.push({ type, listener });
  w.postMessage = (message, targetOrigin) => w.posted.push({ message, targetOrigin });
  if (options.panelUrl !== undefined) w.__TQ_PANEL_URL = options.panelUrl;
  if (options.shell !== undefined) w.__TQ_SHELL__ = options.shell;
  return w;
}

function runIn(w) {
  runBridge(w, { now: () => w.clock.now });
  return w;
}

function dispatchMessage(w, event) {
  for (const { type, listener } of w.listeners) {
    if (type === "message") listener(event);
  }
}

// A stub of __TQ_SHELL__ whose core.invoke records each call; `answer`
// (name, args) gives the reply (a value or a promise).
function makeShell(answer) {
  const shell = {
    calls: [],
    core: {
      invoke(name, args) {
        shell.calls.push({ name, args });
        return answer(name, args);
      },
    },
  };
  return shell;
}

// Lets every pending promise callback of the script run.
function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

module.exports = {
  MemoryStorage,
  bridgeSource,
  dispatchMessage,
  makeShell,
  makeWindow,
  platformHost,
  runIn,
  settle,
};
