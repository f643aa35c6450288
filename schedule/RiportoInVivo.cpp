#include "schedule/RiportoInVivo.h"

#include "platform/db/Database.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/ContabilizzaComune.h"
#include "schedule/ScritturaSessione.h"

#include <QSet>

namespace schedule {

using namespace contabilizza;

struct RiportoInVivo::Impl {
    db::Transaction &tr;
    ModoScadenze modo;
    qint64 sessione;
    QString guardia;
    db::Query vivo;
    std::unique_ptr<db::Query> leggiMembri, membro, marcate;
    Impl(db::Transaction &t, const ModoScadenze &m, qint64 s, const QString &g)
        : tr(t), modo(m), sessione(s), guardia(g), vivo(t.database(), &t, SqlRiportaScadenza(m, g))
    {
    }
    // The members of the group head `chiave`, written with it, unguarded.
    void membri(qint64 chiave);
};

RiportoInVivo::RiportoInVivo(db::Transaction &tr, const ModoScadenze &modo, qint64 sessione, const QString &guardia)
    : d(std::make_unique<Impl>(tr, modo, sessione, guardia))
{
}

RiportoInVivo::~RiportoInVivo() = default;

void RiportoInVivo::Riporta(qint64 chiave, bool capogruppo)
{
    d->vivo.bind(QStringLiteral("S"), d->sessione);
    d->vivo.bind(QStringLiteral("K"), chiave);
    eseguiMarca(
        [this, chiave] {
            d->vivo.exec();
            BlocchiSessioni::RispettaChiave(d->tr, d->modo.tabellaScadenze(), chiave, d->sessione);
        },
        chiave);
    if (d->vivo.rowsAffected() != 1)
        throw db::Error(QStringLiteral("la scadenza cod.Int. %1 risulta già contabilizzata o pagata (da un altro utente): "
                                       "nessuna registrazione è stata memorizzata")
                            .arg(chiave));
    if (capogruppo)
        d->membri(chiave);
}

void RiportoInVivo::Impl::membri(qint64 chiave)
{
    db::Database &a = tr.database();
    if (!leggiMembri) {
        leggiMembri = std::make_unique<db::Query>(
            a, &tr,
            QStringLiteral("SELECT\n  CODICEINTERNO\nFROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=:S\n  AND\n"
                           "  CODICEINTRAGGRUPP=:K\n  AND\n  RAGGRUPPATO=1"));
        membro = std::make_unique<db::Query>(a, &tr, SqlRiportaScadenza(modo, QString()));
    }
    leggiMembri->bind(QStringLiteral("S"), sessione);
    leggiMembri->bind(QStringLiteral("K"), chiave);
    std::vector<qint64> chiavi;
    for (leggiMembri->open(); !leggiMembri->eof(); leggiMembri->next())
        chiavi.push_back(leggiMembri->asInt(QStringLiteral("CODICEINTERNO")));
    leggiMembri->close();
    for (qint64 k : chiavi) {
        membro->bind(QStringLiteral("S"), sessione);
        membro->bind(QStringLiteral("K"), k);
        membro->exec();
        BlocchiSessioni::RispettaChiave(tr, modo.tabellaScadenze(), k, sessione);
    }
}

void RiportoInVivo::RiportaMarcate(const std::vector<std::pair<qint64, bool>> &righe)
{
    if (righe.empty())
        return;
    db::Database &a = d->tr.database();
    if (!d->marcate)
        d->marcate = std::make_unique<db::Query>(a, &d->tr, SqlRiportaMarcate(d->modo, d->guardia));
    const QString punto = QStringLiteral("RIPORTOINVIVO");
    a.execute(QStringLiteral("SAVEPOINT ") + punto, &d->tr);
    bool tutte = false;
    try {
        d->marcate->bind(QStringLiteral("S"), d->sessione);
        d->marcate->exec();
        tutte = d->marcate->rowsAffected() == qint64(righe.size());
    } catch (const db::Error &e) {
        if (!e.isLockConflict())
            throw;
    }
    if (!tutte) {
        // A row refused (posted meanwhile, or held by another user): undone
        // and written again row by row, so that the message names the
        // instalment as when each row goes alone.
        a.execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + punto, &d->tr);
        for (const auto &[chiave, capogruppo] : righe)
            Riporta(chiave, capogruppo);
        return;
    }
    a.execute(QStringLiteral("RELEASE SAVEPOINT ") + punto + QStringLiteral(" ONLY"), &d->tr);
    QSet<qint64> tenute;
    try {
        BlocchiSessioni::RispettaScritte(d->tr, d->modo.tabellaScadenze(), d->sessione, &tenute);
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
    for (const auto &[chiave, capogruppo] : righe)
        if (capogruppo)
            d->membri(chiave);
}

} // namespace schedule
