#pragma once
// One stored document shown whole, as the content of the stored document
// browser: a picture scaled to fit the screen, a PDF's pages one under the
// other at the screen's width on the light grey of the palette. This first
// form draws the document itself (no web view): it shows pictures and PDF
// files, the first kMaxPages pages of a longer one; the browser keeps the
// name and thumbnail for every other type. Drawn again whenever the width
// changes. Lives on the main thread.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class MPStoredDocumentViewController : public platform::ViewController {
    PLATFORM_CLASS(MPStoredDocumentViewController, platform::ViewController)
public:
    static constexpr std::size_t kMaxPages = 10;
    // Space around and between the pages, in points.
    static constexpr double kPageMargin = 10;

    explicit MPStoredDocumentViewController(MPStorageItemRef item);

    // The item's document is a picture or a PDF file.
    [[nodiscard]] static bool canShowItem(const MPStorageItemRef& item);

    [[nodiscard]] const MPStorageItemRef& documentItem() const { return m_documentItem; }
    // One image view per page shown (one for a picture); empty until laid
    // out, and when the file cannot be read.
    [[nodiscard]] const std::vector<std::shared_ptr<platform::ImageView>>& pageViews() const { return m_pageViews; }

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    void showPages(double width);
    void showPicture(const std::string& path, double width, double scale);
    void showPDF(const std::string& path, double width, double scale);
    void addPage(std::shared_ptr<platform::Image> image, double width, double& y);

    MPStorageItemRef m_documentItem;
    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::vector<std::shared_ptr<platform::ImageView>> m_pageViews;
    double m_shownWidth { 0 };
};
