#pragma once
// What the print windows need of the main window and the data layer. The program
// fills every link at start-up; while it runs, a link called unset stops the test
// build (slots.h). A test fills the links its windows need; there an unset one does nothing.

#include "platform/text/slots.h"

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QWidget;

namespace kv {

struct PrintWindowLinks {
    std::function<void(const std::string& page)> show_help;
    // The main window's paper size, mm.
    std::function<void(double width, double height)> set_paper_size;
    // The preview window is open (the settings window then hides its run buttons).
    std::function<bool()> preview_window_open;
    // The default printer's resolution the program holds (0 when none is known).
    std::function<int32_t()> printer_dpi;
    // Ksystem.ini values; unset: the default is read and nothing is written.
    std::function<std::string(const std::string& section, const std::string& key, const std::string& fallback)>
        read_setting;
    std::function<void(const std::string& section, const std::string& key, const std::string& value)> write_setting;
};
PrintWindowLinks& print_window_links();

// Makes every item whose text equals text the current one, so the last equal item
// wins; with none the selection stays.
void select_combo_item_by_text(QComboBox* combo, const std::string& text);

// Opens PrintSettingsWindow modally; returns true when it was confirmed.
bool open_print_settings_window(QWidget* parent = nullptr);
// Opens PrintPageRangeWindow modally; its OK hands the pages to the print driver.
void open_page_range_window(QWidget* parent = nullptr);

// The page last shown by the preview (0 before any preview).
extern int32_t g_preview_page;

} // namespace kv
