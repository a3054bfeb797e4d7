#pragma once
// The attachments list at the bottom of a document: collapsed it is only a
// header bar ("cAttachments" and an arrow); a tap on the header slides the
// list of attachments up over the document with a shadow above it, at
// most `maxHeight` high with the header (or the host's height when that is
// less); a tap on the header again, or anywhere on the document above the
// list, slides it down. A chosen attachment goes to the selection block.
// The table is made anew for every reveal. Lives on the main thread.

#include <functional>
#include <memory>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStorageItemAttachmentsTableViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class MPStorageItemAttachmentListController : public platform::ViewController {
    PLATFORM_CLASS(MPStorageItemAttachmentListController, platform::ViewController)
public:
    static constexpr double kSlideDuration = 0.2;

    MPStorageItemAttachmentListController(double maxHeight, MPStorageItemRef attachmentsContainer,
        MPStorageItemAttachmentsTableViewController::SelectionBlock selection);

    [[nodiscard]] double maxHeight() const { return m_maxHeight; }
    [[nodiscard]] const MPStorageItemRef& attachmentsContainer() const { return m_container; }
    [[nodiscard]] bool attachmentListRevealed() const { return m_revealed; }
    // Made on first use; dropped whenever the list is hidden.
    [[nodiscard]] std::shared_ptr<MPStorageItemAttachmentsTableViewController> attachmentsTableController();
    [[nodiscard]] bool hasAttachmentsTableController() const { return m_tableController != nullptr; }
    [[nodiscard]] std::shared_ptr<platform::ImageView> headerView();
    [[nodiscard]] std::shared_ptr<platform::ImageView> headerArrowView();
    [[nodiscard]] std::shared_ptr<platform::ImageView> shadowView();
    [[nodiscard]] std::shared_ptr<platform::View> translucentTapView();
    // Whether each part is in the panel now.
    [[nodiscard]] bool isShadowInstalled() const { return m_shadowView && m_shadowView->superview(); }
    [[nodiscard]] bool isTranslucentTapViewInstalled() const { return m_translucentTapView && m_translucentTapView->superview(); }

    // At the bottom of `host`, across its width.
    void showInView(const std::shared_ptr<platform::View>& host);
    void revealAttachmentList();
    void hideAttachmentList();
    void handleHeaderViewTap();
    void handleTranslucentViewTap() { hideAttachmentList(); }

    void installShadowView();
    void removeShadowView();
    void installAttachmentList();
    void removeAttachmentList();
    void installTranslucentTapView();
    void removeTranslucentTapView();

    void loadView() override;
    // While revealed, a turn between portrait and landscape fits the list
    // to the panel's new height, keeping the header on screen.
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;

private:
    std::weak_ptr<MPStorageItemAttachmentListController> weakSelf();
    void fitRevealedListToPanel();

    double m_maxHeight;
    MPStorageItemRef m_container;
    MPStorageItemAttachmentsTableViewController::SelectionBlock m_selection;
    bool m_revealed { false };
    std::shared_ptr<MPStorageItemAttachmentsTableViewController> m_tableController;
    std::shared_ptr<platform::ImageView> m_headerView;
    std::shared_ptr<platform::ImageView> m_headerArrowView;
    std::shared_ptr<platform::ImageView> m_shadowView;
    std::shared_ptr<platform::View> m_translucentTapView;
};
