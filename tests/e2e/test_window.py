"""The main window as a person sees it: title, size, place, icon, minimum size, the hosted page in
it, the profile folder, and a clean exit when it is closed."""

import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

SCREEN = (1920, 1080)
PAGE_BACKGROUND = (0x1F, 0x4E, 0x8C)  # sites/window/app/index.html
PAGE_BORDER = (0xF2, 0xB7, 0x05)


def icon_sizes(xprop_output: str) -> list[tuple[int, int]]:
    return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", xprop_output)]


def test_main_window(ctx: harness.Context) -> None:
    server = ctx.server("window")
    started = time.monotonic()
    app = ctx.app()

    # The web view loads the hosted address itself, not a path below it.
    first = server.wait_request(host="127.0.0.1", path="/app/")
    check(first.method == "GET", f"first request is {first.method}")
    loaded = server.wait_report("loaded")
    # A figure for the log, not a limit.
    print(f"start to first request {first.time - started:.2f} s, "
          f"to page script {time.monotonic() - started:.2f} s")
    check(loaded.href == ctx.hosted_url, f"the page is {loaded.href}")

    window = harness.wait_window(ctx.display, "^VEXLORA$")
    geometry = harness.window_geometry(ctx.display, window)
    # No window manager runs, so there is no frame: the X window is the client area.
    check((geometry.width, geometry.height) == (1440, 900), f"window size {geometry}")
    check((geometry.x, geometry.y) == ((SCREEN[0] - 1440) // 2, (SCREEN[1] - 900) // 2),
          f"window not centred: {geometry}")
    check(loaded.value == {"width": 1440, "height": 900}, f"page viewport {loaded.value}")

    # Minimum size, as handed to window managers, and no maximum.
    hints = harness.window_property(ctx.display, window, "WM_NORMAL_HINTS")
    check("program specified minimum size: 1024 by 700" in hints, f"size hints: {hints}")
    check("maximum size" not in hints, f"unexpected maximum size: {hints}")

    # The window icon: the application's default window icon, 16 x 16 RGBA.
    icons = harness.window_property(ctx.display, window, "_NET_WM_ICON")
    check((16, 16) in icon_sizes(icons), f"window icon: {icons[:200]}")

    # The profile folders exist, named after the application identifier.
    check((app.xdg_data_home / "com.vexlora.desktop").is_dir(), "no profile folder")
    check((app.xdg_cache_home / "com.vexlora.desktop").is_dir(), "no cache folder")

    # The page is painted in the window: its background in the middle, its 8-pixel border at the
    # client area's top-left corner.
    harness.wait_pixel(ctx.display, geometry.x + geometry.width // 2,
                       geometry.y + geometry.height // 4, PAGE_BACKGROUND)
    harness.wait_pixel(ctx.display, geometry.x + 3, geometry.y + 3, PAGE_BORDER)
    shot = ctx.screenshot("window")
    print(f"screenshot: {shot}")

    # Made smaller than its minimum from outside, the window keeps its content at the minimum.
    harness.x_run(ctx.display, "xdotool", "windowsize", str(window), "600", "400")
    server.wait_report("resized")
    settled = harness.wait_until(
        lambda: (g := harness.window_geometry(ctx.display, window)).width >= 1024
        and g.height >= 700 and g, 10, "the window to return to its minimum size")
    check((settled.width, settled.height) == (1024, 700), f"after shrinking: {settled}")
    harness.wait_until(lambda: server.reports_named("resized")[-1].value
                       == {"width": 1024, "height": 700}, 10, "the page to see 1024 x 700")
    harness.wait_pixel(ctx.display, settled.x + 1024 - 3, settled.y + 700 - 3, PAGE_BORDER)
    ctx.screenshot("window-minimum")

    # Closing the window ends the process cleanly.
    harness.close_window(ctx.display, window)
    code = app.wait(timeout=15)
    check(code == 0, f"exit code {code}; stderr: {app.stderr()[-2000:]}")
    check(not harness.find_windows(ctx.display, "^VEXLORA$"), "window still shown after exit")


if __name__ == "__main__":
    harness.main(test_main_window)
