#pragma once
// Batch barcode images: the selected barcode written once per data record or serial
// step (or once, when its content is fixed), each file named by the start name and
// the record number or by the barcode's own text, and BatchExportImagesWindow, the
// window that asks for the folder, the name and the picture type.

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kv::gdi {
class ImageCanvas;
}

namespace kv::exporting {

enum BatchImageType : int32_t { BATCH_IMAGE_BMP = 0, BATCH_IMAGE_JPEG = 1, BATCH_IMAGE_TIFF = 2, BATCH_IMAGE_EMF = 3 };
// ".bmp", ".jpg", ".tif", ".emf"; ".bmp" for any other value.
const char* batch_image_extension(int32_t type);

// The folder and start name the last OK took (or the chooser set); they outlive the window.
extern std::string g_batch_export_folder;
extern std::string g_batch_export_start_name;

struct BatchExportRequest {
    std::string folder;
    std::string start_name;
    bool name_by_barcode = false;
    int32_t type = BATCH_IMAGE_BMP;
};

struct BatchExportResult {
    bool ok = false;
    bool refused = false;       // refused before anything was written; its message was shown
    int32_t written = 0;
    int32_t skipped = 0;        // records with no value, and names nothing was left of
    std::string failed_file;    // the file that could not be written, "" none
    int failed_error = 0;       // the errno of that write, 0 when none is known
};

// One run on the open label's selected barcode; `canvas` is the export canvas. The
// label, its sources' connections and the serial counters are as before afterwards,
// however the run ends. Messages of refused runs are shown here.
BatchExportResult export_barcode_images_for_records(const BatchExportRequest& request, gdi::ImageCanvas& canvas,
                                                    QWidget* parent = nullptr);

class BatchExportImagesWindow : public QDialog {
    Q_OBJECT
public:
    BatchExportImagesWindow(gdi::ImageCanvas& canvas, QWidget* parent = nullptr);

    void start_batch_export_images();
    void choose_batch_export_folder();
    void show_batch_export_help();

private:
    gdi::ImageCanvas& canvas_;
    QLineEdit* folder_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* extension_ = nullptr;
    QCheckBox* by_barcode_ = nullptr;
    QComboBox* type_ = nullptr;
};

// The menu command: refuses without a printable barcode selected, else opens the window.
void open_batch_export_images_window(gdi::ImageCanvas& canvas, QWidget* parent = nullptr);

} // namespace kv::exporting
