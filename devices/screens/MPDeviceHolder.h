#pragma once
// The row model of one device in the printer lists: it owns the device's
// status information, decides when the row must be redrawn, makes and
// fills the row's cell and answers whether the device matches a search
// text. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDevice.h"
#include "devices/MPDeviceStatusInfo.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

class MPDeviceHolder;

// Optional.
class MPDeviceHolderDelegate {
public:
    virtual ~MPDeviceHolderDelegate() = default;
    virtual void deviceHolderDidUpdate(MPDeviceHolder& holder) { }
};

inline constexpr const char* kMPDeviceHolderCellIdentifier = "MPDeviceHolderCell";

class MPDeviceHolder : public platform::Object, public MPDeviceDelegate, public MPInfoDelegate {
    PLATFORM_CLASS(MPDeviceHolder, platform::Object)
public:
    // Null without a device.
    static std::shared_ptr<MPDeviceHolder> deviceHolderForDevice(const std::shared_ptr<MPDevice>& device);
    MPDeviceHolder() = default;
    ~MPDeviceHolder() override;

    std::shared_ptr<MPDevice> device() const;
    const std::shared_ptr<MPDeviceStatusInfo>& deviceStatus() const { return m_deviceStatus; }
    std::shared_ptr<MPDeviceHolderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPDeviceHolderDelegate>& delegate) { m_delegate = delegate; }
    bool savedDeviceAvailableFlag() const { return m_savedDeviceAvailableFlag; }
    const std::optional<std::string>& savedEmail() const { return m_savedEmail; }
    const std::string& tableViewCellIdentifier() const { return m_tableViewCellIdentifier; }

    // The same object, or a holder of the same class holding the very same device.
    bool isEqual(const MPDeviceHolder& other) const;

    virtual double heightForTableViewCell(platform::TableView& tableView) const;
    virtual platform::TableViewCellRef tableViewCellWithIdentifier(const std::string& identifier);
    virtual void fillTableViewCell(platform::TableViewCell& cell);

    bool shouldUpdate() const;
    // Ignores letter case: an address (host or numeric text), the name or
    // the model name containing the text.
    bool deviceInfoContainsString(const std::string& text) const;
    // The texts a search looks in, taken on the main thread so that the
    // matching may run elsewhere: address texts, name, model name.
    std::vector<std::string> searchableTexts() const;
    // Whether one of the texts contains `text`, ignoring letter case. Pure.
    static bool textsContainString(const std::vector<std::string>& texts, const std::string& text);

    void deviceStateDidChange(MPDevice& device) override;
    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;

protected:
    // Creation's second step, once the holder is shared: status information,
    // delegates, the first status request, the cell identifier.
    void initWithDevice(const std::shared_ptr<MPDevice>& device);
    void setTableViewCellIdentifier(std::string identifier) { m_tableViewCellIdentifier = std::move(identifier); }
    platform::ThreadAffinity m_threadAffinity;

private:
    static std::optional<std::string> printEmail(const MPDevice& device);

    std::shared_ptr<MPDeviceStatusInfo> m_deviceStatus;
    std::weak_ptr<MPDeviceHolderDelegate> m_delegate;
    bool m_savedDeviceAvailableFlag { false };
    std::optional<std::string> m_savedEmail;
    std::string m_tableViewCellIdentifier { kMPDeviceHolderCellIdentifier };
};

// The printer name or model name for display: the text looked up as a
// localisation key of the main bundle, falling back to itself.
[[nodiscard]] std::string MPDeviceDisplayText(const std::optional<std::string>& key);
