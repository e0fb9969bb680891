#!/usr/bin/env python3
"""The toolkit's window under Wine and Xvfb.

  ui_window.py --app ui_window_app.exe --work DIR

1. On an Xvfb display of its own (the first free one from :61), ui_window_app
   shows its 960x640 window: it must sit centred on the 1280x1024 screen, show
   the painted picture (background, red mark, green button), turn the mark blue
   on a click, and close itself on Tab then Enter, calling its exit hook once.
2. With Mesa made to look like a bare OpenGL 1.1 (no edge clamping, no
   non-power-of-two textures), the picture keeps its colours.
3. On an Xvfb display without GLX, run_native must return its error text (no
   pixel format) instead of starting.

Everything runs in the private Wine prefix DIR/prefix; Xvfb and the wineserver
are stopped at the end. Screenshots go to DIR/*.png.
"""

import argparse
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "scripts")
TITLE = "VELMO UI Test"
SCREEN = (1280, 1024)
WINDOW = (960, 640)
ORIGIN = ((SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2)  # +160+192


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print(f"  ok: {what}", flush=True)


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise Failure(f"timed out after {seconds} s waiting for {what}")


class Session:
    def __init__(self, work):
        self.work = work
        self.prefix = os.path.join(work, "prefix")
        self.display = None
        self.xvfb = None
        self.wine_started = False
        os.makedirs(work, exist_ok=True)

    def environ(self):
        env = dict(os.environ)
        env.update(WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def start(self, glx=True):
        for number in range(61, 81):
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            display = f":{number}"
            args = ["Xvfb", display, "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"]
            if not glx:
                args += ["-extension", "GLX"]
            proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and proc.poll() is None:
                if subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    self.display, self.xvfb = display, proc
                    print(f"Xvfb on {display}{'' if glx else ' without GLX'}", flush=True)
                    # Wine's desktop process belongs to the display it started on.
                    subprocess.run([os.path.join(SCRIPTS, "wine-prefix"), "start", self.prefix],
                                   env=self.environ(), stdin=subprocess.DEVNULL, timeout=300,
                                   check=True)
                    self.wine_started = True
                    return
                time.sleep(0.1)
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        raise Failure("no free X display from :61 to :80")

    def stop(self):
        if self.wine_started:
            subprocess.run([os.path.join(SCRIPTS, "wine-prefix"), "stop", self.prefix],
                           env=self.environ(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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

    def x(self, *args):
        return subprocess.run(list(args), env=self.environ(), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=30)

    def window_geometry(self):
        """(width, height, x, y) of the top-level window named TITLE, or None."""
        tree = self.x("xwininfo", "-root", "-tree").stdout
        for line in tree.splitlines():
            if f'"{TITLE}"' not in line:
                continue
            match = re.search(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$", line)
            if match:
                w, h, _, _, ax, ay = (int(v) for v in match.groups())
                if w > 1 and h > 1:
                    return (w, h, ax, ay)
        return None

    def window_id(self):
        tree = self.x("xwininfo", "-root", "-tree").stdout
        for line in tree.splitlines():
            if f'"{TITLE}"' in line and re.search(r"\b960x640\+", line):
                return line.split()[0]
        raise Failure("no window id")

    def pixel(self, name, x, y):
        """The (r, g, b) of screen pixel (x, y) in a new screenshot."""
        path = os.path.join(self.work, name + ".png")
        shot = self.x("import", "-display", self.display, "-window", "root", path)
        if shot.returncode != 0:
            raise Failure(f"screenshot failed: {shot.stderr.strip()}")
        text = self.x("convert", path, "-format",
                      f"%[fx:int(255*p{{{x},{y}}}.r+0.5)],%[fx:int(255*p{{{x},{y}}}.g+0.5)],"
                      f"%[fx:int(255*p{{{x},{y}}}.b+0.5)]", "info:").stdout.strip()
        return tuple(int(v) for v in text.split(","))


def near(a, b, tolerance=3):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def scenario_window(session, app):
    session.start(glx=True)
    proc = subprocess.Popen(["wine", app, "show"], env=session.environ(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        geometry = wait_for(session.window_geometry, 60, "the window")
        check(geometry[:2] == WINDOW, f"the window is {WINDOW[0]}x{WINDOW[1]} (got {geometry[:2]})")
        check(geometry[2:] == ORIGIN, f"the window is centred at +{ORIGIN[0]}+{ORIGIN[1]} (got {geometry[2:]})")
        ox, oy = geometry[2], geometry[3]
        background = (20, 40, 60)
        wait_for(lambda: near(session.pixel("frame", ox + 480, oy + 320), background), 20,
                 "the painted background")
        check(True, "the background is painted")
        check(near(session.pixel("frame", ox + 200, oy + 150), (255, 0, 0)), "the red mark is painted")
        check(near(session.pixel("frame", ox + 710, oy + 590), (0, 160, 0)), "the button is painted")
        # Inside the rounded corner (radius 12) the window's own clear colour shows.
        check(not near(session.pixel("frame", ox + 1, oy + 1), background), "the corner is left clear")

        session.x("xdotool", "mousemove", str(ox + 200), str(oy + 150), "click", "1")
        wait_for(lambda: near(session.pixel("clicked", ox + 200, oy + 150), (0, 0, 255)), 20,
                 "the mark to turn blue after a click")
        check(True, "a click reaches the widget under the pointer")
        session.x("xdotool", "mousemove", str(ox + 800), str(oy + 550))
        wait_for(lambda: near(session.pixel("hover", ox + 710, oy + 590), (0, 255, 0)), 20,
                 "the button's hover colour")
        check(True, "hovering repaints the button")
        # The window's icon reaches X.
        window_id = session.window_id()
        icon = session.x("xprop", "-id", window_id, "_NET_WM_ICON").stdout
        check("Icon (64 x 64)" in icon, "the 64x64 icon is set")

        # A drag on the top strip moves the window with the pointer.
        for step in (["mousemove", str(ox + 300), str(oy + 20)], ["mousedown", "1"],
                     ["mousemove", str(ox + 320), str(oy + 25)],
                     ["mousemove", str(ox + 360), str(oy + 45)],
                     ["mousemove", str(ox + 400), str(oy + 60)], ["mouseup", "1"]):
            session.x("xdotool", *step)
            time.sleep(0.4)
        moved = wait_for(lambda: (lambda g: g if g and g[2:] != (ox, oy) else None)(session.window_geometry()),
                         10, "the window to move")
        check(moved[2] > ox + 20 and moved[3] > oy + 10, f"dragging the strip moved the window (to {moved[2:]})")
        ox, oy = moved[2], moved[3]

        session.x("xdotool", "mousemove", str(ox + 480), str(oy + 320))
        time.sleep(0.3)
        session.x("xdotool", "key", "Tab")
        time.sleep(0.3)
        session.x("xdotool", "key", "Return")
        out, err = proc.communicate(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    print(out.strip(), flush=True)
    check(proc.returncode == 0, f"the app ends with status 0 (got {proc.returncode}; {err.strip()[-300:]})")
    check("exits=1" in out, "the exit hook ran exactly once")
    check("timed_out=0" in out, "Tab then Enter closed the window")
    check(session.window_geometry() is None, "the window is gone")
    session.stop()


def scenario_bare_gl(session, app):
    """Mesa made to look like a bare OpenGL 1.1: no edge clamping, no
    non-power-of-two textures. Shapes sample the atlas's white texel at uv (0, 0)
    and must keep their full colour."""
    session.start(glx=True)
    env = session.environ()
    env.update(MESA_GL_VERSION_OVERRIDE="1.1",
               MESA_EXTENSION_OVERRIDE="-GL_ARB_texture_non_power_of_two "
                                       "-GL_EXT_texture_edge_clamp -GL_SGIS_texture_edge_clamp")
    proc = subprocess.Popen(["wine", app, "show"], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        ox, oy = wait_for(session.window_geometry, 60, "the window")[2:]
        wait_for(lambda: near(session.pixel("gl11", ox + 480, oy + 320), (20, 40, 60)), 20,
                 "the painted background")
        check(near(session.pixel("gl11", ox + 200, oy + 150), (255, 0, 0)), "the red mark keeps its colour")
        check(near(session.pixel("gl11", ox + 710, oy + 590), (0, 160, 0)), "the button keeps its colour")
        session.x("xdotool", "mousemove", str(ox + 480), str(oy + 320), "click", "1")
        time.sleep(0.3)
        session.x("xdotool", "key", "Tab")
        time.sleep(0.3)
        session.x("xdotool", "key", "Return")
        out, _ = proc.communicate(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    check(proc.returncode == 0 and "exits=1" in out, "the window closed normally")
    session.stop()


def scenario_no_glx(session, app):
    session.start(glx=False)
    result = subprocess.run(["wine", app, "fail"], env=session.environ(), stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=120)
    print(result.stdout.strip(), flush=True)
    check(result.returncode == 0, f"run_native returned instead of starting (status {result.returncode})")
    check(result.stdout.startswith("error: no suitable OpenGL pixel format ("),
          "the error names the missing pixel format")
    check("quit_left=0" in result.stdout, "no quit message is left for the caller's message box")
    session.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", choices=["window", "bare-gl", "no-glx"])
    args = parser.parse_args()
    session = Session(os.path.abspath(args.work))
    try:
        if args.only in (None, "window"):
            print("window:", flush=True)
            scenario_window(session, args.app)
        if args.only in (None, "bare-gl"):
            print("bare OpenGL 1.1:", flush=True)
            scenario_bare_gl(session, args.app)
        if args.only in (None, "no-glx"):
            print("no GLX:", flush=True)
            scenario_no_glx(session, args.app)
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAILED: {e}", flush=True)
        return 1
    finally:
        session.stop()
    print("passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
