#pragma once
// The expanding rows of the page-range picker: a tick while the row is the
// chosen one, the document's page count, and a delegate that hears the
// page range the row stands for (location from 0, length in pages).
// Subclasses: one page on a wheel, several pages typed as first and last
// page numbers. Main thread only.

#include <memory>

#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableViewCell.h"

class MPPageRangeCell;

class MPPageRangeCellDelegate {
public:
    virtual ~MPPageRangeCellDelegate() = default;
    virtual void pageRangeCellDidChangeValue(MPPageRangeCell& cell, GBRange range) = 0;
};

class MPPageRangeCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPPageRangeCell, platform::TableViewCell)
public:
    explicit MPPageRangeCell(std::string reuseIdentifier);

    [[nodiscard]] std::shared_ptr<MPPageRangeCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPPageRangeCellDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::size_t documentPageCount() const { return m_documentPageCount; }
    virtual void setDocumentPageCount(std::size_t count) { m_documentPageCount = count; }
    [[nodiscard]] bool isActive() const { return m_active; }
    // Nothing when the state stays; the subclass reacts in activeDidChange.
    void setActive(bool active);
    virtual void setPageRange(GBRange range) = 0;

    [[nodiscard]] const std::shared_ptr<platform::ImageView>& checkmarkImageView() const { return m_checkmarkImageView; }
    [[nodiscard]] const platform::LayoutConstraintRef& customTextLeftOffset() const { return m_customTextLeftOffset; }
    void layoutSubviews() override;

protected:
    virtual void activeDidChange() { }
    void reportRange(GBRange range);
    // Lays `label` out at the text offset, `top` points down.
    void placeLeadingLabel(platform::View& label, double top);

private:
    std::weak_ptr<MPPageRangeCellDelegate> m_delegate;
    std::size_t m_documentPageCount { 0 };
    bool m_active { false };
    std::shared_ptr<platform::ImageView> m_checkmarkImageView;
    platform::LayoutConstraintRef m_customTextLeftOffset;
};
