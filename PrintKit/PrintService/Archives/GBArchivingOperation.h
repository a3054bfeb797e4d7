#pragma once
// An operation that packs content into an archive file and tells its
// delegate, on the main thread, how that went.

#include <memory>
#include <string>

#include "platform/foundation/Error.h"

class GBArchivingOperation;

class GBArchivingOperationDelegate {
public:
    virtual ~GBArchivingOperationDelegate() = default;
    // The archive is complete at the operation's archivePath().
    virtual void archivingDidFinish(GBArchivingOperation& operation) { (void)operation; }
    // No archive was written; `error` says why. Sent instead of
    // archivingDidFinish, never together with it.
    virtual void archivingDidFail(GBArchivingOperation& operation, const platform::Error& error)
    {
        (void)operation;
        (void)error;
    }
};

class GBArchivingOperation {
public:
    virtual ~GBArchivingOperation() = default;
    virtual std::weak_ptr<GBArchivingOperationDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<GBArchivingOperationDelegate> delegate) = 0;
    virtual std::string archivePath() const = 0;
};
