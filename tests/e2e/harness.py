"""End-to-end harness: the real program in a real X server, pages from a loopback server.

Pieces, each usable on its own:

- ``Xvfb``: a virtual X server on a free display (Xvfb picks it: -displayfd).
- ``PageServer``: a loopback HTTP server that serves a folder of pages for the program's hosted
  address, logs every request, and also acts as a plain HTTP proxy for other host names, so pages
  can be served under real host names (``virtual_hosts``) without touching DNS. The program finds
  the proxy through the standard ``http_proxy`` environment variable (GLib's proxy resolver reads
  it when no desktop settings exist).
- Reports: a page reports results with ``<script src="/__harness.js">`` and
  ``report(name, value)``; the test waits for them with ``PageServer.wait_report(name)``.
- ``AppProcess``: the program with a throw-away HOME and XDG folders, its stderr kept.
- X helpers: window search, geometry (xwininfo), properties (xprop), input (xdotool), closing a
  window politely (WM_DELETE_WINDOW), screenshots (ImageMagick ``import -window root``).

Tests are plain Python scripts (``python3 test_x.py --binary ... --port ...``) that exit 0 on
success; ``main(test)`` parses the common arguments and runs one test function with a context.
"""

from __future__ import annotations

import argparse
import ctypes
import http.server
import json
import os
import re
import shutil
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Optional

HERE = Path(__file__).resolve().parent

# The script every page can load to report back: report(name, value) POSTs JSON to /__report on
# the page's own host (through the proxy for the virtual hosts), so it works from any page. A report
# is sent with keepalive when it can be (the engine takes up to 64 KiB of such bodies at a time), so
# that it still arrives when the page, or the engine on its behalf, stops its loads in progress.
HARNESS_JS = r"""
(function () {
  'use strict';
  var keepaliveLimit = 8 * 1024;
  window.report = function (name, value) {
    var body = JSON.stringify({ name: String(name), value: value === undefined ? null : value,
                                href: String(location.href) });
    return fetch('/__report', { method: 'POST', body: body, keepalive: body.length <= keepaliveLimit,
                                headers: { 'Content-Type': 'application/json' } })
      .catch(function () {});
  };
  // Where an element is on the screen, in CSS pixels of the top document's viewport.
  window.elementCentre = function (element) {
    var box = element.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  };
})();
"""


class HarnessError(AssertionError):
    pass


def check(condition: bool, message: str) -> None:
    if not condition:
        raise HarnessError(message)


def wait_until(predicate: Callable[[], object], timeout: float, what: str, interval: float = 0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------------------------------------
# X server


class Xvfb:
    """A virtual X server on a display number it picks itself."""

    def __init__(self, width: int = 1920, height: int = 1080, depth: int = 24):
        self.size = (width, height)
        self.depth = depth
        self.process: Optional[subprocess.Popen] = None
        self.display = ""

    def start(self) -> "Xvfb":
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.size[0]}x{self.size[1]}x{self.depth}", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise HarnessError("Xvfb did not report its display")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise HarnessError("Xvfb ended before reporting its display")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        return self

    def stop(self) -> None:
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def env(self) -> dict:
        return {"DISPLAY": self.display}

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def x_run(display: str, *command: str, timeout: float = 10, check_rc: bool = True) -> str:
    env = dict(os.environ, DISPLAY=display)
    done = subprocess.run(list(command), env=env, capture_output=True, text=True, timeout=timeout)
    if check_rc and done.returncode != 0:
        raise HarnessError(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def find_windows(display: str, name_regex: str) -> list[int]:
    out = x_run(display, "xdotool", "search", "--onlyvisible", "--name", name_regex,
                check_rc=False)
    return [int(line) for line in out.split() if line.strip().isdigit()]


def wait_window(display: str, name_regex: str, timeout: float = 20) -> int:
    found = wait_until(lambda: find_windows(display, name_regex), timeout,
                       f"a visible window named /{name_regex}/")
    return found[0]


@dataclass
class Geometry:
    x: int
    y: int
    width: int
    height: int


def window_geometry(display: str, window: int) -> Geometry:
    """The window's client area: absolute position and size, as the X server has it."""
    out = x_run(display, "xwininfo", "-id", str(window))

    def field_value(label: str) -> int:
        match = re.search(rf"{label}:\s+(-?\d+)", out)
        check(match is not None, f"xwininfo gave no {label!r}: {out}")
        return int(match.group(1))

    return Geometry(field_value("Absolute upper-left X"), field_value("Absolute upper-left Y"),
                    field_value("Width"), field_value("Height"))


def window_property(display: str, window: int, name: str) -> str:
    return x_run(display, "xprop", "-id", str(window), name)


def screenshot(display: str, path: Path) -> Path:
    x_run(display, "import", "-window", "root", str(path), timeout=30)
    return path


def pixel(display: str, x: int, y: int) -> tuple[int, int, int]:
    """The colour of one screen pixel, as (red, green, blue) in 0..255."""
    out = x_run(display, "import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8",
                "txt:-", timeout=30)
    match = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
    check(match is not None, f"cannot read pixel {x},{y}: {out}")
    return tuple(int(v) for v in match.groups())


def wait_pixel(display: str, x: int, y: int, rgb: tuple[int, int, int], timeout: float = 15,
               tolerance: int = 8) -> None:
    """Waits until the screen shows ``rgb`` at x, y (the page has been painted)."""
    def matches():
        return all(abs(a - b) <= tolerance for a, b in zip(pixel(display, x, y), rgb))
    try:
        wait_until(matches, timeout, f"colour {rgb} at {x},{y}", interval=0.2)
    except HarnessError as error:
        raise HarnessError(f"{error}; the screen shows {pixel(display, x, y)} there") from None


def click(display: str, x: int, y: int) -> None:
    x_run(display, "xdotool", "mousemove", "--sync", str(x), str(y))
    x_run(display, "xdotool", "click", "1")


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_window(display: str, window: int) -> None:
    """Asks the window to close as a window manager would: a WM_DELETE_WINDOW client message.
    (xdotool's windowclose destroys the X window under the program's feet instead.)"""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    check(bool(connection), f"cannot open display {display}")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        check(xlib.XSendEvent(connection, window, 0, 0, ctypes.byref(event)) != 0,
              "XSendEvent failed")
        xlib.XFlush(connection)
    finally:
        xlib.XCloseDisplay(connection)


# ---------------------------------------------------------------------------------------------
# Loopback server and proxy


@dataclass
class Request:
    method: str
    host: str       # the host name the client asked for (from the absolute URI or Host header)
    path: str       # path and query
    proxied: bool   # came as a proxy request (absolute URI)
    time: float


@dataclass
class Report:
    name: str
    value: object
    href: str
    host: str


# The longest request line the page server reads (a page can ask for addresses of megabytes).
MAX_REQUEST_LINE = 64 << 20


class PageServer:
    """Serves ``root`` for the hosted address and ``virtual_hosts[name]`` for other host names
    reached through it as an HTTP proxy. Every request is logged; /__report collects reports."""

    def __init__(self, root: Path, port: int, virtual_hosts: Optional[dict] = None,
                 routes: Optional[dict] = None):
        self.root = Path(root)
        self.port = port
        self.virtual_hosts = {k.lower(): Path(v) for k, v in (virtual_hosts or {}).items()}
        # (host or None, path) -> callable(handler) for special answers such as redirects.
        self.routes = dict(routes or {})
        self.requests: list[Request] = []
        self.reports: list[Report] = []
        self._lock = threading.Condition()
        self._server: Optional[socketserver.TCPServer] = None
        self._thread: Optional[threading.Thread] = None

    # -- life
    def start(self) -> "PageServer":
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):  # quiet; the log is owner.requests
                pass

            def handle_one_request(self):
                # Request lines as long as a page can make them (the standard library's handler
                # stops at 64 KiB), and a request the server cannot take is logged all the same:
                # "no request reached a host" must not depend on what the server could parse.
                self.raw_requestline = self.rfile.readline(MAX_REQUEST_LINE + 1)
                if not self.raw_requestline:
                    self.close_connection = True
                    return
                too_long = len(self.raw_requestline) > MAX_REQUEST_LINE
                if too_long or not self.parse_request():
                    owner._log(self._request_of_line())
                    if too_long:
                        self.requestline, self.request_version, self.command = "", "", ""
                        self.send_error(414)
                    return
                method = getattr(self, "do_" + self.command, None)
                if method is None:
                    owner._log(self._request_of_line())
                    self.send_error(501)
                    return
                method()
                self.wfile.flush()

            def _request_of_line(self):
                words = self.raw_requestline.split(maxsplit=2)
                method = words[0].decode("latin-1") if words else ""
                target = words[1].decode("latin-1") if len(words) > 1 else ""
                proxied = target.startswith("http://") or target.startswith("https://")
                host, path = "", target
                if proxied:
                    parts = urllib.parse.urlsplit(target)
                    host = (parts.hostname or "").lower()
                    path = (parts.path or "/") + ("?" + parts.query if parts.query else "")
                return Request(method, host, path, proxied, time.monotonic())

            def _target(self):
                raw = self.path
                if raw.startswith("http://") or raw.startswith("https://"):
                    parts = urllib.parse.urlsplit(raw)
                    path = parts.path or "/"
                    if parts.query:
                        path += "?" + parts.query
                    return (parts.hostname or "").lower(), path, True
                host = (self.headers.get("Host") or "").split(":")[0].lower()
                return host, raw, False

            def _answer(self, status: int, body: bytes, content_type: str = "text/plain",
                        headers: Optional[dict] = None):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for key, value in (headers or {}).items():
                    self.send_header(key, value)
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            def _handle(self):
                host, path, proxied = self._target()
                owner._log(Request(self.command, host, path, proxied, time.monotonic()))
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                bare_path = path.split("?")[0]
                if bare_path == "/__report" and self.command == "POST":
                    try:
                        data = json.loads(body.decode("utf-8"))
                        owner._report(Report(str(data.get("name")), data.get("value"),
                                             str(data.get("href")), host))
                        self._answer(204, b"")
                    except (ValueError, AttributeError) as error:
                        self._answer(400, str(error).encode())
                    return
                if bare_path == "/__harness.js":
                    self._answer(200, HARNESS_JS.encode(), "text/javascript")
                    return
                route = owner.routes.get((host, bare_path)) or owner.routes.get((None, bare_path))
                if route is not None:
                    route(self)
                    return
                folder = owner._folder_for(host, proxied)
                if folder is None:
                    self._answer(502, f"no such host here: {host}".encode())
                    return
                self._serve_file(folder, bare_path)

            def _serve_file(self, folder: Path, bare_path: str):
                relative = urllib.parse.unquote(bare_path).lstrip("/")
                target = (folder / relative).resolve()
                if folder.resolve() not in target.parents and target != folder.resolve():
                    self._answer(403, b"outside the site")
                    return
                if target.is_dir():
                    target = target / "index.html"
                if not target.is_file():
                    self._answer(404, b"not found")
                    return
                types = {".html": "text/html; charset=utf-8", ".js": "text/javascript",
                         ".css": "text/css", ".png": "image/png", ".json": "application/json"}
                self._answer(200, target.read_bytes(),
                             types.get(target.suffix, "application/octet-stream"))

            do_GET = _handle
            do_POST = _handle
            do_HEAD = _handle

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

            def handle_error(self, request, client_address):
                # A page that navigates away drops its pending requests; that is not a failure.
                if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
                    return
                super().handle_error(request, client_address)

        try:
            self._server = Server(("127.0.0.1", self.port), Handler)
        except OSError as error:
            raise HarnessError(f"cannot listen on 127.0.0.1:{self.port}: {error} (another e2e "
                               "run on this port? configure VEXLORA_E2E_PORT)") from error
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def stop(self) -> None:
        if self._server:
            self._server.shutdown()
            self._server.server_close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # -- internals
    def _folder_for(self, host: str, proxied: bool) -> Optional[Path]:
        if host in self.virtual_hosts:
            return self.virtual_hosts[host]
        if not proxied and host in ("127.0.0.1", "localhost", ""):
            return self.root
        return None

    def _log(self, request: Request) -> None:
        with self._lock:
            self.requests.append(request)
            self._lock.notify_all()

    def _report(self, report: Report) -> None:
        with self._lock:
            self.reports.append(report)
            self._lock.notify_all()

    # -- queries
    def requests_for(self, host: Optional[str] = None, path: Optional[str] = None) -> list[Request]:
        with self._lock:
            return [r for r in self.requests
                    if (host is None or r.host == host)
                    and (path is None or r.path.split("?")[0] == path)]

    def wait_request(self, host: Optional[str] = None, path: Optional[str] = None,
                     timeout: float = 20) -> Request:
        return wait_until(lambda: (self.requests_for(host, path) or [None])[0], timeout,
                          f"a request for {host or '*'}{path or ''}")

    def reports_named(self, name: str) -> list[Report]:
        with self._lock:
            return [r for r in self.reports if r.name == name]

    def wait_report(self, name: str, timeout: float = 20, after: int = 0) -> Report:
        """The first report called ``name`` beyond the first ``after`` ones."""
        def found():
            named = self.reports_named(name)
            return named[after] if len(named) > after else None
        return wait_until(found, timeout, f"report {name!r}")


# ---------------------------------------------------------------------------------------------
# The program


class AppProcess:
    """The program under test with a private HOME and XDG folders (removed afterwards)."""

    def __init__(self, binary: Path, display: str, args: Optional[list] = None,
                 extra_env: Optional[dict] = None, home: Optional[Path] = None,
                 cwd: Optional[Path] = None):
        self.binary = Path(binary)
        self.display = display
        self.args = list(args or [])
        self.extra_env = dict(extra_env or {})
        # A given home (a later start of the same user) is the caller's to remove.
        self.own_home = home is None
        self.home = Path(home) if home is not None else Path(tempfile.mkdtemp(prefix="vexlora-e2e-"))
        self.cwd = cwd
        self.process: Optional[subprocess.Popen] = None
        self.stderr_path = self.home / "stderr.txt"
        self.stdout_path = self.home / "stdout.txt"

    @property
    def xdg_data_home(self) -> Path:
        return self.home / "data"

    @property
    def xdg_cache_home(self) -> Path:
        return self.home / "cache"

    def environment(self) -> dict:
        env = {key: value for key, value in os.environ.items()
               if not key.lower().endswith("_proxy") and not key.startswith("XDG_")}
        env.update({
            "DISPLAY": self.display,
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.xdg_data_home),
            "XDG_CACHE_HOME": str(self.xdg_cache_home),
            "XDG_CONFIG_HOME": str(self.home / "config"),
            "XDG_RUNTIME_DIR": str(self.home / "runtime"),
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
            "LIBGL_ALWAYS_SOFTWARE": "1",
        })
        env.update(self.extra_env)
        return env

    def start(self) -> "AppProcess":
        (self.home / "runtime").mkdir(mode=0o700, exist_ok=True)
        self.process = subprocess.Popen(
            [str(self.binary), *self.args], env=self.environment(), cwd=self.cwd,
            stdout=open(self.stdout_path, "wb"), stderr=open(self.stderr_path, "wb"),
            start_new_session=True)
        return self

    def running(self) -> bool:
        return self.process is not None and self.process.poll() is None

    def wait(self, timeout: float = 20) -> int:
        assert self.process is not None
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired as error:
            raise HarnessError(f"the program did not end within {timeout} s") from error

    def stderr(self) -> str:
        return self.stderr_path.read_text(errors="replace") if self.stderr_path.exists() else ""

    def stop(self) -> None:
        """Ends the program (and the web processes it started, in its session) if still running."""
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()

    def cleanup(self) -> None:
        self.stop()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.cleanup()


# ---------------------------------------------------------------------------------------------
# Running a test


@dataclass
class Context:
    binary: Path
    port: int
    artifacts: Path
    xvfb: Xvfb
    sites: Path = HERE / "sites"
    cleanups: list = field(default_factory=list)

    @property
    def display(self) -> str:
        return self.xvfb.display

    @property
    def hosted_url(self) -> str:
        return f"http://127.0.0.1:{self.port}/app/"

    def server(self, site: str, virtual_hosts: Optional[dict] = None,
               routes: Optional[dict] = None) -> PageServer:
        hosts = {name: self.sites / folder for name, folder in (virtual_hosts or {}).items()}
        server = PageServer(self.sites / site, self.port, hosts, routes).start()
        self.cleanups.append(server.stop)
        return server

    def app(self, args: Optional[list] = None, extra_env: Optional[dict] = None) -> AppProcess:
        app = AppProcess(self.binary, self.display, args, extra_env).start()
        self.cleanups.append(app.cleanup)
        return app

    def proxy_env(self, localhost_names: bool = False) -> dict:
        """Sends the program's http traffic for other hosts through the page server; with
        `localhost_names`, that for names under .localhost too (a virtual host such as
        embed.localhost, which must not go to a name lookup)."""
        proxy = f"http://127.0.0.1:{self.port}"
        direct = "127.0.0.1" if localhost_names else "127.0.0.1,localhost"
        return {"http_proxy": proxy, "HTTP_PROXY": proxy, "no_proxy": direct, "NO_PROXY": direct}

    def screenshot(self, name: str) -> Path:
        return screenshot(self.display, self.artifacts / f"{name}.png")


def main(test: Callable[[Context], None]) -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, type=Path)
    parser.add_argument("--port", required=True, type=int)
    parser.add_argument("--artifacts", type=Path, default=Path(tempfile.gettempdir()) / "vexlora-e2e")
    options = parser.parse_args()
    options.artifacts.mkdir(parents=True, exist_ok=True)
    xvfb = Xvfb().start()
    context = Context(options.binary, options.port, options.artifacts, xvfb)
    status = 0
    try:
        test(context)
        print(f"PASS {test.__name__}")
    except Exception:  # report every failure the same way, then clean up
        traceback.print_exc()
        status = 1
    finally:
        for cleanup in reversed(context.cleanups):
            if status:
                # Keep what the program said; it explains most failures.
                app = getattr(cleanup, "__self__", None)
                if isinstance(app, AppProcess):
                    sys.stderr.write("---- program stderr ----\n" + app.stderr()[-4000:] + "\n")
            try:
                cleanup()
            except Exception:  # a failed clean-up must not hide the test's own result
                traceback.print_exc()
        xvfb.stop()
    sys.exit(status)
