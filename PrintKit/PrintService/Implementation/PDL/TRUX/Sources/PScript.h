#pragma once
// PostScript printers: each page as PostScript text with the raster as RGB
// images; one image a row (PScript) or images of up to 16 rows, run-length
// (PScriptRLE) or deflate (PScriptFlate) coded, all ASCII base-85 encoded.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Compressor.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Header.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"

#include <string>
#include <vector>

struct z_stream_s;

namespace trux {

class HeaderPScriptRLE;

// ASCII base-85 as the ASCII85Decode filter reads it.
size_t EncodeASCII85(const uint8_t* in, size_t n, char* out, size_t capacity);
constexpr size_t ASCII85Size(size_t n) { return (n + 3) / 4 * 5; }

class ModePS0 : public Compressor {
public:
    ModePS0(SystemServices* services, uint32_t rowSize, bool widthPrefix);
    int Process(RowRecord* input) override;
    const uint8_t* NextOutputRow(int32_t plane) override;
    uint32_t OutputRowWidth(int32_t plane) override;

    static constexpr size_t kPrefix = 8;

private:
    bool m_widthPrefix;
};

// The run-length coder of the PostScript RunLengthDecode filter, with bytes
// carried from row to row.
class RunLengthEncoder {
public:
    void Reset() { m_carried.clear(); }
    // Appends the coding of row (or, final, of what is carried plus the
    // end-of-data byte) to out.
    void Encode(const uint8_t* row, size_t n, bool final, std::vector<uint8_t>& out);

private:
    std::vector<uint8_t> m_carried;
};

// Collects up to 16 rows into one image and hands it to a final ModePS0.
class ImageCompressor : public Compressor {
public:
    static constexpr int32_t kRows = 16;

    ImageCompressor(SystemServices* services, uint32_t rowSize);
    ~ImageCompressor() override;
    int Process(RowRecord* input) override;
    const uint8_t* NextOutputRow(int32_t plane) override;
    uint32_t OutputRowWidth(int32_t plane) override;
    Processor* GetFinalCompressor() override;
    // Finishes a partly collected image; answers whether it produced output.
    int32_t FinishImage();

    int32_t rasterWidth() const { return m_rasterWidth; }
    int32_t rasterHeight() const { return m_rasterHeight; }
    void clearRasterHeight() { m_rasterHeight = 0; }
    int32_t rowsCollected() const { return m_rows; }

protected:
    virtual void BeginImage() = 0;
    virtual void AddRow(const uint8_t* row, size_t n) = 0;
    // The coded image; false when nothing can be handed on.
    virtual bool EndImage(const uint8_t*& data, size_t& size) = 0;
    bool Finish();

    int32_t m_rasterWidth = 0;
    int32_t m_rasterHeight = 0;
    int32_t m_rows = 0;
    ModePS0* m_final = nullptr;
};

class ModeRLE : public ImageCompressor {
public:
    ModeRLE(SystemServices* services, uint32_t rowSize);

protected:
    void BeginImage() override;
    void AddRow(const uint8_t* row, size_t n) override;
    bool EndImage(const uint8_t*& data, size_t& size) override;

private:
    RunLengthEncoder m_encoder;
    std::vector<uint8_t> m_image;
};

class ModeFlate : public ImageCompressor {
public:
    ModeFlate(SystemServices* services, uint32_t rowSize);
    ~ModeFlate() override;

protected:
    void BeginImage() override;
    void AddRow(const uint8_t* row, size_t n) override;
    bool EndImage(const uint8_t*& data, size_t& size) override;

private:
    z_stream_s* m_stream = nullptr;
    bool m_streamOpen = false;
    // The current image's stream has ended; the next image resets it.
    bool m_imageDone = false;
    std::vector<uint8_t> m_image;
};

class PScript : public Printer {
public:
    PScript(SystemServices* services, int32_t flag, int32_t unused);
    ~PScript() override;

    Result Flush(int32_t) override { return kOK; }
    Header* NewHeader(PrintContext* context) override;
    Compressor* NewCompressor(uint32_t rowSize) override;
    int32_t DeviceStatus(uint8_t statusByte) override;
    int32_t FamilyFlagA() override { return 0; }
    int32_t FamilyFlagB(int32_t) override { return 1; }
    int32_t RotatesLongEdgeBackPages() override { return 1; }
    int32_t PageOrder() override { return 0; }
    int32_t SourceQuery(const PrintMode*) override { return 0; }
    Result ReadPens(int32_t& penType, int32_t) override;
    Result CheckPens() override;
    int32_t TextQuery() override { return 10; }
    Result SendText(const char* font, int32_t size, int32_t x, int32_t y, const char* text, int32_t length, int32_t underline) override;
    Result SendRasterRow(const RowRecord& row, int32_t lastPlane) override;

    int32_t verticalResolution() const { return m_verticalResolution; }

protected:
    int32_t m_verticalResolution = 300;
    std::vector<std::string> m_textQueue;
};

class PScriptRLE : public PScript {
public:
    using PScript::PScript;

    Header* NewHeader(PrintContext* context) override;
    Compressor* NewCompressor(uint32_t rowSize) override;
    void ForgetCompressor(const Compressor* compressor) override;
    Result SendRasterRow(const RowRecord& row, int32_t lastPlane) override;
    Result SendPendingImage() override;
    int32_t FinishCompress() override;
    int32_t GetRasterHeigh() override;
    Result SkipRows(int32_t count) override;
    virtual int32_t GetRasterWidth();
    virtual const char* GetDecoderName() { return "RunLengthDecode"; }

    // Rows to move down before the next image is drawn.
    int32_t& pendingOffset() { return m_pendingOffset; }
    // Moves down and draws the collected partial image, if any.
    Result EmitPartialImage();
    void ForgetHeader(HeaderPScriptRLE* header)
    {
        if (m_header == header)
            m_header = nullptr;
    }

protected:
    Result FlushData(const uint8_t* data, size_t count);
    ImageCompressor& Images();

    // The current job's image compressor and header; the job owns both, and
    // neither is set before the job makes it (a job cancelled while its
    // header is sent ends without a compressor).
    ImageCompressor* m_compressor = nullptr;
    HeaderPScriptRLE* m_header = nullptr;
    int32_t m_pendingOffset = 0;
};

class PScriptFlate : public PScriptRLE {
public:
    using PScriptRLE::PScriptRLE;
    Compressor* NewCompressor(uint32_t rowSize) override;
    const char* GetDecoderName() override { return "FlateDecode"; }
};

class HeaderPScript : public Header {
public:
    HeaderPScript(PrintContext* context, Printer* printer);
    Result SendJobHeader() override { return StartJob(); }
    Result StartJob() override;
    Result FormFeed() override;
    Result PositionRow(int32_t row) override;
    Result EndJob() override;

protected:
    Result SendPageTransform();
    // The header's texts are printf formats: "%%" is sent as one "%".
    Result Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int32_t m_pagePending = 0;
};

class HeaderPScriptRLE : public HeaderPScript {
public:
    using HeaderPScript::HeaderPScript;
    ~HeaderPScriptRLE() override;
    // Ends the previous page (its last image and showpage) when a form feed
    // left it pending.
    Result OpenPendingPage();
    Result PositionRow(int32_t row) override;
    Result EndJob() override;
};

} // namespace trux
