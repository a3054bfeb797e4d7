#pragma once
// Basic types shared by every part of the raster driver kit.

#include <cstdint>

namespace trux {

// Result code of every kit operation: 0 success, positive errors, negative
// warnings (the operation took effect with an adjustment).
using Result = int32_t;

enum : Result {
    kOK = 0,
    kCancelled = 1,
    kMissingObject = 2,
    kOutOfMemory = 3,
    kNoPrinter = 4,
    kScaleTooLarge = 5,
    kPensUnsuitable = 17,
    kNotSupported = 16,
    kNoInputWidth = 24,
    kOutputTooWide = 25,
    kInputTooWide = 26,
    kDeviceFatal = 32,
    kBadDeviceID = 33,
    kWarnModeDiffers = -1,
    kWarnNoFullBleed = -6,
    kWarnPaperReplaced = -8,
    kWarnBadMediaSource = -9,
};

// Quality, media and colour selections shared by the context and the modes.
enum Quality : int32_t { qualityNormal = 0, qualityDraft = 1, qualityBest = 2, qualityHiResPhoto = 3, qualityFastDraft = 4, qualityAuto = 5, qualityFastNormal = 6 };
enum MediaType : int32_t { mediaPlain = 0, mediaPremium = 1, mediaPhoto = 2, mediaTransparency = 3, mediaHiResPhoto = 4, mediaAuto = 5, mediaAdvancedPhoto = 6, mediaCDDVD = 7 };
enum ColorMode : int32_t { colorBlackOnly = 0, colorCompositeGray = 1, colorColor = 2 };

// Pen types.
enum : int32_t { penBlack = 0, penColor = 1, penBoth = 2, penUnsuitable = 11, penUnknown = 12, penEmptyEntry = 13 };

} // namespace trux
