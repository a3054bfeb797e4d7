// The scan settings the decoders make never have a scanner: its
// capabilities are not reached from a document. The scanner's members the
// settings refer to stand here, so the fuzz targets need no device model;
// reaching one is a finding.

#include <cstdio>
#include <cstdlib>

#include "scanning/MPScanner.h"

namespace scanner_stand_in {
[[noreturn]] void reached(const char* what)
{
    std::fprintf(stderr, "fuzz: decoding reached %s\n", what);
    std::abort();
}
} // namespace scanner_stand_in

PLATFORM_DEFINE_CLASS(MPScanner);

MPScanner::~MPScanner() = default;
void MPScanner::jobDidStart(MPScanJob&) { scanner_stand_in::reached("the scanner"); }
void MPScanner::jobDidReceiveData(MPScanJob&, const platform::Data&) { scanner_stand_in::reached("the scanner"); }
void MPScanner::jobStateDidChange(MPScanJob&, const platform::Value&) { scanner_stand_in::reached("the scanner"); }
void MPScanner::jobDidComplete(MPScanJob&, const platform::Value&) { scanner_stand_in::reached("the scanner"); }
platform::Size MPScanner::maxSize() { scanner_stand_in::reached("the scanner"); }
std::optional<MPScanService::ResolutionList> MPScanner::supportedResolutions() const { scanner_stand_in::reached("the scanner"); }
std::optional<MPScanService::StringList> MPScanner::inputSources() const { scanner_stand_in::reached("the scanner"); }
bool MPScanner::isBackgroundNoiseRemovalSupported() const { scanner_stand_in::reached("the scanner"); }
