#pragma once
// Reads the virtual printer's resource table ("VirtualPrinter/
// defaultVirtualResources.plist" among the resources): an array of entries,
// each naming its resource class ("Class") and its settings. Paths in the
// table are relative to the table's folder. A missing or unreadable table
// gives no resources; an entry naming no known resource class is skipped.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/virtual/MPVirtualResource.h"

class MPVirtualResourcesCoder {
public:
    static std::vector<std::shared_ptr<MPBaseVirtualResource>> defaultResources();
    explicit MPVirtualResourcesCoder(const std::string& tablePath);

    std::vector<std::shared_ptr<MPBaseVirtualResource>> decodeResources();
    platform::Value decodeObjectForKey(std::string_view key) const;
    std::optional<std::string> decodePathForKey(std::string_view key) const;
    std::vector<std::string> decodeSequenceForKey(std::string_view key) const;
    std::string pathWithPath(const std::string& relativePath) const;

private:
    std::string m_path;
    std::optional<platform::Data> m_data;
    platform::Value m_currentDictionary { platform::Value::dictionary() };
};
