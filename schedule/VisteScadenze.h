#pragma once
// The instalments browser's saved views (INTSCAC, INTSCAF and the history's
// STOSCACLIT, STOSCAFORT by mode) and the history's rows (STOSCACLIR,
// STOSCAFORR): the lists the grids show, a new view, its store and its
// removal, a view copied into the history and the marks its rows take, and
// the reads the view and instalment editors check their codes with. Each
// write runs in a transaction of its own or, where an edited view's lock
// must hold until the row is stored or the write is part of a larger one,
// in the caller's.

#include "platform/db/Sql.h"
#include "schedule/SessioniScadenze.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace db {
class Database;
class Transaction;
}

namespace schedule {

// A party's name and bank details; `alternativo` its alternative code
// (INFO10, customers only) when asked for.
struct DatiSoggetto {
    QString ragSoc, cin, iban, alternativo;
};

// What the history's session shows of the live instalment.
struct StatiCorrentiScadenza {
    bool emessa = false, pagata = false, contabilizzata = false, girata = false;
};

class VisteScadenze {
public:
    VisteScadenze(db::Database &archivio, const ModoScadenze &modo) : m_db(archivio), m_modo(modo) {}

    // The grids' statements: the views (with `unaSola`, the view :ID
    // alone), a session's rows (:S).
    db::Sql SqlViste(bool unaSola) const;
    static db::Sql SqlSessione();

    // A new view titled `titolo`; its ID.
    qint64 Nuova(const QString &titolo);
    void Elimina(qint64 id);
    QString Titolo(qint64 id);
    // The other views titled `titolo`.
    int AltreConTitolo(qint64 id, const QString &titolo);
    // The refusal of `titolo` for a new view or history header of the mode:
    // empty, longer than 40 characters, or already the title of one; empty
    // when it may be given.
    QString RifiutoTitolo(const QString &titolo);
    // Writes the view `vista.id` in `tr`; the rows written.
    qint64 Memorizza(db::Transaction &tr, const VistaScadenze &vista);
    // The customers' unpaid-bills query `id` of the journal's road, in `tr`:
    // made titled `titolo` on the payment type `tipoPagamento` (RiBa), or
    // reset; on `cliente` from `dataInizio` (null: no start) with no end. A
    // query gone before its reset throws db::Error.
    void NuovaInsoluti(db::Transaction &tr, qint64 id, const QString &titolo, const QVariant &dataInizio,
                       const QString &cliente, const QVariant &tipoPagamento);
    void RiapriInsoluti(db::Transaction &tr, qint64 id, const QVariant &dataInizio, const QString &cliente);

    // The history step, in `tr`: the view `vista` copied into a new header
    // of the history titled `titolo`, and the instalments it selects into
    // its rows, numbered in the view's order. Returns the header's ID. A
    // view gone throws db::Error.
    qint64 Storicizza(db::Transaction &tr, const VistaScadenze &vista, const QString &titolo);
    // The row of the instalment `rata` in the history `vista` gets `stato`
    // (PAGATO or EMESSARICHIESTAPAGAMENTO), in `tr` (a slip's instalment
    // posted with it).
    void SegnaDistintaStorico(db::Transaction &tr, qint64 vista, qint64 rata, const QString &stato);
    // The history's rows (of every history) of the instalments the session
    // posted get the posted mark and its entry, in `tr`.
    void SegnaContabilizzateStorico(db::Transaction &tr, qint64 sessione);

    // Whether `codice` is a row of the customers or suppliers (by mode), of
    // BANCHE or of PAGAMENT.
    bool EsisteSoggetto(const QVariant &codice);
    bool EsisteBanca(const QVariant &codice);
    // The customer's or supplier's name (by mode); none when it is not coded.
    std::optional<QString> RagioneSociale(const QVariant &codice);
    std::optional<DatiSoggetto> Soggetto(const QVariant &codice, bool alternativo);
    bool EsistePagamento(const QVariant &codice);
    // The payment types' codes and descriptions, by description.
    void TipiPagamento(QStringList &codici, QStringList &descrizioni);
    // The live instalment's states; none when it is gone.
    std::optional<StatiCorrentiScadenza> StatiCorrenti(qint64 codiceInterno);

private:
    int conta(const QString &sql, const QVariant &valore);
    db::Database &m_db;
    ModoScadenze m_modo;
};

} // namespace schedule
