/*
 * Checks the scheme, then wraps a web page screen in its own navigation controller and presents
 * that from the main toolbar controller.
 */
#include "app/launch/MPWebPageRequest.h"

#include <memory>

#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"
#include "ui/UIViewController+UIAdditions.h"

bool MPIsWebPageURL(const platform::URL& url)
{
    return url.scheme() == "http" || url.scheme() == "https";
}

bool MPOpenWebPageURL(const platform::URL& url)
{
    if (!MPIsWebPageURL(url))
        return false;
    // Looked up before the page is made, so a failed call creates no screens.
    auto main = UIViewController_UIAdditions::mainToolbarController();
    if (!main)
        return false;
    auto page = MPWebViewController::create(url.absoluteString(), true);
    auto navigation = std::make_shared<MPNavigationController>(page);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*navigation))
        builder->setupNavigationBar(navigation->navigationBar());
    main->showModalController(navigation, true, nullptr);
    return true;
}
