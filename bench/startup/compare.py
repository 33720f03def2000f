#!/usr/bin/env python3
"""Start-up, memory and bridge round trip of VEXLORA desktop against a plain WebKitGTK program.

Runs the loopback build of the program (vexlora_e2e, hosted address http://127.0.0.1:47123/app/)
and plain_webkit (one GtkWindow + WebKitWebView of the same size) under an Xvfb of its own,
alternating, several times each. Both open the same page from a loopback server started here. The
page reports its load event to the server; it then makes N calls through the bridge
(window.__vexloraBridge.invoke("plugin:app|version")) or, in the plain program, N raw script
message round trips, and reports the mean. After that the resident memory of the UI process and of
all its descendants (web process, network process) is read from /proc. Prints a table of medians
and the ratios. Measures and prints; asserts nothing.

    compare.py --app build/tests/e2e/vexlora_e2e --plain build/bench/startup/plain_webkit
"""

import argparse
import http.server
import json
import os
import queue
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HOST = "127.0.0.1"
PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>VEXLORA start-up benchmark</title></head>
<body><h1>start-up benchmark</h1><p id="state">loading</p>
<script>
"use strict";
const CALLS = %(calls)d;
const WARM_UP = 200;
function transport() {
  const internals = window.__vexloraBridge;
  if (internals && typeof internals.invoke === "function") {
    return { name: "bridge", call: () => internals.invoke("plugin:app|version", {}) };
  }
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.bench) {
    return { name: "raw", call: () => handlers.bench.postMessage(
        JSON.stringify({ cmd: "plugin:app|version", args: {} })) };
  }
  return null;
}
function report(path, data) {
  return fetch(path, { method: "POST", cache: "no-store", body: JSON.stringify(data) });
}
window.addEventListener("load", async () => {
  await report("/bench/load", {});
  const t = transport();
  if (!t) { await report("/bench/result", { error: "no bridge in this page" }); return; }
  try {
    for (let i = 0; i < WARM_UP; i++) await t.call();
    let last = null;
    const start = performance.now();
    for (let i = 0; i < CALLS; i++) last = await t.call();
    const total = performance.now() - start;
    document.getElementById("state").textContent = "done";
    await report("/bench/result", { transport: t.name, calls: CALLS, total_ms: total, value: last });
  } catch (e) {
    await report("/bench/result", { error: String(e) });
  }
});
</script></body></html>
"""


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, calls):
        super().__init__((HOST, port), Handler)
        self.page = (PAGE % {"calls": calls}).encode()
        self.events = queue.Queue()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def _answer(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path in ("/app", "/app/", "/app/index.html"):
            self._answer(200, self.server.page, "text/html; charset=utf-8")
        else:
            self._answer(404, b"not found")

    def do_POST(self):
        received = time.monotonic()
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b"{}"
        if self.path in ("/bench/load", "/bench/result"):
            try:
                data = json.loads(body or b"{}")
            except ValueError:
                data = {"error": "bad report"}
            self.server.events.put((self.path.rsplit("/", 1)[1], received, data))
            self._answer(204, b"")
        else:
            self._answer(404, b"not found")


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                             "-nolisten", "tcp"], pass_fds=[write_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        raise SystemExit("Xvfb did not start")
    return xvfb, ":" + number


def process_table():
    """pid -> (parent pid, command name) of every process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path("/proc", entry, "stat").read_text()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        try:  # the command name in stat is cut at 15 bytes; the program's path is not
            program = Path("/proc", entry, "cmdline").read_bytes().split(b"\0")[0]
            name = os.path.basename(program.decode(errors="replace")) or name
        except OSError:
            pass
        table[int(entry)] = (int(fields[1]), name)
    return table


def rss_kib(pid):
    try:
        for line in Path("/proc", str(pid), "status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def memory_of(root):
    """(UI process KiB, all processes KiB, {name: KiB}) for `root` and its descendants."""
    table = process_table()
    children = {}
    for pid, (parent, _) in table.items():
        children.setdefault(parent, []).append(pid)
    tree, stack = [], [root]
    while stack:
        pid = stack.pop()
        tree.append(pid)
        stack.extend(children.get(pid, []))
    by_name = {}
    for pid in tree:
        name = table.get(pid, (0, "?"))[1]
        by_name[name] = by_name.get(name, 0) + rss_kib(pid)
    return rss_kib(root), sum(by_name.values()), by_name


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
    # The web and network processes are in the program's own process group.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def next_event(server, kind, deadline, process):
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError(f"no '{kind}' report in time")
        if process.poll() is not None:
            raise RuntimeError(f"program exited with status {process.returncode} before '{kind}'")
        try:
            got, at, data = server.events.get(timeout=min(left, 0.2))
        except queue.Empty:
            continue
        if got == kind:
            return at, data


def one_run(command, env, server, args, log):
    while not server.events.empty():
        server.events.get_nowait()
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True)
    try:
        loaded_at, _ = next_event(server, "load", started + args.timeout, process)
        _, result = next_event(server, "result", started + args.timeout * 3, process)
        if "error" in result:
            raise RuntimeError(result["error"])
        time.sleep(args.settle)
        ui, total, by_name = memory_of(process.pid)
    finally:
        stop(process)
    return {
        "startup_ms": (loaded_at - started) * 1000.0,
        "round_trip_us": result["total_ms"] * 1000.0 / result["calls"],
        "ui_kib": ui, "total_kib": total, "by_name": by_name, "value": result.get("value"),
    }


def context_build_us(binary, pattern):
    """Mean time of the context build from its Google Benchmark, in microseconds, or None."""
    if not binary:
        return None
    out = subprocess.run([binary, f"--benchmark_filter={pattern}", "--benchmark_format=json",
                          "--benchmark_min_time=0.5"], capture_output=True, text=True, check=False)
    try:
        results = json.loads(out.stdout)["benchmarks"]
    except (ValueError, KeyError):
        return None
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    for item in results:
        if item.get("run_type", "iteration") == "iteration":
            return item["real_time"] * scale[item.get("time_unit", "ns")]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--app", required=True, help="the loopback build vexlora_e2e")
    parser.add_argument("--plain", required=True, help="plain_webkit")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each program")
    parser.add_argument("--calls", type=int, default=2000, help="round trips per run")
    parser.add_argument("--port", type=int, default=47123, help="the hosted address's port")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds between the last round trip and reading memory")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds to wait for a load")
    parser.add_argument("--context-bench", default="",
                        help="a benchmark program with the context build (BINARY or BINARY:FILTER)")
    parser.add_argument("--keep-logs", action="store_true", help="keep the programs' output")
    args = parser.parse_args()

    url = f"http://{HOST}:{args.port}/app/"
    programs = {
        "vexlora": [str(Path(args.app).resolve())],
        "plain WebKitGTK": [str(Path(args.plain).resolve()), url, "1440", "900"],
    }
    for command in programs.values():
        if not os.access(command[0], os.X_OK):
            raise SystemExit(f"not a program: {command[0]}")

    server = Server(args.port, args.calls)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb, display = start_xvfb()
    work = Path(tempfile.mkdtemp(prefix="vexlora-bench-"))
    results = {name: [] for name in programs}
    try:
        environments = {}
        for index, name in enumerate(programs):
            home = work / f"home{index}"
            env = dict(os.environ, DISPLAY=display, HOME=str(home),
                       XDG_CONFIG_HOME=str(home / "config"), XDG_DATA_HOME=str(home / "data"),
                       XDG_CACHE_HOME=str(home / "cache"), NO_AT_BRIDGE="1")
            env.pop("WAYLAND_DISPLAY", None)
            # The loopback page is fetched directly, never through a proxy of the caller's.
            for variable in ("http_proxy", "https_proxy", "all_proxy", "no_proxy"):
                env.pop(variable, None)
                env.pop(variable.upper(), None)
            environments[name] = env
        log = open(work / "programs.log", "w+b")  # noqa: SIM115 (kept open for every run)
        # One unmeasured run of each: the first start fills the file cache and the profile folders.
        order = list(programs)
        plan = [(name, False) for name in order]
        for run in range(args.runs):
            pair = order if run % 2 == 0 else order[::-1]
            plan += [(name, True) for name in pair]
        for name, measured in plan:
            figures = one_run(programs[name], environments[name], server, args, log)
            if measured:
                results[name].append(figures)
                print(f"  {name:16} start-up {figures['startup_ms']:7.1f} ms   UI {figures['ui_kib'] / 1024:6.1f} MiB"
                      f"   all {figures['total_kib'] / 1024:6.1f} MiB   round trip {figures['round_trip_us']:6.1f} us",
                      file=sys.stderr)
        log.close()
    except Exception as error:  # noqa: BLE001 (report and show the programs' output)
        print(f"benchmark failed: {error}", file=sys.stderr)
        log_path = work / "programs.log"
        if log_path.exists():
            sys.stderr.write(log_path.read_text(errors="replace")[-4000:])
        raise SystemExit(1) from error
    finally:
        xvfb.terminate()
        xvfb.wait()
        server.shutdown()
        if not args.keep_logs:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"logs: {work}", file=sys.stderr)

    app, plain = results["vexlora"], results["plain WebKitGTK"]

    def median(rows, key):
        return statistics.median(row[key] for row in rows)

    def spread(rows, key):
        values = [row[key] for row in rows]
        return min(values), max(values)

    rows = [
        ("start-up to page load (ms)", "startup_ms", 1.0, "<= 1.05x"),
        ("UI process RSS (MiB)", "ui_kib", 1 / 1024, "<= 1.10x"),
        ("all processes RSS (MiB)", "total_kib", 1 / 1024, ""),
        (f"round trip, mean of {args.calls} (us)", "round_trip_us", 1.0, "<= 1.30x"),
    ]
    print(f"VEXLORA desktop vs plain WebKitGTK: {args.runs} runs each, alternating, medians "
          f"(min-max); page {url}")
    header = f"{'':34} {'vexlora':>22} {'plain WebKitGTK':>22} {'ratio':>7}  goal"
    print(header)
    print("-" * len(header))
    for label, key, scale, goal in rows:
        a, p = median(app, key) * scale, median(plain, key) * scale
        a_lo, a_hi = (v * scale for v in spread(app, key))
        p_lo, p_hi = (v * scale for v in spread(plain, key))
        a_text = f"{a:.1f} ({a_lo:.0f}-{a_hi:.0f})"
        p_text = f"{p:.1f} ({p_lo:.0f}-{p_hi:.0f})"
        print(f"{label:34} {a_text:>22} {p_text:>22} {a / p:7.2f}  {goal}")

    names = sorted({name for row in app + plain for name in row["by_name"]})
    print("\nRSS by process name, last run (MiB):")
    def cell(row, name):
        return f"{row['by_name'][name] / 1024:.1f}" if name in row["by_name"] else "-"

    for name in names:
        print(f"  {name:32} {cell(app[-1], name):>22} {cell(plain[-1], name):>22}")

    if args.context_bench:
        binary, _, pattern = args.context_bench.partition(":")
        build_us = context_build_us(binary, pattern or "[Cc]ontext")
        if build_us is None:
            print("\ncontext build: no figure from", binary)
        else:
            share = build_us / (median(app, "startup_ms") * 1000.0) * 100.0
            print(f"\ncontext build: {build_us:.1f} us = {share:.3f}% of the start-up (goal < 1%)")
    print(f"\nbridge answer: {app[-1]['value']!r}; raw answer: {plain[-1]['value']!r}")


if __name__ == "__main__":
    main()
