#pragma once
// A cloud service simulator run in a child process for the transfer
// benchmarks, so that the benchmark's own peak memory is the client's
// alone (the simulator holds the large file), and this process set up as a
// signed-in client of it: a container of its own, the simulator's
// certificate trusted, the keychain a file store in the container.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/CloudSecrets.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLSession.h"

namespace benchsupport {

// What the child hands over once its simulator listens.
struct ChildServiceAddress {
    std::string baseURL;
    std::string accessToken;
    std::string certificatePEM;
    // What else the benchmark needs of the account (ids the simulator made).
    std::vector<std::string> ids;
};

class ChildCloudService {
public:
    // Called in the child with the hand-over: `serve` starts its simulator,
    // then calls the hand-over with the address, which returns when the
    // parent is done with it; the simulator then stops as `serve` returns.
    using HandOver = std::function<void(const ChildServiceAddress&)>;
    using Serve = std::function<void(const HandOver& handOver)>;

    // Nothing when the child's simulator did not start.
    [[nodiscard]] static std::unique_ptr<ChildCloudService> start(const std::string& name, const Serve& serve)
    {
        int up[2];
        int down[2];
        if (pipe(up) != 0 || pipe(down) != 0)
            return nullptr;
        const pid_t child = fork();
        if (child < 0)
            return nullptr;
        if (child == 0) {
            close(up[0]);
            close(down[1]);
            serve([&](const ChildServiceAddress& address) {
                std::string message = address.baseURL + "\n" + address.accessToken + "\n" + std::to_string(address.ids.size()) + "\n";
                for (const auto& id : address.ids)
                    message += id + "\n";
                message += address.certificatePEM;
                (void)!write(up[1], message.data(), message.size());
                close(up[1]);
                char byte;
                while (read(down[0], &byte, 1) > 0) { }
            });
            std::_Exit(0);
        }
        close(up[1]);
        close(down[0]);
        std::unique_ptr<ChildCloudService> service(new ChildCloudService(child, down[1]));
        std::string message;
        char buffer[4096];
        for (ssize_t got; (got = read(up[0], buffer, sizeof buffer)) > 0;)
            message.append(buffer, static_cast<std::size_t>(got));
        close(up[0]);
        // Lines: the address, the token, the count of ids, the ids; then the
        // certificate to the end.
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t wanted = 3; lines.size() < wanted; ) {
            const auto end = message.find('\n', at);
            if (end == std::string::npos) {
                std::fprintf(stderr, "the simulator did not start\n");
                return nullptr;
            }
            lines.push_back(message.substr(at, end - at));
            at = end + 1;
            if (lines.size() == 3)
                wanted += std::strtoul(lines[2].c_str(), nullptr, 10);
        }
        service->m_address.baseURL = lines[0];
        service->m_address.accessToken = lines[1];
        service->m_address.ids.assign(lines.begin() + 3, lines.end());
        service->m_address.certificatePEM = message.substr(at);
        service->setUpClientSide(name);
        return service;
    }

    ~ChildCloudService()
    {
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
        close(m_toChild);
        int status = 0;
        waitpid(m_child, &status, 0);
    }

    [[nodiscard]] const ChildServiceAddress& address() const { return m_address; }
    // This process's scratch folder (the container's root).
    [[nodiscard]] const std::string& folder() const { return m_folder; }
    // The simulator's certificate in a file, for curl's --cacert.
    [[nodiscard]] std::string certificateFile() const { return m_folder + "/simulator.pem"; }
    // curl with the account's token and the simulator trusted, quiet,
    // failing on an answer of 400 or more.
    [[nodiscard]] std::string curl() const
    {
        return "curl -s -f --cacert '" + certificateFile() + "' -H 'Authorization: Bearer " + m_address.accessToken + "' ";
    }

private:
    ChildCloudService(pid_t child, int toChild) : m_child(child), m_toChild(toChild) { }

    void setUpClientSide(const std::string& name)
    {
        m_folder = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder + "/keychain");
        platform::Container::setRoot(m_folder);
        platform::UserDefaults::resetStandardUserDefaults();
        m_keychain = platform::Keychain::fileStore(m_folder + "/keychain");
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(m_address.certificatePEM);
        std::FILE* file = std::fopen(certificateFile().c_str(), "w");
        if (file) {
            std::fputs(m_address.certificatePEM.c_str(), file);
            std::fclose(file);
        }
    }

    pid_t m_child;
    int m_toChild;
    ChildServiceAddress m_address;
    std::string m_folder;
    std::unique_ptr<platform::Keychain> m_keychain;
};

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// This process's peak resident size so far.
inline long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The best times of our side and the reference over `rounds` rounds, the
// two taking turns (so that a busy moment of the machine or the disk's
// write-back of the previous file weighs on both). Each returns false when
// it failed; then the figures are nothing.
struct BestTimes {
    double ours { 1e9 };
    double reference { 1e9 };
};
template <typename Ours, typename Reference>
std::optional<BestTimes> bestOfTurns(int rounds, Ours&& ours, Reference&& reference)
{
    BestTimes best;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        if (!ours())
            return std::nullopt;
        best.ours = std::min(best.ours, secondsSince(start));
        start = std::chrono::steady_clock::now();
        if (!reference())
            return std::nullopt;
        best.reference = std::min(best.reference, secondsSince(start));
    }
    return best;
}

// The size of a downloaded file, 0 when there is none.
inline std::uintmax_t fileBytes(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The reference side of a download: `command` (curl, writing to `file`)
// ran and left exactly `expectedBytes`; the file is removed either way.
inline bool referenceDownloaded(const std::string& command, const std::string& file, std::uintmax_t expectedBytes)
{
    const bool ran = std::system(command.c_str()) == 0;
    const auto bytes = fileBytes(file);
    std::filesystem::remove(file);
    return ran && bytes == expectedBytes;
}

// One line for a download benchmark: both sides' best times, their ratio
// against the 1.2x goal and the process's peak memory before and after.
inline void printDownload(const char* label, std::uintmax_t bytes, const char* reference, const BestTimes& times,
    long peakBefore, long peakAfter)
{
    std::printf("%s%zu MiB download  ours %7.2f s  %s %7.2f s  ratio %5.2fx (goal <= 1.2x)  peak memory %ld MB before, %ld MB after\n",
        label, static_cast<std::size_t>(bytes >> 20), times.ours, reference, times.reference, times.ours / times.reference,
        peakBefore, peakAfter);
}

} // namespace benchsupport
