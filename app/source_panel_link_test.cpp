// The data-source panel inside the running main window: a source added by the
// designer shows in the tree, its page opens the ticked kind's window, and a
// confirmed window updates the tree and the property pages' source combos.
#include "app/document_link.h"
#include "app/globals.h"
#include "app/history_link.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/translation.h"
#include "datasource/source_frame.h"
#include "datasource/source_panel.h"
#include "datasource/source_wizard.h"
#include "app/commands.h"
#include "document/label_document.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/file_commands.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "render/env.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ado/testing/biff_writer.h"
#include "platform/text/traditional.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <fstream>

namespace kv {
namespace {

class SourcePanelLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_app_globals();
        reset_document_globals();
        gdi::set_screen_dpi(96);
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages_.push_back(r.text);
            return int(ui::ANSWER_CANCEL);
        });
        initialise_globals();
        load_startup_settings();
        window_ = open_main_window();
        window_->resize(1200, 800);
        EXPECT_TRUE(ui::testing::deliver_queued_events());
    }
    void TearDown() override
    {
        data::windows::set_window_runner({});
        g_modified = false;
        if (window_)
            window_->close();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        delete window_.data();
        finalise_program();
        ui::set_message_hook({});
        reset_document_globals();
        reset_app_globals();
    }
    template <class T = QWidget>
    T* find(const char* name) const
    {
        return window_->findChild<T*>(QString::fromUtf8(name));
    }

    QPointer<MainWindow> window_;
    std::vector<std::string> messages_;
    QTemporaryDir dir_;
};

TEST_F(SourcePanelLink, ASourceDrawnOnTheLabelIsEditedFromItsPage)
{
    ASSERT_TRUE(g_document_open);
    auto* tree = find<QTreeWidget>("数据源树型框");
    ASSERT_NE(tree, nullptr);
    // The tree sits on the "数据库" tab of "总选择夹" with its three buttons.
    EXPECT_EQ(tree->parentWidget(), find("数据库"));
    for (const char* b : {"新建数据源按钮", "编辑数据源按钮", "删除数据源按钮", "数据源设置按钮2"})
        EXPECT_NE(find<QPushButton>(b), nullptr) << b;

    designer::g_canvas.add_data_source_object(DataSourceProps{});
    ASSERT_EQ(g_objects.size(), 1);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), g_objects[1].name);

    const std::string file = dir_.filePath("data.txt").toStdString();
    std::ofstream(file, std::ios::binary) << "a,1\nb,2\nc,3\n";
    std::string opened;
    data::windows::set_window_runner([&](QDialog& w) {
        opened = w.objectName().toStdString();
        auto* path = w.findChild<QLineEdit*>("文件名编辑框");
        path->setText(QString::fromStdString(file));
        w.findChild<QRadioButton*>("逗号单选框3")->click();
        ASSERT_TRUE(static_cast<data::windows::SourceWindow&>(w).confirm());
    });
    find<QRadioButton>("数据源1_文本单选框")->setChecked(true);
    find<QPushButton>("数据源设置按钮2")->click();
    EXPECT_EQ(opened, "TextSourceWindow");
    EXPECT_EQ(g_objects[1].shape.data_source.kind, SRC_TEXT);
    EXPECT_EQ(g_objects[1].shape.data_source.record_count, 3);
    EXPECT_TRUE(messages_.empty());

    const QTreeWidgetItem* source = tree->topLevelItem(0)->child(0);
    ASSERT_EQ(source->childCount(), 3);
    EXPECT_EQ(source->child(0)->text(0).toStdString(), "类型: 文本文件(*.txt)");
    EXPECT_EQ(source->child(1)->text(0).toStdString(), "记录数: 3");
    EXPECT_EQ(source->child(2)->text(0).toStdString(), "字段数: 2");
    if (auto* combo = find<QComboBox>("高级文字_数据源组合框")) {
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(1).toStdString(), g_objects[1].name);
    }

    // The tree's delete removes the source from the label.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    find<QPushButton>("删除数据源按钮")->click();
    EXPECT_EQ(g_objects.size(), 0);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
}

// The Excel window opened from the source's page, in each UI language: a sheet number
// past the last says how many sheets the workbook has, naming it, and the fields the
// refresh before listed are gone.
TEST_F(SourcePanelLink, TheExcelWindowSaysHowManySheetsTheWorkbookHasInTheUisLanguage)
{
    using namespace ado::testing;
    const std::string book = dir_.filePath("three.xls").toStdString();
    std::vector<BiffSheet> sheets;
    for (const char* name : {"A", "B", "C"})
        sheets.push_back({name, biff_label(0, 0, biff_string("code")) + biff_label(1, 0, biff_string("c1"))});
    ASSERT_TRUE(write_xls(book, biff_workbook("", sheets)));
    designer::g_canvas.add_data_source_object(DataSourceProps{});
    ASSERT_EQ(g_objects.size(), 1);
    const struct {
        int language;
        std::string status;
    } cases[] = {
        {2, "The workbook has only 3 sheet(s), so there is no sheet 4: " + book},
        {1, text::to_traditional("工作簿只有 3 个表格，没有第 4 个表格：") + book},
        {0, "工作簿只有 3 个表格，没有第 4 个表格：" + book},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        if (c.language != 0) {
            ASSERT_TRUE(open_translation(c.language));
        } else {
            close_translation();
            set_ui_language(0);
        }
        std::string status;
        int listed = -1, left = -1;
        data::windows::set_window_runner([&](QDialog& w) {
            w.findChild<QLineEdit*>("文件名编辑框")->setText(QString::fromStdString(book));
            auto* sheet = w.findChild<QLineEdit*>("表单序号编辑框2");
            auto* refresh = w.findChild<QPushButton*>("刷新按钮");
            auto* fields = w.findChild<QListWidget*>("字段名列表框");
            sheet->setText("3");
            refresh->click();
            listed = fields->count();
            sheet->setText("4");
            refresh->click();
            left = fields->count();
            status = w.findChild<QStatusBar*>("excel状态条")->currentMessage().toStdString();
        });
        find<QRadioButton>("数据源2_Excel表格选框")->setChecked(true);
        find<QPushButton>("数据源设置按钮2")->click();
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(status, c.status);
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(SourcePanelLink, TheWizardOpensFromTheToolsMenuAndTheTreeButton)
{
    ASSERT_TRUE(g_document_open);
    const std::string file = dir_.filePath("data.txt").toStdString();
    std::ofstream(file, std::ios::binary) << "a,1\nb,2\nc,3\n";
    std::vector<std::string> opened;
    data::windows::set_window_runner([&](QDialog& w) {
        opened.push_back(w.objectName().toStdString());
        if (auto* wizard = qobject_cast<data::windows::DataSourceWizardWindow*>(&w)) {
            wizard->next();  // the text kind, checked when it opens
            wizard->next();  // Finish, no graphic to link
            return;
        }
        w.findChild<QLineEdit*>("文件名编辑框")->setText(QString::fromStdString(file));
        w.findChild<QRadioButton*>("逗号单选框3")->click();
        ASSERT_TRUE(static_cast<data::windows::SourceWindow&>(w).confirm());
    });
    const size_t undo_before = g_document.snapshots.size();
    ASSERT_TRUE(window_->run_command(CMD_DATA_SOURCE_WIZARD));
    EXPECT_EQ(opened, (std::vector<std::string>{"DataSourceWizardWindow", "TextSourceWindow"}));
    ASSERT_EQ(g_objects.size(), 1);
    EXPECT_EQ(g_objects[1].shape.data_source.kind, SRC_TEXT);
    EXPECT_EQ(g_document.snapshots.size(), undo_before + 1);
    auto* tree = find<QTreeWidget>("数据源树型框");
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);

    opened.clear();
    find<QPushButton>("新建数据源按钮")->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"DataSourceWizardWindow", "TextSourceWindow"}));
    EXPECT_EQ(g_objects.size(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_TRUE(messages_.empty());

    // The tree's edit command opens the wizard on the source's links; Cancel keeps the label.
    const DataSourceProps stored = g_objects[1].shape.data_source;
    const size_t undo_now = g_document.snapshots.size();
    bool edit_mode = false;
    int page = -1;
    data::windows::set_window_runner([&](QDialog& w) {
        if (auto* wizard = qobject_cast<data::windows::DataSourceWizardWindow*>(&w)) {
            edit_mode = wizard->edit_mode();
            page = wizard->page();
            wizard->cancel();
        }
    });
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    find<QPushButton>("编辑数据源按钮")->click();
    EXPECT_TRUE(edit_mode);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(g_objects.size(), 2);
    EXPECT_EQ(g_objects[1].shape.data_source, stored);
    EXPECT_EQ(g_document.snapshots.size(), undo_now);
}

// Opening and closing a label rebuild the tree and the combos from that label's
// sources, never leaving the last label's there.
TEST_F(SourcePanelLink, TheTreeFollowsTheLabelOpenedAndClosed)
{
    auto* tree = find<QTreeWidget>("数据源树型框");
    ASSERT_NE(tree, nullptr);
    designer::g_canvas.add_data_source_object(DataSourceProps{});
    const std::string name = g_objects[1].name;
    const std::string file = dir_.filePath("one_source.kvd").toStdString();
    const Bytes bytes = build_label_file(capture_open_label(), "", "2026-01-01");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    designer::g_canvas.add_data_source_object(DataSourceProps{});
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    auto* combo = find<QComboBox>("高级文字_数据源组合框");

    g_modified = false;
    const auto saved = file_command_hooks().choose_open_path;
    file_command_hooks().choose_open_path = [file] { return std::optional<std::string>(file); };
    open_label_command();
    file_command_hooks().choose_open_path = saved;
    ASSERT_EQ(g_objects.size(), 1);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), name);
    if (combo != nullptr) {
        EXPECT_EQ(combo->count(), 2);
    }

    g_modified = false;
    ASSERT_TRUE(window_->close_label());
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    if (combo != nullptr) {
        EXPECT_EQ(combo->count(), 1);
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SourcePanelLink, ABoundTextShowsItsSourcesCurrentRecordUntilTheSourceIsDeleted)
{
    designer::g_canvas.add_data_source_object(DataSourceProps{});
    ASSERT_EQ(g_objects.size(), 1);
    const std::string source = g_objects[1].name;
    const std::string file = dir_.filePath("data.txt").toStdString();
    auto confirm_text_source = [&](const std::string& lines) {
        std::ofstream(file, std::ios::binary) << lines;
        data::windows::set_window_runner([&](QDialog& w) {
            w.findChild<QLineEdit*>("文件名编辑框")->setText(QString::fromStdString(file));
            w.findChild<QRadioButton*>("逗号单选框3")->click();
            ASSERT_TRUE(static_cast<data::windows::SourceWindow&>(w).confirm());
        });
        find<QTreeWidget>("数据源树型框")->setCurrentItem(find<QTreeWidget>("数据源树型框")->topLevelItem(0)->child(0));
        find<QRadioButton>("数据源1_文本单选框")->setChecked(true);
        find<QPushButton>("数据源设置按钮2")->click();
    };
    confirm_text_source("WX-17,1\nWX-18,2\n");
    ASSERT_EQ(g_objects[1].shape.data_source.record_count, 2);

    auto text_object = [](const std::string& text) {
        LabelObject t;
        t.name = "bound";
        t.shape.kind = OBJ_TEXT;
        t.shape.corners = {PointF{500, 500}, PointF{3500, 1200}};
        TextProps& p = t.shape.text;
        p.text = text;
        p.font.face = "Arial";
        p.char_height = -500;
        p.text_colour = 0;
        p.back_colour = static_cast<int32_t>(COLOUR_NONE);
        return t;
    };
    // What the designer shows for one object, drawn alone on the label.
    auto shown = [&](const LabelObject& o) {
        g_objects[2] = o;
        render::g_view.selected_index = 0;
        render::g_view.selection.clear();
        draw_all_objects();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        return g_main_canvas->image().copy();
    };
    g_objects.push_back(text_object("own text"));
    // A field-bound text; the same bound to no source shows `own` as its own content,
    // with the same mark of a variable object.
    auto bound_text = [&](const std::string& own, const std::string& to) {
        LabelObject b = text_object(own);
        b.shape.text.content_mode = CONTENT_FIELD;
        b.shape.text.binding.source_name = to;
        b.shape.text.binding.field_name = "字段1";
        b.shape.text.binding.field_position = 1;
        return b;
    };
    const LabelObject bound = bound_text("own text", source);

    g_field_display_mode = 2;  // as the settings window stores it
    const QImage value = shown(bound);
    EXPECT_EQ(value, shown(bound_text("WX-17", "no such source")));
    EXPECT_NE(value, shown(bound_text("own text", "no such source")));
    g_field_display_mode = 1;  // as the settings window stores it
    EXPECT_EQ(shown(bound), shown(bound_text("字段1", "no such source")));
    g_field_display_mode = 0;  // as the settings window stores it
    EXPECT_EQ(shown(bound), shown(bound_text("own text", "no such source")));
    g_field_display_mode = 2;  // as the settings window stores it

    // The source read again: the designer shows the new first record.
    g_objects[2] = bound;
    confirm_text_source("QZ-90,7\n");
    EXPECT_EQ(g_objects[2].shape.text.content_mode, CONTENT_FIELD);
    EXPECT_EQ(shown(g_objects[2]), shown(bound_text("QZ-90", "no such source")));

    // Deleting the source breaks the binding: the text shows its own content.
    g_objects[2] = bound;
    auto* tree = find<QTreeWidget>("数据源树型框");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    find<QPushButton>("删除数据源按钮")->click();
    ASSERT_EQ(g_objects.size(), 1);
    const TextProps& t = g_objects[1].shape.text;
    EXPECT_EQ(t.content_mode, CONTENT_FIXED);
    EXPECT_EQ(t.binding.source_name, "");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SourcePanelLink, OpeningALabelRepairsItsBindingsToTheSourcesItHolds)
{
    // A label whose source lists qty and name (positions 1 and 3) while its texts
    // are bound to name at an old position and to a field the source dropped.
    reset_document_globals();
    g_page_setup.width = 60;
    g_page_setup.height = 40;
    LabelObject source;
    source.name = "＠数据源1";
    source.shape.kind = OBJ_DATA_SOURCE;
    source.shape.corners = {PointF{0, 0}, PointF{10, 10}};
    source.shape.data_source.kind = SRC_SQLITE;
    source.shape.data_source.sqlite.path = dir_.filePath("none.db").toStdString();
    source.shape.data_source.sqlite.table = "goods";
    source.shape.data_source.sqlite.field_indexes = {1, 3};
    source.shape.data_source.field_names = {"qty", "name"};
    g_objects.push_back(source);
    auto bound = [](const std::string& field, int32_t position) {
        LabelObject t;
        t.name = field;
        t.shape.kind = OBJ_TEXT;
        t.shape.corners = {PointF{500, 500}, PointF{2500, 1000}};
        t.shape.text.text = "own";
        t.shape.text.content_mode = CONTENT_FIELD;
        t.shape.text.binding.source_name = "＠数据源1";
        t.shape.text.binding.field_name = field;
        t.shape.text.binding.field_position = position;
        return t;
    };
    g_objects.push_back(bound("name", 2));
    g_objects.push_back(bound("gtin", 2));
    const std::string file = dir_.filePath("bound.kvd").toStdString();
    LabelDocument doc;
    ASSERT_TRUE(doc.save_label_file(file));

    g_modified = false;
    open_dropped_label(file);
    ASSERT_EQ(g_label_path, file);
    ASSERT_EQ(g_objects.size(), 3);
    EXPECT_EQ(g_objects[2].shape.text.content_mode, CONTENT_FIELD);
    EXPECT_EQ(g_objects[2].shape.text.binding.field_position, 3);
    EXPECT_EQ(g_objects[3].shape.text.content_mode, CONTENT_FIXED);
    EXPECT_EQ(g_objects[3].shape.text.binding.source_name, "");
    EXPECT_EQ(g_objects[3].shape.text.binding.field_name, "");
}

TEST_F(SourcePanelLink, CuttingASourceBreaksTheBindingsToIt)
{
    designer::g_canvas.add_data_source_object(DataSourceProps{});
    ASSERT_EQ(g_objects.size(), 1);
    g_objects[1].shape.data_source.kind = SRC_TEXT;
    g_objects[1].shape.data_source.field_names = {"字段1"};
    LabelObject t;
    t.name = "bound";
    t.shape.kind = OBJ_TEXT;
    t.shape.corners = {PointF{500, 500}, PointF{2500, 1000}};
    t.shape.text.text = "own";
    t.shape.text.content_mode = CONTENT_FIELD;
    t.shape.text.binding.source_name = g_objects[1].name;
    t.shape.text.binding.field_name = "字段1";
    t.shape.text.binding.field_position = 1;
    g_objects.push_back(t);
    designer::clear_selection();
    designer::selected_index() = 1;
    ASSERT_TRUE(cut_command(*window_));
    ASSERT_EQ(g_objects.size(), 1);
    EXPECT_EQ(g_objects[1].shape.text.content_mode, CONTENT_FIXED);
    EXPECT_EQ(g_objects[1].shape.text.binding.source_name, "");
    EXPECT_EQ(g_objects[1].shape.text.text, "own");
}

} // namespace
} // namespace kv
