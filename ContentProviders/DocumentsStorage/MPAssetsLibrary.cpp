/*
 * Chooses the photo library back-end by system version and holds the walk logic that both
 * back-ends share. A back-end's walk feeds each album it meets to the working lists, then hands
 * them to completeEnumeration, which builds the update record, swaps in the new album list and
 * tells the delegates. Requests for a walk pass through requireEnumeration, which drops them,
 * starts a walk or marks the library, depending on the flags.
 */
#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/MPALAssetsLibrary.h"
#include "ContentProviders/DocumentsStorage/MPPHAssetsLibrary.h"
#include "core/system/GBSystemVersion.h"
#include "core/values/NSArray+DerivingNewArray.h"
#include "platform/foundation/NotificationCenter.h"

namespace mp_assets_library_detail {

// System 8.0.0 in the major × 10000 + minor × 100 + patch form; 7.1.2 would be 70102 and so falls
// to the older back-end.
constexpr unsigned kPhotosFrameworkVersion = 80000;

} // namespace mp_assets_library_detail

std::shared_ptr<MPAssetsLibrary> MPAssetsLibrary::assetsLibrary()
{
    return assetsLibraryForSystemVersion(GBSystemVersion::systemVersion());
}

std::shared_ptr<MPAssetsLibrary> MPAssetsLibrary::assetsLibraryForSystemVersion(unsigned systemVersion)
{
    if (systemVersion < mp_assets_library_detail::kPhotosFrameworkVersion)
        return MPALAssetsLibrary::create();
    return MPPHAssetsLibrary::create(systemVersion);
}

MPAssetsLibraryAuthorizationStatus MPAssetsLibrary::authorizationStatus()
{
    // Authorization is asked for without a library object, so the version test is repeated here
    // and must pick the same back-end as assetsLibraryForSystemVersion.
    if (GBSystemVersion::systemVersion() < mp_assets_library_detail::kPhotosFrameworkVersion)
        return MPALAssetsLibrary::authorizationStatus();
    return MPPHAssetsLibrary::authorizationStatus();
}

void MPAssetsLibrary::requestAuthorization(AuthorizationCompletion completion)
{
    if (GBSystemVersion::systemVersion() < mp_assets_library_detail::kPhotosFrameworkVersion)
        MPALAssetsLibrary::requestAuthorization(std::move(completion));
    else
        MPPHAssetsLibrary::requestAuthorization(std::move(completion));
}

void MPAssetsLibrary::setEnumerationRequired(bool required)
{
    // The exchange yields the old value, so only the step from clear to set is announced; setting
    // it again or clearing it is silent.
    const bool was = m_enumerationRequired.exchange(required);
    if (required && !was)
        notifyDelegateEnumerationRequired();
}

void MPAssetsLibrary::enumerateAutomatically()
{
    enumerate();
    m_enumeratesAutomatically.store(true);
}

void MPAssetsLibrary::requireEnumeration()
{
    // A request made during a walk is not remembered: no mark is left for when the walk ends.
    if (isEnumerating())
        return;
    if (enumeratesAutomatically())
        enumerate();
    else
        setEnumerationRequired(true);
}

std::vector<MPAssetsGroupRef> MPAssetsLibrary::reorderGroups(const std::vector<MPAssetsGroupRef>& groups)
{
    if (groups.size() <= 1)
        return groups;
    MPAssetsGroupRef first, second;
    std::vector<MPAssetsGroupRef> rest;
    for (const auto& group : groups) {
        const unsigned type = group->groupType();
        // A later album of the same special type overwrites the earlier one, which is then missing
        // from the result altogether.
        if (type == 1)
            first = group;
        else if (type == 2)
            second = group;
        else
            rest.push_back(group);
    }
    // Only a negative comparison counts as before, and the stable sort keeps albums with equal
    // names in the order they were found.
    std::stable_sort(rest.begin(), rest.end(), [](const MPAssetsGroupRef& a, const MPAssetsGroupRef& b) {
        return a->nameLocalizedCaseInsensitiveCompare(*b) < 0;
    });
    std::vector<MPAssetsGroupRef> ordered;
    ordered.reserve(rest.size() + 2);
    if (first)
        ordered.push_back(first);
    if (second)
        ordered.push_back(second);
    ordered.insert(ordered.end(), rest.begin(), rest.end());
    return ordered;
}

void MPAssetsLibrary::EnumerationLists::take(const MPAssetsGroupRef& candidate, bool existing, int numberOfAssets)
{
    if (!candidate)
        return;
    // Found albums are matched by identity through isEqual, while the removal list below is
    // matched by pointer. An existing album must therefore be passed as the very object from the
    // current list, or it stays marked for removal.
    const bool alreadyFound = std::any_of(found.begin(), found.end(), [&](const MPAssetsGroupRef& group) { return group->isEqual(*candidate); });
    // An existing album that has become empty returns here while still on the removal list, so the
    // end of the walk removes and invalidates it.
    if (alreadyFound || numberOfAssets <= 0)
        return;
    found.push_back(candidate);
    removal.erase(std::remove(removal.begin(), removal.end(), candidate), removal.end());
    (existing ? updated : added).push_back(candidate);
}

void MPAssetsLibrary::completeEnumeration(EnumerationLists lists)
{
    // Taken before replaceGroups, because the positions of removed and updated albums refer to the
    // list as it was before the walk.
    const std::vector<MPAssetsGroupRef> current = groups();
    // Both flags are cleared before any delegate is told, so a delegate that answers the notice
    // with requireEnumeration is not turned away as if this walk were still running.
    storeEnumerationRequired(false);
    setEnumerating(false);
    MPAssetsLibraryUpdate update;
    update.setRemovedGroups(lists.removal, NSArray_DerivingNewArray::indexesOfObjects(current, lists.removal));
    update.setUpdatedGroups(lists.updated, NSArray_DerivingNewArray::indexesOfObjects(current, lists.updated));
    std::vector<MPAssetsGroupRef> ordered = reorderGroups(lists.found);
    // Added albums are located in the new display order, so this has to come before that list is
    // moved away in the next step.
    update.setAddedGroups(lists.added, NSArray_DerivingNewArray::indexesOfObjects(ordered, lists.added));
    replaceGroups(std::move(ordered));
    // The removed albums are already out of the list when they are invalidated, and the update
    // record still holds references to them, so delegates receive them as live but invalidated
    // objects.
    for (const auto& gone : lists.removal)
        gone->invalidate();
    // Keep this library alive while its delegates hear about it.
    auto self = shared_from_this();
    notifyDelegateDidUpdate(update);
    notifyDelegateDidFinishEnumeration();
}

void MPAssetsLibrary::notifyDelegateEnumerationRequired() { m_delegates.makeDelegatesPerform([this](MPAssetsLibraryDelegate& d) { d.assetsLibraryRequiresEnumeration(*this); }); }
void MPAssetsLibrary::notifyDelegateDidStartEnumeration() { m_delegates.makeDelegatesPerform([this](MPAssetsLibraryDelegate& d) { d.assetsLibraryDidStartEnumeration(*this); }); }
void MPAssetsLibrary::notifyDelegateDidUpdate(const MPAssetsLibraryUpdate& update) { m_delegates.makeDelegatesPerform([&](MPAssetsLibraryDelegate& d) { d.assetsLibraryDidUpdate(*this, update); }); }
void MPAssetsLibrary::notifyDelegateDidFailWithError(const platform::Error& error) { m_delegates.makeDelegatesPerform([&](MPAssetsLibraryDelegate& d) { d.assetsLibraryDidFailWithError(*this, error); }); }

void MPAssetsLibrary::notifyDelegateDidFinishEnumeration()
{
    m_delegates.makeDelegatesPerform([this](MPAssetsLibraryDelegate& d) { d.assetsLibraryDidFinishEnumeration(*this); });
    platform::NotificationCenter::defaultCenter().post(MPAssetsLibraryDidChangeNotification, static_cast<const void*>(this));
}
