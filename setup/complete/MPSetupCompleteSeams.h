#pragma once
// The pages the set-up-complete workflow shows that other parts of the
// set-up make: the share-your-printer page (printer sharing, which builds
// it over its share manager) and the partner scanning service's app offer.
// Each maker returns a content page (a view controller that also adopts
// IMPMOOBEContentViewController) or null; without a maker installed, or
// when it makes nothing, the workflow goes on as if that page had been
// left. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"

namespace MPSetupCompleteSeams {

// The printer's name (none when the set-up was left before a printer was
// chosen).
using SharePrinterPageMaker = std::function<std::shared_ptr<platform::ViewController>(const std::optional<std::string>& printerName)>;
// The printer's model name and the page's message; the partner's own app.
using PartnerAppPageMaker = std::function<std::shared_ptr<platform::ViewController>(const std::optional<std::string>& modelName,
    const std::string& message)>;

void setSharePrinterPageMaker(SharePrinterPageMaker maker);
[[nodiscard]] const SharePrinterPageMaker& sharePrinterPageMaker();
void setPartnerAppPageMaker(PartnerAppPageMaker maker);
[[nodiscard]] const PartnerAppPageMaker& partnerAppPageMaker();

} // namespace MPSetupCompleteSeams
