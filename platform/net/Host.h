#pragma once
// Host name resolution that does not block the run loop: the lookup runs on
// a thread of its own and the result is delivered on the run loop of the
// thread that started it. Numeric addresses resolve at once (still
// delivered through the run loop).
//
// Lives on the thread that made it: start and cancel resolutions there
// (Debug builds check); resolveNow may be called from any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {

inline constexpr const char* kHostErrorDomain = "kCFErrorDomainCFNetwork";
inline constexpr long kHostErrorHostNotFound = 1;
inline constexpr long kHostErrorUnknown = 2;

class Host : public std::enable_shared_from_this<Host> {
public:
    // Addresses as socket address records (port 0), or the failure.
    using Completion = std::function<void(Host&, const std::vector<Data>& addresses, const std::optional<Error>& error)>;

    static std::shared_ptr<Host> withName(std::string name);
    // A host standing for one address record.
    static std::shared_ptr<Host> withAddress(Data record);

    const std::string& name() const { return m_name; }
    // The addresses known so far (after resolution, or the one given).
    const std::vector<Data>& addresses() const { return m_addresses; }
    bool hasBeenResolved() const { return m_resolved; }

    // Starts resolving; the completion runs on the calling thread's run loop.
    // Nothing happens while a resolution is under way.
    void startInfoResolution(Completion completion);
    // Drops the pending resolution: its completion is not called.
    void cancelInfoResolution();

    // Resolves synchronously on the calling thread (for tools and tests).
    static Result<std::vector<Data>> resolveNow(const std::string& name);

private:
    Host() = default;
    std::string m_name;
    std::vector<Data> m_addresses;
    bool m_resolved { false };
    std::shared_ptr<bool> m_pending; // shared with the lookup; false once cancelled
    ThreadAffinity m_threadAffinity;
};

} // namespace platform
