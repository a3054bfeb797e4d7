/*
 * Fills a format with text arguments and delivers the finished line first to the host's function,
 * if one is found in the process, then to the registered destinations. The destinations sit in one
 * shared object that is never destroyed, so logging still works while the process exits. Its set
 * has no lock of its own.
 */
#include "onboarding/framework/ULMLog.h"

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>

namespace ulm_log {

using HostLogFunction = void (*)(int level, const char* format, va_list arguments);

HostLogFunction hostFunction()
{
    // A function found is kept for the life of the process; a failed
    // lookup is tried again at the next line.
    static std::atomic<HostLogFunction> found { nullptr };
    HostLogFunction function = found.load();
    if (!function) {
        // Searches the symbols already loaded in the process and gives null when the name is
        // absent. Threads racing here store the same address.
        function = reinterpret_cast<HostLogFunction>(dlsym(RTLD_DEFAULT, "com_vq_log_LogImplV"));
        if (function)
            found.store(function);
    }
    return function;
}

// The host takes a va_list, which can only be made inside a variadic function; this one exists to
// make it.
void callHost(HostLogFunction function, int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    function(level, format, arguments);
    va_end(arguments);
}

} // namespace ulm_log

std::string ULMFormat(std::string_view format, const std::vector<std::string>& arguments)
{
    std::string line;
    line.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '@' || format[i + 1] == 'd' || format[i + 1] == 's') {
                // Too few arguments print "(null)" and surplus ones are ignored, so a mismatch
                // never reads past the list.
                line += next < arguments.size() ? arguments[next] : std::string("(null)");
                ++next;
                ++i;
                continue;
            }
            if (format.substr(i + 1, 2) == "ld") {
                line += next < arguments.size() ? arguments[next] : std::string("(null)");
                ++next;
                i += 2;
                continue;
            }
            if (format[i + 1] == '%') {
                line += '%';
                ++i;
                continue;
            }
        }
        // Ordinary characters land here, as do a trailing "%" and unknown placeholders, which are
        // copied as they stand.
        line += format[i];
    }
    return line;
}

void ULMLog(int level, std::string_view format, const std::vector<std::string>& arguments)
{
    std::string line = ULMFormat(format, arguments);
    // The line goes as the argument of "%s", so a percent sign in a logged URL or body is not read
    // as a placeholder.
    if (auto host = ulm_log::hostFunction())
        ulm_log::callHost(host, level, "%s", line.c_str());
    ULMExternalLogDestination::logDestination().logMessage(line);
}

ULMExternalLogDestination& ULMExternalLogDestination::logDestination()
{
    static ULMExternalLogDestination* shared = new ULMExternalLogDestination(); // lives for the whole process
    return *shared;
}

void ULMExternalLogDestination::registerLogDestination(const std::shared_ptr<QRBTaskLogDestination>& destination)
{
    if (destination)
        m_logDestinations.insert(destination);
}

void ULMExternalLogDestination::unregisterLogDestination(const std::shared_ptr<QRBTaskLogDestination>& destination)
{
    if (destination)
        m_logDestinations.erase(destination);
}

void ULMExternalLogDestination::unregisterAllDestinations()
{
    m_logDestinations.clear();
}

void ULMExternalLogDestination::logMessage(const std::string& message)
{
    if (m_logDestinations.empty())
        return;
    // The copy also holds a reference to each destination, so one removed during the loop stays
    // alive and still gets this line.
    auto destinations = m_logDestinations; // a destination may unregister itself
    for (const auto& destination : destinations)
        destination->logMessage(message);
}
