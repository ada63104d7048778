#include "platform/ui/processes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace kv::ui {

bool start_program(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& working_folder)
{
    if (program.empty())
        return false;
    QStringList args;
    for (const auto& a : arguments)
        args << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program), args, QString::fromStdString(working_folder));
}

std::string help_topic_path(const std::string& program_folder, const std::string& topic)
{
    QString t = QString::fromStdString(topic);
    t.replace('\\', '/');
    const int marker = t.indexOf("::/");
    if (marker < 0)
        return {};
    const QString page = t.mid(marker + 3);
    if (page.isEmpty())
        return {};
    const QString help_root = QDir::cleanPath(QDir(QString::fromStdString(program_folder)).filePath("help"));
    const QString path = QDir::cleanPath(help_root + "/" + page);
    if (!path.startsWith(help_root + "/"))
        return {};
    return path.toStdString();
}

bool open_help_topic(const std::string& program_folder, const std::string& topic)
{
    const std::string path = help_topic_path(program_folder, topic);
    if (path.empty() || !QFileInfo::exists(QString::fromStdString(path)))
        return false;
    return start_program("xdg-open", {path});
}

} // namespace kv::ui
