#pragma once
// The label's records: plain values, copied deeply by assignment. Texts are UTF-8;
// the label file holds them in GBK. Lengths of objects are float32 0.01 mm (label
// units), colours Windows RGB (0x00BBGGRR) with 0xFF000000 meaning "none".
// Field order inside each record is the record order the file format follows.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/one_based.h"
#include "document/small_vector.h"

namespace kv {

using Bytes = std::vector<std::uint8_t>;

// The lists of the records: most hold one entry, which then needs no allocation.
using IntList = SmallVector<int32_t, 1>;
using TextList = SmallVector<std::string, 1>;

inline constexpr int32_t COLOUR_NONE = static_cast<int32_t>(0xFF000000u);

// ---------------------------------------------------------------- enumerations

enum ObjectKind : int32_t {
    OBJ_NONE = 0,
    OBJ_LINE = 1,
    OBJ_ELLIPSE = 2,
    OBJ_RECTANGLE = 3,
    OBJ_FILLED_RECT = 4,
    OBJ_DIAMOND = 5,
    OBJ_PARAGRAPH = 6,
    OBJ_PICTURE = 7,
    OBJ_BARCODE = 8,
    OBJ_DATA_SOURCE = 9,
    OBJ_TEXT = 10,
    OBJ_TABLE = 11,
    OBJ_CURVE = 12,
    OBJ_POLYGON = 13,
    OBJ_2D_BARCODE = 14,
};

// Where an object's text comes from. The print-time entry has a different stored
// code per kind: 5 in text objects, 3 in barcodes, 2 in paragraphs.
enum ContentMode : int32_t {
    CONTENT_FIXED = 0,
    CONTENT_FIELD = 1,
    CONTENT_SERIAL = 2,
    CONTENT_DATE = 3,
    CONTENT_TIME = 4,
    CONTENT_PROMPT = 5,
    CONTENT_PROMPT_PARAGRAPH = 2,
    CONTENT_PROMPT_BARCODE = 3,
};

enum DataSourceKind : int32_t {
    SRC_NONE = 0,
    SRC_TEXT = 1,
    SRC_EXCEL = 2,
    SRC_ACCESS = 3,
    SRC_MYSQL = 4,
    SRC_SQLSERVER = 5,
    SRC_EDB = 6,
    SRC_DBF = 7,
    SRC_ORACLE = 8,
    SRC_SQLITE = 9,
    SRC_DB2 = 10,
    SRC_CUSTOM = 11,
};

enum PenStyle : int32_t {
    PEN_SOLID = 1,
    PEN_DASH = 2,
    PEN_DOT = 3,
    PEN_DASH_DOT = 4,
    PEN_DASH_DOT_DOT = 5,
    PEN_INSIDE_FRAME = 6,
};

enum HatchStyle : int32_t {
    HATCH_NONE = 1,
    HATCH_RIGHT_DIAGONAL = 2,
    HATCH_CROSS = 3,
    HATCH_DIAGONAL_CROSS = 4,
    HATCH_LEFT_DIAGONAL = 5,
    HATCH_HORIZONTAL = 6,
    HATCH_VERTICAL = 7,
    HATCH_DOTS = 10,
    HATCH_CONFETTI = 37,
    HATCH_WAVE = 39,
    HATCH_DIAGONAL_BRICK = 40,
    HATCH_HORIZONTAL_BRICK = 41,
    HATCH_WEAVE = 42,
    HATCH_PLAID = 43,
    HATCH_DIVOT = 44,
    HATCH_DOTTED_GRID = 45,
    HATCH_DOTTED_DIAMOND = 46,
    HATCH_SHINGLE = 47,
    HATCH_SPHERE = 49,
    HATCH_CHECKERBOARD = 53,
    HATCH_SOLID_DIAMOND = 55,
};

enum GradientMode : int32_t {
    GRADIENT_NONE = 0,
    GRADIENT_TOP_DOWN = 1,
    GRADIENT_LEFT_RIGHT = 2,
    GRADIENT_TOP_LEFT = 3,
    GRADIENT_TOP_RIGHT = 4,
    GRADIENT_BOTTOM_UP = 5,
    GRADIENT_RIGHT_LEFT = 6,
    GRADIENT_BOTTOM_RIGHT = 7,
    GRADIENT_BOTTOM_LEFT = 8,
};

enum PictureSource : int32_t {
    PIC_LINKED = 1,
    PIC_EMBEDDED = 2,
    PIC_FIELD = 3,
};

enum SerialStyle : int32_t {
    SERIAL_DEC = 0,
    SERIAL_HEX = 1,
    SERIAL_ALPHA = 2,
    SERIAL_BASE36 = 3,
    SERIAL_BASE32_NO_ILOQ = 4,
    SERIAL_BASE32_NO_IOQU = 5,
    SERIAL_BASE34 = 6,
    SERIAL_CUSTOM = 7,
};

enum CountDirection : int32_t {
    COUNT_UP = 0,
    COUNT_DOWN = 1,
};

enum SpecialMode : int32_t {
    SPECIAL_NONE = 0,
    SPECIAL_DECIMALS = 1,
    SPECIAL_LEFT = 2,
    SPECIAL_UPPER = 3,
    SPECIAL_LOWER = 4,
    SPECIAL_NUMERALS_TRAD = 5,
    SPECIAL_NUMERALS_SIMP = 6,
    SPECIAL_AMOUNT_TRAD = 7,
    SPECIAL_AMOUNT_SIMP = 8,
};

enum TextAlign : int32_t {
    TA_LEFT = 0,
    TA_CENTRE = 1,
    TA_RIGHT = 2,
    TA_SPREAD = 3,
};

enum BarcodeTextAlign : int32_t {
    BTA_CENTRE = 0,
    BTA_LEFT = 1,
    BTA_RIGHT = 2,
    BTA_SPREAD = 3,
};

enum MulticolorOrder : int32_t {
    ORDER_SEQUENTIAL = 0,
    ORDER_RANDOM = 1,
    ORDER_SYSTEM_RANDOM = 2,
};

enum SeparatorKind : int32_t {
    SEP_LINE = 0,
    SEP_SPACE = 1,
    SEP_SLASH = 2,
    SEP_COMMA = 3,
    SEP_OTHER = 4,
    SEP_FIXED_WIDTH = 5,
    SEP_TAB = 6,
};

enum DbfDriver : int32_t {
    DBF_JET = 0,
    DBF_VFP_FOLDER = 1,
    DBF_DBASE_ODBC_533 = 2,
    DBF_DBASE_ODBC_277 = 3,
    DBF_VFP_FILE = 4,
    DBF_ACE = 5,
};

// ---------------------------------------------------------------- basic records

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const PointF&) const = default;
};

// Font of a text-bearing object, of page numbers and of page headers. No colour:
// the owning record holds it.
struct FontProps {
    int32_t escapement = 0;  // tenths of a degree
    bool bold = false;       // weight 700, else 400
    bool italic = false;
    bool strikeout = false;
    bool underline = false;
    int32_t size = 9;  // points
    std::string face = "宋体";
    bool operator==(const FontProps&) const = default;
};

// Font parameters kept from the installed font of the face when a text is measured.
struct FontDetail {
    std::uint8_t charset = 0;
    std::uint8_t out_precision = 0;
    std::uint8_t clip_precision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitch_and_family = 0;
    SmallVector<std::uint8_t, 33> face_bytes = SmallVector<std::uint8_t, 33>(33, 0);  // face name, zero-padded
    bool operator==(const FontDetail&) const = default;
};

struct FieldBinding {
    std::string source_name;  // name of the data-source object
    std::string field_name;
    int32_t field_position = 0;  // 1-based
    bool aux_flag = false;       // barcode records only
    std::string aux_text_1;
    std::string aux_text_2;
    bool operator==(const FieldBinding&) const = default;
};

// The counter of a serial number. Big integers are held as decimal text; the
// counting itself belongs to the variable-data code.
struct SerialCounter {
    bool initialised = false;
    std::map<std::string, int32_t> digit_values;  // alphabet character -> 1-based position
    std::vector<std::string> digits;              // alphabet characters in order
    std::string start_value = "0";
    int32_t base_code = 0;
    std::string start_text;
    std::string shown_text;
    int32_t leading_zeros = 0;
    std::string fixed_prefix;
    std::string digit_run;
    std::string last_text;
    int32_t run_zeros = 0;
    std::string fixed_text;
    std::string zero = "0";
    std::string one = "1";
    bool operator==(const SerialCounter&) const = default;
};

struct SerialSettings {
    int32_t style = SERIAL_DEC;      // SerialStyle
    int32_t direction = COUNT_UP;    // CountDirection
    int32_t step = 0;
    bool aux_flag = false;  // barcode records only
    std::string aux_text_1;
    std::string aux_text_2;
    bool threshold_on = false;
    int32_t threshold = 0;
    int32_t threshold_base = 0;  // memory only
    bool update_after_print = false;
    std::string code_table;  // alphabet of SERIAL_CUSTOM
    SerialCounter counter;   // memory only
    int32_t run_state = 0;           // memory only
    int32_t is_quantity_serial = 0;  // memory only
    int32_t gs1_check_digit = 0;     // memory only, set by the run preparation
    int32_t per_copy = 0;            // memory only, set by the run preparation
    bool operator==(const SerialSettings&) const = default;
};

struct DateSettings {
    int32_t style = 0;
    int32_t day_offset = 0;
    bool operator==(const DateSettings&) const = default;
};

struct TimeSettings {
    int32_t style = 0;
    int32_t minute_offset = 0;
    bool operator==(const TimeSettings&) const = default;
};

struct PromptSettings {
    std::string prompt_text;
    int32_t max_length = 0;    // 0 = no limit
    std::string entered_text;  // memory only
    bool operator==(const PromptSettings&) const = default;
};

struct SpecialProcessing {
    int32_t mode = SPECIAL_NONE;  // SpecialMode
    int32_t decimals = 0;
    bool thousands = false;
    bool rounding = false;
    int32_t length_limit = 0;
    bool operator==(const SpecialProcessing&) const = default;
};

struct MulticolorSettings {
    bool enabled = false;
    IntList colours = {0};
    int32_t order = ORDER_SEQUENTIAL;  // MulticolorOrder
    std::string range;  // "a-b", "-65535" for all; 2-D barcodes: pattern "1" to "8"
    bool operator==(const MulticolorSettings&) const = default;
};

// ---------------------------------------------------------------- shape kinds

struct LineProps {
    int32_t pen_style = 0;  // PenStyle
    int32_t width = 0;      // designer pixels at 100 %
    int32_t colour = 0;
    bool head_arrow = false;  // at the second corner
    bool tail_arrow = false;  // at the first corner
    int32_t arrow_size = 0;   // units of 10 designer pixels
    bool operator==(const LineProps&) const = default;
};

struct EllipseProps {
    int32_t pen_style = 0;
    int32_t width = 0;
    int32_t border_colour = 0;
    int32_t fill_colour = 0;
    int32_t hatch_style = 0;  // HatchStyle
    int32_t hatch_colour = 0;
    bool operator==(const EllipseProps&) const = default;
};

using DiamondProps = EllipseProps;

struct RectangleProps {
    int32_t pen_style = 0;
    int32_t width = 0;
    int32_t border_colour = 0;
    int32_t fill_colour = 0;
    int32_t hatch_style = 0;
    int32_t hatch_colour = 0;
    bool rounded = false;
    int32_t corner_width = 0;   // label units
    int32_t corner_height = 0;  // kept equal to corner_width
    bool operator==(const RectangleProps&) const = default;
};

struct FilledRectProps {
    std::array<int32_t, 2> colours = {0, 0};
    int32_t mode = GRADIENT_NONE;  // GradientMode
    bool operator==(const FilledRectProps&) const = default;
};

struct PolygonProps {
    std::vector<PointF> points = {PointF{}};
    int32_t pen_style = 0;
    int32_t width = 0;
    int32_t border_colour = 0;
    int32_t fill_colour = 0;
    int32_t hatch_style = 0;
    int32_t hatch_colour = 0;
    bool operator==(const PolygonProps&) const = default;
};

struct CurveProps {
    int32_t pen_style = 0;
    int32_t width = 0;
    int32_t colour = 0;
    std::vector<PointF> points = {PointF{}};
    int32_t roughness = 0;
    bool operator==(const CurveProps&) const = default;
};

// A table object has no properties; the file holds none of these.
struct TableProps {
    int32_t value_1 = 0;
    int32_t value_2 = 0;
    int32_t value_3 = 0;
    bool operator==(const TableProps&) const = default;
};

// ---------------------------------------------------------------- text kinds

struct TextProps {
    std::string text;
    bool extra_on = false;
    std::string head_text;
    std::string tail_text;
    int32_t char_spacing = 0;   // designer device pixels
    int32_t char_width = 0;     // LOGFONT width
    int32_t char_height = 0;    // LOGFONT height
    int32_t extra_spacing = 0;  // spacing that fills the box
    FontProps font;
    float font_size = 0.0f;  // points
    int32_t text_colour = 0;
    int32_t back_colour = 0;
    int32_t rotation = 0;  // 0, 90, 180, 270
    int32_t content_mode = CONTENT_FIXED;
    FieldBinding binding;
    SerialSettings serial;
    DateSettings date;
    TimeSettings time;
    PromptSettings prompt;
    SpecialProcessing special;
    bool right_to_left = false;
    FontDetail font_detail;
    bool print_as_picture = false;
    int32_t text_align = TA_LEFT;  // TextAlign
    int32_t designed_width = 0;
    bool segment_on = false;
    std::string segment_separator;
    std::string segment_rule;
    MulticolorSettings multicolor;
    bool operator==(const TextProps&) const = default;
};

struct ParagraphProps {
    TextList lines = {std::string()};
    std::string text;
    int32_t text_align = TA_LEFT;
    int32_t text_colour = 0;
    int32_t back_colour = 0;
    FontProps font;
    int32_t content_mode = CONTENT_FIXED;  // 0 fixed, 1 field, 2 print-time entry
    FieldBinding binding;
    PromptSettings prompt;
    SpecialProcessing special;
    bool right_to_left = false;
    bool segment_on = false;
    std::string segment_separator;
    std::string segment_rule;
    bool operator==(const ParagraphProps&) const = default;
};

// ---------------------------------------------------------------- linear barcode

struct LegacyEanOptions {
    float magnification = 0.0f;
    bool quiet_zone_marks = false;
    bool operator==(const LegacyEanOptions&) const = default;
};

struct LegacyCodabarOptions {
    float value = 0.0f;
    bool flag = false;
    bool operator==(const LegacyCodabarOptions&) const = default;
};

struct LegacyCode39Options {
    bool flag_1 = false;
    float value_1 = 0.0f;
    bool flag_2 = false;
    float module_width = 0.0f;  // from 1.1; also copied to options.module_width
    float value_2 = 0.0f;       // from 1.1
    bool flag_3 = false;        // from 1.1
    bool operator==(const LegacyCode39Options&) const = default;
};

struct EanOptions {
    float magnification = 0.0f;  // step 0 (free) or 1 to 14
    bool quiet_zone_marks = false;
    bool truncated = false;
    bool addon_on = false;
    int32_t addon_five = 0;  // 0 two digits, 1 five digits
    int32_t addon_style = 0;
    float addon_gap = 0.0f;  // module widths
    bool operator==(const EanOptions&) const = default;
};

struct LinearBarcodeOptions {
    bool check_digit = false;
    float ratio = 0.0f;  // wide to narrow
    bool show_start_stop = false;
    float module_width = 0.0f;  // mils
    float reserved_value = 0.0f;
    bool text_above = false;
    EanOptions ean;
    int32_t code128_start = 0;  // 0 none, 1 set A, 2 set B
    bool operator==(const LinearBarcodeOptions&) const = default;
};

struct BearerBarOptions {
    bool show = false;
    int32_t style = 0;
    int32_t quiet_width = 0;  // module widths
    int32_t bar_width = 0;    // module widths
    bool operator==(const BearerBarOptions&) const = default;
};

struct LinearBarcodeProps {
    int32_t type = 0;  // BarcodeType 10 to 48
    std::string data;
    int32_t rotation = 0;
    int32_t fore_colour = 0;
    int32_t back_colour = 0;
    bool show_text = false;
    int32_t content_mode = CONTENT_FIXED;  // 0 fixed, 1 field, 2 serial, 3 print-time entry
    FontProps font;
    LegacyEanOptions legacy_ean;
    LegacyCodabarOptions legacy_codabar;
    LegacyCode39Options legacy_code39;
    LinearBarcodeOptions options;
    FieldBinding binding;
    SerialSettings serial;
    PromptSettings prompt;
    int32_t text_align = BTA_CENTRE;  // BarcodeTextAlign
    bool segment_on = false;
    std::string segment_separator;
    std::string segment_rule;
    bool extra_on = false;
    std::string head_text;
    std::string tail_text;
    float char_spacing = 0.0f;  // millimetres
    BearerBarOptions bearer;
    std::string gs1_layout;
    bool hide_ai_brackets = false;
    int32_t bar_adjust = 0;  // -25 to 25
    MulticolorSettings multicolor;
    bool operator==(const LinearBarcodeProps&) const = default;
};

// ---------------------------------------------------------------- 2-D barcode

struct Pdf417Options {
    int32_t error_level = 0;  // -1 automatic, 0 to 8
    int32_t rows = 0;         // -1 automatic, 3 to 90
    int32_t columns = 0;      // -1 automatic, 1 to 30
    int32_t row_height = 0;   // module sizes, 1 to 10
    bool truncated = false;
    bool operator==(const Pdf417Options&) const = default;
};

struct QrOptions {
    int32_t error_level = 0;  // 0 L, 1 M, 2 Q, 3 H
    int32_t version = 0;      // 0 automatic, 1 to 40
    bool auto_grow = false;
    int32_t mask = 0;        // -1 automatic, 0 to 7
    int32_t utf8 = 0;        // 1: data converted to UTF-8 before encoding
    int32_t input_form = 0;  // form QrInputWindow last built
    bool operator==(const QrOptions&) const = default;
};

struct DataMatrixOptions {
    int32_t size = 0;    // -2 auto rectangle, -1 auto square, 0 to 29 fixed sizes
    int32_t scheme = 0;  // 0 ASCII, 1 C40, 2 Text, 3 X12, 4 EDIFACT, 5 Base 256
    bool operator==(const DataMatrixOptions&) const = default;
};

struct MaxiCodeOptions {
    std::string postal_code;
    std::string country_code;
    std::string service_class;
    std::string mode;
    std::string primary_message;
    std::string secondary_message;
    std::string special_message;
    bool fixed_size = false;
    bool operator==(const MaxiCodeOptions&) const = default;
};

struct MicroPdf417Input {
    std::string data;  // filled at encoding time, never stored
    int32_t columns = 0;
    int32_t rows = 0;
    bool operator==(const MicroPdf417Input&) const = default;
};

struct MicroPdf417Options {
    MicroPdf417Input input;
    int32_t row_height = 0;
    bool operator==(const MicroPdf417Options&) const = default;
};

struct Barcode2DProps {
    int32_t type = 0;  // a 2-D BarcodeType (BC_PDF417 ... BC_MICROPDF417)
    std::string data;
    int32_t rotation = 0;
    int32_t fore_colour = 0;
    int32_t back_colour = 0;
    float module_size = 0.0f;  // mils
    Pdf417Options pdf417;
    QrOptions qr;
    DataMatrixOptions data_matrix;
    MaxiCodeOptions maxicode;
    MicroPdf417Options micro_pdf417;
    int32_t content_mode = CONTENT_FIXED;  // 0 fixed, 1 field, 2 serial, 3 print-time entry
    FieldBinding binding;
    SerialSettings serial;
    PromptSettings prompt;
    // Cache of the last encoding; never stored.
    Pdf417Options cached_pdf417;
    QrOptions cached_qr;
    DataMatrixOptions cached_data_matrix;
    MaxiCodeOptions cached_maxicode;
    MicroPdf417Options cached_micro_pdf417;
    std::vector<std::string> rows = {std::string()};
    std::string cached_data;
    float cached_module_size = 0.0f;
    bool extra_on = false;
    std::string head_text;
    std::string tail_text;
    int32_t bar_adjust = 0;
    MulticolorSettings multicolor;
    bool operator==(const Barcode2DProps&) const = default;
};

// ---------------------------------------------------------------- picture

struct PictureProps {
    int32_t source = 0;  // PictureSource
    std::string path;
    // The image file's own bytes (PNG, JPEG, BMP, GIF, TIFF as loaded); stored only
    // for PIC_EMBEDDED.
    Bytes image;
    std::string source_name;  // PIC_FIELD
    std::string field_name;
    int32_t field_position = 0;
    int32_t transparent_colour = 0;
    bool mirror_horizontal = false;
    bool mirror_vertical = false;
    int32_t rotation = 0;  // -90, 0, 90, 180
    bool keep_aspect = false;
    Bytes field_image;  // designer cache, never stored
    bool operator==(const PictureProps&) const = default;
};

// ---------------------------------------------------------------- data source

struct TextSourceSettings {
    std::string path;
    std::string separator;
    std::string range;
    int32_t separator_kind = SEP_LINE;  // SeparatorKind
    bool reserved_flag = false;
    bool operator==(const TextSourceSettings&) const = default;
};

struct ExcelSourceSettings {
    std::string path;
    std::string sheet_number;
    std::string sheet;
    IntList field_indexes = {0};  // counted from 1
    std::string field_list;  // names joined by "korvell2008"
    std::string range;
    int32_t sheet_record_count = 0;
    bool operator==(const ExcelSourceSettings&) const = default;
};

struct AccessSourceSettings {
    std::string path;
    std::string password;
    TextList tables = {std::string()};
    int32_t table_position = 0;  // 1-based
    TextList fields = {std::string()};
    IntList field_indexes = {0};
    std::string range;
    bool operator==(const AccessSourceSettings&) const = default;
};

struct MySqlSourceSettings {
    std::string server;
    std::string user;
    std::string password;
    std::string database;
    int32_t port = 0;
    std::string table;
    IntList field_indexes = {0};
    std::string range;
    bool operator==(const MySqlSourceSettings&) const = default;
};

struct SqlServerSourceSettings {
    std::string server;
    std::string database;
    std::string user;
    std::string password;
    std::string table;
    IntList field_indexes = {0};
    std::string range;
    bool operator==(const SqlServerSourceSettings&) const = default;
};

struct EdbSourceSettings {
    std::string path;
    std::string password;
    TextList fields = {std::string()};
    IntList field_indexes = {0};
    std::string range;
    bool operator==(const EdbSourceSettings&) const = default;
};

struct DbfSourceSettings {
    std::string path;
    std::string password;
    TextList fields = {std::string()};
    IntList field_indexes = {0};
    std::string range;
    int32_t driver = DBF_JET;  // DbfDriver
    bool operator==(const DbfSourceSettings&) const = default;
};

struct OracleSourceSettings {
    int32_t version = 0;
    std::string server;
    std::string database;
    std::string user;
    std::string password;
    std::string table;
    IntList field_indexes = {0};
    std::string range;
    int32_t table_record_count = 0;
    bool operator==(const OracleSourceSettings&) const = default;
};

struct SqliteSourceSettings {
    std::string path;
    std::string password;
    std::string table;
    IntList field_indexes = {0};
    std::string range;
    bool operator==(const SqliteSourceSettings&) const = default;
};

struct Db2SourceSettings {
    std::string server;
    std::string database;
    std::string user;
    std::string password;
    std::string port;
    std::string protocol;
    std::string table;
    IntList field_indexes = {0};
    std::string range;
    bool operator==(const Db2SourceSettings&) const = default;
};

struct CustomSourceSettings {
    std::string connection;
    std::string table;
    IntList field_indexes = {0};
    std::string range;
    bool operator==(const CustomSourceSettings&) const = default;
};

struct DataSourceProps {
    int32_t kind = SRC_NONE;  // DataSourceKind
    TextSourceSettings text;
    ExcelSourceSettings excel;
    AccessSourceSettings access;
    MySqlSourceSettings mysql;
    SqlServerSourceSettings sql_server;
    EdbSourceSettings edb;
    DbfSourceSettings dbf;
    OracleSourceSettings oracle;
    SqliteSourceSettings sqlite;
    Db2SourceSettings db2;
    CustomSourceSettings custom;
    TextList field_names = {std::string()};
    int32_t record_count = 0;
    TextList first_record = {std::string()};
    bool operator==(const DataSourceProps&) const = default;
};

// ---------------------------------------------------------------- objects

// Geometry, kind and one property record per kind; only the kind's own is used.
struct ShapeRecord {
    std::string alias;  // layer alias, "" = none
    std::array<PointF, 2> corners = {PointF{}, PointF{}};
    int32_t kind = OBJ_NONE;  // ObjectKind
    LineProps line;
    EllipseProps ellipse;
    RectangleProps rectangle;
    FilledRectProps filled_rect;
    DiamondProps diamond;
    PictureProps picture;
    ParagraphProps paragraph;
    LinearBarcodeProps barcode;
    Barcode2DProps barcode_2d;
    DataSourceProps data_source;
    TextProps text;
    PolygonProps polygon;
    CurveProps curve;
    TableProps table;
    bool is_interface_variable = false;
    bool operator==(const ShapeRecord&) const = default;
};

struct LabelObject {
    std::string name;
    bool is_locked = false;
    bool is_hidden = false;
    bool not_printable = false;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    ShapeRecord shape;
    // A salted hash of the lock password (see document/password.h); "" = no lock.
    std::string lock_password;
    bool operator==(const LabelObject&) const = default;
};

// ---------------------------------------------------------------- label level

inline constexpr char LABEL_FILE_MAGIC[] = "Korvell";
inline constexpr float LABEL_FILE_VERSION = 8.0f;
inline constexpr int32_t LABEL_FILE_TRAILER = 1586898;

struct LabelHeader {
    std::string magic;
    float format_version = 0.0f;
    int32_t trailer_mark = 0;
    std::string label_name;
    std::string description;
    std::string author;
    std::string post_code;
    std::string address;
    std::string phone;
    std::string fax;
    std::string email;
    std::string home_page;
    int32_t show_tip_on_open = 0;
    int32_t reserved_value = 0;
    std::string password;  // plain text in memory; "" = none
    std::string created_time;
    std::string modified_time;
    bool operator==(const LabelHeader&) const = default;
};

// PageSetup.shape codes.
constexpr int32_t PAGE_RECTANGLE = 0;
constexpr int32_t PAGE_ELLIPSE = 1;
constexpr int32_t PAGE_ROUNDED_RECT = 2;
constexpr int32_t PAGE_DIAMOND = 3;
// A stored shape code as every output draws it: one the program does not know (a file
// may hold any) is a rectangle.
constexpr int32_t drawn_label_shape(int32_t shape)
{
    return shape >= PAGE_RECTANGLE && shape <= PAGE_DIAMOND ? shape : PAGE_RECTANGLE;
}

struct PageSetup {
    float width = 0.0f;   // millimetres
    float height = 0.0f;  // millimetres
    int32_t shape = 0;    // PAGE_RECTANGLE ... PAGE_DIAMOND
    int32_t colour = 0;
    int32_t pattern = 0;  // HatchStyle
    int32_t pattern_colour = 0;
    Bytes picture;  // the background picture file's own bytes; empty = none
    int32_t corner = 0;
    int32_t reserved_value = 0;
    std::string reserved_text;
    bool operator==(const PageSetup&) const = default;
};

struct GuideLine {
    int32_t orientation = 0;  // not 0: vertical at x = position; 0: horizontal
    float position = 0.0f;    // label units
    bool operator==(const GuideLine&) const = default;
};

struct PageNumberSettings {
    int32_t position = 0;
    int32_t alignment = 0;
    int32_t number_style = 0;
    int32_t start_number = 0;
    FontProps font;
    int32_t colour = 0;
    std::string prefix;
    std::string suffix;
    float top_margin = 0.0f;
    float left_margin = 0.0f;
    bool production_mark_on = false;
    int32_t mark_object = 0;
    std::string connector;
    bool hide_number = false;
    int32_t page_filter = 0;  // 0 all, -1 odd, -2 even, n every n-th page
    bool operator==(const PageNumberSettings&) const = default;
};

// What the page header shows.
enum PageHeaderKind : int32_t { HEADER_TEXT = 0, HEADER_OBJECT = 1, HEADER_FILE = 2 };

struct PageHeaderSettings {
    int32_t position = 0;   // 0 top, 1 bottom
    int32_t alignment = 0;  // 0 left, 1 centre, 2 right
    float top_margin = 0.0f;
    float left_margin = 0.0f;
    int32_t header_kind = HEADER_TEXT;  // PageHeaderKind: text, an object of the label, another label file
    std::string text;
    FontProps font;
    int32_t colour = 0;
    std::string object_name;
    int32_t print_on_labels = 0;
    std::string file_path;
    bool operator==(const PageHeaderSettings&) const = default;
};

struct PrintQuantity {
    std::uint8_t from_field = 0;  // 1: copies per record from a data-source field
    int32_t copies = 1;
    std::string source_name;
    std::string field_name;
    int32_t field_position = 0;
    bool internal_serial = false;
    std::string serial_object;
    bool operator==(const PrintQuantity&) const = default;
};

// Lengths in millimetres.
struct PrintSettings {
    int32_t printer_kind = 0;  // 1 label printer, 0 ordinary printer
    int32_t paper_index = 0;
    float paper_width = 0.0f;
    float paper_height = 0.0f;
    float horizontal_gap = 0.0f;
    float vertical_gap = 0.0f;
    float top_margin = 0.0f;
    float left_margin = 0.0f;
    int32_t start_position = 1;
    int32_t vertical_order = 0;
    int32_t auto_layout = 0;
    int32_t page_numbers_on = 0;
    bool print_border = false;
    int32_t label_quantity = 0;
    bool inner_cut_lines = false;
    bool cut_points = false;
    int32_t landscape = 0;
    bool mirror = false;
    int32_t printer_columns = 0;
    PageNumberSettings page_numbers;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t page_header_on = 0;
    PageHeaderSettings page_header;
    float horizontal_correction = 0.0f;
    float vertical_correction = 0.0f;
    int32_t printer_dpi = 0;
    bool pixel_driver = false;
    PrintQuantity quantity;
    float horizontal_gap_correction = 0.0f;
    float vertical_gap_correction = 0.0f;
    bool outer_cut_lines = false;
    int32_t cut_line_colour = 0;
    float outer_cut_offset = 0.0f;
    bool operator==(const PrintSettings&) const = default;
};

// The designer's view state stored with a label: current object, multiple
// selection and zoom. The designer owns the live values; the file carries them.
struct ViewState {
    int32_t selected_index = 0;     // 1-based, 0 = none
    std::vector<int32_t> selection;  // 1-based indexes
    float zoom = 1.0f;
    bool operator==(const ViewState&) const = default;
};

} // namespace kv
