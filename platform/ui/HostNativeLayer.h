#pragma once
// Where native widgets go on screen: the desktop host publishes the
// GtkOverlay that holds its drawing area (as an opaque pointer, so this
// header stays free of GTK) and its desktop pixels per point. An engine
// with a widget of its own (the web engine) adds it there as an overlay
// child and places it over its view. Null container: no desktop window
// (headless). Main thread only.

namespace platform {

struct HostNativeLayer {
    // A GtkOverlay*, or null.
    void* container { nullptr };
    double zoom { 1 };
};

inline HostNativeLayer& hostNativeLayer()
{
    static HostNativeLayer layer;
    return layer;
}

} // namespace platform
