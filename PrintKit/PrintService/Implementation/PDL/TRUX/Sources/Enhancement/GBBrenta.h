#pragma once
// One engine run over one bitmap: the engine is made and given the whole
// image at construction, then asked for processed rectangles. When the
// engine declines the image every rectangle answers nothing, so callers
// print what they have.
// Lives on one thread (the job's rendering thread) for one run.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNBitmapInfo.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNConfiguration.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNApi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A rectangle in pixels, as the run is asked for it.
struct GBBNRect {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };
};

class GBBrenta {
public:
    // Null when the engine cannot be made. `data` is the complete image the
    // description describes; the engine reads it in place, so it must stay
    // unchanged while the run lives (`owner`, when given, is held as long).
    [[nodiscard]] static std::unique_ptr<GBBrenta> create(const GBBNConfiguration& configuration,
        std::unique_ptr<GBBNBitmapInfo> bitmapInfo, const std::uint8_t* data, std::shared_ptr<const void> owner = {});
    ~GBBrenta();
    GBBrenta(const GBBrenta&) = delete;
    GBBrenta& operator=(const GBBrenta&) = delete;

    // The processed pixels of `rect`, or null (pass-through, or the engine
    // declined the rectangle). The answer is this run's own output buffer:
    // the next call overwrites it, and it may be longer than the result.
    // `written`, when given, receives the description of what was written.
    [[nodiscard]] const std::vector<std::uint8_t>* processedDataForRect(const GBBNRect& rect,
        std::unique_ptr<GBBNBitmapInfo>* written = nullptr);
    // The output buffer, grown to at least `length` bytes; it never shrinks.
    std::vector<std::uint8_t>& cachedOutputDataWithLength(std::size_t length);

    [[nodiscard]] trux::CBNApi* impl() const { return m_implBN; }
    [[nodiscard]] const GBBNBitmapInfo& bitmapInfo() const { return *m_bitmapInfo; }
    [[nodiscard]] bool willProcessData() const { return m_willProcessData; }
    void setWillProcessData(bool willProcessData) { m_willProcessData = willProcessData; }
    [[nodiscard]] const std::vector<std::uint8_t>& cachedOutputData() const { return m_cachedOutputData; }
    [[nodiscard]] std::string description() const;

private:
    GBBrenta(trux::CBNApi* engine, std::unique_ptr<GBBNBitmapInfo> bitmapInfo);

    trux::CBNApi* m_implBN { nullptr };
    std::shared_ptr<const void> m_data;
    std::unique_ptr<GBBNBitmapInfo> m_bitmapInfo;
    bool m_willProcessData { false };
    std::vector<std::uint8_t> m_cachedOutputData;
};
