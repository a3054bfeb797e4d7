/*
 * Builds one-row table sections that each stand in front of a task object created from a class
 * name. The row shows the task's title and icons, selecting it leads to the task's content screen,
 * and URLs offered to the section go on to the task. Requests from the task travel the other way,
 * through a small listener to the section's delegate. When no task could be created, the row keeps
 * a localized title, opens no screen and accepts no URL.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPFilesSections.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Device.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPFilesSourceSection);
PLATFORM_DEFINE_CLASS(MPSavedFilesTableViewSection);
PLATFORM_DEFINE_CLASS(MPPhotoAlbumsSection);
PLATFORM_DEFINE_CLASS(MPInboxFileTableViewSection);

using namespace platform;

namespace files_sections_detail {

bool pad() { return Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad; }

} // namespace files_sections_detail

std::shared_ptr<MPTableViewSection> cloudStoragesSection()
{
    // The class is looked up by name at run time, so the result is null when no such class is
    // found or when its instance is not a table section; callers must check.
    const auto* cls = ClassObject::named("MPCloudStoragesTableViewSection");
    return cls ? std::dynamic_pointer_cast<MPTableViewSection>(cls->instantiate()) : nullptr;
}

// Held by the section, weakly by the task: the task's requests reach the
// section only while it lives.
class MPFilesSourceSection::TaskListener : public MPFilesSourceTaskDelegate {
public:
    explicit TaskListener(MPFilesSourceSection& section) : m_section(section) { }
    void taskControllerShouldDismiss(MPFilesSourceTask& task) override
    {
        // A delegate that does not implement the task delegate interface fails this cast, and the
        // request is dropped.
        if (auto* screen = dynamic_cast<MPFilesSourceTaskDelegate*>(m_section.delegate().get()))
            screen->taskControllerShouldDismiss(task);
    }
    void taskControllerShouldGoHome(MPFilesSourceTask& task) override
    {
        if (auto* screen = dynamic_cast<MPFilesSourceTaskDelegate*>(m_section.delegate().get()))
            screen->taskControllerShouldGoHome(task);
    }

private:
    MPFilesSourceSection& m_section;
};

void MPFilesSourceSection::passTaskRequestsToDelegate()
{
    if (!m_task)
        return;
    // The section must keep the listener in a member: the task holds it only weakly, so a local
    // one would be gone when this method returns.
    m_taskListener = std::make_shared<TaskListener>(*this);
    m_task->setSourceDelegate(m_taskListener);
}

MPFilesSourceSection::MPFilesSourceSection(const char* taskClassName, const char* titleKey)
    : m_task(MPFilesSourceTask::taskOfClassNamed(taskClassName)), m_titleKey(titleKey)
{
    setTitle(localized(titleKey));
    m_cell = makeView<MPPrintShareItemTableViewCell>();
    m_cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    setCells({ m_cell });
    // Comes last because update() writes to the cell created above.
    update();
}

void MPFilesSourceSection::update()
{
    // With no task only the title is set; the cell's icons are left as they are.
    if (!m_task) {
        m_cell->setTitle(localized(m_titleKey));
        return;
    }
    m_cell->setTitle(m_task->title());
    m_cell->setIcon(m_task->icon());
    m_cell->setHighlightedIcon(m_task->highlightedIcon());
}

void MPFilesSourceSection::setDisplayController(std::weak_ptr<MPDocumentDisplayController> controller)
{
    // Without a task the controller is dropped, not kept for later.
    if (m_task)
        m_task->setDocumentDisplayController(std::move(controller));
}

std::shared_ptr<ViewController> MPFilesSourceSection::handlerViewController() { return m_task ? m_task->contentViewController() : nullptr; }

std::shared_ptr<ViewController> MPFilesSourceSection::contentViewControllerForRowAtIndex(std::size_t)
{
    return m_task ? m_task->contentViewController() : nullptr;
}

bool MPFilesSourceSection::canHandleURL(const URL& url) { return m_task && m_task->canHandeURL(url); }

bool MPFilesSourceSection::handleURL(const URL& url) { return m_task && m_task->handleURL(url); }

MPSavedFilesTableViewSection::MPSavedFilesTableViewSection() : MPFilesSourceSection("MPPrintSavedFilesTaskController", "cLocalFiles")
{
    passTaskRequestsToDelegate();
}

MPSavedFilesTableViewSection::~MPSavedFilesTableViewSection()
{
    // Clears both links into the screen, so a task that something else still holds stops reporting
    // here.
    if (task()) {
        task()->setSourceDelegate({});
        task()->setDocumentDisplayController({});
    }
}

MPPhotoAlbumsSection::MPPhotoAlbumsSection() : MPFilesSourceSection("MPPrintPhotoAlbumsTaskController", "cPhotos") { passTaskRequestsToDelegate(); }

MPPhotoAlbumsSection::~MPPhotoAlbumsSection()
{
    if (task())
        task()->setSourceDelegate({});
}

MPInboxFileTableViewSection::MPInboxFileTableViewSection() : MPFilesSourceSection("MPPrintInboxFileTaskController", "cInbox")
{
    // Runs after the base constructor has created the cell, and so replaces the disclosure
    // indicator set there.
    itemCell()->setAccessoryType(TableViewCellAccessoryType::None);
    itemCell()->setBackgroundView(nullptr);
    itemCell()->contentView().setBackgroundColor(Color::clear());
}

std::shared_ptr<ViewController> MPInboxFileTableViewSection::handlerViewController()
{
    // A stored controller that is still alive wins on every device, so this check precedes the pad
    // test.
    if (auto stored = m_handlerViewController.lock())
        return stored;
    if (files_sections_detail::pad())
        return nullptr;
    auto content = task() ? task()->contentViewController() : nullptr;
    // The task's content counts as a handler only if it can take URLs; any other screen gives
    // null.
    return dynamic_cast<MPURLHandlerViewController*>(content.get()) ? content : nullptr;
}

std::shared_ptr<ViewController> MPInboxFileTableViewSection::contentViewControllerForRowAtIndex(std::size_t index)
{
    // On a pad the row supplies no screen and reports itself as modal; selecting it activates the
    // task instead. Elsewhere the base class supplies the task's screen and selection does nothing
    // more.
    return files_sections_detail::pad() ? nullptr : MPFilesSourceSection::contentViewControllerForRowAtIndex(index);
}

bool MPInboxFileTableViewSection::isModalViewControllerForRowAtIndex(std::size_t) { return files_sections_detail::pad(); }

void MPInboxFileTableViewSection::rowWasSelectedAtIndex(std::size_t)
{
    if (files_sections_detail::pad() && task())
        task()->activate();
}

bool MPInboxFileTableViewSection::handleURL(const URL& url)
{
    const bool handled = MPFilesSourceSection::handleURL(url);
    // Accepting a URL may change the task's title or icons, so the row is read again; a refused
    // URL leaves it alone.
    if (handled)
        update();
    return handled;
}
