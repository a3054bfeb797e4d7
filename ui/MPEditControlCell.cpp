/*
 * Lays out a title and a text field in one row and passes the field's editing steps on to the
 * cell's delegate. FieldDelegate receives the steps: the start of editing saves the text in
 * m_originalValueText, each keystroke may be refused, and both return and the end of editing go
 * through reportChange, which settles the final text. The field's width is whatever the title and
 * the offsets leave, so it is worked out again when the title or the layout changes.
 */
#include "ui/MPEditControlCell.h"

#include "ui/MPCellTheme.h"
#include "ui/UIView+MPExtension.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPEditControlCell);

// The field's delegate: hands each editing step to the cell.
class MPEditControlCell::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(MPEditControlCell& cell) : m_cell(cell) { }

    void didBeginEditing(TextField& field) override
    {
        // Saved before the delegate is told, so originalValueText() is already current inside its
        // callback.
        m_cell.m_originalValueText = field.text();
        if (auto d = m_cell.delegate())
            d->editControlCellDidBeginEditing(m_cell);
    }
    bool shouldChangeCharacters(TextField& field, std::size_t start, std::size_t length, const std::string& replacement) override
    {
        auto d = m_cell.delegate();
        if (!d || !d->implementsShouldChangeValue())
            return true;
        // Builds the text as it would be after the edit: "80" with "8" put in at 2 becomes "808".
        // `start` must not lie past the end, or replace throws. The old text passed here is the
        // one before this keystroke, not the one from the start of editing.
        std::string proposed = field.text();
        proposed.replace(start, length, replacement);
        return d->editControlCellShouldChangeValue(m_cell, proposed, field.text());
    }
    bool shouldReturn(TextField&) override
    {
        // Settles the text before the delegate decides on return. If editing then ends, the second
        // reportChange finds nothing new and does not ask again.
        m_cell.reportChange();
        auto d = m_cell.delegate();
        return d && d->implementsShouldReturn() ? d->editControlCellShouldReturn(m_cell) : true;
    }
    void didEndEditing(TextField&) override
    {
        // Runs first, so the delegate hears of the end with a refused text already put back.
        m_cell.reportChange();
        if (auto d = m_cell.delegate())
            d->editControlCellDidEndEditing(m_cell);
    }

private:
    MPEditControlCell& m_cell;
};

double MPEditControlCell::leftOffset()
{
    return MPCellTheme::defaultOffset();
}

MPEditControlCell::MPEditControlCell(std::string reuseIdentifier, KeyboardType keyboardType,
    AutocapitalizationType autocapitalization, bool secureTextEntry)
    : MPTableViewCell(TableViewCellStyle::Value1, std::move(reuseIdentifier))
{
    m_titleLabel = makeView<Label>();
    m_titleLabel->setBackgroundColor(Color::clear());
    m_titleLabel->setFont(MPCellTheme::regularCustomFontWithSize(17));
    m_titleLabel->setTextColor(Color::darkGray());
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_valueTextField = makeView<TextField>();
    m_valueTextField->setTextColor(Color(0.27, 0.81, 1.0, 1.0));
    m_valueTextField->setFont(MPCellTheme::lightCustomFontWithSize(17));
    m_valueTextField->setTextAlignment(TextAlignment::Right);
    m_valueTextField->setKeyboardType(keyboardType);
    m_valueTextField->setAutocapitalizationType(autocapitalization);
    m_valueTextField->setSecureTextEntry(secureTextEntry);
    m_valueTextField->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_fieldDelegate = std::make_shared<FieldDelegate>(*this);
    m_valueTextField->setDelegate(m_fieldDelegate);

    contentView().addSubview(m_titleLabel);
    contentView().addSubview(m_valueTextField);
    // The helpers work against the superview, so both views have to be added before this.
    UIView_MPExtension::centerVerticallyInSuperview(*m_titleLabel);
    UIView_MPExtension::centerVerticallyInSuperview(*m_valueTextField);
    UIView_MPExtension::addLeftOffsetInSuperview(*m_titleLabel, leftOffset());
    UIView_MPExtension::addRightOffsetInSuperview(*m_valueTextField, leftOffset());
    // Kept as a member because updateFieldWidth changes its constant later; the 0 is just a start
    // value.
    m_valueLabelWidthConstraint = LayoutConstraint::make(m_valueTextField, LayoutAttribute::Width, LayoutRelation::Equal, 0);
    m_valueTextField->addConstraint(m_valueLabelWidthConstraint);
    updateFieldWidth();
}

MPEditControlCell::~MPEditControlCell()
{
    // The delegate object refers to this cell, and a field held elsewhere may live longer than the
    // cell.
    m_valueTextField->setDelegate({});
}

void MPEditControlCell::updateFieldWidth()
{
    // Three offsets: before the title, between the two and after the field. With 320, an offset of
    // 15 and a title 35 wide, 320 - 45 - 35 = 240 remains; a negative rest becomes 0.
    const double width = contentView().bounds().size.width - 3 * leftOffset() - m_titleLabel->frame().size.width;
    m_valueLabelWidthConstraint->setConstant(width > 0 ? width : 0);
}

void MPEditControlCell::layoutSubviews()
{
    // The width depends on sizes this first pass sets. A second pass follows just when the
    // constant changed, and there is no third.
    MPTableViewCell::layoutSubviews();
    const double before = m_valueLabelWidthConstraint->constant();
    updateFieldWidth();
    if (m_valueLabelWidthConstraint->constant() != before)
        MPTableViewCell::layoutSubviews();
}

void MPEditControlCell::setLabelText(const std::optional<std::string>& text)
{
    if (!text)
        return;
    m_titleLabel->setText(*text);
    // updateFieldWidth reads the title's frame, so the frame has to fit the new text first.
    m_titleLabel->sizeToFit();
    updateFieldWidth();
    setNeedsLayout();
}

void MPEditControlCell::setValueText(const std::optional<std::string>& text)
{
    if (text)
        m_valueTextField->setText(*text);
}

bool MPEditControlCell::resignFirstResponder()
{
    (void)MPTableViewCell::resignFirstResponder();
    // The field is what really holds the focus, so its answer counts and the base result is
    // dropped.
    return m_valueTextField->resignFirstResponder();
}

// Asks about the text as a whole, against the one from the start. If "80" became "808080" and is
// refused, the field goes back to "80"; without a judging delegate the new text stays.
void MPEditControlCell::reportChange()
{
    const std::string current = m_valueTextField->text();
    if (current == m_originalValueText)
        return;
    if (auto d = delegate(); d && d->implementsShouldChangeValue()) {
        if (!d->editControlCellShouldChangeValue(*this, current, m_originalValueText))
            m_valueTextField->setText(m_originalValueText);
    }
    // Read from the field again, so it holds the accepted or the restored text, and a repeated
    // call returns early.
    m_originalValueText = m_valueTextField->text();
}
