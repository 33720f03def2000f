"""The navigation guard in the real window: links clicked with the mouse to a host on the list and
to one off it, in the same window and as new windows, a server redirect off the list, every way a
page has of leaving for an off-list address over a mebibyte long, window.open from a click, and a
hosted address of 2 MiB.

Real host names reach the loopback server through the standard http_proxy variable: the page
server doubles as a plain HTTP proxy that serves fonts.googleapis.com (on the list) and
evil.example (off it) from local folders and logs every request, so "no request left for a
refused host" is checked at the proxy."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

ALLOWED = "fonts.googleapis.com"
REFUSED = "evil.example"
# How long a refused click is given to show a request or a page change that must not come.
QUIET = 1.5

# A frame's plain-http address is held to the window's host list today (the engine labels no
# request to such an address with its destination, so it cannot be told from the window's own), so
# the long off-list frame addresses below are refused like the window's. Were such frames let load,
# the frame rows would check only that the window stays (set this to False).
FRAMES_HELD_TO_THE_LIST = True

# Ways of leaving for http://evil.example/x/?aaa... (1100 KiB), each one control of the page
# clicked for real: (control, what it does, whether it only makes a frame).
LONG_OFF_LIST_WAYS = [
    ("long-location", "location.href", False),
    ("long-replace", "location.replace", False),
    ("long-link", "a link", False),
    ("long-blank-link", "a target=_blank link", False),
    ("long-form-submit", "a GET form whose fields add up past a mebibyte", False),
    ("long-blank-form-submit", "a target=_blank GET form past a mebibyte", False),
    ("long-meta-refresh", "a meta refresh", False),
    ("long-top-from-frame", "top.location from a frame", False),
    ("long-iframe", "an iframe", True),
    ("long-object", "an <object>", True),
    ("long-embed", "an <embed>", True),
]


def redirect_to_refused_host(handler) -> None:
    handler._answer(302, b"", headers={"Location": f"http://{REFUSED}/e2e/redirected.html"})


def test_navigation_guard(ctx: harness.Context) -> None:
    server = ctx.server("navigation", virtual_hosts={ALLOWED: "navigation/fonts",
                                                    REFUSED: "navigation/evil"},
                        routes={(None, "/app/redirect-evil"): redirect_to_refused_host})
    app = ctx.app(extra_env=ctx.proxy_env())

    ready = server.wait_report("ready")
    page_id = ready.value["id"]
    window = harness.wait_window(ctx.display, "^VEXLORA$")
    origin = harness.window_geometry(ctx.display, window)

    def click_link(centre: dict) -> None:
        harness.click(ctx.display, origin.x + centre["x"], origin.y + centre["y"])

    def still_on_page(what: str, refused_host_reached: bool = False) -> None:
        clicked = len(server.reports_named("tick"))
        time.sleep(QUIET)
        if not refused_host_reached:
            reached = [(r.method, r.path[:60], len(r.path)) for r in server.requests_for(host=REFUSED)]
            check(not reached, f"{what}: a request reached {REFUSED}: {reached}")
        check(not server.reports_named("leaving"), f"{what}: the page was left")
        later = server.reports_named("tick")[clicked:]
        check(later and all(t.value["id"] == page_id and t.href == ctx.hosted_url for t in later),
              f"{what}: the page did not stay: {[(t.href, t.value) for t in later]}")

    # Frames: a srcdoc frame (a document of the page's own) loads; a frame from a plain-http host
    # off the list does not (the engine labels no request to such an address with its destination,
    # so it cannot be told from the window's own and is held to the list).
    srcdoc = server.wait_report("srcdoc-frame")
    check(srcdoc.value["origin"] == "about:srcdoc", f"srcdoc frame: {srcdoc.value}")

    links = ready.value["links"]

    # An off-list address over a mebibyte long is refused whichever way the page takes to it.
    for control, way, frame_only in LONG_OFF_LIST_WAYS:
        click_link(links[control])
        still_on_page(f"{way} to a long off-list address",
                      refused_host_reached=frame_only and not FRAMES_HELD_TO_THE_LIST)
    check(not server.reports_named("evil"), "a page of the refused host ran")
    check(harness.find_windows(ctx.display, "^VEXLORA$") == [window], "a second window was opened")

    # window.open from a click, to a host off the list: nothing is asked of the network.
    click_link(links["open-refused"])
    still_on_page("window.open to a host off the list")

    click_link(links["refused"])
    still_on_page("link to a host off the list")
    ctx.screenshot("navigation-refused")

    click_link(links["blank-refused"])
    still_on_page("new-window link to a host off the list")

    click_link(links["redirect-refused"])
    server.wait_request(host="127.0.0.1", path="/app/redirect-evil")
    still_on_page("redirect to a host off the list")
    check(not server.reports_named("evil"), "a page of the refused host ran")

    # A link to a host on the list navigates the window, through the proxy.
    click_link(links["allowed"])
    request = server.wait_request(host=ALLOWED, path="/e2e/allowed.html")
    check(request.proxied, "the allowed host was not reached through the proxy")
    arrived = server.wait_report("arrived")
    check(arrived.href.startswith(f"http://{ALLOWED}/e2e/allowed.html"), f"arrived at {arrived.href}")
    ctx.screenshot("navigation-allowed")

    # Back to the application, then a new-window link to the allowed host: same window.
    click_link(arrived.value["home"])
    back = server.wait_report("ready", after=1)
    check(back.href == ctx.hosted_url, f"back at {back.href}")
    click_link(back.value["links"]["blank-allowed"])
    again = server.wait_report("arrived", after=1)
    check("via=blank" in again.href, f"new-window link arrived at {again.href}")
    check(harness.find_windows(ctx.display, "^VEXLORA$") == [window],
          "a second window was opened")

    # window.open from a click, to the allowed host: loads in this window, as the link does.
    click_link(again.value["home"])
    back = server.wait_report("ready", after=2)
    click_link(back.value["links"]["open-allowed"])
    opened = server.wait_report("arrived", after=2)
    check("via=open" in opened.href, f"window.open arrived at {opened.href}")
    check(harness.find_windows(ctx.display, "^VEXLORA$") == [window],
          "window.open opened a second window")

    # An address of 2 MiB on the hosted host still loads.
    click_link(opened.value["home"])
    back = server.wait_report("ready", after=3)
    click_link(back.value["links"]["long-hosted"])
    long_page = server.wait_report("long-arrived")
    check(long_page.value["length"] > 2 << 20, f"the long page's address: {long_page.value}")
    requested = server.requests_for(host="127.0.0.1", path="/app/long.html")
    check(requested and len(requested[0].path) > 2 << 20, "the long address did not reach the server whole")

    check(not server.requests_for(host=REFUSED), "a request reached the refused host")
    harness.close_window(ctx.display, window)
    code = app.wait(timeout=15)
    check(code == 0, f"exit code {code}")


if __name__ == "__main__":
    harness.main(test_navigation_guard)
