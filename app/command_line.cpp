/*
 * Maps the start arguments to a StartRequest by trying the print switch first and then, for a
 * single argument, its file extension. Paths are made absolute on the way out, and nothing here
 * checks that the file exists.
 */
#include "app/command_line.h"

#include <QFileInfo>
#include <QString>

namespace kv {

std::string file_extension_of(const std::string& path)
{
    // Only the part after the last dot counts, so "a.b.KVD" gives "kvd".
    return QFileInfo(QString::fromStdString(path)).suffix().toLower().toStdString();
}

std::string absolute_path_of(const std::string& path)
{
    if (path.empty())
        return path;
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

StartRequest parse_command_line(const std::vector<std::string>& arguments)
{
    StartRequest request;
    if (arguments.empty())
        return request;
    if (QString::fromStdString(arguments[0]).compare("-print", Qt::CaseInsensitive) == 0) {
        if (arguments.size() >= 2 && !arguments[1].empty()) {
            request.action = StartAction::PrintLabel;
            request.path = absolute_path_of(arguments[1]);
            // Extra arguments don't stop the print; they are only flagged.
            request.ignored_arguments = arguments.size() > 2;
        } else {
            request.ignored_arguments = true;
        }
        return request;
    }
    if (arguments.size() == 1) {
        const std::string ext = file_extension_of(arguments[0]);
        if (ext == "kvd") {
            request.action = StartAction::OpenLabel;
            request.path = absolute_path_of(arguments[0]);
            return request;
        }
        if (ext == "xdb") {
            request.action = StartAction::OpenBatch;
            request.path = absolute_path_of(arguments[0]);
            return request;
        }
    }
    // Reached with two or more arguments, or one of another extension; the action stays Normal.
    request.ignored_arguments = true;
    return request;
}

} // namespace kv
