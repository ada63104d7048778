// Writes the shipped label templates: common sheets and roll sizes, each named by its
// size, with a frame and a caption. Built with the label file code itself, so every
// template is in the current format.
//
//   korvell_make_templates <Template folder>

#include "document/label_format.h"
#include "document/records.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace kv;

struct Sheet {
    const char* folder;
    const char* name;
    float label_w, label_h;
    int printer_kind;  // 0 sheet printer, 1 label printer
    float paper_w, paper_h;
    float h_gap, v_gap, top, left;
    int shape;
};

// Sheets lay out automatically on A4; rolls are one label a page on a label printer.
const Sheet kSheets[] = {
    {"A4 标签纸", "A4 3x7 70x42mm", 70, 42, 0, 210, 297, 0, 0, 1.5f, 0, 0},
    {"A4 标签纸", "A4 2x5 90x55mm", 90, 55, 0, 210, 297, 2, 2, 4, 5, 0},
    {"A4 标签纸", "A4 2x8 99x34mm", 99, 34, 0, 210, 297, 0, 0, 12, 6, 2},
    {"A4 标签纸", "A4 4x10 48x25mm", 48, 25, 0, 210, 297, 2, 2, 10, 5, 0},
    {"卷筒标签", "40x30mm", 40, 30, 1, 40, 30, 2, 0, 0, 0, 0},
    {"卷筒标签", "50x30mm", 50, 30, 1, 50, 30, 2, 0, 0, 0, 0},
    {"卷筒标签", "60x40mm", 60, 40, 1, 60, 40, 2, 0, 0, 0, 0},
    {"卷筒标签", "100x50mm", 100, 50, 1, 100, 50, 2, 0, 0, 0, 0},
    {"卷筒标签", "100x150mm", 100, 150, 1, 100, 150, 2, 0, 0, 0, 0},
    {"卷筒标签", "直径40mm 圆形", 40, 40, 1, 40, 40, 2, 0, 0, 0, 1},
};

LabelContent template_of(const Sheet& s)
{
    LabelContent c;
    c.header.magic = LABEL_FILE_MAGIC;
    c.header.format_version = LABEL_FILE_VERSION;
    c.header.trailer_mark = LABEL_FILE_TRAILER;
    c.header.label_name = s.name;
    c.header.description = std::string(s.printer_kind == 1 ? "标签打印机卷筒标签 " : "A4 不干胶标签纸 ") + s.name;
    c.header.author = "Korvell";
    c.header.created_time = "2026年1月1日";
    c.header.modified_time = "2026年1月1日";

    c.page_setup.width = s.label_w;
    c.page_setup.height = s.label_h;
    c.page_setup.shape = s.shape;
    c.page_setup.corner = s.shape == 2 ? 20 : 0;
    c.page_setup.colour = 0xFFFFFF;
    c.page_setup.pattern = HATCH_NONE;
    c.page_setup.pattern_colour = static_cast<int32_t>(COLOUR_NONE);

    PrintSettings& p = c.print_settings;
    p.printer_kind = s.printer_kind;
    p.paper_index = s.printer_kind == 1 ? 9 : 4;
    p.paper_width = s.paper_w;
    p.paper_height = s.paper_h;
    p.horizontal_gap = s.h_gap;
    p.vertical_gap = s.v_gap;
    p.top_margin = s.top;
    p.left_margin = s.left;
    p.auto_layout = 1;
    p.printer_columns = 1;
    p.columns = 1;
    p.rows = 1;
    p.start_position = 1;
    p.label_quantity = 1;
    p.quantity.copies = 1;

    // A caption in the middle third, so the template shows what it is for.
    LabelObject text;
    text.name = "Ｔ文字1";
    text.shape.kind = OBJ_TEXT;
    const float w = s.label_w * 100, h = s.label_h * 100;
    text.shape.corners = {PointF{w * 0.1f, h * 0.35f}, PointF{w * 0.9f, h * 0.65f}};
    TextProps& t = text.shape.text;
    t.text = s.name;
    t.font.face = "宋体";
    t.font.size = 9;
    t.font_size = 9.0f;
    t.text_colour = 0;
    t.back_colour = static_cast<int32_t>(COLOUR_NONE);
    t.content_mode = CONTENT_FIXED;
    t.text_align = TA_LEFT;
    t.multicolor.colours.clear();
    t.multicolor.range = "-65535";
    c.objects.push_back(text);
    c.view.zoom = 1.0f;
    return c;
}

bool write_atomically(const std::filesystem::path& target, const Bytes& image)
{
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    const std::filesystem::path temp = target.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.flush();
        if (!out) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Template folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const Sheet& s : kSheets) {
        const std::filesystem::path target = root / s.folder / (std::string(s.name) + ".kvd");
        if (!write_atomically(target, build_label_file(template_of(s), "", "2026年1月1日"))) {
            std::fprintf(stderr, "cannot write %s\n", target.c_str());
            return 1;
        }
    }
    return 0;
}
