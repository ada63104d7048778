/*
 * Drives the data source wizard from its kind page to its link page and checks what it leaves in
 * the global label, the layer list, the selection and the undo count. The fixture builds a label
 * in g_objects and installs a window runner that works the nested SQLite window as a user would,
 * so a click on the next button returns with the source already configured. Each wizard lives in
 * its own scope or to the end of its test, and reads the selection and the edit flag on opening,
 * so both are set before it is constructed.
 */
#include "datasource/source_wizard.h"

#include "datasource/source_panel.h"
#include "datasource/table_source_window.h"
#include "datasource/window_test_support.h"
#include "designer/designer_canvas.h"
#include "designer/layer_list.h"
#include "platform/ui/qt_test_env.h"
#include "document/label_document.h"

#include <QTabWidget>

namespace kv::data::windows {
namespace {

using testing::WindowTest;

// A label with one graphic of each linkable kind, two linked pictures, a text
// bound to another source and a text locked with a password.
class Wizard : public WindowTest {
public:
    void SetUp() override
    {
        WindowTest::SetUp();
        sqlite_ = make_sqlite("data.sdb");
        add_graphic("文字1", OBJ_TEXT);
        add_graphic("段落1", OBJ_PARAGRAPH);
        add_graphic("条码1", OBJ_BARCODE);
        add_graphic("二维码1", OBJ_2D_BARCODE);
        add_graphic("图片1", OBJ_PICTURE);
        add_graphic("图片2", OBJ_PICTURE);
        const int32_t other = add_graphic("文字2", OBJ_TEXT);
        g_objects[other].shape.text.content_mode = CONTENT_FIELD;
        g_objects[other].shape.text.binding = {"＠数据源1", "a", 0, false, "", ""};
        const int32_t locked = add_graphic("文字3", OBJ_TEXT);
        g_objects[locked].lock_password = "x";
        // Object 2 is 文字1, the first graphic added; the cancel test expects this selection back.
        designer::selected_index() = 2;
        designer::g_canvas.fill_layer_combo();
        // Counts undo steps instead of storing them, so a test can tell one step for the whole
        // wizard from one per changed graphic.
        undo_push_stand_in() = [this] { ++snapshots_; };
        set_window_runner([this](QDialog& w) { kind_window(w); });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they are cleared before it is destroyed.
        set_window_runner({});
        undo_push_stand_in() = nullptr;
        // The edit test sets this global to 1; left set, it would carry over into the next test.
        g_tree_edit_active = 0;
        WindowTest::TearDown();
    }

    // Returns the new object's index in g_objects, which counts from 1, so the size after the push
    // is the index. The label already holds one object, so the first graphic added gets 2.
    int32_t add_graphic(const std::string& name, int kind)
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = kind;
        o.shape.corners = {PointF{0, 0}, PointF{1000, 500}};
        if (kind == OBJ_PICTURE) {
            o.shape.picture.source = PIC_LINKED;
            o.shape.picture.path = "logo.png";
        }
        o.shape.text.text = "fixed";
        g_objects.push_back(o);
        return g_objects.size();
    }

    // The kind window as the user works it: the SQLite fixture, table goods,
    // all three fields; or cancelled.
    void kind_window(QDialog& w)
    {
        // Recorded before the cancel check, so a window that is then rejected is listed too.
        opened_.push_back(w.objectName().toStdString());
        if (!confirm_kind_) {
            w.reject();
            return;
        }
        next_file_ = sqlite_;
        // For SQLite, browsing only fills in the path; the tables are listed by the connect click
        // that follows.
        click(w, "Sqlite选择文件");
        click(w, "连接");
        auto* tables = w.findChild<QListWidget*>("表名列表框");
        const auto goods = tables->findItems("goods", Qt::MatchExactly);
        ASSERT_FALSE(goods.isEmpty());
        // Changing the current row makes the window list that table's fields, so the fields are
        // read and ticked only after this.
        tables->setCurrentItem(goods.front());
        auto* fields = w.findChild<QListWidget*>("字段名列表框");
        for (int i = 0; i < fields->count(); ++i)
            fields->item(i)->setCheckState(Qt::Checked);
        // The cast is unchecked: the runner may only be handed windows derived from SourceWindow.
        // A failed ASSERT leaves this function only, and the test goes on.
        ASSERT_TRUE(static_cast<SourceWindow&>(w).confirm());
    }
    static void choose_sqlite(DataSourceWizardWindow& w) { find<QRadioButton>(w, "Sqlite单选框")->setChecked(true); }
    // Ticks a field for one graphic. The field list shows the ticks of the current graphic, so the
    // graphic is made current first; a name that is not found leaves the current row as it was,
    // and the tick would go to that graphic.
    static void link(DataSourceWizardWindow& w, const std::string& graphic, int field)
    {
        auto* graphics = find<QListWidget>(w, "图形列表框");
        for (int i = 0; i < graphics->count(); ++i)
            if (graphics->item(i)->text().toStdString() == graphic)
                graphics->setCurrentRow(i);
        auto* fields = find<QListWidget>(w, "字段列表框");
        fields->setCurrentRow(field);
        fields->item(field)->setCheckState(Qt::Checked);
    }
    std::vector<std::string> layer_entries() const { return designer::memory_layer_list().entries(); }

    std::string sqlite_;
    bool confirm_kind_ = true;
    int snapshots_ = 0;
    std::vector<std::string> opened_;
};

TEST_F(Wizard, NewSourceLinksTheGraphicsAndFinishesWithOneUndoStep)
{
    const int32_t before = g_objects.size();
    DataSourceWizardWindow w;
    EXPECT_FALSE(w.edit_mode());
    EXPECT_FALSE(find<QPushButton>(w, "上一步")->isEnabled());
    choose_sqlite(w);
    click(w, "下一步");
    EXPECT_EQ(opened_, std::vector<std::string>{"SqliteSourceWindow"});
    ASSERT_EQ(w.page(), 1);
    EXPECT_EQ(find<QTabWidget>(w, "选择夹1")->currentIndex(), 1);
    // The button keeps its object name when its caption becomes Finish, so a click on 下一步 from the
    // link page ends the wizard.
    EXPECT_EQ(find<QPushButton>(w, "下一步")->text().toStdString(), "完成(&F)");
    ASSERT_EQ(g_objects.size(), before + 1);
    // The source is appended after the 9 objects present and selected at once, at index 10.
    EXPECT_EQ(designer::selected_index(), before + 1);

    // Every unlocked graphic is offered; the one bound elsewhere is kept.
    std::vector<std::string> offered;
    auto* graphics = find<QListWidget>(w, "图形列表框");
    for (int i = 0; i < graphics->count(); ++i)
        offered.push_back(graphics->item(i)->text().toStdString());
    EXPECT_EQ(offered, (std::vector<std::string>{"文字1", "段落1", "条码1", "二维码1", "图片1", "图片2", "文字2"}));
    // Marks follow the offered list from 0, so 6 is 文字2. Its binding to the other source must come
    // through Finish unchanged, as the last check here confirms.
    EXPECT_EQ(w.link_marks()[6], LINK_KEEP);

    // Rows count from 0 and are stored as the field position: 0 is qty, 1 is gtin, 2 is name.
    link(w, "文字1", 2);
    link(w, "段落1", 2);
    link(w, "条码1", 1);
    link(w, "二维码1", 1);
    link(w, "图片1", 0);
    // At most one field is ticked for a graphic.
    auto* fields = find<QListWidget>(w, "字段列表框");
    // The current graphic is 图片1, linked last to row 0. Row 1 was ticked for the two barcodes and
    // must not show here.
    EXPECT_EQ(fields->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(fields->item(1)->checkState(), Qt::Unchecked);
    click(w, "下一步");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Five links and a new source make a single undo step.
    EXPECT_EQ(snapshots_, 1);
    EXPECT_EQ(g_wizard_active, 0);

    const LabelObject& source = g_objects.last();
    EXPECT_EQ(source.name, "＠数据源2");
    EXPECT_EQ(source.shape.data_source.kind, SRC_SQLITE);
    EXPECT_EQ(source.shape.corners[0].x, 600.0f);
    EXPECT_EQ(source.shape.corners[0].y, -600.0f);
    const auto bound = [](const FieldBinding& b) { return b.source_name + "/" + b.field_name + "/" + std::to_string(b.field_position); };
    EXPECT_EQ(bound(g_objects[2].shape.text.binding), "＠数据源2/name/2");
    EXPECT_EQ(g_objects[2].shape.text.content_mode, CONTENT_FIELD);
    EXPECT_EQ(bound(g_objects[3].shape.paragraph.binding), "＠数据源2/name/2");
    EXPECT_EQ(bound(g_objects[4].shape.barcode.binding), "＠数据源2/gtin/1");
    EXPECT_EQ(g_objects[4].shape.barcode.content_mode, CONTENT_FIELD);
    EXPECT_EQ(bound(g_objects[5].shape.barcode_2d.binding), "＠数据源2/gtin/1");
    const PictureProps& linked_to_field = g_objects[6].shape.picture;
    EXPECT_EQ(linked_to_field.source, PIC_FIELD);
    EXPECT_EQ(linked_to_field.source_name + "/" + linked_to_field.field_name, "＠数据源2/qty");
    // The picture left alone stays a linked file.
    EXPECT_EQ(g_objects[7].shape.picture.source, PIC_LINKED);
    EXPECT_EQ(g_objects[7].shape.picture.path, "logo.png");
    EXPECT_EQ(bound(g_objects[8].shape.text.binding), "＠数据源1/a/0");
}

TEST_F(Wizard, CancelAtEachPageLeavesTheLabelAsItWas)
{
    const Bytes before = label_bytes();
    const std::vector<std::string> layers = layer_entries();
    const int layer_item = designer::layer_list().current();
    // Called after the wizard's scope has closed, so whatever its destructor puts back is counted
    // as well.
    const auto unchanged = [&](const char* what) {
        EXPECT_EQ(label_bytes(), before) << what;
        EXPECT_EQ(layer_entries(), layers) << what;
        EXPECT_EQ(designer::layer_list().current(), layer_item) << what;
        EXPECT_EQ(designer::selected_index(), 2) << what;
        EXPECT_EQ(snapshots_, 0) << what;
        EXPECT_EQ(g_wizard_active, 0) << what;
    };
    {
        DataSourceWizardWindow w;
        click(w, "取消");
    }
    unchanged("cancel on the kind page");
    {
        // No kind is chosen here: whichever window opens is rejected, and the wizard must stay on
        // page 0 with no source added.
        confirm_kind_ = false;
        DataSourceWizardWindow w;
        click(w, "下一步");
        EXPECT_EQ(w.page(), 0);
        EXPECT_EQ(label_bytes(), before) << "the kind window cancelled";
        click(w, "取消");
        confirm_kind_ = true;
    }
    unchanged("kind window cancelled");
    {
        DataSourceWizardWindow w;
        choose_sqlite(w);
        click(w, "下一步");
        ASSERT_EQ(w.page(), 1);
        link(w, "文字1", 1);
        click(w, "取消");
    }
    unchanged("cancel on the link page");
    {
        DataSourceWizardWindow w;
        choose_sqlite(w);
        click(w, "下一步");
        click(w, "上一步");
        EXPECT_EQ(w.page(), 0);
        EXPECT_TRUE(find<QRadioButton>(w, "Sqlite单选框")->isChecked());
        EXPECT_EQ(label_bytes(), before) << "back";
        // Next again builds the source under the same name.
        click(w, "下一步");
        // Back has taken the first source out of the label, so its name is free again.
        EXPECT_EQ(g_objects.last().name, "＠数据源2");
    }
    unchanged("closed on the link page without Finish");
}

TEST_F(Wizard, EditModeOpensOnTheLinkPageAndCancelRestoresTheSource)
{
    // The tree's source, configured once through the wizard.
    {
        DataSourceWizardWindow w;
        choose_sqlite(w);
        click(w, "下一步");
        link(w, "文字1", 2);
        link(w, "图片1", 0);
        click(w, "下一步");
    }
    const int32_t source = g_objects.size();
    const Bytes before = label_bytes();
    // The run above took its own undo step; from here only the edits count.
    snapshots_ = 0;
    designer::selected_index() = source;
    g_tree_edit_active = 1;
    {
        DataSourceWizardWindow w;
        ASSERT_TRUE(w.edit_mode());
        EXPECT_EQ(w.page(), 1);
        EXPECT_FALSE(find<QPushButton>(w, "上一步")->isEnabled());
        EXPECT_EQ(w.link_marks()[0], 2) << "the text keeps its field";
        link(w, "文字1", 0);
        click(w, "取消");
    }
    EXPECT_EQ(label_bytes(), before);

    // Unlinking the picture in edit mode gives it back its file.
    {
        DataSourceWizardWindow w;
        // Field 0 is already ticked for this picture, so the call serves to make it current before
        // the tick is removed.
        link(w, "图片1", 0);
        find<QListWidget>(w, "字段列表框")->item(0)->setCheckState(Qt::Unchecked);
        click(w, "下一步");
    }
    EXPECT_EQ(g_objects.size(), source) << "edit mode adds nothing";
    // The cancelled edit added no step; the finished one added one.
    EXPECT_EQ(snapshots_, 1);
    EXPECT_EQ(g_objects[6].shape.picture.source, PIC_LINKED);
    // The file path has to survive while the picture is linked to a field, or unlinking could not
    // bring it back.
    EXPECT_EQ(g_objects[6].shape.picture.path, "logo.png");
    EXPECT_TRUE(g_objects[6].shape.picture.source_name.empty());

    // A source without fields opens on the kind page at its kind; what its
    // window stores goes back on Cancel.
    g_objects[source].shape.data_source.field_names = {std::string()};
    // A list holding one empty name counts as having no fields. The bytes are taken after that
    // change, so Cancel must restore the fieldless source and not the three fields the kind window
    // stores.
    const Bytes fieldless = label_bytes();
    {
        DataSourceWizardWindow w;
        EXPECT_EQ(w.page(), 0);
        EXPECT_TRUE(find<QRadioButton>(w, "Sqlite单选框")->isChecked());
        click(w, "下一步");
        EXPECT_EQ(w.page(), 1);
        click(w, "取消");
    }
    EXPECT_EQ(label_bytes(), fieldless);
    EXPECT_EQ(snapshots_, 1);
}

TEST_F(Wizard, ALabelWithoutGraphicsStillPlacesTheSource)
{
    // Erases from the end down to the first object, which stays. The selection then moves to 1,
    // since object 2 is gone.
    while (g_objects.size() > 1)
        g_objects.erase(g_objects.size());
    designer::selected_index() = 1;
    DataSourceWizardWindow w;
    choose_sqlite(w);
    click(w, "下一步");
    auto* graphics = find<QListWidget>(w, "图形列表框");
    EXPECT_FALSE(graphics->isEnabled());
    EXPECT_EQ(graphics->item(0)->text().toStdString(), "★没有与数据源连接的图形！");
    // With no graphic to link, a ticked field must change nothing: the label ends with its first
    // object and the source.
    find<QListWidget>(w, "字段列表框")->item(0)->setCheckState(Qt::Checked);
    click(w, "下一步");
    EXPECT_EQ(g_objects.size(), 2);
    EXPECT_EQ(snapshots_, 1);
    EXPECT_EQ(g_objects[2].shape.corners[0].x, 600.0f);
}

} // namespace
} // namespace kv::data::windows
