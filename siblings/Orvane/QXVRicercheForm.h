#pragma once
// The search window: one search box per searchable field, a grid of the
// table's rows narrowed by what is typed, Ok/Annulla. Its position is kept
// in STOPOS1 under the descriptor's project and window situation codes.

#include "contracts/QXVDescrittore.h"
#include "platform/db/Database.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QStandardItemModel;
class QTableView;
class QTimer;

class QXVRicercheForm : public QDialog {
    Q_OBJECT
public:
    QXVRicercheForm(db::Database &archivio, const QXVDescrittore &descrittore, int utente, QWidget *parent = nullptr);
    ~QXVRicercheForm() override;

    // The chosen row's return values joined by ";", empty when none.
    Q_INVOKABLE QString risposta() const;
    QTableView *griglia() const { return m_grid; }
    QLineEdit *casella(const QString &campo) const;
    Q_INVOKABLE int righe() const;
    // Reads the rows again with the current search texts.
    Q_INVOKABLE void aggiorna();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void done(int r) override;

private:
    void posiziona();
    void caricaPosizione();
    void salvaPosizione();

    db::Database &m_db;
    QXVDescrittore m_d;
    int m_utente;
    QStringList m_colonne;      // shown columns: searchable, then return ones
    QList<QLineEdit *> m_caselle;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QTimer *m_timer = nullptr;
    QString m_ordine;
};
