/*
 * Rebuilds a serial's stored quantities and closing marks from its movements in three stages: one
 * statement gathers the stored row and the movement figures, a pure function applies the rules,
 * and an update writes the outcome. The state struct is filled by column position, so the SELECT
 * list and the reader must change together. Ricalcola runs all three stages with statements it
 * keeps between serials, while AggiornaConservandoChiusure only writes, from a state and outcome
 * its caller already holds.
 */
#include "stock/TRicalcoloSer.h"

#include "framework/session/TTabXForm.h"

namespace stock {

// Works on its argument alone, with no database access. The anomaly tests look at the marks as
// stored, not at those this call sets.
EsitoSeriale calcolaSeriale(const StatoSeriale &s)
{
    EsitoSeriale e;
    e.qcarTmp = s.caricato;
    e.qscarTmp = s.scaricato;
    // A closed side keeps its stored quantity while the temporary one still follows the movements.
    // With QCAR 5 closed and loads now totalling 7, qcarTmp is 7, qcar stays 5 and anomaly 02 is
    // reported.
    e.qcar = s.carChiuso == 1 ? s.qcar : s.caricato;
    e.qscar = s.scarChiuso == 1 ? s.qscar : s.scaricato;
    // A mark once set stays set. Otherwise the side closes when its latest movement is also its
    // latest closing one; the > 0 tests keep two missing movements (0 and 0) from counting as a
    // match.
    e.carChiuso = s.carChiuso == 1 ||
                  (s.ultimoCarico > 0 && s.caricoChiusura > 0 && s.ultimoCarico == s.caricoChiusura);
    e.scarChiuso = s.scarChiuso == 1 ||
                   (s.ultimoScarico > 0 && s.scaricoChiusura > 0 && s.ultimoScarico == s.scaricoChiusura);
    // The first match wins, so the order is the priority: a serial that fits both 02 and 06
    // reports 02.
    if (s.carChiuso == 0 && s.scarChiuso == 0 && s.scaricato > s.caricato)
        e.anomalia = QStringLiteral("01 SCAR SUPERO CAR");
    else if (s.carChiuso == 1 && s.caricato != s.qcar)
        e.anomalia = QStringLiteral("02 VARIAZ QCAR BLOCCATO");
    else if (s.scarChiuso == 1 && s.scaricato != s.qscar)
        e.anomalia = QStringLiteral("03 VARIAZ QSCAR BLOCCATO");
    else if (s.carChiuso == 1 && s.caricoChiusura == 0)
        e.anomalia = QStringLiteral("04 CAR CHIUSO non giustificato");
    else if (s.scarChiuso == 1 && s.scaricoChiusura == 0)
        e.anomalia = QStringLiteral("05 SCAR CHIUSO non giustificato");
    else if (s.caricoChiusura > 0 && s.caricoChiusura != s.ultimoCarico)
        e.anomalia = QStringLiteral("06 carichi dopo chiusura carichi");
    else if (s.scaricoChiusura > 0 && s.scaricoChiusura != s.ultimoScarico)
        e.anomalia = QStringLiteral("07 scarichi dopo chiusura scarichi");
    return e;
}

QString sqlStatoSeriale()
{
    // Picks the latest movement by date, then by ID within a day, so a backdated movement with a
    // higher ID is not the latest. The sign of the causal's multiplier separates loads from
    // unloads; zero belongs to neither.
    const auto movimenti = [](const char *segno, const char *chiusura) {
        return QStringLiteral("(SELECT FIRST 1 M.ID FROM MOVMAG M JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE "
                              "WHERE M.NUMEROSERIALE=S.SERIALE AND C.MOVIMENTAQPRESENTE%1 0%2 ORDER BY M.DATA DESC, M.ID DESC)")
            .arg(QLatin1String(segno), QLatin1String(chiusura));
    };
    const auto totale = [](const char *segno) {
        return QStringLiteral("(SELECT SUM(M.QUANTITA) FROM MOVMAG M JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE "
                              "WHERE M.NUMEROSERIALE=S.SERIALE AND C.MOVIMENTAQPRESENTE%1 0)")
            .arg(QLatin1String(segno));
    };
    // The subqueries correlate on S.SERIALE, so the serial is the single parameter to bind.
    return QStringLiteral("SELECT S.CAR_CHIUSO, S.SCAR_CHIUSO, S.QCAR, S.QSCAR, %1, %2, %3, %4, %5, %6 "
                          "FROM SERIALI S WHERE S.SERIALE=?")
        .arg(totale(">"), totale("<"), movimenti(">", ""), movimenti("<", ""), movimenti(">", " AND M.CHIUSURA_SER=1"),
             movimenti("<", " AND M.CHIUSURA_SER=1"));
}

// The serial must be bound beforehand. The query is closed on both outcomes so it can be rerun,
// and `s` is untouched when there is no row.
bool leggiStatoSeriale(db::Query &q, StatoSeriale &s)
{
    q.open();
    if (q.eof()) {
        q.close();
        return false;
    }
    s = StatoSeriale();
    s.carChiuso = q.value(0).isNull() ? 0 : q.value(0).toInt();
    s.scarChiuso = q.value(1).isNull() ? 0 : q.value(1).toInt();
    s.qcar = q.asImporto(2);
    s.qscar = q.asImporto(3);
    s.caricato = q.asImporto(4);
    s.scaricato = q.asImporto(5);
    // With no matching movement the subquery gives null, which converts to 0, the "none" value the
    // rules test for.
    s.ultimoCarico = q.value(6).toLongLong();
    s.ultimoScarico = q.value(7).toLongLong();
    s.caricoChiusura = q.value(8).toLongLong();
    s.scaricoChiusura = q.value(9).toLongLong();
    q.close();
    return true;
}

TRicalcoloSer::TRicalcoloSer(QObject *owner, TTabXForm *sessione, db::Transaction &tr)
    : QObject(owner), m_sessione(sessione), m_tr(tr)
{
}

TRicalcoloSer::~TRicalcoloSer() = default;

void TRicalcoloSer::Ricalcola(const QString &seriale, bool commit)
{
    // Reset first, so Esito() does not show the previous serial's outcome when this one has no
    // row; that path also skips the commit.
    m_esito = stock::EsitoSeriale();
    db::Database &db = m_sessione->IBDatabase1;
    if (!m_leggi) {
        m_leggi = std::make_unique<db::Query>(db, &m_tr, db::Sql::Composta(stock::sqlStatoSeriale()));
        m_leggi->prepare();
    }
    m_leggi->bind(0, seriale);
    stock::StatoSeriale stato;
    if (!stock::leggiStatoSeriale(*m_leggi, stato))
        return; // no row: nothing to update
    m_esito = stock::calcolaSeriale(stato);
    try {
        if (!m_aggiorna) {
            m_aggiorna = std::make_unique<db::Query>(
                db, &m_tr,
                db::Sql(u"UPDATE SERIALI SET QCAR_TMP=?, QSCAR_TMP=?, QCAR=?, QSCAR=?, CAR_CHIUSO=?, "
                         "SCAR_CHIUSO=?, ULTIMA_ANOMALIA=? WHERE SERIALE=?"));
            m_aggiorna->prepare();
        }
        m_aggiorna->bind(0, m_esito.qcarTmp);
        m_aggiorna->bind(1, m_esito.qscarTmp);
        m_aggiorna->bind(2, m_esito.qcar);
        m_aggiorna->bind(3, m_esito.qscar);
        m_aggiorna->bind(4, m_esito.carChiuso ? 1 : 0);
        m_aggiorna->bind(5, m_esito.scarChiuso ? 1 : 0);
        m_aggiorna->bind(6, m_esito.anomalia.isEmpty() ? QVariant() : QVariant(m_esito.anomalia));
        m_aggiorna->bind(7, seriale);
        m_aggiorna->exec();
    } catch (const db::Error &e) {
        // Rethrown with the original codes, so callers can still tell failures apart by them.
        throw db::Error(QStringLiteral("Aggiornamento seriale \"%1\"\r").arg(seriale) + e.message(), e.codes(),
                        e.sqlCode());
    }
    if (commit)
        m_tr.commitRetaining();
}

// Columns of a side already closed are left out of the UPDATE altogether, and an open side's mark
// is only ever raised to 1, never written as 0.
void TRicalcoloSer::AggiornaConservandoChiusure(db::Database &db, db::Transaction &tr, const QString &seriale,
                                                const stock::StatoSeriale &stato, const stock::EsitoSeriale &e)
{
    QString sql = QStringLiteral("UPDATE SERIALI SET QCAR_TMP=?, QSCAR_TMP=?");
    QVariantList valori{QVariant::fromValue(e.qcarTmp), QVariant::fromValue(e.qscarTmp)};
    // Values are appended in step with the placeholders; the marks are literals and take none.
    // With loads closed and unloads closing now, five values are bound: both temporary quantities,
    // QSCAR, the anomaly and the serial.
    if (stato.carChiuso != 1) {
        sql += QStringLiteral(", QCAR=?");
        valori << QVariant::fromValue(e.qcar);
        if (e.carChiuso)
            sql += QStringLiteral(", CAR_CHIUSO=1");
    }
    if (stato.scarChiuso != 1) {
        sql += QStringLiteral(", QSCAR=?");
        valori << QVariant::fromValue(e.qscar);
        if (e.scarChiuso)
            sql += QStringLiteral(", SCAR_CHIUSO=1");
    }
    sql += QStringLiteral(", ULTIMA_ANOMALIA=? WHERE SERIALE=?");
    // No anomaly is stored as null, which clears one left by an earlier run.
    valori << (e.anomalia.isEmpty() ? QVariant() : QVariant(e.anomalia)) << seriale;
    db::Query q(db, &tr, db::Sql::Composta(sql));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    q.exec();
}

} // namespace stock
