/*
 * Makes derived images by drawing into an ImageRenderer, keeps names for images in one
 * process-wide table, computes scale factors for a screen, and turns decoded GIF frames into an
 * animated image. The drawing functions leave the source image alone and return what the renderer
 * yields. For a GIF, each frame's delay becomes a whole number of hundredths of a second, the
 * frame is repeated that many times, and the sum of the delays sets the length of the animation.
 */
#include "ui/UIImage+GBExtension.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "core/system/UIDevice+MPExtension.h"
#include "core/values/NSString+MPDrawingExtension.h"
#include "platform/graphics/TextLayout.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Screen.h"

namespace UIImage_GBExtension {

namespace image_extension_detail {

std::map<std::string, std::string>& names()
{
    // Built on the first call and returned by reference, so name and setName work on the same
    // table.
    static std::map<std::string, std::string> table;
    return table;
}

} // namespace image_extension_detail

std::shared_ptr<platform::Image> gb_applicationIcon()
{
    auto iconName = NSBundle_GBInfoDictionaryExtension::gb_applicationIconName(*platform::Bundle::mainBundle());
    auto icon = iconName ? platform::Image::named(*iconName) : nullptr;
    if (!icon)
        return nullptr;
    return gb_imageWithRoundedCornersByRadius(*icon, UIDevice_MPExtension::iPadInterface() ? 13.0 : 10.0);
}

// The path is measured from the width alone, while the canvas and the drawing use the full size,
// so on an image taller than wide the part below the square is clipped away.
std::shared_ptr<platform::Image> gb_imageWithRoundedCornersByRadius(const platform::Image& image, double radius)
{
    const auto size = image.size();
    const double w = size.width;
    const double half = w / 2;
    constexpr double pi = std::numbers::pi;
    // Four arcs from the middle of the right edge through the bottom-right,
    // bottom-left, top-left and top-right corners of a w x w square.
    platform::Path path;
    path.moveTo({ w, half });
    // Angles grow from the right edge towards the bottom because y points down. With w 60 and
    // radius 10 this arc is centred on (50, 50) and runs from (60, 50) to (50, 60); the straight
    // sides are the joins between one arc and the next.
    path.arc({ w - radius, w - radius }, radius, 0, pi / 2);
    path.arc({ radius, w - radius }, radius, pi / 2, pi);
    path.arc({ radius, radius }, radius, pi, 3 * pi / 2);
    path.arc({ w - radius, radius }, radius, 3 * pi / 2, 2 * pi);
    path.close();
    platform::ImageRenderer renderer(size, 1.0, false);
    // The clip has to be set before the drawing, since it affects only what is drawn after it.
    renderer.context().clipToPath(path);
    renderer.context().drawImage(&image, { 0, 0, size.width, size.height });
    return renderer.image();
}

std::shared_ptr<platform::Image> gb_imageWithText(const platform::Image& image, const std::string& text,
    const platform::Font& font, platform::Point offset)
{
    using NSString_MPDrawingExtension::crossSystemSizeWithFont;
    const platform::Size size = image.size();
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    platform::Font face = font;
    // The first measurement gets twice the image's size, so text that is too wide shows its excess
    // instead of being wrapped at the image's edge. Once the font shrinks, the image's own size is
    // the limit.
    platform::Size bounds { 2 * size.width, 2 * size.height };
    platform::Size measured = crossSystemSizeWithFont(text, face, bounds);
    // Smaller by a point until the text fits; a text that fits at no size
    // stops at one point rather than shrinking for ever.
    while ((measured.width > offset.x + size.width - 3 || measured.height > offset.y + size.height) && face.pointSize() - 1 >= 1) {
        // With no offset, an image 60 points wide accepts a measured width of up to 57. A 12 point
        // font that measures 70 is tried again at 11, then 10, and so on.
        face = face.withSize(face.pointSize() - 1);
        bounds = size;
        measured = crossSystemSizeWithFont(text, face, bounds);
    }
    // Black glyphs on white in the image's size in points: the mask.
    platform::ImageRenderer renderer(size, 1.0, true);
    renderer.context().setFillColor(platform::Color::whiteColor());
    renderer.context().fillRect({ 0, 0, size.width, size.height });
    platform::TextStyle style;
    style.font = face;
    style.color = platform::Color::black();
    style.alignment = platform::TextAlignment::Left;
    style.numberOfLines = 0;
    // The wrapping width is the one used for the last measurement, so the drawn lines break as the
    // measured ones did and the centring below stays right.
    platform::TextLayout layout(text, style, bounds.width);
    layout.draw(renderer.context(),
        { offset.x + (size.width - measured.width) / 2, offset.y + (size.height - measured.height) / 2 });
    auto mask = renderer.image();
    // Black areas of the mask let the image show and white ones hide it, which is why the
    // background is filled with white first.
    return mask ? image.maskedWith(*mask) : nullptr;
}

std::shared_ptr<platform::Image> gb_imageScaledForSize(const platform::Image& image, platform::Size size)
{
    // Width and height are stretched independently; a caller that wants to keep the proportions
    // must pass a size that has them.
    platform::ImageRenderer renderer(size, 1.0, false);
    renderer.context().drawImage(&image, { 0, 0, size.width, size.height });
    return renderer.image();
}

// The text of the address serves as the key of the name table, so a name belongs to one image
// object and not to its pixels: a copy at another address has no name until it is given one.
std::string pointerString(const platform::Image& image)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(&image));
    return buffer;
}

std::optional<std::string> name(const platform::Image& image)
{
    auto& table = image_extension_detail::names();
    auto found = table.find(pointerString(image));
    return found == table.end() ? std::nullopt : std::optional(found->second);
}

void setName(const platform::Image& image, std::optional<std::string> name)
{
    auto& table = image_extension_detail::names();
    if (name)
        table[pointerString(image)] = std::move(*name);
    else
        table.erase(pointerString(image));
}

double scaleFactorForViewRect(const platform::Image& image, const platform::Rect& rect, double screenScale)
{
    const auto size = image.size();
    const double shortSide = std::min(size.width, size.height);
    const double longSide = std::max(size.width, size.height);
    // Sides are paired by length, so a landscape image is measured as if turned upright. For a 100
    // x 50 image, a 320 x 480 rectangle and screen scale 2, the candidates are 640 / 50 = 12.8 and
    // 960 / 100 = 9.6, and 9.6 is returned.
    return std::min(screenScale * rect.size.width / shortSide, screenScale * rect.size.height / longSide);
}

double scaleFactorForViewRect(const platform::Image& image, const platform::Rect& rect)
{
    return scaleFactorForViewRect(image, rect, platform::Screen::main().scale());
}

double scaleFactorForMainScreen(const platform::Image& image)
{
    return scaleFactorForViewRect(image, platform::Screen::main().bounds());
}

} // namespace UIImage_GBExtension

namespace UIImage_GIF {

unsigned delayCentiseconds(std::optional<double> unclampedDelay, std::optional<double> delay)
{
    std::optional<double> chosen = unclampedDelay;
    if (!chosen || std::fabs(*chosen) < 1.1920928955078125e-7)
        chosen = delay;
    // Written as a negated comparison so that a NaN delay, like zero and negative ones, ends up
    // here and never reaches the cast.
    if (!chosen || !(*chosen > 0))
        return 1;
    // The cast drops the fraction: 0.125 seconds becomes 12.
    return static_cast<unsigned>(*chosen * 100);
}

long durationsSumOfValues(const std::vector<unsigned>& delays)
{
    long sum = 0;
    for (auto d : delays)
        sum += d;
    return sum;
}

std::vector<std::shared_ptr<platform::Image>> framesArrayFromImages(
    const std::vector<std::shared_ptr<platform::Image>>& images, const std::vector<unsigned>& delays)
{
    std::vector<std::shared_ptr<platform::Image>> frames;
    // Stops at the shorter of the two lists, so an image without a delay is left out. Repeated
    // entries share one image through the pointer; no pixels are copied.
    for (std::size_t k = 0; k < images.size() && k < delays.size(); ++k)
        frames.insert(frames.end(), delays[k], images[k]);
    return frames;
}

std::shared_ptr<platform::Image> animatedImageWithDecodedGIF(const platform::Image& decoded)
{
    std::vector<std::shared_ptr<platform::Image>> images = decoded.frames();
    const auto& seconds = decoded.frameDelays();
    // An image that reports no frames is wrapped as a single frame, so the result has something to
    // show.
    if (images.empty())
        images.push_back(platform::Image::fromImage(decoded, decoded.scale(), decoded.imageOrientation()));
    std::vector<unsigned> delays;
    // A frame with no entry in the delay list gets the minimum of one hundredth, which keeps both
    // lists equally long.
    for (std::size_t k = 0; k < images.size(); ++k)
        delays.push_back(delayCentiseconds(k < seconds.size() ? std::optional(seconds[k]) : std::nullopt, std::nullopt));
    const long total = durationsSumOfValues(delays);
    // Delays of 0.1 and 0.05 seconds give 10 and 5 entries, a total of 15 and a duration of 0.15
    // seconds, so each entry stands for 0.01 seconds.
    return platform::Image::animated(framesArrayFromImages(images, delays), static_cast<double>(total) / 100.0);
}

std::shared_ptr<platform::Image> animatedGIFImageWithPath(const std::string& path)
{
    auto decoded = platform::Image::fromFile(path);
    return decoded ? animatedImageWithDecodedGIF(*decoded) : nullptr;
}

} // namespace UIImage_GIF
