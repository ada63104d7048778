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
    // Page headers are on, whatever they show.
    static bool is_on(const PrintSettings& ps) { return ps.page_header_on == 1; }
    // Page headers are on and show a text.
    static bool shows_text(const PrintSettings& ps)
    {
        return is_on(ps) && ps.page_header.header_kind == HEADER_TEXT;
    }
    // Page headers are on and show one object of the label.
    static bool shows_object(const PrintSettings& ps)
    {
        return ps.page_header_on == 1 && ps.page_header.header_kind == HEADER_OBJECT;
    }
    // Page headers are on and show another label file, merged after the label's objects.
    static bool shows_file(const PrintSettings& ps)
    {
        return ps.page_header_on == 1 && ps.page_header.header_kind == HEADER_FILE;
    }
    // Page headers are on and show more than a text: an object, a file, or a kind read
    // from a file that this program does not know.
    static bool shows_more_than_text(const PrintSettings& ps)
    {
        return ps.page_header_on == 1 && ps.page_header.header_kind > HEADER_TEXT;
    }

    // header_objects_start: the first object merged from a header file, 0 none.
    PageHeaderObjects(const PrintSettings& ps, int32_t header_objects_start)
        : ps_(ps), first_merged_(shows_file(ps) && header_objects_start > 0 ? header_objects_start : 0)
    {
    }
    // Object `index` and those after it came from the header file: the label ends before it.
    bool label_ends_at(int32_t index) const { return first_merged_ > 0 && index >= first_merged_; }
    // How many of the first `count` objects are the label's own, the header file's left out.
    int32_t label_object_count(int32_t count) const
    {
        return first_merged_ > 0 && first_merged_ - 1 < count ? first_merged_ - 1 : count;
    }
    // The object is printed as the page header, not on each label.
    bool is_header_picture(const LabelObject& o) const
    {
        return shows_object(ps_) && object_display_name(o) == ps_.page_header.object_name;
    }

private:
    const PrintSettings& ps_;
    int32_t first_merged_;
};

} // namespace kv
