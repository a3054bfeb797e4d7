"""The onboarding host tool's screens (tests/support/onboarding-host): one
set-up session in the window against the onboarding service simulator.

First launch: the set-up page in the web view; its Help link leads to the
external host and the back button shows; Back returns to the set-up page
and puts the Cancel button back; Continue makes the service send
StopWebFrame and end the set-up: the page goes and "Set-up Complete" shows.
Second launch (--failing-page): the page cannot load and the alert offers
Cancel and Try Again; Try Again fails once more and brings the alert back;
Cancel ends the page, the service hears -6 and its exit action runs."""

from walk import WalkError

PROGRESS = "MPDecoratedProgressViewController"
ALERT_TITLE = "Cannot Set Up the Printer"


def drawn_at_size(view):
    """The page's picture (which screenshots draw) has the view's size."""
    snapshot = view.get("snapshot")
    return bool(snapshot) and abs(snapshot[0] - view["frame"][2]) <= 1 and abs(snapshot[1] - view["frame"][3]) <= 1


def snapshots(w, tree=None):
    web = w.find(tree or w.tree, cls=r"WebView$")
    return web[0]["snapshot"][2] if web and web[0].get("snapshot") else 0


def page_shown(w, after=0):
    """The web view fills the screen under the bar, no progress over it,
    and its picture, newer than the `after`th, is taken at its size."""
    def accept(tree):
        web = w.find(tree, cls=r"WebView$")
        return (bool(web) and web[0]["shown"][3] > 100 and drawn_at_size(web[0]) and snapshots(w, tree) > after
                and not w.find(tree, controller=PROGRESS))
    return accept


def back_button(w, tree=None):
    return w.find(tree or w.tree, cls=r"MPBackButton$")


def current_or_next(w, accept, what):
    if accept(w.tree):
        return
    arrived = w.wait_for(accept, what)
    if arrived is None:
        raise WalkError(f"{w.screen}: {what} never came")
    w.tree = arrived


def tap_in_page(w, name, share, expect):
    """Clicks the page's link that lies at `share` of the web view's height."""
    web = w.find(w.tree, cls=r"WebView$")
    if not web:
        raise WalkError(f"{w.screen}: no web view to tap {name} in")
    if not w.tap_view(name, web[0], expect, at=(0.5, share)):
        raise WalkError(f"{w.screen}: tapping {name} did not lead to the screen expected")


def set_up_page(w):
    w.screen = "onboarding-start"
    w.start_app()
    w.wait_for_output("onboarding-host: task view shown", "the set-up page")
    current_or_next(w, page_shown(w), "the set-up page")
    w.check_screen("onboarding-page")
    if back_button(w) or not w.find(w.tree, text="Cancel"):
        w.fault("wrong-screen", "the set-up page's left button")

    # The Help link (the block at 30-50 % of the page) goes to the external host.
    seen = snapshots(w)
    tap_in_page(w, "Help", 0.4, lambda t: bool(back_button(w, t)))
    w.wait_for_output("onboarding-host: back button shown", "the back button")
    current_or_next(w, lambda t: bool(back_button(w, t)) and page_shown(w, seen)(t), "the external page")
    w.settle()
    w.check_screen("onboarding-external-page")

    back = back_button(w)
    seen = snapshots(w)
    if not w.tap_view("Back", back[0], lambda t: not back_button(w, t) and bool(w.find(t, text="Cancel"))):
        raise WalkError(f"{w.screen}: Back did not return to the set-up page")
    w.wait_for_output("onboarding-host: back button hidden", "the back button hidden")
    current_or_next(w, page_shown(w, seen), "the set-up page again")
    w.settle()
    w.check_screen("onboarding-page-again")

    # Continue (60-80 %): the service sends StopWebFrame and ends the set-up.
    tap_in_page(w, "Continue", 0.7, w.has_text("Set-up Complete"))
    w.wait_for_output("onboarding-host: workflow ended: cSetupComplete", "the end of the set-up")
    if w.find(w.tree, cls=r"WebView$"):
        w.fault("wrong-screen", "the page after StopWebFrame")
    w.check_screen("onboarding-complete")


def failing_page(w):
    w.screen = "onboarding-failing-start"
    w.program_args = ["--failing-page"]
    w.relaunch()
    w.wait_for_output(f'onboarding-host: alert "{ALERT_TITLE}"', "the load error's alert")
    current_or_next(w, w.has_text(ALERT_TITLE), "the load error's alert")
    w.settle()
    w.check_screen("onboarding-alert")
    for text in ("Make sure this device is connected to the internet.", "Cancel", "Try Again"):
        if not w.find(w.tree, text=text):
            w.fault("wrong-screen", f"the alert's {text}")

    # Try Again loads the page once more: it fails again, and the same
    # alert comes back, often before a drawn frame shows it gone; the
    # program's report tells that it came back.
    again = w.find(w.tree, text="Try Again")
    x, y, width, height = again[0]["shown"]
    w.say(f"  tap Try Again: {again[0]['class']} at ({x + width / 2:.0f}, {y + height / 2:.0f})")
    w.click_at(w.tree, (x + width / 2, y + height / 2))
    w.first_tap = False
    w.wait_for_output("onboarding-host: alert answered 1", "the retry")
    w.wait_for_output(f'onboarding-host: alert "{ALERT_TITLE}"', "the alert after a retry", count=2)
    w.tree = w.read_tree() or w.tree
    current_or_next(w, w.has_text(ALERT_TITLE), "the alert after a retry")
    w.settle()
    w.check_screen("onboarding-alert-again")

    # Cancel ends the page: the session is cancelled, its exit action runs.
    w.tap("Cancel", w.has_text("The printer set-up is not finished."), text="Cancel")
    w.wait_for_output("onboarding-host: workflow ended", "the end of the set-up")
    w.wait_for_output("completion code -6", "the page's answer to the service")
    w.wait_for_output("printer executed ConfigAutoFWUpdate", "the service's exit action")
    w.settle()
    w.check_screen("onboarding-cancelled")
    w.stop_app()


def onboarding_steps(w):
    set_up_page(w)
    failing_page(w)
