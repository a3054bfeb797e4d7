/*
 * Keeps a history of printers with the latest first and stores it in the user defaults. The
 * constructor loads the stored list; a push changes only the list in memory and tells the
 * delegates, and synchronize() writes the whole list out. A pushed printer replaces an entry of
 * the same name, and the oldest entry goes when the limit is passed.
 */
#include "devices/MPPrintersHistoryManager.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"

MPPrintersHistoryManager& MPPrintersHistoryManager::sharedPrintersHistoryManager()
{
    static MPPrintersHistoryManager manager;
    return manager;
}

std::unique_ptr<MPPrintersHistoryManager> MPPrintersHistoryManager::makeForTesting()
{
    // The instance is separate, but it loads from the same defaults key as the shared one.
    return std::unique_ptr<MPPrintersHistoryManager>(new MPPrintersHistoryManager());
}

MPPrintersHistoryManager::MPPrintersHistoryManager()
{
    resolvzAdadeers();
}

void MPPrintersHistoryManager::resolvzAdadeers()
{
    platform::Value stored = platform::UserDefaults::standardUserDefaults()->objectForKey(kMPPrintersHistoryKey);
    if (const platform::Data* data = stored.asData()) {
        auto history = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
        // Stored data that can't be read leaves the history empty without overwriting it; entries
        // that are not devices are skipped.
        if (history && history.value().isArray())
            for (const auto& entry : *history.value().asArray())
                if (auto printer = entry.as<MPDevice>())
                    m_printers.push_back(printer);
        return;
    }
    synchronize();
}

std::optional<std::size_t> MPPrintersHistoryManager::historyIndexOfPrinter(const std::shared_ptr<MPDevice>& printer) const
{
    if (!printer)
        return std::nullopt;
    // Printers are matched by name, so a different object with the same name counts as the same
    // printer.
    for (std::size_t i = 0; i < m_printers.size(); ++i)
        if (m_printers[i]->name() == printer->name())
            return i;
    return std::nullopt;
}

bool MPPrintersHistoryManager::pushPrinter(const std::shared_ptr<MPDevice>& printer)
{
    if (!printer)
        return false;
    // Removing the old entry first keeps the size unchanged on a repeated push, so a full list
    // doesn't lose its last printer.
    if (auto index = historyIndexOfPrinter(printer))
        m_printers.erase(m_printers.begin() + static_cast<std::ptrdiff_t>(*index));
    m_printers.insert(m_printers.begin(), printer);
    if (m_printers.size() > kMaximumCount)
        m_printers.pop_back();
    // Delegates are told last and see the finished list.
    m_delegatesHolder.makeDelegatesPerform(
        [&](MPPrintersHistoryManagerDelegate& delegate) { delegate.printersHistoryManagerDidPushPrinter(*this, printer); });
    return true;
}

void MPPrintersHistoryManager::synchronize()
{
    platform::Value history = platform::Value::array();
    for (const auto& printer : m_printers)
        history.append(platform::Value(std::static_pointer_cast<platform::Object>(printer)));
    auto data = platform::KeyedArchiver::archivedDataWithRootValue(history);
    // If archiving fails, the history stored earlier stays as it was.
    if (!data)
        return;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(platform::Value(data.value()), kMPPrintersHistoryKey);
    bool written = defaults->synchronize();
    (void)written; // kept in memory; written again at exit
}
