#!/usr/bin/env python3
"""The real velmo-installer.exe's window under Wine and Xvfb.

  window_test.py SCENARIO --build BUILD_DIR

Scenarios:
  still-frame    with VELMO_REDUCE_MOTION set and the pointer outside: the window
                 opens centred at 960x640 under its mode's title with the drawn
                 64x64 icon; within about a second and without input, the still
                 frame's surface, outline corner, title bar and card have the
                 expected colours, and then nothing is repainted; the close
                 button's hover fill has its colour, and the button closes the
                 window with exit status 0 (install and uninstall mode). Without
                 VELMO_REDUCE_MOTION the window keeps changing without input.
  start-failure  on a display without GLX: the message box "VELMO" shows the
                 start-failure text (the same in both modes) and the program exits
                 with 0 after OK

Works in BUILD/window/prefix (HOME BUILD/window/home) on its own Xvfb display (the
first free one from :71); screenshots go to BUILD/window-screens/.
"""

import argparse
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tools"))
from winharness import (Failure, WineSession, check, pixel, region_rgb, repeat_until,  # noqa: E402
                        run_to_end, wait_for)

ORIGIN = (160, 192)  # the centred 960x640 window's top-left corner on the screen
TOLERANCE = 4

# Window-point colours of the still frame (background image of time 0, stretched
# with linear filtering, with the painted fills composited over it).
STILL_FRAME = [
    ("surface bottom left", 40, 600, (64, 15, 26)),
    ("surface top right", 900, 100, (37, 10, 22)),
    ("surface below card", 480, 610, (42, 10, 19)),
    ("surface left", 60, 300, (58, 15, 22)),
    ("outside the rounded corner", 1, 1, (0, 0, 0)),
    ("title bar", 300, 30, (29, 9, 15)),
    ("title bar", 600, 12, (25, 9, 15)),
    ("card over its shadow", 740, 230, (24, 9, 15)),
    ("card over its shadow", 740, 300, (24, 9, 15)),
]
CLOSE_HOVER = ("close button hovered", 920, 8, (201, 137, 79))
PARKED = (40, 40)  # a screen point outside the window, for the pointer
CARD_SECONDS = 1.5  # from the window's appearing until its card has faded in
# Wine takes about 2 s to end the program after a click on a closing button: the
# click is made again only when it has had well over that.
CLOSE_SECONDS = 8.0
MIN_AT_REST = ("minimise button at rest", 878, 8, (26, 8, 16))

FAILURE_TEXT = ("The installer couldn't start: ", "\\n\\nIf this is a virtual machine, turn on 3D "
                "acceleration in its display settings.")


class Env(WineSession):
    def __init__(self, build):
        self.build = os.path.abspath(build)
        super().__init__(os.path.join(self.build, "window", "prefix"), os.path.join(self.build, "window", "home"))
        self.screens = os.path.join(self.build, "window-screens")
        self.exe = os.path.join(self.build, "velmo-installer.exe")
        os.makedirs(self.screens, exist_ok=True)

    def start(self, glx):
        self.start_xvfb(71, 79, glx)
        self.start_wine()

    def start_installer(self, args, log_path, **extra):
        log = open(log_path, "w")
        proc = subprocess.Popen(["wine", self.exe, *args], env=self.environ(**extra), stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(proc)
        return proc

    def geometry(self, window):
        text = subprocess.run(["xwininfo", "-id", window], env=self.environ(), capture_output=True,
                              text=True).stdout
        value = lambda label: int(re.search(rf"{label}:\s+(-?\d+)", text).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))

    def screenshot(self, name):
        return super().screenshot(os.path.join(self.screens, name + ".png"))


def wrong_colours(path, samples):
    """What of SAMPLES the screenshot PATH does not show: one line each."""
    wrong = []
    for what, x, y, expected in samples:
        actual = pixel(path, ORIGIN[0] + x, ORIGIN[1] + y)
        if any(abs(a - e) > TOLERANCE for a, e in zip(actual, expected)):
            wrong.append(f"{what} at ({x}, {y}) is {actual}, expected {expected} ± {TOLERANCE}")
    return wrong


def wait_colours(env, name, samples, deadline):
    """Screenshots NAME until one shows every one of SAMPLES, before the time.monotonic()
    DEADLINE: its path. Past it, the last one's differences fail the check."""
    while True:
        shot = env.screenshot(name)
        wrong = wrong_colours(shot, samples)
        if not wrong:
            for what, x, y, expected in samples:
                check(True, f"{what} at ({x}, {y}) is {expected} ± {TOLERANCE}")
            return shot
        if time.monotonic() >= deadline:
            raise Failure("; ".join(wrong))
        time.sleep(0.05)


def icon_pixels(env, window):
    text = subprocess.run(["xprop", "-notype", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                          env=env.environ(), capture_output=True, text=True).stdout
    numbers = [int(n) for n in re.findall(r"\d+", text.split("=", 1)[-1])]
    if len(numbers) < 2:
        return None, {}
    width, height = numbers[0], numbers[1]
    argb = numbers[2:2 + width * height]
    at = lambda x, y: ((argb[y * width + x] >> 16) & 255, (argb[y * width + x] >> 8) & 255,
                       argb[y * width + x] & 255, argb[y * width + x] >> 24)
    return (width, height), at


def check_icon(env, window):
    size, at = icon_pixels(env, window)
    check(size == (64, 64), f"the window's icon is 64x64: {size}")
    expected = {(0, 0): (0, 0, 0, 0), (3, 3): (0, 0, 0, 0), (4, 4): (150, 32, 64, 255),
                (0, 32): (139, 29, 59, 255), (20, 20): (135, 28, 57, 255), (50, 50): (106, 21, 45, 255),
                (32, 32): (255, 255, 255, 255), (28, 32): (255, 255, 255, 255), (63, 63): (0, 0, 0, 0)}
    for (x, y), colour in expected.items():
        check(at(x, y) == colour, f"icon pixel ({x}, {y}) is {at(x, y)}")


def same_region(a, b, box):
    return region_rgb(a, *box) == region_rgb(b, *box)


WINDOW_BOX = (ORIGIN[0], ORIGIN[1], 960, 640)


def at_rest(env, name):
    """Two screenshots NAME taken 0.1 s apart: the second one's path when the window
    looks the same in both, else None."""
    first = env.screenshot(name + "-before")
    time.sleep(0.1)
    second = env.screenshot(name)
    return second if same_region(first, second, WINDOW_BOX) else None


def wait_exit(proc, seconds, what):
    try:
        status = proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        raise Failure(f"{what}: still running after {seconds} s")
    check(status == 0, f"{what}: exit status {status}")


# ---- scenarios --------------------------------------------------------------


def still_frame(env):
    env.start(glx=True)
    for args, title, tag in (([], "VELMO Installer", "install"), (["--uninstall"], "VELMO Uninstall", "uninstall")):
        print(f"{tag} mode", flush=True)
        # No input at all: the pointer waits outside the window.
        env.move_pointer(*PARKED)
        proc = env.start_installer(args, os.path.join(env.screens, f"still-{tag}.log"), VELMO_REDUCE_MOTION="1")
        window = wait_for(lambda: env.find_window(title), 60, f"the window {title!r}")
        # The card fades in by itself, within about a second.
        shot = wait_colours(env, f"still-{tag}", STILL_FRAME + [MIN_AT_REST], time.monotonic() + CARD_SECONDS)
        check(env.geometry(window) == (ORIGIN[0], ORIGIN[1], 960, 640),
              f"window {title!r} is 960x640 at +{ORIGIN[0]}+{ORIGIN[1]}: {env.geometry(window)}")
        check_icon(env, window)
        shot = wait_for(lambda: at_rest(env, f"still-{tag}"), 10, "the card to come to rest")
        time.sleep(1.0)
        check(same_region(shot, env.screenshot(f"still-{tag}-later"), WINDOW_BOX),
              "without input the still frame stays as it is")

        close = (ORIGIN[0] + CLOSE_HOVER[1], ORIGIN[1] + CLOSE_HOVER[2])
        env.move_pointer(*close)
        wait_colours(env, f"still-{tag}-close-hover", [CLOSE_HOVER], time.monotonic() + 10)
        env.click_until(*close, lambda: proc.poll() is not None, f"the {tag} window to close",
                        every=CLOSE_SECONDS)
        wait_exit(proc, 20, f"closed by the title bar's close button ({tag} mode)")

    print("animated", flush=True)
    proc = env.start_installer([], os.path.join(env.screens, "animated.log"))
    wait_for(lambda: env.find_window("VELMO Installer"), 60, "the animated window")
    first = env.screenshot("animated-1")
    wait_for(lambda: not same_region(first, env.screenshot("animated-2"), WINDOW_BOX), 10,
             "the animated window to change")
    check(True, "with animation on the window changes without input")
    env.click_until(ORIGIN[0] + CLOSE_HOVER[1], ORIGIN[1] + CLOSE_HOVER[2], lambda: proc.poll() is not None,
                    "the animated window to close", every=CLOSE_SECONDS)
    wait_exit(proc, 20, "animated window closed")


def start_failure(env):
    env.start(glx=False)
    for args, tag in (([], "install"), (["--uninstall"], "uninstall")):
        print(f"{tag} mode", flush=True)
        log = os.path.join(env.screens, f"failure-{tag}.log")
        proc = env.start_installer(args, log, WINEDEBUG="trace+msgbox")
        box = wait_for(lambda: env.find_window("VELMO"), 60, "the message box 'VELMO'")
        env.screenshot(f"failure-{tag}")
        text = wait_for(lambda: re.search(r'MSGBOX_OnInit L"(.*)"', open(log, errors="replace").read()), 10,
                        "the message box's text in the trace")
        shown = text.group(1)
        check(shown.startswith(FAILURE_TEXT[0]) and shown.endswith(FAILURE_TEXT[1])
              and len(shown) > len(FAILURE_TEXT[0]) + len(FAILURE_TEXT[1]),
              f"the box says: {shown}")
        check(proc.poll() is None, "the box stays until it is answered")
        x, y, w, h = env.geometry(box)
        env.move_pointer(x + 20, y + 20)
        env.xdotool("click", "1")  # gives the box the keyboard; Return is made again until it has it
        repeat_until(lambda: env.xdotool("key", "Return"), lambda: proc.poll() is not None,
                     f"the box to close on Return ({tag} mode)", every=CLOSE_SECONDS)
        wait_exit(proc, 20, f"after OK ({tag} mode)")


SCENARIOS = {"still-frame": still_frame, "start-failure": start_failure}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--build", required=True)
    options = parser.parse_args()
    env = Env(options.build)
    return run_to_end(env, lambda: SCENARIOS[options.scenario](env), "PASSED")


if __name__ == "__main__":
    sys.exit(main())
