#pragma once
// The flat layer through which the application drives the kit: plain
// functions over opaque handles, each forwarding to one kit operation and
// returning its result code unchanged.
//
// Single-threaded per job: a job, its print context and its services are
// used by one thread at a time; separate jobs may run on separate threads
// (the printer registry is filled at load time and only read afterwards).

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ITRUXDataConsumer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using TRUXServicesRef = void*;
using TRUXContextRef = void*;
using TRUXJobRef = void*;

// Services and registry.
int32_t truxServicesCreate(TRUXServicesRef* out, trux::ITRUXDataConsumer* consumer);
void truxServicesDestroy(TRUXServicesRef services);
std::vector<std::string> truxCopySupportedFamilies();
std::vector<std::string> truxCopySupportedModelNames();
std::vector<std::pair<std::string, std::vector<std::string>>> truxCopyModelsByFamily();

// Print context.
int32_t truxContextCreate(TRUXContextRef* out, TRUXServicesRef services, uint32_t inputWidth, uint32_t outputWidth, int32_t paper);
void truxContextDestroy(TRUXContextRef ctx);
int32_t truxContextSelectModel(TRUXContextRef ctx, const char* model);
int32_t truxContextSelectDeviceID(TRUXContextRef ctx, const char* deviceID);
int32_t truxContextSelectPrintMode(TRUXContextRef ctx, int32_t quality, int32_t media, int32_t colorMode, int32_t fontRequired);
int32_t truxContextGetPrintModeSettings(TRUXContextRef ctx, int32_t* quality, int32_t* media, int32_t* colorMode, int32_t* fontCapable);
int32_t truxContextSetMediaSource(TRUXContextRef ctx, int32_t source);
int32_t truxContextGetMediaSource(TRUXContextRef ctx);
int32_t truxContextGetPageOrder(TRUXContextRef ctx);
int32_t truxContextSetPaper(TRUXContextRef ctx, int32_t paper, int32_t fullBleed);
int32_t truxContextSetCustomPaperSize(TRUXContextRef ctx, float width, float height);
int32_t truxContextGetFullBleed(TRUXContextRef ctx);
int32_t truxContextHasPrinter(TRUXContextRef ctx);
void truxContextSetPresetMargins(TRUXContextRef ctx, const float margins[4]);
// Forgets the preset margins: the printer's own margins apply again.
void truxContextClearPresetMargins(TRUXContextRef ctx);
int32_t truxContextGetPaper(TRUXContextRef ctx);
int32_t truxContextGetPaperMargins(TRUXContextRef ctx, int32_t paper, float margins[4]);
int32_t truxContextGetResolutionX(TRUXContextRef ctx);
int32_t truxContextGetResolutionY(TRUXContextRef ctx);
float truxContextGetPrintableWidth(TRUXContextRef ctx);
float truxContextGetPrintableHeight(TRUXContextRef ctx);
float truxContextGetPhysicalWidth(TRUXContextRef ctx);
float truxContextGetPhysicalHeight(TRUXContextRef ctx);
float truxContextGetLeftMargin(TRUXContextRef ctx);
float truxContextGetTopMargin(TRUXContextRef ctx);
int32_t truxContextSetDuplex(TRUXContextRef ctx, int32_t duplex);
int32_t truxContextGetDuplex(TRUXContextRef ctx);
int32_t truxContextGetDuplexAutoRotate(TRUXContextRef ctx);
int32_t truxContextIsDuplexCapable(TRUXContextRef ctx);
// The input row width in pixels the context expects (0 without a mode).
uint32_t truxContextGetInputRowWidth(TRUXContextRef ctx);

// Job.
int32_t truxJobCreate(TRUXJobRef* out, TRUXContextRef ctx);
void truxJobDestroy(TRUXJobRef job);
// One RGB row (3 bytes a pixel) of exactly the input row width; null is a
// blank row. A row of any other length is refused.
int32_t truxJobSendRow(TRUXJobRef job, const uint8_t* row, size_t length);
int32_t truxJobFinishPage(TRUXJobRef job);
