#pragma once
// What a WebDAV operation tells its delegate. Every operation is optional;
// the operations themselves never ask for a credential (the third slot is
// kept for delegates that listen to it).
//
// The concrete operations' own interfaces derive from this one virtually,
// so one object may adopt them all (the client does).

#include "platform/foundation/Error.h"

class MPWebDAVOperation;

class MPWebDAVOperationDelegate {
public:
    virtual ~MPWebDAVOperationDelegate() = default;

    virtual void operationDidFinishSuccessfully(MPWebDAVOperation& operation) { }
    virtual void operationDidFailWithError(MPWebDAVOperation& operation, const platform::Error& error) { }
    virtual void operationRequiresCredential(MPWebDAVOperation& operation) { }
};
