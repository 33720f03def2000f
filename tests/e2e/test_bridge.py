"""The bridge transport in the real window: calls from the hosted page resolve with the command's
value or reject with the error text; the page cannot reach the bridge's message handler, and a
frame of another origin reaches nothing; a call is classed by the address of the document that made
it, so a listed host over http calls as remote."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

LISTED = "fonts.googleapis.com"


def rejected_with(result: dict, text: str) -> bool:
    return result.get("ok") is False and result.get("error") == text


def test_bridge_transport(ctx: harness.Context) -> None:
    server = ctx.server("bridge", virtual_hosts={LISTED: "bridge/fonts"})
    app = ctx.app(extra_env=ctx.proxy_env())

    top = server.wait_report("top").value
    shape = top["shape"]
    check(shape == {"present": True, "enumerable": False, "invokeType": "function",
                    "invokeKept": True}, f"window.__vexloraBridge: {shape}")

    version = top["version"]
    check(version.get("ok") is True and isinstance(version.get("value"), str)
          and re.fullmatch(r"\d+\.\d+\.\d+.*", version["value"]), f"version: {version}")
    check(top["name"] == {"ok": True, "value": "VEXLORA"}, f"name: {top['name']}")

    # Errors reach the page as plain strings, with the platform's texts.
    refused = top["refused"]
    check(refused.get("type") == "string"
          and rejected_with(refused, "Command plugin:window|set_title not allowed by ACL"),
          f"refused command: {refused}")
    check(rejected_with(top["missing"], "plugin tray not found"), f"missing plugin: {top['missing']}")
    check(top["unserialisable"].get("ok") is False
          and top["unserialisable"].get("type") == "string", f"cyclic args: {top['unserialisable']}")
    check(rejected_with(top["tooLarge"], "bridge message too large"), f"too large: {top['tooLarge']}")
    check(top["handlerInPage"] is False, "the page's own scripts can reach the message handler")

    frame = server.wait_report("frame").value
    check(frame == {"internals": "undefined", "handler": False, "taken": False, "replies": [],
                    "topReached": False}, f"a foreign frame reached the bridge: {frame}")

    # The same command from a listed host's page over http: remote, and not one of the origins.
    remote = server.wait_report("remote")
    check(remote.href == f"http://{LISTED}/e2e/remote.html", f"remote page at {remote.href}")
    check(rejected_with(remote.value, "Command plugin:app|version not allowed by ACL"),
          f"remote call: {remote.value}")

    window = harness.wait_window(ctx.display, "^VEXLORA$")
    harness.close_window(ctx.display, window)
    check(app.wait(timeout=15) == 0, "exit code")


if __name__ == "__main__":
    harness.main(test_bridge_transport)
