"""The granted command families in the real window: the hosted page calls every granted command of
the app, window, webview and path families once and gets real answers, which agree with what the X
server and the window manager report; it minimises and maximises the window (seen from outside
through _NET_WM_STATE), pops up a native menu (seen on a screenshot, and chosen with the pointer,
which reaches the page as an event and as the item's own action), and closes the window.

A window manager (openbox) runs on the virtual display: without one nothing minimises, maximises
or frames a window."""

import json
import queue
import re
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

HERE = Path(__file__).resolve().parent
IDENTIFIER = "com.vexlora.desktop"


class Steps:
    """Hands the page its next step (GET /__next, a long poll) and waits for its report."""

    def __init__(self):
        self.pending: "queue.Queue[dict]" = queue.Queue()
        self.server = None

    def route(self, handler) -> None:
        try:
            step = self.pending.get(timeout=1.0)
        except queue.Empty:
            step = {"op": "none"}
        handler._answer(200, json.dumps(step).encode(), "application/json")

    def run(self, name: str, timeout: float = 20, **step) -> dict:
        self.pending.put(dict(step, name=name))
        return self.server.wait_report(name, timeout=timeout).value

    def invoke(self, name: str, cmd: str, args: dict = None) -> dict:
        return self.run(name, op="invoke", cmd=cmd, args=args or {})

    def value(self, name: str, cmd: str, args: dict = None):
        answer = self.invoke(name, cmd, args)
        check(answer.get("ok") is True, f"{cmd} {args}: {answer}")
        return answer["value"]


def start_window_manager(ctx: harness.Context) -> subprocess.Popen:
    manager = subprocess.Popen(["openbox", "--sm-disable"], env={"DISPLAY": ctx.display, "PATH": "/usr/bin:/bin"},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop():
        if manager.poll() is None:
            manager.terminate()
            manager.wait(timeout=5)
    ctx.cleanups.append(stop)
    # The manager owns the screen once it has set _NET_SUPPORTING_WM_CHECK on the root window.
    harness.wait_until(lambda: "window id" in harness.x_run(ctx.display, "xprop", "-root",
                                                             "_NET_SUPPORTING_WM_CHECK", check_rc=False),
                       10, "the window manager")
    return manager


def wm_state(display: str, window: int) -> str:
    return harness.window_property(display, window, "_NET_WM_STATE")


def frame_extents(display: str, window: int) -> tuple[int, int, int, int]:
    out = harness.window_property(display, window, "_NET_FRAME_EXTENTS")
    numbers = [int(n) for n in re.findall(r"-?\d+", out.split("=", 1)[-1])]
    check(len(numbers) == 4, f"_NET_FRAME_EXTENTS: {out}")
    return tuple(numbers)  # left, right, top, bottom


def ok(answers: dict, key: str):
    answer = answers[key]
    check(answer.get("ok") is True, f"{key}: {answer}")
    return answer["value"]


def test_commands(ctx: harness.Context) -> None:
    start_window_manager(ctx)
    steps = Steps()
    server = harness.PageServer(HERE / "commands_pages", ctx.port, routes={(None, "/__next"): steps.route}).start()
    ctx.cleanups.append(server.stop)
    steps.server = server
    app = ctx.app()

    answers = server.wait_report("all", timeout=30).value
    window = harness.wait_window(ctx.display, "^VEXLORA$")
    # Let the window manager finish placing and framing the window.
    time.sleep(0.5)
    client = harness.window_geometry(ctx.display, window)
    left, right, top, bottom = frame_extents(ctx.display, window)

    # ---- app
    check(ok(answers, 'plugin:app|name {}') == "VEXLORA", "name")
    check(ok(answers, 'plugin:app|identifier {}') == IDENTIFIER, "identifier")
    check(re.fullmatch(r"\d+\.\d+\.\d+", ok(answers, 'plugin:app|version {}')), "version")
    check(ok(answers, 'plugin:app|bundle_type {}') is None, "bundle_type of an unpackaged build")
    check(re.fullmatch(r"\d+\.\d+\.\d+", ok(answers, 'plugin:app|vexkit_version {}')), "vexkit_version")
    for command in ("register_listener", "remove_listener"):
        answer = answers[f'plugin:app|{command} {{}}']
        check(answer == {"ok": False, "error": f"Command {command} not found", "type": "string"}, f"{command}: {answer}")

    # ---- window: what the page is told agrees with the X server
    check(ok(answers, 'plugin:window|get_all_windows {}') == ["main"], "get_all_windows")
    check(ok(answers, 'plugin:window|title {"label":"main"}') == "VEXLORA", "title")
    check(ok(answers, 'plugin:window|scale_factor {}') == 1, "scale_factor")
    inner_position = ok(answers, 'plugin:window|inner_position {}')
    inner_size = ok(answers, 'plugin:window|inner_size {}')
    outer_position = ok(answers, 'plugin:window|outer_position {}')
    outer_size = ok(answers, 'plugin:window|outer_size {}')
    print(f"xwininfo client {client}, frame extents {(left, right, top, bottom)}; page: inner {inner_position} "
          f"{inner_size}, outer {outer_position} {outer_size}")
    check(inner_size == {"width": client.width, "height": client.height}, f"inner_size {inner_size} vs {client}")
    check(inner_size == {"width": 1440, "height": 900}, f"the window's configured size: {inner_size}")
    check(inner_position == {"x": client.x, "y": client.y}, f"inner_position {inner_position} vs {client}")
    check(outer_position == {"x": client.x - left, "y": client.y - top}, f"outer_position {outer_position}")
    check(outer_size == {"width": client.width + left + right, "height": client.height + top + bottom},
          f"outer_size {outer_size}")
    check(top > 0, "the window manager draws a title bar")
    expected_flags = {"is_fullscreen": False, "is_minimized": False, "is_maximized": False, "is_decorated": True,
                      "is_resizable": True, "is_maximizable": True, "is_minimizable": True, "is_closable": True,
                      "is_visible": True, "is_enabled": True, "is_always_on_top": False, "is_focused": True}
    for flag, expected in expected_flags.items():
        check(ok(answers, f'plugin:window|{flag} {{}}') is expected, f"{flag}: {answers[f'plugin:window|{flag} {{}}']}")
    check(ok(answers, 'plugin:window|theme {}') == "light", "theme")
    screen = {"name": None, "position": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1080},
              "workArea": {"position": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1080}}, "scaleFactor": 1}
    for key in ('plugin:window|current_monitor {}', 'plugin:window|primary_monitor {}',
                'plugin:window|monitor_from_point {"x":100,"y":100}'):
        monitor = ok(answers, key)
        check(isinstance(monitor.get("name"), str) and monitor["name"], f"{key}: monitor name {monitor}")
        check(dict(monitor, name=None) == screen, f"{key}: {monitor}")
    monitors = ok(answers, 'plugin:window|available_monitors {}')
    check(len(monitors) == 1 and dict(monitors[0], name=None) == screen, f"available_monitors {monitors}")
    bad = answers['plugin:window|monitor_from_point {"x":"left"}']
    check(bad.get("ok") is False and "invalid args `x` for command `monitor_from_point`" in bad["error"], f"{bad}")
    check(set(ok(answers, 'plugin:window|cursor_position {}')) == {"x", "y"}, "cursor_position")

    # The cursor, placed from outside.
    harness.x_run(ctx.display, "xdotool", "mousemove", "--sync", "321", "234")
    check(steps.value("cursor", "plugin:window|cursor_position") == {"x": 321, "y": 234}, "cursor_position")
    check(steps.value("no-monitor", "plugin:window|monitor_from_point", {"x": 5000, "y": 5000}) is None,
          "a point off the screen")

    # ---- webview
    check(ok(answers, 'plugin:webview|get_all_webviews {}') == [{"label": "main", "windowLabel": "main"}],
          "get_all_webviews")
    check(ok(answers, 'plugin:webview|webview_position {}') == {"x": 0, "y": 0}, "webview_position")
    check(ok(answers, 'plugin:webview|webview_size {}') == inner_size, "webview_size")
    devtools = answers['plugin:webview|internal_toggle_devtools {}']
    check(devtools.get("error") == "Command internal_toggle_devtools not found", f"devtools: {devtools}")

    # ---- path
    check(ok(answers, 'plugin:path|resolve_directory {"directory":14}') == str(app.xdg_data_home / IDENTIFIER),
          "AppData folder")
    check(ok(answers, 'plugin:path|resolve {"paths":["/a","b","..","c"]}') == "/a/c", "resolve")
    check(ok(answers, 'plugin:path|normalize {"path":"/x//y/./z/.."}') == "/x/y", "normalize")
    check(ok(answers, 'plugin:path|join {"paths":["a","/b","c.txt"]}') == "a/b/c.txt", "join")
    check(ok(answers, 'plugin:path|dirname {"path":"/a/b/c.txt"}') == "/a/b", "dirname")
    check(ok(answers, 'plugin:path|extname {"path":"/a/b/c.txt"}') == "txt", "extname")
    check(ok(answers, 'plugin:path|basename {"path":"/a/b/c.txt","ext":".txt"}') == "c", "basename")
    check(ok(answers, 'plugin:path|is_absolute {"path":"rel/x"}') is False, "is_absolute")

    # ---- maximise, toggle back, minimise: seen by the window manager
    check(steps.value("maximize", "plugin:window|maximize") is None, "maximize")
    harness.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in wm_state(ctx.display, window)
                       and "_NET_WM_STATE_MAXIMIZED_VERT" in wm_state(ctx.display, window), 10, "maximised state")
    harness.wait_until(lambda: steps.value(f"is-max-{time.monotonic()}", "plugin:window|is_maximized") is True, 10,
                       "is_maximized")
    maximised = harness.window_geometry(ctx.display, window)
    size = steps.value("max-size", "plugin:window|inner_size")
    check(size == {"width": maximised.width, "height": maximised.height} and maximised.width > 1440,
          f"maximised inner_size {size} vs {maximised}")
    ctx.screenshot("maximized")

    check(steps.value("toggle", "plugin:window|internal_toggle_maximize") is None, "internal_toggle_maximize")
    harness.wait_until(lambda: "MAXIMIZED" not in wm_state(ctx.display, window), 10, "unmaximised state")
    harness.wait_until(lambda: steps.value(f"is-max-{time.monotonic()}", "plugin:window|is_maximized") is False, 10,
                       "is_maximized false")

    check(steps.value("minimize", "plugin:window|minimize") is None, "minimize")
    harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in wm_state(ctx.display, window), 10, "minimised state")
    check("Iconic" in harness.window_property(ctx.display, window, "WM_STATE"), "WM_STATE Iconic")
    harness.wait_until(lambda: steps.value(f"is-min-{time.monotonic()}", "plugin:window|is_minimized") is True, 10,
                       "is_minimized")
    # Brought back from outside (the page may not unminimise).
    harness.x_run(ctx.display, "xdotool", "windowactivate", "--sync", str(window))
    harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in wm_state(ctx.display, window), 10, "restored")
    time.sleep(0.3)

    # ---- a native popup menu, chosen with the pointer
    client = harness.window_geometry(ctx.display, window)
    before = set(popup_candidates(ctx.display).keys())
    built = steps.run("menu", op="menu", at={"x": 100, "y": 80})
    check(built.get("ok") is True, f"menu: {built}")
    check(built["value"]["items"] == [["hello", "MenuItem"], ["wrap", "Check"], [built["value"]["items"][2][0], "Predefined"],
                                      ["more", "Submenu"], [built["value"]["items"][4][0], "Predefined"]],
          f"menu items {built['value']}")
    popup = harness.wait_until(lambda: [g for w, g in popup_candidates(ctx.display).items()
                                        if w not in before
                                        and (g.x, g.y) == (client.x + 100, client.y + 80)], 10,
                               "the popup menu at the asked place")[0]
    print(f"popup menu at {popup}")
    check(popup.width > 100 and popup.height > 80, f"popup size {popup}")
    shot = ctx.screenshot("menu-popup")
    print(f"screenshot of the popup: {shot}")
    # The menu is drawn over the page's dark green.
    page_colour = harness.pixel(ctx.display, client.x + 30, client.y + client.height - 30)
    menu_colour = harness.pixel(ctx.display, popup.x + popup.width - 6, popup.y + popup.height // 2)
    check(page_colour != menu_colour, f"menu drawn over the page: page {page_colour}, menu {menu_colour}")

    # The first item is "Say Hello": choose it.
    harness.click(ctx.display, popup.x + 30, popup.y + 14)
    event = server.wait_report("menu-event")
    check(event.value == "hello", f"menu event {event.value}")
    action = server.wait_report("menu-action")
    check(action.value == "hello", f"menu action {action.value}")
    harness.wait_until(lambda: (client.x + 100, client.y + 80) not in
                       {(g.x, g.y) for g in popup_candidates(ctx.display).values()}, 10, "the menu to close")

    # ---- close: the window goes and the program ends.
    # The page may be gone before its answer arrives: the window manager and the exit code tell.
    steps.pending.put({"name": "close", "op": "invoke", "cmd": "plugin:window|close", "args": {}})
    check(app.wait(timeout=15) == 0, "exit code after close")
    check(not harness.find_windows(ctx.display, "^VEXLORA$"), "the window is gone")


def popup_candidates(display: str) -> dict:
    """Mapped override-redirect top-level windows (popup menus), by id, with their geometry."""
    tree = harness.x_run(display, "xwininfo", "-root", "-children")
    found = {}
    for line in tree.splitlines():
        match = re.match(r"\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)", line)
        if not match:
            continue
        window = int(match.group(1), 16)
        attributes = harness.x_run(display, "xwininfo", "-id", str(window), check_rc=False)
        if "Override Redirect State: yes" not in attributes or "Map State: IsViewable" not in attributes:
            continue
        found[window] = harness.Geometry(int(match.group(6)), int(match.group(7)), int(match.group(2)),
                                         int(match.group(3)))
    return found


if __name__ == "__main__":
    harness.main(test_commands)
