#pragma once
// The row of every document list: a 54-point thumbnail at the left, the
// item's name, a "(N)" count after a folder's name, a size-and-date line
// under a document's name, a check mark in the space opened at the left
// while the list multi-selects, a download progress bar over the
// thumbnail and a staple badge with a count for items with attachments.
// The cell lays itself out; the list fills the texts and adds or removes
// the count and details labels. Lives on the main thread.

#include <cstddef>
#include <memory>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableViewCell.h"

class MPDocumentStorageViewItemCell;

class MPDocumentStorageViewItemCellDelegate {
public:
    virtual ~MPDocumentStorageViewItemCellDelegate() = default;
    virtual bool documentStorageViewItemCellShouldEnterSelectionMode(MPDocumentStorageViewItemCell& cell) { return false; }
};

class MPDocumentStorageViewItemCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPDocumentStorageViewItemCell, platform::TableViewCell)
public:
    static constexpr double kRowHeight = 54;

    explicit MPDocumentStorageViewItemCell(std::string reuseIdentifier = {});

    void setDelegate(std::weak_ptr<MPDocumentStorageViewItemCellDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] const MPStorageItemRef& storageItem() const { return m_storageItem; }
    void setStorageItem(MPStorageItemRef item) { m_storageItem = std::move(item); }
    [[nodiscard]] bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    [[nodiscard]] bool isCheckable() const { return m_checkable; }
    void setCheckable(bool checkable) { m_checkable = checkable; }
    [[nodiscard]] std::size_t numberOfAttachments() const { return m_numberOfAttachments; }
    void setNumberOfAttachments(std::size_t count);

    void updateCell();
    void setupProgressView();
    void dismissProgressView();
    [[nodiscard]] static std::shared_ptr<platform::Image> checkmarkImageForState(bool checked);
    // Kept free at the left while editing: 51 on a tablet, else 0.126 of
    // the screen's width.
    [[nodiscard]] static double thumbnailOffset();
    [[nodiscard]] bool isInSelectionMode();

    [[nodiscard]] const std::shared_ptr<platform::ImageView>& thumbnailView() const { return m_thumbnailView; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& informationLabel() const { return m_informationLabel; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& detailsInfoLabel() const { return m_detailsInfoLabel; }
    [[nodiscard]] const std::shared_ptr<platform::ProgressView>& progressView() const { return m_progressView; }
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& checkmarkView() const { return m_checkmarkView; }
    [[nodiscard]] const std::shared_ptr<platform::View>& attachmentsMark() const { return m_attachmentsMark; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& attachmentsCountLabel() const { return m_attachmentsCountLabel; }

    void layoutSubviews() override;
    void prepareForReuse() override;
    void setSelected(bool selected, bool animated = false) override;
    void setEditing(bool editing, bool animated = false) override;

private:
    void updateAttachmentsMark();
    void destroyAttachmentsMark();

    std::weak_ptr<MPDocumentStorageViewItemCellDelegate> m_delegate;
    MPStorageItemRef m_storageItem;
    std::shared_ptr<platform::ImageView> m_thumbnailView;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::Label> m_informationLabel;
    std::shared_ptr<platform::Label> m_detailsInfoLabel;
    std::shared_ptr<platform::ProgressView> m_progressView;
    std::shared_ptr<platform::ImageView> m_checkmarkView;
    std::shared_ptr<platform::View> m_attachmentsMark;
    std::shared_ptr<platform::ImageView> m_stapleView;
    std::shared_ptr<platform::ImageView> m_attachmentsCountSeparator;
    std::shared_ptr<platform::Label> m_attachmentsCountLabel;
    std::size_t m_numberOfAttachments { 0 };
    bool m_checked { false };
    bool m_checkable { false };
};
