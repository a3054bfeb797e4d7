/*
 * Represents a cloud printer as a print service whose state is one dictionary of attributes.
 * Factories seed the dictionary with a link or an email, resolve() has a resolver fetch the rest,
 * and the delegate callbacks merge the result and notify. Availability, identity, papers and
 * settings constraints are all worked out from that dictionary when asked. Readers take a snapshot
 * under m_lock, and changes go through changeAttributes. The job methods wrap an image, a PDF file
 * or a finished preview in a cloud job, which startJob submits.
 */
#include "cloudprint/printers/GBCPPrintService.h"

#include <filesystem>
#include <functional>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/jobs/GBCPJobPrinter.h"
#include "cloudprint/jobs/GBCPPrintJob.h"
#include "cloudprint/jobs/MPCPPreviewJobs.h"
#include "cloudprint/printers/GBCPImageDocument.h"
#include "cloudprint/printers/GBCPPDFDocument.h"
#include "cloudprint/printers/NSDictionary+GBCPPrinterAttributes.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(GBCPPrintService);
PLATFORM_DEFINE_CODABLE(GBCPPrintService);

namespace cp_print_service {

// Entered in the print services' catalogue at load time. It accepts no
// raw service: cloud services are made by the cloud printer browsers.
const bool registered = GBPrintService::registerServiceClassOf<GBCPPrintService>();

// Takes out each occurrence, so "photo-4x6-10x15-borderless" becomes "photo-4x6-10x15" and a name
// without the suffix comes back unchanged.
std::string withoutBorderless(std::string name)
{
    static constexpr std::string_view kBorderless = "-borderless";
    for (auto at = name.find(kBorderless); at != std::string::npos; at = name.find(kBorderless))
        name.erase(at, kBorderless.size());
    return name;
}

} // namespace cp_print_service

// ---- Creation

std::shared_ptr<GBCPPrintService> GBCPPrintService::initWithRawService(const std::shared_ptr<MPRawService>&)
{
    return std::make_shared<GBCPPrintService>();
}

// The image and PDF job methods refuse to work without an email, so a service made from a link
// alone yields such jobs only once an "email" entry is among its attributes.
std::shared_ptr<GBCPPrintService> GBCPPrintService::serviceWithEmail(const std::optional<std::string>& email)
{
    if (!email)
        return nullptr;
    auto service = std::make_shared<GBCPPrintService>();
    service->setEmail(email);
    return service;
}

std::shared_ptr<GBCPPrintService> GBCPPrintService::serviceWithLink(const std::optional<std::string>& link)
{
    if (!link)
        return nullptr;
    auto service = std::make_shared<GBCPPrintService>();
    service->setLink(link);
    return service;
}

std::shared_ptr<GBCPPrintService> GBCPPrintService::serviceWithID(const std::optional<std::string>& identifier)
{
    if (!identifier)
        return nullptr;
    // The identifier "abc" gives the link "/devices/printers/abc/"; it is inserted as it stands,
    // with no escaping.
    return serviceWithLink("/devices/printers/" + *identifier + "/");
}

std::shared_ptr<GBCPPrintService> GBCPPrintService::serviceWithLink(const std::optional<std::string>& link,
    const std::optional<std::string>& name, const std::optional<std::string>& modelNumber,
    const std::optional<std::string>& serialNumber)
{
    auto service = serviceWithLink(link);
    if (!service)
        return nullptr;
    // An absent name, model or serial number leaves no entry, so later lookups see it as missing
    // and not as an empty text.
    service->setStringAttribute("name", name);
    service->setStringAttribute("makeAndModel", modelNumber);
    service->setStringAttribute("serialNumber", serialNumber);
    return service;
}

// Carries over the attributes and the email-resolving flag only. The resolver and the cached name
// matcher stay behind, so resolving the copy does not disturb the original.
std::shared_ptr<GBCPPrintService> GBCPPrintService::copyWithAttributes() const
{
    auto copy = std::make_shared<GBCPPrintService>();
    copy->m_mutableAttributes = attributes();
    copy->m_resolvingEmail = m_resolvingEmail.load();
    return copy;
}

// Detaches the service, so that a resolver outliving it has no delegate left to call.
GBCPPrintService::~GBCPPrintService()
{
    if (m_attributesResolver)
        m_attributesResolver->setDelegate(nullptr);
}

// ---- Attributes

platform::Value GBCPPrintService::attributes() const
{
    std::lock_guard lock(m_lock);
    // Returned by value while the lock is held, so callers work on a snapshot. Null becomes an
    // empty dictionary, which lets them look up keys before anything has been set.
    return m_mutableAttributes.isNull() ? platform::Value::dictionary() : m_mutableAttributes;
}

std::optional<std::string> GBCPPrintService::stringAttribute(std::string_view key) const
{
    // The snapshot needs a name: asString gives a pointer into it, which would dangle if the value
    // were a temporary.
    const platform::Value copy = attributes();
    if (const std::string* text = copy[key].asString())
        return *text;
    return std::nullopt;
}

void GBCPPrintService::changeAttributes(const std::function<void(platform::Value::Dictionary&)>& change)
{
    // Never written in place: a reader's copy may still share the
    // dictionary, and the shared count alone does not order its reads
    // before this write. The change goes to a new dictionary.
    std::lock_guard lock(m_lock);
    platform::Value::Dictionary entries;
    if (const auto* current = m_mutableAttributes.asDictionary())
        entries = *current;
    // Runs with m_lock held, so the callback should only edit the entries it is given and not call
    // methods that take the lock, such as attributes().
    change(entries);
    m_mutableAttributes = platform::Value(std::move(entries));
}

// Without a value the key is removed, and removing a key that is not there does nothing.
void GBCPPrintService::setStringAttribute(std::string_view key, const std::optional<std::string>& value)
{
    changeAttributes([&](platform::Value::Dictionary& entries) {
        if (value)
            entries[std::string(key)] = *value;
        else if (auto found = entries.find(key); found != entries.end())
            entries.erase(found);
    });
}

std::optional<std::string> GBCPPrintService::link() const { return stringAttribute("link"); }
void GBCPPrintService::setLink(const std::optional<std::string>& link) { setStringAttribute("link", link); }
std::optional<std::string> GBCPPrintService::email() const { return stringAttribute("email"); }
void GBCPPrintService::setEmail(const std::optional<std::string>& email) { setStringAttribute("email", email); }

std::optional<std::string> GBCPPrintService::serialNumber() const
{
    return NSDictionary_AttributesAddition::serialNumber(attributes());
}

std::optional<std::string> GBCPPrintService::WendraerID() const
{
    return NSDictionary_AttributesAddition::printerID(attributes());
}

// Depends on the "status" entry alone, which a failed resolution erases and the archive leaves
// out.
bool GBCPPrintService::isAvailable() const
{
    return NSDictionary_StatusAddition::isConnected(NSDictionary_AttributesAddition::status(attributes()));
}

std::shared_ptr<GBModelInfoImpl> GBCPPrintService::modelInfo() const
{
    return GBModelInfoManager::defaultManager().modelInfoForName(makeAndModel());
}

// None when the model is unknown or its capabilities hold no tray list. Tray entries that are not
// texts are skipped, so a list that is present can still come back empty.
std::optional<std::vector<std::string>> GBCPPrintService::supportedTrays() const
{
    auto info = modelInfo();
    const auto* trays = info ? info->deviceCapabilities()["SupportedSourceTrays"].asArray() : nullptr;
    if (!trays)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& tray : *trays) {
        if (const std::string* name = tray.asString())
            names.push_back(*name);
    }
    return names;
}

std::shared_ptr<const GBCPNameMatcher> GBCPPrintService::nameMatcher() const
{
    std::lock_guard lock(m_lock);
    // Reads the member directly and not through attributes(), because the lock is already held
    // here.
    if (!m_nameMatcher)
        m_nameMatcher = GBCPNameMatcher::nameMatcherForModelName(NSDictionary_AttributesAddition::makeAndModel(m_mutableAttributes));
    return m_nameMatcher;
}

// ---- Equality

bool GBCPPrintService::isEqual(const MPService& other) const
{
    // Settled: a service without identifier is still itself, so the
    // collections that hold it can find and remove it.
    if (this == &other)
        return true;
    // Must come before the static_cast below, which is valid only for a GBPrintService.
    if (!other.isKindOfClass(GBPrintService::staticClass()) || other.type() != type())
        return false;
    auto identifier = WendraerID();
    // A missing identifier makes two distinct services unequal, even when both lack one.
    return identifier && identifier == static_cast<const GBPrintService&>(other).WendraerID();
}

// Built from the type and the identifier, the same two things isEqual compares, so equal services
// hash alike. Services without an identifier may collide, and isEqual then tells them apart.
std::size_t GBCPPrintService::hash() const
{
    return std::hash<std::int64_t>()(type()) ^ std::hash<std::string>()(WendraerID().value_or(std::string()));
}

std::string GBCPPrintService::description() const
{
    return objectClass().name() + " = " + attributes().description();
}

// ---- Capabilities

bool GBCPPrintService::isPhotoPaper(const GBPaper& paper)
{
    // The suffix is dropped so that a borderless variant counts as the same photo size as its
    // bordered paper.
    const std::string name = cp_print_service::withoutBorderless(paper.name());
    return name == "photo-4x6-10x15" || name == "photo-5x7-13x18" || name == "photo-l-35x5";
}

std::shared_ptr<GBCloudPrintSettingsConstrains> GBCPPrintService::constrainsForPaper(std::shared_ptr<GBPaper> paper) const
{
    // One snapshot serves both the processing elements and the model check, so a resolution
    // finishing in between cannot mix old and new attributes.
    const platform::Value copy = attributes();
    auto constrains = GBCloudPrintSettingsConstrains::constrainsWithSupportedProcessingElements(
        NSDictionary_AttributesAddition::supportedProcessingElements(copy), nameMatcher(), std::move(paper));
    if (!constrains)
        return nullptr;
    // Legal paper one-sided on printers outside the laser line; with no
    // make and model it stays allowed.
    auto model = NSDictionary_AttributesAddition::makeAndModel(copy);
    constrains->setLegalDuplexDisabled(model && !NSString_NSStringModelNameExtension::isRowliteDeviceModelName(*model));
    return constrains;
}

// The first four settings are listed only if the printer offers at least one value for them,
// judged without a particular paper. Copies and paper source are added regardless, so the list is
// never empty, even when no constraints could be made.
std::optional<std::vector<std::string>> GBCPPrintService::namesOfChangeableSettings() const
{
    std::vector<std::string> names;
    if (auto constrains = constrainsForPaper(nullptr)) {
        for (const char* setting : { "media", "quality", "colorMode", "duplex-mode" }) {
            if (constrains->availableValuesForSetting(setting).count() > 0)
                names.emplace_back(setting);
        }
    }
    names.emplace_back("numberOfCopies");
    names.emplace_back("paperSource");
    return names;
}

std::shared_ptr<GBPrintSettingsConstrains> GBCPPrintService::printSettingsConstrainsForPrintInfo(const GBPrintInfo& info)
{
    return constrainsForPaper(info.paper());
}

// Goes through the generic papers and keeps those whose size matches a cloud media size of the
// printer's input bins. Each one kept is rebuilt with the media types and trays this printer
// allows for it, and a borderless variant follows directly after it where the printer permits
// that.
std::optional<GBPrintService::PaperList> GBCPPrintService::buildAvailablePapers()
{
    const platform::Value elements = NSDictionary_AttributesAddition::supportedProcessingElements(attributes());
    // Nothing known yet: no list, so the next request builds it again.
    if (elements.isNull())
        return std::nullopt;
    const auto matcher = nameMatcher();
    const auto bins = NSDictionary_ProcessingElementsAddition::supportedCPInputBins(elements).value_or(std::vector<platform::Value> {});
    const GBCPNameMatcher::CPValues sizes = NSArray_InputBinsAddition::supportedCPMediaSizes(bins);
    const bool borderless = NSDictionary_ProcessingElementsAddition::isBorderLessAllowed(elements);
    auto& manager = *GBPaperDescriptionManager::defaultManager();
    PaperList papers;
    for (const auto& [name, generic] : manager.genericPapers()) {
        // The sizes are passed as a list that is present even when empty, and an empty list offers
        // nothing, so a printer reporting no sizes gets no papers.
        if (!matcher->matchedCPValueForSettingName("paper-option", platform::Value(name), sizes))
            continue;
        auto constrains = constrainsForPaper(generic);
        if (!constrains)
            continue;
        platform::Value types = platform::Value::array();
        // Kept in a variable because asArray returns a pointer into it, which the loop below
        // reads.
        const platform::Value media = constrains->availableValuesForSetting("media");
        if (const auto* allowed = media.asArray()) {
            for (const auto& type : *allowed) {
                // Photo sizes do not offer plain paper: with both media types allowed,
                // "photo-5x7-13x18" keeps only "photo-paper", while "na-letter" keeps both.
                if (!(isPhotoPaper(*generic) && type == platform::Value("plain-paper")))
                    types.append(type);
            }
        }
        platform::Value attributes = platform::Value::dictionary({
            { "supportedPaperTypes", types },
            { "supportedPaperSources", constrains->availableValuesForSetting("selectedTray") },
        });
        // A new paper is made from the generic one's size and page rectangle, because the types
        // and trays belong to this printer and the generic papers come from the shared manager.
        auto paper = manager.makePaperWithNamePageRectAttributes(name, generic->size(), generic->pageRect(), attributes);
        papers.push_back(paper);
        if (borderless) {
            // Derived from the paper just built, not from the generic one, which lacks this
            // printer's attributes.
            if (auto variant = GBPaperDescriptionManager::borderlessPaperForPaper(paper))
                papers.push_back(std::move(variant));
        }
    }
    return papers;
}

// ---- Resolution

void GBCPPrintService::resolve()
{
    // A call during a running resolution is dropped; both resolver callbacks clear the flag, so
    // the next call after either starts again.
    if (m_resolving)
        return;
    // The resolver is made once and reused by later calls. The link is preferred, and the email is
    // used only when there is no link.
    if (!m_attributesResolver) {
        if (auto own = link())
            m_attributesResolver = GBCPPrinterAttributesResolver::resolverWithPrinterLink(own);
        else
            m_attributesResolver = GBCPPrinterAttributesResolver::resolverWithPrinterEmail(email());
        // Without a resolver the failure is reported at once. m_resolving has not been set yet, so
        // a later call, perhaps after a link or email was added, tries again.
        if (!m_attributesResolver) {
            changeAttributes([](platform::Value::Dictionary& entries) { entries.erase("status"); });
            notifyDidNotResolve(std::nullopt);
            return;
        }
        // This pointer shares ownership with the service itself while pointing at its delegate
        // base, so no second reference count arises for the same object.
        m_attributesResolver->setDelegate(std::shared_ptr<GBCPPrinterAttributesResolverDelegate>(shared_from_this(),
            static_cast<GBCPPrinterAttributesResolverDelegate*>(this)));
    }
    // Set before start(): if the resolver answered from inside that call, setting it afterwards
    // would leave the flag true and block later resolutions.
    m_resolving = true;
    m_attributesResolver->start();
}

bool GBCPPrintService::printerAttributesResolverShouldResolveProcessingElements(GBCPPrinterAttributesResolver&)
{
    std::lock_guard lock(m_lock);
    // Processing elements already present, for example from an archive, are not asked for again.
    return !m_mutableAttributes.contains("processingElements");
}

void GBCPPrintService::printerAttributesResolverDidResolveAttributes(GBCPPrinterAttributesResolver&, const platform::Value& resolved)
{
    // Cleared before the notification, so a listener that calls resolve() from it is not turned
    // away.
    m_resolving = false;
    // Resolved entries replace those of the same key, and the others, such as a link set at
    // creation, stay.
    changeAttributes([&](platform::Value::Dictionary& entries) {
        if (const auto* added = resolved.asDictionary()) {
            for (const auto& [key, value] : *added)
                entries[key] = value;
        }
    });
    notifyDidResolve();
}

void GBCPPrintService::printerAttributesResolverDidFinishWithError(GBCPPrinterAttributesResolver&,
    const std::optional<platform::Error>& error)
{
    m_resolving = false;
    // Drops only the status, so a stale connection state does not linger while the other known
    // attributes remain usable.
    changeAttributes([](platform::Value::Dictionary& entries) { entries.erase("status"); });
    notifyDidNotResolve(error);
}

// ---- Archive

void GBCPPrintService::encode(platform::Coder& coder) const
{
    platform::Value kept = attributes();
    // Removes the status from the snapshot only; the live service keeps it.
    kept.remove("status");
    coder.encodeValue(kept, "attributes");
    if (auto own = link())
        coder.encodeString(*own, "link");
}

bool GBCPPrintService::decode(platform::Decoder& decoder)
{
    // Entries of another shape are left out; the service stays usable.
    const platform::Value stored = decoder.decodeValue("attributes");
    // Adds to the entries already there and does not replace the whole dictionary. A "status"
    // found in the archive is skipped, so a restored service does not start with an old connection
    // state.
    changeAttributes([&](platform::Value::Dictionary& entries) {
        if (const auto* read = stored.asDictionary()) {
            for (const auto& [key, value] : *read) {
                if (key != "status")
                    entries[key] = value;
            }
        }
    });
    return true;
}

// ---- Jobs

void GBCPPrintService::startJob(const std::shared_ptr<GBPrintJob>& job)
{
    // A job of another class is ignored: it is neither counted nor submitted.
    auto cloudJob = std::dynamic_pointer_cast<GBCPPrintJob>(job);
    if (!cloudJob)
        return;
    TRUXPrintAnalytics::send({ "Submitted print job", std::string("Wendra"), std::nullopt, 0 });
    if (const auto& info = cloudJob->printInfo()) {
        const long long pages = info->documentPageCount();
        TRUXPrintAnalytics::send({ "Wendra print job with pages count", std::to_string(pages), std::nullopt, pages });
    }
    cloudJob->submit();
}

std::shared_ptr<GBPrintJob> GBCPPrintService::newJobWithCGImage(const std::shared_ptr<platform::Image>& image,
    const std::shared_ptr<GBPrintInfo>& info)
{
    if (!email() || !info)
        return nullptr;
    auto document = GBCPImageDocument::documentWithImage(image, info);
    if (!document)
        return nullptr;
    // Names the job only if the caller has not. The name is written to the caller's own print
    // info, so it is still there after this call.
    if (!info->jobName())
        info->setJobName(platform::localized("cImage"));
    const GBCPJobPrinter printer = GBCPJobPrinter::forPrintService(*this);
    return GBCPPrintJob::jobWithDocument(info, &printer, std::move(document));
}

std::shared_ptr<GBPrintJob> GBCPPrintService::newJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>& info)
{
    if (!email() || !info || path.empty())
        return nullptr;
    auto document = GBCPPDFDocument::documentWithURL(platform::URL::fileURLWithPath(path), info);
    if (!document)
        return nullptr;
    if (!info->jobName())
        info->setJobName(platform::localized("cDocument"));
    // The file is measured only while analytics are on. The error_code overload keeps a missing or
    // unreadable file from throwing, and the size is then sent as 0.
    if (TRUXPrintAnalytics::isEnabled()) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        TRUXPrintAnalytics::send({ "Submitted print job with document size", std::to_string(error ? 0 : size), std::nullopt, 0 });
    }
    const GBCPJobPrinter printer = GBCPJobPrinter::forPrintService(*this);
    return GBCPPrintJob::jobWithDocument(info, &printer, std::move(document));
}

std::shared_ptr<GBPrintJob> GBCPPrintService::newJobWithPreviewJob(const std::shared_ptr<platform::Object>& previewJob,
    const std::shared_ptr<GBPrintInfo>& info)
{
    auto preview = std::dynamic_pointer_cast<MPCPPrintPreviewJob>(previewJob);
    if (!preview || !preview->printJob() || !info)
        return nullptr;
    const GBCPJobPrinter printer = GBCPJobPrinter::forPrintService(*this);
    auto job = GBCPPrintJob::jobWithProcessingPrintJob(info, &printer, preview->printJob());
    // The preview gives up its print job only after the new job exists, so a failed attempt leaves
    // the preview as it was and can be repeated.
    if (job)
        preview->setPrintJob(nullptr);
    return job;
}

std::shared_ptr<platform::Object> GBCPPrintService::previewJobWithMIMEType(const std::string& MIMEType)
{
    // shared_from_this requires that a shared_ptr already owns the service; the factories above
    // see to that.
    return MPCPPrintPreviewJob::previewJobWithMIMEType(MIMEType, std::static_pointer_cast<GBCPPrintService>(shared_from_this()));
}
