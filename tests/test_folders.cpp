// Linked into every test program: before any test runs, the program gets its own
// temporary program folder, home and user folders, so that running Korvell by hand
// (which writes Ksystem.ini, templates, recent files) never changes a test result.
//
// The program folder is laid out as the build lays it out, from the sources: the
// settings, templates and picture library of resources/, the translation database and
// the sample label the build writes, and links to the built executables.
// KORVELL_BUILT_PROGRAM_DIR keeps the build's own folder for tests that check the build.

#include <cstdlib>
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
        fs::create_directories(program / "LANGUAGE", error);
        copy_tree(resources / "Ksystem.ini", program / "Ksystem.ini");
        copy_tree(resources / "Template", program / "Template");
        copy_tree(resources / "Picture Library", program / "Picture Library");
        copy_tree(build / "LANGUAGE" / "All.lngu", program / "LANGUAGE" / "All.lngu");
        const fs::path sample = fs::path("Template") / "_画条码图形" / "条码标签示例.kvd";
        fs::create_directories((program / sample).parent_path(), error);
        copy_tree(build / sample, program / sample);
        for (const fs::directory_entry& entry : fs::directory_iterator(build, error)) {
            std::error_code e;
            const auto perms = entry.status(e).permissions();
            if (entry.is_regular_file(e) && (perms & fs::perms::owner_exec) != fs::perms::none)
                fs::create_symlink(entry.path(), program / entry.path().filename(), e);
        }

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
