#pragma once
// The base of every window the module opens. It carries the contract shared
// with the entry road: the data module and session it works over, whether it
// owns its data module, whether an entry point opened it (and so owns the
// session and the data module), its stored position, and the close rules.

#include <QWidget>

#include <functional>

class TTabXForm;
class QCloseEvent;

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
    void restorePosition();
    void savePosition();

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

private:
    QObject *m_dataModule;
    TTabXForm *m_session;
    int m_progetto, m_situazione;
    bool m_ownsDataModule = false;
    bool m_openedByEntryPoint = false;
    bool m_releaseOnDestroy = false;
};
