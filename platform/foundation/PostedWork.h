#pragma once
// Where the work running now on this thread was posted from: a block
// performed on a run loop, a delayed perform, a timer's firing, a block of a
// dispatch queue. Whatever runs such work holds a PostedWork while it runs,
// so that diagnostics (a failed thread check) can name the line that posted
// it. Per thread; scopes nest as runs of a run loop nest.

#include "platform/foundation/SourceLocation.h"

namespace platform {

class PostedWork {
public:
    // `postedFrom` must outlive the scope.
    explicit PostedWork(const SourceLocation& postedFrom) noexcept;
    ~PostedWork();
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;

    // Where the innermost work running on this thread was posted from; null
    // outside posted work.
    [[nodiscard]] static const SourceLocation* current() noexcept;

private:
    const SourceLocation* m_outer;
};

} // namespace platform
