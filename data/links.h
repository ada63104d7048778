#pragma once
// Keeps the objects' field links true to the label's sources after those
// change: a link whose source and field still exist gets the field's current
// position; any other goes back to the object's own content.

#include "document/records.h"

#include <cstdint>
#include <string>

namespace kv::data {

// The stored position of the j-th (from 1) enabled field of the source at that
// index of g_objects; 0 when there is none.
int32_t source_field_position(int32_t source_index, int32_t j);
// Whether that source holds a position for its j-th (from 1) field: a text file's every
// field, the other kinds' fields that their position list reaches. Positions of most
// kinds count from 0, so a position of 0 alone cannot tell.
bool source_field_listed(int32_t source_index, int32_t j);

// The column a text source's field name stands for: "字段 3" and "字段3" name the
// third, whatever UI language wrote the word ("Field 3", "欄位 3", ...), and so does
// a bare "3". 0 when the name is no column name.
int32_t text_field_column(const std::string& name);

// The 1-based place of the named field among the source's field names, 0 when none.
// A name spelled the same but for the case of its ASCII letters is the same field, as
// the databases take it; the name spelled exactly wins.
// A text source's fields are its columns, so a column name written in another UI
// language finds the same place.
int32_t find_source_field(const DataSourceProps& source, const std::string& name);

// Repairs every object's link and returns 1 once it has gone through all
// objects; the number of links it broke goes to `broken` when given. A link kept
// takes the source's spelling of its field name. When links break (the print
// quantity's field among them) because their source no longer has the field, one
// error message names the objects that lost them; links to a source that is gone
// break silently.
int32_t relink_source_fields(int32_t* broken = nullptr);

} // namespace kv::data
