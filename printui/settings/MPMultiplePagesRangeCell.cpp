/*
 * Lets the user type a first and a last page and turns them into a zero-based range. Keystrokes
 * pass through shouldChangeCharacters(), which refuses unsuitable text early; didEndEditing() then
 * repairs what typing can still leave behind, such as an empty field or a reversed pair.
 * fieldsRange() limits the numbers once more when it reads them, so a reported range does not
 * depend on those repairs. Ranges are reported only while the row is active, and the fields are
 * visible only then.
 */
#include "printui/settings/MPMultiplePagesRangeCell.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/Bundle.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPMultiplePagesRangeCell);

namespace MPPageNumberText {

std::optional<std::size_t> read(const std::string& text)
{
    // Empty text is not zero: callers treat null as "no page given" and put another number in its
    // place.
    if (text.empty())
        return std::nullopt;
    std::size_t value = 0;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        std::size_t digit = static_cast<std::size_t>(c - '0');
        // The test comes before the multiplication so that it cannot wrap round. With a 64-bit
        // size, 1844674407370955161 followed by 5 gives exactly the maximum, while a following 6
        // saturates; further digits then stay at the maximum.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

} // namespace MPPageNumberText

namespace multiple_pages_cell_detail {

std::shared_ptr<platform::TextField> pageField()
{
    auto field = platform::makeView<platform::TextField>();
    field->setKeyboardType(platform::KeyboardType::NumberPad);
    field->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    field->setTextAlignment(platform::TextAlignment::Center);
    field->setTranslatesAutoresizingMaskIntoConstraints(false);
    UIView_MPExtension::addSizeConstraints(*field, { 60, 30 });
    return field;
}

} // namespace multiple_pages_cell_detail

MPMultiplePagesRangeCell::MPMultiplePagesRangeCell(std::string reuseIdentifier)
    : MPPageRangeCell(std::move(reuseIdentifier))
    , m_pageLabel(platform::makeView<platform::Label>())
    , m_toLabel(platform::makeView<platform::Label>())
    , m_multiplePagesLabel(platform::makeView<platform::Label>())
    , m_firstField(multiple_pages_cell_detail::pageField())
    , m_lastField(multiple_pages_cell_detail::pageField())
{
    m_multiplePagesLabel->setText(platform::localized("cMultiplePages"));
    m_multiplePagesLabel->setFont(platform::Font::systemFont(16));
    m_pageLabel->setText(platform::localized("cPage"));
    m_toLabel->setText(platform::localized("cTo"));
    // Matches a row that is not chosen; activeDidChange() shows these views later.
    for (const auto& field : { m_firstField, m_lastField })
        field->setHidden(true);
    m_pageLabel->setHidden(true);
    m_toLabel->setHidden(true);
}

void MPMultiplePagesRangeCell::setUpLayout()
{
    // The views join the cell before any constraint is made, since the constraints tie them to the
    // cell and to each other.
    for (const auto& view : { m_multiplePagesLabel, m_pageLabel, m_toLabel })
        addSubview(view);
    addSubview(m_firstField);
    addSubview(m_lastField);
    placeLeadingLabel(*m_multiplePagesLabel, 12);
    placeLeadingLabel(*m_pageLabel, 56);
    // "Page [first] to [last]" in one line under the title.
    UIView_MPExtension::addTopOffsetInSuperview(*m_firstField, 50);
    UIView_MPExtension::addTopOffsetInSuperview(*m_lastField, 50);
    UIView_MPExtension::addTopOffsetInSuperview(*m_toLabel, 56);
    m_toLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    // Each view starts 10 points after the right edge of the one before it, so a longer translated
    // label pushes the rest along.
    addConstraint(LayoutConstraint::make(m_firstField, LayoutAttribute::Left, LayoutRelation::Equal, m_pageLabel, LayoutAttribute::Right, 1, 10));
    addConstraint(LayoutConstraint::make(m_toLabel, LayoutAttribute::Left, LayoutRelation::Equal, m_firstField, LayoutAttribute::Right, 1, 10));
    addConstraint(LayoutConstraint::make(m_lastField, LayoutAttribute::Left, LayoutRelation::Equal, m_toLabel, LayoutAttribute::Right, 1, 10));
}

std::shared_ptr<MPMultiplePagesRangeCell> MPMultiplePagesRangeCell::create(std::string reuseIdentifier)
{
    auto cell = platform::makeView<MPMultiplePagesRangeCell>(std::move(reuseIdentifier));
    cell->setUpLayout();
    // The delegate is given as a shared pointer to the cell, which exists only after makeView()
    // returns; the constructor could not do this.
    cell->m_firstField->setDelegate(cell);
    cell->m_lastField->setDelegate(cell);
    return cell;
}

MPMultiplePagesRangeCell::~MPMultiplePagesRangeCell()
{
    // The accessors share the fields with callers, so a field can outlive the cell and must not go
    // on referring to it.
    m_firstField->setDelegate({});
    m_lastField->setDelegate({});
}

void MPMultiplePagesRangeCell::setPageRange(GBRange range)
{
    // Converts from zero-based to counted from 1: location 2 with length 3 shows 3 and 5.
    m_firstField->setText(std::to_string(range.location + 1));
    m_lastField->setText(std::to_string(range.location + range.length));
}

GBRange MPMultiplePagesRangeCell::fieldsRange() const
{
    // An unknown or empty document counts as one page, which keeps the lower bound from exceeding
    // the upper one in the clamp.
    const std::size_t count = std::max<std::size_t>(documentPageCount(), 1);
    auto inRange = [count](std::optional<std::size_t> page, std::size_t lowest) {
        return std::clamp<std::size_t>(page.value_or(lowest), lowest, std::max(lowest, count));
    };
    // The first page is settled before the last, because it is the last page's lower bound. In a
    // 10-page document, 4 and 25 become 4 to 10, that is location 3 and length 7; 4 and 2 become
    // page 4 alone. A missing number takes its lower bound.
    std::size_t first = inRange(MPPageNumberText::read(m_firstField->text()), 1);
    std::size_t last = inRange(MPPageNumberText::read(m_lastField->text()), first);
    return { first - 1, last - first + 1 };
}

void MPMultiplePagesRangeCell::activeDidChange()
{
    // The list type is spelled out because labels and text fields have different pointer types.
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::View>> { m_firstField, m_lastField, m_pageLabel, m_toLabel })
        view->setHidden(!isActive());
    // Choosing the row makes the shown pages the selection at once, without waiting for an edit.
    if (isActive())
        reportRange(fieldsRange());
}

void MPMultiplePagesRangeCell::validateKeyboard()
{
    if (isActive()) {
        m_firstField->becomeFirstResponder();
        return;
    }
    m_firstField->resignFirstResponder();
    m_lastField->resignFirstResponder();
}

void MPMultiplePagesRangeCell::editingDidFinish()
{
    // The keyboard goes while the row is still active, so a didEndEditing() raised by this can
    // still report the range. Deactivating first would suppress that report.
    m_firstField->resignFirstResponder();
    m_lastField->resignFirstResponder();
    setActive(false);
}

bool MPMultiplePagesRangeCell::shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length,
    const std::string& replacement)
{
    const std::string& text = field.text();
    if (auto number = MPPageNumberText::read(replacement)) {
        if (text.empty() && *number == 0)
            return false;
        if (start > text.size())
            return false;
        // The edit is tried on a copy and judged by the number it would give. With 40 pages,
        // replacing the 2 of "12" by 5 gives 15 and is accepted; adding 3 to "12" gives 123 and is
        // refused.
        std::string changed = text;
        changed.replace(start, std::min(length, text.size() - start), replacement);
        auto page = MPPageNumberText::read(changed);
        return page && *page <= documentPageCount();
    }
    // Text that is not a number passes only when it is empty, which is a deletion, and only if the
    // deleted part lies inside the field.
    return replacement.empty() && start + length <= text.size();
}

bool MPMultiplePagesRangeCell::shouldReturn(platform::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void MPMultiplePagesRangeCell::didEndEditing(platform::TextField& field)
{
    // Both fields share this delegate, so the edited one is told apart by its address.
    const bool editedFirst = &field == m_firstField.get();
    platform::TextField& other = editedFirst ? *m_lastField : *m_firstField;
    // An empty field, or one holding anything but a page number, takes the other's.
    if (!MPPageNumberText::read(field.text()))
        field.setText(other.text());
    auto edited = MPPageNumberText::read(field.text());
    // Page numbers start at 1: a 0 (left by deleting the first digit of
    // 10) or nothing at all becomes the first page.
    if (!edited || *edited == 0) {
        field.setText("1");
        edited = 1;
    }
    // A page count of 0 sets no upper limit here.
    const std::size_t count = documentPageCount();
    if (*edited > count && count > 0)
        field.setText(std::to_string(count));
    // When the order is wrong, the field just edited wins and the other follows. With 2 to 5,
    // changing the first page to 8 gives 8 to 8; with 4 to 9, changing the last to 3 gives 3 to 3.
    auto otherValue = MPPageNumberText::read(other.text());
    // The other field, left without a page number, takes this one.
    if (!otherValue || *otherValue == 0)
        other.setText(field.text());
    else if (editedFirst && *edited > *otherValue)
        other.setText(field.text());
    else if (!editedFirst && *edited < *otherValue)
        other.setText(field.text());
    if (isActive())
        reportRange(fieldsRange());
}
