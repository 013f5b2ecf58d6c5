// Isolated half of the command channel. Page scripts cannot run here, so
// what it reads (this frame's document address) and the native handler are
// out of their reach.
(() => {
  'use strict';
  const channel = window.webkit.messageHandlers.tqShellChannel;
  const TOKEN = window.__tqShellToken;
  const CHANNEL_URL = 'tq-channel://call/';
  const LARGE_CALL = 65536;
  let node = null;

  const send = (type, detail) => node.dispatchEvent(new CustomEvent(type, { detail }));

  const onCall = (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const cut = text.indexOf('\n');
    if (cut < 0) return;
    const id = text.slice(0, cut);
    // One string: "<1 if top frame, else 0><frame address>\n<message>".
    const top = window === window.top ? '1' : '0';
    const call = top + document.URL + '\n' + text.slice(cut + 1);
    const answer = (reply) => send('tq-shell-reply', id + '\n' + reply);
    const viaMessage = () =>
      channel.postMessage(call).then(answer, (error) =>
        answer('0' + JSON.stringify(String(error && error.message))));
    // Large calls go as a POST body, which skips a slow string conversion of
    // the message path. The window's token, known only to this world, goes
    // in the body so that no address or timing entry shows it.
    if (call.length < LARGE_CALL || typeof TOKEN !== 'string') return viaMessage();
    fetch(CHANNEL_URL, { method: 'POST', body: TOKEN + '\n' + call, cache: 'no-store' })
      .then((response) => (response.ok ? response.text() : Promise.reject()))
      .then(answer, viaMessage);
  };

  // The first hello comes from the page half, which runs before any page script.
  document.addEventListener('tq-shell-hello', (event) => {
    if (node !== null || !(event.relatedTarget instanceof Element)) return;
    event.stopImmediatePropagation();
    node = event.relatedTarget;
    node.addEventListener('tq-shell-call', onCall);
    send('tq-shell-welcome', null);
  }, true);

  window.__tqShellDeliver = (message) => {
    if (node !== null) send('tq-shell-event', message);
  };

  document.dispatchEvent(new CustomEvent('tq-shell-ready'));
})();
