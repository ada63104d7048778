/*
 * Draws picture objects on the printer, a bitmap or the screen, and refuses those past the size or
 * pixel limit. Bytes come from a linked file, the label or a field value and go through a decoder
 * that keeps recent results in a list shared between threads under a mutex. In printer and bitmap
 * output a failed draw is followed by a check of its cause: a picture past a limit ends the label,
 * any other is left out. That check reads a per-thread flag set by the latest decode, so no other
 * picture may be decoded in between.
 */
#include "render/picture_draw.h"

#include "document/globals.h"
#include "platform/text/quoted.h"
#include "platform/text/ui_text.h"
#include "render/env.h"
#include "render/geometry.h"
#include "render/picture.h"
#include "render/ui_text.h"

#include "platform/image/image.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>

namespace kv::render {

namespace {

void centred_text(gdi::Canvas& c, const Box& b, const std::string& text)
{
    const gdi::Size sz = c.text_extent(text);
    // Centred across the box only; downwards the text is placed half its height from the top edge.
    // In a box from 0 to 100, a text 40 wide and 20 high goes to x 30, y 10.
    c.text_out(trunc_i(b.x1 + (b.x2 - b.x1 - sz.cx) / 2.0), trunc_i(b.y1 + sz.cy / 2.0), text);
}

void diagonals(gdi::Canvas& c, const Box& b)
{
    c.line(trunc_i(b.x1), trunc_i(b.y1), trunc_i(b.x2), trunc_i(b.y2));
    c.line(trunc_i(b.x1), trunc_i(b.y2), trunc_i(b.x2), trunc_i(b.y1));
}

void outline(gdi::Canvas& c, const Box& b)
{
    c.rectangle({trunc_i(b.x1), trunc_i(b.y1), trunc_i(b.x2), trunc_i(b.y2)});
}

void missing_link(gdi::Canvas& c, const Box& b)
{
    outline(c, b);
    diagonals(c, b);
    centred_text(c, b, text::ui_text("图片链接丢失"));
}

bool draw_image(RenderContext& ctx, const PictureProps& p, const Bytes& bytes, const Box& b)
{
    // The picture is decoded no larger than the device pixels of its box: a photo
    // of many megapixels on a small label takes the memory of the label's dots.
    const QSize box(std::abs(ctx.canvas->length_to_device_x(trunc_i(b.x2 - b.x1))) + 1,
                    std::abs(ctx.canvas->length_to_device_y(trunc_i(b.y2 - b.y1))) + 1);
    QSize full;
    // With a transparent colour set, the decoder is asked to keep the picture's own colours when
    // scaling, as blended pixels would no longer match that colour.
    const bool keyed = static_cast<uint32_t>(p.transparent_colour) != static_cast<uint32_t>(COLOUR_NONE);
    const QImage img =
        drawable_picture(bytes, p.mirror_horizontal, p.mirror_vertical, p.rotation, box, &full, keyed);
    if (img.isNull())
        return false; // no picture: nothing is drawn
    const bool keep = p.keep_aspect && !ctx.preview();
    // Placed by the full size, not that of the decoded image, which may have been scaled down to
    // the box.
    const PlacedRect r = place_picture(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1, full.width(), full.height(), keep);
    const int x = trunc_i(r.x), y = trunc_i(r.y);
    // Width and height are truncated apart from the corner: x 10.6 with w 20.6 spans 10 to 30,
    // although the sum 31.2 would truncate to 31.
    const gdi::Rect dest{x, y, x + trunc_i(r.w), y + trunc_i(r.h)};
    ctx.canvas->stretch_image(dest, img, {}, static_cast<gdi::Rgb>(p.transparent_colour));
    return true;
}

// The once-per-run message of a picture that cannot be read.
void report_picture(RenderContext& ctx, const std::string& path)
{
    if (!ctx.run || ctx.run->picture_error_shown != 0)
        return;
    if (ctx.run->show_error)
        ctx.run->show_error(text::ui_text("读取") + text::ui_text("“") + kv::text::quoted_path(path) + text::ui_text("”") +
                            text::ui_text("图片失败！") + "\r\n" + text::ui_text("请检查图片连接文件是否存在！"));
    // Set even when there is no show_error to call, so the run counts as told either way.
    ctx.run->picture_error_shown = 1;
}

} // namespace

// Tells which limit kept a picture from being drawn. Given bytes, it relies on the flag left by
// the latest drawable_picture on this thread, so call it straight after drawing those same bytes.
// Without bytes it examines the file itself, because the loader returns nothing for a file that is
// too big or does not decode.
PictureBound picture_bound_passed(const Bytes& bytes, const std::string& path)
{
    if (!bytes.empty()) {
        if (bytes.size() > kMaxPictureFileBytes)
            return PictureBound::bytes;
        return last_picture_too_large() ? PictureBound::pixels : PictureBound::none;
    }
    std::error_code ec;
    const auto size = path.empty() ? std::uintmax_t(0) : std::filesystem::file_size(path, ec);
    // A file whose size cannot be read is missing or unreadable rather than too large, and the
    // caller deals with it as such.
    if (ec)
        return PictureBound::none;
    if (size > kMaxPictureFileBytes)
        return PictureBound::bytes;
    // The file is small enough in bytes, so only a trial decode can tell whether its pixels are
    // the cause.
    std::string data;
    return kv::image::read_file_bounded(path, kMaxPictureFileBytes, data) &&
                   kv::image::load_bytes_fitted(data, QSize(64, 64)).error == kv::image::Error::too_large
               ? PictureBound::pixels
               : PictureBound::none;
}

std::string picture_too_large_message(const std::string& object_name, PictureBound bound, const std::string& file)
{
    const kv::image::Limits limits;
    const std::string passed =
        bound == PictureBound::bytes
            ? text::ui_text("”的图片太大，无法绘制（超过 ") + std::to_string(kMaxPictureFileBytes >> 20) +
                  text::ui_text(" MB）：")
            : text::ui_text("”的图片太大，无法绘制（超过每边 ") + std::to_string(limits.max_side) +
                  text::ui_text(" 像素或共 ") + std::to_string(limits.max_pixels) + text::ui_text(" 像素）：");
    return text::ui_text("图形“") + object_name + passed + kv::text::quoted_path(file);
}

namespace {

// Draws the picture of a print run, or ends the label when it is too large to draw,
// with its message, so that no page goes out without it; the message names the file
// read at `path`, or the label file that embeds the picture. False: it did not draw
// for another cause, left to the caller.
bool drawn_or_refused(RenderContext& ctx, int32_t index, const PictureProps& p, const Bytes& bytes, const Box& b,
                      const std::string& path, bool from_file)
{
    if (draw_image(ctx, p, bytes, b))
        return true;
    // An embedded picture passes no path, since `path` then does not name the file its bytes were
    // read from.
    const PictureBound bound = picture_bound_passed(bytes, from_file ? path : std::string());
    if (bound == PictureBound::none)
        return false;
    const LabelObject* o = g_objects.find(index);
    // Shown even if an earlier picture was already reported in this run, because this one stops
    // the label.
    if (ctx.run && ctx.run->show_error)
        ctx.run->show_error(
            picture_too_large_message(o ? o->name : std::string(), bound, from_file ? path : label_path()));
    // Marks the run as told, which keeps report_picture quiet about later pictures.
    if (ctx.run)
        ctx.run->picture_error_shown = 1;
    ctx.end_label = true;
    // True means dealt with, not drawn: the caller must not report the picture a second time.
    return true;
}

// The printer reports a picture that cannot be read once a run, and leaves it out.
void printer_picture(RenderContext& ctx, int32_t index, const PictureProps& p, const Bytes& bytes, const Box& b,
                     const std::string& path, bool from_file = true)
{
    if (drawn_or_refused(ctx, index, p, bytes, b, path, from_file))
        return;
    if (ctx.run && ctx.run->picture_error_shown == 0)
        report_picture(ctx, path);
    ctx.leave_object();
}

// Loads the linked file on first use and stores its bytes in `p`, so later calls with the same
// record skip the disk. A failed load leaves them empty and is tried again next time. The
// reference is to p.image and lasts only as long as `p`.
const Bytes& image_or_loaded(PictureProps& p)
{
    if (p.image.empty())
        p.image = load_picture_file(p.path);
    return p.image;
}

// One decoded result with all that it depends on. The fields from hash to own_colours form the
// key, so a new decoding option has to be added there and to the comparison in drawable_picture;
// image, full and too_large are the outcome. The source bytes are kept to rule out two pictures
// sharing a hash.
struct KeptPicture {
    std::size_t hash = 0;
    Bytes bytes;
    bool mirror_horizontal = false, mirror_vertical = false;
    int rotation = 0;
    QSize box;
    bool own_colours = false;
    QImage image;
    QSize full;
    bool too_large = false;
};

// A half turn is left out because it does not swap width and height.
bool quarter_turn(int rotation) { return rotation == 90 || rotation == -90; }

// Bounded by count and by the pixels kept; the most recently used first.
constexpr std::size_t kKeptPictures = 64;
// Counts the source bytes of each entry as well as its decoded pixels.
constexpr qsizetype kKeptPictureBytes = 96 * 1024 * 1024;
// Held for every access to g_kept, but not while a picture is decoded.
QMutex g_kept_mutex;
std::list<KeptPicture> g_kept;
std::atomic<std::uint64_t> g_decodes{0};
// One flag per thread, so that a picture decoded elsewhere at the same time cannot change the
// answer for the one just drawn here.
thread_local bool t_last_too_large = false;

} // namespace

QImage drawable_picture(const Bytes& bytes, bool mirror_horizontal, bool mirror_vertical, int rotation)
{
    return drawable_picture(bytes, mirror_horizontal, mirror_vertical, rotation, QSize(), nullptr, false);
}

// Returns the picture mirrored, turned and decoded for `box`, from the kept list if the same
// request was met before. full_size receives the undecreased size after the turn, or an empty one
// on failure. Failures are kept too, with their too_large mark, so a bad picture is not decoded
// again for each label.
QImage drawable_picture(const Bytes& bytes, bool mirror_horizontal, bool mirror_vertical, int rotation, QSize box,
                        QSize* full_size, bool own_colours)
{
    const std::string_view view = as_view(bytes);
    const std::size_t hash = std::hash<std::string_view>{}(view);
    {
        QMutexLocker lock(&g_kept_mutex);
        for (auto it = g_kept.begin(); it != g_kept.end(); ++it)
            if (it->hash == hash && it->mirror_horizontal == mirror_horizontal &&
                it->mirror_vertical == mirror_vertical && it->rotation == rotation && it->box == box &&
                it->own_colours == own_colours && it->bytes == bytes) {
                // Moves the entry to the front without copying it; the front is then the one to
                // read from, and the list stays in order of use.
                g_kept.splice(g_kept.begin(), g_kept, it);
                if (full_size)
                    *full_size = g_kept.front().full;
                // A hit has to set the flag as a decode would, or picture_bound_passed would
                // answer for an earlier picture.
                t_last_too_large = g_kept.front().too_large;
                return g_kept.front().image;
            }
    }
    // Counts misses only. The lock is released by now, so a slow decode does not hold up other
    // threads; two that miss on the same picture both decode it and both add an entry, which costs
    // memory but gives the same image.
    ++g_decodes;
    // The box as the picture stands before its turn.
    const QSize source_box = quarter_turn(rotation) ? box.transposed() : box;
    // A picture drawn with a transparent colour keeps its own colours when it is
    // scaled down, so that the colour is left out everywhere it stood.
    const kv::image::Scaling scaling = own_colours ? kv::image::Scaling::nearest : kv::image::Scaling::smooth;
    const kv::image::Loaded loaded = bytes.empty() || bytes.size() > kMaxPictureFileBytes
                                         ? kv::image::Loaded{}
                                         : kv::image::load_bytes_fitted(view, source_box, scaling);
    const bool too_large = bytes.size() > kMaxPictureFileBytes || loaded.error == kv::image::Error::too_large;
    t_last_too_large = too_large;
    const QImage img = !loaded.ok() ? QImage()
                                    : transform_picture(loaded.image, mirror_horizontal ? 1 : 0,
                                                        mirror_vertical ? 1 : 0, rotation);
    // Swapped to match the turned image: a file of 4000 x 3000 turned by 90 reports 3000 x 4000.
    const QSize full = !loaded.ok() ? QSize() : quarter_turn(rotation) ? loaded.full_size.transposed() : loaded.full_size;
    if (full_size)
        *full_size = full;
    // One image may take up to a quarter of the limit, 24 MB, so that a single picture cannot push
    // out nearly all others.
    if (bytes.size() > kMaxPictureFileBytes || img.sizeInBytes() > kKeptPictureBytes / 4)
        return img; // a huge picture is not worth keeping out of everybody's memory
    QMutexLocker lock(&g_kept_mutex);
    g_kept.push_front({hash, bytes, mirror_horizontal, mirror_vertical, rotation, box, own_colours, img, full, too_large});
    qsizetype total = 0;
    std::size_t n = 0;
    for (auto it = g_kept.begin(); it != g_kept.end();) {
        total += it->image.sizeInBytes() + static_cast<qsizetype>(it->bytes.size());
        // The newest entry stays whatever its size. Dropped entries still count in the total, so
        // once one passes the limit, all older ones go too: of four entries of 30 MB the sums are
        // 30, 60, 90 and 120, and the fourth is dropped.
        if (++n > kKeptPictures || (n > 1 && total > kKeptPictureBytes))
            it = g_kept.erase(it);
        else
            ++it;
    }
    return img;
}

std::uint64_t picture_decode_count() { return g_decodes.load(); }

namespace {

// Whether a picture of `header`'s size passes the pixels a picture may have: its header
// tells, and only a picture that passes them there is decoded to be sure.
bool past_pixel_bound(QImageReader& header, const std::function<bool()>& decoded_too_large)
{
    const QSize size = header.size();
    // A header that gives no size is not held against the picture; the check lets it pass.
    if (!size.isValid())
        return false;
    const kv::image::Limits limits;
    // Multiplied in 64 bits, as 50000 x 50000 is already more than an int holds. A picture exactly
    // at a limit is still within it.
    const bool beyond = size.width() > limits.max_side || size.height() > limits.max_side ||
                        std::int64_t(size.width()) * size.height() > limits.max_pixels;
    return beyond && decoded_too_large();
}

} // namespace

// Finds the first picture object past a limit and returns its message, or an empty text when there
// is none. Sizes in bytes are compared first, then the header, and a full check is made only if
// the header is over the limit. Field pictures are skipped, as their file depends on the record.
std::string label_picture_past_bound()
{
    for (const LabelObject& o : g_objects) {
        if (o.shape.kind != OBJ_PICTURE)
            continue;
        const PictureProps& p = o.shape.picture;
        const bool embedded = p.source == PIC_EMBEDDED;
        if (!embedded && p.source != PIC_LINKED)
            continue;
        const std::string file = embedded ? label_path() : p.path;
        std::error_code ec;
        // On failure file_size returns the largest value there is, which would pass as too big; ec
        // is therefore tested after the call.
        const bool past = p.image.size() > kMaxPictureFileBytes ||
                          (!embedded && p.image.empty() && !p.path.empty() &&
                           std::filesystem::file_size(p.path, ec) > kMaxPictureFileBytes && !ec);
        if (past)
            return picture_too_large_message(o.name, PictureBound::bytes, file);
        bool too_many_pixels = false;
        if (!p.image.empty()) {
            // Wraps the bytes without copying them, so p.image must not change while the buffer
            // and reader are in use.
            QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(p.image.data()),
                                                      static_cast<qsizetype>(p.image.size()));
            QBuffer buffer(&view);
            buffer.open(QIODevice::ReadOnly);
            QImageReader header(&buffer);
            too_many_pixels = past_pixel_bound(header, [&] {
                return kv::image::load_bytes_fitted(as_view(p.image), QSize(64, 64)).error ==
                       kv::image::Error::too_large;
            });
        } else if (!embedded && !p.path.empty()) {
            QImageReader header(QString::fromStdString(p.path));
            // Empty bytes make picture_bound_passed look at the file instead of the flag of the
            // last decode.
            too_many_pixels = past_pixel_bound(
                header, [&] { return picture_bound_passed({}, p.path) == PictureBound::pixels; });
        }
        if (too_many_pixels)
            return picture_too_large_message(o.name, PictureBound::pixels, file);
    }
    return {};
}

bool last_picture_too_large() { return t_last_too_large; }

// Draws one picture object on whatever target the context stands for. Printer and bitmap return
// from their own branches, so the code after them serves preview and designer only. Bytes loaded
// from a link are stored in `work`, not in the label's own object.
void draw_picture_object(RenderContext& ctx, int32_t index, ShapeRecord& work, const Box& box)
{
    PictureProps& p = work.picture;
    gdi::Canvas& c = *ctx.canvas;
    CanvasStyle first;
    first.brush_style = 0;
    first.text_colour = 255;
    apply_canvas_style(c, first, ctx.units);

    if (ctx.on_printer()) {
        switch (p.source) {
        case PIC_LINKED:
            if (!file_exists(p.path)) {
                report_picture(ctx, p.path);
                ctx.leave_object();
                return;
            }
            printer_picture(ctx, index, p, image_or_loaded(p), box, p.path);
            return;
        case PIC_EMBEDDED: printer_picture(ctx, index, p, p.image, box, p.path, false); return;
        case PIC_FIELD: {
            const data::FetchResult v = ctx.field_value(index);
            if (v.status == data::FetchStatus::failed) {
                // A failed fetch ends the whole label, while an empty value below only skips this
                // object.
                ctx.end_label = true;
                return;
            }
            if (v.status == data::FetchStatus::empty) {
                ctx.leave_object(true);
                return;
            }
            const std::string& t = v.text;
            std::string path;
            const bool local = local_field_picture_path(t, label_path(), path);
            // Stores the resolved path where there is one, otherwise the value as it came, and
            // does so before the file is looked for, so a missing picture leaves its mark too.
            ctx.store_mark(index, local ? path : t);
            if (!local || !file_exists(path)) {
                report_picture(ctx, t);
                ctx.leave_object();
                return;
            }
            printer_picture(ctx, index, p, load_picture_file(path), box, path);
            return;
        }
        default: return;
        }
    }

    if (ctx.bitmap()) {
        switch (p.source) {
        case PIC_LINKED:
            if (!file_exists(p.path)) {
                if (ctx.run && ctx.run->picture_error_shown == 0) {
                    if (ctx.run->show_error)
                        ctx.run->show_error(text::ui_text("读取") + "“" + kv::text::quoted_path(p.path) + "”" +
                                            text::ui_text("图片失败！") + "\r\n" +
                                            text::ui_text("请检查图片连接文件是否存在！"));
                    ctx.run->picture_error_shown = 1;
                }
                // Unlike the printer branch, this returns without calling leave_object.
                return;
            }
            drawn_or_refused(ctx, index, p, image_or_loaded(p), box, p.path, true);
            return;
        case PIC_EMBEDDED: drawn_or_refused(ctx, index, p, p.image, box, p.path, false); return;
        case PIC_FIELD: {
            const data::FetchResult v = ctx.run ? ctx.run->record_value(index) : data::FetchResult{};
            if (v.status == data::FetchStatus::failed) {
                ctx.end_label = true;
                return;
            }
            if (v.status == data::FetchStatus::empty)
                return;
            const std::string t = resolve_field_picture_path(v.text, label_path());
            ctx.store_mark(index, t);
            // The result is not used: a picture that fails for a reason other than its size is
            // left out here without a message.
            drawn_or_refused(ctx, index, p, load_picture_file(t), box, t, true);
            return;
        }
        default: return;
        }
    }

    switch (p.source) {
    case PIC_LINKED:
        if (!file_exists(p.path)) {
            missing_link(c, box);
            return;
        }
        draw_image(ctx, p, image_or_loaded(p), box);
        return;
    case PIC_EMBEDDED: draw_image(ctx, p, p.image, box); return;
    case PIC_FIELD:
        break;
    default: return;
    }

    if (ctx.preview()) {
        // Preview shows a bound picture as a crossed box with its field name; without a name it
        // falls back to the object's own picture.
        if (!p.field_name.empty()) {
            outline(c, box);
            diagonals(c, box);
            centred_text(c, box, p.field_name);
            return;
        }
        draw_image(ctx, p, image_or_loaded(p), box);
        return;
    }

    // Designer, field-bound picture: a dotted frame half a millimetre outside the box.
    CanvasStyle dotted;
    dotted.pen_style = 3;
    dotted.pen_colour = 255;
    dotted.brush_style = 0;
    apply_canvas_style(c, dotted, ctx.units);
    // 50 units are half a millimetre, so a box from 1000 to 3000 gets a frame from 950 to 3050.
    c.rectangle({trunc_i(box.x1 - 50), trunc_i(box.y1 - 50), trunc_i(box.x2 + 50), trunc_i(box.y2 + 50)});
    const int mode = g_view.field_display_mode;
    std::string value;
    // Mode 1 shows the field name without looking the value up; the other modes do so only when
    // there is no current value.
    if (mode == 1 || !current_field_value(p.source_name, p.field_position, value)) {
        diagonals(c, box);
        centred_text(c, box, p.field_name);
        return;
    }
    if (mode == 2) {
        LabelObject* live = g_objects.find(index);
        // Kept in the label's object when it is found, so the next repaint finds the bytes again;
        // `work` is only the fallback. The cached bytes are not compared with the value, so code
        // that moves to another record has to empty field_image for the new picture to show.
        Bytes* cached = live ? &live->shape.picture.field_image : &p.field_image;
        if (cached->empty()) {
            const std::string v = resolve_field_picture_path(value, label_path());
            if (!file_exists(v)) {
                diagonals(c, box);
                centred_text(c, box, text::ui_text("图片链接丢失"));
                return;
            }
            *cached = load_picture_file(v);
        }
        draw_image(ctx, p, *cached, box);
        return;
    }
    // In any other mode the object's own picture stands in for the field's, even though a value
    // was found.
    draw_image(ctx, p, image_or_loaded(p), box);
}

} // namespace kv::render
