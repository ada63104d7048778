#pragma once
// The two-dimensional barcode page ("选择夹2_二维"): symbology, data, control characters,
// look and the options of PDF417, QR Code, Data Matrix, MaxiCode and MicroPDF417, the load
// of a 2-D object into it and the record a new 2-D barcode takes from it.

#include "document/records.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kv::panels {

// One change of a 2-D object; the first one given is applied.
struct Barcode2DChange {
    std::optional<int> maxicode_fixed;     // 1
    std::optional<std::string> data;       // 2
    std::optional<int> qr_utf8;            // 3
    std::optional<int> rotation;           // 4
    std::optional<int32_t> fore_colour;    // 5
    std::optional<int32_t> back_colour;    // 6
    std::optional<float> module_size;      // 7
    std::optional<int> first_option;       // 8: PDF417/QR error level, Data Matrix size
    std::optional<int> rows;               // 9: PDF417, MicroPDF417
    std::optional<int> columns;            // 10: PDF417, MicroPDF417
    std::optional<int> row_height;         // 11: PDF417, MicroPDF417
    std::optional<int> pdf_truncated;      // 12
    std::optional<int> qr_mask;            // 13
    std::optional<int> qr_version;         // 14
    std::optional<int> qr_auto_grow;       // 15
    std::optional<int> dm_scheme;          // 16
    std::optional<int> bar_adjust;         // 17
};
void apply_2d_barcode_properties(int index, const Barcode2DChange& change);

// Row counts a MicroPDF417 symbol may have for 1 to 4 columns.
const std::vector<int>& micropdf417_rows_for_columns(int columns);
void fill_micropdf417_rows_combo();
// The module size of a fixed-size MaxiCode: 29.742 mils, 29.52 with the pixel driver.
float maxicode_fixed_module();
// The second corner of a MaxiCode object from its module size and rotation; with `fixed`
// the module size becomes the fixed one first and is shown in the module box.
void maxicode_object_extent(float& module_mils, int rotation, float x1, float y1, float& x2, float& y2, bool fixed);

// The sample data a MaxiCode gets when chosen on the page.
std::string maxicode_sample_data();

void build_2d_page(QWidget* page);
// The data window of the current 2-D object: MaxiCodeWindow for a MaxiCode, else
// QrInputWindow; nothing without an editable 2-D object.
void open_2d_input_window();
void load_2d_barcode(const Barcode2DProps& b);
// The new 2-D barcode record from the page (into designer::g_default_2d_barcode_style).
void build_2d_record();
// The page's defaults before a new 2-D barcode is drawn; the symbology, module size and
// options stay as the page last showed them.
void reset_2d_page();

} // namespace kv::panels
