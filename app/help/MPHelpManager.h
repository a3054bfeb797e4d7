#pragma once
// The help centre's answers: the catalogue of the device's help bundle
// ("iPadHelp" on a tablet, "Help" elsewhere), lookups by name, identifier
// and page URL, and the file URL of a page for the current or a given
// language, with the current printer's name in the query of pages that
// show it. Every file it names lies inside the help bundle: a resource
// name that is absolute, climbs with "..", or leads out through a link
// gives nothing. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/help/MPHelpContent.h"
#include "platform/foundation/URL.h"

class MPHelpManager {
public:
    // The shared manager of the device's help bundle; null while the
    // bundle is missing (the next call looks again).
    [[nodiscard]] static std::shared_ptr<MPHelpManager> defaultHelpManager();
    // Forgets the shared manager (tests that change the resources).
    static void resetDefaultHelpManagerForTesting();

    // Null for an empty path.
    [[nodiscard]] static std::shared_ptr<MPHelpManager> create(const std::string& bundlePath);

    const std::shared_ptr<MPHelpContent>& helpContent() const { return m_helpContent; }
    const std::string& bundlePath() const { return m_bundlePath; }

    [[nodiscard]] std::shared_ptr<MPHelpSection> sectionWithName(const std::optional<std::string>& name) const;
    [[nodiscard]] std::shared_ptr<MPHelpSection> sectionWithIdentifier(const std::optional<std::string>& identifier) const;
    [[nodiscard]] std::shared_ptr<MPHelpSubsection> subsectionWithIdentifier(const std::optional<std::string>& identifier) const;
    [[nodiscard]] std::shared_ptr<MPHelpSubsection> subsectionWithIdentifier(
        const std::optional<std::string>& identifier, const std::shared_ptr<MPHelpSection>& section) const;
    [[nodiscard]] std::optional<platform::URL> helpURLForSubsectionIdentifier(const std::optional<std::string>& identifier) const;
    [[nodiscard]] std::optional<platform::URL> helpURLForSubsection(const std::shared_ptr<MPHelpSubsection>& subsection) const;
    [[nodiscard]] static std::optional<platform::URL> helpURLWithDynamicStringsFromURL(
        const std::optional<platform::URL>& url, const std::string& identifier);
    // languageCode: the locale's language ("de"), or none for the user's.
    [[nodiscard]] std::optional<platform::URL> helpURLForResource(
        const std::string& resource, const std::optional<std::string>& languageCode) const;
    [[nodiscard]] std::shared_ptr<MPHelpSubsection> subsectionForHelpURL(const std::optional<platform::URL>& url) const;
    // Whether a file URL names a file inside the help bundle.
    [[nodiscard]] bool isFileURLInsideBundle(const platform::URL& url) const;

private:
    explicit MPHelpManager(std::string bundlePath);
    [[nodiscard]] std::optional<std::string> confinedPath(const std::string& path) const;

    std::string m_bundlePath;
    std::string m_canonicalBundlePath;
    std::shared_ptr<MPHelpContent> m_helpContent;
};
