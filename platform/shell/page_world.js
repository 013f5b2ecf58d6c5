// Page half of the command channel: window.__TQ_SHELL__. It runs before any
// page script, so it keeps its own references to the built-ins it uses; a
// page that patches them later cannot reach the private node or the replies.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__TQ_SHELL__')) return;

  const call = Function.prototype.call;
  const bind = (fn) => call.bind(fn);
  const dispatch = bind(EventTarget.prototype.dispatchEvent);
  const addListener = bind(EventTarget.prototype.addEventListener);
  const removeListener = bind(EventTarget.prototype.removeEventListener);
  const createElement = bind(Document.prototype.createElement);
  const detailOf = bind(Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get);
  const indexOf = bind(String.prototype.indexOf);
  const slice = bind(String.prototype.slice);
  const subarray = bind(Uint8Array.prototype.subarray);
  const toTag = bind(Object.prototype.toString);
  const apply = Reflect.apply;
  const fromCharCode = String.fromCharCode;
  const isView = ArrayBuffer.isView;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const NewCustomEvent = CustomEvent;
  const NewMouseEvent = MouseEvent;
  const NewPromise = Promise;
  const NewUint8Array = Uint8Array;
  const NewString = String;

  const node = createElement(document, 'tq-shell-channel');
  const pending = Object.create(null);
  const handlers = Object.create(null);
  let nextCall = 1;
  let nextHandler = 1;
  let connected = false;

  const hello = () => {
    if (connected) return;
    dispatch(document, new NewMouseEvent('tq-shell-hello', { relatedTarget: node }));
  };
  const onReady = () => hello();
  addListener(node, 'tq-shell-welcome', () => {
    connected = true;
    removeListener(document, 'tq-shell-ready', onReady, true);
  });
  addListener(node, 'tq-shell-reply', (event) => {
    const text = detailOf(event);
    const cut = indexOf(text, '\n');
    const id = slice(text, 0, cut);
    const entry = pending[id];
    if (entry === undefined) return;
    delete pending[id];
    const value = parse(slice(text, cut + 2));
    if (text[cut + 1] === '1') entry.resolve(value);
    else entry.reject(value);  // the error text itself, as pages expect
  });
  addListener(node, 'tq-shell-event', (event) => {
    const message = parse(detailOf(event));
    for (const id of message.ids) {
      const handler = handlers[id];
      if (handler === undefined) continue;
      try {
        handler(message.payload, message.event);
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
  });
  addListener(document, 'tq-shell-ready', onReady, true);
  hello();

  const bytesOf = (args) => {
    if (toTag(args) === '[object ArrayBuffer]') return new NewUint8Array(args);
    if (isView(args)) return new NewUint8Array(args.buffer, args.byteOffset, args.byteLength);
    return null;
  };
  const binaryText = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += apply(fromCharCode, null, subarray(bytes, i, i + 0x8000));
    }
    return text;
  };

  const invoke = (name, args) =>
    new NewPromise((resolve, reject) => {
      const id = NewString(nextCall++);
      const bytes = bytesOf(args);
      const body = bytes === null
        ? stringify({ cmd: NewString(name), args: args === undefined ? {} : args })
        : stringify({ cmd: NewString(name), bytes: binaryText(bytes) });
      pending[id] = { resolve, reject };
      dispatch(node, new NewCustomEvent('tq-shell-call', { detail: id + '\n' + body }));
    });

  const events = freeze({
    on: (name, handler) => {
      const id = nextHandler++;
      handlers[id] = handler;
      return invoke('plugin:event|listen', { event: name, handler: id }).then(
        () => id,
        (error) => {
          delete handlers[id];
          throw error;
        });
    },
    off: (id) => {
      delete handlers[id];
      return invoke('plugin:event|unlisten', { handler: id });
    },
    emit: (name, payload) =>
      invoke('plugin:event|emit', { event: name, payload: payload === undefined ? null : payload }),
    emitTo: (label, name, payload) =>
      invoke('plugin:event|emit_to',
             { target: label, event: name, payload: payload === undefined ? null : payload }),
  });

  defineProperty(window, '__TQ_SHELL__', {
    value: freeze({ core: freeze({ invoke }), events }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
