#include "barcode/paint/windows/maxicode_window.h"

#include "barcode/paint/text_helpers.h"
#include "platform/text/ui_text.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>
#include <vector>

namespace kv {

namespace {

struct BoxSpec {
    const char* name;
    const char* label;
    std::string MaxiCodeFields::*field;
};

const BoxSpec kBoxes[] = {
    {"邮政编码编辑框", "邮政编码:", &MaxiCodeFields::postal_code},
    {"国家码编辑框", "国家码:", &MaxiCodeFields::country},
    {"服务等级编辑框", "服务等级:", &MaxiCodeFields::service_class},
    {"索引号编辑框", "索引号:", &MaxiCodeFields::tracking},
    {"UPS邮递编号编辑框", "UPS邮递编号:", &MaxiCodeFields::shipper},
    {"取件日期编辑框", "取件日期:", &MaxiCodeFields::pickup_day},
    {"邮递标识号编辑框", "邮递标识号:", &MaxiCodeFields::shipment_id},
    {"包裹号编辑框", "包裹号:", &MaxiCodeFields::package_number},
    {"包裹总数编辑框", "包裹总数:", &MaxiCodeFields::package_count},
    {"包裹重量编辑框", "包裹重量:", &MaxiCodeFields::weight},
    {"地址检验编辑框", "地址检验:", &MaxiCodeFields::address_check},
    {"收货街道地址编辑框", "收货街道地址:", &MaxiCodeFields::street},
    {"收货地城市编辑框", "收货地城市:", &MaxiCodeFields::city},
    {"收货地省份编辑框", "收货地省份:", &MaxiCodeFields::state},
};

QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace

MaxiCodeWindow::MaxiCodeWindow(const std::string& mode, const std::string& postal_code, const std::string& country,
                               const std::string& service_class, const std::string& secondary,
                               std::function<void(const std::string&)> accepted, QWidget* parent)
    : QDialog(parent), accepted_(std::move(accepted)) {
    setObjectName("MaxiCodeWindow");
    setWindowTitle(qs(text::ui_text("MaxiCode属性设置")));
    setModal(true);
    auto* form = new QFormLayout;
    mode_ = new QComboBox(this);
    mode_->setObjectName("MaxiCode_模式");
    mode_->addItem("2 - U.S.A", 2);
    mode_->addItem("3 - International", 3);
    form->addRow(qs(text::ui_text("模    式:")), mode_);
    const MaxiCodeFields f = parse_maxicode_secondary(mode, postal_code, country, service_class, secondary);
    // The carrier message, then the secondary message in two frames of the same title.
    struct Frame {
        const char* name;
        const char* title;
        std::size_t first, end;
    };
    static const Frame kFrames[] = {{"结构化主要信息框", "结构化主要信息(SCM):", 0, 3},
                                    {"附加信息框1", "附加信息:", 3, 6},
                                    {"附加信息框2", "附加信息:", 6, std::size(kBoxes)}};
    std::vector<QGroupBox*> frames;
    for (const Frame& frame : kFrames) {
        auto* group = new QGroupBox(qs(text::ui_text(frame.title)), this);
        group->setObjectName(frame.name);
        auto* rows = new QFormLayout(group);
        for (std::size_t k = frame.first; k < frame.end; ++k) {
            const BoxSpec& spec = kBoxes[k];
            auto* edit = new QLineEdit(group);
            edit->setObjectName(spec.name);
            edit->setText(qs(f.*(spec.field)));
            rows->addRow(qs(text::ui_text(spec.label)), edit);
        }
        frames.push_back(group);
    }
    {
        ui::UpdatingControls quiet;
        mode_->setCurrentIndex(-1);
        for (int i = 0; i < mode_->count(); ++i)
            if (std::to_string(mode_->itemData(i).toInt()) == mode) mode_->setCurrentIndex(i);
    }
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] { on_mode_selected(); });
    auto* ok = new QPushButton(qs(text::ui_text("确定(&O)")), this);
    ok->setObjectName("确认");
    auto* cancel = new QPushButton(qs(text::ui_text("取消(&C)")), this);
    cancel->setObjectName("取消");
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QGroupBox* group : frames)
        layout->addWidget(group);
    layout->addWidget(ok);
    layout->addWidget(cancel);
}

QLineEdit* MaxiCodeWindow::box(const char* name) { return findChild<QLineEdit*>(QString::fromUtf8(name)); }

void MaxiCodeWindow::on_mode_selected() {
    if (ui::g_updating_controls == 1) return;
    const int mode = mode_->currentData().toInt();
    if (mode == 2) box("邮政编码编辑框")->setMaxLength(9);
    else if (mode == 3) box("邮政编码编辑框")->setMaxLength(6);
}

bool MaxiCodeWindow::confirm() {
    MaxiCodeFields f;
    f.mode = mode_->currentIndex() >= 0 ? std::to_string(mode_->currentData().toInt()) : std::string();
    for (const auto& spec : kBoxes) f.*(spec.field) = box(spec.name)->text().toStdString();
    const std::string data = build_maxicode_data(f, error_);
    if (!error_.empty()) {
        // The box of the failed check takes the focus; the checks run in this order.
        static const char* const kChecked[] = {"邮政编码编辑框", "国家码编辑框", "服务等级编辑框", "索引号编辑框",
                                               "UPS邮递编号编辑框", "取件日期编辑框", "包裹号编辑框",
                                               "包裹总数编辑框", "包裹重量编辑框", "地址检验编辑框"};
        const char* focus = kChecked[0];
        if (f.mode != "3" || split_characters(f.postal_code).size() <= 6)
            for (const char* name : kChecked)
                if (box(name)->text().isEmpty()) {
                    focus = name;
                    break;
                }
        box(focus)->setFocus();
        if (testAttribute(Qt::WA_WState_Visible))
            ui::show_message(text::ui_text(error_), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
        return false;
    }
    if (accepted_) accepted_(data);
    accept();
    return true;
}

} // namespace kv
