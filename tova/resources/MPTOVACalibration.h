#pragma once
// Marking-agent calibration (printhead alignment): the calibration
// manifest, the calibration state (the root element's own text) and the
// session resource type at which a session is created. The alignment job
// posts "Printing" to the session path to start, then writes "Scanning" to
// the created session's path with "1" appended.
// Decoded on the data-model thread and handed whole to the sender's
// thread; states are made and sent on their caller's thread.

#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVAManifest.h"
#include "tova/MPTOVATree.h"

// Calibration state texts the alignment job handles.
inline constexpr const char* kMPTOVACalibrationStatePrinting = "Printing";
inline constexpr const char* kMPTOVACalibrationStateScanning = "Scanning";
inline constexpr const char* kMPTOVACalibrationStateScanRequested = "ScanRequested";
inline constexpr const char* kMPTOVACalibrationStateCalibrationRequired = "CalibrationRequired";
inline constexpr const char* kMPTOVACalibrationStateScanError = "ScanError";

class MPTOVACalibrationManifest : public MPTOVAManifest {
    PLATFORM_CLASS(MPTOVACalibrationManifest, MPTOVAManifest)
public:
    std::optional<std::string> manifestResourceType() const override { return "tova:vqCnxCalibrationManifest"; }
    std::optional<std::string> resourceType() const override { return "tova:vqCnxCalibrationManifest"; }
    std::optional<std::string> name() const override { return "CalibrationManifest"; }
};

class MPTOVACalibrationState : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVACalibrationState, platform::Object)
public:
    MPTOVACalibrationState() = default;
    explicit MPTOVACalibrationState(std::optional<std::string> state) : m_calibrationState(std::move(state)) { }

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The namespace attributes always; the state as the root's text when set.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqCnxCalibrationManifest"; }
    std::optional<std::string> resourceType() const override { return "CalibrationState"; }
    std::optional<std::string> name() const override { return "CalibrationState"; }

    const std::optional<std::string>& calibrationState() const { return m_calibrationState; }
    void setCalibrationState(std::optional<std::string> state) { m_calibrationState = std::move(state); }

private:
    std::optional<std::string> m_calibrationState;
};

// Names only where sessions are created; a session is written as a state.
class MPTOVACalibrationSession : public platform::Object, public MPTOVATree {
    PLATFORM_CLASS(MPTOVACalibrationSession, platform::Object)
public:
    std::optional<std::string> manifestResourceType() const override { return "tova:vqCnxCalibrationManifest"; }
    std::optional<std::string> resourceType() const override { return "CalibrationSession"; }
    std::optional<std::string> name() const override { return "CalibrationState"; }
};
