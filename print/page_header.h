#pragma once
// The page-header label file: its loader, and the merge that appends its objects
// behind the label's own for the length of a print or preview run.

#include <cstdint>
#include <string>

#include "document/records.h"

namespace kv {

// The objects of the last header file that loaded, moved and renamed by the merge.
extern OneBased<LabelObject> g_header_objects;
// Index in g_objects of the first merged copy; 0 while no merge is in force.
extern int32_t g_header_first_object;
// Joint bounding box of the header objects, label units.
extern float g_header_width;
extern float g_header_height;

int32_t header_objects_start();
float header_objects_width();
float header_objects_height();

// The file a header path names: ".kvd" added unless it ends so (exactly), and a
// relative path taken from the open label's folder.
std::string header_file_path(const std::string& path);

// Reads the objects of a header label file into g_header_objects. False after the
// failure was shown (when asked to); g_header_objects is then unchanged.
bool load_page_header_file(const std::string& path, bool show_failure = true);

void measure_header_objects();
void renumber_header_objects();
void append_header_objects();
// With the page header on and of the file kind: load, measure, renumber, append.
// A file that does not load merges nothing (the first-object index is still set).
// `show_failure` false merges as well but leaves the failure unsaid, for a caller
// whose run has already said it.
void merge_page_header_file(bool show_failure = true);
// True when the last merge found the header file unreadable.
bool page_header_file_failed();
// Takes the merged copies out of g_objects again.
void remove_header_objects();

// Back to the start-up state. For tests.
void reset_page_header_state();

} // namespace kv
