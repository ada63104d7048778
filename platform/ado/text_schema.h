#pragma once
// Settings of text tables. The layer never writes a Schema.ini: the settings a
// table is opened with stay in memory with its connection
// (DbConnection::set_text_format). A Schema.ini the user keeps in the folder is
// only read.

#include "platform/ado/text_table.h"

#include <optional>
#include <string>

namespace kv::ado {

// The folder with one trailing "/".
std::string normal_folder(std::string_view folder);

// The section for the file in folder/Schema.ini (any letter case of the name),
// read with the Jet text settings: ColNameHeader, Format (CSVDelimited,
// TabDelimited, Delimited(x), FixedLength), CharacterSet, ColN names and widths.
std::optional<TextFormat> read_schema_ini(const std::string& folder, const std::string& file);

// The text settings of a "Format" value; false when it names none.
bool apply_format_value(std::string_view value, TextFormat& format);

} // namespace kv::ado
