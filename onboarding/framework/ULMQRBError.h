#pragma once
// The user-facing set-up errors (domain "QRBErrorDomain"): a localised
// title, suggestion and recovery options, and the object that carries out
// the option the user picks. Texts are looked up when the error is made.
// Thread-safe (pure functions over the main bundle).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

// Answers the recovery option the user chose for an error it offered.
class ULMErrorRecoveryAttempter {
public:
    virtual ~ULMErrorRecoveryAttempter() = default;
    virtual bool attemptRecoveryFromError(const platform::Error& error, unsigned optionIndex) = 0;
};

// The error's reference to its attempter (held weakly: the attempter keeps
// the error it shows).
class ULMRecoveryAttempterReference : public platform::Object {
    PLATFORM_CLASS(ULMRecoveryAttempterReference, platform::Object)
public:
    ULMRecoveryAttempterReference() = default;
    explicit ULMRecoveryAttempterReference(std::weak_ptr<ULMErrorRecoveryAttempter> attempter)
        : m_attempter(std::move(attempter))
    {
    }
    std::shared_ptr<ULMErrorRecoveryAttempter> attempter() const { return m_attempter.lock(); }

private:
    std::weak_ptr<ULMErrorRecoveryAttempter> m_attempter;
};

namespace ULMQRBErrorKeys {
inline constexpr const char* kDomain = "QRBErrorDomain";
inline constexpr const char* kLocalizedRecoverySuggestion = "NSLocalizedRecoverySuggestion";
inline constexpr const char* kLocalizedRecoveryOptions = "NSLocalizedRecoveryOptions";
inline constexpr const char* kRecoveryAttempter = "NSRecoveryAttempter";
} // namespace ULMQRBErrorKeys

enum ULMQRBErrorCode {
    ULMQRBErrorPrinterConnection = 8,
    ULMQRBErrorSetup = 9,
};

class ULMQRBError {
public:
    using Attempter = std::shared_ptr<ULMErrorRecoveryAttempter>;
    static platform::Error makzAdadeerConnectionError(const std::optional<platform::Error>& source, const Attempter& recoveryAttempter);
    static platform::Error makzAdadeerSetupError(const std::optional<platform::Error>& source, const Attempter& recoveryAttempter);
    static platform::Error makzAdadeerAuthorizationError(const std::optional<platform::Error>& source, const Attempter& recoveryAttempter);
    static platform::Error makeErrorWithSource(const std::optional<platform::Error>& source, int code, const std::string& localizedDescription,
        const std::string& localizedRecoverySuggestion, const std::vector<std::string>& localizedRecoveryOptions, const Attempter& recoveryAttempter);

    // What an error made here offers.
    static std::vector<std::string> recoveryOptions(const platform::Error& error);
    static std::string recoverySuggestion(const platform::Error& error);
    static Attempter recoveryAttempter(const platform::Error& error);
};
