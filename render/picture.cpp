#include "render/picture.h"

#include "platform/text/encoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QTransform>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace kv::render {

std::string file_extension_of(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(dot + 1));
}

bool is_kvm_path(std::string_view path)
{
    std::string ext = file_extension_of(path);
    if (path.find('.') == std::string_view::npos)
        return false;
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "kvm";
}

std::int32_t KvmReader::read_int()
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (cursor_ < data_.size())
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[cursor_])) << (8 * i);
        ++cursor_;
    }
    cursor_ = std::min(cursor_, data_.size() + 4);
    return static_cast<std::int32_t>(v);
}

Bytes KvmReader::read_bytes()
{
    const std::int32_t n = read_int();
    if (n <= 0 || cursor_ >= data_.size())
        return {};
    // The length is bounded by the bytes left, whatever the field claims.
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), data_.size() - cursor_);
    const std::string_view part = data_.substr(cursor_, take);
    Bytes out(part.begin(), part.end());
    cursor_ += take;
    return out;
}

std::string KvmReader::read_text()
{
    return kv::text::gbk_to_utf8(as_view(read_bytes()));
}

bool read_file_bounded(const std::string& path, Bytes& out)
{
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxPictureFileBytes)
        return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        out.clear();
        return false;
    }
    return true;
}

Bytes kvm_image_from_data(std::string_view data)
{
    KvmReader r(data);
    (void)r.read_text(); // tag
    (void)r.read_text(); // object name
    (void)r.read_int();  // object kind
    (void)r.read_int();  // picture source
    Bytes image = r.read_bytes();
    (void)r.read_int(); // transparent colour
    return image;
}

Bytes read_kvm_picture(const std::string& path)
{
    Bytes data;
    if (!read_file_bounded(path, data))
        return {};
    return kvm_image_from_data(as_view(data));
}

namespace {

struct MemTiff {
    std::string_view data;
    toff_t pos = 0;
};

tsize_t tiff_read(thandle_t h, tdata_t buf, tsize_t size)
{
    auto* m = static_cast<MemTiff*>(h);
    if (size <= 0 || m->pos >= m->data.size())
        return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->data.size() - m->pos);
    std::memcpy(buf, m->data.data() + m->pos, n);
    m->pos += n;
    return static_cast<tsize_t>(n);
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemTiff*>(h);
    toff_t base = whence == SEEK_CUR ? m->pos : (whence == SEEK_END ? m->data.size() : 0);
    m->pos = base + off;
    return m->pos;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<MemTiff*>(h)->data.size(); }
int tiff_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

void tiff_silent(const char*, const char*, va_list) {}

QImage decode_tiff(std::string_view bytes)
{
    TIFFSetErrorHandler(tiff_silent);
    TIFFSetWarningHandler(tiff_silent);
    MemTiff mem{bytes, 0};
    TIFF* tif = TIFFClientOpen("memory", "rm", &mem, tiff_read, tiff_write, tiff_seek, tiff_close,
                               tiff_size, tiff_map, tiff_unmap);
    if (!tif)
        return {};
    QImage out;
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // A picture on a label never needs more than this; larger claims are refused.
    if (w > 0 && h > 0 && w <= 20000 && h <= 20000 && static_cast<std::uint64_t>(w) * h <= 100000000ull) {
        std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
        if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            out = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
            for (std::uint32_t y = 0; y < h; ++y) {
                auto* line = reinterpret_cast<QRgb*>(out.scanLine(static_cast<int>(y)));
                for (std::uint32_t x = 0; x < w; ++x) {
                    const std::uint32_t p = raster[static_cast<std::size_t>(y) * w + x];
                    line[x] = qRgba(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), TIFFGetA(p));
                }
            }
        }
    }
    TIFFClose(tif);
    return out;
}

bool looks_like_tiff(std::string_view b)
{
    return b.size() >= 4 && ((b.substr(0, 4) == std::string_view("II*\0", 4)) ||
                             (b.substr(0, 4) == std::string_view("MM\0*", 4)));
}

} // namespace

QImage decode_picture(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > kMaxPictureFileBytes)
        return {};
    if (looks_like_tiff(bytes))
        return decode_tiff(bytes);
    QImage img;
    if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        return {};
    return img;
}

Bytes image_from_bytes(std::string_view bytes, int& width, int& height)
{
    width = 0;
    height = 0;
    const QImage img = decode_picture(bytes);
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return {};
    // One fixed form, so that equal pictures give equal bytes for the cache.
    const QImage norm = img.convertToFormat(QImage::Format_RGB32);
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    if (!norm.save(&buf, "BMP"))
        return {};
    width = norm.width();
    height = norm.height();
    return Bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                 reinterpret_cast<const std::uint8_t*>(data.constData()) + data.size());
}

Bytes load_picture_file(const std::string& path)
{
    int w = 0, h = 0;
    if (is_kvm_path(path))
        return image_from_bytes(as_view(read_kvm_picture(path)), w, h);
    Bytes data;
    if (!read_file_bounded(path, data))
        return {};
    return image_from_bytes(as_view(data), w, h);
}

QImage transform_picture(const QImage& image, int mirror_horizontal, int mirror_vertical, int rotation)
{
    QImage out = image.mirrored(mirror_horizontal == 1, mirror_vertical == 1);
    int degrees = 0;
    if (rotation == 90)
        degrees = 90;
    else if (rotation == -90)
        degrees = 270;
    else if (rotation == 180)
        degrees = 180;
    if (degrees != 0)
        out = out.transformed(QTransform().rotate(degrees));
    return out;
}

int file_exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

std::string folder_of_path(std::string_view path, bool drop_separator)
{
    std::size_t pos = path.rfind('\\');
    if (pos == std::string_view::npos)
        pos = path.rfind('/');
    if (pos == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, drop_separator ? pos : pos + 1));
}

std::string resolve_field_picture_path(const std::string& value, const std::string& label_path)
{
    const bool absolute = (!value.empty() && (value[0] == '/' || value[0] == '\\')) ||
                          (value.size() >= 2 && value[1] == ':' && std::isalpha(static_cast<unsigned char>(value[0])));
    if (absolute || label_path.empty())
        return value;
    std::string folder = folder_of_path(label_path, false);
    if (folder == label_path) // a bare file name: the label lies in the working folder
        return value;
    return folder + value;
}

} // namespace kv::render
