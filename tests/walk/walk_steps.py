"""The screens the walk goes through, in order."""

from walk import WalkError


def showing(w, controller):
    return lambda tree: bool(w.find(tree, controller=controller))


def not_showing(w, controller):
    return lambda tree: not w.find(tree, controller=controller)


def step(w, ok, name):
    """Goes on after a wrong screen only where that fault is known."""
    if not ok and not w.known_fault("wrong-screen", f"after tapping {name}"):
        raise WalkError(f"{w.screen}: tapping {name} did not lead to the screen expected")
    return ok


def walk_steps(w):
    w.check_screen("agreements")
    # The licence's tick box is the button beside its sentence.
    sentence = w.find(w.tree, text="I have reviewed and accept the end-user licence agreement.")
    w.tap_near("the licence's tick box", sentence[0], cls="Button")
    w.check_screen("agreements-accepted")
    home = showing(w, "HomeScreenViewController")
    gone = not_showing(w, "MPAgreementsViewController")
    if not step(w, w.tap("Continue", lambda t: gone(t) and home(t), text="Continue"), "Continue"):
        # Where the agreements stay up, the next launch shows the home screen.
        w.check_screen("agreements-after-continue")
        w.relaunch()
        if not home(w.tree):
            w.tree = w.wait_for(home, "the home screen")
            if w.tree is None:
                raise WalkError("the second launch did not show the home screen")
    # The home screen is ready once it shows the demo printer.
    if not w.find(w.tree, text="Demo Printer"):
        w.tree = w.wait_for(w.has_text("Demo Printer"), "the demo printer") or w.tree
    w.check_screen("home")

    if not step(w, w.tap("Settings", showing(w, "Settings"), text="Settings"), "Settings"):
        # Where a hint covers the home screen, a tap on it puts it away.
        w.check_screen("home-hint")
        hint = w.find(w.tree, controller="MPHintController")
        if not hint:
            raise WalkError("nothing covers the home screen, yet Settings did not open")
        w.tap_view("the hint", hint[0], not_showing(w, "MPHintController"))
        w.check_screen("home-after-hint")
        step(w, w.tap("Settings", showing(w, "Settings"), text="Settings"), "Settings")
    w.check_screen("settings")
    help_rows = w.find(w.tree, text="Help Center")
    if help_rows:
        w.tap_view("Help Center", help_rows[0], showing(w, "Help"))
        w.check_screen("help")

    # A second launch opens on the home screen; the current printer opens
    # the printer list.
    w.relaunch()
    if not w.find(w.tree, text="Demo Printer"):
        w.tree = w.wait_for(w.has_text("Demo Printer"), "the demo printer")
        if w.tree is None:
            raise WalkError("the second launch did not show the demo printer")
    w.check_screen("home-again")
    w.tap("the current printer", not_showing(w, "DeviceInfoViewController"), text="Demo Printer")
    w.check_screen("printer-list")
