/*
 * Measures text on the shared screen canvas to find the character width, line height and extra
 * spacing that a text object needs. The installed details of the face are looked up first, go into
 * the measuring font and are returned with the result. Both measuring functions change the canvas
 * font and put the saved one back before they return. measure_text_block measures twice, first at
 * the natural width and then at the width it has chosen, and also writes the point size into the
 * caller's font.
 */
#include "vardata/measure.h"

#include "platform/gdi/canvas.h"
#include "platform/text/chars.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "render/text_chars.h"
#include "render/text_draw.h"
#include "vardata/core/text_steps.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>

namespace kv::vardata {

namespace {

// Windows charset of a face: GB2312 for the Chinese faces, ANSI otherwise.
std::uint8_t charset_of(const std::string& face, const QString& family)
{
    // A face name with characters outside ASCII counts as Chinese without asking the font
    // database.
    if (has_double_byte_chars(face))
        return 134;
    // A family that supports Latin as well as Simplified Chinese gets 0 when its name is ASCII.
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese) &&
                   !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin)
               ? 134
               : 0;
}

FontDetail detail_for(const std::string& face, const QString& family)
{
    FontDetail d;
    d.charset = charset_of(face, family);
    d.out_precision = 3;   // stroke precision of outline fonts
    d.clip_precision = 2;
    d.quality = 1;
    const bool fixed = QFontDatabase::isFixedPitch(family);
    // In the Windows encoding the low bits are the pitch, 1 fixed and 2 variable, and 0x30 is the
    // modern family, so the result is 0x31 or 0x02.
    d.pitch_and_family = static_cast<std::uint8_t>((fixed ? 1 : 2) | (fixed ? 0x30 : 0x00));
    const std::string bytes = text::utf8_to_gbk(face);
    // The 33rd byte stays zero and ends the name when all 32 are used.
    d.face_bytes.assign(33, 0);
    // Up to 32 bytes of the face, never cutting a character in two.
    std::size_t n = 0;
    for (const std::string& ch : text::split_chars(face)) {
        // Each character is converted by itself to learn its stored size: with 31 bytes used, a
        // two-byte character ends the loop.
        const std::string b = text::utf8_to_gbk(ch);
        if (n + b.size() > 32)
            break;
        std::copy(b.begin(), b.end(), d.face_bytes.begin() + static_cast<std::ptrdiff_t>(n));
        n += b.size();
    }
    return d;
}

// The measuring font of a text object with its installed details.
gdi::Font measuring_font(const FontProps& font, const FontDetail& detail, int width, int height)
{
    gdi::Font f = render::text_object_font(font, width, height, detail, {});
    return f;
}

FontDetail details_or_default(const FontProps& font)
{
    if (auto d = find_installed_font(font.face))
        return *d;
    FontDetail none;  // charset 0, empty face: the system's default face
    return none;
}

} // namespace

std::optional<FontDetail> find_installed_font(const std::string& face)
{
    const QString family = QString::fromStdString(gdi::resolve_face(face));
    // The resolved family is what must be installed, but the details keep the face name as the
    // caller gave it.
    if (face.empty() || !QFontDatabase::families().contains(family, Qt::CaseSensitive))
        return std::nullopt;
    return detail_for(face, family);
}

LineMeasure measure_single_line_text(float font_size, const FontProps& font)
{
    gdi::Canvas& c = render::screen_context();
    LineMeasure m;
    m.face_info = details_or_default(font);
    // Whole points become hundredths of a millimetre, 2540 to the inch: a size of 12.7 counts as
    // 12 and gives 423.
    const int h = static_cast<int>(std::lround(std::trunc(font_size) * 2540.0 / 72.0));
    const gdi::Font saved = c.font();
    c.set_font(measuring_font(font, m.face_info, 0, -h));
    const gdi::TextMetrics tm = c.text_metrics();
    m.char_width = tm.ave_char_width;
    m.line_height = tm.height + tm.external_leading;
    c.set_font(saved);
    return m;
}

BlockMeasure measure_text_block(const std::string& text, FontProps& font, int box_width, int box_height, int spacing)
{
    gdi::Canvas& c = render::screen_context();
    const gdi::Font saved = c.font();
    BlockMeasure m;
    m.face_info = details_or_default(font);
    m.box_width = box_width;
    // Width 0 leaves the font its natural proportions, which the scaling below starts from.
    c.set_font(measuring_font(font, m.face_info, 0, -box_height));
    double cx = c.text_extent(text).cx;
    const double average = c.text_metrics().ave_char_width;
    const long long n = render::mbcs_char_count(text);
    const long long gaps = n > 1 ? n - 1 : 0;
    // The spacing between characters is fixed, so only the rest of the box can be shared out as
    // character width.
    const double room = static_cast<double>(box_width) - static_cast<double>(spacing) * static_cast<double>(gaps);
    double D = 0.0;
    if (cx > 0 && room > 0) {
        // Scales the average width by room over extent: an average of 200, an extent of 1000 and
        // room for 1500 give 300. Rounding to three places first keeps 299.99999 from being
        // truncated to 299.
        D = average / (cx / room);
        D = std::trunc(text::round_half_away_to_places(D, 3));
    }
    int width;
    // D is still 0 when the text has no extent or the spacing uses up the box. Then, and for any
    // other D outside the range, the width is 10 and the box is resized to what the text takes.
    if (!(D > 10.0 && D < 10000.0)) {
        width = 10;
        c.set_font(measuring_font(font, m.face_info, width, box_height));
        cx = c.text_extent(text).cx;
        m.box_width = text.empty() ? 0 : static_cast<int>(cx + static_cast<double>(spacing) * gaps);
    } else {
        width = static_cast<int>(D);
        c.set_font(measuring_font(font, m.face_info, width, box_height));
        cx = c.text_extent(text).cx;
    }
    m.char_width = width;
    // Measured after the final font is set; a third of the width of "A" is held back for the
    // slant.
    const int italic_extra = font.italic ? c.text_extent("A").cx / 3 : 0;
    font.size = static_cast<int32_t>(std::trunc(logical_height_to_points(box_height)));
    // A single character has no gap to widen, and this also avoids a division by zero. With a box
    // of 1500, an upright text of 1440, spacing 10 and 4 gaps, 20 is left and each gap gains 5.
    if (gaps > 0) {
        const double e = (static_cast<double>(m.box_width) - italic_extra - cx - static_cast<double>(spacing) * gaps) /
                         static_cast<double>(gaps);
        m.extra_spacing = render::round_half_away(e);
    }
    c.set_font(saved);
    return m;
}

float logical_height_to_points(int height)
{
    const int dpi = gdi::screen_dpi();
    // The height is first rounded to whole pixels and its sign dropped: 423 at 96 dpi is 15.99, so
    // 16 pixels, which is exactly 12 points.
    const long long y = std::llround(std::fabs(static_cast<double>(height)) * dpi / 2540.0);
    const long long scaled = y * 72;
    double points;
    // Whole results are taken by integer division; others keep two decimals, as 17 pixels at 96
    // dpi give 12.75.
    if (scaled % dpi == 0)
        points = static_cast<double>(scaled / dpi);
    else
        points = text::round_half_away_to_places(static_cast<double>(scaled) / dpi, 2);
    return static_cast<float>(std::fabs(points));
}

} // namespace kv::vardata
