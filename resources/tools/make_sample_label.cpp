// Writes the sample label of the template folder: a 100 x 60 mm label with a title text, an
// EAN-13, a QR Code and a frame. Built with the label file code itself, so the file is always
// in the current format.
//
//   korvell_make_sample_label <output.kvd>

#include "document/barcode_types.h"
#include "document/label_format.h"
#include "document/records.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <filesystem>
#include <fstream>

namespace {

using namespace kv;

constexpr int32_t kBlack = 0x000000;
constexpr int32_t kWhite = 0xFFFFFF;

LabelObject named(const char* name, int32_t kind, PointF from, PointF to)
{
    LabelObject o;
    o.name = name;
    o.shape.kind = kind;
    o.shape.corners = {from, to};
    return o;
}

LabelObject frame()
{
    LabelObject o = named("□矩形1", OBJ_RECTANGLE, {200, 200}, {9800, 5800});
    RectangleProps& r = o.shape.rectangle;
    r.pen_style = PEN_SOLID;
    r.width = 2;
    r.border_colour = kBlack;
    r.fill_colour = static_cast<int32_t>(COLOUR_NONE);
    r.hatch_style = HATCH_NONE;
    return o;
}

LabelObject title()
{
    LabelObject o = named("Ｔ文字1", OBJ_TEXT, {600, 500}, {7600, 1300});
    TextProps& t = o.shape.text;
    t.text = "Korvell 条码标签示例";
    t.font.face = "黑体";
    t.font.size = 16;
    t.font.bold = true;
    t.font_size = 16.0f;
    t.text_colour = kBlack;
    t.back_colour = static_cast<int32_t>(COLOUR_NONE);
    t.content_mode = CONTENT_FIXED;
    t.text_align = TA_LEFT;
    t.multicolor.colours.clear();
    t.multicolor.range = "-65535";
    return o;
}

LabelObject ean13()
{
    LabelObject o = named("＃条码1", OBJ_BARCODE, {600, 1800}, {4600, 5200});
    LinearBarcodeProps& b = o.shape.barcode;
    b.type = BC_EAN13;
    b.data = "6901234567892";
    b.fore_colour = kBlack;
    b.back_colour = kWhite;
    b.show_text = true;
    b.content_mode = CONTENT_FIXED;
    b.font.face = "Arial";
    b.font.size = 9;
    b.options.check_digit = true;
    b.options.ratio = 2.0f;
    b.options.module_width = 13.0f;  // 0.33 mm, the nominal EAN module
    b.char_spacing = 0.2f;
    b.text_align = BTA_CENTRE;
    b.multicolor.colours.clear();
    b.multicolor.range = "-65535";
    return o;
}

LabelObject qr_code()
{
    // 25 modules (version 2) of 30 mils: 19.05 mm.
    LabelObject o = named("◎二维条码1", OBJ_2D_BARCODE, {6600, 1800}, {8505, 3705});
    Barcode2DProps& q = o.shape.barcode_2d;
    q.type = BC_QR;
    q.data = "Korvell sample label 0001";
    q.fore_colour = kBlack;
    q.back_colour = kWhite;
    q.module_size = 30.0f;
    q.qr.error_level = 1;
    q.qr.auto_grow = true;
    q.qr.mask = -1;
    q.qr.utf8 = 1;
    q.pdf417 = Pdf417Options{-1, -1, -1, 3, false};
    q.data_matrix.size = -1;
    q.micro_pdf417.row_height = 2;
    q.content_mode = CONTENT_FIXED;
    q.multicolor.colours.clear();
    q.multicolor.range = "1";
    return o;
}

LabelContent sample_label()
{
    LabelContent c;
    c.header.magic = LABEL_FILE_MAGIC;
    c.header.format_version = LABEL_FILE_VERSION;
    c.header.trailer_mark = LABEL_FILE_TRAILER;
    c.header.label_name = "Korvell 条码标签示例";
    c.header.description = "100 x 60 mm 标签：文字、EAN-13 条码、QR 码和边框。";
    c.header.author = "Korvell";
    c.header.created_time = "2026年1月1日";
    c.header.modified_time = "2026年1月1日";

    c.page_setup.width = 100.0f;
    c.page_setup.height = 60.0f;
    c.page_setup.shape = 0;
    c.page_setup.colour = kWhite;
    c.page_setup.pattern = HATCH_NONE;
    c.page_setup.pattern_colour = static_cast<int32_t>(COLOUR_NONE);

    PrintSettings& p = c.print_settings;
    p.printer_kind = 1;  // a label printer: one label a page
    p.paper_width = 100.0f;
    p.paper_height = 60.0f;
    p.printer_columns = 1;  // one label across the roll
    p.columns = 1;
    p.rows = 1;
    p.start_position = 1;
    p.label_quantity = 1;
    p.quantity.copies = 1;

    c.objects.push_back(frame());
    c.objects.push_back(title());
    c.objects.push_back(ean13());
    c.objects.push_back(qr_code());
    c.view.zoom = 1.0f;
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.kvd>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path target = argv[1];
    const Bytes image = build_label_file(sample_label(), "", "2026年1月1日");
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // Written beside the target and renamed, so a broken build never leaves half a label.
    const std::filesystem::path temp = target.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.flush();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", temp.c_str());
            std::filesystem::remove(temp, ec);
            return 1;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::fprintf(stderr, "cannot rename to %s: %s\n", target.c_str(), ec.message().c_str());
        std::filesystem::remove(temp, ec);
        return 1;
    }
    return 0;
}
