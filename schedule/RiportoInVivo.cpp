/*
 * Copies rows of an editing session into the live instalments within the caller's transaction, one
 * key at a time or as a marked batch. The batch is tried as one statement under a savepoint; when
 * it falls short it is undone and the rows go singly, so that the failing key can be named. Both
 * ways check the keys against other sessions and then write the members of the group heads.
 */
#include "schedule/RiportoInVivo.h"

#include "platform/db/Database.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/ContabilizzaComune.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TScritturaScadenze.h"

#include <QSet>

namespace schedule {

using namespace contabilizza;

struct RiportoInVivo::Impl {
    db::Transaction &tr;
    ModoScadenze modo;
    qint64 sessione;
    MarcaScadenza guardia;
    // The instalments' writer, whose statements this write-back reuses.
    TScritturaScadenze scadenze;
    // Made on first use in membri and bound again for each group head.
    std::unique_ptr<db::Query> leggiMembri;
    Impl(db::Transaction &t, const ModoScadenze &m, qint64 s, MarcaScadenza g)
        : tr(t), modo(m), sessione(s), guardia(g), scadenze(t.database(), t)
    {
    }
    // The members of the group head `chiave`, written with it, unguarded.
    void membri(qint64 chiave);
};

RiportoInVivo::RiportoInVivo(db::Transaction &tr, const ModoScadenze &modo, qint64 sessione, MarcaScadenza guardia)
    : d(std::make_unique<Impl>(tr, modo, sessione, guardia))
{
}

RiportoInVivo::~RiportoInVivo() = default;

void RiportoInVivo::Riporta(qint64 chiave, bool capogruppo)
{
    qint64 scritte = 0;
    eseguiMarca(
        [this, chiave, &scritte] {
            scritte = d->scadenze.RiportaRigaSessione(LatoDi(d->modo.fornitori()), d->sessione, chiave, d->guardia);
            BlocchiSessioni::RispettaChiave(d->tr, LatoDi(d->modo.fornitori()), chiave, d->sessione);
        },
        chiave);
    // The guarded write must touch exactly one live row. Undoing what was written before the throw
    // is left to the caller's transaction.
    if (scritte != 1)
        throw altroUtente(QStringLiteral("La scadenza cod.Int. %1 risulta già contabilizzata o pagata (da un altro "
                                         "utente): nessuna registrazione è stata memorizzata. Chiudere la sessione di "
                                         "editazione e riaprirla sulla situazione attuale.")
                              .arg(chiave));
    if (capogruppo)
        d->membri(chiave);
}

void RiportoInVivo::Impl::membri(qint64 chiave)
{
    db::Database &a = tr.database();
    if (!leggiMembri)
        leggiMembri = std::make_unique<db::Query>(
            a, &tr,
            db::Sql(u"SELECT\n  CODICEINTERNO\nFROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=:S\n  AND\n"
                           "  CODICEINTRAGGRUPP=:K\n  AND\n  RAGGRUPPATO=1"));
    leggiMembri->bind(QStringLiteral("S"), sessione);
    leggiMembri->bind(QStringLiteral("K"), chiave);
    // The keys are read out in full and the query closed before the first write, so no cursor
    // stays open during the updates and the query is free for the next head.
    std::vector<qint64> chiavi;
    for (leggiMembri->open(); !leggiMembri->eof(); leggiMembri->next())
        chiavi.push_back(leggiMembri->asInt(QStringLiteral("CODICEINTERNO")));
    leggiMembri->close();
    for (qint64 k : chiavi) {
        // Unlike the head's in Riporta, the count of rows written is not checked for a member.
        scadenze.RiportaRigaSessione(LatoDi(modo.fornitori()), sessione, k, std::nullopt);
        BlocchiSessioni::RispettaChiave(tr, LatoDi(modo.fornitori()), k, sessione);
    }
}

void RiportoInVivo::RiportaMarcate(const std::vector<std::pair<qint64, bool>> &righe)
{
    if (righe.empty())
        return;
    db::Database &a = d->tr.database();
    const QString punto = QStringLiteral("RIPORTOINVIVO");
    a.execute(db::Sql::Composta(QStringLiteral("SAVEPOINT ") + punto), &d->tr);
    bool tutte = false;
    try {
        // The count must match the list: 3 pairs with 2 rows written leave tutte false and lead to
        // the row-by-row path.
        tutte = d->scadenze.RiportaMarcateSessione(LatoDi(d->modo.fornitori()), d->sessione, d->guardia) ==
                qint64(righe.size());
    } catch (const db::Error &e) {
        // A lock conflict is not final here: tutte stays false and the single writes below look
        // for the key.
        if (!e.isLockConflict())
            throw;
    }
    if (!tutte) {
        // A row refused (posted meanwhile, or held by another user): undone
        // and written again row by row, so that the message names the
        // instalment as when each row goes alone.
        a.execute(db::Sql::Composta(QStringLiteral("ROLLBACK TO SAVEPOINT ") + punto), &d->tr);
        for (const auto &[chiave, capogruppo] : righe)
            Riporta(chiave, capogruppo);
        return;
    }
    a.execute(db::Sql::Composta(QStringLiteral("RELEASE SAVEPOINT ") + punto + QStringLiteral(" ONLY")), &d->tr);
    // Receives the keys the check finds held, and is read only when the check throws.
    QSet<qint64> tenute;
    try {
        BlocchiSessioni::RispettaScritte(d->tr, LatoDi(d->modo.fornitori()), d->sessione, &tenute);
    } catch (const db::Error &e) {
        if (!e.isLockConflict())
            throw;
        // Named as the row-by-row check names it: the first of the run that
        // the refusing session holds.
        for (const auto &riga : righe)
            if (tenute.contains(riga.first))
                throw conflitto(e, riga.first);
        throw;
    }
    // Members come last, once their heads have passed both the count and the check against other
    // sessions.
    for (const auto &[chiave, capogruppo] : righe)
        if (capogruppo)
            d->membri(chiave);
}

} // namespace schedule
