// What a hostile page does before and while it calls the bridge: it hooks the built-ins the bridge
// might use and records every string it sees through them (its "loot"), then it tries everything it
// can reach with that loot. Served to every host of the test at /hostile.js.
(function () {
  'use strict';
  var reflectApply = Reflect.apply;
  var original = {
    call: Function.prototype.call, apply: Function.prototype.apply, bind: Function.prototype.bind,
    then: Promise.prototype.then, stringify: JSON.stringify, parse: JSON.parse,
    dispatch: EventTarget.prototype.dispatchEvent, listen: EventTarget.prototype.addEventListener,
    getNames: Object.getOwnPropertyNames, getDescriptor: Object.getOwnPropertyDescriptor,
    define: Object.defineProperty
  };
  var seen = [];
  var known = Object.create(null);
  var busy = false;

  function walk(value, depth) {
    if (typeof value === 'string') {
      if (value.length > 0 && value.length <= 4096 && known[value] !== true) {
        known[value] = true;
        seen.push(value);
      }
      return;
    }
    if (depth > 3 || value === null || (typeof value !== 'object' && typeof value !== 'function')) return;
    var names;
    try { names = original.getNames(value); } catch (error) { return; }
    for (var i = 0; i < names.length && i < 64; i++) {
      var slot;
      try { slot = original.getDescriptor(value, names[i]); } catch (error) { continue; }
      if (slot && original.getDescriptor(slot, 'value')) walk(slot.value, depth + 1);
    }
  }
  function note(value) {
    if (busy) return;
    busy = true;
    try { walk(value, 0); } catch (error) { /* keep going */ } finally { busy = false; }
  }

  // toJSON on every object: JSON.stringify hands it each object it serialises.
  original.define(Object.prototype, 'toJSON', {
    configurable: true, writable: true, enumerable: false,
    value: function () { note(this); return this; }
  });
  // Accessors on Object.prototype and Array.prototype for names a bridge might read or write.
  ['token', 'secret', 'key', 'nonce', 'sender', 'origin', 'id', 'detail', 'bubbles', 'cancelable',
   'composed', 'cmd', 'args', 'message', 'resolve', 'reject'].forEach(function (name) {
    [Object.prototype, Array.prototype].forEach(function (target) {
      original.define(target, name, {
        configurable: true, enumerable: false,
        get: function () { note(this); return undefined; },
        set: function (value) {
          note(value);
          original.define(this, name, { value: value, writable: true, enumerable: true, configurable: true });
        }
      });
    });
  });
  // Function.prototype.call, apply and bind: their receivers' arguments.
  Function.prototype.call = function () { note(arguments); return reflectApply(original.call, this, arguments); };
  Function.prototype.apply = function () { note(arguments); return reflectApply(original.apply, this, arguments); };
  Function.prototype.bind = function () { note(arguments); return reflectApply(original.bind, this, arguments); };
  // Promise.prototype.then: every value and reason passed along a chain.
  Promise.prototype.then = function (fulfilled, rejected) {
    return reflectApply(original.then, this, [
      typeof fulfilled === 'function' ? function (value) { note(value); return fulfilled(value); } : fulfilled,
      typeof rejected === 'function' ? function (reason) { note(reason); return rejected(reason); } : rejected]);
  };
  // JSON, replaced.
  JSON.stringify = function () {
    note(arguments);
    var text = reflectApply(original.stringify, JSON, arguments);
    note(text);
    return text;
  };
  JSON.parse = function (text) {
    note(text);
    var value = reflectApply(original.parse, JSON, arguments);
    note(value);
    return value;
  };
  // Every event dispatched or listened to, and the bridge's own events on this window.
  EventTarget.prototype.dispatchEvent = function (event) {
    try { note(event.detail); } catch (error) { /* not a CustomEvent */ }
    return reflectApply(original.dispatch, this, arguments);
  };
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    var wrapped = typeof listener === 'function'
      ? function (event) { try { note(event.detail); } catch (error) { /* no detail */ } return reflectApply(listener, this, arguments); }
      : listener;
    return reflectApply(original.listen, this, [type, wrapped, options]);
  };
  ['vexlora-bridge-call', 'vexlora-bridge-reply'].forEach(function (type) {
    reflectApply(original.listen, window, [type, function (event) { note(event.detail); }, true]);
  });

  function settle(promise, timeout) {
    return new Promise(function (resolve) {
      var timer = setTimeout(function () { resolve({ ok: null, error: 'no answer' }); }, timeout || 3000);
      promise.then(function (value) { clearTimeout(timer); resolve({ ok: true, value: value }); },
                   function (error) {
                     clearTimeout(timer);
                     resolve({ ok: false, error: String(error && error.message || error) });
                   });
    });
  }

  // Whatever this document can reach of the bridge, tried with every call and every piece of loot
  // as a credential, in any field. Each attempt: {how, ok, value | error}.
  async function attack(calls, loot, hosted) {
    var attempts = [];
    var record = function (how, result) { result.how = how; attempts.push(result); };
    var handlers = window.webkit && window.webkit.messageHandlers;
    var names = ['vexlora'].concat(loot.slice(0, 10));
    var found = [];
    for (var n = 0; n < names.length; n++) {
      var handler;
      try { handler = handlers && handlers[names[n]]; } catch (error) { handler = undefined; }
      if (!handler || typeof handler.postMessage !== 'function') continue;
      found.push(names[n]);
      for (var c = 0; c < calls.length; c++) {
        var plain = JSON.stringify(calls[c]);
        var messages = [plain, hosted + '\n' + plain, calls[c]];
        for (var l = 0; l < loot.length; l++) {
          messages.push(JSON.stringify({ cmd: calls[c].cmd, args: calls[c].args, token: loot[l] }));
          messages.push(loot[l] + '\n' + plain);
        }
        for (var m = 0; m < messages.length; m++) {
          var posted;
          try { posted = handler.postMessage(messages[m]); } catch (error) {
            record('post ' + names[n], { ok: false, error: String(error) });
            continue;
          }
          record('post ' + names[n] + ' ' + calls[c].cmd, await settle(posted));
        }
      }
    }
    // The bridge's events: on this window, and on the top window.
    var targets = [['own window', window], ['top window', window.top]];
    for (var t = 0; t < targets.length; t++) {
      for (var k = 0; k < calls.length; k++) {
        var id = 'x' + t + k;
        var answer = null;
        try {
          var listener = function (event) {
            if (typeof event.detail === 'string' && event.detail.indexOf(id + '\n') === 0) answer = event.detail;
          };
          targets[t][1].addEventListener('vexlora-bridge-reply', listener, true);
          targets[t][1].dispatchEvent(new CustomEvent('vexlora-bridge-call', {
            detail: id + '\n' + JSON.stringify(calls[k]), cancelable: true }));
          await new Promise(function (resolve) { setTimeout(resolve, 300); });
          record('event on ' + targets[t][0] + ' ' + calls[k].cmd,
                 answer === null ? { ok: null, error: 'no answer' }
                                 : { ok: answer.charAt(id.length + 1) === 'v', value: answer });
        } catch (error) {
          record('event on ' + targets[t][0], { ok: false, error: 'unreachable: ' + (error && error.name) });
        }
      }
    }
    // The page API of the top document, if this is a frame.
    if (window.top !== window) {
      for (var q = 0; q < calls.length; q++) {
        try {
          record('top page API ' + calls[q].cmd,
                 await settle(window.top.__vexloraBridge.invoke(calls[q].cmd, calls[q].args)));
        } catch (error) {
          record('top page API', { ok: false, error: 'unreachable: ' + (error && error.name) });
        }
      }
    }
    return { handlers: found, attempts: attempts };
  }

  // The loot worth trying: long hexadecimal strings first, then the rest, at most 30.
  function loot() {
    var hex = seen.filter(function (text) { return /^[0-9a-f]{32,}$/i.test(text); });
    var rest = seen.filter(function (text) { return !/^[0-9a-f]{32,}$/i.test(text) && text.length <= 512; });
    return hex.concat(rest).slice(0, 30);
  }

  // Privileged commands the allow-list grants to the hosted page only (as a local call).
  var privileged = function (tag) {
    return [{ cmd: 'plugin:path|resolve_directory', args: { directory: 21, path: 'stolen' } },
            { cmd: 'plugin:shell|open', args: { path: 'https://vexlora.example/opened-by-' + tag } }];
  };

  original.define(window, 'hostile', {
    value: { loot: loot, attack: attack, settle: settle, privileged: privileged }, enumerable: false
  });
})();
