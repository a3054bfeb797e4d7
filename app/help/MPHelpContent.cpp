/*
 * Decodes a tree of sections and pages from XML and then wires up the links between them.
 * Ownership runs downwards through shared pointers, while links to parents and neighbours are
 * weak, so the tree forms no ownership cycle. Links that need a shared pointer to the parent are
 * set by the parent's owner after decoding, which is why create() is the complete way to build a
 * catalogue.
 */
#include "app/help/MPHelpContent.h"

#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"
#include "ui/UIColor+KELColors.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPHelpSubsection);
PLATFORM_DEFINE_CLASS(MPHelpSection);
PLATFORM_DEFINE_CLASS(MPHelpContent);

bool MPHelpSubsection::initWithXMLCoder(MPXMLCoder& coder)
{
    m_identifier = coder.decodeStringForKey("Identifier");
    m_name = coder.decodeStringForKey("Name");
    m_relativePath = coder.decodeStringForKey("RelativePath");
    m_GANScreenName = coder.decodeStringForKey("GANScreenName");
    return true;
}

MPHelpSection::~MPHelpSection()
{
    // A page may be held elsewhere longer than its section, so its link back is cleared.
    for (const auto& subsection : m_subsections)
        subsection->setHelpSection({});
}

bool MPHelpSection::initWithXMLCoder(MPXMLCoder& coder)
{
    m_identifier = coder.decodeStringForKey("Identifier");
    // A missing list decodes as an empty one, and the section stays usable without pages.
    m_subsections = coder.decodeArrayOfObjects<MPHelpSubsection>("HelpSubsection").value_or(std::vector<std::shared_ptr<MPHelpSubsection>> {});
    m_name = coder.decodeStringForKey("Name");
    return true;
}

const std::shared_ptr<MPHeaderFooterTableView>& MPHelpSection::headerView()
{
    // The view is cached with its title and size; setHeaderView() with null makes the next call
    // build it afresh.
    if (!m_headerView) {
        bool pad = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
        auto view = platform::makeView<MPHeaderFooterTableView>();
        view->setEstimatedWidth(pad ? 320 : platform::Screen::main().bounds().size.width);
        if (auto manager = MPUIManaging::sharedManager())
            if (auto builder = manager->defaultUIBuilder())
                view->setTitleFont(builder->regularCustomFontWithSize(pad ? 20 : 17));
        view->setTitleColor(UIColor_KELColors::controlGrayColorForState(platform::ControlStateNormal));
        view->setTitleAlignment(platform::TextAlignment::Left);
        view->setInsets({ 8, pad ? 20.0 : 15.0, 5, 10 });
        view->setTitle(m_name ? platform::localized(*m_name) : std::string());
        // Measured after font, insets and title are set, with a height limit too large to matter,
        // so that a long title can wrap and the frame takes the height it needs.
        auto size = view->sizeThatFits({ view->estimatedWidth(), 1e9 });
        view->setFrame({ 0, 0, size.width, size.height });
        m_headerView = view;
    }
    return m_headerView;
}

std::shared_ptr<MPHelpContent> MPHelpContent::create(MPXMLCoder* coder)
{
    auto content = std::make_shared<MPHelpContent>();
    if (coder)
        (void)content->initWithXMLCoder(*coder);
    // Done here because initWithXMLCoder() has no shared pointer to the content itself.
    for (const auto& section : content->m_sections)
        section->setHelpContent(content);
    return content;
}

bool MPHelpContent::initWithXMLCoder(MPXMLCoder& coder)
{
    m_sections = coder.decodeArrayOfObjects<MPHelpSection>("HelpSection").value_or(std::vector<std::shared_ptr<MPHelpSection>> {});
    m_subsections.clear();
    for (const auto& section : m_sections) {
        for (const auto& subsection : section->subsections()) {
            subsection->setHelpSection(section);
            m_subsections.push_back(subsection);
        }
    }
    // Neighbours are linked over the flat list: sections with pages (a, b) and (c) give a-b-c, and
    // the outer ends stay unlinked. Writing i + 1 < size avoids the unsigned wrap-around of size -
    // 1 on an empty list.
    for (std::size_t i = 0; i + 1 < m_subsections.size(); ++i) {
        m_subsections[i]->setNextHelpSubsection(m_subsections[i + 1]);
        m_subsections[i + 1]->setPreviousHelpSubsection(m_subsections[i]);
    }
    return true;
}
