#pragma once
// The name an object is listed and chosen by, in the layer lists, the source lists,
// the print windows and the page header's choice.

#include "document/records.h"

#include <string>

namespace kv {

// The object's name, with its alias in brackets where it has one of its own.
inline std::string object_display_name(const LabelObject& o)
{
    const std::string& alias = o.shape.alias;
    return alias.empty() || alias == o.name ? o.name : o.name + "(" + alias + ")";
}

} // namespace kv
