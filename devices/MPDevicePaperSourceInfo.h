#pragma once
// What paper is loaded in a printer (large-format printers above all): the
// kind of the active paper source, the size picked on the front panel for a
// tray, or the width of the loaded roll, condensed from the printer's media
// handling resource. One attribute, "loadedPaperSourceInfo"; a retrieval
// that gets no answer ends after 20 s.
// Lives on the thread that asks (the main thread); answers come there.

#include <cfloat>
#include <memory>
#include <optional>
#include <string>

#include "devices/MPInfo.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAMediaHandlingDyn;
class MPTOVAInputTray;

inline constexpr const char* kMPLoadedPaperSourceInfoKey = "loadedPaperSourceInfo";

enum MPPaperSourceTrayType : unsigned {
    MPPaperSourceTrayTypeTray = 1,
    MPPaperSourceTrayTypeTopFeedTray = 2,
    MPPaperSourceTrayTypeRoll = 3,
    MPPaperSourceTrayTypeUnknown = 4,
};

// A plain record.
class MPPaperSourceInfo : public platform::Object {
    PLATFORM_CLASS(MPPaperSourceInfo, platform::Object)
public:
    struct Size {
        float width { FLT_MAX };
        float height { FLT_MAX };
    };

    unsigned trayType { MPPaperSourceTrayTypeUnknown };
    bool loadedPaperSizeAvailable { false };
    Size pickedPaperSizeOnFrontPanel;
    float loadedPaperWidth { FLT_MAX };

    bool isLoadedPaperSizeAvailable() const { return loadedPaperSizeAvailable; }
    std::string description() const override;
};

class MPDevicePaperSourceInfo : public MPInfo, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPDevicePaperSourceInfo, MPInfo)
public:
    static constexpr double kTimeout = 20;

    // Null for no device; a device without address gets a holder without provider.
    static std::shared_ptr<MPDevicePaperSourceInfo> initWithDevice(const std::shared_ptr<MPDevice>& device);
    MPDevicePaperSourceInfo() = default;
    ~MPDevicePaperSourceInfo() override;

    bool isLoading() const override { return m_loading; }
    bool finishedAllRequests() const { return m_finishedAllRequests; }
    std::optional<AttributeNames> supportedAttributeNames() const override { return AttributeNames { kMPLoadedPaperSourceInfoKey }; }
    platform::Value attributeWithName(const std::optional<std::string>& name) const override;
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void scheduleRetrievingAllAttributes();
    void cancelRetrievingAllAttributes() override;
    const std::shared_ptr<MPPaperSourceInfo>& loadedPaperSourceInfo() const;

    // MPTOVAProviderDelegate.
    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

    // The steps of condensing the media handling resource.
    void processMediaHandlingDyn(const std::shared_ptr<platform::Object>& answer);
    static std::shared_ptr<MPTOVAInputTray> activeTrayForTrays(const std::vector<std::shared_ptr<MPTOVAInputTray>>& trays);
    static unsigned trayTypeWithInputBin(const std::optional<std::string>& inputBin);
    // A self-describing size name ("na_letter_8.5x11in"): its size in points.
    static bool widthHeightOfPaperWithName(const std::string& name, float* width, float* height);

private:
    void scheduleTimeout();
    void discardTimeout();
    void timeoutDidExpire();

    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    mutable std::shared_ptr<MPPaperSourceInfo> m_loadedPaperSourceInfo;
    bool m_loading { false };
    bool m_finishedAllRequests { false };
};
