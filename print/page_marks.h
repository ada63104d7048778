#pragma once
// The page numbers and the page header of a finished page, drawn on a canvas in
// printer units (the printer page, or the preview's page canvas, which the drivers
// map the same way), and the number texts they use.

#include <cstdint>
#include <string>

namespace kv {

class PrinterSurface;

enum PageNumberStyle : int32_t {
    STYLE_DIGITS = 0,
    STYLE_DASHED = 1,
    STYLE_LOWER_LETTERS = 2,
    STYLE_UPPER_LETTERS = 3,
    STYLE_CHINESE = 4,
    STYLE_CHINESE_CAPITAL = 5,
};
enum PageNumberPosition : int32_t { NUMBER_BOTTOM = 0, NUMBER_TOP = 1, NUMBER_LEFT = 2, NUMBER_RIGHT = 3 };
enum PageAlignment : int32_t { ALIGN_START = 0, ALIGN_CENTRE = 1, ALIGN_END = 2, ALIGN_CUSTOM = 3 };
enum PageNumberFilter : int32_t { FILTER_ALL = 0, FILTER_ODD = -1, FILTER_EVEN = -2 };

// Letters for 0, 1, ...: A ... Z, AA, AB, ..., ZZ, AAA (as spreadsheet columns run).
std::string number_to_letters(int64_t v);
// The Chinese numeral reading of h in ordinary or capital digits.
std::string chinese_numeral(int64_t h, bool capital);
// The page-number text of label or page number n under the current settings.
std::string page_number_text(int32_t n);
// Whether number t is written under the filter.
bool page_number_wanted(int64_t t, int32_t filter);

// The passes; the header's answer is 0 when a header object is gone.
void draw_page_numbers(PrinterSurface& target, int32_t page);
int32_t draw_page_header(PrinterSurface& target, int32_t page);

} // namespace kv
