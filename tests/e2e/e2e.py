#!/usr/bin/env python3
"""End-to-end tests of the real velmo-installer.exe under Wine and Xvfb.

  e2e.py SCENARIO --build BUILD_DIR [--port PORT]

Scenarios:
  install    install with the desktop shortcut on: files, uninstall entry, links,
             settings.json; the progress page reaches "Installed"; "Launch VELMO"
             starts the launcher in the install folder and closes the window; the
             installed uninstall.exe (launcher data toggle on) removes everything and
             deletes itself and its folder after "Close"
  failed     a served 404 for kovrun.exe with the desktop shortcut off: the error
             page shows the sentence; "Try again" shows the form with the same
             folder and toggle; the next install lands there without a desktop link
  folder     "Change..." opens the folder dialog once (a second click opens no
             second one); Escape or Cancel leaves the folder shown unchanged and a
             new dialog may open; a folder picked in the dialog gets "Velmo"
             appended and the install goes there
  closed     the window closed during a run (the launcher's download stalled half
             way): the process ends with status 0, no crash dialog, no output
  still      with VELMO_REDUCE_MOTION set and no input but one click on "Install":
             the form's card shows within about a second, and the install reaches
             the "Installed" page by itself
  demo       for scripts/demo: with --use-display the installer opens on $DISPLAY
             for the user; otherwise it is clicked through an install and a launch

Sections: environment, X and Wine, the window, checks, scenarios, main.

Every scenario works in the build tree's own Wine prefix BUILD/e2e/prefix (HOME is
BUILD/e2e/home), on its own Xvfb display (the first free one from :81), with the
loopback test server of the Windows tests (its folder BUILD/test-server/vels gets
the payload). Screenshots of every page go to BUILD/e2e-screens/SCENARIO-*.png.
Pages are told apart by where their card's header badge stands once the card has
slid in; clicks on the window are made again until their effect shows.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TOOLS_SRC = os.path.join(SOURCE, "tests", "tools")
sys.path.insert(0, TOOLS_SRC)
from winharness import Failure, WineSession, check, colours, region_rgb, wait_for  # noqa: E402

SCREEN_W, SCREEN_H = 1280, 1024
WINDOW_W, WINDOW_H = 960, 640
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmo"
INSTALL_TITLE = "VELMO Installer"
UNINSTALL_TITLE = "VELMO Uninstall"
WARNING = (0xE8, 0xA0, 0x5A)  # the error message's colour, #E8A05A


# ---- environment ------------------------------------------------------------


class Env(WineSession):
    def __init__(self, build, scenario, root=None, server=None, screens=None):
        self.build = os.path.abspath(build)
        self.scenario = scenario
        self.root = os.path.abspath(root or os.path.join(self.build, "e2e"))
        super().__init__(os.path.join(self.root, "prefix"), os.path.join(self.root, "home"))
        self.screens = os.path.abspath(screens or os.path.join(self.build, "e2e-screens"))
        self.server = os.path.abspath(server or os.path.join(self.build, "test-server"))
        self.vels = os.path.join(self.server, "vels")
        self.installer = os.path.join(self.build, "velmo-installer.exe")
        self.tools = os.path.join(self.build, "tools")
        os.makedirs(self.screens, exist_ok=True)

    # Paths inside the prefix.
    def user_dir(self):
        users = os.path.join(self.prefix, "drive_c", "users")
        names = [n for n in os.listdir(users) if n != "Public"]
        if len(names) != 1:
            raise Failure(f"expected one user folder in {users}, found {names}")
        return os.path.join(users, names[0])

    def windows_user_dir(self):
        return "C:\\users\\" + os.path.basename(self.user_dir())

    def install_dir(self):
        return os.path.join(self.user_dir(), "AppData", "Local", "Programs", "Velmo")

    def windows_install_dir(self):
        return self.windows_user_dir() + r"\AppData\Local\Programs\Velmo"

    def launcher_data(self):
        return os.path.join(self.user_dir(), "AppData", "Roaming", "kovrun")

    def start_menu_link(self):
        return os.path.join(self.user_dir(), "AppData", "Roaming", "Microsoft", "Windows",
                            "Start Menu", "Programs", "Velmo.lnk")

    def desktop_link(self):
        return os.path.join(self.user_dir(), "Desktop", "Velmo.lnk")


# ---- X and Wine -------------------------------------------------------------


def windows_path(linux_path):
    return "Z:" + os.path.abspath(linux_path).replace("/", "\\")


def start_wine(env):
    """The prefix's wineserver, and the prefix made ready for the installer."""
    env.start_wine()
    # Shell folders live inside the prefix, not in the home folder.
    user = env.user_dir()
    for name in ("Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Templates"):
        path = os.path.join(user, name)
        if os.path.islink(path):
            os.unlink(path)
            os.makedirs(path, exist_ok=True)
    # Wine has no tar: ours goes where Windows keeps its own.
    shutil.copyfile(os.path.join(env.tools, "tar.exe"),
                    os.path.join(env.prefix, "drive_c", "windows", "system32", "tar.exe"))
    # Trust the test server's CA in this prefix (once per CA).
    ca = os.path.join(env.server, "ca.pem")
    marker = os.path.join(env.prefix, ".velmo-e2e-ca")
    with open(ca, "rb") as f:
        fingerprint = f.read()
    if not os.path.exists(marker) or open(marker, "rb").read() != fingerprint:
        env.run(["wine", os.path.join(env.tools, "trust_ca.exe"), windows_path(ca)])
        with open(marker, "wb") as f:
            f.write(fingerprint)


def reg_query(env, key):
    """The values under KEY as a dict, or None when the key does not exist."""
    result = env.run(["wine", "reg", "query", key], check_status=False)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        match = re.match(r"\s+(\S+)\s+(REG_\w+)\s*(.*)$", line)
        if match:
            values[match.group(1)] = match.group(3).strip()
    return values


def clean_state(env):
    env.run(["wine", "reg", "delete", UNINSTALL_KEY, "/f"], check_status=False)
    programs = os.path.dirname(env.install_dir())
    for path in (env.install_dir(), os.path.join(programs, "Games"), env.launcher_data()):
        shutil.rmtree(path, ignore_errors=True)
    for link in (env.start_menu_link(), env.desktop_link()):
        if os.path.exists(link):
            os.remove(link)


def write_payload(env):
    launcher = os.path.join(env.tools, "test_launcher.exe")
    subprocess.run([sys.executable, os.path.join(TOOLS_SRC, "demo_payload.py"), "--out", env.vels,
                    "--launcher", launcher], check=True)


# ---- the window -------------------------------------------------------------


class Page:
    """One page of the window, known by its card's half height (window points)."""

    def __init__(self, name, half_height):
        self.name = name
        self.top = MY - half_height     # the card's top once it has slid in
        self.t = self.top + 94          # content top
        self.b = MY + half_height - 70  # the top of the button row


# Positions inside the 960x640 window: the card is 640 wide, centred, and its
# height depends on the page.
CARD_X0, CARD_X1 = 160, 800
L, R = CARD_X0 + 34, CARD_X1 - 34
MY = (40 + 640) // 2

INSTALL_FORM = Page("install form", 186)
INSTALLING = Page("Installing", 131)
INSTALLED = Page("Installed", 134)
UNINSTALL_FORM = Page("uninstall form", 174)
UNINSTALLING = Page("Uninstalling", 131)
UNINSTALLED = Page("Uninstalled", 134)
ERROR = Page("error", 156)

# The header badge of every page: a crimson square from 30 to 70 points below the
# card's top; its middle column, clear of the plus, runs from this colour at its
# top row to that at its bottom row.
BADGE_X = CARD_X0 + 54
BADGE_TOP, BADGE_BOTTOM = (139, 30, 59), (109, 22, 47)

# A toggle at rest, seen at its track's left end and at its right knob place.
TOGGLE_LOOKS = {"on": ((155, 34, 66), (255, 255, 255)), "off": ((170, 143, 150), (58, 32, 41))}


# Wine takes about 2 s to take the window down after a click on a closing button:
# the click is made again only when it has had well over that.
CLOSE_SECONDS = 8.0


def near(colour, expected, tolerance):
    return all(abs(a - e) <= tolerance for a, e in zip(colour, expected))


def badge_in_place(column):
    """Whether a badge column read by Window.badge_column begins and ends on exactly
    its card's rows, in its full colours (while the card fades in, the badge is
    lower and paler)."""
    return (column[0][0] < 70 and near(column[1], BADGE_TOP, 4) and near(column[40], BADGE_BOTTOM, 4)
            and column[41][0] < 70)


class Window:
    """One run of the installer's window; coordinates are window points (96 DPI).
    It is ready once its first PAGE shows, at the latest PAGE_SECONDS after the
    window appeared."""

    def __init__(self, env, exe, title, name, page, page_seconds=30, **extra):
        self.env, self.title, self.name = env, title, name
        self.log = open(os.path.join(env.root, f"{env.scenario}-{name}.log"), "w")
        self.proc = subprocess.Popen(["wine", exe], env=env.environ(**extra), stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        env.processes.append(self.proc)
        self.id = wait_for(lambda: self.find(), 30, f"the window '{title}'")
        appeared = time.monotonic()
        self.x, self.y, self.w, self.h = self.geometry(self.id)
        print(f"window '{title}' at +{self.x}+{self.y}, {self.w}x{self.h}", flush=True)
        check((self.w, self.h) == (WINDOW_W, WINDOW_H), f"the window is {WINDOW_W}x{WINDOW_H}")
        check((self.x, self.y) == ((SCREEN_W - WINDOW_W) // 2, (SCREEN_H - WINDOW_H) // 2),
              "the window is centred on the screen")
        self.wait_page(page, appeared + page_seconds - time.monotonic())

    def xdotool(self, *args):
        return self.env.xdotool(*args)

    def find(self, title=None):
        return self.env.find_window(title or self.title)

    def geometry(self, window_id):
        """(x, y, width, height) of the window WINDOW_ID on the screen."""
        text = self.xdotool("getwindowgeometry", "--shell", window_id).stdout
        fields = dict(line.split("=", 1) for line in text.split() if "=" in line)
        return tuple(int(fields[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def badge_column(self, page):
        """The colours of the badge's column where PAGE's card has it, with a row
        above and below."""
        return colours(self.env.grab(self.x + BADGE_X, self.y + page.top + 29, 1, 42))

    def shows(self, page):
        """Whether PAGE shows with its card slid in."""
        return badge_in_place(self.badge_column(page))

    def at_rest(self, page):
        """Whether PAGE shows and its card has stopped: the badge's column is the same
        in two reads 0.1 s apart (frames come every 33 ms while the card moves, and
        the last hundredth of a point of its slide still shifts the page's text)."""
        first = self.badge_column(page)
        if not badge_in_place(first):
            return False
        time.sleep(0.1)
        return self.badge_column(page) == first

    def wait_page(self, page, seconds=30):
        wait_for(lambda: self.at_rest(page), max(seconds, 0.1), f"the {page.name} page")
        check(True, f"the {page.name} page shows")

    def leave(self, form, what):
        """FORM's right-most button clicked until the form goes."""
        self.click(*right_button(form), lambda: not self.shows(form), what)

    def gone(self):
        return self.proc.poll() is not None or self.find() is None

    def click(self, x, y, until, what, seconds=20, every=2.0):
        """A left click at window point (X, Y), made again every EVERY seconds until
        UNTIL() holds."""
        self.env.click_until(round(self.x + x), round(self.y + y), until, what, seconds, every)

    def click_once(self, x, y):
        """One left click at window point (X, Y), whatever comes of it."""
        self.env.move_pointer(round(self.x + x), round(self.y + y))
        self.xdotool("click", "1")

    def click_screen(self, sx, sy, before, after):
        """A left click at screen point (SX, SY), BEFORE seconds after the pointer got
        there (for the folder dialog, a window of Wine's)."""
        self.env.move_pointer(sx, sy)
        time.sleep(before)
        self.xdotool("click", "1")
        time.sleep(after)

    def toggle(self, point):
        """The state of the toggle clicked at POINT (see desk_toggle): "on" or "off"
        at rest, None while its knob moves."""
        x, y = round(self.x + point[0]), round(self.y + point[1])
        row = colours(self.env.grab(x - 20, y, 30, 1))
        for state, (left, right) in TOGGLE_LOOKS.items():
            if near(row[0], left, 4) and near(row[-1], right, 4):
                return state
        return None

    def switch(self, point, state, name):
        """The toggle at POINT clicked until it rests at STATE."""
        self.click(*point, lambda: self.toggle(point) == state, f"the {name} toggle {state}")

    def close_by(self, point, name):
        """The button at POINT clicked until the window goes, then its process checked."""
        self.click(*point, self.gone, f"the window to close on {name}", every=CLOSE_SECONDS)
        self.wait_closed()

    def shot(self, page):
        path = self.env.screenshot(os.path.join(self.env.screens, f"{self.env.scenario}-{page}.png"))
        print(f"  screenshot {path}", flush=True)
        return path

    def wait_closed(self, seconds=15):
        try:
            status = self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"the window '{self.title}' did not close")
        check(status == 0, f"the {self.name} process ended with status 0")
        check(self.find() is None, f"the window '{self.title}' is gone")


def right_button(page):
    """A point inside the right-most button of a page (every such button ends at R)."""
    return R - 30, page.b + 20


def change_button():
    return R - 52, INSTALL_FORM.t + 118


def desk_toggle():
    return L + 23, INSTALL_FORM.t + 162 + 13


def data_toggle():
    # Below a one-line description (proportional 14.5, about 17 points high).
    return L + 23, UNINSTALL_FORM.t + 40 + 17 + 26 + 13


def try_again_button():
    # 10 points left of a "Close" button of the minimum width 96.
    return R - 96 - 10 - 30, ERROR.b + 20


def title_close_button():
    return WINDOW_W - 23, 20


# ---- checks -----------------------------------------------------------------


def pixels(path, x, y, w, h):
    """The (r, g, b) colours of a region of a screenshot, row by row."""
    return colours(region_rgb(path, x, y, w, h))


def region_of_window(window, x0, y0, x1, y1):
    return window.x + int(x0), window.y + int(y0), int(x1 - x0), int(y1 - y0)


def check_installed_files(env, desktop):
    install = env.install_dir()
    served = os.path.getsize(os.path.join(env.vels, "kovrun.exe"))
    check(os.path.getsize(os.path.join(install, "kovrun.exe")) == served, "kovrun.exe arrived whole")
    check(not os.path.exists(os.path.join(install, "kovrun.exe.part")), "no kovrun.exe.part is left")
    with open(os.path.join(install, "version.txt"), "rb") as f:
        check(f.read().strip() == b"1.0.1", "version.txt holds the served version")
    check(os.path.getsize(os.path.join(install, "uninstall.exe")) == os.path.getsize(env.installer),
          "uninstall.exe is a copy of the installer")
    values = reg_query(env, UNINSTALL_KEY)
    check(values is not None, "the uninstall entry exists")
    for name in ("DisplayName", "DisplayVersion", "Publisher", "InstallLocation", "DisplayIcon",
                 "UninstallString", "EstimatedSize", "NoModify", "NoRepair"):
        check(name in values, f"the uninstall entry has {name}")
    check(values["DisplayName"] == "Velmo" and values["Publisher"] == "Velmo", "DisplayName and Publisher")
    check(values["InstallLocation"].lower() == env.windows_install_dir().lower(),
          f"InstallLocation is {env.windows_install_dir()}")
    check(os.path.isfile(env.start_menu_link()), "the Start menu link exists")
    check(os.path.isfile(env.desktop_link()) == desktop,
          "the desktop link exists" if desktop else "there is no desktop link")
    data = env.launcher_data()
    check(os.path.isfile(os.path.join(data, "minecraft", "versions", "26.3", "26.3.jar")),
          "the Minecraft files are unpacked")
    check(os.path.isfile(os.path.join(data, "versions", "velmo-1.0.1", ".installed")),
          "the game package is unpacked")
    import json
    with open(os.path.join(data, "settings.json"), encoding="utf-8") as f:
        settings = json.load(f)
    check(settings.get("selected") == "velmo-1.0.1", 'settings.json selects "velmo-1.0.1"')
    check(str(settings.get("minecraft_dir", "")).lower().endswith(r"\appdata\roaming\kovrun\minecraft"),
          "settings.json names the Minecraft folder")


def install_finished(env):
    settings = os.path.join(env.launcher_data(), "settings.json")
    return os.path.isfile(settings) and os.path.getsize(settings) > 0


def install_and_launch(env, seconds):
    """An install with the form as it opens (desktop link on), checked once its
    page says so, then "Launch VELMO": the path of the launcher's marker file."""
    window = Window(env, env.installer, INSTALL_TITLE, "installer", INSTALL_FORM)
    window.shot("1-install-form")
    window.leave(INSTALL_FORM, "the install to start")
    wait_for(lambda: window.shows(INSTALLING) or window.shows(INSTALLED), 30, "the progress page")
    window.shot("2-installing")
    wait_for(lambda: install_finished(env), seconds, "the install to write settings.json")
    window.wait_page(INSTALLED)
    window.shot("3-installed")
    check_installed_files(env, desktop=True)
    window.close_by(right_button(INSTALLED), '"Launch VELMO"')
    return os.path.join(env.install_dir(), "velmo-launched.txt")


def dialog_windows(window):
    """The X windows of the folder dialog, shown or not."""
    return window.xdotool("search", "--name", "^Select Folder$").stdout.split()


def open_folder_dialog(window):
    """Change... clicked and the folder dialog shown: its (x, y, width, height).
    The click is made again only while the dialog has no window at all."""
    window.click(*change_button(), lambda: dialog_windows(window), "the folder dialog's window", every=5.0)
    dialog = wait_for(lambda: window.find("Select Folder"), 20, "the folder dialog to show")
    time.sleep(1.0)  # Wine's dialog fills its lists after it shows
    dx, dy, dw, dh = window.geometry(dialog)
    print(f"  folder dialog at +{dx}+{dy}, {dw}x{dh}", flush=True)
    return dx, dy, dw, dh


def wait_dialog_gone(window, how):
    """Until the dialog's window is destroyed, not only hidden: a click on the
    installer's window while Wine takes the dialog down can leave the dialog
    hidden for good, its answer never sent."""
    wait_for(lambda: not dialog_windows(window), 15, f"the dialog to close on {how}")


# ---- scenarios --------------------------------------------------------------


def scenario_install(env):
    write_payload(env)
    marker = install_and_launch(env, 60)
    wait_for(lambda: os.path.isfile(marker) and os.path.getsize(marker) > 0, 15, "the launcher's marker")
    with open(marker, encoding="utf-8", errors="replace") as f:
        folder = f.read().splitlines()[0].strip()
    check(folder.lower() == env.windows_install_dir().lower(),
          "the launcher started with the install folder as its working folder")

    uninstaller = os.path.join(env.install_dir(), "uninstall.exe")
    window = Window(env, uninstaller, UNINSTALL_TITLE, "uninstaller", UNINSTALL_FORM)
    window.shot("4-uninstall-form")
    window.switch(data_toggle(), "on", "launcher data")
    window.shot("5-uninstall-form-data-on")
    window.leave(UNINSTALL_FORM, "the uninstall to start")
    wait_for(lambda: window.shows(UNINSTALLING) or window.shows(UNINSTALLED), 30, "the progress page")
    window.shot("6-uninstalling")
    wait_for(lambda: reg_query(env, UNINSTALL_KEY) is None and
             not os.path.exists(os.path.join(env.install_dir(), "kovrun.exe")), 30, "the uninstall")
    window.wait_page(UNINSTALLED)
    window.shot("7-uninstalled")
    check(not os.path.exists(env.start_menu_link()), "the Start menu link is removed")
    check(not os.path.exists(env.desktop_link()), "the desktop link is removed")
    left = sorted(os.listdir(env.install_dir()))
    check(left == ["uninstall.exe"], "the install folder holds only the running uninstaller")
    check(not os.path.exists(os.path.join(env.launcher_data(), "settings.json")),
          "the launcher's data is deleted")
    window.close_by(right_button(UNINSTALLED), '"Close"')
    wait_for(lambda: not os.path.exists(env.install_dir()), 20, "uninstall.exe and its folder to go")
    check(True, "uninstall.exe and the install folder are deleted after the window closed")


def scenario_failed(env):
    write_payload(env)
    launcher = os.path.join(env.vels, "kovrun.exe")
    held = launcher + ".held"
    os.replace(launcher, held)  # the server now answers 404 for it
    try:
        window = Window(env, env.installer, INSTALL_TITLE, "installer", INSTALL_FORM)
        window.switch(desk_toggle(), "off", "desktop shortcut")
        before = window.shot("1-install-form-desktop-off")
        window.leave(INSTALL_FORM, "the install to start")
        window.wait_page(ERROR)
        shot = window.shot("2-error")
        message = region_of_window(window, L, ERROR.t + 40, R, ERROR.t + 100)
        check(WARNING in pixels(shot, *message), "the error page shows the sentence in amber")
        check(not os.path.exists(os.path.join(env.install_dir(), "kovrun.exe")), "no launcher was installed")
    finally:
        os.replace(held, launcher)

    window.click(*try_again_button(), lambda: window.shows(INSTALL_FORM), "the form after Try again")
    # The form shows the same folder and toggle: the path box and the toggle look as
    # before once the card has come to rest.
    t = INSTALL_FORM.t
    # Regions clear of anti-aliased edges over the moving background.
    for name, box in (("folder", (L + 4, t + 102, R - 118, t + 134)), ("toggle", (L + 6, t + 166, L + 40, t + 184))):
        region = region_of_window(window, *box)
        wait_for(lambda: colours(env.grab(*region)) == pixels(before, *region), 5, f"the {name} as before")
        check(True, f"the {name} is unchanged after Try again")
    window.shot("3-install-form-again")

    window.leave(INSTALL_FORM, "the install to start")
    wait_for(lambda: install_finished(env), 60, "the second install")
    window.wait_page(INSTALLED)
    window.shot("4-installed")
    check_installed_files(env, desktop=False)
    window.close_by(title_close_button(), "the title bar's close button")


def scenario_folder(env):
    window = Window(env, env.installer, INSTALL_TITLE, "installer", INSTALL_FORM)
    before = window.shot("1-install-form")
    t = INSTALL_FORM.t
    # Inside the path box, clear of its anti-aliased edge: only the text changes it.
    box = region_of_window(window, L + 4, t + 102, R - 118, t + 134)

    closed_by = None
    for attempt, how in enumerate(("Escape", "Cancel"), start=1):
        dx, dy, dw, dh = open_folder_dialog(window)
        names = [window.xdotool("getwindowname", w).stdout.strip()
                 for w in window.xdotool("search", "--onlyvisible", "--name", ".").stdout.split()]
        print(f"  visible windows: {names}", flush=True)
        shot = window.shot(f"{attempt + 1}-folder-dialog")
        if closed_by:
            # A new dialog opens only once the last one's answer was taken; the
            # dialog leaves the path box in view.
            check(pixels(before, *box) == pixels(shot, *box), f"{closed_by} leaves the folder unchanged")
        if attempt == 1:
            # A second click while the dialog is open opens no second one.
            window.click_once(*change_button())
            time.sleep(1.5)
            count = len(window.xdotool("search", "--onlyvisible", "--name", "^Select Folder$").stdout.split())
            check(count == 1, "a second click on Change... opens no second dialog")
            # Keys reach a window once a click has given it the focus: click an
            # empty spot of the folder list first.
            window.click_screen(dx + dw * 3 // 4, dy + dh // 2, 0.2, 0.3)
            window.xdotool("key", "Escape")
        else:
            # Cancel is the dialog's right-most button in its bottom row.
            window.click_screen(dx + dw - 36, dy + dh - 14, 0.2, 0)
        wait_dialog_gone(window, how)
        closed_by = how

    # Picking a folder: the dialog starts in the install folder's parent, which
    # now exists and holds one folder, "Games"; the pick installs into Games\Velmo.
    write_payload(env)
    programs = os.path.dirname(env.install_dir())
    os.makedirs(os.path.join(programs, "Games"), exist_ok=True)
    dx, dy, dw, dh = open_folder_dialog(window)
    shot = window.shot("4-folder-dialog-in-programs")
    check(pixels(before, *box) == pixels(shot, *box), f"{closed_by} leaves the folder unchanged")
    # The first (only) entry of the folder list, then Open.
    for x, y in ((dx + 185, dy + 47), (dx + dw - 100, dy + dh - 14)):
        window.click_screen(x, y, 0.2, 0.4)
    wait_dialog_gone(window, "Open")
    wait_for(lambda: window.shows(INSTALL_FORM) and colours(env.grab(*box)) != pixels(before, *box), 15,
             "the picked folder in the form")
    window.shot("5-install-form-after-pick")
    check(True, "the picked folder shows in the form")
    window.leave(INSTALL_FORM, "the install to start")
    target = os.path.join(programs, "Games", "Velmo")
    wait_for(lambda: install_finished(env), 60, "the install into the picked folder")
    check(os.path.isfile(os.path.join(target, "kovrun.exe")), "the install went to the picked folder + Velmo")
    values = reg_query(env, UNINSTALL_KEY) or {}
    check(values.get("InstallLocation", "").lower() == (env.windows_install_dir()[:-len("Velmo")] +
                                                         "Games\\Velmo").lower(),
          "the uninstall entry names the picked folder + Velmo")
    window.wait_page(INSTALLED)
    window.shot("6-installed")
    window.close_by(title_close_button(), "the title bar's close button")


def scenario_closed(env):
    """The window closed by its close button while the launcher's download is
    stalled half way: the process ends at once with status 0, with no crash
    dialog and nothing written to its output."""
    write_payload(env)
    pause = os.path.join(env.vels, "kovrun.exe.pause")
    with open(pause, "w") as f:
        f.write("60")
    try:
        window = Window(env, env.installer, INSTALL_TITLE, "installer", INSTALL_FORM)
        window.leave(INSTALL_FORM, "the install to start")
        part = os.path.join(env.install_dir(), "kovrun.exe.part")
        wait_for(lambda: os.path.isfile(part) and os.path.getsize(part) > 0, 30, "the launcher's download")
        window.wait_page(INSTALLING)
        window.shot("1-installing")
        check(not install_finished(env), "the run is still working")
        window.close_by(title_close_button(), "the title bar's close button")
        time.sleep(1.0)  # a crash dialog would be up by now
        names = [window.xdotool("getwindowname", w).stdout.strip()
                 for w in window.xdotool("search", "--onlyvisible", "--name", ".").stdout.split()]
        check(not names, f"no window is left, no crash dialog among them ({names})")
        window.log.close()
        with open(window.log.name, errors="replace") as f:
            output = f.read().strip()
        check(output == "", f"the process wrote nothing ({output[-500:]!r})")
    finally:
        os.remove(pause)


def scenario_still(env):
    """With VELMO_REDUCE_MOTION set and the pointer parked outside the window, the
    window gets no input but one click: the form's card shows within about a
    second of the window appearing, and the install that the click on "Install"
    starts reaches its result page by itself."""
    write_payload(env)
    park = (40, 40)  # a screen point left of and above the window
    env.move_pointer(*park)
    window = Window(env, env.installer, INSTALL_TITLE, "installer", INSTALL_FORM, page_seconds=1.5,
                    VELMO_REDUCE_MOTION="1")
    window.click_once(*right_button(INSTALL_FORM))
    env.move_pointer(*park)
    wait_for(lambda: install_finished(env), 60, "the install to write settings.json")
    window.wait_page(INSTALLED, 15)
    window.shot("1-installed")
    check_installed_files(env, desktop=True)
    window.close_by(title_close_button(), "the title bar's close button")


def scenario_demo(env):
    """The demo: the installer with a whole payload; on the caller's display the
    user drives it, under Xvfb it is clicked through an install and a launch."""
    write_payload(env)
    if env.xvfb is None:
        print(f"The installer is open on {env.display}; the demo ends when its window closes.", flush=True)
        proc = subprocess.Popen(["wine", env.installer], env=env.environ(), stdin=subprocess.DEVNULL)
        env.processes.append(proc)
        proc.wait()
        return
    marker = install_and_launch(env, 120)
    wait_for(lambda: os.path.isfile(marker), 15, "the launcher's marker")
    check(True, f"the launcher ran in {env.windows_install_dir()}")


SCENARIOS = {"install": scenario_install, "failed": scenario_failed, "folder": scenario_folder,
             "closed": scenario_closed, "still": scenario_still, "demo": scenario_demo}


# ---- main -------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--build", required=True)
    parser.add_argument("--root", help="folder of the Wine prefix and its home (default BUILD/e2e)")
    parser.add_argument("--server", help="the download server's folder (default BUILD/test-server)")
    parser.add_argument("--screens", help="folder of the screenshots (default BUILD/e2e-screens)")
    parser.add_argument("--use-display", action="store_true", help="run on $DISPLAY instead of Xvfb")
    args = parser.parse_args()
    env = Env(args.build, args.scenario, args.root, args.server, args.screens)
    for name in ("velmo-installer.exe", "tools/tar.exe", "tools/test_launcher.exe", "tools/trust_ca.exe"):
        if not os.path.exists(os.path.join(env.build, name)):
            print(f"missing {name}: build the tree first", file=sys.stderr)
            return 1
    for old in os.listdir(env.screens):
        if old.startswith(args.scenario + "-"):
            os.remove(os.path.join(env.screens, old))
    try:
        if args.use_display:
            env.display = os.environ["DISPLAY"]
        else:
            env.start_xvfb(81, 99, screen=(SCREEN_W, SCREEN_H))
        start_wine(env)
        clean_state(env)
        SCENARIOS[args.scenario](env)
        print(f"PASS {args.scenario}")
        return 0
    except Failure as failure:
        print(f"FAIL {args.scenario}: {failure}", file=sys.stderr)
        try:
            if env.display:
                path = os.path.join(env.screens, f"{args.scenario}-failure.png")
                env.screenshot(path, timeout=20)
                print(f"  screenshot {path}", file=sys.stderr)
        except Exception:
            pass
        return 1
    finally:
        env.stop()


if __name__ == "__main__":
    sys.exit(main())
