/*
 * Answers questions about a barcode type from one compile-time table and decides when a 2-D symbol
 * must be encoded or laid out again. Linear rows carry input rules and flags; a 2-D row points to
 * a record of functions, built by templates from two members of the barcode properties, the live
 * options and their cached copy. Lookups by type fall back on an empty row, so callers always get
 * a valid reference. The out-of-date checks compare live values with cached ones, so the cache has
 * to be refreshed after a fit or they keep reporting a change. The same pairs of members also
 * serve label files, where field order and file version matter.
 */
#include "document/barcode_types.h"

#include "document/records.h"

#include <array>

namespace kv {

namespace {

constexpr CheckBoxState kTicked = CHECK_BOX_TICKED_DISABLED;
constexpr CheckBoxState kChoice = CHECK_BOX_ENABLED_CLEARED;
constexpr CheckBoxState kNone = CHECK_BOX_CLEARED_DISABLED;

// Values are given by position, here and in the helpers below, so they must follow the member
// order of the structure they fill. digits(7, kTicked) takes at most seven digits and shows a
// ticked, locked box.
constexpr InputRule digits(int32_t length, CheckBoxState box = kNone) { return {length, true, false, box}; }
constexpr InputRule text(bool upper, CheckBoxState box = kNone, int32_t length = 0)
{
    return {length, false, upper, box};
}

// Names the three trailing switches of a table row, so that a row reads as one word instead of
// three bare booleans.
struct Flags {
    bool ratio_sensitive = false;
    bool start_stop = false;
    bool decimal_serial = false;
};
constexpr Flags kRatio{true, false, false};
constexpr Flags kDecimal{false, false, true};
constexpr Flags kRatioDecimal{true, false, true};
constexpr Flags kRatioStartStop{true, true, false};
constexpr Flags kPlain{};

// The null third value marks the row as linear; is_2d_barcode_type tests nothing else.
constexpr Symbology row(int32_t type, const char* name, InputRule input, InputRule data_box, int32_t prompt, Flags f)
{
    return {type, name, nullptr, input, data_box, prompt, f.ratio_sensitive, f.start_stop, f.decimal_serial};
}
// Only the address of two_d is kept, so it must be an object that lives as long as the table,
// never a temporary.
constexpr Symbology row_2d(int32_t type, const char* name, const Symbology2D& two_d)
{
    return {type, name, &two_d, text(false), text(false), 0, false, false, false};
}

// Pdf417Options and the others: the options of a record, and their cached copies.
template <auto Options, auto Cached, auto Same>
bool same_options(const Barcode2DProps& a, const Barcode2DProps& b)
{
    // Options is a pointer to member and Same a function, both fixed at compile time, so each
    // instantiation is an ordinary function whose address fits a plain function pointer.
    return Same(a.*Options, b.*Options);
}
template <auto Options, auto Cached, auto Same>
bool options_cached(const Barcode2DProps& b)
{
    return Same(b.*Options, b.*Cached);
}
template <auto Options, auto Cached>
void keep_options(Barcode2DProps& b)
{
    // Copies the whole record, including fields the comparisons leave out, such as the QR input
    // form.
    b.*Cached = b.*Options;
}

// The row height is left out because it stretches the symbol without changing its rows. Going from
// height 3 to 4 makes layout_out_of_date true while rows_out_of_date stays false, so the symbol is
// fitted again without a new encoding.
bool pdf417_rows_same(const Pdf417Options& a, const Pdf417Options& b)
{
    return a.error_level == b.error_level && a.rows == b.rows && a.columns == b.columns && a.truncated == b.truncated;
}
bool pdf417_layout_same(const Pdf417Options& a, const Pdf417Options& b)
{
    return pdf417_rows_same(a, b) && a.row_height == b.row_height;
}
// The form the input window built does not change the rows.
bool qr_same(const QrOptions& a, const QrOptions& b)
{
    return a.error_level == b.error_level && a.version == b.version && a.auto_grow == b.auto_grow &&
           a.mask == b.mask && a.utf8 == b.utf8;
}
bool data_matrix_same(const DataMatrixOptions& a, const DataMatrixOptions& b)
{
    return a.size == b.size && a.scheme == b.scheme;
}
// The fixed size changes the module, which the fit compares on its own.
bool maxicode_same(const MaxiCodeOptions& m, const MaxiCodeOptions& n)
{
    return m.postal_code == n.postal_code && m.country_code == n.country_code && m.service_class == n.service_class &&
           m.mode == n.mode && m.primary_message == n.primary_message && m.secondary_message == n.secondary_message &&
           m.special_message == n.special_message;
}
// Split like the PDF417 pair: columns and rows decide the encoding, and the row height counts only
// for the layout.
bool micropdf417_rows_same(const MicroPdf417Options& a, const MicroPdf417Options& b)
{
    return a.input.columns == b.input.columns && a.input.rows == b.input.rows;
}
bool micropdf417_layout_same(const MicroPdf417Options& a, const MicroPdf417Options& b)
{
    return micropdf417_rows_same(a, b) && a.row_height == b.row_height;
}

// The records as label files hold them. Before 3.5 the module size stood inside
// the PDF417 and QR records.
void in_file(OptionFields& f, Pdf417Options& o, float& module_size)
{
    // The calls below are the file format, so their order must not change. Before 3.5 the record
    // is error level, rows, columns, module size, row height; from 3.5 the module size is gone and
    // the truncated flag ends it. A field that is not visited keeps the value it had.
    const bool module_in_options = f.before(3.5f);
    f.i32(o.error_level);
    f.i32(o.rows);
    f.i32(o.columns);
    if (module_in_options)
        f.f32(module_size);
    f.i32(o.row_height);
    if (!module_in_options)
        f.flag(o.truncated);
}
void in_file(OptionFields& f, QrOptions& o, float& module_size)
{
    f.i32(o.error_level);
    f.i32(o.version);
    f.flag(o.auto_grow);
    f.i32(o.mask);
    // There are three layouts: before 3.5 the module size follows the mask, from 3.5 up to 6.9 the
    // record ends at the mask, and from 6.9 the text coding and input form follow it.
    if (f.before(3.5f))
        f.f32(module_size);
    if (!f.before(6.9f)) {
        f.i32(o.utf8);
        f.i32(o.input_form);
    }
}
// The unnamed parameter keeps the signature equal to the others, so options_in_file can call
// whichever overload fits the record type.
void in_file(OptionFields& f, DataMatrixOptions& o, float&)
{
    f.i32(o.size);
    f.i32(o.scheme);
}
void in_file(OptionFields& f, MaxiCodeOptions& o, float&)
{
    f.text(o.postal_code);
    f.text(o.country_code);
    f.text(o.service_class);
    f.text(o.mode);
    f.text(o.primary_message);
    f.text(o.secondary_message);
    f.text(o.special_message);
    f.flag(o.fixed_size);
}
void in_file(OptionFields& f, MicroPdf417Options& o, float&)
{
    f.i32(o.input.columns);
    f.i32(o.input.rows);
    f.i32(o.row_height);
}
template <auto Options, auto Cached>
void options_in_file(OptionFields& f, Barcode2DProps& b, bool cached, float& module_size)
{
    // Both branches are members of the same type, so the choice yields a reference and a reader
    // fills the chosen record itself, not a copy.
    in_file(f, cached ? b.*Cached : b.*Options, module_size);
}

// RowsSame serves both encoding checks and LayoutSame the layout check. A type whose rows alone
// set its extent passes the same function twice. Whatever is not set here keeps the defaults of
// Symbology2D.
template <auto Options, auto Cached, auto RowsSame, auto LayoutSame>
constexpr Symbology2D options_row(int32_t page)
{
    Symbology2D s;
    s.option_page = page;
    s.same_encoding = same_options<Options, Cached, RowsSame>;
    s.encoding_cached = options_cached<Options, Cached, RowsSame>;
    s.layout_cached = options_cached<Options, Cached, LayoutSame>;
    s.keep_cached = keep_options<Options, Cached>;
    s.file_options = options_in_file<Options, Cached>;
    return s;
}

constexpr Symbology2D pdf417_row()
{
    using B = Barcode2DProps;
    Symbology2D s = options_row<&B::pdf417, &B::cached_pdf417, pdf417_rows_same, pdf417_layout_same>(0);
    s.quiet_modules = 2;
    // These lambdas capture nothing, so they convert to function pointers. They return the field's
    // address, which lets a shared box both read and write it.
    s.first_option = [](B& b) { return &b.pdf417.error_level; };
    s.rows = [](B& b) { return &b.pdf417.rows; };
    s.columns = [](B& b) { return &b.pdf417.columns; };
    s.row_height = [](B& b) { return &b.pdf417.row_height; };
    return s;
}

constexpr Symbology2D qr_row()
{
    using B = Barcode2DProps;
    Symbology2D s = options_row<&B::qr, &B::cached_qr, qr_same, qr_same>(1);
    s.quiet_modules = 4;
    s.content_forms = true;
    // With this set, rows_out_of_date is true at each call, whatever the cache holds.
    s.encode_every_draw = true;
    s.failure_mark = true;
    // A QR Code that cannot be made shows the failure mark, never a symbol left
    // over from an earlier encoding.
    s.drop_rows_on_failure = true;
    s.first_option = [](B& b) { return &b.qr.error_level; };
    return s;
}

constexpr Symbology2D data_matrix_row()
{
    using B = Barcode2DProps;
    Symbology2D s = options_row<&B::data_matrix, &B::cached_data_matrix, data_matrix_same, data_matrix_same>(2);
    // Unlike the QR row, this one leaves drop_rows_on_failure off, so the flags do not ask for the
    // last rows to be forgotten.
    s.failure_mark = true;
    s.first_option = [](B& b) { return &b.data_matrix.size; };
    return s;
}

constexpr Symbology2D maxicode_row()
{
    using B = Barcode2DProps;
    Symbology2D s = options_row<&B::maxicode, &B::cached_maxicode, maxicode_same, maxicode_same>(3);
    // Makes layout_out_of_date look at the module size alone. This row sets no row height accessor
    // either, so row_height_modules returns 1 for it.
    s.hexagonal = true;
    s.structured_message = true;
    s.standard_module = 29.742f;
    s.standard_module_pixels = 29.52f;
    return s;
}

constexpr Symbology2D micropdf417_row()
{
    using B = Barcode2DProps;
    Symbology2D s =
        options_row<&B::micro_pdf417, &B::cached_micro_pdf417, micropdf417_rows_same, micropdf417_layout_same>(4);
    s.rows_follow_columns = true;
    s.rows = [](B& b) { return &b.micro_pdf417.input.rows; };
    s.columns = [](B& b) { return &b.micro_pdf417.input.columns; };
    s.row_height = [](B& b) { return &b.micro_pdf417.row_height; };
    return s;
}

// These records must stay at namespace scope and ahead of the table, which stores their addresses
// in a constant expression.
constexpr Symbology2D kPdf417 = pdf417_row();
constexpr Symbology2D kQr = qr_row();
constexpr Symbology2D kDataMatrix = data_matrix_row();
constexpr Symbology2D kMaxiCode = maxicode_row();
constexpr Symbology2D kMicroPdf417 = micropdf417_row();

// In type order. UPC-E with the complementary parity rows is in no type list.
constexpr std::array kSymbologies = {
    row(BC_I2OF5, "Interleaved 2of5", digits(0, kChoice), digits(0), 0, kRatioDecimal),
    row(BC_INDUSTRIAL_2OF5, "Industrial 2of5 ", digits(0, kChoice), digits(0), 0, kRatioDecimal),
    row(BC_MATRIX_2OF5, "Matrix 25( 矩阵25码 )", digits(0, kChoice), digits(0), 0, kRatioDecimal),
    row(BC_CODE39, "Code 39", text(true, kChoice), text(true), 0, kRatioStartStop),
    row(BC_CODE39_EXT, "Code 39 Extended", text(true, kChoice), text(true), 0, kRatioStartStop),
    row(BC_CODE128A, "Code 128 A", text(true, kTicked), text(true), 0, kPlain),
    row(BC_CODE128B, "Code 128 B", text(false, kTicked), text(false), 0, kPlain),
    row(BC_CODE128C, "Code 128 C", digits(0, kTicked), digits(0), 0, kDecimal),
    row(BC_CODE93, "Code 93", text(true), text(true), 0, kPlain),
    row(BC_CODE93_EXT, "Code 93 Extended", text(true), text(true), 0, kPlain),
    row(BC_MSI, "Code MSI", digits(0), digits(0), 0, kDecimal),
    row(BC_POSTNET, "Code PostNet", digits(0), digits(0), 0, kDecimal),
    row(BC_CODABAR, "Codabar( 库德巴码 )", text(false), text(true), 0, kRatio),
    row(BC_EAN8, "EAN-8/JAN-8", digits(7, kTicked), digits(8), 8, kRatioDecimal),
    row(BC_EAN13, "EAN-13/JAN-13", digits(12, kTicked), digits(13), 13, kRatioDecimal),
    row(BC_UPCA, "UPC-A", digits(11, kTicked), digits(12), 12, kRatioDecimal),
    row(BC_UPCE, "UPC-E", digits(6, kTicked), digits(7), 7, kRatioDecimal),
    row(BC_UPCE_INVERTED, "", text(false), digits(7), 7, kRatioDecimal),
    row(BC_UPC_SUPP2, "UPC_Supp2", digits(2), digits(2), 2, kRatioDecimal),
    row(BC_UPC_SUPP5, "UPC_Supp5", digits(5), digits(5), 5, kRatioDecimal),
    row(BC_GS1_128A, "UCC/EAN(GS1)-128 A", text(true), text(true), 0, kPlain),
    row(BC_GS1_128B, "UCC/EAN(GS1)-128 B", text(false), text(false), 0, kPlain),
    row(BC_GS1_128C, "UCC/EAN(GS1)-128 C", digits(0), digits(0), 0, kDecimal),
    row(BC_CODE128_AUTO, "Code 128 Auto", text(false), text(false), 0, kPlain),
    row(BC_GS1_128_AUTO, "UCC/EAN(GS1)-128 Auto", text(false), text(false), 0, kPlain),
    row(BC_ELEC_SUPERVISION, "电子监管码", digits(20), digits(20), 20, kDecimal),
    row(BC_ITF14, "ITF-14", digits(14, kChoice), digits(14), 14, kRatioDecimal),
    row(BC_SSCC18, "SSCC-18", digits(17, kTicked), digits(17), 17, kDecimal),
    row(BC_EAN14, "EAN-14", digits(13, kTicked), digits(13), 13, kDecimal),
    // Interleaved 2 of 5 digits, yet its serial is not held to decimal.
    row(BC_SCC14_ITF, "SCC-14 (ITF)", digits(14, kChoice), digits(14), 14, kRatio),
    row(BC_SCC14_GS1, "SCC-14 (EAN-128)", digits(13, kTicked), digits(13), 13, kDecimal),
    row(BC_GS1_128_MULTI, "UCC/EAN(GS1)-128 Mulit", text(false), text(false), 0, kPlain),
    row(BC_DRUG_SUPERVISION, "药品监管码", digits(20), digits(20), 20, kDecimal),
    // Eight digits and the check digit; the window takes the digits, the page the whole.
    row(BC_MAIL, "邮件条码", text(false, kTicked, 8), text(false, kNone, 9), 13, kDecimal),
    row(BC_CODE11, "Code 11", text(false, kTicked), text(false), 0, kRatio),
    row(BC_TELEPEN, "Telepen", text(true, kTicked), text(false), 0, kRatio),
    row(BC_LOGMARS, "LOGMARS", text(true, kChoice), text(true), 0, kRatio),
    row_2d(BC_PDF417, "PDF 417", kPdf417),
    row_2d(BC_QR, "QR Code", kQr),
    row_2d(BC_DATAMATRIX, "Data Matrix", kDataMatrix),
    row_2d(BC_MAXICODE, "MaxiCode", kMaxiCode),
    row_2d(BC_MICROPDF417, "MicroPDF 417", kMicroPdf417),
};

} // namespace

// The scan returns the first match, so a type must have one row only. Code 41 lies in the linear
// range of is_linear_barcode_type but has no row, and gets the empty one. That row is static, so
// the reference stays valid after the return.
const Symbology& symbology(int32_t type)
{
    static constexpr Symbology none{};
    for (const Symbology& s : kSymbologies)
        if (s.type == type)
            return s;
    return none;
}

// This is a display order of its own, not the order of the codes: MicroPDF417, code 54, stands
// second.
const int32_t k2DTypes[5] = {BC_PDF417, BC_MICROPDF417, BC_QR, BC_DATAMATRIX, BC_MAXICODE};

// A linear type has a row but no 2-D record, so it ends at the same empty record as an unknown
// code. Its function pointers are null and have to be tested before a call.
const Symbology2D& symbology_2d(int32_t type)
{
    static constexpr Symbology2D none{};
    const Symbology2D* s = symbology(type).two_d;
    return s != nullptr ? *s : none;
}

int32_t row_height_modules(const Barcode2DProps& p)
{
    const Symbology2D& s = symbology_2d(p.type);
    // Reads the field only; the accessor serves the page's writes too.
    return s.row_height ? *s.row_height(const_cast<Barcode2DProps&>(p)) : 1;
}

float standard_module_size(const Barcode2DProps& p, bool pixel_driver)
{
    const Symbology2D& s = symbology_2d(p.type);
    // The size is tested first because p.maxicode exists in the properties of every 2-D type; its
    // fixed_size flag counts only for a type that has a standard module.
    if (s.standard_module <= 0.0f || !p.maxicode.fixed_size)
        return 0.0f;
    return pixel_driver ? s.standard_module_pixels : s.standard_module;
}

// The module size is not compared here, since a new module size changes the extent but not the
// rows.
bool rows_out_of_date(const Symbology2D& s, const Barcode2DProps& b)
{
    return s.encode_every_draw || b.data != b.cached_data || (s.encoding_cached && !s.encoding_cached(b));
}

bool layout_out_of_date(const Symbology2D& s, const Barcode2DProps& b)
{
    if (b.module_size != b.cached_module_size)
        return true;
    // New data in a MaxiCode therefore makes rows_out_of_date true but leaves the box alone, while
    // in a PDF417 it makes both true.
    if (s.hexagonal)
        return false;
    return b.data != b.cached_data || (s.layout_cached && !s.layout_cached(b));
}

} // namespace kv
