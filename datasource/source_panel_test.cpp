/*
 * Builds a small root window with the source and field combos and two pages, attaches the
 * data-source panel to it, and checks what the tree, the combos and the buttons make of the
 * label's sources. A test changes g_objects, rebuilds the tree directly or through
 * designer::services(), presses a control, and reads the outcome from the tree text, the label or
 * the collected messages. Windows opened on the way go to the runner the test has set, so no modal
 * loop waits for a user. The label, the selection and the hooks are global, so the order inside
 * SetUp and TearDown matters.
 */
#include "datasource/source_panel.h"

#include "datasource/text_source_window.h"
#include "datasource/window_test_support.h"
#include "document/label_document.h"
#include "document/password.h"
#include "platform/ui/qt_test_env.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace kv::data::windows {
namespace {

// The tests start with one source already in the label, at index 1, so the first source a test
// adds becomes object 2.
class SourcePanel : public testing::WindowTest {
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so everything this class adds lives
        // within the base's set-up.
        WindowTest::SetUp();
        root_ = std::make_unique<QWidget>();
        // Child of root_, like the pages and combos below: the raw pointers stay valid until
        // root_.reset().
        database_ = new QWidget(root_.get());
        database_->setObjectName("数据库");
        new QVBoxLayout(database_);
        pages_ = new QTabWidget(root_.get());
        // The first tab added becomes the current one, so the data-source page starts out in the
        // background.
        pages_->addTab(new QWidget, "页面");
        source_page_ = new QWidget;
        source_page_->setObjectName("选择夹2_数据源");
        pages_->addTab(source_page_, "数据源");
        // Five source combos, each followed by its own field combo; they are found under root_ by
        // object name.
        for (const char* name : {"条码数据源组合框", "条码字段组合框", "二维_条码数据源组合框", "二维_条码字段组合框",
                                 "段落_数据源组合框", "段落_字段组合框", "图片_数据源组合框", "图片_字段组合框",
                                 "高级文字_数据源组合框", "高级文字_字段组合框"}) {
            auto* c = new QComboBox(root_.get());
            c->setObjectName(QString::fromUtf8(name));
        }
        attach_source_panel(root_.get(), database_, source_page_);
        // The designer's refreshes reach the panel as the program links them.
        designer::services().rebuild_source_tree = [] { rebuild_source_tree(); };
        // Passing true leaves out the redraw of the label; the combos and the tree are still
        // refreshed.
        designer::services().refresh_source_combos = [] { refresh_source_combos(true); };
        // The member is read at the moment of asking, so a test can change the answer between two
        // clicks.
        designer::services().ask_password = [this](const std::string&) { return typed_password_; };
        designer::services().show_error_message = [this](const std::string& t) {
            messages_.push_back({ui::MessageIcon::Error, t});
        };
        undo_push_stand_in() = [this] { ++undo_steps_; };
    }
    void TearDown() override
    {
        // The counter hook captures this and the runners capture locals of a test body that has
        // ended by now, so both are emptied before the widgets go.
        undo_push_stand_in() = nullptr;
        set_window_runner({});
        // Detached while the controls still exist; root_.reset() below destroys them.
        detach_source_panel();
        // Replaced by functions that do nothing, not by empty ones: calling an empty std::function
        // throws.
        designer::services().rebuild_source_tree = [] {};
        designer::services().refresh_source_combos = [] {};
        root_.reset();
        WindowTest::TearDown();
    }
    QTreeWidget* tree() { return root_->findChild<QTreeWidget*>("数据源树型框"); }
    // The tree item whose text starts with `text`, in walking order.
    QTreeWidgetItem* item(const std::string& text)
    {
        // Depth-first and parent before children; the first match is kept. With several sources,
        // "类型: " therefore gives the line under the first one. The result is null when no line
        // starts with the text.
        QTreeWidgetItem* found = nullptr;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
            if (found == nullptr && it->text(0).toStdString().rfind(text, 0) == 0)
                found = it;
            for (int c = 0; c < it->childCount(); ++c)
                walk(it->child(c));
        };
        for (int t = 0; t < tree()->topLevelItemCount(); ++t)
            walk(tree()->topLevelItem(t));
        return found;
    }

    std::unique_ptr<QWidget> root_;
    QWidget* database_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* source_page_ = nullptr;
    // No value stands for a password prompt that was cancelled.
    std::optional<std::string> typed_password_;
    int undo_steps_ = 0;
};

// Fills in the counts without any file behind them; the tree shows these stored numbers, so no
// file has to exist for it.
DataSourceProps text_source(int records, std::vector<std::string> fields)
{
    DataSourceProps d;
    d.kind = SRC_TEXT;
    d.record_count = records;
    d.field_names = std::move(fields);
    return d;
}

// The label holds source, source, text object, source: the text object gets no line. A source with
// no kind set still gets its three lines, with zero records and fields.
TEST_F(SourcePanel, TheTreeShowsEachSourceWithKindRecordsAndFields)
{
    g_objects[1].shape.data_source = text_source(25, {"字段 1", "字段 2"});
    g_objects[1].shape.alias = "＠数据源1";  // the alias equal to the name is not repeated
    DataSourceProps sqlite;
    sqlite.kind = SRC_SQLITE;
    sqlite.record_count = 7;
    sqlite.field_names = {"a", "b", "c"};
    const int32_t second = add_source("＠数据源2", sqlite);
    g_objects[second].shape.alias = "层2";
    LabelObject text;
    text.name = "文字1";
    text.shape.kind = OBJ_TEXT;
    g_objects.push_back(text);
    add_source("＠数据源3");
    rebuild_source_tree();
    EXPECT_EQ(source_tree_text(), "全部数据源\n"
                                  "  ＠数据源1\n    类型: 文本文件(*.txt)\n    记录数: 25\n    字段数: 2\n"
                                  "  ＠数据源2(层2)\n    类型: Sqlite 数据库\n    记录数: 7\n    字段数: 3\n"
                                  "  ＠数据源3\n    类型: 无数据库连接！\n    记录数: 0\n    字段数: 0\n");
    // The current item after the rebuild is the first source, not the root line above it.
    EXPECT_EQ(tree()->currentItem(), item("＠数据源1"));
}

TEST_F(SourcePanel, TheSourcePageExplainsTheConnectionAndTheTreeMarksFollowItsLegend)
{
    auto* explain = source_page_->findChild<QLabel*>("连接说明文字");
    ASSERT_NE(explain, nullptr);
    EXPECT_NE(explain->text().toStdString().find("↑连接设置↓"), std::string::npos);
    auto* connected = source_page_->findChild<QLabel*>("已连接图片");
    auto* unconnected = source_page_->findChild<QLabel*>("未连接图片");
    ASSERT_NE(connected, nullptr);
    ASSERT_NE(unconnected, nullptr);
    EXPECT_EQ(source_page_->findChild<QLabel*>("已连接标签")->text(), "已连接");
    EXPECT_EQ(source_page_->findChild<QLabel*>("未连接标签")->text(), "未连接");
    const QImage on = connected->pixmap().toImage();
    const QImage off = unconnected->pixmap().toImage();
    ASSERT_FALSE(on.isNull());
    // Without this difference the two comparisons at the end would prove nothing.
    EXPECT_NE(on, off);

    g_objects[1].shape.data_source = text_source(25, {"字段 1"});
    add_source("＠数据源2");
    rebuild_source_tree();
    // The icon is rendered at the size of the legend's picture so that the two images can be
    // compared pixel by pixel.
    const auto mark = [this, &on](const char* name) { return item(name)->icon(0).pixmap(on.size()).toImage(); };
    EXPECT_EQ(mark("＠数据源1"), on);
    EXPECT_EQ(mark("＠数据源2"), off);
}

TEST_F(SourcePanel, RefreshListsEverySourceAndSelectsNoSource)
{
    add_source("＠数据源2");
    auto* combo = root_->findChild<QComboBox*>("条码数据源组合框");
    auto* fields = root_->findChild<QComboBox*>("条码字段组合框");
    // Stale entries, which the refresh has to throw out of both the source combo and its field
    // combo.
    combo->addItem("old");
    combo->setCurrentIndex(0);
    fields->addItem("字段 1");
    designer::services().refresh_source_combos();
    for (const char* name : {"条码数据源组合框", "二维_条码数据源组合框", "段落_数据源组合框", "图片_数据源组合框",
                             "高级文字_数据源组合框"}) {
        auto* c = root_->findChild<QComboBox*>(QString::fromUtf8(name));
        // Three entries: "＠不连接" and the two sources. The data of an entry is the object's index in
        // the label, 2 for the added source.
        ASSERT_EQ(c->count(), 3) << name;
        EXPECT_EQ(c->itemText(0), "＠不连接") << name;
        EXPECT_EQ(c->itemText(2), "＠数据源2") << name;
        EXPECT_EQ(c->itemData(2).toInt(), 2) << name;
        EXPECT_EQ(c->currentIndex(), 0) << name;
    }
    EXPECT_EQ(fields->count(), 0);
    EXPECT_NE(source_tree_text().find("＠数据源2"), std::string::npos);
}

// The stored counts start at 0 records and 1 field while the file has 3 lines of 2 fields, so the
// new tree lines can come only from the confirmed window. A line under a source stands for that
// source when the edit button is pressed.
TEST_F(SourcePanel, EditingALineOpensTheKindsWindowAndRewritesTheCounts)
{
    write_file("data.txt", "1,a\r\n2,b\r\n3,c\r\n");
    g_objects[1].shape.data_source = text_source(0, {"字段 1"});
    g_objects[1].shape.data_source.text.path = "data.txt";
    g_objects[1].shape.data_source.text.separator_kind = SEP_COMMA;
    g_objects[1].shape.data_source.text.separator = ",";
    rebuild_source_tree();
    std::string opened;
    set_window_runner([&](QDialog& w) {
        opened = w.objectName().toStdString();
        // The tree stays as it is while the window is open.
        rebuild_source_tree();
        // A failing ASSERT leaves just this lambda; the checks after the click still run.
        ASSERT_TRUE(static_cast<SourceWindow&>(w).confirm());
    });
    tree()->setCurrentItem(item("记录数: "));
    root_->findChild<QPushButton*>("编辑数据源按钮")->click();
    EXPECT_EQ(opened, "TextSourceWindow");
    EXPECT_EQ(item("记录数: ")->text(0).toStdString(), "记录数: 3");
    EXPECT_EQ(item("字段数: ")->text(0).toStdString(), "字段数: 2");
    // Left at 1, the flag would keep later rebuilds from changing the tree.
    EXPECT_EQ(g_tree_edit_active, 0);
    EXPECT_EQ(undo_steps_, 1);
}

// A wrong password gives an error and no window, a cancelled prompt gives neither, and the right
// one opens the window once.
TEST_F(SourcePanel, APasswordLockedSourceOpensOnlyForItsPassword)
{
    g_objects[1].shape.data_source = text_source(1, {"字段 1"});
    g_objects[1].is_locked = true;
    g_objects[1].lock_password = *make_password_hash("secret");
    rebuild_source_tree();
    int opened = 0;
    set_window_runner([&](QDialog&) { ++opened; });
    struct Case {
        std::optional<std::string> typed;
        int opened;
        bool error;
    };
    const Case cases[] = {{"wrong", 0, true}, {std::nullopt, 0, false}, {"secret", 1, false}};
    for (const Case& c : cases) {
        opened = 0;
        messages_.clear();
        typed_password_ = c.typed;
        tree()->setCurrentItem(item("类型: "));
        root_->findChild<QPushButton*>("编辑数据源按钮")->click();
        EXPECT_EQ(opened, c.opened) << c.typed.value_or("(cancelled)");
        EXPECT_EQ(!messages_.empty(), c.error) << c.typed.value_or("(cancelled)");
    }
    // A double click on a locked source opens nothing and asks nothing.
    opened = 0;
    // The right password is ready, so if the double click did ask, the window would open and the
    // count would show it.
    typed_password_ = "secret";
    designer::selected_index() = 1;
    on_source_tree_activated();
    EXPECT_EQ(opened, 0);
}

// After the erase, "＠数据源2" has moved from index 2 to 1 and "＠数据源3" from 3 to 2. Deleting by the
// index from the time of the click would remove the wrong one.
TEST_F(SourcePanel, DeleteRemovesOnlyTheChosenSourceFoundByName)
{
    add_source("＠数据源2");
    add_source("＠数据源3");
    rebuild_source_tree();
    tree()->setCurrentItem(item("＠数据源2"));
    // The indexes move under the tree (another source removed elsewhere); the
    // name still finds the one the user chose.
    g_objects.erase(1);
    root_->findChild<QPushButton*>("删除数据源按钮")->click();
    ASSERT_EQ(g_objects.size(), 1);
    EXPECT_EQ(g_objects[1].name, "＠数据源3");
    EXPECT_EQ(source_tree_text().find("＠数据源2"), std::string::npos);
}

TEST_F(SourcePanel, TheSettingsButtonOpensTheTickedKindOverASelectedSource)
{
    std::string opened;
    // The runner notes the window's name and returns without running it, so nothing is confirmed
    // or stored.
    set_window_runner([&](QDialog& w) { opened = w.objectName().toStdString(); });
    source_page_->findChild<QRadioButton*>("数据源9_Sqlite单选框")->setChecked(true);
    source_page_->findChild<QPushButton*>("数据源设置按钮2")->click();
    EXPECT_EQ(opened, "SqliteSourceWindow");
    // Over an object that is no source nothing opens.
    opened.clear();
    LabelObject text;
    text.shape.kind = OBJ_TEXT;
    g_objects.push_back(text);
    // Index 2 is the text object just added behind the source.
    designer::selected_index() = 2;
    source_page_->findChild<QPushButton*>("数据源设置按钮2")->click();
    EXPECT_TRUE(opened.empty());
}

TEST_F(SourcePanel, ALabelWithoutSourcesShowsOnlyTheRoot)
{
    g_objects.clear();
    designer::selected_index() = 0;
    int opened = 0;
    set_window_runner([&](QDialog&) { ++opened; });
    designer::services().refresh_source_combos();
    EXPECT_EQ(source_tree_text(), "全部数据源\n");
    // With no sources, "＠不连接" is the one entry left.
    EXPECT_EQ(root_->findChild<QComboBox*>("段落_数据源组合框")->count(), 1);
    // The root line belongs to no source, so neither button has anything to act on.
    tree()->setCurrentItem(tree()->topLevelItem(0));
    root_->findChild<QPushButton*>("编辑数据源按钮")->click();
    root_->findChild<QPushButton*>("删除数据源按钮")->click();
    EXPECT_EQ(opened, 0);
}

} // namespace
} // namespace kv::data::windows
