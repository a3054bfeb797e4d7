/*
 * Holds the engine's start-up settings and applies the application's defaults to them.
 * Construction goes through setUpWithDefaultValues, which turns denoising on and the other
 * enhancements off. The denoise and scaling switches also write the shared resolution fields, so
 * the order in which they are called matters.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNConfiguration.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNDescription.h"

#include <new>

std::unique_ptr<GBBNConfiguration> GBBNConfiguration::defaultConfiguration()
{
    return std::unique_ptr<GBBNConfiguration>(new (std::nothrow) GBBNConfiguration());
}

GBBNConfiguration::GBBNConfiguration()
{
    // The record starts with the engine's own defaults; the application's
    // defaults then replace them.
    setUpWithDefaultValues();
}

// Any setting other than off counts as enabled, not just the automatic one that the setter stores.
bool GBBNConfiguration::isDenoiseEnabled() const { return m_initData.denoise != trux::kBNOff; }

bool GBBNConfiguration::isScalingEnabled() const { return m_initData.resSynth != trux::kBNOff; }

// Enabling also sets both resolutions to 300, replacing values set earlier; disabling leaves them
// alone.
void GBBNConfiguration::setDenoiseEnabled(bool enabled)
{
    m_initData.denoise = enabled ? trux::kBNAuto : trux::kBNOff;
    if (enabled) {
        m_initData.renderResolution = 300;
        m_initData.sourceResolution = 300;
    }
}

// Enabling declares a 72 dpi source for 300 dpi output. If denoising is enabled afterwards, the
// source goes back to 300, so the last switch enabled decides.
void GBBNConfiguration::setScalingEnabled(bool enabled)
{
    m_initData.resSynth = enabled ? trux::kBNAuto : trux::kBNOff;
    if (enabled) {
        m_initData.renderResolution = 300;
        m_initData.sourceResolution = 72;
    }
}

void GBBNConfiguration::setUpWithDefaultValues()
{
    m_initData.renderResolution = 300;
    m_initData.sourceResolution = 300;
    m_initData.printQuality = 0;
    // Denoising writes 300 for both resolutions again, and turning scaling off does not touch
    // them, so the defaults end at 300 and 300.
    setDenoiseEnabled(true);
    setScalingEnabled(false);
    m_initData.ace = trux::kBNOff;
    m_initData.lace = trux::kBNOff;
    m_initData.freSharpening = trux::kBNOff;
    m_initData.freSmoothing = trux::kBNOff;
    m_initData.compress = 0;
    m_initData.completeImage = 0;
    m_initData.treatAsGrayscale = 0;
    m_initData.runRedEye = 0;
    m_initData.statsVariant = 0;
}

std::string GBBNConfiguration::description() const
{
    return gbbn_description::header("GBBNConfiguration", this) + "\n{\n\toutput resolution: " +
           std::to_string(m_initData.renderResolution) + " dpi,\n\tinput resolution: " +
           std::to_string(m_initData.sourceResolution) + " dpi,\n\tprint quality: " +
           std::to_string(m_initData.printQuality) + ",\n\tdenoise enabled: " +
           gbbn_description::yesNo(isDenoiseEnabled()) + ",\n\tscaling enabled: " +
           gbbn_description::yesNo(isScalingEnabled()) + "\n}";
}
