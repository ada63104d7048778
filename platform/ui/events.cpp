#include "platform/ui/events.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace kv::ui {

void process_pending_events()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

std::string dropped_local_files(const QMimeData& data)
{
    std::string dropped;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            return {};
        if (!dropped.empty())
            dropped += "\r\n";
        dropped += QFileInfo(url.toLocalFile()).absoluteFilePath().toStdString();
    }
    return dropped;
}

} // namespace kv::ui
