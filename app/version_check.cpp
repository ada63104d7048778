#include "app/version_check.h"

#include "app/settings.h"
#include "app/translation.h"
#include "platform/net/http.h"
#include "platform/text/ui_text.h"

#include <zlib.h>

#include <cctype>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace kv {

const char* version_answer_text(VersionAnswer answer)
{
    switch (answer) {
    case VersionAnswer::new_version:
        return "您好，程序已经有了新版本，请到官网下载升级！";
    case VersionAnswer::up_to_date:
        return "您使用的已经是最新版本！";
    case VersionAnswer::no_network:
        break;
    }
    return "无法连接网络，请检查网络是否正常连接！";
}

std::optional<std::uint32_t> file_crc32(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        crc = crc32(crc, buffer, static_cast<uInt>(n));
    }
    ::close(fd);
    return static_cast<std::uint32_t>(crc);
}

std::string program_file_path()
{
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string version_file_url(std::string_view endpoint, int ui_language)
{
    std::string url(endpoint);
    const std::string lang = std::to_string(ui_language);
    for (std::size_t at = url.find("{lang}"); at != std::string::npos; at = url.find("{lang}", at + lang.size()))
        url.replace(at, 6, lang);
    return url;
}

std::optional<bool> version_answer_matches(std::string_view answer, std::uint32_t crc)
{
    if (answer.substr(0, 3) == "\xEF\xBB\xBF")
        answer.remove_prefix(3);
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.front())))
        answer.remove_prefix(1);
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back())))
        answer.remove_suffix(1);
    bool hex_prefix = false;
    if (answer.size() > 2 && answer[0] == '0' && (answer[1] == 'x' || answer[1] == 'X')) {
        answer.remove_prefix(2);
        hex_prefix = true;
    }
    if (answer.empty() || answer.size() > 10)
        return std::nullopt;
    bool digits = true, hex = true;
    for (char c : answer) {
        digits = digits && std::isdigit(static_cast<unsigned char>(c));
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    }
    auto parse = [&](int base) -> std::optional<std::uint32_t> {
        unsigned long long v = 0;
        auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), v, base);
        if (ec != std::errc() || end != answer.data() + answer.size() || v > 0xFFFFFFFFull)
            return std::nullopt;
        return static_cast<std::uint32_t>(v);
    };
    std::optional<std::uint32_t> as_hex, as_decimal;
    if (hex && (hex_prefix || !digits || answer.size() == 8))
        as_hex = parse(16);
    if (digits && !hex_prefix)
        as_decimal = parse(10);
    if (!as_hex && !as_decimal)
        return std::nullopt;
    return (as_hex && *as_hex == crc) || (as_decimal && *as_decimal == crc);
}

VersionAnswer check_program_version(std::string_view endpoint, int ui_language, const std::string& program_file,
                                    long timeout_ms)
{
    const std::string url = version_file_url(endpoint, ui_language);
    if (url.empty())
        return VersionAnswer::no_network;
    const auto crc = file_crc32(program_file);
    if (!crc)
        return VersionAnswer::no_network;
    net::FetchOptions options;
    options.max_bytes = kVersionAnswerMax;
    options.timeout_ms = timeout_ms;
    options.connect_timeout_ms = timeout_ms;
    const net::FetchResult r = net::fetch_url(url, options);
    if (r.status != net::FetchStatus::ok)
        return VersionAnswer::no_network;
    const auto matches = version_answer_matches(r.body, *crc);
    if (!matches)
        return VersionAnswer::no_network; // an answer that is not ours tells nothing
    return *matches ? VersionAnswer::up_to_date : VersionAnswer::new_version;
}

VersionAnswer check_program_version()
{
    return check_program_version(update_url_setting(), text::ui_language(), program_file_path());
}

} // namespace kv
