#include "document/hooks.h"

#include <ctime>

namespace kv {
namespace {

DocumentHooks default_hooks()
{
    DocumentHooks h;
    h.ui_text_in_every_language = [](const std::string& text) { return std::vector<std::string>{text}; };
    h.message_title = [] { return std::string(); };
    h.ask_password = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    h.find_installed_font = [](const std::string&) -> std::optional<FontDetail> { return std::nullopt; };
    h.device_pixels_to_label_units = [](int32_t pixels) {
        return static_cast<int32_t>(static_cast<int64_t>(pixels) * 2540 / 96);
    };
    h.panel_module_width = [] { return 10.0f; };
    h.printer_dpi = [] { return 300; };
    h.current_view = [] { return fallback_view_state(); };
    h.apply_view = [](const ViewState& view) { fallback_view_state() = view; };
    h.backup_enabled = [] { return true; };
    h.now = [] {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    };
    return h;
}

} // namespace

DocumentHooks& document_hooks()
{
    static DocumentHooks hooks = default_hooks();
    return hooks;
}

void reset_document_hooks()
{
    document_hooks() = default_hooks();
    fallback_view_state() = ViewState{};
}

ViewState& fallback_view_state()
{
    static ViewState view;
    return view;
}

std::string format_saved_time(const LocalDateTime& t)
{
    std::string text = std::to_string(t.year) + "年" + std::to_string(t.month) + "月" + std::to_string(t.day) + "日";
    if (t.second != 0)
        text += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分" + std::to_string(t.second) + "秒";
    else if (t.minute != 0)
        text += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分";
    else if (t.hour != 0)
        text += std::to_string(t.hour) + "时";
    return text;
}

} // namespace kv
