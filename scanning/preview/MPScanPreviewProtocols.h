#pragma once
// How the scan preview and the task that owns its pages talk: the owner is
// the preview's data source (the pages, and moving one) and its delegate
// (everything else that changes pages), and tells the preview through the
// observer operations when it changed them.
// Lives on the main thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "scanning/pages/MPScanPreviewDataSource.h"

class MPScanPage;
class MPScanPreviewController;

// Every operation is optional; the screen sends one only where its
// implementsX answers true.
class MPScanPreviewControllerDelegate {
public:
    virtual ~MPScanPreviewControllerDelegate() = default;

    [[nodiscard]] virtual bool implementsWantToScanNextPage() const { return false; }
    virtual void scanPreviewControllerWantToScanNextPage(MPScanPreviewController&) { }

    [[nodiscard]] virtual bool implementsWantToDiscardPage() const { return false; }
    virtual void scanPreviewControllerWantToDiscardPageAtIndex(MPScanPreviewController&, std::size_t) { }

    [[nodiscard]] virtual bool implementsWantToDiscardAllPages() const { return false; }
    virtual void scanPreviewControllerWantToDiscardAllPages(MPScanPreviewController&) { }

    [[nodiscard]] virtual bool implementsWantToSaveAllPages() const { return false; }
    virtual void scanPreviewControllerWantToSaveAllPages(MPScanPreviewController&) { }

    // Direction 1 turns left, -1 right. The screen passes no completion.
    [[nodiscard]] virtual bool implementsWantToRotateImage() const { return false; }
    virtual void scanPreviewControllerWantToRotateImageAtIndex(MPScanPreviewController&, std::size_t, int,
        const std::function<void()>&)
    {
    }

    // Whether the last page may be redone (going back).
    [[nodiscard]] virtual bool implementsCanRescanLastPage() const { return false; }
    [[nodiscard]] virtual bool scanPreviewControllerCanRescanLastPage(MPScanPreviewController&) { return true; }

    // Declared for owners; the screen does not send it.
    [[nodiscard]] virtual bool implementsShouldDismiss() const { return false; }
    virtual void scanPreviewControllerShouldDismiss(MPScanPreviewController&) { }
};

// What the owner tells the screen after it changed the pages.
class MPScanPreviewDataSourceObserver {
public:
    virtual ~MPScanPreviewDataSourceObserver() = default;
    virtual void dataSourceDidAddPageAtIndex(std::size_t index) = 0;
    virtual void dataSourceDidDeletePageAtIndex(std::size_t index) = 0;
    virtual void dataSourceDidDeleteAllPages() = 0;
    virtual void dataSourceDidUpdatePreviewImageOfPageAtIndex(std::size_t index) = 0;
};
