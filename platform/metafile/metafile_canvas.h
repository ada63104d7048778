#pragma once
// A canvas that records its drawing as an enhanced (EMF) or old-style (WMF)
// metafile, written with libuemf. Logical units are 0.01 mm; the file's
// reference frame says so, so a reader shows the drawing at its true size.
// Text is measured with the platform's fonts at the same scale.

#include "platform/gdi/canvas.h"

#include <memory>
#include <string>

namespace kv::metafile {

enum class Format { emf, wmf };

class MetafileCanvas : public gdi::Canvas {
public:
    // width and height: the drawing's extent in 0.01 mm (at least 1). A WMF holds
    // 16-bit coordinates: larger extents are refused (ok() false).
    MetafileCanvas(Format format, int width, int height);
    ~MetafileCanvas() override;

    bool ok() const;
    Format format() const { return format_; }
    // Ends the metafile and writes it: a temporary file beside the target, then a
    // rename. False (and no file) on any failure. The canvas takes no drawing after it.
    bool save(const std::string& path);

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
    void fill_rect(const gdi::Rect& r) override;
    using Canvas::fill_rect;
    void gradient_rect(int x, int y, int w, int h, int direction, gdi::Rgb c1, gdi::Rgb c2) override;
    void set_pixel(int x, int y, gdi::Rgb c) override;

    void text_out(int x, int y, std::string_view utf8) override;
    gdi::Size text_extent(std::string_view utf8) override;
    std::vector<int> char_widths(std::string_view utf8) override;
    gdi::TextMetrics text_metrics() override;

    // Pictures are not recorded (a barcode metafile holds none).
    void draw_image(int x, int y, const QImage& img) override;
    void stretch_image(const gdi::Rect& dest, const QImage& img, const gdi::Rect& src = {},
                       gdi::Rgb transparent = gdi::kNoColour) override;

protected:
    void font_changed() override;

private:
    struct Writer;
    Format format_;
    int width_;
    int height_;
    bool clipped_ = false;
    std::unique_ptr<Writer> writer_;
    gdi::ImageCanvas measurer_;
};

} // namespace kv::metafile
