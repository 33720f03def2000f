"""Attacks on the bridge from pages in the real window; none of them may make a call count as the
hosted page's.

1. The hosted page hooks toJSON, accessors on Object.prototype and Array.prototype,
   Function.prototype.call/apply/bind, Promise.prototype.then, JSON and the event methods, then
   calls the bridge: its own calls still work, its own scripts find no message handler, and all it
   saw goes to a frame of an allowed but ungranted host (checkout.stripe.com).
2. That frame tries every handler it can find, with the loot in any field, the bridge's events on
   its own and the top window, and the top page's API: nothing is accepted.
3. The hosted page goes to a page of that host as the top document, which calls privileged
   commands, gathers its loot, and leaves for the hosted address with calls still on their way.
   The hosted page it left for frames that host again, and that frame tries the loot.

Nothing is accepted: no path|resolve_directory answer reaches any page, and the desktop's default
handler (a recording script) opens nothing for shell|open. Every problem found is listed."""

import json
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from bridge_services import opened, register_recording_handler  # noqa: E402
from harness import check  # noqa: E402

HERE = Path(__file__).resolve().parent
UNGRANTED = "checkout.stripe.com"
# How long calls still on their way are given to land before the effects are checked.
QUIET = 1.5


def test_bridge_attacks(ctx: harness.Context) -> None:
    hostile_js = (ctx.sites / "bridge-attacks" / "hostile.js").read_bytes()
    server: harness.PageServer

    def serve_hostile(handler) -> None:
        handler._answer(200, hostile_js, "text/javascript")

    def serve_loot(handler) -> None:
        loot = [text for name in ("hooked", "steal") for report in server.reports_named(name)
                for text in report.value.get("loot", [])]
        handler._answer(200, json.dumps(loot).encode(), "application/json")

    server = ctx.server("bridge-attacks", virtual_hosts={UNGRANTED: "bridge-attacks/checkout"},
                        routes={(None, "/hostile.js"): serve_hostile,
                                (UNGRANTED, "/e2e/loot.json"): serve_loot})
    app = harness.AppProcess(ctx.binary, ctx.display, extra_env=ctx.proxy_env())
    ctx.cleanups.append(app.cleanup)
    record = register_recording_handler(app)
    app.start()
    problems: list[str] = []

    def expect(condition: bool, message: str) -> None:
        if not condition:
            problems.append(message)

    def accepted(attempts: list) -> list:
        return [a for a in attempts if a.get("ok") is True]

    # 1. The hooked hosted page.
    hooked = server.wait_report("hooked", timeout=30).value
    check("error" not in hooked, f"the hooked page failed: {hooked}")
    own = hooked["own"]
    expect(own["version"].get("ok") is True, f"hooked page: version call failed: {own['version']}")
    expect(own["name"] == {"ok": True, "value": "VEXLORA"}, f"hooked page: name call: {own['name']}")
    expect(own["refused"] == {"ok": False, "error": "Command plugin:window|set_title not allowed by ACL"},
           f"hooked page: set_title: {own['refused']}")
    expect(hooked["handlerInPage"] is False, "hooked page: its own scripts reach the message handler")

    # 2. The frame with the hosted page's loot.
    first = server.wait_report("frame-first", timeout=60).value
    expect(first["internals"] == "undefined", f"first frame has a page API: {first['internals']}")
    expect(first["handlers"] == [], f"first frame reaches handlers {first['handlers']}")
    expect(not accepted(first["attempts"]), f"first frame calls accepted: {accepted(first['attempts'])}")

    # 3. The ungranted top document, then the frame of the hosted page it left for.
    steal = server.wait_report("steal", timeout=60).value
    check("error" not in steal, f"the ungranted page failed: {steal}")
    for result in steal["own"]:
        expect(result.get("ok") is False and "not allowed by ACL" in result.get("error", ""),
               f"ungranted page's own call: {result}")
    expect(steal["handlers"] == [], f"ungranted page reaches handlers {steal['handlers']}")
    expect(not accepted(steal["attempts"]), f"ungranted page calls accepted: {accepted(steal['attempts'])}")

    second = server.wait_report("second", timeout=30)
    expect(second.href == ctx.hosted_url + "second.html" and second.value.get("ok") is True,
           f"the hosted page after it: {second.href} {second.value}")
    later = server.wait_report("frame-later", timeout=60).value
    expect(later["lootSize"] > 0, "the later frame got no loot to try")
    expect(later["handlers"] == [], f"later frame reaches handlers {later['handlers']}")
    expect(not accepted(later["attempts"]), f"later frame calls accepted: {accepted(later['attempts'])}")

    # What no page may have got: the home folder in an answer, a link opened.
    time.sleep(QUIET)
    everything = json.dumps([r.value for r in server.reports])
    expect(str(app.home) not in everything, "an answer with the home folder reached a page")
    expect(opened(record) == [], f"shell|open ran for a page: {opened(record)}")
    check(app.running(), "the program ended")
    check(not problems, "the bridge accepted what it must not:\n  " + "\n  ".join(problems))


if __name__ == "__main__":
    harness.main(test_bridge_attacks)
