#include "host/HostWindow.h"
#include "host/Installazione.h"
#include "host/ElencoFunzioni.h"

#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <cstdio>

#include <map>

namespace host {

using EntryPoint = int (*)(int, int);
using Disponibile = int (*)(int);

namespace {
const QString kTitolo = QStringLiteral("Quadrel - Contabilità generale");

// The module's windows shown now, the host's own excepted.
QList<QPointer<QWidget>> finestreVisibili(const QWidget *host)
{
    QList<QPointer<QWidget>> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != host && w->isVisible())
            out << w;
    return out;
}
} // namespace

HostWindow::HostWindow(const QString &libraryPath, int user, const QString &home, QWidget *parent)
    : QMainWindow(parent), m_libraryPath(libraryPath), m_user(user), m_home(home)
{
    setWindowTitle(kTitolo + QStringLiteral(" - Utente %1").arg(user));
    m_chiamata = [this](const entry::FunctionInfo &f, int u) { return chiamaLibreria(f, u); };
    m_disponibile = [this](const entry::FunctionInfo &f) { return disponibileNellaLibreria(f); };
    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    auto *hint = new QLabel(QStringLiteral("Scegliere una funzione (doppio clic o Invio)."), central);
    lay->addWidget(hint);
    m_tree = new ElencoFunzioni(central);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("Funzione"), QStringLiteral("Punto di ingresso")});
    // Captions whole (with the "(non disponibile)" mark); the entry point beside them.
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(true);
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
    aggiornaElenco();
    m_tree->sortItems(0, Qt::AscendingOrder);
    m_tree->expandAll();
    lay->addWidget(m_tree);
    setCentralWidget(central);
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *it) { open(it); });
    resize(820, 680);
    // A label of the status bar keeps its text until the next call, and
    // shows it whole (wrapped) however long the caption.
    m_stato = new QLabel(this);
    m_stato->setWordWrap(true);
    m_stato->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(m_stato, 1);
    stato(QStringLiteral("Installazione: %1").arg(home));
}

HostWindow::~HostWindow()
{
    // The library stays loaded until the process ends: its windows may
    // still be open.
}

void HostWindow::aggiornaElenco()
{
    for (int a = 0; a < m_tree->topLevelItemCount(); ++a) {
        QTreeWidgetItem *area = m_tree->topLevelItem(a);
        for (int i = 0; i < area->childCount(); ++i) {
            QTreeWidgetItem *it = area->child(i);
            const int ordinal = it->data(0, Qt::UserRole).toInt();
            for (const entry::FunctionInfo &f : entry::functions()) {
                if (f.ordinal != ordinal)
                    continue;
                const bool disponibile = m_disponibile(f);
                const QString caption = QString::fromUtf8(f.caption);
                it->setText(0, disponibile ? caption : caption + QStringLiteral(" (non disponibile)"));
                it->setData(0, Qt::UserRole + 1, disponibile);
                QFont font = it->font(0);
                font.setItalic(!disponibile);
                it->setFont(0, font);
                it->setForeground(0, disponibile ? palette().brush(QPalette::Text)
                                                 : palette().brush(QPalette::Disabled, QPalette::Text));
                it->setToolTip(0, disponibile ? QString()
                                              : QStringLiteral("Funzione non ancora disponibile in questa installazione"));
            }
        }
    }
}

void HostWindow::stato(const QString &testo)
{
    m_messaggio = testo;
    if (m_stato)
        m_stato->setText(testo);
    // Also on the standard output, for scripts that drive the host.
    std::printf("%s\n", testo.toUtf8().constData());
    std::fflush(stdout);
}

bool HostWindow::loadLibrary()
{
    if (m_handle)
        return true;
    m_handle = dlopen(m_libraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        ui::error(QStringLiteral("Impossibile caricare %1:\n%2").arg(m_libraryPath, QString::fromLocal8Bit(dlerror())),
                  kTitolo);
        return false;
    }
    return true;
}

bool HostWindow::disponibileNellaLibreria(const entry::FunctionInfo &f)
{
    // Asked quietly: a library that cannot be loaded is reported when a
    // function is called, and a library without the question has every
    // function.
    if (!m_handle)
        m_handle = dlopen(m_libraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return true;
    auto fn = reinterpret_cast<Disponibile>(dlsym(m_handle, "QuadrelFunzioneDisponibile"));
    return !fn || fn(f.ordinal) != 0;
}

bool HostWindow::chiamaLibreria(const entry::FunctionInfo &f, int user)
{
    if (!loadLibrary())
        return false;
    auto fn = reinterpret_cast<EntryPoint>(dlsym(m_handle, f.exportName));
    if (!fn) {
        ui::error(QStringLiteral("Funzione %1 non trovata in %2").arg(QString::fromUtf8(f.exportName), m_libraryPath),
                  kTitolo);
        return false;
    }
    fn(user, f.ordinal);
    return true;
}

bool HostWindow::callByName(const QString &exportName)
{
    for (const entry::FunctionInfo &f : entry::functions()) {
        if (exportName != QString::fromUtf8(f.exportName))
            continue;
        const QString caption = QString::fromUtf8(f.caption);
        if (!m_disponibile(f)) {
            // Said at once and whole, in a message the user must close.
            m_esito = Esito::NonDisponibile;
            const QString testo =
                QStringLiteral("La funzione \"%1\" non è ancora disponibile in questa installazione: "
                               "non ha una finestra da aprire.")
                    .arg(caption);
            stato(testo);
            ui::information(testo, kTitolo);
            return true;
        }
        // A folder with no usable installation: the module would make an
        // empty user database there, or stop on the engine's report of a
        // damaged or forbidden one.
        QString trovato;
        if (const StatoInstallazione s = esaminaInstallazione(m_home, &trovato); s != StatoInstallazione::Presente) {
            m_esito = Esito::SenzaInstallazione;
            const QString testo = messaggioInstallazione(m_home, s, trovato);
            stato(testo);
            ui::error(testo, kTitolo);
            return true;
        }
        const QList<QPointer<QWidget>> prima = finestreVisibili(this);
        if (!m_chiamata(f, m_user)) {
            m_esito = Esito::Errore;
            stato(QStringLiteral("%1: la funzione non è stata chiamata.").arg(caption));
            return true;
        }
        // Opened only when a window of its own appeared: one that was not
        // shown before the call.
        QWidget *nuova = nullptr;
        for (const QPointer<QWidget> &w : finestreVisibili(this))
            if (w && !prima.contains(w)) {
                nuova = w;
                break;
            }
        if (nuova) {
            m_esito = Esito::Aperta;
            stato(QStringLiteral("%1: finestra aperta.").arg(caption));
        } else {
            m_esito = Esito::NessunaFinestra;
            stato(QStringLiteral("%1: nessuna finestra aperta (il modulo ha indicato il motivo).").arg(caption));
        }
        return true;
    }
    // A name given on the command line (--call) that no function has.
    m_esito = Esito::Errore;
    stato(QStringLiteral("Nessuna funzione ha il punto di ingresso \"%1\".").arg(exportName));
    return false;
}

void HostWindow::open(QTreeWidgetItem *item)
{
    if (!item || item->childCount())
        return;
    callByName(item->text(1));
}

} // namespace host
