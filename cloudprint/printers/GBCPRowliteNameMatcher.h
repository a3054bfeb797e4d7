#pragma once
// The name matcher of the maker's laser line: the base matcher's tables
// with its own trays. Immutable once made, like its base.

#include "cloudprint/printers/GBCPNameMatcherBase.h"

class GBCPRowliteNameMatcher : public GBCPNameMatcherBase {
    PLATFORM_CLASS(GBCPRowliteNameMatcher, GBCPNameMatcherBase)
public:
    GBCPRowliteNameMatcher();

    [[nodiscard]] ValueTable inputBinMatch() const override { return rowliteInputBinMatch(); }
    [[nodiscard]] static ValueTable rowliteInputBinMatch();
};
