/*
 * Turns a model description or a device ID into a selected kit printer, then drives print jobs
 * through that one kit context. Selection also merges the printer's capabilities and sets its
 * preset margins. For a job, the streams are stored first and then handed to the data sender;
 * paper and settings are applied to the kit context before the page loop, which reads the duplex
 * mode back from it. The job processor does the rendering, while the code here decides page order,
 * copies and blank sides. Events from the data sender come back through weak references, so
 * neither side keeps the other's listener alive.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintContext.h"

#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/foundation/Bundle.h"
#include "discovery/bonjour/NSString+NSStringDeviceIDExtension.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"

namespace trux_print_context_detail {

// The value of a status digit: hexadecimal, as the kit reads the status
// field everywhere; anything else reads as 0.
int statusDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The highest bit of one hexadecimal digit, so it is set in the digits 8 to F and clear in 0 to 7.
constexpr int kDuplexStatusBit = 8;

// What the kit refused, in words the job's report can show.
platform::Error refusedJobError(const GBPrintInfo* info, bool paperRefused)
{
    std::string detail;
    if (paperRefused) {
        const auto& paper = info ? info->paper() : nullptr;
        detail = "The printer refused the paper \"" + (paper ? paper->name() : std::string("none")) + "\".";
    } else if (info) {
        const platform::Value& attributes = info->attributes();
        auto text = [&](const char* key) {
            // A setting that is absent or not text is shown as "none" rather than making the
            // report fail.
            const std::string* value = attributes[key].asString();
            return value ? *value : std::string("none");
        };
        detail = "The printer refused the print settings (quality \"" + text("quality") + "\", media \"" + text("media")
            + "\", colour mode \"" + text("colorMode") + "\").";
    } else {
        detail = "The job has no print settings.";
    }
    const char* key = paperRefused ? "cThzAdadeerRefusedThePaper_Message" : "cThzAdadeerRefusedTheSettings_Message";
    platform::Value userInfo = platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, platform::localized(key) },
        { platform::Error::kLocalizedFailureReasonKey, detail } });
    return platform::Error(TRUXPrintContext::kErrorDomain,
        paperRefused ? TRUXPrintContext::kErrorPaperRefused : TRUXPrintContext::kErrorSettingsRefused, std::move(userInfo));
}

} // namespace trux_print_context_detail

std::shared_ptr<TRUXPrintContext> TRUXPrintContext::printContextForModelInfo(const GBModelInfo* modelInfo,
    const std::optional<std::string>& deviceID)
{
    if ((!modelInfo || !modelInfo->makeAndModelName()) && !deviceID)
        return nullptr;
    // The constructor is private, which rules out make_shared. Shared ownership is needed all the
    // same, because setupTransport registers the context through weak_from_this.
    std::shared_ptr<TRUXPrintContext> context(new TRUXPrintContext);
    if (!context->selectPrinter(modelInfo, deviceID))
        return nullptr;
    return context;
}

bool TRUXPrintContext::selectPrinter(const GBModelInfo* modelInfo, const std::optional<std::string>& deviceID)
{
    m_dataSender = TRUXDataSender::dataSender();
    TRUXServicesRef services = m_dataSender ? m_dataSender->truxSystemServices() : nullptr;
    if (!services)
        return false;
    TRUXContextRef created = nullptr;
    const int32_t createResult = truxContextCreate(&created, services, 0, 0, 3);
    // The handle stays in a local until creation is known to have succeeded. A handle delivered
    // along with an error is destroyed here, and m_printContext stays null so the destructor does
    // not destroy it again.
    if (createResult != 0 || !created) {
        if (created)
            truxContextDestroy(created);
        return false;
    }
    m_printContext = created;

    // Empty means no selection was tried yet, 0 means the kit accepted one, and any other value is
    // a refusal. If the model name returns nonzero and the family name then returns 0, the device
    // ID is not tried.
    std::optional<int32_t> last;
    if (modelInfo && modelInfo->makeAndModelName())
        last = truxContextSelectModel(m_printContext, modelInfo->makeAndModelName()->c_str());
    if ((!last || *last != 0) && modelInfo && modelInfo->TRUXFamilyName())
        last = truxContextSelectModel(m_printContext, modelInfo->TRUXFamilyName()->c_str());
    if ((!last || *last != 0) && deviceID)
        last = truxContextSelectDeviceID(m_printContext, deviceID->c_str());
    // An accepted selection is not enough: the context must also report a printer. Clearing the
    // member after the destroy keeps the destructor from releasing the same handle twice.
    if (!last || *last != 0 || truxContextHasPrinter(m_printContext) != 1) {
        truxContextDestroy(m_printContext);
        m_printContext = nullptr;
        return false;
    }

    // Kept even when the family name or device ID made the selection, since
    // refreshPresetMarginWithTrayType looks the model up again by this name.
    if (modelInfo)
        m_modelName = modelInfo->makeAndModelName();
    platform::Value capabilities = capabilitiesFromDeviceID(deviceID);
    const platform::Value& modelCapabilities = modelInfo ? modelInfo->deviceCapabilities() : platform::Value();
    // Model entries are written over those read from the device ID, so a model that states
    // "DuplexerInstalled" as false wins over a status digit that says true. Keys known only from
    // the device ID survive.
    if (capabilities.isDictionary()) {
        if (const auto* entries = modelCapabilities.asDictionary()) {
            for (const auto& [key, value] : *entries)
                capabilities.set(key, value);
        }
    } else {
        capabilities = modelCapabilities;
    }
    m_deviceCapabilities = capabilities;
    // A separate copy of the flag: setDuplexInstalled changes it later without touching the
    // capabilities dictionary.
    m_duplexInstalled = m_deviceCapabilities["DuplexerInstalled"].boolValue();
    setPresetMargins(modelInfo ? modelInfo->presetMargins() : platform::EdgeInsets {});
    return true;
}

TRUXPrintContext::~TRUXPrintContext()
{
    if (m_printContext)
        truxContextDestroy(m_printContext);
    // The data sender, and with it the system services, goes after the context.
    m_dataSender.reset();
}

platform::Value TRUXPrintContext::capabilitiesFromDeviceID(const std::optional<std::string>& deviceID)
{
    if (!deviceID || deviceID->empty())
        return {};
    const std::string& d = *deviceID;
    const std::size_t status = d.find(";S:");
    if (status == std::string::npos)
        return capabilitiesFromBasicDeviceID(d);
    // The duplex bit is in the fifth character after ";S:", and counts only if at least one more
    // character follows it. In ";S:00008;" status is 0, the digit at index 7 is 8, and 8 & 8 is
    // nonzero, so a duplexer is reported; with 7 in that place the result is 0.
    if (status + 8 < d.size()
        && (trux_print_context_detail::statusDigitValue(d[status + 7]) & trux_print_context_detail::kDuplexStatusBit))
        return platform::Value::dictionary({ { "DuplexerInstalled", true } });
    // Without the bit the result is empty rather than an explicit false, so the model's own
    // capabilities decide. The model name in the device ID is not consulted once a status field
    // exists.
    return {};
}

platform::Value TRUXPrintContext::capabilitiesFromBasicDeviceID(const std::string& deviceID)
{
    using namespace NSString_NSStringModelNameExtension;
    const auto fields = NSString_NSStringDeviceIDExtension::deviceIDFields(deviceID);
    const auto model = fields.find("MDL");
    // A device ID without an MDL field is tested as an empty model name.
    const std::string modelName = model != fields.end() ? model->second : std::string();
    platform::Value capabilities;
    if (isRowliteDeviceWithDuplexModelName(modelName))
        capabilities.set("DuplexerInstalled", true);
    // Monochrome is the fallback: a name that is not recognised as a colour model gets the entry.
    if (!isColorRowliteDeviceModelName(modelName))
        capabilities.set("Monochrome", true);
    return capabilities;
}

std::vector<std::string> TRUXPrintContext::supportedModelNames() { return truxCopySupportedModelNames(); }
std::vector<std::string> TRUXPrintContext::supportedFamilies() { return truxCopySupportedFamilies(); }
std::vector<std::pair<std::string, std::vector<std::string>>> TRUXPrintContext::supportedModelsByFamilies()
{
    return truxCopyModelsByFamily();
}

platform::Size TRUXPrintContext::paperSize() const
{
    return { truxContextGetPhysicalWidth(m_printContext), truxContextGetPhysicalHeight(m_printContext) };
}

platform::Size TRUXPrintContext::pageSize() const
{
    return { truxContextGetPrintableWidth(m_printContext), truxContextGetPrintableHeight(m_printContext) };
}

platform::Point TRUXPrintContext::topLeftMargin() const
{
    return { truxContextGetLeftMargin(m_printContext), truxContextGetTopMargin(m_printContext) };
}

// Places the printable area on the sheet: the origin is the left and top margin, the size is the
// printable one, not that of the whole paper.
platform::Rect TRUXPrintContext::pageRect() const { return platform::Rect { topLeftMargin(), pageSize() }; }

platform::Size TRUXPrintContext::outputDPI() const
{
    return { float(std::uint32_t(truxContextGetResolutionX(m_printContext))), float(std::uint32_t(truxContextGetResolutionY(m_printContext))) };
}

platform::EdgeInsets TRUXPrintContext::flexibleSizeMargins() const
{
    float margins[4] = { 0, 0, 0, 0 }; // left, right, top, bottom
    if (!m_printContext || truxContextGetPaperMargins(m_printContext, kCustomPaperSize, margins) != 0)
        return {};
    // Converts inches to points and changes the order to top, left, bottom, right. Kit margins of
    // 0.25, 0.25, 0.125 and 0.5 become top 9, left 18, bottom 36 and right 18.
    return { margins[2] * 72.0, margins[0] * 72.0, margins[3] * 72.0, margins[1] * 72.0 };
}

void TRUXPrintContext::setPresetMargins(const platform::EdgeInsets& margins)
{
    if (!m_printContext)
        return;
    // A tray without margins of its own prints with the family's; margins
    // a previous tray left behind must not stay in force.
    if (margins == platform::EdgeInsets {}) {
        truxContextClearPresetMargins(m_printContext);
        return;
    }
    // The same left, right, top, bottom order that flexibleSizeMargins reads, but with no scaling,
    // as these values are already in inches.
    const float reordered[4] = { float(margins.left), float(margins.right), float(margins.top), float(margins.bottom) };
    truxContextSetPresetMargins(m_printContext, reordered);
}

void TRUXPrintContext::refreshPresetMarginWithTrayType(unsigned trayType)
{
    auto info = GBModelInfoManager::defaultManager().modelInfoForName(m_modelName);
    // When no model is found for the name, zero margins are passed, which clears whatever the
    // previous tray had set.
    setPresetMargins(info ? info->presetMarginsWithTrayType(trayType) : platform::EdgeInsets {});
}

// Only stores the transport; nothing is sent until setupTransport. Call it again before each
// start, because setupTransport empties all four members.
void TRUXPrintContext::setInputStream(std::shared_ptr<platform::InputStream> input, std::shared_ptr<platform::OutputStream> output,
    std::shared_ptr<platform::RunLoop> runLoop, std::string runLoopMode)
{
    m_inputStream = std::move(input);
    m_outputStream = std::move(output);
    m_runLoop = std::move(runLoop);
    m_runLoopMode = std::move(runLoopMode);
}

bool TRUXPrintContext::setupTransport()
{
    // The delegate is set before sending starts so that early events already have a receiver.
    m_dataSender->setDelegate(weak_from_this());
    const bool started = m_dataSender->startSending(std::move(m_inputStream), std::move(m_outputStream), std::move(m_runLoop), m_runLoopMode);
    // The streams and run loop are let go whether or not the start succeeded, so a refused start
    // cannot simply be repeated with what is stored here.
    m_inputStream.reset();
    m_outputStream.reset();
    m_runLoop.reset();
    m_runLoopMode.clear();
    return started;
}

bool TRUXPrintContext::beginJob(TRUXJobProcessing* processor)
{
    // Cleared before any return, so a reason left by an earlier job is not taken for this one's.
    m_beginJobFailure.reset();
    if (!processor)
        return false;
    GBPrintInfo* info = processor->printInfo().get();
    // Both are applied, as `applyPrintInfo` does, before either answer counts.
    const bool paper = applyPaperSizeFromPrintInfo(info);
    const bool settings = applyPrintSettingsFromPrintInfo(info);
    if (!paper || !settings) {
        // When both paper and settings were refused, the paper is the one reported.
        m_beginJobFailure = trux_print_context_detail::refusedJobError(info, !paper);
        return false;
    }
    return processor->beginWithContext(this);
}

bool TRUXPrintContext::processJob(TRUXJobProcessing* processor)
{
    if (!processor)
        return false;
    const auto& info = processor->printInfo();
    unsigned order = info ? info->pageOrder() : 0;
    const unsigned long copies = info ? info->numberOfCopies() : 1;
    const int32_t duplex = truxContextGetDuplex(m_printContext);
    // An order of 0 means the print info expresses no preference, so the kit's default is used.
    // From here on 2 means last page first.
    if (order == 0)
        order = defaultPageOrder();
    const bool twoSided = duplex == 1 || duplex == 2;
    const std::size_t pages = processor->pageCount();

    bool leadingBlank = false;
    // Printing backwards on both sides with an odd number of pages needs a blank side first. Three
    // pages go out as blank, 3, 2, 1, which pairs 2 with 1 on one sheet; without the blank, 3
    // would be paired with 2. One page in one copy needs no blank, but with two copies each gets
    // one, so the copies do not share a sheet.
    if (twoSided && order == 2) {
        std::size_t selected = 0;
        for (std::size_t index = 0; index < pages; ++index)
            selected += info && info->isPageSelectedForIndex(index) ? 1 : 0;
        leadingBlank = selected % 2 == 1 && (copies > 1 || selected > 1);
    }

    bool result = true;
    for (unsigned long copy = 0; copy < copies; ++copy) {
        unsigned long printed = 0;
        if (leadingBlank) {
            (void)processor->printEmptyPageForContext(this);
            printed = 1;
        }
        for (std::size_t k = 0; k < pages; ++k) {
            // With five pages in reverse order, k = 0 gives index 4 and k = 4 gives index 0.
            const std::size_t index = order == 2 ? pages - 1 - k : k;
            if (!info || !info->isPageSelectedForIndex(index))
                continue;
            if (!processor->beginPage(index, this)) {
                // A page that cannot begin fails the job unless the job was cancelled; cancelling
                // leaves the result true.
                if (!processor->isCancelled())
                    result = false;
                break;
            }
            // Here a failure counts even for a cancelled job, and finishPage is not called for the
            // page.
            if (!processor->processPage(index, this)) {
                result = false;
                break;
            }
            (void)processor->finishPage(index, this);
            ++printed;
        }
        if (!result)
            break;
        // Fills the last sheet between forward copies. Two copies of three pages go out as 1, 2,
        // 3, blank, 1, 2, 3; without the blank, the second copy would start on the back of page 3.
        // The last copy needs none.
        if (printed % 2 == 1 && twoSided && order != 2 && copy + 1 < copies)
            (void)processor->printEmptyPageForContext(this);
    }
    return result;
}

bool TRUXPrintContext::finishJob(TRUXJobProcessing* processor)
{
    if (!processor)
        return false;
    // The processor must write its closing data before finishSending ends the transfer, and both
    // steps stay inside the critical data mode. The processor's result is ignored, so the method
    // fails only without a processor.
    m_dataSender->enterCriticalDataMode();
    (void)processor->finishWithContext(this);
    m_dataSender->finishSending();
    m_dataSender->exitCriticalDataMode();
    return true;
}

void TRUXPrintContext::cancelPendingOperations() { m_dataSender->cancelPendingOperations(true); }
void TRUXPrintContext::enterCancelMode() { m_dataSender->enterCancelMode(); }
void TRUXPrintContext::reportJobState(platform::Value state) { m_dataSender->reportJobState(std::move(state)); }

unsigned TRUXPrintContext::defaultPageOrder() const
{
    return m_printContext && truxContextGetPageOrder(m_printContext) != 0 ? 2 : 1;
}

void TRUXPrintContext::dataSenderDidCompleteSending(TRUXDataSender&)
{
    // Locking holds the delegate for the length of the call; if it is already gone, the event is
    // dropped. The other relays below work the same way.
    if (auto delegate = m_delegate.lock())
        delegate->printingDidCompleteForPrintContext(*this);
}

void TRUXPrintContext::dataSenderErrorDidOccur(TRUXDataSender&, const platform::Error& errorInfo)
{
    if (auto delegate = m_delegate.lock())
        delegate->errorDidOccurInPrintContext(*this, errorInfo);
}

void TRUXPrintContext::dataSenderJobNotification(TRUXDataSender&, const platform::Value& info)
{
    if (auto delegate = m_delegate.lock())
        delegate->notificationReceivedInPrintContext(*this, info);
}

void TRUXPrintContext::dataSenderNotResponding(TRUXDataSender&, double timeout)
{
    if (auto delegate = m_delegate.lock())
        delegate->printContextNotResponding(*this, timeout);
}
