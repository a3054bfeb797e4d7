#pragma once
// Base of the resolution-synthesis algorithms: doubling a low-resolution
// photo for the printer.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNEngineRecord.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImageEnhancement.h"

namespace trux {

class CResSynth : public CEnhanceBase {
protected:
    using CEnhanceBase::CEnhanceBase;
};

}  // namespace trux
