#include "tools/MPPrinterConnectionsViewController.h"

#include "devices/MPDevicesManager.h"
#include "devices/MPNetworkInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"

namespace printer_connections_detail {

std::string localized(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

std::string adapterTitle(std::uint32_t type)
{
    switch (type) {
    case MPNetworkTypeWired: return localized("cWiredNetwork");
    case MPNetworkTypeWireless: return localized("cWirelessNetwork");
    case MPNetworkTypeWirelessDirect: return localized("cVQWirelessDirect");
    default: return {};
    }
}

// "<adapter>: <Connected | Not connected>[, <network>][, <address>]".
std::string describe(const MPNetworkInfo& info)
{
    std::string text = adapterTitle(info.networkType()) + ": " + localized(info.isConnected() ? "cConnected" : "cNotConnected");
    if (info.name() && !info.name()->empty())
        text += ", " + *info.name();
    if (info.IPAddress() && !info.IPAddress()->empty())
        text += ", " + *info.IPAddress();
    return text;
}

} // namespace printer_connections_detail

MPPrinterConnectionsViewController::~MPPrinterConnectionsViewController()
{
    if (m_networkInfo) {
        m_networkInfo->cancelRetrievingAllAttributes();
        m_networkInfo->removeDelegate(this);
    }
}

void MPPrinterConnectionsViewController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color::whiteColor());
    setView(root);
}

void MPPrinterConnectionsViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    setTitle(printer_connections_detail::localized("cPrinterConnection"));
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    m_networkInfo = device ? MPDeviceNetworkInfo::deviceNetworkInfoForDevice(device) : nullptr;
    if (!m_networkInfo) {
        showRows({ printer_connections_detail::localized("cNotApplicable") });
        return;
    }
    showRows({ printer_connections_detail::localized("cRetrievingEllipsis") });
    m_networkInfo->addDelegate(std::static_pointer_cast<MPPrinterConnectionsViewController>(shared_from_this()));
    m_networkInfo->scheduleRetrievingAllAttributes();
}

void MPPrinterConnectionsViewController::infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value,
    const std::optional<std::string>& name)
{
    if (&info != m_networkInfo.get() || value.isNull() || name != MPDeviceNetworkInfo::kNetworkInfoListAttributeName)
        return;
    showNetworkInfoList();
}

void MPPrinterConnectionsViewController::showNetworkInfoList()
{
    std::vector<std::string> texts;
    for (const auto& record : m_networkInfo->networkInfoList()) {
        if (record && !printer_connections_detail::adapterTitle(record->networkType()).empty())
            texts.push_back(printer_connections_detail::describe(*record));
    }
    if (texts.empty())
        texts.push_back(printer_connections_detail::localized("cNotApplicable"));
    showRows(texts);
}

void MPPrinterConnectionsViewController::showRows(const std::vector<std::string>& texts)
{
    for (const auto& row : m_rows)
        row->removeFromSuperview();
    m_rows.clear();
    const double width = view()->bounds().size.width;
    double y = 16;
    for (const auto& text : texts) {
        auto label = platform::makeView<platform::Label>(platform::Rect { 16, y, width - 32, 24 });
        label->setFont(platform::Font::systemFont(m_fontSize));
        label->setText(text);
        view()->addSubview(label);
        m_rows.push_back(label);
        y += 32;
    }
}
