#!/usr/bin/env python3
"""The toolkit's window under Wine and Xvfb.

  ui_window.py --app ui_window_app.exe --work DIR

1. On an Xvfb display of its own (the first free one from :61), ui_window_app
   shows its 960x640 window: it must sit centred on the 1280x1024 screen, show
   the painted picture (background, red mark, green button), turn the mark blue
   on a click, and close itself on Tab then Enter, calling its exit hook once.
2. Enter and Space held down on a focused widget click it once each: their
   auto-repeats activate nothing.
3. With a work area 40 pixels short of the screen (as a taskbar leaves it), the
   window still sits centred on the whole screen.
4. With Mesa made to look like a bare OpenGL 1.1 (no edge clamping, no
   non-power-of-two textures), the picture keeps its colours.
5. On an Xvfb display without GLX, run_native must return its error text (no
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
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tools"))
from winharness import SCREEN, Failure, WineSession, check, pixel, run_to_end, running, wait_for  # noqa: E402

TITLE = "VELMO UI Test"
WINDOW = (960, 640)
ORIGIN = ((SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2)  # +160+192


class Session(WineSession):
    def __init__(self, work):
        super().__init__(os.path.join(work, "prefix"))
        self.work = work
        os.makedirs(work, exist_ok=True)

    def start(self, glx=True):
        self.start_xvfb(61, 80, glx)
        self.start_wine()

    def x(self, *args):
        return self.run(list(args), timeout=30, check_status=False)

    def window_geometry(self):
        """(width, height, x, y) of the mapped top-level window named TITLE, or None.
        Wine creates the X window before it is placed and shown, so an unmapped
        one doesn't count yet."""
        window_id = self.find_window(TITLE)
        if window_id is None:
            return None
        info = self.x("xwininfo", "-id", window_id).stdout
        if "IsViewable" not in info:
            return None
        fields = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", info, re.M))
        if len(fields) < 4:
            return None
        w, h = int(fields["Width"]), int(fields["Height"])
        if w <= 1 or h <= 1:
            return None
        return (w, h, int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]))

    def window_listed(self):
        """Whether any window named TITLE exists, mapped or not."""
        return any(f'"{TITLE}"' in line for line in self.x("xwininfo", "-root", "-tree").stdout.splitlines())

    def window_id(self):
        tree = self.x("xwininfo", "-root", "-tree").stdout
        for line in tree.splitlines():
            if f'"{TITLE}"' in line and re.search(r"\b960x640\+", line):
                return line.split()[0]
        raise Failure("no window id")

    def pixel(self, name, x, y):
        """The (r, g, b) of screen pixel (x, y) in a new screenshot."""
        return pixel(self.screenshot(os.path.join(self.work, name + ".png"), timeout=30), x, y)

    def show(self, app, env=None):
        """APP (ui_window_app) showing its window; killed when the block is left."""
        return running(["wine", app, "show"], env=env or self.environ(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def close_by_keyboard(self, proc, ox, oy, click):
        """Tab then Enter with the pointer over the middle of the window at (OX, OY)
        (clicked there first when CLICK): the app's (out, err) once it ended."""
        self.x("xdotool", "mousemove", str(ox + 480), str(oy + 320), *(["click", "1"] if click else []))
        time.sleep(0.3)
        self.x("xdotool", "key", "Tab")
        time.sleep(0.3)
        self.x("xdotool", "key", "Return")
        return proc.communicate(timeout=30)


def near(a, b, tolerance=3):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def scenario_window(session, app):
    session.start(glx=True)
    with session.show(app) as proc:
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
        out, err = session.close_by_keyboard(proc, ox, oy, click=False)
    print(out.strip(), flush=True)
    check(proc.returncode == 0, f"the app ends with status 0 (got {proc.returncode}; {err.strip()[-300:]})")
    check("exits=1" in out, "the exit hook ran exactly once")
    check("timed_out=0" in out, "Tab then Enter closed the window")
    check(not session.window_listed(), "the window is gone")
    session.stop()


def scenario_held_key(session, app):
    """Enter, then Space, held down on the focused mark: the key's auto-repeats
    activate nothing, so the mark is clicked once per key."""
    session.start(glx=True)
    with session.show(app) as proc:
        ox, oy = wait_for(session.window_geometry, 60, "the window")[2:]
        # A click on an empty spot gives the window the keyboard; Tab, Tab focuses
        # the mark (after the close button).
        session.x("xdotool", "mousemove", str(ox + 480), str(oy + 320), "click", "1")
        time.sleep(0.3)
        session.x("xdotool", "key", "Tab", "Tab")
        time.sleep(0.3)
        for key in ("Return", "space"):
            session.x("xdotool", "keydown", key)
            time.sleep(1.5)  # the X server repeats a held key after 660 ms, 25 times a second
            session.x("xdotool", "keyup", key)
            time.sleep(0.3)
        # Tab, Tab: past the strip to the close button.
        session.x("xdotool", "key", "Tab", "Tab", "Return")
        out, err = proc.communicate(timeout=30)
    print(out.strip(), flush=True)
    check(proc.returncode == 0 and "exits=1" in out, f"the window closed normally ({err.strip()[-300:]})")
    check("mark_clicks=2" in out, "each held key clicked the mark once")
    session.stop()


def scenario_taskbar(session, app):
    """A work area 40 pixels short of the screen's bottom, as a taskbar leaves it:
    the window is still centred on the whole monitor."""
    # Wine takes the work area from the root window's _NET_WORKAREA. Xvfb must
    # keep it when xprop, its only client yet, disconnects: no reset then.
    session.start_xvfb(61, 80, True, extra=["-noreset"])
    session.x("xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
              f"0, 0, {SCREEN[0]}, {SCREEN[1] - 40}")
    session.start_wine()
    with session.show(app) as proc:
        geometry = wait_for(session.window_geometry, 60, "the window")
        check(geometry[2:] == ORIGIN,
              f"with a taskbar the window is still centred at +{ORIGIN[0]}+{ORIGIN[1]} (got {geometry[2:]})")
        out, _ = session.close_by_keyboard(proc, geometry[2], geometry[3], click=True)
    check(proc.returncode == 0 and "exits=1" in out, "the window closed normally")
    session.stop()


def scenario_bare_gl(session, app):
    """Mesa made to look like a bare OpenGL 1.1: no edge clamping, no
    non-power-of-two textures. Shapes sample the atlas's white texel at uv (0, 0)
    and must keep their full colour."""
    session.start(glx=True)
    env = session.environ(MESA_GL_VERSION_OVERRIDE="1.1",
                          MESA_EXTENSION_OVERRIDE="-GL_ARB_texture_non_power_of_two "
                                                  "-GL_EXT_texture_edge_clamp -GL_SGIS_texture_edge_clamp")
    with session.show(app, env) as proc:
        ox, oy = wait_for(session.window_geometry, 60, "the window")[2:]
        wait_for(lambda: near(session.pixel("gl11", ox + 480, oy + 320), (20, 40, 60)), 20,
                 "the painted background")
        check(near(session.pixel("gl11", ox + 200, oy + 150), (255, 0, 0)), "the red mark keeps its colour")
        check(near(session.pixel("gl11", ox + 710, oy + 590), (0, 160, 0)), "the button keeps its colour")
        out, _ = session.close_by_keyboard(proc, ox, oy, click=True)
    check(proc.returncode == 0 and "exits=1" in out, "the window closed normally")
    session.stop()


def scenario_no_glx(session, app):
    session.start(glx=False)
    result = session.run(["wine", app, "fail"], timeout=120, check_status=False)
    print(result.stdout.strip(), flush=True)
    check(result.returncode == 0, f"run_native returned instead of starting (status {result.returncode})")
    check(result.stdout.startswith("error: no suitable OpenGL pixel format ("),
          "the error names the missing pixel format")
    check("quit_left=0" in result.stdout, "no quit message is left for the caller's message box")
    session.stop()


SCENARIOS = [("window", "window", scenario_window), ("held-key", "held key", scenario_held_key),
             ("taskbar", "taskbar", scenario_taskbar), ("bare-gl", "bare OpenGL 1.1", scenario_bare_gl),
             ("no-glx", "no GLX", scenario_no_glx)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", choices=[name for name, _, _ in SCENARIOS])
    args = parser.parse_args()
    session = Session(os.path.abspath(args.work))

    def scenarios():
        for name, title, scenario in SCENARIOS:
            if args.only in (None, name):
                print(f"{title}:", flush=True)
                scenario(session, args.app)

    return run_to_end(session, scenarios, "passed")


if __name__ == "__main__":
    sys.exit(main())
