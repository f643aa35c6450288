/*
 * Rebuilds the PROGMAG row of one article, for a warehouse and an opening, from its stock
 * movements and orders. The range is set first; CaricaArticolo then finds the row, Ricalcola
 * recomputes its values through several aggregate queries and one ordered pass, and
 * completaEScrivi looks for a missing location and writes. Scrivi enters at that last step with
 * values worked out elsewhere. Statements are prepared on first use and kept by key, so one object
 * can go through many articles cheaply. InserisciRigaVuota and AggiornaRiga stand apart from this
 * state: they work on the database and transaction given and hand back the SQL text and values
 * used.
 */
#include "stock/TRicalcoloProgMag.h"

#include "framework/session/TTabXForm.h"
#include "stock/MediaMobile.h"

#include <QDebug>

#include <functional>

namespace stock {

// toInt gives 0 for a blank or non-numeric setting, so an unset MetodoCalcoloPrezzoMedio selects
// the average over the period in Ricalcola.
ImpostazioniProgMag ImpostazioniProgMag::leggi(TTabXForm *s)
{
    ImpostazioniProgMag i;
    i.causaleApertura = s->ValoreTabX(QStringLiteral("CausaleApertura"), false);
    i.causaleChiusura = s->ValoreTabX(QStringLiteral("CausaleChiusura"), false);
    i.metodoPrezzoMedio = s->ValoreTabX(QStringLiteral("MetodoCalcoloPrezzoMedio"), false).trimmed().toInt();
    i.criteriPonderato = s->ValoreTabX(QStringLiteral("CriteriCalcoloPrMedPonderato"), false).trimmed().toInt();
    i.recuperoUbicazioni = s->ValoreTabX(QStringLiteral("RecuperoUbicazioni"), false) == QLatin1String("1");
    return i;
}

} // namespace stock

using stock::ValoriProgMag;

namespace stock {

namespace {
// These replace null dates in the queries: a null bound would make BETWEEN unknown for every
// movement, and nothing would be summed.
const QDate kMinima(1, 1, 1);
const QDate kMassima(9999, 12, 31);
} // namespace

// Here the object owns its transaction and starts it at once. Work not committed through
// Ricalcola(true) is rolled back by the destructor.
TRicalcoloProgMag::TRicalcoloProgMag(QObject *owner, TTabXForm *sessione)
    : QObject(owner), m_sessione(sessione), m_db(sessione->IBDatabase1),
      m_proprio(std::make_unique<db::Transaction>(m_db, db::TransactionParams::concurrencyNoWait())),
      m_tr(m_proprio.get())
{
    m_tr->start();
    inizializza();
}

// m_proprio stays empty, so the destructor leaves the caller's transaction alone. Ricalcola(true)
// would still commit it, with whatever else the caller has written there.
TRicalcoloProgMag::TRicalcoloProgMag(QObject *owner, TTabXForm *sessione, db::Transaction &tr)
    : QObject(owner), m_sessione(sessione), m_db(sessione->IBDatabase1), m_tr(&tr)
{
    inizializza();
}

TRicalcoloProgMag::~TRicalcoloProgMag()
{
    // The statements were built on the transaction, so they are released before it is rolled back.
    m_istruzioni.clear();
    if (m_proprio) {
        // An exception leaving a destructor would end the program, so a failed rollback is
        // swallowed.
        try {
            if (m_proprio->active())
                m_proprio->rollback();
        } catch (...) {
        }
    }
}

void TRicalcoloProgMag::inizializza() { m_imp = stock::ImpostazioniProgMag::leggi(m_sessione); }

void TRicalcoloProgMag::SettaParametri(int magazzino, int apertura, const QDate &inizio, const QDate &fine)
{
    m_magazzino = magazzino;
    m_apertura = apertura;
    m_inizio = inizio;
    m_fine = fine;
}

// Same as SettaParametri, with the start date read from the opening itself.
void TRicalcoloProgMag::SettaMagazzinoApertura(int magazzino, int apertura, const QDate &fine)
{
    db::Query &q = istruzione("apertura", [] {
        return QStringLiteral("SELECT DATAAPERTURA FROM APERTUREMAG WHERE MAGAZZINO=? AND IDAPERTURA=?");
    });
    q.bind(0, magazzino);
    q.bind(1, apertura);
    SettaParametri(magazzino, apertura, q.scalar().toDate(), fine);
}

// Only the queries get the replaced date. m_inizio itself stays null, because Ricalcola and
// completaEScrivi test it to know whether there is a start date.
QDate TRicalcoloProgMag::inizioEffettivo() const { return m_inizio.isValid() ? m_inizio : kMinima; }
QDate TRicalcoloProgMag::fineEffettiva() const { return m_fine.isValid() ? m_fine : kMassima; }

// The sql function runs only when the key has no statement yet, so each key must stand for one
// text. Texts that depend on m_imp can be kept because the settings are read once, at
// construction; the values bound later then still fit the markers.
db::Query &TRicalcoloProgMag::istruzione(const char *chiave, const std::function<QString()> &sql)
{
    auto &q = m_istruzioni[chiave];
    if (!q) {
        q = std::make_unique<db::Query>(m_db, m_tr, db::Sql::Composta(sql()));
        q->prepare();
    }
    return *q;
}

// Binds warehouse, code and extension from parameter `primo` on.
void TRicalcoloProgMag::legaArticolo(db::Query &q, int primo) const
{
    q.bind(primo, m_magazzino);
    q.bind(primo + 1, m_codice);
    q.bind(primo + 2, m_estensione);
}

// The causal conditions on "C" and "M" for the set settings; their values
// are bound after the others, opening first.
QString TRicalcoloProgMag::esclusioni(bool apertura, bool chiusura) const
{
    QString s;
    if (apertura && !m_imp.causaleApertura.isEmpty())
        s += QStringLiteral(" AND COALESCE(M.CAUSALE,'')<>?");
    if (chiusura && !m_imp.causaleChiusura.isEmpty())
        s += QStringLiteral(" AND COALESCE(M.CAUSALE,'')<>?");
    return s;
}

namespace {
// The counterpart of esclusioni: same tests, same order. Both calls must get the same flags, or
// markers and values no longer match. With primo 5 and both settings filled, the opening causal
// goes to 5 and the closing one to 6; with only the closing one filled, it takes 5.
void legaEsclusioni(db::Query &q, int primo, const stock::ImpostazioniProgMag &imp, bool apertura, bool chiusura)
{
    if (apertura && !imp.causaleApertura.isEmpty())
        q.bind(primo++, imp.causaleApertura);
    if (chiusura && !imp.causaleChiusura.isEmpty())
        q.bind(primo++, imp.causaleChiusura);
}
// The markers follow the order in which legaArticolo binds. A null extension counts as an empty
// one, so both forms find the same movements.
const char *const kArticolo = "M.MAGAZZINO=? AND M.CODICEARTICOLO=? AND COALESCE(M.ESTENSIONECODICEART,'')=?";
} // namespace

// Needs the warehouse and opening already set, since both are part of the search. When no row is
// found m_id stays 0, and completaEScrivi then takes a new id.
void TRicalcoloProgMag::CaricaArticolo(const QString &codice, const QString &estensione)
{
    m_v = ValoriProgMag();
    m_codice = codice;
    m_estensione = estensione;
    m_id = 0;
    db::Query &q = istruzione("carica", [] {
        return QStringLiteral(
            "SELECT ID, QUANTITAPRESENTE, QACQUISTATA, QVENDUTA, QALTRICARICHI, QALTRISCARICHI, QPRECARICATA, "
            "QPRESCARICATA, GIACENZAINIZIALEDIF, QUANTITADIFETT, ORDINICLI, ORDINIFOR, ULTIMOPREZZOACQUISTO, "
            "ULTIMADATAACQUISTO, ULTIMADATAVENDITA, PREZZOMEDIO, PREZZOMEDIOPONDERATO, QNOECOMMERCECLI, "
            "QNOECOMMERCEFOR, STATUSNEGATIVITA, UBICAZIONE FROM PROGMAG "
            "WHERE MAGAZZINO=? AND IDAPERTURA=? AND CODICE=? AND COALESCE(ESTENSIONE,'')=? ORDER BY ID");
    });
    q.bind(0, m_magazzino);
    q.bind(1, m_apertura);
    q.bind(2, codice);
    q.bind(3, estensione);
    q.open();
    // Only the first row is read: if the article had several, the lowest ID would be the one
    // rewritten.
    if (!q.eof()) {
        m_id = q.asInt("ID");
        m_v.QUANTITAPRESENTE = q.asImporto("QUANTITAPRESENTE");
        m_v.QACQUISTATA = q.asImporto("QACQUISTATA");
        m_v.QVENDUTA = q.asImporto("QVENDUTA");
        m_v.QALTRICARICHI = q.asImporto("QALTRICARICHI");
        m_v.QALTRISCARICHI = q.asImporto("QALTRISCARICHI");
        m_v.QPRECARICATA = q.asImporto("QPRECARICATA");
        m_v.QPRESCARICATA = q.asImporto("QPRESCARICATA");
        m_v.GIACENZAINIZIALEDIF = q.asImporto("GIACENZAINIZIALEDIF");
        m_v.QUANTITADIFETT = q.asImporto("QUANTITADIFETT");
        m_v.ORDINICLI = q.asImporto("ORDINICLI");
        m_v.ORDINIFOR = q.asImporto("ORDINIFOR");
        m_v.ULTIMOPREZZOACQUISTO = q.asDouble("ULTIMOPREZZOACQUISTO");
        m_v.ULTIMADATAACQUISTO = q.asDate("ULTIMADATAACQUISTO");
        m_v.ULTIMADATAVENDITA = q.asDate("ULTIMADATAVENDITA");
        m_v.PREZZOMEDIO = q.asDouble("PREZZOMEDIO");
        m_v.PREZZOMEDIOPONDERATO = q.asDouble("PREZZOMEDIOPONDERATO");
        m_v.QNOECOMMERCECLI = q.asImporto("QNOECOMMERCECLI");
        m_v.QNOECOMMERCEFOR = q.asImporto("QNOECOMMERCEFOR");
        m_v.negativita = q.asInt("STATUSNEGATIVITA") == 1;
        m_v.ubicazione = q.asString("UBICAZIONE");
    }
    q.close();
}

// CaricaArticolo must have run for this article, as it supplies the code, the extension, the row
// id and the two values kept below. With commit false the written row stays pending in the
// transaction.
void TRicalcoloProgMag::Ricalcola(bool commit)
{
    // 1. Everything recomputed; the row, its initial defective stock and
    // its location stay.
    const platform::Importo difettosiIniziali = m_v.GIACENZAINIZIALEDIF;
    const QString ubicazione = m_v.ubicazione;
    m_v = ValoriProgMag();
    // This value is not among the columns written at the end; it only enters QUANTITADIFETT.
    m_v.GIACENZAINIZIALEDIF = difettosiIniziali;
    m_v.ubicazione = ubicazione;
    const QDate inizio = inizioEffettivo(), fine = fineEffettiva();

    // 2. Quantities of the range.
    {
        // Each sum weighs the quantity with a factor of the causal: 5 pieces with factor 1 and 3
        // with factor -1 leave 2. The closing causal is excluded but the opening one is not, so
        // the opening movement brings the initial stock into the totals.
        db::Query &q = istruzione("quantita", [this] {
            return QStringLiteral(
                       "SELECT SUM(M.QUANTITA*C.MOVIMENTAQPRESENTE), SUM(M.QUANTITA*C.MOVIMENTAQACQUISTATA), "
                       "SUM(M.QUANTITA*C.MOVIMENTAQVENDUTA), SUM(M.QUANTITA*C.MOVIMENTAQALTRICARICHI), "
                       "SUM(M.QUANTITA*C.MOVIMENTAQALTRISCARICHI), SUM(M.QUANTITA*C.MOVIMENTAQPRECARICATA), "
                       "SUM(M.QUANTITA*C.MOVIMENTAQPRESCARICATA), SUM(M.QUANTITA*C.MOVIMENTAQDIFETTOSA) "
                       "FROM MOVMAG M JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE WHERE %1 AND M.DATA BETWEEN ? AND ? "
                       "AND COALESCE(C.NESSUNAOPERAZIONE,0)=0%2")
                .arg(QLatin1String(kArticolo), esclusioni(false, true));
        });
        legaArticolo(q, 0);
        q.bind(3, inizio);
        q.bind(4, fine);
        legaEsclusioni(q, 5, m_imp, false, true);
        q.open();
        // No eof test is needed: an aggregate without GROUP BY returns one row even when no
        // movement matches.
        m_v.QUANTITAPRESENTE = q.asImporto(0);
        m_v.QACQUISTATA = q.asImporto(1);
        m_v.QVENDUTA = q.asImporto(2);
        m_v.QALTRICARICHI = q.asImporto(3);
        m_v.QALTRISCARICHI = q.asImporto(4);
        m_v.QPRECARICATA = q.asImporto(5);
        m_v.QPRESCARICATA = q.asImporto(6);
        // The initial defective stock comes from the row, not from a movement, so it is added by
        // hand: 2 initial and 3 moved give 5.
        m_v.QUANTITADIFETT = q.asImporto(7) + m_v.GIACENZAINIZIALEDIF;
        q.close();
    }
    // 3. Open orders up to the end, from any earlier date.
    {
        // What is still open is ordered less fulfilled less cancelled: 10 ordered, 4 fulfilled and
        // 1 cancelled leave 5. The last two sums repeat the first two with NOECOMMERCE as a
        // further factor, so they are a part of the same totals and not an addition to them.
        db::Query &q = istruzione("ordini", [] {
            const QString aperta = QStringLiteral(
                "(COALESCE(M.QUANTITAORDINATA,0)-COALESCE(M.QUANTITAEVASA,0)-COALESCE(M.QUANTITAANNULLATA,0))");
            return QStringLiteral("SELECT SUM(%1*COALESCE(C.INCORDFORCONQORD,0)), SUM(%1*COALESCE(C.INCORDCLICONQORD,0)), "
                                  "SUM(%1*COALESCE(C.INCORDFORCONQORD,0)*COALESCE(M.NOECOMMERCE,0)), "
                                  "SUM(%1*COALESCE(C.INCORDCLICONQORD,0)*COALESCE(M.NOECOMMERCE,0)) "
                                  "FROM MOVORD M JOIN CAUORD C ON C.CODICE=M.CAUSALE WHERE %2 AND M.DATA<=?")
                .arg(aperta, QLatin1String(kArticolo));
        });
        legaArticolo(q, 0);
        q.bind(3, fine);
        q.open();
        // The select list gives the FOR sum before the CLI sum in both pairs; the reads must keep
        // that order.
        m_v.ORDINIFOR = q.asImporto(0);
        m_v.ORDINICLI = q.asImporto(1);
        m_v.QNOECOMMERCEFOR = q.asImporto(2);
        m_v.QNOECOMMERCECLI = q.asImporto(3);
        q.close();
    }
    // 4-5. Last sale and last purchase, over all dates.
    {
        // A CASE without ELSE yields null and MAX skips nulls, so one scan gives both dates, each
        // from its own causals. The sale date comes from DATA, the purchase date from RIFDATADOC.
        db::Query &q = istruzione("ultime", [] {
            return QStringLiteral("SELECT MAX(CASE WHEN C.AGGIORNADATAULTIMAVEND=1 THEN M.DATA END), "
                                  "MAX(CASE WHEN C.AGGIORNADATAULTIMOACQ=1 THEN M.RIFDATADOC END) "
                                  "FROM MOVMAG M JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE WHERE %1 "
                                  "AND (C.AGGIORNADATAULTIMAVEND=1 OR C.AGGIORNADATAULTIMOACQ=1)")
                .arg(QLatin1String(kArticolo));
        });
        legaArticolo(q, 0);
        q.open();
        m_v.ULTIMADATAVENDITA = q.value(0).toDate();
        m_v.ULTIMADATAACQUISTO = q.value(1).toDate();
        q.close();
        if (m_v.ULTIMADATAACQUISTO.isValid()) {
            db::Query &p = istruzione("prezzoacquisto", [] {
                return QStringLiteral("SELECT DISTINCT M.PREZZO, M.RIFNRIGADOC FROM MOVMAG M JOIN CAUMAG1 C ON "
                                      "C.CODICE=M.CAUSALE WHERE %1 AND C.AGGIORNAULTIMOPACQ=1 AND M.RIFDATADOC=? "
                                      "ORDER BY M.RIFNRIGADOC DESC, M.PREZZO DESC")
                    .arg(QLatin1String(kArticolo));
            });
            legaArticolo(p, 0);
            p.bind(3, m_v.ULTIMADATAACQUISTO);
            p.open();
            if (!p.eof())
                m_v.ULTIMOPREZZOACQUISTO = p.asDouble("PREZZO");
            p.close();
        }
    }
    // The opening movement: initial quantity and price of both averages.
    double q0 = 0, p0 = 0;
    // Without an opening, its date or its causal there is no movement to look for, and both
    // averages start from zero quantity and price.
    if (m_apertura != 0 && m_inizio.isValid() && !m_imp.causaleApertura.isEmpty()) {
        db::Query &q = istruzione("movapertura", [] {
            // A zero quantity weighs 1, so that its price still counts: 10 pieces at 2.00 and 0 at
            // 5.00 give 25/11, stored as 2.273, while q0 stays 10. If the weights cancel out, as
            // with 5 and -5, NULLIF turns the division into null and p0 becomes 0.
            const QString peso = QStringLiteral("CASE WHEN COALESCE(M.QUANTITA,0)=0 THEN 1 ELSE M.QUANTITA END");
            return QStringLiteral("SELECT SUM(M.QUANTITA), CAST(SUM(CAST(M.PREZZO AS DOUBLE PRECISION)*%1)/"
                                  "NULLIF(SUM(CAST(%1 AS DOUBLE PRECISION)),0) AS DECIMAL(15,3)) "
                                  "FROM MOVMAG M WHERE %2 AND M.CAUSALE=? AND M.DATA=?")
                .arg(peso, QLatin1String(kArticolo));
        });
        legaArticolo(q, 0);
        q.bind(3, m_imp.causaleApertura);
        q.bind(4, m_inizio);
        q.open();
        q0 = q.value(0).isNull() ? 0 : q.value(0).toDouble();
        p0 = q.value(1).isNull() ? 0 : q.value(1).toDouble();
        q.close();
    }
    // 6. PREZZOMEDIO.
    if (m_imp.metodoPrezzoMedio == 0) {
        // Only causals that raise the stock and update the average price enter here. The opening
        // causal is excluded because q0 and p0 already bring that movement in; leaving it would
        // count it twice.
        db::Query &q = istruzione("periodo", [this] {
            return QStringLiteral("SELECT SUM(M.QUANTITA), SUM(CAST(M.QUANTITA AS DOUBLE PRECISION)*M.PREZZO) "
                                  "FROM MOVMAG M JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE WHERE %1 AND M.DATA BETWEEN ? AND ? "
                                  "AND C.AGGIORNAPREZZOMEDIO=1 AND C.MOVIMENTAQPRESENTE>0 AND "
                                  "COALESCE(C.NESSUNAOPERAZIONE,0)=0%2")
                .arg(QLatin1String(kArticolo), esclusioni(true, true));
        });
        legaArticolo(q, 0);
        q.bind(3, inizio);
        q.bind(4, fine);
        legaEsclusioni(q, 5, m_imp, true, true);
        q.open();
        // An opening of 10 at 2.00 and a load of 5 at 5.00 give 45/15, that is 3.00.
        double quantita = q0, valore = p0 * q0;
        if (!q.value(0).isNull())
            quantita += q.value(0).toDouble();
        if (!q.value(1).isNull())
            valore += q.value(1).toDouble();
        q.close();
        // A zero or negative total gives price 0 instead of a division by zero or a meaningless
        // average.
        m_v.PREZZOMEDIO = quantita > 0 ? valore / quantita : 0;
    }
    // 6-7. The moving averages, in one pass over the movements of the range.
    {
        // A moving average depends on the order of the movements, so they are sorted by date and,
        // within a day, by ID. Unlike the period average, this reads movements that lower the
        // stock too, with the sign given by the causal's factor.
        db::Query &q = istruzione("movimenti", [this] {
            return QStringLiteral("SELECT M.PREZZO, M.QUANTITA*C.MOVIMENTAQPRESENTE, C.AGGIORNAPREZZOMEDIO "
                                  "FROM MOVMAG M JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE WHERE %1 AND M.DATA BETWEEN ? AND ? "
                                  "AND C.MOVIMENTAQPRESENTE<>0 AND COALESCE(C.NESSUNAOPERAZIONE,0)=0%2 "
                                  "ORDER BY M.DATA, M.ID")
                .arg(QLatin1String(kArticolo), esclusioni(true, true));
        });
        legaArticolo(q, 0);
        q.bind(3, inizio);
        q.bind(4, fine);
        legaEsclusioni(q, 5, m_imp, true, true);
        // Both start from the opening, whose causal the query leaves out.
        stock::MediaMobile media(p0, q0, true), ponderata(p0, q0, true);
        for (q.open(); !q.eof(); q.next()) {
            const double prezzo = q.value(0).isNull() ? 0 : q.value(0).toDouble();
            const double qta = q.value(1).isNull() ? 0 : q.value(1).toDouble();
            const bool aggiornaMedio = !q.value(2).isNull() && q.value(2).toInt() == 1;
            if (aggiornaMedio)
                media.aggiungi(prezzo, qta);
            // With criteriPonderato 1 the weighted average takes the same movements as the other
            // one; with any other value it takes every movement read.
            if (aggiornaMedio || m_imp.criteriPonderato != 1)
                ponderata.aggiungi(prezzo, qta);
        }
        q.close();
        // Method 0 has already set the price above. For a method other than 0 or 1, PREZZOMEDIO
        // keeps its initial value.
        if (m_imp.metodoPrezzoMedio == 1)
            m_v.PREZZOMEDIO = media.risultato().prezzo;
        m_v.PREZZOMEDIOPONDERATO = ponderata.risultato().prezzo;
        // The negative flag comes from the weighted pass, so criteriPonderato also decides which
        // movements can raise it.
        m_v.negativita = ponderata.risultato().negativo;
    }
    completaEScrivi();
    // The retaining commit keeps the transaction open, so the same object can go on with the next
    // article.
    if (commit)
        m_tr->commitRetaining();
}

// Replaces whatever CaricaArticolo had loaded. Warehouse, opening and range must already be set,
// since they are not passed here; an id of 0 asks for a new row. Nothing is committed.
void TRicalcoloProgMag::Scrivi(const QString &codice, const QString &estensione, qint64 id, const ValoriProgMag &v)
{
    m_codice = codice;
    m_estensione = estensione;
    m_id = id;
    m_v = v;
    completaEScrivi();
}

// Works on the current article and m_v, whether they come from Ricalcola or from Scrivi.
void TRicalcoloProgMag::completaEScrivi()
{
    const QDate inizio = inizioEffettivo(), fine = fineEffettiva();
    // 8. The location of an earlier opening.
    if (m_v.ubicazione.isEmpty() && m_imp.recuperoUbicazioni) {
        // Takes the most recent earlier opening where this article has a location; openings where
        // it is null are skipped.
        db::Query &q = istruzione("ubicazione", [] {
            return QStringLiteral("SELECT FIRST 1 P.UBICAZIONE FROM PROGMAG P JOIN APERTUREMAG A ON "
                                  "A.MAGAZZINO=P.MAGAZZINO AND A.IDAPERTURA=P.IDAPERTURA WHERE P.MAGAZZINO=? AND "
                                  "P.CODICE=? AND COALESCE(P.ESTENSIONE,'')=? AND P.UBICAZIONE IS NOT NULL AND "
                                  "A.DATAAPERTURA<? ORDER BY A.DATAAPERTURA DESC");
        });
        legaArticolo(q, 0);
        // Without a start date the end date is the limit: the replaced start date, 1/1/1, would
        // leave no earlier opening to find.
        q.bind(3, m_inizio.isValid() ? inizio : fine);
        m_v.ubicazione = q.scalar().toString();
    }
    // 9. Write.
    const bool nuova = m_id == 0;
    // The flag is taken before m_id is filled, because the error handling below must still tell a
    // new row from an existing one.
    if (nuova) {
        // Prepared once for every new row; the generator checked then.
        db::Query &g = istruzione("generatore", [this] {
            // Throwing here leaves the key without a statement, so the check is repeated at the
            // next attempt.
            if (!m_db.generatorExists(QStringLiteral("IDPROGMAGCOUNTER")))
                throw db::Error(QStringLiteral("Generatore sconosciuto: IDPROGMAGCOUNTER"));
            // RDB$DATABASE holds a single row, so each execution advances the generator by one.
            // Generators are not undone by a rollback: a failed insert leaves a gap in the ids.
            return QStringLiteral("SELECT GEN_ID(\"IDPROGMAGCOUNTER\", 1) FROM RDB$DATABASE");
        });
        m_id = g.scalar().toLongLong();
    }
    // Matching on ID lets one statement serve both cases: the id read by CaricaArticolo updates
    // its row, a fresh one inserts. On an update, columns not listed, such as GIACENZAINIZIALEDIF,
    // keep what they hold.
    db::Query &w = istruzione("scrivi", [] {
        return QStringLiteral(
            "UPDATE OR INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE, "
            "QACQUISTATA, QVENDUTA, QALTRICARICHI, QALTRISCARICHI, QPRECARICATA, QPRESCARICATA, QUANTITADIFETT, "
            "ULTIMOPREZZOACQUISTO, ULTIMADATAACQUISTO, ULTIMADATAVENDITA, ORDINICLI, ORDINIFOR, PREZZOMEDIO, "
            "PREZZOMEDIOPONDERATO, QNOECOMMERCECLI, QNOECOMMERCEFOR, STATUSNEGATIVITA, UBICAZIONE) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) MATCHING (ID)");
    });
    // The values follow the 24 columns above one by one, so a new column must go in the same place
    // in both lists and needs its own marker. Empty texts and invalid dates are written as NULL;
    // the searches on the extension use COALESCE and still find the row.
    const QVariantList valori = {m_id,
                                 m_magazzino,
                                 m_apertura,
                                 m_codice,
                                 m_estensione.isEmpty() ? QVariant() : QVariant(m_estensione),
                                 QVariant::fromValue(m_v.QUANTITAPRESENTE),
                                 QVariant::fromValue(m_v.QACQUISTATA),
                                 QVariant::fromValue(m_v.QVENDUTA),
                                 QVariant::fromValue(m_v.QALTRICARICHI),
                                 QVariant::fromValue(m_v.QALTRISCARICHI),
                                 QVariant::fromValue(m_v.QPRECARICATA),
                                 QVariant::fromValue(m_v.QPRESCARICATA),
                                 QVariant::fromValue(m_v.QUANTITADIFETT),
                                 m_v.ULTIMOPREZZOACQUISTO,
                                 m_v.ULTIMADATAACQUISTO.isValid() ? QVariant(m_v.ULTIMADATAACQUISTO) : QVariant(),
                                 m_v.ULTIMADATAVENDITA.isValid() ? QVariant(m_v.ULTIMADATAVENDITA) : QVariant(),
                                 QVariant::fromValue(m_v.ORDINICLI),
                                 QVariant::fromValue(m_v.ORDINIFOR),
                                 m_v.PREZZOMEDIO,
                                 m_v.PREZZOMEDIOPONDERATO,
                                 QVariant::fromValue(m_v.QNOECOMMERCECLI),
                                 QVariant::fromValue(m_v.QNOECOMMERCEFOR),
                                 m_v.negativita ? 1 : 0,
                                 m_v.ubicazione.isEmpty() ? QVariant() : QVariant(m_v.ubicazione)};
    for (int i = 0; i < valori.size(); ++i)
        w.bind(i, valori[i]);
    try {
        w.exec();
    } catch (const db::Error &e) {
        // A failed write on an existing row goes up unchanged, and m_id stays valid.
        if (!nuova)
            throw;
        // The new id has no row behind it. Back at 0, another attempt with this object takes a
        // fresh id.
        m_id = 0;
        // The article's row added by another user meanwhile, committed after
        // this transaction started or not committed yet: the progressives'
        // unique key refuses a second row.
        // Said in Italian with what to do; the engine's text goes to the log.
        if (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup)) {
            qWarning().noquote() << ProgressivoGiaInserito(m_codice, m_estensione) << e.message();
            // The original codes travel with the new text, so callers can still recognise the kind
            // of error.
            throw db::Error(ProgressivoGiaInserito(m_codice, m_estensione), e.codes(), e.sqlCode());
        }
        throw;
    }
}

// The extension is appended only when there is one: code "A1" with extension "XL" reads "A1 XL".
// The log line and the exception share this text.
QString ProgressivoGiaInserito(const QString &codice, const QString &estensione)
{
    const QString articolo = estensione.isEmpty() ? codice : codice + QLatin1Char(' ') + estensione;
    return QStringLiteral("Il progressivo di magazzino dell'articolo %1 è già stato inserito da un altro utente: "
                          "riprovare (se l'altro utente non ha ancora salvato il suo lavoro, dopo che l'avrà salvato "
                          "o annullato)")
        .arg(articolo);
}

// --- the stock data module's recalculation of one article ----------------

qint64 TRicalcoloProgMag::InserisciRigaVuota(db::Database &archivio, db::Transaction &tr, qint64 magazzino,
                                             qint64 apertura, const QString &codice, const QString &estensione,
                                             QString &testo, QVariantList &valori)
{
    // Text and values are handed back through the parameters and are filled before the insert
    // runs, so the caller has them even if it fails. If the generator call fails, the list is left
    // empty.
    testo = QStringLiteral("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE) VALUES (?, ?, ?, ?, ?)");
    valori.clear();
    // The id is taken first because it is both the row's key and the return value.
    const qint64 id = archivio.nextGeneratorValue(QStringLiteral("IDPROGMAGCOUNTER"), 1, &tr);
    valori = {id, magazzino, apertura, codice, estensione.isEmpty() ? QVariant() : QVariant(estensione)};
    db::Query q(archivio, &tr, db::Sql::Composta(testo));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    q.exec();
    return id;
}

// The caller must pass 18 values in the order of the SET list, which differs from that of the
// "scrivi" statement: here ORDINIFOR precedes ORDINICLI and the sale date precedes the purchase
// date. Returns the number of rows changed, 0 when no row has that id.
int TRicalcoloProgMag::AggiornaRiga(db::Database &archivio, db::Transaction &tr, qint64 id,
                                    const QVariantList &colonne, const QString &ubicazione, QString &testo,
                                    QVariantList &valori)
{
    testo = QStringLiteral(
        "UPDATE PROGMAG SET\n  QUANTITAPRESENTE=?,\n  QACQUISTATA=?,\n  QVENDUTA=?,\n  QALTRICARICHI=?,\n"
        "  QALTRISCARICHI=?,\n  QPRECARICATA=?,\n  QPRESCARICATA=?,\n  QUANTITADIFETT=?,\n  ORDINIFOR=?,\n"
        "  ORDINICLI=?,\n  QNOECOMMERCEFOR=?,\n  QNOECOMMERCECLI=?,\n  ULTIMADATAVENDITA=?,\n  ULTIMADATAACQUISTO=?,\n"
        "  ULTIMOPREZZOACQUISTO=?,\n  PREZZOMEDIO=?,\n  PREZZOMEDIOPONDERATO=?,\n  STATUSNEGATIVITA=?");
    valori = colonne;
    // An empty location leaves the stored one untouched instead of clearing it.
    if (!ubicazione.isEmpty()) {
        testo += QStringLiteral(",\n  UBICAZIONE=?");
        valori << ubicazione;
    }
    testo += QStringLiteral("\nWHERE ID=?");
    // The id goes last, like its marker: at index 18 after the 18 columns, or at 19 when a
    // location was added.
    valori << id;
    db::Query q(archivio, &tr, db::Sql::Composta(testo));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    q.exec();
    return int(q.rowsAffected());
}

} // namespace stock
