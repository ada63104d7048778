/*
 * Gives the installer's tests a fixture that runs the real install code against a throwaway HOME
 * and keeps what it shows. SetUp resets the shared install globals, hooks message boxes and fatal
 * errors into vectors, and moves into a work folder; TearDown undoes this. A test describes a
 * package, which is written to disk, checked into the globals and installed while a recording view
 * collects pages, paths and progress. The free helpers then read back files, desktop entries and
 * MIME answers.
 */
#pragma once
// Tests: a temporary HOME, message boxes and fatal errors caught, packages written and
// read as the installer reads them at start-up.

#include "installer/install_run.h"
#include "installer/install_state.h"
#include "installer/testing/package_writer.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/shell/temporary_home.h"
#include "platform/ui/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::installer::testing {

namespace fs = std::filesystem;

// A file that cannot be opened reads as "", the same as an empty one, so check existence
// separately where the difference matters.
inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    // An output stream does not create folders; without this, a write into a new folder would be
    // lost silently.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool desktop_file_valid(const std::string& path, std::string* report = nullptr)
{
    std::string out;
    const bool ok = shell::run_tool("desktop-file-validate", {path}, &out);
    if (report)
        *report = out;
    // Warnings alone still pass; the report lets a failing test print them.
    return ok && out.find("error") == std::string::npos;
}

inline std::string xdg_mime(const std::vector<std::string>& args)
{
    std::string out;
    shell::run_tool("xdg-mime", args, &out);
    // The tool ends its answer with a newline; stripped, "korvell.desktop\n" compares equal to
    // "korvell.desktop".
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Records what the run shows; answers the quit question with `stay`.
struct RecordingView : InstallView {
    void show_copy_page() override { copy_page = true; }
    void show_current_path(const std::string& p) override { paths.push_back(p); }
    void set_progress(int percent) override { progress.push_back(percent); }
    void process_events() override {}
    bool confirm_cancel() override
    {
        ++questions;
        return stay;
    }
    void show_run_after_exit_box() override { run_box = true; }
    void show_finished() override { finished = true; }

    bool copy_page = false, run_box = false, finished = false, stay = true;
    int questions = 0;
    std::vector<std::string> paths;
    std::vector<int> progress;
};

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_install_state();
        set_record_hook(nullptr);
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages.push_back(r);
            // Read at each question, so a test can switch to yes midway.
            return question_answer;
        });
        // Only records and returns, so the code after a fatal error runs on in the test process.
        set_fail_handler([this](const std::string& m) { failures.push_back(m); });
        work = home.root + "/work";
        fs::create_directories(work);
        old_cwd = fs::current_path();
        fs::current_path(work);
        g_uninstaller_source = home.root + "/korsetup-copy";
        write_file(g_uninstaller_source, "#!/bin/sh\necho uninstaller\n");
    }
    void TearDown() override
    {
        // Leaves the work folder before the temporary home, a member, is destroyed after TearDown.
        fs::current_path(old_cwd);
        ui::set_message_hook({});
        set_fail_handler({});
        set_record_hook(nullptr);
        reset_install_state();
    }

    // Writes the package and reads it as start-up does.
    void load(const PackageSpec& spec)
    {
        package = home.root + "/package.dat";
        ASSERT_TRUE(write_package_file(spec, package));
        g_package_path = package;
        FileSource file;
        ASSERT_TRUE(file.open(package));
        ASSERT_EQ(check_package(file, g_package), PackageError::none);
    }

    InstallOutcome install(const PackageSpec& spec, const std::string& folder, InstallView& view)
    {
        load(spec);
        // Clears what an earlier run in the same test left, so install can be called repeatedly.
        g_installed = false;
        g_copying = false;
        g_quit_requested = false;
        return install_package_files(folder, view);
    }

    profile::IniFile record(const std::string& dir) const
    {
        // Loaded afresh at each call; a copy taken earlier does not show a later install.
        profile::IniFile f;
        f.load(dir + "/uninstall.ini");
        return f;
    }

    shell::testing::TemporaryHome home;
    std::string work;
    std::string package;
    fs::path old_cwd;
    std::vector<ui::MessageRequest> messages;
    std::vector<std::string> failures;
    int question_answer = ui::ANSWER_NO;
};

} // namespace kv::installer::testing
