#pragma once
// File systems that fail writes as a user's do: a full one and a read-only one, each a
// small tmpfs mounted over an empty folder. Mounting takes CAP_SYS_ADMIN (root, as the
// test machines run); without it ok() is false and the caller skips those cases.

#include <cerrno>
#include <fcntl.h>
#include <string>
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

} // namespace kv::testing
