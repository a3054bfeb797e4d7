#pragma once
// The store's product sheet. There is no store here: the sheet shows the
// product's store address and says it is ready at once; a loader of the
// host's (tests) may answer otherwise. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPStoreProductViewController;

class MPStoreProductViewControllerDelegate {
public:
    virtual ~MPStoreProductViewControllerDelegate() = default;
    virtual void productViewControllerDidFinish(MPStoreProductViewController& sheet) = 0;
};

class MPStoreProductViewController : public platform::ViewController {
    PLATFORM_CLASS(MPStoreProductViewController, platform::ViewController)

public:
    using Completion = std::function<void(bool loaded, const std::optional<platform::Error>& error)>;
    using Loader = std::function<void(const std::string& productIdentifier, Completion completion)>;

    // Replaces the stand-in's loader (null: the stand-in again).
    static void setLoader(Loader loader);

    std::shared_ptr<MPStoreProductViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPStoreProductViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::optional<std::string>& productIdentifier() const { return m_productIdentifier; }

    // The completion comes on the main run loop, never inside this call.
    void loadProductWithIdentifier(const std::string& productIdentifier, Completion completion);
    // The user closes the sheet.
    void finish();

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;

private:
    std::weak_ptr<MPStoreProductViewControllerDelegate> m_delegate;
    std::optional<std::string> m_productIdentifier;
    std::shared_ptr<platform::Label> m_addressLabel;
};
