#pragma once
// What the printer selection screens share: texts by localisation key, the
// idiom, the devices manager they act on, the default theme builder's fonts
// and the analytics calls (the environment drops them while the user has
// not opted in). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devices/MPDevicesManager.h"
#include "platform/graphics/Font.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"
#include "ui/MPLinkLabel.h"
#include "ui/shell/MPUIScreenBuilding.h"

namespace selection_screens {

// The main bundle's text for the key; an untranslated key shows as itself.
[[nodiscard]] std::string localized(std::string_view key);
// A localised format with one string placeholder ("%@") filled in.
[[nodiscard]] std::string localizedWithModel(std::string_view key);
// The phone form is used when the device reports the phone idiom.
[[nodiscard]] bool isPadIdiom();

// The default devices manager, or the one a test installed.
[[nodiscard]] std::shared_ptr<MPDevicesManager> devicesManager();
void setDevicesManagerForTesting(std::shared_ptr<MPDevicesManager> manager);
// Starts discovery through the device environment (a test may replace it).
void startDevicesBrowsing();
void setStartDevicesBrowsingForTesting(std::function<void()> start);

// The default theme builder, or null before the shell installed one.
[[nodiscard]] std::shared_ptr<MPUIScreenBuilding> defaultBuilder();
[[nodiscard]] platform::Font boldFont(double size);
[[nodiscard]] platform::Font regularFont(double size);
[[nodiscard]] platform::Font lightFont(double size);

void trackEvent(const std::string& category, const std::string& action, const std::optional<std::string>& label = std::nullopt);
void trackScreenView(const std::string& screen);
// Records a screen view through the environment's held-back path.
void saveView(const std::string& screen);

} // namespace selection_screens

namespace selection_screens {
// loadView of a screen that lays itself out by frame (in
// viewDidLayoutSubviews): a screen-sized view, white, resizing with its
// container.
void loadLayoutView(platform::ViewController& controller);

// The address of a link that only reports a tap (the link labels of these
// screens open nothing themselves).
[[nodiscard]] std::optional<platform::URL> tapOnlyLinkURL();
// Gives the label one link over its whole text that only reports a tap.
void addTapOnlyLink(MPLinkLabel& label);
} // namespace selection_screens
