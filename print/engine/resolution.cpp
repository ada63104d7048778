/*
 * Keeps barcode module widths on whole printer dots and switches between pixel-driver and standard
 * units. apply_printer_resolution records the mode, then one of two functions sets g_design_dpi,
 * which the mil and dot conversions read first. A changed setting can snap the label's barcodes to
 * the new dots. A print job can bring its own resolution, which the user may refuse through the
 * return value, and restore_label_resolution ends that override.
 */
#include "print/engine/resolution.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/numbers.h"
#include "platform/text/shell_services.h"
#include "platform/text/slots.h"
#include "platform/text/ui_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace kv {

int32_t g_resolution_mode = 0;
int32_t g_job_printer_dpi = 0;
// Set to 1 when the user refuses to print at another resolution; apply_printer_resolution reads
// and clears it.
int32_t g_resolution_stop = 0;

namespace {
constexpr int kAnswerNo = 7;

std::string width_text(float width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(width));
    return buffer;
}
} // namespace

ResolutionServices& resolution_services()
{
    static ResolutionServices services;
    return services;
}

// At 203 dpi a dot is 1 / (203 / 25.4) = 0.1251 mm, and dividing by 0.0254 mm per mil gives about
// 4.93 mils.
float printer_dot_in_mils()
{
    if (!g_print_settings.pixel_driver)
        return 1.0f;
    // A printer that matched no standard resolution leaves 0 here: the label's own
    // resolution stands in, and with none at all a dot is one mil.
    int32_t dpi = g_design_dpi > 0 ? g_design_dpi : g_print_settings.printer_dpi;
    if (dpi <= 0)
        return 1.0f;
    const float per_mm = static_cast<float>(double(dpi) / 25.4);
    return static_cast<float>((1.0 / double(per_mm)) / 0.0254);
}

// True exactly when printer_dot_in_mils works from a real resolution and not its one-mil fallback,
// so the two conditions have to change together.
bool modules_on_printer_dots()
{
    return g_print_settings.pixel_driver && (g_design_dpi > 0 || g_print_settings.printer_dpi > 0);
}

int32_t module_in_printer_dots(float mils)
{
    const double q = double(mils) / double(printer_dot_in_mils());
    // A module never goes below one dot, and a width that is not finite also gives one. The cap
    // below keeps the cast in range for huge widths.
    if (!std::isfinite(q) || q < 1.0)
        return 1;
    return static_cast<int32_t>(std::min(text::nudged_half_away_units(q, 0), double(INT32_MAX)));
}

double printer_dots_in_mils(int32_t dots)
{
    return text::round_nudged_half_away(dots * double(printer_dot_in_mils()), 2);
}

// At 203 dpi, 10 mils is 2.03 dots, so 2 dots, which is 9.85 mils after rounding to two decimals.
float snap_module_to_printer_dots(float width)
{
    if (!g_print_settings.pixel_driver)
        return width;
    return static_cast<float>(printer_dots_in_mils(module_in_printer_dots(width)));
}

void snap_all_barcode_modules()
{
    const ResolutionServices& s = resolution_services();
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        ShapeRecord& shape = g_objects[i].shape;
        if (shape.kind == OBJ_BARCODE) {
            shape.barcode.options.module_width = snap_module_to_printer_dots(shape.barcode.options.module_width);
            // Comes after the new width is stored, since the service is given only the object's
            // index.
            call_slot(s.regenerate_barcode, "resolution_services.regenerate_barcode", i);
        } else if (shape.kind == OBJ_2D_BARCODE) {
            shape.barcode_2d.module_size = snap_module_to_printer_dots(shape.barcode_2d.module_size);
        }
    }
    shell_draw_all_objects();
    push_undo_snapshot();
    shell_show_selection_size();
    const int32_t selected = call_slot(s.selected_index, "resolution_services.selected_index");
    if (selected < 1 || selected > g_objects.size())
        return;
    const ShapeRecord& shape = g_objects[selected].shape;
    if (shape.kind == OBJ_BARCODE)
        call_slot(s.show_module_width, "resolution_services.show_module_width",
                  width_text(shape.barcode.options.module_width));
    else if (shape.kind == OBJ_2D_BARCODE)
        call_slot(s.show_2d_module_size, "resolution_services.show_2d_module_size",
                  width_text(shape.barcode_2d.module_size));
}

namespace {
bool label_has_barcode()
{
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        const int32_t kind = g_objects[i].shape.kind;
        if (kind == OBJ_BARCODE || kind == OBJ_2D_BARCODE)
            return true;
    }
    return false;
}
} // namespace

void use_pixel_driver_units()
{
    const ResolutionServices& s = resolution_services();
    call_slot(s.set_driver_units, "resolution_services.set_driver_units", true);
    const int32_t stored = g_print_settings.printer_dpi;
    if (g_resolution_mode == RES_PRINTING) {
        // A printer of no standard resolution keeps the label's dots: never 0.
        g_design_dpi = g_job_printer_dpi > 0 ? g_job_printer_dpi : stored;
        // When the ask service is not filled the answer is 6, which is not kAnswerNo, so printing
        // goes on.
        const int answer = slot_filled(s.ask, "resolution_services.ask") ? s.ask(text::ui_text("您选择打印机的分辨率与设计的分辨率不相符，请问是否继续打印？！"), true) : 6;
        if (answer == kAnswerNo)
            g_resolution_stop = 1;
    } else if (g_resolution_mode == RES_SETTINGS_CHANGED) {
        const int32_t old = g_design_dpi;
        // Has to stand before the snapping below, which measures dots through g_design_dpi; the
        // old value is kept to tell whether it changed.
        g_design_dpi = stored;
        const bool new_label_open = call_slot(s.new_label_window_open, "resolution_services.new_label_window_open");
        if (old != stored && !new_label_open && !g_loading && label_has_barcode()) {
            call_slot(s.ask, "resolution_services.ask", text::ui_text("您改变了标签的驱动属性，条码图形做自动调整！"), false);
            snap_all_barcode_modules();
        }
    } else {
        g_design_dpi = stored;
    }
}

void use_standard_driver_units()
{
    g_design_dpi = 0;
    const ResolutionServices& s = resolution_services();
    call_slot(s.set_driver_units, "resolution_services.set_driver_units", false);
    if (slot_filled(s.fill_ratio_combo, "resolution_services.fill_ratio_combo")) {
        std::vector<std::string> entries;
        // Gives eleven ratios, from 2.0 to 3.0 in steps of 0.1.
        for (int i = 1; i <= 11; ++i) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%.1f", (i - 1) / 10.0 + 2.0);
            entries.push_back(buffer);
        }
        s.fill_ratio_combo(entries);
    }
}

int32_t apply_printer_resolution(int32_t mode)
{
    g_resolution_mode = mode;
    // Without a stored resolution there are no dots to work in, so the setting itself is turned
    // off, not just for this call.
    if (g_print_settings.printer_dpi <= 0)
        g_print_settings.pixel_driver = false;
    if (g_print_settings.pixel_driver)
        use_pixel_driver_units();
    else
        use_standard_driver_units();
    if (g_resolution_stop == 1) {
        // Cleared so that one refusal does not also stop the next call.
        g_resolution_stop = 0;
        return 1;
    }
    return 0;
}

// Only g_design_dpi is put back; the mode and the driver units stay as the last
// apply_printer_resolution left them.
void restore_label_resolution()
{
    // The label's own resolution: a job at the printer's resolution ends here.
    g_design_dpi = g_print_settings.pixel_driver ? g_print_settings.printer_dpi : 0;
}

} // namespace kv
