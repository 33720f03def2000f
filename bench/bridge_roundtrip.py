#!/usr/bin/env python3
"""Bridge round trip in the real web view: the loopback build of the program (vexlora_e2e) opens a
page that calls trivial commands through window.__VEXLORA__ N times in a row and reports the mean
time of one call, page to host and back. Several runs, each in a fresh program under its own Xvfb;
prints the median per figure in microseconds. Measures and prints; asserts nothing.

    bridge_roundtrip.py --binary build/tests/e2e/vexlora_e2e [--port 47123] [--runs 5] [--calls 2000]

Figures:
  version_main_thread      plugin:app|version, a command the host runs on its main thread
  get_current_task_thread  plugin:deep-link|get_current, run on a task thread
  event_echo               the page emits an event it listens to: emit, delivery, callback
  version_16_in_flight     plugin:app|version with 16 calls in flight (time per call)
"""

import argparse
import json
import statistics
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
import harness  # noqa: E402


def one_run(binary: Path, port: int, calls: int) -> dict:
    with harness.Xvfb() as xvfb:
        config = json.dumps({"calls": calls}).encode()
        routes = {(None, "/app/config.json"): lambda handler: handler._answer(200, config, "application/json")}
        server = harness.PageServer(HERE / "bridge_roundtrip_pages", port, routes=routes).start()
        app = harness.AppProcess(binary, xvfb.display)
        try:
            app.start()
            report = server.wait_report("roundtrip", timeout=120).value
        finally:
            app.cleanup()
            server.stop()
    if "error" in report:
        raise harness.HarnessError(f"the page failed: {report['error']}")
    return report["figures"]


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, type=Path)
    parser.add_argument("--port", type=int, default=47123)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--calls", type=int, default=2000)
    options = parser.parse_args()
    runs = [one_run(options.binary, options.port, options.calls) for _ in range(options.runs)]
    print(f"bridge round trip, {options.runs} runs, median of the per-run means (microseconds per call)")
    for name in runs[0]:
        values = [run[name] for run in runs]
        print(f"  {name:26s} {statistics.median(values):9.1f}   (min {min(values):.1f}, max {max(values):.1f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
