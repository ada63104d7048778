#pragma once
// The run's label total when every record prints as many copies as its
// quantity field says.

#include "document/records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::data {

// The SUM statements of a kind for the field over the source's range. A range
// a-b of a kind without LIMIT gives two: the sum over the first b rows, and
// over the first a-1 rows, to subtract. Empty for a kind that sums otherwise
// (text, EDB) or none.
std::vector<std::string> quantity_sum_queries(const DataSourceProps& source, const std::string& field);

// The field summed over the source's range, truncated toward zero and cut to
// 32 bits; 0 when the source does not open, and then `cause` (when given) says why
// in the UI language. A text source's field is its column, whatever UI language
// wrote the field's name.
int32_t sum_source_quantity(const DataSourceProps& source, const std::string& field, std::string* cause = nullptr);

// The labels a record's quantity value asks for: its leading whole number when that
// is positive ("3" 3, "2.5" 2; past 32 bits the largest 32-bit count), else 0 ("0",
// "-1", "", "abc").
int32_t copies_in_value(std::string_view text);

// The copies of every record the source's range gives (its record count), the field
// at `position` read as a run reads it. 0 when the source cannot be read, `cause` then
// saying why in the UI language, naming the file (empty for a field the source does
// not have). Past the 32-bit range it stops reading.
int64_t sum_record_copies(const DataSourceProps& source, int32_t position, std::string& cause);

// The labels a run prints with the quantity binding: 1 or more, the total of the
// records' copies; -1: the source named by the binding is gone (the binding is
// turned back to one fixed copy); -2: no usable total (none, or past 32 bits).
int32_t total_print_quantity();

// Why the last total_print_quantity had no total because its source could not be
// read: "数据源“name”：cause", translated; empty when the source was read.
std::string quantity_source_failure();

} // namespace kv::data
