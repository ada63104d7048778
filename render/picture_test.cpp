/*
 * Checks the picture loading functions on real encoded images: which paths count as containers,
 * which bytes a file or container yields, how a picture is mirrored and turned, and how a field's
 * path is resolved. Helpers encode a small sample image, build containers by hand and write files
 * to a temporary folder; the results come back as strings so that they compare directly with the
 * input. Damaged input is expected to give an empty result or a bounded one, not an error.
 */
#include "render/picture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>
#include "platform/image/image.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace kv::render;
using Buf = std::string;

namespace {

// Turns the bytes into a string, so the wrappers below can be compared with encoded input and cut
// with substr.
Buf str(const kv::Bytes& b)
{
    return Buf(b.begin(), b.end());
}

Buf str_image_from_bytes(std::string_view b, int& w, int& h) { return str(image_from_bytes(b, w, h)); }
Buf str_load_picture_file(const std::string& p) { return str(load_picture_file(p)); }
Buf str_kvm_image_from_data(std::string_view b) { return str(kvm_image_from_data(b)); }

// Red grows with x up to 200 and green with y up to 180, so the 24 pixels all differ and a
// misplaced one shows up.
QImage sample_image()
{
    QImage img(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            img.setPixel(x, y, qRgb(x * 40, y * 60, 0));
    return img;
}

Buf encode(const QImage& img, const char* format)
{
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return Buf(data.constData(), static_cast<std::size_t>(data.size()));
}

// Writes the encoded bytes to path and also returns them, so a test can compare the loaded file
// with what was written.
Buf encode_tiff(const QImage& img, const std::string& path)
{
    const std::string b = kv::image::encode_tiff(img);
    std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
    return b;
}

// Low byte first. The cast to unsigned comes before the shift so that negative lengths split into
// plain bytes: -5 becomes FB FF FF FF.
void put_int(Buf& b, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
}
// A field is its length followed by its bytes, with no terminator: "KVM" becomes 03 00 00 00 and
// then the three letters.
void put_field(Buf& b, const Buf& f)
{
    put_int(b, static_cast<std::int32_t>(f.size()));
    b += f;
}

// The image starts after 26 bytes: two fields of 7 and three integers of 4. image_len is
// independent of the real size so that tests can state a wrong one, and the last integer gives an
// overlong length 4 more bytes to run into.
Buf container(const Buf& image, std::int32_t image_len)
{
    Buf b;
    put_field(b, "KVM");
    put_field(b, "pic");
    put_int(b, 7);
    put_int(b, 2);
    put_int(b, image_len);
    b += image;
    put_int(b, 0xFF000000);
    return b;
}

// Folder that is deleted with its contents when the object goes out of scope. The name depends on
// the process alone, so two objects alive together share one folder, and the first to be destroyed
// removes it for both.
struct TempDir {
    std::filesystem::path dir;
    TempDir()
    {
        dir = std::filesystem::temp_directory_path() /
              ("kv_render_picture_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~TempDir() { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const Buf& data) const
    {
        const auto p = dir / name;
        std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        return p.string();
    }
};

} // namespace

TEST(PictureFiles, ExtensionRules)
{
    EXPECT_EQ(file_extension_of("a/b.c/pic.old.kvm"), "kvm");
    EXPECT_EQ(file_extension_of("noext"), "noext");
    // The rule is the text after the last dot, or the whole text without one; slashes play no
    // part, so a dot in a folder name counts.
    EXPECT_EQ(file_extension_of("dir.d/file"), "d/file");
    EXPECT_TRUE(is_kvm_path("x.kvm"));
    EXPECT_TRUE(is_kvm_path("x.KVM"));
    EXPECT_TRUE(is_kvm_path("x.Kvm"));
    // A bare "kvm" has no dot and is not a container path, although file_extension_of returns a
    // name without a dot whole.
    EXPECT_FALSE(is_kvm_path("kvm"));
    EXPECT_FALSE(is_kvm_path("x.png"));
}

// An embedded picture is the image file's own bytes, whatever its format; a 32-bit BMP,
// the form older labels hold, still draws.
TEST(PictureFiles, EveryFormatEmbedsTheFilesOwnBytes)
{
    TempDir tmp;
    const QImage img = sample_image();
    // Qt writes no GIF; a one-pixel GIF by hand.
    static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF,
                                        0, 0, 0, '!', 0xF9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0,
                                        0, 2, 2, 'D', 1, 0, ';'};
    const std::string tif_path = (tmp.dir / "a.tif").string();
    const Buf tif = encode_tiff(img, tif_path);
    kv::image::BmpOptions bmp32;
    bmp32.bits_per_pixel = 32;
    // exact_pixels is off for JPEG, which is lossy, and for the GIF, which is a different picture
    // of one pixel.
    struct Case {
        const char* name;
        Buf bytes;
        QSize size;
        bool exact_pixels;
    } cases[] = {
        {"a.png", encode(img, "PNG"), {6, 4}, true},
        {"a.bmp", encode(img, "BMP"), {6, 4}, true},
        {"a32.bmp", kv::image::encode_bmp(img.convertToFormat(QImage::Format_ARGB32), bmp32), {6, 4}, true},
        {"a.tif", tif, {6, 4}, true},
        {"a.jpg", encode(img, "JPEG"), {6, 4}, false},
        {"a.gif", Buf(reinterpret_cast<const char*>(gif), sizeof gif), {1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const std::string path = c.name == std::string("a.tif") ? tif_path : tmp.write(c.name, c.bytes);
        const Buf loaded = str_load_picture_file(path);
        EXPECT_EQ(loaded, c.bytes);
        int w = 0, h = 0;
        // image_from_bytes hands the bytes back unchanged and reports the picture's size through w
        // and h.
        EXPECT_EQ(str_image_from_bytes(c.bytes, w, h), c.bytes);
        EXPECT_EQ(QSize(w, h), c.size);
        const QImage drawn = decode_picture(loaded);
        EXPECT_EQ(drawn.size(), c.size);
        if (c.exact_pixels) {
            // Both sides are brought to one format first, because decoders may return different
            // pixel formats and QImage takes the format into account when comparing.
            EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32), img.convertToFormat(QImage::Format_RGB32));
        }
    }
    // A container in either letter case gives its image field as it stands.
    const Buf png = encode(img, "PNG");
    EXPECT_EQ(str_load_picture_file(tmp.write("c.kvm", container(png, static_cast<int>(png.size())))), png);
    EXPECT_EQ(str_load_picture_file(tmp.write("d.KVM", container(png, static_cast<int>(png.size())))), png);
}

TEST(PictureFiles, BadPicturesLoadAsNoImage)
{
    TempDir tmp;
    const QImage img = sample_image();
    const Buf png = encode(img, "PNG");
    const Buf jpg = encode(img, "JPEG");
    TempDir scratch;
    const Buf tif = encode_tiff(img, (scratch.dir / "t.tif").string());
    struct Case { const char* name; Buf data; };
    // The 8 byte PNG is just the signature. The shorter TIFF keeps its 8 byte header and 4 bytes
    // more, and the other loses its last 20 bytes. The BMP claims a file size of 2147483647.
    const Case cases[] = {
        {"bad1.png", png.substr(0, png.size() / 2)},
        {"bad2.png", png.substr(0, 8)},
        {"bad.jpg", jpg.substr(0, 20)},
        {"bad.tif", tif.substr(0, 12)},
        {"bad2.tif", tif.substr(0, tif.size() - 20)},
        {"empty.png", ""},
        {"junk.bmp", "BM\xff\xff\xff\x7f junk"},
    };
    for (const auto& c : cases) {
        const Buf got = str_load_picture_file(tmp.write(c.name, c.data));
        if (!got.empty()) { // a decoder may salvage part of a truncated image, never garbage sizes
            // The sample is 6 wide, so a salvaged picture may not be wider; a null image has width
            // 0 and passes too.
            EXPECT_LE(decode_picture(got).width(), 6) << c.name;
        }
    }
    EXPECT_TRUE(str_load_picture_file((tmp.dir / "missing.png").string()).empty());
    EXPECT_TRUE(str_load_picture_file((tmp.dir / "missing.kvm").string()).empty());
}

TEST(PictureContainer, LengthsAreBoundedByTheBytesLeft)
{
    const Buf png = encode(sample_image(), "PNG");
    EXPECT_EQ(str_kvm_image_from_data(container(png, static_cast<int>(png.size()))), png);
    // Negative and huge lengths never read outside the buffer.
    EXPECT_TRUE(str_kvm_image_from_data(container(png, -5)).empty());
    // An overlong length is cut to what is left, here the image and the closing integer, hence the
    // size limit of png.size() + 4. The image itself must still come first.
    const Buf huge = str_kvm_image_from_data(container(png, 0x7FFFFFFF));
    EXPECT_EQ(huge.substr(0, png.size()), png);
    EXPECT_LE(huge.size(), png.size() + 4);
    Buf bad_tag;
    // These lengths belong to the first text field, so a bad one has to be caught before the image
    // length is even reached.
    put_int(bad_tag, -100);
    EXPECT_TRUE(str_kvm_image_from_data(bad_tag).empty());
    Buf long_tag;
    put_int(long_tag, 0x7FFFFFF0);
    long_tag += "abc";
    EXPECT_TRUE(str_kvm_image_from_data(long_tag).empty());
    EXPECT_TRUE(str_kvm_image_from_data("").empty());
    EXPECT_TRUE(str_kvm_image_from_data("\x01\x02").empty());
    // Trailing bytes change nothing.
    EXPECT_EQ(str_kvm_image_from_data(container(png, static_cast<int>(png.size())) + "tail"), png);
    // Missing bytes read as zero: 01 02 gives 0x0201 with the low byte first, and a read at the
    // end gives 0.
    KvmReader r(std::string_view("\x01\x02", 2));
    EXPECT_EQ(r.read_int(), 0x0201);
    EXPECT_EQ(r.read_int(), 0);
}

TEST(PictureTransform, MirrorThenTurn)
{
    const QImage img = sample_image();
    // Mirroring left to right and then turning by half equals mirroring top to bottom: pixel (0,
    // 0) moves to (5, 0) and then to (0, 3), its place in the vertical mirror of a 6 x 4 picture.
    EXPECT_EQ(transform_picture(img, 1, 0, 180), transform_picture(img, 0, 1, 0));
    EXPECT_EQ(transform_picture(img, 0, 0, 90).size(), QSize(4, 6));
    // The clockwise turn makes the picture 4 wide and 6 high, so its top-right pixel is (3, 0) and
    // its bottom-left (0, 5).
    const QImage cw = transform_picture(img, 0, 0, 90);
    EXPECT_EQ(cw.pixel(3, 0), img.pixel(0, 0)); // top-left goes to top-right
    const QImage ccw = transform_picture(img, 0, 0, -90);
    EXPECT_EQ(ccw.pixel(0, 5), img.pixel(0, 0)); // top-left goes to bottom-left
    EXPECT_EQ(transform_picture(img, 2, 0, 45), img); // other values are off
}

TEST(PicturePaths, RelativeFieldValuesJoinTheLabelFolder)
{
    struct Case { const char* value; const char* label; const char* want; };
    const Case cases[] = {
        {"pics/a.png", "/home/u/labels/x.kvd", "/home/u/labels/pics/a.png"},
        {"a.png", "/home/u/labels/x.kvd", "/home/u/labels/a.png"},
        {"/abs/a.png", "/home/u/labels/x.kvd", "/abs/a.png"},
        {"C:\\p\\a.bmp", "/home/u/labels/x.kvd", "C:\\p\\a.bmp"},
        {"a.png", "", "a.png"},
        {"", "/home/u/labels/x.kvd", "/home/u/labels/"},
        {"odd:name.png", "/l/x.kvd", "/l/odd:name.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_field_picture_path(c.value, c.label), c.want) << c.value;
}
