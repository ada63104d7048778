#pragma once
// PrintEngine: the job parameters of a print, preview or export run, the page grid
// they give, the state of the page walk, and the unit conversions the renderers
// share. One instance, g_print_engine, lives for the whole program. Pure logic: no
// window code; the printer frames, the print and preview drivers and the page
// images draw what it lays out.

#include "data/fetch.h"
#include "document/records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// The values a print, preview or export run is laid out and drawn from, in the
// engine's units: the paper in 0.1 mm, gaps and margins in mm, the corrections and
// the outer cut offset in 0.01 mm. Built by make_print_job; the layout is a function
// of it alone.
struct PrintJob {
    int32_t border = 0;
    int32_t inner_cut_lines = 0;
    int32_t outer_cut_lines = 0;
    int32_t cut_points = 0;
    int32_t landscape = 0;
    int32_t record_quantity = 0;
    float paper_width = 0.0f;   // 0.1 mm
    float paper_height = 0.0f;  // 0.1 mm
    float horizontal_gap = 0.0f;  // mm
    float vertical_gap = 0.0f;
    float top_margin = 0.0f;
    float left_margin = 0.0f;
    int32_t start_position = 0;  // held by the layout to the first kMostPagesBeforeStart pages
    int32_t vertical_order = 0;
    int32_t mirror = 0;
    float horizontal_correction = 0.0f;  // 0.01 mm
    float vertical_correction = 0.0f;
    float horizontal_gap_correction = 0.0f;
    float vertical_gap_correction = 0.0f;
    int32_t outer_cut_offset = 0;  // 0.01 mm
    int32_t cut_line_colour = 0;

    // What the grid is made of.
    int32_t label_printer = 0;  // one row across the roll, no margins
    int32_t auto_layout = 0;    // the grid is worked out from the paper and the label
    int32_t fixed_columns = 0;  // else the grid as stored
    int32_t fixed_rows = 0;
    float label_width = 0.0f;  // mm
    float label_height = 0.0f;
    // Labels the run makes: -2 when the quantity field's sum cannot be used.
    int32_t label_total = 0;
};

// The grid, page count and first slot of a job.
struct PrintLayout {
    // -1 when the label quantity is below 1, 0 when no label fits, -2 when the
    // total is negative, else the page count (at least 1).
    int32_t result = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t total = 0;           // meaningful when result is not -1 and a label fits
    int32_t start_position = 0;  // the job's, held to the first pages
};

// The furthest page on which a run's first label may stand.
inline constexpr int64_t kMostPagesBeforeStart = 100;

PrintLayout lay_out(const PrintJob& job);

// The page a job prints on, in 0.1 mm, with the margins in the order the engine
// takes them (a label printer in landscape exchanges them).
struct JobPaper {
    float width = 0.0f;
    float height = 0.0f;
    float top_margin = 0.0f;
    float left_margin = 0.0f;
};
JobPaper job_paper(const PrintSettings& ps, const PageSetup& label, bool label_printer, bool landscape,
                   int32_t columns);

// What the caller settles before a job is built.
struct PrintJobRequest {
    int32_t label_quantity = 0;  // records, or labels when nothing is bound
    int32_t columns = 1;         // across a label printer's roll
    int32_t start_position = 1;
    // The total a quantity field gives, when the caller already holds it (the print
    // settings window shows one); otherwise the field is summed.
    std::optional<int32_t> field_total;
};

// The one way a job is made: from the label's print settings and page.
PrintJob make_print_job(const PrintSettings& ps, const PageSetup& label, const PrintJobRequest& request);

// A worked-out grid is kept in the settings: it is saved with the label and shown
// in the settings boxes.
void keep_worked_out_grid(PrintSettings& ps, const PrintJob& job, const PrintLayout& layout);

// The job's values stand on the engine, where the renderers read them.
class PrintEngine : public PrintJob {
public:
    // The last layout.
    int32_t grid_columns = 0;
    int32_t grid_rows = 0;
    int32_t page_count = 0;

    // The walk of a run.
    float label_x = 0.0f;
    float label_y = 0.0f;
    int32_t record_number = 0;
    int32_t header_record_number = 0;
    int32_t row_index = 0;
    int32_t column_index = 0;
    int32_t first_on_page = 0;
    std::string first_mark_text;
    std::string last_mark_text;
    int32_t picture_error_shown = 0;
    int32_t barcode_error_shown = 0;  // a barcode that cannot be made was reported this run
    std::string scratch_text;

    void configure(const PrintJob& job) { static_cast<PrintJob&>(*this) = job; }

    // Lays the job out into the grid, the page count and the start slot, and returns
    // lay_out's result; total is set only when the layout reached the count.
    int32_t compute_layout(int32_t& total);
    // The next slot of the grid, across then down (or down then across with vertical order).
    void advance_slot();
    int32_t labels_per_row() const { return grid_columns; }
    int32_t rows_per_page() const { return grid_rows; }

    // "210.00 mm × 297.00 mm" for the page, and the same form for the label.
    std::string paper_size_text() const;
    std::string label_size_text() const;

    // Prepares the engine and the label's objects for a new run.
    void reset_print_state();

    // The current record's fetched field values, one per object.
    std::vector<data::FetchResult> record_values;

    // Removes the first `page` from the list: 1 when it was there (the page walk).
    static int32_t take_page_from_list(std::vector<int32_t>& page_list, int32_t page);
    // The origin of the label in slot (row_index, column_index) on the printed page
    // into label_x, label_y.
    void place_label();
};

extern PrintEngine g_print_engine;

// What the engine asks of the data layer and the variable-data services; each is
// filled where that service lives. Unset services do nothing.
struct PrintEngineServices {
    // The quantity-field sum over the record range; negative when it cannot be used.
    std::function<int32_t()> total_print_quantity;
    std::function<void()> close_source_connections;
    std::function<void()> remove_header_objects;
    // Rewinds the serial counter and run values of object index (1-based).
    std::function<void(int32_t)> rewind_serial_object;
    // A job's serial numbers were moved on (the label shows the new values).
    std::function<void()> serials_committed;
};
PrintEngineServices& print_engine_services();

// Label units (0.01 mm) to printer dots at the working resolution (the value itself
// while the pixel driver is off).
int32_t to_printer_dots(float value);
// 0.01 mm to pixels at the image export resolution, and at any resolution.
int32_t mm100_to_export_pixels(double value);
int32_t mm100_to_pixels(double value, int32_t dpi);

// The printer resolution the pixel driver works at, and the image export resolution.
extern int32_t g_working_dpi;
extern int32_t g_image_dpi;

} // namespace kv
