#pragma once
// The tablet's picture of how this device reaches the current printer: the
// phone on the left reaches the printer in the middle through the router
// (the network link, above the left pane) or straight through the printer's
// wireless direct access point (right, above the right pane). Each link
// shows a ring with a check (on) or a cross (off) where it leaves the
// printer, dashed or solid lines by its state, and a grey rule down to its
// pane; the label names the network the phone is on. The images follow
// the scheme data (updateWithNetworkSchemaDataProvider). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "tools/names/MPNetworkSchemeDataProvider.h"

class MPiPadConnectionSchemeViewController final : public platform::ViewController {
    PLATFORM_CLASS(MPiPadConnectionSchemeViewController, platform::ViewController)
public:
    // The picture's height; its width follows the screen.
    static constexpr double kHeight = 200;

    // The image-name tables: the name at an availability (or router state);
    // an empty name shows no image.
    static const std::vector<std::string>& connectionAvailabilityIndicatorImageNames();
    static const std::vector<std::string>& connectionAvailabilityIndicatorBorderImageNames();
    static const std::vector<std::string>& connectionAvailabilityInPrinterLineImageNames();
    static const std::vector<std::string>& connectionAvailabilityOutPrinterLineImageNames();
    static const std::vector<std::string>& connectionAvailabilityTableLineImageNames();
    static const std::vector<std::string>& routerAvailabilityImageName();
    // The name in the table `key` (one of the names above) at `index`;
    // nothing past the table's end or for an empty entry.
    [[nodiscard]] static std::optional<std::string> imageForKey(const std::string& key, int index);

    void updateWithNetworkSchemaDataProvider(const MPNetworkSchemeDataProvider& provider);

    void loadView() override;
    void viewDidLayoutSubviews() override;

    // The views, for tests and the window walk.
    std::shared_ptr<platform::Label> SSIDLabel;
    std::shared_ptr<platform::ImageView> routerConnection;
    std::shared_ptr<platform::ImageView> networkIndicator, networkIndicatorBorder, networkInPrinter, networkOutPrinter, networkTableLine;
    std::shared_ptr<platform::ImageView> wirelessDirectIndicator, wirelessDirectIndicatorBorder, wirelessDirectInPrinter,
        wirelessDirectOutPrinter, wirelessDirectTableLine;
    // The image name each state view shows now (empty: none).
    [[nodiscard]] std::string imageNameOf(const std::shared_ptr<platform::ImageView>& view) const;

private:
    void setImage(const std::shared_ptr<platform::ImageView>& view, const std::string& key, int index);

    std::shared_ptr<platform::ImageView> m_phone, m_router, m_printer, m_directPhone;
    std::vector<std::pair<std::shared_ptr<platform::ImageView>, std::string>> m_shownNames;
};
