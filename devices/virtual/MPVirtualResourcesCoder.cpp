/*
 * Turns a property list of entries into resource objects. The constructor loads the table's bytes
 * and remembers its folder; decodeResources then creates an object for each usable entry and lets
 * it read its own settings back through the decode methods. Those methods share one current entry,
 * so a coder serves one decoding at a time.
 */
#include "devices/virtual/MPVirtualResourcesCoder.h"

#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

std::vector<std::shared_ptr<MPBaseVirtualResource>> MPVirtualResourcesCoder::defaultResources()
{
    std::string table = (std::filesystem::path(platform::Bundle::mainBundle()->resourcePath()) / "VirtualPrinter" / "defaultVirtualResources.plist").string();
    return MPVirtualResourcesCoder(table).decodeResources();
}

MPVirtualResourcesCoder::MPVirtualResourcesCoder(const std::string& tablePath)
    : m_path(std::filesystem::path(tablePath).parent_path().string())
{
    // A failed read leaves m_data unset, which decodeResources answers with an empty list.
    auto contents = platform::FileManager::contentsOfFile(tablePath);
    if (contents)
        m_data = *contents;
}

std::vector<std::shared_ptr<MPBaseVirtualResource>> MPVirtualResourcesCoder::decodeResources()
{
    std::vector<std::shared_ptr<MPBaseVirtualResource>> resources;
    if (!m_data)
        return resources;
    auto table = platform::PropertyList::read(*m_data);
    if (!table || !table.value().isArray())
        return resources;
    for (const auto& entry : *table.value().asArray()) {
        // Set before the resource is initialised, because its decode calls look keys up in this
        // entry.
        m_currentDictionary = entry;
        const platform::ClassObject* cls = platform::ClassObject::named(entry["Class"].stringValue());
        if (!cls || !cls->isSubclassOf(MPBaseVirtualResource::staticClass()))
            continue;
        auto resource = std::dynamic_pointer_cast<MPBaseVirtualResource>(cls->instantiate());
        if (!resource)
            continue;
        resource->initWithVirtualResourcesCoder(*this);
        resources.push_back(resource);
    }
    // Decode calls made after the loop find an empty entry instead of the last one.
    m_currentDictionary = platform::Value::dictionary();
    return resources;
}

platform::Value MPVirtualResourcesCoder::decodeObjectForKey(std::string_view key) const
{
    return m_currentDictionary.isDictionary() ? m_currentDictionary[key] : platform::Value();
}

std::optional<std::string> MPVirtualResourcesCoder::decodePathForKey(std::string_view key) const
{
    platform::Value value = decodeObjectForKey(key);
    const std::string* relative = value.asString();
    if (!relative)
        return std::nullopt;
    return pathWithPath(*relative);
}

std::vector<std::string> MPVirtualResourcesCoder::decodeSequenceForKey(std::string_view key) const
{
    std::vector<std::string> paths;
    platform::Value list = decodeObjectForKey(key);
    // Items that are not strings are dropped, so the sequence can be shorter than the list.
    if (const auto* items = list.asArray())
        for (const auto& item : *items)
            if (const std::string* relative = item.asString())
                paths.push_back(pathWithPath(*relative));
    return paths;
}

std::string MPVirtualResourcesCoder::pathWithPath(const std::string& relativePath) const
{
    // Joining keeps the folder for relative paths, but an absolute path replaces it altogether.
    return (std::filesystem::path(m_path) / relativePath).string();
}
