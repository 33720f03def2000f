"""Hostile input from the hosted page in the real window: deeply nested messages, a 200 MB message,
an image of 16384 x 4096 pixels in 260,983 bytes and images past the page's memory budget.

Each is refused with a clear error while a second call, made while the first is on its way, is
answered within a second; the program stays alive and its window answers the X server."""

import struct
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

DEPTH_REFUSAL = "bridge message is not valid JSON: JSON nests deeper than 128 levels"
BUDGET_REFUSAL = ("the page's memory budget of 268435456 bytes does not hold decoding a 4096x4096 image "
                  "(134217728 bytes; 201326592 in use): close resources the page no longer needs")


def zero_png(width: int, height: int) -> bytes:
    """An all-zero RGBA PNG: a few bytes per row, whatever its size."""
    compressor = zlib.compressobj(9)
    row = b"\0" * (1 + width * 4)
    data = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()

    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def vm_value(pid: int, field: str) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1]) * 1024
    return 0


def test_page_limits(ctx: harness.Context) -> None:
    huge = zero_png(16384, 4096)
    check(len(huge) == 260983, f"the huge PNG is {len(huge)} bytes")
    largest = zero_png(4096, 4096)

    def serve(body: bytes):
        return lambda handler: handler._answer(200, body, "image/png")

    server = ctx.server("page-limits", routes={(None, "/zeros_16384x4096.png"): serve(huge),
                                               (None, "/zeros_4096x4096.png"): serve(largest)})
    app = ctx.app()
    window = harness.wait_window(ctx.display, "^VEXLORA$", timeout=30)

    report = server.wait_report("limits", timeout=50).value
    check("error" not in report, f"the page failed: {report.get('error')}")
    results = {entry["name"]: entry for entry in report["results"]}
    for name, entry in results.items():
        print(f"{name}: {entry['result']} in {entry['ms']:.0f} ms; second call {entry['probeMs']:.0f} ms")

    def refused(name: str, error) -> None:
        result = results[name]["result"]
        matches = error(result.get("error", "")) if callable(error) else result.get("error") == error
        check(result["ok"] is False and matches, f"{name}: {result}")

    check(results["depth_at_limit"]["result"]["ok"] is True, f"depth at the limit: {results['depth_at_limit']}")
    for name in ["depth_127", "depth_5000", "deep_event_payload", "raw_depth_1000000"]:
        refused(name, DEPTH_REFUSAL)
    # The page's own JSON.stringify gives up on this one before it reaches the bridge.
    refused("depth_100000", lambda error: error == DEPTH_REFUSAL or "call stack" in error)
    refused("message_200mb", "bridge message too large")
    refused("message_90mb_utf8", lambda error: error.startswith("bridge message too large"))
    refused("huge_image", "image size 16384x4096 is too large")
    loaded = [results[f"budget_{i}"]["result"] for i in range(5)]
    check([r["ok"] for r in loaded] == [True, True, True, False, False], f"images within the budget: {loaded}")
    refused("budget_3", BUDGET_REFUSAL)
    refused("rgba_of_largest", lambda error: "too many for one answer" in error)
    check(results["close"]["result"] == {"ok": True, "value": None}, f"close: {results['close']}")
    check(results["after_close"]["result"]["ok"] is True, f"after closing one: {results['after_close']}")

    # The window kept answering: every second call came back within a second.
    for name, entry in results.items():
        check(entry["probe"]["ok"] is True, f"the second call during {name}: {entry['probe']}")
        check(entry["probeMs"] < 1000, f"the second call during {name} took {entry['probeMs']:.0f} ms")
    check(app.running(), "the program ended")
    harness.window_geometry(ctx.display, window)  # the X server still knows the window
    print(f"UI process: VmRSS {vm_value(app.process.pid, 'VmRSS') >> 20} MiB, "
          f"VmHWM {vm_value(app.process.pid, 'VmHWM') >> 20} MiB")
    ctx.screenshot("page_limits")


if __name__ == "__main__":
    harness.main(test_page_limits)
