#pragma once
// The base of every window the module opens. It carries the contract shared
// with the entry road: the data module and session it works over, what of
// them it owns, its stored position, and the close rules.

#include <QWidget>

#include <functional>
#include <memory>

class TTabXForm;
class QCloseEvent;
class QSplitter;

// What a window owns of what it works over. The window an entry point opens
// owns the session the road opened and the data module over it; a window
// that another window opens over the caller's session borrows the session
// and may own a data module of its own. The data module goes before the
// session it works over.
struct OwnedSession {
    OwnedSession();
    OwnedSession(std::unique_ptr<QObject> dataModule, std::unique_ptr<TTabXForm> session = {});
    OwnedSession(OwnedSession &&) noexcept;
    OwnedSession &operator=(OwnedSession &&) noexcept;
    ~OwnedSession();
    void reset();
    bool empty() const { return !session && !dataModule; }

    std::unique_ptr<TTabXForm> session; // empty: borrowed from the caller
    std::unique_ptr<QObject> dataModule; // declared after the session: freed first
};

class ModuleWindow : public QWidget {
    Q_OBJECT
public:
    // `dataModule` is the data module the window works over; `session` its
    // session. `situazione` keys the stored position (0: none stored).
    ModuleWindow(QWidget *parent, QObject *dataModule, TTabXForm *session, int progetto, int situazione);
    ~ModuleWindow() override;

    QObject *dataModuleObject() const { return m_dataModule; }
    TTabXForm *session() const { return m_session; }

    // The window takes what it is handed (the session and data module it
    // was built over): once it has closed for good it is deleted, and it
    // frees them after its controls, which hold statements on the session's
    // databases until they go. A window that owns nothing is left to whoever
    // made it.
    void takeOwnership(OwnedSession owned);
    bool ownsSession() const { return bool(m_owned.session); }
    bool ownsDataModule() const { return bool(m_owned.dataModule); }

    // Restores the stored position (called by windows while they initialise).
    // A stored size larger than the screen's free area is cut to it, and
    // the window is kept on the screen.
    void restorePosition();
    void savePosition();
    // A splitter whose first pane's size is stored and restored with the
    // window's position (the pages above a grid).
    void setDivisore(QSplitter *splitter) { m_divisore = splitter; }
    QSplitter *divisore() const { return m_divisore; }
    // The size the first pane takes when the window is first shown (the
    // window's own choice; a stored split replaces it).
    void setPrimoRiquadro(int dimensione) { m_primoRiquadro = dimensione; }
    int primoRiquadro() const { return m_primoRiquadro; }

    // The largest frame a window may have: a 1366x768 screen less a panel.
    static constexpr int LarghezzaMassima = 1366;
    static constexpr int AltezzaMassima = 720;
    // Room a window manager's title bar takes above the client area.
    static constexpr int AltezzaTitolo = 30;

    // Windows alive, for the host and tests.
    static QList<ModuleWindow *> openWindows();

signals:
    void closedForGood();

protected:
    // A window that must not close now (a table window in insert or edit
    // state) says so to the user and returns false.
    virtual bool canClose() { return true; }
    // Called after the position is stored and before the contract frees the
    // session: store the window's own settings here.
    virtual void beforeRelease() {}
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applicaDivisore();
    QObject *m_dataModule;
    TTabXForm *m_session;
    int m_progetto, m_situazione;
    OwnedSession m_owned;
    QSplitter *m_divisore = nullptr;
    int m_primoRiquadro = 0;
    bool m_divisoreApplicato = false;
};
