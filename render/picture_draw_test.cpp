/*
 * Draws picture objects onto small canvases and checks chosen pixels: fitting, mirroring, turning,
 * a transparent colour, bad or missing sources, field pictures, and the reuse of decoded pictures.
 * The fixture gives each test a scratch folder for linked files; its picture helper builds an
 * object, and its draw helper makes that the sole object in g_objects, draws it and returns the
 * canvas image. Tests that need the canvas or the stored object afterwards set up their own
 * RenderContext. Objects in g_objects are counted from 1. Many expected pixels follow from one
 * layout, a box from 10 to 110 on a 120 by 120 green ground.
 */
#include "render/picture.h"
#include "render/picture_draw.h"
#include "render/render_testing.h"
#include "render/renderers.h"

#include <QBuffer>

#include <filesystem>
#include <functional>
#include <fstream>

using namespace kv;
using namespace kv::render;
using kv::render::testing::make_object;

namespace {

// Qt writes through the buffer into data, so a test gets real encoded bytes without a file. PNG
// and BMP give the same colours back on decoding; JPEG is lossy, so exact colour checks should not
// rest on it.
Bytes encode(const QImage& img, const char* format)
{
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return Bytes(data.begin(), data.end());
}

// Left half red, right half blue.
QImage halves(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The split is at w / 2: a picture 100 wide has red columns 0 to 49 and blue ones 50 to 99.
    // With two different sides, one pixel is enough to show a mirror or a turn.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return img;
}

// Fixture whose scratch folder lasts for one test: SetUp makes it and TearDown deletes it with its
// contents, so a test that draws a linked file has to write that file itself.
class PictureDrawing : public kv::render::testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("kv_render_pics_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // The folder goes before the base fixture is torn down, the reverse of the order in SetUp.
        std::filesystem::remove_all(dir);
        RenderTest::TearDown();
    }
    std::string write(const std::string& name, const Bytes& data)
    {
        const auto p = dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                 static_cast<std::streamsize>(data.size()));
        return p.string();
    }
    // Draws one picture object as the given target on a canvas whose unit is a pixel.
    QImage draw(const LabelObject& o, Target target)
    {
        // Clearing first makes the new object number 1, the index used below. It also drops
        // whatever a test had put in g_objects.
        g_objects.clear();
        g_objects.push_back(o);
        gdi::ImageCanvas c(120, 120, 0x00FF00);
        c.clear();
        RenderContext ctx;
        ctx.target = target;
        ctx.canvas = &c;
        // An inch is 2540 hundredths of a millimetre, so at this resolution a unit of that size is
        // one dot and a box from 10 to 110 covers pixels 10 to 110. The run below must carry the
        // same value.
        ctx.units = {target == Target::bitmap, 2540};
        BitmapRun run;
        run.dpi = 2540;
        ctx.run = &run;
        // A copy is handed to the drawing code, so changes made to work do not reach the stored
        // shape.
        ShapeRecord work = g_objects[1].shape;
        draw_object(ctx, 1, work, ctx.box_of(work));
        return c.image();
    }
    // The default size leaves a margin of 10 pixels around the box on the 120 pixel canvas, where
    // tests look for paint that strayed outside. No colour is left out until a test sets
    // transparent_colour.
    LabelObject picture(int32_t source, float w = 100, float h = 100)
    {
        LabelObject o = make_object(OBJ_PICTURE, 10, 10, 10 + w, 10 + h);
        o.shape.picture.source = source;
        o.shape.picture.transparent_colour = COLOUR_NONE;
        return o;
    }
    std::filesystem::path dir;
};

// Builds a container: two text fields of length zero, two integers, the image length, the image
// and a closing integer, each integer low byte first. The length is written as given and not taken
// from image, so a test can make it lie; -7 becomes F9 FF FF FF.
Bytes container(const Bytes& image, std::int32_t len)
{
    Bytes b;
    auto put = [&](std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
    };
    put(0);
    put(0);
    put(7);
    put(2);
    put(len);
    b.insert(b.end(), image.begin(), image.end());
    put(0);
    return b;
}

} // namespace

TEST_F(PictureDrawing, KeepRatioCentresAndStretchFills)
{
    LabelObject o = picture(PIC_EMBEDDED);
    o.shape.picture.image = encode(halves(200, 100), "PNG");
    o.shape.picture.keep_aspect = true;
    QImage img = draw(o, Target::designer);
    // Drawn at (10, 35) with size 100 x 50.
    EXPECT_EQ(rgb_pixel(img, 20, 30), q(0x00FF00));
    // The 200 x 100 picture is halved to 100 x 50 and centred, (100 - 50) / 2 = 25 below the box
    // top at 10. It covers rows 35 to 85, so 40 and 80 hit it while 30 and 90 show the ground.
    EXPECT_EQ(rgb_pixel(img, 20, 40), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(rgb_pixel(img, 100, 80), qRgb(0, 0, 255) & 0xFFFFFF);
    EXPECT_EQ(rgb_pixel(img, 20, 90), q(0x00FF00));
    // The preview always stretches.
    img = draw(o, Target::preview);
    EXPECT_EQ(rgb_pixel(img, 20, 15), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(rgb_pixel(img, 20, 105), qRgb(255, 0, 0) & 0xFFFFFF);
}

TEST_F(PictureDrawing, MirrorTurnAndTransparentColour)
{
    LabelObject o = picture(PIC_EMBEDDED);
    // BMP keeps the blue pure, which the later step needs: the transparent colour is compared with
    // blue as encoded here.
    o.shape.picture.image = encode(halves(100, 100), "BMP");
    o.shape.picture.mirror_horizontal = true;
    QImage img = draw(o, Target::bitmap);
    EXPECT_EQ(rgb_pixel(img, 20, 50), qRgb(0, 0, 255) & 0xFFFFFF);
    o.shape.picture.mirror_horizontal = false;
    o.shape.picture.rotation = 90; // left half goes to the top
    img = draw(o, Target::bitmap);
    EXPECT_EQ(rgb_pixel(img, 50, 20), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(rgb_pixel(img, 50, 100), qRgb(0, 0, 255) & 0xFFFFFF);
    o.shape.picture.transparent_colour = 0xFF0000; // Windows RGB of pure blue
    img = draw(o, Target::bitmap);
    EXPECT_EQ(rgb_pixel(img, 50, 100), q(0x00FF00)); // blue left out, the ground shows
    EXPECT_EQ(rgb_pixel(img, 50, 20), qRgb(255, 0, 0) & 0xFFFFFF);
}

TEST_F(PictureDrawing, BadPicturesDrawNothingOrThePlaceholder)
{
    const Bytes png = encode(halves(40, 40), "PNG");
    const Bytes jpg = encode(halves(40, 40), "JPEG");
    struct Case { const char* name; Bytes data; };
    // The first three are files cut short; the TIFF points to a directory at offset 8 that claims
    // 65535 entries and then ends. The containers claim a negative length, or up to 2147483647
    // bytes where far fewer follow. The upper-case KVM name must take the container path too.
    const Case cases[] = {
        {"cut.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 3))},
        {"cut.jpg", Bytes(jpg.begin(), jpg.begin() + 30)},
        {"cut.tif", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF}},
        {"neg.kvm", container(png, -7)},
        {"huge.kvm", container(png, 0x7FFFFFFF)},
        {"huge2.KVM", container(Bytes(), 0x40000000)},
        {"empty.kvm", Bytes()},
    };
    for (const auto& c : cases) {
        LabelObject o = picture(PIC_LINKED);
        o.shape.picture.path = write(c.name, c.data);
        // Each file is drawn for all three targets, since a picture that fails on one could still
        // be handled differently on another.
        for (Target t : {Target::designer, Target::preview, Target::bitmap}) {
            const QImage img = draw(o, t);
            // Whatever a decoder salvages stays inside the box.
            EXPECT_EQ(rgb_pixel(img, 5, 5), q(0x00FF00)) << c.name;
            EXPECT_EQ(rgb_pixel(img, 115, 115), q(0x00FF00)) << c.name;
        }
    }
    // A missing link shows the crossed box with its red text in the designer and the preview.
    LabelObject missing = make_object(OBJ_PICTURE, 500, 500, 4500, 3500);
    // The box runs from (500, 500) to (4500, 3500), so its left edge passes through (500, 2000)
    // and its diagonals cross at (2500, 2000). The checks below convert those points with px and
    // count pixels around the crossing, which leaves room for rounding.
    missing.shape.picture.source = PIC_LINKED;
    missing.shape.picture.path = (dir / "missing.png").string();
    g_objects.clear();
    g_objects.push_back(missing);
    draw_all_objects();
    gdi::ImageCanvas preview;
    for (const QImage& img : {back.image(), render_label_preview(preview)}) {
        EXPECT_EQ(rgb_pixel(img, px(500), px(2000)), q(0)); // the outline
        EXPECT_GT(count(img.copy(px(2500) - 2, px(2000) - 2, 5, 5), q(0)), 2); // the diagonals cross
        EXPECT_GT(count(img, q(255)), 10);                    // "图片链接丢失"
    }
}

TEST_F(PictureDrawing, FieldPicturesPerTarget)
{
    const std::string file = write("sub.png", encode(halves(40, 40), "PNG"));
    // The label need not exist as a file; its path supplies the folder against which "sub.png" is
    // resolved.
    g_label_path = (dir / "label.kvd").string();
    LabelObject src = make_object(OBJ_DATA_SOURCE, 0, 0, 0, 0);
    src.name = "db";
    src.shape.data_source.kind = SRC_TEXT;
    // The record has one value and field_position is 1, so positions count from 1. The source is
    // tied to the picture by the name "db".
    src.shape.data_source.first_record = {"sub.png"};
    LabelObject o = picture(PIC_FIELD);
    o.shape.picture.source_name = "db";
    o.shape.picture.field_name = "photo";
    o.shape.picture.field_position = 1;
    o.shape.picture.image = encode(halves(40, 40), "PNG");
    // The preview shows the field placeholder even when the object holds an image.
    QImage img = draw(o, Target::preview);
    EXPECT_EQ(rgb_pixel(img, 60, 60), q(0));
    // The embedded image is half blue, so a single blue pixel would mean it had been drawn in
    // place of the placeholder.
    EXPECT_EQ(count(img, qRgb(0, 0, 255) & 0xFFFFFF), 0);
    // The designer in mode 2 loads the first record's file relative to the label's folder, once.
    g_view.field_display_mode = 2;
    g_objects.clear();
    g_objects.push_back(src);
    g_objects.push_back(o);
    gdi::ImageCanvas c(120, 120, 0x00FF00);
    RenderContext ctx;
    ctx.canvas = &c;
    // The data source was pushed first and is object 1, which makes the picture object 2.
    ShapeRecord work = g_objects[2].shape;
    draw_object(ctx, 2, work, ctx.box_of(work));
    // The loaded bytes must land in the stored object, not just in the copy being drawn, or the
    // next draw would have to read the file again.
    EXPECT_FALSE(g_objects[2].shape.picture.field_image.empty());
    EXPECT_EQ(rgb_pixel(c.image(), 100, 60), qRgb(0, 0, 255) & 0xFFFFFF);
    // With the file gone, the second draw can succeed only from what the object keeps. work is
    // copied afresh so that it includes the field_image stored by the first draw.
    std::filesystem::remove(file);
    work = g_objects[2].shape;
    draw_object(ctx, 2, work, ctx.box_of(work)); // kept in the object: no reload needed
    EXPECT_EQ(rgb_pixel(c.image(), 100, 60), qRgb(0, 0, 255) & 0xFFFFFF);
}

// A canvas that keeps the size of each picture it is handed.
class PictureSizes : public gdi::ImageCanvas {
public:
    using gdi::ImageCanvas::ImageCanvas;
    // Records the size before passing the call on unchanged, so the pixels are still drawn and can
    // be checked as well.
    void stretch_image(const gdi::Rect& dest, const QImage& img, const gdi::Rect& src, gdi::Rgb transparent) override
    {
        sizes.push_back(img.size());
        gdi::ImageCanvas::stretch_image(dest, img, src, transparent);
    }
    // One entry for each stretch_image call, in call order.
    std::vector<QSize> sizes;
};

// A picture of many more pixels than its box covers on the device is handed to the
// canvas scaled down to the box, drawn where and as the whole picture would be.
TEST_F(PictureDrawing, APictureIsDecodedNoLargerThanItsBoxOnTheDevice)
{
    // The limits follow from covering the 100 x 100 box without changing the picture's shape, with
    // one percent to spare. A 4000 x 2000 picture needs 200 x 100, so at most 202 x 101; a 4000 x
    // 1000 one needs 400 x 100, so at most 404 x 101, though it is then drawn at 100 x 25. The
    // 2000 x 4000 picture is measured after its turn, as 4000 x 2000.
    const struct {
        const char* what;
        QImage picture;
        const char* format;
        bool keep_aspect;
        int32_t rotation;
        int32_t transparent;
        QSize most;  // the largest picture the canvas may get
    } cases[] = {
        {"PNG stretched", halves(4000, 2000), "PNG", false, 0, COLOUR_NONE, QSize(202, 101)},
        {"PNG kept in shape", halves(4000, 1000), "PNG", true, 0, COLOUR_NONE, QSize(404, 101)},
        {"PNG turned", halves(2000, 4000), "PNG", false, 90, COLOUR_NONE, QSize(202, 101)},
        {"PNG with a transparent colour", halves(4000, 2000), "PNG", false, 0, 0xFF0000, QSize(202, 101)},
        {"BMP stretched", halves(4000, 2000), "BMP", false, 0, COLOUR_NONE, QSize(202, 101)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelObject o = picture(PIC_LINKED);
        // The format name serves as the extension, so the PNG cases write over the same big.PNG
        // one after another.
        o.shape.picture.path = write(std::string("big.") + c.format, encode(c.picture, c.format));
        o.shape.picture.keep_aspect = c.keep_aspect;
        o.shape.picture.rotation = c.rotation;
        o.shape.picture.transparent_colour = c.transparent;
        g_objects.clear();
        g_objects.push_back(o);
        PictureSizes canvas(120, 120, 0x00FF00);
        canvas.clear();
        RenderContext ctx;
        ctx.target = Target::bitmap;
        ctx.canvas = &canvas;
        ctx.units = {true, 2540};
        BitmapRun run;
        run.dpi = 2540;
        ctx.run = &run;
        ShapeRecord work = g_objects[1].shape;
        draw_object(ctx, 1, work, ctx.box_of(work));
        // The picture must reach the canvas in one call. This is an ASSERT because sizes[0] is
        // read next and would not exist after no call.
        ASSERT_EQ(canvas.sizes.size(), 1u);
        EXPECT_LE(canvas.sizes[0].width(), c.most.width());
        EXPECT_LE(canvas.sizes[0].height(), c.most.height());
        const QImage img = canvas.image();
        // qRgb sets the alpha byte, giving 0xFFFF0000 for red; the mask removes it to match what
        // rgb_pixel returns.
        const QRgb red = qRgb(255, 0, 0) & 0xFFFFFF, blue = qRgb(0, 0, 255) & 0xFFFFFF;
        if (c.rotation == 90) {  // the left half goes to the top
            EXPECT_EQ(rgb_pixel(img, 60, 20), red);
            EXPECT_EQ(rgb_pixel(img, 60, 100), blue);
        } else if (c.keep_aspect) {  // 100 x 25, centred at y 47 to 72
            EXPECT_EQ(rgb_pixel(img, 20, 40), q(0x00FF00));
            EXPECT_EQ(rgb_pixel(img, 20, 55), red);
            EXPECT_EQ(rgb_pixel(img, 100, 55), blue);
            EXPECT_EQ(rgb_pixel(img, 20, 80), q(0x00FF00));
        } else if (c.transparent != COLOUR_NONE) {  // blue left out to its last pixel
            // Averaging across the border between the halves would give a mix of red and blue that
            // no longer equals the transparent colour and would stay as a fringe. Hence each pixel
            // of the row must be either exact red or the ground.
            for (int x = 12; x < 110; ++x)
                EXPECT_TRUE(rgb_pixel(img, x, 60) == red || rgb_pixel(img, x, 60) == q(0x00FF00)) << x;
            EXPECT_EQ(rgb_pixel(img, 20, 60), red);
            EXPECT_EQ(rgb_pixel(img, 100, 60), q(0x00FF00));
        } else {
            EXPECT_EQ(rgb_pixel(img, 20, 60), red);
            EXPECT_EQ(rgb_pixel(img, 100, 60), blue);
            EXPECT_EQ(rgb_pixel(img, 5, 5), q(0x00FF00));
        }
    }
}

TEST_F(PictureDrawing, CacheKeepsDistinctImagesOnce)
{
    // The cache is global, so it is emptied here and again at the end to keep this test apart from
    // others.
    g_picture_cache.clear();
    const std::string file = write("a.png", encode(halves(8, 8), "PNG"));
    LabelObject linked = picture(PIC_LINKED);
    linked.shape.picture.path = file;
    LabelObject embedded = picture(PIC_EMBEDDED);
    // load_picture_file returns the file's own bytes, so this embedded picture equals the two
    // linked ones. The field object has neither image nor path and adds nothing, which leaves one
    // distinct picture among four objects.
    embedded.shape.picture.image = load_picture_file(file);
    LabelObject field = picture(PIC_FIELD);
    g_objects.push_back(linked);
    g_objects.push_back(linked);
    g_objects.push_back(embedded);
    g_objects.push_back(field);
    EXPECT_EQ(rebuild_picture_cache(), 1);
    EXPECT_EQ(g_picture_cache.size(), 1);
    // A second rebuild over the same objects reports 1 again and must not add a duplicate.
    EXPECT_EQ(rebuild_picture_cache(), 1);
    EXPECT_EQ(g_picture_cache.size(), 1);
    g_picture_cache.clear();
}

// Pictures are decoded once and kept; a change of bytes (even of the same size and
// length), of mirroring or of the turn draws the new picture, never the kept one.
TEST_F(PictureDrawing, KeptPicturesFollowEveryChangeOfBytesMirrorAndTurn)
{
    QImage red(50, 50, QImage::Format_RGB32), blue(50, 50, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    blue.fill(qRgb(0, 0, 255));
    LabelObject o = picture(PIC_EMBEDDED);
    o.shape.picture.image = encode(halves(100, 100), "BMP");
    // Steps build on each other: change edits the same object, so a setting stays until a later
    // step resets it. That is why "red bytes" puts the rotation back to 0.
    struct Step {
        const char* what;
        std::function<void(PictureProps&)> change;
        QRgb at_20_50, at_100_50; // left and right of the drawn picture
    };
    const Bytes red_bmp = encode(red, "BMP"), blue_bmp = encode(blue, "BMP");
    // Equal lengths are the point of the "blue bytes" step: a kept picture looked up by size or
    // length alone would come back red.
    ASSERT_EQ(red_bmp.size(), blue_bmp.size());
    const std::vector<Step> steps = {
        {"first draw", [](PictureProps&) {}, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"mirrored", [](PictureProps& p) { p.mirror_horizontal = true; }, qRgb(0, 0, 255), qRgb(255, 0, 0)},
        {"mirrored back", [](PictureProps& p) { p.mirror_horizontal = false; }, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"turned half", [](PictureProps& p) { p.rotation = 180; }, qRgb(0, 0, 255), qRgb(255, 0, 0)},
        {"red bytes", [&](PictureProps& p) { p.rotation = 0; p.image = red_bmp; }, qRgb(255, 0, 0), qRgb(255, 0, 0)},
        {"blue bytes of the same length", [&](PictureProps& p) { p.image = blue_bmp; }, qRgb(0, 0, 255),
         qRgb(0, 0, 255)},
        {"bytes that do not decode", [](PictureProps& p) { p.image = Bytes(60, 7); }, q(0x00FF00), q(0x00FF00)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(o.shape.picture);
        const QImage first = draw(o, Target::designer);
        EXPECT_EQ(rgb_pixel(first, 20, 50), s.at_20_50 & 0xFFFFFF);
        EXPECT_EQ(rgb_pixel(first, 100, 50), s.at_100_50 & 0xFFFFFF);
        // Drawn again unchanged: the same picture, with nothing decoded.
        const std::uint64_t decodes = picture_decode_count();
        EXPECT_EQ(draw(o, Target::designer), first);
        EXPECT_EQ(picture_decode_count(), decodes);
    }
}
