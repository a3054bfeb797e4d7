"""The screens the walk goes through, in order."""

import json
import os
import subprocess
import time

from walk import STEP_TIMEOUT, WalkError


def showing(w, controller):
    return lambda tree: bool(w.find(tree, controller=controller))


def not_showing(w, controller):
    return lambda tree: not w.find(tree, controller=controller)


def step(w, ok, name):
    """Goes on after a wrong screen only where that fault is known."""
    if not ok and not w.known_fault("wrong-screen", f"after tapping {name}"):
        raise WalkError(f"{w.screen}: tapping {name} did not lead to the screen expected")
    return ok


HOME = "HomeScreenViewController"
HINT = "MPHintController"
# The defaults key the program sets once the hint has shown.
HINT_SHOWN_KEY = "notificationWasShown"


def settle_home(w, hint_expected, hint_required=False):
    """Waits for the home screen to show the demo printer and its status;
    where the printer's alerts bring up the bell's hint, a tap beside the
    bubble puts it away, as a person would (a hint left to come later would
    take the walk's next tap). With `hint_required` a hint that never comes
    is a fault. How soon it comes is the unit tests' to check: a busy
    machine makes any time here a guess."""
    if not w.find(w.tree, text="Demo Printer"):
        arrived = w.wait_for(w.has_text("Demo Printer"), "the demo printer")
        if arrived is None:
            raise WalkError(f"{w.screen}: the home screen never showed the demo printer")
        w.tree = arrived
    w.wait_for_output("Steward: current printer ", "the printer's first status")
    if hint_expected and not w.find(w.tree, controller=HINT) and (hint_required or not hint_shown_before(w)):
        # A hint not yet shown comes with the printer's alerts; where the
        # defaults were not saved (a launch ended by force) a short look.
        wait = STEP_TIMEOUT if hint_required else 5
        w.tree = w.wait_for(showing(w, HINT), "the bell's hint", timeout=wait) or w.tree
    if hint_required and not w.find(w.tree, controller=HINT):
        w.fault("wrong-screen", "the bell's hint")
    put_hint_away(w)


def saved_default(w, key):
    """The value under `key` in the program's saved defaults (in the walk's
    home folder), or None. The program saves them as it ends and where it
    synchronizes them, so a launch sees what the one before it saved."""
    import glob
    import plistlib
    # The program's container is a folder of the data home's.
    data_home = w.env()["XDG_DATA_HOME"]
    for path in glob.glob(os.path.join(glob.escape(data_home), "*", "Library", "Preferences", "*.plist")):
        try:
            with open(path, "rb") as f:
                defaults = plistlib.load(f)
        except (OSError, ValueError, plistlib.InvalidFileException):
            continue
        if isinstance(defaults, dict) and key in defaults:
            return defaults[key]
    return None


def hint_shown_before(w):
    """Whether the saved defaults say the bell's first-time hint was shown:
    it never comes again then."""
    return saved_default(w, HINT_SHOWN_KEY) is True


def put_hint_away(w):
    """The bell's hint takes the first tap beside it: a person puts it away first."""
    if w.find(w.tree, controller=HINT):
        w.check_screen("home-hint")
        w.tap_beside("the home screen beside the hint", w.find(w.tree, controller=HINT)[-1], not_showing(w, HINT))


def home_for_next_segment(w):
    """A new launch on the home screen for the segment that follows; after
    a group's last segment the walk's end stops the program instead (and
    checks how it ends)."""
    if w.last_segment:
        return
    w.relaunch()
    settle_home(w, hint_expected=True)


WELCOME = "MPMOOBEWelcomeViewController"
DISCOVERY = "MPMOOBEDiscoverDevicesViewController"
DIAGNOSTICS = "MPSetupDeviceDiagnosticAndUsageViewController"
# Both forms of the set-up's share step.
SHARE_STEP = "ZIZURSharzAdadeerViewController"
SETUP_COMPLETE = "MPMOOBESetupCompleteViewController"


def first_launch(w):
    """The out-of-box set-up of a user whose printer is on the network:
    the welcome, the search for printers (4 seconds), the demo printer in
    the list, the diagnostics-and-usage page, then set-up complete: the
    share step (Skip, and OK on the alert that says sharing can come
    later) and the set-up-complete page, whose Skip ends the set-up
    without a test print."""
    w.check_screen("setup-welcome")
    step(w, w.tap("Get Started", showing(w, DISCOVERY), text="Get Started"), "Get Started")
    w.screen = "setup-choose-your-printer"
    listed = w.wait_for(lambda tree: bool(w.find(tree, text="Demo Printer")) and not w.find(tree, controller="MPProgressViewController"),
                        "the search's end with the demo printer listed")
    if listed is None:
        raise WalkError(f"{w.screen}: the search did not end with the demo printer listed")
    w.tree = listed
    w.check_screen("setup-choose-your-printer")
    step(w, w.tap("the demo printer", showing(w, DIAGNOSTICS), text="Demo Printer"), "the demo printer")
    w.check_screen("setup-diagnostics")
    step(w, w.tap("Done", showing(w, SHARE_STEP), text="Done"), "Done")
    w.check_screen("setup-share")
    alert = showing(w, "AlertController")
    step(w, w.tap("Skip", alert, text="Skip"), "Skip")
    w.check_screen("setup-share-later")
    complete = showing(w, SETUP_COMPLETE)
    step(w, w.tap("OK", lambda t: not alert(t) and complete(t), text="OK"), "OK")
    w.check_screen("setup-complete")
    home = showing(w, HOME)
    gone = not_showing(w, SETUP_COMPLETE)
    # The demo printer's alerts bring the bell's hint.
    step(w, w.tap("Skip", lambda t: gone(t) and home(t), text="Skip"), "Skip")
    settle_home(w, hint_expected=True, hint_required=True)
    w.check_screen("home")


def printer_list(w):
    """The current printer opens the printer list (a sheet on the phone, a
    popover under the header on the tablet); Close or a tap beside it
    puts it away."""
    listed = showing(w, "MPPrinterConnectionViewController")
    if not step(w, w.tap("the current printer", listed, text="Demo Printer"), "the current printer"):
        return
    w.check_screen("printer-list")
    if w.args.idiom == "phone":
        w.tap("Close", not_showing(w, "MPPrinterConnectionViewController"), text="Close")
    else:
        w.tap_beside("beside the printer list", w.find(w.tree, controller="MPPrinterConnectionViewController")[-1],
                     not_showing(w, "MPPrinterConnectionViewController"))
    w.check_screen("home-after-printer-list")


def printer_connections(w):
    """The printer list's Show Printer Connection opens the connection
    screen (on the phone a section per link, each pushing its detail
    table); Close puts it away."""
    listed = showing(w, "MPPrinterConnectionViewController")
    if not step(w, w.tap("the current printer", listed, text="Demo Printer"), "the current printer"):
        return
    screen = "MPiPhonzAdadeerConnectionsViewController" if w.args.idiom == "phone" else "MPConnectionDetailedViewController"
    if not step(w, w.tap("Show Printer Connection", showing(w, screen), text="Show Printer Connection"),
                "Show Printer Connection"):
        return
    w.tree = current_or_next(w, lambda t: not w.find(t, text="Retrieving network information…", tappable=False),
                             "the network information", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen("printer-connections")
    w.dump()
    if w.args.idiom == "phone":
        links = w.find(w.tree, text="Wireless Direct") or w.find(w.tree, text="Wired (Ethernet)") \
            or w.find(w.tree, text="Wireless Network")
        if links and step(w, w.tap_view("the first link", links[0], showing(w, "MPiPhoneWireless(Direct|Network)TableViewController")),
                          "the first link"):
            w.settle()
            w.check_screen("printer-connection-details")
            w.dump()
            back = w.find(w.tree, cls="MPBackButton")
            step(w, back and w.tap_view("Back", back[0], not_showing(w, "MPiPhoneWireless(Direct|Network)TableViewController")), "Back")
            w.settle()
        network = w.find(w.tree, text="Wired (Ethernet)") or w.find(w.tree, text="Wireless Network")
        if network and step(w, w.tap_view("the network link", network[0], showing(w, "MPiPhoneWirelessNetworkTableViewController")),
                            "the network link"):
            w.settle()
            w.check_screen("printer-connection-network-details")
            rename_from_connections(w, "MPiPhoneWirelessNetworkTableViewController")
            back = w.find(w.tree, cls="MPBackButton")
            step(w, back and w.tap_view("Back", back[0], not_showing(w, "MPiPhoneWirelessNetworkTableViewController")), "Back")
            w.settle()
    else:
        rename_from_connections(w, "MPiPadWirelessNetworkViewController")
    w.tap("Close", not_showing(w, screen), text="Close")
    w.settle()
    w.check_screen("home-after-printer-connections")


def rename_from_connections(w, pane):
    """The Bonjour name row ("Network Name") of a connection table opens the name editor
    (inside the tablet's pane); Edit lets the name be typed, Cancel leaves
    it as it was, and Back returns to the table."""
    row = w.find(w.tree, text="Network Name")
    if not row:
        return
    editor = "MPBonjourNameViewController"
    if not step(w, w.tap_view("Network Name", row[0], showing(w, editor)), "Network Name"):
        return
    w.settle()
    w.check_screen("printer-connection-rename")
    if w.find(w.tree, text="Edit"):
        step(w, w.tap("Edit", w.has_text("Cancel"), text="Edit"), "Edit")
        w.settle()
        w.check_screen("printer-connection-rename-editing")
        step(w, w.tap("Cancel", w.has_text("Edit"), text="Cancel"), "Cancel")
        w.settle()
    back = w.find(w.tree, cls="MPBackButton")
    step(w, back and w.tap_view("Back", back[-1], lambda t: not w.find(t, controller=editor) and bool(w.find(t, controller=pane))),
         "Back")
    w.settle()
    w.check_screen("printer-connections-after-rename")


def installed_rows(tree):
    """The phone's supported-cartridge rows: each installed cartridge's name
    with the installed mark."""
    return [v for v in tree["views"] if v.get("shown") and any(t.endswith("(Installed)") for t in v.get("texts", []))]


def supplies(w):
    """The supplies screen: on the tablet the Supplies tile pushes it, on
    the phone the printer settings' Supplies Information row; progress,
    then the gauges, the cartridge table (on the phone a row that opens the
    list of supported cartridges) and the purchase panel; the share button
    offers saving and mailing the report, and saving asks for a name;
    Back goes home."""
    phone = w.args.idiom == "phone"
    form = "MPiPhoneSuppliesInfoViewController" if phone else "MPiPadSuppliesInfoViewController"
    if phone:
        go(w, "Printer settings", "printer-settings-menu", text="Printer settings")
        go(w, "Supplies Information", "supplies", "Supplies Information")
    else:
        go(w, "Supplies", "supplies", "Supplies")
    marker = "Supported Cartridges" if phone else "Installed Cartridge"
    filled = current_or_next(w, lambda t: bool(w.find(t, text=marker, tappable=False)), "the cartridges", 60)
    if filled is None:
        raise WalkError(f"{w.screen}: the supplies never arrived")
    w.tree = filled
    w.settle()
    w.check_screen("supplies-content")
    if not w.find(w.tree, text="Buy Now"):
        w.fault("wrong-screen", "the purchase panel under the cartridges")
    if phone:
        row = w.find(w.tree, text="Supported Cartridges")
        if step(w, w.tap_view("Supported Cartridges", row[0], lambda t: bool(installed_rows(t))), "Supported Cartridges"):
            w.settle()
            w.check_screen("supplies-supported-cartridges")
            row = w.find(w.tree, text="Supported Cartridges")
            step(w, w.tap_view("Supported Cartridges", row[0], lambda t: not installed_rows(t)), "Supported Cartridges again")
            w.settle()
    sheet = lambda t: bool(w.find(t, text="Save to Documents"))
    if step(w, w.tap_view("the share button", top_right_button(w), sheet), "the share button"):
        w.settle()
        w.check_screen("supplies-sheet")
        supplies_save_as(w)
    back = w.find(w.tree, cls="MPBackButton")
    if not back:
        raise WalkError(f"{w.screen}: no Back on the supplies screen")
    step(w, w.tap_view("Back", back[0], not_showing(w, form)), "Back")
    w.settle()
    if phone:
        back = w.find(w.tree, cls="MPBackButton")
        if not back:
            raise WalkError(f"{w.screen}: no Back on the printer settings")
        step(w, w.tap_view("Back", back[0], showing(w, HOME)), "Back")
        w.settle()
    w.check_screen("home-after-supplies")


def supplies_save_as(w):
    """The sheet's Save to Documents: the sheet goes and the name dialog
    comes with the report's proposed name (the report and the date); its
    Cancel leaves the supplies screen as it was."""
    dialog = "MPRenameViewController"
    if not step(w, w.tap("Save to Documents", showing(w, dialog), text="Save to Documents"), "Save to Documents"):
        return
    w.settle()
    w.check_screen("supplies-save-as")
    proposed = [v for v in w.tree["views"] if v.get("shown") and any(t.startswith("Supplies Information ") for t in w.texts(v))]
    if not proposed:
        w.fault("wrong-screen", "the report's proposed name in the save dialog")
    step(w, w.tap("Cancel", not_showing(w, dialog), text="Cancel"), "Cancel")
    w.settle()


NOTIFICATIONS = "MPNotificationsViewController"
DETAILS = "MPNotificationDetailsViewController"
MORE_HELP = "MPNotificationMoreHelpViewController"


def sheet_close(w, tree, shown):
    """The Close buttons in the bar of the innermost navigation that holds a
    screen of `shown` (a regular expression of controllers): the sheet
    fills the phone's screen and sits in the middle of the tablet's."""
    by_index = {v["i"]: v for v in tree["views"]}

    def inside(view, root):
        while view is not None:
            if view["i"] == root["i"]:
                return True
            view = by_index.get(view["parent"])
        return False
    screens = w.find(tree, controller=shown)
    sheets = [v for v in tree["views"] if v.get("shown") and "NavigationController" in v.get("controller", "")
              and any(inside(screen, v) for screen in screens)]
    if not sheets:
        return []
    sheet = max(sheets, key=lambda v: v["depth"])
    top = sheet["shown"][1]
    return [v for v in w.find(tree, text="Close") if inside(v, sheet) and v["shown"][1] < top + 64]


def notifications(w):
    """The bell opens the notifications sheet: the banners, then the demo
    printer's states; a tapped alert pushes its details, whose Close puts
    the whole sheet away."""
    put_hint_away(w)
    bell = w.find(w.tree, controller="MPDeviceNotificationsBadgeViewController")
    if not bell:
        raise WalkError(f"{w.screen}: no bell on the home screen")
    if not step(w, w.tap_view("the bell", bell[0], showing(w, NOTIFICATIONS)), "the bell"):
        return
    w.settle()
    w.check_screen("notifications")
    rows = w.find(w.tree, cls="MPStatusDetailsCell")
    if not rows:
        w.fault("wrong-screen", "the printer's states under the banners")
    # Only an alert has details; a plain state's row changes nothing, so
    # the rows are tried top to bottom until details come.
    for row in sorted(rows, key=lambda v: v["shown"][1]):
        w.click_centre(row, "a state")
        pushed = w.wait_for(showing(w, DETAILS), "the alert's details", timeout=3)
        if pushed is not None:
            w.tree = pushed
            break
    else:
        w.fault("wrong-screen", "an alert's details from the notifications list")
    if w.find(w.tree, controller=DETAILS):
        w.settle()
        w.check_screen("notification-details")
        more_help(w)
    close = sheet_close(w, w.tree, f"{NOTIFICATIONS}|{DETAILS}")
    if not close:
        raise WalkError(f"{w.screen}: no Close on the notifications sheet")
    # The sheet has gone when neither the list nor the details show.
    home = lambda t: not w.find(t, controller=NOTIFICATIONS) and not w.find(t, controller=DETAILS) and bool(w.find(t, controller=HOME))
    step(w, w.tap_view("Close", close[0], home), "Close")
    w.settle()
    w.check_screen("home-after-notifications")


def more_help(w):
    """The details' Get More Help: the alert's help page, or (without the
    help address service or the internet here) the alert that says why;
    the page's Close or the alert's button leaves the details showing."""
    button = w.find(w.tree, text="Get More Help")
    if not button:
        return
    alert = showing(w, "AlertController")
    page = showing(w, MORE_HELP)
    if not step(w, w.tap_view("Get More Help", button[0], lambda t: alert(t) or page(t)), "Get More Help"):
        return
    w.settle()
    w.check_screen("notification-more-help")
    if w.find(w.tree, controller=MORE_HELP):
        close = sheet_close(w, w.tree, MORE_HELP)
        if close:
            step(w, w.tap_view("Close", close[0], not_showing(w, MORE_HELP)), "Close")
    else:
        # The connection error offers Cancel; the other alerts OK. The
        # alert is frontmost (the details under it have an OK of their own).
        for title in ("OK", "Cancel"):
            buttons = [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith(f'"{title}"')]
            if buttons:
                step(w, w.tap_view(title, buttons[0], not_showing(w, "AlertController")), title)
                break
    w.settle()
    if not w.find(w.tree, controller=DETAILS):
        w.fault("wrong-screen", "the details again after more help")


def notification_banners(w):
    """The files banner, closed earlier, waits in the notifications sheet:
    its message opens the help page on the sheet's own stack; Back shows
    the list without it (it counts as learned); Close puts the sheet away."""
    from walk_documents import BANNER
    put_hint_away(w)
    bell = w.find(w.tree, controller="MPDeviceNotificationsBadgeViewController")
    if not bell:
        raise WalkError(f"{w.screen}: no bell on the home screen")
    if not step(w, w.tap_view("the bell", bell[0], showing(w, NOTIFICATIONS)), "the bell"):
        return
    w.settle()
    banner = w.find(w.tree, text=BANNER)
    if not banner:
        w.fault("wrong-screen", "the closed files banner in the notifications sheet")
    else:
        w.check_screen("notifications-banners")
        help_page = showing(w, "MPHelpDocumentViewController")
        if step(w, w.tap_view("the banner's message", banner[0], help_page), "the banner's message"):
            # The page loads again as it appears: its spinner goes, and the
            # page's picture comes at the page's size.
            from walk_onboarding import drawn_at_size

            def drawn(t):
                web = w.find(t, cls=r"WebView$")
                return bool(web) and drawn_at_size(web[0]) and not w.find(t, controller="MPProgressViewController")
            if not drawn(w.tree):
                arrived = w.wait_for(drawn, "the help page drawn")
                if arrived is None:
                    w.fault("wrong-screen", "the banner's help page is drawn")
                w.tree = arrived or w.tree
            w.settle()
            w.check_screen("notifications-banner-help")
            back = w.find(w.tree, cls="MPBackButton")
            if not back:
                raise WalkError(f"{w.screen}: no Back on the banner's help page")
            step(w, w.tap_view("Back", back[0], not_showing(w, "MPHelpDocumentViewController")), "Back")
            w.settle()
            w.check_screen("notifications-after-banner-help")
            if w.find(w.tree, text=BANNER):
                w.fault("wrong-screen", "the banner left the notifications sheet once its help was opened")
    close = sheet_close(w, w.tree, NOTIFICATIONS)
    if not close:
        raise WalkError(f"{w.screen}: no Close on the notifications sheet")
    home = lambda t: not w.find(t, controller=NOTIFICATIONS) and bool(w.find(t, controller=HOME))
    step(w, w.tap_view("Close", close[0], home), "Close")
    w.settle()


def controllers(tree):
    """The screens shown; the bell's hint, which comes by itself, is none."""
    return {v.get("controller") for v in tree["views"] if v.get("controller") and v.get("shown") and v.get("controller") != HINT}


def go(w, name, screen, text=None, view=None, ready=None):
    """Taps a text (or a view) that leads to another screen, and checks it
    (once `ready` takes it, where given: a screen that fills after it
    arrives)."""
    if text is not None and not w.find(w.tree, text=text):
        # A list fills after its screen arrives.
        w.tree = w.wait_for(w.has_text(text), text) or w.tree
    put_hint_away(w)
    before = controllers(w.tree)
    moved = lambda tree: controllers(tree) != before
    if view is not None:
        ok = w.tap_view(name, view, moved)
    else:
        ok = w.tap(name, moved, text=text)
    if not step(w, ok, name):
        raise WalkError(f"{w.screen}: {name} led nowhere")
    w.settle()
    if ready is not None and not ready(w.tree):
        w.tree = w.wait_for(ready, f"{screen} filled") or w.tree
        w.settle()
    w.check_screen(screen)
    w.dump()


def top_right_button(w):
    buttons = [v for v in w.find(w.tree, cls="Button$") if v["shown"][1] < 64 and v["shown"][0] > w.tree["keyWindow"][2] / 2]
    return max(buttons, key=lambda v: v["shown"][0]) if buttons else None


def print_photo(w):
    """Print & Share, the album of all photos, the fixture photo, its
    print screen and print settings, paper size changed."""
    go(w, "Print & Share", "print-sources", "Print & Share")
    from walk_documents import close_files_banner
    close_files_banner(w)
    go(w, "Albums", "albums", "Albums")
    # The album fills once the photos are read.
    go(w, "All Photos", "all-photos", "All Photos", ready=lambda t: bool(w.find(t, cls="AssetCollectionViewCell")))
    cells = w.find(w.tree, cls="AssetCollectionViewCell")
    if not cells:
        raise WalkError(f"{w.screen}: the photo is not listed")
    # Outside selection mode a tapped photo opens its print screen at once.
    step(w, w.tap_view("the photo", cells[-1], showing(w, "GBImagzAdadeViewController")), "the photo")
    w.settle()
    w.check_screen("print-photo")
    if w.find(w.tree, text="Editor") or w.find(w.tree, text="Edit", cls="Label$"):
        w.fault("wrong-screen", "the photo's print screen opened in its edit mode")
    open_settings(w)
    paper = w.find(w.tree, text="Paper Size")
    if not paper:
        raise WalkError(f"{w.screen}: no paper size among the print settings")
    go(w, "Paper Size", "paper-sizes", view=paper[0])
    w.tap("5 x 7 in", None, text="5 x 7 in (13 x 18 cm)")
    w.settle()
    w.check_screen("paper-chosen")
    back = w.find(w.tree, cls="MPBackButton")
    w.tap_view("Back", back[0], not_showing(w, "GBPapersTableViewController"))
    w.settle()
    close_settings(w)
    if not any(t.startswith("5 x 7 in") for v in w.find(w.tree, controller=None) for t in v.get("texts", [])):
        w.fault("wrong-screen", "after choosing a paper size")
    w.check_screen("print-photo-5x7")
    print_and_finish(w, "photo")
    home_for_next_segment(w)


def open_settings(w):
    """Opens the print settings: the menu's Print Settings on the phone, the
    settings button on the tablet (unless the tap that opened the print
    screen opened them too)."""
    if w.find(w.tree, controller="GBConfigurationTableViewController"):
        return
    if w.args.idiom == "phone":
        if not w.find(w.tree, controller="DropdownViewController"):
            go(w, "the menu", "print-menu", view=top_right_button(w))
            # Seen once in CI and not yet explained: the tap on the menu
            # while the document was still being read showed the settings
            # themselves. They are what this step wants.
            if w.find(w.tree, controller="GBConfigurationTableViewController"):
                w.say("  the menu's tap showed the print settings at once")
                w.check_screen("print-settings")
                return
        go(w, "Print Settings", "print-settings", "Print Settings")
    else:
        ok = w.tap_view("the print settings button", top_right_button(w), showing(w, "GBConfigurationTableViewController"))
        step(w, ok, "the print settings button")
        w.settle()
        w.check_screen("print-settings")


def close_settings(w):
    """Closes the print settings: Done on the phone's sheet, a tap beside the
    tablet's popover."""
    gone = not_showing(w, "GBConfigurationTableViewController")
    if w.args.idiom == "phone":
        w.tap("Done", gone, text="Done")
    else:
        w.tap_beside("beside the print settings", w.find(w.tree, controller="GBConfigurationTableViewController")[-1], gone)
    w.settle()


def printing(tree):
    return any(t.startswith("Printing") for v in tree["views"] if v.get("shown") for t in v.get("texts", []))


# A job on the demo printer renders every page at the printer's resolution:
# in a Debug build with sanitizers that takes seconds a page.
JOB_TIMEOUT = 180


def print_button(w, tree=None):
    tree = tree or w.tree
    return [v for v in w.find(tree, cls="Button$") if w.label(v, tree).endswith('"Print"')]


def start_print(w, what):
    """Print starts the job (the demo printer takes it and reports its first
    page); a photo of few pixels for its paper is let through its warning."""
    buttons = print_button(w)
    if not buttons:
        raise WalkError(f"{w.screen}: no Print button")
    warned = lambda t: bool(w.find(t, text="Continue"))
    if not step(w, w.tap_view("Print", buttons[0], lambda t: printing(t) or warned(t)), "Print"):
        return False
    if warned(w.tree):
        w.check_screen(f"print-warning-{what}")
        if not step(w, w.tap("Continue", printing, text="Continue"), "Continue"):
            return False
    w.check_screen(f"printing-{what}")
    return True


def current_or_next(w, accept, what, timeout):
    """The screen shown when `accept` takes it already, else the next one it takes."""
    return w.tree if accept(w.tree) else w.wait_for(accept, what, timeout=timeout)


def print_and_finish(w, what):
    """The job runs to its end: the progress goes, the screen takes taps
    again and its button is Print once more."""
    if not start_print(w, what):
        return
    done = lambda t: not printing(t) and bool(print_button(w, t))
    finished = current_or_next(w, done, f"the end of the {what} job", JOB_TIMEOUT)
    if finished is None:
        w.fault("wrong-screen", f"the {what} job never finished")
        raise WalkError(f"{w.screen}: the {what} job never finished")
    w.tree = finished
    w.settle()
    w.check_screen(f"printed-{what}")
    # The first job that ends well brings the store's rating question.
    if not w.find(w.tree, text="Rate the app"):
        w.tree = w.wait_for(w.has_text("Rate the app"), "the rating question", timeout=3) or w.tree
    if w.find(w.tree, text="Rate the app"):
        w.check_screen(f"rate-the-app-after-{what}")
        step(w, w.tap("No, thanks", lambda t: not w.find(t, text="Rate the app"), text="No, thanks"), "No, thanks")
        w.rating_answered = True
        w.settle()


def print_and_cancel(w, what):
    """Cancel ends a running job; the screen comes back with Print."""
    if not start_print(w, what):
        return
    cancel = [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith('"Cancel"')]
    if not cancel:
        raise WalkError(f"{w.screen}: no Cancel while printing")
    w.tap_view("Cancel", cancel[0], lambda t: not printing(t) or bool(w.find(t, text="Printing is cancelled")))
    ended = current_or_next(w, lambda t: not printing(t) and bool(print_button(w, t)), f"the cancelled {what} job", JOB_TIMEOUT)
    if ended is None:
        raise WalkError(f"{w.screen}: the cancelled {what} job never ended")
    w.tree = ended
    w.settle()
    w.check_screen(f"cancelled-{what}")


def print_document(w):
    """Print & Share, the Documents folder, the two-page fixture PDF, its
    preview and print screen."""
    go(w, "Print & Share", "print-sources", "Print & Share")
    go(w, "Documents", "documents", "Documents")
    go(w, "the document", "document", "walk-document.pdf")
    # Print comes on once the document has loaded.
    def print_on(tree):
        saved, w.tree = w.tree, tree
        try:
            bar = browser_bar(w)
        finally:
            w.tree = saved
        return bool(bar) and bar[0 if w.args.idiom == "phone" else -1].get("enabled")
    if not print_on(w.tree):
        w.tree = w.wait_for(print_on, "the document loaded") or w.tree
    # The preview's buttons sit under it on the phone, print leftmost, and
    # above it in the tablet's pane, print rightmost.
    browser = w.find(w.tree, controller="StoredDocumentBrowserController")[-1]
    bx, by, bw, bh = browser["shown"]
    row = (lambda y: y > by + bh - 60) if w.args.idiom == "phone" else (lambda y: by - 50 <= y < by)
    bar = sorted((v for v in w.find(w.tree, cls="Button$") if row(v["shown"][1]) and v["shown"][0] >= bx), key=lambda v: v["shown"][0])
    if not bar:
        raise WalkError(f"{w.screen}: no print button by the preview")
    go(w, "Print", "print-document", view=bar[0] if w.args.idiom == "phone" else bar[-1])
    # The page count shows once the preview has drawn the document (for
    # two seconds), which a busy machine can take a while to do.
    if not w.find(w.tree, text="Page 1 of 2"):
        w.tree = w.wait_for(w.has_text("Page 1 of 2"), "the page count") or w.tree
    if not w.find(w.tree, text="Page 1 of 2"):
        w.fault("wrong-screen", "the two-page document's page count")
    open_settings(w)
    # Copies: the stepper's plus, its right half.
    steppers = w.find(w.tree, cls="Stepper$")
    if not steppers or not w.find(w.tree, text="1 Copy"):
        raise WalkError(f"{w.screen}: no copies among the print settings")
    w.tap_view("the copies' plus", steppers[0], w.has_text("2 Copies"), at=(0.75, 0.5))
    w.check_screen("two-copies")
    close_settings(w)
    # Two copies of the two pages printed to the end; then one copy (the
    # copies are back to 1 after a job), cancelled while it runs.
    print_and_finish(w, "document")
    print_and_cancel(w, "document")
    home_for_next_segment(w)


def browser_buttons_enabled(w, tree):
    """The document browser's share, rename and delete are on (its buttons
    sit in the bottom toolbar on the phone, in the navigation bar on the
    tablet)."""
    browsers = w.find(tree, controller="StoredDocumentBrowserController")
    if not browsers:
        return False
    bx, by, bw, bh = browsers[-1]["shown"]
    if w.args.idiom == "phone":
        in_bar = lambda v: v["shown"][1] > by + bh - 60
    else:
        in_bar = lambda v: by - 50 <= v["shown"][1] < by and v["shown"][0] >= bx
    buttons = [v for v in w.find(tree, cls="Button$") if in_bar(v) and v.get("enabled")]
    return len(buttons) >= 3


def documents_of_each_type(w):
    """Print & Share, Documents, and each kind of document opened in the
    viewer: a photo, a web page (its script does not run), a Latin-1 text
    and a word-processing document (the unsupported face)."""
    go(w, "Print & Share", "print-sources", "Print & Share")
    if not w.find(w.tree, controller="DocumentsStorageController"):
        go(w, "Documents", "documents", "Documents")
    failures = ("Unsupported document type", "Unable to read the document", "This photo could not be read.")
    cases = (
        ("walk-picture.png", "document-photo", None),
        ("walk-page.html", "document-page", None),
        ("walk-notes.txt", "document-text", None),
        ("walk-letter.docx", "document-docx", "Unsupported document type"),
    )
    for name, screen, expected in cases:
        rows = w.find(w.tree, text=name)
        if not rows:
            w.tree = w.wait_for(w.has_text(name), name) or w.tree
            rows = w.find(w.tree, text=name)
        if not rows:
            w.fault("wrong-screen", f"{name} in Documents")
            continue
        before = json.dumps(w.tree["views"])
        if w.args.idiom == "phone":
            ok = w.tap_view(name, rows[0], showing(w, "StoredDocumentBrowserController"))
        else:
            ok = w.tap_view(name, rows[0], lambda t: json.dumps(t["views"]) != before)
        step(w, ok, name)
        if expected:
            w.tree = current_or_next(w, w.has_text(expected), expected, STEP_TIMEOUT) or w.tree
        elif not browser_buttons_enabled(w, w.tree):
            # The viewer's buttons come on once the document has loaded.
            w.tree = w.wait_for(lambda t: browser_buttons_enabled(w, t), f"{name} loaded") or w.tree
        if name.endswith((".html", ".txt")):
            # The web engine hands its picture of the page over after the load.
            w.tree = w.wait_for(lambda t: True, f"{name} drawn", timeout=5) or w.tree
        w.settle()
        w.check_screen(screen)
        if not expected and not browser_buttons_enabled(w, w.tree):
            w.fault("wrong-screen", f"{name} never finished loading")
        for text in failures:
            if text != expected and w.find(w.tree, text=text):
                w.fault("wrong-screen", f"{name}: {text}")
        if expected and not w.find(w.tree, text=expected):
            w.fault("wrong-screen", f"{name}: no {expected!r}")
        if any("scripted" in t for v in w.tree["views"] for t in v.get("texts", [])):
            w.fault("wrong-screen", f"{name}: the page's script ran")
        if w.args.idiom == "phone":
            back = w.find(w.tree, cls="MPBackButton")
            step(w, back and w.tap_view("Back", back[0], not_showing(w, "StoredDocumentBrowserController")), "Back")
            w.settle()
    home_for_next_segment(w)


def browser_bar(w):
    """The document browser's buttons from left to right: print, share,
    rename, delete on the phone; rename, delete, share, print on the tablet."""
    bx, by, bw, bh = w.find(w.tree, controller="StoredDocumentBrowserController")[-1]["shown"]
    if w.args.idiom == "phone":
        in_bar = lambda v: v["shown"][1] > by + bh - 60
    else:
        in_bar = lambda v: by - 50 <= v["shown"][1] < by and v["shown"][0] >= bx
    return sorted((v for v in w.find(w.tree, cls="Button$") if in_bar(v)), key=lambda v: v["shown"][0])


def rename_and_edit(w):
    """A photo's Rename dialog, a name with a slash refused, and the
    Documents list's editing (in the tablet's left pane): a row checked,
    deleted, editing done. (A web
    page's or a text's dialog would sit over the web engine's widget, which
    takes the clicks there.)"""
    go(w, "Print & Share", "print-sources", "Print & Share")
    if not w.find(w.tree, controller="DocumentsStorageController"):
        go(w, "Documents", "documents", "Documents")
    rows = w.find(w.tree, text="walk-picture.png")
    if not rows:
        raise WalkError(f"{w.screen}: walk-picture.png is not listed")
    before = json.dumps(w.tree["views"])
    if w.args.idiom == "phone":
        step(w, w.tap_view("walk-picture.png", rows[0], showing(w, "StoredDocumentBrowserController")), "walk-picture.png")
    else:
        # The tablet may show the photo already (its row selected).
        row = [v for v in w.tree["views"] if v["i"] == rows[0]["parent"]]
        if not (row and row[0].get("fill", 0) > 0 and w.find(w.tree, controller="StoredDocumentBrowserController")):
            step(w, w.tap_view("walk-picture.png", rows[0], lambda t: json.dumps(t["views"]) != before), "walk-picture.png")
    if not browser_buttons_enabled(w, w.tree):
        w.tree = w.wait_for(lambda t: browser_buttons_enabled(w, t), "walk-picture.png loaded") or w.tree
    w.settle()
    bar = browser_bar(w)
    rename = bar[2] if w.args.idiom == "phone" else bar[0]
    step(w, w.tap_view("Rename", rename, showing(w, "MPRenameViewController")), "Rename")
    w.settle()
    w.check_screen("rename")
    if not w.find(w.tree, cls="TextField$"):
        raise WalkError(f"{w.screen}: no name field")
    # The field takes the keys as soon as the dialog is up.
    w.type_text("/x")
    refused = "The name you entered is not valid."
    # The keyboard's Return renames as the button does.
    step(w, w.press_key("Return", w.has_text(refused)), "Return with a slash")
    w.settle()
    w.check_screen("rename-refused")
    step(w, w.tap("OK", w.has_text("Cancel"), text="OK"), "OK")
    step(w, w.tap("Cancel", not_showing(w, "MPRenameViewController"), text="Cancel"), "Cancel")
    w.settle()
    if w.args.idiom == "phone":
        back = w.find(w.tree, cls="MPBackButton")
        step(w, back and w.tap_view("Back", back[0], not_showing(w, "StoredDocumentBrowserController")), "Back")
        w.settle()
    step(w, w.tap("Edit", w.has_text("Select All"), text="Edit"), "Edit")
    w.settle()
    rows = w.find(w.tree, text="walk-letter.docx")
    if not rows:
        raise WalkError(f"{w.screen}: walk-letter.docx is not listed")
    before = json.dumps(w.tree["views"])
    step(w, w.tap_view("walk-letter.docx", rows[0], lambda t: json.dumps(t["views"]) != before), "check walk-letter.docx")
    w.settle()
    w.check_screen("documents-editing")
    gone = lambda t: not w.find(t, text="walk-letter.docx")
    step(w, w.tap("Delete", gone, text="Delete"), "Delete")
    w.settle()
    w.check_screen("documents-deleted")
    done = sorted(w.find(w.tree, text="Done"), key=lambda v: v["shown"][0])
    step(w, done and w.tap_view("Done", done[0], w.has_text("Edit")), "Done")
    w.settle()
    home_for_next_segment(w)


def share_and_select(w):
    """A photo's Share: the sharing list (Cancel on the phone, a tap beside
    its popover on the tablet); then the album of all photos in selection
    mode with the photo checked, and Cancel."""
    go(w, "Print & Share", "print-sources", "Print & Share")
    if not w.find(w.tree, controller="DocumentsStorageController"):
        go(w, "Documents", "documents", "Documents")
    rows = w.find(w.tree, text="walk-picture.png")
    if not rows:
        w.tree = w.wait_for(w.has_text("walk-picture.png"), "walk-picture.png") or w.tree
        rows = w.find(w.tree, text="walk-picture.png")
    if not rows:
        raise WalkError(f"{w.screen}: walk-picture.png is not listed")
    before = json.dumps(w.tree["views"])
    if w.args.idiom == "phone":
        step(w, w.tap_view("walk-picture.png", rows[0], showing(w, "StoredDocumentBrowserController")), "walk-picture.png")
    else:
        row = [v for v in w.tree["views"] if v["i"] == rows[0]["parent"]]
        if not (row and row[0].get("fill", 0) > 0 and w.find(w.tree, controller="StoredDocumentBrowserController")):
            step(w, w.tap_view("walk-picture.png", rows[0], lambda t: json.dumps(t["views"]) != before), "walk-picture.png")
    if not browser_buttons_enabled(w, w.tree):
        w.tree = w.wait_for(lambda t: browser_buttons_enabled(w, t), "walk-picture.png loaded") or w.tree
    w.settle()
    bar = browser_bar(w)
    share = bar[1] if w.args.idiom == "phone" else bar[2]
    step(w, w.tap_view("Share", share, showing(w, "SharingTableViewController")), "Share")
    w.settle()
    w.check_screen("sharing-list")
    for text in ("Send To", "E-mail"):
        if not w.find(w.tree, text=text):
            w.fault("wrong-screen", f"the sharing list without {text!r}")
    # The photo library is the camera roll on a device with a camera (the
    # walk's test pattern).
    if not (w.find(w.tree, text="Copy to Saved Photos") or w.find(w.tree, text="Copy to Camera Roll")):
        w.fault("wrong-screen", "the sharing list without 'Copy to Camera Roll'")
    if w.args.idiom == "phone":
        step(w, w.tap("Cancel", not_showing(w, "SharingTableViewController"), text="Cancel"), "Cancel")
    else:
        w.tap_beside("beside the sharing list", w.find(w.tree, controller="SharingTableViewController")[-1],
                     not_showing(w, "SharingTableViewController"))
    w.settle()
    w.relaunch()
    settle_home(w, hint_expected=True)

    go(w, "Print & Share", "print-sources", "Print & Share")
    go(w, "Albums", "albums", "Albums")
    go(w, "All Photos", "all-photos", "All Photos", ready=lambda t: bool(w.find(t, cls="AssetCollectionViewCell")))
    # The select button: the rightmost in the grid's own navigation bar.
    gx, gy, gw, gh = w.find(w.tree, controller="AssetsGroupViewController")[-1]["shown"]
    bar = [v for v in w.find(w.tree, cls="Button$") if gy - 50 <= v["shown"][1] < gy and v["shown"][0] >= gx]
    if not bar:
        raise WalkError(f"{w.screen}: no select button")
    select = max(bar, key=lambda v: v["shown"][0])
    step(w, w.tap_view("Select", select, w.has_text("Cancel")), "Select")
    w.settle()
    if not w.find(w.tree, cls="AssetCollectionViewCell"):
        # The album fills once the photos are read.
        w.tree = w.wait_for(lambda t: bool(w.find(t, cls="AssetCollectionViewCell")), "the photo") or w.tree
    cells = w.find(w.tree, cls="AssetCollectionViewCell")
    if not cells:
        raise WalkError(f"{w.screen}: the photo is not listed")
    before = json.dumps(w.tree["views"])
    step(w, w.tap_view("the photo", cells[-1], lambda t: json.dumps(t["views"]) != before), "the photo")
    w.settle()
    w.check_screen("grid-selecting")
    if not w.find(w.tree, text="Deselect All"):
        w.fault("wrong-screen", "the only photo checked, but no Deselect All")
    step(w, w.tap("Cancel", w.has_text("All Photos"), text="Cancel"), "Cancel")
    w.settle()
    home_for_next_segment(w)


def scan_to_preview(w, kind):
    """Scan on the scan screen until finished; the scan's result shows."""
    buttons = [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith('"Scan"')]
    if not buttons:
        raise WalkError(f"{w.screen}: no Scan button")
    w.tap_view("Scan", buttons[0], None)
    finished = w.wait_for(w.has_text("Scanning is finished"), "the scan")
    if finished is None:
        raise WalkError(f"{w.screen}: the scan never finished")
    w.tree = finished
    w.check_screen(f"scanned-{kind}")
    result = w.wait_for(lambda t: not_showing(w, "ScanProgressController")(t) and showing(w, "ScanPreviewController")(t),
                        "the scan's result")
    if result:
        w.tree = result
    w.settle()
    w.check_screen(f"scan-result-{kind}")


def save_dialog_shown(w):
    """The name dialog is up (before it, the bar's own Save is the only one)."""
    return lambda t: bool(w.find(t, controller="MPRenameViewController"))


def dialog_save_button(w):
    saves = [v for v in w.find(w.tree, controller="MPRenameViewController", cls="Button$") if w.label(v).endswith('"Save"')]
    saves = saves or [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith('"Save"') and v.get("reachable")]
    if not saves:
        raise WalkError(f"{w.screen}: no Save button in the dialog")
    return saves[0]


def scan_and_save(w, kind):
    """Scan on the scan screen until finished, then Save with the name
    offered: a photo scan is saved as a JPEG picture, a document scan as a
    PDF document."""
    scan_to_preview(w, kind)
    go(w, "Save", f"scan-save-as-{kind}", "Save", ready=save_dialog_shown(w))
    step(w, w.tap_view("Save", dialog_save_button(w), not_showing(w, "MPRenameViewController")), "Save")
    w.settle()
    w.check_screen(f"scan-saved-{kind}")
    # "Saved" shows a moment; then the saved file opens in its preview (and
    # the first time, the store's rating question comes over it).
    # On the tablet the Documents list opens with nothing chosen.
    opened = w.wait_for(lambda t: not w.find(t, controller="DecoratedProgressViewController")
                        and bool(w.find(t, controller="StoredDocumentBrowserController|DocumentsStorageController")),
                        "the saved file")
    if opened is None:
        raise WalkError(f"{w.screen}: the saved scan did not open")
    w.tree = opened
    w.settle()
    # The question comes about 4 s after the save, where no earlier one
    # was answered in this home folder (a group of segments of its own).
    if not w.find(w.tree, text="Rate the app"):
        w.tree = w.wait_for(w.has_text("Rate the app"), "the rating question",
                            timeout=3 if w.rating_answered else 10) or w.tree
    if w.find(w.tree, text="Rate the app"):
        w.check_screen("rate-the-app")
        step(w, w.tap("No, thanks", lambda t: not w.find(t, text="Rate the app"), text="No, thanks"), "No, thanks")
        w.rating_answered = True
        w.settle()
    extension = ".jpeg" if kind == "jpeg" else ".pdf"
    saved_row = lambda t: [v for v in w.find(t, cls="Label$") if any(x.startswith("scan ") and x.endswith(extension) for x in v.get("texts", []))]
    if w.args.idiom == "pad" and w.find(w.tree, controller="StoredDocumentBrowserController"):
        # Beside the saved file, the left pane lists its folder.
        pane = lambda t: [v for v in saved_row(t) if v["shown"][0] < w.find(t, controller="StoredDocumentBrowserController")[-1]["shown"][0]]
        if not pane(w.tree):
            w.tree = w.wait_for(lambda t: bool(w.find(t, controller="StoredDocumentBrowserController")) and bool(pane(t)),
                                "the saved scan's folder", timeout=5) or w.tree
        if not (w.find(w.tree, controller="StoredDocumentBrowserController") and pane(w.tree)):
            w.fault("wrong-screen", "the saved scan's folder beside it")
    if not w.find(w.tree, controller="StoredDocumentBrowserController"):
        w.check_screen(f"scan-saved-list-{kind}")
        rows = saved_row(w.tree)
        if not rows:
            raise WalkError(f"{w.screen}: the saved scan is not listed")
        step(w, w.tap_view("the saved scan", rows[0], showing(w, "StoredDocumentBrowserController")), "the saved scan")
        w.settle()
    w.check_screen(f"scan-opened-{kind}")


def choose_scan_type(w, kind, screen_suffix):
    """The scan settings' Type set to `kind` ("Document" or "Photo"); the
    screens seen are named with `screen_suffix`."""
    go(w, "the scan settings", f"scan-settings{screen_suffix}", view=top_right_button(w))
    go(w, "Type", f"scan-types{screen_suffix}", "Type")
    w.tap(kind, None, text=kind)
    w.settle()
    back = w.find(w.tree, cls="MPBackButton")
    # On the phone the settings close with Done: the screen is back once
    # both the Type row and Done show (a busy machine draws them apart).
    step(w, w.tap_view("Back", back[0], lambda t: bool(w.find(t, text="Type"))
                       and (w.args.idiom != "phone" or bool(w.find(t, text="Done")))), "Back")
    w.settle()
    w.check_screen(f"scan-settings-{kind.lower()}{screen_suffix}")
    gone = not_showing(w, "ScannerConfiguration")
    if w.args.idiom == "phone":
        step(w, w.tap("Done", gone, text="Done"), "Done")
    else:
        w.tap_beside("beside the scan settings", w.find(w.tree, controller="ScannerConfiguration")[-1], gone)
    w.settle()
    if not any(t.startswith(kind) for v in w.tree["views"] for t in v.get("texts", [])):
        w.fault("wrong-screen", f"after choosing the {kind.lower()} type")


def scan(w):
    """A photo scan of the demo printer's glass saved as a picture, then a
    document scan saved as a PDF document."""
    go(w, "Scan", "scan", "Scan")
    scan_and_save(w, "jpeg")
    back_home(w)
    go(w, "Scan", "scan-document", "Scan")
    choose_scan_type(w, "Document", "")
    scan_and_save(w, "pdf")
    back_home(w)


def documents_folder(w):
    return os.path.join(w.env()["XDG_DATA_HOME"], "steward", "Documents")


def private_mounts_prefix(docs):
    """Starts the program in a mount namespace of its own (inside a user
    namespace where the walk is not root) with the Documents folder
    mounted onto itself, so that the walk can make that folder read-only
    for the program alone. chmod would not do: a program running as root
    writes whatever the modes say; a read-only mount stops root too."""
    namespaces = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        namespaces[1:1] = ["--user", "--map-root-user"]
    return namespaces + ["sh", "-c", 'mount --bind "$1" "$1" && shift && exec "$@"', "sh", docs]


def in_program_mounts(w, command):
    """Runs `command` in the program's mount namespace."""
    enter = ["nsenter", "--target", str(w.app.pid), "--mount"]
    if os.geteuid() != 0:
        enter.insert(1, "--user")
    return subprocess.run(enter + command, capture_output=True, text=True, timeout=30)


def make_documents_read_only(w, docs):
    done = in_program_mounts(w, ["mount", "-o", "remount,bind,ro", docs])
    if done.returncode != 0:
        raise WalkError(f"{w.screen}: the Documents folder could not be made read-only: {done.stderr.strip()}")
    # The program's view of the folder takes no file now.
    probe = in_program_mounts(w, ["sh", "-c", 'touch "$1/.walk-probe"', "sh", docs])
    if probe.returncode == 0:
        raise WalkError(f"{w.screen}: the read-only Documents folder took a file")
    w.say("  the Documents folder is read-only for the program")


def preview_button(w, where):
    """A page button of the scan result with no text: "add" (the phone's
    leftmost in the bottom bar, the tablet's at the right edge) or "trash"
    (the phone's rightmost in the bottom bar, the tablet's rightmost in the
    top bar before Save)."""
    _, _, width, height = w.tree["keyWindow"]
    # Picture buttons only: Save is a button too on the tablet's bar.
    buttons = [v for v in w.find(w.tree, cls="^platform::Button$") if v.get("enabled") and v.get("reachable") and '"' not in w.label(v)]
    if w.args.idiom == "phone":
        bar = [v for v in buttons if v["shown"][1] > height - 80]
        found = (min if where == "add" else max)(bar, key=lambda v: v["shown"][0]) if bar else None
    elif where == "add":
        found = next((v for v in buttons if v["shown"][1] > 64 and v["shown"][0] > width * 0.75), None)
    else:
        bar = [v for v in buttons if v["shown"][1] < 64]
        found = max(bar, key=lambda v: v["shown"][0]) if bar else None
    if found is None:
        raise WalkError(f"{w.screen}: no {where} button on the scan result")
    return found


def save_refused(w, kind, message, docs):
    """Save, the name offered, Save in the dialog: the Documents folder
    takes nothing, the dialog says so; OK goes back to the name, Cancel
    to the scan result, its pages kept."""
    before = sorted(os.listdir(docs))
    go(w, "Save", f"scan-save-as-refused-{kind}", "Save", ready=save_dialog_shown(w))
    step(w, w.tap_view("Save", dialog_save_button(w), w.has_text(message)), "Save")
    w.settle()
    w.check_screen(f"scan-save-refused-{kind}")
    if sorted(os.listdir(docs)) != before:
        raise WalkError(f"{w.screen}: a file reached the read-only Documents folder")
    step(w, w.tap("OK", w.has_text("Cancel"), text="OK"), "OK")
    w.settle()
    step(w, w.tap("Cancel", not_showing(w, "MPRenameViewController"), text="Cancel"), "Cancel")
    w.settle()
    if not w.find(w.tree, controller="ScanPreviewController") or not w.find(w.tree, controller="MPScanPageCollectionController"):
        w.fault("wrong-screen", f"the scan result kept after a refused {kind} save")
    w.check_screen(f"scan-refused-kept-{kind}")


def saves_refused(w):
    """The three saves of a scan with the Documents folder read-only: a
    PDF document, one picture, a folder of two pictures. Each shows its
    failure in the save-as dialog and keeps the pages. Skipped where the
    walk may not make namespaces."""
    docs = documents_folder(w)
    prefix = private_mounts_prefix(docs)
    probe = subprocess.run(prefix + ["true"], capture_output=True, text=True, timeout=30)
    if probe.returncode != 0:
        w.say(f"  refused saves skipped: no private mounts here ({probe.stderr.strip()})")
        return
    showing_type = lambda kind: any(t.startswith(kind) for v in w.tree["views"] for t in v.get("texts", []))
    scan_screen = lambda t: showing(w, "ScanViewController")(t) and not_showing(w, "ScanPreviewController")(t)
    try:
        w.program_prefix = prefix
        w.relaunch()
        settle_home(w, hint_expected=True)
        go(w, "Scan", "scan-refused", "Scan")
        if not showing_type("Document"):
            choose_scan_type(w, "Document", "-refused")
        scan_to_preview(w, "refused-pdf")
        make_documents_read_only(w, docs)
        save_refused(w, "pdf", "The document has not been saved.", docs)

        # The page discarded: back on the scan screen for pictures.
        put_hint_away(w)
        step(w, w.tap_view("the trash button", preview_button(w, "trash"), w.has_text("Discard")), "the trash button")
        w.settle()
        w.check_screen("scan-refused-delete-sheet")
        step(w, w.tap("Discard", scan_screen, text="Discard"), "Discard")
        w.settle()
        choose_scan_type(w, "Photo", "-refused")
        scan_to_preview(w, "refused-jpeg")
        save_refused(w, "jpeg", "The image has not been saved.", docs)

        put_hint_away(w)
        step(w, w.tap_view("Add Page", preview_button(w, "add"), scan_screen), "Add Page")
        w.settle()
        scan_to_preview(w, "refused-two-jpeg")
        save_refused(w, "folder", "The image has not been saved.", docs)
    finally:
        w.program_prefix = []
    home_for_next_segment(w)


def saved_files(w):
    """Print & Share's Documents list holds the fixture and both scans;
    each scan opens in its preview."""
    go(w, "Print & Share", "print-sources-saved", "Print & Share")
    # The tablet reopens the section last shown.
    if not w.find(w.tree, controller="DocumentsStorageController"):
        go(w, "Documents", "saved-documents", "Documents")
    for extension in (".jpeg", ".pdf"):
        rows = [v for v in w.find(w.tree, cls="Label$") if any(t.startswith("scan ") and t.endswith(extension) for t in v.get("texts", []))]
        if not rows:
            w.fault("wrong-screen", f"the saved {extension} scan in Documents")
            continue
        if w.args.idiom == "phone":
            step(w, w.tap_view("the saved scan", rows[0], showing(w, "StoredDocumentBrowserController")), "the saved scan")
            w.settle()
            w.check_screen("saved-" + extension[1:])
            back = w.find(w.tree, cls="MPBackButton")
            step(w, w.tap_view("Back", back[0], not_showing(w, "StoredDocumentBrowserController")), "Back")
            w.settle()
        else:
            # The pane beside the list shows the file tapped (or the one
            # chosen last time).
            # The row chosen shows selected; tapping it again changes nothing.
            row = [v for v in w.tree["views"] if v["i"] == rows[0]["parent"]]
            before = json.dumps(w.tree["views"])
            if not (row and row[0].get("fill", 0) > 0):
                step(w, w.tap_view("the saved scan", rows[0], lambda t: json.dumps(t["views"]) != before), "the saved scan")
                w.settle()
            w.check_screen("saved-" + extension[1:])
    home_for_next_segment(w)


def back_home(w, screen="home-after-scan"):
    """From the saved file's preview back to the home screen: Done on the
    phone, the left pane's back button on the tablet."""
    home = lambda t: bool(w.find(t, controller=HOME)) and not w.find(t, controller="StoredDocumentBrowserController")
    if w.args.idiom == "phone":
        step(w, w.tap("Done", home, text="Done"), "Done")
    else:
        # The pane's list steps back to the sources first, then leaves.
        for _ in range(3):
            back = sorted(w.find(w.tree, cls="MPBackButton$"), key=lambda v: v["shown"][0])
            if not back:
                raise WalkError(f"{w.screen}: no back button in the left pane")
            step(w, w.tap_view("Back", back[0], None), "Back")
            w.settle()
            if home(w.tree):
                break
        if not home(w.tree):
            w.tree = w.wait_for(home, "the home screen") or w.tree
        if not home(w.tree):
            w.fault("wrong-screen", "back from the tablet's files screen")
    w.settle()
    w.check_screen(screen)


def settings_and_help(w):
    put_hint_away(w)
    w.tap("Settings", showing(w, "Settings"), text="Settings")
    w.check_screen("settings")
    help_rows = w.find(w.tree, text="Help Center")
    if help_rows:
        w.tap_view("Help Center", help_rows[0], showing(w, "Help"))
        w.check_screen("help")


def share_printer(w):
    """Settings, Share Printer: the e-mail and text-message rows. E-mail
    opens the mail composer (or, with no mail program, the no-access
    alert); texts cannot be sent here: the no-access alert. Close puts the
    screen away."""
    put_hint_away(w)
    step(w, w.tap("Settings", showing(w, "Settings"), text="Settings"), "Settings")
    step(w, w.tap("Share Printer", showing(w, "MPSharzAdadeerTableViewController"), text="Share Printer"), "Share Printer")
    w.settle()
    w.check_screen("share-printer")
    alert = showing(w, "AlertController")
    composer = showing(w, "MailCompose")
    step(w, w.tap("E-mail", lambda t: alert(t) or composer(t), text="E-mail"), "E-mail")
    if composer(w.tree):
        w.check_screen("share-printer-mail")
        step(w, w.tap("Cancel", lambda t: not composer(t), text="Cancel"), "Cancel")
    else:
        w.check_screen("share-printer-no-mail")
        step(w, w.tap("OK", lambda t: not alert(t), text="OK"), "OK")
    step(w, w.tap("Message", alert, text="Message"), "Message")
    w.check_screen("share-printer-no-texts")
    step(w, w.tap("OK", lambda t: not alert(t), text="OK"), "OK")
    step(w, w.tap("Close", not_showing(w, "MPSharzAdadeerTableViewController"), text="Close"), "Close")
    w.check_screen("home-after-share-printer")


def second_launch(w):
    """A later launch opens on the home screen, with nothing over it."""
    w.relaunch()
    settle_home(w, hint_expected=True)
    w.check_screen("home-again")
    step(w, w.tap("Settings", showing(w, "Settings"), text="Settings"), "Settings")
    w.check_screen("settings-again")
    # The menu's Settings row (not the bar's button) opens the application's
    # settings, whose Privacy Settings hold the supplies-shopping switch.
    rows = sorted(w.find(w.tree, text="Settings"), key=lambda v: v["shown"][1])
    if len(rows) < 2:
        raise WalkError(f"{w.screen}: no Settings row in the menu")
    if step(w, w.tap_view("the Settings row", rows[-1], showing(w, "MPApplicationSettingsViewController")), "the Settings row"):
        w.settle()
        w.check_screen("application-settings")
        accounts(w)
        go(w, "Privacy Settings", "privacy-settings", text="Privacy Settings")
        if not w.find(w.tree, text="SUPPLIES SHOPPING"):
            w.fault("wrong-screen", "the supplies-shopping switch in the privacy settings")


def accounts(w):
    """Settings, Accounts: with no account configured the row opens the
    settings' provider picker, which offers the named services linked into
    the program by their logos and the WebDAV server entry ("Other"); Box
    and Google Drive open their sign-in screens (box_sign_in,
    drive_sign_in), Facebook its sign-in page
    (facebook_sign_in), Dropbox its web sign-in screen (its page, or the
    alert of a page that cannot load: the walk's program has no Dropbox
    service), each of whose Cancel returns to the picker; "Other" opens the
    WebDAV form, whose Close returns to the picker; the picker's Back
    returns to the application settings."""
    picker = "MPSettingsAccountProviderPickerViewController"
    form = "MPWebDAVStorageConfigurationController"
    dropbox = "MPDropboxConnectController"
    go(w, "Accounts", "accounts", text="Accounts", ready=showing(w, picker))
    if not w.find(w.tree, controller=picker):
        w.fault("wrong-screen", "the accounts row opens the provider picker")
        return
    box_sign_in(w, picker)
    drive_sign_in(w, picker)
    if not w.find(w.tree, text="Other"):
        w.fault("wrong-screen", "the provider picker offers the WebDAV server (Other)")
    else:
        go(w, "Other", "webdav-form", text="Other", ready=showing(w, form))
        closes = w.find(w.tree, text="Close")
        if not closes:
            raise WalkError(f"{w.screen}: no Close on the WebDAV form")
        step(w, w.tap_view("Close", closes[0], not_showing(w, form)), "Close")
        w.settle()
    facebook_sign_in(w, picker)
    evernote_sign_in(w, picker)
    # A named service's row shows its logo only; its identifier names it.
    rows = [v for v in w.find(w.tree, cls="MPAccountProviderLogoCell") if v.get("id") == "KELDropboxCloudStorage"]
    if rows:
        go(w, "Dropbox", "dropbox-sign-in", view=rows[0], ready=showing(w, dropbox))
        # The sign-in screen's Cancel, or the load alert's: either ends the
        # sign-in and the screen goes.
        cancels = sorted(w.find(w.tree, text="Cancel"), key=lambda v: v["shown"][1])
        if not cancels:
            raise WalkError(f"{w.screen}: no Cancel on the Dropbox sign-in screen")
        step(w, w.tap_view("Cancel", cancels[-1], not_showing(w, dropbox)), "Cancel")
        w.settle()
    back = w.find(w.tree, cls="MPBackButton")
    if not back:
        raise WalkError(f"{w.screen}: no Back on the provider picker")
    settings = lambda t: not w.find(t, controller=picker) and bool(w.find(t, controller="MPApplicationSettingsViewController"))
    step(w, w.tap_view("Back", back[0], settings), "Back")
    w.settle()


def facebook_sign_in(w, picker):
    """The provider picker's Facebook row (found by its provider's
    identifier) opens the service's sign-in page; Cancel returns to the
    picker. The shipped addresses are placeholders that do not load, so
    the page may end in the failed sign-in's alert (or, without a network,
    the no-connection one) instead, whose OK returns to the picker."""
    rows = [v for v in w.find(w.tree, cls="MPAccountProviderLogoCell") if v.get("id") == "KELFacebookManager"]
    if not rows:
        w.fault("wrong-screen", "the provider picker offers Facebook")
        return
    page = "FacebookSignInViewController"
    alert = lambda t: bool(w.find(t, text="OK")) and not w.find(t, controller=page)
    if not step(w, w.tap_view("Facebook", rows[0], lambda t: bool(w.find(t, controller=page)) or alert(t)), "Facebook"):
        return
    w.settle()
    if w.find(w.tree, controller=page):
        w.check_screen("facebook-sign-in")
        # The page's load may fail meanwhile: its alert replaces the page.
        gone = lambda t: not w.find(t, controller=page)
        found = w.find(w.tree, text="Cancel")
        if found and not gone(w.tree):
            step(w, w.tap_view("Cancel", found[0], gone), "Cancel on the sign-in page")
            w.settle()
    if alert(w.tree):
        w.check_screen("facebook-sign-in-failed")
        step(w, w.tap("OK", lambda t: not w.find(t, text="OK") and bool(w.find(t, controller=picker)), text="OK"), "OK")
        w.settle()
    if not w.find(w.tree, controller=picker):
        w.fault("wrong-screen", "back on the provider picker after the Facebook sign-in")


BOX_SIGN_IN = "MPBoxLoginViewController"
DRIVE_SIGN_IN = "MPGoogleAuth2ViewController"


def box_sign_in(w, picker):
    """The picker's Box logo: the Box sign-in screen (see service_sign_in)."""
    service_sign_in(w, picker, "Box", "KELBoxCloudStorage", BOX_SIGN_IN, "box-sign-in")


def drive_sign_in(w, picker):
    """The picker's Google Drive logo: the Google sign-in screen (see
    service_sign_in)."""
    service_sign_in(w, picker, "Google Drive", "KELGoogleDocsCloudStorage", DRIVE_SIGN_IN, "drive-sign-in")


def service_sign_in(w, picker, name, identifier, controller, screen_name):
    """The picker's logo of a named service (found by its provider's
    identifier): the service's sign-in screen (its page cannot load here,
    the service's address being a placeholder: its own alert, or the
    storage's "could not sign in" alert over it), or, where the host counts
    as unreachable, the no-connection alert. The alert's OK and the
    screen's Cancel return to the picker."""
    rows = [v for v in w.find(w.tree, cls="MPAccountProviderLogoCell") if v.get("id") == identifier]
    if not rows:
        w.fault("wrong-screen", f"the provider picker offers {name}")
        return
    def oks(tree):
        return [v for v in w.find(tree, cls="Button$") if w.label(v, tree).endswith('"OK"')]
    screen = showing(w, controller)
    if not step(w, w.tap_view(name, rows[0], lambda t: bool(oks(t)) or screen(t)), name):
        return
    w.settle()
    w.check_screen(screen_name)
    w.dump()
    # Alerts first (frontmost), then the screen's Cancel.
    for _ in range(3):
        found = oks(w.tree)
        if found:
            step(w, w.tap_view("OK", found[0], lambda t: len(oks(t)) < len(found) or not screen(t)), "OK")
            w.settle()
            continue
        if w.find(w.tree, controller=controller):
            cancels = [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith('"Cancel"')]
            if not cancels:
                raise WalkError(f"{w.screen}: no Cancel on the {name} sign-in screen")
            step(w, w.tap_view("Cancel", cancels[0], not_showing(w, controller)), "Cancel")
            w.settle()
            continue
        break
    w.tree = current_or_next(w, showing(w, picker), "the provider picker again", STEP_TIMEOUT) or w.tree
    if w.find(w.tree, controller=controller) or not w.find(w.tree, controller=picker):
        w.fault("wrong-screen", f"the provider picker after the {name} sign-in")


EVERNOTE_LOADING = "MPENLoadingViewController"
EVERNOTE_SIGN_IN = "MPEvernoteAuthViewController"


def evernote_sign_in(w, picker):
    """The picker's Evernote logo: the loading screen while the service is
    asked for the sign-in, then its sign-in page, or here, where the
    service's address is a placeholder, the storage's "could not sign in"
    alert (or, where the host counts as unreachable, the no-connection
    one). The alert's OK and the screens' Cancel return to the picker."""
    rows = [v for v in w.find(w.tree, cls="MPAccountProviderLogoCell") if v.get("id") == "KELEvernoteCloudStorage"]
    if not rows:
        w.fault("wrong-screen", "the provider picker offers Evernote")
        return
    def oks(tree):
        return [v for v in w.find(tree, cls="Button$") if w.label(v, tree).endswith('"OK"')]
    screens = lambda t: bool(w.find(t, controller=EVERNOTE_LOADING)) or bool(w.find(t, controller=EVERNOTE_SIGN_IN))
    if not step(w, w.tap_view("Evernote", rows[0], lambda t: bool(oks(t)) or screens(t)), "Evernote"):
        return
    w.settle()
    w.check_screen("evernote-sign-in")
    w.dump()
    loading = showing(w, EVERNOTE_LOADING)
    if loading(w.tree) and not oks(w.tree):
        # The service's answer ends the loading screen: its page, or the alert.
        w.tree = w.wait_for(lambda t: bool(oks(t)) or not loading(t), "the end of the Evernote loading screen") or w.tree
        w.settle()
        w.check_screen("evernote-sign-in-page" if w.find(w.tree, controller=EVERNOTE_SIGN_IN) else "evernote-sign-in-failed")
    # Alerts first (frontmost), then a screen's Cancel.
    for _ in range(3):
        found = oks(w.tree)
        if found:
            step(w, w.tap_view("OK", found[0], lambda t: len(oks(t)) < len(found)), "OK")
            w.settle()
            continue
        if screens(w.tree):
            cancels = [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith('"Cancel"')]
            if not cancels:
                raise WalkError(f"{w.screen}: no Cancel on the Evernote sign-in screen")
            step(w, w.tap_view("Cancel", cancels[0], lambda t: not screens(t) or bool(oks(t))), "Cancel")
            w.settle()
            continue
        break
    w.tree = current_or_next(w, showing(w, picker), "the provider picker again", STEP_TIMEOUT) or w.tree
    if screens(w.tree) or not w.find(w.tree, controller=picker):
        w.fault("wrong-screen", "the provider picker after the Evernote sign-in")


def printer_tools(w):
    """A fresh launch, the printer-settings tile, its menu (the tablet's
    right pane shows the first row's screen) and the printer tools, which
    list the demo printer's tools."""
    w.relaunch()
    settle_home(w, hint_expected=True)
    put_hint_away(w)
    go(w, "Printer settings", "printer-settings", text="Printer settings")
    step(w, w.tap("Printer Tools", showing(w, "MPPrinterToolsViewController"), text="Printer Tools"), "Printer Tools")
    w.tree = current_or_next(w, w.has_text("Clean Printhead"), "the printer's tools", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen("printer-tools")
    w.dump()
    cleans = [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith('"Clean"')]
    if not cleans:
        raise WalkError(f"{w.screen}: no Clean button")
    step(w, w.tap_view("Clean", cleans[0], showing(w, "MPPrinterToolsProgressController")), "Clean")
    w.check_screen("cleaning-dialog")
    # The demo printer completes the cleaning; the dialog goes by itself.
    w.tree = w.wait_for(not_showing(w, "MPPrinterToolsProgressController"), "the dialog gone") or w.tree
    w.settle()


def printer_reports(w):
    """From the tools back to the menu on the phone, the printer reports,
    the report dialog of the first report, the printer information and
    its language row's picker."""
    if w.args.idiom == "phone":
        back = w.find(w.tree, cls="MPBackButton")
        step(w, back and w.tap_view("Back", back[0], not_showing(w, "MPPrinterToolsViewController")), "Back")
        w.settle()
    step(w, w.tap("Printer Reports", showing(w, "MPPrintReportsViewController"), text="Printer Reports"), "Printer Reports")
    w.tree = current_or_next(w, w.has_text("Printer Status"), "the printer's reports", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen("printer-reports")
    prints = [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith('"Print"')]
    if not prints:
        raise WalkError(f"{w.screen}: no Print button")
    step(w, w.tap_view("Print", prints[0], showing(w, "MPPrintReportProgressController")), "Print")
    w.check_screen("report-dialog")
    w.dump()
    w.tree = w.wait_for(not_showing(w, "MPPrintReportProgressController"), "the report dialog gone") or w.tree
    w.settle()
    if w.args.idiom == "phone":
        back = w.find(w.tree, cls="MPBackButton")
        step(w, back and w.tap_view("Back", back[0], not_showing(w, "MPPrintReportsViewController")), "Back")
        w.settle()
    step(w, w.tap("Printer Information", showing(w, "MPPrinterInfoTableViewController"), text="Printer Information"),
         "Printer Information")
    w.tree = current_or_next(w, w.has_text("Virtual_EXAMPLE0000001"), "the printer's serial number", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen("printer-information")
    w.dump()
    # The language row opens the picker of the printer's display languages
    # (the next segment starts with a new launch).
    # Below the printer's details (its serial number goes under its title
    # on a phone) the row may lie under the screen's edge: the wheel brings it.
    language = lambda tree: bool(w.find(tree, text="Language"))
    if not language(w.tree):
        _, _, width, height = w.tree["keyWindow"]
        wheel_down_until(w, language, "the Language row", (width / 2, height * 0.6))
    rows = w.find(w.tree, text="Language")
    if not rows:
        raise WalkError(f"{w.screen}: no Language row")
    if step(w, w.tap_view("Language", rows[0], showing(w, "MPSupportedElementsViewController")), "Language"):
        w.tree = current_or_next(w, w.has_text("Italian"), "the printer's languages", STEP_TIMEOUT) or w.tree
        w.settle()
        w.check_screen("language-picker")
        w.dump()


def wheel_down_until(w, accept, what, at, turns=8):
    """Turns the mouse wheel down over `at` (a point of the window) until
    `accept` takes the screen."""
    ox, oy = w.tree["origin"]
    zoom = w.tree["zoom"]
    x, y = int(ox + at[0] * zoom), int(oy + at[1] * zoom)
    for _ in range(turns):
        subprocess.run(["xdotool", "mousemove", "--window", w.window, str(x), str(y), "click", "5"],
                       env=w.env(), check=True, timeout=STEP_TIMEOUT)
        w.tree = w.wait_for(accept, what, timeout=2) or w.read_tree() or w.tree
        if accept(w.tree):
            w.settle()
            return True
    return False


def advanced_settings(w):
    """A fresh launch, the printer settings and their advanced section:
    the demo printer lists web pages but has no web server of its own, so
    a page opened (on the tablet the first opens by itself) ends in the
    locked-pages alert, and its OK in the error screen."""
    w.relaunch()
    settle_home(w, hint_expected=True)
    put_hint_away(w)
    go(w, "Printer settings", "printer-settings-advanced", text="Printer settings")
    # The section comes once the printer has told its pages and settings access.
    w.tree = current_or_next(w, w.has_text("Advanced Settings"), "the advanced settings section", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen("printer-settings-advanced")
    step(w, w.tap("Advanced Settings", showing(w, "MPAdvanczAdadeerSettingsViewController"), text="Advanced Settings"),
         "Advanced Settings")
    w.settle()
    if w.args.idiom == "phone":
        w.check_screen("advanced-settings")
        w.dump()
        step(w, w.tap("Host Name", showing(w, "MPEwsContentOnlyViewController"), text="Host Name"), "Host Name")
    w.tree = current_or_next(w, w.has_text("Invalid Password"), "the locked-pages alert", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen("advanced-settings-locked")
    step(w, w.tap("OK", showing(w, "MPErrorStatusViewController"), text="OK"), "OK")
    w.settle()
    w.check_screen("advanced-settings-error")
    w.dump()


def resources_with_email_service(w):
    """The application's resources, but for the demo printer's e-mail
    printing configuration, which lets its administrator's e-mail service
    on (the demo printer ships with it switched off): a folder of links
    beside the walk's work folder."""
    import os
    source = os.environ.get("STEWARD_RESOURCES") or os.path.join(os.path.dirname(__file__), "..", "..", "resources")
    source = os.path.abspath(source)
    target = os.path.join(w.work, "resources-email-service")
    if os.path.isdir(target):
        return target
    changed = os.path.join("VirtualPrinter", "Wendra", "WendraConfigDyn.xml")
    for folder, dirs, files in os.walk(source):
        relative = os.path.relpath(folder, source)
        os.makedirs(os.path.join(target, relative), exist_ok=True)
        for name in files:
            path = os.path.normpath(os.path.join(relative, name))
            if path == changed:
                text = open(os.path.join(folder, name), encoding="utf-8").read()
                text = text.replace("<ep:EmailService>disabled</ep:EmailService>", "<ep:EmailService>enabled</ep:EmailService>")
                open(os.path.join(target, path), "w", encoding="utf-8").write(text)
            else:
                os.symlink(os.path.join(folder, name), os.path.join(target, path))
    return target


def set_account(w, state, services=()):
    """Relaunches with the account in `state` (every service endpoint on a
    refused loopback port, or the token service and cloud print root given
    in `services`), on the home screen."""
    import subprocess

    def put():
        done = subprocess.run([w.args.account_tool, state, *services], env=w.env(), capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise WalkError(f"the account tool failed: {done.stderr}")
    w.relaunch(before=put)
    settle_home(w, hint_expected=True)
    put_hint_away(w)


def open_web_printing_entry(w, entry, controller, screen):
    """Settings, App Settings, then the entry of the web printing section."""
    go(w, "Settings", "settings-menu", text="Settings")
    # The menu's first row opens the application settings.
    rows = w.find(w.tree, text="Settings")  # frontmost first: the menu over the home screen
    if not rows:
        raise WalkError(f"{w.screen}: no Settings row in the menu")
    step(w, w.tap_view("the menu's Settings", rows[0], showing(w, "MPApplicationSettingsViewController")), "the menu's Settings")
    w.settle()
    w.check_screen("app-settings-" + screen)
    w.tree = current_or_next(w, w.has_text(entry), entry, STEP_TIMEOUT) or w.tree
    step(w, w.tap(entry, showing(w, controller), text=entry), entry)
    w.settle()
    w.check_screen(screen)
    w.dump()


def type_into(w, field, text):
    """Taps a text field and types into it, as a person would."""
    import subprocess
    w.click_centre(field, "the text field")
    subprocess.run(["xdotool", "type", "--delay", "20", text], env=w.env(), timeout=60)
    w.tree = w.wait_for(w.has_text(text), "the typed text") or w.tree


def alert_button(w, title):
    buttons = [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith(f'"{title}"')]
    if not buttons:
        raise WalkError(f"{w.screen}: no {title} button")
    return buttons[-1]


def web_printing_signed_out(w):
    """Signed out with the e-mail sign-in: the registration screen, an
    address whose mail cannot go out (the service refuses), and the job
    history asking the user to register."""
    set_account(w, "signed-out")
    open_web_printing_entry(w, "Web Printing", "MPEmailRegistrationViewController", "web-printing-registration")
    fields = w.find(w.tree, cls="TextField$")
    if not fields:
        raise WalkError(f"{w.screen}: no address field")
    if not w.find(w.tree, text="walker@example.com"):
        type_into(w, fields[0], "walker@example.com")
    alert = showing(w, "AlertController")
    step(w, w.tap_view("Send", alert_button(w, "Send"), alert), "Send")
    w.settle()
    w.check_screen("web-printing-mail-failed")
    step(w, w.tap_view("Cancel", alert_button(w, "Cancel"), not_showing(w, "AlertController")), "Cancel")
    w.settle()
    back = w.find(w.tree, cls="MPBackButton")
    step(w, back and w.tap_view("Back", back[-1], not_showing(w, "MPEmailRegistrationViewController")), "Back")
    w.settle()
    step(w, w.tap("Web Printing Jobs", showing(w, "MPPrintJobHistoryViewController"), text="Web Printing Jobs"), "Web Printing Jobs")
    w.settle()
    w.check_screen("web-printing-jobs-signed-out")


def web_printing_pending(w):
    """A registration mail sent: the verification screen, and a PIN the
    service cannot check (it refuses)."""
    set_account(w, "pending")
    open_web_printing_entry(w, "Web Printing", "MPCompleteVerificationViewController", "web-printing-verification")
    fields = w.find(w.tree, cls="TextField$")
    if not fields:
        raise WalkError(f"{w.screen}: no PIN field")
    type_into(w, fields[0], "123456")
    import subprocess
    subprocess.run(["xdotool", "key", "Return"], env=w.env(), timeout=60)
    w.tree = w.wait_for(showing(w, "AlertController"), "the verification's answer") or w.tree
    w.settle()
    w.check_screen("web-printing-verification-failed")
    step(w, w.tap_view("Cancel", alert_button(w, "Cancel"), not_showing(w, "AlertController")), "Cancel")
    w.settle()


def sign_out_from_job_history(w, screen):
    """From the web printing job history back to the account, which signs
    out with another address: the flow starts again at registration."""
    back = w.find(w.tree, cls="MPBackButton")
    step(w, back and w.tap_view("Back", back[-1], not_showing(w, "MPPrintJobHistoryViewController")), "Back")
    w.settle()
    step(w, w.tap("Web Printing", showing(w, "MPEmailReregistrationViewController"), text="Web Printing"), "Web Printing")
    w.settle()
    step(w, w.tap("Use a Different Email Address", showing(w, "MPEmailRegistrationViewController"),
                  text="Use a Different Email Address"), "Use a Different Email Address")
    w.settle()
    w.check_screen(screen)


def web_printing_signed_in(w):
    """Signed in: the re-registration screen and the (empty) job history."""
    set_account(w, "signed-in")
    open_web_printing_entry(w, "Web Printing", "MPEmailReregistrationViewController", "web-printing-reregistration")
    back = w.find(w.tree, cls="MPBackButton")
    step(w, back and w.tap_view("Back", back[-1], not_showing(w, "MPEmailReregistrationViewController")), "Back")
    w.settle()
    step(w, w.tap("Web Printing Jobs", showing(w, "MPPrintJobHistoryViewController"), text="Web Printing Jobs"), "Web Printing Jobs")
    w.settle()
    w.check_screen("web-printing-jobs")
    # Another address: signed out, the flow starts again at registration.
    sign_out_from_job_history(w, "web-printing-registration-again")


def web_printing_portal(w):
    """The account portal's sign-in: its login page, which cannot reach
    the portal, and the alert that offers to try again."""
    set_account(w, "portal")
    open_web_printing_entry(w, "Web Printing", "MPOAuthLoginViewController", "web-printing-portal-login")
    # The page's load gives up within its time limit (60 s).
    w.tree = w.wait_for(showing(w, "AlertController"), "the portal's unreachable alert", timeout=90) or w.tree
    w.settle()
    w.check_screen("web-printing-portal-unreachable")
    step(w, w.tap_view("Cancel", alert_button(w, "Cancel"), not_showing(w, "MPOAuthLoginViewController")), "Cancel")
    w.settle()


class CloudPrintServices:
    """The token service and the cloud print service on loopback
    (steward-cloud-print-service), and the application run as
    steward-walk, which trusts their certificates."""

    def __init__(self, w, portal=False):
        """With `portal`, the account portal too, whose certificate the
        program's web views take for its host (as a user who accepted it)."""
        import plistlib
        import select
        import subprocess
        with open(os.path.join(w.resources, "Defaults.plist"), "rb") as f:
            defaults = plistlib.load(f)
        self.mail = os.path.join(w.work, "mail")
        os.makedirs(self.mail, exist_ok=True)
        # The services number their mails from 1: an earlier run's go.
        for name in os.listdir(self.mail):
            if name.endswith(".eml"):
                os.remove(os.path.join(self.mail, name))
        certificates = os.path.join(w.work, "service-certificates.pem")
        portal_certificate = os.path.join(w.work, "portal-certificate.pem")
        portal_args = ["--client-id", defaults["AccountPortalClientID"], "--client-secret", defaults["AccountPortalClientSecret"],
                       "--portal-certificate", portal_certificate] if portal else []
        # The account's cloud printer is the demo printer (its serial number
        # and cloud identifier as its canned data gives them), on the
        # account's white list.
        self.printer_email = CLOUD_PRINTER_NAME + "@" + defaults["WendraMailDomain"]
        self.printer_serial, identifier = demo_printer_identity(w)
        printer_args = ["--printer-serial", self.printer_serial, "--printer-id", identifier, "--printer-email", self.printer_email,
                        "--printer-name", "Demo Printer"]
        self.process = subprocess.Popen(
            [w.args.service_tool, "--consumer-key", defaults["OAuthConsumerKey"],
             "--consumer-secret", defaults["OAuthConsumerSecret"], "--mail-folder", self.mail,
             "--certificates", certificates, *portal_args, *printer_args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 60)
        line = self.process.stdout.readline() if ready else ""
        if not line.startswith("ready "):
            self.close()
            raise WalkError("the cloud print services did not start")
        self.urls = tuple(line.split()[1:3])
        self.program, w.program = w.program, w.args.walk_steward
        w.extra_env = {"STEWARD_TEST_TRUSTED_CERTIFICATES": certificates}
        if portal:
            self.portal_host = line.split()[3]
            self.urls += (self.portal_host,)
            w.extra_env["STEWARD_TEST_ACCEPTED_WEB_CERTIFICATE"] = self.portal_host.split(":")[0] + " " + portal_certificate

    def code(self, w):
        """The PIN of the newest mail the token service sent."""
        import re
        mails = sorted((f for f in os.listdir(self.mail) if f.endswith(".eml")), key=lambda f: int(f.split(".")[0]))
        if not mails:
            raise WalkError(f"{w.screen}: no registration mail was sent")
        text = open(os.path.join(self.mail, mails[-1]), encoding="utf-8").read()
        found = re.search(r"enter the code (\S+)\.", text)
        if not found:
            raise WalkError(f"{w.screen}: the mail holds no code")
        return found.group(1)

    def link(self, w):
        """The verification link of the newest mail the token service sent."""
        import re
        mails = sorted((f for f in os.listdir(self.mail) if f.endswith(".eml")), key=lambda f: int(f.split(".")[0]))
        if not mails:
            raise WalkError(f"{w.screen}: no registration mail was sent")
        text = open(os.path.join(self.mail, mails[-1]), encoding="utf-8").read()
        found = re.search(r"Open (\S+) or enter", text)
        if not found:
            raise WalkError(f"{w.screen}: the mail holds no link")
        return found.group(1)

    def white_list(self, w, state):
        """The account's white list "full" (the printer on it) or "empty"."""
        import select
        self.process.stdin.write(f"white-list {state}\n")
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], 60)
        line = self.process.stdout.readline() if ready else ""
        if line.strip() != f"white-list {state}":
            raise WalkError(f"{w.screen}: the services did not take the white list {state}: {line!r}")

    def restore(self, w):
        w.program = self.program
        w.extra_env = {}

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=30)
        except Exception:
            self.process.kill()


# The part before the e-mail printing service's mail domain of the address
# the walk's cloud printer has.
CLOUD_PRINTER_NAME = "walk-printer"


def demo_printer_identity(w):
    """The demo printer's serial number and cloud printer identifier, as
    its canned product and e-mail printing configurations give them."""
    import re
    source = os.environ.get("STEWARD_RESOURCES") or os.path.join(os.path.dirname(__file__), "..", "..", "resources")
    found = []
    for relative, pattern in ((("DevMgmt", "ProductConfigDyn.xml"), r"<dd:SerialNumber>([^<]+)</dd:SerialNumber>"),
                              (("Wendra", "WendraConfigDyn.xml"), r"<ep:PrinterID>([^<]+)</ep:PrinterID>")):
        path = os.path.join(source, "VirtualPrinter", *relative)
        match = re.search(pattern, open(path, encoding="utf-8").read())
        if not match:
            raise WalkError(f"no {pattern} in {path}")
        found.append(match.group(1))
    return tuple(found)


# The jobs of the last week that the cloud print services tool lists.
WEEK_JOBS = ("Boarding pass.pdf", "Recipe.html", "Garden photo.jpg", "Meeting notes.docx", "Concert tickets.pdf")


def register_by_mailed_link(w, services):
    """On the registration screen: the address sent, and the link of the
    mail the token service sends opened as the user's mail program would,
    `steward LINK`, which hands it to the running program: the link's code
    completes the registration without being typed, and the entry then
    opens re-registration."""
    import subprocess
    fields = w.find(w.tree, cls="TextField$")
    if not fields:
        raise WalkError(f"{w.screen}: no address field")
    if not w.find(w.tree, text="walker@example.com"):
        type_into(w, fields[0], "walker@example.com")
    mails = len([f for f in os.listdir(services.mail) if f.endswith(".eml")])
    step(w, w.tap_view("Send", alert_button(w, "Send"), showing(w, "AlertController")), "Send")
    w.settle()
    if len([f for f in os.listdir(services.mail) if f.endswith(".eml")]) <= mails:
        raise WalkError(f"{w.screen}: no new registration mail was sent")
    step(w, w.tap_view("OK", alert_button(w, "OK"), not_showing(w, "MPEmailRegistrationViewController")), "OK")
    w.settle()
    link = services.link(w)
    handed = subprocess.run([os.path.abspath(w.program), link], env=w.env(), cwd=w.work,
                            capture_output=True, text=True, timeout=60)
    if handed.returncode != 0:
        raise WalkError(f"{w.screen}: handing the link over failed: {handed.stderr}")
    w.wait_for_output("opening " + link, "the link handed to the running program")
    # The program opens the settings afresh and pushes the verification
    # screen, which takes the link's code and closes once signed in: on the
    # phone after a moment that shows its progress, on the tablet at once.
    # There view trees, drawn only between animations and only when they
    # differ, may never show it: the settings drawn afresh look as before.
    verifying = showing(w, "MPCompleteVerificationViewController")
    done = lambda tree: not verifying(tree) and bool(w.find(tree, controller="MPApplicationSettingsViewController"))
    if w.args.idiom == "phone":
        w.tree = w.wait_for(verifying, "the verification the link opens") or w.tree
        if not verifying(w.tree):
            raise WalkError(f"{w.screen}: the link did not open the verification screen")
        w.check_screen("web-printing-link-verification")
    w.tree = current_or_next(w, done, "the verification done", STEP_TIMEOUT) or w.tree
    if not done(w.tree):
        raise WalkError(f"{w.screen}: the link's verification did not finish")
    w.settle()
    w.check_screen("web-printing-link-signed-in")
    # Signed in, the entry opens re-registration. A tap while the new
    # settings still rise or the verification still slides in and out
    # reaches no row (the program counts the press, the screen stays), as
    # no tree can tell on the tablet: a tap that changes nothing within a
    # few seconds is made again, as a person would. A verification still shown is let finish first.
    reregistration = showing(w, "MPEmailReregistrationViewController")
    for attempt in range(5):
        if verifying(w.tree):
            w.tree = w.wait_for(done, "the verification done") or w.tree
            w.settle()
        entry = w.find(w.tree, text="Web Printing")
        if not entry:
            raise WalkError(f"{w.screen}: no Web Printing entry")
        before = json.dumps(w.tree["views"])
        w.click_centre(entry[0], f"Web Printing (try {attempt + 1})")
        changed = w.wait_for(lambda tree: json.dumps(tree["views"]) != before, "the entry's screen", timeout=5)
        if changed is None:
            continue
        w.tree = changed
        if not verifying(w.tree):
            break
    w.tree = current_or_next(w, reregistration, "the re-registration screen", STEP_TIMEOUT) or w.tree
    step(w, reregistration(w.tree), "Web Printing")
    w.settle()
    w.check_screen("web-printing-link-reregistration")
    if not w.find(w.tree, text="walker@example.com"):
        raise WalkError(f"{w.screen}: the registered address is not the one shown")


def web_printing_served(w):
    """Signed in for real against the services on loopback: the address sent
    from the registration screen, the code of the mail the token service
    sends typed on the verification screen, then the re-registration
    screen and the account's job history with the week's jobs, a printing
    one followed to its end and a waiting one cancelled."""
    services = CloudPrintServices(w)
    try:
        set_account(w, "signed-out", services.urls)
        open_web_printing_entry(w, "Web Printing", "MPEmailRegistrationViewController", "web-printing-served-registration")
        fields = w.find(w.tree, cls="TextField$")
        if not fields:
            raise WalkError(f"{w.screen}: no address field")
        if not w.find(w.tree, text="walker@example.com"):
            type_into(w, fields[0], "walker@example.com")
        step(w, w.tap_view("Send", alert_button(w, "Send"), showing(w, "AlertController")), "Send")
        w.settle()
        w.check_screen("web-printing-mail-sent")
        sent = w.strings["cCheckTheMessageSentAt%@_Message"].split("%@")[0]
        if not any(t.startswith(sent) for v in w.tree["views"] for t in w.texts(v)):
            raise WalkError(f"{w.screen}: the mail went out without the alert saying so")
        step(w, w.tap_view("OK", alert_button(w, "OK"), not_showing(w, "MPEmailRegistrationViewController")), "OK")
        w.settle()
        # The mail's PIN on the verification screen.
        step(w, w.tap("Web Printing", showing(w, "MPCompleteVerificationViewController"), text="Web Printing"), "Web Printing")
        w.settle()
        w.check_screen("web-printing-served-verification")
        fields = w.find(w.tree, cls="TextField$")
        if not fields:
            raise WalkError(f"{w.screen}: no PIN field")
        type_into(w, fields[0], services.code(w))
        if not w.press_key("Return", not_showing(w, "MPCompleteVerificationViewController")):
            raise WalkError(f"{w.screen}: the verification did not finish")
        w.settle()
        # Signed in: the entry opens re-registration.
        step(w, w.tap("Web Printing", showing(w, "MPEmailReregistrationViewController"), text="Web Printing"), "Web Printing")
        w.settle()
        w.check_screen("web-printing-served-reregistration")
        back = w.find(w.tree, cls="MPBackButton")
        step(w, back and w.tap_view("Back", back[-1], not_showing(w, "MPEmailReregistrationViewController")), "Back")
        w.settle()
        # The week's jobs; the printing one ends while the screen shows it.
        step(w, w.tap("Web Printing Jobs", showing(w, "MPPrintJobHistoryViewController"), text="Web Printing Jobs"), "Web Printing Jobs")
        week = WEEK_JOBS
        w.tree = w.wait_for(lambda tree: all(w.find(tree, text=name) for name in week), "the week's jobs") or w.tree
        w.settle()
        w.check_screen("web-printing-served-jobs")
        for name in week:
            if not w.find(w.tree, text=name):
                raise WalkError(f"{w.screen}: the job {name} is not listed")
        if w.find(w.tree, text="Last month's statement.pdf"):
            raise WalkError(f"{w.screen}: a job older than a week is listed")
        # Cancel the waiting job: its cross, then the red Cancel.
        name = w.find(w.tree, text="Concert tickets.pdf")[0]
        rows = [r for r in w.find(w.tree, cls="MPPrintJobHistoryCell$") if w.contains(r["shown"], name["shown"])]
        crosses = [v for v in w.find(w.tree, cls="Button$") if rows and w.contains(rows[0]["shown"], v["shown"])]
        if not crosses:
            raise WalkError(f"{w.screen}: the waiting job has no cancel control")
        cancel = w.strings["cCancel"]
        step(w, w.tap_view("the job's cross", crosses[0], w.has_text(cancel)), "the job's cross")
        w.settle()
        w.check_screen("web-printing-served-cancel")
        buttons = [v for v in w.find(w.tree, cls="Button$") if w.label(v).endswith(f'"{cancel}"')]
        if not buttons:
            raise WalkError(f"{w.screen}: no Cancel button in the row")
        step(w, w.tap_view("Cancel", buttons[0], w.has_text(w.strings["cCancelled"])), "Cancel")
        w.tree = current_or_next(w, lambda tree: w.has_text(w.strings["cCancelled"])(tree)
                                 and not w.find(tree, text=w.strings["cProcessingEllipsis"]),
                                 "the cancelled job and the printing one done", STEP_TIMEOUT) or w.tree
        w.settle()
        w.check_screen("web-printing-served-jobs-after")
        if not w.find(w.tree, text=w.strings["cCancelled"]):
            raise WalkError(f"{w.screen}: the cancelled job does not say so")
        if w.find(w.tree, text=w.strings["cProcessingEllipsis"]):
            raise WalkError(f"{w.screen}: the printing job never ended")
    finally:
        services.restore(w)
        services.close()


def desktop_address_book(w):
    """The desktop's address book in the walk's home folder: a program
    that takes the vCards handed to it (text/vcard) into a folder, whose
    path it returns. Written before a launch: the program reads the
    desktop's programs as it first opens a file."""
    env = w.env()
    cards = os.path.join(w.work, "address-book")
    os.makedirs(cards, exist_ok=True)
    applications = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "walk-address-book.desktop"), "w", encoding="utf-8") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Address book\nNoDisplay=true\n"
                f"Exec=/bin/cp %f {cards}/\nMimeType=text/vcard;\n")
    os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w", encoding="utf-8") as f:
        f.write("[Default Applications]\ntext/vcard=walk-address-book.desktop\n")
    return cards


def leave_app_settings(w):
    """From a screen of the application settings back to the home screen:
    Back, then the settings' Close."""
    settings = showing(w, "MPApplicationSettingsViewController")
    pushed = lambda tree: bool(w.find(tree, controller="Email|Verification|JobHistory|OAuthLogin"))
    if pushed(w.tree):
        back = w.find(w.tree, cls="MPBackButton")
        step(w, back and w.tap_view("Back", back[-1], lambda tree: settings(tree) and not pushed(tree)), "Back")
        w.settle()
    step(w, w.tap("Close", not_showing(w, "MPApplicationSettingsViewController"), text=w.strings["cClose"]), "Close")
    w.settle()
    settle_home(w, hint_expected=False)


def registered_for_email_printing(w, serial):
    """Whether the saved registered cloud printers (the program writes them
    as they change) hold the serial number."""
    stored = saved_default(w, "WendraServices")
    return isinstance(stored, bytes) and serial.encode() in stored


def switch_web_printing_off(w, serial, screen, address):
    """Taps the e-mail printing switch off: with nothing to search the
    screen may draw only the switch anew (the view tree holds no switch
    state), so the saved setting tells the tap was taken, and the saved
    registered printers that the printer was forgotten; then the printer's
    address goes (its row, and the entry's text), which moves the switch."""
    switch = w.find(w.tree, cls="MPSwitcher")
    if not switch:
        raise WalkError(f"{w.screen}: no e-mail printing switch")
    w.click_centre(switch[0], "the switch off")
    deadline = time.monotonic() + STEP_TIMEOUT
    while saved_default(w, "WendraEnabledForCurrentDevice") is not False or registered_for_email_printing(w, serial):
        if time.monotonic() > deadline:
            raise WalkError(f"{w.screen}: switched off, the printer stays registered")
        time.sleep(0.1)
    w.tree = w.read_tree() or w.tree
    w.tree = current_or_next(w, lambda tree: not w.has_text(address)(tree), "the printer's address gone", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen(screen)
    if w.has_text(address)(w.tree):
        w.fault("wrong-screen", "the forgotten printer's e-mail address row")


def email_printing_contact(w, address, cards):
    """The details' address row: the printer as a contact, which leaves the
    window for the desktop's address book as a vCard; then back to the
    details."""
    contact = showing(w, "UnknownPersonViewController")
    step(w, w.tap("the address row", contact, text=address), "the address row")
    w.settle()
    w.check_screen("web-printing-contact")
    handed = len(os.listdir(cards))
    buttons = w.find(w.tree, text="Create New Contact")
    if not buttons:
        raise WalkError(f"{w.screen}: no Create New Contact")
    # The screen stays as it is; the card arrives at the address book.
    w.click_centre(buttons[0], "Create New Contact")
    deadline = time.monotonic() + STEP_TIMEOUT
    while len(os.listdir(cards)) <= handed:
        if time.monotonic() > deadline:
            raise WalkError(f"{w.screen}: no vCard reached the desktop's address book")
        time.sleep(0.1)
    card = os.path.join(cards, max(os.listdir(cards), key=lambda n: os.path.getmtime(os.path.join(cards, n))))
    reader = os.path.join(os.path.dirname(__file__), "..", "..", "cloudprint", "screens", "testing", "read_vcard.py")
    read = subprocess.run(["/usr/bin/python3", reader, card], capture_output=True, text=True, timeout=60)
    if read.returncode != 0 or read.stdout != f"VERSION:4.0\nFN:Demo Printer\nEMAIL:{address}\n":
        raise WalkError(f"{w.screen}: the vCard handed over reads {read.stdout!r} {read.stderr!r}")
    details = showing(w, "MPWendraDetailsViewController")
    if w.args.idiom == "phone":
        back = w.find(w.tree, cls="MPBackButton")
        step(w, back and w.tap_view("Back", back[-1], lambda t: not contact(t) and details(t)), "Back")
    else:
        step(w, w.tap("Close", lambda t: not contact(t) and details(t), text=w.strings["cClose"]), "Close")
    w.settle()


def web_printing_row_registered(w, address):
    """The printer settings' e-mail printing row shows the registered
    printer's address, not "Off": on the tablet beside the details, on the
    phone back on the printer settings, which then open the details again."""
    details = showing(w, "MPWendraDetailsViewController")
    # The settings menu's rows are of their own cell class (the details'
    # address row shows the address too).
    row = lambda tree: bool(w.find(tree, cls="MPDynamicStyleTableViewCell", text=address))
    if w.args.idiom == "phone":
        back = w.find(w.tree, cls="MPBackButton")
        step(w, back and w.tap_view("Back", back[-1], lambda tree: not details(tree)), "Back")
    w.tree = current_or_next(w, row, "the web printing row's address", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen("printer-settings-web-printing-registered")
    if not row(w.tree):
        w.fault("wrong-screen", "the printer settings' web printing row of the registered printer")
    if w.args.idiom == "phone":
        step(w, w.tap("Web Printing", details, text="Web Printing"), "Web Printing")
        w.settle()


def web_printing_found(w, services, cards):
    """Signed in against the services on loopback, whose account has the
    demo printer as its cloud printer: on the printer settings' e-mail
    printing screen the white list finds it and the screen says so; the
    printer's address row (and through it the printer as a contact handed
    to the desktop's address book) follows, and the printer settings' row
    shows the address; switched off the printer is
    forgotten; with the white list emptied, the address typed finds it;
    switched off again."""
    address = services.printer_email
    serial = services.printer_serial
    success = w.strings["cSuccess!VQWendraIsNow_Message"]
    searching = w.strings["cSearchingPrinterEmailEllipsis"]
    # The details' address row: its title and the address (the entry of a
    # typed address has no such title).
    mail_row = lambda tree: bool(w.find(tree, text=w.strings["cEmail"])) and w.has_text(address)(tree)
    # Found: the success shows for a moment, then only the switch stays
    # (the address row above it, where known).
    settled = lambda tree: (not w.find(tree, text=success) and not w.find(tree, text=searching)
                            and not w.find(tree, cls="TextField$"))
    leave_app_settings(w)
    open_web_printing_details(w, "web-printing-found-details")
    found = lambda tree: w.has_text(success)(tree) or (settled(tree) and registered_for_email_printing(w, serial))
    flip_web_printing_switch(w, found, "the switch on", "web-printing-found")
    if not registered_for_email_printing(w, serial):
        raise WalkError(f"{w.screen}: found, the printer is not registered")
    w.tree = current_or_next(w, settled, "the search's end", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen("web-printing-found-registered")
    w.dump()
    # The address row is updated as the search ends, before the success
    # goes: it is there now or not at all.
    if mail_row(w.tree):
        email_printing_contact(w, address, cards)
    else:
        w.fault("wrong-screen", "the registered printer's e-mail address row")
    web_printing_row_registered(w, address)
    switch_web_printing_off(w, serial, "web-printing-forgotten", address)
    # The white list without the printer: switched on, the search finds
    # nothing by itself; the address typed before the service's domain,
    # which the entry puts in, finds it.
    services.white_list(w, "empty")
    flip_web_printing_switch(w, w.has_text(searching), "the switch on", "web-printing-searching")
    fields = w.find(w.tree, cls="TextField$")
    if not fields:
        raise WalkError(f"{w.screen}: no printer address entry")
    fx, fy, fwidth, fheight = fields[0]["shown"]
    w.click_at(w.tree, (fx + fwidth / 2, fy + fheight / 2))
    domain = "@" + address.split("@")[1]
    w.tree = w.wait_for(w.has_text(domain), "the entry filled with the mail domain") or w.tree
    if not w.has_text(domain)(w.tree):
        raise WalkError(f"{w.screen}: the entry was not filled with the mail domain")
    w.type_text(CLOUD_PRINTER_NAME)
    w.tree = w.wait_for(w.has_text(address), "the typed address") or w.tree
    w.check_screen("web-printing-typed")
    if not w.has_text(address)(w.tree):
        raise WalkError(f"{w.screen}: the entry does not hold the typed address")
    if not w.press_key("Return", found):
        raise WalkError(f"{w.screen}: the typed address found nothing")
    w.settle()
    w.check_screen("web-printing-typed-found")
    if not registered_for_email_printing(w, serial):
        raise WalkError(f"{w.screen}: found by its address, the printer is not registered")
    w.tree = current_or_next(w, settled, "the search's end", STEP_TIMEOUT) or w.tree
    w.settle()
    w.check_screen("web-printing-typed-registered")
    switch_web_printing_off(w, serial, "web-printing-typed-off", address)
    w.dump()


def web_printing_portal_served(w):
    """The account portal on loopback: its login form in the web view, the
    e-mail address and password typed into the page as a person would,
    and the screen gone once the portal's callback signed the account in;
    the entry then opens re-registration with the portal user's address.
    Signed out there, on the phone, the account registers again by e-mail,
    through the link of the mail opened as `steward LINK`."""
    import subprocess
    services = CloudPrintServices(w, portal=True)
    cards = desktop_address_book(w)
    try:
        set_account(w, "portal", services.urls)
        open_web_printing_entry(w, "Web Printing", "MPOAuthLoginViewController", "web-printing-portal-served-login")
        def form_shown(tree):
            web = w.find(tree, cls=r"WebView$")
            return (bool(web) and web[0]["shown"][3] > 100 and bool(web[0].get("snapshot"))
                    and not w.find(tree, controller="MPProgressViewController"))
        w.tree = w.wait_for(form_shown, "the portal's form", timeout=90) or w.tree
        if not form_shown(w.tree):
            raise WalkError(f"{w.screen}: the portal's form did not show")
        w.settle()
        w.check_screen("web-printing-portal-form")
        # The page takes the keyboard from a click below its form (which
        # also leaves any field), once it takes clicks; typing waits until
        # the page has handled the click (the web engine hands the page keys
        # and clicks through separate queues: keys typed before could reach
        # the page first, and the click would take the field's focus away)
        # and has the keyboard. Tab then goes to the address field, and on
        # to the password; each field's text is replaced.
        def page_input(tree, key):
            web = w.find(tree, cls=r"WebView$")
            return web[0].get("page", {}).get(key) if web else None
        w.tree = current_or_next(w, lambda tree: page_input(tree, "takesClicks"), "the page taking clicks", STEP_TIMEOUT) or w.tree
        web = w.find(w.tree, cls=r"WebView$")[0]
        x, y, width, height = web["shown"]
        clicks = page_input(w.tree, "clicksHandled")
        if clicks is None:
            raise WalkError(f"{w.screen}: the web view does not say how many clicks the page handled")
        w.click_at(w.tree, (x + width / 2, y + height * 0.8))
        handled = lambda tree: (page_input(tree, "clicksHandled") or 0) > clicks and page_input(tree, "hasKeyboard")
        w.tree = w.wait_for(handled, "the page handling the click") or w.tree
        if not handled(w.tree):
            raise WalkError(f"{w.screen}: the page did not handle the click or take the keyboard")
        for keys in (["key", "Tab"], ["key", "ctrl+a"], ["type", "--delay", "20", "user@example.com"],
                     ["key", "Tab"], ["key", "ctrl+a"], ["type", "--delay", "20", "correct horse"]):
            subprocess.run(["xdotool", *keys], env=w.env(), timeout=60)
        if not w.press_key("Return", not_showing(w, "MPOAuthLoginViewController")):
            raise WalkError(f"{w.screen}: signing in on the portal's form did not finish")
        w.settle()
        w.check_screen("web-printing-portal-signed-in")
        # The portal's user (not the e-mail sign-in's address the account
        # tool leaves behind) is the one registered.
        step(w, w.tap("Web Printing", showing(w, "MPEmailReregistrationViewController"), text="Web Printing"), "Web Printing")
        w.settle()
        w.check_screen("web-printing-portal-account")
        if not w.find(w.tree, text="user@example.com"):
            raise WalkError(f"{w.screen}: the portal's user is not the one shown")
        back = w.find(w.tree, cls="MPBackButton")
        step(w, back and w.tap_view("Back", back[-1], not_showing(w, "MPEmailReregistrationViewController")), "Back")
        w.settle()
        # The job history runs on the portal's token.
        step(w, w.tap("Web Printing Jobs", showing(w, "MPPrintJobHistoryViewController"), text="Web Printing Jobs"), "Web Printing Jobs")
        w.tree = w.wait_for(lambda tree: all(w.find(tree, text=name) for name in WEEK_JOBS), "the week's jobs") or w.tree
        w.settle()
        w.check_screen("web-printing-portal-jobs")
        for name in WEEK_JOBS:
            if not w.find(w.tree, text=name):
                raise WalkError(f"{w.screen}: the job {name} is not listed")
        # Signing out through the portal: the portal is not offered in the
        # walk's locale, so the account starts again with e-mail
        # registration (the portal's session end is checked headless).
        sign_out_from_job_history(w, "web-printing-portal-signed-out")
        # Registered again by e-mail, this time through the mailed link.
        register_by_mailed_link(w, services)
        w.dump()
        web_printing_found(w, services, cards)
    finally:
        services.restore(w)
        services.close()


def open_web_printing_details(w, screen):
    """The printer settings' e-mail printing screen of the demo printer."""
    go(w, "Printer settings", "printer-settings-" + screen, text="Printer settings")
    w.tree = current_or_next(w, w.has_text("Web Printing"), "the web printing row", STEP_TIMEOUT) or w.tree
    step(w, w.tap("Web Printing", showing(w, "MPWendraDetailsViewController"), text="Web Printing"), "Web Printing")
    w.settle()
    w.check_screen(screen)


def flip_web_printing_switch(w, expect, what, screen):
    """Taps the e-mail printing switch and waits for `expect`."""
    switch = w.find(w.tree, cls="MPSwitcher")
    step(w, switch and w.tap_view(what, switch[0], expect), what)
    w.settle()
    w.check_screen(screen)


def web_printing_details(w):
    """The printer settings' e-mail printing screen of the demo printer,
    whose administrator lets e-mail printing on: no cloud printer is
    registered, so no printer e-mail address is known to show, only the
    switch; switched on while nobody is signed in it asks for registration,
    switched off it shows the switch alone again."""
    w.relaunch()
    settle_home(w, hint_expected=True)
    put_hint_away(w)
    open_web_printing_details(w, "web-printing-details")
    register = w.strings["cToEnableVQWendraRegister_Message"]
    flip_web_printing_switch(w, w.has_text(register), "the switch on", "web-printing-details-signed-out")
    flip_web_printing_switch(w, lambda tree: not w.find(tree, text=register), "the switch off", "web-printing-details-off")
    w.dump()


def web_printing_details_signed_in(w):
    """Signed in (every service unreachable): switched on, the screen looks
    for the printer's e-mail address; switched off it forgets it."""
    set_account(w, "signed-in")
    open_web_printing_details(w, "web-printing-details-signed-in")
    searching = w.strings["cSearchingPrinterEmailEllipsis"]
    if not w.find(w.tree, text=searching):
        flip_web_printing_switch(w, w.has_text(searching), "the switch on", "web-printing-details-searching")
    flip_web_printing_switch(w, lambda tree: not w.find(tree, text=searching), "the switch off", "web-printing-details-signed-in-off")
    w.dump()


def web_printing(w):
    if not w.args.account_tool:
        return
    w.resources = resources_with_email_service(w)
    try:
        web_printing_details(w)
        web_printing_signed_out(w)
        web_printing_pending(w)
        web_printing_signed_in(w)
        web_printing_details_signed_in(w)
        web_printing_portal(w)
        if w.args.service_tool and w.args.walk_steward:
            web_printing_served(w)
            web_printing_portal_served(w)
    finally:
        w.resources = None


def files_banner_put_away(w):
    """Print & Share's files banner closed, as a part of the walk that did
    not print a photo first finds it: the screens after it then show no
    banner, as they do in the walk's order."""
    from walk_documents import close_files_banner
    go(w, "Print & Share", "print-sources", "Print & Share")
    # The first visit in the group's home folder: the banner comes.
    close_files_banner(w, timeout=STEP_TIMEOUT)
    # The sources' back button leaves the files screens (on the tablet the
    # sources are the left pane's first list).
    back = sorted(w.find(w.tree, cls="MPBackButton$"), key=lambda v: v["shown"][0])
    home = lambda t: bool(w.find(t, controller=HOME)) and not w.find(t, controller="Files|StoredDocumentBrowserController")
    step(w, back and w.tap_view("Back", back[0], home), "Back")
    w.settle()
    w.check_screen("home-after-files-banner")


def segments():
    """The walk's segments in order: (name, steps, only where a group
    starts from a fresh home folder)."""
    from walk_capture import capture
    from walk_documents import documents_search, sharing_settings
    return [
        ("printer list", printer_list, False),
        ("printer connections", printer_connections, False),
        ("supplies", supplies, False),
        ("notifications", notifications, False),
        ("print a photo", print_photo, False),
        ("notification banners", notification_banners, False),
        ("print a document", print_document, False),
        ("documents of each type", documents_of_each_type, False),
        ("documents search", documents_search, False),
        ("rename and edit", rename_and_edit, False),
        ("share and select", share_and_select, False),
        ("files banner", files_banner_put_away, True),
        ("scan", scan, False),
        ("capture", capture, False),
        ("refused saves", saves_refused, False),
        ("saved files", saved_files, False),
        ("settings and help", settings_and_help, False),
        ("second launch", second_launch, False),
        ("sharing settings", sharing_settings, False),
        ("printer tools", printer_tools, False),
        ("printer reports", printer_reports, False),
        ("advanced settings", advanced_settings, False),
        ("web printing", web_printing, False),
        ("share printer", share_printer, False),
    ]


# Groups of segments that need nothing from one another (each starts from a
# first launch in a home folder of its own), so that they can run side by
# side, each in a program and on an X server of its own. Within a group the
# segments keep the walk's order: a later one may rely on an earlier one
# (the files banner closed, the scans saved).
GROUPS = {
    "printer": ("printer list", "printer connections", "supplies", "notifications", "settings and help",
                "second launch", "sharing settings", "printer tools", "printer reports", "advanced settings"),
    "documents": ("print a photo", "notification banners", "print a document", "documents of each type",
                  "documents search", "rename and edit", "share and select"),
    "scan": ("files banner", "scan", "capture", "refused saves", "saved files"),
    "web": ("web printing",),
    "setup": ("share printer",),
}


def walk_steps(w):
    """The whole walk, or with --group one group of its segments."""
    wanted = GROUPS[w.args.group] if w.args.group else None
    every = segments()
    grouped = [name for names in GROUPS.values() for name in names]
    if sorted(grouped) != sorted(name for name, _, _ in every):
        raise WalkError("the walk's groups do not hold each segment once")
    begun = time.monotonic()
    first_launch(w)
    w.costs.segments.append(("first launch", time.monotonic() - begun))
    walked = [(name, steps) for name, steps, group_only in every
              if ((name in wanted) if wanted is not None else not group_only)]
    for index, (name, steps) in enumerate(walked):
        w.last_segment = index == len(walked) - 1
        w.segment(name, steps)
