#pragma once
// Screen tests that open a saved document as a user does: wait until the
// storage browser lists it, then take its row. Main thread only.

#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentTableViewController.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace documents_screens_testing {

struct SavedDocumentRow {
    std::shared_ptr<platform::TableViewCell> cell;
    MPStorageItemRef item;
};

// The row of the document `name` once the list shows it, within `seconds`;
// no cell when it never does.
[[nodiscard]] inline SavedDocumentRow savedDocumentRow(platform::Window& window, MPDocumentStorageController& storage,
    const std::string& name, double seconds = 10)
{
    SavedDocumentRow row;
    (void)platform::testing::spinUntil([&] {
        window.layoutIfNeeded();
        auto list = storage.contentController();
        if (!list->isViewLoaded())
            return false;
        const auto& items = list->items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->name() == name) {
                row.cell = list->tableView()->cellForRow(platform::IndexPath::forRow(static_cast<int>(i), 0));
                row.item = items[i];
            }
        return row.cell != nullptr;
    }, seconds);
    return row;
}

} // namespace documents_screens_testing
