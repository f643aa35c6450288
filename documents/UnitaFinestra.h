#pragma once
// An operation that a window runs over work it has not saved yet (a header
// it has just made, rows it has just added) runs in the window's own
// transaction, the session's main one, under a savepoint: it sees the
// window's unsaved header and rows, a failure undoes only what the operation
// wrote since it began (the window's work stays, unsaved), and it commits
// nothing, so that its writes are saved or dropped with the window's.

#include "platform/db/Database.h"
#include "stock/TipiDocumento.h"

#include <QString>

namespace documents {

class UnitaFinestra {
public:
    // The window's transaction started when it is not, and the savepoint
    // set; `nome` names it (a depth is added, so that units nest).
    UnitaFinestra(db::Database &db, db::Transaction &tr, const char *nome);
    // Neither kept nor undone yet: undone.
    ~UnitaFinestra();
    UnitaFinestra(const UnitaFinestra &) = delete;
    UnitaFinestra &operator=(const UnitaFinestra &) = delete;

    // Whether the window's transaction `finestra` holds work not saved yet
    // on a document: its header or one of its rows added or changed there
    // since the window last saved. An operation that commits on its own
    // cannot see that work and would write beside it (a row numbered twice,
    // a header removed under the window's rows, goods delivered that the
    // user removed): it refuses such a document (RifiutoNonSalvato).
    // A row deleted there and not saved counts as well.
    static bool nonSalvato(db::Database &db, db::Transaction &finestra, stock::Documento documento, qint64 id);
    // The refusal: "Impossibile <azione>: <documento> ID <id> ha modifiche
    // non ancora salvate. Salvare prima il documento, poi riprovare."
    static QString RifiutoNonSalvato(const QString &azione, stock::Documento documento, qint64 id);

    db::Transaction &transazione() { return m_tr; }
    // The operation's writes stay in the window's unit.
    void mantieni();
    // The operation's writes undone; the window's kept.
    void annulla();

private:
    static bool cancellatoNonSalvato(db::Database &db, db::Transaction &finestra, const QString &tabella,
                                     const QString &chiave, const QString &riga, qint64 id);

    db::Database &m_db;
    db::Transaction &m_tr;
    QString m_nome;
    bool m_chiusa = false;
};

} // namespace documents
