/*
 * Drives the engine through its public calls and checks return codes, result geometry, copied
 * pixels and the exact log text. A job runs in a fixed order: Init takes the photo, or PreScan
 * delivers it in bands, then GetEnhancedRectInfo sizes the output and GetEnhancedRect fills it,
 * until Reset drops the photo. Settings are read from a scoped map, so each test puts them in
 * place before it constructs an engine. The log doubles as a probe: timer lines reveal which
 * algorithms an Init created.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNApi.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImpl.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/tests/EngineHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace trux {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::Options;
using test::Photo;
using test::ScopedSettings;

// Runs work on an engine that lives only inside this call and returns everything it logged from
// construction to destruction. With the default work it shows what an idle engine writes.
std::string lifeLog(const std::map<std::string, std::string>& settings,
                    const std::function<void(CBNImpl&)>& work = [](CBNImpl&) {})
{
    ScopedSettings scoped(settings);
    std::ostringstream log;
    {
        // The inner block destroys the engine before the log is read, because the timer report is
        // written at deletion. The settings outlive the engine, so they hold for its whole life.
        CBNImpl engine(&log);
        work(engine);
    }
    return log.str();
}

TEST(BNEngineLog, DefaultSettingsWriteNothing)
{
    // An empty settings map must behave like Logging 000: no header, no timers and no closing dash
    // line, even though an Init has run.
    const std::string log = lifeLog({}, [](CBNImpl& engine) {
        Photo photo = test::MakeFlat(64, 64, 100, 100, 100);
        TBNBitMapInfo info = photo.info();
        TBNInitData options = Options(1, 1);
        EXPECT_EQ(engine.Init(photo.pixels.data(), &info, &options), kBNSuccess);
        EXPECT_FALSE(engine.processLogOn());
        EXPECT_FALSE(engine.timersOn());
        EXPECT_EQ(engine.algorithmFlags(), "3211");
        EXPECT_EQ(engine.debugFlags(), "000");
    });
    EXPECT_EQ(log, "");
    EXPECT_EQ(lifeLog({{"Logging", "000"}}), "");
}

TEST(BNEngineLog, ProcessLogOnlyWritesHeaderAndDashLine)
{
    // The middle Logging digit turns on the process log and the last one the timers. An idle
    // engine is used so that the whole text can be compared exactly.
    const std::string log = lifeLog({{"Logging", "010"}});
    EXPECT_EQ(log, "Brenta Process Log (Version: A.06.04.012)\n"
                   "Debug Flags: 010\n"
                   "Algorithm Flags:3211\n"
                   "Unrecognized char in resource: Empty Down Sample class chosen\n" +
                       std::string(53, '-') + "\n");
    // Only the third algorithm digit differs from the default 3211. A 0 picks the empty down
    // sample class directly, while a 1 is reported as unrecognized and ends up at the same class.
    EXPECT_THAT(lifeLog({{"Logging", "010"}, {"SelectAlgorithm", "3201"}}),
                HasSubstr("Algorithm Flags:3201\nEmpty Down Sample class chosen\n"));
}

TEST(BNEngineLog, TimersOnlyReportAtDeletion)
{
    // Init alone is enough to register the timers, so the report lists GetEnhancedRect even though
    // it was never called here.
    const std::string log = lifeLog({{"Logging", "001"}}, [](CBNImpl& engine) {
        Photo photo = test::MakeFlat(40, 40, 100, 100, 100);
        TBNBitMapInfo info = photo.info();
        TBNInitData options = Options(1, 1);
        engine.Init(photo.pixels.data(), &info, &options);
    });
    EXPECT_THAT(log, Not(HasSubstr("Brenta")));
    // Durations vary from run to run, so digits are matched by pattern while the names and their
    // order are fixed.
    EXPECT_THAT(log, ::testing::MatchesRegex("Timer PreProcessTimer: [0-9]+ microseconds.\n"
                                             "Timer DSPreProcessTimer: [0-9]+ microseconds.\n"
                                             "Timer GetEnhancedRect: [0-9]+ microseconds.\n"
                                             "Timer Denoise Timer: [0-9]+ microseconds.\n"
                                             "Timer -Denoise Prep Timer: [0-9]+ microseconds.\n"
                                             "Timer ResSynthFastTimer: [0-9]+ microseconds.\n"
                                             "-----------------------------------------------------\n"));
}

TEST(BNEngineLog, TimerTableNeverOverflows)
{
    // Every Init creates the denoise and resolution synthesis algorithms again, each with a timer
    // of its own. Ten rounds plus the engine's own timers would pass 20 entries, so the report
    // must stop at 20 while each Init still succeeds.
    const std::string log = lifeLog({{"Logging", "001"}}, [](CBNImpl& engine) {
        Photo photo = test::MakeFlat(40, 40, 100, 100, 100);
        TBNBitMapInfo info = photo.info();
        TBNInitData options = Options(1, 1);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(engine.Init(photo.pixels.data(), &info, &options), kBNSuccess);
    });
    size_t lines = 0;
    // Names such as PreProcessTimer are followed by a colon, not a space, so this search matches
    // once per report line.
    for (size_t at = log.find("Timer "); at != std::string::npos; at = log.find("Timer ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 20u);
}

TEST(BNEngineLog, InitWritesDescriptionAndOptions)
{
    const std::string log = lifeLog({{"Logging", "010"}}, [](CBNImpl& engine) {
        Photo photo = test::MakeFlat(640, 480, 1, 2, 3);
        TBNBitMapInfo info = photo.info();
        // Denoise and resolution synthesis are both switched off with -99, which leaves the list
        // with nothing to run.
        TBNInitData options = Options(-99, -99);
        engine.Init(photo.pixels.data(), &info, &options);
    });
    // Only the two -99 values are chosen by this test. The other lines pin what an untouched
    // option set looks like in the log, including the structure size of 48 that Init insists on.
    EXPECT_THAT(log, HasSubstr("Init: Complete BitmapInfo [W x H x D] = { 640x480xRGB24 }\n"
                               "Init: Options = { \n"
                               "    StructSize:  48, \n"
                               "    Source Res:  0, \n"
                               "    Render Res:  600, \n"
                               "    Print Quality:-1, \n"
                               "    ACE:  99, \n"
                               "    LACE:  99, \n"
                               "    DENOISE:   -99, \n"
                               "    FRE:Smoothing:  99, \n"
                               "    FRE:Sharpening:  99, \n"
                               "    ResSynth:  -99\n"
                               "    Compress?:  False\n"
                               "    CompleteImage?:  True\n"
                               "    TreatAsGrayscale?:  False\n"
                               "    RunRedEye?:  False\n"
                               "}\n"));
    EXPECT_THAT(log, HasSubstr("Pruning Algorithms that aren't needed...\nDownSampling will not be run.\n\nend Init\n"));
}

TEST(BNEngineInit, RefusesBadArgumentsAndDescriptions)
{
    Photo photo = test::MakeFlat(8, 8, 1, 2, 3);
    TBNBitMapInfo info = photo.info();
    TBNInitData options;
    std::string log = lifeLog({{"Logging", "010"}}, [&](CBNImpl& engine) {
        // The sizes on either side of the real 48 must both fail, so the check is for equality and
        // not for a minimum. Each try alters a copy, which keeps options valid for the calls
        // below.
        for (uint32_t size : {47u, 49u}) {
            TBNInitData bad = options;
            bad.structSize = size;
            EXPECT_EQ(engine.Init(photo.pixels.data(), &info, &bad), kBNBadArgument);
        }
        EXPECT_EQ(engine.Init(nullptr, &info, &options), kBNBadArgument);
        EXPECT_EQ(engine.Init(photo.pixels.data(), nullptr, &options), kBNBadArgument);
        EXPECT_EQ(engine.Init(photo.pixels.data(), &info, nullptr), kBNBadArgument);
    });
    // These refusals happen before Init writes its first line, unlike the format refusals further
    // down.
    EXPECT_THAT(log, Not(HasSubstr("Init:")));

    struct Case {
        int32_t bits, format;
        int32_t expected;
    };
    // RGB and BGR go with 24 bits, BGRA with 32. A known format at the wrong depth fails, as do an
    // unsupported depth of 16 and the unknown format 7.
    for (const Case& c : {Case {24, kBNFormatARGB, kBNBadArgument}, Case {32, kBNFormatRGB, kBNBadArgument},
                          Case {24, kBNFormatBGR, kBNSuccess}, Case {32, kBNFormatBGRA, kBNSuccess},
                          Case {16, kBNFormatRGB, kBNBadArgument}, Case {24, 7, kBNBadArgument}}) {
        TBNBitMapInfo d = info;
        d.bitsPerPixel = c.bits;
        d.colorFormat = c.format;
        // A row size of 0 is not an error in itself, since the BGR and BGRA cases succeed with it.
        d.bytesPerRow = 0;
        // Storage for four bytes per pixel keeps the 32-bit descriptions inside the buffer, which
        // the 24-bit photo above could not do.
        Photo big(8, 8, 32);
        log = lifeLog({{"Logging", "010"}}, [&](CBNImpl& engine) {
            EXPECT_EQ(engine.Init(big.pixels.data(), &d, &options), c.expected) << c.bits << " " << c.format;
        });
        EXPECT_THAT(log, HasSubstr("Init: Options"));  // logged before the format is judged
    }
    log = lifeLog({{"Logging", "010"}}, [&](CBNImpl& engine) {
        TBNBitMapInfo d = info;
        d.colorFormat = 9;
        engine.Init(photo.pixels.data(), &d, &options);
    });
    // An unknown format is logged by a placeholder name followed by the depth, so 24 here is the
    // bits per pixel.
    EXPECT_THAT(log, HasSubstr("8x8xInvalidColorFormat24"));
}

TEST(BNEngineInit, NullEngineEntryFunctions)
{
    BNRect rect {0, 0, 1, 1};
    TBNBitMapInfo info;
    TBNInitData options;
    int32_t extra = 0;
    uint8_t byte = 0;
    // The remaining pointers are all valid, so the null engine is what causes each refusal.
    // BNDelete returns nothing and passes simply by surviving the null.
    EXPECT_EQ(BNInit(nullptr, &byte, &info, &options), kBNBadArgument);
    EXPECT_EQ(BNReset(nullptr), kBNBadArgument);
    EXPECT_EQ(BNGetEnhancedRectInfo(nullptr, &rect, &info, &extra, &info), kBNBadArgument);
    EXPECT_EQ(BNGetEnhancedRect(nullptr, &rect, &info, &byte, &info), kBNBadArgument);
    BNDelete(nullptr);
}

TEST(BNEngineInit, EntryFunctionsDriveAWholeJob)
{
    Photo photo = test::MakeScene(50, 40);
    TBNBitMapInfo info = photo.info();
    TBNInitData options = Options(-99, 99);
    CBNApi* engine = BNCreate();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(BNInit(engine, photo.pixels.data(), &info, &options), kBNSuccess);
    BNRect rect {0, 0, 50, 40};
    int32_t extra = 0;
    TBNBitMapInfo result, written;
    // The engine's own description gives the buffer size, so this call has to come before the
    // output is allocated.
    ASSERT_EQ(BNGetEnhancedRectInfo(engine, &rect, &info, &extra, &result), kBNSuccess);
    std::vector<uint8_t> out(result.imageSize);
    EXPECT_EQ(BNGetEnhancedRect(engine, &rect, &result, out.data(), &written), kBNSuccess);
    // Resolution synthesis doubles each side, so 50 pixels become 100.
    EXPECT_EQ(written.width, 100);
    EXPECT_EQ(BNReset(engine), kBNSuccess);
    // The buffer and description are still good after Reset; the call fails because the engine no
    // longer holds a photo.
    EXPECT_EQ(BNGetEnhancedRect(engine, &rect, &result, out.data(), &written), kBNBadArgument);  // no image
    BNDelete(engine);
}

// Which algorithms the options ask for, seen through the timers each one
// registers when it is made.
TEST(BNEngineInit, AlgorithmListFollowsOptions)
{
    struct Case {
        int32_t denoise, resSynth, quality;
        bool denoiseMade, resSynthMade;
    };
    // With denoise at 99 the print quality decides: 0, 3 and 4 create it, while -1, 1, 2 and 5 do
    // not. Quality 7 is stored as 0 and so behaves like 0. Denoise at 1 or 2 is created even at
    // qualities -1 and 2, where 99 is not. For resolution synthesis 0, 5 and 99 create it and -99
    // leaves it out.
    for (const Case& c : {Case {99, -99, -1, false, false}, Case {99, -99, 1, false, false},
                          Case {99, -99, 2, false, false}, Case {99, -99, 5, false, false},
                          Case {99, -99, 0, true, false}, Case {99, -99, 3, true, false},
                          Case {99, -99, 4, true, false}, Case {99, -99, 7, true, false},
                          Case {1, -99, -1, true, false}, Case {-99, 99, -1, false, true},
                          Case {-99, 0, 2, false, true}, Case {2, 5, 2, true, true}}) {
        const std::string log = lifeLog({{"Logging", "001"}}, [&](CBNImpl& engine) {
            Photo photo = test::MakeFlat(10, 10, 1, 2, 3);
            TBNBitMapInfo info = photo.info();
            TBNInitData options = Options(c.denoise, c.resSynth);
            options.printQuality = c.quality;
            EXPECT_EQ(engine.Init(photo.pixels.data(), &info, &options), kBNSuccess);
            if (c.quality > 5) {
                EXPECT_EQ(engine.record().options.printQuality, 0);
            }
        });
        // The search text does not match the separate "-Denoise Prep Timer" line, so it stands for
        // the main denoise timer alone.
        EXPECT_EQ(log.find("Denoise Timer") != std::string::npos, c.denoiseMade) << c.denoise << " " << c.quality;
        EXPECT_EQ(log.find("ResSynthFastTimer") != std::string::npos, c.resSynthMade) << c.resSynth;
    }
}

TEST(BNEngineRects, EmptyListPassesBandsThrough)
{
    Photo photo = test::MakeScene(30, 20);
    TBNBitMapInfo info = photo.info();
    std::ostringstream log;
    ScopedSettings settings(std::map<std::string, std::string> {{"Logging", "010"}});
    CBNImpl engine(&log);
    TBNInitData options = Options(-99, -99);
    ASSERT_EQ(engine.Init(photo.pixels.data(), &info, &options), kBNSuccess);
    BNRect rect {3, 2, 13, 7};
    // Starting from -5 proves that the call itself writes the zero.
    int32_t extra = -5;
    TBNBitMapInfo result;
    // The description is filled in even when there is nothing to do. The rectangle is 13 - 3 = 10
    // wide and 7 - 2 = 5 high; its 30-byte rows are padded to 32, which gives 160 bytes.
    EXPECT_EQ(engine.GetEnhancedRectInfo(&rect, &info, &extra, &result), kBNNothingToDo);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(result.width, 10);
    EXPECT_EQ(result.height, 5);
    EXPECT_EQ(result.bytesPerRow, 32u);
    EXPECT_EQ(result.imageSize, 160u);

    // Asking for red eye turns the answer from nothing to do into success, although the pixels are
    // still only copied.
    options.runRedEye = 1;
    ASSERT_EQ(engine.Init(photo.pixels.data(), &info, &options), kBNSuccess);
    ASSERT_EQ(engine.GetEnhancedRectInfo(&rect, &info, &extra, &result), kBNSuccess);
    EXPECT_EQ(result.width, 10);
    std::vector<uint8_t> out(result.imageSize);
    TBNBitMapInfo written;
    ASSERT_EQ(engine.GetEnhancedRect(&rect, &result, out.data(), &written), kBNSuccess);
    // Only the 30 pixel bytes of each 32-byte row are compared, since the two padding bytes carry
    // no image data.
    for (int32_t y = 0; y < 5; ++y)
        EXPECT_TRUE(std::equal(out.begin() + y * 32, out.begin() + y * 32 + 30, photo.at(3, 2 + y)));
    EXPECT_THAT(log.str(), HasSubstr("GetEnhancedRect: RectofInterest { 3, 2, 13, 7} BitmapDesired [W x H x D] = 10x5x24\n"
                                     "GetEnhancedRect: Passthrough.\n"));
}

TEST(BNEngineRects, ResolutionSynthesisGeometry)
{
    Photo photo = test::MakeScene(150, 80);
    TBNBitMapInfo info = photo.info();
    std::ostringstream log;
    CBNImpl engine(&log);
    TBNInitData options = Options(-99, 99);
    ASSERT_EQ(engine.Init(photo.pixels.data(), &info, &options), kBNSuccess);
    BNRect rect {10, 20, 110, 70};
    int32_t extra = 0;
    TBNBitMapInfo result;
    ASSERT_EQ(engine.GetEnhancedRectInfo(&rect, &info, &extra, &result), kBNSuccess);
    // The 100 by 50 rectangle doubles to 200 by 100 pixels, and its 600-byte rows need no padding.
    EXPECT_EQ(result.width, 200);
    EXPECT_EQ(result.height, 100);
    EXPECT_EQ(result.bytesPerRow, 600u);
    EXPECT_EQ(result.imageSize, 60000u);
    // Here e is 15453. The division truncates before the doubling: 61812 / 24 gives 2575, so the
    // total is 15453 + 5150 = 20603. Doubling first would give one more.
    const int32_t e = 3 * 51 * 101;
    EXPECT_EQ(extra, e + 2 * (4 * e / 24));
}

TEST(BNEngineRects, RefusesEmptyNegativeAndOutsideRectangles)
{
    Photo photo = test::MakeScene(40, 40);
    TBNBitMapInfo info = photo.info();
    std::ostringstream log;
    ScopedSettings settings(std::map<std::string, std::string> {{"Logging", "010"}});
    CBNImpl engine(&log);
    TBNInitData options = Options(-99, 99);
    ASSERT_EQ(engine.Init(photo.pixels.data(), &info, &options), kBNSuccess);
    TBNBitMapInfo result = info;
    // This description offers 120,000 bytes, far more than any rectangle below needs, so a refusal
    // cannot be blamed on lack of room.
    result.width = 200;
    result.height = 200;
    result.imageSize = 200 * 600;
    std::vector<uint8_t> out(result.imageSize);
    TBNBitMapInfo written;

    BNRect zeroWidth {5, 5, 5, 10};
    int32_t extra = 0;
    TBNBitMapInfo described;
    EXPECT_EQ(engine.GetEnhancedRectInfo(&zeroWidth, &info, &extra, &described), kBNBadArgument);
    // Bottom 2 lies above top 10, so the height is negative even though the width is fine.
    BNRect inverted {5, 10, 9, 2};
    EXPECT_EQ(engine.GetEnhancedRectInfo(&inverted, &info, &extra, &described), kBNBadArgument);
    // Emptying the log before a call ties the message that follows to that call alone.
    log.str("");
    EXPECT_EQ(engine.GetEnhancedRect(&zeroWidth, &result, out.data(), &written), kBNBadArgument);
    EXPECT_THAT(log.str(), HasSubstr("BN - non positive width clip region"));
    // The height here is 4 - 5 = -1, not zero; one message covers both cases.
    BNRect zeroHeight {5, 5, 10, 4};
    log.str("");
    EXPECT_EQ(engine.GetEnhancedRect(&zeroHeight, &result, out.data(), &written), kBNBadArgument);
    EXPECT_THAT(log.str(), HasSubstr("BN - non positive height clip region"));
    // The size is positive, so this rectangle passes the clip region checks and is refused for its
    // left edge at -1, without their message.
    BNRect negative {-1, 0, 10, 10};
    log.str("");
    EXPECT_EQ(engine.GetEnhancedRect(&negative, &result, out.data(), &written), kBNBadArgument);
    EXPECT_THAT(log.str(), Not(HasSubstr("clip region")));
    // Past the photo's edge, the algorithms would read outside it.
    BNRect outside {30, 30, 50, 41};
    EXPECT_EQ(engine.GetEnhancedRect(&outside, &result, out.data(), &written), kBNBadArgument);
    // A result description too small for the rectangle is refused.
    BNRect fine {0, 0, 40, 40};
    // Doubled to 80 by 80 pixels at three bytes each, this rectangle needs 19,200 bytes, so 100
    // cannot hold it.
    TBNBitMapInfo small = result;
    small.imageSize = 100;
    EXPECT_EQ(engine.GetEnhancedRect(&fine, &small, out.data(), &written), kBNBadArgument);
    // The same rectangle succeeds with the roomy description, which also shows that the earlier
    // refusals left the engine usable.
    EXPECT_EQ(engine.GetEnhancedRect(&fine, &result, out.data(), &written), kBNSuccess);
    EXPECT_EQ(engine.GetEnhancedRect(&fine, &result, nullptr, &written), kBNBadArgument);
}

TEST(BNEngineRects, ResetForgetsThePhotoButKeepsSettings)
{
    Photo photo = test::MakeScene(40, 40);
    TBNBitMapInfo info = photo.info();
    ScopedSettings settings(std::map<std::string, std::string> {{"Logging", "010"}});
    std::ostringstream log;
    CBNImpl engine(&log);
    TBNInitData options = Options(-99, 99);
    ASSERT_EQ(engine.Init(photo.pixels.data(), &info, &options), kBNSuccess);
    ASSERT_NE(engine.record().stats, nullptr);
    EXPECT_EQ(engine.Reset(), kBNSuccess);
    EXPECT_EQ(engine.algorithmCount(), 0u);
    // Reset leaves a statistics object in place, so reading it stays valid, and a width of -1
    // marks it as holding no photo.
    EXPECT_EQ(engine.record().stats->width(), -1);
    EXPECT_TRUE(engine.processLogOn());
}

TEST(BNEngineBandMode, PreScanAssemblesTheImage)
{
    Photo photo = test::MakeScene(20, 10);
    TBNBitMapInfo info = photo.info();
    std::ostringstream log;
    CBNImpl engine(&log);
    TBNInitData options = Options(-99, -99);
    // With both algorithms off, red eye is what makes GetEnhancedRectInfo report success instead
    // of nothing to do.
    options.runRedEye = 1;
    // This Init receives only the description of the full image; the pixels arrive through
    // PreScan.
    ASSERT_EQ(engine.Init(&info, &options), kBNSuccess);
    // Steps of 4 over 10 rows give bands of 4, 4 and 2, so the short last band is covered too.
    // Each rectangle places its band within the full image.
    for (int32_t top = 0; top < 10; top += 4) {
        Photo band(20, std::min(4, 10 - top));
        for (int32_t y = 0; y < band.height; ++y)
            std::copy(photo.at(0, top + y), photo.at(0, top + y) + 60, band.at(0, y));
        TBNBitMapInfo bandInfo = band.info();
        BNRect where {0, top, 20, top + band.height};
        EXPECT_EQ(engine.PreScan(band.pixels.data(), &bandInfo, &where), kBNSuccess);
    }
    BNRect rect {0, 0, 20, 10};
    int32_t extra = 0;
    TBNBitMapInfo result, written;
    ASSERT_EQ(engine.GetEnhancedRectInfo(&rect, &info, &extra, &result), kBNSuccess);
    Photo out(20, 10);
    ASSERT_EQ(engine.GetEnhancedRect(&rect, &result, out.pixels.data(), &written), kBNSuccess);
    // A row of 20 pixels takes 60 bytes, already a multiple of four, so whole buffers can be
    // compared without padding getting in the way.
    EXPECT_EQ(out.pixels, photo.pixels);
    // Once output has been produced, band input is closed, even for a valid rectangle and photo.
    EXPECT_EQ(engine.PreScan(photo.pixels.data(), &info, &rect), kBNBadArgument);  // pruned
}

}  // namespace
}  // namespace trux
