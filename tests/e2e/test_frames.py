"""Frames inside the page against the window's own navigations, in the real window.

The page embeds a frame from embed.localhost, a host off the navigation list that the program
reaches through the page server's proxy. Under a .localhost name the address is potentially
trustworthy, so the engine labels each request with its destination; that is what tells the
frame's document from the window's. The frame loads, and so does a second page inside it; the
window's own navigations to the same host are refused and send nothing: a link in the page, a
top.location assignment from inside the frame, a target=_top link inside the frame, and a server
redirect of the window. The same program without the module that tells them apart holds the frame
to the list too."""

import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

EMBED = "embed.localhost"
# How long a refused click is given to show a request or a page change that must not come.
QUIET = 1.5


def redirect_to_embed_host(handler) -> None:
    handler._answer(302, b"", headers={"Location": f"http://{EMBED}/e2e/top.html?via=redirect"})


def test_frames(ctx: harness.Context) -> None:
    server = ctx.server("frames", virtual_hosts={EMBED: "frames/embed"},
                        routes={(None, "/app/redirect-embed"): redirect_to_embed_host})
    env = ctx.proxy_env(localhost_names=True)
    app = ctx.app(extra_env=env)

    ready = server.wait_report("ready")
    page_id = ready.value["id"]
    window = harness.wait_window(ctx.display, "^VEXLORA$")
    origin = harness.window_geometry(ctx.display, window)

    # The frame from the host off the list loads, through the proxy.
    frame = server.wait_report("frame-ready")
    request = server.wait_request(host=EMBED, path="/e2e/frame.html")
    check(request.proxied, "the frame's host was not reached through the proxy")
    check(frame.href == f"http://{EMBED}/e2e/frame.html", f"frame at {frame.href}")
    ctx.screenshot("frames-loaded")

    def click_then_stay(what: str, click, name: str, wait_for=None) -> None:
        """Clicks `name` and sees its page report the click (or, with `wait_for`, waits for what
        the click leads to), then checks that the window stayed on its page and that nothing was
        sent for the embed host's page."""
        clicks = len(server.reports_named("clicked"))
        click(name)
        if wait_for:
            wait_for()
        else:
            clicked = server.wait_report("clicked", after=clicks)
            check(clicked.value == name, f"{what}: the click landed on {clicked.value}, not {name}")
        ticks = len(server.reports_named("tick"))
        time.sleep(QUIET)
        sent = server.requests_for(host=EMBED, path="/e2e/top.html")
        check(not sent, f"{what}: a request left for the window's page on {EMBED}: {sent}")
        check(not server.reports_named("embed-top"), f"{what}: the embed host's page ran")
        check(not server.reports_named("leaving"), f"{what}: the page was left")
        later = server.reports_named("tick")[ticks:]
        check(later and all(t.value["id"] == page_id and t.href == ctx.hosted_url for t in later),
              f"{what}: the page did not stay: {[(t.href, t.value) for t in later]}")

    def click_page(name: str) -> None:
        centre = ready.value["links"][name]
        harness.click(ctx.display, origin.x + centre["x"], origin.y + centre["y"])

    def click_frame(name: str) -> None:
        at = ready.value["frame"]
        centre = frame.value["links"][name]
        harness.click(ctx.display, origin.x + at["x"] + centre["x"],
                      origin.y + at["y"] + centre["y"])

    # The window's own navigations to the frame's host: refused, nothing sent.
    click_then_stay("link of the page to the frame's host", click_page, "top-link")
    click_then_stay("top.location from the frame", click_frame, "top-location")
    click_then_stay("target=_top link inside the frame", click_frame, "target-top")
    click_then_stay("redirect of the window to the frame's host", click_page, "redirect",
                    lambda: server.wait_request(host="127.0.0.1", path="/app/redirect-embed"))
    ctx.screenshot("frames-refused")

    # The frame's own navigation to another page of its host goes ahead; the window stays.
    click_then_stay("the frame's own navigation", click_frame, "in-frame",
                    lambda: server.wait_report("frame-second"))
    second = server.reports_named("frame-second")[0]
    check(second.href == f"http://{EMBED}/e2e/second.html", f"frame moved to {second.href}")

    harness.close_window(ctx.display, window)
    code = app.wait(timeout=15)
    check(code == 0, f"exit code {code}")

    # The same program without the module beside it: nothing tells the frames from the window, so
    # the frame is held to the list like the window and sends nothing.
    alone = Path(tempfile.mkdtemp(prefix="vexlora-alone-"))
    ctx.cleanups.append(lambda: shutil.rmtree(alone, ignore_errors=True))
    shutil.copy2(ctx.binary, alone / ctx.binary.name)
    frame_requests = len(server.requests_for(host=EMBED, path="/e2e/frame.html"))
    app = harness.AppProcess(alone / ctx.binary.name, ctx.display, None, env).start()
    ctx.cleanups.append(app.cleanup)
    server.wait_report("ready", after=1)  # the load event: the frame has had its chance
    time.sleep(QUIET)
    sent = server.requests_for(host=EMBED, path="/e2e/frame.html")[frame_requests:]
    check(not sent, f"without the module, the frame's request left: {sent}")
    check(len(server.reports_named("frame-ready")) == 1, "without the module, the frame loaded")
    harness.close_window(ctx.display, harness.wait_window(ctx.display, "^VEXLORA$"))
    code = app.wait(timeout=15)
    check(code == 0, f"exit code without the module {code}")


if __name__ == "__main__":
    harness.main(test_frames)
