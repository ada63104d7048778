/*
 * Turns the barcode selected in the designer into one picture file and tells the user how it went.
 * The command checks the selection before it asks for a path, and the writer checks it again
 * because it can also be called on its own. EMF and WMF go to the metafile exporter, while the
 * other formats all start from one BMP drawn by the designer, kept as it is or re-encoded in
 * memory. The outcome comes back as an ExportResult, with the errno of a failed write beside it,
 * and only the command turns it into messages.
 */
#include "export/selected_barcode.h"

#include "export/export_paths.h"

#include "barcode/paint/object_draw.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/image/image.h"
#include "platform/text/ui_text.h"
#include "platform/ui/messages.h"
#include "render/ui_text.h"

#include <QDir>
#include <QFileInfo>

namespace kv::exporting {

namespace {

// Changes A to Z alone, so the result doesn't depend on the locale and the bytes of UTF-8
// characters pass through as they are.
std::string lower_ascii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

const LabelObject* selected_barcode()
{
    const int32_t i = designer::selected_index();
    // The selection counts from 1, so 0 means nothing is selected and an index equal to size() is
    // still valid.
    if (i < 1 || i > g_objects.size())
        return nullptr;
    const LabelObject& o = g_objects[i];
    if (o.is_hidden || o.not_printable || (o.shape.kind != OBJ_BARCODE && o.shape.kind != OBJ_2D_BARCODE))
        return nullptr;
    // Points into g_objects, so it must not be kept across a change to the list.
    return &o;
}

void say(const char* text, ui::MessageIcon icon, QWidget* parent)
{
    ui::show_message(text::ui_text(text), icon, ui::MessageButtons::Ok, parent);
}

} // namespace

PictureFormat picture_format_of(const std::string& path)
{
    // The extension of the file name only: a "." in a folder name is no extension.
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return PictureFormat::none;
    // A name ending in "." gives an empty extension and so none, while a name that is only ".bmp"
    // counts as BMP.
    const std::string ext = lower_ascii(name.substr(dot + 1));
    if (ext == "emf")
        return PictureFormat::emf;
    if (ext == "wmf")
        return PictureFormat::wmf;
    if (ext == "bmp")
        return PictureFormat::bmp;
    if (ext == "jpg")
        return PictureFormat::jpg;
    if (ext == "tif")
        return PictureFormat::tif;
    return PictureFormat::none;
}

ExportResult write_selected_barcode(const std::string& path, gdi::ImageCanvas& canvas, int* write_error)
{
    if (write_error != nullptr)
        *write_error = 0;
    const LabelObject* object = selected_barcode();
    if (object == nullptr)
        return ExportResult::no_barcode;
    const PictureFormat format = picture_format_of(path);
    switch (format) {
    case PictureFormat::none: return ExportResult::unknown_format;
    case PictureFormat::emf:
    case PictureFormat::wmf: {
        // Tells a symbol that could not be made from a file that could not be written; both make
        // the call return false.
        bool not_written = false;
        if (export_barcode_object_as_metafile(*object, path, format == PictureFormat::wmf, "",
                                              designer::selected_index(), &not_written, write_error))
            return ExportResult::written;
        return not_written ? ExportResult::not_written : ExportResult::failed;
    }
    default: break;
    }
    // The designer draws its own current selection here; `object` serves only the check above and
    // the metafile route.
    const std::string bmp = designer::g_canvas.render_selected_barcode_image(canvas);
    if (bmp.empty())
        return ExportResult::failed;
    std::string bytes;
    if (format == PictureFormat::bmp) {
        bytes = bmp;
    } else {
        // Converted in memory: no temporary file to leave behind.
        const image::Loaded picture = image::load_bytes(bmp);
        if (!picture)
            return ExportResult::failed;
        bytes = format == PictureFormat::jpg ? image::encode_grey_jpeg(picture.image)
                                             : image::encode_grey_tiff(picture.image);
    }
    // An encoder that yields nothing is caught before the target path is touched, so a file
    // already there survives.
    if (bytes.empty())
        return ExportResult::failed;
    if (!exporting::write_picture_file(path, bytes, write_error))
        return ExportResult::not_written;
    return ExportResult::written;
}

ExportResult export_selected_barcode_image(ui::FileDialogRequest dialog, gdi::ImageCanvas& canvas, QWidget* parent)
{
    if (selected_barcode() == nullptr) {
        say("请选择要导出的条码！", ui::MessageIcon::Warning, parent);
        return ExportResult::no_barcode;
    }
    // `dialog` is a copy, so clearing the name leaves the caller's request as it was.
    dialog.file_name.clear();
    const ui::FileDialogResult chosen = ui::run_file_dialog(dialog, parent);
    // An accepted dialog with an empty path counts as cancelled, and neither shows a message.
    if (!chosen.accepted || chosen.path.empty())
        return ExportResult::failed;
    int write_error = 0;
    const ExportResult result = write_selected_barcode(chosen.path, canvas, &write_error);
    switch (result) {
    case ExportResult::written: say("条码图片导出成功！", ui::MessageIcon::Information, parent); break;
    case ExportResult::unknown_format:
        say("不支持的图片格式，请使用 emf、wmf、bmp、jpg 或 tif！", ui::MessageIcon::Warning, parent);
        break;
    case ExportResult::failed:
    case ExportResult::not_written: {
        // Which file, and why: the symbol could not be made, or the file not written.
        const std::string why = result == ExportResult::failed
                                    ? text::ui_text("不能生成条码，未写入文件：") + chosen.path
                                    : write_failure_line(chosen.path, write_error);
        ui::show_message(text::ui_text("条码图片导出失败！") + "\n" + why, ui::MessageIcon::Error,
                         ui::MessageButtons::Ok, parent);
        break;
    }
    case ExportResult::no_barcode: say("请选择要导出的条码！", ui::MessageIcon::Warning, parent); break;
    }
    return result;
}

} // namespace kv::exporting
