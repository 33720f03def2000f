"""The page's storage survives a restart of the real program: a cookie with an expiry, a
localStorage item and an IndexedDB record set by the hosted page are read back by the next start,
after a normal close and after the program was killed (SIGKILL) two seconds after setting them. A
relative XDG_DATA_HOME or XDG_CACHE_HOME is ignored: the profile is made under the home folder's
defaults, so what a start from one working folder stored is there for a start from another."""

import os
import shutil
import signal
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import check  # noqa: E402

IDENTIFIER = "com.vexlora.desktop"
KEPT = ("cookie", "local", "idb")


class Starts:
    """Starts of the program for one user (one home folder), one after the other."""

    def __init__(self, ctx: harness.Context, server: harness.PageServer, home: Path):
        self.ctx = ctx
        self.server = server
        self.home = home
        self.count = 0

    def start(self, **options) -> tuple[harness.AppProcess, dict]:
        """Starts the program; gives it with what its page found stored."""
        app = harness.AppProcess(self.ctx.binary, self.ctx.display, home=self.home, **options)
        self.ctx.cleanups.append(app.cleanup)
        app.start()
        found = self.server.wait_report("read", timeout=30, after=self.count).value
        self.count += 1
        return app, found

    def token(self) -> str:
        """The token the page of the latest start wrote, once every write is done."""
        wrote = self.server.wait_report("wrote", timeout=30, after=self.count - 1).value
        check(all(wrote[kind] == wrote["token"] for kind in KEPT), f"the page could not store: {wrote}")
        return wrote["token"]


def wait_group_gone(app: harness.AppProcess, timeout: float = 15) -> None:
    """Waits until the program's own processes (web and network processes) have ended too, so the
    next start does not share the profile with them."""
    def gone():
        try:
            os.killpg(app.process.pid, 0)
            return False
        except ProcessLookupError:
            return True
    harness.wait_until(gone, timeout, "the program's other processes to end")


def close_normally(ctx: harness.Context, app: harness.AppProcess) -> None:
    window = harness.wait_window(ctx.display, "^VEXLORA$")
    harness.close_window(ctx.display, window)
    check(app.wait(timeout=15) == 0, "exit code of a normal close")
    wait_group_gone(app)


def kill_hard(app: harness.AppProcess) -> None:
    os.kill(app.process.pid, signal.SIGKILL)
    app.wait(timeout=10)
    wait_group_gone(app)


def check_kept(found: dict, token: str, after: str) -> None:
    lost = [kind for kind in KEPT if found[kind] != token]
    check(not lost, f"after {after}, the restart lost {lost}: it found {found}, expected {token!r}")


def test_storage_survives_restarts(ctx: harness.Context) -> None:
    server = ctx.server("storage")
    home = Path(tempfile.mkdtemp(prefix="vexlora-e2e-profile-"))
    ctx.cleanups.append(lambda: shutil.rmtree(home, ignore_errors=True))
    starts = Starts(ctx, server, home)

    app, found = starts.start()
    check(all(found[kind] is None for kind in KEPT), f"a new profile already holds {found}")
    token = starts.token()
    close_normally(ctx, app)

    app, found = starts.start()
    check_kept(found, token, "a normal close")
    profile = home / "data" / IDENTIFIER
    check((profile / "cookies.sqlite").is_file(), f"no cookie store in {profile}: {os.listdir(profile)}")
    token = starts.token()
    time.sleep(2)
    kill_hard(app)

    app, found = starts.start()
    check_kept(found, token, "SIGKILL two seconds after the writes")
    close_normally(ctx, app)

    # Relative base folders: ignored, from whichever folder the program starts.
    other = Path(tempfile.mkdtemp(prefix="vexlora-e2e-relative-"))
    ctx.cleanups.append(lambda: shutil.rmtree(other, ignore_errors=True))
    for folder in ("here", "there"):
        (other / folder).mkdir()
    relative = {"XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache"}
    starts = Starts(ctx, server, other)
    starts.count = len(server.reports_named("read"))

    app, found = starts.start(cwd=other / "here", extra_env=relative)
    check(all(found[kind] is None for kind in KEPT), f"a new profile already holds {found}")
    token = starts.token()
    close_normally(ctx, app)
    check((other / ".local/share" / IDENTIFIER / "cookies.sqlite").is_file(),
          f"no profile under the home folder's default: {sorted(str(p) for p in other.rglob('*'))[:40]}")
    check((other / ".cache" / IDENTIFIER).is_dir(), "no cache folder under the home folder's default")
    check(not (other / "here" / "data").exists() and not (other / "here" / "cache").exists(),
          "the program used the relative folders inside its working folder: "
          f"{sorted(str(p.relative_to(other)) for p in (other / 'here').rglob('*'))[:40]}")

    app, found = starts.start(cwd=other / "there", extra_env=relative)
    check_kept(found, token, "a start from another working folder")
    close_normally(ctx, app)


if __name__ == "__main__":
    harness.main(test_storage_survives_restarts)
