/*
 * Shows a store product as a label with its identifier, while a replaceable loader decides whether
 * loading succeeded. Loading and viewDidLoad can come in either order: the identifier is kept, and
 * whichever runs second fills the label. finish() just tells the delegate, which has to close the
 * sheet.
 */
#include "app/tour/MPStoreProductViewController.h"

#include <mutex>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPStoreProductViewController);

namespace store_product_detail {

MPStoreProductViewController::Loader& installedLoader()
{
    static MPStoreProductViewController::Loader loader;
    return loader;
}

} // namespace store_product_detail

void MPStoreProductViewController::setLoader(Loader loader) { store_product_detail::installedLoader() = std::move(loader); }

void MPStoreProductViewController::loadProductWithIdentifier(const std::string& productIdentifier, Completion completion)
{
    m_productIdentifier = productIdentifier;
    if (m_addressLabel)
        m_addressLabel->setText("Store product " + productIdentifier);
    // The loader is copied now, so a later setLoader does not affect this request. Queuing it lets
    // the caller present the sheet before the completion runs, and the closure holds nothing of
    // the controller, which may be gone by then.
    const Loader loader = store_product_detail::installedLoader();
    RunLoop::main()->perform([loader, productIdentifier, completion = std::move(completion)] {
        if (loader)
            loader(productIdentifier, completion);
        else if (completion)
            completion(true, std::nullopt);
    });
}

void MPStoreProductViewController::finish()
{
    if (auto target = delegate())
        target->productViewControllerDidFinish(*this);
}

void MPStoreProductViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    m_addressLabel = makeView<Label>(view()->bounds());
    m_addressLabel->setTextAlignment(TextAlignment::Center);
    m_addressLabel->setNumberOfLines(0);
    if (m_productIdentifier)
        m_addressLabel->setText("Store product " + *m_productIdentifier);
    view()->addSubview(m_addressLabel);
}

unsigned MPStoreProductViewController::supportedInterfaceOrientations() const
{
    return isPadIdiom() ? OrientationMaskLandscape : OrientationMaskPortrait;
}
