#pragma once
// The help centre's catalogue, read from "HelpContent.xml" of the help
// bundle: sections in display order, each with its pages (subsections),
// and every page in one flat list with its neighbours linked across
// section boundaries. Built once; read-only afterwards. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "ui/MPHeaderFooterTableView.h"

class MPHelpContent;
class MPHelpSection;

class MPHelpSubsection : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPHelpSubsection, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::shared_ptr<MPHelpSection> helpSection() const { return m_helpSection.lock(); }
    void setHelpSection(std::weak_ptr<MPHelpSection> section) { m_helpSection = std::move(section); }
    std::shared_ptr<MPHelpSubsection> nextHelpSubsection() const { return m_next.lock(); }
    std::shared_ptr<MPHelpSubsection> previousHelpSubsection() const { return m_previous.lock(); }
    void setNextHelpSubsection(std::weak_ptr<MPHelpSubsection> next) { m_next = std::move(next); }
    void setPreviousHelpSubsection(std::weak_ptr<MPHelpSubsection> previous) { m_previous = std::move(previous); }

    // "?DeviceName$PrintFromYourMobileDevice" names a page with dynamic strings.
    const std::optional<std::string>& identifier() const { return m_identifier; }
    // The localisation key of the page title.
    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<std::string>& relativePath() const { return m_relativePath; }
    const std::optional<std::string>& GANScreenName() const { return m_GANScreenName; }

private:
    std::weak_ptr<MPHelpSection> m_helpSection;
    std::weak_ptr<MPHelpSubsection> m_next;
    std::weak_ptr<MPHelpSubsection> m_previous;
    std::optional<std::string> m_identifier;
    std::optional<std::string> m_name;
    std::optional<std::string> m_relativePath;
    std::optional<std::string> m_GANScreenName;
};

class MPHelpSection : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPHelpSection, platform::Object)
public:
    ~MPHelpSection() override;
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::shared_ptr<MPHelpContent> helpContent() const { return m_helpContent.lock(); }
    void setHelpContent(std::weak_ptr<MPHelpContent> content) { m_helpContent = std::move(content); }
    const std::optional<std::string>& identifier() const { return m_identifier; }
    const std::optional<std::string>& name() const { return m_name; }
    const std::vector<std::shared_ptr<MPHelpSubsection>>& subsections() const { return m_subsections; }

    // Made on first request: the localised section name over the table rows.
    const std::shared_ptr<MPHeaderFooterTableView>& headerView();
    void setHeaderView(std::shared_ptr<MPHeaderFooterTableView> view) { m_headerView = std::move(view); }

private:
    std::weak_ptr<MPHelpContent> m_helpContent;
    std::optional<std::string> m_identifier;
    std::optional<std::string> m_name;
    std::vector<std::shared_ptr<MPHelpSubsection>> m_subsections;
    std::shared_ptr<MPHeaderFooterTableView> m_headerView;
};

class MPHelpContent : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPHelpContent, platform::Object)
public:
    // From the coder on the catalogue's root element, or empty without one.
    [[nodiscard]] static std::shared_ptr<MPHelpContent> create(MPXMLCoder* coder);

    bool initWithXMLCoder(MPXMLCoder& coder) override;

    const std::vector<std::shared_ptr<MPHelpSection>>& sections() const { return m_sections; }
    const std::vector<std::shared_ptr<MPHelpSubsection>>& subsections() const { return m_subsections; }

private:
    std::vector<std::shared_ptr<MPHelpSection>> m_sections;
    std::vector<std::shared_ptr<MPHelpSubsection>> m_subsections;
};
