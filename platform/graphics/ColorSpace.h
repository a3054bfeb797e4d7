#pragma once
// Colour spaces: the device RGB and device gray spaces, and ICC-based
// spaces made from an ICC profile with a component count and an optional
// alternate space (the space a reader falls back to when it cannot use the
// profile). Every component ranges from 0 to 1. Immutable and safe to share
// between threads.
//
// ColorTransform converts rows of 8-bit pixels between two three-component
// spaces (the device RGB space counts as sRGB), for the raster path.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Data.h"

namespace platform {

enum class ColorSpaceModel { DeviceGray, DeviceRGB, ICCBased };

class ColorSpace {
public:
    [[nodiscard]] static std::shared_ptr<const ColorSpace> deviceRGB();
    [[nodiscard]] static std::shared_ptr<const ColorSpace> deviceGray();
    // Null when the data is no readable ICC profile, when the profile's
    // colour space has another number of components than `components`, or
    // when an alternate is given whose component count differs.
    [[nodiscard]] static std::shared_ptr<const ColorSpace> iccBased(const Data& profile, int components,
        std::shared_ptr<const ColorSpace> alternate);
    // The same with the profile read from a file; null when it cannot be read.
    [[nodiscard]] static std::shared_ptr<const ColorSpace> iccBasedFromFile(const std::string& path, int components,
        std::shared_ptr<const ColorSpace> alternate);

    ColorSpaceModel model() const { return m_model; }
    int numberOfComponents() const { return m_components; }
    // "DeviceRGB", "DeviceGray", or for an ICC-based space the profile's
    // description ("ICCBased" when it has none).
    const std::string& name() const { return m_name; }
    // Null for the device spaces and for an ICC-based space made without one.
    const std::shared_ptr<const ColorSpace>& alternate() const { return m_alternate; }
    // The profile's bytes; empty for the device spaces.
    const Data& iccData() const { return m_profile; }
    // The ICC profile that describes the space, for embedding in a file: an
    // ICC-based space's own profile bytes, for device RGB the sRGB profile
    // as LittleCMS writes it (device RGB counts as sRGB), empty for device
    // gray (no profile stands for it).
    [[nodiscard]] Data iccProfile() const;

    ColorSpace(ColorSpaceModel model, int components, std::string name, Data profile,
        std::shared_ptr<const ColorSpace> alternate);

private:
    ColorSpaceModel m_model;
    int m_components;
    std::string m_name;
    Data m_profile;
    std::shared_ptr<const ColorSpace> m_alternate;
};

// Byte layouts of an 8-bit pixel row: RGB is R, G, B; XRGB is X, R, G, B
// with X an alpha or padding byte that the conversion does not touch.
enum class PixelLayout { RGB, XRGB };

// Not thread-safe: use one transform from one thread at a time.
class ColorTransform {
public:
    struct Impl;

    // Relative colorimetric. Null when either space does not have three
    // components or LittleCMS cannot join the two.
    [[nodiscard]] static std::unique_ptr<ColorTransform> create(const ColorSpace& source, PixelLayout sourceLayout,
        const ColorSpace& destination, PixelLayout destinationLayout);
    ~ColorTransform();

    // Converts `pixels` pixels. An XRGB destination keeps the X byte of an
    // XRGB source and gets 255 from an RGB source. Rows may not overlap
    // unless they are the same row in the same layout.
    void convertRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) const;

    explicit ColorTransform(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
