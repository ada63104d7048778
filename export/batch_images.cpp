/*
 * Writes the selected barcode to image files, one for each record or serial value, or a single one
 * when its content is fixed. The window collects folder, start name, naming rule and image type
 * into a request. export_barcode_images_for_records() then checks the request, counts and prepares
 * the records, works out each text and file name, and has the barcode drawn. Drawing works on the
 * selected object in g_objects, so each text is put into the live label for the time of one write.
 * A guard object puts the whole label back at the end of a run.
 */
#include "export/batch_images.h"

#include "barcode/paint/qr_content.h"
#include "designer/designer_state.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "export/export_paths.h"
#include "export/selected_barcode.h"
#include "platform/gdi/canvas.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/print_windows.h"
#include "print/run_data.h"
#include "render/barcodes.h"
#include "data/fetch.h"
#include "render/env.h"
#include "render/ui_text.h"
#include "vardata/core/serial_counter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::exporting {

// Both are set from the window's boxes whenever a run is started, the folder also when one is
// chosen, so they outlast the window. The folder is handed to browse_for_folder as well.
std::string g_batch_export_folder;
std::string g_batch_export_start_name;

namespace {

void say(const std::string& text, ui::MessageIcon icon, QWidget* parent)
{
    ui::show_message(text, icon, ui::MessageButtons::Ok, parent);
}

// Objects count from 1, so an index of 0 or one beyond the last gives false before g_objects is
// read. A hidden or non-printing barcode is turned down like an object of another kind.
bool printable_barcode(int32_t index)
{
    if (index < 1 || index > g_objects.size())
        return false;
    const LabelObject& o = g_objects[index];
    return !o.is_hidden && !o.not_printable && (o.shape.kind == OBJ_BARCODE || o.shape.kind == OBJ_2D_BARCODE);
}

// Everything a run touches goes back as it was found, on every way out: the label's
// objects (the serial counters live in them), the connection cache and the run state.
// Counting the records stores the counts in the label: they go back too, so an export
// never changes what a save would write.
class RunRestore {
public:
    // The copies are taken here, so the guard has to be built before anything in the run writes to
    // the label.
    RunRestore() : objects_(g_objects), settings_(g_print_settings) {}
    ~RunRestore()
    {
        call_slot(print_engine_services().close_source_connections, "print_engine_services.close_source_connections");
        g_print_engine.reset_print_state();
        vardata::reset_serial_counters();
        // The label goes back last: whatever the resets above write into the objects or the print
        // settings is then overwritten too.
        g_objects = objects_;
        g_print_settings = settings_;
    }
    // A copy would run the destructor a second time and put the label back at a moment nobody
    // chose.
    RunRestore(const RunRestore&) = delete;
    RunRestore& operator=(const RunRestore&) = delete;

private:
    OneBased<LabelObject> objects_;
    PrintSettings settings_;
};

// The selected barcode drawn with `text` as its fixed content, written to `path`.
bool write_with_text(int32_t index, const LabelObject& original, const std::string& text, const std::string& path,
                     gdi::ImageCanvas& canvas, int* write_error)
{
    // `live` is the element inside g_objects, and `original` must be a separate copy. If it named
    // the same element, the assignments before and after the write would do nothing and the
    // temporary text would stay in the label.
    LabelObject& live = g_objects[index];
    live = original;
    if (live.shape.kind == OBJ_BARCODE) {
        live.shape.barcode.data = text;
        // Made fixed so that the drawing takes `text` as it stands and does not turn to the field
        // or counter the object is bound to.
        live.shape.barcode.content_mode = CONTENT_FIXED;
        live.shape.barcode.extra_on = false;
    } else {
        Barcode2DProps& b = live.shape.barcode_2d;
        b.data = text;
        // A carrier message's fields are the record's, not those the object was given.
        if (symbology_2d(b.type).structured_message)
            take_maxicode_fields(b.maxicode, text);
        b.content_mode = CONTENT_FIXED;
        b.extra_on = false;
    }
    // The result is kept in a variable so that the object is put back after a failed write as well
    // as after a good one.
    const bool ok = write_selected_barcode(path, canvas, write_error) == ExportResult::written;
    live = original;
    return ok;
}

} // namespace

// The window passes the index of its combo box, so the items there must stand in the order of the
// BATCH_IMAGE_ values. Any other number, such as -1 for no choice, gives ".bmp".
const char* batch_image_extension(int32_t type)
{
    switch (type) {
    case BATCH_IMAGE_JPEG: return ".jpg";
    case BATCH_IMAGE_TIFF: return ".tif";
    case BATCH_IMAGE_EMF: return ".emf";
    default: return ".bmp";
    }
}

// There are three ways out. `refused` means the user has already been told why; `ok` means the run
// reached its end; neither means it stopped on the way, with `written` counting the files made
// until then, which stay on disk. `failed_file` is filled only when a write failed.
BatchExportResult export_barcode_images_for_records(const BatchExportRequest& request, gdi::ImageCanvas& canvas,
                                                    QWidget* parent)
{
    BatchExportResult result;
    // Captures `result` by reference and returns it, so a check can say its message, mark the
    // refusal and leave in one statement. folder_refusal() supplies finished text and comes here
    // directly, while the fixed messages pass through refuse() to be translated first.
    auto refuse_said = [&](const std::string& message) {
        say(message, ui::MessageIcon::Warning, parent);
        result.refused = true;
        return result;
    };
    auto refuse = [&](const char* text) { return refuse_said(text::ui_text(text)); };
    const int32_t index = designer::selected_index();
    if (!printable_barcode(index))
        return refuse("请选择要导出的条码！");
    if (request.folder.empty())
        return refuse("请选择要保存的目录！");
    const std::string folder = with_final_separator(request.folder);
    if (const std::string refusal = folder_refusal(folder); !refusal.empty())
        return refuse_said(refusal);
    std::string start_name;
    if (!request.name_by_barcode) {
        if (request.start_name.empty())
            return refuse("请输入要保存的起始文件名！");
        // A name can be typed and still have nothing left after sanitising, hence the second test
        // for empty. When files are named by barcode, start_name stays empty and is not looked at.
        start_name = sanitise_file_name(request.start_name);
        if (start_name.empty())
            return refuse("起始文件名无效！");
    }
    const std::string ext = batch_image_extension(request.type);

    // Placed after the checks, which change nothing, and before the counting, which writes to the
    // label. From here on every return puts the label back.
    const RunRestore restore;
    // Fresh record counts: never the counts of an earlier run.
    const PrintEntryServices& services = print_entry_services();
    call_slot(services.count_all_source_records, "print_entry_services.count_all_source_records");
    // The label quantity sets the number of passes only when no object is bound to data; otherwise
    // the count of printable records replaces it.
    int32_t n = g_print_settings.label_quantity;
    if (label_has_bound_objects() == 1) {
        n = printable_record_count();
        if (n == -1) {
            say(no_printable_records_message(), ui::MessageIcon::Warning, parent);
            return result;
        }
        // A count of 0 still makes one pass, so record 1 is tried.
        if (n == 0)
            n = 1;
    }

    call_slot(services.prepare_print_run, "print_entry_services.prepare_print_run");
    // Copied after the run is prepared, because the live object changes from record to record.
    // `data` below refers into this copy and so stays valid and unchanged throughout the loop.
    const LabelObject original = g_objects[index];
    const bool linear = original.shape.kind == OBJ_BARCODE;
    const int32_t mode = linear ? original.shape.barcode.content_mode : original.shape.barcode_2d.content_mode;
    const std::string& data = linear ? original.shape.barcode.data : original.shape.barcode_2d.data;

    if (mode != CONTENT_FIELD && mode != CONTENT_SERIAL) {
        // Fixed or entered at print time: one file of the stored data, nobody asked.
        const std::string name = request.name_by_barcode ? sanitise_file_name(data) : start_name;
        const std::string path = name.empty() ? std::string() : path_in_folder(folder, name + ext);
        if (path.empty())
            return refuse("起始文件名无效！");
        // The stored data is what gets drawn, so the live object needs no other text and is
        // written directly.
        if (write_selected_barcode(path, canvas, &result.failed_error) != ExportResult::written) {
            result.failed_file = path;
            return result;
        }
        result.written = 1;
        result.ok = true;
        return result;
    }

    const auto& fetch = run_data_services().fetch_field_value;
    for (int32_t r = 1; r <= n; ++r) {
        std::string text;
        if (mode == CONTENT_FIELD) {
            // A failed fetch ends the run, whereas any other status but ok, or an empty text, only
            // skips this record and goes on with the next.
            const data::FetchResult value = call_slot(fetch, "run_data_services.fetch_field_value", index, r);
            if (value.status == data::FetchStatus::failed)
                return result;  // the data layer has said why
            text = value.text;
            if (value.status != data::FetchStatus::ok || text.empty()) {
                ++result.skipped;
                continue;
            }
        } else {
            // The counter gives no value for some labels; such a record is skipped and counted
            // like one with an empty field.
            const std::optional<std::string> v = vardata::serial_text_for_label(index, r, 1);
            if (!v) {
                ++result.skipped;
                continue;
            }
            text = *v;
        }
        // The counter's text already carries the barcode's check digit and add-on.
        text = linear ? render::barcode_symbol_data(original.shape.barcode, std::move(text),
                                                    render::SerialValue::barcode_data)
                      : render::barcode_symbol_data(original.shape.barcode_2d, std::move(text));
        // The number is the record's, not that of the files written. With start name A, type BMP
        // and an empty second record out of three, the files are A1.bmp and A3.bmp, with written 2
        // and skipped 1.
        const std::string name = request.name_by_barcode ? sanitise_file_name(text) : start_name + std::to_string(r);
        const std::string path = name.empty() ? std::string() : path_in_folder(folder, name + ext);
        // Within the loop a text that gives no usable file name costs only its own record. For
        // fixed content above, the same case refuses the whole export.
        if (path.empty()) {
            ++result.skipped;
            continue;
        }
        // The object as the serial counter left it for this record.
        const LabelObject current = g_objects[index];
        // `current` and not `original` is passed, since the function puts its argument back into
        // the label. Passing `original` would throw away the state the serial counter has reached.
        if (!write_with_text(index, current, text, path, canvas, &result.failed_error)) {
            result.failed_file = path;
            return result;
        }
        ++result.written;
    }
    // Also reached when every record was skipped, so a successful run can have written 0.
    result.ok = true;
    return result;
}

// The window keeps only a reference to the canvas, which must therefore outlive it.
BatchExportImagesWindow::BatchExportImagesWindow(gdi::ImageCanvas& canvas, QWidget* parent)
    : QDialog(parent), canvas_(canvas)
{
    setObjectName("BatchExportImagesWindow");
    setWindowTitle(ui::ui_qtext("批量导出条码图片"));
    setModal(true);
    resize(420, 220);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("高级选择夹");
    auto* tab = new QWidget(tabs);
    tab->setObjectName("导出设置");
    tabs->addTab(tab, ui::ui_qtext("导出设置"));
    auto* grid = new QGridLayout(tab);
    auto label = [&](const char* name, const char* text) {
        auto* l = new QLabel(ui::ui_qtext(text), tab);
        l->setObjectName(QString::fromUtf8(name));
        return l;
    };
    folder_ = new QLineEdit(tab);
    folder_->setObjectName("目录编辑框");
    auto* choose = new QPushButton("...", tab);
    // choose_batch_export_folder() finds the button by this name, so the two strings must stay the
    // same.
    choose->setObjectName("选择目录");
    choose->setFixedWidth(32);
    name_ = new QLineEdit(tab);
    name_->setObjectName("名称编辑框");
    // Must match the first item of the type box. The items are added before the signal is
    // connected further down, so the box's first change to index 0 does not set this text.
    extension_ = label("标签9", ".bmp");
    by_barcode_ = new QCheckBox(ui::ui_qtext("以条码为文件名"), tab);
    by_barcode_->setObjectName("以条码文件名选择框");
    type_ = new QComboBox(tab);
    type_->setObjectName("图片类型组合框");
    for (const char* item : {"BMP位图", "JPG图片", "TIF图片", "矢量图片(EMF)"})
        type_->addItem(ui::ui_qtext(item));
    // A caption with a mnemonic shows its "&" unless it names the box it leads to.
    auto caption = [&](const char* name, const char* text, QWidget* box) {
        QLabel* l = label(name, text);
        l->setBuddy(box);
        return l;
    };
    grid->addWidget(caption("标签5", "保存目录(&S):", folder_), 0, 0);
    grid->addWidget(folder_, 0, 1, 1, 2);
    grid->addWidget(choose, 0, 3);
    grid->addWidget(caption("标签4", "起始名(&N):", name_), 1, 0);
    grid->addWidget(name_, 1, 1);
    grid->addWidget(extension_, 1, 2);
    grid->addWidget(by_barcode_, 2, 1, 1, 2);
    grid->addWidget(caption("标签3", "图片类型(&T):", type_), 3, 0);
    grid->addWidget(type_, 3, 1, 1, 2);
    grid->setRowStretch(4, 1);
    layout->addWidget(tabs);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(ui::ui_qtext(text), this);
        b->setObjectName(QString::fromUtf8(name));
        row->addWidget(b);
        return b;
    };
    auto* ok = button("确认", "确定(&O)");
    auto* cancel = button("取消", "取消(&C)");
    auto* help = button("帮助", "帮助(&H)");
    // Enter in a box confirms, never the folder button that comes first.
    ok->setDefault(true);
    layout->addLayout(row);

    connect(type_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { extension_->setText(QString::fromUtf8(batch_image_extension(i))); });
    // The start name is not used when the barcode names the files, so its box is closed to input
    // meanwhile.
    connect(by_barcode_, &QCheckBox::toggled, this, [this](bool on) { name_->setEnabled(!on); });
    connect(choose, &QPushButton::clicked, this, &BatchExportImagesWindow::choose_batch_export_folder);
    // Connected to the export and not to accept(), so the window stays open after a run and
    // another can be started with other settings.
    connect(ok, &QPushButton::clicked, this, &BatchExportImagesWindow::start_batch_export_images);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &BatchExportImagesWindow::show_batch_export_help);
    // Comes last, when every child with a caption has been made.
    ui::translate_captions(this);
}

void BatchExportImagesWindow::choose_batch_export_folder()
{
    const std::string p =
        browse_for_folder(findChild<QPushButton*>("选择目录"), g_batch_export_folder, text::ui_text("请选择要保存的目录："));
    // An empty path leaves both the remembered folder and the box as they were.
    if (p.empty())
        return;
    g_batch_export_folder = with_final_separator(p);
    folder_->setText(QString::fromStdString(g_batch_export_folder));
}

void BatchExportImagesWindow::show_batch_export_help()
{
    call_slot(print_window_links().show_help, "print_window_links.show_help", "/jqcz1/EMF.htm");
}

void BatchExportImagesWindow::start_batch_export_images()
{
    // The folder is read from the box and not taken from the last choice, so a typed path counts
    // too.
    g_batch_export_folder = folder_->text().trimmed().toStdString();
    g_batch_export_start_name = name_->text().trimmed().toStdString();
    BatchExportRequest request;
    request.folder = g_batch_export_folder;
    request.start_name = g_batch_export_start_name;
    request.name_by_barcode = by_barcode_->isChecked();
    request.type = type_->currentIndex();
    const ui::BusyScope busy;
    const BatchExportResult r = export_barcode_images_for_records(request, canvas_, this);
    // The refusal has already been shown to the user; a second message would only repeat it.
    if (r.refused)
        return;
    const std::string count = text::ui_text("已保存图片文件数：") + std::to_string(r.written);
    if (r.ok) {
        say(text::ui_text("图片保存完成！") + "\n" + count, ui::MessageIcon::Information, this);
    } else {
        // With no failed file the run stopped for a reason already shown, such as a failed fetch,
        // so only the count of files is added.
        const std::string why =
            r.failed_file.empty() ? std::string() : "\n" + write_failure_line(r.failed_file, r.failed_error);
        say(text::ui_text("图片保存失败！") + why + "\n" + count, ui::MessageIcon::Error, this);
    }
}

void open_batch_export_images_window(gdi::ImageCanvas& canvas, QWidget* parent)
{
    // Checked before the window is built, so that nobody fills it in for nothing. The export
    // checks again, as it reads the selection itself.
    if (!printable_barcode(designer::selected_index())) {
        say(text::ui_text("请选择要导出的条码！"), ui::MessageIcon::Warning, parent);
        return;
    }
    BatchExportImagesWindow window(canvas, parent);
    window.exec();
}

} // namespace kv::exporting
