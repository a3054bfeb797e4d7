#pragma once
// The photos source: asks for access to the photo library, then shows the
// album list (or, when access is denied, how to grant it) and hands the
// chosen album to its delegate. It never switches after the answer.
// Lives on the main thread.

#include <memory>

#include "ContentProviders/DocumentsStorage/Screens/MPAssetsLibraryViewController.h"
#include "platform/ui/ViewController.h"

class MPPhotosContentHolder;
class MPNoAccessToPhotosViewController;

// Every operation is optional.
class IMPPhotosContentHolderDelegate {
public:
    virtual ~IMPPhotosContentHolderDelegate() = default;
    virtual void photoContentHolderDidSelectGroup(MPPhotosContentHolder& holder, const MPAssetsGroupRef& group) { }
    virtual void photoContentHolderDidDeleteGroups(MPPhotosContentHolder& holder) { }
};

class MPPhotosContentHolder : public platform::ViewController, public MPAssetsLibraryViewControllerDelegate {
    PLATFORM_CLASS(MPPhotosContentHolder, platform::ViewController)
public:
    // The album list of `library` with the given presenting style; the
    // holder is its delegate and is titled "cAlbums".
    [[nodiscard]] static std::shared_ptr<MPPhotosContentHolder> initWithAssetsLibrary(std::shared_ptr<MPAssetsLibrary> library,
        unsigned libraryPresentingStyle);
    MPPhotosContentHolder() = default;
    ~MPPhotosContentHolder() override;

    [[nodiscard]] std::shared_ptr<IMPPhotosContentHolderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPPhotosContentHolderDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] const std::shared_ptr<MPAssetsLibraryViewController>& successPresenter() const { return m_successPresenter; }
    [[nodiscard]] std::shared_ptr<MPNoAccessToPhotosViewController> deniedPresenter();
    // The screen shown after the answer; none before it.
    [[nodiscard]] const std::shared_ptr<platform::ViewController>& presenter() const { return m_presenter; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void assetsLibraryViewControllerDidSelectGroup(MPAssetsLibraryViewController&, const MPAssetsGroupRef& group) override;
    void assetsLibraryViewControllerDidDeleteGroups(MPAssetsLibraryViewController&) override;

private:
    void showPresenterForStatus(MPAssetsLibraryAuthorizationStatus status);

    std::weak_ptr<IMPPhotosContentHolderDelegate> m_delegate;
    std::shared_ptr<MPAssetsLibraryViewController> m_successPresenter;
    std::shared_ptr<MPNoAccessToPhotosViewController> m_deniedPresenter;
    std::shared_ptr<platform::ViewController> m_presenter;
};
