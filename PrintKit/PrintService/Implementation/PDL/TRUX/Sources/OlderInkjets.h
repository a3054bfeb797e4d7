/*
 * Declares ink-jet printer classes that share one pen-checking base, plus header writers for them.
 * A concrete printer gives OlderInkjet a PenParse for decoding the pen field and overrides small
 * hooks that say which pens it accepts, which display code to show and how long to settle. Its
 * modes can be described as OldModeRow values, which MakeOldMode turns into PrintMode objects. The
 * two central hooks are pure virtual, so a pen check that reaches them has to run from a derived
 * constructor or later, not from OlderInkjet's own constructor.
 */
#pragma once
// The older PCL 3 ink-jet families: full pipeline (colour matcher,
// halftoner, compressor), pens read from the device ID, small header
// additions.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Header.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"

#include <initializer_list>
#include <string>

namespace trux {

// How a family reads its pen field.
enum class PenParse { none, onePen, twoPen, letterPen, willow };

// Reads the pens of the device ID's status field with one of the parses.
Result ParsePenField(Printer& printer, PenParse parse, int32_t& penType, bool fresh);

// A mode of the older families, built from a short description.
struct OldModeRow {
    // A row left at its defaults describes a plain 300 by 300 mode with four inks, normal quality
    // and plain media, so a description needs to set just what differs.
    enum Base { plain, gray } base = plain;
    const ColorMap* map = nullptr;
    const ColorMap* map2 = nullptr;
    int32_t inkCount = 4;
    int32_t quality = qualityNormal;
    int32_t pclQuality = 0;
    int32_t pclMedia = 0;
    int32_t media = mediaPlain;
    int32_t colorMode = -1; // -1: colour for plain modes, black only for gray
    int32_t firstPen = -1;
    int32_t secondPen = -1;
    int32_t resX = 300, resY = 300;
    bool bestGray = false;
    bool sixInkPhoto = false;
    int32_t font = -1;
};
PrintMode* MakeOldMode(const OldModeRow& row);

class OlderInkjet : public Printer {
public:
    OlderInkjet(SystemServices* services, int32_t flag, int32_t initialPen, PenParse parse);

    Result ReadPens(int32_t& penType, int32_t query) override;
    Result CheckPens() override;

protected:
    // True when the pen type is one the family prints with.
    virtual bool Accepts(int32_t pen) const = 0;
    // Derived classes may ignore the pen, as KTBirch does with its constant 10.
    virtual int32_t WaitingDisplayCode(int32_t pen) const = 0;
    virtual bool PowerOnRetry() const { return false; }
    // Zero unless overridden; KTBirch raises it to 1000, one second, and KTAsh inherits that.
    virtual int32_t SettleMilliseconds() const { return 0; }
    // Runs the pen check when the device can be asked; false when it failed.
    bool InitialPenCheck(int32_t flag, int32_t initialPen);
    void SetModeList(std::initializer_list<PrintMode*> modes, int32_t offered);

    PenParse m_parse;
};

class KTRowan : public OlderInkjet {
public:
    using OlderInkjet::OlderInkjet;
    // The array parameter is really a pointer, so the compiler doesn't check its length: callers
    // must pass room for four floats.
    int32_t PaperMargins(int32_t paper, float margins[4]) override;
};

class KTBirch : public KTRowan {
public:
    KTBirch(SystemServices* services, int32_t flag, int32_t offered = 2);
    Header* NewHeader(PrintContext* context) override;
    int32_t DefaultPens() override { return penColor; }

protected:
    bool Accepts(int32_t pen) const override { return pen == penBlack || pen == penColor; }
    int32_t WaitingDisplayCode(int32_t) const override { return 10; }
    int32_t SettleMilliseconds() const override { return 1000; }
};

// Differs from KTBirch in its header writer and in passing 5 rather than the default 2 for
// offered; pens, margins and settle time are inherited.
class KTAsh : public KTBirch {
public:
    KTAsh(SystemServices* services, int32_t flag)
        : KTBirch(services, flag, 5)
    {
    }
    Header* NewHeader(PrintContext* context) override;
};

class KTElm : public KTRowan {
public:
    KTElm(SystemServices* services, int32_t flag);
    Header* NewHeader(PrintContext* context) override;

protected:
    bool Accepts(int32_t pen) const override { return pen == penBoth; }
    int32_t WaitingDisplayCode(int32_t pen) const override;
};

class KTCedar : public OlderInkjet {
public:
    KTCedar(SystemServices* services, int32_t flag);
    Header* NewHeader(PrintContext* context) override;
    int32_t DefaultPens() override { return penColor; }
    int32_t PaperMargins(int32_t paper, float margins[4]) override;

protected:
    bool Accepts(int32_t pen) const override { return pen == 1 || pen == 2 || pen == 4; }
    int32_t WaitingDisplayCode(int32_t pen) const override;
};

// Derives straight from OlderInkjet, not from KTRowan, so a change to KTRowan's margins doesn't
// reach it.
class KTRowanPhoto : public OlderInkjet {
public:
    KTRowanPhoto(SystemServices* services, int32_t flag);
    Header* NewHeader(PrintContext* context) override;
    int32_t PaperMargins(int32_t paper, float margins[4]) override;

protected:
    bool Accepts(int32_t pen) const override { return pen == 2 || pen == 4; }
    int32_t WaitingDisplayCode(int32_t pen) const override;
};

class KTPoplar : public OlderInkjet {
public:
    KTPoplar(SystemServices* services, int32_t flag, int32_t unused);
    Header* NewHeader(PrintContext* context) override;
    Compressor* NewCompressor(uint32_t rowSize) override;
    int32_t DeviceStatus(uint8_t statusByte) override;
    Result SendMaintenanceCommand() override;
    // Gives 1 just for a mode that exists and is not font capable; a null mode gives 0.
    int32_t ModeUsesExtendedLanguage(const PrintMode* mode) override { return mode && !mode->fontCapable ? 1 : 0; }

protected:
    bool Accepts(int32_t pen) const override { return pen == penBoth; }
    int32_t WaitingDisplayCode(int32_t pen) const override { return pen == 1 ? 12 : pen == 0 ? 11 : 13; }
    bool PowerOnRetry() const override { return true; }
    void BuildHazelModes();
};

// While the KTPoplar part is being constructed, virtual calls still reach KTPoplar's hooks, so a
// pen check made there demands penBoth; the looser Accepts below takes effect once that
// constructor has returned.
class KTPine : public KTPoplar {
public:
    KTPine(SystemServices* services, int32_t flag, int32_t unused);
    int32_t DefaultPens() override { return penColor; }

protected:
    bool Accepts(int32_t pen) const override { return pen != penUnknown; }
    int32_t WaitingDisplayCode(int32_t) const override { return 13; }
};

// Header writers.
class HeaderRowan : public Header {
public:
    using Header::Header;
    Result SendJobHeader() override;

protected:
    static const std::string& ConfigurationBlock();
    Result SendResolutionUnitWhen600();
};

class HeaderBirch : public HeaderRowan {
public:
    using HeaderRowan::HeaderRowan;
    Result SendJobHeader() override;
};

class HeaderAsh : public HeaderRowan {
public:
    using HeaderRowan::HeaderRowan;
    Result SendJobHeader() override;
};

// Adds no behaviour: jobs get the same header as from HeaderRowan, under a distinct type.
class HeaderFir : public HeaderRowan {
public:
    using HeaderRowan::HeaderRowan;
};

class HeaderCedar : public HeaderRowan {
public:
    using HeaderRowan::HeaderRowan;
    Result SendJobHeader() override;
};

// Built on Header rather than HeaderRowan, so HeaderRowan's configuration block and 600 resolution
// helper are not available here.
class HeaderHazel : public Header {
public:
    using Header::Header;
    Result SendJobHeader() override;
    Result StartJob() override;
    Result StartRaster() override;
};

} // namespace trux
