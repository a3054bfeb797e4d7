#pragma once
// The seam between the sources screen and the print tasks behind its rows.
// The tasks (the saved-files, photo-album and received-file print tasks)
// live above this library, so a section makes its task by class name
// (`platform::ClassObject::named`, the class registered at load time) and
// talks to it through this interface, which the task classes adopt beside
// their task-controller base. Without a registered class a section has no
// task: its row shows the section's own title and opens nothing.
// Lives on the main thread.

#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/Screens/MPDocumentDisplayController.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

class MPFilesSourceTask;

// Hears a task that is done with what it shows or wants the user back on
// the home screen (the section that made it, which passes both on to its
// screen). Both optional.
class MPFilesSourceTaskDelegate {
public:
    virtual ~MPFilesSourceTaskDelegate() = default;
    virtual void taskControllerShouldDismiss(MPFilesSourceTask&) { }
    virtual void taskControllerShouldGoHome(MPFilesSourceTask&) { }
};

class MPFilesSourceTask {
public:
    virtual ~MPFilesSourceTask() = default;
    [[nodiscard]] virtual std::string title() const = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::Image> icon() const = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::Image> highlightedIcon() const = 0;
    // The task's screen.
    [[nodiscard]] virtual platform::ViewControllerRef contentViewController() = 0;
    [[nodiscard]] virtual bool canHandeURL(const platform::URL& url) const = 0;
    virtual bool handleURL(const platform::URL& url) = 0;
    // Tablet: where the task shows its browser, grid and print screen.
    virtual void setDocumentDisplayController(std::weak_ptr<MPDocumentDisplayController> controller) = 0;
    // The received-file task starts showing its file (tablet).
    virtual void activate() { }
    // Frees what the task holds when the screen closes it.
    virtual void clearResources() { }
    // Who hears the task's requests (held weakly); a task that sends none
    // ignores it.
    virtual void setSourceDelegate(std::weak_ptr<MPFilesSourceTaskDelegate>) { }

    // A new task of the class registered under `className`, when that
    // class adopts this interface; none otherwise.
    [[nodiscard]] static std::shared_ptr<MPFilesSourceTask> taskOfClassNamed(const std::string& className);
};
