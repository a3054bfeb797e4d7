#pragma once
// A row of the print and share sources: an icon and a title. With both, the
// title sits one offset to the right of the icon; alone, the title keeps its
// leading offset.
// Lives on the main thread, like every view.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPTableViewCell.h"

class MPPrintShareItemTableViewCell : public MPTableViewCell {
    PLATFORM_CLASS(MPPrintShareItemTableViewCell, MPTableViewCell)

public:
    using MPTableViewCell::MPTableViewCell;

    std::shared_ptr<platform::Image> icon() const { return m_itemIconView ? m_itemIconView->image() : nullptr; }
    void setIcon(std::shared_ptr<platform::Image> icon);
    std::shared_ptr<platform::Image> highlightedIcon() const { return m_itemIconView ? m_itemIconView->highlightedImage() : nullptr; }
    void setHighlightedIcon(std::shared_ptr<platform::Image> icon) { itemIconView()->setHighlightedImage(std::move(icon)); }
    std::string title() const { return m_itemTitleLabel ? m_itemTitleLabel->text() : std::string(); }
    void setTitle(const std::optional<std::string>& title);
    // 20 on a tablet, 15 otherwise.
    [[nodiscard]] static double defaultOffset();

    const std::shared_ptr<platform::ImageView>& itemIconView();
    const std::shared_ptr<platform::Label>& itemTitleLabel();
    const platform::LayoutConstraintRef& spaceConstraint() const { return m_spaceConstraint; }

private:
    bool hasIcon() const { return m_itemIconView && m_itemIconView->superview(); }
    bool hasTitle() const { return m_itemTitleLabel && m_itemTitleLabel->superview(); }
    void addSpaceConstraint();

    std::shared_ptr<platform::ImageView> m_itemIconView;
    std::shared_ptr<platform::Label> m_itemTitleLabel;
    platform::LayoutConstraintRef m_spaceConstraint;
    platform::LayoutConstraintRef m_leftTitleConstraint;
    platform::LayoutConstraintRef m_rightTitleConstraint;
    platform::LayoutConstraintRef m_iconWidthConstraint;
    platform::LayoutConstraintRef m_iconHeightConstraint;
};
