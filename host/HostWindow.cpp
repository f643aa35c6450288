#include "host/HostWindow.h"

#include "module/EntryRoad.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <cstdio>

#include <map>

namespace host {

using EntryPoint = int (*)(int, int);

HostWindow::HostWindow(const QString &libraryPath, int user, const QString &home, QWidget *parent)
    : QMainWindow(parent), m_libraryPath(libraryPath), m_user(user), m_home(home)
{
    setWindowTitle(QStringLiteral("Quadrel - Contabilità generale - Utente %1").arg(user));
    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    auto *hint = new QLabel(QStringLiteral("Scegliere una funzione (doppio clic o Invio)."), central);
    lay->addWidget(hint);
    m_tree = new QTreeWidget(central);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("Funzione"), QStringLiteral("Entry point")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    std::map<QString, QTreeWidgetItem *> areas;
    for (const entry::FunctionInfo &f : entry::functions()) {
        QString area = QString::fromUtf8(f.area);
        if (!areas.count(area)) {
            auto *a = new QTreeWidgetItem(m_tree, {area});
            QFont bold = a->font(0);
            bold.setBold(true);
            a->setFont(0, bold);
            areas[area] = a;
        }
        auto *it = new QTreeWidgetItem(areas[area], {QString::fromUtf8(f.caption), QString::fromUtf8(f.exportName)});
        it->setData(0, Qt::UserRole, f.ordinal);
    }
    m_tree->sortItems(0, Qt::AscendingOrder);
    m_tree->expandAll();
    lay->addWidget(m_tree);
    setCentralWidget(central);
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *it) { open(it); });
    resize(640, 720);
    statusBar()->showMessage(QStringLiteral("Installazione: %1").arg(home));
}

HostWindow::~HostWindow()
{
    // The library stays loaded until the process ends: its windows may
    // still be open.
}

bool HostWindow::loadLibrary()
{
    if (m_handle)
        return true;
    m_handle = dlopen(m_libraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("Impossibile caricare %1:\n%2").arg(m_libraryPath, QString::fromLocal8Bit(dlerror())));
        return false;
    }
    return true;
}

bool HostWindow::callByName(const QString &exportName)
{
    for (const entry::FunctionInfo &f : entry::functions())
        if (exportName == QString::fromUtf8(f.exportName)) {
            if (!loadLibrary())
                return false;
            auto fn = reinterpret_cast<EntryPoint>(dlsym(m_handle, f.exportName));
            if (!fn) {
                QMessageBox::critical(this, windowTitle(), QStringLiteral("Funzione %1 non trovata").arg(exportName));
                return false;
            }
            const int before = QApplication::topLevelWidgets().size();
            fn(m_user, f.ordinal);
            int visible = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != this)
                    ++visible;
            const QString esito = QApplication::topLevelWidgets().size() > before || visible
                ? QStringLiteral("%1 aperta").arg(QString::fromUtf8(f.caption))
                : QStringLiteral("%1: nessuna finestra (funzione non ancora disponibile o archivio non trovato)")
                      .arg(QString::fromUtf8(f.caption));
            statusBar()->showMessage(esito, 8000);
            // Also on the standard output, for scripts that drive the host.
            std::printf("%s\n", esito.toUtf8().constData());
            std::fflush(stdout);
            return true;
        }
    return false;
}

void HostWindow::open(QTreeWidgetItem *item)
{
    if (!item || item->childCount())
        return;
    callByName(item->text(1));
}

} // namespace host
