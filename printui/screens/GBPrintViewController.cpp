/*
 * Makes the concrete print screens from registered class names and decides by MIME type whether a
 * document can be printed. Each factory instantiates its screen first and then calls the matching
 * virtual initialiser on it, so a caller gets either an initialised screen or null. The
 * printability check stands apart: the factories do not consult it.
 */
#include "printui/screens/GBPrintViewController.h"

#include "PrintKit/PrintService/WebArchive/MPCloudPrintServices.h"
#include "core/values/NSString+MPExtension.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/ClassObject.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(GBPrintViewController);

namespace print_view_controller_detail {

// Null stands for a name that finds no class, a class outside this hierarchy and a failed cast
// alike, so the factories need one test before they initialise.
std::shared_ptr<GBPrintViewController> screenOfClass(std::string_view name)
{
    const auto* screenClass = platform::ClassObject::named(name);
    if (!screenClass || !screenClass->isSubclassOf(GBPrintViewController::staticClass()))
        return nullptr;
    return std::dynamic_pointer_cast<GBPrintViewController>(screenClass->instantiate());
}

} // namespace print_view_controller_detail

std::shared_ptr<GBPrintViewController> GBPrintViewController::controllerWithImage(
    const std::shared_ptr<platform::Image>& image, const Parameters& parameters)
{
    auto screen = print_view_controller_detail::screenOfClass("GBImagzAdadeViewController");
    // The base initialiser returns false, so a class that does not override it also ends as null
    // here.
    return screen && screen->initWithImage(image, parameters) ? screen : nullptr;
}

std::shared_ptr<GBPrintViewController> GBPrintViewController::controllerWithImagePreviewImage(
    const std::shared_ptr<platform::Image>& image, const std::shared_ptr<platform::Image>& previewImage,
    const Parameters& parameters)
{
    auto screen = print_view_controller_detail::screenOfClass("GBImagzAdadeViewController");
    return screen && screen->initWithImagePreviewImage(image, previewImage, parameters) ? screen : nullptr;
}

std::shared_ptr<GBPrintViewController> GBPrintViewController::controllerWithDocumentURL(const platform::URL& documentURL,
    const std::string& MIMEType, const std::shared_ptr<platform::WebView>& contentWebView, const Parameters& parameters)
{
    auto screen = print_view_controller_detail::screenOfClass("GBDocumentPrintViewController");
    return screen && screen->initWithDocumentURL(documentURL, MIMEType, contentWebView, parameters) ? screen : nullptr;
}

bool GBPrintViewController::canPrintDocumentWithMIMEType(std::string_view MIMEType)
{
    switch (NSString_MPMIMETypeStringExtension::documentTypeFromMIMEType(MIMEType)) {
    case MPDocumentTypeUnknown:
        return false;
    case MPDocumentTypeWebPage:
    case MPDocumentTypeWordProcessing:
    case MPDocumentTypeSpreadsheet:
    case MPDocumentTypePresentation: {
        // Asked anew on each call, so the answer for one type can change while the app runs. A
        // missing manager counts as unavailable.
        auto cloud = MPCloudPrintServiceSeam::sharedServiceManager();
        return cloud && cloud->isAvailable();
    }
    default:
        return true;
    }
}
