#pragma once
// The record of one library walk: the albums added, found again and
// removed, each with its positions (added: in the new album list; updated
// and removed: in the list before the walk). An entry is present only when
// its album list is non-empty and holds exactly as many albums as its
// positions. A value; any thread.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAssetsGroup.h"

inline constexpr const char* MPAssetsLibraryAddedGroupsUpdateKey = "MPAssetsLibraryAddedGroupsUpdateKey";
inline constexpr const char* MPAssetsLibraryUpdatedGroupsUpdateKey = "MPAssetsLibraryUpdatedGroupsUpdateKey";
inline constexpr const char* MPAssetsLibraryRemovedGroupsUpdateKey = "MPAssetsLibraryRemovedGroupsUpdateKey";
inline constexpr const char* MPAssetsLibraryGroupsUpdateKey = "MPAssetsLibraryGroupsUpdateKey";
inline constexpr const char* MPAssetsLibraryIndexesUpdateKey = "MPAssetsLibraryIndexesUpdateKey";

// One entry: the albums and their positions, ascending.
struct MPAssetsLibraryGroupsUpdate {
    std::vector<MPAssetsGroupRef> groups;
    std::set<std::size_t> indexes;
};

class MPAssetsLibraryUpdate {
public:
    const MPAssetsLibraryGroupsUpdate* addedGroupsUpdate() const { return entry(MPAssetsLibraryAddedGroupsUpdateKey); }
    const MPAssetsLibraryGroupsUpdate* updatedGroupsUpdate() const { return entry(MPAssetsLibraryUpdatedGroupsUpdateKey); }
    const MPAssetsLibraryGroupsUpdate* removedGroupsUpdate() const { return entry(MPAssetsLibraryRemovedGroupsUpdateKey); }

    std::vector<MPAssetsGroupRef> addedGroups() const { return groups(MPAssetsLibraryAddedGroupsUpdateKey); }
    std::vector<MPAssetsGroupRef> updatedGroups() const { return groups(MPAssetsLibraryUpdatedGroupsUpdateKey); }
    std::vector<MPAssetsGroupRef> removedGroups() const { return groups(MPAssetsLibraryRemovedGroupsUpdateKey); }
    std::set<std::size_t> addedGroupsIndexes() const { return indexes(MPAssetsLibraryAddedGroupsUpdateKey); }
    std::set<std::size_t> updatedGroupsIndexes() const { return indexes(MPAssetsLibraryUpdatedGroupsUpdateKey); }
    std::set<std::size_t> removedGroupsIndexes() const { return indexes(MPAssetsLibraryRemovedGroupsUpdateKey); }
    bool hasAddedGroups() const { return !addedGroupsIndexes().empty(); }
    bool hasUpdatedGroups() const { return !updatedGroupsIndexes().empty(); }
    bool hasRemovedGroups() const { return !removedGroupsIndexes().empty(); }

    void setAddedGroups(std::vector<MPAssetsGroupRef> groups, std::set<std::size_t> indexes) { setGroupsUpdate(std::move(groups), std::move(indexes), MPAssetsLibraryAddedGroupsUpdateKey); }
    void setUpdatedGroups(std::vector<MPAssetsGroupRef> groups, std::set<std::size_t> indexes) { setGroupsUpdate(std::move(groups), std::move(indexes), MPAssetsLibraryUpdatedGroupsUpdateKey); }
    void setRemovedGroups(std::vector<MPAssetsGroupRef> groups, std::set<std::size_t> indexes) { setGroupsUpdate(std::move(groups), std::move(indexes), MPAssetsLibraryRemovedGroupsUpdateKey); }
    // Stores nothing when the list is empty or its count differs from the
    // count of positions.
    void setGroupsUpdate(std::vector<MPAssetsGroupRef> groups, std::set<std::size_t> indexes, const std::string& key)
    {
        if (groups.empty() || groups.size() != indexes.size())
            return;
        m_entries[key] = { std::move(groups), std::move(indexes) };
    }

    // The record's entries by top-level key: empty when nothing changed.
    const std::map<std::string, MPAssetsLibraryGroupsUpdate>& entries() const { return m_entries; }

private:
    const MPAssetsLibraryGroupsUpdate* entry(const std::string& key) const
    {
        auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second;
    }
    std::vector<MPAssetsGroupRef> groups(const std::string& key) const
    {
        const auto* found = entry(key);
        return found ? found->groups : std::vector<MPAssetsGroupRef> {};
    }
    std::set<std::size_t> indexes(const std::string& key) const
    {
        const auto* found = entry(key);
        return found ? found->indexes : std::set<std::size_t> {};
    }

    std::map<std::string, MPAssetsLibraryGroupsUpdate> m_entries;
};
