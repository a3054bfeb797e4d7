#pragma once
// The options an engine run starts with: output and input resolution, print
// quality, and which of the engine's algorithms run (denoise of bands,
// resolution synthesis of small photos). A new configuration denoises at
// 300 dots per inch and does not scale.
// Used by one thread at a time.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

#include <memory>
#include <string>

class GBBNConfiguration {
public:
    // The defaults above; null when the record cannot be had.
    [[nodiscard]] static std::unique_ptr<GBBNConfiguration> defaultConfiguration();
    GBBNConfiguration();

    [[nodiscard]] bool isDenoiseEnabled() const;
    [[nodiscard]] bool isScalingEnabled() const;
    // Switching either on also sets the resolutions it works at (denoise
    // 300 from 300, scaling 300 from 72); switching off leaves them.
    void setDenoiseEnabled(bool enabled);
    void setScalingEnabled(bool enabled);
    void setUpWithDefaultValues();

    [[nodiscard]] const trux::TBNInitData* initData() const { return &m_initData; }
    [[nodiscard]] trux::TBNInitData* initData() { return &m_initData; }
    [[nodiscard]] std::string description() const;

private:
    trux::TBNInitData m_initData;
};
