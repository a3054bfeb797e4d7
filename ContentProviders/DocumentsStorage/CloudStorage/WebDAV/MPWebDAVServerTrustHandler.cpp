/*
 * Answers server trust challenges by comparing the server's first certificate with the one the
 * user accepted earlier for that host. A match resolves at once; otherwise the old entry is
 * dropped and an alert asks the user. Both paths end in serverTrustResolvedWithSuccess, which
 * calls the completion and, when asked to, records the certificate. The accepted certificates live
 * in one process-wide map, read from a file on first use and written back after changes. Its keys
 * are host names alone, so different ports of one host share an entry.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVServerTrustHandler.h"

#include <sys/stat.h>

#include <cassert>
#include <cstdio>
#include <optional>

#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/RunLoop.h"

namespace {

// The empty optional means the file has not been read yet, which differs from a map that was read
// and holds nothing.
std::optional<std::map<std::string, platform::Data>>& certificates()
{
    static std::optional<std::map<std::string, platform::Data>> map;
    return map;
}

// A missing file is normal and gives an empty map without a message. Any other problem is reported
// and also gives an empty map: one bad entry discards those already collected, so a partly read
// file is never used.
std::map<std::string, platform::Data> readCertificates(const std::string& path)
{
    std::map<std::string, platform::Data> map;
    if (!platform::FileManager::fileExists(path))
        return map;
    auto report = [&](const std::string& why) {
        std::fprintf(stderr, "WebDAV server trust: \"%s\" cannot be read (%s); no certificate is trusted from it\n", path.c_str(), why.c_str());
        return std::map<std::string, platform::Data>();
    };
    auto data = platform::FileManager::contentsOfFile(path);
    if (!data)
        return report(data.error().localizedDescription());
    auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
    if (!value)
        return report(value.error().localizedDescription());
    const auto* entries = value->asDictionary();
    if (!entries)
        return report("not a map");
    for (const auto& [host, der] : *entries) {
        const auto* bytes = der.asData();
        if (!bytes)
            return report("an entry that is no certificate");
        map[host] = *bytes;
    }
    return map;
}

// Offers a public constructor, which std::make_shared in make() needs, and adds nothing else.
class ServerTrustHandlerInstance final : public MPWebDAVServerTrustHandler {
public:
    ServerTrustHandlerInstance(const platform::URLAuthenticationChallenge& challenge, const platform::URL& repositoryURL,
        std::shared_ptr<MPWebDAVCredentialProvider> provider)
        : MPWebDAVServerTrustHandler(challenge, repositoryURL, std::move(provider))
    {
    }
};

std::string localized(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

} // namespace

MPWebDAVChallengeHandler::HandlerClass MPWebDAVServerTrustHandler::handlerClass()
{
    // Bundles a name with the two functions a caller needs without having an instance: one creates
    // a handler, the other forgets a host.
    return { "MPWebDAVServerTrustHandler", &MPWebDAVServerTrustHandler::make, &MPWebDAVServerTrustHandler::forgetTrustedCertificateForHost };
}

std::shared_ptr<MPWebDAVChallengeHandler> MPWebDAVServerTrustHandler::make(const platform::URLAuthenticationChallenge& challenge,
    const platform::URL& repositoryURL, std::shared_ptr<MPWebDAVCredentialProvider> credentialProvider)
{
    return std::make_shared<ServerTrustHandlerInstance>(challenge, repositoryURL, std::move(credentialProvider));
}

std::string MPWebDAVServerTrustHandler::certificatesFilePath()
{
    return platform::Container::cachesDirectory() + "/Certificates/Certificates.dat";
}

// Reads the file on the first call and returns the cached map itself afterwards. Changes made
// through the reference stay in memory until saveTrustedCertificates runs.
std::map<std::string, platform::Data>& MPWebDAVServerTrustHandler::hostToCertificateMap()
{
    assert(platform::RunLoop::isMainThread());
    if (!certificates())
        certificates() = readCertificates(certificatesFilePath());
    return *certificates();
}

// Unsaved changes are lost and references obtained earlier become dangling; the next
// hostToCertificateMap call reads the file again.
void MPWebDAVServerTrustHandler::reloadTrustedCertificatesForTesting() { certificates().reset(); }

// Writes the whole map each time, so removed hosts disappear from the file too.
void MPWebDAVServerTrustHandler::saveTrustedCertificates()
{
    const std::string path = certificatesFilePath();
    const std::string folder = platform::FileManager::deletingLastPathComponent(path);
    if (!platform::FileManager::isDirectory(folder))
        static_cast<void>(platform::FileManager::createDirectory(folder, true));
    platform::Value::Dictionary entries;
    for (const auto& [host, der] : hostToCertificateMap())
        entries[host] = platform::Value(der);
    auto data = platform::KeyedArchiver::archivedDataWithRootValue(platform::Value(entries));
    if (!data)
        return; // a failed write is ignored
    if (!platform::FileManager::writeAtomically(path, *data))
        static_cast<void>(::chmod(path.c_str(), 0600)); // only the user reads it
}

void MPWebDAVServerTrustHandler::forgetTrustedCertificateForHost(const std::string& host)
{
    auto& map = hostToCertificateMap();
    // The file is rewritten only if an entry was really removed; an unknown host costs no write.
    if (map.erase(host))
        saveTrustedCertificates();
}

void MPWebDAVServerTrustHandler::handleWithCompletion(Completion completion)
{
    assert(platform::RunLoop::isMainThread());
    m_completion = std::move(completion);
    const auto& trust = challenge().protectionSpace.serverTrust;
    const std::string& host = challenge().protectionSpace.host;
    auto& map = hostToCertificateMap();
    auto stored = map.find(host);
    // Only the first certificate of the chain is compared, byte for byte. A missing trust object,
    // an empty chain, an unknown host or a changed certificate all lead to the alert.
    if (trust && !trust->certificateChain.empty() && stored != map.end()
        && platform::stringFromData(stored->second) == trust->certificateChain.front()) {
        // The certificate is already stored, so there is nothing to remember.
        serverTrustResolvedWithSuccess(true, false);
        return;
    }
    // Done before asking: if the user declines, no entry is left for the host, and if the user
    // accepts, the new certificate can be stored, since the resolving step never overwrites an
    // existing one. The iterator found above is invalid from here on.
    forgetTrustedCertificateForHost(host);

    const std::string bundleName = NSBundle_GBInfoDictionaryExtension::gb_bundleNameString(*platform::Bundle::mainBundle()).value_or("");
    // The arguments are positional: the bundle name comes first, the host second.
    const std::string message = NSString_MPExtension::stringWithPositionalArguments(localized("c%@CannotVerifyTheIdentity_Message"), { bundleName, host });
    m_alertView = std::make_shared<platform::AlertView>(localized("cCannotVerifyServerIdentity"), message,
        std::dynamic_pointer_cast<platform::AlertViewDelegate>(shared_from_this()), localized("cContinue"),
        std::vector<std::string> { localized("cCancel") });
    // The handler owns itself while the alert is open. clickedButtonAtIndex breaks this cycle;
    // without that the handler would never be freed.
    m_keptAlive = std::static_pointer_cast<MPWebDAVServerTrustHandler>(shared_from_this());
    m_alertView->show();
}

void MPWebDAVServerTrustHandler::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    auto self = m_keptAlive; // alive to the end of this answer
    // The alert's cancel index is the accepting answer here: it resolves with success and
    // remembers the certificate. Any other index declines.
    if (index == alert.cancelButtonIndex()) {
        serverTrustResolvedWithSuccess(true, true);
    } else {
        // The provider hears of the refusal before the completion cancels the challenge.
        if (credentialProvider())
            credentialProvider()->userDidCancelAuthenticationChallenge(*this, challenge());
        serverTrustResolvedWithSuccess(false, false);
    }
    m_alertView.reset();
    m_keptAlive.reset();
}

void MPWebDAVServerTrustHandler::serverTrustResolvedWithSuccess(bool success, bool rememberSuccess)
{
    // Taken out of the member before it is called, so a second or nested resolve finds nothing and
    // returns. The explicit null is needed because a moved-from function has an unspecified state.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (!completion)
        return;
    const auto& trust = challenge().protectionSpace.serverTrust;
    // Success without a trust object still cancels, because there is nothing to build a credential
    // from; nothing is stored then.
    if (!success || !trust) {
        completion(platform::URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
        return;
    }
    const std::string& host = challenge().protectionSpace.host;
    auto& map = hostToCertificateMap();
    // An entry that exists by now, for instance from another handler answered while this alert was
    // open, is kept and not replaced. The challenge is still accepted below.
    if (rememberSuccess && !map.count(host) && !trust->certificateChain.empty()) {
        map[host] = platform::dataFromString(trust->certificateChain.front());
        saveTrustedCertificates();
    }
    completion(platform::URLSessionAuthChallengeDisposition::UseCredential, platform::URLCredential::forTrust(trust));
}
