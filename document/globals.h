#pragma once
// The open label. Every subsystem reads and writes these records directly; other
// code keeps indexes into g_objects, never references across edits.

#include <string>

#include "document/records.h"

namespace kv {

extern LabelHeader g_label_header;
extern PageSetup g_page_setup;
extern PrintSettings g_print_settings;
extern OneBased<LabelObject> g_objects;  // array order is drawing order and z-order
extern OneBased<GuideLine> g_guide_lines;
extern std::string g_label_path;  // path the label was last saved under or opened from
extern bool g_modified;           // unsaved changes
extern bool g_document_open;      // a label is open in the designer
extern bool g_loading;            // a file command is loading a label
// The distinct picture images of the run, 1-based. Entries are only appended, so an
// undo image's picture reference names the same image for the rest of the run.
extern OneBased<Bytes> g_picture_cache;

// Back to the state at start-up: empty records, no objects, no path, an empty
// g_document (byte image and undo history). For tests.
void reset_document_globals();

} // namespace kv
