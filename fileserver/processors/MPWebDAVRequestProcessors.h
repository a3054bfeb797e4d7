#pragma once
// One processor per WebDAV method family, each carrying out its methods on
// the shared documents tree. Main thread only; a processor is shared by
// all connections, so what one request leaves for its next step is filed
// under that request.

#include <functional>
#include <map>

#include "fileserver/processors/MPBaseHTTPRequestProcessor.h"

// "GET", "HEAD": a file, or for a folder the page telling the client's
// operating system how to connect.
class MPGetHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    // The file of a how-to page for a resource name and a language tag;
    // installed by the application (its help bundle). Without one every
    // folder gets the "Not supported!" page.
    using HelpPageLocator = std::function<std::optional<std::string>(const std::string& resource, const std::string& locale)>;
    static void setHelpPageLocator(HelpPageLocator locator);

    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
    void fillResponseForDocument(MPHTTPServerResponse& response, const MPSharedDocumentsStorageItem& item, bool appendBodyData);
    void fillResponseForContainer(MPHTTPServerResponse& response, const MPHTTPServerRequest& request, bool appendBodyData);
};

class MPOptionsHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    bool shouldSkipAuthorizationForRequest(MPHTTPServerRequest&) override { return true; }
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
};

class MPPropfindHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
};

// Properties are read-only: every property named is refused with 403.
class MPProppatchHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
};

// An upload goes straight to its target (the body storage writes beside it
// and moves it into place once whole); while it arrives the target is
// marked as being written, and only the upload that set the mark clears it.
class MPPutHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    // A PUT without a body: it makes (or empties) the file.
    [[nodiscard]] static bool isCreationRequest(const MPHTTPServerRequest& request);
    std::optional<platform::URL> URLForRequestBody(MPHTTPServerRequest& request) override;
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
    void cleanupAfterRequestProcessing(MPHTTPServerRequest& request) override;

private:
    struct Upload {
        std::weak_ptr<MPSharedDocumentsStorageItem> item;
        bool createdForUpload { false };
        bool answered { false };
    };
    std::map<const MPHTTPServerRequest*, Upload> m_uploads;
    // The status of an upload whose file could not be made, by request.
    std::map<const MPHTTPServerRequest*, int> m_refusedUploads;
};

class MPDeleteHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
};

class MPMakeCollectionHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
};

// "COPY" and "MOVE"; folders are always copied whole.
class MPCopyMoveHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
};

// Exclusive write locks with a bounded time-out; no refresh, no shared locks.
class MPLockHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
};

class MPUnlockHTTPRequestProcessor : public MPBaseHTTPRequestProcessor {
public:
    using MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor;
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) override;
};
