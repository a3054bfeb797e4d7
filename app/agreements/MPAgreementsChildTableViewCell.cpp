/*
 * Lays out one table row as a ticked checkbox with text, a plain text or a link, and measures its
 * height. The constructor leaves the row empty; one setupWith... call then adds the views, and
 * which of the member pointers are set tells the other methods what kind of row it is. Layout runs
 * in two passes: constraints place the views, then layoutSubviews feeds the widths they got back
 * to the labels so that their text wraps to fit. Link taps travel from the label through the cell
 * to its delegate.
 */
#include "app/agreements/MPAgreementsChildTableViewCell.h"

#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPAgreementsChildTableViewCell);

namespace agreements_child_cell_detail {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

// Must stay equal to the 45 at the right end of the horizontal formats below, since the height of
// a link row is computed with it.
constexpr double kRightMargin = 45;

} // namespace agreements_child_cell_detail

MPAgreementsChildTableViewCell::MPAgreementsChildTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default)
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    setup();
}

MPAgreementsChildTableViewCell::~MPAgreementsChildTableViewCell()
{
    // linkLabel() hands out shared ownership, so the label may outlive the cell and must not go on
    // reporting to it.
    if (m_linkLabel)
        m_linkLabel->setDelegate({});
}

platform::Font MPAgreementsChildTableViewCell::fontForLabels()
{
    // Tablet text is 16 points, otherwise 14. The custom font needs both a manager and its
    // builder; if either is absent the system font of the same size is used.
    double size = agreements_child_cell_detail::isPad() ? 16 : 14;
    if (auto manager = MPUIManaging::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            return builder->regularCustomFontWithSize(size);
    return platform::Font::systemFont(size);
}

int MPAgreementsChildTableViewCell::linkLabelLeftMarginindentFromCheckBox(bool indent)
{
    // Off the tablet the indent makes no difference. On the tablet 50 is the checkbox row's 20
    // margin + 20 box + 10 gap, so an indented link lines up with the text beside a checkbox.
    if (!agreements_child_cell_detail::isPad())
        return 40;
    return indent ? 50 : 20;
}

void MPAgreementsChildTableViewCell::setup()
{
    // The content view keeps its frame from the cell; on the tablet its
    // children are laid out in a 500-point column centred in it.
    contentView().setBackgroundColor(platform::Color::clear());
}

std::shared_ptr<platform::Label> MPAgreementsChildTableViewCell::makeTextLabel(const std::string& text)
{
    auto label = platform::makeView<platform::Label>();
    label->setNumberOfLines(0);
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    label->setFont(fontForLabels());
    label->setText(text);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A first guess for wrapping until layoutSubviews knows the real width. It fits the checkbox
    // row: 500 - 20 - 20 - 10 - 45 = 405 on the tablet, and 320 - 40 - 20 - 10 - 45 = 205 in a
    // 320-point row.
    label->setPreferredMaxLayoutWidth(agreements_child_cell_detail::isPad() ? 405 : 205);
    return label;
}

void MPAgreementsChildTableViewCell::addConstraints(const std::string& format, const std::map<std::string, platform::ViewRef>& views)
{
    for (const auto& constraint : platform::LayoutConstraint::withVisualFormat(format, 0, {}, views))
        contentView().addConstraint(constraint);
}

void MPAgreementsChildTableViewCell::setupWithCheckboxWithText(const std::string& text)
{
    bool pad = agreements_child_cell_detail::isPad();
    m_checkbox = platform::Button::withType(platform::ButtonType::Custom);
    m_checkbox->setImage(platform::Image::named("Ctrl_Checkbox_Empty.png"), platform::ControlStateNormal);
    m_checkbox->setImage(platform::Image::named("Ctrl_Checkbox_Selected.png"), platform::ControlStateSelected);
    // A new checkbox starts ticked, so isChecked() answers true until the user taps it.
    m_checkbox->setSelected(true);
    m_checkbox->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::weak_ptr<MPAgreementsChildTableViewCell> weak = std::static_pointer_cast<MPAgreementsChildTableViewCell>(self());
    m_checkbox->addAction([weak](platform::Control&) {
        if (auto cell = weak.lock())
            cell->onCheckboxTouchUpInside();
    }, platform::ControlEventTouchUpInside, "onCheckboxTouchUpInside");
    m_label = makeTextLabel(text);
    contentView().addSubview(m_checkbox);
    contentView().addSubview(m_label);
    std::map<std::string, platform::ViewRef> views { { "checkbox", m_checkbox }, { "label", m_label } };
    // Margins are required and outrank the 205 limit, which has priority 750: a 375-point row
    // gives the label 375 - 70 - 45 = 260 points.
    addConstraints(pad ? "H:|-20-[checkbox(==20)]-10-[label]-45-|"
                       : "H:|-40-[checkbox(==20)]-10-[label(==20@250,<=205@750)]-45-|",
        views);
    // The height of 10 is a weak wish at priority 250 and also a required minimum, so longer text
    // can stretch the row. The checkbox is pinned to the top only and stays beside the first line.
    addConstraints("V:|-10-[label(==10@250,>=10@1000)]-5-|", views);
    addConstraints("V:|-10-[checkbox(==20)]", views);
}

void MPAgreementsChildTableViewCell::setupWithLabelWithText(const std::string& text)
{
    bool pad = agreements_child_cell_detail::isPad();
    m_label = makeTextLabel(text);
    contentView().addSubview(m_label);
    std::map<std::string, platform::ViewRef> views { { "label", m_label } };
    addConstraints(pad ? "H:|-20-[label]-45-|" : "H:|-40-[label(==20@250,<=205@750)]-45-|", views);
    addConstraints("V:|-10-[label(==10@250,>=10@1000)]-5-|", views);
}

void MPAgreementsChildTableViewCell::setupWithLinkWithText(const std::string& text, const platform::URL& url, bool indentFromCheckBox)
{
    bool pad = agreements_child_cell_detail::isPad();
    m_linkLabel = MPLinkLabel::linkWithText(text, url);
    m_linkLabel->setLineBreakMode(platform::LineBreakMode::WordWrap);
    m_linkLabel->setNumberOfLines(0);
    m_linkLabel->setFont(fontForLabels());
    m_linkLabel->setDelegate(std::static_pointer_cast<MPAgreementsChildTableViewCell>(self()));
    m_linkLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Again a starting value, for the link without indent: 500 - 20 - 45 = 435, or 320 - 40 - 45 =
    // 235 off the tablet.
    m_linkLabel->setPreferredMaxLayoutWidth(pad ? 435 : 235);
    contentView().addSubview(m_linkLabel);
    std::map<std::string, platform::ViewRef> views { { "linkLabel", m_linkLabel } };
    auto left = std::to_string(linkLabelLeftMarginindentFromCheckBox(indentFromCheckBox));
    addConstraints("H:|-" + left + "-[linkLabel(==10@250,>=10@1000)]-45-|", views);
    addConstraints("V:|-5-[linkLabel(==10@250,>=10@1000)]-5-|", views);
}

void MPAgreementsChildTableViewCell::onCheckboxTouchUpInside()
{
    if (m_checkbox)
        m_checkbox->setSelected(!m_checkbox->isSelected());
}

double MPAgreementsChildTableViewCell::calculateHeigthForWidth(double width)
{
    // A link is measured directly, without a layout pass: off the tablet a width of 320 leaves 320
    // - (40 + 45) = 235 points for the text, and the 10 added is the 5-point margin above and
    // below. Other rows ignore the width argument and take the height their constraints ask for.
    if (m_linkLabel) {
        // The indented margin is used whatever the row's own indent, as the
        // layout has always measured it.
        double available = width - (linkLabelLeftMarginindentFromCheckBox(true) + agreements_child_cell_detail::kRightMargin);
        return m_linkLabel->sizeThatFits({ available, 1e9 }).height + 10;
    }
    return contentView().systemLayoutSizeFitting({ 0, 0 }).height;
}

void MPAgreementsChildTableViewCell::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    if (auto delegate = m_delegate.lock())
        delegate->childTableViewCell(*this, url);
}

void MPAgreementsChildTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    bool pad = agreements_child_cell_detail::isPad();
    // A 1024-point cell puts the column at x = 262; a cell narrower than 500 is filled from x = 0.
    if (pad) {
        // A 500-point column centred in the cell.
        double cellWidth = bounds().size.width;
        double columnWidth = std::min(500.0, cellWidth);
        contentView().setFrame({ (cellWidth - columnWidth) / 2, 0, columnWidth, bounds().size.height });
    } else {
        contentView().setFrame({ 0, 0, bounds().size.width, bounds().size.height });
    }
    // The labels have their final frames only after this pass, so it must come before their widths
    // are read.
    contentView().layoutIfNeeded();
    if (m_label)
        m_label->setPreferredMaxLayoutWidth(m_label->frame().size.width);
    if (m_linkLabel)
        m_linkLabel->setPreferredMaxLayoutWidth(m_linkLabel->frame().size.width);
}
