#pragma once
// The address of the re-ordering service's supplies landing page for one
// printer: the service root, "/slp/direct", then the printer's language and
// region, the request reference, serial number, product number, make and
// model and the referrer word as path segments, and one query item per
// cartridge, "s[i]=label code,level,selectability number,measured state,
// product number" ("(null)" for a field the record lacks). Values are
// percent-encoded within the query, so a "&", "=", "," or "+" in a printer's
// text cannot start another item or field.
// Lives on the main thread; the cartridges come from a fresh supplies holder.

#include <memory>
#include <string>

#include "app/help/MPFetchPageURLBuilder.h"

class MPDeviceSuppliesInfo;

class MPSupplyLandingPageURLBuilder : public MPFetchPageURLBuilder {
public:
    // Null without a device, with an empty reference or a root that is no URL.
    [[nodiscard]] static std::shared_ptr<MPSupplyLandingPageURLBuilder> create(
        std::shared_ptr<MPDevice> device, const std::string& requestReferenceID, const std::string& serviceRootURL);
    ~MPSupplyLandingPageURLBuilder() override;

    // The completion is called once on the main thread with the address, or
    // with "MPFetchURLBuilderErrorDomain" 0 when a value is missing.
    void buildSLPURLWithCompletion(Completion completion);
    void cancel() override;

    [[nodiscard]] static std::string SLPReferrerPathComponent() { return referrerPathComponent(); }
    // The query for a list of cartridge records; empty for anything else.
    [[nodiscard]] static std::string queryForConsumableInfoList(const platform::Value& list);

    const std::shared_ptr<MPDeviceSuppliesInfo>& deviceSuppliesInfo();
    [[nodiscard]] std::shared_ptr<MPInfo> attributeHolderForKey(const std::string& name) override;
    [[nodiscard]] bool appendComponentOfValue(const platform::Value& value, const std::string& name) override;

private:
    using MPFetchPageURLBuilder::MPFetchPageURLBuilder;

    std::shared_ptr<MPDeviceSuppliesInfo> m_deviceSuppliesInfo;
};
