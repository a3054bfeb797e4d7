#pragma once
// The IO management manifest: the printer's adapters and, per adapter, the
// URLs of its Wi-Fi networks, protocols and profiles.
// Decoded on the data-model thread and handed whole to the thread that
// asked; used on that one thread afterwards (the adapter table is built on
// first use).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tova/MPTOVAManifest.h"

class MPTOVAIOManamegentManifest : public MPTOVAManifest {
    PLATFORM_CLASS(MPTOVAIOManamegentManifest, MPTOVAManifest)
public:
    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaIoMgmt"; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaIoMgmt"; }
    std::optional<std::string> name() const override { return "IoMgmtManifest"; }

    // Adapter URL to its node, from the nested map of the "Adapters" node;
    // nodes without a URL are left out. Built on first use and kept.
    const std::map<std::string, std::shared_ptr<MPTOVAResourceNode>>& adapterURLs() const;
    std::shared_ptr<MPTOVAResourceNode> adapterResourceNodeForAdapterURL(const std::optional<std::string>& adapterURL) const;
    // The node of `type` in the adapter's nested map; nothing when either
    // argument is missing or the adapter is unknown.
    std::shared_ptr<MPTOVAResourceNode> resourceNodeForResourceType(const std::optional<std::string>& type,
        const std::optional<std::string>& adapterURL) const;
    std::optional<std::string> wifiNetworksURLForAdapterURL(const std::optional<std::string>& adapterURL) const;
    std::optional<std::string> protocolsURLForAdapterURL(const std::optional<std::string>& adapterURL) const;
    std::optional<std::string> profilesURLForAdapterURL(const std::optional<std::string>& adapterURL) const;
    // The "ActiveProfile" node inside the adapter's "Profiles" node.
    std::optional<std::string> activeProfileURLForAdapterURL(const std::optional<std::string>& adapterURL) const;
    bool isIOConfig() const;

private:
    mutable std::optional<std::map<std::string, std::shared_ptr<MPTOVAResourceNode>>> m_adapterURLs;
};

// "/IoMgmt/Adapters/Wifi0" → "Wifi0"; also for absolute URLs.
std::string MPTOVALastPathComponent(std::string_view url);
// The path of a URL given as a path or as an absolute URL.
std::string MPTOVAPathOfURL(std::string_view url);
