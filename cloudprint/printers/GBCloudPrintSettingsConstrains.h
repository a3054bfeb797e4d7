#pragma once
// Which values of the print settings a cloud printer accepts, from its
// processing elements (input bins with their media sizes, media types and
// duplex support; qualities; colours), a name matcher and the paper of the
// print info. The printer's bins are first narrowed by the chosen tray, or
// else by the paper and the media and duplex mode already chosen; legal
// paper prints single-sided where the service asks for that.
//
// Lives on the thread that made it (checked in Debug builds): the print
// settings ask it on the main thread; a service may make one for its own
// lists on its own thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsConstrains.h"
#include "cloudprint/printers/GBCPNameMatcher.h"
#include "platform/foundation/ThreadAffinity.h"

class GBCloudPrintSettingsConstrains : public GBPrintSettingsConstrains {
    PLATFORM_CLASS(GBCloudPrintSettingsConstrains, GBPrintSettingsConstrains)
public:
    // Null when the processing elements are not a dictionary or there is
    // no matcher; the paper may be absent.
    [[nodiscard]] static std::shared_ptr<GBCloudPrintSettingsConstrains> constrainsWithSupportedProcessingElements(
        const platform::Value& supportedProcessingElements, std::shared_ptr<const GBCPNameMatcher> nameMatcher,
        std::shared_ptr<GBPaper> paper);

    bool isEmpty() const override { return false; }
    platform::Value currentValueSet() const override;
    void setCurrentValueSet(const platform::Value& values) override;
    // An array of the system's values without repeats, or null when the
    // setting is not constrained here.
    platform::Value availableValuesForSetting(std::string_view key) const override;

    // The printer's input-bin dictionaries that fit the current choices, in order.
    [[nodiscard]] std::vector<platform::Value> filteredCPInputBins() const;
    // The matcher's values for the setting that map to one of the cloud values.
    [[nodiscard]] platform::Value availableValuesForSetting(std::string_view key, const GBCPNameMatcher::CPValues& availableCPValues) const;

    [[nodiscard]] bool legalDuplexDisabled() const { return m_legalDuplexDisabled; }
    void setLegalDuplexDisabled(bool disabled) { m_legalDuplexDisabled = disabled; }
    [[nodiscard]] const std::shared_ptr<GBPaper>& paper() const { return m_paper; }
    [[nodiscard]] const platform::Value& supportedProcessingElements() const { return m_supportedProcessingElements; }
    [[nodiscard]] const std::shared_ptr<const GBCPNameMatcher>& nameMatcher() const { return m_nameMatcher; }

    GBCloudPrintSettingsConstrains() = default;

private:
    [[nodiscard]] bool binFitsChoices(const platform::Value& bin) const;
    [[nodiscard]] bool maps(std::string_view setting, const platform::Value& value, const GBCPNameMatcher::CPValues& cpValues) const;

    platform::Value m_supportedProcessingElements;
    std::shared_ptr<const GBCPNameMatcher> m_nameMatcher;
    std::shared_ptr<GBPaper> m_paper;
    bool m_legalDuplexDisabled { false };
    platform::Value m_currentValueSet;
    platform::ThreadAffinity m_thread;
};
