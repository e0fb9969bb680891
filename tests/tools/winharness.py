"""The harness of the drivers that run Windows programs under Wine on an Xvfb
display of their own (tests/e2e/e2e.py, tests/win/window_test.py,
tests/win/ui_window.py). Standard library only; the X tools it calls are Xvfb,
xdpyinfo, xdotool and ImageMagick's import and convert.

Sections: checks, processes, the Wine session, screenshots and pixels.
"""

import contextlib
import os
import re
import subprocess
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_PREFIX = os.path.join(SOURCE, "scripts", "wine-prefix")
SCREEN = (1280, 1024)  # the Xvfb screen every driver lays its windows out on


# ---- checks -----------------------------------------------------------------


class Failure(Exception):
    """A check that did not hold: the driver reports it and fails."""


def check(condition, what):
    if not condition:
        raise Failure(what)
    print(f"  ok: {what}", flush=True)


def wait_for(predicate, seconds, what, step=0.1):
    """The first true value of PREDICATE, polled every STEP seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise Failure(f"timed out after {seconds} s waiting for {what}")


def repeat_until(action, done, what, seconds=20, every=2.0):
    """ACTION(), done again every EVERY seconds until DONE() holds: the first true
    value of DONE, polled as by wait_for, within SECONDS in all."""
    deadline = time.monotonic() + seconds
    while True:
        action()
        try:
            return wait_for(done, min(every, max(deadline - time.monotonic(), 0.1)), what)
        except Failure:
            if time.monotonic() >= deadline:
                raise Failure(f"timed out after {seconds} s repeating the step until {what}") from None


# ---- processes --------------------------------------------------------------


def end_process(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def run_to_end(session, body, passed):
    """Runs BODY(); a Failure or a step that timed out is reported as "FAILED: ...".
    The session is stopped either way. The driver's exit status."""
    try:
        body()
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1
    finally:
        session.stop()
    print(passed, flush=True)
    return 0


@contextlib.contextmanager
def running(args, **popen):
    """A process that is killed when the block is left while it still runs."""
    proc = subprocess.Popen(args, **popen)
    try:
        yield proc
    finally:
        end_process(proc)


# ---- the Wine session -------------------------------------------------------


class WineSession:
    """A private Wine prefix (with its own HOME when one is given) whose
    wineserver and programs run on an Xvfb display of the session's own. stop()
    ends everything the session started; a session may be started again after."""

    def __init__(self, prefix, home=None):
        self.prefix = prefix
        self.home = home
        self.display = None
        self.xvfb = None
        self.wine_started = False
        self.processes = []  # ended by stop()
        if home:
            os.makedirs(home, exist_ok=True)

    def environ(self, **extra):
        """The environment of every program of the session, with EXTRA over it."""
        env = dict(os.environ)
        env.update(WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        if self.home:
            env["HOME"] = self.home
        env.pop("VELMO_REDUCE_MOTION", None)  # a test that wants it passes it in EXTRA
        if self.display:
            env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def run(self, args, timeout=120, check_status=True):
        """Runs ARGS to its end in the session's environment, output captured as text."""
        result = subprocess.run(args, env=self.environ(), stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout, text=True, errors="replace")
        if check_status and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
        return result

    def start_xvfb(self, first, last, glx=True, screen=SCREEN, extra=()):
        """Xvfb on the first free display from :FIRST to :LAST, once xdpyinfo reaches
        it; EXTRA are more of Xvfb's arguments."""
        for number in range(first, last + 1):
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            display = f":{number}"
            args = ["Xvfb", display, "-screen", "0", f"{screen[0]}x{screen[1]}x24", "-nolisten", "tcp"]
            if not glx:
                args += ["-extension", "GLX"]
            args += list(extra)
            proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and proc.poll() is None:
                if subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    self.display, self.xvfb = display, proc
                    print(f"Xvfb on {display}{'' if glx else ' without GLX'}", flush=True)
                    return
                time.sleep(0.1)
            end_process(proc)
        raise Failure(f"no free X display from :{first} to :{last}")

    def start_wine(self):
        """The prefix's wineserver and system processes, on the session's display
        (Wine's desktop process belongs to the display it started on)."""
        self.wine_started = True  # a start that fails half way is stopped too
        self.run([WINE_PREFIX, "start", self.prefix], timeout=300)

    def stop(self):
        for proc in self.processes:
            end_process(proc)
        self.processes.clear()
        if self.wine_started:
            subprocess.run([WINE_PREFIX, "stop", self.prefix], env=self.environ(),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.wine_started = False
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        self.xvfb = None
        self.display = None

    def xdotool(self, *args, timeout=None):
        return subprocess.run(["xdotool", *args], env=self.environ(), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def find_window(self, title):
        """The id of the first visible window named exactly TITLE, or None."""
        ids = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$").stdout.split()
        return ids[0] if ids else None

    def grab(self, x, y, w, h):
        """The W x H region at screen point (X, Y) as the display shows it now, as
        8-bit RGB bytes row by row (see colours())."""
        result = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                                 f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                                env=self.environ(), stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        if result.returncode != 0 or len(result.stdout) != w * h * 3:
            raise Failure(f"could not read the screen: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout

    def click_until(self, sx, sy, done, what, seconds=20, every=2.0):
        """A left click at screen point (SX, SY), made again every EVERY seconds until
        DONE() holds: a click that a busy frame lost is made once more. DONE must
        tell a click that took, so that one is never repeated."""
        self.move_pointer(sx, sy)
        return repeat_until(lambda: self.xdotool("click", "1"), done, what, seconds, every)

    def move_pointer(self, sx, sy):
        """The pointer to screen point (SX, SY), there once this returns. (xdotool's
        --sync waits for a motion, so it is left out where the pointer is already.)"""
        where = self.xdotool("getmouselocation", "--shell").stdout
        if f"X={sx}\n" in where and f"Y={sy}\n" in where:
            return
        self.xdotool("mousemove", "--sync", str(sx), str(sy))

    def screenshot(self, path, timeout=None):
        """The whole screen into the PNG file PATH."""
        result = subprocess.run(["import", "-display", self.display, "-window", "root", path],
                                env=self.environ(), stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, errors="replace", timeout=timeout)
        if result.returncode != 0:
            raise Failure(f"screenshot failed: {result.stderr.strip()}")
        return path


# ---- screenshots and pixels -------------------------------------------------


def region_rgb(path, x, y, w, h):
    """The W x H region at (X, Y) of an image file as 8-bit RGB bytes, row by row."""
    result = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                            stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0:
        raise Failure(f"convert could not read {path}: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def colours(rgb):
    """The (r, g, b) of every pixel of region_rgb's bytes."""
    return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]


def pixel(path, x, y):
    """The (r, g, b) of pixel (X, Y) of an image file."""
    return colours(region_rgb(path, x, y, 1, 1))[0]
