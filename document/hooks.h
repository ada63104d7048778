#pragma once
// What the label file code needs from the rest of the program, given as
// replaceable functions so that the format code has no window or settings
// dependency. The application installs its own at start-up; the defaults are
// what tests run with.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/records.h"

namespace kv {

struct LocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct DocumentHooks {
    // The UI text as every UI language writes it, the text itself first (default:
    // the text alone). Readers of names a label file stores in the UI language of
    // the day use it to recognise a name whatever language wrote it.
    std::function<std::vector<std::string>(const std::string&)> ui_text_in_every_language;
    // Title of the program's message boxes (default: empty).
    std::function<std::string()> message_title;
    // Asks for the label password in a masked entry with the given title, an
    // empty prompt and an empty default; nullopt = cancelled (default: cancelled).
    std::function<std::optional<std::string>(const std::string& title)> ask_password;
    // Font details of an installed face, for text records older than 3.01
    // (default: not installed).
    std::function<std::optional<FontDetail>(const std::string& face)> find_installed_font;
    // Designer device pixels to label units (default: 96 dpi, cut toward zero).
    std::function<int32_t(int32_t pixels)> device_pixels_to_label_units;
    // The module width the barcode panel holds, for first-generation EAN records
    // whose magnification is not a table step (default: 10 mils).
    std::function<float()> panel_module_width;
    // The printer resolution the program holds (default: 300 dpi).
    std::function<int32_t()> printer_dpi;
    // The designer's view state: current object, selection, zoom.
    std::function<ViewState()> current_view;
    std::function<void(const ViewState&)> apply_view;
    // Settings "Save"/"Auto" is "1" (default: true, the key's default).
    std::function<bool()> backup_enabled;
    // The local date and time (default: the system clock).
    std::function<LocalDateTime()> now;
};

// The hooks in use; every member is set (reset_document_hooks fills the defaults).
DocumentHooks& document_hooks();
void reset_document_hooks();

// The default view state store used until the designer installs its own.
ViewState& fallback_view_state();

// "2009年2月25日1时25分31秒": the date, then the hour, minute and second down to the
// last one that is not 0.
std::string format_saved_time(const LocalDateTime& t);

} // namespace kv
