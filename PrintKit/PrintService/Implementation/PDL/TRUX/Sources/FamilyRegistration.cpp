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
    "Rowlite Pro Color M251\0Rowlite Pro Color M351\0Rowlite Pro Color M451\0"
        "Rowlite Pro Color M476\0Rowlite Pro Color M551\0Rowlite Pro Color M651\0",
    new (std::nothrow) RWColor(services, 0, 0))
TRUX_PROXY(HeptorProxy, "PCL5Heptor", 35, 5,
    "Rowlite Heptor C300\0Rowlite Heptor C400\0Rowlite Heptor C500\0Rowlite Heptor C600\0"
        "Rowlite Heptor C700\0Rowlite Heptor C800\0",
    new (std::nothrow) Heptor(services, 0, 0))
TRUX_PROXY(NVBAlderProxy, "NBAlder", 16, 9,
    "PhotoJot Alder A310\0PhotoJot Alder A320\0PhotoJot Alder A330\0PhotoJot Alder A340\0"
        "PhotoJot Alder A350\0",
    new (std::nothrow) NVBAlder(services, 0))
TRUX_PROXY(NVBYewProxy, "NBYew", 17, 9,
    "PhotoJot Yew A410\0PhotoJot Yew A420\0PhotoJot Yew A430\0PhotoJot Yew A440\0"
        "PhotoJot Yew A450\0PhotoJot Yew A460\0",
    new (std::nothrow) NVBYew(services, 0))
TRUX_PROXY(KTGenericVIPProxy, "GenericVIP", 19, 7,
    "OfficeJot Pro 8000\0OfficeJot Pro 8010\0OfficeJot Pro 8020\0OfficeJot Pro 8030\0"
        "OfficeJot Pro 8040\0OfficeJot Pro 8050\0OfficeJot Pro 8060\0OfficeJot Pro 8070\0"
        "OfficeJot Pro 8080\0OfficeJot Pro 8090\0OfficeJot Pro 8100\0OfficeJot Pro 8110\0"
        "OfficeJot Pro 8120\0OfficeJot Pro 8130\0OfficeJot Pro 8140\0OfficeJot Pro 8150\0"
        "OfficeJot Pro 8160\0OfficeJot Pro 8170\0OfficeJot Pro 8180\0OfficeJot Pro 8190\0"
        "OfficeJot Pro 8200\0OfficeJot Pro 8210\0OfficeJot Pro 8220\0OfficeJot Pro 8230\0"
        "OfficeJot Pro 8240\0OfficeJot Pro 8250\0OfficeJot Pro 8260\0OfficeJot Pro 8270\0"
        "OfficeJot Pro 8280\0OfficeJot Pro 8290\0OfficeJot Pro 8300\0OfficeJot Pro 8310\0"
        "OfficeJot Pro 8320\0OfficeJot Pro 8330\0OfficeJot Pro 8340\0OfficeJot Pro 8350\0"
        "OfficeJot Pro 8360\0OfficeJot Pro 8370\0OfficeJot Pro 8380\0OfficeJot Pro 8390\0"
        "OfficeJot Pro 8400\0OfficeJot Pro 8410\0OfficeJot Pro 8420\0OfficeJot Pro 8430\0"
        "OfficeJot Pro 8440\0OfficeJot Pro 8450\0OfficeJot Pro 8460\0OfficeJot Pro 8470\0"
        "OfficeJot Pro 8480\0OfficeJot Pro 8490\0OfficeJot Pro 8500\0OfficeJot Pro 8510\0"
        "OfficeJot Pro 8520\0OfficeJot Pro 8530\0OfficeJot Pro 8540\0OfficeJot Pro 8550\0"
        "OfficeJot Pro 8560\0OfficeJot Pro 8570\0OfficeJot Pro 8580\0OfficeJot Pro 8590\0"
        "OfficeJot Pro 8600\0OfficeJot Pro 8610\0OfficeJot Pro 8620\0OfficeJot Pro 8630\0"
        "OfficeJot Pro 8640\0OfficeJot Pro 8650\0OfficeJot Pro 8660\0OfficeJot Pro 8670\0"
        "OfficeJot Pro 8680\0OfficeJot Pro 8690\0OfficeJot Pro 8700\0OfficeJot Pro 8710\0"
        "OfficeJot Pro 8720\0OfficeJot Pro 8730\0OfficeJot Pro 8740\0OfficeJot Pro 8750\0"
        "OfficeJot Pro 8760\0OfficeJot Pro 8770\0OfficeJot Pro 8780\0OfficeJot Pro 8790\0"
        "OfficeJot Pro 8800\0OfficeJot Pro 8810\0OfficeJot Pro 8820\0OfficeJot Pro 8830\0"
        "OfficeJot Pro 8840\0OfficeJot Pro 8850\0OfficeJot Pro 8860\0OfficeJot Pro 8870\0"
        "OfficeJot Pro 8880\0OfficeJot Pro 8890\0OfficeJot Pro 8900\0OfficeJot Pro 8910\0"
        "OfficeJot Pro 8920\0OfficeJot Pro 8930\0OfficeJot Pro 8940\0OfficeJot Pro 8950\0"
        "OfficeJot Pro 8960\0OfficeJot Pro 8970\0OfficeJot Pro 8980\0OfficeJot Pro 8990\0"
        "OfficeJot Pro 9000\0OfficeJot Pro 9010\0OfficeJot Pro 9020\0OfficeJot Pro 9030\0"
        "OfficeJot Pro 9040\0OfficeJot Pro 9050\0OfficeJot Pro 9060\0OfficeJot Pro 9070\0"
        "OfficeJot Pro 9080\0OfficeJot Pro 9090\0OfficeJot Pro 9100\0OfficeJot Pro 9110\0"
        "OfficeJot Pro 9120\0OfficeJot Pro 9130\0OfficeJot Pro 9140\0OfficeJot Pro 9150\0"
        "OfficeJot Pro 9160\0OfficeJot Pro 9170\0OfficeJot Pro 9180\0OfficeJot Pro 9190\0"
        "OfficeJot Pro 9200\0OfficeJot Pro 9210\0OfficeJot Pro 9220\0OfficeJot Pro 9230\0"
        "OfficeJot Pro 9240\0OfficeJot Pro 9250\0OfficeJot Pro 9260\0OfficeJot Pro 9270\0"
        "OfficeJot Pro 9280\0OfficeJot Pro 9290\0OfficeJot Pro 9300\0OfficeJot Pro 9310\0"
        "OfficeJot Pro 9320\0",
    new (std::nothrow) KTGenericVIP(services, 0))
TRUX_PROXY(KTOakProxy, "KTOak", 20, 9,
    "DeskJot Oak 2510\0DeskJot Oak 2520\0DeskJot Oak 2530\0DeskJot Oak 2540\0DeskJot Oak 2550\0"
        "DeskJot Oak 2560\0DeskJot Oak 2570\0DeskJot Oak 2580\0DeskJot Oak 2590\0",
    new (std::nothrow) KTOak(services, 0))
TRUX_PROXY(BasaltProxy, "Basalt", 40, 7,
    "PageJot Basalt 5500\0",
    new (std::nothrow) Basalt(services, 0))
TRUX_PROXY(KTWillowProxy, "KTWillow", 8, 17,
    "DeskJot 3300\0DeskJot 3320\0DeskJot 3340\0DeskJot 3360\0DeskJot 3380\0DeskJot 3400\0"
        "DeskJot 3420\0DeskJot 3440\0DeskJot 3460\0DeskJot 3480\0DeskJot 3500\0DeskJot 3520\0"
        "DeskJot 3540\0DeskJot 3560\0DeskJot 3580\0DeskJot 3600\0DeskJot 3620\0DeskJot 3640\0"
        "DeskJot 3660\0DeskJot 3680\0DeskJot 3700\0DeskJot 3720\0DeskJot 3740\0DeskJot 3760\0",
    new (std::nothrow) KTWillow(services, 0))
TRUX_PROXY(KTWillowVIPProxy, "KTWillowVIP", 9, 16,
    "OfficeJot 5100\0OfficeJot 5150\0OfficeJot 5200\0OfficeJot 5250\0OfficeJot 5300\0"
        "OfficeJot 5350\0OfficeJot 5400\0OfficeJot 5450\0OfficeJot 5500\0OfficeJot 5550\0"
        "OfficeJot 5600\0OfficeJot 5650\0OfficeJot 5700\0OfficeJot 5750\0OfficeJot 5800\0"
        "OfficeJot 5850\0OfficeJot 5900\0OfficeJot 5950\0",
    new (std::nothrow) KTWillowVIP(services, 0))
TRUX_PROXY(YMProHollyProxy, "YMProHolly", 21, 9,
    "PhotoJot Holly 7100\0PhotoJot Holly 7200\0PhotoJot Holly 7300\0PhotoJot Holly 7400\0"
        "PhotoJot Holly 7500\0PhotoJot Holly 7600\0PhotoJot Holly 7700\0PhotoJot Holly 7800\0"
        "PhotoJot Holly 7900\0PhotoJot Holly 8000\0",
    new (std::nothrow) YMProHolly(services, 0))
TRUX_PROXY(KTPoplarProxy, "KTPoplar", 5, 18,
    "DeskJot Poplar 900\0DeskJot Poplar 910\0DeskJot Poplar 920\0DeskJot Poplar 930\0"
        "DeskJot Poplar 940\0DeskJot Poplar 950\0DeskJot Poplar 960\0DeskJot Poplar 970\0",
    new (std::nothrow) KTPoplar(services, 0, 0))
TRUX_PROXY(KTPineProxy, "KTPine", 15, 10,
    "DeskJot Pine 1010\0DeskJot Pine 1020\0",
    new (std::nothrow) KTPine(services, 0, 0))
TRUX_PROXY(KTRowanPhotoProxy, "KTRowanPhoto", 4, 19,
    "PhotoJot Rowan 1115\0PhotoJot Rowan 1215\0PhotoJot Rowan 1315\0",
    new (std::nothrow) KTRowanPhoto(services, 0))
TRUX_PROXY(KTElmProxy, "KTRowan", 3, 20,
    "DeskJot Elm 800\0DeskJot Elm 820\0DeskJot Elm 840\0DeskJot Elm 860\0DeskJot Elm 880\0"
        "DeskJot Elm 900\0DeskJot Elm 920\0DeskJot Elm 940\0DeskJot Elm 960\0",
    new (std::nothrow) KTElm(services, 0))
TRUX_PROXY(KTCedarProxy, "KTCedar", 10, 15,
    "DeskJot Cedar 1100\0DeskJot Cedar 1180\0",
    new (std::nothrow) KTCedar(services, 0))
TRUX_PROXY(KTBirchProxy, "KTBirch", 3, 21,
    "DeskJot Birch 610\0",
    new (std::nothrow) KTBirch(services, 0))
TRUX_PROXY(ZTMJuniperProxy, "ZTMJuniper", 31, 7,
    "InkJot Juniper 100\0InkJot Juniper 200\0InkJot Juniper 300\0",
    new (std::nothrow) ZTMJuniper(services, 0))
TRUX_PROXY(ObeliskProxy, "Obelisk", 32, 7,
    "InkJot Obelisk 1000\0InkJot Obelisk 2000\0",
    new (std::nothrow) Obelisk(services, 0))
TRUX_PROXY(KTPhotoBestProxy, "KTPhotoBest", 33, 7,
    "PhotoJot Best 375\0",
    new (std::nothrow) KTPhotoBest(services, 0))
TRUX_PROXY(KTAshProxy, "KTAsh", 14, 11,
    "DeskJot Ash 640\0",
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
const PScriptRLEProxy thePScriptRLEProxy;
const PScriptFlateProxy thePScriptFlateProxy;
const GenericPJLProxy theGenericPJLProxy;
const HeraldProxy theHeraldProxy;
const RWMonoProxy theRWMonoProxy;
const RWColorProxy theRWColorProxy;
const HeptorProxy theHeptorProxy;
const NVBAlderProxy theNVBAlderProxy;
const NVBYewProxy theNVBYewProxy;
const KTGenericVIPProxy theKTGenericVIPProxy;
const KTOakProxy theKTOakProxy;
const BasaltProxy theBasaltProxy;
const KTWillowProxy theKTWillowProxy;
const KTWillowVIPProxy theKTWillowVIPProxy;
const YMProHollyProxy theYMProHollyProxy;
const KTPoplarProxy theKTPoplarProxy;
const KTPineProxy theKTPineProxy;
const KTRowanPhotoProxy theKTRowanPhotoProxy;
const KTElmProxy theKTElmProxy;
const KTCedarProxy theKTCedarProxy;
const KTBirchProxy theKTBirchProxy;
const ZTMJuniperProxy theZTMJuniperProxy;
const ObeliskProxy theObeliskProxy;
const KTPhotoBestProxy theKTPhotoBestProxy;
const KTAshProxy theKTAshProxy;
const CorvidSpruceProxy theCorvidSpruceProxy;
const CorvidTeakProxy theCorvidTeakProxy;
const CorvidWalnutProxy theCorvidWalnutProxy;

} // namespace

} // namespace trux
