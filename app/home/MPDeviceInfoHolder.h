#pragma once
// A device information holder as the home toolbar and the settings list
// use it: a facet of the current printer (supplies, printer settings) with
// its own title, images and screen. The supplies and printer-tools
// subsystems implement it and register a maker per kind
// (MPDeviceInfoHolderRegistry); until one is registered the toolbar shows a
// plain holder of that kind with its title and no screen.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "ui/shell/MPURLHandler.h"

class MPBasicDeviceInfo;
class MPDeviceInfoHolder;

class MPDeviceInfoHolderDelegate {
public:
    virtual ~MPDeviceInfoHolderDelegate() = default;
    virtual void deviceInfoHolderDidUpdate(MPDeviceInfoHolder&) { }
};

class MPDeviceInfoHolder : public platform::Object, public MPURLHandler {
    PLATFORM_CLASS(MPDeviceInfoHolder, platform::Object)
public:
    using ImageRef = std::shared_ptr<platform::Image>;

    // A localisation key.
    [[nodiscard]] virtual std::string title() const = 0;
    [[nodiscard]] virtual ImageRef icon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef highlightedIcon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef disabledIcon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef footerImage() const { return nullptr; }
    [[nodiscard]] virtual platform::ViewControllerRef contentViewController() { return nullptr; }
    [[nodiscard]] virtual int presentationStyle() const { return 0; }
    [[nodiscard]] virtual std::optional<std::string> identifier() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> GANName() const { return std::nullopt; }
    [[nodiscard]] bool canHandleURL(const platform::URL&) override { return false; }
    bool handleURL(const platform::URL&) override { return false; }
    // Null for no device.
    virtual void updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>&) { }

    [[nodiscard]] std::shared_ptr<MPDeviceInfoHolderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPDeviceInfoHolderDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::weak_ptr<MPDeviceInfoHolderDelegate> m_delegate;
};

// The two kinds the home toolbar shows.
enum class MPDeviceInfoHolderKind { Consumables, GeneralSettings };

class MPDeviceInfoHolderRegistry {
public:
    using Maker = std::function<std::shared_ptr<MPDeviceInfoHolder>()>;
    // Called at load time by the subsystem that owns the kind.
    static void registerMaker(MPDeviceInfoHolderKind kind, Maker maker);
    // The registered kind's holder, else a plain holder with the kind's title and analytics name.
    [[nodiscard]] static std::shared_ptr<MPDeviceInfoHolder> makeHolder(MPDeviceInfoHolderKind kind);
};
