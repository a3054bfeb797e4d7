/*
 * Collects the accounts of usable providers from the registry, and loads a record's two logos on
 * first read, each cached beside the name it came from.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"

namespace mutable_account_detail {

// The cache is taken by reference so the caller's member is filled; a load that yields null is
// tried again on the next call.
std::shared_ptr<platform::Image> cachedImage(std::shared_ptr<platform::Image>& cache, const std::optional<std::string>& name)
{
    if (!cache && name)
        cache = platform::Image::named(*name);
    return cache;
}

} // namespace mutable_account_detail

std::vector<std::shared_ptr<MPAccount>> MPAccount::favouriteAccounts()
{
    std::vector<std::shared_ptr<MPAccount>> accounts;
    for (const auto& provider : MPAccountProvidersRegistry::registeredAccountProviders()) {
        if (!provider->isConfigured() || !provider->isSupported())
            continue;
        // A provider may have no account; skipping null keeps the list free of empty entries.
        if (auto account = provider->account())
            accounts.push_back(std::move(account));
    }
    return accounts;
}

std::shared_ptr<platform::Image> MPMutableAccount::smallLogo()
{
    return mutable_account_detail::cachedImage(m_smallLogo, m_smallLogoName);
}

std::shared_ptr<platform::Image> MPMutableAccount::pressedSmallLogo()
{
    return mutable_account_detail::cachedImage(m_pressedSmallLogo, m_pressedSmallLogoName);
}

void MPMutableAccount::setSmallLogoName(std::optional<std::string> name)
{
    if (name == m_smallLogoName)
        return;
    m_smallLogoName = std::move(name);
    // Needed because cachedImage ignores the name while an image is held, so the old logo would
    // stay.
    m_smallLogo.reset();
}

void MPMutableAccount::setPressedSmallLogoName(std::optional<std::string> name)
{
    if (name == m_pressedSmallLogoName)
        return;
    m_pressedSmallLogoName = std::move(name);
    m_pressedSmallLogo.reset();
}
