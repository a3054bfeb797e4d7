#pragma once
// A fixed number of pages side by side in a horizontally paging scroll view
// with a page indicator strip (40 points) below it. Each page is the view
// of a controller that the data source hands out by index; a page is placed
// once (recognised by its view having a superview), the indicator and the
// visible page are kept in step, the delegate hears the page in view, and
// pages that move with the scroll position get the content offset.
// Main thread only.

#include <memory>

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "ui/MPPageControl.h"

class MPScrollViewControllerDataSource {
public:
    virtual ~MPScrollViewControllerDataSource() = default;
    // Asked many times for one index: must answer the same controller each time.
    [[nodiscard]] virtual std::shared_ptr<platform::ViewController> viewControllerAtIndex(unsigned long index) = 0;
};

class MPScrollViewControllerDelegate {
public:
    virtual ~MPScrollViewControllerDelegate() = default;
    // On every scroll callback, also when the page did not change.
    virtual void scrollViewControllerDidScrollToPageAtIndex(long page) = 0;
};

class MPScrollViewController : public platform::ViewController, public platform::ScrollViewDelegate {
    PLATFORM_CLASS(MPScrollViewController, platform::ViewController)

public:
    static constexpr double kPageControlHeight = 40.0;

    MPScrollViewController() = default;
    explicit MPScrollViewController(unsigned long numberOfPages) : m_numberOfPages(numberOfPages) { }
    ~MPScrollViewController() override;

    unsigned long numberOfPages() const { return m_numberOfPages; }
    // A new count empties the scroll view, places the new pages and shows
    // page 0; frames and content size follow at updateControlFrames.
    void setNumberOfPages(unsigned long count);
    std::shared_ptr<MPScrollViewControllerDataSource> scrollDataSource() const { return m_dataSource.lock(); }
    void setScrollDataSource(std::weak_ptr<MPScrollViewControllerDataSource> d) { m_dataSource = std::move(d); }
    std::shared_ptr<MPScrollViewControllerDelegate> scrollViewControllerDelegate() const { return m_delegate.lock(); }
    void setScrollViewControllerDelegate(std::weak_ptr<MPScrollViewControllerDelegate> d) { m_delegate = std::move(d); }
    bool pageControlUsed() const { return m_pageControlUsed; }
    void setPageControlUsed(bool used) { m_pageControlUsed = used; }

    // Made on first read.
    const std::shared_ptr<platform::ScrollView>& scrollView();
    const std::shared_ptr<MPPageControl>& pageControl();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Frames and content size from the view's current frame.
    void updateControlFrames();
    void reloadPages();
    void loadViewControllerAtIndex(long index);
    void moveToPage(long page, bool animated);
    void pageControlValueDidChange();
    void notifyDelegateAboutScrollToPageAtIndex(long page);
    void updateSubviewsWithContentOffset(platform::Point offset);

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

private:
    unsigned long m_numberOfPages { 0 };
    std::weak_ptr<MPScrollViewControllerDataSource> m_dataSource;
    std::weak_ptr<MPScrollViewControllerDelegate> m_delegate;
    bool m_pageControlUsed { false };
    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::shared_ptr<MPPageControl> m_pageControl;
};
