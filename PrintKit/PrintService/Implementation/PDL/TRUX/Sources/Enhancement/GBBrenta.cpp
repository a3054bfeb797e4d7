/*
 * Runs the engine over one image and hands back processed rectangles from a buffer the run owns.
 * Creation installs the settings lookup, makes an engine and initialises it with the whole image;
 * if the engine declines, the caller still gets a run, but one with no engine that answers null. A
 * rectangle takes two engine calls: the first reports the shape of the result, which sizes the
 * buffer, and the second writes the pixels and describes them.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBrenta.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNDescription.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/TRUXEngineSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gbbrenta_detail {

// Truncated toward zero and held inside 32 bits.
std::int32_t truncated(double value)
{
    // NaN and the infinities become 0 here, because NaN would pass through the clamp and casting
    // it to an integer is undefined.
    if (!std::isfinite(value))
        return 0;
    // Both 32-bit limits are exact as doubles, so the cast below stays in range: -2.7 gives -2 and
    // 3e9 gives 2147483647.
    const double clamped = std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
        static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(clamped);
}

// A non-negative code other than kBNNothingToDo counts as success.
bool declined(std::int32_t result) { return result == trux::kBNNothingToDo || result < 0; }

} // namespace gbbrenta_detail

std::unique_ptr<GBBrenta> GBBrenta::create(const GBBNConfiguration& configuration,
    std::unique_ptr<GBBNBitmapInfo> bitmapInfo, const std::uint8_t* data, std::shared_ptr<const void> owner)
{
    if (!bitmapInfo)
        return nullptr;
    TRUXInstallEngineSettings();
    trux::CBNApi* engine = trux::BNCreate();
    if (!engine)
        return nullptr;
    std::unique_ptr<GBBrenta> run(new GBBrenta(engine, std::move(bitmapInfo)));
    // The record is read through the run because `bitmapInfo` was moved from on the line before.
    const std::int32_t result = trux::BNInit(engine, data, run->m_bitmapInfo->record(), configuration.initData());
    if (gbbrenta_detail::declined(result)) {
        trux::BNDelete(engine);
        // Cleared so that the destructor does not delete the engine a second time.
        run->m_implBN = nullptr;
        run->m_willProcessData = false;
        return run;
    }
    run->m_willProcessData = true;
    // The owner is kept just when the engine goes on reading the pixels; a declined run does not
    // hold the image.
    run->m_data = std::move(owner);
    return run;
}

GBBrenta::GBBrenta(trux::CBNApi* engine, std::unique_ptr<GBBNBitmapInfo> bitmapInfo)
    : m_implBN(engine)
    , m_bitmapInfo(std::move(bitmapInfo))
{
}

GBBrenta::~GBBrenta()
{
    // Null after a declined start. This body runs before the members are destroyed, so an image
    // held by `m_data` still exists while the engine is reset and deleted.
    if (m_implBN) {
        static_cast<void>(trux::BNReset(m_implBN));
        trux::BNDelete(m_implBN);
    }
}

const std::vector<std::uint8_t>* GBBrenta::processedDataForRect(const GBBNRect& rect,
    std::unique_ptr<GBBNBitmapInfo>* written)
{
    using gbbrenta_detail::truncated;
    // Both are checked because setWillProcessData can turn the flag on for a run that has no
    // engine.
    if (!m_willProcessData || !m_implBN)
        return nullptr;
    // A negative width or height reaches to the other side of the origin: x 10 with width -4
    // covers 6 to 10.
    const double minX = std::min(rect.x, rect.x + rect.width);
    const double minY = std::min(rect.y, rect.y + rect.height);
    const double maxX = std::max(rect.x, rect.x + rect.width);
    const double maxY = std::max(rect.y, rect.y + rect.height);
    const trux::BNRect interest { truncated(minX), truncated(minY), truncated(maxX), truncated(maxY) };

    GBBNBitmapInfo result;
    std::int32_t extraBytes = 0;
    if (gbbrenta_detail::declined(
            trux::BNGetEnhancedRectInfo(m_implBN, &interest, m_bitmapInfo->record(), &extraBytes, result.record())))
        return nullptr;
    std::vector<std::uint8_t>& output = cachedOutputDataWithLength(result.imageSize());
    auto description = std::make_unique<GBBNBitmapInfo>();
    if (gbbrenta_detail::declined(
            trux::BNGetEnhancedRect(m_implBN, &interest, result.record(), output.data(), description->record())))
        return nullptr;
    if (written) {
        // The alpha-info code is not part of the engine's record, so the source image's code is
        // carried over to the answer.
        description->setAlphaInfo(m_bitmapInfo->alphaInfo());
        *written = std::move(description);
    }
    return &output;
}

std::vector<std::uint8_t>& GBBrenta::cachedOutputDataWithLength(std::size_t length)
{
    // Growing may move the bytes, so a pointer taken from data() earlier must not be used after
    // this; the vector itself stays the same object.
    if (m_cachedOutputData.size() < length)
        m_cachedOutputData.resize(length);
    return m_cachedOutputData;
}

std::string GBBrenta::description() const
{
    return gbbn_description::header("GBBrenta", this) + " \n{\n\tbitmap info: " + m_bitmapInfo->description() +
           ",\n\twill process data: " + gbbn_description::yesNo(m_willProcessData) +
           ",\n\tcached output data length: " + std::to_string(m_cachedOutputData.size()) + "\n}";
}
