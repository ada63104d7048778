// The undo history and the object clipboard as a user reaches them in the main window:
// objects drawn with the mouse, Ctrl+Z and Ctrl+Y, the Edit commands, keypad "+".
#include "app/main_window.h"

#include "app/commands.h"
#include "app/document_link.h"
#include "app/globals.h"
#include "app/program.h"
#include "app/settings.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/file_commands.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "document/testing/history_bytes.h"
#include "document/testing/sample_label.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>

#include <functional>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Drives the real main window as a user would and checks what the history and the object clipboard
// hold afterwards. Each test starts with a new window and an empty label, so the history begins
// with one snapshot. Input goes in as mouse and key events or as commands; settle() then delivers
// what they queued, and the results are read from the program's globals. Those globals outlive a
// test, which is why they are reset both before and after it. A hook answers message boxes with No
// and keeps their texts.
class MainWindowHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_app_globals();
        reset_document_globals();
        // The tests give mouse positions in pixels, so a fixed dpi keeps the results independent
        // of the machine's screen.
        gdi::set_screen_dpi(96);
        designer_passes() = {};
        // Set before the window opens, since a real message box would wait for a user and stop the
        // run.
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages_.push_back(r.text);
            return ui::ANSWER_NO;
        });
        initialise_globals();
        load_startup_settings();
        window_ = open_main_window();
        window_->resize(1200, 800);
        window_->show();
        QApplication::setActiveWindow(window_);
        settle();
        // Settings the commands write (the recent files) go to a folder of the test's own.
        set_program_folder(program_folder_.path().toStdString());
        open_default_label();
        window_->update_title();
        settle();
        // The object clipboard belongs to the global canvas, not to the window. A record left by
        // an earlier test would let a paste succeed where a test expects it to be refused.
        designer::g_canvas.clipboard_record = {};
        designer::g_canvas.clipboard_array.clear();
    }
    void TearDown() override
    {
        // With the flag down, closing the window finds no unsaved changes to ask about.
        g_modified = false;
        designer::g_canvas.clipboard_record = {};
        designer::g_canvas.clipboard_array.clear();
        if (window_)
            window_->close();
        settle();
        // The QPointer is null if closing has already destroyed the window, and deleting null does
        // nothing.
        delete window_.data();
        set_program_folder("");
        finalise_program();
        // The hook captures this fixture, so it has to go before the fixture does. It stays until
        // here to catch messages raised while the window closes and the program ends.
        ui::set_message_hook({});
        designer_passes() = {};
        reset_document_globals();
        reset_app_globals();
    }
    // Everything the last action queued has been delivered (a timer with a delay is
    // waited for by the state it brings).
    void settle() { ASSERT_TRUE(ui::testing::deliver_queued_events()) << "events still being queued after 10 s"; }
    ui::CanvasControl* canvas() const { return window_->canvas("主画板组件"); }
    QComboBox* layers() const { return window_->findChild<QComboBox*>("图层组合框"); }

    // A drag with a drawing tool of the tool bar, as the user draws.
    void draw(int button, QPoint from, QPoint to)
    {
        window_->select_drawing_tool(button);
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        // The drag passes its midpoint before the end point, so the tool sees movement with the
        // button held: from (300, 200) to (420, 280) it goes through (360, 240).
        QTest::mouseMove(canvas(), (from + to) / 2);
        QTest::mouseMove(canvas(), to);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
        settle();
    }
    void keys(QKeySequence sequence)
    {
        // Without the focus on the canvas, a focused text box would take editing keys such as
        // Ctrl+Z for its own text.
        canvas()->setFocus();
        QTest::keySequence(window_, sequence);
        settle();
    }
    // The object kinds in drawing order, a short form of the label's content to compare with an
    // expected list.
    std::vector<int> kinds() const
    {
        std::vector<int> out;
        for (const LabelObject& o : g_objects)
            out.push_back(o.shape.kind);
        return out;
    }

    QTemporaryDir program_folder_;
    // Becomes null by itself when the window is destroyed, which TearDown relies on.
    QPointer<MainWindow> window_;
    std::vector<std::string> messages_;
};

// Walks the history past both of its ends and checks the objects, the modified flag and the greyed
// pictures after each key.
TEST_F(MainWindowHistory, DrawTwoObjectsThenUndoAndRedoByKeys)
{
    ASSERT_TRUE(g_document_open);
    ASSERT_EQ(g_document.snapshots.size(), 1u);
    draw(6, {300, 200}, {420, 280});  // rectangle
    draw(5, {450, 200}, {560, 300});  // ellipse
    ASSERT_EQ(kinds(), (std::vector<int>{OBJ_RECTANGLE, OBJ_ELLIPSE}));
    // Objects are numbered from 1, so this is the rectangle, drawn first. The copy is compared
    // with the redone object at the end.
    const LabelObject rectangle = g_objects[1];
    // One snapshot from opening the label and one for each drawing: 1 + 2 = 3.
    EXPECT_EQ(g_document.snapshots.size(), 3u);
    EXPECT_TRUE(g_modified);
    EXPECT_FALSE(window_->undo_icon_greyed());
    EXPECT_TRUE(window_->redo_icon_greyed());

    // The third and sixth rows press a key at an end of the history, and nothing may change there.
    // Reaching the opening state clears the modified flag, and the redo in the last row sets it
    // again.
    struct Step {
        const char* keys;
        std::vector<int> kinds;
        bool modified, undo_greyed, redo_greyed;
    } steps[] = {
        {"Ctrl+Z", {OBJ_RECTANGLE}, true, false, false},
        {"Ctrl+Y", {OBJ_RECTANGLE, OBJ_ELLIPSE}, true, false, true},
        {"Ctrl+Y", {OBJ_RECTANGLE, OBJ_ELLIPSE}, true, false, true},
        {"Ctrl+Z", {OBJ_RECTANGLE}, true, false, false},
        {"Ctrl+Z", {}, false, true, false},
        {"Ctrl+Z", {}, false, true, false},
        {"Ctrl+Y", {OBJ_RECTANGLE}, true, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        keys(QKeySequence(QString::fromLatin1(s.keys)));
        EXPECT_EQ(kinds(), s.kinds);
        EXPECT_EQ(g_modified, s.modified);
        EXPECT_EQ(window_->undo_icon_greyed(), s.undo_greyed);
        EXPECT_EQ(window_->redo_icon_greyed(), s.redo_greyed);
        // The layer list shows the objects and the label-page entry.
        EXPECT_EQ(layers()->count(), static_cast<int>(s.kinds.size()) + 1);
    }
    EXPECT_EQ(g_objects[1], rectangle);
    // Undo and redo only move the position in the history. All three snapshots remain, though the
    // label now shows the second.
    EXPECT_EQ(g_document.snapshots.size(), 3u);
    EXPECT_TRUE(messages_.empty());
}

// A label of long texts opened by Ctrl+O, all selected and moved by the arrow keys a
// few times: the history holds each text once for all its steps, however many objects
// moved, and Ctrl+Z and Ctrl+Y bring back each state as it was saved.
TEST_F(MainWindowHistory, MovesOfALabelOfLongTextsHoldEachTextOnceAndUndoRedoRestoreEachState)
{
    QTemporaryDir folder;
    const auto path = [&](const QString& name) { return QDir(folder.path()).filePath(name).toStdString(); };
    const std::string label = path("long.kvd");
    const LabelContent written = testing::bulk_label(testing::Bulk::long_texts, true);
    // The size of the texts held once, the measure for the memory limit checked after each step.
    size_t text_bytes = 0;
    for (const LabelObject& o : written.objects)
        text_bytes += o.shape.text.text.size();
    {
        const Bytes image = build_label_file(written, "", "2024-05-06 07:08:09");
        QFile out(QString::fromStdString(label));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size())),
                  static_cast<qint64>(image.size()));
    }
    // Ctrl+O gets this answer in place of a dialog: accepted, with the path of the file just
    // written.
    ui::set_file_dialog_hook([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, label, 1}; });
    const auto kept_now = document_hooks().now;
    // States are compared as the bytes of saved files, so the clock stands still to keep the time
    // of saving from making equal labels differ.
    document_hooks().now = [] { return LocalDateTime{2026, 1, 2, 3, 4, 5}; };
    // Put back however the case ends: a failed assertion returns early.
    const auto put_back = qScopeGuard([&] {
        document_hooks().now = kept_now;
        ui::set_file_dialog_hook({});
    });
    keys(QKeySequence(QStringLiteral("Ctrl+O")));
    ASSERT_EQ(g_label_path, label);
    ASSERT_EQ(g_objects.size(), written.objects.size());
    // What a save of the label as it stands writes.
    int saves = 0;
    // Saves under a new name per call (state0.kvd, state1.kvd and so on) and returns the file's
    // bytes, so two states can be compared whole.
    const auto saved = [&] {
        const std::string file = path(QString("state%1.kvd").arg(saves++));
        EXPECT_TRUE(g_document.save_label_file(file));
        QFile in(QString::fromStdString(file));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    };
    // Index 0 is the label as opened. The four keys below add indexes 1 to 4.
    std::vector<QByteArray> states = {saved()};
    // Each key is a step: the selection of all, then moves of every object.
    for (const char* key : {"Ctrl+A", "Right", "Right", "Down"}) {
        SCOPED_TRACE(key);
        keys(QKeySequence(QString::fromLatin1(key)));
        states.push_back(saved());
        // Compares with the state before this key. Ctrl+A has to differ too, so the selection
        // counts as part of what is saved.
        EXPECT_NE(states.back(), states[states.size() - 2]) << "the label did not change";
        // The margin is an eighth: 8000 bytes of text allow 9000 in the history, while a second
        // copy of the texts would need 16000.
        EXPECT_LT(testing::history_held_bytes(g_document), text_bytes + text_bytes / 8);
    }
    // Five states, five snapshots: the opening one and one per key.
    ASSERT_EQ(g_document.snapshots.size(), states.size());

    // The number is the index in states expected after the key: four undos go from 4 down to 0,
    // four redos back up to 4.
    struct Step {
        const char* keys;
        size_t state;
    } steps[] = {{"Ctrl+Z", 3}, {"Ctrl+Z", 2}, {"Ctrl+Z", 1}, {"Ctrl+Z", 0},
                 {"Ctrl+Y", 1}, {"Ctrl+Y", 2}, {"Ctrl+Y", 3}, {"Ctrl+Y", 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.keys) + " to state " + std::to_string(s.state));
        keys(QKeySequence(QString::fromLatin1(s.keys)));
        // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing both files into the
        // log.
        EXPECT_TRUE(saved() == states[s.state]);
        // Only the opening state counts as unmodified. The save made just above must not clear the
        // flag, or states 1 to 4 would fail here.
        EXPECT_EQ(g_modified, s.state != 0);
    }
    EXPECT_TRUE(messages_.empty());
}

// The same command has two targets: the key goes to the text box that has the focus, the tool bar
// button to the objects.
TEST_F(MainWindowHistory, CtrlCInAFocusedTextBoxCopiesText)
{
    draw(6, {300, 200}, {420, 280});
    // Makes the rectangle current, so there is an object that Ctrl+C could copy by mistake.
    designer::selected_index() = 1;
    auto* box = window_->findChild<QLineEdit*>("微调框");
    ASSERT_NE(box, nullptr);
    box->setText("1.25 mm");
    box->setFocus();
    // A line edit copies its selected text only, so without this the key would leave the clipboard
    // as it was.
    box->selectAll();
    // A known earlier text shows whether the key copied anything.
    QApplication::clipboard()->setText("before");
    QTest::keySequence(window_, QKeySequence::Copy);
    settle();
    EXPECT_EQ(QApplication::clipboard()->text(), "1.25 mm");
    EXPECT_FALSE(designer::g_canvas.can_paste());

    // The tool bar's Copy acts on the objects all the same.
    window_->findChild<QAction*>("工具条_6")->trigger();
    EXPECT_TRUE(designer::g_canvas.can_paste());
    // Copying objects leaves the text on the system clipboard alone.
    EXPECT_EQ(QApplication::clipboard()->text(), "1.25 mm");
}

// One key press must give one object and one history step, although it both copies and pastes.
TEST_F(MainWindowHistory, KeypadPlusDuplicatesTheCurrentObjectOnce)
{
    draw(6, {300, 200}, {420, 280});
    designer::selected_index() = 1;
    const size_t images = g_document.snapshots.size();
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_Plus, Qt::KeypadModifier);
    settle();
    ASSERT_EQ(g_objects.size(), 2);
    // The duplicate lies exactly on its original, without an offset.
    EXPECT_EQ(g_objects[2].shape.corners, g_objects[1].shape.corners);
    EXPECT_EQ(g_objects[2].name, "□矩形2");
    EXPECT_EQ(designer::selected_index(), 2);
    // A single new snapshot, so the one undo below takes the duplicate away again.
    EXPECT_EQ(g_document.snapshots.size(), images + 1);
    keys(QKeySequence::Undo);
    EXPECT_EQ(g_objects.size(), 1);

    // A hidden current object is not copied: nothing from an earlier copy is pasted.
    g_objects[1].is_hidden = true;
    // The undo may have moved the current object, so it is set again. The object copied by the
    // first key press could still be on the clipboard, and a paste of it would make the count 2.
    designer::selected_index() = 1;
    QTest::keyClick(canvas(), Qt::Key_Plus, Qt::KeypadModifier);
    settle();
    EXPECT_EQ(g_objects.size(), 1);
}

TEST_F(MainWindowHistory, CutCopyAndPasteWithinALabelAndIntoTheNextOne)
{
    QTemporaryDir folder;
    const std::string next = (folder.path() + "/next.kvd").toStdString();
    // Saved before anything is drawn, while the label is still empty.
    ASSERT_TRUE(g_document.save_label_file(next));  // an empty label to open later

    draw(6, {300, 200}, {420, 280});
    draw(5, {450, 200}, {560, 300});
    // The rows build on each other. Copy takes the current object when the selection is empty. The
    // cut of 1 and 2 leaves the third object, the pasted rectangle, which becomes number 1; the
    // last paste adds the other two above it.
    struct Step {
        const char* name;
        int command;
        int32_t current;
        std::vector<int32_t> selection;
        bool result;
        std::vector<int> kinds;
        bool paste_greyed;
    } steps[] = {
        {"paste with nothing copied", CMD_PASTE, 0, {}, false, {OBJ_RECTANGLE, OBJ_ELLIPSE}, true},
        {"cut with nothing selected", CMD_CUT, 0, {}, false, {OBJ_RECTANGLE, OBJ_ELLIPSE}, true},
        {"copy the rectangle", CMD_COPY, 1, {}, true, {OBJ_RECTANGLE, OBJ_ELLIPSE}, false},
        {"paste it", CMD_PASTE, 0, {}, true, {OBJ_RECTANGLE, OBJ_ELLIPSE, OBJ_RECTANGLE}, false},
        {"cut both of the first two", CMD_CUT, 0, {1, 2}, true, {OBJ_RECTANGLE}, false},
        {"paste them back on top", CMD_PASTE, 0, {}, true, {OBJ_RECTANGLE, OBJ_RECTANGLE, OBJ_ELLIPSE}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Set for each row, because the command before may have left its own selection; 0 means no
        // current object.
        designer::selected_index() = s.current;
        designer::selection() = s.selection;
        const size_t images = g_document.snapshots.size();
        EXPECT_EQ(window_->run_command(s.command), s.result);
        EXPECT_EQ(kinds(), s.kinds);
        // Cut and paste are edits; copy is not.
        const bool edit = s.result && s.command != CMD_COPY;
        EXPECT_EQ(g_document.snapshots.size(), images + (edit ? 1 : 0));
        EXPECT_EQ(window_->paste_icon_greyed(), s.paste_greyed);
    }
    // Fresh names in drawing order.
    EXPECT_EQ(g_objects[1].name, "□矩形1");
    EXPECT_EQ(g_objects[2].name, "□矩形2");
    // Names are numbered per kind: the ellipse is the third object but the first of its kind.
    EXPECT_EQ(g_objects[3].name, "○圆形1");

    // Into the next label: the clipboard outlives the label it came from.
    g_modified = false;
    on_files_dropped(next);
    settle();
    ASSERT_EQ(g_label_path, next);
    ASSERT_TRUE(g_objects.empty());
    // Opening a label starts a new history, so an undo cannot lead back into the label before.
    ASSERT_EQ(g_document.snapshots.size(), 1u);
    EXPECT_TRUE(window_->run_command(CMD_PASTE));
    EXPECT_EQ(kinds(), (std::vector<int>{OBJ_RECTANGLE, OBJ_ELLIPSE}));
    EXPECT_TRUE(g_modified);
    // Both objects came from one paste, so one undo removes them and reaches the state of the
    // file, which clears the modified flag.
    keys(QKeySequence::Undo);
    EXPECT_TRUE(g_objects.empty());
    EXPECT_FALSE(g_modified);
}

// The command also cuts the history down to one snapshot, which must not make unsaved work look
// saved.
TEST_F(MainWindowHistory, EmptyClipboardCommandKeepsTheModifiedFlag)
{
    draw(6, {300, 200}, {420, 280});
    designer::selected_index() = 1;
    ASSERT_TRUE(window_->run_command(CMD_COPY));
    ASSERT_TRUE(g_modified);
    g_clear_clipboard = 0;
    window_->run_command(CMD_EMPTY_CLIPBOARD);
    EXPECT_FALSE(designer::g_canvas.can_paste());
    EXPECT_EQ(g_clear_clipboard, 0);
    // The one snapshot left holds the label with its rectangle, so there is nothing to undo
    // although the label was edited.
    EXPECT_EQ(g_document.snapshots.size(), 1u);
    EXPECT_TRUE(g_modified);
    EXPECT_TRUE(window_->undo_icon_greyed());
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back(), "清空剪贴板完毕！");
    // One edit and one undo later the label still differs from its file.
    draw(5, {450, 200}, {560, 300});
    keys(QKeySequence::Undo);
    EXPECT_EQ(g_objects.size(), 1);
    // In the first test an undo to the oldest snapshot cleared the flag. Here the oldest snapshot
    // holds an unsaved rectangle, so the flag must stay set.
    EXPECT_TRUE(g_modified);
}

// Which menu opens depends on the object under the mouse, its state and the clipboard. The test
// checks the choice first, then the items shown, then what they do.
TEST_F(MainWindowHistory, RightClickOpensTheMenuOfTheObjectsState)
{
    draw(6, {300, 200}, {420, 280});  // rectangle
    draw(1, {600, 200}, {800, 300});  // linear barcode
    ASSERT_EQ(kinds(), (std::vector<int>{OBJ_RECTANGLE, OBJ_BARCODE}));
    // The first point is the middle of the rectangle, the second lies 10 pixels inside the corner
    // where the barcode's drag began, and the third is outside both.
    const QPoint on_rectangle{360, 240}, on_barcode{610, 210}, beside{900, 500};
    const auto menu = [&](const char* name) { return window_->findChild<QMenu*>(QString::fromUtf8(name)); };
    const auto item = [&](const char* menu_name, const char* caption) {
        // An item's object name is its menu's name, an underscore and its caption, so equal
        // captions in different menus stay apart.
        QAction* a = menu(menu_name)->findChild<QAction*>(QString::fromUtf8(menu_name) + "_" + QString::fromUtf8(caption));
        EXPECT_NE(a, nullptr) << menu_name << " " << caption;
        return a;
    };
    const auto right_click = [&](QPoint at) -> QMenu* {
        QTest::mousePress(canvas(), Qt::RightButton, {}, at);
        QTest::mouseRelease(canvas(), Qt::RightButton, {}, at);
        settle();
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // An open popup would take the next mouse press, so it is closed at once. The menu object
        // itself lives on, and callers may compare the pointer and read its items.
        if (shown != nullptr)
            shown->hide();
        settle();
        return shown;
    };
    const auto reset = [&] {
        for (LabelObject& o : g_objects)
            o.is_hidden = o.is_locked = false;
        // Only the first object has its kind changed by the cases, so only that one is put back.
        g_objects[1].shape.kind = OBJ_RECTANGLE;
        designer::clear_selection();
    };

    // The state is a function because it has to run after reset(), not while the table is built.
    // Hidden goes before locked when an object is both, and a locked paragraph opens no menu at
    // all.
    struct Case {
        const char* what;
        std::function<void()> state;
        QPoint at;
        const char* menu;  // nullptr: no menu
    } cases[] = {
        {"an object", [] {}, on_rectangle, "复制"},
        {"a barcode", [] {}, on_barcode, "复制"},
        {"a hidden object", [] { g_objects[1].is_hidden = true; }, on_rectangle, "可见"},
        {"a hidden locked object", [] { g_objects[1].is_hidden = g_objects[1].is_locked = true; }, on_rectangle, "可见"},
        {"a locked object", [] { g_objects[1].is_locked = true; }, on_rectangle, "锁定"},
        {"a paragraph", [] { g_objects[1].shape.kind = OBJ_PARAGRAPH; }, on_rectangle, "文字2"},
        {"a locked paragraph",
         [] {
             g_objects[1].shape.kind = OBJ_PARAGRAPH;
             g_objects[1].is_locked = true;
         },
         on_rectangle, nullptr},
        {"a member of a multiple selection", [] { designer::selection() = {2, 1}; }, on_rectangle, "复制"},
        {"beside every object, nothing copied", [] {}, beside, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.state();
        QMenu* shown = right_click(c.at);
        EXPECT_EQ(shown, c.menu == nullptr ? nullptr : menu(c.menu));
    }

    // The object menu shows the barcode export only over a barcode, the alias only for one object.
    reset();
    right_click(on_rectangle);
    // Items keep their visible and enabled settings after the menu closes, so they can be read
    // once right_click() has returned.
    EXPECT_FALSE(item("复制", "导出选中条码图片")->isVisible());
    EXPECT_TRUE(item("复制", "设置图层别名...")->isVisible());
    EXPECT_FALSE(item("复制", "粘贴(&V)")->isEnabled()) << "nothing copied";
    right_click(on_barcode);
    EXPECT_TRUE(item("复制", "导出选中条码图片")->isVisible());
    EXPECT_TRUE(item("复制", "批量导出条码图片")->isVisible());
    // A selection of two with no single current object is the case in which an alias has no one
    // object to go to.
    designer::selection() = {2, 1};
    designer::selected_index() = 0;
    right_click(on_rectangle);
    EXPECT_FALSE(item("复制", "设置图层别名...")->isVisible());

    // With something copied the paragraph menu pastes, and a click beside the objects opens
    // the paste-only menu, whose paste lands on the label.
    reset();
    designer::selected_index() = 2;
    ASSERT_TRUE(window_->run_command(CMD_COPY));
    g_objects[1].shape.kind = OBJ_PARAGRAPH;
    EXPECT_EQ(right_click(on_rectangle), menu("文字2"));
    EXPECT_TRUE(item("文字2", "粘贴(&V)")->isEnabled());
    g_objects[1].shape.kind = OBJ_RECTANGLE;
    EXPECT_EQ(right_click(beside), menu("粘贴右键"));
    // Triggering the action does what choosing the item would, although the menu is already
    // hidden.
    item("粘贴右键", "粘贴(&V)")->trigger();
    settle();
    ASSERT_EQ(g_objects.size(), 3);
    // The copied object was number 2, the barcode, and a paste adds on top, so it arrives as
    // number 3.
    EXPECT_EQ(g_objects[3].shape.kind, OBJ_BARCODE);

    // The items act through the program's commands: unhide, unlock, delete.
    reset();
    g_objects[1].is_hidden = true;
    // Flags written straight into an object make no snapshot. Only the three menu commands count:
    // unhide, unlock and delete give steps + 3.
    const size_t steps = g_document.snapshots.size();
    ASSERT_EQ(right_click(on_rectangle), menu("可见"));
    item("可见", "可见")->trigger();
    EXPECT_FALSE(g_objects[1].is_hidden);
    g_objects[1].is_locked = true;
    ASSERT_EQ(right_click(on_rectangle), menu("锁定"));
    item("锁定", "解除锁定")->trigger();
    EXPECT_FALSE(g_objects[1].is_locked);
    ASSERT_EQ(right_click(on_rectangle), menu("复制"));
    item("复制", "删除...")->trigger();
    settle();
    // The rectangle was number 1. With it gone, the original barcode and its pasted copy move down
    // to 1 and 2.
    EXPECT_EQ(kinds(), (std::vector<int>{OBJ_BARCODE, OBJ_BARCODE}));
    EXPECT_EQ(g_document.snapshots.size(), steps + 3);
    // Two objects and the label-page entry: 2 + 1 = 3.
    EXPECT_EQ(layers()->count(), 3);
}

} // namespace
} // namespace kv
