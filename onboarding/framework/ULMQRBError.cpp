/*
 * Builds the errors shown to the user during set-up and reads their parts back. The three public
 * makers choose a code, texts and buttons and leave the assembly to makeErrorWithSource, which
 * stores everything under fixed keys in the error's user info. The readers at the end use the same
 * keys, so a change to how a part is stored must be made on both sides.
 */
#include "onboarding/framework/ULMQRBError.h"

#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(ULMRecoveryAttempterReference);

platform::Error ULMQRBError::makzAdadeerConnectionError(const std::optional<platform::Error>& source, const Attempter& recoveryAttempter)
{
    return makeErrorWithSource(source, ULMQRBErrorPrinterConnection, platform::localized("cUnableToCommunicateWithThzAdadeer"),
        platform::localized("cToConnectThzAdadeerCompleteTheFollowingSteps1"),
        { platform::localized("cCancel"), platform::localized("cTryAgain") }, recoveryAttempter);
}

platform::Error ULMQRBError::makzAdadeerSetupError(const std::optional<platform::Error>& source, const Attempter& recoveryAttempter)
{
    return makeErrorWithSource(source, ULMQRBErrorSetup, platform::localized("cCannotSetupThzAdadeer"),
        platform::localized("cMakeSureYourMobileDeviceIsConnectedToTheInternet"),
        { platform::localized("cCancel"), platform::localized("cTryAgain") }, recoveryAttempter);
}

// Shares its code and description with the setup error; the suggestion and the single OK option,
// with no retry, set it apart.
platform::Error ULMQRBError::makzAdadeerAuthorizationError(const std::optional<platform::Error>& source, const Attempter& recoveryAttempter)
{
    return makeErrorWithSource(source, ULMQRBErrorSetup, platform::localized("cCannotSetupThzAdadeer"),
        platform::localized("cYourPrinterRequiresAuthorizationToSetUp"), { platform::localized("cOk") }, recoveryAttempter);
}

platform::Error ULMQRBError::makeErrorWithSource(const std::optional<platform::Error>& source, int code, const std::string& localizedDescription,
    const std::string& localizedRecoverySuggestion, const std::vector<std::string>& localizedRecoveryOptions, const Attempter& recoveryAttempter)
{
    // Appending keeps the caller's order, so the index of an option is the same when
    // recoveryOptions reads it back.
    platform::Value options = platform::Value::array();
    for (const auto& option : localizedRecoveryOptions)
        options.append(option);
    platform::Value userInfo = platform::Value::dictionary({
        { platform::Error::kLocalizedDescriptionKey, localizedDescription },
        { ULMQRBErrorKeys::kLocalizedRecoverySuggestion, localizedRecoverySuggestion },
        { ULMQRBErrorKeys::kLocalizedRecoveryOptions, options },
    });
    // A Value holds platform objects, so the attempter travels inside a reference object. Without
    // one the key is left out, and recoveryAttempter then returns null.
    if (recoveryAttempter)
        userInfo.set(ULMQRBErrorKeys::kRecoveryAttempter, platform::Value(std::static_pointer_cast<platform::Object>(std::make_shared<ULMRecoveryAttempterReference>(recoveryAttempter))));
    platform::Error error(ULMQRBErrorKeys::kDomain, code, std::move(userInfo));
    return source ? error.withUnderlyingError(*source) : error;
}

std::vector<std::string> ULMQRBError::recoveryOptions(const platform::Error& error)
{
    std::vector<std::string> options;
    // A missing or differently typed entry yields no array, so errors made elsewhere give an empty
    // list.
    if (const auto* list = error.userInfo()[ULMQRBErrorKeys::kLocalizedRecoveryOptions].asArray())
        for (const auto& option : *list)
            options.push_back(option.stringValue());
    return options;
}

std::string ULMQRBError::recoverySuggestion(const platform::Error& error)
{
    return error.userInfo()[ULMQRBErrorKeys::kLocalizedRecoverySuggestion].stringValue();
}

ULMQRBError::Attempter ULMQRBError::recoveryAttempter(const platform::Error& error)
{
    // The typed cast yields null if the key is absent or holds another class.
    auto reference = error.userInfo()[ULMQRBErrorKeys::kRecoveryAttempter].as<ULMRecoveryAttempterReference>();
    return reference ? reference->attempter() : nullptr;
}
