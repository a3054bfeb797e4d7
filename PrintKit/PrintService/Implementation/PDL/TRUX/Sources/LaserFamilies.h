/*
 * Declares two laser printer families and the headers that open, page and close their jobs. The
 * printer creates its header and compressor, and the header reaches back into the printer for
 * status ability and, in colour, for the black-only flag and the page reset. Colour printers track
 * an absolute row position of their own, while mono leaves row handling to the base classes. Both
 * use their own address as the job number.
 */
#pragma once
// Laser printers through PJL and PCL5: RWColor (colour), Heptor (the same,
// registered apart) and RWMono (black only).

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Header.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"

namespace trux {

// Keeps the raster state of one page at a time: NewCompressor and ResetPage restart it, SkipRows
// and SendRasterRow advance it.
class RWColor : public Printer {
public:
    RWColor(SystemServices* services, int32_t flag, int32_t unused);

    Result Flush(int32_t) override { return kOK; }
    Header* NewHeader(PrintContext* context) override;
    Compressor* NewCompressor(uint32_t rowSize) override;
    void ForgetCompressor(const Compressor* compressor) override;
    int32_t DeviceStatus(uint8_t previous) override;
    int32_t FamilyFlagA() override { return 0; }
    int32_t FamilyFlagD(int32_t) override { return 1; }
    int32_t RotatesLongEdgeBackPages() override { return 1; }
    int32_t PageOrder() override { return 0; }
    Result ReadPens(int32_t& penType, int32_t) override;
    int32_t SourceQuery(const PrintMode*) override { return 0; }
    Result SkipRows(int32_t count) override;
    Result SendRasterRow(const RowRecord& row, int32_t lastPlane) override;
    Result CheckPens() override;
    int32_t PaperMargins(int32_t paper, float margins[4]) override;

    // Called at each form feed. Without it the next page would go on counting from the last row of
    // the old one, and its first row would not select the colour index again.
    void ResetPage()
    {
        m_rasterStarted = 0;
        m_rowPosition = 0;
    }
    // Set while the job header goes out and read afterwards by NewCompressor, SendRasterRow and
    // StartRaster.
    void setBlackOnly(bool on) { m_blackOnly = on ? 1 : 0; }
    bool blackOnly() const { return m_blackOnly != 0; }
    // Identifies this job in PJL status replies.
    unsigned long JobNumber() const { return reinterpret_cast<unsigned long>(this); }

protected:
    int32_t m_rasterStarted = 0;
    int32_t m_blackOnly = 0;
    // Rows sent plus rows skipped on this page; it is also the Y value of the next absolute move.
    int32_t m_rowPosition = 0;
    int32_t m_jobSent = 0;
    // Vertical resolution of the selected mode, copied in NewHeader; 300 until a mode is known.
    int32_t m_verticalResolution = 300;
    // The current job's delta-row compressor; the job owns it.
    Compressor* m_deltaCompressor = nullptr;
};

class Heptor : public RWColor {
public:
    using RWColor::RWColor;
};

class RWMono : public Printer {
public:
    RWMono(SystemServices* services, int32_t flag, int32_t unused);
    // May block while it waits for the printer to report the end of the job.
    ~RWMono() override;

    Result Flush(int32_t) override { return kOK; }
    Header* NewHeader(PrintContext* context) override;
    Compressor* NewCompressor(uint32_t rowSize) override;
    int32_t DeviceStatus(uint8_t previous) override;
    int32_t FamilyFlagD(int32_t) override { return 1; }
    int32_t PageOrder() override { return 0; }
    Result ReadPens(int32_t& penType, int32_t) override;
    Result CheckPens() override;
    int32_t PaperMargins(int32_t paper, float margins[4]) override;
    unsigned long JobNumber() const { return reinterpret_cast<unsigned long>(this); }

private:
    // Nonzero once a header has been made; the destructor does not wait without it.
    int32_t m_jobSent = 0;
};

// The PJL status reply parse both laser families share.
int32_t LaserStatusFromReply(Printer& printer, SystemServices* services, int32_t previous, unsigned long jobNumber);

// Serves both families. With mono false the printer must be an RWColor, since several methods cast
// to it.
class HeaderRWColor : public Header {
public:
    HeaderRWColor(PrintContext* context, Printer* printer, bool mono);
    Result SendJobHeader() override;
    Result EndJob() override;
    Result PositionRow(int32_t row) override;
    Result FormFeed() override;
    Result StartRaster() override;
    Result StartJob() override;

protected:
    unsigned long JobNumber() const;
    // Fixed at construction. It chooses the order of the PJL lines and keeps StartRaster from
    // casting the printer.
    bool m_mono;
};

// Replaces each inherited method that would cast the printer to RWColor unconditionally.
class HeaderRWMono : public HeaderRWColor {
public:
    HeaderRWMono(PrintContext* context, Printer* printer)
        : HeaderRWColor(context, printer, true)
    {
    }
    Result SendJobHeader() override;
    // Goes back to the base behaviour, as mono keeps no absolute row position.
    Result PositionRow(int32_t row) override { return Header::PositionRow(row); }
    Result FormFeed() override { return Header::FormFeed(); }
};

} // namespace trux
