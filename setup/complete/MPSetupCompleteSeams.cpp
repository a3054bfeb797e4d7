/*
 * Keeps one page maker of each kind in a function-local static, which the setter replaces and the
 * getter returns by reference.
 */
#include "setup/complete/MPSetupCompleteSeams.h"

namespace MPSetupCompleteSeams {

namespace {

SharePrinterPageMaker& shareMaker()
{
    // Built on first use and empty until the setter runs.
    static SharePrinterPageMaker maker;
    return maker;
}

PartnerAppPageMaker& partnerMaker()
{
    static PartnerAppPageMaker maker;
    return maker;
}

} // namespace

void setSharePrinterPageMaker(SharePrinterPageMaker maker)
{
    shareMaker() = std::move(maker);
}

const SharePrinterPageMaker& sharePrinterPageMaker()
{
    return shareMaker();
}

void setPartnerAppPageMaker(PartnerAppPageMaker maker)
{
    partnerMaker() = std::move(maker);
}

const PartnerAppPageMaker& partnerAppPageMaker()
{
    return partnerMaker();
}

} // namespace MPSetupCompleteSeams
