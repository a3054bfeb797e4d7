/*
 * Finds the SVG picture for a key, wraps it in an overlay controller and keeps that controller
 * while it is shown. The held controller is also the busy flag: a show request is ignored while it
 * is set, and it is released when the dismissal's completion runs. Looking up a picture also
 * updates the size flag, which is copied into the new controller before its view loads.
 */
#include "app/home/coachmarks/MPCoachmarkManager.h"

#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Screen.h"

std::shared_ptr<MPCoachmarkManager> MPCoachmarkManager::coachmarkManager()
{
    static std::shared_ptr<MPCoachmarkManager> shared = std::make_shared<MPCoachmarkManager>();
    return shared;
}

std::optional<platform::URL> MPCoachmarkManager::coachmarkURLWithKey(const std::string& key)
{
    std::optional<platform::URL> url;
    if (auto cached = m_cacheReferences.find(key); cached != m_cacheReferences.end())
        url = cached->second;
    auto bounds = platform::Screen::main().bounds();
    // The cast drops fractions of a point. Key "Capture" on a 320 x 568 screen gives
    // "Capture_320x568", tried before plain "Capture".
    std::string sized = key + "_" + std::to_string(static_cast<int>(bounds.width())) + "x" + std::to_string(static_cast<int>(bounds.height()));
    if (!url) {
        auto bundle = platform::Bundle::mainBundle();
        auto path = bundle->pathForResource(sized, "svg");
        if (path.empty())
            path = bundle->pathForResource(key, "svg");
        if (!path.empty())
            url = platform::URL::fileURLWithPath(path);
    }
    // Afresh on every call: a cached size-specific file counts only for the same screen size.
    m_originalSize = url && std::filesystem::path(url->path()).filename().string().starts_with(sized);
    // A miss is not stored, so a later call searches the bundle again.
    if (url)
        m_cacheReferences.insert_or_assign(key, *url);
    return url;
}

std::shared_ptr<MPCoachmarkViewController> MPCoachmarkManager::createCoachmarkViewControllerWithKey(const std::string& key)
{
    if (key.empty())
        return nullptr;
    // The lookup must come first, because it sets the m_originalSize that the next line hands on.
    auto coachmark = std::make_shared<MPCoachmarkViewController>(coachmarkURLWithKey(key));
    coachmark->setOriginalSize(m_originalSize);
    // shared_from_this needs a manager owned by a shared_ptr; one on the stack can look up URLs
    // but not create coachmarks.
    coachmark->setDelegate(std::static_pointer_cast<MPCoachmarkViewControllerDelegate>(shared_from_this()));
    return coachmark;
}

void MPCoachmarkManager::showCoachmark(const std::string& key, bool animated)
{
    if (m_coachmarkViewController)
        return;
    m_coachmarkViewController = createCoachmarkViewControllerWithKey(key);
    if (m_coachmarkViewController)
        m_coachmarkViewController->showAnimated(animated);
}

void MPCoachmarkManager::dismissCoachmarkAnimated(bool animated)
{
    if (!m_coachmarkViewController)
        return;
    std::weak_ptr<MPCoachmarkManager> weakSelf = weak_from_this();
    auto coachmark = m_coachmarkViewController;
    // The coachmark stores this closure, so it is captured weakly; a strong capture would make it
    // own itself.
    coachmark->dismissAnimated(animated, [weakSelf, weakCoachmark = std::weak_ptr<MPCoachmarkViewController>(coachmark)] {
        if (auto shown = weakCoachmark.lock())
            shown->setDelegate({});
        if (auto self = weakSelf.lock())
            self->m_coachmarkViewController.reset();
    });
}
