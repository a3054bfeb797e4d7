/*
 * Aborts the process when a URL reaches an entry without its own handler, after printing the
 * entry's class name.
 */
#include "app/home/MPContentSource.h"

#include <cstdio>
#include <cstdlib>

PLATFORM_DEFINE_CLASS(MPContentSource);

bool MPContentSource::handleURL(const platform::URL&)
{
    std::fprintf(stderr, "MPContentSource::handleURL: unrecognised operation for %s\n", objectClass().name().c_str());
    std::abort();
}
