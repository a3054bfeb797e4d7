"""Walk steps of the local documents' screens: the document list's search,
the files banner, and the sharing settings."""

import subprocess
import time

from walk import STEP_TIMEOUT, WalkError
from walk_steps import go, home_for_next_segment, not_showing, settle_home, showing, step

BANNER = "Learn how to print documents."


def drag(w, start, end, steps=12):
    """A finger pressed at `start`, moved to `end` and lifted (window points)."""
    ox, oy = w.tree["origin"]
    zoom = w.tree["zoom"]
    at = lambda p: (str(int(ox + p[0] * zoom)), str(int(oy + p[1] * zoom)))
    w.say(f"  drag from ({start[0]:.0f}, {start[1]:.0f}) to ({end[0]:.0f}, {end[1]:.0f})")
    run = lambda *args: subprocess.run(["xdotool", *args], env=w.env(), check=True, timeout=STEP_TIMEOUT)
    run("mousemove", "--window", w.window, *at(start), "mousedown", "1")
    for i in range(1, steps + 1):
        p = (start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
        run("mousemove", "--window", w.window, *at(p))
        time.sleep(0.02)
    run("mouseup", "1")


def close_files_banner(w, timeout=3):
    """The files screen brings its banner the first time (the tablet's over
    both panes, the phone's under the bar): it is looked at and closed, as
    a person would. Where it may have come before, a short look."""
    if not w.find(w.tree, text=BANNER):
        w.tree = w.wait_for(w.has_text(BANNER), "the files banner", timeout=timeout) or w.tree
    if not w.find(w.tree, text=BANNER):
        return
    w.settle()
    w.check_screen("files-banner")
    step(w, w.tap("Close", lambda t: not w.find(t, text=BANNER), text="Close"), "Close the banner")
    w.settle()


def documents_list(w):
    """The Documents list: Print & Share, then Documents."""
    go(w, "Print & Share", "print-sources", "Print & Share")
    close_files_banner(w)
    if not w.find(w.tree, controller="DocumentsStorageController"):
        go(w, "Documents", "documents", "Documents")


def documents_search(w):
    """The Documents list pulled down shows its search bar; "walk" typed and
    searched lists the walk's documents from the whole folder; Cancel
    brings the list back."""
    documents_list(w)
    rows = w.find(w.tree, text="walk-picture.png")
    if not rows:
        w.tree = w.wait_for(w.has_text("walk-picture.png"), "the Documents rows") or w.tree
        rows = w.find(w.tree, text="walk-picture.png")
    if not rows:
        raise WalkError(f"{w.screen}: the Documents list is empty")
    x, y, width, height = rows[0]["shown"]
    field = lambda t: [v for v in w.find(t, cls="TextField$") if v["shown"][1] < y]
    # The list follows the finger and springs back: it stays open at its
    # search bar when let go far enough down, and closes over it otherwise
    # (a busy machine can lose part of a drag), so it is pulled again. A
    # tap while the list moves only stops it: the field is tapped once no
    # list moves.
    still = lambda t: not any(v.get("moving") for v in t["views"])
    for attempt in range(3):
        drag(w, (x + width / 2, y), (x + width / 2, y + 160))
        stopped = w.wait_for(still, "the list to stop")
        if stopped is None:
            raise WalkError(f"{w.screen}: the list pulled down never stopped")
        w.tree = stopped
        if field(w.tree):
            break
        w.say("  the list closed over its search bar: pulled again")
    if not field(w.tree):
        w.fault("wrong-screen", "pulling the Documents list down shows no search bar")
        raise WalkError(f"{w.screen}: no search bar")
    w.settle()
    w.check_screen("documents-search-bar")
    # Editing begins when Cancel slides in; a tap that went astray is given
    # another.
    for _ in range(3):
        if not field(w.tree):
            # Taken over by the search display, the bar is away from the
            # tree for a moment: it is waited for, or Cancel beside it.
            back = w.wait_for(lambda t: bool(field(t)) or bool(w.find(t, text="Cancel")), "the search field back")
            if back is None:
                raise WalkError(f"{w.screen}: the search field went away")
            w.tree = back
            if w.find(w.tree, text="Cancel"):
                break
        step(w, w.tap_view("the search field", field(w.tree)[0], None), "the search field")
        # The screen the tap changed to may show Cancel already.
        editing = w.tree if w.find(w.tree, text="Cancel") else w.wait_for(w.has_text("Cancel"), "Cancel beside the search field", timeout=10)
        if editing is not None:
            w.tree = editing
            break
    if not w.find(w.tree, text="Cancel"):
        w.fault("wrong-screen", "the search field takes no typing")
        raise WalkError(f"{w.screen}: the search field takes no typing")
    # The keys arrive one by one: the search starts once all are in the
    # field. On a busy machine a key sent to the window now and then never
    # arrives; what the field shows is logged and the word typed again.
    shows = lambda t: [text for v in field(t) for text in (v.get("texts") or [])]
    typed = None
    for attempt in range(3):
        w.type_text("walk")
        typed = w.wait_for(lambda t: "walk" in shows(t), "walk in the search field", timeout=10 if attempt < 2 else 60)
        if typed is not None:
            break
        shown = shows(w.read_tree() or w.tree)
        w.say(f"  the search field shows {shown!r} after typing walk: typed again")
        for _ in range(max((len(text) for text in shown), default=0)):
            subprocess.run(["xdotool", "key", "--window", w.window, "BackSpace"], env=w.env(), timeout=30)
    if typed is None:
        w.fault("wrong-screen", "the search field shows what was typed")
    else:
        w.tree = typed
    def found(t, name):
        displays = w.find(t, controller="MPSearchDisplayController")
        return bool(displays) and any(w.ancestor(t["views"], displays[0], v) for v in w.find(t, text=name))
    results = lambda t: found(t, "walk-page.html") and not w.find(t, text="Searching…")
    step(w, w.press_key("Return", results), "Search")
    w.settle()
    w.check_screen("documents-search-results")
    for name in ("walk-picture.png", "walk-page.html", "walk-notes.txt", "walk-document.pdf"):
        if not found(w.tree, name):
            w.fault("wrong-screen", f"{name} among the search results")
    step(w, w.tap("Cancel", not_showing(w, "MPSearchDisplayController"), text="Cancel"), "Cancel")
    w.settle()
    w.check_screen("documents-after-search")
    home_for_next_segment(w)


def sharing_settings(w):
    """Settings, the application settings' Sharing row: sync, file sharing
    and the help link, which opens the transferring help."""
    w.relaunch()
    settle_home(w, hint_expected=True)
    step(w, w.tap("Settings", showing(w, "Settings"), text="Settings"), "Settings")
    rows = sorted(w.find(w.tree, text="Settings"), key=lambda v: v["shown"][1])
    if len(rows) < 2:
        raise WalkError(f"{w.screen}: no Settings row in the menu")
    step(w, w.tap_view("the Settings row", rows[-1], showing(w, "MPApplicationSettingsViewController")), "the Settings row")
    w.settle()
    go(w, "Sharing", "sharing-settings", "Sharing")
    for text in ("Sync Documents", "File Sharing"):
        if not w.find(w.tree, text=text):
            w.fault("wrong-screen", f"{text} in the sharing settings")
    links = [v for v in w.find(w.tree, cls="MPLinkLabel")]
    if not links:
        raise WalkError(f"{w.screen}: no help link")
    # The link is the label's last word.
    step(w, w.tap_view("the help link", links[0], showing(w, "MPHelpContentViewController"), at=(0.9, 0.5)), "the help link")
    w.settle()
    w.check_screen("sharing-help")
    if not w.find(w.tree, text="Sharing and Sync"):
        w.fault("wrong-screen", "the help link's section")
    # The printer tools, which follow, start from a launch of their own.
