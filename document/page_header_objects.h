#pragma once
// Which objects of the label a page header takes away from the labels: the one
// object chosen as the header picture, and every object merged from a header file.
// Printing, the preview, the page images and the field count read the same rule.

#include "document/display_name.h"
#include "document/records.h"

#include <cstdint>
#include <string>

namespace kv {

class PageHeaderObjects {
public:
    // header_objects_start: the first object merged from a header file, 0 none.
    PageHeaderObjects(const PrintSettings& ps, int32_t header_objects_start)
        : ps_(ps),
          first_merged_(ps.page_header_on == 1 && ps.page_header.header_kind == 2 && header_objects_start > 0
                            ? header_objects_start
                            : 0)
    {
    }
    // Object `index` and those after it came from the header file: the label ends before it.
    bool label_ends_at(int32_t index) const { return first_merged_ > 0 && index >= first_merged_; }
    // The object is printed as the page header, not on each label.
    bool is_header_picture(const LabelObject& o) const
    {
        return ps_.page_header_on == 1 && ps_.page_header.header_kind == 1 &&
               object_display_name(o) == ps_.page_header.object_name;
    }

private:
    const PrintSettings& ps_;
    int32_t first_merged_;
};

} // namespace kv
