#pragma once
#include "module/FunctionTable.h"

#include <QMainWindow>

#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace host {

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(const QString &libraryPath, int user, const QString &home, QWidget *parent = nullptr);
    ~HostWindow() override;

    // What became of a call, as the host tells the user.
    enum class Esito {
        Aperta,          // the function's own window appeared
        NonDisponibile,  // the function has no window in this installation
        NessunaFinestra, // it has one, but none appeared (the module said why)
        SenzaInstallazione, // the home folder holds no installation: not called
        Errore           // the library or the entry point could not be reached
    };
    // Calls the entry point of that name and tells the user what happened;
    // false when no function has that name (said in the status line too).
    bool callByName(const QString &exportName);
    Esito ultimoEsito() const { return m_esito; }
    // The text of the host's last feedback (status line or message).
    QString ultimoMessaggio() const { return m_messaggio; }

    // How the host reaches an entry point; by default through libQuadrel.so.
    // Returns false when the entry point cannot be reached.
    using Chiamata = std::function<bool(const entry::FunctionInfo &, int user)>;
    void setChiamata(Chiamata c) { m_chiamata = std::move(c); }
    // Whether a function has a window; by default the library is asked.
    using Disponibilita = std::function<bool(const entry::FunctionInfo &)>;
    void setDisponibilita(Disponibilita d) { m_disponibile = std::move(d); }

    // The list of functions (for tests).
    QTreeWidget *elenco() const { return m_tree; }
    // Marks the functions that have no window in the list.
    void aggiornaElenco();

private:
    void open(QTreeWidgetItem *item);
    bool loadLibrary();
    bool disponibileNellaLibreria(const entry::FunctionInfo &f);
    bool chiamaLibreria(const entry::FunctionInfo &f, int user);
    void stato(const QString &testo);
    QString m_libraryPath;
    int m_user;
    QString m_home;
    void *m_handle = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_stato = nullptr;
    Chiamata m_chiamata;
    Disponibilita m_disponibile;
    Esito m_esito = Esito::Errore;
    QString m_messaggio;
};

} // namespace host
