#pragma once
// The maker's other apps as the resource hub and the set-up's get-app step
// offer them: title, icon, the address that opens the app, and where the
// store has it. Plain values; any thread.

#include <optional>
#include <string>

class MPMoreResourcesAppItem {
public:
    virtual ~MPMoreResourcesAppItem() = default;
    [[nodiscard]] virtual std::optional<std::string> title() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> icon() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> appScheme() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> appStoreURL() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> appStoreId() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> GANCategory() const { return std::nullopt; }
};

// The unified-print app: the hub's first row.
class MPConfluxAppItem : public MPMoreResourcesAppItem {
public:
    std::optional<std::string> title() const override { return "VQ Wendra"; }
    std::optional<std::string> icon() const override { return "icon-list-wendra"; }
    std::optional<std::string> appScheme() const override;
    std::optional<std::string> appStoreURL() const override;
    std::optional<std::string> appStoreId() const override;
    std::optional<std::string> GANCategory() const override { return "Wendra button pressed"; }
};

// The supplies app, opened on the current printer's supplies.
class MPMerrowAppItem : public MPMoreResourcesAppItem {
public:
    std::optional<std::string> title() const override { return "Merrow"; }
    std::optional<std::string> icon() const override { return "icon-list-merrow"; }
    // "<scheme>://view_printer_supplies?printer_bonjour_service_ID=<name>".
    std::optional<std::string> appScheme() const override;
    std::optional<std::string> appStoreURL() const override;
    std::optional<std::string> appStoreId() const override;
    std::optional<std::string> GANCategory() const override { return "Merrow button pressed"; }
};

// The receipt-scanning app of the set-up's get-app step.
class MPNeatAppItem : public MPMoreResourcesAppItem {
public:
    std::optional<std::string> title() const override { return "Neat"; }
    std::optional<std::string> appStoreId() const override;
};

// The printable-content app.
class MPPastelleAppItem : public MPMoreResourcesAppItem {
public:
    std::optional<std::string> title() const override { return "VQ Pastelle"; }
    std::optional<std::string> icon() const override { return "icon-list-vq-pastelle"; }
    std::optional<std::string> appStoreId() const override;
    std::optional<std::string> GANCategory() const override { return "VQ Pastelle button pressed"; }
};
