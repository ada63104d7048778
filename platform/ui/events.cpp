#include "platform/ui/events.h"

#include <QCoreApplication>

namespace kv::ui {

void process_pending_events()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace kv::ui
