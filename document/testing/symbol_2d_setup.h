#pragma once
// 2-D barcode settings and objects the tests and benchmarks share.

#include "document/records.h"

#include <string>

namespace kv::testing {

// A QR code in black on white of 20 mil modules, error level 1, its version growing to
// fit the text and its mask chosen by the encoder.
inline void set_plain_qr(Barcode2DProps& b)
{
    b.type = 51;
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    b.module_size = 20;
    b.qr.error_level = 1;
    b.qr.auto_grow = true;
    b.qr.mask = -1;
}

// An object of that QR code named `name`, in the box from `from` to `to`.
inline LabelObject plain_qr_object(const std::string& name, PointF from, PointF to)
{
    LabelObject o;
    o.name = name;
    o.shape.kind = OBJ_2D_BARCODE;
    o.shape.corners = {from, to};
    set_plain_qr(o.shape.barcode_2d);
    return o;
}

// A structured carrier message (mode 3) for postcode B1050 in Belgium, class 999; a
// reader finds the secondary message in what it decodes.
inline void set_test_maxicode(MaxiCodeOptions& m)
{
    m.mode = "3";
    m.postal_code = "B1050";
    m.country_code = "056";
    m.service_class = "999";
    m.secondary_message = "Korvell MaxiCode";
}

// The cache holding exactly the barcode's settings and `text`, as once its rows are
// made from them.
inline void cache_own_settings(Barcode2DProps& b, const std::string& text)
{
    b.cached_data = text;
    b.cached_module_size = b.module_size;
    b.cached_pdf417 = b.pdf417;
    b.cached_qr = b.qr;
    b.cached_data_matrix = b.data_matrix;
    b.cached_maxicode = b.maxicode;
    b.cached_micro_pdf417 = b.micro_pdf417;
}

}  // namespace kv::testing
