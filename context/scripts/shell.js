// The shell service's page API: window.__VEXLORA__.shell. Runs only when the core page API exists.
//
// open() hands a web (http, https), e-mail (mailto) or telephone (tel) link to the desktop's
// default handler; the host refuses anything else. The child-process calls (Command) are offered
// as the service defines them; the host answers them with an error in this application.
(function () {
  'use strict';

  const api = window.__VEXLORA__;
  if (!api || api.shell) return;
  const { invoke, transformCallback, unregisterCallback } = api.core;

  // A small event emitter for commands and their output streams.
  class EventEmitter {
    #listeners = new Map();
    on(name, listener) {
      if (!this.#listeners.has(name)) this.#listeners.set(name, []);
      this.#listeners.get(name).push({ listener, once: false });
      return this;
    }
    once(name, listener) {
      if (!this.#listeners.has(name)) this.#listeners.set(name, []);
      this.#listeners.get(name).push({ listener, once: true });
      return this;
    }
    off(name, listener) {
      const list = this.#listeners.get(name);
      if (list) this.#listeners.set(name, list.filter((entry) => entry.listener !== listener));
      return this;
    }
    addListener(name, listener) { return this.on(name, listener); }
    removeListener(name, listener) { return this.off(name, listener); }
    removeAllListeners(name) {
      if (name === undefined) this.#listeners.clear(); else this.#listeners.delete(name);
      return this;
    }
    listenerCount(name) { return (this.#listeners.get(name) ?? []).length; }
    emit(name, ...values) {
      const list = this.#listeners.get(name);
      if (!list || list.length === 0) return false;
      this.#listeners.set(name, list.filter((entry) => !entry.once));
      for (const { listener } of list) {
        try { listener(...values); } catch (error) { console.error(error); }
      }
      return true;
    }
  }

  class Child {
    constructor(pid) { this.pid = pid; }
    write(data) {
      const buffer = typeof data === 'string' ? data : Array.from(data);
      return invoke('plugin:shell|stdin_write', { pid: this.pid, buffer });
    }
    kill() { return invoke('plugin:shell|kill', { cmd: 'killChild', pid: this.pid }); }
  }

  class Command extends EventEmitter {
    constructor(program, args = [], options = {}) {
      super();
      this.program = program;
      this.args = typeof args === 'string' ? [args] : args;
      this.options = options;
      this.stdout = new EventEmitter();
      this.stderr = new EventEmitter();
    }
    static create(program, args, options) { return new Command(program, args, options); }
    static sidecar(program, args, options) { return new Command(program, args, { ...options, sidecar: true }); }

    // Runs the program and gives its {code, signal, stdout, stderr} once it ends.
    execute() {
      return invoke('plugin:shell|execute', { program: this.program, args: this.args, options: this.options });
    }

    // Starts the program; its output arrives as 'data' on stdout and stderr, its end as 'close'.
    async spawn() {
      const onEvent = transformCallback((message) => {
        const { event, payload } = message ?? {};
        if (event === 'Stdout') this.stdout.emit('data', payload);
        else if (event === 'Stderr') this.stderr.emit('data', payload);
        else if (event === 'Error') this.emit('error', payload);
        else if (event === 'Terminated') { unregisterCallback(onEvent); this.emit('close', payload); }
      });
      try {
        const pid = await invoke('plugin:shell|spawn', {
          program: this.program, args: this.args, options: this.options, onEvent,
        });
        return new Child(pid);
      } catch (error) {
        unregisterCallback(onEvent);
        throw error;
      }
    }
  }

  const shell = Object.freeze({
    // Opens `path` (a link) with the desktop's default handler. `openWith` must be left out.
    open: (path, openWith) => invoke('plugin:shell|open', openWith === undefined ? { path } : { path, with: openWith }),
    Command,
    Child,
    EventEmitter,
  });

  Object.defineProperty(api, 'shell', { value: shell, enumerable: true, writable: false, configurable: false });
})();
