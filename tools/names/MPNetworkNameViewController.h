/*
 * Splits the rename screen into a base that runs the editing and saving, and two concrete editors
 * that fill in its protected hooks: which part of the name can be changed, what is proposed, which
 * texts are shown and what happens to the device's own name. The value is set before the view
 * loads and appears, then edit() and save() follow. The writer answers through writerDidStart and
 * writerDidFinish, and the error handed to the latter is what separates a rename from a failure.
 */
#pragma once
// The small screens that rename what the current printer announces on the
// network: its Bonjour service name (MPBonjourNameViewController) and its
// wireless-direct network name (MPWirelessDirectNameViewController). The
// base holds the field, Edit/Save/Cancel, the characters-left counter
// (UTF-8 bytes against the printer's string capability), the progress
// dialog while the writer works, and the outcome: the name changes only
// when the printer accepted it (no error; for wireless direct also the
// connection loss that the rename itself causes, codes -1009 and -1005).
// Every other outcome shows the failure alert and leaves the name as it
// was.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/system/MPBackgroundTask.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "tools/names/MPNetworkNameWriter.h"
#include "tova/resources/IMPCapability.h"

class MPDecoratedProgressViewController;
class MPNetworkNameViewController;

// The callback has an empty default body, so an implementer overrides it just when it needs it.
// The controller stores its delegate as a weak pointer, so someone else must keep the delegate
// alive.
class MPNetworkNameViewControllerDelegate {
public:
    virtual ~MPNetworkNameViewControllerDelegate() = default;
    virtual void controllerRequestToUpdatePrinterConnectionInformation(MPNetworkNameViewController&) { }
};

// Abstract, with a protected constructor: a concrete editor has to supply the pure virtual hooks
// and hand over the writer that matches its kind of name.
class MPNetworkNameViewController : public platform::ViewController,
                                    public platform::TextFieldDelegate,
                                    public MPNetworkNameWriterDelegate,
                                    public MPBackgroundTask {
    PLATFORM_CLASS(MPNetworkNameViewController, platform::ViewController)
public:
    ~MPNetworkNameViewController() override;

    // Cuts whole characters off the end until the text fits `limit` UTF-8
    // bytes (never half a character).
    static std::string trimmedToBytes(const std::string& text, std::size_t limit);
    // Whether a writer's outcome renamed the printer.
    static bool isSuccessfulOutcome(const std::optional<platform::Error>& error, bool wirelessDirect);

    // Call this before the view is loaded. The value carries both the current text and the
    // capability that limits its length.
    void setValueName(std::shared_ptr<IMPStringValue> value) { m_valueName = std::move(value); }
    const std::shared_ptr<IMPStringValue>& valueName() const { return m_valueName; }
    const std::string& name() const { return m_name; }
    // Turns true once a rename was accepted and stays false after a refused one. As a save ends
    // asynchronously, a caller waits for this or for failureAlert(), which is null until a
    // failure.
    bool isModified() const { return m_modified; }
    const std::shared_ptr<MPNetworkNameWriter>& nameWriter() const { return m_nameWriter; }
    void setDelegate(std::weak_ptr<MPNetworkNameViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<platform::TextField>& textField() const { return m_textField; }
    const std::shared_ptr<platform::Label>& leftLabel() const { return m_leftLabel; }
    const std::shared_ptr<platform::AlertView>& failureAlert() const { return m_failureAlert; }
    bool isEditing() const { return m_editing; }
    bool isSaveEnabled() const;
    bool hasBackgroundActivity() const override { return m_hasBackgroundActivity; }

    void edit();
    void cancel();
    // An unchanged name ends editing without a request to the printer. After a refused write the
    // field goes back to the former name.
    void save();
    // The limit counts UTF-8 bytes, not characters. A value without a capability takes no
    // additional character, just as with a length of 0.
    std::size_t capabilityLength() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // TextFieldDelegate.
    bool shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length, const std::string& replacement) override;
    bool shouldReturn(platform::TextField& field) override;
    void didBeginEditing(platform::TextField& field) override;
    void didEndEditing(platform::TextField& field) override;
    // MPNetworkNameWriterDelegate.
    void writerDidStart(MPNetworkNameWriter& writer) override;
    // Can arrive without an earlier writerDidStart: when the write gate refuses or there is no
    // provider, the writer reports the error at once. Code here must not assume that the progress
    // dialog exists.
    void writerDidFinish(MPNetworkNameWriter& writer, const std::optional<platform::Error>& error) override;

protected:
    explicit MPNetworkNameViewController(std::shared_ptr<MPNetworkNameWriter> writer);

    virtual void setupName();
    virtual std::string changeablePartOfName() const = 0;
    virtual std::optional<std::string> proposedName() const = 0;
    // Differs from the field's text for wireless direct, where the field holds just the tail. For
    // "DIRECT-abcd-Hall" the field shows "Hall", so the part "DIRECT-abcd-" has to be put in front
    // again before writing.
    virtual std::string fullProposedName() const;
    virtual std::string messageText() const = 0;
    virtual std::string GANEventName() const = 0;
    // An accepted Bonjour rename also changes the name of the MPDevice; the wireless-direct
    // override is empty and leaves the device's name alone.
    virtual void updateDeviceName() = 0;
    virtual bool isWirelessDirect() const { return false; }
    virtual void startTimer() { }
    virtual void stopTimer() { }
    void dismissProgress();
    void updateLeftSymbolsCount(long count);
    void setName(std::string name) { m_name = std::move(name); }

    std::shared_ptr<platform::Label> m_fixedPartLabel;

private:
    void setupEditButton();
    void setupEditMode();

    std::shared_ptr<IMPStringValue> m_valueName;
    std::string m_name;
    bool m_modified { false };
    bool m_editing { false };
    bool m_hasBackgroundActivity { false };
    // The editor owns the writer, while the writer locks a weak pointer to reach its delegate. The
    // two therefore form no ownership cycle.
    std::shared_ptr<MPNetworkNameWriter> m_nameWriter;
    std::weak_ptr<MPNetworkNameViewControllerDelegate> m_delegate;
    std::shared_ptr<platform::TextField> m_textField;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<platform::Label> m_leftLabel;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::shared_ptr<platform::AlertView> m_failureAlert;
    std::shared_ptr<platform::BarButtonItem> m_saveItem;
};

// The whole name is changeable here, so changeablePartOfName() returns it uncut and there is no
// fixed part to put back.
class MPBonjourNameViewController : public MPNetworkNameViewController {
    PLATFORM_CLASS(MPBonjourNameViewController, MPNetworkNameViewController)
public:
    MPBonjourNameViewController();
    void didEndEditing(platform::TextField& field) override;

protected:
    std::string changeablePartOfName() const override { return name(); }
    std::optional<std::string> proposedName() const override;
    std::string messageText() const override;
    std::string GANEventName() const override { return "Bonjour name"; }
    void updateDeviceName() override;
};

// The value holds this name as hexadecimal digits, two for each byte: "4449" stands for "DI". It
// is decoded for the field and encoded again for the printer.
class MPWirelessDirectNameViewController : public MPNetworkNameViewController {
    PLATFORM_CLASS(MPWirelessDirectNameViewController, MPNetworkNameViewController)
public:
    static constexpr double kWaitSeconds = 15;

    MPWirelessDirectNameViewController();
    ~MPWirelessDirectNameViewController() override;

    // Where the name's changeable part starts.
    static std::size_t fixedPartBoundary(const std::string& name);
    std::string fixedPart() const;

    void viewWillAppear(bool animated) override;
    // Adds an ASCII rule to the byte limit: "é" is refused after "DIRECT-abcd-Hall" although 16 +
    // 2 = 18 bytes would fit into 32.
    bool shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length, const std::string& replacement) override;

protected:
    void setupName() override;
    std::string changeablePartOfName() const override;
    std::optional<std::string> proposedName() const override;
    std::string fullProposedName() const override;
    std::string messageText() const override;
    std::string GANEventName() const override { return "Wireless direct name"; }
    void updateDeviceName() override { }
    bool isWirelessDirect() const override { return true; }
    void startTimer() override;
    void stopTimer() override;

private:
    char m_timerToken { 0 };
};
