#pragma once
// The public face of every print preview screen: task code holds screens
// by this type and makes them through its factories, which look the
// concrete screen classes up by name so that this face does not depend on
// them. A concrete screen answers its initialiser; one that fails makes
// the factory answer null.
// Lives on the main thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "printui/GBPrinting.h"

class MPPrintToolbarController;

namespace platform {
class WebView;
}

// What the opening task passes to a print screen (string keys and values).
inline constexpr const char* kGBPrintViewParameterPrintSourceTypeKey = "PrintSourceType";
inline constexpr const char* kGBPrintViewParameterMIMETypeKey = "kGBPrintViewParameterMIMETypeKey";
inline constexpr const char* kGBPrintViewParameterCloudStorageTypeKey = "CloudStorageType";
inline constexpr const char* kGBPrintViewParameterPreviewURLKey = "kGBPrintViewParameterPreviewURLKey";

class GBPrintViewController : public platform::ViewController {
    PLATFORM_CLASS(GBPrintViewController, platform::ViewController)
public:
    using Parameters = std::map<std::string, std::string>;

    // The photo screen ("GBImagzAdadeViewController").
    [[nodiscard]] static std::shared_ptr<GBPrintViewController> controllerWithImage(
        const std::shared_ptr<platform::Image>& image, const Parameters& parameters);
    [[nodiscard]] static std::shared_ptr<GBPrintViewController> controllerWithImagePreviewImage(
        const std::shared_ptr<platform::Image>& image, const std::shared_ptr<platform::Image>& previewImage,
        const Parameters& parameters);
    // The document screen ("GBDocumentPrintViewController").
    [[nodiscard]] static std::shared_ptr<GBPrintViewController> controllerWithDocumentURL(const platform::URL& documentURL,
        const std::string& MIMEType, const std::shared_ptr<platform::WebView>& contentWebView, const Parameters& parameters);
    // Unknown types are not printable; web pages and office documents only
    // while the cloud print service is available.
    [[nodiscard]] static bool canPrintDocumentWithMIMEType(std::string_view MIMEType);

    [[nodiscard]] std::shared_ptr<GBPrintViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GBPrintViewControllerDelegate>& delegate) { m_delegate = delegate; }
    [[nodiscard]] virtual std::shared_ptr<MPPrintToolbarController> toolbarController() { return nullptr; }
    // Printing, configuring, or waiting to start.
    [[nodiscard]] virtual bool isBusy() const { return false; }

protected:
    GBPrintViewController() = default;

    // The concrete screens' initialisers; false stands for a nil screen.
    [[nodiscard]] virtual bool initWithImage(const std::shared_ptr<platform::Image>& image, const Parameters& parameters)
    {
        return false;
    }
    [[nodiscard]] virtual bool initWithImagePreviewImage(const std::shared_ptr<platform::Image>& image,
        const std::shared_ptr<platform::Image>& previewImage, const Parameters& parameters)
    {
        return false;
    }
    [[nodiscard]] virtual bool initWithDocumentURL(const platform::URL& documentURL, const std::string& MIMEType,
        const std::shared_ptr<platform::WebView>& contentWebView, const Parameters& parameters)
    {
        return false;
    }

private:
    std::weak_ptr<GBPrintViewControllerDelegate> m_delegate;
};
