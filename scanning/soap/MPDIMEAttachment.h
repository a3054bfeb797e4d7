#pragma once
// One incoming DIME attachment as the SOAP runtime announces it, and one
// registration of a receiver for attachments.
//
// Values; a receiver's callbacks run on the SOAP provider's worker thread.

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"

class MPDIMEAttachment {
public:
    MPDIMEAttachment(std::string attachmentID, std::string type, std::string options)
        : m_attachmentID(std::move(attachmentID)), m_type(std::move(type)), m_options(std::move(options))
    {
    }
    static MPDIMEAttachment attachmentWithID(std::string attachmentID, std::string type, std::string options)
    {
        return MPDIMEAttachment(std::move(attachmentID), std::move(type), std::move(options));
    }

    const std::string& attachmentID() const { return m_attachmentID; }
    const std::string& type() const { return m_type; }
    const std::string& options() const { return m_options; }

private:
    std::string m_attachmentID;
    std::string m_type;
    std::string m_options;
};

// The receiver's state lives in what the callbacks capture (held strongly).
// Any callback may be empty. `data` answers true to go on, false to refuse
// the attachment (which fails the request). No attachment id means every
// attachment.
struct MPDIMEAttachmentReceiver {
    std::function<void(const MPDIMEAttachment&)> begin;
    std::function<bool(const platform::Data&, const MPDIMEAttachment&)> data;
    std::function<void(const MPDIMEAttachment&)> end;
    std::optional<std::string> attachmentID;
};
