#pragma once
// The property panel: the apply methods that write a page's controls into the current
// object, the paragraph style, the in-place editor and the value tables of the pages.

#include "document/records.h"

#include <QString>
#include <Qt>

class QTextEdit;

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

class QTextBlock;
class QTextEdit;

namespace kv::panels {

// Items of every font-size combo: text and point size.
struct FontSizeItem {
    const char* text;
    int32_t points;
};
extern const std::array<FontSizeItem, 38> FONT_SIZE_ITEMS;
extern const std::array<int32_t, 9> DEFAULT_MULTICOLOR_COLOURS;

struct CodeItem {
    int32_t code;
    const char* text;
};
extern const std::array<CodeItem, 6> PEN_STYLE_ITEMS;
extern const std::array<CodeItem, 21> HATCH_ITEMS;
extern const std::array<CodeItem, 9> GRADIENT_ITEMS;
// The hatch combo item of a stored code; 0 ("无底纹") for any code not listed.
int hatch_combo_index(int32_t code);

// Exchanges a rectangle's width and height about its centre.
void rotate_extent_90(float& x1, float& y1, float& x2, float& y2);

// Bytes of the start of `text` that fit `cells` columns (an ASCII character one column,
// any other two, never split; CR taken untested, LF taken and ending the start).
std::size_t chars_fitting_width(std::string_view text, int cells);

// Wraps `text` (CR LF line breaks) for a paragraph `cells` columns wide, as the editor's
// reflow stores it. Segmented text carries TABs that are removed from the lines. `taken`
// gets the bytes of `text` each line was cut from, before the removals.
std::vector<std::string> wrap_editor_text(const std::string& text, int cells, bool remove_tabs,
                                          std::vector<std::size_t>* taken = nullptr);

// The lines the designer draws one typed line (a block of the editor) of the current
// paragraph as, once the editor's text is stored: the reflow's cut at the paragraph's
// width, of the segmented text when the paragraph is segmented, then the drawing's at the
// zoom. Their lengths in UTF-16 units, in order; empty when no paragraph is current. The
// in-place editor shows its text in these lines.
std::vector<int> drawn_line_lengths(const QTextBlock& typed_line);

class PropertyPanel {
public:
    PropertyPanel() = default;
    PropertyPanel copy() const { return {}; }

    void apply_line_properties();
    void apply_ellipse_properties();
    void apply_diamond_properties();
    void apply_polygon_properties();
    void apply_curve_properties();
    void apply_rectangle_properties();
    void apply_gradient_properties();
    void apply_text_style();
    static void rotate_rect_90(float& x1, float& y1, float& x2, float& y2);
    bool reflow_paragraph();
    void place_inplace_editor(float x1, float y1, float x2, float y2, bool with_origin);
    void reset_inplace_editor();
    void sync_text_toolbars();
    bool replace_editor_after_zoom();
};

extern PropertyPanel g_property_panel;

// The text page: rotation from the four radios, character spacing, the flags.
void rotate_text_object(int angle);

// The text page's content setter: optional values (head text, tail text, serial style,
// custom alphabet, direction, step, date style, time style, prompt, length limit, threshold
// on, threshold, day offset, minute offset). Each given value that differs from the stored
// one is stored; when any was, the label is redrawn if one of them shows, and one undo step
// is recorded. A step below 1 is not stored.
struct TextContentChange {
    std::optional<std::string> head_text{}, tail_text{};
    std::optional<int32_t> serial_style{};
    std::optional<std::string> code_table{};
    std::optional<int32_t> direction{}, step{}, date_style{}, time_style{};
    std::optional<std::string> prompt{};
    std::optional<int32_t> max_length{}, threshold_on{}, threshold{}, day_offset{}, minute_offset{};
};
void apply_text_content_settings(const TextContentChange& change);

// The in-place editor's alignment, kept in its document's text option rather than in each
// line's format: Qt takes Enter on an empty line that has a format of its own for a wish
// to clear that format, and the line break typed is lost.
void set_editor_alignment(QTextEdit* e, Qt::Alignment alignment);

// The editor's text as stored (CR LF breaks) and back.
std::string editor_text();
void set_editor_text(const std::string& text);

} // namespace kv::panels
