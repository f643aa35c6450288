#pragma once
// The one writer of an editing session's rows (EDITASCA): the copy of a
// view, the reset, the marks (issued, paid, posted, transferred), the bank,
// the group heads and the edit of one row. It works inside its caller's
// transaction and commits nothing, so each caller keeps its own transaction
// (a session step of its own, or the registration writer's when an entry
// and its marks commit together). Its statements are prepared once and
// reused for every row of the transaction.
//
// The counts it returns are rows affected: a caller that must hit a row
// and hits none reports it.

#include "platform/db/Database.h"
#include "platform/db/QueryPreparate.h"
#include "platform/core/Importo.h"
#include "schedule/SessioniScadenze.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace schedule {

class ScritturaSessione {
public:
    ScritturaSessione(db::Database &database, db::Transaction &transazione, qint64 sessione);
    ~ScritturaSessione();
    ScritturaSessione(const ScritturaSessione &) = delete;
    ScritturaSessione &operator=(const ScritturaSessione &) = delete;

    qint64 sessione() const { return m_sessione; }

    // Copies the instalments the view selects, numbered 1, 2, ... in its
    // order.
    void Copia(const ModoScadenze &modo, const SqlVista &vista);
    // Deletes the session's rows.
    void Azzera();

    // PAGATO of an instalment and of the members of the group it heads.
    qint64 SegnaPagato(qint64 chiave, int pagato);
    // Every row issued.
    qint64 TuttoRichiesta();
    // Every row not merged into a group paid.
    qint64 TuttoPagato();
    // `stato` (PAGATO or EMESSARICHIESTAPAGAMENTO) set on one row (a
    // slip's instalment posted with it).
    qint64 SegnaStato(qint64 chiave, const QString &stato);
    // One row issued (the bank file's rows), only while it is not (0 rows:
    // issued already).
    qint64 SegnaEmessa(qint64 chiave);
    // A posting's mark on one row: `colonna` set to 1 and `colonnaId` to
    // `id`, only while `colonna` is 0 (0 rows: already marked). The pairs
    // are the posted ones (CONTABILIZZATO, CONTABILIZZATO_INS,
    // CONTABILIZZATO_PAGINS with their ID_ columns).
    qint64 Marca(const QString &colonna, const QString &colonnaId, qint64 chiave, const QVariant &id);
    // The rows not merged into a group paid and transferred to the bank by
    // the entry `id`.
    qint64 SegnaGirati(const QVariant &id);

    // Our bank of one row.
    qint64 AssegnaBanca(qint64 chiave, const QVariant &banca);
    // Our bank of the rows of one customer or supplier that have none and
    // that the schedule has not worked on (CondizioneBancaDaProporre).
    qint64 AssegnaBancaPersona(const QString &persona, const QVariant &banca);

    // A group head `nuovo` made from the row `partenza` (a supplier's heads
    // are numbered per supplier), with its bank and account and, with
    // `conPagatore` (the members share it), its payer: the bill asks the
    // members' payer for their sum. An empty payer is stored as none, so
    // that the bill asks the customer.
    void InserisciCapo(bool fornitori, qint32 nuovo, qint64 partenza, const QString &numero, const Importo &importo,
                       const QString &note, int tipoDoc, bool conPagatore = true);
    // The rows of `chiavi` merged into the group `nuovo`.
    qint64 Raggruppa(const std::vector<int32_t> &chiavi, qint32 nuovo);

    // Every column of one row, bound by name (the column's name; null
    // values clear). A supplier's row has no transfer to the bank.
    qint64 ModificaRiga(qint64 chiave, bool fornitori, const QVariantMap &valori);

    // The condition "one of these rows" with its parameters K0, K1, ...
    static QString ElencoChiavi(const std::vector<int32_t> &chiavi, QVariantMap &parametri);

private:
    db::Query &preparata(const QString &chiave, const std::function<db::Sql()> &sql);
    db::Database &m_db;
    db::Transaction &m_tr;
    qint64 m_sessione;
    db::QueryPreparate m_preparate;
};

} // namespace schedule
