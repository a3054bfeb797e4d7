/*
 * Makes the holder for a toolbar tile. Subsystems put a maker for their kind into one shared map,
 * and makeHolder asks that maker first. If it yields nothing, a plain holder is built from fixed
 * picture names, a title key and an analytics name, so the caller gets a holder either way.
 */
#include "app/home/MPDeviceInfoHolder.h"

#include <map>

#include "platform/graphics/Image.h"

namespace device_info_holder_detail {

std::map<MPDeviceInfoHolderKind, MPDeviceInfoHolderRegistry::Maker>& makers()
{
    // Built on the first call, so a maker registered during static initialisation finds a ready
    // map whatever order the source files are initialised in.
    static std::map<MPDeviceInfoHolderKind, MPDeviceInfoHolderRegistry::Maker> registered;
    return registered;
}

// The pictures of a tile: its icon in each state and its coloured footer.
struct TilePictures {
    const char* normal;
    const char* pressed;
    const char* disabled;
    const char* footer;
};

// Stands in for a kind whose subsystem is not linked: the kind's title,
// tile pictures and analytics name, and no screen.
class PlainHolder final : public MPDeviceInfoHolder {
public:
    PlainHolder(std::string title, TilePictures pictures, std::string analyticsName)
        : MPDeviceInfoHolder(std::move(title), "")
        , m_pictures(pictures)
        , m_analyticsName(std::move(analyticsName))
    {
    }
    ImageRef icon() const override { return platform::Image::named(m_pictures.normal); }
    ImageRef highlightedIcon() const override { return platform::Image::named(m_pictures.pressed); }
    ImageRef disabledIcon() const override { return platform::Image::named(m_pictures.disabled); }
    ImageRef footerImage() const override { return platform::Image::named(m_pictures.footer); }
    std::optional<std::string> GANName() const override { return m_analyticsName; }

private:
    TilePictures m_pictures;
    std::string m_analyticsName;
};

} // namespace device_info_holder_detail

void MPDeviceInfoHolderRegistry::registerMaker(MPDeviceInfoHolderKind kind, Maker maker)
{
    // Registering a kind again replaces its earlier maker.
    device_info_holder_detail::makers()[kind] = std::move(maker);
}

std::shared_ptr<MPDeviceInfoHolder> MPDeviceInfoHolderRegistry::makeHolder(MPDeviceInfoHolderKind kind)
{
    auto& makers = device_info_holder_detail::makers();
    // An empty maker is passed over like a missing one, since calling an empty std::function
    // throws.
    if (auto found = makers.find(kind); found != makers.end() && found->second) {
        // A maker may return null; the plain holder is then used instead.
        if (auto holder = found->second())
            return holder;
    }
    if (kind == MPDeviceInfoHolderKind::Consumables)
        return std::make_shared<device_info_holder_detail::PlainHolder>("cSupplies",
            device_info_holder_detail::TilePictures { "icon-suppliers-info-normal", "icon-suppliers-info-pressed",
                "icon-suppliers-info-disabled", "home-button-color-bar-purple" },
            "Supplies Info");
    // Reached by every kind other than Consumables, so a new kind would get the printer settings
    // look until it has a branch of its own.
    return std::make_shared<device_info_holder_detail::PlainHolder>("cPrinterSettings",
        device_info_holder_detail::TilePictures { "icon-printer-settings-normal", "icon-printer-settings-pressed",
            "icon-printer-settings-disabled", "home-button-color-bar-blue" },
        "Printer Settings");
}
