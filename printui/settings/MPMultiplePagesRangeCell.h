#pragma once
// The several-pages row of the page-range picker: a first and a last page
// number typed into two fields (pages counted from 1). Typing that would
// exceed the page count, or put a 0 first into an empty field, is refused;
// when editing ends the fields are brought back into 1 to the page count
// and into order, and the row, while chosen, reports the range.
// Main thread only.

#include <memory>
#include <optional>

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "printui/settings/MPPageRangeCell.h"

inline constexpr const char* kConfigurationMultiplePageCellID = "configurationMultiplePageCellID";

class MPMultiplePagesRangeCell : public MPPageRangeCell, public platform::TextFieldDelegate {
    PLATFORM_CLASS(MPMultiplePagesRangeCell, MPPageRangeCell)
public:
    // The cell as delegate of its two fields.
    [[nodiscard]] static std::shared_ptr<MPMultiplePagesRangeCell> create(std::string reuseIdentifier = kConfigurationMultiplePageCellID);
    // Without layout and field wiring; create() adds both.
    explicit MPMultiplePagesRangeCell(std::string reuseIdentifier);
    ~MPMultiplePagesRangeCell() override;

    [[nodiscard]] const std::shared_ptr<platform::Label>& pageLabel() const { return m_pageLabel; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& toLabel() const { return m_toLabel; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& multiplePagesLabel() const { return m_multiplePagesLabel; }
    [[nodiscard]] const std::shared_ptr<platform::TextField>& firstPageNumberTextField() const { return m_firstField; }
    [[nodiscard]] const std::shared_ptr<platform::TextField>& lastPageNumberTextField() const { return m_lastField; }

    void setPageRange(GBRange range) override;
    // The keyboard on the first field while chosen, on neither otherwise.
    void validateKeyboard();
    // Takes the keyboard from both fields and makes the row not chosen.
    void editingDidFinish();
    // The range the fields stand for, each page brought into 1 to the
    // page count and the last not before the first.
    [[nodiscard]] GBRange fieldsRange() const;

    bool shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length, const std::string& replacement) override;
    bool shouldReturn(platform::TextField& field) override;
    void didEndEditing(platform::TextField& field) override;

protected:
    void activeDidChange() override;

private:
    void setUpLayout();

    std::shared_ptr<platform::Label> m_pageLabel;
    std::shared_ptr<platform::Label> m_toLabel;
    std::shared_ptr<platform::Label> m_multiplePagesLabel;
    std::shared_ptr<platform::TextField> m_firstField;
    std::shared_ptr<platform::TextField> m_lastField;
};

namespace MPPageNumberText {
// The page number a field's text holds: digits only, saturating far above
// any page count (20 digits read as the largest number); null for an empty
// text or one with anything but digits.
[[nodiscard]] std::optional<std::size_t> read(const std::string& text);
} // namespace MPPageNumberText
