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

// 50 x 30 mm labels, 4 x 9 on A4 from 4 mm left and 8 mm down, one label, one copy.
void set_a4_sheet_of_labels(PageSetup& page, PrintSettings& ps);

// What a label of long texts holds its bulk in: 24 paragraph lines of 1 MiB, 24 text
// objects of 1 MB, or as many empty paragraph lines as a label's lists hold.
enum class Bulk { long_lines, long_texts, empty_lines };
// One 50 x 30 mm label of 36 on A4 with that bulk, or (big false) the same objects with
// texts of a few bytes; with cut, its long texts are only their first cut characters.
LabelContent bulk_label(Bulk bulk, bool big, size_t cut = 0);

// One 50 x 30 mm label of 36 on A4 with as many small rectangles as a label holds, in
// rows of 100.
LabelContent rectangles_label();

} // namespace kv::testing
