#pragma once
// The five printers used last, newest first, kept across launches in the
// user default "PrintersHistory" (a keyed archive of the list). Entries
// are devices (anything archivable with a name would do; nothing in the
// system pushes entries yet). Pushing does not save: synchronize does.
// Lives on the main thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "devices/MPDevice.h"

inline constexpr const char* kMPPrintersHistoryKey = "PrintersHistory";

class MPPrintersHistoryManager;

// One optional operation.
class MPPrintersHistoryManagerDelegate {
public:
    virtual ~MPPrintersHistoryManagerDelegate() = default;
    virtual void printersHistoryManagerDidPushPrinter(MPPrintersHistoryManager& manager, const std::shared_ptr<MPDevice>& printer) { }
};

class MPPrintersHistoryManager {
public:
    static constexpr std::size_t kMaximumCount = 5;

    static MPPrintersHistoryManager& sharedPrintersHistoryManager();
    // A manager of its own, loaded from the defaults (tests).
    static std::unique_ptr<MPPrintersHistoryManager> makeForTesting();

    const std::vector<std::shared_ptr<MPDevice>>& printers() const { return m_printers; }
    // By name; none when no entry has the printer's name.
    std::optional<std::size_t> historyIndexOfPrinter(const std::shared_ptr<MPDevice>& printer) const;
    bool pushPrinter(const std::shared_ptr<MPDevice>& printer);
    void synchronize();

    void addDelegate(const std::shared_ptr<MPPrintersHistoryManagerDelegate>& delegate) { m_delegatesHolder.addDelegate(delegate); }
    void removeDelegate(const MPPrintersHistoryManagerDelegate* delegate) { m_delegatesHolder.removeDelegate(delegate); }

private:
    MPPrintersHistoryManager();
    void resolvzAdadeers();

    std::vector<std::shared_ptr<MPDevice>> m_printers;
    GBDelegateMultiplexer<MPPrintersHistoryManagerDelegate> m_delegatesHolder;
};
