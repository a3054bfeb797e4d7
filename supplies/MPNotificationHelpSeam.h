#pragma once
// How the notification details and the banners reach the help centre,
// which sits above this library: the application installs the functions
// at load. Without them no help page can be fetched or opened. Main thread
// only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

class MPDevice;

struct MPNotificationHelpSeam {
    using PageCompletion = std::function<void(const std::optional<platform::URL>& page, const std::optional<platform::Error>& error)>;
    // Starts asking for the page of a help reference for a printer; false,
    // with no completion to come, when no request can be made (no printer,
    // an empty reference).
    using FetchPage = std::function<bool(const std::shared_ptr<MPDevice>& device, const std::string& helpReference, PageCompletion completion)>;

    enum class DocumentPresentation { Modal, Pushed };
    // Opens the application's help page `identifier` titled
    // "cNotifications": modally over the application, or pushed onto
    // `presenter`'s navigation; `opened` runs then.
    // Sends the page's screen view under "/notifications".
    using ShowDocument = std::function<void(const std::string& identifier, DocumentPresentation how,
        platform::ViewController& presenter, std::function<void()> opened)>;

    static FetchPage& fetchPage()
    {
        static FetchPage fetch;
        return fetch;
    }
    static ShowDocument& showDocument()
    {
        static ShowDocument show;
        return show;
    }
};
