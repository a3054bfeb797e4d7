#pragma once
// Saves the supplies report among the user's documents: proposes a name in
// the rename dialog, refuses one that is empty, holds a "/", begins with a
// dot or is too long with its ".html", writes the report to a free
// temporary path, hands it to the main documents storage, shows "Saving…"
// and then "Saved" for 2 seconds, and then gives the stored document to
// the main controller to show. A report that could not be written or
// stored is said so in the dialog, which stays; nothing is handed on. The screen keeps the controller.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/Screens/MPRenameViewController.h"
#include "platform/foundation/Timer.h"

class MPDecoratedProgressViewController;
class MPDeviceSuppliesInfo;

class MPSaveSuppliesInfoController : public MPRenameViewControllerDelegate,
                                     public std::enable_shared_from_this<MPSaveSuppliesInfoController> {
public:
    inline static constexpr double kSavedConfirmationSeconds = 2.0;

    [[nodiscard]] static std::shared_ptr<MPSaveSuppliesInfoController> saveSuppliesInfoControllerWithInfo(
        std::shared_ptr<MPDeviceSuppliesInfo> info);
    explicit MPSaveSuppliesInfoController(std::shared_ptr<MPDeviceSuppliesInfo> info);
    ~MPSaveSuppliesInfoController() override;

    void saveSuppliesInfo();
    // "<localised report name for the model> yyyy_MM_dd HH-mm-ss".
    [[nodiscard]] static std::string suppliesInfoFileName();
    // The file name for an entered name, or none when it is refused.
    [[nodiscard]] static std::optional<std::string> fileNameForEnteredName(const std::string& name);

    const std::shared_ptr<MPRenameViewController>& saveAsViewController();
    void resetSaveAsViewController();
    const std::shared_ptr<MPDecoratedProgressViewController>& savingController();
    void installSavingController();
    void uninstallSavingControllerWithCompletionBlock(std::function<void()> block);
    void dismissSavingController();
    // The pending dismissal of the confirmation (tests fire it).
    const std::shared_ptr<platform::Timer>& dismissTimer() const { return m_dismissTimer; }

    void renameFileViewControllerWantsToRenameItemWithNewName(MPRenameViewController& controller, const std::string& name,
        std::function<void(bool)> completion) override;

private:
    // A report not written or not stored: the confirmation goes, the
    // dialog says "cOperationCannotBePerformed" and stays, nothing is
    // handed on.
    void failSaving(const std::weak_ptr<MPRenameViewController>& dialog);

    std::shared_ptr<MPDeviceSuppliesInfo> m_info;
    std::shared_ptr<MPRenameViewController> m_saveAs;
    std::shared_ptr<MPDecoratedProgressViewController> m_saving;
    std::function<void(bool)> m_savingCompletionBlock;
    std::function<void()> m_uninstallCompletionBlock;
    std::shared_ptr<platform::Timer> m_dismissTimer;
};
