/*
 * Keeps a list of article totals still to be recalculated and later works it off. Annota adds a
 * row to PROGMAGSOSPESI through the caller's transaction; Salda reads the rows back, gathers the
 * articles into one recalculator per warehouse, recalculates the locations named, runs the
 * recalculators and then deletes the rows it read. Neither commits, so rows and totals stand or
 * fall with the caller's unit. SaldaProgressiviSospesi supplies such a unit: it calls Salda and
 * commits, and on failure rolls back, may try a second time, and reads what is still owed.
 */
#include "stock/ProgressiviSospesi.h"

#include "framework/session/TTabXForm.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TRicalcolatoreProgressivi.h"

#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace stock {

namespace {

std::vector<ProgressivoSospeso> leggi(db::Database &db, db::Transaction &tr)
{
    std::vector<ProgressivoSospeso> r;
    db::Query q(db, &tr,
                u"SELECT ID, MAGAZZINO, CODICE, ESTENSIONE, UBICAZIONE FROM PROGMAGSOSPESI ORDER BY ID");
    for (q.open(); !q.eof(); q.next())
        r.push_back({q.value(0).toLongLong(), int(q.value(1).toLongLong()), q.asString("CODICE").trimmed(),
                     q.value(3).isNull() ? QString() : q.value(3).toString().trimmed(),
                     q.value(4).isNull() ? QString() : q.value(4).toString().trimmed()});
    return r;
}

} // namespace

ProgressiviSospesi::ProgressiviSospesi(TTabXForm *sessione, db::Transaction &tr) : m_sessione(sessione), m_tr(tr) {}

void ProgressiviSospesi::Annota(int magazzino, const QString &codice, const QString &estensione,
                                const QString &ubicazione)
{
    db::Database &db = m_sessione->IBDatabase1;
    m_tr.start();
    db::Query q(db, &m_tr,
                u"INSERT INTO PROGMAGSOSPESI (ID, MAGAZZINO, CODICE, ESTENSIONE, UBICAZIONE) "
                 "VALUES (GEN_ID(IDPROGMAGSOSPESICOUNTER, 1), ?, ?, ?, ?)");
    q.bind(0, magazzino);
    q.bind(1, codice);
    // Empty extension and location are stored as NULL; leggi turns NULL back into an empty string,
    // so both sides compare alike.
    q.bind(2, estensione.isEmpty() ? QVariant() : QVariant(estensione));
    q.bind(3, ubicazione.isEmpty() ? QVariant() : QVariant(ubicazione));
    q.exec();
}

std::vector<ProgressivoSospeso> ProgressiviSospesi::Salda()
{
    db::Database &db = m_sessione->IBDatabase1;
    m_tr.start();
    const std::vector<ProgressivoSospeso> elenco = leggi(db, m_tr);
    if (elenco.empty())
        return elenco;
    std::map<int, std::unique_ptr<TRicalcolatoreProgressivi>> collettori;
    // Two owed rows for the same location and article recalculate that location once, yet both are
    // deleted below.
    std::set<std::tuple<int, QString, QString, QString>> ubicazioni;
    for (const ProgressivoSospeso &p : elenco) {
        auto &c = collettori[p.magazzino];
        if (!c) {
            c = std::make_unique<TRicalcolatoreProgressivi>(nullptr, m_sessione, m_tr);
            c->SettaMagazzinoData(p.magazzino, TDataModuleMagF::oggi());
        }
        c->AggiungiArticolo(p.codice, p.estensione);
        if (!p.ubicazione.isEmpty() && ubicazioni.insert({p.magazzino, p.ubicazione, p.codice, p.estensione}).second)
            TDataModuleMagF::RicalcolaUbicazione(m_sessione, m_tr, p.magazzino, p.ubicazione, p.codice,
                                                 p.estensione);
    }
    // Run after the loop, so each warehouse is recalculated once with every article gathered for
    // it.
    for (auto &[magazzino, c] : collettori)
        c->Ricalcola(false);
    db::Query d(db, &m_tr, u"DELETE FROM PROGMAGSOSPESI WHERE ID=?");
    // Deleted by the IDs read above, not by emptying the table: a row that was not in this list
    // has not been recalculated and must stay owed.
    for (const ProgressivoSospeso &p : elenco) {
        d.bind(0, p.id);
        d.exec();
    }
    return elenco;
}

EsitoSospesi SaldaProgressiviSospesi(TTabXForm *sessione, int attesaSecondi)
{
    db::Database &db = sessione->IBDatabase1;
    EsitoSospesi esito;
    // Each pass builds a new transaction, because a retry on the old one would meet the same
    // snapshot and the same conflict. The second pass cannot continue, so it ends in success or
    // break.
    for (int tentativo = 0; tentativo < 2; ++tentativo) {
        db::TransactionParams par;
        par.wait = attesaSecondi > 0;
        par.lockTimeout = attesaSecondi;
        db::Transaction t(db, par);
        try {
            t.start();
            esito.saldati = ProgressiviSospesi(sessione, t).Salda();
            t.commit();
            esito.riuscito = true;
            esito.motivo.clear();
            esito.rimasti.clear();
            return esito;
        } catch (const db::Error &e) {
            // A failing rollback is swallowed so that the first error remains the one reported in
            // motivo.
            try {
                t.rollback();
            } catch (const db::Error &) {
            }
            esito.riuscito = false;
            esito.saldati.clear();
            esito.motivo = e.isLockConflict() ? QStringLiteral("un altro utente li sta aggiornando") : e.message();
            // Another user's commit met after the wait (a totals row or an
            // owed row it recalculated first): once more with what it left.
            // A wait run out: not again.
            constexpr long attesaScaduta = 335544510; // isc_lock_timeout
            if (tentativo == 0 && !e.hasCode(attesaScaduta) &&
                (e.hasCode(db::code::updateConflict) || e.hasCode(db::code::uniqueKeyViolation) ||
                 e.hasCode(db::code::noDup)))
                continue;
            break;
        } catch (const std::exception &e) {
            try {
                t.rollback();
            } catch (const db::Error &) {
            }
            esito.riuscito = false;
            esito.saldati.clear();
            esito.motivo = QString::fromUtf8(e.what());
            break;
        }
    }
    // Reached after a failure, since success returns inside the loop. If this read fails too,
    // rimasti stays empty while riuscito is already false, so an empty list alone does not mean
    // that nothing is owed.
    try {
        db::Transaction t(db, db::TransactionParams::readCommitted());
        t.start();
        esito.rimasti = leggi(db, t);
        t.commit();
    } catch (const db::Error &) {
    }
    return esito;
}

} // namespace stock
