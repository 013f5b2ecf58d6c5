// Isolated half of the command channel. Page scripts cannot run here, so
// what it reads (this frame's document address) and the native handler are
// out of their reach.
(() => {
  'use strict';
  const channel = window.webkit.messageHandlers.tqShellChannel;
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
    channel
      .postMessage(top + document.URL + '\n' + text.slice(cut + 1))
      .then(
        (reply) => send('tq-shell-reply', id + '\n' + reply),
        (error) => send('tq-shell-reply', id + '\n0' + JSON.stringify(String(error && error.message))));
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
