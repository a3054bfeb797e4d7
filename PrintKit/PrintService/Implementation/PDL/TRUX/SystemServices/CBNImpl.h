#pragma once
// The enhancement engine: takes the caller's photo by reference at Init,
// keeps the algorithms the photo needs, and enhances it one rectangle (band)
// at a time through a chain of region images.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNApi.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNCore.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNEngineRecord.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImageEnhancement.h"

#include <iosfwd>
#include <memory>

namespace trux {

class CBNImage;

class CBNImpl : public CBNApi, public CBNCore {
public:
    // `log` receives the process log when the "Logging" setting asks for it.
    explicit CBNImpl(std::ostream* log);
    ~CBNImpl() override;

    int32_t Init(const uint8_t* data, const TBNBitMapInfo* info, const TBNInitData* options) override;
    int32_t Reset() override;
    int32_t GetEnhancedRectInfo(const BNRect* rect, const TBNBitMapInfo* source, int32_t* extraBytes,
                                TBNBitMapInfo* result) override;
    int32_t GetEnhancedRect(const BNRect* rect, const TBNBitMapInfo* result, uint8_t* output,
                            TBNBitMapInfo* written) override;

    // Band mode: an image assembled from bands handed to PreScan.
    virtual int32_t Init(const TBNBitMapInfo* info, const TBNInitData* options);
    virtual int32_t PreScan(const uint8_t* band, const TBNBitMapInfo* info, const BNRect* location);

    const BNEngineRecord& record() const { return m_record; }
    size_t algorithmCount() const { return m_record.algorithms ? m_record.algorithms->count() : 0; }

private:
    void LogInit(const TBNBitMapInfo* info, const TBNInitData& options) const;
    void TakeOver(const TBNBitMapInfo& info, const TBNInitData& options);
    int32_t BuildAlgorithmList();
    void DestroyAlgorithms();
    void PruneOnce();
    int32_t RunChain(const BNRect& rect, TBNBitMapInfo& description, uint8_t* output, uint32_t capacity);
    int32_t GetEnhancedRectUnguarded(const BNRect* rect, const TBNBitMapInfo* result, uint8_t* output,
                                     TBNBitMapInfo* written);

    BNEngineRecord m_record;
    std::unique_ptr<CBNImage> m_image;
    bool m_imageIsCallers = false;
    int m_getEnhancedRectTimer = kNoTimer;
};

}  // namespace trux
