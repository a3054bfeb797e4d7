/*
 * Implements plain functions over opaque handles by casting each handle back to its kit object and
 * calling one operation on it. Control runs from services to context to job: a context is built on
 * a services handle, a job on a context, and rows then go to the job. The three create functions
 * share one pattern: they allocate without throwing, store the pointer in the out parameter and
 * return the object's own result code. A separate group walks the printer registry and needs no
 * handle.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Job.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrinterProxy.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <cstring>
#include <new>

using namespace trux;

namespace {

// Undoes the conversion to void* made in truxContextCreate. The ref has to be a live handle from
// there, since nothing in the cast can tell another pointer apart.
PrintContext* Ctx(TRUXContextRef ref)
{
    return static_cast<PrintContext*>(ref);
}

// The cast to unsigned char matters where char is signed: a byte such as 0xC3 would otherwise be
// negative and pass the test against 127. An empty string counts as ASCII.
bool IsASCII(const char* s)
{
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) > 127)
            return false;
    return true;
}

std::vector<std::string> ModelsOf(const PrinterProxy* proxy)
{
    std::vector<std::string> models;
    // A null cursor starts at the proxy's first model. The loop itself doesn't touch the cursor,
    // so it relies on NextModel to move it on and to return null at the end.
    const char* cursor = nullptr;
    while (const char* m = ProxyList::NextModel(proxy, cursor))
        models.emplace_back(m);
    return models;
}

} // namespace

int32_t truxServicesCreate(TRUXServicesRef* out, ITRUXDataConsumer* consumer)
{
    // A failed allocation leaves null in *out and returns kOutOfMemory. If the object is built but
    // its result is an error, the handle is still stored, so the caller has to destroy it in that
    // case too.
    auto* services = new (std::nothrow) AConsumerIOSystemServices(consumer);
    *out = services;
    return services ? services->result() : kOutOfMemory;
}

void truxServicesDestroy(TRUXServicesRef services)
{
    delete static_cast<SystemServices*>(services);
}

std::vector<std::string> truxCopySupportedFamilies()
{
    std::vector<std::string> out;
    PrinterProxy* cursor = nullptr;
    // Families whose names hold a byte above 127 are left out, as they are in
    // truxCopyModelsByFamily, so the two lists agree on which families exist.
    while (const char* name = ProxyList::NextFamily(cursor))
        if (IsASCII(name))
            out.emplace_back(name);
    return out;
}

std::vector<std::string> truxCopySupportedModelNames()
{
    std::vector<std::string> out;
    // Models come in registry order, with no filter on the family name and no removal of
    // duplicates. A model of a family with a non-ASCII name therefore appears here, though
    // truxCopyModelsByFamily omits it.
    for (PrinterProxy* p = ProxyList::Head(); p; p = p->next)
        for (std::string& m : ModelsOf(p))
            out.push_back(std::move(m));
    return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>> truxCopyModelsByFamily()
{
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (PrinterProxy* p = ProxyList::Head(); p; p = p->next)
        if (IsASCII(p->familyName()))
            out.emplace_back(p->familyName(), ModelsOf(p));
    return out;
}

int32_t truxContextCreate(TRUXContextRef* out, TRUXServicesRef services, uint32_t inputWidth, uint32_t outputWidth, int32_t paper)
{
    // The same contract as truxServicesCreate: null with kOutOfMemory, or a handle to be destroyed
    // even when the returned code is an error.
    auto* ctx = new (std::nothrow) PrintContext(static_cast<SystemServices*>(services), inputWidth, outputWidth, paper);
    *out = ctx;
    return ctx ? ctx->result() : kOutOfMemory;
}

void truxContextDestroy(TRUXContextRef ctx) { delete Ctx(ctx); }
// A null model is answered with kNotSupported before the context is touched, so the current
// selection stays.
int32_t truxContextSelectModel(TRUXContextRef ctx, const char* model) { return model ? Ctx(ctx)->SelectDevice(model) : kNotSupported; }
int32_t truxContextSelectDeviceID(TRUXContextRef ctx, const char* deviceID) { return Ctx(ctx)->SelectDeviceByID(deviceID); }
int32_t truxContextSelectPrintMode(TRUXContextRef ctx, int32_t q, int32_t m, int32_t c, int32_t f) { return Ctx(ctx)->SelectPrintMode(q, m, c, f); }

int32_t truxContextGetPrintModeSettings(TRUXContextRef ctx, int32_t* quality, int32_t* media, int32_t* colorMode, int32_t* fontCapable)
{
    // The locals start at zero and are copied out whatever the result, so on failure the caller's
    // variables are overwritten too. Callers have to check the code before using them. Each out
    // pointer may be null when that value isn't wanted.
    int32_t q = 0, m = 0, c = 0, f = 0;
    Result r = Ctx(ctx)->PrintModeSettings(q, m, c, f);
    if (quality)
        *quality = q;
    if (media)
        *media = m;
    if (colorMode)
        *colorMode = c;
    if (fontCapable)
        *fontCapable = f;
    return r;
}

int32_t truxContextSetMediaSource(TRUXContextRef ctx, int32_t source) { return Ctx(ctx)->SetMediaSource(source); }
int32_t truxContextGetMediaSource(TRUXContextRef ctx) { return Ctx(ctx)->mediaSource(); }
// Without a selected printer the answer is -1, which keeps "no printer" apart from an order of 0.
int32_t truxContextGetPageOrder(TRUXContextRef ctx) { return Ctx(ctx)->printer() ? Ctx(ctx)->printer()->PageOrder() : -1; }

int32_t truxContextSetPaper(TRUXContextRef ctx, int32_t paper, int32_t fullBleed)
{
    return Ctx(ctx)->SetPaper(paper, fullBleed);
}

int32_t truxContextSetCustomPaperSize(TRUXContextRef ctx, float width, float height) { return Ctx(ctx)->SetCustomPaperSize(width, height); }
int32_t truxContextGetFullBleed(TRUXContextRef ctx) { return Ctx(ctx)->fullBleed(); }
int32_t truxContextHasPrinter(TRUXContextRef ctx) { return Ctx(ctx)->printer() ? 1 : 0; }

void truxContextSetPresetMargins(TRUXContextRef ctx, const float margins[4])
{
    // The margins are stored on the printer object, not on the context, so a printer has to be
    // selected first. Without one, or with null margins, the call does nothing and reports
    // nothing.
    if (Ctx(ctx)->printer() && margins)
        Ctx(ctx)->printer()->StorePresetMargins(margins);
}

void truxContextClearPresetMargins(TRUXContextRef ctx)
{
    if (Ctx(ctx)->printer())
        Ctx(ctx)->printer()->ClearPresetMargins();
}

int32_t truxContextGetPaper(TRUXContextRef ctx) { return Ctx(ctx)->paper(); }
int32_t truxContextGetPaperMargins(TRUXContextRef ctx, int32_t paper, float margins[4]) { return Ctx(ctx)->PaperMargins(paper, margins); }
int32_t truxContextGetResolutionX(TRUXContextRef ctx) { return Ctx(ctx)->ResolutionX(); }
int32_t truxContextGetResolutionY(TRUXContextRef ctx) { return Ctx(ctx)->ResolutionY(); }
float truxContextGetPrintableWidth(TRUXContextRef ctx) { return Ctx(ctx)->PrintableWidth(); }
float truxContextGetPrintableHeight(TRUXContextRef ctx) { return Ctx(ctx)->PrintableHeight(); }
float truxContextGetPhysicalWidth(TRUXContextRef ctx) { return Ctx(ctx)->PhysicalWidth(); }
float truxContextGetPhysicalHeight(TRUXContextRef ctx) { return Ctx(ctx)->PhysicalHeight(); }
float truxContextGetLeftMargin(TRUXContextRef ctx) { return Ctx(ctx)->LeftMargin(); }
float truxContextGetTopMargin(TRUXContextRef ctx) { return Ctx(ctx)->TopMargin(); }
int32_t truxContextSetDuplex(TRUXContextRef ctx, int32_t duplex) { return Ctx(ctx)->SetDuplex(duplex); }
int32_t truxContextGetDuplex(TRUXContextRef ctx) { return Ctx(ctx)->Duplex(); }
int32_t truxContextGetDuplexAutoRotate(TRUXContextRef ctx) { return Ctx(ctx)->printer() ? Ctx(ctx)->printer()->RotatesLongEdgeBackPages() : 0; }
int32_t truxContextIsDuplexCapable(TRUXContextRef ctx) { return Ctx(ctx)->DuplexCapable(); }
// The context holds an input width from its creation, but it is reported only once a mode is
// selected.
uint32_t truxContextGetInputRowWidth(TRUXContextRef ctx) { return Ctx(ctx)->selectedMode() ? Ctx(ctx)->inputWidth() : 0; }

int32_t truxJobCreate(TRUXJobRef* out, TRUXContextRef ctx)
{
    // The job is built on the context, so the context has to exist first. As with the other create
    // functions, a job with an error result is still handed over for destruction.
    auto* job = new (std::nothrow) Job(Ctx(ctx));
    *out = job;
    return job ? job->result() : kOutOfMemory;
}

void truxJobDestroy(TRUXJobRef job)
{
    delete static_cast<Job*>(job);
}

int32_t truxJobSendRow(TRUXJobRef ref, const uint8_t* row, size_t length)
{
    auto* job = static_cast<Job*>(ref);
    // The width is widened to size_t before the multiplication by 3. With an input width of 2550 a
    // row must hold 7650 bytes: 7651 gives kInputTooWide and 7649 gives kNoInputWidth. For a null
    // row the length is ignored, since a blank row has no bytes to measure.
    if (row && length != size_t(job->inputWidth()) * 3)
        return length > size_t(job->inputWidth()) * 3 ? kInputTooWide : kNoInputWidth;
    return job->SendRow(nullptr, row);
}

int32_t truxJobFinishPage(TRUXJobRef job)
{
    return static_cast<Job*>(job)->FinishPage();
}
