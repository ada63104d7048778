#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/barcode_types.h"

namespace kv {

// Rules of the barcode character input window and the linear data box: which
// input each type takes, the check digit shown while typing, the checks on OK
// and the GS1 element rows. Pure logic; the windows apply the results.

struct BarcodeTypeEntry {
    const char* text;
    int32_t type;
};
// The 36 linear types in the order of the type lists (item text, item data).
const std::vector<BarcodeTypeEntry>& linear_barcode_type_list();
// Position of the first entry of the type in that list, -1 when absent.
int linear_barcode_type_position(int32_t type);

// Text of the check-digit box while typing: `data_box` is the data box, `combined`
// the head text + data box + tail text when the additional characters are on
// (else the data box), `ticked` the check box. "" when nothing is shown.
std::string input_check_digit_text(int32_t type, const std::string& data_box, const std::string& combined,
                                   bool ticked);

enum InputMessageIcon : int32_t { INPUT_ICON_NONE = 0, INPUT_ICON_ERROR = 1, INPUT_ICON_WARNING = 2 };

struct InputVerdict {
    bool ok = false;
    std::string message;  // fixed Chinese text, to be translated by the caller
    InputMessageIcon icon = INPUT_ICON_NONE;
    std::string result;    // the data handed to the property page
    std::string data_box;  // the data box after the check (Code 128 C may gain a "0")
};

struct InputEntry {
    int32_t type = 0;
    std::string data_box;          // D
    std::string combined;          // T
    std::string check_digit_text;  // the check-digit box
    std::string addon;             // the add-on box
    int32_t addon_max_length = 0;  // 0 = no limit
};
// The refusal of a text holding characters the type's symbol cannot carry (GS1-128 and
// the types built on it take only the GS1 set and the separator 29), "" when it may be
// drawn; a fixed Chinese text, translated by the caller.
std::string linear_character_refusal(int32_t type, const std::string& text);

// The OK checks of the data box, and of the input window for every type but 43, whose
// window checks its rows (see compose_gs1_rows).
InputVerdict confirm_linear_input(const InputEntry& entry);

// GS1 rows. An AI line is a line of gs1_ai_display_list(); "" is the list's
// empty entry.
std::string gs1_line_ai(const std::string& line);
std::string gs1_line_length(const std::string& line);
// Maximum length of a row's data box for the chosen line (0 for the empty entry).
int32_t gs1_row_max_length(const std::string& line);

struct Gs1RowCheck {
    bool ok = false;
    std::string ai;           // "" for an empty row
    std::string check_digit;  // "" when the AI has none
    std::string message;
};
Gs1RowCheck check_gs1_row(const std::string& line, const std::string& data);

struct Gs1Row {
    std::string line;  // chosen AI line, "" for none
    std::string data;  // the row's data box
};
struct Gs1Composition {
    bool ok = false;
    int failed_row = -1;  // 0-based row whose check failed, -1 otherwise
    std::string message;
    std::string element_string;
    std::string segment_list;
};
// Checks the rows in order and joins the filled ones into an element string and
// its segment list ("2-14,2-3").
Gs1Composition compose_gs1_rows(const std::vector<Gs1Row>& rows);

struct Gs1LoadedRow {
    int32_t ai_index = 0;  // position in the AI table from 1, 0 when unknown
    std::string ai;
    std::string data;  // without the check digit of an AI that carries one
};
// Splits an element string by its segment list back into (at most six) rows.
std::vector<Gs1LoadedRow> load_gs1_elements(const std::string& element_string, const std::string& segment_list);

// The linear page's data box of an EAN/UPC or mail symbol split for Enter: the digits
// before the check digit, the check digit as typed ("" when the box holds the digits
// without it) and the EAN/UPC add-on digits. With the add-on on, the add-on is the
// last 2 (or 5) characters once the box holds at least the digits and the add-on; a
// shorter box has no add-on digits. `digits` holds whatever stands before, so a
// wrong length is refused by the length check. Other types: the box as `digits`.
struct CheckedDataBoxParts {
    std::string digits;
    std::string check_digit;
    std::string addon;
};
CheckedDataBoxParts split_checked_data_box(int32_t type, const std::string& box, bool addon_on, bool five_digits);

// The data box of an EAN/UPC object when its add-on is switched: with the
// add-on on, the box takes base + 2 (or + 5) characters, digits one short of the
// base first get their check digit, and a text of another length is followed by
// "00"/"00000" and cut to it; with it off, the box takes
// the base length and shows the object's data cut to it. The base is 13 for
// EAN-13, 8 for EAN-8, 12 for UPC-A and 7 for any other type.
struct AddonDataBox {
    int32_t max_length = 0;
    std::string text;
};
AddonDataBox addon_data_box(int32_t type, bool addon_on, bool five_digits, const std::string& box_text,
                            const std::string& object_data);

// List position of a stored add-on gap ("0 X" ... "20 X"): the gap truncated.
int addon_gap_position(float gap);
// Which style choice (0, 1 or 2) shows a stored add-on style: 2 for any other value.
int addon_style_choice(int32_t style);

}  // namespace kv
