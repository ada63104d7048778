#include "document/globals.h"

#include "document/label_document.h"

namespace kv {

LabelHeader g_label_header;
PageSetup g_page_setup;
PrintSettings g_print_settings;
OneBased<LabelObject> g_objects;
OneBased<GuideLine> g_guide_lines;
std::string g_label_path;
bool g_modified = false;
bool g_document_open = false;
bool g_loading = false;
OneBased<Bytes> g_picture_cache;

void reset_document_globals()
{
    g_label_header = LabelHeader{};
    g_page_setup = PageSetup{};
    g_print_settings = PrintSettings{};
    g_objects.clear();
    g_guide_lines.clear();
    g_label_path.clear();
    g_modified = false;
    g_document_open = false;
    g_loading = false;
    g_document = LabelDocument{};
}

} // namespace kv
