#pragma once
// One row of the network list: the network's name, its signal-strength
// icon and a bubble that is red for a protected network and green for an
// open one. Main thread only.

#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

class MPNetworkListTableViewCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPNetworkListTableViewCell, platform::TableViewCell)
public:
    static constexpr const char* kReuseIdentifier = "NetworkListTableViewCellIdentifier";

    explicit MPNetworkListTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    // Fonts, colours, backgrounds and the accessory view with the two icons.
    void setupCell();

    bool networkProtected() const { return m_networkProtected; }
    void setNetworkProtected(bool isProtected);
    std::shared_ptr<platform::Image> signalStrengthIcon() const { return signalStrengthImageView->image(); }
    void setSignalStrengthIcon(std::shared_ptr<platform::Image> icon) { signalStrengthImageView->setImage(std::move(icon)); }

    std::shared_ptr<platform::ImageView> signalStrengthImageView;
    std::shared_ptr<platform::ImageView> encryptionImageView;

private:
    bool m_networkProtected { false };
};
