#pragma once
// Repairs a received JPEG whose frame header leaves the number of lines to
// a DNL segment (ITU-T T.81 B.2.5) near the end of the data: the count is
// copied into the baseline frame header (SOF0) so that decoders see the
// right height. Only the frame header of the image itself is patched; one
// inside an embedded thumbnail (an APPn segment) is skipped. A file that
// does not fit is left as it was. Thread-safe: no shared state.

#include <string>

class MPJPEGImageSizeAdjuster {
public:
    static void adjustImageSizeForFileAtPath(const std::string& path);
};
