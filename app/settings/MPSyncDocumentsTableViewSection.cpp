#include "app/settings/MPSyncDocumentsTableViewSection.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPRootMainDocumentsStorageFolder.h"
#include "app/analytics/MPGANEnvironment.h"
#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

PLATFORM_DEFINE_CLASS(MPSyncDocumentsTableViewSection);

namespace sync_documents_section_detail {

constexpr const char* kCellIdentifier = "MPSyncDocumentsCellIdentifier";

std::string fillFormat(std::string format, const std::string& argument)
{
    if (auto at = format.find("%@"); at != std::string::npos)
        format.replace(at, 2, argument);
    return format;
}

} // namespace sync_documents_section_detail

MPSyncDocumentsTableViewSection::MPSyncDocumentsTableViewSection()
{
    auto bundle = platform::Bundle::mainBundle();
    setFooterTitle(sync_documents_section_detail::fillFormat(platform::localized("cAutomaticallyUploadsNew_Message"),
        bundle ? NSBundle_GBInfoDictionaryExtension::gb_bundleNameString(*bundle).value_or("") : std::string()));
    m_syncDocumentsCell = platform::makeView<MPSwitchControlCell>(sync_documents_section_detail::kCellIdentifier);
    m_syncDocumentsCell->setLabelText(platform::localized("cSyncDocuments"));
    m_syncDocumentsCell->titleLabel()->setNumberOfLines(0);
    m_syncDocumentsCell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    m_syncDocumentsCell->setSwitchControlState(syncDocumentsState());
    m_syncDocumentsCell->setSwitchControlInteractionEnabled(true);
    setCells({ m_syncDocumentsCell });
}

std::shared_ptr<MPSyncDocumentsTableViewSection> MPSyncDocumentsTableViewSection::create()
{
    auto section = std::make_shared<MPSyncDocumentsTableViewSection>();
    section->m_syncDocumentsCell->setDelegate(std::static_pointer_cast<MPSwitchControlCellDelegate>(section));
    return section;
}

MPSyncDocumentsTableViewSection::~MPSyncDocumentsTableViewSection()
{
    m_syncDocumentsCell->setDelegate({});
}

bool MPSyncDocumentsTableViewSection::syncDocumentsState()
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey(kMPSyncDocumentsKey);
}

void MPSyncDocumentsTableViewSection::update()
{
    m_syncDocumentsCell->setSwitchControlState(syncDocumentsState());
    tellDidReloadRows({ 0 });
}

void MPSyncDocumentsTableViewSection::switchControlCellDidChangeState(MPSwitchControlCell&, bool on)
{
    (void)MPGANEnvironment::environment().trackEvent(std::string("App-settings"), std::string("Sync-documents"),
        std::string(on ? "On" : "Off"), 0);
    if (on)
        MPDocumentsStorage::enableDocumentSync();
    else
        // The local copies are kept: nothing is deleted without asking.
        MPDocumentsStorage::disableDocumentSync(true);
    m_syncDocumentsCell->setSwitchControlState(syncDocumentsState());
    if (auto host = std::dynamic_pointer_cast<MPSyncDocumentsTableViewSectionDelegate>(delegate()))
        host->syncDocumentSectionDidSwitchSync(*this);
    tellDidReloadRows({ 0 });
}
