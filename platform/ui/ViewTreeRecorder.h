#pragma once
// Test equipment: writes what the screen shows as a JSON file, so that a
// program driving the application from outside (clicks on a desktop
// window) can find the views to click and check what each screen shows.
//
// The file lists the visible views of every shown window, back to front
// (the order they are drawn in): class, frame in screen points, the part
// not clipped away by an ancestor, the opacity reached, whether touches
// reach it, texts and images (also whether a view whose picture arrives by
// itself, an ArrivingPicture, has one yet); for controls whether they are
// enabled and whether a tap at their centre reaches them; for scroll views
// whether their content is moving. It also lists
// the image names that were asked for and not found, whether touches are
// ignored (during transitions), how many touches have begun (so a driver
// knows its click arrived, however slow the answer), whether the desktop
// window takes clicks yet (it is sized and laid out), and a generation
// that grows with each change; beside it, PATH.png shows the key window.
// Files are replaced whole (temporary file and rename).
//
// Lives on the main thread with the views it reads.

#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {

class ViewTreeRecorder {
public:
    explicit ViewTreeRecorder(std::string path);

    // Writes the tree when it differs from the one written last. `origin`
    // is where screen point (0, 0) is in the desktop window, in its pixels,
    // `zoom` its pixels per point, and `takesClicks` whether the desktop
    // window routes clicks to the screen yet. Answers whether a file was
    // written.
    [[nodiscard]] bool record(Point origin, double zoom, bool takesClicks = true);

    // The tree as it is now, without the generation.
    [[nodiscard]] static std::string describe(Point origin, double zoom, bool takesClicks = true);

private:
    std::string m_path;
    std::string m_last;
    unsigned long m_generation { 0 };
};

} // namespace platform
