#include "platform/ui/Traduzioni.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace ui {

bool caricaTraduzioniQt()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // A property of the application, so that the host's copy of this code
    // and the library's see the same mark.
    static const char kMarca[] = "quadrel_traduzioni_qt";
    if (app->property(kMarca).toBool())
        return true;
    const QStringList cartelle = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QStringLiteral("/usr/share/qt6/translations")};
    for (const QString &cartella : cartelle) {
        auto *t = new QTranslator(app);
        if (t->load(QStringLiteral("qtbase_it"), cartella)) {
            QCoreApplication::installTranslator(t);
            app->setProperty(kMarca, true);
            return true;
        }
        delete t;
    }
    return false;
}

} // namespace ui
