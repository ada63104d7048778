#include "document/testing/sample_label.h"

#include "document/barcode_types.h"
#include "document/label_limits.h"

#include <string>

namespace kv::testing {
namespace {

FontProps sample_font(bool strikeout)
{
    FontProps f;
    f.escapement = 900;
    f.bold = true;
    f.italic = true;
    f.strikeout = strikeout;
    f.underline = true;
    f.size = 12;
    f.face = "黑体";
    return f;
}

MulticolorSettings sample_multicolor(const char* range)
{
    MulticolorSettings m;
    m.enabled = true;
    m.colours = {0x0000FF, 0x00FF00, 0xFF0000};
    m.order = ORDER_RANDOM;
    m.range = range;
    return m;
}

SerialSettings sample_serial(bool barcode)
{
    SerialSettings s;
    s.style = SERIAL_CUSTOM;
    s.direction = COUNT_DOWN;
    s.step = 3;
    if (barcode) {
        s.aux_flag = true;
        s.aux_text_1 = "aux1";
        s.aux_text_2 = "辅助";
    }
    s.threshold_on = true;
    s.threshold = 50;
    s.update_after_print = true;
    s.code_table = "0123456789ABCDEF";
    return s;
}

} // namespace

TextProps sample_text(int32_t content_mode)
{
    TextProps t;
    t.text = "文字内容 001";
    t.extra_on = true;
    t.head_text = "头";
    t.tail_text = "tail";
    t.char_spacing = -3;
    t.char_width = 250;
    t.char_height = 480;
    t.extra_spacing = 7;
    t.font = sample_font(true);
    t.font_size = 10.5f;
    t.text_colour = 0x112233;
    t.back_colour = COLOUR_NONE;
    t.rotation = 270;
    t.content_mode = content_mode;
    switch (content_mode) {
    case CONTENT_FIELD:
        t.binding.source_name = "数据源1";
        t.binding.field_name = "名称";
        t.binding.field_position = 2;
        break;
    case CONTENT_SERIAL:
        t.serial = sample_serial(false);
        break;
    case CONTENT_DATE:
        t.date = {39, -2};
        break;
    case CONTENT_TIME:
        t.time = {4, 30};
        break;
    case CONTENT_PROMPT:
        t.prompt.prompt_text = "请输入:";
        t.prompt.max_length = 12;
        break;
    default:
        break;
    }
    t.special = {SPECIAL_DECIMALS, 2, true, true, 8};
    t.right_to_left = true;
    t.font_detail.charset = 134;
    t.font_detail.out_precision = 3;
    t.font_detail.clip_precision = 2;
    t.font_detail.quality = 1;
    t.font_detail.pitch_and_family = 2;
    t.font_detail.face_bytes.assign(33, 0);
    t.font_detail.face_bytes[0] = 0xBA;
    t.font_detail.face_bytes[1] = 0xDA;
    t.print_as_picture = true;
    t.text_align = TA_SPREAD;
    t.designed_width = 1234;
    t.segment_on = true;
    t.segment_separator = "-";
    t.segment_rule = "3,3,4";
    t.multicolor = sample_multicolor("1-5");
    return t;
}

LinearBarcodeProps sample_linear_barcode(int32_t content_mode)
{
    LinearBarcodeProps b;
    b.type = 43;
    b.data = "0112345678901231";
    b.rotation = 90;
    b.fore_colour = 0x000080;
    b.back_colour = 0xFFFFFF;
    b.show_text = true;
    b.content_mode = content_mode;
    b.font = sample_font(false);
    if (content_mode == CONTENT_FIELD) {
        b.binding.source_name = "源";
        b.binding.field_name = "code";
        b.binding.field_position = 1;
        b.binding.aux_flag = true;
        b.binding.aux_text_1 = "a";
        b.binding.aux_text_2 = "b";
    } else if (content_mode == CONTENT_SERIAL) {
        b.serial = sample_serial(true);
    } else if (content_mode == CONTENT_PROMPT_BARCODE) {
        b.prompt.prompt_text = "条码:";
        b.prompt.max_length = 20;
    }
    b.options.check_digit = true;
    b.options.ratio = 2.5f;
    b.options.show_start_stop = true;
    b.options.module_width = 13.0f;
    b.options.reserved_value = 1.25f;
    b.options.text_above = true;
    b.options.ean = {4.0f, true, true, true, 1, 2, 7.0f};
    b.options.code128_start = 2;
    b.text_align = BTA_SPREAD;
    b.segment_on = true;
    b.segment_separator = " ";
    b.segment_rule = "5,5,5,5";
    b.extra_on = true;
    b.head_text = "(";
    b.tail_text = ")";
    b.char_spacing = 0.5f;
    b.bearer = {true, 2, 10, 3};
    b.gs1_layout = "2-14";
    b.hide_ai_brackets = true;
    b.bar_adjust = -7;
    b.multicolor = sample_multicolor("-65535");
    return b;
}

namespace {

// Options unlike the defaults for each 2-D type; a record keeps only its own type's.
struct SampleOptions {
    int32_t type;
    void (*fill)(Barcode2DProps& b);
};
const SampleOptions kSampleOptions[] = {
    {BC_PDF417, [](Barcode2DProps& b) { b.pdf417 = {-1, 10, 4, 3, true}; }},
    {BC_QR, [](Barcode2DProps& b) { b.qr = {2, 7, true, -1, 1, 7}; }},
    {BC_DATAMATRIX, [](Barcode2DProps& b) { b.data_matrix = {-2, 3}; }},
    {BC_MAXICODE,
     [](Barcode2DProps& b) {
         b.maxicode = {"123456789", "840", "001", "2", "primary", "secondary", "special", true};
     }},
    {BC_MICROPDF417,
     [](Barcode2DProps& b) {
         b.micro_pdf417.input.columns = 2;
         b.micro_pdf417.input.rows = 11;
         b.micro_pdf417.row_height = 2;
     }},
};

}  // namespace

Barcode2DProps sample_barcode_2d(int32_t type, int32_t content_mode)
{
    Barcode2DProps b;
    b.type = type;
    b.data = "https://example.com/条码";
    b.rotation = 180;
    b.fore_colour = 0x101010;
    b.back_colour = COLOUR_NONE;
    b.module_size = 15.5f;
    for (const SampleOptions& o : kSampleOptions)
        if (o.type == type)
            o.fill(b);
    b.content_mode = content_mode;
    if (content_mode == CONTENT_FIELD) {
        b.binding.source_name = "src";
        b.binding.field_name = "url";
        b.binding.field_position = 3;
    } else if (content_mode == CONTENT_SERIAL) {
        b.serial = sample_serial(true);
    } else if (content_mode == CONTENT_PROMPT_BARCODE) {
        b.prompt.prompt_text = "二维码:";
        b.prompt.max_length = 100;
    }
    b.extra_on = true;
    b.head_text = "H";
    b.tail_text = "T";
    b.bar_adjust = -25;
    b.multicolor = sample_multicolor("5");
    return b;
}

DataSourceProps sample_data_source(int32_t kind)
{
    DataSourceProps d;
    d.kind = kind;
    switch (kind) {
    case SRC_TEXT:
        d.text = {"数据/list.txt", ",", "2-10", SEP_COMMA, true};
        break;
    case SRC_EXCEL:
        d.excel.path = "C:\\data\\book.xls";
        d.excel.sheet_number = "1";
        d.excel.sheet = "Sheet1";
        d.excel.field_indexes = {1, 3};
        d.excel.field_list = "Akorvell2008Bkorvell2008C";
        d.excel.range = "1-5";
        d.excel.sheet_record_count = 40;
        break;
    case SRC_ACCESS:
        d.access.path = "stock.mdb";
        d.access.password = "secret";
        d.access.tables = {"t1", "表二"};
        d.access.table_position = 2;
        d.access.fields = {"A", "B", "C"};
        d.access.field_indexes = {0, 2};
        d.access.range = "sql|select * from t1";
        break;
    case SRC_MYSQL:
        d.mysql = {"db.local", "user", "pw", "labels", 3306, "items", {0, 1, 4}, ""};
        break;
    case SRC_SQLSERVER:
        d.sql_server = {"srv", "db", "sa", "pw2", "tbl", {2}, "3-4"};
        break;
    case SRC_EDB:
        d.edb = {"x.edb", "edbpw", {"f1", "f2"}, {1}, ""};
        break;
    case SRC_DBF:
        d.dbf = {"a.dbf", "", {"NAME"}, {0}, "", DBF_VFP_FILE};
        break;
    case SRC_ORACLE:
        d.oracle = {3, "ora", "orcl", "scott", "tiger", "EMP", {0, 1}, "", 14};
        break;
    case SRC_SQLITE:
        d.sqlite = {"/tmp/a.sqlite", "", "items", {0}, "1-2"};
        break;
    case SRC_DB2:
        d.db2 = {"host", "SAMPLE", "db2inst1", "pw", "50000", "TCPIP", "T", {0}, ""};
        break;
    case SRC_CUSTOM:
        d.custom = {"Driver={SQLite3};Database=a.db", "t", {0, 1}, ""};
        break;
    default:
        break;
    }
    d.field_names = {"名称", "code"};
    d.record_count = 17;
    d.first_record = {"苹果", "123"};
    return d;
}

LabelObject sample_object(int32_t kind)
{
    LabelObject o;
    o.name = "对象" + std::to_string(kind);
    o.is_locked = true;
    o.is_hidden = kind % 2 == 0;
    o.not_printable = kind % 3 == 0;
    o.reserved_1 = 7;
    o.reserved_2 = -1;
    o.lock_password = "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHQ$aGFzaA";
    ShapeRecord& s = o.shape;
    s.alias = "别名";
    s.corners = {PointF{100.0f, 200.5f}, PointF{-50.25f, 900.0f}};
    s.kind = kind;
    s.is_interface_variable = true;
    switch (kind) {
    case OBJ_LINE:
        s.line = {PEN_DASH, 3, 0x00FF00, true, false, 2};
        break;
    case OBJ_ELLIPSE:
        s.ellipse = {PEN_SOLID, 2, 0x123456, COLOUR_NONE, HATCH_WEAVE, 0x654321};
        break;
    case OBJ_RECTANGLE:
        s.rectangle = {PEN_DOT, 1, 1, 2, HATCH_CROSS, 3, true, 150, 150};
        break;
    case OBJ_FILLED_RECT:
        s.filled_rect.colours = {0x0000FF, 0xFF0000};
        s.filled_rect.mode = GRADIENT_BOTTOM_LEFT;
        break;
    case OBJ_DIAMOND:
        s.diamond = {PEN_INSIDE_FRAME, 4, 5, 6, 99, 7};
        break;
    case OBJ_PARAGRAPH:
        s.paragraph.lines = {"第一行", "second line", ""};
        s.paragraph.text = "第一行second line";
        s.paragraph.text_align = TA_CENTRE;
        s.paragraph.text_colour = 0x0A0B0C;
        s.paragraph.back_colour = COLOUR_NONE;
        s.paragraph.font = sample_font(false);
        s.paragraph.content_mode = CONTENT_FIELD;
        s.paragraph.binding = {"数据源1", "备注", 4, false, "", ""};
        s.paragraph.special = {SPECIAL_LEFT, 0, false, false, 10};
        s.paragraph.right_to_left = true;
        s.paragraph.segment_on = true;
        s.paragraph.segment_separator = "/";
        s.paragraph.segment_rule = "2,2";
        break;
    case OBJ_PICTURE:
        s.picture.source = PIC_EMBEDDED;
        s.picture.path = "C:\\pics\\logo.png";
        s.picture.image = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
        s.picture.transparent_colour = COLOUR_NONE;
        s.picture.mirror_horizontal = true;
        s.picture.mirror_vertical = true;
        s.picture.rotation = -90;
        s.picture.keep_aspect = true;
        break;
    case OBJ_BARCODE:
        s.barcode = sample_linear_barcode(CONTENT_SERIAL);
        break;
    case OBJ_DATA_SOURCE:
        s.data_source = sample_data_source(SRC_MYSQL);
        break;
    case OBJ_TEXT:
        s.text = sample_text(CONTENT_DATE);
        break;
    case OBJ_CURVE:
        s.curve.pen_style = PEN_SOLID;
        s.curve.width = 2;
        s.curve.colour = 0x00AA00;
        s.curve.points = {{100, 100}, {500, 300}, {700, -20}};
        s.curve.roughness = 4;
        break;
    case OBJ_POLYGON:
        s.polygon.points = {{0, 0}, {300, 0}, {150, 260}};
        s.polygon.pen_style = PEN_DASH_DOT;
        s.polygon.width = 1;
        s.polygon.border_colour = 0x111111;
        s.polygon.fill_colour = 0x222222;
        s.polygon.hatch_style = HATCH_SPHERE;
        s.polygon.hatch_colour = 0x333333;
        break;
    case OBJ_2D_BARCODE:
        s.barcode_2d = sample_barcode_2d(51, CONTENT_FIELD);
        break;
    default:
        break;
    }
    return o;
}

PrintSettings sample_print_settings(bool page_numbers, int32_t header_kind)
{
    PrintSettings p;
    p.printer_kind = 1;
    p.paper_index = 3;
    p.paper_width = 210.0f;
    p.paper_height = 297.5f;
    p.horizontal_gap = 2.0f;
    p.vertical_gap = 3.0f;
    p.top_margin = 10.0f;
    p.left_margin = 5.0f;
    p.start_position = 4;
    p.vertical_order = 1;
    p.auto_layout = 1;
    p.page_numbers_on = page_numbers ? 1 : 0;
    p.print_border = true;
    p.label_quantity = 100;
    p.inner_cut_lines = true;
    p.cut_points = true;
    p.landscape = 1;
    p.mirror = true;
    p.printer_columns = 2;
    if (page_numbers) {
        PageNumberSettings& n = p.page_numbers;
        n.position = 2;
        n.alignment = 1;
        n.number_style = 3;
        n.start_number = 5;
        n.font = sample_font(true);
        n.font.escapement = 0;  // not stored
        n.colour = 0x0000FF;
        n.prefix = "第";
        n.suffix = "页";
        n.top_margin = 4.5f;
        n.left_margin = 6.5f;
        n.production_mark_on = true;
        n.mark_object = 3;
        n.connector = " - ";
        n.hide_number = true;
        n.page_filter = -2;
    }
    p.columns = 3;
    p.rows = 8;
    if (header_kind >= 0) {
        p.page_header_on = 1;
        PageHeaderSettings& h = p.page_header;
        h.position = 1;
        h.alignment = 2;
        h.top_margin = 1.5f;
        h.left_margin = 2.5f;
        h.header_kind = header_kind;
        if (header_kind == HEADER_TEXT) {
            h.text = "页眉文字";
            h.font = sample_font(false);
            h.font.escapement = 0;
            h.colour = 0x00FF00;
        } else if (header_kind == HEADER_OBJECT) {
            h.object_name = "对象1";
            h.print_on_labels = 1;
        } else if (header_kind == HEADER_FILE) {
            h.file_path = "/labels/header.kvd";
        }
    }
    p.horizontal_correction = 0.25f;
    p.vertical_correction = -0.5f;
    p.printer_dpi = 203;
    p.pixel_driver = true;
    p.quantity = {1, 2, "数据源1", "数量", 3, true, "对象8"};
    p.horizontal_gap_correction = 0.1f;
    p.vertical_gap_correction = 0.2f;
    p.outer_cut_lines = true;
    p.cut_line_colour = 0x808080;
    p.outer_cut_offset = 1.0f;
    return p;
}

LabelContent sample_label()
{
    LabelContent c;
    LabelHeader& h = c.header;
    h.magic = LABEL_FILE_MAGIC;
    h.format_version = LABEL_FILE_VERSION;
    h.trailer_mark = LABEL_FILE_TRAILER;
    h.label_name = "样品标签";
    h.description = "说明";
    h.author = "作者";
    h.post_code = "100000";
    h.address = "北京";
    h.phone = "010-1234";
    h.fax = "010-5678";
    h.email = "a@b.c";
    h.home_page = "http://example.com";
    h.show_tip_on_open = 1;
    h.reserved_value = 5;
    h.created_time = "2009年2月25日1时25分31秒";
    h.modified_time = "2010年1月1日";
    c.view.selected_index = 2;
    c.view.selection = {1, 3};
    c.view.zoom = 1.5f;
    c.label_path = "/home/user/样品.kvd";
    c.page_setup = {100.0f, 60.0f, 2, 0xFFFFFF, 1, COLOUR_NONE, {1, 2, 3}, 12, 9, "保留"};
    for (int32_t kind = 1; kind <= 14; ++kind)
        c.objects.push_back(sample_object(kind));
    c.print_settings = sample_print_settings(true, 0);
    c.guide_lines.push_back(GuideLine{1, 1500.0f});
    c.guide_lines.push_back(GuideLine{0, 250.5f});
    return c;
}

void set_a4_sheet_of_labels(PageSetup& page, PrintSettings& ps)
{
    page.width = 50;
    page.height = 30;
    ps.paper_width = 210;
    ps.paper_height = 297;
    ps.columns = 4;
    ps.rows = 9;
    ps.left_margin = 4;
    ps.top_margin = 8;
    ps.label_quantity = 1;
    ps.quantity.copies = 1;
}

LabelContent bulk_label(Bulk bulk, bool big, size_t cut)
{
    LabelContent c;
    set_a4_sheet_of_labels(c.page_setup, c.print_settings);
    // Letters in turn, so that no two neighbours are the same glyph.
    const auto text_of = [cut](size_t chars, int k) {
        if (cut != 0 && cut < chars)
            chars = cut;
        std::string s(chars, ' ');
        for (size_t i = 0; i < chars; ++i)
            s[i] = static_cast<char>('A' + (i + static_cast<size_t>(k)) % 26);
        return s;
    };
    constexpr int count = 24;
    if (bulk == Bulk::long_texts) {
        for (int k = 0; k < count; ++k) {
            LabelObject t;
            t.name = "text" + std::to_string(k);
            t.shape.kind = OBJ_TEXT;
            const float y = static_cast<float>(100 + k * 110);
            t.shape.corners = {PointF{200, y}, PointF{4800, y + 100}};
            t.shape.text.text = text_of(big ? 1000000 : 8, k);
            t.shape.text.font.face = "Arial";
            t.shape.text.char_height = -100;
            t.shape.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
            c.objects.push_back(std::move(t));
        }
        return c;
    }
    LabelObject o;
    o.name = "paragraph";
    o.shape.kind = OBJ_PARAGRAPH;
    o.shape.corners = {PointF{200, 200}, PointF{4800, 2800}};
    o.shape.paragraph.font.face = "Arial";
    o.shape.paragraph.back_colour = static_cast<int32_t>(COLOUR_NONE);
    TextList& lines = o.shape.paragraph.lines;
    if (bulk == Bulk::empty_lines) {
        lines.resize(big ? MAX_LABEL_LIST_TEXTS : 8);
    } else {
        lines.clear();
        for (int k = 0; k < count; ++k)
            lines.push_back(text_of(big ? size_t{1} << 20 : 8, k));
    }
    c.objects.push_back(std::move(o));
    return c;
}

LabelContent rectangles_label()
{
    LabelContent c;
    set_a4_sheet_of_labels(c.page_setup, c.print_settings);
    for (int k = 0; k < MAX_LABEL_OBJECTS; ++k) {
        LabelObject r;
        r.name = "rect" + std::to_string(k);
        r.shape.kind = OBJ_RECTANGLE;
        const float x = static_cast<float>(100 + k % 100 * 46), y = static_cast<float>(100 + k / 100 * 27);
        r.shape.corners = {PointF{x, y}, PointF{x + 40, y + 20}};
        c.objects.push_back(std::move(r));
    }
    return c;
}

} // namespace kv::testing
