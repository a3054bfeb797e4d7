/*
 * Keeps one row with the current printer's e-mail address in step with the printer's information
 * object. update() takes that object for the current device and asks it for "email"; the answer
 * comes back through infoDidRetrieveAttribute, which adds, refreshes or removes the row. The
 * section is a delegate of the object it holds, so the object is replaced only through
 * setWendraInfo, which moves the delegate registration along with it.
 */
#include "cloudprint/screens/MPWendraMailTableViewSection.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "ui/UIColor+KELColors.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPWendraMailTableViewSection);

std::shared_ptr<MPWendraMailTableViewSection> MPWendraMailTableViewSection::create(std::shared_ptr<MPDevice> device)
{
    auto section = std::make_shared<MPWendraMailTableViewSection>();
    // Setup is kept out of the constructor because setWendraInfo calls shared_from_this(), which
    // works only once a shared_ptr owns the section.
    section->initWithDevice(std::move(device));
    // The address is answered at once: a section always starts with its
    // row, which the next update takes away when no address is known.
    section->setCells({ section->emailCell() });
    return section;
}

MPWendraMailTableViewSection::~MPWendraMailTableViewSection()
{
    // Deregisters by plain pointer, as shared_from_this() can no longer be used during
    // destruction.
    if (m_WendraInfo)
        m_WendraInfo->removeDelegate(this);
}

void MPWendraMailTableViewSection::update()
{
    // The delegate is in place before the attribute is requested, so the answer cannot be missed.
    setWendraInfo(MPWendraDeviceInfo::WendraDeviceInfoForCurrentDevice());
    if (m_WendraInfo)
        m_WendraInfo->scheduleRetrievingAttributeWithName(std::string("email"));
}

void MPWendraMailTableViewSection::setWendraInfo(std::shared_ptr<MPWendraDeviceInfo> info)
{
    // Without this return, every update for the same printer would remove and add the delegate
    // again.
    if (info == m_WendraInfo)
        return;
    if (m_WendraInfo)
        m_WendraInfo->removeDelegate(this);
    m_WendraInfo = std::move(info);
    if (m_WendraInfo)
        m_WendraInfo->addDelegate(std::static_pointer_cast<MPWendraMailTableViewSection>(shared_from_this()));
}

std::optional<std::string> MPWendraMailTableViewSection::email() const
{
    // None covers both cases: no information object, or one that holds no address.
    return m_WendraInfo ? m_WendraInfo->email() : std::nullopt;
}

const std::shared_ptr<MPTableViewCell>& MPWendraMailTableViewSection::emailCell()
{
    if (!m_emailCell) {
        m_emailCell = platform::makeView<MPTableViewCell>(platform::TableViewCellStyle::Value1, "emailTableViewCell");
        if (auto* detail = m_emailCell->detailTextLabel()) {
            detail->setLineBreakMode(platform::LineBreakMode::TruncateTail);
            detail->setNumberOfLines(1);
        }
        m_emailCell->textLabel().setText(platform::localized("cEmail"));
        // updateEmailCell() calls emailCell() again. That ends at once only because m_emailCell is
        // already assigned, so keep this call after the assignment.
        updateEmailCell();
    }
    return m_emailCell;
}

void MPWendraMailTableViewSection::updateEmailCell()
{
    const auto address = email();
    auto& cell = *emailCell();
    if (auto* detail = cell.detailTextLabel())
        detail->setText(address.value_or(""));
    cell.setAccessoryType(address ? platform::TableViewCellAccessoryType::DisclosureIndicator
                                  : platform::TableViewCellAccessoryType::None);
    // The value-1 look of the theme: the title in its regular font, the
    // address in the control blue, the theme's disclosure picture.
    auto builder = MPUIManaging::sharedManager() ? MPUIManaging::sharedManager()->defaultUIBuilder() : nullptr;
    auto& title = cell.textLabel();
    title.setTextColor(platform::Color::fromRGB255(76, 76, 77));
    title.setBackgroundColor(platform::Color::clear());
    if (builder)
        title.setFont(builder->regularCustomFontWithSize(18.0));
    if (auto* detail = cell.detailTextLabel()) {
        detail->setTextColor(UIColor_KELColors::controlBlueColorForState(platform::ControlStateNormal));
        detail->setBackgroundColor(platform::Color::clear());
        if (builder)
            detail->setFont(builder->regularCustomFontWithSize(16.0));
    }
    // The theme's picture needs both an address and a builder. Otherwise the view is cleared, and
    // the accessory type set above is what remains.
    cell.setAccessoryView(address && builder ? builder->accessoryDisclosureView() : nullptr);
    cell.setNeedsLayout();
}

void MPWendraMailTableViewSection::infoDidRetrieveAttribute(MPInfo&, const platform::Value&, const std::optional<std::string>& name)
{
    // An answer without a name compares unequal and is ignored. The delivered value is not used;
    // updateSection() reads the address back through email().
    if (name == std::optional<std::string>("email"))
        updateSection();
}

// Compares the address with the rows present. Address and no row: row 0 is inserted. No address
// but a row: row 0 is deleted. The cells are changed before the table is told, so the count it
// reads already matches the announced change.
void MPWendraMailTableViewSection::updateSection()
{
    if (email()) {
        if (cells().empty()) {
            setCells({ emailCell() });
            tellDidInsertRows({ 0 });
        }
        // Also runs when the row was already there, so a changed address replaces the old text.
        updateEmailCell();
    } else if (!cells().empty()) {
        setCells({});
        tellDidDeleteRows({ 0 });
    }
}
