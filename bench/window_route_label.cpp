// Writes one label for bench/window_routes.sh: a 50 x 30 mm label whose one data
// source reads the given input, with a text bound to its first field (or, for
// "picture", a linked picture of the file).
//
//   kv_window_route_label OUT.kvd KIND PATH [TABLE] [RANGE]
//
// KIND: sqlite (TABLE, fields code and name), text (comma-separated), custom (PATH is
// the folder of a text-driver table TABLE), excel (first sheet), dbf, picture. A KIND
// ending in "-qr" (sqlite-qr, excel-qr, ...) binds a QR code to the field instead.

#include "document/globals.h"
#include "document/label_document.h"
#include "print_run.h"

#include <cstdio>
#include <string>

using namespace kv;
using namespace kv::bench;

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT.kvd sqlite|text|custom|excel|dbf|picture PATH [TABLE] [RANGE]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1], path = argv[3];
    std::string kind = argv[2];
    const bool qr = kind.size() > 3 && kind.compare(kind.size() - 3, 3, "-qr") == 0;
    if (qr)
        kind.resize(kind.size() - 3);
    const std::string table = argc > 4 ? argv[4] : "", range = argc > 5 ? argv[5] : "";
    bench::start_a4_label();
    g_page_setup.colour = 0xFFFFFF;  // white, so the screenshots show the field
    if (kind == "picture") {
        LabelObject p;
        p.name = "picture";
        p.shape.kind = OBJ_PICTURE;
        p.shape.corners = {PointF{200, 200}, PointF{4800, 2800}};
        p.shape.picture.source = PIC_LINKED;
        p.shape.picture.path = path;
        g_objects.push_back(p);
    } else {
        DataSourceProps d;
        // The bound field by its name (a binding whose field the source lacks is let go)
        // and by the position each kind counts it with.
        int32_t position = 0;
        std::string field;
        if (kind == "sqlite") {
            d.kind = SRC_SQLITE;
            d.sqlite.path = path;
            d.sqlite.table = table.empty() ? "items" : table;
            d.sqlite.field_indexes = {0, 1};
            d.sqlite.range = range;
            d.field_names = {"code", "name"};
            position = 1;
            field = "name";
        } else if (kind == "text") {
            d.kind = SRC_TEXT;
            d.text.path = path;
            d.text.separator = ",";
            d.text.separator_kind = SEP_COMMA;
            d.text.range = range;
            d.field_names = {"字段1"};
            position = 1;
            field = "字段1";
        } else if (kind == "custom") {
            d.kind = SRC_CUSTOM;
            d.custom.connection = "Driver={Microsoft Text Driver (*.txt; *.csv)};Dbq=" + path +
                                  "/;Extensions=asc,csv,tab,txt;";
            d.custom.table = table;
            d.custom.field_indexes = {0};
            d.custom.range = range;
            d.field_names = {"A"};
            field = "A";
        } else if (kind == "excel") {
            d.kind = SRC_EXCEL;
            d.excel.path = path;
            d.excel.sheet_number = "1";
            d.excel.sheet = "S1$";
            d.excel.field_indexes = {1};
            d.excel.field_list = "code";
            d.excel.range = range;
            d.field_names = {"code"};
            position = 1;
            field = "code";
        } else if (kind == "dbf") {
            d.kind = SRC_DBF;
            d.dbf.path = path;
            d.dbf.fields = {"CODE"};
            d.dbf.field_indexes = {0};
            d.dbf.range = range;
            d.field_names = {"CODE"};
            field = "CODE";
        } else {
            std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
            return 2;
        }
        add_source(d);
        if (qr)
            add_field_qr(position, field);
        else
            add_field_text(position, field);
    }
    LabelDocument doc;
    doc.save_label_file(out);
    return 0;
}
