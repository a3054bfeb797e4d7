#pragma once
// The strings scanning shares: input sources, setting values, tone keys,
// the keys and values of a scan job's state dictionaries and its error
// domain.

// Input sources.
inline constexpr const char* kMPScanInputSourcePlaten = "Platen";
inline constexpr const char* kMPScanInputSourceAdf = "Adf";
inline constexpr const char* kMPScanInputSourceAutomatic = "Automatic";
inline constexpr const char* kMPScanInputSourceCamera = "Camera";

// File formats, colour spaces, grey rendering, content types, qualities.
inline constexpr const char* kMPScanFileFormatRaw = "Raw";
inline constexpr const char* kMPScanFileFormatJpeg = "Jpeg";
inline constexpr const char* kMPScanFileFormatPdf = "Pdf";
inline constexpr const char* kMPScanColorSpaceBlackAndWhite = "K";
inline constexpr const char* kMPScanColorSpaceGray = "Gray";
inline constexpr const char* kMPScanColorSpaceColor = "Color";
inline constexpr const char* kMPScanGrayRenderingNTSC = "NTSC";
inline constexpr const char* kMPScanContentTypePhoto = "Photo";
inline constexpr const char* kMPScanContentTypeDocument = "Document";
inline constexpr const char* kMPScanQualityNormal = "Normal";
inline constexpr const char* kMPScanQualityDraft = "Draft";

// Keys of the tone dictionary.
inline constexpr const char* kMPScanToneMapGammaKey = "kMPScanToneMapGammaKey";
inline constexpr const char* kMPScanToneMapBrightnessKey = "kMPScanToneMapBrightnessKey";
inline constexpr const char* kMPScanToneMapContrastKey = "kMPScanToneMapContrastKey";
inline constexpr const char* kMPScanToneMapHighliteKey = "kMPScanToneMapHighliteKey";
inline constexpr const char* kMPScanToneMapShadowKey = "kMPScanToneMapShadowKey";

// State dictionaries of scan jobs.
inline constexpr const char* kMPScanJobPrePageStateKey = "kMPScanJobPrePageStateKey";
inline constexpr const char* kMPScanJobPostPageStateKey = "kMPScanJobPostPageStateKey";
inline constexpr const char* kMPScanJobPostPageTotalLinesKey = "kMPScanJobPostPageTotalLinesKey";
inline constexpr const char* kMPScanJobStateImageSizeKey = "kMPScanJobStateImageSizeKey";
inline constexpr const char* kMPScanJobStateIsCompletedKey = "kMPScanJobStateIsCompletedKey";
inline constexpr const char* kMPScanJobErrorKey = "kMPScanJobErrorKey";

inline constexpr const char* kMPScanPageStateReadyToUpload = "ReadyToUpload";
inline constexpr const char* kMPScanPageStateCanceledByClient = "CanceledByClient";
inline constexpr const char* kMPScanPageStateCanceledByDevice = "CanceledByDevice";
inline constexpr const char* kMPScanPageStateUploadCompleted = "UploadCompleted";

// Errors of scan jobs.
inline constexpr const char* kMPScanJobErrorDomain = "ScanJobErrorDomain";
inline constexpr const char* kMPScanJobErrorScannerStateKey = "ScannerState";
inline constexpr const char* kMPScanJobErrorScannerJobStateKey = "ScannerJobState";
inline constexpr const char* kMPUnderlyingErrorKey = "NSUnderlyingError";
enum MPScanJobErrorCode : int {
    kMPScanJobErrorGeneral = 0,      // transport, data model, unexpected feeder state
    kMPScanJobErrorScannerBusy = 1,  // the scanner is not idle
    kMPScanJobErrorPreviewFromAdf = 2,
    kMPScanJobErrorAdfEmpty = 3,
    kMPScanJobErrorAdfJam = 4,
};
