#pragma once
// The edge map's row loops are built twice: for AVX2, used when the
// processor has it, and plain for every x86-64 processor. Both give the same
// map; this switch lets tests run the plain build too. Thread-safe; a call
// already running keeps the build it started with.

namespace quadrix {

enum class EdgeRowLoops { Widest, Plain };

void setEdgeRowLoops(EdgeRowLoops loops);

} // namespace quadrix
