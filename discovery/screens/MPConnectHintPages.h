#pragma once
// The four hint pages of the connect checklists, built in code: how to
// check the printer's Wi-Fi or Ethernet connection, how to put the mobile
// device and the printer on the same network, how to turn on the
// printer's wireless direct, and how to join its network from the device's
// settings. Each adds its parts to the hint's content view in order, lays
// them out once and fits the content height to them; on a tablet the page
// is a popover's content of its preferred size. Lives on the main thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/MPBaseHintViewController.h"

namespace connect_hints {
// A text whose markers each stand for one bold word: every occurrence of a
// marker is replaced by its word, and the word's range remembered.
struct BoldText {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> boldRanges; // byte offset, length
};
[[nodiscard]] BoldText replaceBoldMarkers(std::string text, const std::vector<std::pair<std::string, std::string>>& markersAndWords);
// Halves away from zero.
[[nodiscard]] double roundHalfAway(double value);
} // namespace connect_hints

class MPConnectHintPage : public MPBaseHintViewController {
    PLATFORM_CLASS(MPConnectHintPage, MPBaseHintViewController)
public:
    void viewDidLoad() override;
    // Places the parts; answers the bottom of the last one.
    virtual double layoutParts(double width) = 0;
    // The parts in the order they join the content view.
    [[nodiscard]] virtual std::vector<platform::ViewRef> parts() = 0;

protected:
    [[nodiscard]] static platform::Font titleFont();
    [[nodiscard]] static platform::Font messageFont();
    [[nodiscard]] static std::shared_ptr<platform::ImageView> imageViewNamed(const char* name);
    [[nodiscard]] static std::shared_ptr<platform::Label> boldWordsLabel(const connect_hints::BoldText& text);
    // Sizes the label to the width and an unlimited height, at (x, y); answers its bottom.
    static double placeLabel(platform::Label& label, double x, double y, double width);
    // One row of a two-column page: the icon centred in the left column
    // against the title and message; answers the message's bottom.
    static double placeRow(double X, double T, double top, platform::ImageView& icon, platform::Label& title, platform::Label& message);
};

class MPConnectPrinterToNetworkViewController : public MPConnectHintPage {
    PLATFORM_CLASS(MPConnectPrinterToNetworkViewController, MPConnectHintPage)
public:
    double frameWidth() override;
    std::vector<platform::ViewRef> parts() override;
    double layoutParts(double width) override;
    std::shared_ptr<platform::Label> wifiLabel();
    std::shared_ptr<platform::Label> wifiConnectionTitle();
    std::shared_ptr<platform::Label> wifiConnectionMessage();
    std::shared_ptr<platform::Label> ethernetConnectionTitle();
    std::shared_ptr<platform::Label> ethernetConnectionMessage();
    std::shared_ptr<platform::ImageView> wifiImageView();
    std::shared_ptr<platform::ImageView> wifiConnectionImageView();
    std::shared_ptr<platform::ImageView> ethernetConnectionImageView();

private:
    std::shared_ptr<platform::Label> m_wifiLabel, m_wifiConnectionTitle, m_wifiConnectionMessage, m_ethernetConnectionTitle,
        m_ethernetConnectionMessage;
    std::shared_ptr<platform::ImageView> m_wifiImageView, m_wifiConnectionImageView, m_ethernetConnectionImageView;
};

class MPConnectiPadToNetworkViewController : public MPConnectHintPage {
    PLATFORM_CLASS(MPConnectiPadToNetworkViewController, MPConnectHintPage)
public:
    std::vector<platform::ViewRef> parts() override;
    double layoutParts(double width) override;
    std::shared_ptr<platform::ImageView> wifiImageView();
    std::shared_ptr<platform::Label> wifiLabel();
    std::shared_ptr<platform::ImageView> printerConnectionImageView();
    std::shared_ptr<platform::Label> printerConnectionTitle();
    std::shared_ptr<platform::Label> printerConnectionMessage();
    std::shared_ptr<platform::ImageView> mobileConnectionImageView();
    std::shared_ptr<platform::Label> mobileConnectionTitle();
    std::shared_ptr<platform::Label> mobileConnectionMessage();

private:
    std::shared_ptr<platform::ImageView> m_wifiImageView, m_printerConnectionImageView, m_mobileConnectionImageView;
    std::shared_ptr<platform::Label> m_wifiLabel, m_printerConnectionTitle, m_printerConnectionMessage, m_mobileConnectionTitle,
        m_mobileConnectionMessage;
};

class MPEnableWirelessDirectViewController : public MPConnectHintPage {
    PLATFORM_CLASS(MPEnableWirelessDirectViewController, MPConnectHintPage)
public:
    double frameWidth() override;
    std::vector<platform::ViewRef> parts() override;
    double layoutParts(double width) override;
    std::shared_ptr<platform::ImageView> wirelessImageView();
    std::shared_ptr<platform::Label> wirelessIconLabel();
    std::shared_ptr<platform::Label> printersWithDisplaysTitle();
    std::shared_ptr<platform::Label> printersWithDisplaysMessage();
    std::shared_ptr<platform::Label> printersWithoutDisplaysTitle();
    std::shared_ptr<platform::Label> printersWithoutDisplaysMessage();
    std::shared_ptr<platform::Label> olderPrintersTitle();
    std::shared_ptr<platform::Label> olderPrintersMessage();

private:
    std::shared_ptr<platform::ImageView> m_wirelessImageView;
    std::shared_ptr<platform::Label> m_wirelessIconLabel, m_printersWithDisplaysTitle, m_printersWithDisplaysMessage,
        m_printersWithoutDisplaysTitle, m_printersWithoutDisplaysMessage, m_olderPrintersTitle, m_olderPrintersMessage;
};

class MPConnectToWirelessDirectPrinterViewController : public MPConnectHintPage {
    PLATFORM_CLASS(MPConnectToWirelessDirectPrinterViewController, MPConnectHintPage)
public:
    std::vector<platform::ViewRef> parts() override;
    double layoutParts(double width) override;
    std::shared_ptr<platform::Label> connectingTitle();
    std::shared_ptr<platform::Label> connectingMessage();
    std::shared_ptr<platform::Label> step1Label();
    std::shared_ptr<platform::ImageView> step1ImageView();
    std::shared_ptr<platform::Label> step2Label();
    std::shared_ptr<platform::ImageView> step2ImageView();

private:
    std::shared_ptr<platform::Label> m_connectingTitle, m_connectingMessage, m_step1Label, m_step2Label;
    std::shared_ptr<platform::ImageView> m_step1ImageView, m_step2ImageView;
};
