/*
 * Turns the raw words of a cartridge record into what the views show. Small tests compare the
 * state, quantity and brand strings; four class tests group them, and condition() picks the first
 * class that holds, which then selects icon and colour. The message is chosen separately, from an
 * ordered table of the same tests. Static tables translate label codes to colour names and colour
 * names to icons, and a fixed sequence drives the sorting. Results are worked out afresh on each
 * call, with nothing cached.
 */
#include "supplies/consumables/MPSupplyConsumableInfo.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

PLATFORM_DEFINE_CLASS(MPSupplyConsumableInfo);

namespace supply_consumable_info {

namespace color = MPSupplyColorName;

// An absent field matches no value, so a record without any state strings fails each test that
// looks for a particular word.
bool is(const std::optional<std::string>& field, std::string_view value)
{
    return field && *field == value;
}

// The array size must equal the number of rows: a spare row would hold an empty code and a null
// name, and making a string from that null pointer is undefined.
struct LabelCode {
    std::string_view code;
    const char* colorName;
};

// The printer's colour label codes, lower-cased. "e" is the gloss
// enhancer: the clear coat that some photo printers lay over the inks.
constexpr std::array<LabelCode, 22> kLabelCodes { {
    { "cmy", color::kTriColor },
    { "tc", color::kTriColor },
    { "k", color::kBlack },
    { "mk", color::kMatteBlack },
    { "pk", color::kPhotoBlack },
    { "p", color::kPhoto },
    { "c", color::kCyan },
    { "lc", color::kLightCyan },
    { "m", color::kMagenta },
    { "lm", color::kLightMagenta },
    { "y", color::kYellow },
    { "ly", color::kLightYellow },
    { "g", color::kGray },
    { "lg", color::kLightGray },
    { "dg", color::kDarkGray },
    { "b", color::kBlue },
    { "r", color::kRed },
    { "gn", color::kGreen },
    { "o", color::kOrange },
    { "v", color::kViolet },
    { "w", color::kWhite },
    { "e", color::kGlossEnhancer },
} };

struct ColorIcon {
    std::string_view colorName;
    const char* icon;
};

// Several shades share an icon, such as matte black with black and light yellow with yellow. A
// colour without a row, for example blue, gets no icon.
constexpr std::array<ColorIcon, 10> kColorIcons { {
    { color::kTriColor, "icon-ink-tricolor" },
    { color::kBlack, "icon-ink-black" },
    { color::kMatteBlack, "icon-ink-black" },
    { color::kPhotoBlack, "icon-ink-photo-black" },
    { color::kCyan, "icon-ink-cyan" },
    { color::kMagenta, "icon-ink-magenta" },
    { color::kLightMagenta, "icon-ink-magenta" },
    { color::kYellow, "icon-ink-yellow" },
    { color::kLightYellow, "icon-ink-yellow" },
    { color::kGray, "icon-ink-gray" },
} };

// The colours in the order the views list them; others come after.
constexpr std::array<std::string_view, 6> kColorSequence { color::kCyan, color::kMagenta, color::kYellow,
    color::kTriColor, color::kBlack, color::kPhotoBlack };

// Gives the sort rank: cyan 0 up to photo black 5, 6 for a colour outside the sequence, 7 for no
// colour. The last two must stay distinct, because compareSupplies() relies on equal ranks meaning
// that both colours are present.
std::size_t sequencePosition(const std::optional<std::string>& colorName)
{
    if (!colorName)
        return kColorSequence.size() + 1;
    // When nothing matches, std::find returns end(), so the subtraction yields the array's size,
    // 6, without a separate case.
    auto found = std::find(kColorSequence.begin(), kColorSequence.end(), *colorName);
    return std::size_t(found - kColorSequence.begin());
}

} // namespace supply_consumable_info

bool MPSupplyConsumableInfo::isMissing() const
{
    return supply_consumable_info::is(m_consumableState, "missing");
}

// Two fields can report this: the consumable state "empty" or the measured quantity "out". Either
// one is enough, whatever the other says.
bool MPSupplyConsumableInfo::isEmpty() const
{
    return supply_consumable_info::is(m_consumableState, "empty") || supply_consumable_info::is(m_measuredQuantityState, "out");
}

bool MPSupplyConsumableInfo::isLowLevel() const
{
    return supply_consumable_info::is(m_measuredQuantityState, "veryLow")
        || supply_consumable_info::is(m_measuredQuantityState, "outOverrideActive");
}

bool MPSupplyConsumableInfo::isOK() const
{
    return supply_consumable_info::is(m_measuredQuantityState, "ok");
}

bool MPSupplyConsumableInfo::isRWCartridgeEmpty() const
{
    return supply_consumable_info::is(m_measuredQuantityState, "out");
}

// Needs both words at once, so "out" without "reserveMode" does not count here, though it does for
// isEmpty().
bool MPSupplyConsumableInfo::isOutOfInk() const
{
    return supply_consumable_info::is(m_measuredQuantityState, "out") && supply_consumable_info::is(m_consumableState, "reserveMode");
}

bool MPSupplyConsumableInfo::isCounterfeit() const
{
    return supply_consumable_info::is(m_consumableState, "refilledBlack")
        || supply_consumable_info::is(m_consumableState, "refilledColor");
}

bool MPSupplyConsumableInfo::isIncompatibleConsumable() const
{
    return supply_consumable_info::is(m_consumableState, "incompatibleConsumable")
        || supply_consumable_info::is(m_consumableState, "GeniuneVQUnsupported");
}

bool MPSupplyConsumableInfo::isInWrongSlot() const
{
    return supply_consumable_info::is(m_consumableState, "inWrongSlot")
        || supply_consumable_info::is(m_consumableState, "misinstalled");
}

bool MPSupplyConsumableInfo::isUnsupported() const
{
    return supply_consumable_info::is(m_consumableState, "unsupported");
}

bool MPSupplyConsumableInfo::isFailed() const
{
    return supply_consumable_info::is(m_consumableState, "failed");
}

bool MPSupplyConsumableInfo::isExpired() const
{
    return supply_consumable_info::is(m_consumableState, "expired");
}

bool MPSupplyConsumableInfo::isNearExpired() const
{
    return supply_consumable_info::is(m_consumableState, "nearExpired");
}

bool MPSupplyConsumableInfo::isUsed() const
{
    return supply_consumable_info::is(m_consumableState, "used");
}

// The brand alone can decide this: a "clone" counts even when its consumable state says something
// else or is absent.
bool MPSupplyConsumableInfo::isNonVQ() const
{
    return supply_consumable_info::is(m_consumableState, "nonVQ") || supply_consumable_info::is(m_brand, "clone");
}

// Depends only on the number being absent; a level of 0 is a known level.
bool MPSupplyConsumableInfo::isUnknownLevel() const
{
    return !m_level.has_value();
}

// Holds when nothing identifies the cartridge. An absent list and an empty list of supported
// numbers are treated alike, while the two single numbers are tested for presence only.
bool MPSupplyConsumableInfo::isIssuedState() const
{
    bool noSupported = !m_supportedSelectibilities || m_supportedSelectibilities->empty();
    return noSupported && !m_selectibilityNumber && !m_productNumber;
}

bool MPSupplyConsumableInfo::isErrorState() const
{
    return isMissing() || isEmpty() || isOutOfInk() || isIncompatibleConsumable() || isUnsupported() || isFailed()
        || isInWrongSlot();
}

bool MPSupplyConsumableInfo::isWarningState() const
{
    return isLowLevel() || isRWCartridgeEmpty() || isCounterfeit() || isExpired() || isNearExpired();
}

bool MPSupplyConsumableInfo::isInfoState() const
{
    return isIssuedState() || isUnknownLevel();
}

bool MPSupplyConsumableInfo::isOkState() const
{
    return isUsed() || isNonVQ();
}

// The classes can overlap, so the order of these checks is the rule. A "used" cartridge without a
// level satisfies both the information and the normal class and comes out as Information. One with
// quantity "ok", a level and a product number, and no other state, matches no class and gives
// None.
MPSupplyConsumableInfo::Condition MPSupplyConsumableInfo::condition() const
{
    if (isErrorState())
        return Condition::Error;
    if (isWarningState())
        return Condition::Warning;
    if (isInfoState())
        return Condition::Information;
    if (isOkState())
        return Condition::Normal;
    return Condition::None;
}

std::optional<std::string> MPSupplyConsumableInfo::supplyStateIconName() const
{
    switch (condition()) {
    case Condition::Error:
        return "Icon_Error.png";
    case Condition::Warning:
        return "Icon_Warning.png";
    case Condition::Information:
        return "Icon_Info.png";
    // Normal and None both end here, so a used or non-VQ cartridge shows a colour but no state
    // icon.
    default:
        return std::nullopt;
    }
}

std::shared_ptr<platform::Image> MPSupplyConsumableInfo::supplyStateIcon() const
{
    auto name = supplyStateIconName();
    return name ? platform::Image::named(*name) : nullptr;
}

std::optional<platform::Color> MPSupplyConsumableInfo::supplyStateColor() const
{
    switch (condition()) {
    case Condition::Error:
        // The pad gets a lighter red than other devices: green and blue are 0.31 instead of 0.
        if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
            return platform::Color(1.0, 0.31, 0.31, 1.0);
        return platform::Color(1, 0, 0, 1);
    case Condition::Warning:
        return platform::Color(1, 1, 0, 1);
    // Information and Normal share one colour; only the icon tells them apart.
    case Condition::Information:
    case Condition::Normal:
        return platform::Color(0.85, 0.85, 1.0, 1.0);
    case Condition::None:
        break;
    }
    return std::nullopt;
}

// Tries the tests from top to bottom and returns the first key that holds. The order is its own,
// not that of condition(): quantity "veryLow" without a level is a Warning, yet its message is
// "cCartridgeLevelIsUnknown", because that row stands before the low-level one.
std::optional<std::string> MPSupplyConsumableInfo::supplyStateMessageKey() const
{
    using Test = bool (MPSupplyConsumableInfo::*)() const;
    // The rows cover what the four class tests ask. Out of ink and isRWCartridgeEmpty() have no
    // row of their own, since both require "out", which isEmpty() catches. A key is therefore
    // missing exactly when condition() is None; a test added to a class needs a row here to keep
    // that so.
    static constexpr std::pair<Test, const char*> kMessages[] = {
        { &MPSupplyConsumableInfo::isMissing, "cCartridgeIsMissing" },
        { &MPSupplyConsumableInfo::isIncompatibleConsumable, "cIncompatibleCartridge" },
        { &MPSupplyConsumableInfo::isUnsupported, "cUnsupportedCartridge" },
        { &MPSupplyConsumableInfo::isFailed, "cCartridgeHasAProblem" },
        { &MPSupplyConsumableInfo::isEmpty, "cCartridgeIsDepleted" },
        { &MPSupplyConsumableInfo::isInWrongSlot, "cCartridgeInWrongSlot" },
        { &MPSupplyConsumableInfo::isNearExpired, "cCartridgeNearlyExpired" },
        { &MPSupplyConsumableInfo::isExpired, "cCartridgeExpired" },
        { &MPSupplyConsumableInfo::isCounterfeit, "cCounterfeitOrUsedCartridge" },
        { &MPSupplyConsumableInfo::isUnknownLevel, "cCartridgeLevelIsUnknown" },
        { &MPSupplyConsumableInfo::isLowLevel, "cCartridgeLevelIsLow" },
        { &MPSupplyConsumableInfo::isIssuedState, "cCartridgeInfoIsUnknown" },
        { &MPSupplyConsumableInfo::isUsed, "cPreviouslyUsedCartridge" },
        { &MPSupplyConsumableInfo::isNonVQ, "cNonVqCartridgeInstalled" },
    };
    for (const auto& [test, key] : kMessages)
        if ((this->*test)())
            return key;
    return std::nullopt;
}

std::optional<std::string> MPSupplyConsumableInfo::supplyStateMessage() const
{
    auto key = supplyStateMessageKey();
    return key ? std::optional(platform::localized(*key)) : std::nullopt;
}

std::optional<std::string> MPSupplyConsumableInfo::numberNameComponent() const
{
    // An empty selectability number is passed over like an absent one. The product number is
    // returned as it is, possibly empty, which is why supplyName() checks for empty text again.
    if (m_selectibilityNumber && !m_selectibilityNumber->empty())
        return m_selectibilityNumber;
    return m_productNumber;
}

std::optional<std::string> MPSupplyConsumableInfo::supplyName() const
{
    auto number = numberNameComponent();
    if (!number || number->empty())
        return std::nullopt;
    // With brand "VQ" and number "12" the result is "VQ 12"; with any other brand, or none, it is
    // "12".
    if (supply_consumable_info::is(m_brand, "VQ"))
        return "VQ " + *number;
    return number;
}

std::optional<std::string> MPSupplyConsumableInfo::briefCartridgeMessage() const
{
    // A name takes precedence over the state: even a missing cartridge is described by its number
    // if it has one. The state message serves only cartridges without a number, and may itself be
    // absent.
    if (auto name = supplyName())
        return *name + " " + platform::localized("cCartridge66");
    return supplyStateMessage();
}

int MPSupplyConsumableInfo::compareSupplies(const MPSupplyConsumableInfo& other) const
{
    // Equal colours end here, including two absent ones. This also protects the final comparison,
    // which dereferences both names.
    if (m_colorName == other.m_colorName)
        return 0;
    // Cyan (0) against black (4) gives -1. Blue and gray both rank 6, so their keys decide:
    // "cBlue" sorts before "cGray", giving -1. Those keys are compared, not the localised names,
    // so the order does not change with the language.
    auto mine = supply_consumable_info::sequencePosition(m_colorName);
    auto theirs = supply_consumable_info::sequencePosition(other.m_colorName);
    if (mine != theirs)
        return mine < theirs ? -1 : 1;
    // Both outside the sequence (and both with a colour): by name.
    return *m_colorName < *other.m_colorName ? -1 : 1;
}

std::optional<std::string> MPSupplyConsumableInfo::inkLevelIconNameForColorName(const std::optional<std::string>& colorName)
{
    if (colorName)
        for (const auto& entry : supply_consumable_info::kColorIcons)
            if (entry.colorName == *colorName)
                return entry.icon;
    return std::nullopt;
}

std::shared_ptr<platform::Image> MPSupplyConsumableInfo::inkLevelIconForColorName(const std::optional<std::string>& colorName)
{
    auto name = inkLevelIconNameForColorName(colorName);
    // Without an icon name the result is a null pointer, so callers must allow for a colour that
    // has no image.
    return name ? platform::Image::named(*name) : nullptr;
}

std::optional<std::string> MPSupplyConsumableInfo::colorNameFromColorLabelCode(const std::optional<std::string>& labelCode)
{
    if (!labelCode)
        return std::nullopt;
    // Lowering works on a copy, so the caller's text stays as it was. "CMY" becomes "cmy" and
    // yields "cTriColor". Spaces are not trimmed, so a padded code finds nothing.
    std::string lowered = *labelCode;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& entry : supply_consumable_info::kLabelCodes)
        if (entry.code == lowered)
            return entry.colorName;
    return std::nullopt;
}

// Collects the fields that are present into a dictionary and appends its text to the base class's
// description; absent fields leave no entry.
std::string MPSupplyConsumableInfo::description() const
{
    platform::Value fields = platform::Value::dictionary();
    auto add = [&](const char* key, const std::optional<std::string>& value) {
        if (value)
            fields.set(key, *value);
    };
    add("brand", m_brand);
    // The colour appears under its localised name, so this text varies with the language and is
    // unsuitable for comparing records.
    if (m_colorName)
        fields.set("colorName", platform::localized(*m_colorName));
    add("selectibilityNumber", m_selectibilityNumber);
    add("type", m_type);
    if (m_level)
        fields.set("level", *m_level);
    add("measuredQuantityState", m_measuredQuantityState);
    add("consumableState", m_consumableState);
    // A list that is present but empty is still written, as an empty array, which keeps it
    // distinct from an absent one.
    if (m_supportedSelectibilities) {
        platform::Value list = platform::Value::array();
        for (const auto& number : *m_supportedSelectibilities)
            list.append(number);
        fields.set("supportedSelectibilities", std::move(list));
    }
    return platform::Object::description() + " " + fields.description();
}
