/*
 * Shows a provider's attributes as a form of editable text rows and reports each change to a
 * delegate. The attributes arrive as a dictionary; buildCells walks it in the order of
 * attributePriorities and makes a cell for each key that rowKinds describes. Each cell carries its
 * attribute key as reuse identifier, which is how an edit finds its way back into
 * m_mutableAttributes. viewDidLoad has to build the cells before the steps that enable editing and
 * align the titles, as both work on m_cells.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPProviderDetailsController.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPProviderDetailsController);

namespace provider_details_detail {

struct RowKind {
    platform::KeyboardType keyboard;
    bool secure;
    const char* label;
    const char* placeholder;
};

// A key without an entry here gets no row of its own, which is the case for
// kMPProviderAttributeCredentials. A null placeholder, as for the password, leaves the field
// without one.
const std::map<std::string, RowKind, std::less<>>& rowKinds()
{
    static const std::map<std::string, RowKind, std::less<>> kinds {
        { kMPProviderAttributeName, { platform::KeyboardType::Default, false, "cName", "cMyServer" } },
        { kMPProviderAttributeIdentifier, { platform::KeyboardType::EmailAddress, false, "cAccount", "cExample@HostDotCom" } },
        { kMPProviderAttributeUsername, { platform::KeyboardType::EmailAddress, false, "cUserName153", "cExample@HostDotCom" } },
        { kMPProviderAttributePassword, { platform::KeyboardType::Default, true, "cPassword", nullptr } },
        { kMPProviderAttributeServerURL, { platform::KeyboardType::URL, false, "cServerUrl", kMPProviderServerURLPlaceholderKey } },
    };
    return kinds;
}

} // namespace provider_details_detail

MPProviderDetailsController::MPProviderDetailsController(platform::Value attributes)
    : TableViewController(platform::TableViewStyle::Grouped)
    , m_initialAttributes(attributes.isDictionary() ? attributes : platform::Value::dictionary())
    , m_mutableAttributes(m_initialAttributes)
{
}

// The map iterates by ascending number, so the numbers set the row order, both at the top level
// and inside a nested dictionary.
const std::map<int, std::string>& MPProviderDetailsController::attributePriorities()
{
    static const std::map<int, std::string> priorities {
        { 0, kMPProviderAttributeName },
        { 1, kMPProviderAttributeIdentifier },
        { 2, kMPProviderAttributeCredentials },
        { 3, kMPProviderAttributeUsername },
        { 4, kMPProviderAttributePassword },
        { 5, kMPProviderAttributeServerURL },
    };
    return priorities;
}

std::shared_ptr<MPUIScreenBuilding> MPProviderDetailsController::builder() const
{
    // A builder set on this controller wins over the shared one; the result can still be null, so
    // callers test it.
    return m_interfaceBuilder ? m_interfaceBuilder : UIViewController_UIAdditions::UIBuilder(*this);
}

std::shared_ptr<MPEditControlCell> MPProviderDetailsController::tableViewCellForAttributeName(const std::string& key, const std::string& value)
{
    const auto& kinds = provider_details_detail::rowKinds();
    const auto kind = kinds.find(key);
    if (kind == kinds.end())
        return nullptr;
    // The key passed here is what editControlCellShouldChangeValue later reads back, so it must
    // stay the attribute key and not become a common cell identifier.
    auto cell = platform::makeView<MPEditControlCell>(key, kind->second.keyboard, platform::AutocapitalizationType::None, kind->second.secure);
    cell->setLabelText(platform::localized(kind->second.label));
    if (kind->second.placeholder)
        cell->setPlaceholder(platform::localized(kind->second.placeholder));
    cell->setValueText(value);
    cell->valueTextField()->setTextAlignment(platform::TextAlignment::Right);
    cell->setDelegate(std::dynamic_pointer_cast<MPEditControlCellDelegate>(selfRef()));
    return cell;
}

void MPProviderDetailsController::buildCells()
{
    m_cells.clear();
    for (const auto& [priority, key] : attributePriorities()) {
        const platform::Value& value = m_mutableAttributes[key];
        if (value.isNull())
            continue;
        // A nested dictionary is flattened at its own place in the order. A name plus credentials
        // holding username and password gives three rows: name, username, password.
        if (value.isDictionary()) {
            for (const auto& [innerPriority, innerKey] : attributePriorities()) {
                const platform::Value& inner = value[innerKey];
                if (inner.isNull())
                    continue;
                if (auto cell = tableViewCellForAttributeName(innerKey, inner.stringValue()))
                    m_cells.push_back(cell);
            }
            continue;
        }
        if (auto cell = tableViewCellForAttributeName(key, value.stringValue()))
            m_cells.push_back(cell);
    }
}

void MPProviderDetailsController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    buildCells();
    setEditingEnabled(true);
    alignValueTextFields();
    if (auto b = builder())
        b->setupTableView(*tableView());
    // Rows are edited through their text fields, so selecting a row would have no use.
    tableView()->setAllowsSelection(false);
    tableView()->reloadData();
}

void MPProviderDetailsController::activateFirstResponder()
{
    if (!m_editingEnabled || m_cells.empty())
        return;
    // Takes the keyboard only for a completely blank form. One filled field is enough to leave the
    // focus alone.
    const bool anyText = std::any_of(m_cells.begin(), m_cells.end(), [](const auto& cell) { return !cell->valueText().empty(); });
    if (!anyText)
        (void)m_cells.front()->becomeFirstResponder();
}

void MPProviderDetailsController::setEditingEnabled(bool enabled)
{
    // Cells are told only when the flag really changes, so repeated calls with the same value cost
    // nothing.
    if (enabled != m_editingEnabled)
        for (const auto& cell : m_cells)
            cell->setEditingEnabled(enabled);
    m_editingEnabled = enabled;
}

void MPProviderDetailsController::reset()
{
    m_mutableAttributes = m_initialAttributes;
    if (isViewLoaded())
        tableView()->reloadData();
}

void MPProviderDetailsController::alignValueTextFields()
{
    // The titles are placed by constraints: each keeps its origin and
    // height and takes the widest title's width through a width constraint.
    double widest = 0;
    // The first pass removes the width constraint of an earlier run before measuring, so that old
    // widths do not count. Natural widths of 40, 72 and 55 give a widest of 72, which the second
    // pass applies to all three titles.
    for (const auto& cell : m_cells) {
        const auto& label = cell->titleLabel();
        if (auto found = m_titleWidths.find(label.get()); found != m_titleWidths.end())
            label->removeConstraint(found->second);
        m_titleWidths.erase(label.get());
        label->sizeToFit();
        widest = std::max(widest, label->frame().width());
    }
    for (const auto& cell : m_cells) {
        const auto& label = cell->titleLabel();
        auto constraint = platform::LayoutConstraint::make(label, platform::LayoutAttribute::Width, platform::LayoutRelation::Equal, widest);
        label->addConstraint(constraint);
        m_titleWidths[label.get()] = constraint;
        // The frame is set along with the constraint, so the new width is in place before the next
        // layout pass.
        platform::Rect frame = label->frame();
        frame.size.width = widest;
        label->setFrame(frame);
        cell->setNeedsLayout();
    }
}

void MPProviderDetailsController::onDidUpdateAttribute(const std::string& key, const std::string& value)
{
    // Stored before the delegate is told, so a delegate that reads the attributes back finds the
    // new value.
    m_mutableAttributes.set(key, platform::Value(value));
    if (auto listener = delegate())
        listener->providerDetailsControllerDidUpdateAttribute(key, value);
}

unsigned MPProviderDetailsController::supportedInterfaceOrientations() const
{
    // A tablet shows the form in landscape only, other devices in portrait only.
    const bool pad = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    return pad ? (platform::OrientationMaskLandscapeLeft | platform::OrientationMaskLandscapeRight) : platform::OrientationMaskPortrait;
}

platform::TableViewCellRef MPProviderDetailsController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    // A row outside m_cells gets a blank cell instead of an out-of-range read.
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= m_cells.size())
        return std::make_shared<platform::TableViewCell>();
    return m_cells[static_cast<std::size_t>(path.row)];
}

void MPProviderDetailsController::willDisplayCell(platform::TableView& table, platform::TableViewCell& cell, const platform::IndexPath& path)
{
    if (auto b = builder())
        b->setupCell(cell, table, path);
}

bool MPProviderDetailsController::editControlCellShouldChangeValue(MPEditControlCell& cell, const std::string& proposed, const std::string&)
{
    // Records the proposed text before the field has taken it; returning true then lets the field
    // accept it, so the two stay equal.
    onDidUpdateAttribute(cell.reuseIdentifier(), proposed);
    return true;
}
