#include "app/home/MPDeviceInfoHolder.h"

#include <map>

#include "platform/graphics/Image.h"

namespace device_info_holder_detail {

std::map<MPDeviceInfoHolderKind, MPDeviceInfoHolderRegistry::Maker>& makers()
{
    static std::map<MPDeviceInfoHolderKind, MPDeviceInfoHolderRegistry::Maker> registered;
    return registered;
}

// Stands in for a kind whose subsystem is not linked: the kind's title,
// tile pictures and analytics name, and no screen.
class PlainHolder final : public MPDeviceInfoHolder {
public:
    PlainHolder(std::string title, std::string iconStem, std::string footerName, std::string analyticsName)
        : MPDeviceInfoHolder(std::move(title), "")
        , m_iconStem(std::move(iconStem))
        , m_footerName(std::move(footerName))
        , m_analyticsName(std::move(analyticsName))
    {
    }
    ImageRef icon() const override { return platform::Image::named(m_iconStem + "-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named(m_iconStem + "-pressed"); }
    ImageRef disabledIcon() const override { return platform::Image::named(m_iconStem + "-disabled"); }
    ImageRef footerImage() const override { return platform::Image::named(m_footerName); }
    std::optional<std::string> GANName() const override { return m_analyticsName; }

private:
    std::string m_iconStem;
    std::string m_footerName;
    std::string m_analyticsName;
};

} // namespace device_info_holder_detail

void MPDeviceInfoHolderRegistry::registerMaker(MPDeviceInfoHolderKind kind, Maker maker)
{
    device_info_holder_detail::makers()[kind] = std::move(maker);
}

std::shared_ptr<MPDeviceInfoHolder> MPDeviceInfoHolderRegistry::makeHolder(MPDeviceInfoHolderKind kind)
{
    auto& makers = device_info_holder_detail::makers();
    if (auto found = makers.find(kind); found != makers.end() && found->second) {
        if (auto holder = found->second())
            return holder;
    }
    if (kind == MPDeviceInfoHolderKind::Consumables)
        return std::make_shared<device_info_holder_detail::PlainHolder>("cSupplies", "icon-suppliers-info", "home-button-color-bar-purple",
            "Supplies Info");
    return std::make_shared<device_info_holder_detail::PlainHolder>("cPrinterSettings", "icon-printer-settings", "home-button-color-bar-blue",
        "Printer Settings");
}
