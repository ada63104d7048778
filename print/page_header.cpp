/*
 * Loads the objects of another label file, shifts them to the origin, gives them names the open
 * label does not use and appends copies to g_objects, to be erased again later.
 * merge_page_header_file runs these steps in that order, with g_header_objects carrying the result
 * from one to the next. The removal relies on a first index and a count that describe a single
 * merge, so a merge has to be removed before the next one, and nothing may be inserted ahead of
 * the copies meanwhile.
 */
#include "print/page_header.h"

#include "designer/designer_canvas.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "document/page_header_objects.h"
#include "document/paths.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>
#include <set>

namespace kv {

OneBased<LabelObject> g_header_objects;
int32_t g_header_first_object = 0;
float g_header_width = 0.0f;
float g_header_height = 0.0f;

namespace {
// How many copies the last merge appended: the removal takes out exactly these.
int32_t g_header_merged_count = 0;
bool g_header_file_failed = false;

// Text objects of files before 3.01 store no font details: fixed values stand in.
std::optional<FontDetail> fixed_old_font_details(const std::string&)
{
    FontDetail d;
    d.charset = 1;
    d.out_precision = 3;
    d.clip_precision = 2;
    d.quality = 1;
    d.pitch_and_family = 2;
    return d;
}
} // namespace

int32_t header_objects_start() { return g_header_first_object; }
float header_objects_width() { return g_header_width; }
float header_objects_height() { return g_header_height; }

std::string header_file_path(const std::string& path)
{
    std::string p = path;
    // The ending is compared by case, so HEAD.KVD becomes HEAD.KVD.kvd. The length test comes
    // first because size() - 4 would wrap round for a shorter name.
    if (p.size() < 4 || p.compare(p.size() - 4, 4, ".kvd") != 0)
        p += ".kvd";
    // With no open label there is no folder to start from: only the slashes change and a relative
    // path stays relative.
    if (g_label_path.empty())
        return with_forward_slashes(p);
    return resolve_label_relative_path(p, g_label_path);
}

bool load_page_header_file(const std::string& path, bool show_failure)
{
    const std::string file = header_file_path(path);
    LabelFileRead read;
    FileReadError error = FileReadError::none;
    {
        ReadOptions options;
        options.keep_alias_equal_to_name = true;
        options.read_newer_versions = true;
        options.find_installed_font = fixed_old_font_details;
        read = read_label_file_at(file, options, error);
    }
    // A damaged or truncated file is refused as a whole. A newer version is read as
    // ours: when its body does not read whole, its layout is one we do not know.
    if (error != FileReadError::none || read.status != LabelFileStatus::ok || !read.body_complete) {
        if (show_failure) {
            const std::string cause =
                error != FileReadError::none ? file_read_failure(error, file) : label_file_refusal(read, file);
            // Without a known cause the headline stands alone, with no trailing line break.
            shell_show_error(text::ui_text("页眉文件打开失败！") + (cause.empty() ? cause : "\n" + cause));
        }
        return false;
    }
    // Asked only once the file has read whole, and whatever show_failure says. A refused password
    // ends the load without a message from this function.
    if (!read.stored_password.empty() && !confirm_label_password(read.stored_password, nullptr))
        return false;
    g_header_objects = std::move(read.content.objects);
    return true;
}

// The joint box runs from the smallest first corner to the largest second corner, so corner 0 is
// taken as top left and corner 1 as bottom right. A rectangle (500,300)-(2500,1300) and a line
// (800,1500)-(1800,1500) give left 500, top 300 and a size of 2000 by 1200. Data sources do not
// count towards the box but are moved with the rest.
void measure_header_objects()
{
    OneBased<LabelObject>& h = g_header_objects;
    // Width and height keep their previous values on this path.
    if (h.size() == 0 || (h.size() == 1 && h[1].shape.kind == OBJ_DATA_SOURCE))
        return;
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (const LabelObject& o : h) {
        if (o.shape.kind == OBJ_DATA_SOURCE)
            continue;
        const PointF a = o.shape.corners[0];
        const PointF b = o.shape.corners[1];
        // The first measured object sets all four edges; comparing it with the zeros would stretch
        // the box to the origin.
        if (!any) {
            left = a.x, top = a.y, right = b.x, bottom = b.y;
            any = true;
            continue;
        }
        left = std::min(left, a.x);
        top = std::min(top, a.y);
        right = std::max(right, b.x);
        bottom = std::max(bottom, b.y);
    }
    // Only data sources: no box to measure, and nothing is moved.
    if (!any)
        return;
    g_header_width = right - left;
    g_header_height = bottom - top;
    for (LabelObject& o : h) {
        ShapeRecord& s = o.shape;
        // Curves and polygons are measured by their corners but moved by their points; their
        // corners stay where they were.
        if (s.kind == OBJ_CURVE) {
            for (PointF& p : s.curve.points)
                p.x -= left, p.y -= top;
        } else if (s.kind == OBJ_POLYGON) {
            for (PointF& p : s.polygon.points)
                p.x -= left, p.y -= top;
        } else {
            for (PointF& p : s.corners)
                p.x -= left, p.y -= top;
        }
    }
}

namespace {

// Cuts the first occurrence of the label out of the name, so that digits in the label itself do
// not count: with the label Ｔ文字, Ｔ文字12 leaves 12.
long long number_of_name(const std::string& name, const std::string& label)
{
    std::string rest = name;
    if (!label.empty()) {
        const size_t at = rest.find(label);
        if (at != std::string::npos)
            rest.erase(at, label.size());
    }
    return designer::name_number(rest);
}

// Points into the record, so that a new source name can be written straight back. Null means that
// the content is not bound to a field or that the kind has no binding.
std::string* bound_source_name(ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_PARAGRAPH: return s.paragraph.content_mode == CONTENT_FIELD ? &s.paragraph.binding.source_name : nullptr;
    case OBJ_PICTURE: return s.picture.source == PIC_FIELD ? &s.picture.source_name : nullptr;
    case OBJ_BARCODE: return s.barcode.content_mode == CONTENT_FIELD ? &s.barcode.binding.source_name : nullptr;
    case OBJ_2D_BARCODE:
        return s.barcode_2d.content_mode == CONTENT_FIELD ? &s.barcode_2d.binding.source_name : nullptr;
    case OBJ_TEXT: return s.text.content_mode == CONTENT_FIELD ? &s.text.binding.source_name : nullptr;
    default: return nullptr;
    }
}

} // namespace

// A new name is the kind's label plus the old number plus the largest number the open label uses
// for that kind: with Ｔ文字5 as the largest, header texts 1 and 2 become 6 and 7. New names are
// collected first and applied in the last loop, so that numbers and bindings are looked up by the
// names from the file throughout.
void renumber_header_objects()
{
    // Indexed by kind, 1 to 14, with slot 0 unused. The largest numbers start at 0, so a kind the
    // label lacks keeps its header numbers.
    std::array<std::string, 15> labels;
    std::array<long long, 15> largest{};
    for (int kind = 1; kind <= 14; ++kind)
        labels[kind] = text::ui_text(designer::kind_label(kind));
    std::set<std::string> taken;
    for (const LabelObject& o : g_objects) {
        // Names of all kinds count as taken, since an object may carry another kind's label: a
        // text named ＃条码3 blocks that name for a barcode.
        taken.insert(o.name);
        const int kind = o.shape.kind;
        if (kind >= 1 && kind <= 14)
            largest[kind] = std::max(largest[kind], number_of_name(o.name, labels[kind]));
    }
    // label + number, moved up past any name the label or an earlier copy holds, so
    // that a header object never takes a label object's name.
    auto free_name = [&](const std::string& label, long long number) {
        std::string name = label + std::to_string(number);
        while (taken.count(name) != 0)
            name = label + std::to_string(++number);
        return name;
    };
    const std::string& source_label = labels[OBJ_DATA_SOURCE];
    // The header's own data sources first, so that bindings inside the header file
    // follow their source to its new name.
    std::map<std::string, std::string> source_names;
    std::vector<std::string> new_names(static_cast<size_t>(g_header_objects.size()) + 1);
    for (int32_t i = 1; i <= g_header_objects.size(); ++i) {
        const LabelObject& o = g_header_objects[i];
        if (o.shape.kind != OBJ_DATA_SOURCE)
            continue;
        const std::string name =
            free_name(source_label, number_of_name(o.name, source_label) + largest[OBJ_DATA_SOURCE]);
        taken.insert(name);
        new_names[size_t(i)] = name;
        // emplace keeps the first entry, so when two sources share an old name the bindings follow
        // the earlier one.
        source_names.emplace(o.name, name);
    }
    for (int32_t i = 1; i <= g_header_objects.size(); ++i) {
        LabelObject& o = g_header_objects[i];
        const int kind = o.shape.kind;
        // No label exists for such a kind: its new name stays empty and the last loop leaves the
        // object alone.
        if (kind < 1 || kind > 14)
            continue;
        if (new_names[size_t(i)].empty()) {
            new_names[size_t(i)] = free_name(labels[kind], number_of_name(o.name, labels[kind]) + largest[kind]);
            taken.insert(new_names[size_t(i)]);
        }
        if (std::string* bound = bound_source_name(o.shape)) {
            auto it = source_names.find(*bound);
            if (it != source_names.end()) {
                *bound = it->second;
            } else {
                // A source the header file does not hold: the shifted name, which
                // must not land on one of the label's own sources.
                long long n = number_of_name(*bound, source_label) + largest[OBJ_DATA_SOURCE];
                // If the label holds sources 1 and 2 and the binding names a source 1 missing from
                // the header file, 1 + 2 gives 3.
                std::string shifted = source_label + std::to_string(n);
                while (taken.count(shifted) != 0)
                    shifted = source_label + std::to_string(++n);
                *bound = shifted;
            }
        }
    }
    for (int32_t i = 1; i <= g_header_objects.size(); ++i) {
        LabelObject& o = g_header_objects[i];
        if (new_names[size_t(i)].empty())
            continue;
        o.name = new_names[size_t(i)];
        o.shape.alias = o.name;
    }
}

void append_header_objects()
{
    // Taken before the first push. Indexes start at 1, so five label objects put the first copy at
    // 6.
    g_header_first_object = g_objects.size() + 1;
    for (const LabelObject& o : g_header_objects)
        g_objects.push_back(o);
    g_header_merged_count = g_header_objects.size();
}

void merge_page_header_file(bool show_failure)
{
    g_header_file_failed = false;
    if (!PageHeaderObjects::shows_file(g_print_settings))
        return;
    if (!load_page_header_file(g_print_settings.page_header.file_path, show_failure)) {
        g_header_file_failed = true;
        // Nothing from an earlier file stands in for the one that failed.
        g_header_objects = OneBased<LabelObject>();
        // One past the end with a count of 0 marks a merge that added nothing; the removal then
        // just resets the index.
        g_header_first_object = g_objects.size() + 1;
        g_header_merged_count = 0;
        return;
    }
    measure_header_objects();
    // Has to precede the append: it takes everything in g_objects for the label's own.
    renumber_header_objects();
    append_header_objects();
}

bool page_header_file_failed() { return g_header_file_failed; }

void remove_header_objects()
{
    if (g_header_first_object <= 0)
        return;
    const int32_t first = g_header_first_object;
    // Added in 64 bits so that the sum cannot overflow, and held to the list's size in case it has
    // shrunk. First 6 and count 4 give 9; count 0 gives first - 1, and the loop does not run.
    const int32_t end = std::min<int64_t>(int64_t(first) + g_header_merged_count - 1, g_objects.size());
    // Backwards, so that an erase does not shift the copies still to go.
    for (int32_t i = end; i >= first; --i)
        g_objects.erase(i);
    g_header_first_object = 0;
    g_header_merged_count = 0;
}

void reset_page_header_state()
{
    g_header_objects = OneBased<LabelObject>();
    g_header_first_object = 0;
    g_header_width = 0.0f;
    g_header_height = 0.0f;
    g_header_merged_count = 0;
    g_header_file_failed = false;
}

} // namespace kv
