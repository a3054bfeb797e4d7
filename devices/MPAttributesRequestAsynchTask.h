#pragma once
// Asks a status holder for a list of attributes, in order, each time the
// status observer's timer scheduler runs it. Lives on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "core/delegates/MPAsynchronousTask.h"
#include "devices/MPDeviceStatusInfo.h"

class MPAttributesRequestAsynchTask : public MPAsynchronousTask {
public:
    MPAttributesRequestAsynchTask(std::vector<std::string> attributeKeys, std::shared_ptr<MPDeviceStatusInfo> deviceInfo)
        : m_attributeKeys(std::move(attributeKeys))
        , m_deviceInfo(std::move(deviceInfo))
    {
    }

    const std::vector<std::string>& attributeKeys() const { return m_attributeKeys; }
    const std::shared_ptr<MPDeviceStatusInfo>& deviceInfo() const { return m_deviceInfo; }

    // The time-out is not used: the holder's own requests time out.
    void performTaskWithTimeout(double) override
    {
        for (const auto& key : m_attributeKeys)
            m_deviceInfo->scheduleRetrievingAttributeWithName(key);
    }
    void cancelCurrentTask() override { m_deviceInfo->cancelRetrievingAllAttributes(); }

private:
    std::vector<std::string> m_attributeKeys;
    std::shared_ptr<MPDeviceStatusInfo> m_deviceInfo;
};
