#include "render/renderers.h"

#include "barcode/paint/qr_content.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "platform/gdi/dib_canvas.h"
#include "platform/text/ui_text.h"
#include "render/barcodes.h"
#include "render/env.h"
#include "render/geometry.h"
#include "render/label_page.h"
#include "render/paragraph_draw.h"
#include "render/picture_draw.h"
#include "render/shapes.h"
#include "render/symbol2d.h"
#include "render/text_draw.h"
#include "render/ui_text.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace kv::render {

void draw_object(RenderContext& ctx, int32_t index, ShapeRecord& work, const Box& box)
{
    switch (work.kind) {
    case OBJ_LINE: case OBJ_ELLIPSE: case OBJ_RECTANGLE: case OBJ_FILLED_RECT: case OBJ_DIAMOND:
    case OBJ_DATA_SOURCE: case OBJ_CURVE: case OBJ_POLYGON:
        draw_shape_object(ctx, index, work, box);
        break;
    case OBJ_PARAGRAPH: draw_paragraph_object(ctx, index, work, box); break;
    case OBJ_PICTURE: draw_picture_object(ctx, index, work, box); break;
    case OBJ_BARCODE: draw_linear_barcode_object(ctx, index, work, box); break;
    case OBJ_TEXT: draw_text_object(ctx, index, work, box); break;
    case OBJ_2D_BARCODE: draw_2d_barcode_object(ctx, index, work, box); break;
    default: break;
    }
}

void take_working_copy(ShapeRecord& work, const ShapeRecord& shape)
{
    work.alias = shape.alias;
    work.corners = shape.corners;
    work.kind = shape.kind;
    work.is_interface_variable = shape.is_interface_variable;
    switch (shape.kind) {
    case OBJ_LINE: work.line = shape.line; break;
    case OBJ_ELLIPSE: work.ellipse = shape.ellipse; break;
    case OBJ_RECTANGLE: work.rectangle = shape.rectangle; break;
    case OBJ_FILLED_RECT: work.filled_rect = shape.filled_rect; break;
    case OBJ_DIAMOND: work.diamond = shape.diamond; break;
    case OBJ_PICTURE: work.picture = shape.picture; break;
    case OBJ_PARAGRAPH: work.paragraph = shape.paragraph; break;
    case OBJ_BARCODE: work.barcode = shape.barcode; break;
    case OBJ_2D_BARCODE: work.barcode_2d = shape.barcode_2d; break;
    case OBJ_DATA_SOURCE: work.data_source = shape.data_source; break;
    case OBJ_TEXT: work.text = shape.text; break;
    case OBJ_POLYGON: work.polygon = shape.polygon; break;
    case OBJ_CURVE: work.curve = shape.curve; break;
    case OBJ_TABLE: work.table = shape.table; break;
    default: break;
    }
}

WorkingCopy::WorkingCopy(ShapeRecord& work, const LabelObject& object, int32_t index) : work_(work)
{
    LabelObject* own = g_objects.find(index);
    if (object.shape.kind != OBJ_PARAGRAPH || own != &object) {
        take_working_copy(work, object.shape);
        return;
    }
    lender_ = &own->shape;
    TextList lines = std::move(lender_->paragraph.lines);
    lender_->paragraph.lines.clear();
    take_working_copy(work, *lender_);
    work.paragraph.lines = std::move(lines);
}

WorkingCopy::~WorkingCopy()
{
    if (lender_ == nullptr)
        return;
    lender_->paragraph.lines = std::move(work_.paragraph.lines);
    work_.paragraph.lines.clear();
}

void draw_label_background(gdi::Canvas& c, const UnitScale& units, double ox, double oy, double scale)
{
    const PageSetup& ps = g_page_setup;
    const int w = trunc_i(ps.width * 100.0), h = trunc_i(ps.height * 100.0);
    CanvasStyle s;
    s.brush_style = ps.pattern;
    s.brush_colour = ps.pattern == 1 ? ps.colour : ps.pattern_colour;
    s.text_back = ps.colour;
    if (drawn_label_shape(ps.shape) != PAGE_RECTANGLE)
        s.pen_colour = ps.colour;
    apply_canvas_style(c, s, units);
    const gdi::Rect r{trunc_i(ox), trunc_i(oy), trunc_i(ox + w * scale), trunc_i(oy + h * scale)};
    const int corner = trunc_i(gdi::pixels_to_label_x(ps.corner) * scale);
    draw_label_shape(c, ps.shape, r, corner, LabelShapeDraw::fill);
}

PointF designer_view_offset()
{
    const PointF scroll = slot_filled(g_view.scroll_origin, "render::g_view.scroll_origin") ? g_view.scroll_origin() : PointF{};
    const double z = g_zoom;
    return {static_cast<float>((g_canvas_origin.x + static_cast<double>(scroll.x)) * z * 100.0),
            static_cast<float>((g_canvas_origin.y + static_cast<double>(scroll.y)) * z * 100.0)};
}

namespace {

UnitScale screen_units()
{
    return {false, gdi::screen_dpi()};
}

void guide_line(gdi::Canvas& c, const GuideLine& g, const PointF& offset, int32_t colour)
{
    CanvasStyle s;
    s.pen_style = g_view.mark_line_style;
    s.pen_colour = colour;
    apply_canvas_style(c, s, screen_units());
    const int W = c.length_to_logical_x(c.device_width());
    const int H = c.length_to_logical_y(c.device_height());
    if (g.orientation != 0) {
        const float x = static_cast<float>(g.position * static_cast<double>(g_zoom) + offset.x);
        c.line(trunc_i(x), 0, trunc_i(x), H);
    } else {
        const float y = static_cast<float>(g.position * static_cast<double>(g_zoom) + offset.y);
        c.line(0, trunc_i(y), W, trunc_i(y));
    }
}

// The back buffer's picture onto another canvas; onto an image canvas of the same
// size row by row into its own picture (only the rows and columns of `part` when
// given), so that neither picture is shared and the next pass copies nothing first.
void copy_whole(gdi::ImageCanvas& from, gdi::Canvas& to, const gdi::Rect* part = nullptr)
{
    if (&from == &to)
        return;
    if (auto* img = dynamic_cast<gdi::ImageCanvas*>(&to)) {
        const QImage& src = from.image();
        if (img->device_width() == src.width() && img->device_height() == src.height()) {
            QImage& dst = img->writable_image();
            if (dst.format() == src.format() && dst.bytesPerLine() == src.bytesPerLine() && src.depth() == 32) {
                const gdi::Rect r = part ? *part : gdi::Rect{0, 0, src.width(), src.height()};
                const int left = std::clamp(r.left, 0, src.width()), right = std::clamp(r.right, 0, src.width());
                const int top = std::clamp(r.top, 0, src.height()), bottom = std::clamp(r.bottom, 0, src.height());
                if (left < right && top < bottom) {
                    const size_t bytes = static_cast<size_t>(right - left) * 4;
                    for (int y = top; y < bottom; ++y)
                        std::memcpy(dst.scanLine(y) + static_cast<size_t>(left) * 4,
                                    src.constScanLine(y) + static_cast<size_t>(left) * 4, bytes);
                }
                dst.setDotsPerMeterX(src.dotsPerMeterX());
                dst.setDotsPerMeterY(src.dotsPerMeterY());
                return;
            }
        }
        img->set_image(src);
        return;
    }
    to.clear_clip();
    to.draw_image(to.to_logical_x(0), to.to_logical_y(0), from.image());
}

} // namespace

namespace {

// What the last pass of one back buffer drew it from, to find what a change damages.
// An object as a pass drew it: what draws of it, its kind's own record alone. A
// whole object record is over 7 KB whatever its kind, and a pass keeps one of each
// object; the larger records are held apart.
template <class T> using Held = std::shared_ptr<const T>;
// A diamond's record is an ellipse's.
using KeptRecord = std::variant<std::monostate, LineProps, EllipseProps, RectangleProps, FilledRectProps, CurveProps,
                                PolygonProps, Held<PictureProps>, Held<ParagraphProps>, Held<LinearBarcodeProps>,
                                Held<TextProps>, Held<Barcode2DProps>, Held<ShapeRecord>>;
template <class T, class V> struct KeptAs;
template <class T, class... A> struct KeptAs<T, std::variant<A...>> {
    static constexpr bool value = (std::is_same_v<T, A> || ...);
};
struct KeptObject {
    bool is_hidden = false;
    bool changes_by_itself = false;
    int32_t kind = OBJ_NONE;
    std::array<PointF, 2> corners = {PointF{}, PointF{}};
    KeptRecord record;
};

struct PassMemory {
    const gdi::Canvas* back = nullptr;
    qint64 picture_key = 0;  // the back buffer's picture as the pass left it
    float zoom = 0;
    PointF offset;
    int width = 0, height = 0;
    gdi::Rgb background = 0;
    PageSetup page;
    std::vector<GuideLine> guides;
    int32_t current_guide = 0, field_display_mode = 0, mark_line_style = 0, mark_line_colour = 0;
    bool paragraph_editor_visible = false;
    int32_t selected_index = 0;  // draws differently while the paragraph editor shows
    bool pixel_driver = false;   // symbol sizes follow it
    // As drawn, after the renderers' own updates, without their long texts (LentTexts):
    // those are kept by their digests.
    std::vector<KeptObject> objects;
    std::vector<std::size_t> text_digests;
    std::vector<gdi::Rect> extents;    // device pixels; empty for hidden objects
    std::vector<float> line_heights;   // paragraph line step after each paragraph, else -1
    std::vector<bool> noted;           // drew a note for a symbol that could not be made
    // The second work canvas as the pass left it: while unchanged, only the
    // repainted part needs copying onto it.
    const gdi::Canvas* work = nullptr;
    qint64 work_key = 0;
    // The main canvas when this buffer was the last copied onto it: then it differs
    // from the buffer as the last pass left it only where it was drawn on since.
    const gdi::Canvas* main = nullptr;
    // Invalidated: the next pass onto this buffer is a whole one, over the copies kept.
    bool stale = false;
};

std::vector<PassMemory> g_pass_memory;
DesignerPassReport g_last_pass;

bool empty_rect(const gdi::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

gdi::Rect unite(const gdi::Rect& a, const gdi::Rect& b)
{
    if (empty_rect(a))
        return b;
    if (empty_rect(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

gdi::Rect intersect(const gdi::Rect& a, const gdi::Rect& b)
{
    const gdi::Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    return empty_rect(r) ? gdi::Rect{} : r;
}

bool contains(const gdi::Rect& outer, const gdi::Rect& inner)
{
    return empty_rect(inner) || (inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
                                 inner.bottom <= outer.bottom);
}

int32_t widest_pen(const ShapeRecord& s)
{
    return std::max({s.line.width, s.ellipse.width, s.rectangle.width, s.diamond.width, s.polygon.width,
                     s.curve.width, 0});
}

int32_t largest_font(const ShapeRecord& s)
{
    return std::max({s.text.font.size, static_cast<int32_t>(std::ceil(s.text.font_size)), s.paragraph.font.size,
                     s.barcode.font.size, 9});
}

bool turned(const ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_TEXT: return s.text.rotation % 360 != 0 || s.text.font.escapement % 3600 != 0;
    case OBJ_PARAGRAPH: return s.paragraph.font.escapement % 3600 != 0;
    case OBJ_BARCODE: return s.barcode.rotation % 360 != 0;
    case OBJ_2D_BARCODE: return s.barcode_2d.rotation % 360 != 0;
    case OBJ_PICTURE: return s.picture.rotation % 360 != 0;
    default: return false;
    }
}

// Whether the picture of an object can change with nothing in its record changing:
// the current record's values, the clock.
bool changes_by_itself(const ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_TEXT: return s.text.content_mode != CONTENT_FIXED && s.text.content_mode != CONTENT_SERIAL;
    case OBJ_PARAGRAPH: return s.paragraph.content_mode == CONTENT_FIELD;
    case OBJ_BARCODE: return s.barcode.content_mode == CONTENT_FIELD;
    case OBJ_2D_BARCODE: return s.barcode_2d.content_mode == CONTENT_FIELD;
    case OBJ_PICTURE: return s.picture.source == PIC_FIELD;
    default: return false;
    }
}

// Device pixels across `text` in the font the barcode painter writes a linear
// symbol's digits with at `zoom`; remembered, as the same texts come pass after pass.
double digits_width_px(const FontProps& font, double zoom, const std::string& text)
{
    static std::unordered_map<std::string, double> known;
    const int points = std::max(1, trunc_i(font.size * zoom));
    std::string key = font.face;
    key += '\0';
    key += std::to_string(points);
    key += font.bold ? 'b' : '-';
    key += font.italic ? 'i' : '-';
    key += std::to_string(gdi::screen_dpi());
    key += '\0';
    key += text;
    if (const auto at = known.find(key); at != known.end())
        return at->second;
    gdi::Canvas& c = screen_context();
    const gdi::Font saved = c.font();
    gdi::Font f = saved;
    f.face = font.face;
    f.height = -std::max(1, static_cast<int>(std::lround(points * 2540.0 / 72.0)));
    f.width = 0;
    f.weight = font.bold ? 700 : 400;
    f.italic = font.italic;
    f.escapement = 0;
    c.set_font(f);
    const double w = std::ceil(c.text_extent(text).cx * gdi::screen_dpi() / 2540.0) + 1;
    c.set_font(saved);
    if (known.size() >= 4096)
        known.clear();
    known.emplace(std::move(key), w);
    return w;
}

// Device pixels an object can draw on, generously: its box and points, widened by its
// pens and fonts, and by its larger side when it can turn around a corner.
gdi::Rect extent_of(const gdi::Canvas& c, const RenderContext& ctx, const LabelObject& o, bool may_note = true)
{
    if (o.is_hidden)
        return {};
    const ShapeRecord& s = o.shape;
    const Box b = ctx.box_of(s);
    gdi::Rect r = gdi::Rect{c.to_device_x(trunc_i(b.x1)), c.to_device_y(trunc_i(b.y1)), c.to_device_x(trunc_i(b.x2)),
                            c.to_device_y(trunc_i(b.y2))}
                      .normalised();
    auto take = [&](const std::vector<PointF>& points) {
        for (const PointF& p : points) {
            const gdi::Point q = ctx.point(p);
            const int x = c.to_device_x(q.x), y = c.to_device_y(q.y);
            r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
        }
    };
    if (s.kind == OBJ_POLYGON)
        take(s.polygon.points);
    if (s.kind == OBJ_CURVE)
        take(s.curve.points);
    const double zoom = std::max(1.0, static_cast<double>(ctx.zoom));
    const double font_px = largest_font(s) * gdi::screen_dpi() / 72.0 * zoom;
    double mx = 8 + 2.0 * widest_pen(s) * zoom, my = mx;
    // Texts written on the box can be wider than it: field names, the notes of a
    // symbol that cannot be made or a picture not found, the human-readable line. A
    // byte of text is taken as an em at most; the notes as 16 ems. EAN and UPC
    // digits are measured (text_px).
    double text_ems = 0, text_px = 0;
    bool has_text = false;
    // Texts centred on the box overrun it on each side by half of what they are wider.
    double overrun = 1;
    switch (s.kind) {
    case OBJ_TEXT: has_text = true; break;
    case OBJ_PARAGRAPH:
        has_text = true;
        text_ems = static_cast<double>(s.paragraph.binding.field_name.size());
        break;
    case OBJ_BARCODE: {
        has_text = true;
        // The field name and the note of a symbol that cannot be made stand centred;
        // so does the human-readable line when centred, and the EAN and UPC digits,
        // spread over their bars, with the outer ones within the two ems below.
        const double note_ems = may_note ? static_cast<double>(text::ui_text("不能生成条码").size() + 2) : 0.0;
        text_ems = std::max(note_ems, static_cast<double>(s.barcode.data.size() + s.barcode.head_text.size() +
                                                          s.barcode.tail_text.size() +
                                                          s.barcode.binding.field_name.size() + 2));
        const int32_t t = s.barcode.type;
        if (t >= 23 && t <= 26) {
            // The digits reach at most as far out as they are wider than the box, and
            // an em more for a check digit the data leaves out. Field names and the
            // note stay counted by the byte.
            const LinearBarcodeProps& p = s.barcode;
            const std::string shown = p.head_text + p.data + p.tail_text;
            text_ems = std::max(note_ems, static_cast<double>(p.binding.field_name.size()));
            overrun = 0.5;
            text_px = 2.0 * (std::max(0.0, digits_width_px(p.font, zoom, shown) - r.width()) + font_px) + r.width();
        } else if (s.barcode.text_align == BTA_CENTRE) {
            overrun = 0.5;
        }
        break;
    }
    case OBJ_2D_BARCODE: {
        // The note only where the symbol made from the text it shows is not at hand.
        const Barcode2DProps& p = s.barcode_2d;
        const bool made = p.content_mode == CONTENT_FIXED && p.rows.size() > 1 &&
                          p.cached_data == (p.extra_on ? p.head_text + p.data + p.tail_text : p.data);
        has_text = true;
        text_ems = std::max<double>(made ? 0 : 16, static_cast<double>(p.binding.field_name.size()));
        break;
    }
    case OBJ_PICTURE:
        has_text = s.picture.source != PIC_EMBEDDED;
        text_ems = std::max<double>(16, static_cast<double>(s.picture.field_name.size()));
        break;
    case OBJ_DATA_SOURCE:
        has_text = true;
        text_ems = 16 + static_cast<double>(o.name.size());
        break;
    default: break;
    }
    if (has_text) {
        mx += 2.0 * font_px + overrun * std::max(0.0, std::max(text_ems * font_px, text_px) - r.width()) + 1;
        my += 2.0 * font_px;
    }
    if (turned(s)) {
        const double side = std::max(r.width(), r.height()) + 2.0 * font_px;
        mx = std::max(mx, my) + side;
        my = mx;
    }
    const int m = static_cast<int>(std::min(mx, 1.0e6)), mv = static_cast<int>(std::min(my, 1.0e6));
    const auto clampi = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 28), 1 << 28)); };
    return {clampi(std::int64_t(r.left) - m), clampi(std::int64_t(r.top) - mv), clampi(std::int64_t(r.right) + m + 1),
            clampi(std::int64_t(r.bottom) + mv + 1)};
}

// The kept record of kind T, or nullptr when the object was kept as another kind.
template <class T> const T* kept_record(const KeptObject& a)
{
    if constexpr (KeptAs<T, KeptRecord>::value) {
        return std::get_if<T>(&a.record);
    } else {
        const Held<T>* h = std::get_if<Held<T>>(&a.record);
        return h != nullptr ? h->get() : nullptr;
    }
}

template <class T> bool kept_equal(const KeptObject& a, const T& value)
{
    const T* kept = kept_record<T>(a);
    return kept != nullptr && *kept == value;
}

KeptObject kept_as_drawn(const LabelObject& o)
{
    const ShapeRecord& s = o.shape;
    KeptObject k;
    k.is_hidden = o.is_hidden;
    k.changes_by_itself = changes_by_itself(s);
    k.kind = s.kind;
    k.corners = s.corners;
    switch (s.kind) {
    case OBJ_LINE: k.record = s.line; break;
    case OBJ_ELLIPSE: k.record = s.ellipse; break;
    case OBJ_RECTANGLE: k.record = s.rectangle; break;
    case OBJ_FILLED_RECT: k.record = s.filled_rect; break;
    case OBJ_DIAMOND: k.record = s.diamond; break;
    case OBJ_CURVE: k.record = s.curve; break;
    case OBJ_POLYGON: k.record = s.polygon; break;
    case OBJ_PICTURE: k.record = std::make_shared<const PictureProps>(s.picture); break;
    case OBJ_PARAGRAPH: k.record = std::make_shared<const ParagraphProps>(s.paragraph); break;
    case OBJ_BARCODE: k.record = std::make_shared<const LinearBarcodeProps>(s.barcode); break;
    case OBJ_TEXT: k.record = std::make_shared<const TextProps>(s.text); break;
    case OBJ_2D_BARCODE: k.record = std::make_shared<const Barcode2DProps>(s.barcode_2d); break;
    default: k.record = std::make_shared<const ShapeRecord>(s); break;
    }
    return k;
}

// Whether an object draws in the designer as it was kept: the box, the visibility and
// the properties of its own kind (the others' lie unused).
bool draws_alike(const KeptObject& a, const LabelObject& b)
{
    const ShapeRecord& y = b.shape;
    if (a.is_hidden != b.is_hidden || a.kind != y.kind || !(a.corners == y.corners))
        return false;
    switch (a.kind) {
    case OBJ_LINE: return kept_equal(a, y.line);
    case OBJ_ELLIPSE: return kept_equal(a, y.ellipse);
    case OBJ_RECTANGLE: return kept_equal(a, y.rectangle);
    case OBJ_FILLED_RECT: return kept_equal(a, y.filled_rect);
    case OBJ_DIAMOND: return kept_equal(a, y.diamond);
    case OBJ_PARAGRAPH: return kept_equal(a, y.paragraph);
    case OBJ_PICTURE: return kept_equal(a, y.picture);
    case OBJ_BARCODE: return kept_equal(a, y.barcode);
    case OBJ_TEXT: return kept_equal(a, y.text);
    case OBJ_CURVE: return kept_equal(a, y.curve);
    case OBJ_POLYGON: return kept_equal(a, y.polygon);
    case OBJ_2D_BARCODE: return kept_equal(a, y.barcode_2d);
    default: return kept_equal(a, y);
    }
}

// The texts of an object of the label lent out while a pass compares it with its
// kept copy or copies it: a text's, a paragraph's lines and text. The copy would hold the
// label's texts a second time; a digest of them stands for them instead.
class LentTexts {
public:
    explicit LentTexts(LabelObject& o) : o_(o)
    {
        if (o.shape.kind == OBJ_TEXT) {
            text_ = std::move(o.shape.text.text);
            o.shape.text.text.clear();
        } else if (o.shape.kind == OBJ_PARAGRAPH) {
            text_ = std::move(o.shape.paragraph.text);
            o.shape.paragraph.text.clear();
            lines_ = std::move(o.shape.paragraph.lines);
            o.shape.paragraph.lines.clear();
        }
    }
    ~LentTexts()
    {
        if (o_.shape.kind == OBJ_TEXT) {
            o_.shape.text.text = std::move(text_);
        } else if (o_.shape.kind == OBJ_PARAGRAPH) {
            o_.shape.paragraph.text = std::move(text_);
            o_.shape.paragraph.lines = std::move(lines_);
        }
    }
    LentTexts(const LentTexts&) = delete;
    LentTexts& operator=(const LentTexts&) = delete;

    std::size_t digest() const
    {
        const std::hash<std::string_view> hash;
        std::size_t d = hash(text_) ^ (lines_.size() * 0x9E3779B97F4A7C15ull);
        for (const std::string& line : lines_)
            d = (d ^ hash(line)) * 0x100000001B3ull + line.size();
        return d;
    }

private:
    LabelObject& o_;
    std::string text_;
    TextList lines_;
};

// Whether the label's object k (0-based) draws as the pass kept it.
bool draws_as_kept(const PassMemory& m, size_t k, LabelObject& now)
{
    const LentTexts lent(now);
    return k < m.text_digests.size() && m.text_digests[k] == lent.digest() && draws_alike(m.objects[k], now);
}

// Keeps the label's object k as the pass drew it, unless it is kept so already.
void keep_as_drawn(PassMemory& m, size_t k, LabelObject& now)
{
    const LentTexts lent(now);
    const std::size_t digest = lent.digest();
    if (m.text_digests[k] == digest && draws_alike(m.objects[k], now))
        return;
    m.objects[k] = kept_as_drawn(now);
    m.text_digests[k] = digest;
}

// Whether a linear symbol drawn as `a` draws again as `b` does, wherever it stands:
// the same properties and the same size, fixed data.
bool makes_the_same_symbol(const KeptObject& a, const LabelObject& b)
{
    const ShapeRecord& y = b.shape;
    const LinearBarcodeProps* x = a.kind == OBJ_BARCODE ? kept_record<LinearBarcodeProps>(a) : nullptr;
    if (x == nullptr || y.kind != OBJ_BARCODE || x->content_mode != CONTENT_FIXED || !(*x == y.barcode) ||
        a.corners.size() != y.corners.size())
        return false;
    for (size_t i = 1; i < a.corners.size(); ++i)
        if (a.corners[i].x - a.corners[0].x != y.corners[i].x - y.corners[0].x ||
            a.corners[i].y - a.corners[0].y != y.corners[i].y - y.corners[0].y)
            return false;
    return true;
}

PassMemory* memory_of(const gdi::Canvas* back)
{
    for (PassMemory& m : g_pass_memory)
        if (m.back == back)
            return &m;
    return nullptr;
}

bool same_view(const PassMemory& m, gdi::ImageCanvas& back, const PointF& offset)
{
    if (m.stale || m.picture_key != back.image().cacheKey() || m.zoom != g_zoom || !(m.offset == offset) ||
        m.width != back.device_width() || m.height != back.device_height() ||
        m.background != back.background_colour() || !(m.page == g_page_setup) ||
        m.current_guide != g_view.current_guide || m.field_display_mode != g_view.field_display_mode ||
        m.mark_line_style != g_view.mark_line_style || m.mark_line_colour != g_view.mark_line_colour ||
        m.paragraph_editor_visible != g_view.paragraph_editor_visible ||
        (g_view.paragraph_editor_visible && m.selected_index != g_view.selected_index) ||
        m.pixel_driver != g_print_settings.pixel_driver ||
        m.guides.size() != static_cast<size_t>(g_guide_lines.size()))
        return false;
    for (int32_t j = 1; j <= g_guide_lines.size(); ++j)
        if (!(m.guides[static_cast<size_t>(j - 1)] == g_guide_lines[j]))
            return false;
    return true;
}

// The page, the objects whose extents meet `damage` (everything when it is empty and
// `all`), and the guide lines, onto the back buffer.
void paint_back(gdi::ImageCanvas& back, const PointF& offset, PassMemory& mem, bool all, const gdi::Rect& damage,
                std::vector<int32_t>& drawn)
{
    if (!all)
        back.set_base_clip(damage);
    back.clear_clip();
    back.clear();
    if (slot_filled(g_view.draw_page, "render::g_view.draw_page"))
        g_view.draw_page(back, offset);
    else
        draw_label_background(back, screen_units(), offset.x, offset.y, g_zoom);

    RenderContext ctx;
    ctx.target = Target::designer;
    ctx.canvas = &back;
    ctx.units = screen_units();
    ctx.zoom = g_zoom;
    ctx.view_offset = offset;
    const int32_t n = g_objects.size();
    ShapeRecord work;
    for (int32_t i = 1; i <= n && i <= g_objects.size(); ++i) {
        if (g_objects[i].is_hidden)
            continue;
        const size_t k = static_cast<size_t>(i - 1);
        if (!all && k < mem.extents.size() && empty_rect(intersect(mem.extents[k], damage)))
            continue;
        const WorkingCopy lent(work, g_objects[i], i);
        const Box box = ctx.box_of(work);
        const std::uint64_t notes = failure_note_count();
        draw_object(ctx, i, work, box);
        drawn.push_back(i);
        if (k < mem.noted.size())
            mem.noted[k] = failure_note_count() != notes;
        if (work.kind == OBJ_PARAGRAPH && k < mem.line_heights.size())
            mem.line_heights[k] = g_view.paragraph_line_height;
    }

    const int32_t m = g_guide_lines.size();
    for (int32_t j = 1; j <= m; ++j) {
        if (j == g_view.current_guide)
            continue;
        guide_line(back, g_guide_lines[j], offset, g_view.mark_line_colour);
    }
    back.clear_clip();
    if (!all)
        back.set_base_clip(std::nullopt);
}

RenderContext extent_context(const PointF& offset)
{
    RenderContext ctx;
    ctx.target = Target::designer;
    ctx.units = screen_units();
    ctx.zoom = g_zoom;
    ctx.view_offset = offset;
    return ctx;
}

void remember_view(PassMemory& m, gdi::ImageCanvas& back, const PointF& offset)
{
    m.back = &back;
    m.zoom = g_zoom;
    m.offset = offset;
    m.width = back.device_width();
    m.height = back.device_height();
    m.background = back.background_colour();
    m.page = g_page_setup;
    m.guides.clear();
    for (int32_t j = 1; j <= g_guide_lines.size(); ++j)
        m.guides.push_back(g_guide_lines[j]);
    m.current_guide = g_view.current_guide;
    m.field_display_mode = g_view.field_display_mode;
    m.mark_line_style = g_view.mark_line_style;
    m.mark_line_colour = g_view.mark_line_colour;
    m.paragraph_editor_visible = g_view.paragraph_editor_visible;
    m.selected_index = g_view.selected_index;
    m.pixel_driver = g_print_settings.pixel_driver;
}

void full_pass(gdi::ImageCanvas& back, const PointF& offset)
{
    PassMemory* mem = memory_of(&back);
    if (mem == nullptr) {
        if (g_pass_memory.size() >= 4)
            g_pass_memory.erase(g_pass_memory.begin());
        g_pass_memory.emplace_back();
        mem = &g_pass_memory.back();
    }
    PassMemory& m = *mem;
    m.extents.clear();
    m.line_heights.assign(static_cast<size_t>(g_objects.size()), -1.0f);
    m.noted.assign(static_cast<size_t>(g_objects.size()), true);
    std::vector<int32_t> drawn;
    paint_back(back, offset, m, true, {}, drawn);
    remember_view(m, back, offset);
    const RenderContext ctx = extent_context(offset);
    const int32_t n = g_objects.size();
    // The last pass's copies stay where they draw alike (what a partial pass compares),
    // the others are assigned over, which keeps their texts' and lists' storage.
    m.objects.resize(static_cast<size_t>(n));
    m.text_digests.resize(static_cast<size_t>(n));
    m.extents.reserve(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        keep_as_drawn(m, static_cast<size_t>(i - 1), g_objects[i]);
        m.extents.push_back(extent_of(back, ctx, g_objects[i], m.noted[static_cast<size_t>(i - 1)]));
    }
    m.stale = false;
    m.picture_key = back.image().cacheKey();
    g_last_pass = {true, {0, 0, back.device_width(), back.device_height()}, static_cast<int>(drawn.size())};
}

// The repaint of what changed since the last pass; false when a full pass is due.
bool partial_pass(gdi::ImageCanvas& back, const PointF& offset)
{
    PassMemory* mem = memory_of(&back);
    if (mem == nullptr || !same_view(*mem, back, offset))
        return false;
    PassMemory& m = *mem;
    const RenderContext ctx = extent_context(offset);
    const gdi::Rect whole{0, 0, back.device_width(), back.device_height()};
    const size_t old_n = m.objects.size();
    const size_t n = static_cast<size_t>(g_objects.size());
    std::vector<gdi::Rect> extents(n);
    gdi::Rect damage;
    for (size_t k = 0; k < std::max(n, old_n); ++k) {
        const bool had = k < old_n, has = k < n;
        LabelObject* now = has ? &g_objects[static_cast<int32_t>(k + 1)] : nullptr;
        if (has)
            extents[k] = extent_of(back, ctx, *now, !had || k >= m.noted.size() || m.noted[k] ||
                                                         !makes_the_same_symbol(m.objects[k], *now));
        const bool changed = !had || !has || !draws_as_kept(m, k, *now) || changes_by_itself(now->shape) ||
                             m.objects[k].changes_by_itself;
        if (!changed)
            continue;
        if (had)
            damage = unite(damage, m.extents[k]);
        if (has)
            damage = unite(damage, extents[k]);
    }
    damage = intersect(damage, whole);
    const auto area = [](const gdi::Rect& r) { return std::int64_t(r.width()) * r.height(); };
    // Most of the picture: a whole pass costs less than sorting out the objects.
    if (area(damage) * 2 > area(whole))
        return false;
    m.line_heights.resize(n, -1.0f);
    m.extents = extents;
    // Objects that were not there take the generous extent until drawn.
    m.noted.resize(n, true);
    std::vector<int32_t> drawn;
    if (!empty_rect(damage)) {
        // The renderers may move an object's far corner as they draw it (texts, 2-D
        // symbols): what they drew then reaches further, and the part grows to it.
        for (int round = 0;; ++round) {
            drawn.clear();
            paint_back(back, offset, m, false, damage, drawn);
            gdi::Rect grown = damage;
            for (int32_t i : drawn) {
                const size_t k = static_cast<size_t>(i - 1);
                const gdi::Rect after = extent_of(back, ctx, g_objects[i], m.noted[k]);
                if (contains(m.extents[k], after))
                    continue;
                m.extents[k] = unite(m.extents[k], after);
                grown = unite(grown, intersect(m.extents[k], whole));
            }
            if (contains(damage, grown))
                break;
            if (round == 2 || area(grown) * 2 > area(whole))
                return false;
            damage = grown;
        }
    }
    m.objects.resize(n);
    m.text_digests.resize(n);
    for (size_t k = 0; k < n; ++k)
        keep_as_drawn(m, k, g_objects[static_cast<int32_t>(k + 1)]);
    // The line step stays that of the label's last paragraph, as after a whole pass.
    for (size_t k = n; k-- > 0;)
        if (g_objects[static_cast<int32_t>(k + 1)].shape.kind == OBJ_PARAGRAPH &&
            !g_objects[static_cast<int32_t>(k + 1)].is_hidden) {
            if (m.line_heights[k] >= 0)
                g_view.paragraph_line_height = m.line_heights[k];
            break;
        }
    m.selected_index = g_view.selected_index;
    m.picture_key = back.image().cacheKey();
    g_last_pass = {false, damage, static_cast<int>(drawn.size())};
    return true;
}

} // namespace

namespace {

// The back buffer onto the main canvas: after a partial pass only the repainted part
// and what was drawn on the main canvas since the last copy (marks, outlines).
void copy_onto_main(gdi::ImageCanvas& back, gdi::Canvas& main)
{
    PassMemory* mem = memory_of(&back);
    auto* img = dynamic_cast<gdi::ImageCanvas*>(&main);
    const bool kept = mem != nullptr && img != nullptr && !g_last_pass.full && mem->main == &main &&
                      img->device_width() == back.device_width() && img->device_height() == back.device_height();
    std::vector<gdi::Rect> parts{g_last_pass.damage};
    if (img != nullptr)
        for (const gdi::Rect& r : img->take_touched())
            parts.push_back(r);
    if (kept) {
        for (const gdi::Rect& r : parts)
            if (!empty_rect(r))
                copy_whole(back, main, &r);
    } else {
        copy_whole(back, main);
    }
    if (img != nullptr)
        img->take_touched();
    for (PassMemory& m : g_pass_memory)
        if (m.main == &main)
            m.main = nullptr;
    if (mem != nullptr && img != nullptr)
        mem->main = &main;
}

} // namespace

void invalidate_designer_buffer(const gdi::Canvas* back)
{
    for (PassMemory& m : g_pass_memory)
        if (back == nullptr || m.back == back)
            m.stale = true;
}

const DesignerPassReport& last_designer_pass() { return g_last_pass; }

void draw_all_objects(int keep_screen)
{
    auto* back = dynamic_cast<gdi::ImageCanvas*>(g_view.back_buffer);
    if (!back)
        return;
    const PointF offset = designer_view_offset();
    // KORVELL_PASS_LOG set: each pass's time, copies and marks included, and its part
    // on standard error.
    struct Log {
        QElapsedTimer timer;
        Log()
        {
            if (on())
                timer.start();
        }
        ~Log()
        {
            if (on())
                std::fprintf(stderr, "korvell-timing pass %s %.3f ms, %d objects, %dx%d px\n",
                             g_last_pass.full ? "full" : "partial", static_cast<double>(timer.nsecsElapsed()) / 1e6,
                             g_last_pass.objects_drawn, g_last_pass.damage.width(), g_last_pass.damage.height());
        }
        static bool on()
        {
            static const bool set = qEnvironmentVariableIsSet("KORVELL_PASS_LOG");
            return set;
        }
    } const log;
    if (!partial_pass(*back, offset))
        full_pass(*back, offset);

    if (keep_screen != 0) {
        // The work canvas and the main canvas miss this pass's part now.
        if (PassMemory* mem = memory_of(back))
            mem->work = mem->main = nullptr;
        return;
    }
    if (g_view.main_canvas)
        copy_onto_main(*back, *g_view.main_canvas);
    if (g_view.work_canvas2) {
        PassMemory* mem = memory_of(back);
        auto* work = dynamic_cast<gdi::ImageCanvas*>(g_view.work_canvas2);
        const bool kept = mem != nullptr && work != nullptr && !g_last_pass.full && mem->work == work &&
                          mem->work_key == work->image().cacheKey();
        copy_whole(*back, *g_view.work_canvas2, kept ? &g_last_pass.damage : nullptr);
        if (mem != nullptr) {
            mem->work = work;
            mem->work_key = work != nullptr ? work->image().cacheKey() : 0;
        }
    }
    if (g_view.current_guide >= 1) {
        draw_guide_lines(g_view.current_guide, offset);
        return;
    }
    if (!slot_filled(g_view.draw_selection_marks, "render::g_view.draw_selection_marks"))
        return;
    if (g_view.selected_index != 0)
        g_view.draw_selection_marks(g_view.selected_index);
    for (int32_t k : g_view.selection)
        g_view.draw_selection_marks(k);
}

void draw_guide_lines(int32_t index, const PointF& offset)
{
    if (!g_view.main_canvas || !g_guide_lines.valid_index(index))
        return;
    guide_line(*g_view.main_canvas, g_guide_lines[index], offset, 0xFFFF00);
}

QImage render_label_preview(gdi::ImageCanvas& canvas)
{
    const int dpi = gdi::screen_dpi();
    canvas.clear_clip();
    canvas.set_background_colour(0xD9DFDA);
    const int w = trunc_i(g_page_setup.width * 100.0), h = trunc_i(g_page_setup.height * 100.0);
    canvas.resize(gdi::label_to_pixels_x(w), gdi::label_to_pixels_y(h));
    canvas.set_mm100_mapping(dpi, dpi);
    canvas.clear();
    const UnitScale units{false, dpi};
    draw_label_background(canvas, units, 0, 0, 1.0);
    RenderContext ctx;
    ctx.target = Target::preview;
    ctx.canvas = &canvas;
    ctx.units = units;
    const int32_t n = g_objects.size();
    ShapeRecord work;
    for (int32_t i = 1; i <= n && i <= g_objects.size(); ++i) {
        if (g_objects[i].is_hidden)
            continue;
        const WorkingCopy lent(work, g_objects[i], i);
        draw_object(ctx, i, work, ctx.box_of(work));
    }
    canvas.clear_clip();
    return canvas.image();
}

namespace {

// The page image's side of a label page: pixels at the run's resolution.
class BitmapPage final : public LabelPageSurface {
public:
    BitmapPage(gdi::ImageCanvas& c, BitmapRun& run, int copy_number) : c_(c), run_(run)
    {
        ctx_.target = Target::bitmap;
        ctx_.canvas = &c;
        ctx_.units = units();
        ctx_.run = &run;
        ctx_.copy_number = copy_number;
    }
    gdi::Canvas& canvas() override { return c_; }
    UnitScale units() const override { return {true, run_.dpi}; }
    int to_units(double mm100) const override { return mm100_to_pixels(mm100, run_.dpi); }
    bool draw_object(int32_t index, const LabelObject& o) override
    {
        if (o.shape.kind == OBJ_DATA_SOURCE || o.shape.kind == OBJ_TABLE)
            return true;
        const WorkingCopy lent(work_, o, index);
        render::draw_object(ctx_, index, work_, ctx_.box_of(work_));
        return !ctx_.end_label;
    }
    void clip_to_paper() override
    {
        c_.set_clip_rect({0, 0, to_units(run_.printed_across), to_units(run_.printed_down)});
    }
    bool outlines_label_shape() const override { return false; }
    int cut_point_pixels() const override { return 2; }

private:
    gdi::ImageCanvas& c_;
    BitmapRun& run_;
    RenderContext ctx_;
    ShapeRecord work_;
};

} // namespace

int draw_label_on_bitmap(gdi::ImageCanvas& c, BitmapRun& run, int bits_per_pixel, int copy_number)
{
    run.bits_per_pixel = bits_per_pixel;
    const int dpi = run.dpi > 0 ? run.dpi : 300;
    run.dpi = dpi;
    if (c.mapping().unit != gdi::MapUnit::pixel) {
        gdi::Mapping m;
        m.unit = gdi::MapUnit::pixel;
        m.dpi_x = m.dpi_y = dpi;
        c.set_mapping(m);
    }
    BitmapPage page(c, run, copy_number);
    return draw_label_page(page, run);
}

namespace {

// Quiet zones in modules beyond what the painter measures: EAN and UPC carry
// theirs in the measured width; other linear symbols take ten modules a side.
int linear_quiet_modules(int type) { return type >= BC_EAN8 && type <= BC_UPC_SUPP5 ? 0 : 10; }

int quiet_modules_2d(int type) { return symbology_2d(type).quiet_modules; }

} // namespace

std::string render_barcode_bitmap(gdi::DibCanvas& canvas, int32_t index, const LabelObject& object, int dpi)
{
    const ShapeRecord& shape = object.shape;
    if ((shape.kind != OBJ_BARCODE && shape.kind != OBJ_2D_BARCODE) || shape.corners.size() < 2)
        return {};
    if (dpi < 1)
        dpi = gdi::screen_dpi();
    ShapeRecord work = shape;
    BitmapRun run;
    run.dpi = dpi;
    RenderContext ctx;
    ctx.target = Target::bitmap;
    ctx.units = UnitScale{true, dpi};
    ctx.run = &run;
    ctx.canvas = &canvas;
    const PointF a = shape.corners[0], b = shape.corners[1];
    const int w = std::max(1, mm100_to_pixels(std::fabs(b.x - a.x), dpi));
    const int h = std::max(1, mm100_to_pixels(std::fabs(b.y - a.y), dpi));
    const int margin = 2;  // pixels across the bars
    int width = 0, height = 0;
    Box box;
    if (shape.kind == OBJ_BARCODE) {
        LinearBarcodeProps& p = work.barcode;
        // The stored data, whatever the content: the export draws what the object holds.
        p.content_mode = CONTENT_FIXED;
        LinearBarcodeProps measured = p;
        measured.data = barcode_symbol_data(p, p.data);
        const double to_label = 2540.0 / dpi;
        gdi::ImageCanvas scratch(1, 1, 0xFFFFFF);
        scratch.set_mm100_mapping(dpi, dpi);
        bool drawn = false;
        LinearSymbolRequest req{&measured,
                                {0, 0, static_cast<float>(w * to_label), static_cast<float>(h * to_label)},
                                1.0, index, true, to_label};
        const float len_mm100 = paint_linear(scratch, req, drawn);
        if (!drawn)
            return {};
        const int len = std::max(1, gdi::round_half_away(len_mm100 / to_label));
        const int module = std::max(1, gdi::round_half_away(p.options.module_width * 2.54 / to_label));
        const int quiet = linear_quiet_modules(p.type) * module;
        // The symbol is drawn into a box as long as the object's, the one it was measured
        // in, so that its modules are rounded to the same whole pixels; the picture takes
        // the measured length.
        if (p.rotation == 90 || p.rotation == 270) {
            width = w + 2 * margin;
            height = len + 2 * quiet;
            box = {float(margin), float(quiet), float(margin + w), float(quiet + h)};
        } else {
            width = len + 2 * quiet;
            height = h + 2 * margin;
            box = {float(quiet), float(margin), float(quiet + w), float(margin + h)};
        }
    } else {
        Barcode2DProps& p = work.barcode_2d;
        if (!is_2d_barcode_type(p.type))
            return {};
        std::string text = barcode_symbol_data(p, p.data);
        // The stored text drawn as fixed content; a variable carrier message takes its
        // fields from it, as on a label.
        if (p.content_mode != CONTENT_FIXED && symbology_2d(p.type).structured_message)
            take_maxicode_fields(p.maxicode, text);
        p.content_mode = CONTENT_FIXED;
        std::vector<std::string> rows;
        if (!encode_2d_symbol(p, text, index, rows) || rows.empty())
            return {};
        int sw = 0, sh = 0, module = module_pixels(p.module_size, dpi);
        if (symbology_2d(p.type).hexagonal) {
            const double cell = p.module_size * 2.54 * dpi / 2540.0;
            double dw = 0, dh = 0;
            maxicode_drawn_size(rows, cell, p.rotation, dw, dh);
            sw = static_cast<int>(std::ceil(dw));
            sh = static_cast<int>(std::ceil(dh));
            module = std::max(1, static_cast<int>(std::ceil(cell)));
        } else {
            symbol_2d_pixel_size(p, rows, module, sw, sh);
        }
        const int quiet = quiet_modules_2d(p.type) * module;
        width = sw + 2 * quiet;
        height = sh + 2 * quiet;
        box = {float(quiet), float(quiet), float(quiet + sw), float(quiet + sh)};
    }
    if (canvas.create(width, height, 0xFFFFFF, 24, dpi, dpi) != gdi::DibResult::ok)
        return {};
    draw_object(ctx, index, work, box);
    canvas.clear_clip();
    return canvas.get_image_bytes();
}

} // namespace kv::render
