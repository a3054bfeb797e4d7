/*
 * Writes the visible view tree as JSON, together with a picture of the key window, for a driver
 * that operates the application from outside. describe goes through the windows from back to
 * front, and visit adds one entry per view, parents before children, handing alpha, clip and
 * interactivity down the recursion. One Walk is shared by all windows, so indices are unique
 * within a snapshot. record compares the text with the previous one and writes only when something
 * changed.
 */
#include "platform/ui/ViewTreeRecorder.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageNamesNotFound.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ArrivingPicture.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace platform {

namespace view_tree_recorder {

std::string jsonQuoted(const std::string& text)
{
    std::string out = "\"";
    // Read as unsigned so that the bytes of multi-byte UTF-8 characters, 0x80 and up, pass through
    // unchanged. As signed values they would be negative and fall under the control-character test
    // below.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string number(double value)
{
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    // "12.50" -> "12.5", "12.00" -> "12".
    out.erase(out.find_last_not_of('0') + 1);
    // The format always writes a point, so the stripping of zeros stops there and whole numbers
    // keep theirs: "100.00" becomes "100." and then "100".
    if (out.back() == '.')
        out.pop_back();
    // A tiny negative such as -0.001 prints as "-0.00" and ends up as "-0". Folding it into "0"
    // keeps such noise from looking like a change to record.
    return out == "-0" ? "0" : out;
}

std::string rect(const Rect& r)
{
    std::string out = "[";
    out += number(r.x());
    out += ',';
    out += number(r.y());
    out += ',';
    out += number(r.width());
    out += ',';
    out += number(r.height());
    out += ']';
    return out;
}

std::string className(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // If demangling fails, the raw type name is used.
    std::string name = status == 0 && demangled ? demangled : type.name();
    // __cxa_demangle allocates the buffer with malloc, so it is released with free, which also
    // accepts the null of a failed call.
    std::free(demangled);
    return name;
}

// State carried through the whole recursion: the text so far, whether a separator is needed, and
// the next free index.
struct Walk {
    std::string out;
    bool first { true };
    int index { 0 };
};

bool isDescendantOrSelf(const View* view, const View* of) { return view == of || (view && view->isDescendantOf(of)); }

// Whether a tap at `point` (screen points) lands in `view` or inside it.
bool tapReaches(const View& view, Point point)
{
    // Picks the window by the point alone, so a view covered by another window counts as not
    // reached.
    auto window = ApplicationWindows::shared().windowForTouch(point);
    if (!window)
        return false;
    // From screen to window coordinates: point (110, 220) in a window at (10, 20) becomes (100,
    // 200).
    Point local { point.x - window->frame().x(), point.y - window->frame().y() };
    auto hit = window->hitTest(local, nullptr);
    return hit && isDescendantOrSelf(hit.get(), &view);
}

void texts(const View& view, std::vector<std::string>& out)
{
    if (auto* label = dynamic_cast<const Label*>(&view)) {
        out.push_back(label->text());
    } else if (auto* field = dynamic_cast<const TextField*>(&view)) {
        // An empty field reports its placeholder, since that is the text seen on screen.
        out.push_back(field->text().empty() ? field->placeholder() : field->text());
    } else if (auto* textView = dynamic_cast<const TextView*>(&view)) {
        out.push_back(textView->text());
    } else if (auto* segments = dynamic_cast<const SegmentedControl*>(&view)) {
        for (int i = 0; i < segments->numberOfSegments(); ++i)
            out.push_back(segments->titleForSegment(i));
    }
    // Empty strings are dropped, so with untitled segments the position in this list is not the
    // segment's number.
    out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
}

void visit(Walk& walk, const Window& window, View& view, int parent, int depth, double alpha, const Rect& clip, bool interactive)
{
    // Skipped views take their whole subtree with them and use up no index, so the numbering has
    // no gaps.
    if (view.isHidden())
        return;
    // Opacity multiplies down the tree: a view of 0.05 inside one of 0.1 comes to 0.005 and is
    // left out with everything in it.
    alpha *= view.alpha();
    if (alpha < 0.01)
        return;
    // One ancestor with interaction switched off makes everything below it non-interactive.
    interactive = interactive && view.isUserInteractionEnabled();
    Rect frame = view.convertRectTo(view.bounds(), nullptr);
    // Converting to null gives window coordinates; adding the window's origin makes them screen
    // coordinates, the same space as the clip.
    frame = Rect(frame.x() + window.frame().x(), frame.y() + window.frame().y(), frame.width(), frame.height());
    // A view clipped away entirely is still recorded, with "shown" set to null, so a driver can
    // tell that it exists.
    Rect shown = frame.intersection(clip);
    const int index = walk.index++;

    std::string entry = "{\"i\":" + std::to_string(index) + ",\"parent\":" + std::to_string(parent) + ",\"depth\":"
        + std::to_string(depth) + ",\"class\":" + jsonQuoted(className(typeid(view))) + ",\"frame\":" + rect(frame)
        + ",\"shown\":" + (shown.isEmpty() ? std::string("null") : rect(shown)) + ",\"alpha\":" + number(alpha);
    if (auto* controller = view.viewController())
        entry += ",\"controller\":" + jsonQuoted(className(typeid(*controller)));
    const auto& background = view.backgroundColor();
    // The background's own opacity times the accumulated one: a half-transparent colour in a view
    // at 0.5 gives 0.25. No background gives 0.
    entry += ",\"fill\":" + number(background ? background->alpha() * alpha : 0);
    entry += std::string(",\"interactive\":") + (interactive ? "true" : "false");
    if (!view.accessibilityIdentifier().empty())
        entry += ",\"id\":" + jsonQuoted(view.accessibilityIdentifier());
    if (auto* control = dynamic_cast<Control*>(&view)) {
        entry += std::string(",\"control\":true,\"enabled\":") + (control->isEnabled() ? "true" : "false");
        entry += std::string(",\"selected\":") + (control->isSelected() ? "true" : "false");
        // Tests the centre of the visible part rather than of the frame, so a half-scrolled button
        // is judged where it can be tapped. The key is absent when nothing is visible.
        if (!shown.isEmpty())
            entry += std::string(",\"reachable\":") + (tapReaches(view, shown.center()) ? "true" : "false");
    }
    // A list still gliding after a drag takes a tap as a stop, not a tap.
    if (auto* scrollView = dynamic_cast<const ScrollView*>(&view); scrollView && scrollView->isMoving())
        entry += ",\"moving\":true";
    if (auto* imageView = dynamic_cast<ImageView*>(&view))
        entry += std::string(",\"hasImage\":") + (imageView->image() ? "true" : "false");
    else if (auto* picture = dynamic_cast<const ArrivingPicture*>(&view))
        entry += std::string(",\"hasImage\":") + (picture->hasArrivedPicture() ? "true" : "false");
    // The page's picture that screenshots draw arrives after the page
    // loaded: its size and number tell a driver when the screenshot shows
    // the page it waits for.
    if (auto* webView = dynamic_cast<WebView*>(&view)) {
        if (const auto& snapshot = webView->engineSnapshot())
            entry += ",\"snapshot\":[" + std::to_string(static_cast<long>(snapshot->size().width)) + ","
                + std::to_string(static_cast<long>(snapshot->size().height)) + "," + std::to_string(webView->engineSnapshotCount()) + "]";
        // Whether the page takes clicks and has the keyboard: typing into
        // it before it has reaches nothing; and how many clicks it has
        // handled: keys typed after a click but before the count rose can
        // reach the page ahead of the click.
        const auto& input = webView->pageInput();
        entry += std::string(",\"page\":{\"takesClicks\":") + (input.takesClicks ? "true" : "false")
            + ",\"hasKeyboard\":" + (input.hasKeyboard ? "true" : "false")
            + ",\"clicksHandled\":" + std::to_string(webView->pageClicksHandled()) + "}";
    }
    std::vector<std::string> shownTexts;
    texts(view, shownTexts);
    if (!shownTexts.empty()) {
        entry += ",\"texts\":[";
        for (std::size_t i = 0; i < shownTexts.size(); ++i) {
            if (i)
                entry += ',';
            entry += jsonQuoted(shownTexts[i]);
        }
        entry += "]";
    }
    entry += "}";
    // The separator goes in front of each entry, so no comma trails the last one; the flag holds
    // across windows.
    walk.out += walk.first ? "\n" : ",\n";
    walk.out += entry;
    walk.first = false;

    // Only a clipping view narrows the clip. Children of the others may show outside their
    // parent's frame and are measured against the outer clip.
    Rect inner = view.clipsToBounds() ? clip.intersection(frame) : clip;
    // The copy holds references to the subviews and keeps the loop valid should the list change
    // during the walk.
    for (const auto& sub : std::vector<ViewRef>(view.subviews()))
        visit(walk, window, *sub, index, depth + 1, alpha, inner, interactive);
}

} // namespace view_tree_recorder

ViewTreeRecorder::ViewTreeRecorder(std::string path)
    : m_path(std::move(path))
{
}

// Returns the members of the JSON object without the outer braces; record adds those and the
// generation number.
std::string ViewTreeRecorder::describe(Point origin, double zoom, bool takesClicks)
{
    using namespace view_tree_recorder;
    auto windows = ApplicationWindows::shared().windowsFrontToBack();
    // Back to front, so that entries of later windows lie above those of earlier ones.
    std::reverse(windows.begin(), windows.end());
    Walk walk;
    Rect screen;
    std::string windowList;
    for (auto& window : windows) {
        if (window->isHidden())
            continue;
        // Runs pending layout first, so that the recorded frames are current.
        window->layoutIfNeeded();
        screen = screen.isEmpty() ? window->frame() : screen.unionWith(window->frame());
        if (!windowList.empty())
            windowList += ',';
        windowList += rect(window->frame());
        // The window is the root of its own tree: no parent (-1), depth 0, full opacity, clipped
        // to its own frame.
        visit(walk, *window, *window, -1, 0, 1, window->frame(), true);
    }
    std::string missing;
    for (const auto& name : imageNamesNotFound())
    {
        if (!missing.empty())
            missing += ',';
        missing += jsonQuoted(name);
    }
    std::string key;
    if (auto window = ApplicationWindows::shared().keyWindow())
        key = rect(window->frame());
    return "\"origin\":[" + number(origin.x) + "," + number(origin.y) + "],\"zoom\":" + number(zoom)
        + ",\"takesClicks\":" + (takesClicks ? "true" : "false")
        + ",\"keyWindow\":" + (key.empty() ? std::string("null") : key) + ",\"windows\":[" + windowList + "]"
        + ",\"animating\":" + (Animator::shared().isAnimating() ? "true" : "false")
        + ",\"ignoringTouches\":" + (ApplicationWindows::shared().isIgnoringInteractionEvents() ? "true" : "false")
        + ",\"touchesBegun\":" + std::to_string(ApplicationWindows::shared().touchesBegun()) + ",\"imagesNotFound\":[" + missing
        + "],\"views\":[" + walk.out + "\n]";
}

// Returns true only when a new tree was written; false means either that nothing changed or that
// the write failed.
bool ViewTreeRecorder::record(Point origin, double zoom, bool takesClicks)
{
    std::string body = describe(origin, zoom, takesClicks);
    // The generation number is not part of the compared text; with it in, no two snapshots would
    // ever be equal.
    if (body == m_last)
        return false;
    m_last = body;
    ++m_generation;
    std::string json = "{\"generation\":" + std::to_string(m_generation) + "," + body + "}\n";
    // The picture first, so that it is in place when the tree announces it.
    if (auto window = ApplicationWindows::shared().keyWindow()) {
        // A missing or failed picture does not hold back the tree, whose write alone decides the
        // result.
        if (auto image = snapshotView(*window, 1))
            (void)FileManager::writeAtomically(m_path + ".png", image.value()->pngData());
    }
    return FileManager::writeAtomically(m_path, dataFromString(json)).ok();
}

} // namespace platform
