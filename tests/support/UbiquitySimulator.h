#pragma once
// Plays the iCloud service for tests: makes a container (with its
// "Documents") and the service's side of it in a test folder, points the
// ubiquity stand-in at them, signs accounts in and out, uploads local
// documents after a delay (or at once), adds documents that exist only in
// iCloud, evicts and removes the container.
//
// Thread-safe; the upload thread runs until the simulator goes.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class UbiquitySimulator {
public:
    explicit UbiquitySimulator(const std::string& folder);
    ~UbiquitySimulator();
    UbiquitySimulator(const UbiquitySimulator&) = delete;
    UbiquitySimulator& operator=(const UbiquitySimulator&) = delete;

    const std::string& container() const { return m_container; }
    std::string cloud() const { return m_container + ".cloud"; }
    // The container's Documents folder, where synchronised documents live.
    std::string documents() const { return m_container + "/Documents"; }

    void signIn(const std::string& user);
    void signOut();
    void removeContainer();
    void restoreContainer();

    // Copies every local document the cloud does not hold (or holds
    // differently) to the cloud, keeping its date.
    void uploadNow();
    // Uploads every `delay` seconds from now on.
    void startUploading(double delay);
    void stopUploading();
    // A document iCloud holds but the container has not downloaded.
    void addRemoteDocument(const std::string& relativePath, const std::string& contents);

private:
    std::string m_container;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_uploading { false };
    std::thread m_thread;
};

} // namespace testsupport
