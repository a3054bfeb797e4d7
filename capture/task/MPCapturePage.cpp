/*
 * Builds page names from a fixed word, an optional number and the creation date, written from year
 * to second so that names sort by time.
 */
#include "capture/task/MPCapturePage.h"

#include <cstdio>

#include "core/values/NSString+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPCapturePage);

namespace capture_page_detail {

constexpr const char* kDateFormat = "yyyy_MM_dd HH-mm-ss";

} // namespace capture_page_detail

std::string MPCapturePage::name() const
{
    if (index() == 0)
        return nameWithoutIndex();
    char prefix[32];
    // Pads to three digits and grows beyond them: 7 gives "capture007 ", 1000 gives "capture1000
    // ". Even a ten-digit index fits in the 32 bytes.
    std::snprintf(prefix, sizeof prefix, "capture%03u ", index());
    return NSString_MPExtension::stringByAppendingDate(prefix, creationDate(), capture_page_detail::kDateFormat);
}

std::string MPCapturePage::nameWithoutIndex() const
{
    return NSString_MPExtension::stringByAppendingDate("capture ", creationDate(), capture_page_detail::kDateFormat);
}
