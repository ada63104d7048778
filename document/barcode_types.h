#pragma once

#include <cstdint>
#include <string>

namespace kv {

struct Barcode2DProps;

// The fields of an option record as a label file holds them, in their order: the
// reader fills each, the writer puts each.
class OptionFields {
public:
    virtual ~OptionFields() = default;
    // The file was written by a version older than `version`.
    virtual bool before(float version) const = 0;
    virtual void i32(int32_t& value) = 0;
    virtual void f32(float& value) = 0;
    virtual void flag(bool& value) = 0;
    virtual void text(std::string& value) = 0;
};

// Barcode type codes. They are stored in label files and used as item data of
// the type lists, so the numbers never change.
enum BarcodeType : int32_t {
    BC_I2OF5 = 10,
    BC_INDUSTRIAL_2OF5 = 11,
    BC_MATRIX_2OF5 = 12,
    BC_CODE39 = 13,
    BC_CODE39_EXT = 14,
    BC_CODE128A = 15,
    BC_CODE128B = 16,
    BC_CODE128C = 17,
    BC_CODE93 = 18,
    BC_CODE93_EXT = 19,
    BC_MSI = 20,
    BC_POSTNET = 21,
    BC_CODABAR = 22,
    BC_EAN8 = 23,
    BC_EAN13 = 24,
    BC_UPCA = 25,
    BC_UPCE = 26,
    BC_UPCE_INVERTED = 27,  // UPC-E with the complementary parity rows
    BC_UPC_SUPP2 = 28,      // two-digit add-on
    BC_UPC_SUPP5 = 29,      // five-digit add-on
    BC_GS1_128A = 30,
    BC_GS1_128B = 31,
    BC_GS1_128C = 32,
    BC_CODE128_AUTO = 33,
    BC_GS1_128_AUTO = 34,
    BC_ELEC_SUPERVISION = 35,
    BC_ITF14 = 36,
    BC_SSCC18 = 37,
    BC_EAN14 = 38,
    BC_SCC14_ITF = 39,
    BC_SCC14_GS1 = 40,
    BC_GS1_128_MULTI = 43,  // several (AI)data elements
    BC_DRUG_SUPERVISION = 44,
    BC_MAIL = 45,
    BC_CODE11 = 46,
    BC_TELEPEN = 47,
    BC_LOGMARS = 48,

    BC_PDF417 = 50,
    BC_QR = 51,
    BC_DATAMATRIX = 52,
    BC_MAXICODE = 53,
    BC_MICROPDF417 = 54,

    // Counter styles of batch generation.
    BC_SERIAL_BASE10 = 1000,
    BC_SERIAL_BASE16 = 1001,
    BC_SERIAL_BASE26 = 1002,
    BC_SERIAL_BASE36 = 1003,
    BC_SERIAL_BASE32_NO_ILOQ = 1004,
    BC_SERIAL_BASE32_NO_IOQU = 1005,
    BC_SERIAL_BASE34 = 1006,
};

// Code 128 automatic start preference (LinearBarcodeOptions.code128_start).
enum Code128StartPreference : int32_t {
    AUTO_START_NONE = 0,
    AUTO_START_A = 1,
    AUTO_START_B = 2,
};

// Every code from 10 to 49 is drawn as a linear symbol.
inline bool is_linear_barcode_type(int32_t type) { return type >= 10 && type <= 49; }
// Bearer bars belong to Interleaved 2 of 5, ITF-14 and SCC-14 (ITF).
inline bool type_has_bearer_bars(int32_t type) { return type == BC_I2OF5 || type == BC_ITF14 || type == BC_SCC14_ITF; }

// The check box of the character input window: how a type takes its check digit.
enum CheckBoxState : int32_t {
    CHECK_BOX_TICKED_DISABLED = 0,  // always added
    CHECK_BOX_ENABLED_CLEARED = 1,  // the user's choice
    CHECK_BOX_CLEARED_DISABLED = 2, // none, or part of the data
};

// What a data box takes for a type.
struct InputRule {
    int32_t max_length = 0;  // 0 = no limit
    bool digits_only = false;
    bool to_upper = false;  // typed lower case becomes upper case
    CheckBoxState check_box = CHECK_BOX_CLEARED_DISABLED;
};

// What a 2-D symbology does differently from the others, for the 2-D page, the
// designer's redraw and the renderers.
struct Symbology2D {
    int32_t option_page = 0;  // its page on the 2-D page's option tabs
    int32_t quiet_modules = 1;  // the quiet zone a side of a barcode picture, in modules
    // Hexagon cells (MaxiCode): the symbol has one extent for a module size, whatever
    // the data, and its cells are not whole pixels.
    bool hexagonal = false;
    // The data is a carrier message of fields (MaxiCode): it has its own wizard and
    // sample, and takes neither control characters nor added characters.
    bool structured_message = false;
    // The fixed module size (mils) of "固定尺寸" on a printer and on a pixel driver; 0: none.
    float standard_module = 0.0f;
    float standard_module_pixels = 0.0f;
    // QR Code: the input window's forms, the colour modules and the text coding.
    bool content_forms = false;
    // The designer encodes at every redraw: the colour modules follow the rows.
    bool encode_every_draw = false;
    // An encoding that fails shows the failure mark; drop_rows also forgets the last rows.
    bool failure_mark = false;
    bool drop_rows_on_failure = false;
    // The row counts on offer depend on the columns (MicroPDF417).
    bool rows_follow_columns = false;
    // The options that make the rows are the same in both records.
    bool (*same_encoding)(const Barcode2DProps& a, const Barcode2DProps& b) = nullptr;
    // The options equal their cached copies: the rows, and with them the row height.
    bool (*encoding_cached)(const Barcode2DProps& b) = nullptr;
    bool (*layout_cached)(const Barcode2DProps& b) = nullptr;
    // Copies the options into the cache the redraw compares with.
    void (*keep_cached)(Barcode2DProps& b) = nullptr;
    // The type's option record in a label file: the live one, or with `cached` the copy
    // an undo image keeps. Files before 3.5 hold the module size inside some records.
    void (*file_options)(OptionFields& fields, Barcode2DProps& b, bool cached, float& module_size) = nullptr;
    // The option fields the 2-D page's shared boxes set; nullptr where the type has none.
    int32_t* (*first_option)(Barcode2DProps& b) = nullptr;  // error level, or Data Matrix's size
    int32_t* (*rows)(Barcode2DProps& b) = nullptr;
    int32_t* (*columns)(Barcode2DProps& b) = nullptr;
    int32_t* (*row_height)(Barcode2DProps& b) = nullptr;  // module heights of a row; none: square modules
};

// One row per symbology: everything the windows and pages decide by the type.
struct Symbology {
    int32_t type = 0;
    const char* name = "";  // item text of the type lists
    const Symbology2D* two_d = nullptr;  // nullptr: a linear symbology
    // The character input window's box: EAN/UPC digits without their check digit.
    InputRule input;
    // The linear page's data box: EAN/UPC with the check digit, add-on digits not counted.
    // Its check box state is not used.
    InputRule data_box;
    int32_t prompt_length = 0;     // fixed length of a print-time entry, 0 = any
    bool ratio_sensitive = false;  // the wide/narrow ratio changes the bars
    bool start_stop = false;       // the start and stop characters can be shown
    bool decimal_serial = false;   // a serial counts in the decimal digits only
};

// The row of a type; an empty row (type 0, no rules) for a code that is no symbology.
const Symbology& symbology(int32_t type);

// The 2-D types in the order of their list.
extern const int32_t k2DTypes[5];

inline bool is_2d_barcode_type(int32_t type) { return symbology(type).two_d != nullptr; }
// The 2-D row of a type; an empty one for a type that is no 2-D symbology.
const Symbology2D& symbology_2d(int32_t type);
// Module heights of one row of the symbol as stored: 1 for square modules.
int32_t row_height_modules(const Barcode2DProps& p);
// The module size "固定尺寸" holds the symbol to; 0 when it does not apply.
float standard_module_size(const Barcode2DProps& p, bool pixel_driver);
// Whether the designer encodes again: the data or the options that make the rows
// differ from the cached copies of the last fit.
bool rows_out_of_date(const Symbology2D& s, const Barcode2DProps& b);
// Whether the designer fits the object's box again: the module size, or what the
// extent follows (the rows and the row height; a hexagonal symbol's follows nothing else).
bool layout_out_of_date(const Symbology2D& s, const Barcode2DProps& b);

inline InputRule input_rule_for_type(int32_t type) { return symbology(type).input; }
inline InputRule data_box_rule_for_type(int32_t type) { return symbology(type).data_box; }

}  // namespace kv
