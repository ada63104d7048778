#include "barcode/matrix/wrappers.h"

#include "barcode/matrix/datamatrix/datamatrix_encoder.h"
#include "barcode/matrix/maxicode/maxicode_encoder.h"
#include "barcode/matrix/micropdf417/micropdf417_encoder.h"
#include "barcode/matrix/pdf417/pdf417_encoder.h"
#include "barcode/matrix/qr/qr_encoder.h"
#include "platform/text/encoding.h"

#include <cstring>

namespace kv::matrix {
namespace {

struct ControlName {
    const char* name;
    char character;
};

constexpr ControlName kControlNames[] = {
    {"<SOH>", 1},  {"<STX>", 2},  {"<ETX>", 3},  {"<EOT>", 4},  {"<ENQ>", 5},  {"<ACK>", 6},  {"<BEL>", 7},
    {"<BS>", 8},   {"<HT>", 9},   {"<LF>", 10},  {"<VT>", 11},  {"<FF>", 12},  {"<CR>", 13},  {"<SO>", 14},
    {"<SI>", 15},  {"<DLE>", 16}, {"<DC1>", 17}, {"<DC2>", 18}, {"<DC3>", 19}, {"<DC4>", 20}, {"<NAK>", 21},
    {"<SYN>", 22}, {"<ETB>", 23}, {"<CAN>", 24}, {"<EM>", 25},  {"<SUB>", 26}, {"<ESC>", 27}, {"<FS>", 28},
    {"<GS>", 29},  {"<RS>", 30},  {"<US>", 31},  {"<DEL>", 127},
};

// Copies an encoder's result, releases it, and splits the copy into rows.
template <typename Release>
bool finish(const char* result, Release release, RowsArray& out)
{
    std::string copy = result ? result : "";
    release();
    if (copy.empty()) {
        out.clear();
        return false;
    }
    out = split_rows(copy);
    return true;
}

// The encoders take zero-terminated bytes: a text with a NUL byte in it
// would reach them cut short.
bool has_nul(std::string_view s)
{
    return s.find('\0') != std::string_view::npos;
}

} // namespace

std::string expand_control_char_names(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            bool replaced = false;
            for (const auto& n : kControlNames) {
                size_t len = std::strlen(n.name);
                if (text.compare(i, len, n.name) == 0) {
                    out += n.character;
                    i += len;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out += text[i++];
    }
    return out;
}

std::string to_utf8(std::string_view gbk)
{
    return kv::text::gbk_to_utf8(gbk);
}

bool encode_pdf417_rows(std::string_view data, int error_level, int rows, int columns, int truncated, RowsArray& out)
{
    std::string s = kv::text::utf8_to_gbk(expand_control_char_names(data));
    if (has_nul(s)) {
        out.clear();
        return false;
    }
    return finish(pdf417Code(s.c_str(), error_level, rows, columns, truncated), freeMe2, out);
}

bool encode_qr_rows(std::string_view data, int level, int version, int grow, int mask, int utf8, RowsArray& out)
{
    std::string s = expand_control_char_names(data);
    s = utf8 ? kv::text::plain_utf8(s) : kv::text::utf8_to_gbk(s);
    if (has_nul(s)) {
        out.clear();
        return false;
    }
    const std::string rows = qr::encode_rows(level, version, grow != 0, mask, s);
    if (rows.empty()) {
        out.clear();
        return false;
    }
    out = split_rows(rows);
    return true;
}

bool encode_datamatrix_rows(std::string_view data, int size, int scheme, RowsArray& out)
{
    std::string s = kv::text::utf8_to_gbk(expand_control_char_names(data));
    if (has_nul(s)) {
        out.clear();
        return false;
    }
    return finish(enDataMatrixCode(s.c_str(), size, scheme), freeMe5, out);
}

bool encode_maxicode_rows(const MaxiCodeOptions& options, RowsArray& out)
{
    MaxiCodeOptions o = options;
    for (std::string* f : {&o.postal_code, &o.country, &o.service_class, &o.mode, &o.primary_text,
                           &o.secondary_message, &o.special_message}) {
        *f = kv::text::utf8_to_gbk(*f);
    }
    return finish(enMaxiCode(&o), freeMe3, out);
}

bool encode_micropdf417_rows(std::string_view data, int rows, int columns, RowsArray& out)
{
    MicroPdf417Params p{kv::text::utf8_to_gbk(expand_control_char_names(data)), columns, rows};
    if (has_nul(p.text)) {
        out.clear();
        return false;
    }
    return finish(enMicropdf417(&p), freeMe4, out);
}

QrModuleMatrix qr_module_matrix(const RowsArray& rows)
{
    QrModuleMatrix m;
    if (rows.empty()) return m;
    m.size = row_module_count(rows.front());
    m.modules = rows_to_matrix(rows, m.size);
    if (m.modules.empty()) m.size = 0;
    return m;
}

void attach_encoder_modules()
{
    freeMe2();
    freeMe4();
    freeMe3();
    freeMe5();
}

void detach_encoder_modules()
{
    freeMe2();
    freeMe4();
    freeMe3();
    freeMe5();
}

} // namespace kv::matrix
