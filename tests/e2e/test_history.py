"""Back in the real window: a page that listens for an event and holds an image goes to a second
page of the hosted host and comes back with Back. The program keeps no back/forward cache, so the
page is loaded afresh and says so; its new listener hears an emit and its new image answers, while
the first document's image is reachable neither from the second page nor from the page after Back.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402


def not_found(answer: dict, rid: int) -> bool:
    return answer == {"ok": False, "error": f"resource id {rid} not found"}


def test_back_loads_the_page_afresh(ctx: harness.Context) -> None:
    server = ctx.server("history")
    app = ctx.app()

    first = server.wait_report("first", timeout=30).value
    check(first["heard"] == 1 and first["size"] == {"ok": True, "value": {"width": 2, "height": 3}},
          f"the first page's own listener and image: {first}")
    rid = first["rid"]

    second = server.wait_report("second").value
    check(second["rid"] == rid, f"the second page got rid {second['rid']}, not {rid}")
    for call in ("size", "rgba", "close"):
        check(not_found(second[call], rid), f"the first page's image from the second page ({call}): {second[call]}")
    check(second["heard"] == 1, f"the second page's listener heard its emit {second['heard']} times")

    # Back: either a fresh load (the page says "fresh") or a restore from the back/forward cache
    # (the page says "restored"); only the first is this program's behaviour.
    harness.wait_until(lambda: server.reports_named("fresh") or server.reports_named("restored")
                       or server.reports_named("failed"), 20, "the page after Back")
    failed = server.reports_named("failed")
    check(not failed, f"a page failed: {failed and failed[0].value}")
    restored = server.reports_named("restored")
    check(not restored, f"Back restored the page from the back/forward cache: {restored and restored[0].value}")
    fresh = server.reports_named("fresh")[0].value
    check(fresh["navigationType"] == "back_forward", f"the page after Back: {fresh}")
    check(len(server.requests_for(path="/app/")) == 2, "the page was not fetched again after Back")
    check(fresh["heard"] == 1 and fresh["size"] == {"ok": True, "value": {"width": 2, "height": 3}},
          f"the reloaded page's own listener and image: {fresh}")
    check(fresh["rid"] != rid, f"the reloaded page's image has the first document's id {rid}")
    check(fresh["firstRid"] == rid and not_found(fresh["firstImage"], rid),
          f"the first document's image after Back: {fresh['firstImage']}")
    check(app.running(), "the program ended")


if __name__ == "__main__":
    harness.main(test_back_loads_the_page_afresh)
