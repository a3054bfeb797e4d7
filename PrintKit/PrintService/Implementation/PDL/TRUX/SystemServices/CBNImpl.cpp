/*
 * Runs one photo through a chain of enhancement algorithms, rectangle by rectangle. Init stores
 * options and description in m_record, builds the algorithm list and either wraps the caller's
 * pixels or allocates a buffer that PreScan fills band by band. GetEnhancedRectInfo then tells the
 * caller the result size and extra memory, and GetEnhancedRect writes the pixels, through RunChain
 * if algorithms remain or as a plain copy if none do. The list is pruned once per photo, after
 * which PreScan refuses further bands. The BN functions at the end forward to the engine and turn
 * a null engine into kBNBadArgument.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImpl.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNDenoise.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CResSynthFast.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace trux {

namespace {

std::string describe(const TBNBitMapInfo& info)
{
    return std::to_string(info.width) + "x" + std::to_string(info.height) + "x" + BNColorFormatName(info.colorFormat) +
           std::to_string(info.bitsPerPixel);
}

const char* truth(uint8_t flag) { return flag ? "True" : "False"; }

// Row stride and size of a result of the description's current width/height.
void setResultGeometry(TBNBitMapInfo& info)
{
    const int64_t bpp = info.bitsPerPixel;
    info.bytesPerRow = static_cast<uint32_t>((static_cast<int64_t>(info.width) * (bpp / 8) + 3) & ~int64_t{3});
    info.imageSize = static_cast<uint32_t>((bpp * BNAbs(info.width) + 31) / 32 * BNAbs(info.height) * 4);
}

// Rows of a wrapped caller image must hold their pixels.
bool rowsHoldPixels(const TBNBitMapInfo& info)
{
    return info.bytesPerRow == 0 ||
           static_cast<int64_t>(info.bytesPerRow) >= static_cast<int64_t>(info.width) * (info.bitsPerPixel / 8);
}

}  // namespace

CBNImpl::CBNImpl(std::ostream* log) : CBNCore(log)
{
    m_getEnhancedRectTimer = RegisterTimer("GetEnhancedRect");
}

CBNImpl::~CBNImpl()
{
    // The algorithms were constructed with references to this engine and m_record, so they are
    // destroyed first, while both still exist.
    DestroyAlgorithms();
    m_image.reset();
}

void CBNImpl::LogInit(const TBNBitMapInfo* info, const TBNInitData& o) const
{
    if (!processLogOn())
        return;
    if (info)
        LogLine("Init: Complete BitmapInfo [W x H x D] = { " + describe(*info) + " }");
    else
        LogLine("Init: Complete BitmapInfo [W x H x D] = NULL");
    LogLine("Init: Options = { ");
    auto number = [&](const char* label, int64_t value) { LogLine(label + std::to_string(value) + ", "); };
    number("    StructSize:  ", o.structSize);
    number("    Source Res:  ", o.sourceResolution);
    number("    Render Res:  ", o.renderResolution);
    number("    Print Quality:", o.printQuality);
    number("    ACE:  ", o.ace);
    number("    LACE:  ", o.lace);
    number("    DENOISE:   ", o.denoise);
    number("    FRE:Smoothing:  ", o.freSmoothing);
    number("    FRE:Sharpening:  ", o.freSharpening);
    LogLine("    ResSynth:  " + std::to_string(o.resSynth));
    LogLine(std::string("    Compress?:  ") + truth(o.compress));
    LogLine(std::string("    CompleteImage?:  ") + truth(o.completeImage));
    LogLine(std::string("    TreatAsGrayscale?:  ") + truth(o.treatAsGrayscale));
    LogLine(std::string("    RunRedEye?:  ") + truth(o.runRedEye));
    LogLine("}");
}

// Clears what the last photo left behind before a new one is set up. Both Init functions call it
// only after their argument checks, so a call rejected there leaves the current photo usable.
void CBNImpl::TakeOver(const TBNBitMapInfo& info, const TBNInitData& options)
{
    m_record.options = options;
    m_record.description = info;
    // Out-of-range qualities become 0, which BuildAlgorithmList treats like 3 and 4: a value of 7
    // with denoise on kBNAuto therefore gets the denoiser.
    if (m_record.options.printQuality > 5)
        m_record.options.printQuality = 0;
    // Passes the stored copy of the description, not the caller's structure.
    if (m_record.stats)
        m_record.stats->Reinitialise(&m_record.description);
    // GetEnhancedRectInfo calls through this pointer, so a choice made for the previous photo must
    // not survive. Clearing pruned lets PruneOnce run again and PreScan accept bands.
    m_record.chosenDownSampler = nullptr;
    m_record.pruned = false;
    DestroyAlgorithms();
}

void CBNImpl::DestroyAlgorithms()
{
    if (m_record.algorithms)
        m_record.algorithms->clear();
}

// Fills the list in ascending order of type, which is also the order RunChain runs it in, so
// resolution synthesis comes after any denoiser. Types other than these two are skipped.
int32_t CBNImpl::BuildAlgorithmList()
{
    if (!m_record.algorithms) {
        m_record.algorithms.reset(new (std::nothrow) CBNAlgList);
        if (!m_record.algorithms)
            return kBNNoMemory;
    }
    DestroyAlgorithms();
    const TBNInitData& o = m_record.options;
    const bool autoDenoise = o.printQuality == 0 || o.printQuality == 3 || o.printQuality == 4;
    // On kBNAuto the quality decides; any other setting except kBNOff asks for the denoiser at
    // every quality. Resolution synthesis differs: kBNAuto is enough to turn it on.
    const bool wantDenoise = (o.denoise == kBNAuto && autoDenoise) || (o.denoise != kBNAuto && o.denoise != kBNOff);
    const bool wantResSynth = o.resSynth != kBNOff;
    for (int32_t type = kBNAlgLACE; type <= kBNAlgResSynth; ++type) {
        std::unique_ptr<CBNImageEnhancement> algorithm;
        if (type == kBNAlgDenoise && wantDenoise)
            algorithm.reset(new (std::nothrow) CBNDenoise(*this, m_record));
        else if (type == kBNAlgResSynth && wantResSynth)
            algorithm.reset(new (std::nothrow) CResSynthFast(*this, m_record));
        else
            continue;
        CBNAlgElem* element = algorithm ? new (std::nothrow) CBNAlgElem(std::move(algorithm)) : nullptr;
        if (!element) {
            // Empties the partly built list, so a failed Init does not leave half a chain behind.
            DestroyAlgorithms();
            char message[256];
            std::snprintf(message, sizeof message, "Allocation of %s object failed.", BNAlgorithmName(type));
            return kBNNoMemory;  // the message is formatted but, as ever, not logged
        }
        m_record.algorithms->append(element);
    }
    return kBNSuccess;
}

// Sets up a photo whose pixels are all present, so the scenario is determined and the list pruned
// at once. The pixels are not copied: they must stay valid until Reset, the next successful set-up
// or the engine's destruction. A result of 0 or more from DetermineScenario is passed on to the
// caller.
int32_t CBNImpl::Init(const uint8_t* data, const TBNBitMapInfo* info, const TBNInitData* options)
{
    if (!data || !info || !options || options->structSize != sizeof(TBNInitData))
        return kBNBadArgument;
    // Logged before the description is checked, so the log also shows descriptions that are then
    // rejected.
    LogInit(info, *options);
    if (!BNIsSupportedDescription(*info) || !rowsHoldPixels(*info))
        return kBNBadArgument;
    TakeOver(*info, *options);
    if (const int32_t result = BuildAlgorithmList(); result != kBNSuccess)
        return result;
    m_image.reset();
    // The engine only reads the caller's pixels; the image type is shared
    // with the engine's own writable buffers.
    m_image = CBNImage::Wrap(*info, const_cast<uint8_t*>(data));
    if (!m_image)
        return kBNNoMemory;
    m_imageIsCallers = true;
    const int32_t result = DetermineScenario(*m_image, m_record);
    if (result < 0) {
        DestroyAlgorithms();
        return result;
    }
    PruneOnce();
    LogLine("end Init");
    return result;
}

// Sets up a photo that arrives in bands. With a description, a buffer of the full size is
// allocated for PreScan to fill; with null there is no image, and PreScan examines each band on
// its own.
int32_t CBNImpl::Init(const TBNBitMapInfo* info, const TBNInitData* options)
{
    if (!options || options->structSize != sizeof(TBNInitData))
        return kBNBadArgument;
    LogInit(info, *options);
    if (info && !BNIsSupportedDescription(*info))
        return kBNBadArgument;
    TakeOver(info ? *info : TBNBitMapInfo {}, *options);
    if (const int32_t result = BuildAlgorithmList(); result != kBNSuccess)
        return result;
    m_image.reset();
    m_imageIsCallers = false;
    if (info) {
        m_image = CBNImage::Fresh(*info, 0);
        // Fresh can return an image without pixels. It is dropped here, so that a non-null m_image
        // after this call has data.
        if (!m_image || !m_image->data()) {
            m_image.reset();
            return kBNNoMemory;
        }
    }
    LogLine("end Init");
    return kBNSuccess;
}

// A band with a location is copied into the full-size buffer; without a location or a buffer, it
// goes straight to DetermineScenario.
int32_t CBNImpl::PreScan(const uint8_t* band, const TBNBitMapInfo* info, const BNRect* location)
{
    if (!band || !info)
        return kBNBadArgument;
    if (processLogOn()) {
        std::string line = "PreScan: BitmapInfo [W x H x D] = { " + std::to_string(info->width) + "x" +
                           std::to_string(info->height) + "x" + std::to_string(info->bitsPerPixel) + " }";
        if (location)
            line += " BitmapLocation = { " + std::to_string(location->left) + ", " + std::to_string(location->top) +
                    ", " + std::to_string(location->right) + ", " + std::to_string(location->bottom) + " }";
        else
            line += " BitmapLocation = NULL";
        LogLine(line);
    }
    // Once the list is pruned the choice of algorithms is settled, so later bands are refused.
    // After a successful Init with pixels that is already the case.
    if (m_record.pruned || !BNIsSupportedDescription(*info) || !rowsHoldPixels(*info))
        return kBNBadArgument;
    auto bandImage = CBNImage::Wrap(*info, const_cast<uint8_t*>(band));
    if (!bandImage)
        return kBNNoMemory;
    if (!m_image || !location || !m_image->data())
        return DetermineScenario(*bandImage, m_record);
    // Clip the band to both images before copying it into place.
    const int32_t x = location->left, y = location->top;
    // A band may hang over the right or bottom edge: 300 columns placed at x = 800 in a photo 1000
    // wide are cut to 200. One starting at a negative position is rejected. Depths must match
    // because BNCopyRegion uses one pixel size for both images.
    const int32_t w = std::min(bandImage->width(), m_image->width() - x);
    const int32_t h = std::min(bandImage->height(), m_image->height() - y);
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || info->bitsPerPixel != m_image->info().bitsPerPixel)
        return kBNBadArgument;
    BNRegionCopy copy {bandImage.get(), 0, 0, w, h, m_image.get(), x, y, x + w, y + h};
    return BNCopyRegion(copy);
}

// Returns to the state without a photo: GetEnhancedRect fails until the next Init. The options and
// description in m_record stay, and the list object is emptied but kept.
int32_t CBNImpl::Reset()
{
    if (m_record.stats)
        m_record.stats->Reinitialise(nullptr);
    m_record.chosenDownSampler = nullptr;
    m_record.pruned = false;
    DestroyAlgorithms();
    m_image.reset();
    m_imageIsCallers = false;
    return kBNSuccess;
}

void CBNImpl::PruneOnce()
{
    // Without an image pruned stays false, so bands examined one by one can keep coming.
    if (m_record.pruned || !m_image)
        return;
    Prune(*m_image, m_record);
    m_record.pruned = true;
}

int32_t CBNImpl::GetEnhancedRectInfo(const BNRect* rect, const TBNBitMapInfo* source, int32_t* extraBytes,
                                     TBNBitMapInfo* result)
{
    if (!rect || !source || !extraBytes || !result || !BNIsSupportedDescription(*source))
        return kBNBadArgument;
    // An empty or inverted rectangle has no result size to describe.
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return kBNBadArgument;
    try {
        *extraBytes = 0;
        *result = *source;
        result->width = rect->right - rect->left;
        result->height = rect->bottom - rect->top;
        if (!m_record.pruned) {
            // A photo assembled from bands is complete only now, so its scenario is determined
            // here, before pruning. GetEnhancedRect prunes but does not do this, so for such a
            // photo this function should be called first, after the last band.
            if (!m_imageIsCallers && m_image && m_image->data())
                DetermineScenario(*m_image, m_record);
            PruneOnce();
        }
        // With nothing to run, the result is the rectangle at its own size, extraBytes stays 0 and
        // the return value tells the caller so.
        if (algorithmCount() == 0 && !m_record.options.runRedEye) {
            setResultGeometry(*result);
            return kBNNothingToDo;
        }
        if (m_record.chosenDownSampler && m_record.chosenDownSampler->AppliesTo(*rect)) {
            BNDownsampledGeometry geometry;
            m_record.chosenDownSampler->GetDownsampledGeometry(*rect, geometry);
            result->width = geometry.width;
            result->height = geometry.height;
        }
        const int64_t bpp = result->bitsPerPixel;
        int64_t w = result->width, h = result->height, extra = 0;
        if (m_record.algorithms) {
            for (auto it = m_record.algorithms->first(); !it.atEnd(); it.next()) {
                BNScaleInfo scale;
                it.current()->algorithm().GetScaleInfo(scale);
                if (scale.border != 0) {
                    // Sums the working memory of each algorithm that needs a border, at the size
                    // of its input. The second term comes to one byte per pixel at 24 and at 32
                    // bits. For 100 x 50 at 24 bits with border 4, e is 3 * 54 * 104 = 16848, and
                    // 2 * (4 * e / 24) adds 5616.
                    const int64_t e = (bpp / 8) * (scale.border + std::abs(h)) * (scale.border + std::abs(w));
                    extra += e + 2 * (4 * e / bpp);
                }
                // Multiplying before dividing keeps precision: 101 at 3/2 gives 151. The scaled
                // size is the next algorithm's input.
                w = w * scale.numerator / scale.denominator;
                h = h * scale.numerator / scale.denominator;
            }
        }
        result->width = static_cast<int32_t>(w);
        result->height = static_cast<int32_t>(h);
        setResultGeometry(*result);
        *extraBytes = static_cast<int32_t>(std::min<int64_t>(extra, INT32_MAX));
        return kBNSuccess;
    } catch (...) {
        return kBNBadArgument;
    }
}

// Turns exceptions, such as failed allocations in the vectors and strings further down, into an
// error code so that they do not reach the caller.
int32_t CBNImpl::GetEnhancedRect(const BNRect* rect, const TBNBitMapInfo* result, uint8_t* output,
                                 TBNBitMapInfo* written)
{
    try {
        return GetEnhancedRectUnguarded(rect, result, output, written);
    } catch (...) {
        return kBNBadArgument;
    }
}

int32_t CBNImpl::GetEnhancedRectUnguarded(const BNRect* rect, const TBNBitMapInfo* result, uint8_t* output,
                                          TBNBitMapInfo* written)
{
    if (!rect || !result || !output || !written)
        return kBNBadArgument;
    if (processLogOn())
        LogLine("GetEnhancedRect: RectofInterest { " + std::to_string(rect->left) + ", " + std::to_string(rect->top) +
                ", " + std::to_string(rect->right) + ", " + std::to_string(rect->bottom) +
                "} BitmapDesired [W x H x D] = " + std::to_string(result->width) + "x" +
                std::to_string(result->height) + "x" + std::to_string(result->bitsPerPixel));
    if (rect->left < 0 || rect->top < 0 || rect->right < 0 || rect->bottom < 0)
        return kBNBadArgument;
    if (rect->bottom - rect->top < 1) {
        LogLine("BN - non positive height clip region");
        return kBNBadArgument;
    }
    if (rect->right - rect->left < 1) {
        LogLine("BN - non positive width clip region");
        return kBNBadArgument;
    }
    if (!BNIsSupportedDescription(*result) || !m_image || !m_image->data())
        return kBNBadArgument;
    PruneOnce();

    // Format and depth come from the caller's description, but the size comes from the rectangle.
    // The caller's own imageSize is used separately, as the capacity of the output buffer.
    TBNBitMapInfo description = *result;
    description.width = rect->right - rect->left;
    description.height = rect->bottom - rect->top;
    setResultGeometry(description);

    TimerStart(m_getEnhancedRectTimer);
    int32_t status = kBNSuccess;
    if (algorithmCount() > 0) {
        status = RunChain(*rect, description, output, result->imageSize);
    } else if (description.imageSize > result->imageSize) {
        status = kBNBadArgument;  // the caller's buffer cannot hold the rectangle
    } else {
        LogLine("GetEnhancedRect: Passthrough.");
        auto out = CBNImage::Wrap(description, output);
        status = out ? BNPassThroughCopy(*m_image, *rect, *out) : kBNNoMemory;
        // A rectangle reaching past the image still succeeds with the part
        // that exists; one wholly outside it copies nothing.
        if (status == kBNBadArgument)
            status = kBNSuccess;
    }
    TimerStop(m_getEnhancedRectTimer);
    // RunChain has by now updated description to the size of its last stage, so the caller learns
    // the real result size. On failure *written is left untouched.
    if (status == kBNSuccess)
        *written = description;
    return status;
}

// Runs the algorithms in list order, each stage reading the previous one's result, and scales
// description along the way. The list must not be empty, since inputBorder[0] is read. Capacity is
// the byte size of output.
int32_t CBNImpl::RunChain(const BNRect& rect, TBNBitMapInfo& description, uint8_t* output, uint32_t capacity)
{
    // Algorithms only run on rectangles inside the photo; their region
    // images would otherwise read past it.
    if (rect.right > m_image->width() || rect.bottom > m_image->height())
        return kBNBadArgument;
    std::vector<CBNImageEnhancement*> chain;
    std::vector<BNScaleInfo> scales;
    for (auto it = m_record.algorithms->first(); !it.atEnd(); it.next()) {
        chain.push_back(&it.current()->algorithm());
        scales.emplace_back();
        chain.back()->GetScaleInfo(scales.back());
    }
    const size_t n = chain.size();
    std::vector<int32_t> inputBorder(n, 0);
    int32_t running = 0;
    // Works backwards, because each stage must deliver the border that the next one reads. If the
    // first doubles with border 2 and the second needs 6, the second gets 6, and the first needs 6
    // * 1 / 2 = 3, so its input border is max(2, 3) = 3. The last stage's output needs no border.
    for (size_t k = n; k-- > 0;) {
        const int32_t needed = running * scales[k].denominator / scales[k].numerator;
        running = std::max<int32_t>(scales[k].border, needed);
        inputBorder[k] = running;
    }

    // The caller's buffer must hold the final stage.
    TBNBitMapInfo finalDescription = description;
    // Uses the same truncating steps as the stage loop, so the size checked is the size written,
    // and an output buffer that is too small is found before any work is done.
    for (const BNScaleInfo& scale : scales) {
        finalDescription.width = finalDescription.width * scale.numerator / scale.denominator;
        finalDescription.height = finalDescription.height * scale.numerator / scale.denominator;
    }
    setResultGeometry(finalDescription);
    if (finalDescription.imageSize > capacity)
        return kBNBadArgument;
    // Region image of the rectangle with the first algorithm's border.
    std::unique_ptr<CBNImage> source =
        CBNImage::Region(*m_image, rect.left, rect.top, rect.right, rect.bottom, inputBorder[0]);
    if (!source || !source->data())
        return kBNNoMemory;

    for (size_t k = 0; k < n; ++k) {
        description.width = description.width * scales[k].numerator / scales[k].denominator;
        description.height = description.height * scales[k].numerator / scales[k].denominator;
        setResultGeometry(description);
        std::unique_ptr<CBNImage> destinationOwned;
        CBNImage* destination = nullptr;
        // The last stage writes straight into the caller's buffer. An earlier one may work in
        // place if it needs no separate output and the next stage wants the same border; the
        // buffer keeps its size, so this suits only algorithms that do not scale. Otherwise a new
        // buffer is made with the next stage's border.
        if (k == n - 1) {
            destinationOwned = CBNImage::Wrap(description, output);
        } else if (scales[k].separateOutput == 0 && inputBorder[k + 1] == inputBorder[k]) {
            destination = source.get();
        } else {
            destinationOwned = CBNImage::Fresh(description, inputBorder[k + 1]);
        }
        if (!destination) {
            if (!destinationOwned || !destinationOwned->data())
                return kBNNoMemory;
            destination = destinationOwned.get();
            // Enhance expects its destination to hold the source's picture already. In place that
            // is true by itself; a separate buffer has to be filled, borders included.
            const int32_t primed = BNPrimeCopy(*source, *destination);
            if (primed != kBNSuccess)
                return primed;
        }
        const int32_t result = chain[k]->Enhance(*source, *destination);
        if (result < 0)
            return result;
        // Moving the new buffer into source frees the previous stage's pixels and makes this
        // result the next input. After an in-place stage source already is the result. In the last
        // stage source ends up wrapping output, whose pixels it does not free.
        if (destinationOwned)
            source = std::move(destinationOwned);
    }
    return kBNSuccess;
}

// Entry functions.

CBNApi* BNCreate()
{
    // The nothrow form covers only the allocation of the object. The constructor can still throw,
    // for instance while registering its timer, and that also ends in nullptr.
    try {
        return new (std::nothrow) CBNImpl(&std::cerr);
    } catch (...) {
        return nullptr;
    }
}

// Deleting a null engine does nothing. Pixels handed to Init remain the caller's.
void BNDelete(CBNApi* engine) { delete engine; }

int32_t BNInit(CBNApi* engine, const uint8_t* data, const TBNBitMapInfo* info, const TBNInitData* options)
{
    return engine ? engine->Init(data, info, options) : kBNBadArgument;
}

int32_t BNReset(CBNApi* engine) { return engine ? engine->Reset() : kBNBadArgument; }

int32_t BNGetEnhancedRectInfo(CBNApi* engine, const BNRect* rect, const TBNBitMapInfo* source, int32_t* extraBytes,
                              TBNBitMapInfo* result)
{
    return engine ? engine->GetEnhancedRectInfo(rect, source, extraBytes, result) : kBNBadArgument;
}

int32_t BNGetEnhancedRect(CBNApi* engine, const BNRect* rect, const TBNBitMapInfo* result, uint8_t* output,
                          TBNBitMapInfo* written)
{
    return engine ? engine->GetEnhancedRect(rect, result, output, written) : kBNBadArgument;
}

}  // namespace trux
