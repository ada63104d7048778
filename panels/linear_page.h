#pragma once
// The linear barcode page ("选择夹2_条码"): its controls, their handlers, the symbology set-up
// of the page and the load of a linear barcode object into it.

#include "document/records.h"

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace kv::panels {

// The module box's text after a spinner press (+1 up, -1 down) on a box holding `value`.
std::string stepped_module_width_text(double value, int direction);
// The module box's text after Enter on a box holding `typed`, and the width then applied.
std::string typed_module_width_text(const std::string& typed);

// Types whose ratio list is built from whole printer dots.
bool ratio_sensitive_type(int32_t type);
// The items of the ratio list for a module width (mils) and a type.
std::vector<std::string> ratio_items(float module_width, int32_t type);
// Fills "条码比率组合框" for the width and type, selects the current object's ratio and, for
// the ratio-sensitive types, writes the selected ratio into the object.
void fill_ratio_combo(float module_width, int32_t type);

// The print-time entry's fixed length for a type, 0 for none.
int32_t prompt_limit_for_type(int32_t type);
void set_prompt_limit_for_type();

// Enabling, input rule and option tab of the page for the type chosen in "条码类型组合框".
void fill_linear_barcode_page();
// The linear branch of the panel load.
void load_linear_barcode(const LinearBarcodeProps& b);
// Enter in the data box: checks the data for the type, stores it, redraws and records.
void check_barcode_data_input();
// The character input window's entry: the type chosen on the page and the data go to the
// current object, the page is set up for the type, the object redrawn and recorded.
void apply_entered_type_and_data(const std::string& data);

void build_linear_page(QWidget* page);
// The new linear barcode record from the page (into designer::g_default_barcode_style).
void build_linear_record();
// The page's defaults before a new linear barcode is drawn; type, module width and the
// symbology options stay as the page last showed them.
void reset_linear_page();
// The page's boxes as the painter writes and reads them: "条码窄单元值", "条码缩放组合框",
// "条码比率组合框", "条码数字编辑框" and the module box's number.
void show_module_width_box(const std::string& text);
void select_scale_entry(int index);
void select_ratio_entry(int index);
std::string addon_data_box_text();
float module_box_value();
// Re-encodes and re-measures the linear barcode object at index with the page's painter.
void regenerate_linear_object(int index);

} // namespace kv::panels
