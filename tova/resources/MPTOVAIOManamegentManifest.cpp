/*
 * Resolves adapter and resource URLs by walking two levels of the manifest: a table finds the
 * adapter's node by URL, then that node's nested map is searched by resource type. The per-adapter
 * URL lookups all go through resourceNodeForResourceType, and a missing link on the way gives an
 * empty result. The two free functions work on URL text alone and need no manifest.
 */
#include "tova/resources/MPTOVAIOManamegentManifest.h"

PLATFORM_DEFINE_CLASS(MPTOVAIOManamegentManifest);

std::string MPTOVAPathOfURL(std::string_view url) { return std::string(MPTOVAPathViewOfURL(url)); }

std::string MPTOVALastPathComponent(std::string_view url)
{
    // The local string owns the characters that `view` points into, so it has to live until the
    // result has been copied out.
    std::string path = MPTOVAPathOfURL(url);
    std::string_view view(path);
    // Trailing slashes go first, so "/IoMgmt/Adapters/Wifi0/" also gives "Wifi0"; the size check
    // keeps a lone "/" from being emptied.
    while (view.size() > 1 && view.back() == '/')
        view.remove_suffix(1);
    std::size_t slash = view.rfind('/');
    // Text without a slash, and "/" itself, come back whole.
    return std::string(slash == std::string_view::npos || view.size() == 1 ? view : view.substr(slash + 1));
}

const std::map<std::string, std::shared_ptr<MPTOVAResourceNode>>& MPTOVAIOManamegentManifest::adapterURLs() const
{
    if (!m_adapterURLs) {
        // The table is created before the lookup, so a manifest without adapters keeps an empty
        // table and is not searched again. Nodes added after the first call are not picked up.
        m_adapterURLs.emplace();
        auto adapters = resourceNodeWithType("Adapters");
        if (adapters && adapters->resourceMap()) {
            for (const auto& node : adapters->resourceMap()->resourceNodes()) {
                // emplace does not overwrite: when two nodes share a URL, the first one stays.
                if (auto url = node->resourceURL())
                    m_adapterURLs->emplace(*url, node);
            }
        }
    }
    return *m_adapterURLs;
}

std::shared_ptr<MPTOVAResourceNode> MPTOVAIOManamegentManifest::adapterResourceNodeForAdapterURL(
    const std::optional<std::string>& adapterURL) const
{
    if (!adapterURL)
        return nullptr;
    const auto& table = adapterURLs();
    // The match is on the exact text, so an absolute URL does not find an adapter listed by its
    // path.
    auto it = table.find(*adapterURL);
    return it == table.end() ? nullptr : it->second;
}

std::shared_ptr<MPTOVAResourceNode> MPTOVAIOManamegentManifest::resourceNodeForResourceType(
    const std::optional<std::string>& type, const std::optional<std::string>& adapterURL) const
{
    if (!type || !adapterURL)
        return nullptr;
    auto adapter = adapterResourceNodeForAdapterURL(adapterURL);
    if (!adapter || !adapter->resourceMap())
        return nullptr;
    return adapter->resourceMap()->resourceNodeWithType(*type);
}

std::optional<std::string> MPTOVAIOManamegentManifest::wifiNetworksURLForAdapterURL(const std::optional<std::string>& adapterURL) const
{
    auto node = resourceNodeForResourceType("WifiNetworks", adapterURL);
    return node ? node->resourceURL() : std::nullopt;
}

std::optional<std::string> MPTOVAIOManamegentManifest::protocolsURLForAdapterURL(const std::optional<std::string>& adapterURL) const
{
    auto node = resourceNodeForResourceType("Protocols", adapterURL);
    return node ? node->resourceURL() : std::nullopt;
}

std::optional<std::string> MPTOVAIOManamegentManifest::profilesURLForAdapterURL(const std::optional<std::string>& adapterURL) const
{
    auto node = resourceNodeForResourceType("Profiles", adapterURL);
    return node ? node->resourceURL() : std::nullopt;
}

std::optional<std::string> MPTOVAIOManamegentManifest::activeProfileURLForAdapterURL(const std::optional<std::string>& adapterURL) const
{
    auto profiles = resourceNodeForResourceType("Profiles", adapterURL);
    if (!profiles || !profiles->resourceMap())
        return std::nullopt;
    // The active profile sits one level deeper than the other resources, hence this second search
    // inside the "Profiles" node.
    auto active = profiles->resourceMap()->resourceNodeWithType("ActiveProfile");
    return active ? active->resourceURL() : std::nullopt;
}

bool MPTOVAIOManamegentManifest::isIOConfig() const
{
    return resourceNodeWithType("IoConfig") != nullptr;
}
