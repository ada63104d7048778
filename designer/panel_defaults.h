#pragma once
// What a new object takes from the property pages while those pages are not built: each
// tool's template record filled with the page's start values. The property-panel code
// replaces build_default_record through services().build_new_object_record.

#include "document/records.h"

namespace kv::designer {

// The text tool's template: "000001" in Arial 18, black on no background.
TextProps start_text_template();

// Refills the template of `kind` as its page would, and for the drawn shapes gives the
// back buffer the new object's pen and fill. Returns 1; kinds 11 and 15 change nothing.
int build_default_record(int kind);

} // namespace kv::designer
