#pragma once
// Keeps a second copy of the program from running. The lock is a file in the user's
// runtime folder; a lock left by a copy that crashed belongs to a dead process and is
// taken over.

#include <memory>
#include <string>

class QLockFile;

namespace kv::ui {

class SingleInstance {
public:
    // `name` is the name of the lock ("Korvell7911082005"); `folder` overrides the runtime folder.
    explicit SingleInstance(std::string name, std::string folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (or already held it); false when another
    // living copy holds it or the folder cannot be written.
    bool acquire();
    void release();
    bool held() const { return held_; }
    std::string lock_path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

// The folder for locks: the user's runtime folder, or the temporary folder without one.
std::string runtime_folder();

} // namespace kv::ui
