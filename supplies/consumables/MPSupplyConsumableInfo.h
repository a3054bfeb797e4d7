#pragma once
// One installed ink or toner cartridge of a printer, as the supplies
// information builds it from the printer's consumables configuration. The
// record keeps the printer's own words (consumable state, measured-quantity
// state, brand, label code) and answers from them alone which condition the
// cartridge is in and what the views show for it: message, state icon and
// colour, the name it is sold under, its colour's icon. Nothing changes a
// record once built.
// A value: made on the main thread, read there by the supplies views.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"

namespace platform {
class Image;
}

// Colour names: the colour vocabulary of the supplies views and, at once,
// the localisation keys of the colours' display names.
namespace MPSupplyColorName {
inline constexpr const char* kTriColor = "cTriColor";
inline constexpr const char* kBlack = "cBlack";
inline constexpr const char* kMatteBlack = "cMatteBlack";
inline constexpr const char* kPhotoBlack = "cPhotoBlack";
inline constexpr const char* kPhoto = "cPhoto";
inline constexpr const char* kCyan = "cCyan";
inline constexpr const char* kLightCyan = "cLightCyan";
inline constexpr const char* kMagenta = "cMagenta";
inline constexpr const char* kLightMagenta = "cLightMagenta";
inline constexpr const char* kYellow = "cYellow";
inline constexpr const char* kLightYellow = "cLightYellow";
inline constexpr const char* kGray = "cGray";
inline constexpr const char* kLightGray = "cLightGray";
inline constexpr const char* kDarkGray = "cDarkGray";
inline constexpr const char* kBlue = "cBlue";
inline constexpr const char* kRed = "cRed";
inline constexpr const char* kGreen = "cGreen";
inline constexpr const char* kOrange = "cOrange";
inline constexpr const char* kViolet = "cViolet";
inline constexpr const char* kWhite = "cWhite";
inline constexpr const char* kGlossEnhancer = "cGlossEnhancer";
} // namespace MPSupplyColorName

class MPSupplyConsumableInfo : public platform::Object {
    PLATFORM_CLASS(MPSupplyConsumableInfo, platform::Object)
public:
    // The first class that holds, in this order, decides what is shown.
    enum class Condition { Error, Warning, Information, Normal, None };

    MPSupplyConsumableInfo() = default;

    const std::optional<std::string>& colorName() const { return m_colorName; }
    void setColorName(std::optional<std::string> value) { m_colorName = std::move(value); }
    const std::optional<std::string>& selectibilityNumber() const { return m_selectibilityNumber; }
    void setSelectibilityNumber(std::optional<std::string> value) { m_selectibilityNumber = std::move(value); }
    const std::optional<std::vector<std::string>>& supportedSelectibilities() const { return m_supportedSelectibilities; }
    void setSupportedSelectibilities(std::optional<std::vector<std::string>> value) { m_supportedSelectibilities = std::move(value); }
    // "ink" or "toner".
    const std::optional<std::string>& type() const { return m_type; }
    void setType(std::optional<std::string> value) { m_type = std::move(value); }
    const std::optional<std::string>& productNumber() const { return m_productNumber; }
    void setProductNumber(std::optional<std::string> value) { m_productNumber = std::move(value); }
    // Per cent, 0 to 100; none when no level could be determined.
    const std::optional<double>& level() const { return m_level; }
    void setLevel(std::optional<double> value) { m_level = value; }
    const std::optional<std::string>& measuredQuantityState() const { return m_measuredQuantityState; }
    void setMeasuredQuantityState(std::optional<std::string> value) { m_measuredQuantityState = std::move(value); }
    const std::optional<std::string>& consumableState() const { return m_consumableState; }
    void setConsumableState(std::optional<std::string> value) { m_consumableState = std::move(value); }
    // "VQ" for the maker's own cartridges, "clone" for copies, else as received.
    const std::optional<std::string>& brand() const { return m_brand; }
    void setBrand(std::optional<std::string> value) { m_brand = std::move(value); }
    // As the printer sent it, case kept ("CMY", "K").
    const std::optional<std::string>& labelCode() const { return m_labelCode; }
    void setLabelCode(std::optional<std::string> value) { m_labelCode = std::move(value); }

    // Condition tests; every comparison is exact and case-sensitive.
    [[nodiscard]] bool isMissing() const;
    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] bool isLowLevel() const;
    [[nodiscard]] bool isOK() const;
    [[nodiscard]] bool isRWCartridgeEmpty() const;
    [[nodiscard]] bool isOutOfInk() const;
    [[nodiscard]] bool isCounterfeit() const;
    [[nodiscard]] bool isIncompatibleConsumable() const;
    [[nodiscard]] bool isInWrongSlot() const;
    [[nodiscard]] bool isUnsupported() const;
    [[nodiscard]] bool isFailed() const;
    [[nodiscard]] bool isExpired() const;
    [[nodiscard]] bool isNearExpired() const;
    [[nodiscard]] bool isUsed() const;
    [[nodiscard]] bool isNonVQ() const;
    [[nodiscard]] bool isUnknownLevel() const;
    [[nodiscard]] bool isIssuedState() const;

    [[nodiscard]] bool isErrorState() const;
    [[nodiscard]] bool isWarningState() const;
    [[nodiscard]] bool isInfoState() const;
    [[nodiscard]] bool isOkState() const;
    [[nodiscard]] Condition condition() const;

    // "Icon_Error.png", "Icon_Warning.png", "Icon_Info.png" or none.
    [[nodiscard]] std::optional<std::string> supplyStateIconName() const;
    [[nodiscard]] std::shared_ptr<platform::Image> supplyStateIcon() const;
    [[nodiscard]] std::optional<platform::Color> supplyStateColor() const;
    // The key of the first message that holds; none when none does.
    [[nodiscard]] std::optional<std::string> supplyStateMessageKey() const;
    [[nodiscard]] std::optional<std::string> supplyStateMessage() const;
    // The selectability number when it has text, else the product number.
    [[nodiscard]] std::optional<std::string> numberNameComponent() const;
    // "VQ <number>" for the maker's brand, the number alone otherwise; none
    // without a number.
    [[nodiscard]] std::optional<std::string> supplyName() const;
    [[nodiscard]] std::optional<std::string> briefCartridgeMessage() const;

    // Orders by colour: cyan, magenta, yellow, tri-colour, black, photo
    // black, then every other colour by name (a record without a colour
    // last). -1, 0 or +1; a strict weak ordering, so it may drive a sort.
    [[nodiscard]] int compareSupplies(const MPSupplyConsumableInfo& other) const;

    // The colour's icon name, or none for a colour without one.
    [[nodiscard]] static std::optional<std::string> inkLevelIconNameForColorName(const std::optional<std::string>& colorName);
    [[nodiscard]] static std::shared_ptr<platform::Image> inkLevelIconForColorName(const std::optional<std::string>& colorName);
    // The colour name of a printer's label code, looked up lower-cased;
    // none for a code the table does not hold.
    [[nodiscard]] static std::optional<std::string> colorNameFromColorLabelCode(const std::optional<std::string>& labelCode);

    std::string description() const override;

private:
    std::optional<std::string> m_colorName;
    std::optional<std::string> m_selectibilityNumber;
    std::optional<std::vector<std::string>> m_supportedSelectibilities;
    std::optional<std::string> m_type;
    std::optional<std::string> m_productNumber;
    std::optional<double> m_level;
    std::optional<std::string> m_measuredQuantityState;
    std::optional<std::string> m_consumableState;
    std::optional<std::string> m_brand;
    std::optional<std::string> m_labelCode;
};
