/*
 * Turns picture files and containers into the bytes a label embeds, and works out which file a
 * field value names. Loading reads a file under the size limit, takes out the image field if it is
 * a container, and test-decodes the bytes at a small scale before handing them on unchanged.
 * Failure shows as empty bytes, a null image or a false result, without a message. Nothing is kept
 * between calls, so caching is up to the caller.
 */
#include "render/picture.h"

#include "document/paths.h"

#include "platform/text/encoding.h"

#include "platform/image/image.h"

#include <algorithm>
#include <filesystem>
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
    // The extension of a path without a dot is the whole path, so a file named just "kvm" would
    // otherwise pass as a container.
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
        // The lowest byte comes first: 2C 01 00 00 gives 44 + 256 = 300. Past the end the cursor
        // still moves but adds nothing, which leaves the missing high bytes zero.
        if (cursor_ < data_.size())
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[cursor_])) << (8 * i);
        ++cursor_;
    }
    // Holds the cursor within four bytes of the end, however often reading goes on past it.
    cursor_ = std::min(cursor_, data_.size() + 4);
    return static_cast<std::int32_t>(v);
}

Bytes KvmReader::read_bytes()
{
    const std::int32_t n = read_int();
    // Returning here also keeps the subtraction below from wrapping round, since the cursor may
    // stand past the end of the data.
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
    // tellg gives -1 when the stream has failed. An empty file passes and yields true with no
    // bytes.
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
    // The texts before the image have varying lengths, so it can only be reached by reading the
    // fields in this order.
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

QImage decode_picture(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > kMaxPictureFileBytes)
        return {};
    kv::image::Loaded loaded = kv::image::load_bytes(bytes);
    return loaded.ok() ? loaded.image : QImage();
}

Bytes image_from_bytes(std::string_view bytes, int& width, int& height)
{
    // Zeroed first so that every failing return leaves 0 x 0.
    width = 0;
    height = 0;
    if (bytes.empty() || bytes.size() > kMaxPictureFileBytes)
        return {};
    // Read through to know it decodes, scaled down as it is read: only its size is
    // kept, so a picture of many megapixels is never held whole here.
    const kv::image::Loaded loaded = kv::image::load_bytes_fitted(bytes, QSize(64, 64));
    if (!loaded.ok() || loaded.full_size.width() <= 0 || loaded.full_size.height() <= 0)
        return {};
    // The picture's own file bytes: a photo stays as small as its JPEG, and the label
    // file keeps exactly what was loaded.
    width = loaded.full_size.width();
    height = loaded.full_size.height();
    return Bytes(bytes.begin(), bytes.end());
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
    // Only the value 1 mirrors, and a rotation other than the three below leaves the picture
    // unturned.
    const QImage out = kv::image::mirror(image, mirror_horizontal == 1, mirror_vertical == 1);
    return rotation == 90 || rotation == -90 || rotation == 180 ? kv::image::turn(out, rotation) : out;
}

int file_exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

std::string folder_of_path(std::string_view path, bool drop_separator)
{
    return kv::folder_of_path(path, drop_separator);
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
    // The folder still ends in its separator, so "/labels/a.x" and "p.png" join to
    // "/labels/p.png".
    return folder + value;
}

bool local_field_picture_path(const std::string& value, const std::string& label_path, std::string& out)
{
    out.clear();
    // A zero byte would end the name early in calls that take a C string.
    if (value.empty() || value.find('\0') != std::string::npos)
        return false;
    const std::string forward = kv::with_forward_slashes(value);
    // A scheme ("http:", "file:", ...) of two letters or more: not a local file.
    const std::size_t colon = forward.find(':');
    // A colon at index 1 belongs to a drive letter. "my pic:1.png" has no scheme either, because
    // of the space before its colon.
    if (colon != std::string::npos && colon >= 2) {
        bool scheme = true;
        for (std::size_t i = 0; i < colon; ++i) {
            const auto c = static_cast<unsigned char>(forward[i]);
            if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.'))
                scheme = false;
        }
        if (scheme)
            return false;
    }
    if (forward.rfind("//", 0) == 0) // network shares and the device namespace
        return false;
    for (const char* device : {"/dev/", "/proc/", "/sys/"})
        if (forward.rfind(device, 0) == 0)
            return false;
    std::string resolved =
        std::filesystem::path(kv::resolve_label_relative_path(value, label_path)).lexically_normal().string();
    // Checked again on the result, as normalising can bring such a prefix out: "/a/../dev/x"
    // becomes "/dev/x".
    for (const char* device : {"/dev/", "/proc/", "/sys/"})
        if (resolved.rfind(device, 0) == 0)
            return false;
    out = std::move(resolved);
    return true;
}

} // namespace kv::render
