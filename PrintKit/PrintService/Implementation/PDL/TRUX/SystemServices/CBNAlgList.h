#pragma once
// The engine's list of algorithms for the current photo, in the order they
// run on each band.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImageEnhancement.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/TVQList.h"

#include <memory>

namespace trux {

// Algorithm type numbers; only denoise and resolution synthesis exist.
enum BNAlgorithmType : int32_t {
    kBNAlgFlexFRE = 0,
    kBNAlgLACE = 1,
    kBNAlgDenoise = 2,
    kBNAlgACE = 3,
    kBNAlgPhotoPop = 4,
    kBNAlgResSynth = 5,
};
const char* BNAlgorithmName(int32_t type);

class CBNAlgElem : public TVQListElem {
public:
    explicit CBNAlgElem(std::unique_ptr<CBNImageEnhancement> algorithm) : m_algorithm(std::move(algorithm)) {}
    CBNImageEnhancement& algorithm() const { return *m_algorithm; }

private:
    std::unique_ptr<CBNImageEnhancement> m_algorithm;
};

class CBNAlgList : public TVQList<CBNAlgElem> {};

}  // namespace trux
