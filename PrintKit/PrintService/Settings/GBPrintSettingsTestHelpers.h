#pragma once
// Small helpers the print settings tests share: a locale held for the
// length of a scope, and the generic paper of a name. Test thread only.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Settings/GBLocaleRegion.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"

namespace print_settings_testing {

// The current locale is `locale` until the guard goes.
class LocaleGuard {
public:
    explicit LocaleGuard(const char* locale) { GBLocaleRegion::setCurrentLocaleForTesting(std::string(locale)); }
    ~LocaleGuard() { GBLocaleRegion::setCurrentLocaleForTesting(std::nullopt); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
};

// The default manager's generic paper named `name`; null if there is none.
[[nodiscard]] inline std::shared_ptr<GBPaper> genericPaper(const char* name)
{
    return GBPaperDescriptionManager::defaultManager()->genericPaperNamed(name);
}

} // namespace print_settings_testing
