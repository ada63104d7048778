#include "platform/ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace kv::ui {

bool use_qt_translation(const char* name)
{
    static QTranslator* installed = nullptr;
    if (QCoreApplication::instance() == nullptr)
        return false;
    if (installed != nullptr) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (name == nullptr)
        return true;
    auto* t = new QTranslator;
    if (!t->load(QString::fromLatin1(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

} // namespace kv::ui
