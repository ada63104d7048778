#pragma once
// The printer-dot driver: which unit system the designer works in, the design
// resolution barcode modules snap to, and the snapping rule itself. Pure logic; the
// designer's controls are reached through ResolutionServices.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "print/engine/print_engine.h"

namespace kv {

enum ResolutionMode : int32_t {
    RES_SETTINGS_CHANGED = 1,
    RES_PRINTING = 2,
    RES_LABEL_LOADED = 3,
};

extern int32_t g_resolution_mode;
// The resolution dot snapping and the print engine use now; 0 with the standard
// driver. The engine's g_working_dpi is the same value under its own name.
inline int32_t& g_design_dpi = g_working_dpi;
// The job printer's resolution, snapped to a standard value (0 when none matched).
extern int32_t g_job_printer_dpi;
// Set when the user declines to print at a differing resolution.
extern int32_t g_resolution_stop;

struct ResolutionServices {
    // "打印机1" and "打印用画板计算" in device dots (true) or 0.01 mm (false); the
    // scale combo disabled at its first entry (true) or enabled (false).
    std::function<void(bool pixel_driver)> set_driver_units;
    // "条码比率组合框" emptied and filled with these entries.
    std::function<void(const std::vector<std::string>& entries)> fill_ratio_combo;
    std::function<bool()> new_label_window_open;
    // Re-encodes and re-measures a linear barcode after its module width changed.
    std::function<void(int32_t index)> regenerate_barcode;
    std::function<int32_t()> selected_index;
    // "条码窄单元值" / "二维条码窄单元值" of the selected barcode, written quietly.
    std::function<void(const std::string&)> show_module_width;
    std::function<void(const std::string&)> show_2d_module_size;
    // Shows a message; returns the answer (ui::MessageAnswer numbers).
    std::function<int(const std::string& text, bool question)> ask;
};
ResolutionServices& resolution_services();

// Switches units by the label's driver; 1 when the print job that asked is to stop.
int32_t apply_printer_resolution(int32_t mode);
// Back to the label's own design resolution after a job that ran at another one.
void restore_label_resolution();
void use_pixel_driver_units();
void use_standard_driver_units();
void snap_all_barcode_modules();
// A module width (mils) on whole printer dots, at least one dot, in mils to two places;
// unchanged with the standard driver.
float snap_module_to_printer_dots(float width);
// One printer dot in mils: at the label's design resolution, else the printer's; 1.0
// with the standard driver or with neither resolution known.
float printer_dot_in_mils();
// The whole printer dots a module width (mils) takes: halves away, at least one.
int32_t module_in_printer_dots(float mils);
// A module of `dots` printer dots, in mils to two places.
double printer_dots_in_mils(int32_t dots);
// Whether module widths step by printer dots: the dot driver with a resolution known.
bool modules_on_printer_dots();

} // namespace kv
