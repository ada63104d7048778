/*
 * Drives the new-label, label-property and tip windows and the template page as a user would:
 * finds their controls by object name, types or clicks, then compares the global label state, the
 * stored settings and the files on disk. SetupWindows gives each test a temporary program folder
 * and a map in place of the settings, answers messages through a hook and counts undo steps.
 * NewLabelWindow reads its defaults while it is built, so a test fills settings_ before it creates
 * the window. ShippedTemplates has no fixture and works on a real program folder instead.
 */
#include "document/file_commands.h"
#include "platform/text/shell_services.h"
#include "platform/text/testing/traditional_ui.h"
#include "document/globals.h"
#include "document/label_limits.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "document/testing/sample_label.h"
#include "platform/gdi/canvas.h"
#include "platform/text/numbers.h"
#include "platform/text/traditional.h"
#include "platform/text/ui_text.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/testing/tab_stops.h"
#include "platform/ui/testing/text_routes.h"
#include "print/engine/print_engine.h"
#include "render/env.h"
#include "setup/label_properties_window.h"
#include "setup/new_label_window.h"
#include "setup/setup_links.h"
#include "designer/designer_state.h"
#include "setup/template_folder.h"
#include "setup/template_page.h"
#include "setup/template_preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

namespace kv {
namespace {

// Every test has its own program folder with its own settings, and answers every
// message and input through hooks.
class SetupWindows : public ::testing::Test {
protected:
    // Clears the globals, hooks and links that an earlier test may have left before it fills in
    // its own. Links that are not filled here, such as show_new_label and show_help, stay unset
    // and do nothing in a test.
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        // A fixed screen resolution keeps the pixel sizes that the preview tests compare from
        // depending on the machine.
        gdi::set_screen_dpi(96);
        reset_document_globals();
        reset_file_command_hooks();
        settings_.clear();
        SetupLinks& l = setup_links();
        l = SetupLinks();
        shell_services().program_folder = [this]() { return folder_.path().toStdString(); };
        // A key that was never stored gives the fallback of the window that asks, so an empty map
        // stands for a first start. Section and key are joined by a slash: "Newsice" and "width"
        // are looked up as "Newsice/width".
        l.read_setting = [this](const std::string& s, const std::string& k, const std::string& f) {
            auto it = settings_.find(s + "/" + k);
            return it == settings_.end() ? f : it->second;
        };
        l.write_setting = [this](const std::string& s, const std::string& k, const std::string& v) {
            settings_[s + "/" + k] = v;
        };
        // Takes the place of a real undo step: it counts the step and marks the label changed, so
        // tests can check that a command made exactly one step and that g_modified follows from
        // it.
        undo_push_stand_in() = [this]() {
            ++undo_steps_;
            g_modified = true;
        };
        // Loading a label and resetting the history both clear the changed mark here. Tests that
        // expect g_modified to be false after a new label was made depend on it.
        file_command_hooks().after_load = []() { g_modified = false; };
        file_command_hooks().reset_history = []() { g_modified = false; };
        messages_.clear();
        // Answers in place of a user. The hook reads answer_ when the message comes up, so a test
        // that changes answer_ halfway changes only the answers after that point.
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages_.push_back(r.text);
            return answer_;
        });
        QDir(folder_.path()).mkpath("Template/_画条码图形");
    }
    // The lambdas set in SetUp hold this, so they have to be dropped before the fixture is
    // destroyed. One left behind would be called by the next test on an object that is gone.
    void TearDown() override
    {
        undo_push_stand_in() = nullptr;
        ui::set_message_hook({});
        setup_links() = SetupLinks();
        reset_shell_services();
        reset_file_command_hooks();
        reset_document_globals();
    }

    // A template written by the label writer into the program folder.
    std::string write_template(const std::string& relative, LabelContent content, const std::string& password = "")
    {
        const std::string path = folder_.path().toStdString() + "/Template/" + relative;
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
        // Saving works on the open label, so the template has to take its place for a moment.
        // Whether a label counts as open is decided by g_objects: with objects in it the label is
        // captured and put back afterwards; with none the globals are reset at the end, which also
        // drops anything the test had set in them before this call.
        LabelContent saved = g_objects.empty() ? LabelContent{} : capture_open_label();
        const bool had = !g_objects.empty();
        install_open_label(content);
        // Set after the install, because the install brings the content's own header with it and
        // would overwrite a password set earlier.
        g_label_header.password = password;
        EXPECT_TRUE(g_document.save_label_file(path));
        if (had)
            install_open_label(saved);
        else
            reset_document_globals();
        return path;
    }
    // The sample label with a page of w x h millimetres on an A4 sheet of 210 x 297. The other
    // parts of the sample stay as they are, so a template made from it still has objects to draw.
    static LabelContent small_template(float w, float h)
    {
        LabelContent c = testing::sample_label();
        c.page_setup.width = w;
        c.page_setup.height = h;
        c.print_settings.paper_width = 210;
        c.print_settings.paper_height = 297;
        c.print_settings.label_quantity = 0;
        return c;
    }
    template <class T>
    static T* child(QWidget& w, const char* name)
    {
        // Searches w at any depth by UTF-8 object name, and the type has to match as well: 作品说明编辑框
        // is a QLineEdit in the new-label window but a QPlainTextEdit in the label-property
        // window. A control that is not found is reported by its name.
        T* c = w.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // The folder and its contents are removed when the fixture is destroyed, so files written by
    // one test never reach another.
    QTemporaryDir folder_;
    std::map<std::string, std::string> settings_;
    std::vector<std::string> messages_;
    // The answer given to each message until a test changes it; the delete commands need ANSWER_OK
    // to go ahead.
    int answer_ = ui::ANSWER_OK;
    int undo_steps_ = 0;
};

// Builds the window from stored defaults while no label is open, then turns the paper. As there
// was no label before, Cancel has no saved print settings or page setup to put back.
TEST_F(SetupWindows, DefaultsComeFromTheSettingsAndCancelWithoutALabelRestoresNothing)
{
    settings_["Newsice/width"] = "40.00";
    settings_["Newsice/high"] = "25.00";
    settings_["Newsice/paper0"] = "1";   // label printer
    settings_["Newsice/paper4"] = "1";   // landscape, overridden by the label printer
    settings_["Newsice/lieshu"] = "3";
    settings_["Newsice/shape"] = "2";
    settings_["Newsice/shapejd"] = "1 5";
    NewLabelWindow w;
    EXPECT_TRUE(child<QRadioButton>(w, "标签打印机单选框")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(w, "纵向单选框")->isChecked());
    // With a label printer the order of the labels and the automatic counts are not for the user
    // to choose: the controls are disabled, and the automatic box stays ticked.
    EXPECT_FALSE(child<QRadioButton>(w, "水平排列单选框")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(w, "自动计算选择框")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(w, "自动计算选择框")->isChecked());
    // The label printer implies the paper: three labels and two gaps.
    EXPECT_EQ(child<QLineEdit>(w, "纸张宽度编辑框")->text(), "124.00");
    EXPECT_EQ(child<QLineEdit>(w, "纸张高度编辑框")->text(), "25.00");
    EXPECT_FALSE(child<QLineEdit>(w, "纸张宽度编辑框")->isEnabled());
    EXPECT_EQ(child<QComboBox>(w, "纸张组合框")->currentIndex(), 9);
    EXPECT_EQ(g_page_setup.shape, 2);
    EXPECT_EQ(g_page_setup.corner, 15);  // spaces removed
    EXPECT_FLOAT_EQ(g_page_setup.width, 40);

    // In landscape the label's height runs across the paper, so the width becomes 3 x 25 + 2 x 2 =
    // 79 mm and the paper is 40 mm high. In portrait the same three labels and two gaps gave 3 x
    // 40 + 2 x 2 = 124 mm by 25 mm.
    child<QRadioButton>(w, "横向单选框")->click();
    EXPECT_EQ(child<QLineEdit>(w, "纸张宽度编辑框")->text(), "79.00");
    EXPECT_EQ(child<QLineEdit>(w, "纸张高度编辑框")->text(), "40.00");

    w.cancel_new_label();
    EXPECT_FALSE(g_document_open);
    EXPECT_FLOAT_EQ(g_page_setup.width, 40);  // what the window left
}

// The layout controls the print settings window shares stand on their pages in the order
// Tab visits them, the printer kind on the driver page and the mirror box on the paper page.
TEST_F(SetupWindows, LayoutControlsKeepTheirPagesAndTabOrder)
{
    NewLabelWindow w;
    // Each entry is the inner page and the control on it, joined by a slash, in the order Tab
    // reaches them. A control moved to another page and a changed order on the same page both make
    // the lists differ.
    const std::vector<std::string> expected = {
        "打印驱动/标签打印机单选框", "打印驱动/普通打印机单选框", "打印驱动/标准驱动单选框",
        "打印驱动/像素驱动单选框", "打印驱动/打印机分辨率组合框", "纸张/纸张组合框", "纸张/纸张宽度编辑框",
        "纸张/纸张高度编辑框", "纸张/纵向单选框", "纸张/横向单选框", "纸张/顶边位置编辑框", "纸张/左边位置编辑框",
        "纸张/打印镜像选择框", "标签/标签宽度框", "标签/标签高度框", "标签/标签矩形单选框", "标签/标签圆角角度",
        "标签/水平间距编辑框", "标签/垂直间距编辑框", "标签/打印列数", "标签/打印行数", "标签/自动计算选择框",
        "标签/水平排列单选框", "标签/垂直排列单选框", "信息/作品说明编辑框"};
    EXPECT_EQ(ui::testing::tab_stops(&w, child<QTabWidget>(w, "高级选择夹2"), expected), expected);
}

// The boxes write the open label's print settings and page setup live, so copies of both are taken
// before the window is built. After Cancel the globals must equal these copies, and the label must
// still have its own path.
TEST_F(SetupWindows, SheetPrinterLayoutAndCancelGivesTheLabelBack)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    g_label_path = "/labels/mine.kvd";
    const PrintSettings print_before = g_print_settings;
    const PageSetup page_before = g_page_setup;
    {
        NewLabelWindow w;
        child<QRadioButton>(w, "普通打印机单选框")->click();
        EXPECT_EQ(child<QLineEdit>(w, "顶边位置编辑框")->text(), "4.00");
        EXPECT_EQ(child<QLineEdit>(w, "左边位置编辑框")->text(), "5.00");
        EXPECT_EQ(child<QComboBox>(w, "纸张组合框")->currentIndex(), 4);
        child<QLineEdit>(w, "标签宽度框")->setText("90.00");
        child<QLineEdit>(w, "标签高度框")->setText("55.00");
        child<QLineEdit>(w, "水平间距编辑框")->setText("2.00");
        child<QLineEdit>(w, "垂直间距编辑框")->setText("2.00");
        // On A4 with 5 mm at the left and 4 mm at the top, two labels need 5 + 2 x 90 + 2 = 187 mm
        // of 210, and a third would need 279. Downwards, five need 4 + 5 x 55 + 4 x 2 = 287 mm of
        // 297, and a sixth would need 344.
        EXPECT_EQ(child<QLineEdit>(w, "打印列数")->text(), "2");
        EXPECT_EQ(child<QLineEdit>(w, "打印行数")->text(), "5");
        EXPECT_TRUE(child<QLabel>(w, "警告标签")->isHidden());
        EXPECT_FALSE(child<QLabel>(w, "画板3")->pixmap().isNull());

        // A label wider than the paper warns and leaves the counts.
        child<QLineEdit>(w, "标签宽度框")->setText("300.00");
        // Not even one label of 300 mm fits across 210 mm of paper, so there is no count to show.
        // The warning appears, and the rows keep the 5 computed for the last size that fitted.
        EXPECT_FALSE(child<QLabel>(w, "警告标签")->isHidden());
        EXPECT_EQ(child<QLabel>(w, "警告标签")->text(), "纸张尺寸小于标签尺寸！");
        EXPECT_EQ(child<QLineEdit>(w, "打印行数")->text(), "5");

        // Spinner down at 0.50 gives -0.50; mirror changes the margin caption.
        child<QLineEdit>(w, "水平间距编辑框")->setText("0.50");
        w.step_box(child<QLineEdit>(w, "水平间距编辑框"), -1);
        EXPECT_EQ(child<QLineEdit>(w, "水平间距编辑框")->text(), "-0.50");
        child<QCheckBox>(w, "打印镜像选择框")->click();
        EXPECT_EQ(child<QLabel>(w, "透明标签9")->text(), "右边留空:");

        // Shows that the window really had changed the page setup. Without this, the equality
        // after Cancel could hold just because nothing had been written.
        EXPECT_NE(g_page_setup, page_before);
        w.cancel_new_label();
    }
    EXPECT_EQ(g_print_settings, print_before);
    EXPECT_EQ(g_page_setup, page_before);
    EXPECT_EQ(g_label_path, "/labels/mine.kvd");
}

// Draws the same A4 sheet in portrait and in landscape, because a different side of the preview
// can be the limiting one in each. The picture has to fit the control in both directions and still
// use its room.
TEST_F(SetupWindows, LayoutPreviewShowsTheWholePageInBothOrientations)
{
    NewLabelWindow w;
    child<QRadioButton>(w, "普通打印机单选框")->click();
    child<QComboBox>(w, "纸张组合框")->setCurrentIndex(4);  // A4, taller than the preview's shape
    child<QLineEdit>(w, "标签宽度框")->setText("90.00");
    child<QLineEdit>(w, "标签高度框")->setText("55.00");
    auto* view = child<QLabel>(w, "画板3");
    for (const char* orientation : {"纵向单选框", "横向单选框"}) {
        SCOPED_TRACE(orientation);
        child<QRadioButton>(w, orientation)->click();
        const QPixmap picture = view->pixmap();
        ASSERT_FALSE(picture.isNull());
        // Nothing of the page is cut off by the control, and the page still fills one side.
        EXPECT_LE(picture.width(), view->width());
        EXPECT_LE(picture.height(), view->height());
        // Only the larger of the two ratios has to reach 0.95, whichever side that is. A picture
        // of 192 x 120 in a view of 200 x 200 gives 0.96 and 0.60 and passes.
        EXPECT_GE(std::max(double(picture.width()) / view->width(), double(picture.height()) / view->height()),
                  0.95);
        // The top row of slots is drawn inside the picture: its first row of pixels is paper.
        const QImage image = picture.toImage();
        // The middle of the topmost pixel row lies in the sheet's top margin, so it is white as
        // long as the page is not shifted up out of the picture.
        EXPECT_EQ(image.pixelColor(image.width() / 2, 0), QColor(Qt::white));
    }
}

// An A4 sheet of three columns of 70 x 37 mm labels fills the paper's width exactly: the
// picture still holds the third column's right border.
TEST_F(SetupWindows, LayoutPreviewOfAFullWidthSheetShowsTheLastColumnsRightBorder)
{
    NewLabelWindow w;
    child<QRadioButton>(w, "普通打印机单选框")->click();
    child<QComboBox>(w, "纸张组合框")->setCurrentIndex(4);  // A4
    child<QLineEdit>(w, "左边位置编辑框")->setText("0.00");
    child<QLineEdit>(w, "顶边位置编辑框")->setText("0.50");
    child<QLineEdit>(w, "水平间距编辑框")->setText("0.00");
    child<QLineEdit>(w, "垂直间距编辑框")->setText("0.00");
    child<QLineEdit>(w, "标签宽度框")->setText("70.00");
    child<QLineEdit>(w, "标签高度框")->setText("37.00");
    // Three columns use the paper's width to the last millimetre, 3 x 70 = 210, and eight rows
    // need 0.5 + 8 x 37 = 296.5 of 297 mm. An exact fit must not lose a column to rounding.
    ASSERT_EQ(child<QLineEdit>(w, "打印列数")->text(), "3");
    ASSERT_EQ(child<QLineEdit>(w, "打印行数")->text(), "8");
    auto* view = child<QLabel>(w, "画板3");
    const QImage image = view->pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), view->width());
    EXPECT_LE(image.height(), view->height());
    auto dark = [&](int x, int y) { return image.pixelColor(x, y).lightness() < 128; };
    // Along the first row of slots, just under their top border: the four borders the row
    // crosses (the two shared ones each one run of dark pixels), the last at the right edge.
    int top = 0;
    // Goes down the middle of the first column, at one sixth of the width, until it meets the
    // first dark pixel, which is the top border. Two pixel rows further down, the scan has left
    // that border and meets the upright ones.
    while (top < image.height() && !dark(image.width() / 6, top))
        ++top;
    // If no border was found, top equals the image height and the test ends here, so the scan
    // below never reads outside the image.
    ASSERT_LT(top + 2, image.height());
    int runs = 0;
    // A run is counted at its first dark pixel only, so the thickness of a border does not matter.
    // Three columns without gaps give the left edge, two shared borders and the right edge, which
    // makes 4.
    for (int x = 0; x < image.width(); ++x)
        runs += dark(x, top + 2) && (x == 0 || !dark(x - 1, top + 2));
    EXPECT_EQ(runs, 4) << "borders across the first row";
    EXPECT_TRUE(dark(image.width() - 1, top + 2)) << "the third column's right border";
}

// A template wider than the preview canvas "画板1" shows whole, both of its sides.
TEST_F(SetupWindows, TemplatePreviewShowsAWideTemplateWhole)
{
    write_template("_画条码图形/Wide.kvd", small_template(60, 40));
    NewLabelWindow w;
    // Child 1 of the first tree entry is _画条码图形, the folder the template was written to. Making
    // the item current lists nothing by itself, as only a mouse click does, so the category is
    // then chosen with cause 1.
    child<QTreeWidget>(w, "树型框1")->setCurrentItem(child<QTreeWidget>(w, "树型框1")->topLevelItem(0)->child(1));
    w.choose_template_category(1);
    auto* list = child<QListWidget>(w, "模板列表框");
    ASSERT_EQ(list->count(), 1);
    child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(1);
    child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(0);  // selects and previews the first
    ASSERT_EQ(list->currentRow(), 0);
    auto* canvas = child<QLabel>(w, "画板1");
    const QPixmap picture = canvas->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_LE(picture.width(), canvas->width());
    EXPECT_LE(picture.height(), canvas->height());
    // Still as large as the canvas lets it be, the label's shape kept.
    EXPECT_GE(picture.width(), canvas->width() - 1);
    EXPECT_NEAR(double(picture.width()) / picture.height(), 60.0 / 40.0, 0.05);
}

// Presses OK twice in the same window: first with passwords that differ, which must change neither
// the label nor the settings, then with equal ones. The outer tab is set to the boxes first,
// because OK acts on the page in front: on page 0 it would open the selected template instead.
TEST_F(SetupWindows, OkFromTheBoxesMakesTheLabelAndStoresTheDefaults)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    g_label_path = "/labels/mine.kvd";
    g_label_header.author = "someone";
    NewLabelWindow w;
    child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(1);
    child<QRadioButton>(w, "普通打印机单选框")->click();
    child<QLineEdit>(w, "标签宽度框")->setText("90.00");
    child<QLineEdit>(w, "标签高度框")->setText("55.00");
    child<QLineEdit>(w, "作品说明编辑框")->setText("boxes");
    child<QCheckBox>(w, "标签打开时提示")->setChecked(true);

    // Passwords that differ: refused, nothing stored, the label keeps its objects.
    child<QLineEdit>(w, "密码编辑框1")->setText(" pw ");
    child<QLineEdit>(w, "密码编辑框2")->setText("other");
    w.create_new_label();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "重复输入的密码不相同！");
    // The defaults may be written only after the password check has passed, so a refused OK leaves
    // the map empty.
    EXPECT_TRUE(settings_.empty());
    EXPECT_GT(g_objects.size(), 0);

    // A password is kept as typed, spaces and all, in both boxes alike.
    child<QLineEdit>(w, "密码编辑框2")->setText(" pw ");
    w.create_new_label();
    EXPECT_EQ(g_objects.size(), 0);
    EXPECT_TRUE(g_document_open);
    EXPECT_FALSE(g_modified);
    EXPECT_EQ(g_label_path, "");
    EXPECT_FLOAT_EQ(g_page_setup.width, 90);
    EXPECT_EQ(g_page_setup.colour, 0xFFFFFF);
    EXPECT_EQ(g_page_setup.pattern, 1);
    EXPECT_TRUE(g_page_setup.picture.empty());
    EXPECT_EQ(g_print_settings.printer_kind, 0);
    // The counts were never typed. They follow from a 90 x 55 mm label on A4 with the default gaps
    // and margins, and give the same 2 across and 5 down as in the sheet-printer test.
    EXPECT_EQ(g_print_settings.columns, 2);
    EXPECT_EQ(g_print_settings.rows, 5);
    EXPECT_FLOAT_EQ(g_print_settings.paper_width, 210);
    EXPECT_EQ(g_label_header.password, " pw ");
    EXPECT_EQ(g_label_header.description, "boxes");
    // The old label's author does not carry over. The new header takes its description, password
    // and tip flag from the boxes, and nothing from the label it replaces.
    EXPECT_EQ(g_label_header.author, "");
    EXPECT_EQ(g_label_header.show_tip_on_open, 1);
    EXPECT_EQ(settings_["Newsice/width"], "90.00");
    EXPECT_EQ(settings_["Newsice/paper0"], "0");
    EXPECT_EQ(settings_["Newsice/shape"], "0");
    // A rectangle has no corner size, so with shape 0 the key is not written at all, rather than
    // written as zero.
    EXPECT_EQ(settings_.count("Newsice/shapejd"), 0u);
    EXPECT_EQ(settings_["Newsice/paper1"], "4");
}

// A column or row count typed past what the layout takes stays as typed, whole: OK says
// the box's rule, makes no label and stores no default.
TEST_F(SetupWindows, ALayoutCountPastItsRangeStaysAsTypedAndOkMakesNoLabelOfIt)
{
    // One count box, the setting it would be stored under and the message OK has to give for it.
    // The same box stands for different print settings depending on the kind of printer.
    struct Count {
        const char* box;
        const char* key;
        int32_t PrintSettings::*field;
        const char* refusal;
    };
    const Count columns{"打印列数", "Newsice/lieshu", &PrintSettings::columns, "列数必须是 1 到 1586897 之间的整数！"};
    const Count rows{"打印行数", "Newsice/hangshu", &PrintSettings::rows, "行数必须是 1 到 1586897 之间的整数！"};
    const Count printer_columns{"打印列数", "Newsice/lieshu", &PrintSettings::printer_columns,
                                "列数必须是 1 到 1586897 之间的整数！"};
    struct Case {
        const char* printer;
        std::vector<Count> typed;
    };
    // Each count is refused once by itself. With both counts out of range the message is the one
    // for the columns, which come first, and the rows are not reported as well. The last case
    // repeats the columns with a label printer.
    const Case cases[] = {
        {"普通打印机单选框", {columns}},
        {"普通打印机单选框", {rows}},
        {"普通打印机单选框", {columns, rows}},
        {"标签打印机单选框", {printer_columns}},
    };
    // Eleven digits are more than a 32-bit number can hold (at most 2147483647). A box that
    // converted the text and wrote it back, wrapped or clamped, would no longer show what was
    // typed.
    const std::string typed = "99999999999";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.typed.front().box + (c.typed.size() > 1 ? " and more" : ""));
        reset_document_globals();
        settings_.clear();
        // A label of 40 x 20 mm is within its own limits, so the only thing that OK can refuse
        // here is a typed count.
        settings_["Newsice/width"] = "40.00";
        settings_["Newsice/high"] = "20.00";
        messages_.clear();
        NewLabelWindow w;
        w.show();
        child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(1);
        child<QRadioButton>(w, c.printer)->click();
        // Automatic counts would write over the count boxes, so they are switched off before
        // typing. With a label printer the box is ticked but disabled, and click() does nothing on
        // a disabled button, so that case goes on with the box ticked.
        if (child<QCheckBox>(w, "自动计算选择框")->isChecked())
            child<QCheckBox>(w, "自动计算选择框")->click();
        for (const Count& t : c.typed) {
            auto* box = child<QLineEdit>(w, t.box);
            ui::testing::type_over(child<QTabWidget>(w, "高级选择夹2"), box, QString::fromStdString(typed));
            EXPECT_EQ(box->text().toStdString(), typed);
        }
        EXPECT_EQ(child<QLabel>(w, "警告标签")->text().toStdString(), c.typed.front().refusal);
        QTest::mouseClick(child<QPushButton>(w, "确认"), Qt::LeftButton);
        EXPECT_EQ(messages_, std::vector<std::string>{c.typed.front().refusal});
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(g_document_open);
        for (size_t k = 0; k < c.typed.size(); ++k) {
            EXPECT_EQ(child<QLineEdit>(w, c.typed[k].box)->text().toStdString(), typed);
            EXPECT_EQ(settings_.count(c.typed[k].key), 0u) << "the defaults were written";
        }
        w.cancel_new_label();
    }
}

// The label's size and corner typed past what a label takes stay as typed, whole: OK
// says the box's rule, makes no label and stores no default.
TEST_F(SetupWindows, ALabelSizeOrCornerPastWhatALabelTakesStaysAsTypedAndOkMakesNoLabelOfIt)
{
    struct Case {
        const char* box;
        const char* key;
        const char* refusal;
    };
    const Case cases[] = {
        {"标签宽度框", "Newsice/width", "标签宽度必须大于 0 毫米，且不大于 2000 毫米！"},
        {"标签高度框", "Newsice/high", "标签高度必须大于 0 毫米，且不大于 2000 毫米！"},
        {"标签圆角角度", "Newsice/shapejd", "圆角大小必须是 0 到 100000 之间的整数！"},
    };
    const std::string typed = "99999999999";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        reset_document_globals();
        settings_.clear();
        // The corner size is of use only to the rounded shape. With shape 0 it is not even stored,
        // so the corner case would have nothing to refuse.
        settings_["Newsice/shape"] = "2";
        messages_.clear();
        NewLabelWindow w;
        w.show();
        child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(1);
        auto* box = child<QLineEdit>(w, c.box);
        ui::testing::type_over(child<QTabWidget>(w, "高级选择夹2"), box, QString::fromStdString(typed));
        // The text is compared here and again after OK, because two steps could rewrite it: the
        // recomputation that runs while the keys are typed, and the refusal itself.
        EXPECT_EQ(box->text().toStdString(), typed);
        EXPECT_EQ(child<QLabel>(w, "警告标签")->text().toStdString(), c.refusal);
        QTest::mouseClick(child<QPushButton>(w, "确认"), Qt::LeftButton);
        EXPECT_EQ(messages_, std::vector<std::string>{c.refusal});
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(g_document_open);
        EXPECT_EQ(box->text().toStdString(), typed);
        EXPECT_EQ(settings_.count(c.key), 0u) << "the defaults were written";
        w.cancel_new_label();
    }
}

// Keys typed into the size and count boxes of a new label: what is no number is refused
// as it is typed and never turned into a digit; a size of no length (or less than the box
// shows), a size or count past the most, or a count below one stays as typed, whole, the
// warning line says why, and OK makes no label and keeps nothing of it for the next one.
TEST_F(SetupWindows, SizeAndCountBoxesRefuseWhatTheirRuleRefusesAndOkMakesNoLabelOfIt)
{
    struct Case {
        const char* box;
        const char* typed;
        // What the box holds after the keys were typed. It differs from typed where single keys
        // were refused on the way.
        const char* shown;
        const char* refusal;  // nullptr: OK makes the label
    };
    // Keys and values are judged at different times. In 4a0 the letter is refused as it is typed,
    // which leaves the valid width 40, and abc leaves the column count at 1. 2.5 consists of
    // accepted keys but is no whole number, so it stays and OK refuses it. 0.001 is above zero but
    // would be 0.00 with the two decimals a box shows, so it is refused, while 0.01 is taken.
    const Case cases[] = {
        {"标签宽度框", "-1.00", "-1.00", "标签宽度必须大于 0 毫米，且不大于 2000 毫米！"},
        {"标签高度框", "0", "0", "标签高度必须大于 0 毫米，且不大于 2000 毫米！"},
        {"标签宽度框", "4a0", "40", nullptr},
        {"打印列数", "abc", "1", nullptr},
        {"打印列数", "2.5", "2.5", "列数必须是 1 到 1586897 之间的整数！"},
        {"打印行数", "-1", "-1", "行数必须是 1 到 1586897 之间的整数！"},
        {"标签宽度框", "10000", "10000", "标签宽度必须大于 0 毫米，且不大于 2000 毫米！"},
        {"标签高度框", "0.001", "0.001", "标签高度必须大于 0 毫米，且不大于 2000 毫米！"},
        {"标签宽度框", "0.01", "0.01", nullptr},
        {"打印列数", "99999999999", "99999999999", "列数必须是 1 到 1586897 之间的整数！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        reset_document_globals();
        settings_.clear();
        settings_["Newsice/AutoLH"] = "0";
        messages_.clear();
        NewLabelWindow w;
        w.show();
        // The keys and the mouse click are sent to a window on screen, so the test waits until it
        // is there before it types.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(1);
        auto* box = child<QLineEdit>(w, c.box);
        ui::testing::type_over(child<QTabWidget>(w, "高级选择夹2"), box, c.typed);
        EXPECT_EQ(box->text().toStdString(), c.shown);
        QTest::mouseClick(child<QPushButton>(w, "确认"), Qt::LeftButton);
        if (c.refusal == nullptr) {
            // The text after << is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(messages_.empty()) << messages_.front();
            EXPECT_TRUE(g_document_open);
            continue;
        }
        EXPECT_EQ(messages_, std::vector<std::string>{c.refusal});
        EXPECT_EQ(child<QLabel>(w, "警告标签")->text().toStdString(), c.refusal);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(g_document_open);
        // The width is looked up whichever box was refused: one bad box must keep the whole set of
        // defaults from being stored, including the boxes that were in order.
        EXPECT_EQ(settings_.count("Newsice/width"), 0u) << "the defaults were written";
        EXPECT_EQ(box->text().toStdString(), c.shown);
        // The boxes write the page setup live, so the width is checked here too. A typed -1.00
        // stays in its box, but must not have reached the page.
        EXPECT_GT(g_page_setup.width, 0.0f);
        w.cancel_new_label();
    }
}

// The mm boxes step by their spinner buttons; each shape picture shows its shape.
TEST_F(SetupWindows, SpinnerButtonsStepTheBoxesAndThePicturesShowTheShapes)
{
    NewLabelWindow w;
    child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(1);
    // The size, the show and the delivered events let the layout put the spinner buttons in place.
    // Before that, their geometry would say nothing about where a user finds them.
    w.resize(700, 500);
    w.show();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    auto* width = child<QLineEdit>(w, "标签宽度框");
    width->setText("90.00");
    auto* up = w.findChild<QToolButton*>("标签宽度框_上");
    auto* down = w.findChild<QToolButton*>("标签宽度框_下");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_TRUE(up->isVisibleTo(width));
    // geometry() is given in the coordinates of a widget's parent, which here is the box, so it
    // can be compared directly with the box's own rectangle.
    EXPECT_TRUE(width->rect().contains(up->geometry()));
    up->click();
    EXPECT_EQ(width->text(), "91.00");
    down->click();
    down->click();
    EXPECT_EQ(width->text(), "89.00");

    // Rectangle and rounded rectangle differ at the corner, circle and diamond at the middle.
    std::vector<QImage> pictures;
    for (const char* name : {"图片框4", "图片框5", "图片框6", "图片框8"}) {
        auto* picture = child<QLabel>(w, name);
        ASSERT_FALSE(picture->pixmap().isNull()) << name;
        pictures.push_back(picture->pixmap().toImage());
    }
    // Compares each pair once, six comparisons for four pictures, so no two shapes may share the
    // same picture.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
    const QImage& rect = pictures[0];
    // Pixel (3, 2) lies at the upper left corner of the outline. It is dark where the two lines of
    // the rectangle meet, and still background where the corner is rounded off.
    EXPECT_LT(QColor(rect.pixel(3, 2)).lightness(), 128) << "the rectangle has its corner";
    EXPECT_GT(QColor(pictures[2].pixel(3, 2)).lightness(), 128) << "the rounded one has none";
    w.hide();
}

// Follows a template from its category in the tree to the open label. Unlike a label made from the
// boxes, which has no path yet, this one keeps the path of the template file, and that path goes
// to the front of the recent files.
TEST_F(SetupWindows, OkFromATemplateOpensTheTemplateItself)
{
    LabelContent t = small_template(60, 40);
    t.header.label_name = "from template";
    const std::string path = write_template("_画条码图形/Box.kvd", t);
    NewLabelWindow w;
    // The first category of "标签模板" is current at first; a top-level entry stands
    // for its first child.
    EXPECT_EQ(w.current_category(), "其他类");
    child<QTreeWidget>(w, "树型框1")->setCurrentItem(child<QTreeWidget>(w, "树型框1")->topLevelItem(0));
    EXPECT_EQ(w.current_category(), "_画基本图形");
    child<QTreeWidget>(w, "树型框1")->setCurrentItem(child<QTreeWidget>(w, "树型框1")->topLevelItem(0)->child(1));
    w.choose_template_category(1);
    auto* list = child<QListWidget>(w, "模板列表框");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Box");
    child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(1);
    child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(0);  // selects and previews the first
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_NE(child<QLabel>(w, "标签信息标签")->text().indexOf("60.00mm × 40.00mm"), -1);
    // The template was stored with a label quantity of 0; the information text gives it as 1.
    EXPECT_NE(child<QLabel>(w, "标签信息标签")->text().indexOf("打印数量: 1"), -1);
    w.create_new_label();
    EXPECT_EQ(g_label_path, path);
    EXPECT_EQ(g_label_header.label_name, "from template");
    EXPECT_TRUE(g_document_open);
    ASSERT_FALSE(g_recent_files.empty());
    EXPECT_EQ(g_recent_files.front(), path);
}

// Previews a good, a password-protected and a damaged template while a label with a selection is
// open. None of them may change the label, its selection or its changed mark.
TEST_F(SetupWindows, PreviewsLeaveTheOpenLabelAlone)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    g_label_path = "/labels/mine.kvd";
    render::g_view.selected_index = 2;
    render::g_view.selection = {1, 3};
    // The label is turned into file bytes before and after with the same arguments, so a
    // difference can only come from the label itself. As the bytes are taken before the templates
    // are written, the comparison also shows that write_template put the open label back.
    const Bytes before = build_label_file(capture_open_label(), "", "t");
    write_template("_画条码图形/Good.kvd", small_template(50, 30));
    write_template("_画条码图形/Locked.kvd", small_template(50, 30), "secret");
    QFile damaged(folder_.path() + "/Template/_画条码图形/Damaged.kvd");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("Korvell but not a label");
    damaged.close();

    QLabel canvas;
    canvas.resize(197, 165);
    QLabel info;
    const std::string base = folder_.path().toStdString() + "/Template/_画条码图形/";
    // The path is given without ".kvd", in the form in which the window hands over the template
    // picked in its list.
    EXPECT_EQ(preview_template_file(base + "Good", &canvas, &info), 1);
    EXPECT_FALSE(canvas.pixmap().isNull());
    // A protected template also counts as previewed and gives 1. The information label may be
    // null, in which case only the picture is made.
    EXPECT_EQ(preview_template_file(base + "Locked", &canvas, nullptr), 1);
    EXPECT_EQ(canvas.pixmap().toImage().pixelColor(2, 2), QColor(218, 223, 217));
    info.setText("kept");
    // A file that holds no label gives 0 and must not touch the information text, which is why a
    // marker text was set just before.
    EXPECT_EQ(preview_template_file(base + "Damaged", &canvas, &info), 0);
    EXPECT_EQ(info.text(), "kept");
    EXPECT_EQ(build_label_file(capture_open_label(), "", "t"), before);
    EXPECT_EQ(render::g_view.selection, (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(g_modified);
}

// One long run on a single page, in which each step needs the files and the tree that the step
// before it left: fill the tree, save as template, refuse bad names, create, rename, delete. A
// step that is moved or dropped changes what the later ones find.
TEST_F(SetupWindows, TemplateCommandsOnTheProgramFolder)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    g_modified = true;
    // Written as b first and then a, so the order a, b expected in the tree does not simply repeat
    // the order of writing.
    write_template("_画条码图形/b.kvd", small_template(50, 30));
    write_template("_画条码图形/a.kvd", small_template(50, 30));
    QDir(folder_.path()).mkpath("Template/zeta");
    QDir(folder_.path()).mkpath("Template/alpha");
    QDir(folder_.path()).mkpath("Template/.hidden");
    QDir(folder_.path()).mkpath("Template/alpha/_画条码图形");  // a user folder named like a standard one
    QFile keep(folder_.path() + "/Template/_画条码图形/temp.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("user's own");
    keep.close();

    TemplatePage page;
    page.fill_template_tree();
    QTreeWidget* tree = page.tree();
    // Standard folder first, then user folders sorted; hidden and look-alike folders left out.
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(0)->text(0), "_画条码图形");
    EXPECT_EQ(root->child(0)->child(0)->text(0), "a.kvd");
    EXPECT_EQ(root->child(0)->child(1)->text(0), "b.kvd");
    EXPECT_EQ(root->child(1)->text(0), "alpha");
    EXPECT_EQ(root->child(1)->childCount(), 0);
    EXPECT_EQ(root->child(2)->text(0), "zeta");
    // The write test touched nobody's file.
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), "user's own");
    keep.close();

    // Each input window that opens takes the next answer, or is cancelled.
    std::vector<std::string> answers;
    // Runs while the command that opened the window is still waiting for it, so each path has to
    // end the window or the command would not return. A window of another kind is reported and
    // closed, and an input window is cancelled once no answer is left. That also ends a command
    // that asks again after a refused name.
    auto type_answer = [&](QWidget* modal) {
        auto* input = qobject_cast<ui::InputWindow*>(modal);
        if (input == nullptr) {
            ADD_FAILURE() << "opened instead of an input window: " << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        if (answers.empty()) {
            input->reject();
            return;
        }
        input->entry()->setText(QString::fromStdString(answers.front()));
        answers.erase(answers.begin());
        input->accept();
    };
    // Declared after answers and type_answer, so it is destroyed before them and cannot call into
    // something that is already gone.
    ui::testing::ModalWatch typist(type_answer, ui::testing::Watch::Every | ui::testing::Watch::Optional);

    // Save as template into the selected folder: the label now belongs to it.
    ASSERT_TRUE(page.select_item_text("alpha"));
    answers = {"Box"};
    page.save_label_as_template();
    const std::string box = folder_.path().toStdString() + "/Template/alpha/Box.kvd";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(box)));
    EXPECT_EQ(g_label_path, box);
    EXPECT_FALSE(g_modified);
    // The saved template has become the current item. Its path starts with the caption of the
    // tree's root, not with the name of the Template folder on disk.
    EXPECT_EQ(page.template_path_of_item(), "全部标签模板/alpha/Box.kvd");
    // A template that cannot be written is named with the cause.
    const std::string taken = folder_.path().toStdString() + "/Template/alpha/Taken.kvd";
    // A folder that already has the template's file name makes the write fail in a way that the
    // message can name.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(taken)));
    ASSERT_TRUE(page.select_item_text("alpha"));
    messages_.clear();
    answers = {"Taken"};
    page.save_label_as_template();
    EXPECT_EQ(messages_, std::vector<std::string>{"模板保存失败！\n" + taken + "\n已有同名的文件夹。"});
    // rmdir removes only an empty folder, so this also shows that nothing was put into it, and it
    // frees the name for the steps that follow.
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(taken)));

    // Names that would leave the folder, hide the file or hold control bytes are refused.
    const auto entries_before = QDir(folder_.path() + "/Template").entryList(QDir::AllEntries | QDir::Hidden);
    for (const char* bad : {"../escape", "a/b", "..", ".dot", "tab\there", "back\\slash"}) {
        messages_.clear();
        ASSERT_TRUE(page.select_item_text("zeta"));
        answers = {bad};
        page.create_template_folder();
        EXPECT_EQ(messages_.size(), 1u) << bad;
        // The first command has used up its answer, so the name is put in the queue again for the
        // second one.
        answers = {bad};
        page.save_label_as_template();
    }
    EXPECT_EQ(QDir(folder_.path() + "/Template").entryList(QDir::AllEntries | QDir::Hidden), entries_before);
    EXPECT_FALSE(QFileInfo::exists(folder_.path() + "/escape.kvd"));

    // Create a folder, then rename it onto an existing name: nothing is replaced.
    ASSERT_TRUE(page.select_item_text("zeta"));
    answers = {"new"};
    page.create_template_folder();
    EXPECT_TRUE(QFileInfo(folder_.path() + "/Template/zeta/new").isDir());
    // b.kvd exists already, so renaming a.kvd to b must leave a.kvd where it is. The names are
    // typed without an ending: c then gives c.kvd.
    ASSERT_TRUE(page.select_item_text("a.kvd"));
    answers = {"b"};
    page.rename_template_item();
    EXPECT_TRUE(QFileInfo::exists(folder_.path() + "/Template/_画条码图形/a.kvd"));
    ASSERT_TRUE(page.select_item_text("a.kvd"));
    answers = {"c"};
    page.rename_template_item();
    EXPECT_TRUE(QFileInfo::exists(folder_.path() + "/Template/_画条码图形/c.kvd"));

    // Delete a template and a folder, after the question.
    ASSERT_TRUE(page.select_item_text("c.kvd"));
    page.delete_template_item();
    EXPECT_FALSE(QFileInfo::exists(folder_.path() + "/Template/_画条码图形/c.kvd"));
    // By now zeta holds the folder new, so it is not empty. After Cancel it is still there and
    // still the current item, which is why the second call needs no new selection and removes it
    // together with its contents.
    ASSERT_TRUE(page.select_item_text("zeta"));
    answer_ = ui::ANSWER_CANCEL;
    page.delete_template_item();
    EXPECT_TRUE(QFileInfo::exists(folder_.path() + "/Template/zeta"));
    answer_ = ui::ANSWER_OK;
    page.delete_template_item();
    EXPECT_FALSE(QFileInfo::exists(folder_.path() + "/Template/zeta"));
}

// A template that cannot be read must leave the open label the same byte for byte, and its path as
// well. The good template is then opened from the same page, which shows that the failed try has
// not left the command stuck.
TEST_F(SetupWindows, OpeningAFailedTemplateKeepsTheOpenLabel)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    g_label_path = "/labels/mine.kvd";
    const Bytes before = build_label_file(capture_open_label(), "", "t");
    QDir(folder_.path()).mkpath("Template/_画条码图形");
    QFile damaged(folder_.path() + "/Template/_画条码图形/Damaged.kvd");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a label at all");
    damaged.close();
    const std::string good = write_template("_画条码图形/Good.kvd", small_template(50, 30));

    TemplatePage page;
    page.fill_template_tree();
    ASSERT_TRUE(page.select_item_text("Damaged.kvd"));
    page.open_template_as_label();
    EXPECT_EQ(build_label_file(capture_open_label(), "", "t"), before);
    EXPECT_EQ(g_label_path, "/labels/mine.kvd");

    ASSERT_TRUE(page.select_item_text("Good.kvd"));
    page.open_template_as_label();
    EXPECT_EQ(g_label_path, good);
    EXPECT_FLOAT_EQ(g_page_setup.width, 50);
    // The mark is back at 0 once the command has ended, so the next file is not opened as a
    // template by mistake.
    EXPECT_EQ(g_opening_template, 0);
}

// Both windows compare the two boxes without their outer spaces; the new-label
// window keeps the first box as typed, the label-property window strips it.
TEST_F(SetupWindows, PasswordBoxesCompareWithoutOuterSpaces)
{
    // The last two columns count only for accepted pairs; after a refused one both windows must
    // leave the password at "before". Only outer spaces are ignored: " pw " matches "pw", but "p
    // w" does not, and neither does "PW", as case counts.
    struct Case {
        const char* first;
        const char* second;
        bool accepted;
        const char* new_label;   // the new label's password
        const char* properties;  // the password the label-property window stores
    } cases[] = {
        {" pw ", "pw", true, " pw ", "pw"},
        {"pw", "  pw", true, "pw", "pw"},
        {"  ", "", true, "  ", ""},
        {"p w", "pw", false, "", ""},
        {"pw", "PW", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.first + "' / '" + c.second + "'");
        // The new-label window, making a label from its boxes.
        install_open_label(testing::sample_label());
        g_document_open = true;
        g_label_header.password = "before";
        messages_.clear();
        {
            NewLabelWindow w;
            child<QTabWidget>(w, "高级选择夹")->setCurrentIndex(1);
            child<QLineEdit>(w, "密码编辑框1")->setText(QString::fromUtf8(c.first));
            child<QLineEdit>(w, "密码编辑框2")->setText(QString::fromUtf8(c.second));
            child<QPushButton>(w, "确认")->click();
            // The result of a QDialog is Rejected until something accepts it, so a refused OK,
            // which leaves the window open, is seen here without a press of Cancel.
            EXPECT_EQ(w.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        }
        EXPECT_EQ(messages_, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"重复输入的密码不相同！"});
        EXPECT_EQ(g_label_header.password, c.accepted ? c.new_label : "before");
        // A label made from the boxes has no objects, while a refused OK leaves those of the
        // sample in place. The sample is installed again below, so the second window starts from a
        // full label in both cases.
        EXPECT_EQ(g_objects.size() == 0, c.accepted);

        // The label-property window of the open label.
        install_open_label(testing::sample_label());
        g_label_header.password = "before";
        messages_.clear();
        undo_steps_ = 0;
        {
            LabelPropertiesWindow w;
            child<QLineEdit>(w, "密码编辑框1")->setText(QString::fromUtf8(c.first));
            child<QLineEdit>(w, "密码编辑框2")->setText(QString::fromUtf8(c.second));
            child<QPushButton>(w, "确定")->click();
            EXPECT_EQ(w.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        }
        EXPECT_EQ(messages_, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"重复输入的密码不相同！"});
        EXPECT_EQ(g_label_header.password, c.accepted ? c.properties : "before");
        // An accepted OK makes one undo step and a refused one makes none, so the step may be
        // taken only after the password check.
        EXPECT_EQ(undo_steps_, c.accepted ? 1 : 0);
    }
}

TEST_F(SetupWindows, LabelPropertiesRoundTripAndTheTip)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    g_label_header.created_time = "2009年2月25日1时25分31秒";
    // This copy is changed alongside the boxes and compared as a whole at the end. That also
    // catches a field that OK changed without being asked to, such as created_time.
    LabelHeader expected = g_label_header;
    {
        LabelPropertiesWindow w;
        const std::pair<const char*, std::string*> boxes[] = {
            {"作品名称编辑框", &expected.label_name}, {"作者编辑框", &expected.author},
            {"邮编编辑框", &expected.post_code},     {"联系地址编辑框", &expected.address},
            {"电话编辑框", &expected.phone},         {"传真编辑框", &expected.fax},
            {"邮件编辑框", &expected.email},         {"主页编辑框", &expected.home_page}};
        // Each box gets a text of its own, from 值 0 to 值 6, so two fields swapped on the way would
        // show. The post code gets digits instead; n++ is not evaluated for it, so the numbers
        // have no gap.
        int n = 0;
        for (const auto& [name, field] : boxes) {
            *field = name == std::string("邮编编辑框") ? "100080" : "值 " + std::to_string(n++);
            child<QLineEdit>(w, name)->setText(QString::fromStdString(*field));
        }
        expected.description = "两行\n说明";
        child<QPlainTextEdit>(w, "作品说明编辑框")->setPlainText(QString::fromStdString(expected.description));
        child<QCheckBox>(w, "标签打开时提示")->setChecked(true);
        expected.show_tip_on_open = 1;
        child<QLineEdit>(w, "密码编辑框1")->setText("pw");
        child<QLineEdit>(w, "密码编辑框2")->setText("pw");
        expected.password = "pw";
        EXPECT_EQ(child<QLabel>(w, "创建时间标签")->text().toStdString(), expected.created_time);
        w.apply_label_properties();
    }
    EXPECT_EQ(g_label_header, expected);
    // Many changed fields and one OK make a single undo step, so one undo takes them all back. It
    // is this step that sets g_modified in the tests.
    EXPECT_EQ(undo_steps_, 1);
    EXPECT_TRUE(g_modified);

    // The window shows what the label holds.
    LabelPropertiesWindow again;
    EXPECT_EQ(child<QLineEdit>(again, "作者编辑框")->text().toStdString(), expected.author);
    EXPECT_EQ(child<QLineEdit>(again, "密码编辑框2")->text(), "pw");

    // The tip opens only when the label asks for it with exactly 1.
    int tips = 0;
    // accept() ends the window that opened, so that show_label_tip_window returns; only a window
    // named 标签提示 is counted. The count is checked again after the second call, which must open
    // nothing.
    ui::testing::when_modal_opens([&](QWidget* modal) {
        if (modal->objectName() == "标签提示") {
            ++tips;
            EXPECT_EQ(modal->findChild<QLineEdit*>("作品名称编辑框")->text().toStdString(), expected.label_name);
        }
        static_cast<QDialog*>(modal)->accept();
    });
    show_label_tip_window();
    EXPECT_EQ(tips, 1);
    g_label_header.show_tip_on_open = 2;
    show_label_tip_window();
    EXPECT_EQ(tips, 1);
}

// A description pasted past what a label text stores keeps what fits, so the label saves
// and reopens; one the label already holds past the typed bound is shown and kept whole.
TEST_F(SetupWindows, ALongDescriptionSavesAndReopensAndAStoredOneIsKeptWhole)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    // Grows by 99 letters and a line break, 100 characters a round, until it is longer than a
    // label text may be. Each character takes one byte, so the limit in bytes and the limit in
    // characters can both be compared with plain sizes.
    QString pasted;
    while (pasted.size() <= qsizetype(MAX_LABEL_TEXT_BYTES))
        pasted += QString(99, 'd') + '\n';
    {
        LabelPropertiesWindow w;
        QPlainTextEdit* box = child<QPlainTextEdit>(w, "作品说明编辑框");
        box->selectAll();
        box->insertPlainText(pasted);
        w.apply_label_properties();
    }
    EXPECT_EQ(g_label_header.description.size(), size_t(MAX_TYPED_TEXT_CHARS));
    std::string path = folder_.path().toStdString() + "/long.kvd";
    ASSERT_TRUE(g_document.save_label_file(path));
    // The globals are cleared before the file is opened, so the description found afterwards can
    // only have come from the file.
    reset_document_globals();
    int32_t is_protected = 0;
    ASSERT_EQ(g_document.open_label_file(path, is_protected, 0), 1);
    EXPECT_EQ(g_label_header.description.size(), size_t(MAX_TYPED_TEXT_CHARS));

    // A text 1000 characters past the typed bound would change its size if it were cut either when
    // it is shown or on OK. The author is edited as well, so that OK has a real change to store
    // next to it.
    const std::string stored(size_t(MAX_TYPED_TEXT_CHARS) + 1000, 's');
    g_label_header.description = stored;
    g_document_open = true;
    {
        LabelPropertiesWindow w;
        EXPECT_EQ(child<QPlainTextEdit>(w, "作品说明编辑框")->toPlainText().size(), qsizetype(stored.size()));
        child<QLineEdit>(w, "作者编辑框")->setText("A");
        w.apply_label_properties();
    }
    EXPECT_EQ(g_label_header.description, stored);
}

// A stored description of the typed bound's length in one unbroken run, shown by the
// label properties window and by the tip on opening: it is laid out as one line to
// scroll along (Qt's break-anywhere fallback takes half a minute to wrap it), and kept whole.
TEST_F(SetupWindows, AnUnbrokenDescriptionAtTheBoundIsShownAsOneLineAndKeptWhole)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    const std::string stored(size_t(MAX_TYPED_TEXT_CHARS), 'k');
    g_label_header.description = stored;
    // Looks at the first block only, which is the whole text here because it has no line break.
    // One line in its layout means that the text was not wrapped.
    const auto one_line = [](QPlainTextEdit* box) {
        const QTextBlock block = box->document()->firstBlock();
        return block.layout() != nullptr && block.layout()->lineCount() == 1;
    };
    {
        LabelPropertiesWindow w;
        w.show();
        auto* box = child<QPlainTextEdit>(w, "作品说明编辑框");
        // The text gets its lines only after the window is shown, so the test waits for the first
        // one. A minute is the upper limit; the wait ends as soon as a line exists.
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible() && box->document()->firstBlock().layout()->lineCount() > 0; }, 60000));
        EXPECT_TRUE(one_line(box));
        // A scroll range above zero means that the single line is wider than the box and runs on
        // to the right instead of being cut.
        EXPECT_GT(box->horizontalScrollBar()->maximum(), 0);
        w.apply_label_properties();
    }
    EXPECT_EQ(g_label_header.description, stored);
    {
        LabelTipWindow tip;
        tip.show();
        auto* box = child<QPlainTextEdit>(tip, "作品说明编辑框");
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible() && box->document()->firstBlock().layout()->lineCount() > 0; }, 60000));
        EXPECT_TRUE(one_line(box));
        EXPECT_EQ(box->toPlainText().size(), qsizetype(stored.size()));
    }
}

// What the label file holds is the user's, not captions: the Traditional UI shows the
// label's texts and times as they are, and OK keeps them.
TEST_F(SetupWindows, LabelPropertiesShowAndKeepTheLabelsTextsInTheTraditionalUi)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    // The values hold characters that are written differently in Traditional script, such as 货 and
    // 时, so a converted text would no longer equal the stored one. The property column names the
    // Qt property to read: text for line edits and labels, plainText for the multi-line box.
    const struct {
        const char* control;
        const char* property;
        std::string LabelHeader::*field;
        const char* value;
    } cases[] = {
        {"作品名称编辑框", "text", &LabelHeader::label_name, "货品标签"},
        {"作品说明编辑框", "plainText", &LabelHeader::description, "条码说明"},
        {"作者编辑框", "text", &LabelHeader::author, "张三"},
        {"联系地址编辑框", "text", &LabelHeader::address, "北京市海淀区"},
        {"创建时间标签", "text", &LabelHeader::created_time, "2009年2月25日1时25分31秒"},
        {"修改时间标签", "text", &LabelHeader::modified_time, "2026年1月1日12时5分"},
    };
    for (const auto& c : cases)
        g_label_header.*c.field = c.value;
    const LabelHeader before = g_label_header;
    // Created before the window, so that the window is built in the Traditional UI, and kept in a
    // variable so that it lasts through OK.
    const text::testing::TraditionalUi traditional;
    {
        LabelPropertiesWindow w;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.control);
            EXPECT_EQ(child<QWidget>(w, c.control)->property(c.property).toString().toStdString(), c.value);
        }
        child<QPushButton>(w, "确定")->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // Showing the texts unchanged is not enough: OK writes the boxes back, so the whole header is
    // compared with its state before the window.
    EXPECT_EQ(g_label_header, before);
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// Every template the build ships opens, previews and lays out on its paper.
TEST(ShippedTemplates, EachOpensPreviewsAndFitsItsPaper)
{
    // The program folder comes from the environment. Without it the test fails at once instead of
    // running over an empty list of templates.
    const char* program = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(program, nullptr);
    gdi::set_screen_dpi(96);
    // No message is expected from a shipped template. One that comes up fails the test with its
    // text and is answered, so that the run goes on to the next file.
    ui::set_message_hook([](const ui::MessageRequest& r) {
        ADD_FAILURE() << r.text;
        return int(ui::ANSWER_OK);
    });
    std::vector<std::string> paths;
    const std::string root = std::string(program) + "/Template";
    // Takes the templates exactly one folder below the root, since that is where the categories
    // keep them.
    for (const std::string& folder : list_template_subfolders(root))
        for (const std::string& file : list_template_files(root + "/" + folder))
            paths.push_back(root + "/" + folder + "/" + file);
    // A lower bound on the list, as the loop below would pass without a single check if no
    // templates were found.
    EXPECT_GE(paths.size(), 8u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Each template starts from cleared globals, so a setting left by the one before cannot
        // help it to pass.
        reset_document_globals();
        QLabel canvas;
        canvas.resize(197, 165);
        ASSERT_EQ(preview_template_file(path, &canvas, nullptr), 1);
        EXPECT_FALSE(canvas.pixmap().isNull());
        // The slash and the space limit this to files whose own name begins with A4; a folder name
        // that merely ends in A4 does not match.
        if (path.find("/A4 ") != std::string::npos) {
            // The caption's small characters are smoothed: grey edges beside the black.
            const QImage shown = canvas.pixmap().toImage();
            // Counts pixels whose red, green and blue are equal: pure black, and greys from 17 to
            // 239, but not the white paper. With 60 black and 30 grey pixels the sum is 90, a
            // quarter of it is 22, and 30 greys are enough. Characters drawn without smoothing
            // would have hardly any grey and fail.
            int black = 0, grey = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor c = shown.pixelColor(x, y);
                    if (c.red() != c.green() || c.green() != c.blue())
                        continue;
                    black += c.red() == 0;
                    grey += c.red() > 16 && c.red() < 240;
                }
            EXPECT_GT(black + grey, 20);
            EXPECT_GT(grey, (black + grey) / 4);
        }
        std::string p = path;
        int32_t is_protected = 0;
        ASSERT_EQ(g_document.open_label_file(p, is_protected, 0), 1);
        PrintJobRequest request;
        request.label_quantity = 1;
        // The job is made from the print settings and page setup that opening the file has just
        // put into the globals, so the open has to come first.
        g_print_engine.configure(make_print_job(g_print_settings, g_page_setup, request));
        int32_t total = 0;
        EXPECT_GE(g_print_engine.compute_layout(total), 1);
        // The name says how many labels an A4 sheet holds.
        if (path.find("A4 3x7") != std::string::npos) {
            // The product is compared with the name: 3 x 7 = 21 here, and below 2 x 5 = 10, 2 x 8
            // = 16 and 4 x 10 = 40. The engine has to be configured and the layout computed before
            // these two counts are read.
            EXPECT_EQ(g_print_engine.labels_per_row() * g_print_engine.rows_per_page(), 21);
        }
        if (path.find("A4 2x5") != std::string::npos) {
            EXPECT_EQ(g_print_engine.labels_per_row() * g_print_engine.rows_per_page(), 10);
        }
        if (path.find("A4 2x8") != std::string::npos) {
            EXPECT_EQ(g_print_engine.labels_per_row() * g_print_engine.rows_per_page(), 16);
        }
        if (path.find("A4 4x10") != std::string::npos) {
            EXPECT_EQ(g_print_engine.labels_per_row() * g_print_engine.rows_per_page(), 40);
        }
    }
    // There is no fixture to clean up after this test, so the hook and the globals are reset here
    // for whatever runs next.
    ui::set_message_hook({});
    reset_document_globals();
}

} // namespace
} // namespace kv
