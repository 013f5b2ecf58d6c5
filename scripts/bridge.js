// Start-up script of every shell window. The shell registers it as an init
// script, so it runs on each document load before any script of the page.
// Two independent jobs, each in its own function:
//  - the page bridge answers the "tamvo.tts.*" speech messages that the
//    platform's panels post to their host frame, through the shell's native
//    speech commands;
//  - the scope guard sends the top frame back to this application's panel
//    when the page wanders onto the platform's launcher entry page.
// The shell fills in the platform's host when it is built.

(function () {
  "use strict";
  var w = window;
  if (w.__TAMVO_DESKTOP_BRIDGE_INSTALLED__) return;
  w.__TAMVO_DESKTOP_BRIDGE_INSTALLED__ = true;
  w.__TAMVO_DESKTOP__ = true;

  var PLATFORM_HOST = "@TQ_PLATFORM_HOST@";
  var MAX_SPEECH_UNITS = 400;

  function ownOrigin() {
    return typeof w.origin === "string" ? w.origin : w.location.origin;
  }

  function trustedOrigin(origin) {
    if (origin === ownOrigin()) return true;
    var host;
    try {
      host = new URL(origin).hostname;
    } catch (e) {
      return false;
    }
    return (
      host === PLATFORM_HOST ||
      host.endsWith("." + PLATFORM_HOST) ||
      host === "localhost" ||
      host === "127.0.0.1"
    );
  }

  // Calls a native command; yields its promise, or nothing when the shell's
  // page interface is missing or the call throws.
  function invoke(name, args) {
    try {
      var shell = w.__TQ_SHELL__;
      var core = shell && shell.core;
      if (!core || typeof core.invoke !== "function") return undefined;
      var reply = core.invoke(name, args);
      if (reply && typeof reply.then === "function") {
        // A refused command must not surface as an unhandled rejection.
        reply.then(undefined, function () {});
        return reply;
      }
      return undefined;
    } catch (e) {
      return undefined;
    }
  }

  // Asks the shell once per document; later probes answer at once with what
  // is known (false while the first answer is pending), so requests made
  // before the answer are dropped rather than queued.
  var probeStarted = false;
  var available = false;
  function probe() {
    if (probeStarted) return Promise.resolve(available);
    probeStarted = true;
    var reply = invoke("tts_available", {});
    if (!reply) return Promise.resolve(false);
    return reply.then(
      function (answer) {
        available = !!answer;
        return available;
      },
      function () {
        available = false;
        return false;
      }
    );
  }

  function speak(data) {
    var text = typeof data.text === "string" ? data.text : "";
    text = text.slice(0, MAX_SPEECH_UNITS).trim();
    if (!text) return;
    var lang = typeof data.lang === "string" ? data.lang : "fa-IR";
    var rate = data.rate;
    if (!(typeof rate === "number" && rate > 0 && rate <= 2)) rate = 1.0;
    probe().then(function (ok) {
      if (ok) invoke("tts_speak", { text: text, lang: lang, rate: rate });
    });
  }

  function stop() {
    if (available) invoke("tts_stop", {});
  }

  function ping(ev) {
    probe().then(function (ok) {
      if (!ok) return;
      try {
        var target = ev.source || w;
        target.postMessage({ type: "tamvo.tts.pong" }, ev.origin === "null" ? "*" : ev.origin);
      } catch (e) {
        // The sender may be gone; the panel then keeps its own speech.
      }
    });
  }

  w.addEventListener("message", function (ev) {
    try {
      var data = ev.data;
      if (!data || typeof data !== "object") return;
      var type = data.type;
      if (typeof type !== "string" || type.indexOf("tamvo.tts.") !== 0) return;
      if (!trustedOrigin(ev.origin)) return;
      if (type === "tamvo.tts.speak") speak(data);
      else if (type === "tamvo.tts.stop") stop();
      else if (type === "tamvo.tts.ping") ping(ev);
    } catch (e) {
      // A malformed message never breaks the page.
    }
  });
})();

(function () {
  "use strict";
  var w = window;
  if (w.__TQ_SCOPE_GUARD__) return;
  w.__TQ_SCOPE_GUARD__ = true;

  // Parameters that mean the launcher page is doing sign-in or hand-off work.
  var KEPT_PARAMETERS = ["auth", "next", "redirect", "share", "tamvo_sso", "signin", "login", "ticket"];
  var LAUNCHER_PATHS = ["", "/", "/index.html", "/index.htm", "/home"];
  var EXEMPT_PANEL_PATH = "/app/browser";
  var BOUNCE_KEY = "tamvo.scope.bounce";
  var BOUNCE_LIMIT = 3;
  var BOUNCE_WINDOW_MS = 15000;
  var ADDRESS_COUNTER = "tqb";
  var ADDRESS_COUNTER_LIMIT = 2;

  function parse(text) {
    try {
      return new URL(text);
    } catch (e) {
      return null;
    }
  }

  // Opaque origins all serialise as "null" but are never the same origin.
  function sameOrigin(a, b) {
    return a.origin !== "null" && a.origin === b.origin;
  }

  function isLauncherPath(path) {
    return LAUNCHER_PATHS.indexOf(path) !== -1;
  }

  // The address to send the page back to (the start address), or "" when
  // the current page is to be left alone. Pure: no storage, no navigation.
  function scopeTarget(start, here, referrer) {
    var s = parse(start);
    var h = parse(here);
    if (!s || !h || !sameOrigin(s, h)) return "";
    var panel = /^\/app\/([^\/]+)/.exec(s.pathname);
    if (!panel) return "";
    var own = "/app/" + panel[1];
    if (own === EXEMPT_PANEL_PATH) return "";
    if (h.pathname === own || h.pathname.indexOf(own + "/") === 0) return "";
    for (var i = 0; i < KEPT_PARAMETERS.length; i++) {
      if (h.searchParams.has(KEPT_PARAMETERS[i])) return "";
    }
    if (isLauncherPath(h.pathname)) return s.href;
    if (referrer) {
      var r = parse(referrer);
      if (r && sameOrigin(r, s) && isLauncherPath(r.pathname)) return s.href;
    }
    return "";
  }
  w.__tqScopeTarget = scopeTarget;

  // Counts bounces in the tab's session storage; returns false when that
  // storage cannot be used, so the caller falls back to the address counter.
  function countBounceInSession(now) {
    var storage, raw, n;
    try {
      storage = w.sessionStorage;
      raw = storage.getItem(BOUNCE_KEY);
      n = 0;
      if (raw !== null) {
        var record = JSON.parse(raw);
        if (
          record &&
          typeof record === "object" &&
          typeof record.t === "number" &&
          now - record.t < BOUNCE_WINDOW_MS &&
          typeof record.n === "number"
        ) {
          n = record.n | 0;
        }
      }
      if (n >= BOUNCE_LIMIT) return { usable: true, allowed: false };
      storage.setItem(BOUNCE_KEY, JSON.stringify({ n: n + 1, t: now }));
      return { usable: true, allowed: true };
    } catch (e) {
      return { usable: false, allowed: false };
    }
  }

  function bounceWithAddressCounter(here, target) {
    var match = /[?&]tqb=(\d*)/.exec(here);
    var seen = match && match[1] ? parseInt(match[1], 10) : 0;
    if (seen >= ADDRESS_COUNTER_LIMIT) return;
    var next = new URL(target);
    next.searchParams.set(ADDRESS_COUNTER, String(seen + 1));
    w.location.replace(next.href);
  }

  try {
    if (w.top !== w) return;
    var start = w.__TQ_PANEL_URL;
    if (typeof start !== "string" || !start) return;
    var here = w.location.href;
    var target = scopeTarget(start, here, (w.document && w.document.referrer) || "");
    if (!target) return;
    var bounce = countBounceInSession(Date.now());
    if (bounce.usable) {
      if (bounce.allowed) w.location.replace(target);
      return;
    }
    bounceWithAddressCounter(here, target);
  } catch (e) {
    // The guard never breaks a page.
  }
})();
