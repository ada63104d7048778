#pragma once
// The picture page ("选择夹2_图片"): where a picture comes from (embedded, linked, a
// data-source field), its replacement, natural size, transparent colour, aspect lock and
// the turns and mirrors of the picture tool bar; and the picture library page of
// "总选择夹" with its thumbnails.

#include "document/records.h"

#include <optional>
#include <string>

class QListWidget;
class QWidget;

namespace kv::panels {

inline constexpr int PICTURE_THUMBNAIL_SIZE = 58;

// The changes of a picture; each one given is applied, in this order.
struct PictureChange {
    std::optional<int> rotate;             // 1 a quarter turn clockwise, 2 counter-clockwise
    std::optional<int> mirror;             // 1 left to right, 2 top to bottom
    std::optional<std::string> new_path;   // replace the picture by this file
    std::optional<int32_t> transparent;    // 0xFF000000 = none
    bool actual_size = false;              // the natural size in pixels
    std::optional<bool> keep_aspect;
};
// Applies the change to the current picture; the source follows the page's radios. A
// file that gives no picture changes nothing and is reported. Returns true when the
// picture took the change.
bool apply_picture_properties(const PictureChange& change);

// Width and height in pixels of a picture's bytes; 0 x 0 for no picture.
void picture_size_from_bytes(const Bytes& image, float& width, float& height);

// Lists the files of a folder with their thumbnails; a file that is no picture is listed
// with an empty one.
void fill_picture_thumbnails(const std::string& folder, QListWidget* list);
// The chosen library file: "<folder>/<file>" below the library, "" without a choice.
std::string selected_library_file();
// A new embedded picture object from the chosen library file.
void import_library_picture();

void build_picture_page(QWidget* page);
// The library's list and buttons beside the folder combo the main window made.
void build_picture_library(QWidget* window);
void load_picture(const PictureProps& p);

} // namespace kv::panels
