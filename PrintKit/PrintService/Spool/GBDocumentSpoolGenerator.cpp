/*
 * Keeps a process-wide table from MIME type to spool generator classes and picks a generator for a
 * document. Registration sorts each type's list by priority, and lookup tries the list in that
 * order until a class delivers a generator. One mutex guards the table on both paths.
 */
#include "PrintKit/PrintService/Spool/GBDocumentSpoolGenerator.h"

#include <mutex>

#include "core/values/NSString+MPMIMETypeStringExtension.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(GBDocumentSpoolGenerator);

namespace gb_document_spool_generator_detail {

struct RegistryStore {
    std::mutex mutex;
    GBDocumentSpoolGenerator::Registry registry;
};

// Made on first use: generator classes register from static initialisers
// of other files, in whatever order the loader runs them.
RegistryStore& registryStore()
{
    static RegistryStore store;
    return store;
}

} // namespace gb_document_spool_generator_detail

GBDocumentSpoolGenerator::Registry GBDocumentSpoolGenerator::spoolGeneratorsRegistry()
{
    auto& store = gb_document_spool_generator_detail::registryStore();
    std::lock_guard lock(store.mutex);
    // Returned by value, so the caller gets a snapshot that later registrations do not change.
    return store.registry;
}

void GBDocumentSpoolGenerator::registerSpoolGenerator(const GBSpoolGeneratorClassDescriptor& descriptor, std::string_view MIMEType)
{
    // An incomplete descriptor is dropped silently, because the code below and the lookup call
    // these functions without checking them.
    if (MIMEType.empty() || !descriptor.generatorClass || !descriptor.priorityForMIMEType || !descriptor.spoolGeneratorForDocumentURL)
        return;
    auto& store = gb_document_spool_generator_detail::registryStore();
    std::lock_guard lock(store.mutex);
    auto& list = store.registry[std::string(MIMEType)];
    // Called with the lock held, so a priority function must not use the registry itself:
    // std::mutex is not recursive.
    std::uint64_t priority = descriptor.priorityForMIMEType(MIMEType);
    auto position = list.begin();
    // Lower numbers come first and equal ones keep their order of registration: with 10 and 20
    // listed, a new 10 lands between them.
    while (position != list.end() && position->priorityForMIMEType(MIMEType) <= priority)
        ++position;
    list.insert(position, descriptor);
}

std::shared_ptr<GBDocumentSpoolGenerator> GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(
    const std::optional<platform::URL>& documentURL, const std::optional<std::string>& MIMEType, const GBContentWebView& contentWebView)
{
    std::string type;
    // A given MIME type takes precedence over the path extension, even when it is empty.
    if (MIMEType)
        type = *MIMEType;
    else if (documentURL)
        type = NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(documentURL->path()).value_or("");
    if (type.empty())
        return nullptr;
    std::vector<GBSpoolGeneratorClassDescriptor> candidates;
    {
        auto& store = gb_document_spool_generator_detail::registryStore();
        std::lock_guard lock(store.mutex);
        auto found = store.registry.find(type);
        if (found == store.registry.end())
            return nullptr;
        // Copied so that the candidates can be tried after the lock is released.
        candidates = found->second;
    }
    // Asked outside the lock: a generator's initialiser may look at the registry.
    for (const auto& candidate : candidates) {
        // A class declines a document by returning null, and the next one is asked.
        if (auto generator = candidate.spoolGeneratorForDocumentURL(documentURL, type, contentWebView))
            return generator;
    }
    return nullptr;
}
