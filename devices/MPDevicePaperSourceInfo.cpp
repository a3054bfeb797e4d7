/*
 * Finds out which paper a printer has loaded by asking its TOVA provider in two steps, and
 * converts the answer to points, 72 to the inch. A retrieval starts the time-out and requests the
 * discovery tree; the tree's arrival triggers the media handling request; that response is parsed
 * and the delegates are told. m_loading marks a retrieval under way, and the provider callbacks
 * ignore whatever arrives while it is clear. One time-out spans both steps.
 */
#include "devices/MPDevicePaperSourceInfo.h"

#include <cmath>
#include <strings.h>

#include "devices/MPDevice.h"
#include "platform/foundation/RegularExpression.h"
#include "platform/foundation/RunLoop.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAMediaHandling.h"

PLATFORM_DEFINE_CLASS(MPPaperSourceInfo);
PLATFORM_DEFINE_CLASS(MPDevicePaperSourceInfo);

namespace paper_source_info_detail {

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

std::string yesNo(bool value)
{
    return value ? "YES" : "NO";
}

} // namespace paper_source_info_detail

std::string MPPaperSourceInfo::description() const
{
    // Sizes are cut to whole points for the text, so 595.28 prints as 595.
    return platform::Object::description() + ", isLoadedPaperSizeAvailable:" + paper_source_info_detail::yesNo(loadedPaperSizeAvailable)
        + ", trayType:" + std::to_string(trayType) + ", " + std::to_string(static_cast<long long>(pickedPaperSizeOnFrontPanel.width)) + "x"
        + std::to_string(static_cast<long long>(pickedPaperSizeOnFrontPanel.height))
        + " width:" + std::to_string(static_cast<long long>(loadedPaperWidth));
}

std::shared_ptr<MPDevicePaperSourceInfo> MPDevicePaperSourceInfo::initWithDevice(const std::shared_ptr<MPDevice>& device)
{
    auto holder = std::make_shared<MPDevicePaperSourceInfo>();
    if (!holder->MPInfo::initWithDevice(device))
        return nullptr;
    // Dereferences the device, so this relies on the base initialiser having refused a null one.
    holder->m_TOVAProvider = MPTOVAProvider::TOVAProviderForDevice(*device);
    if (holder->m_TOVAProvider)
        holder->m_TOVAProvider->setDelegate(holder);
    return holder;
}

MPDevicePaperSourceInfo::~MPDevicePaperSourceInfo()
{
    // The time-out is registered under this address, so it has to be withdrawn before the address
    // can be reused.
    platform::RunLoop::current()->cancelPerforms(this);
    if (m_TOVAProvider) {
        // The delegate is cleared before the cancel, so the provider has no half-destroyed object
        // to call back.
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
}

// Made on first demand, so callers never get null; before any answer they see a default record.
const std::shared_ptr<MPPaperSourceInfo>& MPDevicePaperSourceInfo::loadedPaperSourceInfo() const
{
    if (!m_loadedPaperSourceInfo)
        m_loadedPaperSourceInfo = std::make_shared<MPPaperSourceInfo>();
    return m_loadedPaperSourceInfo;
}

platform::Value MPDevicePaperSourceInfo::attributeWithName(const std::optional<std::string>& name) const
{
    if (name == std::optional<std::string>(kMPLoadedPaperSourceInfoKey))
        return platform::Value(std::static_pointer_cast<platform::Object>(loadedPaperSourceInfo()));
    return {};
}

void MPDevicePaperSourceInfo::scheduleRetrievingAllAttributes()
{
    auto names = supportedAttributeNames();
    for (const auto& name : names.value_or(AttributeNames()))
        scheduleRetrievingAttributeWithName(name);
}

// A request made while another is running is dropped, since the running one will report the same
// attribute. Names other than the supported one are ignored without a failure.
void MPDevicePaperSourceInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    if (name != std::optional<std::string>(kMPLoadedPaperSourceInfoKey) || m_loading)
        return;
    if (!m_TOVAProvider) {
        postDidFailWithError(std::nullopt, name);
        return;
    }
    scheduleTimeout();
    m_finishedAllRequests = false;
    // Set before the request goes out, because a reply that finds it clear would be discarded.
    m_loading = true;
    m_TOVAProvider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
}

void MPDevicePaperSourceInfo::cancelRetrievingAllAttributes()
{
    discardTimeout();
    // Cleared before the provider is cancelled, so a callback caused by the cancel is ignored and
    // the delegates hear nothing.
    m_loading = false;
    m_finishedAllRequests = true;
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
}

void MPDevicePaperSourceInfo::scheduleTimeout()
{
    // Drops a pending time-out first, so at most one is waiting.
    discardTimeout();
    // The weak pointer keeps the pending call from prolonging this object's life. shared_from_this
    // requires that the object is owned by a shared_ptr, as initWithDevice arranges.
    std::weak_ptr<MPDevicePaperSourceInfo> weakSelf = std::static_pointer_cast<MPDevicePaperSourceInfo>(shared_from_this());
    platform::RunLoop::current()->performAfterDelay(kTimeout, this, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->timeoutDidExpire();
    });
}

void MPDevicePaperSourceInfo::discardTimeout()
{
    platform::RunLoop::current()->cancelPerforms(this);
}

void MPDevicePaperSourceInfo::timeoutDidExpire()
{
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
    m_loading = false;
    postDidFailWithError(std::nullopt, std::string(kMPLoadedPaperSourceInfoKey));
}

void MPDevicePaperSourceInfo::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    if (!m_loading || !tree || !tree->treeForResourceType("tova:vqTovaMediaHandlingDyn"))
        return; // the time-out ends the retrieval
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAMediaHandlingDyn::staticClass());
    // Asks the printer afresh, since an answer kept from earlier could describe paper that has
    // since been changed.
    request->setShouldBypassObjectCache(true);
    m_TOVAProvider->scheduleRequest(request);
}

void MPDevicePaperSourceInfo::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    if (!m_loading)
        return; // after the time-out or a cancel
    m_loading = false;
    m_finishedAllRequests = true;
    // An empty or foreign answer still counts as retrieved: the record is reset to its defaults
    // and no failure is posted.
    processMediaHandlingDyn(response ? response->object() : nullptr);
    postDidRetrieveAttributeWithName(std::string(kMPLoadedPaperSourceInfoKey));
    discardTimeout();
}

void MPDevicePaperSourceInfo::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error, const std::shared_ptr<MPTOVARequest>&)
{
    if (!m_loading)
        return;
    m_loading = false;
    // Reported once: the time-out has nothing left to report.
    discardTimeout();
    // Posted last, so a delegate that asks again from inside the callback finds m_loading clear
    // and its new time-out left alone.
    postDidFailWithError(error, std::string(kMPLoadedPaperSourceInfoKey));
}

void MPDevicePaperSourceInfo::processMediaHandlingDyn(const std::shared_ptr<platform::Object>& answer)
{
    // Starts a new record instead of altering the old one, so a caller still holding the previous
    // record does not see it change.
    m_loadedPaperSourceInfo.reset();
    auto mediaHandling = std::dynamic_pointer_cast<MPTOVAMediaHandlingDyn>(answer);
    if (!mediaHandling)
        return;
    auto info = loadedPaperSourceInfo();
    auto tray = activeTrayForTrays(mediaHandling->inputTrays().value_or(std::vector<std::shared_ptr<MPTOVAInputTray>>()));
    if (!tray) {
        info->trayType = MPPaperSourceTrayTypeTray;
        return;
    }
    info->trayType = trayTypeWithInputBin(tray->inputBin());
    // Only a plain tray takes its size from the media name. Rolls, top feed trays and unknown
    // bins, as well as names that cannot be read, go on to the width below.
    if (tray->mediaSizeName() && info->trayType == MPPaperSourceTrayTypeTray) {
        const std::string& name = *tray->mediaSizeName();
        float width = 0;
        float height = 0;
        bool known = widthHeightOfPaperWithName(name, &width, &height);
        // These two names carry no dimensions for the parser, so their sizes are given here in
        // points: 648 x 864 is 9 x 12 inches, and 864 x 1296 is 12 x 18.
        if (!known && paper_source_info_detail::equalsIgnoringCase(name, "architecture-a")) {
            width = 648;
            height = 864;
            known = true;
        } else if (!known && paper_source_info_detail::equalsIgnoringCase(name, "architecture-b")) {
            width = 864;
            height = 1296;
            known = true;
        }
        if (known) {
            info->pickedPaperSizeOnFrontPanel = { width, height };
            info->loadedPaperSizeAvailable = true;
            return;
        }
    }
    if (tray->mediaSizeWidth().isNumber() && tray->mediaSizeWidthUnit() == std::optional<std::string>("millimeters")) {
        // Fractions of a millimetre are dropped before converting: 914.4 becomes 914, and 914 * 72
        // / 25.4 gives about 2590.9 points.
        float millimeters = static_cast<float>(static_cast<long long>(tray->mediaSizeWidth().realValue(0)));
        info->loadedPaperWidth = static_cast<float>(static_cast<double>(millimeters * 72.0f) / 25.4);
        // A width alone is enough for a roll, which has no fixed length; for other types the width
        // is stored but the flag is left as it was.
        if (info->trayType == MPPaperSourceTrayTypeRoll)
            info->loadedPaperSizeAvailable = true;
    }
}

std::shared_ptr<MPTOVAInputTray> MPDevicePaperSourceInfo::activeTrayForTrays(const std::vector<std::shared_ptr<MPTOVAInputTray>>& trays)
{
    // The first engaged or ready tray in document order.
    for (const auto& tray : trays)
        if (tray && (tray->trayState() == std::optional<std::string>("engaged") || tray->trayState() == std::optional<std::string>("ready")))
            return tray;
    return nullptr;
}

// Searches for case-sensitive fragments, and the order matters: "TopFeedTray" also contains
// "Tray", so it must be tested first. A bin with none of the fragments is unknown.
unsigned MPDevicePaperSourceInfo::trayTypeWithInputBin(const std::optional<std::string>& inputBin)
{
    if (!inputBin)
        return MPPaperSourceTrayTypeUnknown;
    if (inputBin->find("Roll") != std::string::npos)
        return MPPaperSourceTrayTypeRoll;
    if (inputBin->find("TopFeedTray") != std::string::npos)
        return MPPaperSourceTrayTypeTopFeedTray;
    if (inputBin->find("Tray") != std::string::npos)
        return MPPaperSourceTrayTypeTray;
    return MPPaperSourceTrayTypeUnknown;
}

// Reads the dimensions at the end of a media name. For "iso_a4_210x297mm" the groups are 210, 297
// and "mm", giving about 595.3 x 841.9 points; "na_letter_8.5x11in" gives 612 x 792. On failure it
// returns false and leaves both outputs untouched; either pointer may be null.
bool MPDevicePaperSourceInfo::widthHeightOfPaperWithName(const std::string& name, float* width, float* height)
{
    static const auto expression = platform::RegularExpression::create("_([0-9.]+)x([0-9.]+)(.*)$", true);
    if (!expression)
        return false;
    auto groups = expression->firstMatchWithGroups(name);
    // Group 0 is the whole match, so three captures need four entries.
    if (!groups || groups->size() < 4 || !(*groups)[1] || !(*groups)[2] || !(*groups)[3])
        return false;
    auto text = [&](std::size_t group) { return name.substr((*groups)[group]->location, (*groups)[group]->length); };
    // The unit is everything after the second number, so a missing unit or a trailing suffix, as
    // in "11in-x", is refused.
    std::string unit = text(3);
    float factor;
    if (unit == "mm")
        factor = static_cast<float>(1 / 25.4);
    else if (unit == "in")
        factor = 1;
    else
        return false;
    float first = static_cast<float>(std::strtod(text(1).c_str(), nullptr));
    float second = static_cast<float>(std::strtod(text(2).c_str(), nullptr));
    float resultHeight = factor * (second * 72.0f);
    float resultWidth = factor * (first * 72.0f);
    // The pattern also admits "0" or a lone dot, which strtod reads as zero; such a size is
    // refused.
    if (resultWidth == 0 || resultHeight == 0)
        return false;
    if (width)
        *width = resultWidth;
    if (height)
        *height = resultHeight;
    return true;
}
