#pragma once
// One concrete sheet: name, size and margins in points (32-bit float
// values), and the media and tray names it may be used with ("supported
// PaperTypes", "supportedPaperSources" in its attributes). A value:
// compared, copied and archived by value; its archive keys are a stored
// format (saved print settings hold papers). Only the margins change after
// construction; safe to share between threads once made.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "platform/foundation/Coding.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

class GBPaper : public platform::Object, public platform::Coding, public GBValueObject {
    PLATFORM_CLASS(GBPaper, platform::Object)
public:
    GBPaper() = default;
    // Null attributes become an empty dictionary.
    GBPaper(std::string name, platform::Size size, platform::EdgeInsets margins, platform::Value attributes);

    static std::string borderlessPaperNameForName(std::string_view name);
    static std::shared_ptr<GBPaper> paperNamed(std::string name, platform::Size size, platform::EdgeInsets margins,
        platform::Value attributes = {});
    // Margins from a page rectangle: top y, left x, bottom height − y −
    // rectangle height, right width − x − rectangle width.
    static std::shared_ptr<GBPaper> paperNamedWithPageRect(std::string name, platform::Size size, const platform::Rect& pageRect,
        platform::Value attributes = {});

    const std::string& name() const { return m_name; }
    platform::Size size() const { return m_size; }
    platform::EdgeInsets margins() const { return m_margins; }
    void setMargins(platform::EdgeInsets margins) { m_margins = margins; }
    const platform::Value& attributes() const { return m_attributes; }

    double topMargin() const { return m_margins.top; }
    double leftMargin() const { return m_margins.left; }
    double bottomMargin() const { return m_margins.bottom; }
    double rightMargin() const { return m_margins.right; }
    // Origin (left, top); the size less the margins.
    platform::Rect pageRect() const;
    bool isBorderless() const;
    // "Auto" and "FitToPaper": the real size follows the document or the loaded paper.
    bool isFlexible() const { return m_name == "Auto" || m_name == "FitToPaper"; }
    std::string humanReadableName() const;

    std::shared_ptr<GBPaper> copy() const;
    bool isEqualToObject(const platform::Object& other) const override;
    std::size_t hashValue() const override;

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;
    std::string description() const override;

private:
    std::string m_name;
    platform::Size m_size;
    platform::EdgeInsets m_margins;
    platform::Value m_attributes { platform::Value::Dictionary {} };
};

// Equality of two possibly absent papers (two absent papers are equal).
bool GBPapersEqual(const std::shared_ptr<GBPaper>& a, const std::shared_ptr<GBPaper>& b);
