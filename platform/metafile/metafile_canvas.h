#pragma once
// A canvas that records its drawing as an enhanced (EMF) or old-style (WMF)
// metafile, written with libuemf. The caller draws in one of the six units (0.01 mm
// unless set); the file says which by an anisotropic mapping on the reference
// device, so a reader shows the drawing at its true size. The EMF header carries
// the frame (the extent in 0.01 mm), the reference device and a description.
// Text is measured with the platform's fonts at the same scale.

#include "platform/gdi/canvas.h"

#include <memory>
#include <optional>
#include <string>

namespace kv::metafile {

enum class Format { emf, wmf };

using gdi::FontRecord;

class MetafileCanvas : public gdi::Canvas {
public:
    // width and height: the drawing's extent in 0.01 mm (at least 1, else ok() is
    // false); unit: the caller's drawing unit.
    MetafileCanvas(Format format, int width, int height, gdi::MapUnit unit = gdi::MapUnit::mm100);
    ~MetafileCanvas() override;

    bool ok() const;
    Format format() const { return format_; }

    // The caller's drawing unit; the pixel unit is a pixel of the reference device.
    // A WMF holds 16-bit coordinates: when the extent does not fit in the unit, the
    // file records a coarser one (the caller still draws in its own) or, when none
    // fits, the canvas is refused (ok() false).
    void set_unit(gdi::MapUnit unit);
    gdi::MapUnit unit() const { return mapping().unit; }
    // The unit the file's coordinates are in.
    gdi::MapUnit recorded_unit() const { return recorded_; }
    // The unit a WMF of that extent (0.01 mm) records for a caller's unit: the unit
    // itself when the extent fits 16 bits, else the finest coarser one that fits;
    // nullopt when none does.
    static std::optional<gdi::MapUnit> wmf_unit_for(int width, int height, gdi::MapUnit unit);
    // The description in an EMF header: an application part and a title part.
    static const char* description_application();
    static const char* description_title();
    // Ends the metafile and writes it: a temporary file beside the target, then a
    // rename. False (and no file) on any failure, its errno in *error. The canvas takes
    // no drawing after it.
    bool save(const std::string& path, int* error = nullptr);

    // ---- attributes by the codes of the label system. Each takes an optional new
    // value and answers the value held before; a value outside the accepted range
    // changes nothing and the current value is answered.
    // CanvasUnit 0 pixel, 1 0.1 mm, 2 0.01 mm, 3 0.01 inch, 4 0.001 inch, 5 1/1440 inch.
    int unit_code(std::optional<int> code = {});
    // 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 inside frame.
    int pen_style_code(std::optional<int> code = {});
    // Raster operation 0..15 (the Windows mix mode minus one), 12 copy.
    int draw_mode(std::optional<int> code = {});
    int pen_width(std::optional<int> width = {});
    gdi::Rgb pen_color(std::optional<gdi::Rgb> colour = {});
    // 0 no fill, 1 solid, 2..7 the hatches horizontal, vertical, falling, rising,
    // cross and diagonal cross; 8..55 recorded as hatch code (style - 2) unchanged.
    int fill_style(std::optional<int> code = {});
    gdi::Rgb fill_color(std::optional<gdi::Rgb> colour = {});
    gdi::Rgb text_color(std::optional<gdi::Rgb> colour = {});
    // kNoColour: text on a transparent background; any other colour is painted
    // behind the text.
    gdi::Rgb text_back_color(std::optional<gdi::Rgb> colour = {});
    // The record is copied in and out; its size becomes -(points x units per inch / 72).
    FontRecord font_record(std::optional<FontRecord> font = {});

    // A polygon of the whole x, y pairs of the list, at most count of them.
    void draw_polygon(std::span<const int> xy, std::optional<int> count = {});

    // The current position; a side left out keeps its value.
    using gdi::Canvas::move_to;
    void move_to(std::optional<int> x, std::optional<int> y);
    // The text at the current position, which then moves below it (write_line) or
    // behind it (write_text) by the text's measured height or width.
    void write_line(std::string_view utf8);
    void write_text(std::string_view utf8);
    // The measured width and height of a text in the unit; 0 for an empty text.
    int text_width(std::string_view utf8);
    int text_height(std::string_view utf8);
    // A distance between the unit and pixels of the reference device: kind 1 along
    // x to pixels, 2 along y to pixels, 3 along x from pixels, 4 along y from
    // pixels; any other kind answers 0.
    int convert_units(int value, int kind) const;
    // A picture's size in reference-device pixels (through its size in 0.01 mm); 0
    // when the bytes are no picture.
    static int picture_width(std::string_view bytes);
    static int picture_height(std::string_view bytes);
    // The picture at (x, y), stretched to width x height in the unit; a side left
    // out takes the picture's size in pixels as units. Nothing for bytes that are
    // no picture.
    void draw_picture(std::string_view bytes, int x, int y, std::optional<int> width = {},
                      std::optional<int> height = {});

    // A two-colour gradient over (left, top, width, height); type 1 top to bottom,
    // 2 left to right (when left out), 3 top-left to bottom-right, 4 top-right to
    // bottom-left, 5 bottom to top, 6 right to left, 7 bottom-right to top-left,
    // 8 bottom-left to top-right. An EMF records one gradient record: a rectangle
    // for 1, 2, 5, 6, two triangles whose other corners take the average colour
    // for the diagonals. A WMF has no such record: bands of the blended colour.
    // False, drawing nothing, for a type outside 1..8.
    bool fill_gradient(int left, int top, int width, int height, gdi::Rgb c1, gdi::Rgb c2,
                       std::optional<int> type = {});

    int device_width() const override { return width_; }
    int device_height() const override { return height_; }

    void set_clip_rect(const gdi::Rect& r) override;
    void set_clip_region(const gdi::Region& r) override;
    void clear_clip() override;
    bool has_clip() const override { return clipped_; }

    void clear() override;
    void line_to(int x, int y) override;
    void polyline(std::span<const gdi::Point> points) override;
    void polygon(std::span<const gdi::Point> points) override;
    void poly_bezier(std::span<const gdi::Point> points) override;
    void rectangle(const gdi::Rect& r) override;
    void round_rect(const gdi::Rect& r, int corner_w, int corner_h) override;
    void ellipse(const gdi::Rect& r) override;
    // Recorded as ARC, CHORD and PIE records.
    void arc(const gdi::Rect& box, gdi::Point start, gdi::Point end, ArcKind kind = ArcKind::arc) override;
    void fill_rect(const gdi::Rect& r) override;
    using Canvas::fill_rect;
    void gradient_rect(int x, int y, int w, int h, int direction, gdi::Rgb c1, gdi::Rgb c2) override;
    void set_pixel(int x, int y, gdi::Rgb c) override;

    void text_out(int x, int y, std::string_view utf8) override;
    // The text one character at a time from (x, y), a side left out taken from the
    // current position; each next character moves by the width of the one before
    // along the font's escapement: 0 right, 1800 left, 900 up, any other down. The
    // current position does not move.
    void write_text_by_character(std::optional<int> x, std::optional<int> y, std::string_view utf8);
    gdi::Size text_extent(std::string_view utf8) override;
    std::vector<int> char_widths(std::string_view utf8) override;
    std::vector<WidthCount> char_width_counts(std::string_view utf8) override;
    gdi::TextMetrics text_metrics() override;

    // Pictures are recorded as 24-bit DIBs (STRETCHDIBITS), picture brushes as DIB
    // pattern brushes of the same form; the transparent colour
    // is not kept. draw_image takes one image pixel as one reference-device pixel.
    void draw_image(int x, int y, const QImage& img) override;
    void stretch_image(const gdi::Rect& dest, const QImage& img, const gdi::Rect& src = {},
                       gdi::Rgb transparent = gdi::kNoColour) override;

protected:
    void font_changed() override;

private:
    struct Writer;
    gdi::Point dev(int x, int y) const { return {to_device_x(x), to_device_y(y)}; }
    gdi::Rect dev(const gdi::Rect& r) const;
    void write_mapping();
    void record_rectangle(const gdi::Rect& device);
    gdi::Pen device_pen() const;
    gdi::Font device_font() const;
    gdi::Font font_of(const FontRecord& r) const;
    void begin_shape();

    Format format_;
    int frame_w_;   // 0.01 mm
    int frame_h_;
    int width_;     // extent in recorded units
    int height_;
    gdi::MapUnit recorded_ = gdi::MapUnit::mm100;
    bool clipped_ = false;
    int raw_hatch_ = -1;          // fill styles 8..55: the hatch code recorded as it is
    gdi::Brush raw_brush_;        // the brush that code was set with
    FontRecord font_record_;
    std::optional<gdi::Font> record_font_;   // the font made from it, while in use
    std::unique_ptr<Writer> writer_;
    gdi::ImageCanvas measurer_;
};

} // namespace kv::metafile
