// The sample label the build puts in the template folder opens with the label reader and
// holds what the README promises.
#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"

#include "platform/text/shell_services.h"
#include "render/render_testing.h"
#include "render/renderers.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kv {
namespace {

std::string sample_path()
{
    const char* folder = std::getenv("KORVELL_PROGRAM_DIR");
    return std::string(folder != nullptr ? folder : ".") + "/Template/_画条码图形/条码标签示例.kvd";
}

const LabelObject* first_of_kind(int32_t kind)
{
    for (const LabelObject& o : g_objects)
        if (o.shape.kind == kind)
            return &o;
    return nullptr;
}

TEST(SampleLabel, OpensWithTextBarcodesAndFrameOnAHundredBySixtyLabel)
{
    reset_document_globals();
    std::vector<std::string> errors;
    shell_services().show_error = [&](const std::string& e) { errors.push_back(e); };
    // The capture must not outlive the vector, whatever assertion ends the case.
    struct Unset {
        ~Unset() { reset_shell_services(); }
    } unset;

    std::string path = sample_path();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    int32_t is_protected = 0;
    ASSERT_EQ(g_document.open_label_file(path, is_protected, 0), 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(is_protected, 0);
    EXPECT_TRUE(g_label_header.password.empty());

    EXPECT_FLOAT_EQ(g_page_setup.width, 100.0f);
    EXPECT_FLOAT_EQ(g_page_setup.height, 60.0f);
    ASSERT_EQ(g_objects.size(), 4);

    const LabelObject* text = first_of_kind(OBJ_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->shape.text.text, "Korvell 条码标签示例");

    const LabelObject* ean = first_of_kind(OBJ_BARCODE);
    ASSERT_NE(ean, nullptr);
    EXPECT_EQ(ean->shape.barcode.type, 24);
    EXPECT_EQ(ean->shape.barcode.data, "6901234567892");

    const LabelObject* qr = first_of_kind(OBJ_2D_BARCODE);
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->shape.barcode_2d.type, 51);
    EXPECT_FALSE(qr->shape.barcode_2d.data.empty());

    ASSERT_NE(first_of_kind(OBJ_RECTANGLE), nullptr);
    // Every object lies on the label.
    for (const LabelObject& o : g_objects)
        for (const PointF& p : o.shape.corners) {
            EXPECT_GE(p.x, 0.0f) << o.name;
            EXPECT_GE(p.y, 0.0f) << o.name;
            EXPECT_LE(p.x, 10000.0f) << o.name;
            EXPECT_LE(p.y, 6000.0f) << o.name;
        }

    reset_document_hooks();
    reset_document_globals();
    reset_shell_services();
}

std::vector<std::string> decode_all(const QImage& image, const char* formats)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormatsFromString(formats));
    hints.setTryHarder(true);
    // One symbol of each format: zxing-cpp 1.4's search for several symbols asserts
    // on this page while it merges the results it found more than once.
    std::vector<std::string> texts;
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    if (r.isValid())
        texts.push_back(r.text());
    return texts;
}

class SampleLabelDrawn : public render::testing::RenderTest {};

// Printed at 300 dpi, both symbols of the sample read back as stored.
TEST_F(SampleLabelDrawn, BothSymbolsDecode)
{
    std::string path = sample_path();
    int32_t is_protected = 0;
    ASSERT_EQ(g_document.open_label_file(path, is_protected, 0), 1);
    gdi::ImageCanvas page;
    page.resize(1181, 709);  // 100 x 60 mm at 300 dpi
    page.set_background_colour(0xFFFFFF);
    page.clear();
    render::BitmapRun run;
    run.dpi = 300;
    run.record_values.assign(static_cast<std::size_t>(g_objects.size()), data::FetchResult{});
    ASSERT_EQ(render::draw_label_on_bitmap(page, run, 24, 1), 1);
    EXPECT_EQ(decode_all(page.image(), "EAN-13"), std::vector<std::string>{"6901234567892"});
    EXPECT_EQ(decode_all(page.image(), "QRCode"), std::vector<std::string>{"Korvell sample label 0001"});
}

} // namespace
} // namespace kv
