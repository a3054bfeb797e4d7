/*
 * Fetches the product status, matches each state and alert in it against three property-list
 * tables, picks the one state to show first and posts the result. Scheduling only records the
 * attribute name and, when nothing is loading, sends one request; the provider's answer or failure
 * ends that load. The states are annotated before the alerts because both passes share a cross
 * table of string ids, learnt by name. The tables are shared by the whole process, whereas the
 * loading flag, the provider and the scheduled names belong to each holder.
 */
#include "tova/resources/MPTOVADeviceStatusInfo.h"

#include "devices/MPDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAProductStatusDyn.h"
#include "tova/resources/MPTOVAUserAction.h"

PLATFORM_DEFINE_CLASS(MPTOVADeviceStatusInfo);

namespace tova_device_status_info_detail {

constexpr double kStatusRequestTimeout = 30;

// Runs during static initialization, so the lambda only creates holders when called and the tables
// are not read at this point.
const bool kRegistered = MPDeviceStatusInfo::registerRealisation(
    [](const std::shared_ptr<MPDevice>& device) -> std::shared_ptr<MPDeviceStatusInfo> {
        return MPTOVADeviceStatusInfo::create(device);
    });

struct StatusTables {
    platform::Value stringIds;
    platform::Value enums;
    platform::Value patches;
};

// Read once per process, on first use.
const StatusTables& statusTables()
{
    // A function-local static is initialized once even when threads race for it. A table that
    // failed to load therefore stays null until the process ends.
    static const StatusTables tables {
        MPTOVADeviceStatusInfo::listDataByName("masterListStringId"),
        MPTOVADeviceStatusInfo::listDataByName("masterListEnum"),
        MPTOVADeviceStatusInfo::listDataByName("patchListEnum"),
    };
    return tables;
}

// The title key of each user action added to an alert's buttons; other types are not offered.
std::optional<std::string> buttonTitleForActionType(int type)
{
    switch (type) {
    case MPTOVAUserActionTypeAcknowledge:
        return "cDismiss";
    case MPTOVAUserActionTypeCancel:
        return "cCancelPrint";
    case MPTOVAUserActionTypeOK:
        return "cOk";
    default:
        return std::nullopt;
    }
}

// Each button carries a list of action numbers, so every list is searched. An entry that is not a
// number reads as -1.
bool buttonsOfferType(const platform::Value& buttons, int type)
{
    if (const auto* list = buttons.asArray())
        for (const auto& button : *list)
            if (const auto* actions = button["actions"].asArray())
                for (const auto& action : *actions)
                    if (action.integerValue(-1) == type)
                        return true;
    return false;
}

std::string localizedOrEmpty(const platform::Value& key)
{
    const auto* text = key.asString();
    return text ? platform::localized(*text) : std::string();
}

} // namespace tova_device_status_info_detail

// A single null table is enough to refuse the holder, so annotate can look things up without
// testing the tables first.
std::shared_ptr<MPTOVADeviceStatusInfo> MPTOVADeviceStatusInfo::create(const std::shared_ptr<MPDevice>& device)
{
    if (masterListStringId().isNull() || masterListEnum().isNull() || patchListEnum().isNull())
        return nullptr;
    auto holder = std::make_shared<MPTOVADeviceStatusInfo>();
    if (!holder->initWithDevice(device))
        return nullptr;
    return holder;
}

MPTOVADeviceStatusInfo::~MPTOVADeviceStatusInfo()
{
    // The provider is shared and may outlive the holder, so its requests are cancelled and its
    // delegate cleared before the holder goes.
    if (m_provider) {
        m_provider->cancel();
        m_provider->setDelegate({});
    }
}

platform::Value MPTOVADeviceStatusInfo::listDataByName(const std::string& name)
{
    // A missing file, an unreadable one and a list whose root is not a dictionary all give the
    // same null value, which create tests for.
    std::string path = platform::Bundle::mainBundle()->pathForResource(name, "plist");
    if (path.empty())
        return {};
    auto list = platform::PropertyList::readFile(path);
    if (!list || !list->isDictionary())
        return {};
    return *list;
}

const platform::Value& MPTOVADeviceStatusInfo::masterListStringId()
{
    return tova_device_status_info_detail::statusTables().stringIds;
}

const platform::Value& MPTOVADeviceStatusInfo::masterListEnum()
{
    return tova_device_status_info_detail::statusTables().enums;
}

const platform::Value& MPTOVADeviceStatusInfo::patchListEnum()
{
    return tova_device_status_info_detail::statusTables().patches;
}

// Made on first use rather than in the constructor, because shared_from_this works only once a
// shared pointer owns the holder.
const std::shared_ptr<MPTOVAProvider>& MPTOVADeviceStatusInfo::provider()
{
    if (!m_provider && device()) {
        m_provider = MPTOVAProvider::TOVAProviderForDevice(*device());
        if (m_provider)
            m_provider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_provider;
}

void MPTOVADeviceStatusInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    auto supported = MPDeviceStatusInfo::supportedAttributeNames();
    if (!name || !supported || !supported->contains(*name)) {
        MPDeviceStatusInfo::scheduleRetrievingAttributeWithName(name);
        return;
    }
    // The name is recorded before the loading test, so a name asked for during a running request
    // is still reported by that request's answer. Names stay in the set afterwards, and later
    // answers report them again.
    m_scheduledAttributeNames.insert(*name);
    if (m_loading || !provider())
        return;
    m_loading = true;
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductStatusDyn::staticClass());
    request->setTimeout(tova_device_status_info_detail::kStatusRequestTimeout);
    // The holder is polled for the current status, so a cached document would hide changes.
    request->setShouldBypassObjectCache(true);
    m_provider->scheduleRequest(request);
}

void MPTOVADeviceStatusInfo::cancelRetrievingAttributeWithName(const std::optional<std::string>&)
{
    if (m_provider)
        m_provider->cancel();
    m_loading = false;
}

void MPTOVADeviceStatusInfo::cancelRetrievingAllAttributes()
{
    // Walks a copy, so the loop does not depend on the member set staying unchanged during the
    // calls.
    for (const auto& name : AttributeNames(m_scheduledAttributeNames))
        cancelRetrievingAttributeWithName(name);
    m_loading = false;
}

// Finds the text entry for one record. A record with a string id teaches the cross table its name;
// one without an id borrows the id learnt for that name. For example, a status named "x" with id
// 65 lets a later alert "x" with id 0 use the texts under "65". The borrowed id is used for the
// lookup only and is not written into the record.
void MPTOVADeviceStatusInfo::annotate(MPDeviceStateInfo& state, CrossTable& crossTable) const
{
    const auto& name = state.name();
    std::int32_t effective = state.stringID();
    if (effective != 0) {
        if (name)
            crossTable[*name] = effective;
    } else if (name) {
        if (auto known = crossTable.find(*name); known != crossTable.end())
            effective = known->second;
    }

    // Gives the reference below something to bind to when the name has no row; it must live as
    // long as enumEntry.
    const platform::Value noEntry;
    const platform::Value& enumEntry = name && masterListEnum().contains(*name) ? masterListEnum()[*name] : noEntry;
    bool onlineHelp = enumEntry.isDictionary() && enumEntry["onlineHelp"].boolValue(false);
    bool patched = name && patchListEnum().contains(*name);

    const platform::Value* textEntry = nullptr;
    // With an id, the string id table wins, then the patch list, then the row for the name. So a
    // patched name is ignored only when its id has no text of its own.
    if (effective != 0) {
        const std::string key = std::to_string(effective);
        if (masterListStringId().contains(key))
            textEntry = &masterListStringId()[key];
        else if (patched)
            state.setIgnored(true);
        else if (!enumEntry.isNull())
            textEntry = &enumEntry;
        else
            state.setUnknown(true);
    } else if (patched) {
        // Without an id the patch list comes first, so a patched name is ignored even if the enum
        // table has a row for it.
        state.setIgnored(true);
    } else if (enumEntry.isNull()) {
        state.setUnknown(true);
    } else {
        textEntry = &enumEntry;
    }
    // Ignored and unknown records leave here with their texts, group and actions untouched.
    if (!textEntry)
        return;

    state.setTitle(tova_device_status_info_detail::localizedOrEmpty((*textEntry)["title"]));
    state.setMessage(tova_device_status_info_detail::localizedOrEmpty((*textEntry)["description"]));
    state.setConsolidatedGroup(std::int32_t((*textEntry)["consolidateGroup"].integerValue(0)));
    // The flag comes from the row for the name, even when the texts came from the string id table.
    state.setOnlineHelpAvailable(onlineHelp);
    if (auto* alert = dynamic_cast<MPAlertInfo*>(&state))
        updateAlertInfoWithActions(*alert, (*textEntry)["buttons"]);
}

// Starts from the buttons of the table and appends those the printer offers that are not there
// yet. The test runs on the growing list, so a type offered twice is added once. With a table
// button for Cancel and an alert offering Cancel and OK, only "cOk" is appended.
void MPTOVADeviceStatusInfo::updateAlertInfoWithActions(MPAlertInfo& alert, const platform::Value& buttons)
{
    namespace detail = tova_device_status_info_detail;
    platform::Value actions = buttons.isArray() ? buttons : platform::Value::array();
    const platform::Value& details = alert.details();
    if (details.isDictionary() && details.contains(kMPTOVAAlertDetailsUserAction)) {
        if (const auto* offered = details[kMPTOVAAlertDetailsUserAction].asArray()) {
            for (const auto& item : *offered) {
                auto userAction = item.as<MPTOVAUserAction>();
                if (!userAction || detail::buttonsOfferType(actions, userAction->type()))
                    continue;
                if (auto title = detail::buttonTitleForActionType(userAction->type()))
                    actions.append(platform::Value::dictionary(
                        { { "title", *title }, { "actions", platform::Value::array({ userAction->type() }) } }));
            }
        }
    }
    alert.setActions(std::move(actions));
}

void MPTOVADeviceStatusInfo::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    using NSArray_DeviceStatusInfo_Extension::filterTopPriorityStatusWithCondition;
    auto document = response ? response->objectAs<MPTOVAProductStatusDyn>() : nullptr;
    CrossTable crossTable;
    StateList states;
    AlertList alerts;
    if (document) {
        // States go first, so that alerts lacking an id can use the ids learnt here.
        if (document->statusList())
            for (const auto& state : statusDataWithTOVAData(*document->statusList(), crossTable))
                states.push_back(state);
        if (document->alertTable())
            for (const auto& alert : statusDataWithTOVAData(document->alertTable()->alertList(), crossTable))
                alerts.push_back(alert);
    }
    // Any alert at all moves the choice to the alerts. If that choice yields nothing but there are
    // states, a state that is not unknown is taken, and failing that the ready state. With both
    // lists empty the top state stays null.
    std::shared_ptr<MPDeviceStateInfo> top;
    if (!alerts.empty())
        top = filterTopPriorityStatusWithCondition(alerts);
    else
        top = filterTopPriorityStatusWithCondition(states);
    if (!top && !states.empty()) {
        top = filterTopPriorityStatusWithCondition(states, [](const MPDeviceStateInfo& state) { return !state.isUnknown(); });
        if (!top)
            top = MPDeviceStateInfo::readyDeviceStateInfo();
    }
    setStatus(std::move(states));
    setAlerts(std::move(alerts));
    setTopPriorityStatus(std::move(top));
    // Cleared after the results are stored and before the listeners are told, so a listener reads
    // the new data and can schedule the next request from its callback. The loop walks a copy
    // because such a call inserts into the set.
    m_loading = false;
    for (const auto& name : AttributeNames(m_scheduledAttributeNames))
        postDidRetrieveAttributeWithName(name);
}

void MPTOVADeviceStatusInfo::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    // The status, alerts and top state of the last answer are kept. The error is posted once,
    // under the status key, whichever names were scheduled.
    m_loading = false;
    postDidFailWithError(error, std::string(kMPDeviceStatusInfoStatusKey));
}
