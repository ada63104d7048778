#pragma once
// The small labels the print tests save: one 40 x 30 mm label on a sheet, and one
// whose picture passes what is drawn of a picture, made on the fly (a plain black BMP
// just past the bytes read of one, or a PNG past a picture's side, embedded or beside
// the label).

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/testing/dib_bytes.h"
#include "render/picture.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <fstream>
#include <string>

namespace kv::testing {

// A black 24-bit BMP, 4736 pixels wide (rows of whole words), tall enough that its
// bytes just pass kMaxPictureFileBytes; its pixels stay far within a picture's.
inline std::string black_bmp_past_the_picture_bound()
{
    constexpr std::uint32_t width = 4736;
    return gdi::testing::black_bmp(width, static_cast<std::uint32_t>(render::kMaxPictureFileBytes / (width * 3)) + 1);
}

// A black PNG of a few hundred bytes, wider than any side a picture may have.
inline std::string black_png_past_the_picture_side()
{
    QImage wide(40000, 1, QImage::Format_RGB32);
    wide.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    return png.toStdString();
}

// The picture object "photo" of 20 x 20 mm, its bytes embedded, or linked to `linked`
// (written there) when that is not empty.
inline LabelObject picture_object(const std::string& bytes, const std::string& linked = {})
{
    LabelObject o;
    o.name = "photo";
    o.shape.kind = OBJ_PICTURE;
    o.shape.corners = {PointF{200, 200}, PointF{2200, 2200}};
    o.shape.picture.transparent_colour = static_cast<int32_t>(COLOUR_NONE);
    if (linked.empty()) {
        o.shape.picture.source = PIC_EMBEDDED;
        o.shape.picture.image.assign(bytes.begin(), bytes.end());
    } else {
        std::ofstream(linked, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        o.shape.picture.source = PIC_LINKED;
        o.shape.picture.path = linked;
    }
    return o;
}

// An empty label of 40 x 30 mm, one on a sheet `paper_width` mm wide and 80 mm high at
// 5 mm from its corner, printed once.
inline void start_one_label_sheet(float paper_width = 100)
{
    reset_document_globals();
    g_page_setup.width = 40;
    g_page_setup.height = 30;
    PrintSettings& ps = g_print_settings;
    ps.paper_width = paper_width;
    ps.paper_height = 80;
    ps.columns = 1;
    ps.rows = 1;
    ps.auto_layout = 0;
    ps.left_margin = 5;
    ps.top_margin = 5;
    ps.label_quantity = 1;
    ps.quantity.copies = 1;
}

// Saves `label`: the label of start_one_label_sheet holding picture_object.
inline bool save_label_with_picture(const std::string& label, const std::string& bytes,
                                    const std::string& linked = {})
{
    start_one_label_sheet();
    g_objects.push_back(picture_object(bytes, linked));
    return LabelDocument{}.save_label_file(label);
}

}  // namespace kv::testing
