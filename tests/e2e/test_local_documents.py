"""Documents without a host in the window: frames use them freely (see test_navigation), but the
window itself does not stay on one. about:blank has no response to stop, so the window goes back
to the page it left (loaded afresh: the window keeps no back/forward cache, so no document comes
back to life holding bridge state the host has dropped); a blob: document is stopped before it
replaces the page."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402


def test_local_documents(ctx: harness.Context) -> None:
    server = ctx.server("local-documents")
    app = ctx.app()

    first = server.wait_report("page").value
    check(first["visit"] == 1, f"first page: {first}")
    # Back from about:blank: the page it left, loaded again as a history move.
    back = server.wait_report("page", after=1)
    check(back.value["visit"] == 2 and back.value["type"] == "back_forward" and back.value["id"] != first["id"],
          f"after about:blank: {back.value}")
    check(back.href == ctx.hosted_url, f"after about:blank the window shows {back.href}")
    check(all(shown.value["persisted"] is False for shown in server.reports_named("shown")),
          "a page was restored from the back/forward cache")
    page_id = back.value["id"]

    # The blob: document never replaces it.
    server.wait_report("blob-asked")
    asked = len(server.reports_named("tick"))
    time.sleep(1.5)
    check(not server.reports_named("blob-page"), "the blob: document ran in the window")
    later = server.reports_named("tick")[asked:]
    check(later and all(t.value["id"] == page_id and t.href == ctx.hosted_url for t in later),
          f"the page did not stay after the blob: navigation: {[(t.href, t.value) for t in later]}")
    check(len(server.reports_named("page")) == 2, "the page was loaded again after the blob: navigation")

    window = harness.wait_window(ctx.display, "^VEXLORA$")
    harness.close_window(ctx.display, window)
    check(app.wait(timeout=15) == 0, "exit code")


if __name__ == "__main__":
    harness.main(test_local_documents)
