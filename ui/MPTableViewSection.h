#pragma once
// A section of a grouped table built from finished cells: its rows, title
// and footer title, header and footer views, and the screen each row opens.
// When its rows change it tells its delegate (the screen showing it) after
// `cells` already holds the new state; row numbers count within the section.
// Lives on the main thread.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

class MPTableViewSection;

// All operations optional; the `implements…` queries tell a section whether
// to send the message at all.
class MPTableViewSectionDelegate {
public:
    virtual ~MPTableViewSectionDelegate() = default;
    virtual void tableViewSectionDidReloadRowsAtIndexes(MPTableViewSection&, const std::vector<std::size_t>&) { }
    virtual void tableViewSectionNeedsRevealRowAtIndex(MPTableViewSection&, long) { }
    virtual void tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection&, const std::vector<std::size_t>&) { }
    virtual void tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection&, const std::vector<std::size_t>&) { }
    virtual void tableViewSectionNeedsReload(MPTableViewSection&) { }
    virtual bool implementsDidReloadRows() const { return false; }
    virtual bool implementsNeedsRevealRow() const { return false; }
    virtual bool implementsDidInsertRows() const { return false; }
    virtual bool implementsDidDeleteRows() const { return false; }
    virtual bool implementsNeedsReload() const { return false; }
};

class MPTableViewSection : public platform::Object {
    PLATFORM_CLASS(MPTableViewSection, platform::Object)

public:
    using Cells = std::vector<platform::TableViewCellRef>;

    // Built on first request from `title` and kept (a later title does not change it).
    virtual std::shared_ptr<platform::View> headerView();
    virtual std::shared_ptr<platform::View> footerView() { return nullptr; }
    std::size_t numberOfRows() const { return m_cells.size(); }
    // Subclasses rebuild `cells` here and report the change.
    virtual void update() { }
    virtual std::shared_ptr<platform::ViewController> contentViewControllerForRowAtIndex(std::size_t) { return nullptr; }
    virtual void rowWasSelectedAtIndex(std::size_t) { }
    virtual bool isModalViewControllerForRowAtIndex(std::size_t) { return false; }
    virtual bool isSelectionAllowedForRowAtIndex(std::size_t) { return true; }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& footerTitle() const { return m_footerTitle; }
    void setFooterTitle(std::string title) { m_footerTitle = std::move(title); }
    const Cells& cells() const { return m_cells; }
    // Tells nobody: the caller reports the change.
    void setCells(Cells cells) { m_cells = std::move(cells); }
    std::shared_ptr<MPTableViewSectionDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPTableViewSectionDelegate> delegate) { m_delegate = std::move(delegate); }

protected:
    void tellDidReloadRows(const std::vector<std::size_t>& rows);
    void tellNeedsRevealRow(long row);
    void tellDidInsertRows(const std::vector<std::size_t>& rows);
    void tellDidDeleteRows(const std::vector<std::size_t>& rows);
    void tellNeedsReload();

private:
    std::shared_ptr<platform::View> m_headerView;
    std::string m_title;
    std::string m_footerTitle;
    Cells m_cells;
    std::weak_ptr<MPTableViewSectionDelegate> m_delegate;
};

// A section about one device. The device model lives above this library,
// so the device is held as the object it is; concrete sections know its class.
class MPDeviceTableViewSection : public MPTableViewSection {
    PLATFORM_CLASS(MPDeviceTableViewSection, MPTableViewSection)

public:
    MPDeviceTableViewSection() = default;
    const std::shared_ptr<platform::Object>& device() const { return m_device; }
    void setDevice(std::shared_ptr<platform::Object> device) { m_device = std::move(device); }
    // Stores the device and calls `update`; concrete sections call it once made.
    void initWithDevice(std::shared_ptr<platform::Object> device);

private:
    std::shared_ptr<platform::Object> m_device;
};
