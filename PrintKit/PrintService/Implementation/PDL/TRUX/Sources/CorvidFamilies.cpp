/*
 * Sets up the CorvidWalnut printers and the job header they send. The CorvidWalnut constructor
 * checks the pens and then builds a list of eight print modes, which callers reach by position.
 * CorvidTeak and CorvidSpruce run that constructor first and then exchange two entries, so a
 * change to the list affects all three classes.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/CorvidFamilies.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMaps.h"

#include <utility>

namespace trux {

namespace {

using M = OldModeRow;

PrintMode* WalnutGray(int32_t quality, int32_t pclQuality)
{
    return MakeOldMode({ .map = ColorMaps::CommonBlackGray(), .inkCount = 1, .quality = quality, .pclQuality = pclQuality,
        .colorMode = colorBlackOnly, .secondPen = 4 });
}

PrintMode* WalnutColour(const ColorMap* map, int32_t inkCount, int32_t quality, int32_t pclQuality)
{
    // Only the three-ink modes name penColor as first pen; four-ink modes pass -1.
    return MakeOldMode({ .map = map, .inkCount = inkCount, .quality = quality, .pclQuality = pclQuality, .firstPen = inkCount == 3 ? penColor : -1 });
}

} // namespace

CorvidWalnut::CorvidWalnut(SystemServices* services, int32_t flag)
    : OlderInkjet(services, flag, penBoth, PenParse::twoPen)
{
    // When the check fails, the constructor ends with no mode list set, which is why the derived
    // constructors test m_result before they swap modes.
    if (!InitialPenCheck(flag, penBoth))
        return;
    m_compositeGrayMap = ColorMaps::ThreeInk();
    PrintMode* photo = MakeOldMode({ .map = ColorMaps::SixInkPhotoFirst(), .map2 = ColorMaps::SixInkPhotoSecond(), .inkCount = 6,
        .quality = qualityBest, .pclMedia = 2, .media = mediaPremium, .firstPen = 4, .sixInkPhoto = true });
    PrintMode* bestGray = MakeOldMode({ .base = M::gray, .map = ColorMaps::CommonBlackGray(), .quality = qualityBest, .pclQuality = 1, .resX = 600, .resY = 600 });
    // The position in this list is the mode's index, and the final 8 must match the number of
    // entries. SwapModes12 relies on the four-ink and three-ink normal modes being at 1 and 2.
    SetModeList({ WalnutGray(qualityNormal, 0),                                  // GrayModeWalnut
                    WalnutColour(ColorMaps::FourInk(), 4, qualityNormal, 0),     // PrintMode
                    WalnutColour(ColorMaps::ThreeInk(), 3, qualityNormal, 0),    // ModeWalnutColor
                    photo,                                                       // ModeWalnutPhoto
                    WalnutGray(qualityDraft, -1),                                // ModeWalnutDraftGrayK
                    WalnutColour(ColorMaps::FourInk(), 4, qualityDraft, -1),     // ModeWalnutDraftColorKCMY
                    WalnutColour(ColorMaps::ThreeInk(), 3, qualityDraft, -1),    // ModeWalnutDraftColorCMY
                    bestGray },                                                  // ModeWalnutBestGrayK
        8);
}

void CorvidWalnut::SwapModes12()
{
    std::swap(m_modes[1], m_modes[2]);
}

Header* CorvidWalnut::NewHeader(PrintContext* context)
{
    return new HeaderWalnut(context, this);
}

int32_t CorvidWalnut::PaperMargins(int32_t paper, float margins[4])
{
    // Paper 1 gets 0.135 for the first two margins, any other paper 0.25; the last two do not
    // depend on the paper.
    margins[0] = margins[1] = paper == 1 ? 0.135f : 0.25f;
    margins[2] = 0.125f;
    margins[3] = 0.67f;
    return 1;
}

CorvidTeak::CorvidTeak(SystemServices* services, int32_t flag)
    : CorvidWalnut(services, flag)
{
    if (m_result != kOK)
        return;
    // The pen type is fixed here rather than taken from the printer, in line with ReadPens, which
    // reports penColor too.
    m_penType = penColor;
    SwapModes12();
}

Header* CorvidTeak::NewHeader(PrintContext* context)
{
    return new HeaderTeak(context, this);
}

CorvidSpruce::CorvidSpruce(SystemServices* services, int32_t flag)
    : CorvidWalnut(services, flag)
{
    if (m_result == kOK)
        SwapModes12();
}

Result HeaderWalnut::SendJobHeader()
{
    StartJob();
    // Three-ink modes skip the configuration block. From here each step runs only if the one
    // before it succeeded, and the first error is returned without starting the raster.
    Result r = m_inkCount != 3 ? Send(ConfigurationBlock()) : kOK;
    if (r == kOK)
        r = ConfigureRaster();
    if (r == kOK)
        r = SendResolutionUnitWhen600();
    return r == kOK ? StartRaster() : r;
}

} // namespace trux
