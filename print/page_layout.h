#pragma once
// The label page layout of the new-label and print settings windows as pure logic: the fixed paper
// and resolution tables, the paper a label printer implies, the page handed to the
// print engine, and the layout preview drawn on any canvas.

#include "platform/gdi/canvas.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

struct PaperEntry {
    const char* name;
    const char* width;   // "" for the custom entry, typed by the user
    const char* height;
};
// The entries of "纸张组合框" in list order; "自定义" is always last.
extern const std::array<PaperEntry, 10> kPaperTable;
inline constexpr int kCustomPaperIndex = 9;

// The entries of "打印机分辨率组合框" and the dpi each stands for.
struct ResolutionEntry {
    const char* text;
    int32_t dpi;
};
extern const std::array<ResolutionEntry, 13> kResolutionTable;

// The index of the design-resolution entry for a printer resolution, or -1.
int32_t resolution_combo_index(int32_t dpi);

// The number a box's text stands for: its leading number, 0 when it has none.
double box_number(std::string_view text);
// The text of a number in a millimetre box: two decimals.
std::string mm_text(double value);

// The paper width a label printer implies for `columns` labels (not truncated):
// label width x columns + gap x (columns - 1); the label height in landscape.
double label_printer_paper_width(double label_w, double label_h, double columns, double gap, bool landscape);

// What the layout preview draws, read from the window and the open label.
struct LayoutPreviewInput {
    int32_t count = 0;  // labels to draw, numbered 1..count
    int32_t first = 1;  // slot of the first label; earlier slots stay empty
    bool sheet_printer = true;
    bool portrait = true;
    bool landscape_checked = false;  // "横向单选框", for the mirror step
    bool mirror = false;
    bool row_by_row = true;
    int32_t per_row = 0;
    int32_t rows = 0;
    int preview_width = 0;   // size of "画板3"
    int preview_height = 0;
};

// Draws the page layout on `back` (resized to the page) from g_print_settings and
// g_page_setup, and returns the picture. Nothing is drawn for a zero-sized preview.
QImage draw_layout_preview(gdi::ImageCanvas& back, const LayoutPreviewInput& in);

} // namespace kv
