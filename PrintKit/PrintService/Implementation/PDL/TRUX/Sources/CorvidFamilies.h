/*
 * Declares three related printers that share one pen policy and mode list. The variants differ
 * from CorvidWalnut in mode order, and CorvidTeak also in its header and in how it reports pens.
 */
#pragma once
// The Corvid ink-jet printers with PCL 3: CorvidWalnut and its variants
// CorvidTeak and CorvidSpruce (modes 1 and 2 swapped).

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/OlderInkjets.h"

namespace trux {

class CorvidWalnut : public OlderInkjet {
public:
    CorvidWalnut(SystemServices* services, int32_t flag);
    Header* NewHeader(PrintContext* context) override;
    int32_t PaperMargins(int32_t paper, float margins[4]) override;

protected:
    // Pen 3 is the one value from 0 to 4 that is refused, and WaitingDisplayCode gives it its own
    // code, 11.
    bool Accepts(int32_t pen) const override { return pen == 0 || pen == 1 || pen == 2 || pen == 4; }
    int32_t WaitingDisplayCode(int32_t pen) const override { return pen == 3 ? 11 : 13; }
    void SwapModes12();
};

class CorvidTeak : public CorvidWalnut {
public:
    CorvidTeak(SystemServices* services, int32_t flag);
    Header* NewHeader(PrintContext* context) override;
    // Succeeds without asking the device, and sets the member and the caller's variable together
    // so that they agree.
    Result ReadPens(int32_t& penType, int32_t) override
    {
        penType = m_penType = penColor;
        return kOK;
    }
};

class CorvidSpruce : public CorvidWalnut {
public:
    CorvidSpruce(SystemServices* services, int32_t flag);
};

class HeaderWalnut : public HeaderRowan {
public:
    using HeaderRowan::HeaderRowan;
    Result SendJobHeader() override;
};

class HeaderTeak : public HeaderRowan {
public:
    using HeaderRowan::HeaderRowan;
};

} // namespace trux
