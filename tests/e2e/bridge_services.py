"""The deep-link and shell services and the page API in the real window.

The program starts with a link of its scheme on the command line; the hosted page asks for it with
"plugin:deep-link|get_current", announces a link itself and gets the first one back as
`vexlora-deep-link`, sees the allow-list's refusal text, and has links opened. The desktop's
default handler for https and mailto is a recording script registered in the program's private
XDG folders: only the allowed targets may reach it.
"""

import stat
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

HERE = Path(__file__).resolve().parent
START_LINK = "harrowmint://invite/42?from=e2e"
SET_TITLE_REFUSAL = "Command plugin:window|set_title not allowed by ACL"
ALLOWED = ["https://vexlora.example/help?topic=bridge", "mailto:support@vexlora.example"]


def refusal(target: str) -> str:
    return f"`{target}` is not allowed to be opened: only http, https, mailto and tel links are"


def register_recording_handler(app: harness.AppProcess) -> Path:
    """Makes a script that appends its argument to a file the default handler of https and mailto
    links, the way a desktop does: a .desktop entry plus mimeapps.list."""
    record = app.home / "opened.txt"
    script = app.home / "record-open.sh"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    script.chmod(script.stat().st_mode | stat.S_IXUSR)
    applications = app.xdg_data_home / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / "vexlora-e2e-recorder.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\n"
        f"Exec={script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n")
    config = app.home / "config"
    config.mkdir(parents=True, exist_ok=True)
    (config / "mimeapps.list").write_text(
        "[Default Applications]\n"
        "x-scheme-handler/https=vexlora-e2e-recorder.desktop\n"
        "x-scheme-handler/mailto=vexlora-e2e-recorder.desktop\n")
    return record


def opened(record: Path) -> list:
    return record.read_text().splitlines() if record.exists() else []


def test_bridge_services(ctx: harness.Context) -> None:
    server = harness.PageServer(HERE / "bridge_pages", ctx.port).start()
    ctx.cleanups.append(server.stop)
    # The user's mimeapps.list (in the program's private XDG_CONFIG_HOME) makes the recorder the
    # default over any handler the system has.
    app = harness.AppProcess(ctx.binary, ctx.display, [START_LINK])
    ctx.cleanups.append(app.cleanup)
    record = register_recording_handler(app)
    app.start()

    result = server.wait_report("services", timeout=30).value
    check("error" not in result, f"the page failed: {result.get('error')}")

    # The page API: the core parts and the two services' parts.
    for part in ["app", "core", "dpi", "event", "image", "menu", "mocks", "path", "tray", "webview",
                 "webviewWindow", "window", "deepLink", "shell"]:
        check(part in result["parts"], f"window.__VEXLORA__ lacks {part}: {result['parts']}")

    # The start-up link: asked for, never relayed.
    check(result["current"] == {"ok": True, "value": [START_LINK]}, f"get_current: {result['current']}")
    check(result["viaScript"] == result["current"], f"deepLink.getCurrent(): {result['viaScript']}")
    check(result["beforeEmit"] == [], f"the start-up link was relayed: {result['beforeEmit']}")

    # A link the page announces comes back as vexlora-deep-link with the first element.
    check(result["relayed"] == {"event": "vexlora-deep-link", "payload": "harrowmint://second?x=1"},
          f"relayed: {result['relayed']}")
    check(result["relayedAfter"] == ["harrowmint://second?x=1"], f"relayed events: {result['relayedAfter']}")
    check(result["openUrls"] == ["harrowmint://second?x=1", "harrowmint://third"],
          f"deepLink.onOpenUrl: {result['openUrls']}")

    # The allow-list's refusal, as the page gets it and shows it.
    check(result["refused"] == {"ok": False, "error": SET_TITLE_REFUSAL}, f"set_title: {result['refused']}")
    check(result["refusalShown"] == SET_TITLE_REFUSAL, f"shown: {result['refusalShown']!r}")
    check(result["executeRefused"] == {"ok": False, "error": "Command plugin:shell|execute not allowed by ACL"},
          f"execute: {result['executeRefused']}")

    # Opening links.
    for entry in result["opens"]:
        target, answer = entry["target"], entry["result"]
        if target in ALLOWED:
            check(answer == {"ok": True, "value": None}, f"open {target}: {answer}")
        else:
            check(answer == {"ok": False, "error": refusal(target)}, f"open {target}: {answer}")
    check(result["named"]["ok"] is False and "named program" in result["named"]["error"],
          f"open with a named program: {result['named']}")
    harness.wait_until(lambda: len(opened(record)) >= len(ALLOWED), 15, "the default handler to run")
    # Give a wrongly launched handler a moment to show up before checking nothing else came.
    time.sleep(0.5)
    check(sorted(opened(record)) == sorted(ALLOWED), f"the default handler opened {opened(record)}")
    check(app.running(), "the program ended")
    ctx.screenshot("bridge_services")


if __name__ == "__main__":
    harness.main(test_bridge_services)
