/*
 * Checks names typed for templates and does the disk work behind the template tree: probing,
 * listing, renaming and deleting. The functions keep no state and tell the caller about failure
 * only through what they return. rename_template_entry does not check the new name, so
 * is_valid_template_name has to be run on the final name first.
 */
#include "setup/template_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace kv {

const char* const kStandardTemplateFolders[3] = {"_画基本图形", "_画条码图形", "_连接数据库"};

bool is_valid_template_name(const std::string& name)
{
    // Also catches the empty name, for which name.front() below would be undefined.
    if (name.find_first_not_of(' ') == std::string::npos)
        return false;
    if (name == "." || name == ".." || name.front() == '.')
        return false;
    // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up, as in Chinese names, do not
    // count as negative values below 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

bool is_folder_writable(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    if (!dir.exists())
        return false;
    QTemporaryFile probe(dir.filePath(".korvell-write-test-XXXXXX"));
    return probe.open();  // removed again when probe goes
}

namespace {
std::vector<std::string> sorted_names(const QStringList& names)
{
    std::vector<std::string> out;
    for (const QString& n : names)
        out.push_back(n.toStdString());
    // Sorts by byte value, so "B" comes before "a".
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

std::vector<std::string> list_template_subfolders(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    QStringList names;
    // Linked folders are left out, so a recursive walk cannot run in a circle through them.
    for (const QString& n : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
        if (!n.startsWith('.'))
            names << n;
    return sorted_names(names);
}

std::vector<std::string> list_template_files(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    QStringList names;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden))
        if (f.fileName().toLower().endsWith(".kvd") && !f.fileName().startsWith('.'))
            names << f.fileName();
    return sorted_names(names);
}

std::string last_path_component(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool delete_template_folder(const std::string& folder)
{
    QDir dir(QString::fromStdString(folder));
    if (!dir.exists())
        return false;
    dir.removeRecursively();
    // False can also mean that part of the contents is already gone.
    return !QFileInfo::exists(QString::fromStdString(folder));
}

bool rename_template_entry(const std::string& from, const std::string& to)
{
    const QString target = QString::fromStdString(to);
    // exists() is false for a link whose target is missing, so links are tested separately.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return false;
    return QDir().rename(QString::fromStdString(from), target);
}

std::string with_template_extension(const std::string& name)
{
    return name.find(".kvd") == std::string::npos ? name + ".kvd" : name;
}

} // namespace kv
