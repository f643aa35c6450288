/*
 * Reads and writes the IVAMESI table, one row per VAT period keyed by year and month, and reads
 * the per-register summary of those periods from RIASSIVA. The reads each open a short read-only
 * transaction of their own, while Inserisci adds a period in its own write unit. The later updates
 * and the delete go through a BloccoPeriodo, which supplies the database, the transaction and the
 * row's ID. They share one helper that binds the ID last and throws unless exactly one row was
 * touched. None of those writes commits: what they change becomes permanent only when the block's
 * transaction is committed.
 */
#include "fiscal/StoricoLiquidazioni.h"

#include "platform/db/Database.h"
#include "platform/db/InUso.h"
#include "platform/db/WriteScope.h"

#include <tuple>

namespace fiscal::liq {

// Turns each apostrophe into an acute accent (U+00B4) before a text is stored: "dell'anno" becomes
// "dell´anno". A comparison with a stored text must therefore convert its own side too.
QString TestoMemorizzato(const QString &testo)
{
    // replace() edits in place, so it works on a copy and leaves the caller's string as it was.
    return QString(testo).replace(QLatin1Char('\''), QChar(0x00B4));
}

namespace {

// Read committed suits the reads that run a single statement. The yearly summary runs two that
// must agree, and so does not use these parameters.
db::TransactionParams lettura()
{
    db::TransactionParams p = db::TransactionParams::readCommitted();
    p.readOnly = true;
    return p;
}

// An empty text is stored as NULL, so the row does not tell a field left blank from one never
// filled. Other texts get the apostrophe conversion first.
QVariant testoONull(const QString &t)
{
    return t.isEmpty() ? QVariant() : QVariant(TestoMemorizzato(t));
}

} // namespace

// --- the row lock -------------------------------------------------------------

qint64 StoricoLiquidazioni::BloccaRiga(db::Database &archivio, db::Transaction &t, qint64 id)
{
    // Setting the ID to itself changes no value, but the engine still treats it as an update and
    // holds the row against other writers until the transaction `t` ends. The count returned is 1
    // when the row exists and 0 when it was deleted.
    db::Query q(archivio, &t, u"UPDATE IVAMESI SET ID = ID WHERE ID = ?");
    q.bind(0, id);
    q.exec();
    return q.rowsAffected();
}

// --- reads ----------------------------------------------------------------------

std::optional<QVariantHash> StoricoLiquidazioni::Leggi(qint64 id)
{
    db::Transaction t(m_db, lettura());
    t.start();
    db::Query q(m_db, &t, u"SELECT * FROM IVAMESI WHERE ID = ?");
    q.bind(0, id);
    q.open();
    if (q.eof())
        return std::nullopt;
    // The keys are the column names in upper case, so a lookup must use upper case as well.
    QVariantHash riga;
    for (int i = 0; i < q.fieldCount(); ++i)
        riga.insert(q.fields()[size_t(i)].name.toUpper(), q.value(i));
    t.commit();
    return riga;
}

// The highest ID is the row added last, which need not be the latest period: a past month added
// after a newer one gets the higher ID. UltimoPeriodo goes by year and month instead.
std::optional<qint64> StoricoLiquidazioni::UltimoId()
{
    db::Transaction t(m_db, lettura());
    t.start();
    db::Query q(m_db, &t, u"SELECT MAX(ID) FROM IVAMESI");
    const QVariant v = q.scalar();
    t.commit();
    // MAX over an empty table gives one row holding NULL, not zero rows, so this is where an empty
    // history shows.
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

std::optional<StoricoLiquidazioni::Periodo> StoricoLiquidazioni::UltimoPeriodo()
{
    db::Transaction t(m_db, lettura());
    t.start();
    db::Query q(m_db, &t, u"SELECT FIRST 1 ID, ANNO, MESE FROM IVAMESI ORDER BY ANNO DESC, MESE DESC");
    q.open();
    if (q.eof())
        return std::nullopt;
    Periodo p{q.asInt(QStringLiteral("ID")), q.asString(QStringLiteral("ANNO")), q.asString(QStringLiteral("MESE"))};
    t.commit();
    return p;
}

// Looks at the latest period, of `anno` when given or of the whole history when it is empty, and
// proposes the month after it. With no row found, the proposal goes back with its defaults.
StoricoLiquidazioni::Proposta StoricoLiquidazioni::ProponiNuovo(const QString &anno, int periodicita)
{
    db::Transaction t(m_db, lettura());
    t.start();
    db::Query q(m_db, &t,
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1 ANNO, MESE, NUMEROULTIMAPAGINABOLLATO FROM IVAMESI%1 "
                               "ORDER BY ANNO DESC, MESE DESC")
                    .arg(anno.isEmpty() ? QString() : QStringLiteral(" WHERE ANNO = ?"))));
    // The marker exists only when the year filter was added to the statement, so the bind must
    // follow the same condition.
    if (!anno.isEmpty())
        q.bind(0, anno);
    q.open();
    Proposta p;
    if (q.eof())
        return p;
    p.trovato = true;
    p.ultimaPagina = int(q.asInt(QStringLiteral("NUMEROULTIMAPAGINABOLLATO")));
    const int mese = q.asString(QStringLiteral("MESE")).toInt();
    // With periodicity 2 the periods stand on months 1, 4, 7 and 10, so 4 proposes 7. After 10 the
    // month keeps its default, since the next period falls in another year; the other branch does
    // the same after 12. A text that is not a number converts to 0 and proposes nothing either.
    if (periodicita == 2) {
        if (mese == 1 || mese == 4 || mese == 7)
            p.mese = mese + 3;
    } else if (mese >= 1 && mese < 12) {
        p.mese = mese + 1;
    }
    t.commit();
    return p;
}

namespace {

// Runs in the caller's transaction, so that Inserisci can ask within the same unit that adds the
// row, while the public Esiste asks in one of its own.
bool esiste(db::Database &archivio, db::Transaction &t, const QString &anno, const QString &mese)
{
    db::Query q(archivio, &t, u"SELECT COUNT(*) FROM IVAMESI WHERE ANNO = ? AND MESE = ?");
    q.bind(0, anno);
    q.bind(1, mese);
    return q.scalar().toLongLong() > 0;
}

} // namespace

bool StoricoLiquidazioni::Esiste(const QString &anno, const QString &mese)
{
    db::Transaction t(m_db, lettura());
    t.start();
    const bool c = esiste(m_db, t, anno, mese);
    t.commit();
    return c;
}

// Returns the new row's ID, or nothing when the period is already there. A period that another
// user is still adding is neither case and is thrown as a lock conflict.
std::optional<qint64> StoricoLiquidazioni::Inserisci(const QString &anno, const QString &mese,
                                                     const Importo &proRata, int primaPagina)
{
    db::WriteScope w(m_db);
    // Asked again as the period is added: another user may have added it
    // since the new-period dialog checked it.
    if (esiste(m_db, w.transaction(), anno, mese))
        return std::nullopt;
    // A generator does not go back on rollback, so an insert that fails after this leaves a gap in
    // the IDs. Nothing may count on them being consecutive.
    const qint64 id = m_db.nextGeneratorValue(QStringLiteral("IDIVAMESICOUNTER"), 1, &w.transaction());
    db::Query q(m_db, &w.transaction(),
                u"INSERT INTO IVAMESI (ID, ANNO, MESE, PRORATA, NUMEROPAGINABOLLATO) "
                 "VALUES (?, ?, ?, ?, ?)");
    q.bind(0, id);
    q.bind(1, anno);
    q.bind(2, mese);
    // A zero pro rata is stored as NULL, not as 0.
    q.bind(3, proRata.isZero() ? QVariant() : QVariant::fromValue(proRata));
    q.bind(4, primaPagina);
    try {
        q.exec();
    } catch (const db::Error &e) {
        // Added meanwhile by another user, uncommitted when this one looked:
        // the period's unique key refuses the second row. The engine says
        // the same of one still uncommitted when the wait for it ended: that
        // one may yet be undone, and is another user's work in the way, not
        // a period already there.
        if (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup)) {
            // The failed unit is closed before the second look, which runs in a transaction of its
            // own. Under read committed that one sees the other user's row only if it has been
            // committed: found, the period exists; not found, the row is still pending or was
            // undone, and the caller gets the in-use message.
            w.rollback();
            if (Esiste(anno, mese))
                return std::nullopt;
            throw db::Error(db::testoInUso(QStringLiteral("Il periodo %1 %2 dello storico liquidazioni").arg(mese, anno)),
                            {db::code::lockConflict});
        }
        throw;
    }
    w.commit();
    return id;
}

// Finds the nearest earlier period, however far back. For 2027 and "01" no month of 2027 is
// smaller, so the latest month of an earlier year is taken, for example "12" of 2026. A gap in the
// history is skipped without notice.
std::optional<PeriodoPrecedente> StoricoLiquidazioni::Precedente(const QString &anno, const QString &mese)
{
    db::Transaction t(m_db, lettura());
    t.start();
    // Both are fixed-width digit texts: their order is the order in time.
    db::Query q(m_db, &t,
                u"SELECT FIRST 1 * FROM IVAMESI WHERE ANNO < ? OR (ANNO = ? AND MESE < ?) "
                 "ORDER BY ANNO DESC, MESE DESC");
    // The markers are positional, so the year is bound twice: once for the earlier years, once for
    // the earlier months of the same year.
    q.bind(0, anno);
    q.bind(1, anno);
    q.bind(2, mese);
    q.open();
    if (q.eof())
        return std::nullopt;
    PeriodoPrecedente p;
    p.mettiInCompensazione = q.asInt(QStringLiteral("METTIINCOMPENSAZ")) == 1;
    p.creditoPrecedente = q.asImporto(QStringLiteral("CREDITOPRECEDENTE"));
    p.proRata = q.asImporto(QStringLiteral("PRORATA"));
    p.impostaACredito = q.asImporto(QStringLiteral("IMPOSTAACREDITO"));
    p.impostaACreditoProRata = q.asImporto(QStringLiteral("IMPOSTAACREDITOPRORATA"));
    p.esigDiffDetrazione = q.asImporto(QStringLiteral("IVAESIGDIFFDETRAZIONE"));
    p.esigDiffAddizione = q.asImporto(QStringLiteral("IVAESIGDIFFADDIZIONE"));
    p.impostaADebito = q.asImporto(QStringLiteral("IMPOSTAADEBITO"));
    p.rimborsoRichiesto = q.asImporto(QStringLiteral("RIMBORSORICHIESTO"));
    p.importoCompensato = q.asImporto(QStringLiteral("IMPORTOCOMPENSATO"));
    p.plafondIniziale = q.asImporto(QStringLiteral("PLAFONDDISPONIBINZIALE"));
    p.plafondUtilizzato = q.asImporto(QStringLiteral("PLAFONDUTILIZZATO"));
    t.commit();
    return p;
}

namespace {

// A register as RIASSIVA names it, compared as the engine compares the
// join's columns: NULL apart, texts without their trailing blanks.
struct ChiaveRegistro {
    bool tipoNullo = true;
    QString tipo;
    bool numeroNullo = true;
    qint64 numero = 0;
    bool operator<(const ChiaveRegistro &o) const
    {
        // The null flags take part in the order, so a NULL number and a number 0 stay two
        // different keys.
        return std::tie(tipoNullo, tipo, numeroNullo, numero) < std::tie(o.tipoNullo, o.tipo, o.numeroNullo, o.numero);
    }
};

// Both sides of the lookup in leggiRiassunto build their keys here, so they must pass the raw
// values: a NULL already turned into an empty text would give another key.
ChiaveRegistro chiave(const QVariant &tipo, const QVariant &numero)
{
    ChiaveRegistro k;
    k.tipoNullo = tipo.isNull();
    if (!k.tipoNullo) {
        k.tipo = tipo.toString();
        qsizetype e = k.tipo.size();
        while (e > 0 && k.tipo[e - 1] == QLatin1Char(' '))
            --e;
        // Only trailing blanks go: "A  " has e fall from 3 to 1 and becomes "A", while a blank
        // inside or in front stays.
        k.tipo.truncate(e);
    }
    k.numeroNullo = numero.isNull();
    if (!k.numeroNullo)
        k.numero = numero.toLongLong();
    return k;
}

// The defaults also describe a register that REGIVA or TIPOREG does not know: the left joins then
// give NULLs, read as no description and both flags false.
struct AttributiRegistro {
    QString descrizione;
    bool intra = false;
    bool ivaADebito = false;
};

QString testo(const db::Query &q, int i)
{
    const QVariant v = q.value(i);
    return v.isNull() ? QString() : v.toString();
}

// The summary of the year, or of one of its months, by month: the register
// attributes joined once per register named (not once per row), then the
// rows of the codes not excluded, in register and VAT description order,
// both in one snapshot.
std::map<QString, std::vector<RegistroRiassunto>> leggiRiassunto(db::Database &archivio, const QString &anno,
                                                                 const QString *mese, int metodoDetr)
{
    // Isolation is left at its default instead of using lettura(): under read committed the second
    // query could see rows committed after the first, with registers missing from the attributes.
    db::TransactionParams p;
    p.readOnly = true;
    db::Transaction t(archivio, p);
    t.start();
    const QString filtroMese = mese ? QStringLiteral(" AND A.MESE = ?") : QString();
    // Serves both statements, which must keep their markers in this order: the year, then the
    // month if there is one.
    auto lega = [&](db::Query &q) {
        q.bind(0, anno);
        if (mese)
            q.bind(1, *mese);
    };

    std::map<ChiaveRegistro, AttributiRegistro> attributi;
    db::Query reg(archivio, &t,
                  db::Sql::Composta(QStringLiteral("SELECT R.TIPOREGISTRO, R.NUMEROREGISTRO, B.DESCRIZIONE, B.REGISTROINTRA, C.TIPOIVA "
                                 "FROM (SELECT DISTINCT A.TIPOREGISTRO, A.NUMEROREGISTRO FROM RIASSIVA A "
                                 "WHERE A.ANNO = ?%1) R LEFT JOIN REGIVA B ON R.TIPOREGISTRO = B.CODICE AND "
                                 "R.NUMEROREGISTRO = B.NUMERO LEFT JOIN TIPOREG C ON B.CODICE = C.CODICE")
                      .arg(filtroMese)));
    lega(reg);
    for (reg.open(); !reg.eof(); reg.next()) {
        AttributiRegistro a;
        a.descrizione = testo(reg, 2);
        a.intra = reg.value(3).toLongLong() == 1;
        a.ivaADebito = testo(reg, 4) == QLatin1String("D");
        attributi.emplace(chiave(reg.value(0), reg.value(1)), a);
    }
    reg.close();

    // The row's ID last: rows of one register with the same description
    // come in the same order whether a month or the year is read.
    db::Query q(archivio, &t,
                db::Sql::Composta(QStringLiteral("SELECT A.MESE, A.TIPOREGISTRO, A.NUMEROREGISTRO, A.DESCRIZIONEIVA, A.ALIQUOTA, "
                               "A.PERCINDETRAIBILITA, A.IMPONIBILE, A.IMPOSTA, A.%1 AS IMPOSTADETR, D.GESTIONEPLAFOND "
                               "FROM RIASSIVA A LEFT JOIN CODIVA D ON A.CODICEIVA = D.CODICE "
                               "WHERE A.ANNO = ?%2 AND COALESCE(D.ESCLCOMUNICAZIVA, 0) = 0 "
                               "ORDER BY A.MESE, A.TIPOREGISTRO, A.NUMEROREGISTRO, A.DESCRIZIONEIVA, A.ID")
                    .arg(metodoDetr == 1 ? QStringLiteral("IMPOSTADETRAIBILE") : QStringLiteral("IMPOSTADETRAIBILEPERC"),
                         filtroMese)));
    // The ORDER BY matters for the grouping below, which compares a row only with the last
    // register opened. Rows of one register that were not adjacent would split it in two.
    lega(q);
    std::map<QString, std::vector<RegistroRiassunto>> periodi;
    for (q.open(); !q.eof(); q.next()) {
        QString m = testo(q, 0);
        // The month loses its trailing blanks before it becomes a key, so callers can look it up
        // as "03" even if the column pads it.
        while (m.endsWith(QLatin1Char(' ')))
            m.chop(1);
        std::vector<RegistroRiassunto> &registri = periodi[m];
        const QString tipo = testo(q, 1);
        const int numero = int(q.value(2).toLongLong());
        const QChar c = tipo.isEmpty() ? QChar() : tipo[0];
        // A new group starts when the type's first character or the number changes. A NULL number
        // reads as 0 here, whereas the attribute lookup uses the raw values and keeps the two
        // apart.
        if (registri.empty() || registri.back().tipo != c || registri.back().numero != numero) {
            RegistroRiassunto r;
            r.tipo = c;
            r.numero = numero;
            const auto a = attributi.find(chiave(q.value(1), q.value(2)));
            if (a != attributi.end()) {
                r.descrizione = a->second.descrizione;
                r.intra = a->second.intra;
                r.ivaADebito = a->second.ivaADebito;
            }
            registri.push_back(r);
        }
        RigaRiassunto g;
        g.descrizioneIva = testo(q, 3);
        g.aliquota = q.asImporto(4);
        g.percIndetraibilita = q.asImporto(5);
        g.imponibile = q.asImporto(6);
        g.imposta = q.asImporto(7);
        g.impostaDetr = q.asImporto(8);
        g.gestionePlafond = q.value(9).toLongLong() == 1;
        registri.back().righe.push_back(g);
    }
    q.close();
    t.commit();
    return periodi;
}

} // namespace

std::vector<RegistroRiassunto> StoricoLiquidazioni::LeggiRiassunto(const QString &anno, const QString &mese,
                                                                   int metodoDetr)
{
    auto periodi = leggiRiassunto(m_db, anno, &mese, metodoDetr);
    // The filter lets through a single month, so the map holds one entry at most, and none when
    // the month has no rows left after the excluded codes.
    return periodi.empty() ? std::vector<RegistroRiassunto>() : std::move(periodi.begin()->second);
}

std::map<QString, std::vector<RegistroRiassunto>> StoricoLiquidazioni::LeggiRiassuntoAnno(const QString &anno,
                                                                                          int metodoDetr)
{
    return leggiRiassunto(m_db, anno, nullptr, metodoDetr);
}

// --- writes ---------------------------------------------------------------------

namespace {

// Runs one write on the block's row. The values take markers 0 to n-1 and the ID takes marker n,
// so each statement passed in must end with its `WHERE ID = ?`: six values put the ID at index 6.
// A count other than 1 means the row has gone, and the exception stops the caller from going on as
// if it had been written.
void esegui(BloccoPeriodo &b, const QString &sql, const std::vector<QVariant> &valori)
{
    db::Query q(b.archivio(), &b.transazione(), db::Sql::Composta(sql));
    for (size_t i = 0; i < valori.size(); ++i)
        q.bind(int(i), valori[i]);
    q.bind(int(valori.size()), b.id());
    q.exec();
    if (q.rowsAffected() != 1)
        throw db::Error(QStringLiteral("La liquidazione IVA del periodo non è più presente nello storico."));
}

QVariant importo(const Importo &i)
{
    return QVariant::fromValue(i);
}

} // namespace

void StoricoLiquidazioni::ScriviRiporto(BloccoPeriodo &b, const Riporto &r)
{
    // The neutral `ID = ID` lets each optional part start with a comma. With nothing to carry over
    // the statement is still valid, and still checks that the row exists.
    QString sql = QStringLiteral("UPDATE IVAMESI SET ID = ID");
    std::vector<QVariant> v;
    if (r.disabilita)
        sql += QStringLiteral(", DISABRIPDATILIQPREC = 1");
    // Each value is pushed together with its marker, because the binding goes by position. An
    // amount that is not set leaves its column as it was, which differs from writing a zero.
    if (r.credito) {
        sql += QStringLiteral(", CREDITOPRECEDENTE = ?");
        v.push_back(importo(*r.credito));
    }
    if (r.plafond) {
        sql += QStringLiteral(", PLAFONDDISPONIBINZIALE = ?");
        v.push_back(importo(*r.plafond));
    }
    esegui(b, sql + QStringLiteral(" WHERE ID = ?"), v);
}

// Stores the computed amounts and sets CONSOLIDAMENTO to 1; Memorizza puts it back to 0, so the
// order of the two calls decides the value that remains.
void StoricoLiquidazioni::ScriviCalcolo(BloccoPeriodo &b, const ImportiLiquidazione &i)
{
    esegui(b,
           QStringLiteral("UPDATE IVAMESI SET IMPOSTAACREDITO = ?, IMPOSTAACREDITOPRORATA = ?, IMPOSTAADEBITO = ?, "
                          "PLAFONDUTILIZZATO = ?, IMPOSTADAPAGARE = ?, IMPOSTADAPAGARREINT = ?, CONSOLIDAMENTO = 1 "
                          "WHERE ID = ?"),
           {importo(i.impostaACredito), importo(i.impostaACreditoProRata), importo(i.impostaADebito),
            importo(i.plafondUtilizzato), importo(i.impostaDaPagare), importo(i.impostaDaPagareInt)});
}

// Overwrites all the listed columns, so `d` must be complete: a field left empty replaces the
// stored value instead of keeping it. The 27 values follow the order of the markers, and
// CONSOLIDAMENTO, being a literal, takes none. A column added to the statement needs its value at
// the same place in the list.
void StoricoLiquidazioni::Memorizza(BloccoPeriodo &b, const DatiMemorizzati &d)
{
    esegui(b,
           QStringLiteral("UPDATE IVAMESI SET DATASTAMPA = ?, NUMEROPAGINABOLLATO = ?, ANNCREDPREC1 = ?, "
                          "ANNCREDPREC2 = ?, ACCONTOIVADICEMBRE = ?, METODOCALCOLOACCONTOIVA = ?, "
                          "RIMBORSORICHIESTO = ?, ETICHETTARIMBORSO = ?, NOTERIMBORSO = ?, IMPORTOCOMPENSATO = ?, "
                          "NOTECOMPENSAZIONE = ?, IVAESIGDIFFDETRAZIONE = ?, IVAESIGDIFFADDIZIONE = ?, "
                          "DISABRIPDATILIQPREC = ?, METTIINCOMPENSAZ = ?, USAIVAINCOMPENSAZ = ?, "
                          "FTFUORIMESEDETRAZIONE = ?, FTFUORIMESEADDIZIONE = ?, PERCINTERESSI = ?, "
                          "DATAVERSAMENTO = ?, BANCAVERSAMENTO = ?, ABI = ?, CAB = ?, NUMEROCONTOFISCALE = ?, "
                          "CONSOLIDAMENTO = 0, STAMPADEFINITIVA = ?, CREDITOPRECEDENTE = ?, "
                          "PLAFONDDISPONIBINZIALE = ? WHERE ID = ?"),
           {d.dataStampa,
            d.numeroPaginaBollato,
            testoONull(d.annCredPrec1),
            testoONull(d.annCredPrec2),
            d.accontoIvaDicembre,
            d.metodoCalcoloAccontoIva,
            d.rimborsoRichiesto,
            testoONull(d.etichettaRimborso),
            testoONull(d.noteRimborso),
            d.importoCompensato,
            testoONull(d.noteCompensazione),
            d.ivaEsigDiffDetrazione,
            d.ivaEsigDiffAddizione,
            int(d.disabRipDatiLiqPrec),
            int(d.mettiInCompensaz),
            int(d.usaIvaInCompensaz),
            d.ftFuoriMeseDetrazione,
            d.ftFuoriMeseAddizione,
            d.percInteressi,
            d.dataVersamento,
            testoONull(d.bancaVersamento),
            testoONull(d.abi),
            testoONull(d.cab),
            testoONull(d.numeroContoFiscale),
            int(d.stampaDefinitiva),
            d.creditoPrecedente,
            d.plafondDisponibIniziale});
}

// Writes one amount, into the credit or the plafond column, and leaves the other alone.
// `disabilita` can only set DISABRIPDATILIQPREC: false keeps the stored flag and does not clear
// it.
void StoricoLiquidazioni::ScriviManuale(BloccoPeriodo &b, bool credito, const Importo &valore, bool disabilita)
{
    esegui(b,
           QStringLiteral("UPDATE IVAMESI SET %1 = ?%2 WHERE ID = ?")
               .arg(credito ? QStringLiteral("CREDITOPRECEDENTE") : QStringLiteral("PLAFONDDISPONIBINZIALE"),
                    disabilita ? QStringLiteral(", DISABRIPDATILIQPREC = 1") : QString()),
           {importo(valore)});
}

void StoricoLiquidazioni::ScriviUltimaPagina(BloccoPeriodo &b, int ultimaPagina)
{
    esegui(b, QStringLiteral("UPDATE IVAMESI SET NUMEROULTIMAPAGINABOLLATO = ? WHERE ID = ?"), {ultimaPagina});
}

// With no values the ID takes marker 0. Deleting a row already gone throws, as the updates do.
void StoricoLiquidazioni::Elimina(BloccoPeriodo &b)
{
    esegui(b, QStringLiteral("DELETE FROM IVAMESI WHERE ID = ?"), {});
}

} // namespace fiscal::liq
