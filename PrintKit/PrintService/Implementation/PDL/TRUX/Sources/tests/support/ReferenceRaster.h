#pragma once
// What the printer should receive, computed from the kit's own stages
// (filter, colour matcher, scaler, halftoner) without compression or
// framing: the plane rows of every row group at its output row.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/Decoders.h"

#include <map>
#include <vector>

namespace trux {
class PrintContext;
}

namespace trux::testing {

// rows: one pointer per input row (null: a blank row the job skips).
std::map<long, std::vector<Bytes>> ReferenceRaster(PrintContext& context, const std::vector<const uint8_t*>& rows);

} // namespace trux::testing
