/*
 * Checks the translation table, the lookup rules and the rewriting of window captions against
 * small SQLite files made for each test. The fixture gives every test its own temporary folder; a
 * test fills a database with make_standard or make_database, opens it with open_translation and
 * compares texts. The BuiltDatabase tests open the program folder's own database and do without
 * the fixture. The table and the UI language are shared by the whole process, so tests have to
 * reset them before the next one runs.
 */
#include "app/translation.h"

#include "app/settings.h"
#include "platform/text/encoding.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "render/ui_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/qt_test_env.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace kv;

namespace {


// An empty field is stored as NULL by make_database, so a row can leave out a translation.
struct Row {
    std::string chinese, big5, english, japanese;
};

// A translation database written the way the build writes it.
class TranslationTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string db_path;

    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so it needs this modifiable string
        // and not a literal.
        std::string templ = (fs::temp_directory_path() / "kvtranslate-XXXXXX").string();
        dir = ::mkdtemp(templ.data());
        db_path = (dir / "All.lngu").string();
    }
    void TearDown() override
    {
        // Clears the shared table and language, so a test that opened an English database does not
        // change the texts of the next.
        close_translation();
        set_ui_language(0);
        fs::remove_all(dir);
    }
    // Creates the table in a file that must not have it yet. With no rows just the schema is
    // written, which lets tests use tables of another shape. A failed ASSERT leaves only this
    // helper, not the calling test.
    void make_database(const std::vector<Row>& rows, const char* schema =
                           "CREATE TABLE Language (chinese TEXT PRIMARY KEY, big5 TEXT, english TEXT, japanese TEXT)")
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        if (!rows.empty()) {
            // Prepared only when there are rows, because the four placeholders would not fit a
            // table with fewer columns.
            ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Language VALUES (?, ?, ?, ?)", -1, &st, nullptr), SQLITE_OK);
        }
        for (const Row& r : rows) {
            const std::string* v[4] = {&r.chinese, &r.big5, &r.english, &r.japanese};
            // SQLite numbers its parameters from 1, hence i + 1. Each round binds all four, so
            // nothing carries over from the row before.
            for (int i = 0; i < 4; ++i) {
                if (v[i]->empty())
                    sqlite3_bind_null(st, i + 1);
                else
                    sqlite3_bind_text(st, i + 1, v[i]->c_str(), static_cast<int>(v[i]->size()), SQLITE_TRANSIENT);
            }
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    void make_standard()
    {
        // Some rows are there for one rule: "请输入：" has its colon in the key, "空英文" has no
        // translation at all, "打开" has its own Traditional form and "文件" a Japanese one.
        make_database({{"确定", "", "OK", ""},
                       {"文件", "", "File", "ファイル"},
                       {"取消", "", "Cancel", ""},
                       {"标签宽度", "", "Label width", ""},
                       {"打开", "開啟舊檔", "Open", ""},
                       {"请输入：", "", "Please enter:", ""},
                       {"空英文", "", "", ""},
                       {"直线", "", "Solid", ""},
                       {"划线", "", "Dash", ""},
                       {"属性", "", "Properties", ""},
                       {"页面", "", "Page", ""},
                       {"毫米", "", "mm", ""},
                       {"显示提示", "", "Show tips", ""},
                       {"选项", "", "Options", ""},
                       {"编辑", "", "Edit", ""},
                       {"撤消", "", "Undo", ""},
                       {"工具", "", "Tools", ""},
                       {"名称", "", "Name", ""},
                       {"设置", "", "Settings", ""}});
    }
};

} // namespace

TEST_F(TranslationTest, SimplifiedChineseLeavesTextsAlone)
{
    make_standard();
    ASSERT_TRUE(open_translation(0, db_path));
    EXPECT_EQ(text::edition_language(), 0);
    EXPECT_EQ(translate_ui_text("确定"), "确定");
    EXPECT_EQ(translate_ui_text(QStringLiteral("文件")), QStringLiteral("文件"));
    EXPECT_EQ(render::ui_font_face("宋体"), "宋体");
}

// Qt's own message-box buttons follow the chosen language.
TEST_F(TranslationTest, QtsOwnButtonsSpeakTheChosenLanguage)
{
    const auto yes_text = [] {
        // A new box on every call gets its buttons after the language change under test.
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return box.button(QMessageBox::Yes)->text();
    };
    set_ui_language(2);
    // Language 2 loads no Qt translation, so this is Qt's built-in text.
    EXPECT_EQ(yes_text(), "&Yes");
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        set_ui_language(language);
        // The same character is used in Simplified and Traditional Chinese, so one check serves
        // both languages.
        EXPECT_TRUE(yes_text().contains(QChar(0x662F))) << yes_text().toStdString();  // 是
    }
    set_ui_language(0);
}

TEST_F(TranslationTest, EnglishLooksUpTheDatabase)
{
    make_standard();
    ASSERT_TRUE(open_translation(2, db_path));
    EXPECT_EQ(text::edition_language(), 2);
    // Covers each step of the lookup: the exact row, the moved mnemonic, outer spaces, suffixes
    // and misses. "(&X)" is exactly four bytes, which is too short for the mnemonic rule, so it
    // comes back as it is.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"确定", "OK"},
        {"确定(&O)", "&OK"},          // mnemonic moves onto its letter
        {"取消(&C)", "&Cancel"},
        {"文件(&F)", "&File"},
        {"标签宽度(&Q)", "&Label width"}, // no such letter: the first letter, never a bracket
        {" 工具(&T) ", " &Tools "},   // spaces around are kept
        {"标签宽度：", "Label width:"},
        {"设置...", "Settings..."},
        {"请输入：", "Please enter:"}, // an exact row wins over the suffix rule
        {"没有这一行", "没有这一行"},  // a miss comes back unchanged
        {"空英文", "空英文"},          // an empty English column is no translation
        {"", ""},
        {"(&X)", "(&X)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translate_ui_text(c.in), c.out) << c.in;
    std::string s = "取消";
    // The std::string and QString forms are separate overloads, so each gets its own check.
    translate_ui_text_in_place(s);
    EXPECT_EQ(s, "Cancel");
    QString q = QStringLiteral("确定");
    translate_ui_text_in_place(q);
    EXPECT_EQ(q, QStringLiteral("OK"));
    EXPECT_EQ(render::ui_font_face("宋体"), "Tahoma");
}

TEST_F(TranslationTest, JapaneseUsesItsColumnThenEnglish)
{
    make_standard();
    ASSERT_TRUE(open_translation(3, db_path));
    // The edition has the same value as for English, so only text::ui_language tells the two
    // apart.
    EXPECT_EQ(text::edition_language(), 2);
    EXPECT_EQ(translate_ui_text("文件"), "ファイル");
    // This row has no Japanese text, so the English one is used.
    EXPECT_EQ(translate_ui_text("确定"), "OK");
    EXPECT_EQ(render::ui_font_face("宋体"), "宋体");
}

TEST_F(TranslationTest, TraditionalChineseConvertsWithOrWithoutTheDatabase)
{
    make_standard();
    ASSERT_TRUE(open_translation(1, db_path));
    EXPECT_EQ(text::edition_language(), 1);
    EXPECT_EQ(translate_ui_text("打开"), "開啟舊檔");   // the table's own form
    // No row has this text, so the result comes from the conversion alone.
    EXPECT_EQ(translate_ui_text("条码标签"), "條碼標籤"); // conversion
    // Only the table goes; the language stays Traditional, so the next text must still be
    // converted.
    close_translation();
    EXPECT_EQ(translate_ui_text("文件打开失败！"), "檔案開啟失敗！");
    EXPECT_EQ(render::ui_font_face("宋体"), "Tahoma");
}

TEST_F(TranslationTest, BadDatabasesGiveUntranslatedTexts)
{
    // Three unusable files: none at all, one with an SQLite header followed by nonsense, and plain
    // text. The explicit length of 40 keeps the bytes after the embedded zero, which would
    // otherwise end the string; it counts 39 characters and the literal's closing zero.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"missing", ""},
        {"garbage", std::string("SQLite format 3\0garbage garbage garbage", 40)},
        {"text", "确定\tOK\n"},
    };
    for (const Case& c : cases) {
        // Removes the file of the previous case, so that "missing", which writes nothing, really
        // has no file.
        fs::remove(db_path);
        if (!c.bytes.empty())
            std::ofstream(db_path, std::ios::binary) << c.bytes;
        EXPECT_FALSE(open_translation(2, db_path)) << c.name;
        // The language is English by now, yet the text stays as written because the failed load
        // left the table empty.
        EXPECT_EQ(translate_ui_text("确定"), "确定") << c.name;
    }
    fs::remove(db_path);
    make_database({}, "CREATE TABLE Other (chinese TEXT)");
    EXPECT_FALSE(open_translation(2, db_path));
}

TEST_F(TranslationTest, OlderTablesAndGbkTexts)
{
    // A table without the Japanese column whose texts are GBK bytes.
    const std::string chinese = text::utf8_to_gbk("条码");
    // The capitals check that column names are matched without regard to case. Both missing
    // columns, big5 and japanese, are read as NULL.
    make_database({}, "CREATE TABLE Language (Chinese TEXT, English TEXT)");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Language VALUES (?, 'Barcode')", -1, &st, nullptr), SQLITE_OK);
    // Bound as a blob so that SQLite stores the GBK bytes untouched. column_text finds that they
    // are not valid UTF-8 and converts them, which is why the UTF-8 key below matches.
    sqlite3_bind_blob(st, 1, chinese.data(), static_cast<int>(chinese.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_TRUE(open_translation(2, db_path));
    EXPECT_EQ(translate_ui_text("条码"), "Barcode");
}

TEST_F(TranslationTest, TranslateWindowRewritesEveryCaption)
{
    make_standard();
    ASSERT_TRUE(open_translation(2, db_path));

    // Builds one window with many kinds of caption: titles, menus, actions, tips, tabs, list
    // entries, a suffix and tree texts. The widgets end up owned by the window through their
    // layouts and parents, so none is deleted by hand.
    QMainWindow window;
    window.setObjectName(QStringLiteral("主窗口"));
    window.setWindowTitle(QStringLiteral("设置"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("文件(&F)"));
    QAction* open = file->addAction(QStringLiteral("打开"));
    open->setObjectName(QStringLiteral("打开菜单"));
    open->setStatusTip(QStringLiteral("打开"));
    file->addSeparator();
    QMenu* sub = file->addMenu(QStringLiteral("编辑"));
    sub->addAction(QStringLiteral("撤消(&U)"));
    QToolBar* bar = window.addToolBar(QStringLiteral("工具"));
    bar->addAction(open); // shared with the menu: translated once

    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("属性页"));
    auto* layout = new QVBoxLayout(central);
    auto* label = new QLabel(QStringLiteral("标签宽度："));
    label->setObjectName(QStringLiteral("宽度标签"));
    auto* button = new QPushButton(QStringLiteral("确定(&O)"));
    button->setObjectName(QStringLiteral("确定按钮"));
    button->setToolTip(QStringLiteral("确定"));
    auto* group = new QGroupBox(QStringLiteral("选项"));
    auto* radio = new QRadioButton(QStringLiteral("显示提示"), group);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("直线"), QStringLiteral("划线")});
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("名称"));
    auto* user_text = new QLineEdit(QStringLiteral("ABC-123"));
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("属性"));
    tabs->addTab(new QWidget, QStringLiteral("页面"));
    auto* spin = new QDoubleSpinBox;
    spin->setSuffix(QStringLiteral("毫米"));
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("名称")});
    // The tree given as parent takes ownership of the item, so the pointer need not be kept.
    new QTreeWidgetItem(tree, QStringList{QStringLiteral("页面")});
    for (QWidget* w : std::initializer_list<QWidget*>{label, button, group, combo, edit, user_text, tabs, spin, tree})
        layout->addWidget(w);
    window.setCentralWidget(central);

    ui::translate_captions(&window);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Settings"));
    // The mnemonic is stripped, the row "文件" found and the letter put back: "文件(&F)" gives
    // "&File".
    EXPECT_EQ(file->title(), QStringLiteral("&File"));
    EXPECT_EQ(open->text(), QStringLiteral("Open"));
    EXPECT_EQ(open->statusTip(), QStringLiteral("Open"));
    EXPECT_EQ(sub->title(), QStringLiteral("Edit"));
    EXPECT_EQ(sub->actions().value(0)->text(), QStringLiteral("&Undo"));
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Tools"));
    EXPECT_EQ(label->text(), QStringLiteral("Label width:"));
    EXPECT_EQ(button->text(), QStringLiteral("&OK"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("OK"));
    EXPECT_EQ(group->title(), QStringLiteral("Options"));
    EXPECT_EQ(radio->text(), QStringLiteral("Show tips"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Dash"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Name"));
    EXPECT_EQ(user_text->text(), QStringLiteral("ABC-123"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Properties"));
    EXPECT_EQ(spin->suffix(), QStringLiteral("mm"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Page"));
    // Object names are how code finds controls: never translated.
    EXPECT_EQ(button->objectName(), QStringLiteral("确定按钮"));
    EXPECT_EQ(window.objectName(), QStringLiteral("主窗口"));

    EXPECT_TRUE(untranslated_captions(&window).empty());
    // Added after the translation and without a row in the table, so this is the one Chinese
    // caption left to report.
    combo->addItem(QStringLiteral("点线"));
    const auto left = untranslated_captions(&window);
    // ASSERT and not EXPECT, because the next line reads the first element.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("点线"), std::string::npos);
}

TEST_F(TranslationTest, SimplifiedUiLeavesWindowsAlone)
{
    make_standard();
    ASSERT_TRUE(open_translation(0, db_path));
    QLabel label(QStringLiteral("确定"));
    ui::translate_captions(&label);
    EXPECT_EQ(label.text(), QStringLiteral("确定"));
    // The search goes by the characters and not by the language, so an untouched Simplified
    // caption is listed even when it is meant to be there.
    EXPECT_EQ(untranslated_captions(&label).size(), 1u);
    // A null window must be accepted without a crash.
    ui::translate_captions(nullptr);
}

TEST(BuiltDatabase, ProgramFolderHoldsTheTranslations)
{
    // The build writes LANGUAGE/All.lngu from resources/translations.tsv.
    ASSERT_TRUE(open_translation(2));
    EXPECT_EQ(translate_ui_text("确定"), "OK");
    // There is no fixture here, so the test itself resets the shared table and language.
    close_translation();
    set_ui_language(0);
}

// The renderers' fixed texts, date and time names and default face follow the program's language.
TEST(BuiltDatabase, RenderersSpeakTheUiLanguage)
{
    // Simplified Chinese comes last, so the process is left in language 0 when the loop ends;
    // close_translation alone would not reset it.
    struct Case {
        int language;
        const char* lost_link;
        const char* face;
    } cases[] = {
        {2, "Picture link lost", "Tahoma"},
        {1, "圖片連結丟失", "Tahoma"},
        {0, "图片链接丢失", "宋体"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(open_translation(c.language));
        EXPECT_EQ(text::ui_text("图片链接丢失"), c.lost_link);
        EXPECT_EQ(render::ui_font_face("宋体"), c.face);
    }
    close_translation();
}
