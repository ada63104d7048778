#pragma once
// Picture loading: image files and the .kvm picture container into normalised
// image bytes, mirroring and quarter turns, and the label's picture cache.

#include "document/records.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::render {

using kv::Bytes;

inline std::string_view as_view(const Bytes& b)
{
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// The text after the last "." of the path; the whole path when it holds none.
std::string file_extension_of(std::string_view path);

// True for a container path: extension "kvm" in any letter case.
bool is_kvm_path(std::string_view path);

// Bounded field reader over a container's bytes. A length that runs past the end
// yields the bytes that remain, a negative one yields nothing; an integer with
// fewer than four bytes left is completed with zero bytes.
class KvmReader {
public:
    explicit KvmReader(std::string_view data) : data_(data) {}
    std::int32_t read_int();
    Bytes read_bytes();
    std::string read_text(); // GBK in the file, UTF-8 here
    std::size_t cursor() const { return cursor_; }

private:
    std::string_view data_;
    std::size_t cursor_ = 0;
};

// Largest picture file the loaders read; bigger files load as no image.
constexpr std::size_t kMaxPictureFileBytes = 64u * 1024u * 1024u;

// Reads a whole file, at most kMaxPictureFileBytes; false when it cannot.
bool read_file_bounded(const std::string& path, Bytes& out);
inline Bytes to_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The image field of a container, unchanged; empty when the file cannot be read.
Bytes kvm_image_from_data(std::string_view data);
Bytes read_kvm_picture(const std::string& path);

// Decodes image bytes of any supported format (BMP, PNG, JPEG, TIFF, GIF); a null image on failure.
QImage decode_picture(std::string_view bytes);

// The bytes of a picture as embedded in a label: the image file's own bytes (PNG,
// JPEG, GIF, TIFF, BMP as loaded), with its width and height; empty, 0 x 0 when the
// bytes are no picture.
Bytes image_from_bytes(std::string_view bytes, int& width, int& height);

// The embedded form of a picture file or of a container's image; empty when it cannot be loaded.
Bytes load_picture_file(const std::string& path);

// Mirroring first, then the turn (90 clockwise, -90 counter-clockwise, 180).
QImage transform_picture(const QImage& image, int mirror_horizontal, int mirror_vertical, int rotation);

// 1 when the path names an existing regular file.
int file_exists(const std::string& path);

// Text up to and including the last "/" (or "\"), without it when drop_separator.
std::string folder_of_path(std::string_view path, bool drop_separator);

// A field value names a file relative to the label's folder unless it is absolute
// (a leading "/" or "\", or a drive letter); the relative one is joined to the folder.
std::string resolve_field_picture_path(const std::string& value, const std::string& label_path);

// A field value as a local picture file for printing: resolved against the label's
// folder (drive, UNC and "/" paths kept); false for what names no local file:
// empty values, URLs, network shares and device paths.
bool local_field_picture_path(const std::string& value, const std::string& label_path, std::string& out);

} // namespace kv::render
