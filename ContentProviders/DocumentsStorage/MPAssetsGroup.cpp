/*
 * Turns changes of an album's validity into delegate notices, starts its automatic walks, and
 * orders albums by name and photos by date. A validity change goes through one atomic flag and
 * then to the delegates, each notify method handing this album to the matching callback. The two
 * orderings change no album state: one compares two names, the other returns a new sorted list.
 */
#include "ContentProviders/DocumentsStorage/MPAssetsGroup.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/foundation/LocalizedCompare.h"

void MPAssetsGroup::setValid(bool valid)
{
    // Swapping and testing in one atomic step means that when two threads set the same value, only
    // the one that really changed it sends the notice.
    if (m_valid.exchange(valid) == valid)
        return;
    if (valid)
        notifyDelegateDidBecomeValid();
    else
        notifyDelegateDidBecomeInvalid();
}

void MPAssetsGroup::enumerateAutomatically()
{
    enumerate();
    setEnumeratesAutomatically(true);
}

int MPAssetsGroup::nameLocalizedCaseInsensitiveCompare(const MPAssetsGroup& other) const
{
    // This test comes before the album's own name is looked at, so two nameless albums each give 1
    // against the other. A sort that tests only for a negative result treats them as equal.
    const std::string otherName = other.name();
    if (otherName.empty())
        return 1;
    return platform::localizedCaseInsensitiveCompare(name(), otherName);
}

std::vector<MPAssetRef> MPAssetsGroup::sortedAssetsByDate(const std::vector<MPAssetRef>& assets)
{
    // Dates are read once each: a back-end may read them from the files.
    std::vector<std::pair<std::optional<platform::Date>, MPAssetRef>> dated;
    dated.reserve(assets.size());
    for (const auto& asset : assets)
        dated.emplace_back(asset ? asset->creationDate() : std::nullopt, asset);
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        // A dated photo goes before an undated one. Two undated photos are equal here, so the
        // stable sort keeps them in the order given; a null entry counts as undated and stays in
        // the list.
        if (!a.first || !b.first)
            return a.first.has_value() && !b.first.has_value();
        return a.first->timeIntervalSince1970() > b.first->timeIntervalSince1970();
    });
    std::vector<MPAssetRef> sorted;
    sorted.reserve(dated.size());
    for (auto& entry : dated)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

void MPAssetsGroup::notifyDelegateDidStartEnumeration() { m_delegates.makeDelegatesPerform([this](MPAssetsGroupDelegate& d) { d.assetsGroupDidStartEnumeration(*this); }); }
void MPAssetsGroup::notifyDelegateDidUpdate() { m_delegates.makeDelegatesPerform([this](MPAssetsGroupDelegate& d) { d.assetsGroupDidUpdate(*this); }); }
void MPAssetsGroup::notifyDelegateDidFailWithError(const platform::Error& error) { m_delegates.makeDelegatesPerform([&](MPAssetsGroupDelegate& d) { d.assetsGroupDidFailWithError(*this, error); }); }
void MPAssetsGroup::notifyDelegateDidFinishEnumeration() { m_delegates.makeDelegatesPerform([this](MPAssetsGroupDelegate& d) { d.assetsGroupDidFinishEnumeration(*this); }); }
void MPAssetsGroup::notifyDelegateDidBecomeInvalid() { m_delegates.makeDelegatesPerform([this](MPAssetsGroupDelegate& d) { d.assetsGroupDidBecomeInvalid(*this); }); }
void MPAssetsGroup::notifyDelegateDidBecomeValid() { m_delegates.makeDelegatesPerform([this](MPAssetsGroupDelegate& d) { d.assetsGroupDidBecomeValid(*this); }); }
void MPAssetsGroup::notifyDelegateEnumerationRequired() { m_delegates.makeDelegatesPerform([this](MPAssetsGroupDelegate& d) { d.assetsGroupRequiresEnumeration(*this); }); }

platform::Error MPAssetsGroup::notValidError()
{
    return platform::Error(kMPAssetsGroupEnumerationErrorDomain, 0);
}
