/*
 * Opens ICC profiles through LittleCMS, builds checked colour spaces from them and joins two
 * spaces into a row converter. An ICC-based space stores its profile as bytes, and profileOf opens
 * them again for each transform, so spaces share no LittleCMS handle. Handles sit in owning
 * pointers, which release them on every early return. ColorTransform::create settles the handle
 * and the layouts, and convertRow works from those alone.
 */
#include "platform/graphics/ColorSpace.h"

#include <lcms2.h>

#include <algorithm>
#include <limits>

#include "platform/foundation/FileManager.h"

namespace platform {

namespace {

// LittleCMS handles are plain void pointers, so the deleter carries the matching close call.
// unique_ptr skips it for null, which lets a failed open be wrapped directly.
struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

Profile openProfile(const Data& data)
{
    // LittleCMS takes a 32-bit size; a larger buffer is refused here because the cast below would
    // cut its length short.
    if (data.empty() || data.size() > std::numeric_limits<cmsUInt32Number>::max())
        return nullptr;
    return Profile(cmsOpenProfileFromMem(data.data(), static_cast<cmsUInt32Number>(data.size())));
}

// The profile a space is converted through; device RGB counts as sRGB.
Profile profileOf(const ColorSpace& space)
{
    switch (space.model()) {
    case ColorSpaceModel::DeviceRGB:
        return Profile(cmsCreate_sRGBProfile());
    case ColorSpaceModel::DeviceGray:
        return nullptr;
    case ColorSpaceModel::ICCBased:
        return openProfile(space.iccData());
    }
    return nullptr;
}

std::string descriptionOf(cmsHPROFILE profile)
{
    char text[256] = {};
    cmsUInt32Number length = cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    // The returned length counts the terminating zero, so 1 means an empty description.
    return length > 1 ? std::string(text) : std::string();
}

// A profile that opens may still lack the tags a conversion needs (a
// truncated file keeps its header): one that cannot convert to sRGB is of
// no use as a colour space.
bool converts(cmsHPROFILE profile)
{
    Profile srgb(cmsCreate_sRGBProfile());
    // Asks for one byte per sample in the profile's own channel layout, so the trial also works
    // for profiles that are not RGB.
    cmsUInt32Number format = cmsFormatterForColorspaceOfProfile(profile, 1, FALSE);
    if (!srgb || format == 0)
        return false;
    // Only the success of the creation matters; the temporary transform is deleted at the end of
    // this statement.
    return Transform(cmsCreateTransform(profile, format, srgb.get(), TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0)) != nullptr;
}

cmsUInt32Number formatOf(PixelLayout layout)
{
    return layout == PixelLayout::XRGB ? TYPE_ARGB_8 : TYPE_RGB_8;
}

std::size_t bytesPerPixel(PixelLayout layout)
{
    return layout == PixelLayout::XRGB ? 4 : 3;
}

} // namespace

ColorSpace::ColorSpace(ColorSpaceModel model, int components, std::string name, Data profile,
    std::shared_ptr<const ColorSpace> alternate)
    : m_model(model)
    , m_components(components)
    , m_name(std::move(name))
    , m_profile(std::move(profile))
    , m_alternate(std::move(alternate))
{
}

std::shared_ptr<const ColorSpace> ColorSpace::deviceRGB()
{
    // Made once, on first use, and shared by all callers, so two device RGB pointers compare
    // equal.
    static const auto space = std::make_shared<const ColorSpace>(ColorSpaceModel::DeviceRGB, 3, "DeviceRGB", Data {}, nullptr);
    return space;
}

std::shared_ptr<const ColorSpace> ColorSpace::deviceGray()
{
    static const auto space = std::make_shared<const ColorSpace>(ColorSpaceModel::DeviceGray, 1, "DeviceGray", Data {}, nullptr);
    return space;
}

std::shared_ptr<const ColorSpace> ColorSpace::iccBased(const Data& data, int components,
    std::shared_ptr<const ColorSpace> alternate)
{
    if (components < 1 || (alternate && alternate->numberOfComponents() != components))
        return nullptr;
    Profile profile = openProfile(data);
    // The order matters: the null test guards the channel count, and the trial conversion, the
    // costliest check, runs last. A three-channel profile passed with components 4 stops at the
    // count.
    if (!profile || cmsChannelsOfColorSpace(cmsGetColorSpace(profile.get())) != components || !converts(profile.get()))
        return nullptr;
    std::string name = descriptionOf(profile.get());
    return std::make_shared<const ColorSpace>(ColorSpaceModel::ICCBased, components, name.empty() ? "ICCBased" : name, data,
        std::move(alternate));
}

std::shared_ptr<const ColorSpace> ColorSpace::iccBasedFromFile(const std::string& path, int components,
    std::shared_ptr<const ColorSpace> alternate)
{
    auto data = FileManager::contentsOfFile(path);
    return data ? iccBased(*data, components, std::move(alternate)) : nullptr;
}

Data ColorSpace::iccProfile() const
{
    if (m_model == ColorSpaceModel::ICCBased)
        return m_profile;
    // Only device gray gets past both tests, and it has no profile to give.
    if (m_model != ColorSpaceModel::DeviceRGB)
        return {};
    Profile srgb(cmsCreate_sRGBProfile());
    cmsUInt32Number size = 0;
    // The first call has no buffer and only reports the size needed; the second one fills the
    // buffer.
    if (!srgb || !cmsSaveProfileToMem(srgb.get(), nullptr, &size) || size == 0)
        return {};
    Data bytes(size);
    if (!cmsSaveProfileToMem(srgb.get(), bytes.data(), &size))
        return {};
    bytes.resize(size);
    return bytes;
}

// The layouts are kept beside the handle because convertRow needs them to step through the rows
// and to decide whether to fill X.
struct ColorTransform::Impl {
    Transform transform;
    PixelLayout sourceLayout;
    PixelLayout destinationLayout;
};

std::unique_ptr<ColorTransform> ColorTransform::create(const ColorSpace& source, PixelLayout sourceLayout,
    const ColorSpace& destination, PixelLayout destinationLayout)
{
    if (source.numberOfComponents() != 3 || destination.numberOfComponents() != 3)
        return nullptr;
    // The profiles are needed only while the transform is created, so they may close when this
    // function returns.
    Profile in = profileOf(source);
    Profile out = profileOf(destination);
    if (!in || !out)
        return nullptr;
    // LittleCMS leaves extra channels alone unless told to copy them, and copying needs one on
    // both sides. RGB to XRGB therefore goes without the flag, and convertRow fills X itself.
    bool copyX = sourceLayout == PixelLayout::XRGB && destinationLayout == PixelLayout::XRGB;
    Transform transform(cmsCreateTransform(in.get(), formatOf(sourceLayout), out.get(), formatOf(destinationLayout),
        INTENT_RELATIVE_COLORIMETRIC, copyX ? cmsFLAGS_COPY_ALPHA : 0));
    if (!transform)
        return nullptr;
    return std::make_unique<ColorTransform>(std::make_unique<Impl>(Impl { std::move(transform), sourceLayout, destinationLayout }));
}

ColorTransform::ColorTransform(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

ColorTransform::~ColorTransform() = default;

void ColorTransform::convertRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) const
{
    // LittleCMS counts pixels in 32 bits, so a longer row goes through in several calls. Offsets
    // are in pixels times each side's own step: pixel 10 starts at byte 30 in RGB and byte 40 in
    // XRGB.
    constexpr std::size_t kChunk = std::numeric_limits<cmsUInt32Number>::max();
    const std::size_t inStep = bytesPerPixel(m_impl->sourceLayout);
    const std::size_t outStep = bytesPerPixel(m_impl->destinationLayout);
    for (std::size_t done = 0; done < pixels;) {
        std::size_t count = std::min(pixels - done, kChunk);
        cmsDoTransform(m_impl->transform.get(), source + done * inStep, destination + done * outStep,
            static_cast<cmsUInt32Number>(count));
        done += count;
    }
    // An RGB source has no X to copy and the conversion does not write one, so bytes 0, 4, 8 and
    // so on are set to opaque here.
    if (m_impl->sourceLayout == PixelLayout::RGB && m_impl->destinationLayout == PixelLayout::XRGB) {
        for (std::size_t i = 0; i < pixels; ++i)
            destination[i * 4] = 0xff;
    }
}

} // namespace platform
