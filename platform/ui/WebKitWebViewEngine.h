#pragma once
// A web view engine on WebKitGTK: real pages with their style sheets,
// images, frames and scripts, laid out off screen at the view's frame.
// The engine runs in this process on the main thread, its events on the
// main run loop's default context; its web content runs in WebKit's own
// sandboxed processes.
//
// - Loads report to the view's delegate; a load still running at its
//   request's time limit is stopped and fails with a time-out error.
// - Script evaluation is synchronous: the main run loop's default mode
//   turns until the answer arrives, so timers and other main-loop work go
//   on meanwhile. An answer later than the deadline ends the web process
//   and gives empty text.
// - printToPDF uses the engine's print operation (pages of the given paper
//   and margins, backgrounds printed).
// - A finished load leaves a snapshot for screenshots to draw.
// - Navigations the page starts (links, forms, scripts, in any frame) ask
//   the view's delegate (shouldStartLoad) and are dropped on a no; one let
//   through that loads in the main frame becomes the view's request and
//   history entry and reports its start and end like the view's own loads.
//   Server redirects are asked too when the view asks about redirects.
// - On screen (the view in a window that the desktop host shows) the
//   engine's widget sits over the view's frame in the host's overlay, cut
//   to the part that the window and enclosing clipping views (scroll
//   views) leave visible, and follows it each frame: frame, scrolling,
//   hiding, leaving the window. Off screen it is laid out at the view's
//   size.
// - Office documents are not rendered: their loads fail.
//
// Everything here lives on the main thread.

#include <cstdint>
#include <memory>

#include "platform/ui/WebView.h"

namespace platform {

struct WebKitEngineOptions {
    // How long a script evaluation may take.
    double scriptDeadline { 10 };
    // How long printing a loaded page may take (a 200-page article takes
    // a few seconds); past it the page's process is ended.
    double printDeadline { 120 };
};

// True when the engine can run: GTK came up on a display. Asks once; call
// it on the main thread before making an engine.
[[nodiscard]] bool webKitEngineAvailable();

[[nodiscard]] std::unique_ptr<WebViewEngine> makeWebKitWebViewEngine(const WebKitEngineOptions& options = {});

// The error domain of loads the engine refuses or stops itself.
inline constexpr const char* kWebKitEngineErrorDomain = "StewardWebEngineErrorDomain";
enum WebKitEngineErrorCode { WebKitEngineErrorTimedOut = 1, WebKitEngineErrorOfficeDocument = 2, WebKitEngineErrorPrint = 3 };

// An interrupted frame load (a navigation the delegate refused, as a
// sign-in page's caught redirect), in the platform's web error domain.
inline constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
inline constexpr std::int64_t kWebKitErrorFrameLoadInterrupted = 102;

// A failed load's error in the codes screens test: the URL loading
// system's (kURLErrorDomain: -1009 not connected, -1005 connection lost,
// -1001 timed out, -1004 cannot connect, -1003 host not found, -1202 bad
// certificate, -999 cancelled) and kWebKitErrorFrameLoadInterrupted. The
// engine's own network, policy, GIO, resolver and TLS errors and its
// time-out are mapped; errors already in those domains, and any other,
// stay as they came. The original is kept as the underlying error.
[[nodiscard]] Error webLoadErrorInURLCodes(const Error& error);

} // namespace platform
