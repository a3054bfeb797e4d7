#pragma once
// The rows of the advanced settings: a page template (sections of rows,
// each row a page of the printer's embedded web server with its title key)
// filtered down to the pages the printer has. The dynamic template serves
// printers that listed their own pages, the static one the others; the
// web-services section goes when the administrator does not allow web
// services, and a section left without rows goes too.

#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/IndexPath.h"

class MPAdvanczAdadeerSettingsDataSource {
public:
    static constexpr const char* kStaticTemplate = "EWSStaticTemplate.plist";
    static constexpr const char* kDynamicTemplate = "EWSDynamicTemplate.plist";
    static constexpr const char* kWebServicesHeader = "cWebServices";

    MPAdvanczAdadeerSettingsDataSource(std::optional<std::set<std::string>> pages, bool useDynamicFiltering, bool WSAvailable);

    // The array of section dictionaries in the resource file; null when it cannot be read.
    static platform::Value UITemplateNamed(const std::string& fileName);
    // `pages` absent removes every row.
    static platform::Value filterPages(const std::optional<std::set<std::string>>& pages, const platform::Value& sections, bool WSAvailable);

    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;
    std::optional<std::string> textForSectionHeader(int section) const;
    std::optional<std::string> textForSectionFooter(int section) const;
    std::optional<std::string> pageNameForRowAtIndexPath(const platform::IndexPath& path) const;
    std::optional<std::string> humanReadablePageNameForRowAtIndexPath(const platform::IndexPath& path) const;
    std::optional<platform::IndexPath> indexPathOfPage(const std::string& page) const;
    const platform::Value& contentArray() const { return m_contentArray; }

private:
    const platform::Value* row(const platform::IndexPath& path) const;

    platform::Value m_contentArray;
};
