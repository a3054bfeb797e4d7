"""Document capture in the walk: the camera (GStreamer's test pattern, as
the walk's program is started with STEWARD_CAMERA=test:WxH), its help
overlay, the boundary screen, the preview with its pages, the save-as
dialog and the saved PDF."""

from walk import WalkError
from walk_steps import (HOME, back_home, dialog_save_button, go, not_showing, save_dialog_shown, saved_default, settle_home,
                        showing, step)

CAMERA = "CaptureViewController"
BOUNDARY = "CaptureAdjustBoundariesViewController"
PREVIEW = "ScanPreviewController"
OVERLAY = "CoachmarkViewController"
PROGRESS = "DecoratedProgressViewController"
# The defaults keys the program sets (and saves) as it shows the camera's
# and the tablet's preview's help overlay for the first time.
CAMERA_OVERLAY_SHOWN = "kMPCaptureCoachmarkWasShown"
PREVIEW_OVERLAY_SHOWN = "kMPScanPreviewCoachmarkWasShown"


def overlay_may_come(w, shown_key):
    """Before the tap that opens a screen with a help overlay: whether the
    overlay may come by itself, which it does only while the saved
    defaults do not say it was shown (the program saves that as it shows
    it)."""
    return saved_default(w, shown_key) is not True


def put_overlay_away(w, may_come):
    """The help overlay comes by itself the first time (`may_come`, as
    the saved defaults said before the screen opened); a click on it puts
    it away, as a person's first touch does. Where it stays (a fault), a
    new launch opens the screen without it, so that the walk goes on. True
    when the program was launched again."""
    if may_come and not w.find(w.tree, controller=OVERLAY):
        w.tree = w.wait_for(showing(w, OVERLAY), "the help overlay", timeout=8) or w.tree
    if not w.find(w.tree, controller=OVERLAY):
        return False
    w.settle()
    x, y, width, height = w.find(w.tree, controller=OVERLAY)[0]["shown"]
    w.say(f"  tap the help overlay at ({x + width / 2:.0f}, {y + height / 2:.0f})")
    w.click_at(w.tree, (x + width / 2, y + height / 2))
    gone = w.wait_for(not_showing(w, OVERLAY), "the help overlay gone")
    if gone is not None:
        w.tree = gone
        w.settle()
        return False
    w.fault("no-change", "tapping the help overlay")
    w.say("  the help overlay stayed: a new launch")
    w.relaunch()
    settle_home(w, hint_expected=True)
    return True


def open_capture(w):
    """The capture tile: the camera, once its help overlay is away."""
    may_come = overlay_may_come(w, CAMERA_OVERLAY_SHOWN)
    step(w, w.tap("Document Capture", showing(w, CAMERA), text="Document Capture"), "Document Capture")
    w.settle()
    if put_overlay_away(w, may_come):
        step(w, w.tap("Document Capture", showing(w, CAMERA), text="Document Capture"), "Document Capture")
        w.settle()


def inside(w, root, tree=None):
    views = (tree or w.tree)["views"]
    return [v for v in views if v.get("shown") and v["i"] > root["i"] and w.ancestor(views, root, v)]


def shutter(w):
    """The largest button of the camera screen."""
    roots = w.find(w.tree, controller=CAMERA)
    if not roots:
        raise WalkError(f"{w.screen}: no camera screen")
    buttons = [v for v in inside(w, roots[-1]) if v["class"].endswith("Button")]
    if not buttons:
        raise WalkError(f"{w.screen}: no shutter")
    return max(buttons, key=lambda v: v["shown"][2] * v["shown"][3])


def has_frame(w, tree):
    """The camera's preview has drawn a frame (the tree says so when the
    first one arrives, and the screenshot beside it shows it)."""
    return any(v.get("shown") and v.get("hasImage") for v in w.find(tree, cls="CameraPreviewView$"))


def camera_live(w):
    """The camera shows its picture: its cover has faded and its preview
    has a frame."""
    live = lambda t: bool(w.find(t, controller=CAMERA)) and not t.get("animating")
    if not live(w.tree):
        w.tree = w.wait_for(live, "the camera's picture") or w.tree
    if not live(w.tree):
        raise WalkError(f"{w.screen}: the camera never showed")
    # The cover's fade, where it has not been drawn yet.
    w.tree = w.wait_for(live, "the camera's picture", timeout=3) or w.tree
    w.settle()
    framed = lambda t: live(t) and has_frame(w, t)
    if not framed(w.tree):
        w.tree = w.wait_for(framed, "the camera's first frame", timeout=20) or w.tree
    if not framed(w.tree):
        w.fault("blank-camera", "the camera's preview never showed a frame")


def shoot_to_preview(w, kind):
    """The shutter, the boundary screen once its result waits for Next,
    then Next to the preview."""
    step(w, w.tap_view("the shutter", shutter(w), showing(w, BOUNDARY)), "the shutter")
    # The screen's own picture and corners too: a tree taken while the push
    # is still under way shows the screen's empty view over the camera's,
    # and a tap then reaches nothing.
    done = lambda t: (bool(w.find(t, controller=BOUNDARY)) and not w.find(t, controller=PROGRESS)
                      and bool(w.find(t, cls="MPDocumentCaptureQuadView", tappable=False))
                      and not t.get("animating") and not t.get("ignoringTouches"))
    if not done(w.tree):
        w.tree = w.wait_for(done, "the boundary screen's result", timeout=240) or w.tree
    if not done(w.tree):
        raise WalkError(f"{w.screen}: the boundary screen never finished")
    w.check_screen(f"capture-boundary-{kind}")
    # Only the tablet's preview has a help overlay.
    may_come = w.args.idiom == "pad" and overlay_may_come(w, PREVIEW_OVERLAY_SHOWN)
    step(w, w.tap("Next", showing(w, PREVIEW), text="Next"), "Next")
    w.settle()
    if put_overlay_away(w, may_come):
        # The tablet's preview brought its help overlay: the capture again
        # from a new launch, which shows none.
        open_capture(w)
        camera_live(w)
        shoot_to_preview(w, kind + "-again")
        return
    w.check_screen(f"capture-preview-{kind}")


def capture(w):
    """Two pages photographed on the test pattern camera and saved as one
    PDF document under the name offered; it opens from the documents."""
    open_capture(w)
    camera_live(w)
    w.check_screen("capture-camera")
    shoot_to_preview(w, "first")
    # Add a page (on the phone the first button of the bottom bar): the
    # camera again.
    if w.args.idiom == "phone":
        bottom = w.tree["keyWindow"][3] - 64
        bar = sorted((v for v in w.find(w.tree, cls="Button$") if v["shown"][1] > bottom), key=lambda v: v["shown"][0])
        if not bar:
            raise WalkError(f"{w.screen}: no page buttons on the capture preview")
        step(w, w.tap_view("Add Page", bar[0], showing(w, CAMERA)), "Add Page")
        camera_live(w)
        w.check_screen("capture-camera-again")
        shoot_to_preview(w, "second")
    go(w, "Save", "capture-save-as", "Save", ready=save_dialog_shown(w))
    step(w, w.tap_view("Save", dialog_save_button(w), not_showing(w, "MPRenameViewController")), "Save")
    w.settle()
    opened = w.wait_for(lambda t: not w.find(t, controller=PROGRESS)
                        and bool(w.find(t, controller="StoredDocumentBrowserController|DocumentsStorageController")),
                        "the saved capture")
    if opened is None:
        raise WalkError(f"{w.screen}: the saved capture did not open")
    w.tree = opened
    w.settle()
    w.check_screen("capture-saved")
    # A page whose corners were found unchanged asks for a rating 4 s
    # after the save, unless it was answered before.
    if not w.find(w.tree, text="Rate the app"):
        w.tree = w.wait_for(w.has_text("Rate the app"), "the rating question", timeout=6) or w.tree
    if w.find(w.tree, text="Rate the app"):
        step(w, w.tap("No, thanks", lambda t: not w.find(t, text="Rate the app"), text="No, thanks"), "No, thanks")
        w.rating_answered = True
        w.settle()
    if not w.find(w.tree, controller="StoredDocumentBrowserController"):
        rows = [v for v in w.find(w.tree, cls="Label$") if any(x.startswith("capture ") and x.endswith(".pdf") for x in v.get("texts", []))]
        if not rows:
            raise WalkError(f"{w.screen}: the saved capture is not listed")
        step(w, w.tap_view("the saved capture", rows[0], showing(w, "StoredDocumentBrowserController")), "the saved capture")
        w.settle()
    w.check_screen("capture-opened")
    back_home(w, "home-after-capture")
    if not w.find(w.tree, controller=HOME):
        w.fault("wrong-screen", "back home after the capture")
