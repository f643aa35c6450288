#include "framework/forms/ModuleWindow.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "platform/ui/Interaction.h"

#include <QCloseEvent>

namespace {
QList<ModuleWindow *> &registry()
{
    static QList<ModuleWindow *> r;
    return r;
}
} // namespace

ModuleWindow::ModuleWindow(QWidget *parent, QObject *dataModule, TTabXForm *session, int progetto, int situazione)
    : QWidget(parent, parent ? Qt::Dialog : Qt::Window), m_dataModule(dataModule), m_session(session),
      m_progetto(progetto), m_situazione(situazione)
{
    registry().append(this);
}

ModuleWindow::~ModuleWindow()
{
    registry().removeAll(this);
    if (m_releaseOnDestroy) {
        const auto children = findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly);
        for (QObject *c : children)
            delete c;
        delete m_dataModule;
        m_dataModule = nullptr;
        delete m_session;
        m_session = nullptr;
    }
}

QList<ModuleWindow *> ModuleWindow::openWindows() { return registry(); }

void ModuleWindow::restorePosition()
{
    if (!m_session || !m_situazione || !m_session->IBDatabase1.connected())
        return;
    ui::guard([&] {
        session::CaricaPosizioneFinestra(this, m_session->NumeroUtente, m_situazione, m_progetto, m_session->IBDatabase1);
    });
}

void ModuleWindow::savePosition()
{
    if (!m_session || !m_situazione || !m_session->IBDatabase1.connected())
        return;
    ui::guard([&] {
        session::SalvaPosizioneFinestra(this, m_session->NumeroUtente, m_situazione, m_progetto, m_session->IBDatabase1);
    });
}

void ModuleWindow::closeEvent(QCloseEvent *event)
{
    bool allowed = true;
    ui::guard([&] { allowed = canClose(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    savePosition();
    ui::guard([&] { beforeRelease(); });
    event->accept();
    if (!m_openedByEntryPoint && m_ownsDataModule) {
        delete m_dataModule;
        m_dataModule = nullptr;
    }
    if (m_openedByEntryPoint) {
        // The data module and the session go with the window, after its
        // controls: grids and frames still hold statements on the session's
        // databases until they are destroyed.
        m_releaseOnDestroy = true;
        setAttribute(Qt::WA_DeleteOnClose);
    }
    emit closedForGood();
}
