/*
 * Stores a print job's settings as string-keyed attributes, with the paper and printer held as
 * separate fields. The typed getters turn missing or unusable attributes into fallbacks, so other
 * methods can read settings without checking for presence. A preset is merged into the same
 * attributes, and its supported papers depend on the tray type and loaded paper size already
 * stored there. Geometry and orientation queries combine the paper with those attributes. Copying
 * and decoding fill in the attributes before the paper is validated, and that order matters.
 */
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"

#include <cmath>
#include <sstream>

#include "platform/foundation/FoundationErrors.h"

PLATFORM_DEFINE_CLASS(GBPrintInfo);
PLATFORM_DEFINE_CODABLE(GBPrintInfo);

namespace gb_print_info_detail {

// 3 mm in points.
constexpr double kDimensionTolerance = 72.0 * 3.0 / 25.4;
// Serves two checks: the size a loaded paper's sides must exceed, and the tolerance when comparing
// a height with the unlimited length.
constexpr double kLoadedSizeEpsilon = 0.001;

// Null options are skipped, so the stored array holds only real objects; an empty list gives an
// empty array, not a null value.
platform::Value presetPaperOptionsValue(const GBPrintPreset::PaperOptions& options)
{
    platform::Value::Array array;
    for (const auto& option : options) {
        if (option)
            array.emplace_back(std::static_pointer_cast<platform::Object>(option));
    }
    return platform::Value(std::move(array));
}

} // namespace gb_print_info_detail

// Orientation, copies and tray type are left unset here; their getters then give 0, 1 and 0.
GBPrintInfo::GBPrintInfo()
{
    m_attributes.set("transform", GBSettingsValue::fromTransform(platform::AffineTransform::identity()));
    m_attributes.set("content-mode", 0);
    m_attributes.set("documentPageCount", 1);
    m_attributes.set("pageOrder", 0);
    m_attributes.set("colorMode", "color");
    m_attributes.set("duplex-mode", "off");
    m_attributes.set("paperSource", "auto-tray-selection");
    m_attributes.set("selectedTray", "main-tray");
}

std::shared_ptr<GBPrintInfo> GBPrintInfo::defaultPrintInfoForPresetCategory(const std::string& category)
{
    auto info = initWithDictionary(platform::Value::dictionary({ { "orientation", 0 } }));
    auto preset = GBPrintPreset::defaultPresetForCategory(category);
    if (!preset)
        return info;
    info->applyPreset(*preset);
    // Runs after applyPreset() so that a tray type or loaded size among the preset's settings
    // counts when its default paper is chosen.
    info->setPaper(preset->defaultPaperForPresetWithTrayType(info->trayType(), info->isDevicePaperSizeLoaded(),
        GBSettingsValue::kUnlimitedLength));
    return info;
}

void GBPrintInfo::applyPreset(const GBPrintPreset& preset)
{
    // Merged first: the supported papers below are looked up with the tray type as it stands after
    // the merge, and the originated-preset keys written afterwards win over entries of the same
    // name.
    addEntries(preset.settings());
    m_attributes.set("originated-preset-name", preset.name());
    m_attributes.set("originated-preset-category", preset.categoryName());
    m_attributes.set("originated-preset-supported-papers",
        GBSettingsValue::fromStrings(preset.supportedPaperSizesWithTrayType(trayType(), isDevicePaperSizeLoaded())));
    m_attributes.set("originated-preset-supported-paper-options",
        gb_print_info_detail::presetPaperOptionsValue(preset.supportedPaperOptions()));
}

platform::Value GBPrintInfo::valueForPrintSetting(std::string_view key) const
{
    return m_attributes[key];
}

void GBPrintInfo::setValueForPrintSetting(const platform::Value& value, std::string_view key)
{
    // Callers never store a missing value; one that comes anyway removes the key.
    if (value.isNull())
        m_attributes.remove(key);
    else
        m_attributes.set(key, value);
}

bool GBPrintInfo::boolForKey(std::string_view key) const
{
    return m_attributes[key].boolValue();
}

void GBPrintInfo::setBoolForKey(bool value, std::string_view key)
{
    m_attributes.set(key, value);
}

unsigned long GBPrintInfo::integerForKey(std::string_view key) const
{
    const auto& value = m_attributes[key];
    if (!value.isNumber())
        return 0;
    // Negative numbers are clamped because a plain cast would turn -1 into a huge unsigned value.
    auto number = value.integerValue();
    return number < 0 ? 0 : static_cast<unsigned long>(number);
}

void GBPrintInfo::setIntegerForKey(unsigned long value, std::string_view key)
{
    m_attributes.set(key, value);
}

std::optional<std::string> GBPrintInfo::stringSetting(std::string_view key) const
{
    if (const auto* text = m_attributes[key].asString())
        return *text;
    return std::nullopt;
}

void GBPrintInfo::setOptionalString(const std::optional<std::string>& value, std::string_view key)
{
    if (value)
        m_attributes.set(key, *value);
    else
        m_attributes.remove(key);
}

void GBPrintInfo::setPrintOrientation(unsigned orientation)
{
    // A missing orientation reads as 0, so setting 0 on a new object leaves the key absent.
    if (orientation != printOrientation())
        setIntegerForKey(orientation, "orientation");
}

void GBPrintInfo::setDocumentPageCount(unsigned long count)
{
    // A range as long as the document amounts to all pages, so it is dropped and pageRange()
    // follows the new count. With a count of 8, a stored (0, 10) is removed and pageRange() gives
    // (0, 8), while (2, 3) is kept.
    if (auto range = GBSettingsValue::toRange(m_attributes["pageRange"]); range && range->length >= count)
        m_attributes.remove("pageRange");
    setIntegerForKey(count, "documentPageCount");
}

GBRange GBPrintInfo::pageRange() const
{
    if (auto range = GBSettingsValue::toRange(m_attributes["pageRange"]))
        return *range;
    return { 0, documentPageCount() };
}

void GBPrintInfo::setPageRange(GBRange range)
{
    m_attributes.set("pageRange", GBSettingsValue::fromRange(range));
}

unsigned long GBPrintInfo::numberOfCopies() const
{
    unsigned long copies = integerForKey("numberOfCopies");
    return copies == 0 ? 1 : copies;
}

void GBPrintInfo::setTrayType(unsigned trayType)
{
    setIntegerForKey(trayType, "trayType");
    if (m_printer)
        m_printer->refreshPaperListWithTrayType(trayType);
}

platform::Size GBPrintInfo::devicePaperSize() const
{
    return GBSettingsValue::toSize(m_attributes["devicePaperSize"]);
}

void GBPrintInfo::setDevicePaperSize(platform::Size size)
{
    m_attributes.set("devicePaperSize", GBSettingsValue::fromSize(size));
}

std::shared_ptr<GBContentComposition> GBPrintInfo::contentComposition() const
{
    return m_attributes["content-composition"].as<GBContentComposition>();
}

void GBPrintInfo::setContentComposition(const std::shared_ptr<GBContentComposition>& composition)
{
    if (composition)
        m_attributes.set("content-composition", std::static_pointer_cast<platform::Object>(composition));
    else
        m_attributes.remove("content-composition");
}

std::shared_ptr<GBPaperOption> GBPrintInfo::paperOption() const
{
    return m_attributes["paper-option"].as<GBPaperOption>();
}

platform::AffineTransform GBPrintInfo::transform() const
{
    if (const auto* text = m_attributes["transform"].asString()) {
        if (auto transform = GBSettingsValue::toTransform(*text))
            return *transform;
    }
    return platform::AffineTransform::identity();
}

void GBPrintInfo::setTransform(const platform::AffineTransform& transform)
{
    m_attributes.set("transform", GBSettingsValue::fromTransform(transform));
}

std::vector<std::string> GBPrintInfo::suggestedPaperNames() const
{
    return GBSettingsValue::strings(m_attributes["originated-preset-supported-papers"]);
}

// Only orientation 1 swaps the sides: a 595 by 842 paper becomes 842 by 595. Without a paper the
// size is empty.
platform::Size GBPrintInfo::paperSizeForPrintOrientation(unsigned orientation) const
{
    if (!m_paper)
        return {};
    platform::Size size = m_paper->size();
    if (orientation == 1)
        std::swap(size.width, size.height);
    return size;
}

platform::Rect GBPrintInfo::pageRectForPrintOrientation(unsigned orientation) const
{
    if (!m_paper)
        return {};
    platform::Rect portrait = m_paper->pageRect();
    if (orientation != 1)
        return portrait;
    // Turns the printable area with the sheet: the portrait y becomes the landscape x, and the
    // space right of the portrait area becomes the landscape y. On a 600 by 800 paper, (10, 30,
    // 550, 740) becomes (30, 40, 740, 550), since 600 - (10 + 550) = 40.
    return { portrait.y(), m_paper->size().width - (portrait.x() + portrait.width()), portrait.height(), portrait.width() };
}

// Gives the printable area in its own coordinates: the margins are dropped and the origin is
// always zero, unlike pageRect().
platform::Rect GBPrintInfo::imageablePageRect() const
{
    if (!m_paper)
        return {};
    platform::Size size = m_paper->pageRect().size;
    if (printOrientation() == 1)
        std::swap(size.width, size.height);
    return { { 0, 0 }, size };
}

bool GBPrintInfo::isDevicePaperSizeLoaded() const
{
    // Both sides must be above the epsilon, so an empty stored size means nothing is loaded, while
    // an unlimited height still counts as loaded.
    platform::Size size = devicePaperSize();
    return size.width > gb_print_info_detail::kLoadedSizeEpsilon && size.height > gb_print_info_detail::kLoadedSizeEpsilon;
}

bool GBPrintInfo::isUnlimitedDevicePaperHeight() const
{
    // Lengths are 32-bit floats: compare in that precision.
    double stored = devicePaperSize().height;
    // Written as a negation so that NaN is rejected along with infinity. The bound lies just above
    // the unlimited length, 3.4028235e38, which must pass.
    if (!(std::fabs(stored) < 3.5e38))
        return false;
    float height = static_cast<float>(stored);
    // Neighbouring floats of this magnitude lie about 2e31 apart, so the tolerance here amounts to
    // exact equality.
    return std::fabs(height - GBSettingsValue::kUnlimitedLength) <= gb_print_info_detail::kLoadedSizeEpsilon;
}

bool GBPrintInfo::isDocumentDimensionExceedsPaperDimension(double documentLength, double paperLength)
{
    // The tolerance is about 8.5 points: on a 595 point paper, a length of 603 still fits and 604
    // exceeds it.
    return documentLength - paperLength > gb_print_info_detail::kDimensionTolerance;
}

unsigned GBPrintInfo::printOrientationForPDFPage(const std::optional<platform::Size>& pageSize) const
{
    // A nonzero orientation mode keeps the stored orientation; only mode 0 derives it from the
    // page.
    if (!pageSize || printOrientationMode() != 0)
        return printOrientation();
    double width = std::fabs(pageSize->width);
    double height = std::fabs(pageSize->height);
    // On flexible paper other than FitToPaper, a wide page turns only if it is too wide for the
    // loaded paper. With a loaded width of 612, a 615 by 400 page stays at 0 and a 792 by 612 page
    // gives 1. Square pages give 0 in every branch below.
    if (isDevicePaperSizeLoaded() && m_paper && m_paper->isFlexible()) {
        bool wide = width > height;
        if (m_paper->name() == "FitToPaper")
            return wide ? 1 : 0;
        return wide && isDocumentDimensionExceedsPaperDimension(width, devicePaperSize().width) ? 1 : 0;
    }
    return width > height ? 1 : 0;
}

void GBPrintInfo::applyPaperSourceInfo(const GBLoadedPaperInfo& info)
{
    setTrayType(info.trayType);
    // Tray type 3 reports only a width that matters here; pairing it with the unlimited length
    // makes isUnlimitedDevicePaperHeight() true.
    platform::Size candidate = info.trayType == 3
        ? platform::Size { info.loadedPaperWidth, GBSettingsValue::kUnlimitedLength }
        : info.pickedPaperSizeOnFrontPanel;
    // An unavailable size is stored as empty, which clears any earlier one and makes
    // isDevicePaperSizeLoaded() false.
    setDevicePaperSize(info.isLoadedPaperSizeAvailable ? candidate : platform::Size {});
    // Needs the tray type and size stored above. Only the list of supported papers is renewed;
    // applying the whole preset would overwrite the job's other settings.
    if (auto category = originatedPresetCategory()) {
        if (auto preset = GBPrintPreset::defaultPresetForCategory(*category)) {
            m_attributes.set("originated-preset-supported-papers",
                GBSettingsValue::fromStrings(preset->supportedPaperSizesWithTrayType(trayType(), isDevicePaperSizeLoaded())));
        }
    }
}

// An explicit source is returned as it is, and a missing one as an empty string. Automatic
// selection is left to a printer that supports it; otherwise the photo categories get the photo
// tray if it is available, and the rest the main tray.
std::string GBPrintInfo::selectedPaperTray()
{
    std::string source = paperSource().value_or("");
    if (source != "auto-tray-selection")
        return source;
    if (m_printer && m_printer->isAutoTraySupported())
        return "automatic";
    auto category = originatedPresetCategory().value_or("");
    if (category == "Photo" || category == "MultiplePhotos") {
        if (GBSettingsValue::arrayContains(availableValuesForPrintSetting("selectedTray"), "photo-tray"))
            return "photo-tray";
    }
    return "main-tray";
}

bool GBPrintInfo::isPageSelectedForIndex(std::size_t index) const
{
    GBRange range = pageRange();
    // The end is exclusive and indexes start at zero: (2, 3) selects 2, 3 and 4.
    return range.location <= index && index < range.location + range.length;
}

unsigned GBPrintInfo::pageRangeEnum() const
{
    // Tested first so that a one-page document printed whole gives 0, not 1. One page of five
    // gives 1, three of five give 2.
    if (selectedPageCount() == documentPageCount())
        return 0;
    return pageRange().length == 1 ? 1 : 2;
}

void GBPrintInfo::resetDocumentSpecificSettings()
{
    // The removed keys fall back to their getters' values, not the constructor's:
    // documentPageCount() reads 0 until it is set again. The orientation itself is kept, though
    // its mode is cleared.
    for (const char* key : { "job-name", "documentPageCount", "pageRange", "transform", "content-mode", "orientationMode" })
        m_attributes.remove(key);
}

std::optional<std::string> GBPrintInfo::lastUsedSettingsKeyForSerialNumber(const std::optional<std::string>& serialNumber) const
{
    if (!serialNumber || serialNumber->empty())
        return std::nullopt;
    std::string category = originatedPresetCategory().value_or("");
    // A missing and an empty category share one key, so serial "X1" gives
    // "X1-saved-settings-for-general-preset".
    if (category.empty())
        category = "general";
    return GBSettingsValue::format("%@-saved-settings-for-%@-preset", { *serialNumber, category });
}

bool GBPrintInfo::isEqualToObject(const platform::Object& other) const
{
    // Must come before the cast below, which does no checking of its own.
    if (!other.isKindOfClass(GBPrintInfo::staticClass()))
        return false;
    const auto& info = static_cast<const GBPrintInfo&>(other);
    return GBSettingsValue::isEqual(m_attributes, info.m_attributes) && GBPapersEqual(m_paper, info.m_paper);
}

std::size_t GBPrintInfo::hashValue() const
{
    // Uses the same two parts as isEqualToObject(), so a change of attributes or paper can change
    // the hash; don't modify an object while it is a key in a hashed container.
    return GBSettingsValue::hash(m_attributes) ^ (m_paper ? m_paper->hashValue() : 0);
}

std::shared_ptr<MPServiceInfo> GBPrintInfo::copy() const
{
    auto info = std::make_shared<GBPrintInfo>();
    info->addEntries(m_attributes);
    info->setPrinter(m_printer);
    // Set last because setPaper() validates, and needs the copied attributes and printer in place.
    info->setPaper(m_paper);
    return info;
}

// The printer is not written here, so a decoded object needs setPrinter() before settings can
// depend on one. The paper is written only by keyed coders.
void GBPrintInfo::encode(platform::Coder& coder) const
{
    MPServiceInfo::encode(coder);
    if (coder.allowsKeyedCoding())
        coder.encodeObject(m_paper, "paper");
}

bool GBPrintInfo::decode(platform::Decoder& decoder)
{
    // Held in a local until the base class has decoded, so a failure leaves the current paper
    // untouched.
    std::shared_ptr<GBPaper> paper;
    if (decoder.allowsKeyedCoding())
        paper = decoder.decodeObjectOfClass<GBPaper>("paper");
    if (!MPServiceInfo::decode(decoder) || decoder.error())
        return false;
    // In mode 1 the archived orientation is not carried over; it starts again at 0.
    if (printOrientationMode() == 1)
        m_attributes.set("orientation", 0);
    m_attributes.set("pageOrder", 0);
    m_paper = std::move(paper);

    // Applying the preset again below can overwrite these three choices, so they are set aside
    // first. Keys absent from the archive stay out and leave the preset's values in force.
    platform::Value remembered;
    for (const char* key : { "media", "quality", "paperSource" }) {
        if (m_attributes.contains(key))
            remembered.set(key, m_attributes[key]);
    }
    if (auto category = originatedPresetCategory()) {
        if (auto preset = GBPrintPreset::defaultPresetForCategory(*category))
            applyPreset(*preset);
    }
    // Must follow applyPreset() to win over it, and precede validation so that the paper is
    // checked against the restored settings.
    addEntries(remembered);
    validatePaper();
    adjustPaperToCurrentPaperOption();
    return true;
}

std::string GBPrintInfo::description() const
{
    std::ostringstream text;
    text << "GBPrintInfo {\n  printer: " << (m_printer ? m_printer->name().value_or("(unnamed)") : std::string("(none)"))
         << "\n  paper: " << (m_paper ? m_paper->description() : std::string("(none)"))
         << "\n  attributes: " << m_attributes.description() << "\n}";
    return text.str();
}
