#!/usr/bin/env python3
"""Walks the application's screens in a real window on a private X server.

Starts steward with a fresh home folder, clicks through the screens as a
person would (xdotool), and at each screen reads the view tree the program
writes (STEWARD_VIEW_TREE) and fails on:
  string-key       a text that is a localisation key, or looks like one
  image-not-found  an image name the program asked for and did not find
  zero-size        an enabled control with no area
  outside          an enabled control reaching past the window
  covered          an enabled control a tap at its centre does not reach,
                   unless a presented screen (a backdrop over the whole
                   window with a control or list that takes taps above it) is
                   on top of it, or a dimming cover (a plain translucent
                   layer that takes the taps) shades it while a job runs
  no-change        a tap on an enabled control that changed nothing
  wrong-screen     a tap that did not lead to the screen it leads to
  exit-status      a crash or a non-zero exit status
  blank-camera     a camera screen whose preview never draws a frame
Faults listed in the known-faults file are reported as known and do not
fail the walk. One screenshot per screen goes to the output folder.

The application's walk runs its groups of segments (walk_steps.GROUPS)
side by side, as many at once as --jobs says (by default as many as there
are groups, at most one a processor this process may use): each group is
this script again with --group, its own X server, program and home folder,
and its screenshots, log and view trees go to a folder of the group's name
under the output folder. --jobs 1 walks every segment in one program, in
the walk's order.

Usage: walk.py --steward PATH --idiom phone|pad --out DIR --strings FILE
               [--known FILE]
               [--jobs N | --group NAME]
       walk.py --onboarding-host PATH ...  (the onboarding host tool's
               screens instead: walk_onboarding.py)
       walk.py --wireless-host PATH ...  (the wireless set-up host tool's
               screens instead: walk_wireless.py)
       walk.py --steward PATH --wireless-window SCRIPT --wireless-printer PATH ...
               (the wireless set-up in the application's window, run by
               tests/support/wireless-setup-window.sh: walk_wireless_window.py;
               skipped without root or python3-dbusmock)
Exits 77 (skipped) without Xvfb or xdotool.
"""

import argparse
import collections
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback


class FolderWatch:
    """Wakes a wait as soon as a file is written or renamed into a folder
    (inotify), instead of at the next poll; where inotify is not to be had
    it waits a poll's interval."""

    IN_CLOSE_WRITE = 0x08
    IN_MOVED_TO = 0x80
    IN_NONBLOCK = 0o4000
    IN_CLOEXEC = 0o2000000

    def __init__(self, folder):
        self.fd = -1
        try:
            import ctypes
            libc = ctypes.CDLL(None, use_errno=True)
            fd = libc.inotify_init1(self.IN_NONBLOCK | self.IN_CLOEXEC)
            if fd >= 0 and libc.inotify_add_watch(fd, os.fsencode(folder), self.IN_CLOSE_WRITE | self.IN_MOVED_TO) >= 0:
                self.fd = fd
            elif fd >= 0:
                os.close(fd)
        except (OSError, AttributeError):
            self.fd = -1

    def wait(self, seconds):
        """Returns once something was written in the folder, or after
        `seconds` (at most)."""
        if self.fd < 0:
            time.sleep(min(seconds, POLL))
            return
        import select
        ready, _, _ = select.select([self.fd], [], [], max(0.0, seconds))
        if ready:
            try:
                while os.read(self.fd, 65536):
                    pass
            except BlockingIOError:
                pass


class Costs:
    """Where a walk's wall time goes, by kind (launches, waits answered,
    waits that ran out, typing, ...) and by segment: printed at the end of
    the log. Figures only, never a verdict."""

    def __init__(self):
        self.start = time.monotonic()
        self.kinds = collections.defaultdict(lambda: [0.0, 0])
        self.segments = []

    def add(self, kind, seconds):
        entry = self.kinds[kind]
        entry[0] += seconds
        entry[1] += 1

    def timed(self, kind):
        costs = self

        class Timer:
            def __enter__(self):
                self.begun = time.monotonic()

            def __exit__(self, *exc):
                costs.add(kind, time.monotonic() - self.begun)
        return Timer()

    def report(self, say):
        import resource
        wall = time.monotonic() - self.start
        own = resource.getrusage(resource.RUSAGE_SELF)
        children = resource.getrusage(resource.RUSAGE_CHILDREN)
        say(f"--- time: {wall:.0f} s wall; processor {own.ru_utime + own.ru_stime:.0f} s the walk, "
            f"{children.ru_utime + children.ru_stime:.0f} s the programs it ran")
        for kind, (seconds, count) in sorted(self.kinds.items(), key=lambda item: -item[1][0]):
            say(f"  {seconds:8.1f} s {seconds * 100 / max(wall, 1e-9):5.1f} %  {count:5d}x  {kind}")
        for name, seconds in self.segments:
            say(f"  {seconds:8.1f} s  segment {name}")

# Upper bounds of readiness waits, never delays: on a machine as busy as
# CI's (about three runnable processes a core) a screen can take half a
# minute to answer, and the program, its hundreds of libraries relocated
# under AddressSanitizer, longer than that to show its window.
STEP_TIMEOUT = 60.0
# How long the first click after a launch may take to be counted before it
# is taken for lost and clicked again: a busy program can take seconds to
# count it, and a click repeated too soon is a second tap (a tick box
# ticked and unticked).
FIRST_CLICK_WAIT = 10.0
START_TIMEOUT = 180.0
POLL = 0.05


class WalkError(Exception):
    pass


def read_strings(path):
    """Keys and values of a .strings file."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    pairs = {}
    for m in re.finditer(r'"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;', text):
        pairs[m.group(1)] = m.group(2)
    return pairs


def read_known(path):
    known = {}
    if not path or not os.path.exists(path):
        return known
    for line in open(path, encoding="utf-8"):
        body, _, comment = line.partition("#")
        body = body.strip()
        if not body:
            continue
        check, _, subject = body.partition(" ")
        known[(check, subject.strip())] = comment.strip()
    return known


KEY_LIKE = re.compile(r"^c[A-Z0-9%][A-Za-z0-9_%@]*$")


class Walk:
    def __init__(self, args):
        self.args = args
        self.strings = read_strings(args.strings)
        self.known = read_known(args.known)
        self.faults = []  # (check, subject, screen)
        self.costs = Costs()
        self.segment_name = None
        # Whether the segment walked is the last (no launch after it).
        self.last_segment = False
        # Whether the store's rating question was answered in this home
        # folder (it comes once).
        self.rating_answered = False
        self.seen = set()
        self.screens = []
        self.images_reported = set()
        self.work = tempfile.mkdtemp(prefix="steward-walk-")
        self.tree_path = os.path.join(self.work, "tree.json")
        self.watch = FolderWatch(self.work)
        self.tree_stamp = None
        self.tree_read = None
        self.xvfb = None
        self.app = None
        self.window = None
        self.tree = None
        self.log = open(os.path.join(args.out, "walk.log"), "w")
        # The program walked and the arguments of its next launch.
        self.program = args.onboarding_host or args.wireless_host or args.steward
        self.program_args = []
        # What the program is started through (a step may start it in
        # namespaces of its own).
        self.program_prefix = []

    # --- plumbing

    def say(self, text):
        print(text, flush=True)
        self.log.write(text + "\n")
        self.log.flush()

    def start_display(self):
        width, height = (1200, 1400) if self.args.idiom == "pad" else (700, 1000)
        display_file = os.path.join(self.work, "display")
        fd = os.open(display_file, os.O_WRONLY | os.O_CREAT, 0o600)
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(fd,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        os.close(fd)
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            number = open(display_file).read().strip()
            if number:
                break
            if self.xvfb.poll() is not None or time.monotonic() > deadline:
                raise WalkError("Xvfb did not start: " + open(os.path.join(self.work, "xvfb.log")).read())
            time.sleep(POLL)
        self.display = ":" + number

    def env(self):
        home = os.path.join(self.work, "home")
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "STEWARD_UBIQUITY_CONTAINER", "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        env.update({
            "DISPLAY": self.display, "GDK_BACKEND": "x11", "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_STATE_HOME": os.path.join(home, ".local/state"),
            "XDG_RUNTIME_DIR": os.path.join(self.work, "run"),
            "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "STEWARD_VIEW_TREE": self.tree_path,
            "NO_AT_BRIDGE": "1", "GTK_A11Y": "none",
        })
        # A step may launch the program with settings of its own.
        env.update(getattr(self, "extra_env", None) or {})
        # A step may launch the program on resources of its own.
        if getattr(self, "resources", None):
            env["STEWARD_RESOURCES"] = self.resources
        for d in ("home", "run"):
            os.makedirs(os.path.join(self.work, d), mode=0o700, exist_ok=True)
        return env

    def start_app(self):
        out_path = os.path.join(self.args.out, "steward.out")
        self.out_start = os.path.getsize(out_path) if os.path.exists(out_path) else 0
        self.app_out = open(out_path, "a")
        self.app_err = open(os.path.join(self.args.out, "steward.err"), "a")
        launched = time.monotonic()
        self.app = subprocess.Popen([*self.program_prefix, os.path.abspath(self.program), f"--idiom={self.args.idiom}", *self.program_args],
                                    env=self.env(),
                                    stdout=self.app_out, stderr=self.app_err, cwd=self.work)
        # The program writes its first view tree once its window is up:
        # the search waits for that (woken as the file comes) rather than
        # polling the X server. A search can fail on a window that is going
        # away (the previous launch's): it is asked again until the deadline.
        deadline = time.monotonic() + START_TIMEOUT
        while not os.path.exists(self.tree_path):
            if self.app.poll() is not None:
                raise WalkError(f"the program ended (status {self.app.returncode}) before its window appeared")
            if time.monotonic() > deadline:
                raise WalkError("the window never appeared")
            self.watch.wait(min(deadline - time.monotonic(), 0.5))
        while True:
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Steward$"],
                                   env=self.env(), capture_output=True, text=True, timeout=START_TIMEOUT)
            if found.returncode == 0 and found.stdout.split():
                break
            if self.app.poll() is not None or time.monotonic() > deadline:
                raise WalkError("the window never appeared")
        self.window = found.stdout.split()[-1]
        # Clicks reach the window once it has the focus.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=self.env(), timeout=STEP_TIMEOUT)
        self.tree = self.wait_for(lambda tree: True, "the first view tree")
        self.costs.add("launch: to the first view tree", time.monotonic() - launched)
        self.wait_takes_clicks()
        self.first_tap = True

    def wait_takes_clicks(self):
        """Over X without a window manager, a window mapped under the
        pointer (where the last launch's last click left it) can stay
        unsized, taking no clicks, until the pointer moves: the pointer is
        moved over it until its tree says it takes them."""
        for attempt in range(10):
            if self.tree.get("takesClicks", True):
                return
            with self.costs.timed("moving the pointer for the window to take clicks"):
                subprocess.run(["xdotool", "mousemove", "--window", self.window, str(10 + attempt % 2 * 10), "10"],
                               env=self.env(), timeout=STEP_TIMEOUT)
            self.tree = self.wait_for(lambda tree: tree.get("takesClicks", True), "the window to take clicks", timeout=2) or self.tree
        self.say("  the window takes no clicks after the pointer moved over it ten times")

    def wait_for_output(self, text, what, count=1):
        """Waits for `count` lines of the program's output (since its
        launch) that hold `text`."""
        path = os.path.join(self.args.out, "steward.out")
        begun = time.monotonic()
        deadline = begun + STEP_TIMEOUT
        while True:
            with open(path, errors="replace") as f:
                f.seek(self.out_start)
                if f.read().count(text) >= count:
                    self.costs.add("wait for output", time.monotonic() - begun)
                    return True
            if self.app.poll() is not None:
                raise WalkError(f"the program ended (status {self.app.returncode}) while waiting for {what}")
            if time.monotonic() > deadline:
                raise WalkError(f"{self.screen}: the program never reported {what}")
            time.sleep(POLL)

    def settle(self):
        """Waits for animations to end and touches to be taken."""
        if self.tree.get("animating") or self.tree.get("ignoringTouches"):
            settled = self.wait_for(lambda tree: not tree.get("animating") and not tree.get("ignoringTouches"), "the screen to settle")
            if settled is None:
                raise WalkError(f"{self.screen}: the screen never settled")
            self.tree = settled

    def dump(self):
        """Lists what the screen shows in the log: controllers, controls and texts."""
        for view in self.tree["views"]:
            if not view.get("shown"):
                continue
            parts = [view["class"]]
            if view.get("controller"):
                parts.append("<" + view["controller"] + ">")
            if view.get("control"):
                parts.append("control" + ("" if view.get("enabled") else " disabled") + ("" if view.get("reachable") else " unreachable"))
            if view.get("texts"):
                parts.append(repr(view["texts"]))
            if len(parts) > 1:
                self.say("    " + "  " * view["depth"] + " ".join(parts) + f" {view['shown']}")

    def keep_last_tree(self):
        """Where the walk stopped: the newest view tree and picture go to
        the output folder as stopped.json and stopped.png."""
        for suffix in ("", ".png"):
            if os.path.exists(self.tree_path + suffix):
                shutil.copyfile(self.tree_path + suffix, os.path.join(self.args.out, "stopped" + (suffix or ".json")))

    def read_tree(self):
        try:
            with open(self.tree_path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def read_new_tree(self):
        """The tree file, parsed again only when it was replaced since the
        last look (the program renames a new file over it)."""
        try:
            st = os.stat(self.tree_path)
        except OSError:
            return None
        stamp = (st.st_ino, st.st_mtime_ns, st.st_size)
        if stamp == self.tree_stamp:
            return self.tree_read
        tree = self.read_tree()
        if tree is not None:
            self.tree_stamp, self.tree_read = stamp, tree
        return tree

    def wait_for(self, accept, what, timeout=STEP_TIMEOUT):
        """The first tree (newer than the last one looked at) that `accept` takes."""
        last = self.tree["generation"] if self.tree else 0
        begun = time.monotonic()
        deadline = begun + timeout
        while True:
            if self.app.poll() is not None:
                raise WalkError(f"the program ended (status {self.app.returncode}) while waiting for {what}")
            tree = self.read_new_tree()
            if tree and tree["generation"] > last:
                last = tree["generation"]
                if accept(tree):
                    self.costs.add("wait answered", time.monotonic() - begun)
                    return tree
            now = time.monotonic()
            if now > deadline:
                self.costs.add(f"wait ran out ({timeout:.0f} s): {what}", now - begun)
                return None
            # Woken by the next file written; the program's end is looked
            # for at least every half second.
            self.watch.wait(min(deadline - now, 0.5))

    # --- finding views

    @staticmethod
    def texts(view):
        return view.get("texts", [])

    def views(self, tree=None):
        return (tree or self.tree)["views"]

    def find(self, tree, text=None, cls=None, controller=None, tappable=True):
        """Views matching, frontmost first; for a text, the view showing it."""
        found = []
        for view in reversed(tree["views"]):
            if not view.get("shown"):
                continue
            if text is not None and text not in self.texts(view):
                continue
            if cls is not None and not re.search(cls, view["class"]):
                continue
            if controller is not None and not re.search(controller, view.get("controller", "")):
                continue
            found.append(view)
        return found

    def has_text(self, text):
        return lambda tree: bool(self.find(tree, text=text))

    def has_controller(self, controller):
        return lambda tree: bool(self.find(tree, controller=controller))

    # --- actions

    def click_at(self, tree, point):
        ox, oy = tree["origin"]
        zoom = tree["zoom"]
        x, y = int(ox + point[0] * zoom), int(oy + point[1] * zoom)
        with self.costs.timed("xdotool click"):
            subprocess.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1"],
                           env=self.env(), check=True, timeout=STEP_TIMEOUT)

    def click_centre(self, view, name):
        """Clicks the centre of `view` once, waiting for nothing."""
        x, y, width, height = view["shown"]
        point = (x + width / 2, y + height / 2)
        self.say(f"  tap {name} at ({point[0]:.0f}, {point[1]:.0f})")
        self.click_at(self.tree, point)

    def tap(self, name, expect, text=None, cls=None, controller=None):
        """Clicks the centre of the view found, waits for the screen `expect` takes."""
        found = self.find(self.tree, text=text, cls=cls, controller=controller)
        if not found:
            raise WalkError(f"{self.screen}: nothing to tap for {name}")
        return self.tap_view(name, found[0], expect)

    def type_text(self, text):
        """Types into the focused field as a person would."""
        with self.costs.timed("typing"):
            subprocess.run(["xdotool", "type", "--window", self.window, "--delay", "50", text], env=self.env(), timeout=STEP_TIMEOUT)

    def press_key(self, key, expect):
        """Presses a key (an xdotool key name) and waits for the screen `expect` takes."""
        self.say(f"  key {key}")
        subprocess.run(["xdotool", "key", "--window", self.window, key], env=self.env(), timeout=STEP_TIMEOUT)
        found = self.wait_for(expect, f"the screen after {key}")
        if found is not None:
            self.tree = found
        return found is not None

    def tap_view(self, name, view, expect, at=(0.5, 0.5)):
        if self.tree.get("ignoringTouches"):
            settled = self.wait_for(lambda tree: not tree.get("ignoringTouches"), "touches taken again")
            if settled is None:
                raise WalkError(f"{self.screen}: touches stay ignored")
            self.tree = settled
        x, y, w, h = view["shown"]
        px, py = x + w * at[0], y + h * at[1]
        self.say(f"  tap {name}: {view['class']} at ({px:.0f}, {py:.0f})")
        self.click_until_changed(name, (px, py), expect)
        return self.arrive(name, expect)

    def click_until_changed(self, name, point, expect):
        """Clicks `point` and waits for the view tree to change; a
        no-change fault when it does not."""
        before = json.dumps(self.tree["views"])
        # The first click after a launch can arrive before the window takes
        # clicks: it is given a few tries, each awaiting a change.
        tries = 5 if self.first_tap else 1
        self.first_tap = False
        # A screen that changes by itself meanwhile (a status arriving) is
        # no answer to the first click: that waits for the screen expected.
        wanted = (lambda tree: json.dumps(tree["views"]) != before and expect(tree)) if expect and tries > 1 else None
        views_changed = lambda tree: json.dumps(tree["views"]) != before
        changed = None
        for attempt in range(tries):
            pressed = self.tree.get("touchesBegun")
            self.click_at(self.tree, point)
            if attempt < tries - 1:
                # Clicked again only when the program never counted the
                # press: a click that merely has a slow answer, clicked
                # again, would be a second tap (a menu opened and closed).
                counted = lambda tree: pressed is not None and tree.get("touchesBegun", pressed) > pressed
                seen = self.wait_for(lambda tree: (wanted or views_changed)(tree) or counted(tree), "the click",
                                     timeout=FIRST_CLICK_WAIT)
                if seen is None:
                    self.say(f"  no answer to the click in {FIRST_CLICK_WAIT:.0f} s (touches begun: {pressed}): clicked again")
                    continue
                if (wanted or views_changed)(seen):
                    changed = seen
                    break
                self.tree = seen
                if views_changed(seen):
                    changed = seen
                    break
            changed = self.wait_for(views_changed, "a change")
            break
        if changed is None:
            self.fault("no-change", f"tapping {name}")
            raise WalkError(f"{self.screen}: tapping {name} changed nothing")
        self.tree = changed

    def arrive(self, name, expect):
        """After a tap on `name`: waits for the screen `expect` describes.
        False, with a wrong-screen fault, when it does not come."""
        if expect is not None and not expect(self.tree):
            arrived = self.wait_for(expect, name)
            if arrived is None:
                self.fault("wrong-screen", f"after tapping {name}")
                return False
            self.tree = arrived
        return True

    def tap_beside(self, name, layer, expect):
        """Taps the window near its bottom edge, beside `layer` (a bubble,
        a popover): a tap that puts such a layer away."""
        sx, sy, sw, sh = self.tree["keyWindow"]
        # A layer over the whole window stands for what it holds.
        if layer["frame"] == self.tree["keyWindow"]:
            avoid = [v["shown"] for v in self.tree["views"] if v["parent"] == layer["i"] and v.get("shown")]
        else:
            avoid = [layer["shown"]]
        for px, py in ((sx + sw / 2, sy + sh - 12), (sx + 12, sy + sh - 12), (sx + sw - 12, sy + sh - 12)):
            if not any(lx <= px <= lx + lw and ly <= py <= ly + lh for lx, ly, lw, lh in avoid):
                self.say(f"  tap {name} at ({px:.0f}, {py:.0f})")
                # Any change answers: putting the layer away is checked below.
                self.click_until_changed(name, (px, py), None)
                if not self.arrive(name, expect):
                    raise WalkError(f"{self.screen}: tapping {name} did not put it away")
                return
        raise WalkError(f"{self.screen}: no place beside {name}")

    def segment(self, name, steps):
        """Runs one part of the walk; where it gets stuck, the fault is
        noted and the walk goes on from a new launch's home screen."""
        begun = time.monotonic()
        self.segment_name = name
        try:
            steps(self)
        except (WalkError, LookupError) as e:
            # A lookup that fails is a screen without what the step looks for.
            # Where in the walk it stuck: the innermost line of the walk's own files.
            where = [f for f in traceback.extract_tb(e.__traceback__) if os.path.basename(f.filename).startswith("walk")]
            self.say(f"  stuck: {e}" + (f" ({os.path.basename(where[-1].filename)}:{where[-1].lineno})" if where else ""))
            self.fault("stuck", name)
            if self.app and self.app.poll() is None:
                latest = self.read_tree()
                if latest:
                    self.tree = latest
                self.check_screen("stuck-" + name.replace(" ", "-"))
            self.relaunch()
            from walk_steps import settle_home
            settle_home(self, hint_expected=True)
        finally:
            self.costs.segments.append((name, time.monotonic() - begun))
            self.segment_name = None

    def tap_near(self, name, anchor, cls):
        """Taps the view of class `cls` closest to the left of `anchor` on its row."""
        ax, ay, aw, ah = anchor["shown"]
        best = None
        for view in self.find(self.tree, cls=cls):
            x, y, w, h = view["shown"]
            if x + w <= ax + 1 and y < ay + ah and y + h > ay:
                if best is None or x > best["shown"][0]:
                    best = view
        if best is None:
            raise WalkError(f"{self.screen}: nothing to tap for {name}")
        self.tap_view(name, best, None)

    # --- checks

    def known_fault(self, check, subject):
        return (check, subject) in self.known

    def fault(self, check, subject):
        key = (check, subject)
        if key in self.seen:
            return
        self.seen.add(key)
        if key in self.known:
            self.say(f"  known fault: {check} {subject}  ({self.known[key]})")
            self.faults.append((check, subject, self.screen, True))
        else:
            self.say(f"  FAULT: {check} {subject}")
            self.faults.append((check, subject, self.screen, False))

    def label(self, view, tree=None):
        """The class and the first text shown in the view or inside it."""
        views = (tree or self.tree)["views"]
        for inner in views:
            if inner["i"] == view["i"] or (inner["i"] > view["i"] and self.ancestor(views, view, inner)):
                if inner.get("texts"):
                    return f"{view['class']} \"{inner['texts'][0]}\""
        return view["class"]

    def check_screen(self, screen):
        with self.costs.timed("check screen"):
            self.check_tree(screen)

    def check_tree(self, screen):
        self.screen = screen
        tree = self.tree
        index = len(self.screens)
        shot = os.path.join(self.args.out, f"{index:02d}-{screen}.png")
        if os.path.exists(self.tree_path + ".png"):
            shutil.copyfile(self.tree_path + ".png", shot)
        self.screens.append(screen)
        self.say(f"screen {index:02d} {screen} (generation {tree['generation']}, {len(tree['views'])} views)")
        with open(os.path.join(self.args.out, f"{index:02d}-{screen}.json"), "w") as f:
            json.dump(tree, f, indent=1)

        for name in tree["imagesNotFound"]:
            self.fault("image-not-found", name)
        for view in tree["views"]:
            for text in self.texts(view):
                if text in self.strings and self.strings[text] != text or KEY_LIKE.match(text):
                    self.fault("string-key", text)

        views = tree["views"]
        screen_rect = tree["keyWindow"] or [0, 0, 0, 0]
        # A layer over the whole window is a presented screen's backdrop when
        # a control or a list above it takes taps; one with nothing to tap above it
        # just covers the screen.
        backdrops = [b for b in views if self.is_backdrop(b, screen_rect)
                     and any(v["i"] > b["i"] and (self.takes_taps(v) or self.is_bubble(views, b, v)) for v in views)]
        dimmers = [d for d in views if self.is_dimmer(views, d)]
        for view in views:
            if not view.get("control") or not view.get("enabled") or not view.get("interactive"):
                continue
            x, y, w, h = view["frame"]
            if w < 1 or h < 1:
                self.fault("zero-size", self.label(view))
                continue
            shown = view.get("shown")
            if not shown:
                continue
            sx, sy, sw, sh = screen_rect
            if x < sx - 0.5 or y < sy - 0.5 or x + w > sx + sw + 0.5 or y + h > sy + sh + 0.5:
                if shown == view["frame"] or not self.clipped_inside(shown, screen_rect):
                    self.fault("outside", self.label(view))
                    continue
            if not view.get("reachable"):
                # Behind a presented screen's backdrop is not on this screen.
                if any(b["i"] > view["i"] and not self.ancestor(views, b, view) for b in backdrops):
                    continue
                # Dimmed by a cover that takes the taps while a job runs:
                # inactive, and it looks it.
                if any(d["i"] > view["i"] and not self.ancestor(views, d, view) and self.contains(d["shown"], shown) for d in dimmers):
                    continue
                if self.inside_clipped_scroll(views, view):
                    continue
                self.fault("covered", self.label(view))

    @classmethod
    def is_dimmer(cls, views, view):
        """A plain layer that shades what lies under it (a translucent dark
        fill, nothing drawn in it) and takes the taps there: what it covers
        is visibly out of use. It holds nothing, or a dialog whose controls
        take taps above the shade (an overlay message over a screen). A
        clear layer that takes taps is no dimmer."""
        fill = view.get("fill", 0)
        if not (view.get("shown") is not None and view.get("interactive") and 0.2 <= fill < 1 and view["parent"] >= 0
                and not view.get("control") and not view.get("texts") and not view.get("hasImage")):
            return False
        children = [v for v in views if v["parent"] == view["i"]]
        return not children or any(cls.takes_taps(v) and cls.ancestor(views, view, v) for v in views)

    @staticmethod
    def contains(outer, inner):
        ox, oy, ow, oh = outer
        ix, iy, iw, ih = inner
        return ox - 0.5 <= ix and oy - 0.5 <= iy and ix + iw <= ox + ow + 0.5 and iy + ih <= oy + oh + 0.5

    def is_bubble(self, views, layer, view):
        """Something drawn inside a clear layer (a hint's bubble): the layer
        is there to put the bubble away at a tap beside it."""
        return bool(view.get("shown")) and (view.get("hasImage") or view.get("texts")) and self.ancestor(views, layer, view)

    @staticmethod
    def takes_taps(view):
        if view.get("control"):
            return bool(view.get("reachable"))
        return view.get("interactive") and bool(view.get("shown")) and re.search(r"(TableView|CollectionView)$", view["class"])

    @staticmethod
    def clipped_inside(shown, screen_rect):
        x, y, w, h = shown
        sx, sy, sw, sh = screen_rect
        return x >= sx - 0.5 and y >= sy - 0.5 and x + w <= sx + sw + 0.5 and y + h <= sy + sh + 0.5

    @staticmethod
    def ancestor(views, maybe, view):
        by_index = {v["i"]: v for v in views}
        p = view["parent"]
        while p >= 0:
            if p == maybe["i"]:
                return True
            p = by_index[p]["parent"]
        return False

    def inside_clipped_scroll(self, views, view):
        return False

    def is_backdrop(self, view, screen_rect):
        """A view over the whole window that dims what is behind a presented
        screen: the presented screen itself lies above it."""
        fx, fy, fw, fh = view["frame"]
        sx, sy, sw, sh = screen_rect
        covers = fx <= sx + 0.5 and fy <= sy + 0.5 and fx + fw >= sx + sw - 0.5 and fy + fh >= sy + sh - 0.5
        return covers and view["parent"] >= 0

    # --- the walk

    def run(self):
        from walk_fixtures import make_fixtures
        self.start_display()
        if self.args.onboarding_host:
            from walk_onboarding import onboarding_steps
            onboarding_steps(self)
            return
        if self.args.wireless_host:
            from walk_wireless import wireless_steps
            wireless_steps(self)
            return
        if self.args.wireless_window:
            from walk_wireless_window import wireless_window_steps
            wireless_window_steps(self)
            return
        env = self.env()
        make_fixtures(env["HOME"], os.path.join(env["XDG_DATA_HOME"], "steward", "Documents"))
        self.start_app()
        from walk_steps import walk_steps
        walk_steps(self)

    def stop_app(self):
        """Ends the program as the system would (SIGTERM); a crash or a
        non-zero status is a fault."""
        status = None
        if self.app and self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            try:
                with self.costs.timed("stop: the program's exit"):
                    status = self.app.wait(timeout=STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.app.kill()
                status = self.app.wait()
        elif self.app:
            status = self.app.returncode
        if status is not None and status != 0:
            self.fault("exit-status", "non-zero" if status > 0 else "signal")
            self.say(f"  the program ended with status {status}")
        self.app = None
        return status

    def relaunch(self, before=None):
        """Starts the program again with the same home folder; `before`
        runs while it is stopped."""
        self.stop_app()
        if before:
            before()
        self.tree = None
        if os.path.exists(self.tree_path):
            os.unlink(self.tree_path)
        self.start_app()

    def finish(self):
        self.screen = "exit"
        self.stop_app()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def wireless_window_unavailable():
    """Why the wireless set-up window cannot run here, or nothing."""
    if os.geteuid() != 0:
        return "the wireless set-up window needs root for network namespaces"
    for tool in ("ip", "unshare", "dbus-daemon", "avahi-daemon", "avahi-publish-service", "gdbus"):
        if not shutil.which(tool):
            return f"{tool} is not installed"
    if subprocess.run(["/usr/bin/python3", "-c", "import dbusmock"], capture_output=True).returncode != 0:
        return "python3-dbusmock is not installed"
    return None


def main():
    # The steps module imports this one by name.
    sys.modules.setdefault("walk", sys.modules[__name__])
    parser = argparse.ArgumentParser()
    programs = parser.add_mutually_exclusive_group(required=True)
    programs.add_argument("--steward")
    programs.add_argument("--onboarding-host")
    programs.add_argument("--wireless-host")
    parser.add_argument("--idiom", choices=("phone", "pad"), required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--strings", required=True)
    parser.add_argument("--known")
    # Puts the account in a state before a launch (the web printing screens).
    parser.add_argument("--account-tool")
    # The cloud print services on loopback and the program that trusts
    # them (the web printing sign-in and job history).
    parser.add_argument("--service-tool")
    parser.add_argument("--walk-steward")
    # How many groups of segments run at once; one group only.
    parser.add_argument("--jobs", type=int)
    parser.add_argument("--group")
    # The wireless set-up in the application's window through the script
    # that runs it in a namespace of its own, with the printer tool.
    parser.add_argument("--wireless-window")
    parser.add_argument("--wireless-printer")
    args = parser.parse_args()
    if args.wireless_window and not (args.steward and args.wireless_printer):
        parser.error("--wireless-window needs --steward and --wireless-printer")
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("Xvfb or xdotool is not installed: skipped")
        return 77
    if args.wireless_window:
        reason = wireless_window_unavailable()
        if reason:
            print(f"{reason}: skipped")
            return 77
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    if args.steward and not args.group and not args.wireless_window:
        from walk_steps import GROUPS
        jobs = args.jobs or min(len(GROUPS), len(os.sched_getaffinity(0)))
        if jobs > 1:
            return run_groups(args, GROUPS, jobs)
    walk = Walk(args)
    walk.screen = "start"
    error = None
    try:
        walk.run()
    except (WalkError, subprocess.TimeoutExpired) as e:
        error = str(e) + (f" (in the segment {walk.segment_name})" if walk.segment_name else "")
        walk.keep_last_tree()
    finally:
        walk.finish()
    if error:
        walk.say(f"the walk stopped: {error}")
        walk.say("--- program output (tail)")
        for name in ("steward.out", "steward.err"):
            lines = open(os.path.join(args.out, name), errors="replace").read().splitlines()
            for line in lines[-40:]:
                walk.say("  " + line)
    new = [f for f in walk.faults if not f[3]]
    known = [f for f in walk.faults if f[3]]
    unused = sorted(set(walk.known) - {(c, s) for c, s, _, _ in walk.faults})
    walk.costs.report(walk.say)
    walk.say(f"screens: {', '.join(walk.screens)}")
    walk.say(f"{len(new)} new faults, {len(known)} known; screenshots in {args.out}")
    if args.group:
        # The whole walk's summary says which known faults no group saw.
        with open(os.path.join(args.out, "summary.json"), "w") as f:
            json.dump({"faults": walk.faults, "screens": walk.screens, "error": error}, f)
    else:
        for check, subject in unused:
            walk.say(f"  listed as known but not seen: {check} {subject}")
    return 1 if new or error else 0


def run_groups(args, groups, jobs):
    """Runs each group of segments as a walk of its own, `jobs` at once;
    a failed group's faults, where it stopped and the end of its log are
    printed under its name."""
    begun = time.monotonic()
    log = open(os.path.join(args.out, "walk.log"), "w")

    def say(text):
        print(text, flush=True)
        log.write(text + "\n")
        log.flush()
    say(f"{len(groups)} groups of segments, {jobs} at once")
    pending = list(groups)
    running = {}
    statuses = {}
    while pending or running:
        while pending and len(running) < jobs:
            name = pending.pop(0)
            out = os.path.join(args.out, name)
            # The later --out and --group win over the ones given.
            command = [sys.executable, os.path.abspath(__file__), *sys.argv[1:], "--out", out, "--group", name]
            output = open(os.path.join(args.out, name + ".out"), "w")
            running[subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT).pid] = (name, time.monotonic())
            output.close()
            say(f"group {name}: started")
        pid, status = os.wait()
        if pid not in running:
            continue
        name, started = running.pop(pid)
        statuses[name] = os.waitstatus_to_exitcode(status)
        say(f"group {name}: {'passed' if statuses[name] == 0 else 'FAILED'} in {time.monotonic() - started:.0f} s")
    known = read_known(args.known)
    seen = set()
    new = 0
    for name in groups:
        summary_path = os.path.join(args.out, name, "summary.json")
        summary = json.load(open(summary_path)) if os.path.exists(summary_path) else None
        if summary:
            seen |= {(check, subject) for check, subject, _, _ in summary["faults"]}
            new += sum(1 for fault in summary["faults"] if not fault[3])
        if statuses[name] == 0 and summary:
            continue
        say(f"--- group {name} FAILED (status {statuses[name]}); its screenshots, log and "
            f"stopped.json/stopped.png in {os.path.join(args.out, name)}")
        lines = open(os.path.join(args.out, name + ".out"), errors="replace").read().splitlines()
        for line in lines:
            if "FAULT" in line or "stuck" in line or line.startswith("screen "):
                say(f"  [{name}] {line}")
        say(f"  [{name}] --- the end of its output")
        for line in lines[-60:]:
            say(f"  [{name}] {line}")
    import resource
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    say(f"--- time: {time.monotonic() - begun:.0f} s wall; processor {children.ru_utime + children.ru_stime:.0f} s "
        f"(the groups' walks and the programs they ran)")
    for check, subject in sorted(set(known) - seen):
        say(f"  listed as known but not seen: {check} {subject}")
    failed = [name for name in groups if statuses[name] != 0]
    say(f"{new} new faults; {len(failed)} of {len(groups)} groups failed{': ' + ', '.join(failed) if failed else ''}; "
        f"screenshots in {args.out}/<group>")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
