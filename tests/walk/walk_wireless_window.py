"""The wireless set-up in the application's window, as
tests/support/wireless-setup-window.sh runs it for a person: the
application in a private namespace beside avahi-daemon, the simulated
set-up printer and python3-dbusmock's NetworkManager, whose access point
the script's switch command changes.

First launch (the set-up on the demo printer, home screen); the current printer's list asks
for a new printer; the set-up's agreements; the screen asking to join the
printer's network. The switch to "VQ-Setup-Steward" reaches the
application through NetworkManager: the printer is found and the
pass-phrase screen proposes "HomeNet". The pass phrase is typed and Go
tapped; once the set-up asks to go back home, the switch to "HomeNet"
moves the printer to its home address and brings the phone home: the
set-up ends on the home screen with the new printer at that address."""

import os
import subprocess

from walk import STEP_TIMEOUT, WalkError
from walk_steps import HOME, first_launch, not_showing, showing
from walk_wireless import CONNECTING, PASS_PHRASE, current_or_next, proposed_network, tap, type_pass_phrase

AGREEMENTS = "MPAgreementsViewController"
CONNECT_TO_PRINTER = "MPWSOWConnectToPrinterViewController"
SETUP = "MPWSOW"


def switch(w, ssid):
    """The script's switch command, as a person would type it."""
    w.say(f"  switch the Wi-Fi to {ssid}")
    done = subprocess.run([w.args.wireless_window, "--state", w.state, "switch", ssid],
                          capture_output=True, text=True, timeout=STEP_TIMEOUT)
    w.say("    " + (done.stdout + done.stderr).strip().replace("\n", "\n    "))
    if done.returncode != 0:
        raise WalkError(f"{w.screen}: the switch to {ssid} failed")
    return done.stdout


def accept_agreements(w, expect):
    sentence = w.find(w.tree, text="I have reviewed and accept the end-user licence agreement.")
    if not sentence:
        raise WalkError(f"{w.screen}: no licence sentence")
    w.tap_near("the licence's tick box", sentence[0], cls="Button")
    tap(w, "Continue", expect, "Continue")


def set_up(w):
    w.screen = "window-start"
    w.start_app()
    first_launch(w)

    listed = showing(w, "MPPrinterConnectionViewController")
    tap(w, "the current printer", listed, "Demo Printer")
    w.settle()
    w.check_screen("window-printer-list")
    tap(w, "Set Up and Add a New Printer", showing(w, AGREEMENTS), "Set Up and Add a New Printer")
    w.settle()
    w.check_screen("window-setup-agreements")

    accept_agreements(w, showing(w, CONNECT_TO_PRINTER))
    current_or_next(w, w.has_text("Still need help?"), "the connect-to-printer screen")
    w.settle()
    w.check_screen("window-connect-to-printer")

    # The phone joins the printer's network: only NetworkManager says so.
    w.screen = "window-switch-to-setup"
    switch(w, "VQ-Setup-Steward")
    current_or_next(w, proposed_network(w), "the pass-phrase screen proposing HomeNet")
    w.settle()
    w.check_screen("window-pass-phrase")

    type_pass_phrase(w, "correct horse")
    w.check_screen("window-pass-phrase-typed")
    tap(w, "Go", w.has_controller(CONNECTING), "Go")
    w.settle()
    w.check_screen("window-connecting")
    # The printer has joined HomeNet: the set-up asks to go back to it.
    current_or_next(w, lambda tree: not w.find(tree, controller=CONNECTING) and not w.find(tree, controller=PASS_PHRASE),
                    "the set-up past the connecting screen")
    w.settle()
    w.check_screen("window-back-home")

    w.screen = "window-switch-home"
    if "printer seen: home" not in switch(w, "HomeNet"):
        raise WalkError(f"{w.screen}: the printer did not move to its home address")
    # The home screen with the new printer, at its home address.
    current_or_next(w, lambda tree: showing(w, HOME)(tree) and not_showing(w, SETUP)(tree)
                    and w.has_text("VQ Steward Setup")(tree) and w.has_text("10.213.8.1")(tree),
                    "the home screen with the new printer at its home address")
    w.settle()
    w.check_screen("window-home-after-setup")
    w.stop_app()


def wireless_window_steps(w):
    w.state = os.path.join(w.work, "state")
    w.program_prefix = [os.path.abspath(w.args.wireless_window), "--state", w.state,
                        "--printer", os.path.abspath(w.args.wireless_printer), "--steward"]
    set_up(w)
