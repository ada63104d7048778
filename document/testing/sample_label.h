#pragma once
// Label records with every stored field set away from its start value, for the
// format tests and the fuzz seeds. Only fields the file stores are set, so a
// record read back equals the one written.

#include <vector>

#include "document/label_format.h"
#include "document/records.h"

namespace kv::testing {

LabelObject sample_object(int32_t kind);
TextProps sample_text(int32_t content_mode);
LinearBarcodeProps sample_linear_barcode(int32_t content_mode);
Barcode2DProps sample_barcode_2d(int32_t type, int32_t content_mode);
DataSourceProps sample_data_source(int32_t kind);
PrintSettings sample_print_settings(bool page_numbers, int32_t header_kind);
// A label holding one object of every kind.
LabelContent sample_label();

} // namespace kv::testing
