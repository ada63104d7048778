#include "document/label_document.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_limits.h"
#include "document/password.h"
#include "document/paths.h"
#include "platform/profile/profile.h"
#include "platform/text/quoted.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/text/write_failure.h"

namespace kv {

LabelDocument g_document;

namespace {

template <typename Read>
auto read_at_cursor(LabelDocument& doc, Read read)
{
    ByteReader in(doc.byte_image, doc.read_cursor);
    auto value = read(in);
    // The cursor is an int32; a damaged count cannot push it past that range.
    int64_t next = in.cursor();
    doc.read_cursor = next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
    return value;
}

// A save killed between writing and renaming leaves its temporary file; the next
// save of the same label removes those of the label and of its backup.
void remove_stale_temporaries(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (profile::is_temporary_name_of(name, base) || profile::is_temporary_name_of(name, base + ".bak"))
            stale.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        const std::string full = folder + "/" + name;
        struct stat st;
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(full.c_str());
    }
}

bool write_all(int fd, const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The copy keeps the mode of the file it copies (mkstemp makes it private). It goes
// a piece at a time: a save already holds the label and its new image.
bool copy_file_contents(const std::string& from, const std::string& to)
{
    struct stat source;
    if (::stat(from.c_str(), &source) != 0)
        return false;
    FileSource file(from, MAX_LABEL_FILE_SIZE);
    if (!file.is_open())
        return false;
    std::string temp;
    int fd = profile::create_file_beside(to, temp);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, source.st_mode & 07777) == 0;
    Bytes piece(std::min<size_t>(file.size(), size_t{1} << 20));
    for (size_t done = 0; ok && done < file.size();) {
        piece.resize(file.copy_at(done, piece.data(), std::min(piece.capacity(), file.size() - done)));
        ok = !piece.empty() && write_all(fd, piece);
        done += piece.size();
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Writes bytes to a fresh temporary file in path's folder; returns its name.
bool write_temporary_beside(const std::string& path, const Bytes& bytes, std::string& temp, int& error)
{
    // A label file gets the mode an ordinary new file would have, or the mode of the
    // file it replaces.
    int fd = profile::create_file_beside(path, temp, 0666);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    if (!ok)
        error = errno;
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace

float LabelDocument::read_float()
{
    return read_at_cursor(*this, [](ByteReader& in) { return in.read_float(); });
}

bool LabelDocument::read_bool()
{
    return read_at_cursor(*this, [](ByteReader& in) { return in.read_bool(); });
}

int32_t LabelDocument::read_int()
{
    return read_at_cursor(*this, [](ByteReader& in) { return in.read_int(); });
}

std::uint8_t LabelDocument::read_byte()
{
    return read_at_cursor(*this, [](ByteReader& in) { return in.read_byte(); });
}

std::string LabelDocument::read_text()
{
    return read_at_cursor(*this, [](ByteReader& in) { return in.read_text(); });
}

Bytes LabelDocument::read_bytes()
{
    return read_at_cursor(*this, [](ByteReader& in) { return in.read_bytes(); });
}

LabelContent capture_open_label()
{
    LabelContent c;
    c.header = g_label_header;
    c.view = document_hooks().current_view();
    c.label_path = g_label_path;
    c.page_setup = g_page_setup;
    c.objects = g_objects;
    c.print_settings = g_print_settings;
    c.guide_lines = g_guide_lines;
    return c;
}

void install_open_label(LabelContent c)
{
    g_label_header = std::move(c.header);
    document_hooks().apply_view(c.view);
    g_label_path = std::move(c.label_path);
    g_page_setup = std::move(c.page_setup);
    g_objects = std::move(c.objects);
    g_print_settings = std::move(c.print_settings);
    g_guide_lines = std::move(c.guide_lines);
}

std::string current_saved_time()
{
    return format_saved_time(document_hooks().now());
}

std::string save_failure_message(int error, const std::string& path, const char* first_line)
{
    std::string message = text::ui_text(first_line) + "\n" + text::quoted_path(path);
    if (const std::string reason = text::write_failure_reason(error); !reason.empty())
        message += "\n" + reason;
    return message;
}

bool LabelDocument::save_label_file(const std::string& path)
{
    last_save_error = 0;
    if (path.empty()) {
        last_save_error = ENOENT;
        return false;
    }
    g_label_header.magic = LABEL_FILE_MAGIC;
    g_label_header.format_version = LABEL_FILE_VERSION;
    g_label_header.trailer_mark = LABEL_FILE_TRAILER;

    std::string stored_password;
    if (!g_label_header.password.empty()) {
        std::optional<std::string> hash = make_password_hash(g_label_header.password);
        if (!hash)
            return false;
        const std::string& h = *hash;
        stored_password = encode_label_password(Bytes(h.begin(), h.end()));
        if (stored_password.empty())
            return false;
    }
    // The objects are lent to the image by move, and the image is let go once written:
    // the label stays held once, the file is on disk.
    byte_image = Bytes{};
    OneBased<LabelObject> objects = std::move(g_objects);
    LabelContent content = capture_open_label();
    content.objects = std::move(objects);
    Bytes image = build_label_file(content, stored_password, current_saved_time());
    g_objects = std::move(content.objects);

    std::string temp;
    const bool written = write_temporary_beside(path, image, temp, last_save_error);
    image = Bytes{};
    if (!written)
        return false;
    if (file_exists(path) && document_hooks().backup_enabled())
        copy_file_contents(path, path + ".bak");  // a failed backup does not stop the save
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        last_save_error = errno;
        ::unlink(temp.c_str());
        return false;
    }
    remove_stale_temporaries(path);
    return true;
}

bool confirm_label_password(const std::string& stored_password, std::string* typed_password)
{
    const DocumentHooks& hooks = document_hooks();
    Bytes decoded = decode_label_password(stored_password);
    std::string stored(decoded.begin(), decoded.end());
    // Labels saved before hashing hold the password itself in the encoded field;
    // they still open with it and get the hash at their next save.
    const bool hashed = stored.starts_with("$argon2id$");
    std::string plain;
    if (!hashed) {
        const size_t zero = stored.find('\0');
        plain = file_text_to_utf8(std::string_view(stored).substr(0, zero));
    }
    // A damaged password field must not open the label unprotected.
    if (hashed ? !is_password_hash(stored) : plain.empty()) {
        shell_show_error(text::ui_text("文件打开失败！") + "\n" + text::ui_text("标签密码已损坏。"));
        return false;
    }
    static const char* const titles[] = {nullptr, "您还有2次输入机会！", "您还有1次输入机会！"};
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string title = attempt == 0 ? hooks.message_title() + text::ui_text("(请输入密码)") : text::ui_text(titles[attempt]);
        std::optional<std::string> typed = hooks.ask_password(title);
        if (!typed)
            break;
        if (hashed ? check_password(stored, *typed) : *typed == plain) {
            if (typed_password != nullptr)
                *typed_password = *typed;
            return true;
        }
    }
    shell_show_error(text::ui_text("文件打开失败！"));
    return false;
}

LabelFileRead read_label_file_at(const std::string& path, const ReadOptions& options, FileReadError& error)
{
    FileSource file(path, MAX_LABEL_FILE_SIZE);
    error = file.error();
    if (!file.is_open())
        return LabelFileRead{};
    LabelFileRead read = read_label_file(file, file.size(), options);
    // A read that failed part way leaves a body that looks damaged; the cause is the read.
    error = file.error();
    return read;
}

std::string file_read_failure(FileReadError error, const std::string& path)
{
    const std::string quoted = text::quoted_path(path);
    switch (error) {
    case FileReadError::none: return {};
    case FileReadError::missing: return text::ui_text("文件不存在：") + quoted;
    case FileReadError::folder: return text::ui_text("这是文件夹，不是文件：") + quoted;
    case FileReadError::not_a_file: return text::ui_text("不是普通文件：") + quoted;
    case FileReadError::no_permission: return text::ui_text("没有读取该文件的权限：") + quoted;
    case FileReadError::too_large:
        return text::ui_text("标签文件太大，无法打开（超过 ") + std::to_string(MAX_LABEL_FILE_SIZE >> 20)
               + text::ui_text(" MB）：") + quoted;
    case FileReadError::link_loop: return text::ui_text("路径中的符号链接构成循环：") + quoted;
    case FileReadError::name_too_long: return text::ui_text("文件名或路径太长：") + quoted;
    case FileReadError::too_many_open: return text::ui_text("打开的文件太多，无法再打开文件：") + quoted;
    case FileReadError::disk_error: return text::ui_text("读取磁盘时出错：") + quoted;
    case FileReadError::unreadable: break;
    }
    return text::ui_text("文件无法读取：") + quoted;
}

std::string label_file_refusal(const LabelFileRead& read, const std::string& path)
{
    // A file that begins as a label but lacks its trailer is one cut or damaged.
    if (read.status == LabelFileStatus::not_a_label && !read.has_magic)
        return text::ui_text("不是 Korvell 标签文件：") + text::quoted_path(path);
    if (read.status == LabelFileStatus::newer_version)
        return {};
    const std::string quoted = text::quoted_path(path);
    // A sound file that holds more than a label may: which bound, and its most.
    const auto past = [&](const char* what, size_t most, const char* unit) {
        return text::ui_text(what) + std::to_string(most) + text::ui_text(unit) + quoted;
    };
    switch (read.status == LabelFileStatus::ok ? read.bound_passed : LabelBound::none) {
    case LabelBound::none: break;
    case LabelBound::objects:
        return past("标签文件的对象超过上限（一个标签最多 ", MAX_LABEL_OBJECTS, " 个对象）：");
    case LabelBound::guide_lines:
        return past("标签文件的辅助线超过上限（一个标签最多 ", MAX_LABEL_GUIDE_LINES, " 条辅助线）：");
    case LabelBound::list_texts:
        return past("标签文件的列表文本超过上限（段落的行、二维条码的行、数据源的表和字段合计最多 ",
                    MAX_LABEL_LIST_TEXTS, " 个）：");
    case LabelBound::text_bytes:
        return past("标签文件中有一个文本超过上限（一个文本最多 ", MAX_LABEL_TEXT_BYTES, " 字节）：");
    }
    // A body that ran into the trailer lost what the file held after the damage.
    if (read.status == LabelFileStatus::not_a_label || !read.body_complete)
        return text::ui_text("标签文件已损坏：") + quoted;
    return {};
}

int32_t LabelDocument::open_label_file(std::string& path, int32_t& is_protected, int32_t preview_only)
{
    if (!has_label_extension(path))
        path += ".kvd";

    ReadOptions options;
    options.keep_alias_equal_to_name = preview_only != 0;
    FileReadError error = FileReadError::none;
    LabelFileRead read = read_label_file_at(path, options, error);
    if (error != FileReadError::none) {
        shell_show_error(text::ui_text("文件打开失败！") + "\n" + file_read_failure(error, path));
        return 0;
    }
    if (read.status == LabelFileStatus::newer_version) {
        shell_show_error(text::ui_text("您打开的标签文件是Korvell ") + format_version_text(read.version)
                         + text::ui_text(" 高版本保存的，请升级程序到最新版本！"));
        return 0;
    }
    // Opening a body that did not read whole would show a partial label that a save
    // then writes back.
    if (const std::string refusal = label_file_refusal(read, path); !refusal.empty()) {
        shell_show_error(text::ui_text("文件打开失败！") + "\n" + refusal);
        return 0;
    }

    if (!read.stored_password.empty()) {
        if (preview_only) {
            is_protected = 1;
            return 1;
        }
        std::string typed;
        if (!confirm_label_password(read.stored_password, &typed))
            return 0;
        read.content.header.password = typed;
    }

    // A save builds its image from the label itself: the file's bytes are not kept.
    byte_image = Bytes{};
    read_cursor = 1;
    // The history is of the label this one replaces: it goes now, not beside the new
    // label's first image, which would otherwise be made while the old images and
    // texts are still held.
    if (preview_only == 0) {
        snapshots.clear();
        snapshot_index = 0;
        saved_snapshot = 0;
        forget_dropped_texts();
    }
    install_open_label(std::move(read.content));
    return 1;
}

} // namespace kv
