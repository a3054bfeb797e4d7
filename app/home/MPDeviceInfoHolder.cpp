#include "app/home/MPDeviceInfoHolder.h"

#include <map>

namespace device_info_holder_detail {

std::map<MPDeviceInfoHolderKind, MPDeviceInfoHolderRegistry::Maker>& makers()
{
    static std::map<MPDeviceInfoHolderKind, MPDeviceInfoHolderRegistry::Maker> registered;
    return registered;
}

// Stands in for a kind whose subsystem is not linked: title and analytics name only.
class PlainHolder final : public MPDeviceInfoHolder {
public:
    PlainHolder(std::string title, std::string analyticsName) : MPDeviceInfoHolder(std::move(title), ""), m_analyticsName(std::move(analyticsName)) { }
    std::optional<std::string> GANName() const override { return m_analyticsName; }

private:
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
        return std::make_shared<device_info_holder_detail::PlainHolder>("cSupplies", "Supplies Info");
    return std::make_shared<device_info_holder_detail::PlainHolder>("cPrinterSettings", "Printer Settings");
}
