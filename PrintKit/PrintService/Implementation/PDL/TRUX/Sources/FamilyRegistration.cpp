// The static table of printer families: one proxy object per family,
// registered when the library loads (before main), newest first in the list.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/CorvidFamilies.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/GenericPJL.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KTWillow.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KTWillowVIP.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/LaserFamilies.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/OlderInkjets.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PScript.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrinterProxy.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/VIPDerivatives.h"

#include <new>

namespace trux {

namespace {

// Generates one proxy class per use. The create argument is pasted into NewPrinter as an
// expression, so it can name that method's services parameter, runs anew on each call, and with
// new (std::nothrow) gives null when memory runs out. Its commas do not split the macro arguments
// because they stand in parentheses. The models argument is a run of names that each end in \0;
// the literal's own terminator adds one more, so an empty name closes the list. Within one literal
// a \0 must not be followed by a digit, which would extend the octal escape.
#define TRUX_PROXY(Proxy, family, type, bit, models, create)                                   \
    class Proxy : public PrinterProxy {                                                         \
    public:                                                                                     \
        Proxy()                                                                                 \
            : PrinterProxy(family, models, type)                                                \
        {                                                                                       \
        }                                                                                       \
        Printer* NewPrinter(SystemServices* services) const override { return create; }         \
        int32_t PrinterTypeNumber() const override { return type; }                             \
        uint32_t FamilyBit() const override { return 1u << (bit); }                             \
    };
// The bit argument is a shift count, not a mask: 4 here makes FamilyBit return 16, and the count
// must stay within 0 to 31. The three PostScript rows share bit 4 and differ in their type numbers
// 24, 36 and 37, so the bit alone cannot tell which of them a printer belongs to. The same goes
// for the rows that share bit 5, 7 or 9. A long model list is split into adjacent literals, which
// the compiler joins into one argument; a comma between them would break the macro call.
TRUX_PROXY(PScriptProxy, "PostScript", 24, 4,
    "postscript\0",
    new (std::nothrow) PScript(services, 0, 0))
TRUX_PROXY(PScriptRLEProxy, "PostScriptRLE", 36, 4,
    "postscript_rle\0",
    new (std::nothrow) PScriptRLE(services, 0, 0))
TRUX_PROXY(PScriptFlateProxy, "PostScriptFlate", 37, 4,
    "postscript_flate\0",
    new (std::nothrow) PScriptFlate(services, 0, 0))
TRUX_PROXY(GenericPJLProxy, "GenericPJL", 38, 7,
    "generic_pjl\0",
    new (std::nothrow) GenericPJL(services, 0))
TRUX_PROXY(HeraldProxy, "Herald", 39, 7,
    "herald\0",
    new (std::nothrow) Herald(services, 0))
TRUX_PROXY(RWMonoProxy, "Mono Laser", 22, 6,
    "monolaser\0",
    new (std::nothrow) RWMono(services, 0, 0))
TRUX_PROXY(RWColorProxy, "ColorLaser", 23, 5,
    "Rowlite Pro Color T71\0Rowlite Pro Color T72\0Rowlite Pro Color T73\0"
        "Rowlite Pro Color T74\0Rowlite Pro Color T75\0Rowlite Pro Color T76\0",
    new (std::nothrow) RWColor(services, 0, 0))
TRUX_PROXY(HeptorProxy, "PCL5Heptor", 35, 5,
    "Rowlite Heptor C300\0Rowlite Heptor C400\0Rowlite Heptor C500\0Rowlite Heptor C600\0"
        "Rowlite Heptor C700\0Rowlite Heptor C800\0",
    new (std::nothrow) Heptor(services, 0, 0))
TRUX_PROXY(NVBAlderProxy, "NBAlder", 16, 9,
    "Photoline Alder A310\0Photoline Alder A320\0Photoline Alder A330\0Photoline Alder A340\0"
        "Photoline Alder A350\0",
    new (std::nothrow) NVBAlder(services, 0))
TRUX_PROXY(NVBYewProxy, "NBYew", 17, 9,
    "Photoline Yew A410\0Photoline Yew A420\0Photoline Yew A430\0Photoline Yew A440\0"
        "Photoline Yew A450\0Photoline Yew A460\0",
    new (std::nothrow) NVBYew(services, 0))
TRUX_PROXY(KTGenericVIPProxy, "GenericVIP", 19, 7,
    "Workline Pro 8000\0Workline Pro 8010\0Workline Pro 8020\0Workline Pro 8030\0"
        "Workline Pro 8040\0Workline Pro 8050\0Workline Pro 8060\0Workline Pro 8070\0"
        "Workline Pro 8080\0Workline Pro 8090\0Workline Pro 8100\0Workline Pro 8110\0"
        "Workline Pro 8120\0Workline Pro 8130\0Workline Pro 8140\0Workline Pro 8150\0"
        "Workline Pro 8160\0Workline Pro 8170\0Workline Pro 8180\0Workline Pro 8190\0"
        "Workline Pro 8200\0Workline Pro 8210\0Workline Pro 8220\0Workline Pro 8230\0"
        "Workline Pro 8240\0Workline Pro 8250\0Workline Pro 8260\0Workline Pro 8270\0"
        "Workline Pro 8280\0Workline Pro 8290\0Workline Pro 8300\0Workline Pro 8310\0"
        "Workline Pro 8320\0Workline Pro 8330\0Workline Pro 8340\0Workline Pro 8350\0"
        "Workline Pro 8360\0Workline Pro 8370\0Workline Pro 8380\0Workline Pro 8390\0"
        "Workline Pro 8400\0Workline Pro 8410\0Workline Pro 8420\0Workline Pro 8430\0"
        "Workline Pro 8440\0Workline Pro 8450\0Workline Pro 8460\0Workline Pro 8470\0"
        "Workline Pro 8480\0Workline Pro 8490\0Workline Pro 8500\0Workline Pro 8510\0"
        "Workline Pro 8520\0Workline Pro 8530\0Workline Pro 8540\0Workline Pro 8550\0"
        "Workline Pro 8560\0Workline Pro 8570\0Workline Pro 8580\0Workline Pro 8590\0"
        "Workline Pro 8600\0Workline Pro 8610\0Workline Pro 8620\0Workline Pro 8630\0"
        "Workline Pro 8640\0Workline Pro 8650\0Workline Pro 8660\0Workline Pro 8670\0"
        "Workline Pro 8680\0Workline Pro 8690\0Workline Pro 8700\0Workline Pro 8710\0"
        "Workline Pro 8720\0Workline Pro 8730\0Workline Pro 8740\0Workline Pro 8750\0"
        "Workline Pro 8760\0Workline Pro 8770\0Workline Pro 8780\0Workline Pro 8790\0"
        "Workline Pro 8800\0Workline Pro 8810\0Workline Pro 8820\0Workline Pro 8830\0"
        "Workline Pro 8840\0Workline Pro 8850\0Workline Pro 8860\0Workline Pro 8870\0"
        "Workline Pro 8880\0Workline Pro 8890\0Workline Pro 8900\0Workline Pro 8910\0"
        "Workline Pro 8920\0Workline Pro 8930\0Workline Pro 8940\0Workline Pro 8950\0"
        "Workline Pro 8960\0Workline Pro 8970\0Workline Pro 8980\0Workline Pro 8990\0"
        "Workline Pro 9000\0Workline Pro 9010\0Workline Pro 9020\0Workline Pro 9030\0"
        "Workline Pro 9040\0Workline Pro 9050\0Workline Pro 9060\0Workline Pro 9070\0"
        "Workline Pro 9080\0Workline Pro 9090\0Workline Pro 9100\0Workline Pro 9110\0"
        "Workline Pro 9120\0Workline Pro 9130\0Workline Pro 9140\0Workline Pro 9150\0"
        "Workline Pro 9160\0Workline Pro 9170\0Workline Pro 9180\0Workline Pro 9190\0"
        "Workline Pro 9200\0Workline Pro 9210\0Workline Pro 9220\0Workline Pro 9230\0"
        "Workline Pro 9240\0Workline Pro 9250\0Workline Pro 9260\0Workline Pro 9270\0"
        "Workline Pro 9280\0Workline Pro 9290\0Workline Pro 9300\0Workline Pro 9310\0"
        "Workline Pro 9320\0",
    new (std::nothrow) KTGenericVIP(services, 0))
TRUX_PROXY(KTOakProxy, "KTOak", 20, 9,
    "Inkdesk Oak 2510\0Inkdesk Oak 2520\0Inkdesk Oak 2530\0Inkdesk Oak 2540\0Inkdesk Oak 2550\0"
        "Inkdesk Oak 2560\0Inkdesk Oak 2570\0Inkdesk Oak 2580\0Inkdesk Oak 2590\0",
    new (std::nothrow) KTOak(services, 0))
TRUX_PROXY(BasaltProxy, "Basalt", 40, 7,
    "Pageline Basalt 5500\0",
    new (std::nothrow) Basalt(services, 0))
TRUX_PROXY(KTWillowProxy, "KTWillow", 8, 17,
    "Inkdesk 3300\0Inkdesk 3320\0Inkdesk 3340\0Inkdesk 3360\0Inkdesk 3380\0Inkdesk 3400\0"
        "Inkdesk 3420\0Inkdesk 3440\0Inkdesk 3460\0Inkdesk 3480\0Inkdesk 3500\0Inkdesk 3520\0"
        "Inkdesk 3540\0Inkdesk 3560\0Inkdesk 3580\0Inkdesk 3600\0Inkdesk 3620\0Inkdesk 3640\0"
        "Inkdesk 3660\0Inkdesk 3680\0Inkdesk 3700\0Inkdesk 3720\0Inkdesk 3740\0Inkdesk 3760\0",
    new (std::nothrow) KTWillow(services, 0))
TRUX_PROXY(KTWillowVIPProxy, "KTWillowVIP", 9, 16,
    "Workline 5100\0Workline 5150\0Workline 5200\0Workline 5250\0Workline 5300\0"
        "Workline 5350\0Workline 5400\0Workline 5450\0Workline 5500\0Workline 5550\0"
        "Workline 5600\0Workline 5650\0Workline 5700\0Workline 5750\0Workline 5800\0"
        "Workline 5850\0Workline 5900\0Workline 5950\0",
    new (std::nothrow) KTWillowVIP(services, 0))
TRUX_PROXY(YMProHollyProxy, "YMProHolly", 21, 9,
    "Photoline Holly 7100\0Photoline Holly 7200\0Photoline Holly 7300\0Photoline Holly 7400\0"
        "Photoline Holly 7500\0Photoline Holly 7600\0Photoline Holly 7700\0Photoline Holly 7800\0"
        "Photoline Holly 7900\0Photoline Holly 8000\0",
    new (std::nothrow) YMProHolly(services, 0))
TRUX_PROXY(KTPoplarProxy, "KTPoplar", 5, 18,
    "Inkdesk Poplar 900\0Inkdesk Poplar 910\0Inkdesk Poplar 920\0Inkdesk Poplar 930\0"
        "Inkdesk Poplar 940\0Inkdesk Poplar 950\0Inkdesk Poplar 960\0Inkdesk Poplar 970\0",
    new (std::nothrow) KTPoplar(services, 0, 0))
TRUX_PROXY(KTPineProxy, "KTPine", 15, 10,
    "Inkdesk Pine 1010\0Inkdesk Pine 1020\0",
    new (std::nothrow) KTPine(services, 0, 0))
TRUX_PROXY(KTRowanPhotoProxy, "KTRowanPhoto", 4, 19,
    "Photoline Rowan 1115\0Photoline Rowan 1215\0Photoline Rowan 1315\0",
    new (std::nothrow) KTRowanPhoto(services, 0))
TRUX_PROXY(KTElmProxy, "KTRowan", 3, 20,
    "Inkdesk Elm 800\0Inkdesk Elm 820\0Inkdesk Elm 840\0Inkdesk Elm 860\0Inkdesk Elm 880\0"
        "Inkdesk Elm 900\0Inkdesk Elm 920\0Inkdesk Elm 940\0Inkdesk Elm 960\0",
    new (std::nothrow) KTElm(services, 0))
TRUX_PROXY(KTCedarProxy, "KTCedar", 10, 15,
    "Inkdesk Cedar 1100\0Inkdesk Cedar 1180\0",
    new (std::nothrow) KTCedar(services, 0))
TRUX_PROXY(KTBirchProxy, "KTBirch", 3, 21,
    "Inkdesk Birch 610\0",
    new (std::nothrow) KTBirch(services, 0))
TRUX_PROXY(ZTMJuniperProxy, "ZTMJuniper", 31, 7,
    "Inkline Juniper 100\0Inkline Juniper 200\0Inkline Juniper 300\0",
    new (std::nothrow) ZTMJuniper(services, 0))
TRUX_PROXY(ObeliskProxy, "Obelisk", 32, 7,
    "Inkline Obelisk 1000\0Inkline Obelisk 2000\0",
    new (std::nothrow) Obelisk(services, 0))
TRUX_PROXY(KTPhotoBestProxy, "KTPhotoBest", 33, 7,
    "Photoline Best 375\0",
    new (std::nothrow) KTPhotoBest(services, 0))
TRUX_PROXY(KTAshProxy, "KTAsh", 14, 11,
    "Inkdesk Ash 640\0",
    new (std::nothrow) KTAsh(services, 0))
TRUX_PROXY(CorvidSpruceProxy, "CVSpruce", 13, 12,
    "Corvid Spruce 2200\0",
    new (std::nothrow) CorvidSpruce(services, 0))
TRUX_PROXY(CorvidTeakProxy, "CVTeak", 12, 13,
    "Corvid Teak 3300\0",
    new (std::nothrow) CorvidTeak(services, 0))
TRUX_PROXY(CorvidWalnutProxy, "CVWalnut", 11, 14,
    "Corvid Walnut 4400\0",
    new (std::nothrow) CorvidWalnut(services, 0))
#undef TRUX_PROXY

// In the order of the family table: the first registered ends last in the
// list, so a family registered later wins when prefixes of two families
// occur in one model name.
const PScriptProxy thePScriptProxy;
// Must stay below thePScriptProxy. The name "postscript_rle" also contains "postscript", so both
// families match it, and only the later registration makes the RLE variant win.
const PScriptRLEProxy thePScriptRLEProxy;
// Must follow thePScriptProxy for the same reason, since "postscript_flate" contains "postscript"
// too. Its order against the RLE object is free, because neither of those two names contains the
// other.
const PScriptFlateProxy thePScriptFlateProxy;
// Bit 7 is shared by seven families, from this one to KTPhotoBest, so code that must single out
// this family needs the type number 38.
const GenericPJLProxy theGenericPJLProxy;
// Herald derives from GenericPJL but is a family of its own here, with its own type number and
// model name. Neither "herald" nor "generic_pjl" contains the other, so their order does not
// decide a match between them.
const HeraldProxy theHeraldProxy;
// The sole holder of bit 6. Its list has the single generic name "monolaser" and no product
// models.
const RWMonoProxy theRWMonoProxy;
// Shares bit 5 with the Heptor family below. Both lists begin with "Rowlite", so the names must go
// on far enough to tell them apart; a bare "Rowlite" in either list would match models of both.
const RWColorProxy theRWColorProxy;
const HeptorProxy theHeptorProxy;
// The first of four families on bit 9, with NVBYew, KTOak and YMProHolly; their type numbers 16,
// 17, 20 and 21 keep them distinct.
const NVBAlderProxy theNVBAlderProxy;
const NVBYewProxy theNVBYewProxy;
// The list runs from 8000 to 9320 in steps of 10, which makes 133 names. "Workline Pro" keeps them
// clear of the KTWillowVIP names, where the number follows "Workline" directly.
const KTGenericVIPProxy theKTGenericVIPProxy;
const KTOakProxy theKTOakProxy;
const BasaltProxy theBasaltProxy;
// These names have the number right after "Inkdesk", while the other Inkdesk families have a word
// there, so no listed name occurs in another family's. Shortening an entry to plain "Inkdesk"
// would also match the Oak models, and this family would win them because it is registered after
// KTOak.
const KTWillowProxy theKTWillowProxy;
const KTWillowVIPProxy theKTWillowVIPProxy;
const YMProHollyProxy theYMProHollyProxy;
const KTPoplarProxy theKTPoplarProxy;
// Type numbers 8 to 15 each have a bit to themselves, running the opposite way: 8 has bit 17 and
// 15, this family, has bit 10. A new family that reuses one of these bits would end that
// one-to-one relation.
const KTPineProxy theKTPineProxy;
const KTRowanPhotoProxy theKTRowanPhotoProxy;
const KTElmProxy theKTElmProxy;
const KTCedarProxy theKTCedarProxy;
const KTBirchProxy theKTBirchProxy;
const ZTMJuniperProxy theZTMJuniperProxy;
const ObeliskProxy theObeliskProxy;
const KTPhotoBestProxy theKTPhotoBestProxy;
const KTAshProxy theKTAshProxy;
// The three Corvid families go down in type number, 13, 12, 11, while their bits go up, 12, 13,
// 14. Their names differ in the second word, so their order among themselves does not affect
// matching.
const CorvidSpruceProxy theCorvidSpruceProxy;
const CorvidTeakProxy theCorvidTeakProxy;
// Objects in one source file are constructed in the order they are defined, so this one registers
// last and ends at the head of the list. A new family whose name contains a name from an existing
// family belongs below that family; otherwise the shorter name would win.
const CorvidWalnutProxy theCorvidWalnutProxy;

} // namespace

} // namespace trux
