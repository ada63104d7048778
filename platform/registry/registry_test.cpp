/*
 * Runs the registry functions against a temporary home and checks the results on disk and through
 * the real xdg-mime tool. Each test builds its TemporaryHome first, since the paths are worked out
 * anew at every call and must already point there. The file type tests therefore depend on the
 * desktop tools being installed.
 */
#include "platform/registry/registry.h"

#include "platform/shell/shell.h"
#include "platform/shell/temporary_home.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kv::registry {
namespace {

// A file that can't be opened reads as "".
std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Trailing newlines are cut so that answers compare directly with a type or desktop id. A tool
// that doesn't start gives "".
std::string answer(const std::vector<std::string>& args)
{
    std::string out;
    shell::run_tool("xdg-mime", args, &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(KeyStore, KeepsValuesPerKeyAndRemovesWholeKeys)
{
    shell::testing::TemporaryHome home;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\条码 7";
    ASSERT_TRUE(set_value(key, "DisplayName", "条码 7"));
    ASSERT_TRUE(set_value(key, "", "default"));
    ASSERT_TRUE(set_value("HKEY_CURRENT_USER\\Other", "x", "1"));
    // The lookup is in lower case although the value was stored as "DisplayName": value names
    // match regardless of ASCII case.
    EXPECT_EQ(value(key, "displayname").value_or(""), "条码 7");
    EXPECT_EQ(value(key, "").value_or(""), "default");
    EXPECT_EQ(key_store_path(), home.config + "/korvell/registry.ini");

    EXPECT_TRUE(delete_key(key));
    EXPECT_FALSE(value(key, "DisplayName"));
    EXPECT_FALSE(delete_key(key));
    EXPECT_EQ(value("HKEY_CURRENT_USER\\Other", "x").value_or(""), "1");
    // Searches the raw file, so a section header left behind without values would be noticed too.
    EXPECT_EQ(read(key_store_path()).find("Uninstall"), std::string::npos);
}

TEST(FileTypes, TheMimePackageNamesOurTypesAndGoesAgain)
{
    shell::testing::TemporaryHome home;
    ASSERT_TRUE(write_mime_package("korvell", {{"application/x-korvell-label", "kvd", "Korvell files"},
                                               {"application/x-korvell-batch", "xdb", "Korvell Data files"}}));
    EXPECT_EQ(mime_package_path("korvell"), home.data + "/mime/packages/korvell.xml");
    // One byte of content says nothing about the type, so the answer has to come from the glob
    // patterns in the package.
    std::ofstream(home.root + "/货架.kvd") << "x";
    std::ofstream(home.root + "/batch.xdb") << "x";
    EXPECT_EQ(answer({"query", "filetype", home.root + "/货架.kvd"}), "application/x-korvell-label");
    EXPECT_EQ(answer({"query", "filetype", home.root + "/batch.xdb"}), "application/x-korvell-batch");

    std::filesystem::remove(mime_package_path("korvell"));
    // Deleting the XML leaves the built database as it was; the rebuild makes the type disappear.
    // The packages folder still exists, so the refresh does run.
    refresh_databases();
    EXPECT_NE(answer({"query", "filetype", home.root + "/货架.kvd"}), "application/x-korvell-label");
}

TEST(FileTypes, DefaultApplicationsComeAndGoWithoutTouchingOthers)
{
    shell::testing::TemporaryHome home;
    std::filesystem::create_directories(home.data + "/applications");
    std::ofstream(home.data + "/applications/korvell.desktop")
        << "[Desktop Entry]\nType=Application\nName=Korvell\nExec=korvell %f\nMimeType=application/x-korvell-label;\n";
    // Covers an unrelated type that must survive and a list where our id stands behind another
    // one.
    std::ofstream(home.config + "/mimeapps.list")
        << "[Default Applications]\ntext/plain=editor.desktop\n[Added Associations]\n"
           "application/x-korvell-label=other.desktop;korvell.desktop;\n";
    ASSERT_TRUE(set_default_application("application/x-korvell-label", "korvell.desktop"));
    EXPECT_EQ(answer({"query", "default", "application/x-korvell-label"}), "korvell.desktop");

    remove_default_application("korvell.desktop");
    const std::string list = read(home.config + "/mimeapps.list");
    // The id can follow '=' as the first item or ';' as a later one, hence two searches.
    EXPECT_EQ(list.find("=korvell.desktop"), std::string::npos) << list;
    EXPECT_EQ(list.find(";korvell.desktop"), std::string::npos) << list;
    EXPECT_NE(list.find("text/plain=editor.desktop"), std::string::npos) << list;
    EXPECT_NE(list.find("application/x-korvell-label=other.desktop;"), std::string::npos) << list;
}

TEST(FileTypes, IconsBecome48PixelPngsInTheHicolorTheme)
{
    shell::testing::TemporaryHome home;
    // QGuiApplication keeps a reference to argc and uses argv, so both must outlive it.
    int argc = 1;
    char name[] = "registry-test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // At 32 pixels the source differs from the target size, which sends install_icon through its
    // scaling step.
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const std::string ico = home.root + "/newfile.ico";
    ASSERT_TRUE(picture.save(QString::fromStdString(ico), "ICO"));

    const std::string path = install_icon(ico, mime_icon_name("application/x-korvell-label"), "mimetypes");
    EXPECT_EQ(path, home.data + "/icons/hicolor/48x48/mimetypes/application-x-korvell-label.png");
    QImage written(QString::fromStdString(path));
    EXPECT_EQ(written.size(), QSize(48, 48));
    EXPECT_EQ(install_icon(home.root + "/missing.ico", "x", "apps"), "");
}

} // namespace
} // namespace kv::registry
