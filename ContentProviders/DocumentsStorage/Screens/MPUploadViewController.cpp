#include "ContentProviders/DocumentsStorage/Screens/MPUploadViewController.h"

#include "platform/foundation/RunLoop.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPUploadViewController);

std::vector<std::string> MPUploadViewController::filePathsOfItems(const MPStorageItems& items)
{
    std::vector<std::string> paths;
    for (const auto& item : items)
        if (item)
            paths.push_back(item->URL().path());
    return paths;
}

MPUploadViewController::~MPUploadViewController() { platform::RunLoop::current()->cancelPerforms(this); }

void MPUploadViewController::showInView(const std::shared_ptr<platform::View>& view)
{
    m_showInView = view;
    m_hasBackgroundActivity = true;
}

void MPUploadViewController::dismissDelayed(bool delayed, std::function<void()> completion)
{
    m_dismissCompletion = std::move(completion);
    dismissWithDelay(delayed ? kDismissDelay : 0);
}

void MPUploadViewController::dismissWithDelay(double seconds)
{
    m_hasBackgroundActivity = false;
    if (seconds < 1.1920928955078125e-7) {
        close();
        return;
    }
    // The screen stays alive until it has closed.
    auto keep = std::static_pointer_cast<MPUploadViewController>(selfRef());
    platform::RunLoop::current()->performAfterDelay(seconds, this, [keep] { keep->close(); });
}

void MPUploadViewController::close()
{
    m_hasBackgroundActivity = false;
    m_closed = true;
    if (auto completion = std::move(m_dismissCompletion)) {
        m_dismissCompletion = nullptr;
        completion();
    }
}
