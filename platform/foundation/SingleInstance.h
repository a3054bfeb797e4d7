#pragma once
// One running instance per application container, as a desktop application
// framework keeps one (GApplication's "unique" mode): the first instance
// listens on a local socket; a later one hands its requests (URLs, file
// paths) to it and ends. The socket lives in the container's temporary
// folder, so each container has its own instance.
//
// The listener runs on a thread of its own and hands every request to the
// main run loop; create, use and destroy the object on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Status.h"

namespace platform {

class SingleInstance {
public:
    using RequestHandler = std::function<void(const std::vector<std::string>& requests)>;

    // Where the container's instance listens.
    [[nodiscard]] static std::string defaultSocketPath();

    // Hands the requests to the running instance: true when one took them,
    // false when none runs (a stale socket is not an instance). Requests
    // must not hold line breaks.
    [[nodiscard]] static bool sendToPrimary(const std::string& socketPath, const std::vector<std::string>& requests);

    // Becomes the instance that listens, calling `handler` on the main run
    // loop for each hand-over; none when another instance listens already or
    // the socket cannot be made.
    [[nodiscard]] static std::unique_ptr<SingleInstance> listen(const std::string& socketPath, RequestHandler handler);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    [[nodiscard]] const std::string& socketPath() const { return m_path; }

private:
    SingleInstance(std::string path, int fd, int wakeFd, RequestHandler handler);
    void run();

    std::string m_path;
    int m_fd { -1 };
    int m_wakeFd { -1 };
    int m_wakeWriteFd { -1 };
    std::shared_ptr<RequestHandler> m_handler;
    std::thread m_thread;
};

} // namespace platform
