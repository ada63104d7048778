// Linked into every test program: before any test runs, the program gets its own
// temporary program folder, home and user folders, so that running Korvell by hand
// (which writes Ksystem.ini, templates, recent files) never changes a test result.
//
// The program folder is a copy of the build's, its executables as links, with the
// settings file taken from the sources and the other files the program writes at run
// time (recovery copy, password store) left out.
// KORVELL_BUILT_PROGRAM_DIR keeps the build's own folder for tests that check the build.

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void copy_tree(const fs::path& from, const fs::path& to)
{
    std::error_code ignored;
    if (fs::is_directory(from, ignored))
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ignored);
    else if (fs::is_regular_file(from, ignored))
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ignored);
}

struct TestFolders {
    fs::path root;
    pid_t owner = ::getpid();

    TestFolders()
    {
        const char* built = std::getenv("KORVELL_PROGRAM_DIR");
        const char* source = std::getenv("KORVELL_SOURCE_DIR");
        if (built == nullptr || *built == '\0' || source == nullptr || *source == '\0')
            return;
        // A test program started by a test (a child copy) shares its parent's folders.
        if (std::getenv("KORVELL_BUILT_PROGRAM_DIR") != nullptr)
            return;
        std::error_code error;
        std::string templ = (fs::temp_directory_path(error) / "korvell-test-XXXXXX").string();
        if (error || ::mkdtemp(templ.data()) == nullptr)
            return;
        root = templ;
        const fs::path program = root / "program";
        const fs::path resources = fs::path(source) / "resources";
        const fs::path build = built;
        fs::create_directories(program, error);
        // Everything the build lays out there, the executables as links; of the files the
        // program itself writes, the settings come from the sources and the rest is left out.
        static const char* const kWrittenByTheProgram[] = {"Ksystem.ini", "recovered.kvd", "systemkvd.fno"};
        for (const fs::directory_entry& entry : fs::directory_iterator(build, error)) {
            std::error_code e;
            const std::string name = entry.path().filename().string();
            if (std::find(std::begin(kWrittenByTheProgram), std::end(kWrittenByTheProgram), name) !=
                std::end(kWrittenByTheProgram))
                continue;
            const auto perms = entry.status(e).permissions();
            if (entry.is_regular_file(e) && (perms & fs::perms::owner_exec) != fs::perms::none)
                fs::create_symlink(entry.path(), program / name, e);
            else
                copy_tree(entry.path(), program / name);
        }
        copy_tree(resources / "Ksystem.ini", program / "Ksystem.ini");

        const fs::path home = root / "home";
        fs::create_directories(home / ".config", error);
        fs::create_directories(home / ".local" / "share", error);
        // The font cache is shared: it depends on the project's font file only.
        if (std::getenv("XDG_CACHE_HOME") == nullptr) {
            if (const char* user_home = std::getenv("HOME"); user_home != nullptr && *user_home == '/')
                ::setenv("XDG_CACHE_HOME", (fs::path(user_home) / ".cache").c_str(), 1);
        }
        ::setenv("KORVELL_BUILT_PROGRAM_DIR", built, 1);
        ::setenv("KORVELL_PROGRAM_DIR", program.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    }
    ~TestFolders()
    {
        std::error_code ignored;
        // A forked child leaves the folders to the process that made them.
        if (!root.empty() && ::getpid() == owner)
            fs::remove_all(root, ignored);
    }
};

const TestFolders g_test_folders;

} // namespace
