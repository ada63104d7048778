#pragma once
// File systems that fail writes as a user's do: a full one and a read-only one, each a
// small tmpfs mounted over an empty folder. Mounting takes CAP_SYS_ADMIN (root, as the
// test machines run); without it ok() is false and the caller skips those cases.

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace kv::testing {

class SmallMount {
public:
    enum class Kind { full, read_only };
    // folder must exist and be empty.
    SmallMount(const std::string& folder, Kind kind) : folder_(folder)
    {
        const unsigned long flags = kind == Kind::read_only ? MS_RDONLY : 0;
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", flags, "size=256k,mode=0777") == 0;
        if (mounted_ && kind == Kind::full)
            fill();
    }
    ~SmallMount()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    bool ok() const { return mounted_; }

private:
    // Writes a filler until the file system has no block left.
    void fill()
    {
        const int fd = ::open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return;
        const std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }

    std::string folder_;
    bool mounted_ = false;
};

// A small file system in a folder of its own under /tmp, gone again with it.
class SmallFileSystem {
public:
    explicit SmallFileSystem(SmallMount::Kind kind) : folder_(make_folder()), mount_(folder_, kind) {}
    ~SmallFileSystem() = default;

    bool ok() const { return mount_.ok(); }
    const std::string& path() const { return folder_; }

private:
    struct Folder {
        std::string path;
        ~Folder()
        {
            if (!path.empty())
                ::rmdir(path.c_str());
        }
        operator const std::string&() const { return path; }
    };
    static Folder make_folder()
    {
        char pattern[] = "/tmp/korvell-mount-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return Folder{made != nullptr ? made : ""};
    }

    Folder folder_;  // made before the mount, removed after it
    SmallMount mount_;

public:
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
};

} // namespace kv::testing
