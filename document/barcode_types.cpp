#include "document/barcode_types.h"

#include <array>

namespace kv {

namespace {

constexpr CheckBoxState kTicked = CHECK_BOX_TICKED_DISABLED;
constexpr CheckBoxState kChoice = CHECK_BOX_ENABLED_CLEARED;
constexpr CheckBoxState kNone = CHECK_BOX_CLEARED_DISABLED;

constexpr InputRule digits(int32_t length, CheckBoxState box = kNone) { return {length, true, false, box}; }
constexpr InputRule text(bool upper, CheckBoxState box = kNone, int32_t length = 0)
{
    return {length, false, upper, box};
}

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

constexpr Symbology row(int32_t type, const char* name, InputRule input, InputRule data_box, int32_t prompt, Flags f)
{
    return {type, name, false, input, data_box, prompt, f.ratio_sensitive, f.start_stop, f.decimal_serial};
}
constexpr Symbology row_2d(int32_t type, const char* name)
{
    return {type, name, true, text(false), text(false), 0, false, false, false};
}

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
    row_2d(BC_PDF417, "PDF 417"),
    row_2d(BC_QR, "QR Code"),
    row_2d(BC_DATAMATRIX, "Data Matrix"),
    row_2d(BC_MAXICODE, "MaxiCode"),
    row_2d(BC_MICROPDF417, "MicroPDF 417"),
};

} // namespace

const Symbology& symbology(int32_t type)
{
    static constexpr Symbology none{};
    for (const Symbology& s : kSymbologies)
        if (s.type == type)
            return s;
    return none;
}

} // namespace kv
