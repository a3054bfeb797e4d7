"""The wireless set-up host tool's screens (tests/support/wireless-setup-host):
the network choice and connecting stages in the window against a
simulated set-up printer.

First launch: the pass-phrase screen proposes "HomeNet" once the printer's
networks are in; its help opens and closes; Change presents the network
list, whose help and "Network not listed" message open over it; Retry
lists the networks again; choosing HomeNet returns to the pass-phrase
screen; the pass phrase is typed and Go shows the connecting slide show
until the printer has its home address.
Second launch (--access-denied): Go meets a refusing printer and the
disabled-feature message shows; Retry returns to the network choice.
Then the screens that ask the user to change the phone's Wi-Fi network:
the connect-to-printer screen with its first step's tooltip and the
how-to behind "Still need help?"; the same after two returns from
Settings (help and the exit button; on the tablet the help's tooltip),
whose exit ends the stage; the reconnect screen with its tooltip; and the
welcome and manual-connect pages with their buttons."""

from walk import WalkError

PASS_PHRASE = "MPWSOWConnectPrinterToNetworkViewController"
CONNECTING = "MPWSOWConnectingViewController"
LIST = "MPWSOWNetworkListViewController"


def current_or_next(w, accept, what):
    if accept(w.tree):
        return
    arrived = w.wait_for(accept, what)
    if arrived is None:
        raise WalkError(f"{w.screen}: {what} never came")
    w.tree = arrived


def tap_right_of(w, name, text, expect):
    """Taps the button closest to the right of the start of the label
    showing `text`, on its row (the help buttons follow the text's last
    word, inside the label's width)."""
    anchors = w.find(w.tree, text=text)
    if not anchors:
        raise WalkError(f"{w.screen}: no {text!r} to find {name} by")
    ax, ay, aw, ah = anchors[0]["shown"]
    best = None
    for view in w.find(w.tree, cls=r"Button$"):
        x, y, width, height = view["shown"]
        if x > ax + 20 and y < ay + ah and y + height > ay:
            if best is None or x < best["shown"][0]:
                best = view
    if best is None:
        raise WalkError(f"{w.screen}: nothing to tap for {name}")
    if not w.tap_view(name, best, expect):
        raise WalkError(f"{w.screen}: tapping {name} did not lead to the screen expected")


def tap(w, name, expect, text):
    if not w.tap(name, expect, text=text):
        raise WalkError(f"{w.screen}: tapping {name} did not lead to the screen expected")


def gone(w, text):
    return lambda tree: not w.find(tree, text=text)


def go_enabled(w):
    def accept(tree):
        views = tree["views"]
        for label in w.find(tree, text="Go"):
            parent = label.get("parent", -1)
            if 0 <= parent < len(views) and views[parent].get("enabled"):
                return True
        return False
    return accept


def proposed_network(w):
    """The pass-phrase screen once the list is in: HomeNet with Change."""
    return lambda tree: (bool(w.find(tree, controller=PASS_PHRASE)) and not w.find(tree, controller=LIST)
                         and bool(w.find(tree, text="Change")) and bool(w.find(tree, text="HomeNet")))


def type_pass_phrase(w, text):
    field = w.find(w.tree, cls=r"TextField$")
    if not field:
        raise WalkError(f"{w.screen}: no pass-phrase field")
    w.tap_view("the pass-phrase field", field[0], None)
    w.type_text(text)
    current_or_next(w, go_enabled(w), "Go enabled by the typed pass phrase")


def network_choice(w):
    w.screen = "wireless-start"
    w.start_app()
    w.wait_for_output("wireless-setup-host: stage Enter-Credentials shows", "the pass-phrase screen")
    current_or_next(w, proposed_network(w), "the proposed network")
    w.settle()
    w.check_screen("wireless-pass-phrase")

    tap_right_of(w, "the pass phrase's help", "Enter Network Password", w.has_text("This is the password of your Wi-Fi network"))
    w.check_screen("wireless-pass-phrase-help")
    tap(w, "Close", gone(w, "This is the password of your Wi-Fi network"), "Close")

    tap(w, "Change", w.has_text("Network not listed"), "Change")
    current_or_next(w, w.has_text("Available Networks"), "the listed networks")
    w.settle()
    w.check_screen("wireless-network-list")

    tap_right_of(w, "the list's help", "Select a Wi-Fi Network", w.has_text("Choose a network from the list"))
    w.check_screen("wireless-network-list-help")
    tap(w, "Close", gone(w, "Choose a network from the list"), "Close")

    tap(w, "Network not listed", w.has_text("Make sure your Wi-Fi router is on"), "Network not listed")
    w.check_screen("wireless-network-not-listed")
    tap(w, "Retry", gone(w, "Make sure your Wi-Fi router is on"), "Retry")
    current_or_next(w, lambda tree: w.has_text("Old Router")(tree) and not w.find(tree, controller="MPDecoratedProgressViewController"),
                    "the networks listed again")
    w.settle()
    w.check_screen("wireless-network-list-again")

    tap(w, "HomeNet", lambda tree: not w.find(tree, controller=LIST), "HomeNet")
    w.settle()
    w.check_screen("wireless-pass-phrase-again")

    type_pass_phrase(w, "correct horse")
    w.check_screen("wireless-pass-phrase-typed")
    tap(w, "Go", w.has_controller(CONNECTING), "Go")
    w.settle()
    w.check_screen("wireless-connecting")
    w.wait_for_output("wireless-setup-host: workflow ended: connected", "the printer on the home network")
    w.stop_app()


def refused(w):
    w.screen = "wireless-refused-start"
    w.program_args = ["--access-denied"]
    w.relaunch()
    current_or_next(w, proposed_network(w), "the proposed network")
    type_pass_phrase(w, "correct horse")
    tap(w, "Go", w.has_controller(CONNECTING), "Go")
    current_or_next(w, w.has_text("Feature Disabled"), "the disabled-feature message")
    w.settle()
    w.check_screen("wireless-feature-disabled")
    tap(w, "Retry", w.has_controller(PASS_PHRASE), "Retry")
    w.wait_for_output("wireless-setup-host: stage Connecting finished with 3", "the retry")
    current_or_next(w, proposed_network(w), "the network choice again")
    w.settle()
    w.check_screen("wireless-pass-phrase-after-retry")
    w.stop_app()


def starting_with(w, prefix):
    """The frontmost shown view whose text begins with `prefix`."""
    for view in reversed(w.tree["views"]):
        if view.get("shown") and any(t.startswith(prefix) for t in w.texts(view)):
            return view
    return None


def has_prefix(w, prefix):
    return lambda tree: any(v.get("shown") and any(t.startswith(prefix) for t in w.texts(v)) for v in tree["views"])


def tap_tooltip_after(w, name, prefix, expect):
    """Taps the help button after the last character of the text that
    begins with `prefix` (to its right, level with the text)."""
    anchor = starting_with(w, prefix)
    if anchor is None:
        raise WalkError(f"{w.screen}: no text beginning {prefix!r} to find {name} by")
    ax, ay, aw, ah = anchor["shown"]
    best = None
    for view in w.find(w.tree, cls=r"Button$"):
        x, y, width, height = view["shown"]
        if x > ax + 20 and y < ay + ah and y + height > ay:
            if best is None or x < best["shown"][0]:
                best = view
    if best is None:
        raise WalkError(f"{w.screen}: nothing to tap for {name}")
    if not w.tap_view(name, best, expect):
        raise WalkError(f"{w.screen}: tapping {name} did not lead to the screen expected")


def launch(w, screen, args, output):
    w.screen = screen
    w.program_args = args
    w.relaunch()
    w.wait_for_output(output, screen)


CONNECT_TO_PRINTER = "MPWSOWConnectToPrinterViewController"
SHOW_ME_HOW = "MPMOOBEShowMeHowViewController"


def connect_to_printer(w):
    launch(w, "wireless-connect-start", ["--stage=connect-to-printer"], "wireless-setup-host: stage Connect-Pinter waits after 0 returns")
    current_or_next(w, w.has_text("Still need help?"), "the connect-to-printer screen")
    w.settle()
    w.check_screen("wireless-connect-to-printer")

    tap_tooltip_after(w, "the first step's help", "1. Open Settings", has_prefix(w, "To set the printer up"))
    w.check_screen("wireless-connect-to-printer-tooltip")
    tap(w, "Close", lambda tree: not has_prefix(w, "To set the printer up")(tree), "Close")

    tap(w, "Still need help?", w.has_controller(SHOW_ME_HOW), "Still need help?")
    w.settle()
    w.check_screen("wireless-show-me-how")
    tap(w, "Done", lambda tree: not w.find(tree, controller=SHOW_ME_HOW), "Done")
    w.stop_app()

    launch(w, "wireless-connect-help-start", ["--stage=connect-to-printer", "--returns=2"],
           "wireless-setup-host: stage Connect-Pinter waits after 2 returns")
    current_or_next(w, w.has_text("Leave Printer Set-up"), "the help and the exit button")
    w.settle()
    w.check_screen("wireless-connect-to-printer-help")
    # The help's own tooltip, where the panel is in sight (the tablet).
    if starting_with(w, "Open Settings on this device"):
        tap_tooltip_after(w, "the help's tooltip", "Open Settings on this device", w.has_text("Find Printer"))
        w.check_screen("wireless-connect-to-printer-help-tooltip")
        tap(w, "Close", gone(w, "Find Printer"), "Close")
    tap(w, "Leave Printer Set-up", lambda tree: not w.find(tree, controller=CONNECT_TO_PRINTER), "Leave Printer Set-up")
    w.wait_for_output("wireless-setup-host: stage Connect-Pinter finished with 1", "the stage left")
    w.stop_app()


def reconnect(w):
    launch(w, "wireless-reconnect-start", ["--stage=reconnect", "--returns=1"],
           "wireless-setup-host: stage Reconnect-To-Network waits after 1 returns")
    current_or_next(w, has_prefix(w, "1. Open Settings"), "the reconnect screen")
    w.settle()
    w.check_screen("wireless-reconnect")
    tap_tooltip_after(w, "the first step's help", "1. Open Settings", w.has_text("Reconnect to your Wi-Fi network"))
    w.check_screen("wireless-reconnect-tooltip")
    tap(w, "Close", gone(w, "Reconnect to your Wi-Fi network"), "Close")
    w.stop_app()


def pages(w):
    launch(w, "welcome-start", ["--page=welcome"], "wireless-setup-host: page welcome shows")
    current_or_next(w, w.has_text("Get Started"), "the welcome page")
    w.settle()
    w.check_screen("welcome")
    tap(w, "Get Started", lambda tree: not w.find(tree, controller="MPMOOBEWelcomeViewController"), "Get Started")
    w.wait_for_output("wireless-setup-host: welcome wants set-up", "the set-up asked for")
    w.stop_app()

    launch(w, "manual-connect-start", ["--page=manual-connect"], "wireless-setup-host: page manual-connect shows")
    current_or_next(w, w.has_text("Next"), "the manual-connect page")
    w.settle()
    w.check_screen("manual-connect")
    tap(w, "Next", lambda tree: not w.find(tree, controller="MPMOOBEConnectViewController"), "Next")
    w.wait_for_output("wireless-setup-host: page finished", "the page finished")
    w.stop_app()


def wireless_steps(w):
    network_choice(w)
    refused(w)
    connect_to_printer(w)
    reconnect(w)
    pages(w)
