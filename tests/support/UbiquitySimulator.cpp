/*
 * Imitates a synchronised folder with two ordinary directories: the container, and a sibling with
 * the suffix ".cloud" that stands for the service. Uploading means copying files from the first to
 * the second when the ubiquity layer says they are not there yet, either on request or repeatedly
 * from a background thread. m_mutex guards only the flag that keeps this thread going, not the
 * files, and m_wake cuts its pause short.
 */
#include "tests/support/UbiquitySimulator.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/files/Ubiquity.h"

namespace testsupport {

namespace ubiquity_simulator_detail {

namespace fs = std::filesystem;

// Copies under a temporary name, sets the date there and renames last, so the final name appears
// complete and already dated. A failed copy returns silently, leaving the target as it was.
void copyKeepingDate(const std::string& from, const std::string& to)
{
    std::error_code error;
    fs::create_directories(fs::path(to).parent_path(), error);
    std::string partial = to + ".uploading";
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error);
    if (error)
        return;
    struct stat info {};
    if (::stat(from.c_str(), &info) == 0) {
        struct timespec times[2] = { info.st_atim, info.st_mtim };
        ::utimensat(AT_FDCWD, partial.c_str(), times, 0);
    }
    fs::rename(partial, to, error);
}

} // namespace ubiquity_simulator_detail

using namespace ubiquity_simulator_detail;

UbiquitySimulator::UbiquitySimulator(const std::string& folder)
    : m_container(folder + "/container")
{
    std::error_code error;
    fs::create_directories(documents(), error);
    fs::create_directories(cloud() + "/Documents", error);
    platform::Ubiquity::shared().setConfiguredContainerForTesting(m_container);
}

UbiquitySimulator::~UbiquitySimulator()
{
    // The upload thread uses the shared Ubiquity object and this object's members, so it must end
    // before either is reset.
    stopUploading();
    platform::Ubiquity::shared().setConfiguredContainerForTesting(std::nullopt);
}

void UbiquitySimulator::signIn(const std::string& user)
{
    std::ofstream(cloud() + "/.identity", std::ios::trunc) << user;
}

void UbiquitySimulator::signOut()
{
    std::error_code error;
    fs::remove(cloud() + "/.identity", error);
}

// The cloud side is a sibling folder, not a child, so its documents and the signed-in identity
// survive this.
void UbiquitySimulator::removeContainer()
{
    std::error_code error;
    fs::remove_all(m_container, error);
}

void UbiquitySimulator::restoreContainer()
{
    std::error_code error;
    fs::create_directories(documents(), error);
}

void UbiquitySimulator::uploadNow()
{
    auto& ubiquity = platform::Ubiquity::shared();
    std::error_code error;
    std::vector<std::string> pending;
    for (auto it = fs::recursive_directory_iterator(documents(), fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            // Hidden entries are skipped, and a hidden folder is not entered either.
            it.disable_recursion_pending();
            continue;
        }
        // When the state cannot be determined, the file counts as uploaded and is left alone.
        if (it->is_regular_file(error) && !ubiquity.isUploaded(it->path().string()).value_or(true))
            pending.push_back(it->path().string());
    }
    for (const auto& local : pending)
        if (auto counterpart = ubiquity.cloudCounterpart(local))
            copyKeepingDate(local, *counterpart);
}

void UbiquitySimulator::startUploading(double delay)
{
    // Must come before the lock, which stopUploading() takes itself, and before the assignment
    // below: assigning to a std::thread that is still joinable terminates the program.
    stopUploading();
    std::lock_guard lock(m_mutex);
    m_uploading = true;
    m_thread = std::thread([this, delay] {
        std::unique_lock lock(m_mutex);
        // wait_for returns false when the delay passes with uploading still on, which triggers an
        // upload, and true once the flag is cleared, which ends the loop. The flag is tested
        // before sleeping, so a stop during an upload is not missed.
        while (!m_wake.wait_for(lock, std::chrono::duration<double>(delay), [this] { return !m_uploading; })) {
            // Released while copying, so that stopUploading() can set the flag without waiting for
            // the copy.
            lock.unlock();
            uploadNow();
            lock.lock();
        }
    });
}

void UbiquitySimulator::stopUploading()
{
    {
        // The lock ends with this block; holding it during join() would deadlock, as the thread
        // needs it to leave its wait.
        std::lock_guard lock(m_mutex);
        m_uploading = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void UbiquitySimulator::addRemoteDocument(const std::string& relativePath, const std::string& contents)
{
    std::string path = cloud() + "/Documents/" + relativePath;
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    std::ofstream(path, std::ios::trunc) << contents;
}

} // namespace testsupport
