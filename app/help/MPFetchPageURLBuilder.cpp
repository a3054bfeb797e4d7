/*
 * Walks a list of names one at a time, turns each into path text and joins the results into one
 * URL. A name is answered by the builder itself or by a holder object; when the holder has no
 * value yet, the chain stops and a delegate call restarts it at the same name. Segments, names and
 * completion are kept in members to survive that pause, so one instance serves one build at a
 * time. A set completion marks a build as running: finishing, failing or cancelling clears it, and
 * later delegate calls are then ignored.
 */
#include "app/help/MPFetchPageURLBuilder.h"

#include <algorithm>
#include <cstdlib>

#include "core/system/NSLocale+Additions.h"
#include "devices/MPDeviceLocaleInfo.h"
#include "platform/foundation/Environment.h"

namespace fetch_page_url_builder_detail {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
        || c == '~';
}

// The territory of a POSIX locale name ("en_GB.UTF-8" gives "GB").
std::optional<std::string> territoryOfLocale(const char* name)
{
    // Null, empty, and a name without an underscore such as "C" all mean that there is no
    // territory.
    if (!name || !*name)
        return std::nullopt;
    std::string locale(name);
    auto underscore = locale.find('_');
    if (underscore == std::string::npos)
        return std::nullopt;
    // The territory ends at the codeset or modifier, if there is one. In "en_GB.UTF-8" the
    // underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters are taken; in "en_GB" the
    // rest of the string is.
    auto end = locale.find_first_of(".@", underscore);
    auto territory = locale.substr(underscore + 1, end == std::string::npos ? std::string::npos : end - underscore - 1);
    if (territory.empty())
        return std::nullopt;
    return territory;
}

platform::Error builderError()
{
    return platform::Error(kMPFetchURLBuilderErrorDomain, 0);
}

} // namespace fetch_page_url_builder_detail

std::shared_ptr<MPFetchPageURLBuilder> MPFetchPageURLBuilder::create(
    std::shared_ptr<MPDevice> device, const std::string& requestReferenceID, const std::string& serviceRootURL)
{
    if (!device || requestReferenceID.empty())
        return nullptr;
    auto root = platform::URL::parse(serviceRootURL);
    if (!root)
        return nullptr;
    // The constructor is protected and so out of reach for std::make_shared. Shared ownership is
    // required from the start because later steps call shared_from_this().
    return std::shared_ptr<MPFetchPageURLBuilder>(new MPFetchPageURLBuilder(std::move(device), requestReferenceID, *root));
}

MPFetchPageURLBuilder::MPFetchPageURLBuilder(std::shared_ptr<MPDevice> device, std::string requestReferenceID, platform::URL root)
    : m_device(std::move(device))
    , m_requestReferenceID(std::move(requestReferenceID))
    , m_root(std::move(root))
{
}

MPFetchPageURLBuilder::~MPFetchPageURLBuilder()
{
    // There is a holder only if basicDeviceInfo() obtained one earlier; the destructor must not
    // create it just to detach from it.
    if (m_basicDeviceInfo) {
        m_basicDeviceInfo->cancelRetrievingAllAttributes();
        m_basicDeviceInfo->removeDelegate(this);
    }
}

std::string MPFetchPageURLBuilder::mobileDeviceLanguage()
{
    auto language = NSLocale_Additions::deviceLanguageCode();
    return language.empty() ? "en" : language;
}

std::string MPFetchPageURLBuilder::mobileDeviceRegion()
{
    // A variable without a territory is passed over rather than ending the search: with LC_ALL=C,
    // LC_MESSAGES unset and LANG=en_GB.UTF-8 the result is "GB".
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const std::optional<std::string> locale = platform::environment::value(variable);
        if (auto territory = fetch_page_url_builder_detail::territoryOfLocale(locale ? locale->c_str() : nullptr))
            return *territory;
    }
    return "us";
}

std::string MPFetchPageURLBuilder::encodedPathSegment(const std::string& value)
{
    static const char* hex = "0123456789ABCDEF";
    // Dots are escaped only when the segment holds nothing else: ".." becomes "%2E%2E", while
    // "v1.2" keeps its dot.
    bool onlyDots = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c == '.'; });
    std::string out;
    // Taking the bytes as unsigned keeps those from 0x80 up non-negative, so that the shift and
    // the mask give table indexes from 0 to 15. The UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : value) {
        if (fetch_page_url_builder_detail::isUnreserved(c) && !(onlyDots && c == '.')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

const std::shared_ptr<MPBasicDeviceInfo>& MPFetchPageURLBuilder::basicDeviceInfo()
{
    // Made on first use because shared_from_this() does not work inside the constructor. If no
    // info object comes back, the next call tries again.
    if (!m_basicDeviceInfo) {
        m_basicDeviceInfo = MPBasicDeviceInfo::basicDeviceInfoForDevice(m_device);
        if (m_basicDeviceInfo)
            m_basicDeviceInfo->addDelegate(shared_from_this());
    }
    return m_basicDeviceInfo;
}

void MPFetchPageURLBuilder::buildFetchURLWithComponents(const std::vector<std::string>& names, Completion completion)
{
    if (!completion)
        return;
    m_completion = std::move(completion);
    m_segments.clear();
    // The query is dropped with the old segments, so a subclass that wants one has to set it while
    // the build runs, for instance from appendComponentOfValue().
    m_query.reset();
    if (names.empty()) {
        notifyInternalError();
        return;
    }
    m_names = names;
    appendFetchURLWithAttribute(m_names.front());
}

void MPFetchPageURLBuilder::cancel()
{
    if (m_basicDeviceInfo)
        m_basicDeviceInfo->cancelRetrievingAllAttributes();
    m_segments.clear();
    m_names.clear();
    // Without a completion the delegate methods return at once, should a call still arrive.
    m_completion = nullptr;
}

std::optional<std::string> MPFetchPageURLBuilder::ownAttributeValue(const std::string& name) const
{
    if (name == "referrerPathComponent")
        return referrerPathComponent();
    if (name == "mobileDeviceLanguage")
        return mobileDeviceLanguage();
    if (name == "mobileDeviceRegion")
        return mobileDeviceRegion();
    if (name == "requestReferenceID")
        return m_requestReferenceID;
    // No value here sends the caller on to the attribute holder.
    return std::nullopt;
}

std::shared_ptr<MPInfo> MPFetchPageURLBuilder::attributeHolderForKey(const std::string& name)
{
    const auto& holder = basicDeviceInfo();
    if (!holder)
        return nullptr;
    auto supported = holder->supportedAttributeNames();
    // An unsupported name yields no holder, which makes the caller end the build with an error
    // instead of scheduling a retrieval.
    return supported && supported->count(name) ? holder : nullptr;
}

bool MPFetchPageURLBuilder::appendComponentOfValue(const platform::Value& value, const std::string& name)
{
    if (auto text = value.asString()) {
        appendPathComponent(*text);
        return true;
    }
    // These two may come as locale objects instead of text. An empty ISO code fails the build,
    // unlike empty text, which succeeds without adding a segment.
    if (name == "language" || name == "region") {
        if (auto locale = std::dynamic_pointer_cast<MPDeviceLocaleInfo>(value.asObject())) {
            auto code = locale->ISOCodedRep();
            if (code.empty())
                return false;
            appendPathComponent(code);
            return true;
        }
    }
    return false;
}

void MPFetchPageURLBuilder::appendPathComponent(const std::string& component)
{
    // An empty value adds no level, as duplicate slashes fold.
    if (!component.empty())
        m_segments.push_back(component);
}

void MPFetchPageURLBuilder::appendFetchURLWithAttribute(const std::string& name)
{
    auto keep = shared_from_this(); // the completion may release the builder
    platform::Value value;
    if (auto own = ownAttributeValue(name)) {
        value = platform::Value(*own);
    } else {
        auto holder = attributeHolderForKey(name);
        if (!holder) {
            notifyInternalError();
            return;
        }
        value = holder->attributeWithName(name);
        // Not retrieved yet: request it and leave. infoDidRetrieveAttribute() later calls this
        // method with the same name, and the walk goes on from there.
        if (value.isNull()) {
            holder->scheduleRetrievingAttributeWithName(name);
            return;
        }
    }
    if (!appendComponentOfValue(value, name)) {
        notifyInternalError();
        return;
    }
    if (auto next = nextAttributeAfterAttribute(name))
        appendFetchURLWithAttribute(*next);
    else
        notifyDidFinish();
}

std::optional<std::string> MPFetchPageURLBuilder::nextAttributeAfterAttribute(const std::string& name) const
{
    auto it = std::find(m_names.begin(), m_names.end(), name);
    if (it == m_names.end() || ++it == m_names.end())
        return std::nullopt;
    return *it;
}

void MPFetchPageURLBuilder::infoDidRetrieveAttribute(MPInfo& info, const platform::Value&, const std::optional<std::string>& name)
{
    // The holder may report names outside this build, or report after it has ended; neither may
    // touch the segments.
    if (!m_completion || !name || std::find(m_names.begin(), m_names.end(), *name) == m_names.end())
        return;
    // A value still null in the holder would only be scheduled again by
    // appendFetchURLWithAttribute(), so it ends the build here.
    if (info.attributeWithName(name).isNull())
        notifyInternalError();
    else
        appendFetchURLWithAttribute(*name);
}

void MPFetchPageURLBuilder::infoDidFailWithError(MPInfo&, const std::optional<platform::Error>&, const std::optional<std::string>& name)
{
    // One listed name that fails ends the whole build; no partial URL is delivered.
    if (!m_completion || !name || std::find(m_names.begin(), m_names.end(), *name) == m_names.end())
        return;
    notifyInternalError();
}

void MPFetchPageURLBuilder::notifyDidFinish()
{
    // The member is emptied before the callback runs, so the callback can start another build on
    // this object without its new completion being wiped.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (!completion)
        return;
    std::string path = m_root.percentEncodedPath();
    // Trailing slashes go because each segment brings its own leading one: root path "/help/" with
    // the segments "en" and "GB" gives "/help/en/GB".
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    for (const auto* segments : { &m_rootSegments, &m_segments })
        for (const auto& segment : *segments) {
            path += '/';
            path += encodedPathSegment(segment);
        }
    // A root without a path, combined with no segments, still gets "/".
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    std::string text = m_root.scheme() + "://";
    if (auto host = m_root.host()) {
        // A colon in the host means an IPv6 literal, which needs brackets to keep it apart from
        // the port.
        const bool bracketed = host->find(':') != std::string::npos;
        if (bracketed)
            text += '[';
        text += *host;
        if (bracketed)
            text += ']';
    }
    if (auto port = m_root.port()) {
        text += ':';
        text += std::to_string(*port);
    }
    text += path;
    if (m_query) {
        text += '?';
        text += *m_query;
    }
    // The joined text has to parse as a URL again; if it does not, the caller gets the error
    // instead.
    auto url = platform::URL::parse(text);
    if (!url) {
        completion(std::nullopt, fetch_page_url_builder_detail::builderError());
        return;
    }
    completion(*url, std::nullopt);
}

void MPFetchPageURLBuilder::notifyInternalError()
{
    // Emptied before the call for the same reason as in notifyDidFinish(); a second call finds no
    // completion and does nothing.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(std::nullopt, fetch_page_url_builder_detail::builderError());
}
