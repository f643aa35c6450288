/*
 * Works out the amounts and due dates of a withholding record in memory, then writes that record
 * and its later changes to FATTRA. CalcolaFattRa fills the record without storing it, and
 * ScriviFattRa takes it as it stands, so the calculation has to come first. Both the calculation
 * and the duplicate check read through short transactions of their own, while the writes run in
 * the caller's. GIRORITENUTA ties the linking methods together: NULL means not yet transferred,
 * and saving, marking, releasing and setting the link all keep to that meaning.
 */
#include "ledger/TRitenuteAcconto.h"
#include "ledger/NumeroDocumento.h"

#include "ledger/Arrotondamento.h"
#include "framework/forms/TableSql.h"
#include "ledger/TDataModuleQuadrel.h"

namespace ledger {

namespace {

// An unset date goes to the archive as NULL, the same state the record reads as "not paid" or
// "none".
QVariant dataONull(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }

// Only a row still untransferred takes the mark.
const db::Sql kSegnaGiro = u"UPDATE FATTRA SET GIRORITENUTA=:GIRORITENUTA WHERE ID=:ID AND GIRORITENUTA IS NULL";

} // namespace

QDate CalcolaScadenzaEnasarco(const QDate &dataFattura)
{
    const int anno = dataFattura.year();
    // Maps months 1-3 to 0, 4-6 to 1, 7-9 to 2 and 10-12 to 3. A null date has month 0 and year 0:
    // the division truncates to 0, and since QDate has no year 0 the result is again a null date.
    switch ((dataFattura.month() - 1) / 3) {
    case 0: return QDate(anno, 5, 20);
    case 1: return QDate(anno, 8, 20);
    case 2: return QDate(anno, 11, 20);
    // An invoice of 15 November 2023 has index (11 - 1) / 3 = 3 and falls due on 20 February 2024.
    default: return QDate(anno + 1, 2, 20);
    }
}

// The data module is held by reference, so it must outlive this object.
TRitenuteAcconto::TRitenuteAcconto(QObject *owner, TDataModuleQuadrel &dataModule)
    : QObject(owner), m_dm(dataModule)
{
}

// Id goes back to 0 as well, so the next ScriviFattRa draws a new key instead of overwriting the
// row the record came from.
void TRitenuteAcconto::ResetFattRa(TFattRa &f) const { f = TFattRa(); }

QDate TRitenuteAcconto::CalcolaScadenzaVersamento(const QDate &dataPagamento) const
{
    // addMonths stops at the last day of a shorter month, so the month is never skipped: 31
    // January 2023 gives 28 February, then 16 February. A December payment moves into January of
    // the next year.
    const QDate m = dataPagamento.addMonths(1);
    return QDate(m.year(), m.month(), 16);
}

void TRitenuteAcconto::CalcolaFattRa(TFattRa &f, bool chiedi, const platform::Interlocutore &interlocutore)
{
    using platform::Importo;
    using platform::Rounding;
    // Each amount from a percentage is computed exactly and rounded once,
    // to the cent, exact halves to the even cent.
    f.TotaleFattura = f.Compensi + f.Iva + f.Rimborsi;
    // The share applies to the fees left after the sums not subject to withholding: fees of
    // 1000.00 less 200.00, at 50 percent, give a base of 400.00.
    f.ImponibileIrpef = f.PercDaAssARitenuta != 0
                            ? (f.Compensi - f.AltreSommeNonSogg).percent(f.PercDaAssARitenuta, 2, Rounding::HalfEven)
                            : Importo();
    // Taken on the base already rounded to the cent: 400.00 at 20 percent gives 80.00.
    const Importo w = f.ImponibileIrpef.percent(f.PercRitenuta, 2, Rounding::HalfEven);
    // Zero counts as "not yet set" and is filled without asking. Any other stored amount may have
    // been entered on purpose, so a difference goes through the question below.
    if (f.ImportoRitenuta == 0)
        f.ImportoRitenuta = w;
    else if (f.ImportoRitenuta != w) {
        // With chiedi false the test stops here and the stored amount is replaced with no
        // question. If the user declines, the stored amount stays.
        if (!chiedi
            || interlocutore.Chiedi(QStringLiteral("Attenzione: l'importo della ritenuta calcolato è diverso dal "
                                                   "valore memorizzato. Ricalcolo l'importo memorizzato?")))
            f.ImportoRitenuta = w;
    }
    // Must follow the decision above, because the net uses the amount that was kept, not the
    // computed one. Fees of 1000.00 with 80.00 withheld leave 920.00, and 220.00 of VAT brings the
    // payable to 1140.00.
    f.CompensoNetto = f.Compensi - f.ImportoRitenuta;
    f.ImportoDaPagare = f.CompensoNetto + f.Iva + f.Rimborsi;
    // Derived afresh on each call, so removing the payment date also removes the due date.
    f.DataScadenzaVers = f.DataPagamento.isValid() ? CalcolaScadenzaVersamento(f.DataPagamento) : QDate();
    // A zero rate drops the due date. Otherwise a valid date already in the record is kept, and
    // only a missing one is computed.
    if (f.PercEnasarco == 0)
        f.ScadenzaEnasarco = QDate();
    else if (!f.ScadenzaEnasarco.isValid())
        f.ScadenzaEnasarco = CalcolaScadenzaEnasarco(f.DataFattura);

    // ENASARCO already charged on this supplier's commissions of the
    // invoice's calendar year: the annual ceiling is of the commissions of
    // the year, whatever quarter their contribution falls due in (a fourth
    // quarter's contribution is due the next February, yet belongs to its
    // own year).
    db::Database &a = m_dm.Archivio();
    const int anno = f.DataFattura.year();
    Importo precedenti;
    {
        // A separate read committed transaction: the sum counts what is committed, not rows still
        // pending in another transaction.
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(a, &tr,
                    "SELECT\n"
                    "  IMPORTOENASARCO\n"
                    "FROM\n"
                    "  FATTRA\n"
                    "WHERE\n"
                    "  FORNITORE=:FORNITORE\n"
                    "  AND\n"
                    "  DATAFATTURA>=:DAL\n"
                    "  AND\n"
                    "  DATAFATTURA<=:AL\n"
                    "  AND\n"
                    "  ID<>:ID");
        q.bind("FORNITORE", f.Fornitore);
        q.bind("DAL", QDate(anno, 1, 1));
        q.bind("AL", QDate(anno, 12, 31));
        // Leaves out the record being computed, which would otherwise use up the ceiling twice
        // when a stored invoice is recalculated. A new record carries 0 here, since its key is
        // drawn only on saving.
        q.bind("ID", qint64(f.Id));
        for (q.open(); !q.eof(); q.next())
            precedenti += q.asImporto("IMPORTOENASARCO");
        q.close();
    }
    // The contribution is taken on the whole fees, not on the reduced withholding base.
    Importo e = f.Compensi.percent(f.PercEnasarco, 2, Rounding::HalfEven);

    bool trovata = false;
    Importo massimale;
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(a, &tr,
                    "SELECT\n"
                    "  B.CODICE,\n"
                    "  B.MAXIMPENASARCO\n"
                    "FROM\n"
                    "  FORNRA A\n"
                    "  LEFT JOIN CAURITA B ON\n"
                    "  A.CAUSALERITENUTA=B.CODICE\n"
                    "WHERE\n"
                    "  A.CODICE=:FORNITORE");
        q.bind("FORNITORE", f.Fornitore);
        q.open();
        // The left join returns a row even when the supplier's CAUSALERITENUTA matches nothing,
        // with CODICE null. That case and an unknown supplier both leave trovata false, which is
        // kept apart from a ceiling that was found.
        if (!q.eof() && !q.isNull("CODICE")) {
            trovata = true;
            massimale = q.asImporto("MAXIMPENASARCO");
        }
        q.close();
    }
    if (trovata) {
        // With a ceiling of 1000.00, 950.00 already charged and 80.00 computed, the total of
        // 1030.00 is over, so e becomes 50.00.
        if (precedenti + e > massimale) {
            interlocutore.Avvisa(QStringLiteral("Attenzione: massimale ENASARCO superato. Verrà impostato un importo ENASARCO "
                                                "pari alla parte restante"));
            e = massimale - precedenti;
            // Earlier invoices may already exceed the ceiling: 1000.00 less 1100.00 would give a
            // negative contribution, so it stops at zero.
            if (e < 0)
                e = 0;
        }
        // Same rule as for the withholding, but compared with the amount after the ceiling has cut
        // it.
        if (f.ImportoEnasarco == 0)
            f.ImportoEnasarco = e;
        else if (f.ImportoEnasarco != e) {
            if (!chiedi
                || interlocutore.Chiedi(QStringLiteral("Attenzione: l'importo ENASARCO calcolato è diverso dal "
                                                       "valore memorizzato. Ricalcolo l'importo memorizzato?")))
                f.ImportoEnasarco = e;
        }
        // No contribution, no rate: this also covers a ceiling already used up by the year's other
        // invoices.
        if (f.ImportoEnasarco == 0)
            f.PercEnasarco = 0;
    } else if (f.ImportoEnasarco != 0) {
        // Without a ceiling no contribution can be justified, so a stored one is cleared with a
        // notice. A record that had none passes silently.
        interlocutore.Avvisa(QStringLiteral("Attenzione: impossibile determinare massimale ENASARCO. Verrà "
                                            "impostato importo ENASARCO a zero"));
        f.ImportoEnasarco = 0;
    }
}

void TRitenuteAcconto::ScriviFattRa(TFattRa &f, db::Transaction &transazione)
{
    // The key is written back into the caller's record before the insert. If the write fails the
    // record keeps it, and a retry uses the same key, which the statement below inserts when no
    // row has it yet.
    if (f.Id == 0)
        f.Id = m_dm.Sessione()->ValoreGeneratore(QStringLiteral("IDFATTRACOUNTER")).toInt();
    try {
        transazione.start();
        db::Query q(m_dm.Archivio(), &transazione,
                    "UPDATE OR INSERT INTO FATTRA(\n"
                    "ID,\nDATAFATTURA,\nNUMEROFATTURA,\nFORNITORE,\nRATA,\nCOMPENSI,\nIVA,\nRIMBORSI,\nTOTALEFATTURA,\n"
                    "ALTRESOMMENONSOGG,\nPERCDAASSARITENUTA,\nIMPONIBILEIRPEF,\nPERCRITENUTA,\nIMPORTORITENUTA,\n"
                    "COMPENSONETTO,\nIMPORTODAPAGARE,\nDATAPAGAMENTO,\nDATASCADENZAVERS,\nPERCENSARCO,\n"
                    "IMPORTOENASARCO,\nSCADENZAENASARCO,\nGIRORITENUTA\n"
                    ")\n"
                    "VALUES(\n"
                    ":ID,\n:DATAFATTURA,\n:NUMEROFATTURA,\n:FORNITORE,\n:RATA,\n:COMPENSI,\n:IVA,\n:RIMBORSI,\n"
                    ":TOTALEFATTURA,\n:ALTRESOMMENONSOGG,\n:PERCDAASSARITENUTA,\n:IMPONIBILEIRPEF,\n:PERCRITENUTA,\n"
                    ":IMPORTORITENUTA,\n:COMPENSONETTO,\n:IMPORTODAPAGARE,\n:DATAPAGAMENTO,\n:DATASCADENZAVERS,\n"
                    ":PERCENSARCO,\n:IMPORTOENASARCO,\n:SCADENZAENASARCO,\n:GIRORITENUTA\n"
                    ")\n"
                    "MATCHING (ID)");
        q.bind("ID", qint64(f.Id));
        q.bind("DATAFATTURA", QVariant(f.DataFattura));
        q.bind("NUMEROFATTURA", f.NumeroFattura);
        q.bind("FORNITORE", f.Fornitore);
        q.bind("RATA", qint64(f.Rata));
        q.bind("COMPENSI", f.Compensi);
        q.bind("IVA", f.Iva);
        q.bind("RIMBORSI", f.Rimborsi);
        q.bind("TOTALEFATTURA", f.TotaleFattura);
        q.bind("ALTRESOMMENONSOGG", f.AltreSommeNonSogg);
        q.bind("PERCDAASSARITENUTA", f.PercDaAssARitenuta);
        q.bind("IMPONIBILEIRPEF", f.ImponibileIrpef);
        q.bind("PERCRITENUTA", f.PercRitenuta);
        q.bind("IMPORTORITENUTA", f.ImportoRitenuta);
        q.bind("COMPENSONETTO", f.CompensoNetto);
        q.bind("IMPORTODAPAGARE", f.ImportoDaPagare);
        q.bind("DATAPAGAMENTO", dataONull(f.DataPagamento));
        q.bind("DATASCADENZAVERS", dataONull(f.DataScadenzaVers));
        q.bind("PERCENSARCO", f.PercEnasarco);
        q.bind("IMPORTOENASARCO", f.ImportoEnasarco);
        q.bind("SCADENZAENASARCO", dataONull(f.ScadenzaEnasarco));
        // 0 must become NULL: SegnaGiroRitenuta marks only rows where the column IS NULL, so a
        // stored 0 would make the row look already transferred.
        q.bind("GIRORITENUTA", f.GiroRitenuta == 0 ? QVariant() : QVariant(qint64(f.GiroRitenuta)));
        q.exec();
        // This also commits whatever else the caller has written in the same transaction, and
        // leaves it open for further work.
        if (transazione.active())
            transazione.commitRetaining();
    } catch (const db::Error &e) {
        // The error codes are passed on with the new text, so callers can still tell the kind of
        // failure. Nothing is rolled back here.
        throw db::Error(QStringLiteral("Inserimento/Salvataggio ritenuta d'acconto fallito:") + "\r" + e.message(),
                        e.codes(), e.sqlCode());
    }
}

bool TRitenuteAcconto::EsisteFattRa(const QString &numeroFattura, const QString &fornitore, const QDate &dataFattura)
{
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // The stored number is trimmed and its apostrophes turned into acute accents before the
    // comparison, so rows saved with either character are compared in one form.
    db::Query q(a, &tr,
                "SELECT\n  COUNT(*) AS TOT\nFROM\n  FATTRA\nWHERE\n  DATAFATTURA=:DATA\n  AND\n"
                "  REPLACE(TRIM(NUMEROFATTURA), '''', '´')=:NUMERO\n  AND\n  FORNITORE=:FORNITORE");
    q.bind("DATA", dataFattura);
    q.bind("NUMERO", ledger::NumeroDocumento(numeroFattura));
    q.bind("FORNITORE", fornitore);
    return q.scalar().toLongLong() > 0;
}

void TRitenuteAcconto::SettaPagamentoFattRa(const QString &id, db::Transaction &transazione,
                                            const QDate &dataPagamento, bool conferma)
{
    try {
        bool ok = false;
        // A key that is not a whole number is refused before the transaction is started or any row
        // touched.
        const qint64 chiave = id.trimmed().toLongLong(&ok);
        if (!ok)
            throw db::Error(QStringLiteral("chiave non valida"));
        transazione.start();
        db::Query q(m_dm.Archivio(), &transazione,
                    "UPDATE FATTRA SET\nDATAPAGAMENTO=:DATAPAGAMENTO,\nDATASCADENZAVERS=:DATASCADENZAVERS\nWHERE\n"
                    "  ID=:ID");
        q.bind("DATAPAGAMENTO", dataPagamento);
        q.bind("DATASCADENZAVERS", CalcolaScadenzaVersamento(dataPagamento));
        q.bind("ID", chiave);
        q.exec();
        // An update that hits no row is not an error for the database, so the count is checked
        // before the commit can be reached.
        if (q.rowsAffected() != 1)
            throw db::Error(QStringLiteral("nessun record con questa chiave"));
        if (conferma && transazione.active())
            transazione.commitRetaining();
    } catch (const db::Error &e) {
        throw db::Error(QStringLiteral("Aggiornamento record con ID ") + id + "fallito" + "\r" + e.message(),
                        e.codes(), e.sqlCode());
    }
}

void TRitenuteAcconto::SegnaGiroRitenuta(qint64 id, qint64 codiceInterno, db::Transaction &transazione)
{
    // The statement outlives the call, while each run may bring another transaction, so a reused
    // statement must be moved to the current one before it executes.
    if (!m_segnaGiro) {
        m_segnaGiro = std::make_unique<db::Query>(m_dm.Archivio(), &transazione, kSegnaGiro);
        m_segnaGiro->prepare();
    } else {
        m_segnaGiro->setTransaction(&transazione);
    }
    db::Query &u = *m_segnaGiro;
    u.bind(QStringLiteral("GIRORITENUTA"), codiceInterno);
    u.bind(QStringLiteral("ID"), id);
    u.exec();
    // Test and mark are one statement, so no other user can slip in between them. No row hit means
    // the record is gone or already linked, and the query below tells which.
    if (u.rowsAffected() == 1)
        return;
    // What the user must know: by which entry, or that the row is gone.
    db::Query q(m_dm.Archivio(), &transazione,
                u"SELECT F.GIRORITENUTA, P.NREGISTRAZIONE, P.DATAREGISTRAZIONE FROM FATTRA F "
                 "LEFT JOIN PNOTA P ON P.CODICEINTERNO=F.GIRORITENUTA WHERE F.ID=:ID");
    q.bind(QStringLiteral("ID"), id);
    q.open();
    const QString nulla = QStringLiteral(": nessuna registrazione è stata memorizzata");
    if (q.eof())
        throw RitenutaGiaGirata(QStringLiteral("La ritenuta ID %1 è stata eliminata da un altro utente").arg(id) +
                                nulla);
    // An entry not yet committed by the user who is transferring it is
    // known here by its key only.
    const QString registrazione =
        q.value(1).isNull()
            ? QStringLiteral("con la registrazione di codice interno %1 (in corso di memorizzazione da un altro "
                             "utente)")
                  .arg(q.value(0).toString())
            : QStringLiteral("con la registrazione n° %1 del %2")
                  .arg(q.value(1).toString(), q.asDate(QStringLiteral("DATAREGISTRAZIONE")).toString(QStringLiteral("dd/MM/yyyy")));
    // Throwing leaves the transaction as it is: undoing the registration is up to the caller.
    throw RitenutaGiaGirata(QStringLiteral("La ritenuta ID %1 è già stata girata %2").arg(id).arg(registrazione) +
                            nulla);
}

void TRitenuteAcconto::SganciaGiroRitenuta(db::Database &archivio, db::Transaction &transazione, qint64 codiceInterno)
{
    // Back to NULL, the rows can be taken again by SegnaGiroRitenuta.
    db::Query u(archivio, &transazione,
                u"UPDATE FATTRA SET GIRORITENUTA=NULL WHERE GIRORITENUTA=:GIRORITENUTA");
    u.bind(QStringLiteral("GIRORITENUTA"), codiceInterno);
    u.exec();
}

void TRitenuteAcconto::ImpostaGiroRitenuta(qint64 id, const QVariant &codiceInterno, db::Transaction &transazione,
                                           const QString &seMancante)
{
    // Unlike SegnaGiroRitenuta this does not look at the present link and replaces whatever is
    // there. The parameters are positional, so the list below must keep the order link, then ID.
    db::Query q(transazione.database(), &transazione, u"UPDATE FATTRA SET GIRORITENUTA=? WHERE ID=?");
    TTabellaSql::eseguiSuUnaRiga(q, {codiceInterno, id}, seMancante);
}

// --- the withholding archive window's rows -------------------------------------------

namespace {
// FATTRA keyed as its window keys it: ID, a number.
TTabellaSql righeFattRa() { return TTabellaSql({QStringLiteral("FATTRA"), QStringLiteral("ID"), {}, true}); }
} // namespace

qint64 TRitenuteAcconto::InserisciRigaFattRa(db::Transaction &tr, const std::vector<TAssegnazione> &valori)
{
    // Text and parameters come from one composition and must be used together: the placeholders
    // follow the columns given in valori.
    const TComandoSql c = Componi(QStringLiteral("INSERT INTO FATTRA"), TTabellaSql::colonneValori(valori));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

qint64 TRitenuteAcconto::ScriviRigaFattRa(db::Transaction &tr, const std::vector<TAssegnazione> &valori, qint64 id)
{
    // The text depends on which columns are passed, so it is composed on each call, with the key
    // condition supplied by righeFattRa.
    const TComandoSql c =
        Componi(QStringLiteral("UPDATE FATTRA"), righeFattRa().assegnazioni(valori, QString::number(id)));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

qint64 TRitenuteAcconto::EliminaRigaFattRa(db::Transaction &tr, qint64 id)
{
    // The key is the only condition, built by the same helper as the update so that both address a
    // row in the same way.
    const TComandoSql c = Componi(QStringLiteral("DELETE FROM\n  FATTRA"), righeFattRa().sullaRiga(QString::number(id)));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

} // namespace ledger
