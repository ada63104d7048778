#include "document/label_document.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/globals.h"
#include "document/hooks.h"
#include "document/password.h"
#include "document/paths.h"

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

bool copy_file_contents(const std::string& from, const std::string& to)
{
    Bytes bytes;
    if (!read_whole_file(from, bytes, MAX_LABEL_FILE_SIZE))
        return false;
    std::string temp = to + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Writes bytes to a fresh temporary file in path's folder; returns its name.
bool write_temporary_beside(const std::string& path, const Bytes& bytes, std::string& temp)
{
    temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; a label file gets the mode an ordinary new
    // file would have, or the mode of the file it replaces.
    struct stat existing;
    mode_t mode;
    if (::stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && write_all(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

std::string t(const char* text)
{
    return document_hooks().translate_ui_text(text);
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

bool LabelDocument::save_label_file(const std::string& path)
{
    if (path.empty())
        return false;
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
    byte_image = build_label_file(capture_open_label(), stored_password, current_saved_time());

    std::string temp;
    if (!write_temporary_beside(path, byte_image, temp))
        return false;
    if (file_exists(path) && document_hooks().backup_enabled())
        copy_file_contents(path, path + ".bak");  // a failed backup does not stop the save
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool confirm_label_password(const std::string& stored_password, std::string* typed_password)
{
    DocumentHooks& hooks = document_hooks();
    Bytes decoded = decode_label_password(stored_password);
    std::string hash(decoded.begin(), decoded.end());
    if (!is_password_hash(hash)) {
        // A damaged password field must not open the label unprotected.
        hooks.show_error(t("文件打开失败！"));
        return false;
    }
    static const char* const titles[] = {nullptr, "您还有2次输入机会！", "您还有1次输入机会！"};
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string title = attempt == 0 ? hooks.message_title() + t("(请输入密码)") : t(titles[attempt]);
        std::optional<std::string> typed = hooks.ask_password(title);
        if (!typed)
            break;
        if (check_password(hash, *typed)) {
            if (typed_password != nullptr)
                *typed_password = *typed;
            return true;
        }
    }
    hooks.show_error(t("文件打开失败！"));
    return false;
}

int32_t LabelDocument::open_label_file(std::string& path, int32_t& is_protected, int32_t preview_only)
{
    DocumentHooks& hooks = document_hooks();
    if (!has_label_extension(path))
        path += ".kvd";

    Bytes image;
    if (!read_whole_file(path, image, MAX_LABEL_FILE_SIZE)) {
        hooks.show_error(t("文件打开失败！"));
        return 0;
    }
    ReadOptions options;
    options.keep_alias_equal_to_name = preview_only != 0;
    LabelFileRead read = read_label_file(image, options);
    if (read.status == LabelFileStatus::not_a_label) {
        hooks.show_error(t("文件打开失败！"));
        return 0;
    }
    if (read.status == LabelFileStatus::newer_version) {
        hooks.show_error(t("您打开的标签文件是Korvell ") + format_version_text(read.version)
                         + t(" 高版本保存的，请升级程序到最新版本！"));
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

    byte_image = std::move(image);
    read_cursor = 1;
    install_open_label(std::move(read.content));
    return 1;
}

} // namespace kv
