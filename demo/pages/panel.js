// The demo panel: shows what the desktop shell gave the page and calls its
// commands. Every reply is printed; the page's state is posted to the demo
// platform's report sink on load so end-to-end tests can read it.
(function () {
  "use strict";

  const $ = (id) => document.getElementById(id);
  const shell = window.__TQ_SHELL__;
  const canInvoke = !!(shell && shell.core && typeof shell.core.invoke === "function");
  let session = { signed_in: false };

  function shown(value) {
    if (value === undefined) return "(not set)";
    return JSON.stringify(value);
  }

  function yesNo(element, flag) {
    element.textContent = flag ? "yes · بله" : "no · خیر";
    element.className = "value " + (flag ? "yes" : "no");
  }

  function applyLanguage() {
    const lang = window.__TQ_BOOT_LANG;
    if (lang === "fa" || lang === "ar") {
      document.documentElement.lang = lang;
      document.documentElement.dir = "rtl";
    }
  }

  function printReply(name, ok, value) {
    const item = document.createElement("li");
    item.textContent = name + (ok ? " → " : " ✗ ") + (ok ? JSON.stringify(value) : String(value));
    if (!ok) item.className = "error";
    $("replies").prepend(item);
  }

  async function report(body) {
    try {
      await fetch("/__demo/report", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(body),
      });
    } catch (_) {
      // The report sink is a convenience for tests; the page works without it.
    }
  }

  async function loadSession() {
    try {
      const reply = await fetch("/api/demo/me", { credentials: "same-origin" });
      session = await reply.json();
    } catch (_) {
      session = { signed_in: false };
    }
    const state = $("signin-state");
    state.textContent = session.signed_in
      ? "signed in as " + session.user + " · وارد شده"
      : "not signed in · وارد نشده";
    state.className = "value " + (session.signed_in ? "yes" : "no");
  }

  async function ticketFromPlatform() {
    if (!session.signed_in) throw new Error("sign in on the page first");
    const reply = await fetch("/api/sso/ticket", {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: "Bearer " + session.token },
      body: JSON.stringify({ panel: "qeno-desktop" }),
    });
    if (!reply.ok) throw new Error("ticket call answered " + reply.status);
    return (await reply.json()).ticket;
  }

  const panelHere = () => location.origin + "/app/tessolin";
  // Each preset gives the command's arguments at the moment it is pressed.
  const presets = [
    ["tamvo_app_ready", async () => ({})],
    ["tamvo_gate_open", async () => ({})],
    ["tamvo_gate_show", async () => ({})],
    ["tamvo_open_app_window", async () => ({ url: panelHere() })],
    ["tamvo_open_window", async () => ({ url: panelHere(), label: "demo-extra", width: 800, height: 600 })],
    ["tamvo_window_ctl", async () => ({ op: "maximize" })],
    ["tamvo_signin_state", async () => ({})],
    ["tamvo_signin_mint", async () => ({ access: session.signed_in ? session.token : "" })],
    ["tamvo_signin_share", async () => ({ ticket: await ticketFromPlatform() })],
    ["tamvo_signin_forget", async () => ({})],
    ["tamvo_signin_forget_here", async () => ({})],
    ["tts_available", async () => ({})],
    ["tts_speak", async () => ({ text: "سلام، این یک آزمایش است.", lang: "fa-IR", rate: 1 })],
    ["tts_stop", async () => ({})],
  ];

  async function invoke(name, args) {
    if (!canInvoke) {
      printReply(name, false, "no shell command interface on this page");
      return;
    }
    try {
      printReply(name, true, await shell.core.invoke(name, args));
    } catch (error) {
      printReply(name, false, error);
    }
  }

  function buildButtons() {
    for (const [name, makeArgs] of presets) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = name;
      button.dataset.command = name;
      button.addEventListener("click", async () => {
        let args;
        try {
          args = await makeArgs();
        } catch (error) {
          printReply(name, false, error.message);
          return;
        }
        $("command-name").value = name;
        $("command-args").value = JSON.stringify(args);
        await invoke(name, args);
      });
      $("commands").append(button);
    }
    $("invoke-form").addEventListener("submit", async (event) => {
      event.preventDefault();
      const name = $("command-name").value.trim();
      let args = {};
      const text = $("command-args").value.trim();
      if (text) {
        try {
          args = JSON.parse(text);
        } catch (_) {
          printReply(name, false, "arguments are not JSON");
          return;
        }
      }
      await invoke(name, args);
    });
  }

  // ---- Self-update: fetch the demo's signed package, stream it to the
  // shell in base64 pieces, show its progress events, then install. ----
  const UPDATE_PACKAGE = "/downloads/tessolin-demo-update.deb";
  // A multiple of 3, so no piece but the last needs padding.
  const UPDATE_PIECE_BYTES = 48 * 1024;

  function base64Of(bytes) {
    let binary = "";
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary);
  }

  function setUpUpdate() {
    const bar = $("update-progress");
    const state = $("update-state");
    const progress = [];
    if (canInvoke && shell.events) {
      Promise.resolve(shell.events.on("tamvo://update-progress", (payload) => {
        progress.push(payload);
        if (payload.percent >= 0) bar.value = payload.percent;
        state.textContent = payload.received + " / " + payload.total + " bytes";
      })).catch((error) => printReply("tamvo://update-progress", false, error));
    }
    $("update-button").addEventListener("click", async () => {
      const outcome = { page: "update", steps: [], progress };
      const step = async (name, args) => {
        const value = await shell.core.invoke(name, args);
        outcome.steps.push({ name, value });
        return value;
      };
      try {
        if (!canInvoke) throw new Error("no shell command interface on this page");
        progress.length = 0;
        bar.value = 0;
        const reply = await fetch(UPDATE_PACKAGE);
        if (!reply.ok) throw new Error("the package answered " + reply.status);
        const bytes = new Uint8Array(await reply.arrayBuffer());
        await step("tamvo_update_begin", { filename: "tessolin-demo-update.deb", total: bytes.length });
        for (let at = 0; at < bytes.length; at += UPDATE_PIECE_BYTES) {
          await step("tamvo_update_chunk", { data: base64Of(bytes.subarray(at, at + UPDATE_PIECE_BYTES)) });
        }
        const path = await step("tamvo_update_install", {});
        printReply("tamvo_update_install", true, path);
        state.textContent = "handed to the package tool; the shell closes now · برنامه بسته می‌شود";
        outcome.ok = true;
      } catch (error) {
        printReply("update", false, error instanceof Error ? error.message : error);
        state.textContent = String(error instanceof Error ? error.message : error);
        outcome.ok = false;
        outcome.error = String(error instanceof Error ? error.message : error);
      }
      await report(outcome);
    });
  }
  // ---- End of self-update. ----

  async function start() {
    applyLanguage();
    yesNo($("desktop"), window.__TAMVO_DESKTOP__ === true);
    yesNo($("shell-interface"), canInvoke);
    $("panel-url").textContent = shown(window.__TQ_PANEL_URL);
    $("boot-lang").textContent = shown(window.__TQ_BOOT_LANG);
    $("location").textContent = location.href;
    $("signin-button").addEventListener("click", async () => {
      await fetch("/api/demo/signin", { method: "POST", credentials: "same-origin" });
      await loadSession();
    });
    $("signout-button").addEventListener("click", async () => {
      await fetch("/api/demo/signout", { method: "POST", credentials: "same-origin" });
      await loadSession();
    });
    buildButtons();
    setUpUpdate();
    await loadSession();
    await report({
      page: "panel",
      desktop: window.__TAMVO_DESKTOP__ === true,
      shell_interface: canInvoke,
      panel_url: window.__TQ_PANEL_URL === undefined ? null : window.__TQ_PANEL_URL,
      boot_lang: window.__TQ_BOOT_LANG === undefined ? null : window.__TQ_BOOT_LANG,
      signed_in: session.signed_in === true,
      path: location.pathname,
    });
  }

  start();
})();
