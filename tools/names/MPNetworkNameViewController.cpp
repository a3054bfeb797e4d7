/*
 * Edits a network name of the printer in a text field and gives the result to a writer object. The
 * base controller holds the flow: appearing loads the stored name into m_name and its changeable
 * part into the field, editing swaps the bar buttons, saving starts the writer, and
 * writerDidFinish either adopts the new name or restores the old one. Subclasses supply the
 * proposed name and the message; the wireless-direct one also puts a fixed leading part beside the
 * field and limits the wait for an answer. Lengths are counted in bytes against the length in the
 * value's capability.
 */
#include "tools/names/MPNetworkNameViewController.h"

#include <cstdio>

#include "app/shell/MPBackgroundTaskManager.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "tools/MPToolsAnalytics.h"
#include "tools/names/MPPrinterNameWriter.h"
#include "tools/names/MPWirelessDirectNameWriter.h"
#include "tova/MPTOVAErrors.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPNetworkNameViewController);
PLATFORM_DEFINE_CLASS(MPBonjourNameViewController);
PLATFORM_DEFINE_CLASS(MPWirelessDirectNameViewController);

namespace network_name_editor {

// True for the bytes 0x80 to 0xBF, which in UTF-8 occur only after the first byte of a character.
// In "é", stored as C3 A9, the mask turns A9 into 80 and C3 into C0, so only the second byte
// matches.
bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string formatted(const std::string& format, long count)
{
    return NSString_MPExtension::stringWithPositionalArguments(format, { std::to_string(count) });
}

} // namespace network_name_editor

MPNetworkNameViewController::MPNetworkNameViewController(std::shared_ptr<MPNetworkNameWriter> writer)
    : m_nameWriter(std::move(writer))
{
}

MPNetworkNameViewController::~MPNetworkNameViewController()
{
    // Removal takes the plain pointer because shared_from_this() cannot be used during
    // destruction. The writer loses its delegate before it is cancelled, so the cancel cannot call
    // back into this object.
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->removeBackgroundTask(this);
    if (m_nameWriter) {
        m_nameWriter->setDelegate({});
        m_nameWriter->cancelRequests();
    }
}

// Cuts to at most `limit` bytes and steps back to the start of a character. "abcé" has five bytes;
// with a limit of 4, index 4 is the second byte of "é", so the end moves to 3 and "abc" is
// returned. The index is in range because the text is longer than the limit.
std::string MPNetworkNameViewController::trimmedToBytes(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && network_name_editor::isContinuationByte(text[end]))
        --end;
    return text.substr(0, end);
}

bool MPNetworkNameViewController::isSuccessfulOutcome(const std::optional<platform::Error>& error, bool wirelessDirect)
{
    if (!error)
        return true;
    // Renaming the access point the phone is joined to drops the connection
    // before the answer comes back.
    return wirelessDirect && (error->code() == -1009 || error->code() == -1005);
}

// Without a capability the limit is 0, so shouldChangeCharacters refuses any edit that would leave
// text in the name.
std::size_t MPNetworkNameViewController::capabilityLength() const
{
    auto capability = m_valueName ? m_valueName->capability() : nullptr;
    return capability ? capability->length() : 0;
}

void MPNetworkNameViewController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color::white(245 / 255.0));
    m_messageLabel = platform::makeView<platform::Label>(platform::Rect { 15, 20, 290, 60 });
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setFont(platform::Font::systemFont(14));
    root->addSubview(m_messageLabel);
    // Has no width until the wireless-direct subclass fills it and moves the field to its right.
    m_fixedPartLabel = platform::makeView<platform::Label>(platform::Rect { 15, 92, 0, 36 });
    root->addSubview(m_fixedPartLabel);
    m_textField = platform::makeView<platform::TextField>(platform::Rect { 15, 92, 290, 36 });
    m_textField->setBackgroundColor(platform::Color::whiteColor());
    root->addSubview(m_textField);
    m_leftLabel = platform::makeView<platform::Label>(platform::Rect { 15, 134, 290, 20 });
    m_leftLabel->setFont(platform::Font::systemFont(12));
    m_leftLabel->setHidden(true);
    root->addSubview(m_leftLabel);
    setView(root);
}

void MPNetworkNameViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    setTitle(platform::localized("cChangeName"));
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->addBackgroundTask(this);
    // Done here and not in the constructor, where shared_from_this() does not work yet because no
    // shared pointer owns the object.
    if (m_nameWriter)
        m_nameWriter->setDelegate(std::dynamic_pointer_cast<MPNetworkNameWriterDelegate>(shared_from_this()));
    m_messageLabel->setText(messageText());
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    setupEditButton();
}

void MPNetworkNameViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // Comes before the field is filled, because the changeable part of the wireless-direct name is
    // cut from the name stored here.
    setupName();
    m_textField->setText(changeablePartOfName());
    m_textField->setDelegate(std::dynamic_pointer_cast<platform::TextFieldDelegate>(shared_from_this()));
    m_modified = false;
}

void MPNetworkNameViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    if (m_nameWriter)
        m_nameWriter->cancelRequests();
}

void MPNetworkNameViewController::setupName()
{
    m_name = m_valueName ? m_valueName->value().value_or("") : std::string();
}

// A subclass whose proposedName() calls fullProposedName() must override this method too, or the
// two would call each other without end.
std::string MPNetworkNameViewController::fullProposedName() const
{
    return proposedName().value_or("");
}

void MPNetworkNameViewController::setupEditButton()
{
    m_editing = false;
    // The button handlers hold the controller weakly, so an item that outlives the screen does not
    // keep it alive.
    std::weak_ptr<MPNetworkNameViewController> weakSelf = std::static_pointer_cast<MPNetworkNameViewController>(shared_from_this());
    navigationItem().setLeftBarButtonItem(nullptr);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(platform::localized("cEdit"),
        platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
            if (auto self = weakSelf.lock())
                self->edit();
        }));
    // With no save item, isSaveEnabled() is false and shouldChangeCharacters has no button to
    // update.
    m_saveItem.reset();
}

void MPNetworkNameViewController::setupEditMode()
{
    // Both edit() and didBeginEditing() come here, and the first can set off the second; the guard
    // keeps the existing save item with its enabled state.
    if (m_editing)
        return;
    m_editing = true;
    std::weak_ptr<MPNetworkNameViewController> weakSelf = std::static_pointer_cast<MPNetworkNameViewController>(shared_from_this());
    m_saveItem = std::make_shared<platform::BarButtonItem>(platform::localized("cSave"), platform::BarButtonItemStyle::Done,
        [weakSelf](platform::BarButtonItem&) {
            if (auto self = weakSelf.lock())
                self->save();
        });
    navigationItem().setRightBarButtonItem(m_saveItem);
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(platform::localized("cCancel"),
        platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
            if (auto self = weakSelf.lock())
                self->cancel();
        }));
}

bool MPNetworkNameViewController::isSaveEnabled() const
{
    return m_saveItem && m_saveItem->isEnabled();
}

void MPNetworkNameViewController::edit()
{
    setupEditMode();
    m_textField->becomeFirstResponder();
    // Subtracted as signed numbers: a stored name of 12 bytes against a limit of 10 gives -2,
    // where unsigned values would wrap to a huge count.
    updateLeftSymbolsCount(static_cast<long>(capabilityLength()) - static_cast<long>(fullProposedName().size()));
    m_leftLabel->setHidden(false);
}

// Drops what was typed and goes back to the stored name. save() uses it when there is nothing to
// write, and writerDidFinish after a failure.
void MPNetworkNameViewController::cancel()
{
    m_textField->resignFirstResponder();
    m_textField->setText(changeablePartOfName());
    m_leftLabel->setHidden(true);
    setupEditButton();
}

void MPNetworkNameViewController::save()
{
    // Ends editing before the proposal is read, since didEndEditing may still shorten the text in
    // the field.
    m_textField->resignFirstResponder();
    auto proposed = proposedName();
    // The full name decides whether anything changed, but the proposal is what is written, and
    // that can be the changeable part alone. Edit mode stays on until the writer reports back.
    if (proposed && !proposed->empty() && fullProposedName() != m_name && m_nameWriter) {
        m_nameWriter->writeName(*proposed);
        return;
    }
    cancel();
}

void MPNetworkNameViewController::updateLeftSymbolsCount(long count)
{
    // Only a count of 1 takes the singular text; 0 and negative counts take the plural.
    m_leftLabel->setText(network_name_editor::formatted(platform::localized(count == 1 ? "c%dCharacterLeft" : "c%dCharactersLeft"), count));
}

bool MPNetworkNameViewController::shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length,
    const std::string& replacement)
{
    const std::string full = fullProposedName();
    // Clamps the range to the text that is there: in "Lobby", start 3 and length 10 replace 2
    // bytes, and a start past the end replaces none.
    const std::size_t replaced = std::min(length, field.text().size() - std::min(start, field.text().size()));
    // Save goes off only when a deletion would leave the full name empty.
    if (m_saveItem)
        m_saveItem->setEnabled(!replacement.empty() || replaced < full.size());
    // With a limit of 10 and a full name of 8 bytes, replacing 2 bytes by 5 gives 11 and is
    // refused; replacing them by 4 gives 10, is allowed and shows 0 left.
    const long newLength = static_cast<long>(full.size() + replacement.size()) - static_cast<long>(replaced);
    if (newLength > static_cast<long>(capabilityLength()))
        return false;
    updateLeftSymbolsCount(static_cast<long>(capabilityLength()) - newLength);
    return true;
}

bool MPNetworkNameViewController::shouldReturn(platform::TextField&)
{
    auto proposed = proposedName();
    if (proposed && !proposed->empty())
        save();
    return false;
}

void MPNetworkNameViewController::didBeginEditing(platform::TextField&)
{
    setupEditMode();
}

void MPNetworkNameViewController::didEndEditing(platform::TextField&)
{
}

void MPNetworkNameViewController::writerDidStart(MPNetworkNameWriter&)
{
    m_hasBackgroundActivity = true;
    // The progress controller is created on the first write and reused by later ones.
    if (!m_progressController) {
        m_progressController = std::make_shared<MPDecoratedProgressViewController>();
        m_progressController->setMessage(platform::localized("cProcessingEllipsis"));
        m_progressController->setAnimating(true);
    }
    m_progressController->show();
    startTimer();
}

void MPNetworkNameViewController::dismissProgress()
{
    if (m_progressController)
        m_progressController->dismiss();
}

void MPNetworkNameViewController::writerDidFinish(MPNetworkNameWriter&, const std::optional<platform::Error>& error)
{
    // stopTimer() can release the queued block that holds this controller in the wireless-direct
    // case, so a reference is kept until the end of the method.
    auto keep = shared_from_this();
    stopTimer();
    dismissProgress();
    if (!isSuccessfulOutcome(error, isWirelessDirect())) {
        // The old name is back in the field and edit mode is over before the alert appears.
        cancel();
        const bool refused = error && error->is(kMPNetworkNameWriterErrorDomain, -1);
        m_failureAlert = std::make_shared<platform::AlertView>(
            platform::localized(refused ? "cPrinterIsNotAvailable" : "cOperationCannotBePerformed"), std::string(),
            std::weak_ptr<platform::AlertViewDelegate>(), platform::localized("cOk"));
        m_failureAlert->show();
    } else {
        setupEditButton();
        m_leftLabel->setHidden(true);
        // Stored before updateDeviceName(), which reads name() to update the device object.
        m_name = fullProposedName();
        m_modified = true;
        updateDeviceName();
        MPToolsAnalytics::sendEvent("Rename Used", GANEventName(), std::nullopt, 0);
    }
    m_hasBackgroundActivity = false;
}

// ---- Bonjour name

MPBonjourNameViewController::MPBonjourNameViewController()
    : MPNetworkNameViewController(std::make_shared<MPPrinterNameWriter>())
{
}

std::optional<std::string> MPBonjourNameViewController::proposedName() const
{
    return textField() ? textField()->text() : std::string();
}

std::string MPBonjourNameViewController::messageText() const
{
    return platform::localized("cBonjourNameMessage");
}

void MPBonjourNameViewController::updateDeviceName()
{
    if (auto device = MPDevicesManager::defaultManager()->currentDevice())
        device->setName(name());
}

void MPBonjourNameViewController::didEndEditing(platform::TextField& field)
{
    // Text that came in whole (pasted, composed) is cut to fit, by characters.
    const std::string trimmed = trimmedToBytes(field.text(), capabilityLength());
    if (trimmed != field.text())
        field.setText(trimmed);
}

// ---- Wireless-direct name

MPWirelessDirectNameViewController::MPWirelessDirectNameViewController()
    : MPNetworkNameViewController(std::make_shared<MPWirelessDirectNameWriter>())
{
}

MPWirelessDirectNameViewController::~MPWirelessDirectNameViewController()
{
    platform::RunLoop::main()->cancelPerforms(&m_timerToken);
}

// Returns the number of leading bytes that cannot be edited. "ABCDEFGHIJK-Lobby" has '-' at index
// 11, so 12 bytes are fixed and "Lobby" is changeable; "ABCDEFGHIJKL-Lobby" has not, so 13 are. A
// name of 13 bytes or fewer without '-' at index 11 is wholly fixed, which leaves the field empty.
std::size_t MPWirelessDirectNameViewController::fixedPartBoundary(const std::string& name)
{
    if (name.empty())
        return 0;
    std::size_t boundary = name.size() > 11 && name[11] == '-' ? 12 : 13;
    boundary = std::min(boundary, name.size());
    // Never inside a character.
    while (boundary < name.size() && (static_cast<unsigned char>(name[boundary]) & 0xC0) == 0x80)
        ++boundary;
    return boundary;
}

void MPWirelessDirectNameViewController::setupName()
{
    const auto& value = valueName() ? valueName()->value() : std::nullopt;
    // The stored value is converted from hexadecimal text before it is kept, so m_name holds
    // readable text; a missing value gives the converter an empty string.
    setName(NSString_MPExtension::humanReadableStringFromHexadecimal(value.value_or("")));
}

std::string MPWirelessDirectNameViewController::fixedPart() const
{
    const std::size_t boundary = fixedPartBoundary(name());
    const std::string changeable = name().substr(boundary);
    return changeable.empty() ? name() : name().substr(0, boundary);
}

std::string MPWirelessDirectNameViewController::changeablePartOfName() const
{
    return name().substr(fixedPartBoundary(name()));
}

void MPWirelessDirectNameViewController::viewWillAppear(bool animated)
{
    // The base call loads the name from which fixedPart() is cut.
    MPNetworkNameViewController::viewWillAppear(animated);
    m_fixedPartLabel->setText(fixedPart());
    m_fixedPartLabel->sizeToFit();
    platform::Rect fixedFrame = m_fixedPartLabel->frame();
    platform::Rect field = textField()->frame();
    // The right edge stays where it is while the left edge moves. For a field at 15 with width 290
    // the edge is 305; a label 100 wide at 15 puts the field at 117 with width 188. As the edge
    // comes from the current frame, appearing again does not make the field drift.
    const double right = field.origin.x + field.size.width;
    field.origin.x = fixedFrame.origin.x + fixedFrame.size.width + 2;
    field.size.width = right - field.origin.x;
    textField()->setFrame(field);
}

std::string MPWirelessDirectNameViewController::fullProposedName() const
{
    return (m_fixedPartLabel ? m_fixedPartLabel->text() : std::string()) + (textField() ? textField()->text() : std::string());
}

std::optional<std::string> MPWirelessDirectNameViewController::proposedName() const
{
    auto current = MPDevicesManager::defaultManager()->currentDevice();
    // For a Rowlite device only the field's text is proposed, but the length check below still
    // counts the fixed part.
    std::string proposed = current && current->isRowlite() ? textField()->text() : fullProposedName();
    if (proposed.empty() || fullProposedName().size() > capabilityLength())
        return std::nullopt;
    return proposed;
}

std::string MPWirelessDirectNameViewController::messageText() const
{
    return platform::localized("cWirelessDirectNameMessage");
}

// One byte of 0x80 or above rejects the whole replacement before the length is looked at, so a
// pasted text is taken entirely or not at all.
bool MPWirelessDirectNameViewController::shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length,
    const std::string& replacement)
{
    // Network names here are ASCII only.
    for (char c : replacement)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return MPNetworkNameViewController::shouldChangeCharacters(field, start, length, replacement);
}

void MPWirelessDirectNameViewController::startTimer()
{
    // The queued block owns the controller, so it stays alive until the wait ends or stopTimer()
    // withdraws the block.
    auto self = std::static_pointer_cast<MPWirelessDirectNameViewController>(shared_from_this());
    platform::RunLoop::main()->cancelPerforms(&m_timerToken);
    // When the time is up, the write is cancelled and the progress view removed. The common modes
    // let this run while the loop is tracking touches as well.
    platform::RunLoop::main()->performAfterDelay(kWaitSeconds, &m_timerToken, [self] {
        if (self->nameWriter())
            self->nameWriter()->cancelRequests();
        self->dismissProgress();
    }, platform::kRunLoopCommonModes);
}

void MPWirelessDirectNameViewController::stopTimer()
{
    platform::RunLoop::main()->cancelPerforms(&m_timerToken);
}
