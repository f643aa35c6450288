/*
 * Handles the life of a module window: its place in the list of open windows, its stored position
 * and split, closing, and the freeing of what it owns. A stored split is read by restorePosition
 * but applied at once only if the window is visible; otherwise showEvent applies it. Closing asks
 * canClose, stores the position, calls beforeRelease and then announces the close. A window that
 * owns its session or data module is deleted afterwards, and its destructor removes the controls
 * before releasing them.
 */
#include "framework/forms/ModuleWindow.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/TitoloIntero.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSplitter>

namespace {
QList<ModuleWindow *> &registry()
{
    static QList<ModuleWindow *> r;
    return r;
}
} // namespace

OwnedSession::OwnedSession() = default;
OwnedSession::OwnedSession(std::unique_ptr<QObject> dm, std::unique_ptr<TTabXForm> s)
    : session(std::move(s)), dataModule(std::move(dm))
{
}
OwnedSession::OwnedSession(OwnedSession &&) noexcept = default;
// Written out because a member by member move would replace the session first, freeing the old one
// while the old data module still works over it.
OwnedSession &OwnedSession::operator=(OwnedSession &&o) noexcept
{
    if (this != &o) {
        reset();
        session = std::move(o.session);
        dataModule = std::move(o.dataModule);
    }
    return *this;
}
OwnedSession::~OwnedSession() { reset(); }

void OwnedSession::reset()
{
    dataModule.reset();
    session.reset();
}

// With a parent the window is a dialog of it, otherwise a top-level window of its own.
ModuleWindow::ModuleWindow(QWidget *parent, QObject *dataModule, TTabXForm *session, int progetto, int situazione)
    : QWidget(parent, parent ? Qt::Dialog : Qt::Window), m_dataModule(dataModule), m_session(session),
      m_progetto(progetto), m_situazione(situazione)
{
    registry().append(this);
}

ModuleWindow::~ModuleWindow()
{
    registry().removeAll(this);
    if (!m_owned.empty()) {
        // QWidget's own destructor would delete the children only after m_owned is gone, so they
        // are deleted here while the session is still alive.
        const auto children = findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly);
        for (QObject *c : children)
            delete c;
        m_owned.reset();
        m_dataModule = nullptr;
        m_session = nullptr;
    }
}

void ModuleWindow::takeOwnership(OwnedSession owned)
{
    m_owned = std::move(owned);
}

QList<ModuleWindow *> ModuleWindow::openWindows() { return registry(); }

void ModuleWindow::restorePosition()
{
    // With no session, a situazione of 0 or a closed database there is nothing to read, and the
    // window stays as it is.
    if (!m_session || !m_situazione || !m_session->IBDatabase1.connected())
        return;
    const QSize prima = size();
    const bool conDivisore = m_divisore && m_divisore->count() > 1;
    int primo = 0;
    ui::guard([&] {
        if (conDivisore)
            primo = session::CaricaPosizioneEDivisore(this, m_session->NumeroUtente, m_situazione, m_progetto,
                                                      m_session->IBDatabase1);
        else
            session::CaricaPosizioneFinestra(this, m_session->NumeroUtente, m_situazione, m_progetto,
                                             m_session->IBDatabase1);
    });
    // A place stored on a screen that is no longer there (a second monitor
    // since unplugged) would open the window where nobody sees it.
    const QPoint titolo(x() + std::min(width(), 200) / 2, y() + AltezzaTitolo / 2);
    // The point tested lies in the title bar near its left end: for a window 800 wide it is 100
    // pixels right of x and 15 below y.
    const bool fuoriSchermo = QGuiApplication::screenAt(titolo) == nullptr;
    // A window whose size did not change and whose title is on a screen stays where it was put,
    // even on a second monitor.
    if (size() != prima || fuoriSchermo) {
        // A size stored on a larger screen, or a place off every screen: keep
        // the window on this one.
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect libero = screen->availableGeometry();
            const QSize massima(libero.width(), libero.height() - AltezzaTitolo);
            if (width() > massima.width() || height() > massima.height())
                resize(std::min(width(), massima.width()), std::min(height(), massima.height()));
            // The inner max keeps the upper limit from falling below the lower one, which
            // std::clamp requires. With a free area from 0 to 1365 and a width of 800, x is held
            // between 0 and 565.
            const int x = std::clamp(this->x(), libero.left(), std::max(libero.left(), libero.right() - width()));
            const int y = std::clamp(this->y(), libero.top(),
                                     std::max(libero.top(), libero.bottom() - height() - AltezzaTitolo));
            move(x, y);
        }
    }
    if (conDivisore) {
        // An archive without the column keeps the window's own split.
        if (primo > 0) {
            m_primoRiquadro = primo;
            // Clearing the flag lets the stored split replace one already applied, now or at the
            // next show.
            m_divisoreApplicato = false;
            if (isVisible())
                applicaDivisore();
        }
    }
}

void ModuleWindow::applicaDivisore()
{
    if (!m_divisore || m_divisore->count() < 2 || m_primoRiquadro <= 0)
        return;
    // Set once the split is applied, so that showing the window again does not undo a divider the
    // user has moved.
    m_divisoreApplicato = true;
    // The splitter has its real size only once the window's layout ran.
    if (layout())
        layout()->activate();
    QList<int> dimensioni = m_divisore->sizes();
    int totale = 0;
    for (int d : dimensioni)
        totale += d;
    // The panes may still add up to nothing, so the splitter's own length is used.
    if (totale <= 0)
        totale = m_divisore->orientation() == Qt::Vertical ? m_divisore->height() : m_divisore->width();
    // The first pane is cut to the room there is and the second takes the rest: of 500, a wish of
    // 200 gives 200 and 300, a wish of 620 gives 500 and 0. Further panes get 0.
    dimensioni[0] = std::min(m_primoRiquadro, totale);
    dimensioni[1] = std::max(0, totale - dimensioni[0]);
    for (int i = 2; i < dimensioni.size(); ++i)
        dimensioni[i] = 0;
    m_divisore->setSizes(dimensioni);
}

void ModuleWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Its title bar shows its whole title.
    ui::titoloIntero(this);
    if (!m_divisoreApplicato)
        applicaDivisore();
}

void ModuleWindow::savePosition()
{
    if (!m_session || !m_situazione || !m_session->IBDatabase1.connected())
        return;
    ui::guard([&] {
        session::SalvaPosizioneFinestra(this, m_session->NumeroUtente, m_situazione, m_progetto, m_session->IBDatabase1);
    });
    if (m_divisore && m_divisore->count() > 1) {
        // Stored apart from the position, so a failure here does not lose what was saved above.
        try {
            session::SalvaDivisoreFinestra(m_divisore->sizes().value(0), m_session->NumeroUtente, m_situazione,
                                           m_progetto, m_session->IBDatabase1);
        } catch (...) {
            // An archive without the column keeps no split.
        }
    }
}

void ModuleWindow::closeEvent(QCloseEvent *event)
{
    bool allowed = true;
    ui::guard([&] { allowed = canClose(); });
    // A refusal ends here, before anything is stored or released.
    if (!allowed) {
        event->ignore();
        return;
    }
    savePosition();
    ui::guard([&] { beforeRelease(); });
    event->accept();
    // What the window owns goes with it (see the destructor).
    if (!m_owned.empty())
        setAttribute(Qt::WA_DeleteOnClose);
    // Sent from within the close event, so receivers still find the window and its session alive.
    emit closedForGood();
}
