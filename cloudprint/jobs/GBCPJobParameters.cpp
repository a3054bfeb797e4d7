// The cloud jobs' ticket parameters from the print framework's settings.
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/jobs/GBCPProcessingPrintJob.h"
#include "cloudprint/jobs/GBCPProcessingRenderJob.h"
#include "cloudprint/printers/GBCPPrintService.h"
#include "cloudprint/printers/NSDictionary+GBCPPrinterAttributes.h"

namespace cp_job_parameters {

// The paper's name as the matcher knows it: without "-borderless".
std::optional<std::string> matchedPaperName(const GBPrintInfo& printInfo)
{
    if (!printInfo.paper())
        return std::nullopt;
    std::string name = printInfo.paper()->name();
    static const std::string borderless = "-borderless";
    // Both conditions must hold, so a paper that merely has such a name keeps it.
    // "na-letter-borderless" has 20 characters and the ending 11, so erasing from position 9
    // leaves "na-letter". `name` is a copy; the paper itself is not changed.
    if (printInfo.paper()->isBorderless() && name.ends_with(borderless))
        name.erase(name.size() - borderless.size());
    return name;
}

// A missing setting becomes a null value, so the matcher is still asked and decides what a missing
// setting gives.
platform::Value textValue(const std::optional<std::string>& text)
{
    return text ? platform::Value(*text) : platform::Value();
}

} // namespace cp_job_parameters

GBCPJobPrinter GBCPJobPrinter::forPrintService(const GBCPPrintService& service)
{
    // Read once, so the identifier, the address and the processing elements belong to the same
    // state of the service even if a resolution finishes meanwhile.
    const platform::Value attributes = service.attributes();
    GBCPJobPrinter printer;
    printer.printerID = NSDictionary_AttributesAddition::printerID(attributes);
    if (auto email = attributes["email"].asString())
        printer.email = *email;
    printer.processingElements = NSDictionary_AttributesAddition::supportedProcessingElements(attributes);
    printer.nameMatcher = service.nameMatcher();
    return printer;
}

// Builds the ticket by passing each print setting through the name matcher together with the
// values the printer offers. The input bin is settled first, because paper sizes, media types and
// two-sided printing are looked up in the chosen bin and not in the printer as a whole.
platform::Value::Dictionary GBCPProcessingPrintJob::printJobParametersForPrintInfo(GBPrintInfo& printInfo,
    const GBCPJobPrinter& printer)
{
    using namespace cp_job_parameters;
    namespace Elements = NSDictionary_ProcessingElementsAddition;
    namespace Bins = NSArray_InputBinsAddition;
    namespace Bin = NSDictionary_InputBinAddition;
    const auto matcher = printer.nameMatcher ? printer.nameMatcher : GBCPNameMatcher::defaultNameMatcher();
    const platform::Value& elements = printer.processingElements;
    platform::Value::Dictionary parameters;
    // A setting without a match leaves its key out of the ticket; no null or empty value is
    // written for it.
    auto put = [&](const char* key, const std::optional<std::string>& value) {
        if (value)
            parameters[key] = platform::Value(*value);
    };

    // One address is enough: the identifier wins, and the e-mail address is used only when there
    // is none.
    if (printer.printerID)
        put(kPrinterID, printer.printerID);
    else
        put(kPrinterEmail, printer.email);
    put(kName, printInfo.jobName());
    parameters[kNumberOfCopies] = platform::Value(static_cast<std::int64_t>(printInfo.numberOfCopies()));

    const auto bins = Elements::supportedCPInputBins(elements);
    // No list and an empty list are different here: none means the printer has told no bins, an
    // empty one that none of its bins has a name.
    std::optional<GBCPNameMatcher::CPValues> binNames;
    if (bins) {
        binNames.emplace();
        for (const auto& bin : *bins)
            if (auto name = Bin::name(bin))
                binNames->push_back(*name);
    }
    const auto inputBin = matcher->matchedCPValueForSettingName("selectedTray", platform::Value(printInfo.selectedPaperTray()), binNames);
    put(kInputBin, inputBin);
    // Without a chosen bin the size and media type below are matched with no list to restrict
    // them, and "plex" is left out. With "PhotoTray" chosen, a size that only "Main" offers is not
    // a match.
    const auto chosen = bins ? Bins::CPInputBinWithName(*bins, inputBin) : std::nullopt;

    put(kMediaSize, matcher->matchedCPValueForSettingName("paper-option", textValue(matchedPaperName(printInfo)),
                        chosen ? Bin::supportedCPMediaSizes(*chosen) : std::nullopt));
    put(kMediaType, matcher->matchedCPValueForSettingName("media", textValue(printInfo.mediaType()),
                        chosen ? Bin::supportedCPMediaTypes(*chosen) : std::nullopt));
    // Depends on the bin, not on the setting alone: "on" gives "Duplex" for a bin with
    // "AutoDuplex" and no key for one with "None".
    if (chosen && Bin::isDuplexSupported(*chosen))
        put(kPlex, matcher->matchedCPValueForSettingName("duplex-mode", textValue(printInfo.duplexMode()), std::nullopt));
    put(kOrientation, matcher->matchedCPValueForSettingName("orientationMode",
                          platform::Value(static_cast<std::int64_t>(printInfo.printOrientation())), std::nullopt));
    put(kQuality, matcher->matchedCPValueForSettingName("quality", textValue(printInfo.quality()), Elements::supportedCPQuality(elements)));
    put(kColor, matcher->matchedCPValueForSettingName("colorMode", textValue(printInfo.colorMode()), Elements::supportedCPColor(elements)));
    // Needs a borderless paper and a printer that allows it. Unlike the matched values this key is
    // written in either case, so borderless A4 on a printer with unknown elements is sent as
    // "None".
    const bool borderless = printInfo.paper() && printInfo.paper()->isBorderless() && Elements::isBorderLessAllowed(elements);
    parameters[kMarginType] = platform::Value(borderless ? "MarginLess" : "None");
    return parameters;
}

// No printer is involved in rendering, so the default matcher is used without lists of offered
// values. Only orientation and paper size are carried over; tray, media, quality, colour and
// copies are not part of these parameters.
platform::Value::Dictionary GBCPProcessingRenderJob::renderJobParametersForPrintInfo(const GBPrintInfo& printInfo)
{
    using namespace cp_job_parameters;
    const auto matcher = GBCPNameMatcher::defaultNameMatcher();
    platform::Value::Dictionary parameters;
    if (auto orientation = matcher->matchedCPValueForSettingName("orientationMode",
            platform::Value(static_cast<std::int64_t>(printInfo.printOrientation())), std::nullopt))
        parameters[kOrientation] = platform::Value(*orientation);
    if (auto size = matcher->matchedCPValueForSettingName("paper-option", textValue(matchedPaperName(printInfo)), std::nullopt))
        parameters[kMediaSize] = platform::Value(*size);
    return parameters;
}

std::shared_ptr<GBCPProcessingRenderJob> GBCPProcessingRenderJob::renderJobWithPrintInfo(const GBPrintInfo& printInfo)
{
    return renderJobWithParameters(renderJobParametersForPrintInfo(printInfo));
}
