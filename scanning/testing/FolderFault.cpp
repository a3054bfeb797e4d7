/*
 * Puts a folder into a failing state by mounting over it. The mounts are made only after
 * enterPrivateMounts() has succeeded, because the constructor checks the flag it sets and
 * otherwise leaves the folder alone. The destructor takes the mount away again.
 */
#include "scanning/testing/FolderFault.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

namespace scanning_testing {

namespace folder_fault_detail {

bool& entered()
{
    static bool value = false;
    return value;
}

// Writes into `path` until the file system has no room left.
bool fill(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const std::vector<char> block(4096, 'x');
    // The flush pushes each block to the file system, so a lack of room shows at once. With the
    // 64k mount below, 16 blocks of 4096 bytes fit and the 17th fails.
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) { }
    std::fclose(file);
    return true;
}

} // namespace folder_fault_detail

bool enterPrivateMounts()
{
    auto& entered = folder_fault_detail::entered();
    if (!entered)
        entered = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

FolderFault::FolderFault(std::string folder, Kind kind) : m_folder(std::move(folder))
{
    if (!folder_fault_detail::entered())
        return;
    const char* target = m_folder.c_str();
    if (kind == Kind::ReadOnly) {
        m_active = mount(target, target, nullptr, MS_BIND, nullptr) == 0;
        // Linux ignores the read-only flag on the first bind call, so a second, remounting call
        // has to set it.
        if (m_active && mount(nullptr, target, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            // Undo the half-made fault, so that an inactive object leaves no mount behind.
            umount2(target, MNT_DETACH);
            m_active = false;
        }
    } else {
        m_active = mount("tmpfs", target, "tmpfs", 0, "size=64k") == 0;
        if (m_active && !folder_fault_detail::fill(m_folder + "/" + kFillerName)) {
            umount2(target, MNT_DETACH);
            m_active = false;
        }
    }
}

FolderFault::~FolderFault()
{
    if (m_active)
        umount2(m_folder.c_str(), MNT_DETACH);
}

} // namespace scanning_testing
