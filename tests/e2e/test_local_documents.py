"""Documents without a host in the window: frames use them freely (see test_navigation), but the
window itself does not stay on one. about:blank has no response to stop, so the window goes back
to the page it left (restored as it was); a blob: document is stopped before it replaces the page."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402


def test_local_documents(ctx: harness.Context) -> None:
    server = ctx.server("local-documents")
    app = ctx.app()

    page_id = server.wait_report("page").value["id"]
    # Back from about:blank: the same page, restored with its state.
    restored = server.wait_report("shown", after=1)
    check(restored.value == {"id": page_id, "persisted": True}, f"after about:blank: {restored.value}")
    check(restored.href == ctx.hosted_url, f"after about:blank the window shows {restored.href}")

    # The blob: document never replaces it.
    server.wait_report("blob-asked")
    asked = len(server.reports_named("tick"))
    time.sleep(1.5)
    check(not server.reports_named("blob-page"), "the blob: document ran in the window")
    later = server.reports_named("tick")[asked:]
    check(later and all(t.value["id"] == page_id and t.href == ctx.hosted_url for t in later),
          f"the page did not stay after the blob: navigation: {[(t.href, t.value) for t in later]}")
    check(len(server.reports_named("page")) == 1, "the page was loaded again")

    window = harness.wait_window(ctx.display, "^VEXLORA$")
    harness.close_window(ctx.display, window)
    check(app.wait(timeout=15) == 0, "exit code")


if __name__ == "__main__":
    harness.main(test_local_documents)
