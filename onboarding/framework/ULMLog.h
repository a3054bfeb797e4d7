#pragma once
// The onboarding client's log: every line goes to the host program's
// logging function when the program provides one (found by name,
// "com_vq_log_LogImplV", at run time) and to every registered external log
// destination. The application provides neither, so in it the lines reach
// no output.
//
// The format takes "%@" placeholders, filled in order by the arguments.
// Every line of the client is written at level 7.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "onboarding/framework/QRBHostProtocols.h"

inline constexpr int kULMLogLevel = 7;

// "%@" placeholders filled in order; "%%" is a percent sign.
std::string ULMFormat(std::string_view format, const std::vector<std::string>& arguments);
void ULMLog(int level, std::string_view format, const std::vector<std::string>& arguments = {});

// The shared set of extra destinations. Made once, thread-safely; its set
// is used from the thread that runs the set-up.
class ULMExternalLogDestination {
public:
    static ULMExternalLogDestination& logDestination();

    void registerLogDestination(const std::shared_ptr<QRBTaskLogDestination>& destination);
    void unregisterLogDestination(const std::shared_ptr<QRBTaskLogDestination>& destination);
    void unregisterAllDestinations();
    void logMessage(const std::string& message);
    const std::set<std::shared_ptr<QRBTaskLogDestination>>& logDestinations() const { return m_logDestinations; }

private:
    std::set<std::shared_ptr<QRBTaskLogDestination>> m_logDestinations;
};
