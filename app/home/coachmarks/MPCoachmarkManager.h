#pragma once
// Shows one coachmark at a time over the root controller's view. The
// picture of a key is the SVG resource made for the screen's size
// ("<key>_<width>x<height>.svg"), else the size-independent one
// ("<key>.svg"), which is then scaled to fit; found files are cached for
// the process. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/home/coachmarks/MPCoachmarkViewController.h"

class MPCoachmarkManager : public MPCoachmarkViewControllerDelegate, public std::enable_shared_from_this<MPCoachmarkManager> {
public:
    [[nodiscard]] static std::shared_ptr<MPCoachmarkManager> coachmarkManager();

    // Nothing while a coachmark is on screen, or for an empty key.
    void showCoachmark(const std::string& key, bool animated);
    void dismissCoachmarkAnimated(bool animated);
    [[nodiscard]] std::shared_ptr<MPCoachmarkViewController> createCoachmarkViewControllerWithKey(const std::string& key);
    // Also sets originalSize: whether the file is the one made for this screen size.
    [[nodiscard]] std::optional<platform::URL> coachmarkURLWithKey(const std::string& key);
    void coachmarkViewControllerShouldDismiss(MPCoachmarkViewController&) override { dismissCoachmarkAnimated(true); }

    [[nodiscard]] const std::shared_ptr<MPCoachmarkViewController>& coachmarkViewController() const { return m_coachmarkViewController; }
    [[nodiscard]] bool originalSize() const { return m_originalSize; }
    [[nodiscard]] const std::map<std::string, platform::URL>& cacheReferences() const { return m_cacheReferences; }
    // Tests that change the resources start afresh.
    void clearCacheForTesting() { m_cacheReferences.clear(); }

private:
    bool m_originalSize { false };
    std::map<std::string, platform::URL> m_cacheReferences;
    std::shared_ptr<MPCoachmarkViewController> m_coachmarkViewController;
};
