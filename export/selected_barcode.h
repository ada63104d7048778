#pragma once
// Export of the barcode selected in the designer to one picture file: EMF or WMF
// through the metafile route, BMP, JPEG or TIFF from the designer's drawing at 100 %.

#include "platform/ui/dialogs.h"

#include <string>

class QWidget;

namespace kv::gdi {
class ImageCanvas;
}

namespace kv::exporting {

enum class PictureFormat { none, emf, wmf, bmp, jpg, tif };

// The format named by the extension of the file name (after its last "."), in any
// case; none for another extension or a name without one.
PictureFormat picture_format_of(const std::string& path);

enum class ExportResult {
    written,
    no_barcode,      // nothing selected, not a barcode, hidden or not printable
    unknown_format,  // an extension of none of the five formats
    failed,          // the symbol could not be made (or the dialog was cancelled)
    not_written,     // the symbol was made but the file could not be written
};

// Writes the selected barcode to `path`; `canvas` is the export canvas the bitmap
// route draws on. Nothing is left at `path` unless the result is `written`; with
// not_written, the errno of the failed write is in *write_error.
ExportResult write_selected_barcode(const std::string& path, gdi::ImageCanvas& canvas, int* write_error = nullptr);

// The command: checks the selection, asks for the path with `dialog`, writes and
// reports. Returns the result; a cancelled dialog gives `failed` with no message.
ExportResult export_selected_barcode_image(ui::FileDialogRequest dialog, gdi::ImageCanvas& canvas,
                                           QWidget* parent = nullptr);

} // namespace kv::exporting
