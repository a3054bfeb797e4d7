/*
 * Resolves one printer by running a chain of operations that fill a shared tree of printer
 * objects, then flattens that tree into a dictionary. start() picks the chain from the status and
 * from what the tree already holds, and setOperation() wires the composite to this object and
 * starts it. The operations are given the same objects that the getters read later, so results
 * arrive through the tree and not through the callbacks. Those callbacks move the status on, carry
 * the link found by address over to the printer, and on success call fillAttributes() before the
 * delegate is told. The resolver has to be owned by a shared_ptr before an operation is set,
 * because it hands itself out through shared_from_this().
 */
#include "cloudprint/printers/GBCPPrinterAttributesResolver.h"

#include "cloudprint/account/MPOAuthCenter.h"

namespace {

// An absent text leaves the key as it is: a new dictionary simply lacks it, and one being refilled
// keeps the entry it had. An empty but present text is written.
void setText(platform::Value& dictionary, std::string_view key, const std::optional<std::string>& text)
{
    if (text)
        dictionary.set(key, *text);
}

// The optional is dereferenced without a test, so the argument must hold a value. An empty vector
// gives an empty array.
platform::Value textList(const std::optional<std::vector<std::string>>& texts)
{
    platform::Value list = platform::Value::array();
    for (const auto& text : *texts)
        list.append(text);
    return list;
}

// A null list becomes nullopt, which lets processingElementsSupported() leave the key out
// altogether.
template <class List>
std::optional<std::vector<std::string>> stringsOf(const std::shared_ptr<List>& list)
{
    if (!list)
        return std::nullopt;
    return list->strings();
}

platform::Value inputBinDictionary(const GBCloudPrintPrinterInputBin& bin)
{
    platform::Value dictionary = platform::Value::dictionary();
    setText(dictionary, "type", bin.type);
    setText(dictionary, "plex", bin.plex);
    setText(dictionary, "name", bin.binName);
    // The default is written only inside this branch, so a bin without a size list has neither
    // size key, while a bin with a list but no default has just "supportedMediaSize". Media types
    // below follow the same pattern.
    if (const auto& sizes = bin.mediaSizesSupported()) {
        dictionary.set("supportedMediaSize", textList(sizes->strings()));
        setText(dictionary, "defaultMediaSize", sizes->defaultValue);
    }
    if (const auto& types = bin.mediaTypesSupported()) {
        dictionary.set("supportedMediaType", textList(types->strings()));
        setText(dictionary, "defaultMediaType", types->defaultValue);
    }
    return dictionary;
}

} // namespace

std::shared_ptr<GBCPPrinterAttributesResolver> GBCPPrinterAttributesResolver::resolver()
{
    return std::make_shared<GBCPPrinterAttributesResolver>();
}

// The link is only stored in the printer tree; start() finds it there and takes the link route.
// The test is for presence, so an empty string still makes a resolver.
std::shared_ptr<GBCPPrinterAttributesResolver> GBCPPrinterAttributesResolver::resolverWithPrinterLink(
    const std::optional<std::string>& link)
{
    if (!link)
        return nullptr;
    auto made = resolver();
    auto printerLink = std::make_shared<GBCloudPrintLink>();
    printerLink->href = *link;
    made->printer()->setLink(std::move(printerLink));
    return made;
}

// The address is stored in the tree without a link, which is what sends start() down the e-mail
// route, since it looks for a link first.
std::shared_ptr<GBCPPrinterAttributesResolver> GBCPPrinterAttributesResolver::resolverWithPrinterEmail(
    const std::optional<std::string>& email)
{
    if (!email)
        return nullptr;
    auto made = resolver();
    auto address = std::make_shared<GBCloudPrintPrinterEmailAddress>();
    address->email = *email;
    made->printer()->printerEmail = std::move(address);
    return made;
}

GBCPPrinterAttributesResolver::~GBCPPrinterAttributesResolver()
{
    // The operations' pending requests go with them; none reports here.
    if (m_operation) {
        m_operation->clearDelegate();
        m_operation->stop();
    }
}

// Made once and then kept, so each later start reuses the same manager.
const std::shared_ptr<GBCloudPrintServiceManager>& GBCPPrinterAttributesResolver::serviceManager()
{
    m_thread.check();
    if (!m_serviceManager)
        m_serviceManager = GBCloudPrintServiceManager::managerForAccountService();
    return m_serviceManager;
}

// Creates the tree on demand, so callers here can write into it without a null test. The const
// getters read m_printer directly instead and report nothing when it is null. The result refers to
// the member itself, so after setPrinter() it shows the new printer.
const std::shared_ptr<GBCloudPrintPrinter>& GBCPPrinterAttributesResolver::printer()
{
    if (!m_printer)
        m_printer = std::make_shared<GBCloudPrintPrinter>();
    return m_printer;
}

const std::shared_ptr<GBCloudPrintPrinterReferences>& GBCPPrinterAttributesResolver::printers()
{
    if (!m_printers)
        m_printers = std::make_shared<GBCloudPrintPrinterReferences>();
    return m_printers;
}

platform::Value GBCPPrinterAttributesResolver::attributes() const
{
    return m_mutableAttributes;
}

void GBCPPrinterAttributesResolver::setOperation(std::shared_ptr<MPCPCompositeOperation> operation)
{
    // Setting the current operation again must not stop and restart it.
    if (operation == m_operation)
        return;
    if (m_operation) {
        m_operation->clearDelegate();
        m_operation->stop();
    }
    // Stored before start(), because the callbacks ignore a composite that is not m_operation; a
    // report made during start() would otherwise be dropped.
    m_operation = std::move(operation);
    if (m_operation) {
        // The aliasing constructor shares ownership with this resolver while pointing at its
        // delegate base.
        m_operation->setDelegate(std::shared_ptr<MPCPOperationDelegate>(shared_from_this(), static_cast<MPCPOperationDelegate*>(this)));
        m_operation->start();
    }
}

// ---- Building the operations

std::shared_ptr<MPCPOperation> GBCPPrinterAttributesResolver::resolveOperation(const std::string& name,
    std::shared_ptr<GBCloudPrintObject> object)
{
    auto operation = MPCPResolveOperation::operationWithObject(std::move(object));
    // The name is how compositeOperationDidPerformOperation() recognises the "Printers" step, so
    // that string must match in both places.
    operation->name = name;
    return operation;
}

// Builds the steps shared by a first run and a refresh, in the order Email, ProcessingElements,
// Status. Without a delegate all three are included. A missing child object is created first, so
// that the operation fills the very object the getters will read. If the delegate refuses all
// three, the result is an empty vector.
std::vector<std::shared_ptr<MPCPOperation>> GBCPPrinterAttributesResolver::genericOperations()
{
    std::vector<std::shared_ptr<MPCPOperation>> operations;
    auto listener = delegate();
    const auto& tree = printer();
    if (!listener || listener->printerAttributesResolverShouldResolveEmail(*this)) {
        // An existing address object is kept, as it may hold the address start() searches by.
        if (!tree->printerEmail)
            tree->printerEmail = std::make_shared<GBCloudPrintPrinterEmailAddress>();
        operations.push_back(resolveOperation("Email", tree->printerEmail));
    }
    if (wantsProcessingElements()) {
        if (!tree->supportedProcessingElements())
            tree->setSupportedProcessingElements(std::make_shared<GBCloudPrintPrinterSupportedProcessingElements>());
        operations.push_back(resolveOperation("ProcessingElements", tree->supportedProcessingElements()));
    }
    if (!listener || listener->printerAttributesResolverShouldResolveStatus(*this)) {
        if (!tree->status())
            tree->setStatus(std::make_shared<GBCloudPrintPrinterStatus>());
        operations.push_back(resolveOperation("Status", tree->status()));
    }
    return operations;
}

// Puts the printer itself ahead of the generic steps. With all of them wanted the order is
// Printer, Email, ProcessingElements, Status. A null href is allowed: operationsForEmail() uses it
// as a placeholder.
std::vector<std::shared_ptr<MPCPOperation>> GBCPPrinterAttributesResolver::operationsForLink(const std::optional<std::string>& href)
{
    auto operations = genericOperations();
    auto link = std::make_shared<GBCloudPrintLink>();
    link->href = href;
    printer()->setLink(std::move(link));
    operations.insert(operations.begin(), resolveOperation("Printer", printer()));
    return operations;
}

// Adds the list lookup in front, giving at most Printers, Printer, Email, ProcessingElements,
// Status. The printer's link has no href at this point; compositeOperationDidPerformOperation()
// supplies it once Printers is done, so Printers has to stay ahead of Printer.
std::vector<std::shared_ptr<MPCPOperation>> GBCPPrinterAttributesResolver::operationsForEmail(const std::string& email)
{
    auto operations = operationsForLink(std::nullopt);
    printers()->printerEmail = email;
    operations.insert(operations.begin(), resolveOperation("Printers", printers()));
    return operations;
}

// Asked twice in a run, once when the steps are built and again in fillAttributes(), so a delegate
// should give the same answer both times.
bool GBCPPrinterAttributesResolver::wantsProcessingElements()
{
    auto listener = delegate();
    return !listener || listener->printerAttributesResolverShouldResolveProcessingElements(*this);
}

// The status alone decides between a refresh and a full run: after kResolved only the generic
// steps run, even if setPrinter() has since supplied another tree. From kNotStarted, kFailed or
// kCancelled the dictionary is emptied and the chain is built from the link or, failing that, the
// address.
void GBCPPrinterAttributesResolver::start()
{
    m_thread.check();
    if (m_status == kResolving)
        return;
    // Stays nullopt when the tree has neither a link with an href nor an address, as with a bare
    // resolver(). No composite is then made and the run ends as kFailed without an error value.
    std::optional<std::vector<std::shared_ptr<MPCPOperation>>> operations;
    if (m_status == kResolved) {
        operations = genericOperations();
    } else {
        m_mutableAttributes = {};
        const auto& tree = printer();
        // The href is tested as well as the link, because an e-mail run leaves a link without one
        // until Printers is done. If such a run fails or is cancelled after that step, the next
        // start finds the href and goes straight to the printer.
        if (auto own = tree->link(); own && own->href)
            operations = operationsForLink(own->href);
        else if (tree->printerEmail && tree->printerEmail->email)
            operations = operationsForEmail(*tree->printerEmail->email);
    }
    auto composite = MPCPCompositeOperation::operationWithOperations(std::move(operations));
    if (!composite) {
        m_status = kFailed;
        if (auto listener = delegate())
            listener->printerAttributesResolverDidFinishWithError(*this, std::nullopt);
        return;
    }
    // Must come before setOperation(), which starts the composite.
    composite->setServiceManager(serviceManager());
    setOperation(std::move(composite));
}

// Sets kCancelled even when nothing is running, so a cancel after kResolved makes the next start a
// full run and not a refresh.
void GBCPPrinterAttributesResolver::cancel()
{
    m_thread.check();
    m_status = kCancelled;
    if (m_operation) {
        // The delegate is cleared first, so that stopping cannot report back and overwrite
        // kCancelled.
        m_operation->clearDelegate();
        m_operation->stop();
    }
}

// ---- Progress

void GBCPPrinterAttributesResolver::operationWillStart(MPCPOperation& operation)
{
    // Drops reports from a composite that has since been replaced, here and in the two finishing
    // callbacks.
    if (&operation != m_operation.get())
        return;
    m_status = kResolving;
    if (auto listener = delegate())
        listener->printerAttributesResolverWillResolve(*this);
}

void GBCPPrinterAttributesResolver::compositeOperationDidPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation)
{
    if (operation.name != "Printers")
        return;
    // With several printers listed the last one wins: of three references, the third supplies the
    // link. Its href is copied into a new link object, so the printer and the reference do not
    // share one. An empty list, or a last entry without a link, clears the printer's link.
    const auto& references = printers()->references();
    std::shared_ptr<GBCloudPrintLink> link;
    if (!references.empty() && references.back()->link()) {
        link = std::make_shared<GBCloudPrintLink>();
        link->href = references.back()->link()->href;
    }
    printer()->setLink(std::move(link));
}

void GBCPPrinterAttributesResolver::operationDidFinish(MPCPOperation& operation)
{
    if (&operation != m_operation.get())
        return;
    // The delegate may release its last reference to the resolver during the callback; this one
    // keeps the object alive until the method returns.
    auto keep = shared_from_this();
    // Set before the dictionary is filled, so the delegate already sees kResolved when
    // fillAttributes() asks about processing elements.
    m_status = kResolved;
    fillAttributes();
    if (auto listener = delegate())
        listener->printerAttributesResolverDidResolveAttributes(*this, attributes());
}

// The dictionary is not filled on failure, although steps that succeeded may already have changed
// the tree. A failed refresh therefore leaves the earlier attributes readable until the next start
// empties them.
void GBCPPrinterAttributesResolver::operationDidFailWithError(MPCPOperation& operation, const platform::Error& error)
{
    if (&operation != m_operation.get())
        return;
    auto keep = shared_from_this();
    m_status = kFailed;
    if (auto listener = delegate())
        listener->printerAttributesResolverDidFinishWithError(*this, error);
}

void GBCPPrinterAttributesResolver::fillAttributes()
{
    // A full run starts from an empty value and gets a new dictionary here; a refresh updates the
    // existing one in place.
    if (!m_mutableAttributes.isDictionary())
        m_mutableAttributes = platform::Value::dictionary();
    platform::Value& attributes = m_mutableAttributes;
    setText(attributes, "email", email());
    setText(attributes, "link", link());
    setText(attributes, "name", name());
    setText(attributes, "info", info());
    // Location, geoLocation and status are set even when nothing is known, as empty dictionaries,
    // unlike the text keys, which are left out.
    attributes.set("location", location());
    attributes.set("geoLocation", geoLocation());
    setText(attributes, "makeAndModel", makeAndModel());
    setText(attributes, "moreInfo", moreInfo());
    setText(attributes, "modelNumber", modelNumber());
    setText(attributes, "serialNumber", serialNumber());
    setText(attributes, "ID", printerID());
    setText(attributes, "UILanguage", UILanguage());
    if (wantsProcessingElements())
        attributes.set("processingElements", processingElementsSupported());
    attributes.set("status", printerStatus());
}

// ---- Reads of the printer tree

std::optional<std::string> GBCPPrinterAttributesResolver::link() const
{
    if (!m_printer || !m_printer->link())
        return std::nullopt;
    return m_printer->link()->href;
}

std::optional<std::string> GBCPPrinterAttributesResolver::email() const
{
    if (!m_printer || !m_printer->printerEmail)
        return std::nullopt;
    return m_printer->printerEmail->email;
}

// The field must itself be an optional string, since the conditional needs a common type with
// std::nullopt.
#define GB_CP_PRINTER_FIELD(getter, field)                                       \
    std::optional<std::string> GBCPPrinterAttributesResolver::getter() const     \
    {                                                                            \
        return m_printer ? m_printer->field : std::nullopt;                      \
    }
GB_CP_PRINTER_FIELD(name, printerName)
GB_CP_PRINTER_FIELD(info, info)
GB_CP_PRINTER_FIELD(makeAndModel, makeAndModel)
GB_CP_PRINTER_FIELD(moreInfo, moreInfo)
GB_CP_PRINTER_FIELD(modelNumber, modelNumber)
GB_CP_PRINTER_FIELD(serialNumber, serialNumber)
GB_CP_PRINTER_FIELD(printerID, printerID)
GB_CP_PRINTER_FIELD(UILanguage, UILanguage)
#undef GB_CP_PRINTER_FIELD

#define GB_CP_LOCATION_FIELD(getter, child, field)                               \
    std::optional<std::string> GBCPPrinterAttributesResolver::getter() const     \
    {                                                                            \
        if (!m_printer || !m_printer->child())                                   \
            return std::nullopt;                                                 \
        return m_printer->child()->field;                                        \
    }
GB_CP_LOCATION_FIELD(streetAddress1, location, streetAddress1)
GB_CP_LOCATION_FIELD(streetAddress2, location, streetAddress2)
GB_CP_LOCATION_FIELD(city, location, city)
GB_CP_LOCATION_FIELD(state, location, state)
GB_CP_LOCATION_FIELD(country, location, country)
GB_CP_LOCATION_FIELD(postalCode, location, postalCode)
GB_CP_LOCATION_FIELD(latitude, geoLocation, latitude)
GB_CP_LOCATION_FIELD(longitude, geoLocation, longitude)
GB_CP_LOCATION_FIELD(printerState, status, state)
#undef GB_CP_LOCATION_FIELD

platform::Value GBCPPrinterAttributesResolver::location() const
{
    platform::Value dictionary = platform::Value::dictionary();
    setText(dictionary, "street1", streetAddress1());
    setText(dictionary, "street2", streetAddress2());
    setText(dictionary, "city", city());
    // This is the state of the postal address; the printer's own state comes from printerState()
    // and goes into the status dictionary.
    setText(dictionary, "state", state());
    setText(dictionary, "country", country());
    setText(dictionary, "postalCode", postalCode());
    return dictionary;
}

platform::Value GBCPPrinterAttributesResolver::geoLocation() const
{
    platform::Value dictionary = platform::Value::dictionary();
    setText(dictionary, "latitude", latitude());
    setText(dictionary, "longitude", longitude());
    return dictionary;
}

// Nothing means unknown, which is distinct from false; printerStatus() relies on the difference.
std::optional<bool> GBCPPrinterAttributesResolver::connectionState() const
{
    if (!m_printer || !m_printer->status())
        return std::nullopt;
    return m_printer->status()->connectionState;
}

std::optional<bool> GBCPPrinterAttributesResolver::isAcceptingJobs() const
{
    if (!m_printer || !m_printer->status())
        return std::nullopt;
    return m_printer->status()->acceptingJobs;
}

std::optional<std::vector<std::string>> GBCPPrinterAttributesResolver::qualitySupported() const
{
    if (!m_printer || !m_printer->supportedProcessingElements())
        return std::nullopt;
    return stringsOf(m_printer->supportedProcessingElements()->qualitySupported());
}

std::optional<std::vector<std::string>> GBCPPrinterAttributesResolver::marginTypeSupported() const
{
    if (!m_printer || !m_printer->supportedProcessingElements())
        return std::nullopt;
    return stringsOf(m_printer->supportedProcessingElements()->marginTypesSupported());
}

std::optional<std::vector<std::string>> GBCPPrinterAttributesResolver::colorSupported() const
{
    if (!m_printer || !m_printer->supportedProcessingElements())
        return std::nullopt;
    return stringsOf(m_printer->supportedProcessingElements()->colorSupported());
}

// No bin list gives nullopt, while a list without bins gives an empty vector. Each entry is
// dereferenced, so the list must not hold null bins.
std::optional<std::vector<platform::Value>> GBCPPrinterAttributesResolver::inputBinSupported() const
{
    if (!m_printer || !m_printer->supportedProcessingElements())
        return std::nullopt;
    const auto& bins = m_printer->supportedProcessingElements()->inputBinsSupported();
    if (!bins)
        return std::nullopt;
    std::vector<platform::Value> dictionaries;
    for (const auto& bin : bins->bins())
        dictionaries.push_back(inputBinDictionary(*bin));
    return dictionaries;
}

// "inputBin" is present in every result, as an empty array if no bins are known, whereas the other
// three keys appear only when their list exists. A printer that reports just colours gives "color"
// and an empty "inputBin".
platform::Value GBCPPrinterAttributesResolver::processingElementsSupported() const
{
    platform::Value dictionary = platform::Value::dictionary();
    if (auto qualities = qualitySupported())
        dictionary.set("quality", textList(qualities));
    platform::Value bins = platform::Value::array();
    if (auto supported = inputBinSupported()) {
        for (auto& bin : *supported)
            bins.append(std::move(bin));
    }
    dictionary.set("inputBin", std::move(bins));
    if (auto margins = marginTypeSupported())
        dictionary.set("marginType", textList(margins));
    if (auto colors = colorSupported())
        dictionary.set("color", textList(colors));
    return dictionary;
}

platform::Value GBCPPrinterAttributesResolver::printerStatus() const
{
    platform::Value dictionary = platform::Value::dictionary();
    // The condition tests whether a value is present, not the value itself, so a printer known to
    // be offline still gets "connection" set to false. The same holds for "isAcceptingJobs".
    if (auto connected = connectionState())
        dictionary.set("connection", *connected);
    if (auto accepting = isAcceptingJobs())
        dictionary.set("isAcceptingJobs", *accepting);
    setText(dictionary, "state", printerState());
    return dictionary;
}
