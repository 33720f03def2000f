// The core page API: window.__VEXLORA__, through which the page calls the host's bridge commands
// and listens for application events. It runs at the start of every page, after the bridge's
// page API (which defines window.__vexloraBridge.invoke) and before the page's own scripts.
//
// Parts: app, core, dpi, event, image, menu, mocks, path, tray, webview, webviewWindow, window.
// Every call goes through the bridge; whether the page may make it is the host's decision (its
// command allow-list), not this script's.
(function () {
  'use strict';

  const internals = window.__vexloraBridge;
  if (!internals || typeof internals.invoke !== 'function' || window.__VEXLORA__) return;

  // ---- callbacks and event delivery -----------------------------------------------------------

  // Callback ids are random 32-bit numbers, so an id from another page means nothing here.
  const callbacks = new Map();

  function randomId() {
    const words = new Uint32Array(1);
    window.crypto.getRandomValues(words);
    return words[0];
  }

  function transformCallback(callback, once = false) {
    let id = randomId();
    while (callbacks.has(id)) id = randomId();
    callbacks.set(id, { callback: typeof callback === 'function' ? callback : () => {}, once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    try {
      entry.callback(data);
    } catch (error) {
      console.error(error);
    }
  }

  // The host delivers an event as dispatchEvent({event, id, handler, payload}).
  function dispatchEvent(message) {
    if (!message || typeof message !== 'object') return;
    runCallback(message.handler, { event: message.event, id: message.id, payload: message.payload });
  }

  Object.defineProperty(internals, 'dispatchEvent', {
    value: dispatchEvent, enumerable: false, writable: false, configurable: false,
  });

  // ---- core -----------------------------------------------------------------------------------

  const bridgeInvoke = internals.invoke;
  let mockedInvoke = null;

  function invoke(cmd, args = {}) {
    if (mockedInvoke) {
      try {
        return Promise.resolve(mockedInvoke(cmd, args));
      } catch (error) {
        return Promise.reject(error);
      }
    }
    return bridgeInvoke(cmd, args);
  }

  // Data the host queues under a channel id; fetched once.
  function fetchChannelData(id) {
    return invoke('plugin:vexlora-channel|fetch', { id });
  }

  // A host-side resource (an image, a menu) named by its resource id.
  class Resource {
    #rid;
    constructor(rid) { this.#rid = rid; }
    get rid() { return this.#rid; }
    async close() { return invoke('plugin:resources|close', { rid: this.rid }); }
  }

  const core = Object.freeze({
    invoke, transformCallback, unregisterCallback, fetchChannelData, Resource,
    isVexkit: () => true,
  });

  // ---- dpi ------------------------------------------------------------------------------------

  class LogicalSize {
    constructor(width, height) { this.type = 'Logical'; this.width = width; this.height = height; }
    toLogical() { return this; }
    toPhysical(scaleFactor) { return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor); }
    toJSON() { return { width: this.width, height: this.height }; }
  }

  class PhysicalSize {
    constructor(width, height) { this.type = 'Physical'; this.width = width; this.height = height; }
    toLogical(scaleFactor) { return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor); }
    toPhysical() { return this; }
    toJSON() { return { width: this.width, height: this.height }; }
  }

  class LogicalPosition {
    constructor(x, y) { this.type = 'Logical'; this.x = x; this.y = y; }
    toLogical() { return this; }
    toPhysical(scaleFactor) { return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor); }
    toJSON() { return { x: this.x, y: this.y }; }
  }

  class PhysicalPosition {
    constructor(x, y) { this.type = 'Physical'; this.x = x; this.y = y; }
    toLogical(scaleFactor) { return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor); }
    toPhysical() { return this; }
    toJSON() { return { x: this.x, y: this.y }; }
  }

  // A size or position of either kind, as the host reads it: {Logical: {...}} or {Physical: {...}}.
  class Size {
    constructor(size) { this.size = size; }
    toLogical(scaleFactor) { return this.size instanceof LogicalSize ? this.size : this.size.toLogical(scaleFactor); }
    toPhysical(scaleFactor) { return this.size instanceof PhysicalSize ? this.size : this.size.toPhysical(scaleFactor); }
    toJSON() { return { [this.size.type]: this.size.toJSON() }; }
  }

  class Position {
    constructor(position) { this.position = position; }
    toLogical(scaleFactor) {
      return this.position instanceof LogicalPosition ? this.position : this.position.toLogical(scaleFactor);
    }
    toPhysical(scaleFactor) {
      return this.position instanceof PhysicalPosition ? this.position : this.position.toPhysical(scaleFactor);
    }
    toJSON() { return { [this.position.type]: this.position.toJSON() }; }
  }

  const dpi = Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition, Size, Position });

  const physicalSize = (value) => new PhysicalSize(value.width, value.height);
  const physicalPosition = (value) => new PhysicalPosition(value.x, value.y);
  function monitor(value) {
    if (!value) return null;
    return {
      name: value.name ?? null,
      scaleFactor: value.scaleFactor ?? value.scale_factor ?? 1,
      position: physicalPosition(value.position),
      size: physicalSize(value.size),
      workArea: {
        position: physicalPosition(value.workArea?.position ?? value.work_area?.position ?? value.position),
        size: physicalSize(value.workArea?.size ?? value.work_area?.size ?? value.size),
      },
    };
  }

  // ---- event ----------------------------------------------------------------------------------

  const EventName = Object.freeze({
    WINDOW_RESIZED: 'vexkit://resize',
    WINDOW_MOVED: 'vexkit://move',
    WINDOW_CLOSE_REQUESTED: 'vexkit://close-requested',
    WINDOW_DESTROYED: 'vexkit://destroyed',
    WINDOW_FOCUS: 'vexkit://focus',
    WINDOW_BLUR: 'vexkit://blur',
    WINDOW_SCALE_FACTOR_CHANGED: 'vexkit://scale-change',
    WINDOW_THEME_CHANGED: 'vexkit://theme-changed',
    WINDOW_CREATED: 'vexkit://window-created',
    WEBVIEW_CREATED: 'vexkit://webview-created',
  });

  // An event target as the host reads it. A text means "any window or web view of that label".
  function eventTarget(target) {
    if (target === undefined || target === null) return { kind: 'Any' };
    if (typeof target === 'string') return { kind: 'AnyLabel', label: target };
    return target;
  }

  const listenerCallbacks = new Map();  // listener id -> callback id

  async function unlisten(event, eventId) {
    const handler = listenerCallbacks.get(eventId);
    listenerCallbacks.delete(eventId);
    if (handler !== undefined) unregisterCallback(handler);
    await invoke('plugin:event|unlisten', { event, eventId });
  }

  // Calls `handler({event, id, payload})` for every event of that name addressed to the target
  // (options.target; every target when left out). Gives the function that stops listening.
  async function listen(event, handler, options = {}) {
    const callbackId = transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke('plugin:event|listen', { event, target: eventTarget(options.target), handler: callbackId });
    } catch (error) {
      unregisterCallback(callbackId);
      throw error;
    }
    listenerCallbacks.set(eventId, callbackId);
    return () => unlisten(event, eventId);
  }

  async function once(event, handler, options = {}) {
    let stop = null;
    let done = false;
    stop = await listen(event, (received) => {
      if (done) return;
      done = true;
      if (stop) stop().catch(() => {});
      handler(received);
    }, options);
    return stop;
  }

  async function emit(event, payload) {
    await invoke('plugin:event|emit', { event, payload });
  }

  async function emitTo(target, event, payload) {
    await invoke('plugin:event|emit_to', { target: eventTarget(target), event, payload });
  }

  const event = Object.freeze({ listen, once, emit, emitTo, unlisten, EventName });

  // ---- app ------------------------------------------------------------------------------------

  const app = Object.freeze({
    getVersion: () => invoke('plugin:app|version'),
    getName: () => invoke('plugin:app|name'),
    getIdentifier: () => invoke('plugin:app|identifier'),
    getBundleType: () => invoke('plugin:app|bundle_type'),
    getVexkitVersion: () => invoke('plugin:app|vexkit_version'),
  });

  // ---- window ---------------------------------------------------------------------------------

  // The page's own window and web view. Commands for them leave the label out: the host then acts
  // on the calling window, whatever its label.
  let currentLabel = 'main';
  let mockedLabels = null;

  class Window {
    #own;
    constructor(label, options = {}) {
      this.label = label;
      this.#own = options.current === true;
    }
    args(extra = {}) { return this.#own ? { ...extra } : { label: this.label, ...extra }; }
    call(command, extra) { return invoke(`plugin:window|${command}`, this.args(extra)); }

    static getCurrent() { return getCurrentWindow(); }
    static getAll() { return getAllWindows(); }
    static async getByLabel(label) { return (await getAllWindows()).find((w) => w.label === label) ?? null; }

    async scaleFactor() { return this.call('scale_factor'); }
    async innerPosition() { return physicalPosition(await this.call('inner_position')); }
    async outerPosition() { return physicalPosition(await this.call('outer_position')); }
    async innerSize() { return physicalSize(await this.call('inner_size')); }
    async outerSize() { return physicalSize(await this.call('outer_size')); }
    isFullscreen() { return this.call('is_fullscreen'); }
    isMinimized() { return this.call('is_minimized'); }
    isMaximized() { return this.call('is_maximized'); }
    isFocused() { return this.call('is_focused'); }
    isDecorated() { return this.call('is_decorated'); }
    isResizable() { return this.call('is_resizable'); }
    isMaximizable() { return this.call('is_maximizable'); }
    isMinimizable() { return this.call('is_minimizable'); }
    isClosable() { return this.call('is_closable'); }
    isVisible() { return this.call('is_visible'); }
    isEnabled() { return this.call('is_enabled'); }
    isAlwaysOnTop() { return this.call('is_always_on_top'); }
    title() { return this.call('title'); }
    theme() { return this.call('theme'); }
    minimize() { return this.call('minimize'); }
    unminimize() { return this.call('unminimize'); }
    maximize() { return this.call('maximize'); }
    unmaximize() { return this.call('unmaximize'); }
    toggleMaximize() { return this.call('toggle_maximize'); }
    internalToggleMaximize() { return this.call('internal_toggle_maximize'); }
    close() { return this.call('close'); }
    destroy() { return this.call('destroy'); }
    show() { return this.call('show'); }
    hide() { return this.call('hide'); }
    center() { return this.call('center'); }
    setFocus() { return this.call('set_focus'); }
    setTitle(title) { return this.call('set_title', { value: title }); }
    setSize(size) { return this.call('set_size', { value: size instanceof Size ? size : new Size(size) }); }
    setPosition(position) {
      return this.call('set_position', { value: position instanceof Position ? position : new Position(position) });
    }
    setResizable(value) { return this.call('set_resizable', { value }); }
    setFullscreen(value) { return this.call('set_fullscreen', { value }); }
    setAlwaysOnTop(value) { return this.call('set_always_on_top', { value }); }
    requestUserAttention(value) { return this.call('request_user_attention', { value }); }
    startDragging() { return this.call('start_dragging'); }

    listen(name, handler) { return listen(name, handler, { target: { kind: 'Window', label: this.label } }); }
    once(name, handler) { return once(name, handler, { target: { kind: 'Window', label: this.label } }); }
    emit(name, payload) { return emit(name, payload); }
    emitTo(target, name, payload) { return emitTo(target, name, payload); }
    onResized(handler) {
      return this.listen(EventName.WINDOW_RESIZED, (e) => handler({ ...e, payload: physicalSize(e.payload) }));
    }
    onMoved(handler) {
      return this.listen(EventName.WINDOW_MOVED, (e) => handler({ ...e, payload: physicalPosition(e.payload) }));
    }
    onFocusChanged(handler) {
      return Promise.all([
        this.listen(EventName.WINDOW_FOCUS, (e) => handler({ ...e, payload: true })),
        this.listen(EventName.WINDOW_BLUR, (e) => handler({ ...e, payload: false })),
      ]).then((stops) => () => Promise.all(stops.map((stop) => stop())));
    }
    onThemeChanged(handler) { return this.listen(EventName.WINDOW_THEME_CHANGED, handler); }
  }

  function getCurrentWindow() { return new Window(currentLabel, { current: true }); }

  async function getAllWindows() {
    const labels = mockedLabels ?? await invoke('plugin:window|get_all_windows');
    return labels.map((label) => (label === currentLabel ? getCurrentWindow() : new Window(label)));
  }

  const window_ = Object.freeze({
    Window,
    getCurrentWindow,
    getAllWindows,
    currentMonitor: async () => monitor(await invoke('plugin:window|current_monitor')),
    primaryMonitor: async () => monitor(await invoke('plugin:window|primary_monitor')),
    monitorFromPoint: async (x, y) => monitor(await invoke('plugin:window|monitor_from_point', { x, y })),
    availableMonitors: async () => (await invoke('plugin:window|available_monitors')).map(monitor),
    cursorPosition: async () => physicalPosition(await invoke('plugin:window|cursor_position')),
    LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition,
  });

  // ---- webview --------------------------------------------------------------------------------

  class Webview {
    #own;
    constructor(window, label, options = {}) {
      this.window = window;
      this.label = label;
      this.#own = options.current === true;
    }
    args(extra = {}) { return this.#own ? { ...extra } : { label: this.label, ...extra }; }
    call(command, extra) { return invoke(`plugin:webview|${command}`, this.args(extra)); }

    static getCurrent() { return getCurrentWebview(); }
    static getAll() { return getAllWebviews(); }

    async position() { return physicalPosition(await this.call('webview_position')); }
    async size() { return physicalSize(await this.call('webview_size')); }
    close() { return this.call('webview_close'); }
    setZoom(value) { return this.call('set_webview_zoom', { value }); }
    listen(name, handler) { return listen(name, handler, { target: { kind: 'Webview', label: this.label } }); }
    once(name, handler) { return once(name, handler, { target: { kind: 'Webview', label: this.label } }); }
    emit(name, payload) { return emit(name, payload); }
    emitTo(target, name, payload) { return emitTo(target, name, payload); }
  }

  function getCurrentWebview() { return new Webview(getCurrentWindow(), currentLabel, { current: true }); }

  async function getAllWebviews() {
    const all = await invoke('plugin:webview|get_all_webviews');
    return all.map((entry) => {
      const label = typeof entry === 'string' ? entry : entry.label;
      const windowLabel = typeof entry === 'string' ? entry : (entry.windowLabel ?? entry.window_label ?? label);
      const current = label === currentLabel;
      return new Webview(current ? getCurrentWindow() : new Window(windowLabel), label, { current });
    });
  }

  const webview = Object.freeze({ Webview, getCurrentWebview, getAllWebviews });

  // ---- webviewWindow: a window and its one web view of the same label ------------------------

  class WebviewWindow extends Window {
    #webview;
    constructor(label, options = {}) {
      super(label, options);
      this.#webview = new Webview(this, label, options);
    }
    static getCurrent() { return getCurrentWebviewWindow(); }
    static async getAll() { return (await getAllWindows()).map((w) => new WebviewWindow(w.label, { current: w.label === currentLabel })); }
    position() { return this.#webview.position(); }
    size() { return this.#webview.size(); }
    setZoom(value) { return this.#webview.setZoom(value); }
    listen(name, handler) { return listen(name, handler, { target: { kind: 'WebviewWindow', label: this.label } }); }
    once(name, handler) { return once(name, handler, { target: { kind: 'WebviewWindow', label: this.label } }); }
  }

  function getCurrentWebviewWindow() { return new WebviewWindow(currentLabel, { current: true }); }

  const webviewWindow = Object.freeze({ WebviewWindow, getCurrentWebviewWindow, getAllWebviewWindows: WebviewWindow.getAll });

  // ---- path -----------------------------------------------------------------------------------

  const BaseDirectory = Object.freeze({
    Audio: 1, Cache: 2, Config: 3, Data: 4, LocalData: 5, Document: 6, Download: 7, Picture: 8,
    Public: 9, Video: 10, Resource: 11, Temp: 12, AppConfig: 13, AppData: 14, AppLocalData: 15,
    AppCache: 16, AppLog: 17, Desktop: 18, Executable: 19, Font: 20, Home: 21, Runtime: 22,
    Template: 23,
  });

  const path = Object.freeze({
    BaseDirectory,
    sep: () => '/',
    delimiter: () => ':',
    join: (...paths) => invoke('plugin:path|join', { paths }),
    resolve: (...paths) => invoke('plugin:path|resolve', { paths }),
    normalize: (p) => invoke('plugin:path|normalize', { path: p }),
    dirname: (p) => invoke('plugin:path|dirname', { path: p }),
    basename: (p, ext) => invoke('plugin:path|basename', ext === undefined ? { path: p } : { path: p, ext }),
    extname: (p) => invoke('plugin:path|extname', { path: p }),
    isAbsolute: (p) => invoke('plugin:path|is_absolute', { path: p }),
    resolveDirectory: (directory, p) => invoke('plugin:path|resolve_directory', { directory, path: p }),
  });

  // ---- image ----------------------------------------------------------------------------------

  function bytesOf(data) {
    if (data instanceof ArrayBuffer) return Array.from(new Uint8Array(data));
    if (ArrayBuffer.isView(data)) return Array.from(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
    return Array.from(data);
  }

  class Image extends Resource {
    static async new(rgba, width, height) {
      return new Image(await invoke('plugin:image|new', { rgba: bytesOf(rgba), width, height }));
    }
    static async fromBytes(bytes) { return new Image(await invoke('plugin:image|from_bytes', { bytes: bytesOf(bytes) })); }
    static async fromPath(p) { return new Image(await invoke('plugin:image|from_path', { path: p })); }
    async rgba() { return new Uint8Array(await invoke('plugin:image|rgba', { rid: this.rid })); }
    async size() { return invoke('plugin:image|size', { rid: this.rid }); }
  }

  const image = Object.freeze({ Image });

  // ---- menu -----------------------------------------------------------------------------------

  // A menu or menu item living in the host, named by its resource id and kind.
  class MenuItemBase extends Resource {
    #id;
    #kind;
    constructor(rid, id, kind) {
      super(rid);
      this.#id = id;
      this.#kind = kind;
    }
    get id() { return this.#id; }
    get kind() { return this.#kind; }
    call(command, extra = {}) { return invoke(`plugin:menu|${command}`, { rid: this.rid, kind: this.kind, ...extra }); }

    static async create(kind, options = {}) {
      const handler = typeof options.action === 'function' ? transformCallback(options.action) : undefined;
      const { action: _ignored, ...rest } = options;
      if (rest.items) rest.items = rest.items.map((item) => (item instanceof MenuItemBase ? [item.rid, item.kind] : item));
      const [rid, id] = await invoke('plugin:menu|new', { kind, options: rest, handler });
      return { rid, id };
    }
  }

  class MenuItem extends MenuItemBase {
    static async new(options) { const { rid, id } = await MenuItemBase.create('MenuItem', options); return new MenuItem(rid, id, 'MenuItem'); }
    text() { return this.call('text'); }
    setText(text) { return this.call('set_text', { text }); }
    isEnabled() { return this.call('is_enabled'); }
    setEnabled(enabled) { return this.call('set_enabled', { enabled }); }
    setAccelerator(accelerator) { return this.call('set_accelerator', { accelerator }); }
  }

  class CheckMenuItem extends MenuItem {
    static async new(options) { const { rid, id } = await MenuItemBase.create('Check', options); return new CheckMenuItem(rid, id, 'Check'); }
    isChecked() { return this.call('is_checked'); }
    setChecked(checked) { return this.call('set_checked', { checked }); }
  }

  class IconMenuItem extends MenuItem {
    static async new(options) { const { rid, id } = await MenuItemBase.create('Icon', options); return new IconMenuItem(rid, id, 'Icon'); }
    setIcon(icon) { return this.call('set_icon', { icon: icon instanceof Image ? icon.rid : icon }); }
  }

  class PredefinedMenuItem extends MenuItemBase {
    static async new(options) {
      const { rid, id } = await MenuItemBase.create('Predefined', options);
      return new PredefinedMenuItem(rid, id, 'Predefined');
    }
    text() { return this.call('text'); }
    setText(text) { return this.call('set_text', { text }); }
  }

  function itemFrom([rid, id, kind]) {
    const classes = { MenuItem, Check: CheckMenuItem, Icon: IconMenuItem, Predefined: PredefinedMenuItem, Submenu };
    const Kind = classes[kind] ?? MenuItem;
    return new Kind(rid, id, kind);
  }

  // What a menu and a submenu share: their list of items.
  class MenuBase extends MenuItemBase {
    append(items) { return this.call('append', { items: [].concat(items).map((i) => (i instanceof MenuItemBase ? [i.rid, i.kind] : i)) }); }
    prepend(items) { return this.call('prepend', { items: [].concat(items).map((i) => (i instanceof MenuItemBase ? [i.rid, i.kind] : i)) }); }
    insert(items, position) {
      return this.call('insert', { items: [].concat(items).map((i) => (i instanceof MenuItemBase ? [i.rid, i.kind] : i)), position });
    }
    remove(item) { return this.call('remove', { item: [item.rid, item.kind] }); }
    async removeAt(position) { const found = await this.call('remove_at', { position }); return found ? itemFrom(found) : null; }
    async items() { return (await this.call('items')).map(itemFrom); }
    async get(id) { const found = await this.call('get', { id }); return found ? itemFrom(found) : null; }
    popup(at, window) {
      const position = at ? (at instanceof Position ? at : new Position(at)) : null;
      return this.call('popup', { window: window?.label ?? null, at: position });
    }
  }

  class Submenu extends MenuBase {
    static async new(options) { const { rid, id } = await MenuItemBase.create('Submenu', options); return new Submenu(rid, id, 'Submenu'); }
    text() { return this.call('text'); }
    setText(text) { return this.call('set_text', { text }); }
    isEnabled() { return this.call('is_enabled'); }
    setEnabled(enabled) { return this.call('set_enabled', { enabled }); }
    setIcon(icon) { return this.call('set_icon', { icon: icon instanceof Image ? icon.rid : icon }); }
    setAsWindowsMenuForNSApp() { return this.call('set_as_windows_menu_for_nsapp'); }
    setAsHelpMenuForNSApp() { return this.call('set_as_help_menu_for_nsapp'); }
  }

  class Menu extends MenuBase {
    static async new(options) { const { rid, id } = await MenuItemBase.create('Menu', options); return new Menu(rid, id, 'Menu'); }
    static async default() {
      const [rid, id] = await invoke('plugin:menu|create_default');
      return new Menu(rid, id, 'Menu');
    }
    setAsAppMenu() { return this.call('set_as_app_menu'); }
    setAsWindowMenu(window) { return this.call('set_as_window_menu', { window: window?.label ?? null }); }
  }

  const menu = Object.freeze({ Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem });

  // ---- tray (this application has no tray: the host answers that the plugin is not found) -----

  class TrayIcon extends Resource {
    constructor(rid, id) { super(rid); this.id = id; }
    static async new(options = {}) {
      const handler = typeof options.action === 'function' ? transformCallback(options.action) : undefined;
      const { action: _ignored, ...rest } = options;
      const [rid, id] = await invoke('plugin:tray|new', { options: rest, handler });
      return new TrayIcon(rid, id);
    }
    static async getById(id) {
      const rid = await invoke('plugin:tray|get_by_id', { id });
      return rid === null || rid === undefined ? null : new TrayIcon(rid, id);
    }
    static removeById(id) { return invoke('plugin:tray|remove_by_id', { id }); }
    setIcon(icon) { return invoke('plugin:tray|set_icon', { rid: this.rid, icon: icon instanceof Image ? icon.rid : icon }); }
    setMenu(m) { return invoke('plugin:tray|set_menu', { rid: this.rid, menu: m ? [m.rid, m.kind] : null }); }
    setTooltip(tooltip) { return invoke('plugin:tray|set_tooltip', { rid: this.rid, tooltip }); }
    setTitle(title) { return invoke('plugin:tray|set_title', { rid: this.rid, title }); }
    setVisible(visible) { return invoke('plugin:tray|set_visible', { rid: this.rid, visible }); }
    setTempDirPath(p) { return invoke('plugin:tray|set_temp_dir_path', { rid: this.rid, path: p }); }
    setIconAsTemplate(asTemplate) { return invoke('plugin:tray|set_icon_as_template', { rid: this.rid, asTemplate }); }
    setShowMenuOnLeftClick(onLeft) { return invoke('plugin:tray|set_show_menu_on_left_click', { rid: this.rid, onLeft }); }
  }

  const tray = Object.freeze({ TrayIcon });

  // ---- mocks: for the page's own tests ---------------------------------------------------------

  const mocks = Object.freeze({
    // Every later invoke calls `handler(cmd, args)` instead of the host; its value (or promise)
    // is the answer, a throw the refusal.
    mockIPC(handler) { mockedInvoke = typeof handler === 'function' ? handler : null; },
    // Pretends the page runs in window `current` among the others.
    mockWindows(current, ...others) {
      currentLabel = String(current);
      mockedLabels = [currentLabel, ...others.map(String)];
    },
    clearMocks() {
      mockedInvoke = null;
      mockedLabels = null;
      currentLabel = 'main';
    },
  });

  // ---- the global API object ------------------------------------------------------------------

  const api = {};
  const parts = {
    app, core, dpi, event, image, menu, mocks, path, tray, webview, webviewWindow, window: window_,
  };
  for (const [name, part] of Object.entries(parts)) {
    Object.defineProperty(api, name, { value: part, enumerable: true, writable: false, configurable: false });
  }
  // The service scripts that run after this one add their own parts.
  Object.defineProperty(window, '__VEXLORA__', { value: api, enumerable: false, writable: false, configurable: false });
})();
