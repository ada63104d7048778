#include "installer/install_run.h"

#include "installer/folders.h"
#include "installer/install_state.h"
#include "installer/made_places.h"
#include "installer/registration.h"
#include "installer/uninstall_record.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/text/write_failure.h"

#include <QCryptographicHash>
#include <QFile>

#include <cctype>
#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::installer {

namespace fs = std::filesystem;

namespace {

RecordHook g_record_hook = nullptr;

bool is_folder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// A file the package writes: into a temporary file beside it, then renamed over the old
// one, so a stopped or failed run never leaves a half-written program behind. Programs
// (the main program, and contents that start like an ELF file or a script) get the
// execute bits, since the package keeps no modes.
class InstalledFile {
public:
    explicit InstalledFile(std::string path) : path_(std::move(path)) {}
    ~InstalledFile() { abandon(); }
    // Drops the temporary file; called before a fatal message, which ends the process.
    void abandon()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(temporary_.c_str());
            fd_ = -1;
        }
    }
    bool create()
    {
        fd_ = profile::create_file_beside(path_, temporary_);
        if (fd_ < 0)
            error_ = errno;
        return fd_ >= 0;
    }
    // The errno of the step that failed; 0 when none did (or none told).
    int error() const { return error_; }
    bool write(const char* data, std::size_t n)
    {
        if (head_.size() < 4)
            head_.append(data, std::min<std::size_t>(n, 4 - head_.size()));
        while (n > 0) {
            const ssize_t w = ::write(fd_, data, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error_ = w < 0 ? errno : ENOSPC;
                return false;
            }
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    bool finish(bool program)
    {
        const bool runnable = program || head_.rfind("\x7f" "ELF", 0) == 0 || head_.rfind("#!", 0) == 0;
        bool ok = ::fsync(fd_) == 0;
        if (runnable) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ok = ok && ::fchmod(fd_, 0755 & ~mask) == 0;
        }
        if (!ok)
            error_ = errno;
        if (::close(fd_) != 0 && ok) {
            error_ = errno;
            ok = false;
        }
        fd_ = -1;
        if (ok && ::rename(temporary_.c_str(), path_.c_str()) == 0)
            return true;
        if (ok)
            error_ = errno;
        ::unlink(temporary_.c_str());
        return false;
    }

private:
    std::string path_;
    std::string temporary_;
    std::string head_;
    int fd_ = -1;
    int error_ = 0;
};

// The message of a failed file step, with its cause on a line of its own when the
// errno tells one.
std::string file_failure(const char* step, const std::string& target, int error)
{
    std::string message = std::string(step) + "“" + target + "”失败!";
    if (const std::string reason = text::write_failure_reason(error); !reason.empty())
        message += "\n" + reason;
    return message;
}

// A folder that could not be made: the cause, also for a file already in its place.
std::string folder_failure(const std::string& folder, int error)
{
    if (error == EEXIST || error == ENOTDIR)
        return "创建文件夹“" + folder + "”失败!\n已有同名的文件。";
    return file_failure("创建文件夹", folder, error);
}

// Why nothing can be installed into folder, before anything is written; "" when the
// folder, or the nearest folder above it that exists, takes a new file. Found by making
// one: modes alone miss a read-only mount and what root may do.
std::string folder_refusal(const std::string& folder)
{
    std::string at = folder;
    struct stat st {};
    while (::stat(at.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            const std::string reason = text::write_failure_reason(errno);
            return "不能安装到“" + folder + "”。" + (reason.empty() ? "" : "\n" + reason);
        }
        const std::size_t slash = at.find_last_of('/');
        if (slash == std::string::npos || slash == 0) {
            at = "/";
            break;
        }
        at.resize(slash);
    }
    if (::stat(at.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return "不能安装到“" + folder + "”。\n“" + at + "”是文件，不是文件夹。";
    std::string probe = (at == "/" ? std::string() : at) + "/.korsetup-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        const std::string reason = text::write_failure_reason(errno);
        return "不能安装到“" + folder + "”。" + (reason.empty() ? "" : "\n" + reason);
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

// Settings files: the program keeps the user's settings in them. A reinstall keeps one
// the user changed and updates one still as the last install left it.
constexpr const char* kSettingsDigestsSection = "settings digests";

bool is_settings_file(const std::string& name)
{
    static constexpr std::string_view ini = ".ini";
    if (name.size() <= ini.size())
        return false;
    std::string tail = name.substr(name.size() - ini.size());
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ini;
}

// The SHA-256 of a file's bytes in hex; "" when it cannot be read.
std::string file_digest(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

enum class Step { next, cancelled, failed };

class Run {
public:
    Run(InstallView& view) : view_(view) {}
    InstallOutcome go(const std::string& folder_box_text);

private:
    Step boundary(int record);
    Step copy_file_record(const FileRecord& record, PayloadReader& reader, const std::string& target);
    Step write_from_package(PayloadReader& reader, const std::string& target, bool program);
    Step copy_in(const std::string& source, const std::string& target, bool program);
    // Whether the settings file at target stays as it is: the user's own one, or one
    // the user changed since the last install wrote it.
    enum class Keep { no, changed, users_own };
    Keep settings_to_keep(const std::string& target) const;
    Step install_file(const std::string& name, const std::string& target, const std::function<Step()>& write,
                      PayloadReader& reader, bool from_package);
    void remove_left_temporaries(const std::string& target);
    void make_shortcuts();
    void shortcut(const std::string& link, const std::string& target, const std::vector<std::string>& args = {});
    void reg(int32_t start_menu, int32_t desktop, int32_t uninstall);
    std::string uninstaller() const { return g_install_dir + kUninstallerName; }
    std::vector<std::string> uninstaller_arguments() const
    {
        return {"--uninstall", g_install_dir.substr(0, g_install_dir.size() - 1)};
    }

    InstallView& view_;
    UninstallRecord record_;
    MadePlaces made_;
    // What the record of an earlier install into this folder listed: a reinstall finds
    // those folders there, and they are still the install's.
    std::set<std::string> earlier_listed_;
    // The settings files the last install wrote, by path: the digest of what it wrote.
    std::map<std::string, std::string> earlier_digests_;
    int digests_ = 0;
    // By folder, read once: the names in it that end as a temporary file's do.
    std::map<std::string, std::vector<std::string>> temporary_names_;
    std::string program_icon_;  // the Icon of the program's launchers, "" without one
    std::vector<std::string> installed_files_;
    std::deque<std::string> chain_folders_;
    std::vector<std::string> tree_folders_;
    bool uninstaller_entry_seen_ = false;
    std::string programs_; // the applications folder, with a final '/'
};

Step Run::boundary(int record)
{
    view_.process_events();
    if (g_record_hook != nullptr)
        g_record_hook(record);
    if (g_quit_requested)
        return Step::cancelled;
    if (!g_copying) {
        if (!view_.confirm_cancel())
            return Step::cancelled;
        g_copying = true;
    }
    return Step::next;
}

Step Run::write_from_package(PayloadReader& reader, const std::string& target, bool program)
{
    InstalledFile out(target);
    if (!out.create()) {
        fail_install(file_failure("创建文件", target, out.error()));
        return Step::failed;
    }
    bool write_failed = false;
    const PackageError e = reader.copy_data([&](const char* data, std::size_t n) {
        if (!out.write(data, n))
            write_failed = true;
        return !write_failed;
    });
    if (write_failed || (e == PackageError::none && !out.finish(program))) {
        const int error = out.error();
        out.abandon();
        fail_install(file_failure("写出文件", target, error));
        return Step::failed;
    }
    if (e != PackageError::none) {
        out.abandon();
        fail_install(kBadPackageMessage);
        return Step::failed;
    }
    return Step::next;
}

Step Run::copy_in(const std::string& source, const std::string& target, bool program)
{
    FileSource in;
    InstalledFile out(target);
    bool ok = in.open(source) && out.create();
    char buffer[64 * 1024];
    for (std::int64_t left = ok ? in.size() : 0; ok && left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof buffer));
        ok = in.read(buffer, n) && out.write(buffer, n);
        left -= static_cast<std::int64_t>(n);
    }
    if (!ok || !out.finish(program)) {
        const int error = out.error();
        out.abandon();
        fail_install(file_failure("复制文件", target, error));
        return Step::failed;
    }
    return Step::next;
}

Run::Keep Run::settings_to_keep(const std::string& target) const
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(target, ec);
    if (!fs::is_regular_file(st) && !fs::is_symlink(st))
        return Keep::no;
    // Not the last install's: the user's own, which the uninstall leaves too.
    if (!earlier_listed_.count(target))
        return Keep::users_own;
    // A link the user put in its place leads to the settings the user keeps elsewhere.
    if (fs::is_symlink(st))
        return Keep::changed;
    const auto earlier = earlier_digests_.find(target);
    // An install that noted no digest cannot tell the user's settings from its own copy.
    if (earlier == earlier_digests_.end())
        return Keep::changed;
    return file_digest(target) == earlier->second ? Keep::no : Keep::changed;
}

// A run killed between writing a file and renaming it leaves its temporary file beside
// it, which no record lists: an install over it removes it.
void Run::remove_left_temporaries(const std::string& target)
{
    static constexpr std::string_view tail = ".tmp-XXXXXX";
    const std::string folder = path_folder(target);
    auto [names, fresh] = temporary_names_.try_emplace(folder);
    if (fresh) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() > tail.size() && name.compare(name.size() - tail.size(), 5, tail.substr(0, 5)) == 0)
                names->second.push_back(name);
        }
    }
    const std::string base = path_file_name(target);
    for (const std::string& name : names->second) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (profile::is_temporary_name_of(name, base) && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.c_str());
    }
    // Earlier Korsetups wrote each file as its name with this tail.
    const std::string earlier_temporary = target + ".korsetup-new";
    if (struct stat st {}; ::lstat(earlier_temporary.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(earlier_temporary.c_str());
}

// One file of the package, a settings file kept as the user left it (its data passed
// over), every other one written.
Step Run::install_file(const std::string& name, const std::string& target, const std::function<Step()>& write,
                       PayloadReader& reader, bool from_package)
{
    const Keep keep = is_settings_file(name) ? settings_to_keep(target) : Keep::no;
    if (keep != Keep::users_own)
        installed_files_.push_back(target);
    remove_left_temporaries(target);
    if (keep == Keep::no) {
        if (Step s = write(); s != Step::next)
            return s;
        if (is_settings_file(name))
            if (const std::string digest = file_digest(target); !digest.empty())
                record_.set(kSettingsDigestsSection, std::to_string(++digests_), digest + " " + target);
        return Step::next;
    }
    if (keep == Keep::changed) {
        // Still told from the last install's copy at the next one.
        if (const auto earlier = earlier_digests_.find(target); earlier != earlier_digests_.end())
            record_.set(kSettingsDigestsSection, std::to_string(++digests_), earlier->second + " " + target);
    }
    if (from_package && reader.copy_data([](const char*, std::size_t) { return true; }) != PackageError::none) {
        fail_install(kBadPackageMessage);
        return Step::failed;
    }
    return Step::next;
}

Step Run::copy_file_record(const FileRecord& r, PayloadReader& reader, const std::string& target)
{
    const bool program = r.kind == PKG_FILE_MAIN_PROGRAM;
    if (r.data_length < 0)
        return copy_in(fs::current_path().string() + "/" + r.name, target, program);
    return write_from_package(reader, target, program);
    // ActiveX controls (kind 6) have nothing to register with on Linux: no "ocx" entries.
}

void Run::shortcut(const std::string& link, const std::string& target, const std::vector<std::string>& args)
{
    // The uninstaller is the program's own: its entry shows the program's icon too.
    const bool ours = target == g_main_program_path || target == uninstaller();
    shell::create_shortcut(link, target, args, ours ? program_icon_ : std::string(), !args.empty());
}

// The registration of the outside setup library: the shortcuts and entries its flags ask
// for, recorded among the integration files.
void Run::reg(int32_t start_menu, int32_t desktop, int32_t uninstall)
{
    const std::string& product = g_package.product_name;
    if (product.empty())
        return;
    if (start_menu != 0 && !g_main_program_path.empty()) {
        const std::string folder = programs_ + product;
        std::error_code ec;
        const bool made = fs::create_directory(folder, ec);
        shell::create_shortcut(folder + "/" + product, g_main_program_path, {}, program_icon_);
        record_.add_integration(shell::shortcut_file_path(folder + "/" + product));
        if (uninstall != 0) {
            shell::create_shortcut(folder + "/卸载", uninstaller(), uninstaller_arguments(), program_icon_, true);
            record_.add_integration(shell::shortcut_file_path(folder + "/卸载"));
        }
        if (made)
            record_.add_integration(folder);
    }
    if (desktop != 0 && !g_main_program_path.empty()) {
        const std::string folder = shell::desktop_folder();
        std::error_code ec;
        if (!folder.empty())
            fs::create_directories(folder, ec);
        if (!folder.empty() && is_folder(folder)) {
            shell::create_shortcut(folder + "/" + product, g_main_program_path, {}, program_icon_);
            record_.add_integration(shell::shortcut_file_path(folder + "/" + product));
        }
    }
}

void Run::make_shortcuts()
{
    const PackageHeader& h = g_package;
    const std::size_t n = h.shortcut_links.size();
    const auto& link = h.shortcut_links;
    const auto& target = h.shortcut_targets;
    const auto& is_link = h.shortcut_is_link;
    auto L = [&](std::size_t l) { return to_slashes(link[l - 1]); };
    auto T = [&](std::size_t l) { return to_slashes(target[l - 1]); };
    // An entry that stands for the uninstaller is made as "卸载", not under its own name.
    auto uninstaller_entry = [&](std::size_t l) {
        return path_file_name(L(l)) == " 卸载文件 " && h.uninstall_support == 0;
    };

    // The program's launchers show its icon, put into the icon theme once.
    if (!g_main_program_path.empty()) {
        const std::string themed = registry::install_icon(g_install_dir + "ico/korvell.ico", "korvell", "apps");
        if (!themed.empty()) {
            record_.add_integration(themed);
            program_icon_ = "korvell";
        }
    }

    if (h.version < 3) {
        reg(h.start_menu_shortcuts, h.desktop_shortcut, h.uninstall_support);
        return;
    }
    if (n == 0) {
        reg(h.start_menu_shortcuts != 0 && h.main_program_link != 0 ? 1 : 0, h.desktop_shortcut, h.uninstall_support);
        return;
    }
    if (h.start_menu_shortcuts != 1) {
        reg(h.start_menu_shortcuts, h.desktop_shortcut, h.uninstall_support);
        return;
    }
    reg(0, h.desktop_shortcut, 0);
    const std::string& P = programs_;
    for (std::size_t l = 1; l <= n; ++l) {
        if (uninstaller_entry(l)) {
            uninstaller_entry_seen_ = true;
            shortcut(P + path_folder(L(l)) + "/卸载", uninstaller(), uninstaller_arguments());
            record_.list(shell::shortcut_file_path(P + path_folder(L(l)) + "/卸载"));
            record_.list(P + path_folder(L(l)));
        } else if (is_link[l - 1] != 0) {
            shortcut(P + L(l), g_install_dir + T(l));
        } else {
            std::error_code ec;
            fs::create_directory(P + T(l), ec);
        }
    }
    if (h.main_program_link == 1) {
        shortcut(P + L(1) + "/" + h.product_name, g_main_program_path);
        record_.list(shell::shortcut_file_path(P + L(1) + "/" + h.product_name));
    }
    if (uninstaller_entry_seen_ || h.uninstall_support == 1) {
        if (h.uninstall_support == 1)
            shortcut((is_link[0] == 0 ? P + L(1) + "/" : P) + "卸载", uninstaller(), uninstaller_arguments());
        record_.set("Info", "title", h.product_name);
        record_.set("Info", "InstallDir", g_install_dir.substr(0, g_install_dir.size() - 1));
        if (h.desktop_shortcut == 1)
            record_.set("Info", "LinkFileName", shell::desktop_folder() + "/" + h.product_name + ".desktop");
        for (std::size_t l = n; l >= 1; --l)
            if (!uninstaller_entry(l))
                record_.list(is_link[l - 1] != 0 ? shell::shortcut_file_path(P + L(l)) : P + T(l));
        if (h.uninstall_support == 1) {
            if (is_link[0] == 0) {
                record_.list(P + L(1) + "/卸载.desktop");
                record_.list(P + L(1));
            } else {
                record_.list(P + "卸载.desktop");
            }
        }
    }
    // The menus show new entries by themselves: no folder window is opened.
}

InstallOutcome Run::go(const std::string& folder_box_text)
{
    // 1. The install folder.
    const std::string folder = install_folder_from_text(folder_box_text, shell::home_folder());
    if (folder.empty()) {
        show_install_error("所输入安装目录不能为空。");
        return InstallOutcome::empty_folder;
    }
    if (const std::string refusal = folder_refusal(folder); !refusal.empty()) {
        show_install_error(refusal);
        return InstallOutcome::folder_refused;
    }
    g_install_dir = folder;
    made_.note_before();
    {
        profile::IniFile earlier;
        if (earlier.load(g_install_dir + "/" + kRecordName) == profile::LoadStatus::ok) {
            made_.inherit(earlier);
            for (const std::string& path : numbered_values(earlier, "uninstall"))
                earlier_listed_.insert(path);
            for (const std::string& entry : numbered_values(earlier, kSettingsDigestsSection))
                if (const std::size_t space = entry.find(' '); space != std::string::npos)
                    earlier_digests_[entry.substr(space + 1)] = entry.substr(0, space);
        }
    }

    // 2. The copy page.
    view_.show_copy_page();

    // 3. The folder chain, deepest first.
    std::string built;
    std::size_t start = 1;
    while (start <= g_install_dir.size()) {
        std::size_t end = g_install_dir.find('/', start);
        if (end == std::string::npos)
            end = g_install_dir.size();
        built = g_install_dir.substr(0, end);
        if (!is_folder(built)) {
            std::error_code ec;
            if (fs::create_directory(built, ec)) {
                chain_folders_.push_front(built);
            } else {
                fail_install(folder_failure(built, ec ? ec.value() : EEXIST));
                return InstallOutcome::failed;
            }
        } else if (earlier_listed_.count(built)) {
            chain_folders_.push_front(built);
        }
        start = end + 1;
    }
    g_install_dir += "/";

    // 4. File records.
    FileSource package;
    if (!package.open(g_package_path) || !package.seek(g_package.payload_offset)) {
        fail_install("打开数据文件失败!");
        return InstallOutcome::failed;
    }
    PayloadReader reader(package);
    g_copying = true;
    int32_t file_count = 0;
    if (reader.begin_files(file_count) != PackageError::none) {
        fail_install(kBadPackageMessage);
        return InstallOutcome::failed;
    }
    for (int32_t j = 1; j <= file_count; ++j) {
        if (Step s = boundary(j); s != Step::next)
            return InstallOutcome::cancelled;
        FileRecord r;
        if (reader.next_file(r) != PackageError::none) {
            fail_install(kBadPackageMessage);
            return InstallOutcome::failed;
        }
        const std::string target = g_install_dir + r.name;
        view_.show_current_path(target);
        view_.set_progress(static_cast<int>(static_cast<std::int64_t>(j) * 50 / file_count));
        if (r.kind == PKG_FILE_MAIN_PROGRAM)
            g_main_program_path = target;
        if (install_file(r.name, target, [&] { return copy_file_record(r, reader, target); }, reader,
                         r.data_length >= 0)
            != Step::next)
            return InstallOutcome::failed;
    }

    // 5. Tree entries.
    int32_t tree_count = 0;
    if (reader.begin_tree(tree_count) != PackageError::none) {
        fail_install(kBadPackageMessage);
        return InstallOutcome::failed;
    }
    for (int32_t k = 1; k <= tree_count; ++k) {
        if (Step s = boundary(file_count + k); s != Step::next)
            return InstallOutcome::cancelled;
        TreeEntry t;
        if (reader.next_tree_entry(t) != PackageError::none) {
            fail_install(kBadPackageMessage);
            return InstallOutcome::failed;
        }
        std::string prefix;
        for (int32_t p = t.parent; p > 0; p = reader.entry_parents()[static_cast<std::size_t>(p - 1)])
            prefix = reader.entry_names()[static_cast<std::size_t>(p - 1)] + "/" + prefix;
        const std::string path = g_install_dir + prefix + t.name;
        view_.show_current_path(path);
        view_.set_progress(static_cast<int>(static_cast<std::int64_t>(k) * 50 / tree_count + 50));
        if (t.is_file != 0) {
            if (install_file(t.name, path, [&] { return write_from_package(reader, path, false); }, reader, true)
                != Step::next)
                return InstallOutcome::failed;
        } else {
            // A folder that was there before the install is the user's: it stays.
            std::error_code ec;
            const bool made = fs::create_directory(path, ec);
            if (!made && !is_folder(path)) {
                fail_install(folder_failure(path, ec ? ec.value() : EEXIST));
                return InstallOutcome::failed;
            }
            if (made || earlier_listed_.count(path))
                tree_folders_.push_back(path);
        }
    }

    // 6. Shortcuts.
    package.close();
    g_copying = false;
    programs_ = shell::applications_folder() + "/";
    {
        std::error_code ec;
        fs::create_directories(programs_, ec);
    }
    make_shortcuts();

    // 7. The uninstaller and the file list. The uninstaller is a copy of this installer;
    // the program it was copied from stays where it is.
    if (uninstaller_entry_seen_ || g_package.uninstall_support == 1) {
        remove_left_temporaries(uninstaller());
        if (copy_in(g_uninstaller_source, uninstaller(), true) != Step::next)
            return InstallOutcome::failed;
    }
    for (const auto& f : installed_files_)
        record_.list(f);
    record_.list(uninstaller());
    record_.list(g_install_dir + kRecordName);
    for (auto it = tree_folders_.rbegin(); it != tree_folders_.rend(); ++it)
        record_.list(*it);
    for (const auto& f : chain_folders_)
        record_.list(f);

    // 8. The uninstall entry.
    if (g_package.uninstall_support == 1) {
        const std::string key = std::string(kUninstallKeyPrefix) + g_package.product_name;
        record_.set("unreg", "1", key);
        const std::string full = std::string(kUninstallRoot) + key;
        registry::set_value(full, "DisplayIcon", g_main_program_path + ",-0");
        registry::set_value(full, "DisplayName", g_package.product_name);
        registry::set_value(full, "UninstallString", uninstaller());
    }

    // 9, 10. Finish: registration, then the new record replaces the old in one rename.
    if (g_package.offer_run_after_exit != 0)
        view_.show_run_after_exit_box();
    g_installed = true;
    register_installed_program(record_);
    made_.record_made(record_);
    remove_left_temporaries(g_install_dir + kRecordName);
    record_.save(g_install_dir + kRecordName);
    view_.show_finished();
    return InstallOutcome::done;
}

} // namespace

void set_record_hook(RecordHook hook) { g_record_hook = hook; }

std::string path_file_name(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string path_folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

InstallOutcome install_package_files(const std::string& folder_box_text, InstallView& view)
{
    Run run(view);
    return run.go(folder_box_text);
}

} // namespace kv::installer
