#pragma once
// Device information rows: one table row bound to one attribute of a
// device's information holder. The row asks the holder for the attribute,
// fills its cell's detail text when the value arrives, tells its owner to
// redraw and, for attributes the user may change, names the picker screen
// it opens. `MPBasicDeviceInfoHolder` reads the basic information holder,
// `MPSelectiveDeviceInfoHolder` adds the language and region picker,
// `MPWendraDeviceInfoHolder` shows the e-mail printing address.
// Rows live on the main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cloudprint/MPWendraDeviceInfo.h"
#include "devices/MPBasicDeviceInfo.h"
#include "devices/MPDevice.h"
#include "devices/screens/MPSupportedElementsPicking.h"
#include "platform/foundation/Object.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/graphics/Image.h"
#include "ui/shell/MPURLHandler.h"

class MPDeviceInfoHolder;

// Optional.
class MPDeviceInfoHolderDelegate {
public:
    virtual ~MPDeviceInfoHolderDelegate() = default;
    virtual void deviceInfoHolderDidUpdate(MPDeviceInfoHolder& row) { }
};

class MPDeviceInfoHolder : public platform::Object, public MPInfoDelegate, public MPURLHandler {
    PLATFORM_CLASS(MPDeviceInfoHolder, platform::Object)
public:
    using ImageRef = std::shared_ptr<platform::Image>;

    MPDeviceInfoHolder() = default;
    MPDeviceInfoHolder(std::string title, std::string attribute, std::optional<std::string> contentViewControllerClass = std::nullopt);

    const std::string& attribute() const { return m_attribute; }
    // A localisation key.
    [[nodiscard]] virtual std::string title() const { return m_title; }
    // The home toolbar's tile: its pictures, identifier and analytics name.
    [[nodiscard]] virtual ImageRef icon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef highlightedIcon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef disabledIcon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef footerImage() const { return nullptr; }
    [[nodiscard]] virtual std::optional<std::string> identifier() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> GANName() const { return std::nullopt; }
    // A unique identifier made on first use.
    const std::string& tableViewCellIdentifier();
    const std::optional<std::string>& contentViewControllerClass() const { return m_contentViewControllerClass; }
    // Made on first use from the class name; null without one (or for a class not known).
    virtual std::shared_ptr<platform::ViewController> contentViewController();
    std::shared_ptr<MPDeviceInfoHolderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPDeviceInfoHolderDelegate> delegate) { m_delegate = std::move(delegate); }
    // 1: pushed on the root navigation; otherwise presented modally.
    [[nodiscard]] virtual long presentationStyle() const { return m_presentationStyle; }
    void setPresentationStyle(long style) { m_presentationStyle = style; }
    // As a URL handler the row handles nothing.
    [[nodiscard]] bool canHandleURL(const platform::URL&) override { return false; }
    bool handleURL(const platform::URL&) override { return false; }

    virtual void updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info) { }
    virtual void updateTableViewCell(platform::TableViewCell& cell) { }
    // The cell of the index path: made once and kept.
    platform::TableViewCellRef cellForTableView(platform::TableView& table, const platform::IndexPath& path);
    virtual platform::TableViewCellSelectionStyle cellSelectionStyle();
    virtual platform::TableViewCellAccessoryType cellAccessoryType();
    virtual bool shouldNotifyDelegateWithAttributeName(const std::optional<std::string>& name);

    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;

protected:
    void notifyDidUpdate();
    std::shared_ptr<platform::ViewController> m_contentViewController;

private:
    std::string m_attribute;
    std::string m_title;
    std::string m_tableViewCellIdentifier;
    std::optional<std::string> m_contentViewControllerClass;
    std::map<std::pair<int, int>, platform::TableViewCellRef> m_cellsByIndexPath;
    std::weak_ptr<MPDeviceInfoHolderDelegate> m_delegate;
    long m_presentationStyle { 0 };
};

class MPBasicDeviceInfoHolder : public MPDeviceInfoHolder, public MPDeviceDelegate {
    PLATFORM_CLASS(MPBasicDeviceInfoHolder, MPDeviceInfoHolder)
public:
    using MPDeviceInfoHolder::MPDeviceInfoHolder;
    MPBasicDeviceInfoHolder() = default;
    ~MPBasicDeviceInfoHolder() override;

    bool deviceIsAvailable() const { return m_deviceIsAvailable; }
    const std::shared_ptr<MPBasicDeviceInfo>& basicDeviceInfo() const { return m_basicDeviceInfo; }
    void setBasicDeviceInfo(const std::shared_ptr<MPBasicDeviceInfo>& info);

    void updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info) override;
    void updateTableViewCell(platform::TableViewCell& cell) override;
    void deviceStateDidChange(MPDevice& device) override;

private:
    bool m_deviceIsAvailable { false };
    std::shared_ptr<MPBasicDeviceInfo> m_basicDeviceInfo;
};

class MPSelectiveDeviceInfoHolder : public MPBasicDeviceInfoHolder {
    PLATFORM_CLASS(MPSelectiveDeviceInfoHolder, MPBasicDeviceInfoHolder)
public:
    using MPBasicDeviceInfoHolder::MPBasicDeviceInfoHolder;
    MPSelectiveDeviceInfoHolder() = default;

    // "supportedLanguages" for "language", "countriesAndRegions" for "region".
    std::optional<std::string> capabilityAttributeName() const;
    bool isSelective() const;

    platform::TableViewCellSelectionStyle cellSelectionStyle() override;
    platform::TableViewCellAccessoryType cellAccessoryType() override;
    void updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info) override;
    // Null unless the row is selective and opens "MPSupportedElementsViewController"
    // (a class that must adopt MPSupportedElementsPicking); the picker is set
    // up for the row's attribute and given the basic holder.
    std::shared_ptr<platform::ViewController> contentViewController() override;
    void updateTableViewCell(platform::TableViewCell& cell) override;
    bool shouldNotifyDelegateWithAttributeName(const std::optional<std::string>& name) override;
    // The picker once made.
    MPSupportedElementsPicking* supportedElementsController() const;

private:
    std::shared_ptr<platform::ViewController> m_supportedElementsController;
};

// The printer's e-mail printing address, or "Off" while e-mail printing is
// not activated.
class MPWendraDeviceInfoHolder : public MPDeviceInfoHolder {
    PLATFORM_CLASS(MPWendraDeviceInfoHolder, MPDeviceInfoHolder)
public:
    using MPDeviceInfoHolder::MPDeviceInfoHolder;
    MPWendraDeviceInfoHolder() = default;
    ~MPWendraDeviceInfoHolder() override;

    const std::shared_ptr<MPWendraDeviceInfo>& WendraInfo() const { return m_WendraInfo; }
    void setWendraInfo(const std::shared_ptr<MPWendraDeviceInfo>& info);

    void updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info) override;
    void updateTableViewCell(platform::TableViewCell& cell) override;

private:
    std::shared_ptr<MPWendraDeviceInfo> m_WendraInfo;
};
