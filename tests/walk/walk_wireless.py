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
disabled-feature message shows; Retry returns to the network choice."""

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


def wireless_steps(w):
    network_choice(w)
    refused(w)
