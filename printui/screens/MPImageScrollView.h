#pragma once
// A horizontally paged scroll view that asks its data source for one view
// controller per page and keeps only the current page and its neighbours
// in the view; it reports page changes and every scroll to its paging
// delegate, and passes touches on so that taps reach the screen behind.
// Lives on the main thread.

#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class MPImageScrollView;

// Both operations are optional: the `implements…` answers say which exist.
class MPImageScrollViewDataSource {
public:
    virtual ~MPImageScrollViewDataSource() = default;
    [[nodiscard]] virtual bool implementsNumberOfPages() const { return true; }
    [[nodiscard]] virtual unsigned numberOfPagesInImageScrollView(MPImageScrollView&) { return 0; }
    [[nodiscard]] virtual bool implementsViewControllerForPage() const { return true; }
    [[nodiscard]] virtual std::shared_ptr<platform::ViewController> imageScrollViewViewControllerForPageAtIndex(MPImageScrollView&, long)
    {
        return nullptr;
    }
};

class MPImageScrollViewDelegate {
public:
    virtual ~MPImageScrollViewDelegate() = default;
    virtual void scrollViewDidChangeVisiblePageIndex(MPImageScrollView& view, long index) = 0;
    virtual void imageScrollViewDidScroll(MPImageScrollView& view) = 0;
};

struct MPPageRange {
    long location { 0 };
    long length { 0 };
    [[nodiscard]] bool contains(long i) const { return i >= location && i < location + length; }
    bool operator==(const MPPageRange&) const = default;
};

class MPImageScrollView : public platform::ScrollView, public platform::ScrollViewDelegate {
public:
    // The page count meaning "not known": no pages are laid out.
    static constexpr unsigned kUnknownPageCount = 0x7FFFFFFF;

    // Page 0, an unknown page count, paging on, no indicators, no
    // scroll-to-top; the factory makes the view its own scroll delegate.
    explicit MPImageScrollView(platform::Rect frame);
    static std::shared_ptr<MPImageScrollView> initWithFrame(platform::Rect frame);

    [[nodiscard]] std::shared_ptr<MPImageScrollViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<MPImageScrollViewDataSource>& dataSource);
    [[nodiscard]] std::shared_ptr<MPImageScrollViewDelegate> pagingDelegate() const { return m_pagingDelegate.lock(); }
    void setPagingDelegate(const std::shared_ptr<MPImageScrollViewDelegate>& delegate) { m_pagingDelegate = delegate; }
    void clearPagingDelegate() { m_pagingDelegate.reset(); }

    [[nodiscard]] unsigned numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(unsigned pages) { m_numberOfPages = pages; }
    [[nodiscard]] long currentPageIndex() const { return m_currentPageIndex; }
    void setCurrentPageIndex(long index) { m_currentPageIndex = index; }
    [[nodiscard]] double distanceBetweenImages() const { return m_distanceBetweenImages; }
    void setDistanceBetweenImages(double distance) { m_distanceBetweenImages = distance; }
    [[nodiscard]] std::vector<std::shared_ptr<platform::ViewController>> visiblePageViewControllers() const { return m_visibleViewControllers; }

    // The frame size, width and height swapped on a phone when the view is
    // turned by about a quarter turn.
    [[nodiscard]] platform::Size pageSize() const;
    [[nodiscard]] MPPageRange rangeForPageAtIndex(long index) const;
    // The page nearest the offset; a jump of two or more pages is undone.
    [[nodiscard]] long calculateIndexOfCurrentPage();
    void setupVisiblePages();

    void layoutSubviews() override;
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
    void scrollViewDidScroll(platform::ScrollView& view) override;

private:
    std::weak_ptr<MPImageScrollViewDataSource> m_dataSource;
    std::weak_ptr<MPImageScrollViewDelegate> m_pagingDelegate;
    unsigned m_numberOfPages { kUnknownPageCount };
    long m_currentPageIndex { 0 };
    std::vector<std::shared_ptr<platform::ViewController>> m_visibleViewControllers;
    double m_distanceBetweenImages { 0 };
};
