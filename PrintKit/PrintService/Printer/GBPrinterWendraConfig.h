#pragma once
// The e-mail printing facts of one printer: whether any of its print
// services can do e-mail printing, whether it already has a cloud print
// service (type 2), its printer e-mail address and whether it has the
// beacon feature. The printer makes its configuration on first use, keeps
// it in its archive under "WendraConfig", asks it to save its own state
// whenever the printer's saved state changes, and publishes its address as
// the state key "WendraConfig.email". The saved state keeps the address
// known while no cloud print service of the printer is present.
//
// The saved state holds "email" (left out when there was none: the
// archive's property lists have no null) and
// "shouldCheckCapabilityForBeaconing".
//
// Lives on the main thread, with its printer.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "platform/foundation/Coding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class GBPrinter;

class GBPrinterWendraConfig : public platform::Object {
    PLATFORM_CLASS(GBPrinterWendraConfig, platform::Object)
public:
    // True from creation; nothing changes it.
    bool shouldCheckCapabilityForBeaconing() const { return m_shouldCheckCapabilityForBeaconing; }

    [[nodiscard]] virtual bool isWendraCapable() const = 0;
    [[nodiscard]] virtual bool isWendraEnabled() const = 0;
    [[nodiscard]] virtual bool isBeaconFeatureSupported() const = 0;
    [[nodiscard]] virtual std::optional<std::string> email() const = 0;

private:
    bool m_shouldCheckCapabilityForBeaconing { true };
};

class GBPrinterWendraConfigImplementation : public GBPrinterWendraConfig, public platform::Coding {
    PLATFORM_CLASS(GBPrinterWendraConfigImplementation, GBPrinterWendraConfig)
public:
    GBPrinterWendraConfigImplementation() = default;

    std::shared_ptr<GBPrinter> printer() const { return m_printer.lock(); }
    // Also looks the printer's model up by its human-readable name.
    void setPrinter(const std::shared_ptr<GBPrinter>& printer);
    const std::shared_ptr<GBModelInfoImpl>& modelInfo() const { return m_modelInfo; }
    // Looks the model up again when the printer's human-readable name is
    // not the one last looked up (a printer made before its service
    // resolved has no name yet).
    void refreshModelInfo();
    const platform::Value& savedState() const { return m_savedState; }

    // Some print service of the printer reports WendraCapable.
    bool isWendraCapable() const override;
    // Some print service of the printer is a cloud print service.
    bool isWendraEnabled() const override;
    // Capability (once a state was saved), the laser line and the model
    // table's "BeaconFeatureUnsupported", in that order.
    bool isBeaconFeatureSupported() const override;
    // The last service (in the printer's order) that has one, else the saved one.
    std::optional<std::string> email() const override;
    bool isRowliteDevice() const;

    void saveState();
    // The saved value; null when none was saved.
    platform::Value savedStateForKey(const std::string& key) const;

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

private:
    std::weak_ptr<GBPrinter> m_printer;
    std::shared_ptr<GBModelInfoImpl> m_modelInfo;
    std::optional<std::string> m_modelInfoName;
    platform::Value m_savedState;
};
