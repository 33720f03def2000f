"""A deep link from the desktop, through the installed program.

The loopback build of the program is installed with its icons and desktop entry into a temporary
prefix (`cmake --install --component e2e`, the same rules as the real program's), the desktop's data
folders and a user mimeapps.list point at it, and `gio open` of a link starts the installed program
with the link as its one argument; the hosted page gets the link with "plugin:deep-link|get_current".
Before the install the same `gio open` finds no handler. The page may not ask
"plugin:deep-link|is_registered"; what it answers for the installed entry is asked of the
registration probe, installed through the same rules in place of the program.
"""

import configparser
import os
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

HERE = Path(__file__).resolve().parent
LINK = "harrowmint://open/item"
ENTRY = "com.vexlora.desktop.desktop"
ICON_SIZES = [32, 128, 256]
REFUSAL = "Command plugin:deep-link|is_registered not allowed by ACL"


def install(component: str, prefix: Path) -> None:
    done = subprocess.run([os.environ["VEXLORA_CMAKE"], "--install", os.environ["VEXLORA_BUILD_DIR"],
                           "--prefix", str(prefix), "--component", component],
                          capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, f"cmake --install --component {component}: {done.stderr}")


def check_installed(prefix: Path) -> None:
    program = prefix / "bin" / "vexlora"
    check(program.is_file() and os.access(program, os.X_OK), f"no program at {program}")
    module = prefix / "lib/vexlora/web-process/libvexlora-web-process.so"
    check(module.is_file(), f"no web-process module at {module}")
    for size in ICON_SIZES:
        icon = prefix / f"share/icons/hicolor/{size}x{size}/apps/com.vexlora.desktop.png"
        check(icon.is_file(), f"no {size}x{size} icon at {icon}")
        out = subprocess.run(["identify", "-format", "%wx%h", str(icon)], capture_output=True,
                             text=True, timeout=30).stdout
        check(out == f"{size}x{size}", f"{icon} is {out}")
    entry_path = prefix / "share/applications" / ENTRY
    check(entry_path.is_file(), f"no desktop entry at {entry_path}")
    validated = subprocess.run(["desktop-file-validate", str(entry_path)], capture_output=True,
                               text=True, timeout=30)
    check(validated.returncode == 0 and validated.stdout.strip() == "",
          f"desktop-file-validate: {validated.stdout}{validated.stderr}")
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry_path)
    entry = dict(parser["Desktop Entry"])
    check(entry.get("Exec") == f"{program} %u", f"Exec={entry.get('Exec')}")
    check(entry.get("Name") == "VEXLORA" and entry.get("Type") == "Application"
          and entry.get("Icon") == "com.vexlora.desktop", f"entry: {entry}")
    check(entry.get("MimeType") == "x-scheme-handler/harrowmint;", f"MimeType={entry.get('MimeType')}")


class Desktop:
    """A user's desktop set-up in a throw-away HOME: data folders on the install prefix, the
    program's entry the default handler of its scheme, no session bus."""

    def __init__(self, ctx: harness.Context, prefix: Path):
        self.prefix = prefix
        # AppProcess gives the private HOME and XDG folders; gio is the program it starts.
        self.session = harness.AppProcess(Path(shutil.which("gio") or "gio"), ctx.display)
        ctx.cleanups.append(self.session.cleanup)
        home = self.session.home
        config = home / "config"
        config.mkdir(parents=True)
        (config / "mimeapps.list").write_text(f"[Default Applications]\nx-scheme-handler/harrowmint={ENTRY}\n")
        # The system's shared data (GSettings schemas, the MIME database, ...) without its
        # applications: the only desktop entries are the prefix's.
        system = home / "system-share"
        system.mkdir()
        for item in Path("/usr/share").iterdir():
            if item.name != "applications":
                (system / item.name).symlink_to(item)
        self.session.extra_env.update({
            "XDG_DATA_DIRS": f"{prefix / 'share'}:{system}",
            "XDG_CONFIG_DIRS": str(home / "no-config-dirs"),
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={home / 'no-bus'}",
        })
        (home / "runtime").mkdir(mode=0o700)
        self.runs = 0

    def refresh(self) -> None:
        applications = self.prefix / "share/applications"
        if applications.is_dir():
            subprocess.run(["update-desktop-database", str(applications)], check=True, timeout=30)

    def run(self, *command: str) -> subprocess.CompletedProcess:
        """Runs ``command`` to its end. Its output goes through files in the HOME, since a program
        that it starts keeps them open and writes on (``output_of`` reads them again)."""
        self.runs += 1
        out, err = self.output_files(self.runs)
        with open(out, "wb") as out_file, open(err, "wb") as err_file:
            done = subprocess.run(list(command), env=self.session.environment(), stdout=out_file,
                                  stderr=err_file, timeout=30)
        return subprocess.CompletedProcess(done.args, done.returncode, *self.output_of(self.runs))

    def output_files(self, run: int) -> tuple:
        return self.session.home / f"run-{run}.out", self.session.home / f"run-{run}.err"

    def output_of(self, run: int) -> tuple:
        return tuple(path.read_text(errors="replace") for path in self.output_files(run))


def processes_of(program: Path) -> list:
    """The processes whose executable is ``program``."""
    found = []
    target = os.path.realpath(program)
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if os.readlink(entry / "exe") == target:
                found.append(int(entry.name))
        except OSError:
            continue
    return found


def command_line(pid: int) -> list:
    return (Path("/proc") / str(pid) / "cmdline").read_bytes().split(b"\0")[:-1]


def end(pid: int) -> None:
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass


def test_desktop_link(ctx: harness.Context) -> None:
    root = Path(tempfile.mkdtemp(prefix="vexlora-install-"))
    ctx.cleanups.append(lambda: shutil.rmtree(root, ignore_errors=True))
    prefix = root / "prefix"
    desktop = Desktop(ctx, prefix)

    # Nothing installed: the desktop has no handler for the scheme.
    before = desktop.run("gio", "open", LINK)
    check(before.returncode != 0, f"gio open found a handler before the install: {before.stdout}")

    install("e2e", prefix)
    check_installed(prefix)
    desktop.refresh()
    program = prefix / "bin" / "vexlora"

    server = harness.PageServer(HERE / "sites" / "desktop-link", ctx.port).start()
    ctx.cleanups.append(server.stop)
    opened = desktop.run("gio", "open", LINK)
    check(opened.returncode == 0, f"gio open: {opened.returncode} {opened.stderr}")
    pids = harness.wait_until(lambda: processes_of(program), 20, "the installed program to start")
    for pid in pids:
        ctx.cleanups.append(lambda pid=pid: end(pid))
    check(len(pids) == 1, f"{len(pids)} processes of {program}")
    check(command_line(pids[0]) == [str(program).encode(), LINK.encode()],
          f"the program's command line: {command_line(pids[0])}")

    try:
        result = server.wait_report("link", timeout=30).value
    except harness.HarnessError:
        # The program writes to the output it got from gio.
        print("---- gio open and the program it started ----\n" + "".join(desktop.output_of(desktop.runs)),
              file=sys.stderr)
        raise
    check("error" not in result, f"the page failed: {result}")
    check(result["current"] == {"ok": True, "value": [LINK]}, f"get_current: {result['current']}")
    check(result["registered"] == {"ok": False, "error": REFUSAL}, f"is_registered: {result['registered']}")

    window = harness.wait_window(ctx.display, "^VEXLORA$")
    harness.close_window(ctx.display, window)
    harness.wait_until(lambda: not processes_of(program), 15, "the program to end")

    # is_registered, asked in the installed program's place: true for the installed entry, false
    # for another copy of the same program and once the entry is gone.
    probe_prefix = root / "probe with space and $"  # an Exec that must be quoted
    install("e2e-registration-probe", probe_prefix)
    probe = Desktop(ctx, probe_prefix)
    probe.refresh()
    installed = probe.run(str(probe_prefix / "bin" / "vexlora"), "harrowmint")
    check(installed.returncode == 0 and installed.stdout == "true\n",
          f"is_registered in the installed program: {installed.stdout}{installed.stderr}")
    other = probe.run(os.environ["VEXLORA_PROBE"], "harrowmint")
    check(other.returncode == 0 and other.stdout == "false\n",
          f"is_registered in the build's copy: {other.stdout}{other.stderr}")
    (probe_prefix / "share/applications" / ENTRY).unlink()
    probe.refresh()
    removed = probe.run(str(probe_prefix / "bin" / "vexlora"), "harrowmint")
    check(removed.returncode == 0 and removed.stdout == "false\n",
          f"is_registered without the entry: {removed.stdout}{removed.stderr}")


if __name__ == "__main__":
    harness.main(test_desktop_link)
