#pragma once

// A folder that cannot be written while the object lives, as a user's data folder on a read-only
// medium or without write permission: every folder below it loses its write bits. A process that
// runs as root writes anyway (its capabilities pass over permissions), so for the object's life the
// calling thread also gives up the capabilities that do that (and threads it starts inherit the
// loss); they come back at the end, as do the write bits.

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace kleo::test
{
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const std::filesystem::path& folder)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        m_folders.push_back(folder);
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory() && !it->is_symlink())
                m_folders.push_back(it->path());
        for (const auto& f : m_folders)
            fs::permissions(f, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove, ec);
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) == 0)
        {
            __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
            lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
            m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
        std::error_code ec;
        for (const auto& f : m_folders)
            std::filesystem::permissions(f, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a file can be made in the folder now (the test's check that the folder really is
    // read-only for this thread).
    static bool writable(const std::filesystem::path& folder)
    {
        return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
    }

private:
    std::vector<std::filesystem::path> m_folders;
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};
}  // namespace kleo::test
