#pragma once
// The 2-D encoder wrappers: prepare a barcode object's data, run its encoder,
// release the encoder's result at once and hand back the rows for the
// object's row cache.
//
// Data arrives as UTF-8 text. Each encoder gets GBK bytes, except QR Code with
// its UTF-8 option set, which gets the UTF-8 bytes.
//
// On failure the wrappers empty the caller's rows: an object whose data no
// longer encodes draws no symbol rather than its previous one. No wrapper
// keeps module-wide symbol state; a QR painter builds its module matrix from
// the object's own rows (qr_module_matrix).

#include "barcode/matrix/options.h"
#include "barcode/matrix/rows.h"

#include <string>
#include <string_view>

namespace kv::matrix {

// Every "<SOH>" ... "<US>" and "<DEL>" (upper case, with both brackets)
// replaced by the control character it names.
std::string expand_control_char_names(std::string_view text);

// GBK (GB18030) bytes as UTF-8.
std::string to_utf8(std::string_view gbk);

bool encode_pdf417_rows(std::string_view data, int error_level, int rows, int columns, int truncated, RowsArray& out);
// The rows carry everything the painter needs.
bool encode_qr_rows(std::string_view data, int level, int version, int grow, int mask, int utf8, RowsArray& out);
bool encode_datamatrix_rows(std::string_view data, int size, int scheme, RowsArray& out);
// The options carry the texts, unchanged.
bool encode_maxicode_rows(const MaxiCodeOptions& options, RowsArray& out);
// Note the order: rows before columns.
bool encode_micropdf417_rows(std::string_view data, int rows, int columns, RowsArray& out);

struct QrModuleMatrix {
    int size = 0;                 // modules per side: the width of the first row
    std::vector<uint8_t> modules; // size x size, row after row, 1 dark
};
QrModuleMatrix qr_module_matrix(const RowsArray& rows);

// Start-up and shutdown of the five encoders (PDF417, MicroPDF417, MaxiCode,
// Data Matrix, QR Code, in this order): no encoder holds a result after them.
void attach_encoder_modules();
void detach_encoder_modules();

} // namespace kv::matrix
