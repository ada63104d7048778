#include "platform/ui/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace kv::ui {

std::string runtime_folder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder.toStdString();
}

SingleInstance::SingleInstance(std::string name, std::string folder)
{
    if (folder.empty())
        folder = runtime_folder();
    path_ = QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name) + ".lock").toStdString();
}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire()
{
    if (held_)
        return true;
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(path_));
    // Age alone never makes the lock stale: a long session must keep it. A lock whose
    // process is gone is recognised by QLockFile and removed.
    lock_->setStaleLockTime(0);
    held_ = lock_->tryLock(0);
    if (!held_)
        lock_.reset();
    return held_;
}

void SingleInstance::release()
{
    if (lock_)
        lock_->unlock();
    lock_.reset();
    held_ = false;
}

} // namespace kv::ui
