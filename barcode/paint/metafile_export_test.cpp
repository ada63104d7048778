// Barcode objects exported as EMF and WMF files, read back by independent
// converters, decode to their data.

#include "barcode/paint/object_draw.h"
#include "barcode/paint/testing/paint_test_support.h"
#include "platform/metafile/metafile_testing.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kv {
namespace {

namespace mt = metafile::testing;

// An EAN-13 with a two-digit add-on in an area 8000 by 2500 units. The export keeps the 2500 as
// the height and replaces the length by that of the measured symbol.
LabelObject ean13_with_addon() {
    LabelObject o;
    o.shape.kind = OBJ_BARCODE;
    o.shape.corners = {PointF{1000, 1000}, PointF{9000, 3500}};
    auto& b = o.shape.barcode;
    b.type = 24;
    b.data = "590123412345712";
    b.fore_colour = 0;
    b.back_colour = COLOUR_NONE;
    b.show_text = true;
    b.font.face = "Arial";
    b.font.size = 9;
    b.char_spacing = 0.5f;
    b.options.ratio = 2.0f;
    b.options.module_width = 13.0f;
    b.options.ean.addon_on = true;
    b.options.ean.addon_five = 0;
    b.options.ean.addon_gap = 2;
    b.options.ean.addon_style = 2;
    return o;
}

// The corners are only a placeholder, since a 2-D symbol takes its size from its modules and rows.
// The row cache starts empty, and tests that need one fill it themselves.
LabelObject qr(const std::string& data) {
    LabelObject o;
    o.shape.kind = OBJ_2D_BARCODE;
    o.shape.corners = {PointF{0, 0}, PointF{1, 1}};
    auto& b = o.shape.barcode_2d;
    b.type = 51;
    b.data = data;
    b.fore_colour = 0;
    b.back_colour = COLOUR_NONE;
    b.module_size = 20.0f;
    b.qr.error_level = 1;
    b.qr.auto_grow = true;
    b.qr.mask = -1;
    b.rows.clear();
    return o;
}

// Exports to a temporary file, renders it at the given width and removes it. The result is empty
// if the export fails, and the caller must check it before use.
std::optional<QImage> export_and_render(const LabelObject& o, bool wmf, int width_px, const std::string& override_data = {}) {
    const auto path = mt::temp_path(wmf ? "barcode.wmf" : "barcode.emf");
    const bool ok = export_barcode_object_as_metafile(o, path, wmf, override_data);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the return follows by hand.
    EXPECT_TRUE(ok);
    if (!ok) return std::nullopt;
    auto img = mt::render_metafile(path, wmf, width_px);
    QFile::remove(QString::fromStdString(path));
    return img;
}

// The parameter is true for WMF and false for EMF.
class MetafileExport : public ::testing::TestWithParam<bool> {};

TEST_P(MetafileExport, Ean13WithAddOnDecodes) {
    const bool wmf = GetParam();
    ASSERT_TRUE(mt::converters_available(wmf)) << "rsvg-convert or wmf2svg missing (scripts/install-deps.sh installs it)";
    for (int rotation : {0, 90, 180, 270}) {
        LabelObject o = ean13_with_addon();
        o.shape.barcode.rotation = rotation;
        // At a quarter turn the long side must be vertical: 2500 units across and 8000 down from
        // the same first corner.
        if (rotation == 90 || rotation == 270) o.shape.corners[1] = PointF{3500, 9000};
        // wmf2svg draws WMF text far too large: the WMF symbol is checked without its digits.
        if (wmf) o.shape.barcode.show_text = false;
        // The pixel width belongs to the horizontal side, which is the short one at a quarter
        // turn, so 400 is enough there.
        const auto img = export_and_render(o, wmf, rotation == 0 || rotation == 180 ? 1400 : 400);
        ASSERT_TRUE(img.has_value()) << rotation;
        // The file ends at the symbol's own extent, so a margin is added around the upright image
        // before reading.
        const auto d = testing::decode(testing::with_margin(testing::unrotate(*img, rotation), 40), "EAN-13", true);
        EXPECT_TRUE(d.ok) << rotation;
        std::string text = d.text;
        // The expected text is one run of digits, so any space in the decoded text is removed.
        std::erase(text, ' ');
        EXPECT_EQ(text, "590123412345712") << rotation;
    }
}

TEST_P(MetafileExport, QrDecodes) {
    const bool wmf = GetParam();
    ASSERT_TRUE(mt::converters_available(wmf)) << "rsvg-convert or wmf2svg missing (scripts/install-deps.sh installs it)";
    const auto img = export_and_render(qr("Korvell metafile QR"), wmf, 600);
    ASSERT_TRUE(img.has_value());
    // The metafile is exactly the symbol's extent: give it a quiet zone.
    const auto d = testing::decode(testing::with_margin(*img, 80), "QRCode");
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.text, "Korvell metafile QR");
}

INSTANTIATE_TEST_SUITE_P(EmfAndWmf, MetafileExport, ::testing::Values(false, true));

TEST(MetafileExport, AnOverrideIsEncodedNotTheCachedRows) {
    ASSERT_TRUE(mt::converters_available(false)) << "rsvg-convert missing (scripts/install-deps.sh installs it)";
    LabelObject o = qr("cached data");
    // Fills the cache with a readable symbol of another text. If the export drew the cache, the
    // decoder would return "cached data" and the comparison below would fail.
    ASSERT_TRUE(encode_2d_rows(o.shape.barcode_2d, "cached data", o.shape.barcode_2d.rows));
    const auto img = export_and_render(o, false, 600, "batch record 7");
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(testing::decode(testing::with_margin(*img, 80), "QRCode").text, "batch record 7");
}

// Each case leaves rows in the object that do not belong to its present text; the export has to
// encode the joined head, data and tail again.
TEST(MetafileExport, RowsCachedForAnotherTextAreNeverDrawn) {
    ASSERT_TRUE(mt::converters_available(false)) << "rsvg-convert missing (scripts/install-deps.sh installs it)";
    struct Case {
        const char* name;
        const char* data;
        const char* head;
        const char* tail;
        const char* cached;  // the text the rows were made from
        const char* shown;
    };
    const Case cases[] = {
        {"the data changed since the rows were made", "record 2", "", "", "record 1", "record 2"},
        {"head and tail texts around the data", "record 9", "H-", "-T", "H-record 8-T", "H-record 9-T"},
        {"rows of a text that could not be encoded", "record 3", "", "", "", "record 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelObject o = qr(c.data);
        auto& b = o.shape.barcode_2d;
        // The head and tail texts count only with this switch on, so it follows whether the case
        // has either of them.
        b.extra_on = *c.head || *c.tail;
        b.head_text = c.head;
        b.tail_text = c.tail;
        if (*c.cached)
            ASSERT_TRUE(encode_2d_rows(b, c.cached, b.rows));
        else
            b.rows = {"1,1,1", "1,1,1"};
        const auto img = export_and_render(o, false, 600);
        ASSERT_TRUE(img.has_value());
        EXPECT_EQ(testing::decode(testing::with_margin(*img, 80), "QRCode").text, c.shown);
    }
}

// Encoding fails while the export is still being prepared, before a canvas exists, so no file may
// appear. Letters fail for EAN-13 and an empty text for QR.
TEST(MetafileExport, ASymbolThatCannotBeGeneratedWritesNoFile) {
    LabelObject o = ean13_with_addon();
    o.shape.barcode.data = "not digits";
    const auto path = mt::temp_path("bad.emf");
    EXPECT_FALSE(export_barcode_object_as_metafile(o, path, false, {}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    LabelObject q = qr("");
    EXPECT_FALSE(export_barcode_object_as_metafile(q, path, false, {}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

} // namespace
} // namespace kv
