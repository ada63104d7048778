#include "platform/ui/dialogs.h"

#include "platform/ui/processes.h"
#include "platform/ui/qt_test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace kv::ui {
namespace {

TEST(FileFilter, ProgramFiltersBecomeQtFilters)
{
    struct Case {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"标签文件(*.kvd)|*.kvd", "标签文件(*.kvd) (*.kvd)"},
        {"矢量图片(EMF)|*.emf|BMP位图|*.bmp|JPG图片|*.jpg|TIF图片|*.tif",
         "矢量图片(EMF) (*.emf);;BMP位图 (*.bmp);;JPG图片 (*.jpg);;TIF图片 (*.tif)"},
        {"图片|*.bmp;*.jpg; *.png|所有文件|*.*", "图片 (*.bmp *.jpg *.png);;所有文件 (*.*)"},
        {"", ""},
        {"没有模式", ""},
        {"空模式||文本|*.txt", "文本 (*.txt)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(to_qt_filter(c.filter), c.qt);
    }
}

TEST(FileFilter, SavedNamesGetTheExtensionOfTheChosenEntry)
{
    const std::string images = "矢量图片(EMF)|*.emf|BMP位图|*.bmp|JPG图片|*.jpg|TIF图片|*.tif";
    struct Case {
        const char* path;
        std::string filter;
        int index;
        const char* default_ext;
        const char* expected;
    } cases[] = {
        {"/tmp/a", "标签文件(*.kvd)|*.kvd", 1, "", "/tmp/a.kvd"},
        {"/tmp/a.kvd", "标签文件(*.kvd)|*.kvd", 1, "", "/tmp/a.kvd"},
        {"/tmp/bar", images, 3, "emf;bmp;jpg;tif", "/tmp/bar.jpg"},
        {"/tmp/bar", "所有文件|*.*", 1, "emf;bmp;jpg;tif", "/tmp/bar.emf"},
        {"/tmp/bar", images, 9, "", "/tmp/bar"},
        {"", images, 1, "emf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(complete_extension(c.path, c.filter, c.index, c.default_ext), c.expected);
    }
}

TEST(FileDialog, HookAnswersInsteadOfTheDialog)
{
    FileDialogRequest seen;
    set_file_dialog_hook([&](const FileDialogRequest& r) {
        seen = r;
        return FileDialogResult{true, "/tmp/x.kvd", 1};
    });
    FileDialogRequest request;
    request.object_name = "文件对话框";
    request.filter = "标签文件(*.kvd)|*.kvd";
    request.save_mode = true;
    const auto result = run_file_dialog(request);
    set_file_dialog_hook({});
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.path, "/tmp/x.kvd");
    EXPECT_EQ(seen.object_name, "文件对话框");
    EXPECT_TRUE(seen.save_mode);
}

TEST(OutsidePrograms, ArgumentsAreNeverReadByAShell)
{
    QTemporaryDir dir;
    const std::string tricky = "a b; touch pwned $(touch pwned2)";
    ASSERT_TRUE(start_program("touch", {tricky}, dir.path().toStdString()));
    const QString expected = QDir(dir.path()).filePath(QString::fromStdString(tricky));
    for (int i = 0; i < 200 && !QFileInfo::exists(expected); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("pwned2")));
    EXPECT_FALSE(start_program("", {}));
}

TEST(OutsidePrograms, HelpTopicsStayInsideTheHelpFolder)
{
    struct Case {
        const char* topic;
        const char* expected;
    } cases[] = {
        {"\\korvell.chm::/code/9.htm", "/opt/kv/help/code/9.htm"},
        {"\\korvell.chm::/jqcz/comd.html", "/opt/kv/help/jqcz/comd.html"},
        {"\\korvell.chm::/../../etc/passwd", ""},
        {"\\korvell.chm::/", ""},
        {"no marker", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        EXPECT_EQ(help_topic_path("/opt/kv", c.topic), c.expected);
    }
    EXPECT_FALSE(open_help_topic("/nonexistent", "\\korvell.chm::/code/9.htm"));
}

} // namespace
} // namespace kv::ui
