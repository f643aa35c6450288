#pragma once
// The base of every window the module opens. It carries the contract shared
// with the entry road: the data module and session it works over, whether it
// owns its data module, whether an entry point opened it (and so owns the
// session and the data module), its stored position, and the close rules.

#include <QWidget>

#include <functional>

class TTabXForm;
class QCloseEvent;
class QSplitter;

class ModuleWindow : public QWidget {
    Q_OBJECT
public:
    // `dataModule` is the data module the window works over; `session` its
    // session. `situazione` keys the stored position (0: none stored).
    ModuleWindow(QWidget *parent, QObject *dataModule, TTabXForm *session, int progetto, int situazione);
    ~ModuleWindow() override;

    QObject *dataModuleObject() const { return m_dataModule; }
    TTabXForm *session() const { return m_session; }

    bool ownsDataModule() const { return m_ownsDataModule; }
    void setOwnsDataModule(bool v) { m_ownsDataModule = v; }
    bool openedByEntryPoint() const { return m_openedByEntryPoint; }
    void setOpenedByEntryPoint(bool v) { m_openedByEntryPoint = v; }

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
    bool m_ownsDataModule = false;
    bool m_openedByEntryPoint = false;
    bool m_releaseOnDestroy = false;
    QSplitter *m_divisore = nullptr;
    int m_primoRiquadro = 0;
    bool m_divisoreApplicato = false;
};
