"""A refused navigation of the window leaves the page's loads in progress alone, in the real window.

The page starts a save (a POST the server answers after a while), then tries to leave for a host
off the list: by script, by a link clicked with the mouse, by a form. Each time the save must
finish, nothing may leave for the refused host and the page must stay. Going ahead with a
navigation makes the engine stop every load of the page, so a refusal that came only after that
would lose the save. So a refused address goes ahead to the web process only when the page holds
a frame that may be making the navigation: last, a frame from a host off the list, the page's only
one and inside a shadow tree, still loads."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

REFUSED = "evil.example"
EMBED = "embed.localhost"
# How long the server takes over a save: longer than the refusal takes, however slow the machine.
SAVE_SECONDS = 2.0

WAYS = [
    ("script", "location.href"),
    ("link", "a link"),
    ("form-submit", "a GET form"),
]


def answer_slowly(handler) -> None:
    time.sleep(SAVE_SECONDS)
    handler._answer(200, b"ok")


def test_loads_in_progress(ctx: harness.Context) -> None:
    server = ctx.server("loads-in-progress", virtual_hosts={EMBED: "frames/embed"},
                        routes={(None, "/app/slow"): answer_slowly})
    env = ctx.proxy_env(localhost_names=True)
    app = ctx.app(extra_env=env)

    ready = server.wait_report("ready")
    page_id = ready.value["id"]
    window = harness.wait_window(ctx.display, "^VEXLORA$")
    origin = harness.window_geometry(ctx.display, window)

    for control, what in WAYS:
        saves = len(server.reports_named("saved"))
        centre = ready.value["controls"][control]
        harness.click(ctx.display, origin.x + centre["x"], origin.y + centre["y"])
        saved = server.wait_report("saved", timeout=20 + SAVE_SECONDS, after=saves)
        check(saved.value["name"] == control.split("-")[0],
              f"{what}: the click landed on {saved.value['name']}")
        check(saved.value["result"] == "done:ok",
              f"{what}: the save in progress was lost: {saved.value['result']}")
        check(saved.value["id"] == page_id and saved.href == ctx.hosted_url,
              f"{what}: the page did not stay: {saved.href}")
        sent = server.requests_for(host=REFUSED)
        check(not sent, f"{what}: a request left for {REFUSED}: {sent}")
        check(not server.reports_named("leaving"), f"{what}: the page was left")

    centre = ready.value["controls"]["shadow-frame"]
    harness.click(ctx.display, origin.x + centre["x"], origin.y + centre["y"])
    frame = server.wait_report("frame-ready")
    check(frame.href == f"http://{EMBED}/e2e/frame.html", f"frame at {frame.href}")
    check(server.wait_request(host=EMBED, path="/e2e/frame.html").proxied,
          "the frame's host was not reached through the proxy")

    harness.close_window(ctx.display, window)
    code = app.wait(timeout=15)
    check(code == 0, f"exit code {code}")


if __name__ == "__main__":
    harness.main(test_loads_in_progress)
