#pragma once
// Runs the application: the main loop, and the key window shown in a
// desktop window (GTK 4) that turns mouse presses, drags and the wheel
// into touches and gestures and keys into text input. Without a display,
// or when asked, it runs headless; a screenshot can be written after
// start-up.

#include <functional>
#include <string>

namespace platform {

struct HostOptions {
    bool headless { false };
    // Written this long after start-up; empty for none.
    std::string screenshotPath;
    double screenshotScale { 2 };
    double screenshotDelay { 0.5 };
    // Headless runs end after the screenshot; windowed runs go on.
    bool exitAfterScreenshot { true };
    // Desktop pixels per point.
    double zoom { 1 };
    // When set, the visible view tree is written to this file whenever a
    // drawn frame shows something new (ViewTreeRecorder): test equipment.
    std::string viewTreePath;
};

// Reads and removes the host's options from the command line:
// --headless, --screenshot=PATH, --screenshot-scale=N, --screenshot-delay=S, --idiom=pad|phone,
// --landscape, --zoom=N. Returns false (with a message on stderr) for a bad value.
bool parseHostOptions(int& argc, char** argv, HostOptions& options);

// Opens the desktop window when there is a display (and headless was not
// asked), sends deferred UI work to the main run loop, and schedules the
// screenshot. Call on the main thread once the key window exists, for
// example from the application delegate's didFinishLaunching. Closing the
// window, SIGINT or SIGTERM terminate the application. Answers whether a
// desktop window is shown.
bool startWindowHost(const HostOptions& options);

// For a program without an application delegate of its own: runs the
// application's main loop with a delegate that calls `launch` (which makes
// and shows the key window) and then starts the host. The exit status is 1
// when the screenshot could not be written.
int runApplication(int argc, char** argv, const HostOptions& options, const std::function<void()>& launch);

} // namespace platform
