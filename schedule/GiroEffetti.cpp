/*
 * Decides whether the RiBa bills of a session can be transferred to their bank, composes the
 * journal entry of the transfer and writes it together with the marks on the bills. ControllaGiro
 * measures the session's EDITASCA rows and the bank's settings and answers with a refusal, or with
 * the due date, reason and total that ComponiGiro takes. ScriviGiro stores the composed entry
 * first, then marks the bills with its key in the same transaction. The checks use transactions of
 * their own, so their findings may be stale by then; the write counts the marked bills to notice.
 */
#include "schedule/GiroEffetti.h"

#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/SegniCausale.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/ContabilizzaComune.h"
#include "schedule/RiportoInVivo.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TScritturaScadenze.h"

#include <QStringList>

namespace schedule {

namespace {

// CODICEINTRAGGRUPP is positive on a group's member (the key of its head), negative on a head, 0
// or null on a row outside any group. The test drops the members, so a group counts once, through
// its head. It needs EDITASCA aliased as A.
const char *NonMembri = "COALESCE(A.CODICEINTRAGGRUPP,0)<=0";

} // namespace

// Looks only at bank, payment type and the bank's criterion. Due dates, paid state and posting are
// left to ControllaGiro, so true here does not mean that a transfer will be admitted.
bool GiroCassaEffetti(db::Database &a, qint64 sessione)
{
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // The left join keeps a bill whose payment type has no record: its REGOLE is null, it adds 0
    // to the RiBa total and the comparison with the row count fails.
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*) AS TOT_RECORD,\n"
                               "  SUM(IIF(A.CODICENSBANCA IS NULL,0,1)) AS TOT_BANCA_VALORIZZATI,\n"
                               "  COUNT(DISTINCT A.CODICENSBANCA) AS TOT_BANCA_VALORI,\n"
                               "  SUM(IIF(A.TIPOPAGAMENTO IS NULL,0,1)) AS TOT_TIPOPAG_VALORIZZATI,\n"
                               "  SUM(IIF(B.REGOLE CONTAINING 'TipoPagamentoRiba=SI',1,0)) AS TOT_TIPOPAG_RIBA\nFROM\n"
                               "  EDITASCA A\n  LEFT JOIN TIPIPAG B ON A.TIPOPAGAMENTO=B.CODICE\nWHERE\n"
                               "  A.CODICESESSIONE=:S\n  AND\n  ")
                    + QString::fromLatin1(NonMembri)));
    q.bind(QStringLiteral("S"), sessione);
    q.open();
    const qint64 n = q.asInt(QStringLiteral("TOT_RECORD"));
    // Both bank totals are needed because COUNT(DISTINCT) skips nulls: of 5 bills, 3 on one bank
    // and 2 without any still give 1 distinct bank, and only 3 against 5 shows the gap. The test
    // on n comes first, as a session without rows has null sums.
    const bool candidata = n > 0 && q.asInt(QStringLiteral("TOT_BANCA_VALORIZZATI")) == n
                           && q.asInt(QStringLiteral("TOT_BANCA_VALORI")) == 1
                           && q.asInt(QStringLiteral("TOT_TIPOPAG_VALORIZZATI")) == n
                           && q.asInt(QStringLiteral("TOT_TIPOPAG_RIBA")) == n;
    q.close();
    bool giro = false;
    if (candidata) {
        // FIRST 1 without an order may return whichever row it likes; that is enough once
        // candidata has shown that they all name the same bank.
        db::Query b(a, &tr,
                    u"SELECT\n  B.CRITERI_CONTAB_SCAD_RIBA AS CRITERIO\nFROM\n  (SELECT FIRST 1 CODICENSBANCA "
                     "FROM EDITASCA WHERE CODICESESSIONE=:S AND COALESCE(CODICEINTRAGGRUPP,0)<=0) A\n"
                     "  LEFT JOIN BANCHE B ON A.CODICENSBANCA=B.CODICE");
        b.bind(QStringLiteral("S"), sessione);
        giro = b.scalar().toInt() == 1;
    }
    tr.rollback();
    return giro;
}

QString MessaggioGiroNonConsentito()
{
    return QStringLiteral("Operazione non consentita\n\nLe scadenze presenti nella schermata \"edita scadenze\" devono "
                          "risultare tutte abbinate alla stessa banca\n\n- La banca unica presente non prevede giro in "
                          "cassa effetti\n- Selezionate scadenze con date diverse, giro possibile solo con tutte scadenze "
                          "nella stessa data.\n- Selezionate scadenze che non sono contabilizzate con giro in cassa "
                          "effetti\n- Selezionate scadenze che risultano già segnate pagate.");
}

namespace {

// The bills of the session that meet `condizione` (a fixed text over
// EDITASCA A), named as the user finds them: their invoice and due date.
QString effettiDa(db::Database &a, db::Transaction &tr, qint64 sessione, const char *condizione)
{
    // The condition becomes part of the SQL text, so it must be a constant, and it may use the
    // aliases A and B. The parentheses around it keep an OR inside it from reaching the rows of
    // other sessions.
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  A.NUMERODOCUMENTO,\n  A.DATADOCUMENTO,\n  A.LINEADOCUMENTO,\n"
                               "  A.NUMERORATA,\n  A.DATASCADENZA,\n  COALESCE(A.TIPODOC,0) AS TIPODOC\nFROM\n"
                               "  EDITASCA A\n  LEFT JOIN TIPIPAG B ON A.TIPOPAGAMENTO=B.CODICE\nWHERE\n"
                               "  A.CODICESESSIONE=:S\n  AND\n  ")
                    + QString::fromLatin1(NonMembri) + QStringLiteral("\n  AND\n  (")
                    + QString::fromLatin1(condizione)
                    + QStringLiteral(")\nORDER BY\n  A.DATASCADENZA, A.DATADOCUMENTO, A.NUMERODOCUMENTO, A.NUMERORATA")));
    q.bind(QStringLiteral("S"), sessione);
    const int mostrati = 10;
    QStringList righe;
    int altri = 0;
    for (q.open(); !q.eof(); q.next()) {
        // Beyond ten lines the bills are only counted: 13 of them give ten lines and a last one
        // saying "e altre 3".
        if (righe.size() == mostrati) {
            ++altri;
            continue;
        }
        QString doc = (q.asInt(QStringLiteral("TIPODOC")) == 1 ? QStringLiteral("- nota di credito n° ")
                                                               : QStringLiteral("- fattura n° "))
                      + q.asString(QStringLiteral("NUMERODOCUMENTO")).trimmed();
        const QString linea = q.asString(QStringLiteral("LINEADOCUMENTO")).trimmed();
        if (!linea.isEmpty() && linea != QLatin1String("NO LINEA"))
            doc += QStringLiteral(" (linea ") + linea + QLatin1Char(')');
        doc += QStringLiteral(" del ") + q.asDate(QStringLiteral("DATADOCUMENTO")).toString(QStringLiteral("dd/MM/yyyy"))
               + QStringLiteral(", rata n° ") + QString::number(q.asInt(QStringLiteral("NUMERORATA")))
               + QStringLiteral(" in scadenza al ")
               + q.asDate(QStringLiteral("DATASCADENZA")).toString(QStringLiteral("dd/MM/yyyy"));
        righe << doc;
    }
    q.close();
    if (altri > 0)
        righe << QStringLiteral("- ... e altre %1").arg(altri);
    return righe.join(QLatin1Char('\n'));
}

// With no bills to list the text ends at the cause, without the colon; effettiDa returns an empty
// string when no row meets its condition.
QString nonConsentito(const QString &causa, const QString &effetti = {})
{
    QString r = QStringLiteral("Operazione non consentita\n\n") + causa;
    if (!effetti.isEmpty())
        r += QStringLiteral(":\n") + effetti;
    return r;
}

} // namespace

// One row of totals serves the whole chain of requirements, which stops at the first that fails,
// so the user sees one cause at a time. The bank's settings are read only when the bills pass. On
// a refusal effetti and totale are filled all the same, while data and causale stay empty.
ControlloGiro ControllaGiro(db::Database &a, qint64 sessione)
{
    ControlloGiro c;
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // The posted bills are counted by adding up CONTABILIZZATO, which is a count as long as the
    // flag is 0 or 1. Unpaid ones are counted the other way round, as rows whose PAGATO is 0 or
    // null.
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*) AS TOT_RECORD,\n  SUM(A.IMPORTORATA) AS TOT_VALORE,\n"
                               "  SUM(IIF(A.CODICENSBANCA IS NULL,0,1)) AS TOT_BANCA_VALORIZZATI,\n"
                               "  COUNT(DISTINCT A.CODICENSBANCA) AS TOT_BANCA_VALORI,\n"
                               "  SUM(IIF(A.TIPOPAGAMENTO IS NULL,0,1)) AS TOT_TIPOPAG_VALORIZZATI,\n"
                               "  SUM(IIF(B.REGOLE CONTAINING 'TipoPagamentoRiba=SI',1,0)) AS TOT_TIPOPAG_VALORI,\n"
                               "  COUNT(DISTINCT A.DATASCADENZA) AS TOT_DATESCAD,\n"
                               "  SUM(IIF(COALESCE(A.PAGATO,0)=0,1,0)) AS TOT_NON_PAGATE,\n"
                               "  SUM(COALESCE(A.CONTABILIZZATO,0)) AS TOT_CONTABILIZZATE\nFROM\n  EDITASCA A\n"
                               "  LEFT JOIN TIPIPAG B ON A.TIPOPAGAMENTO=B.CODICE\nWHERE\n  A.CODICESESSIONE=:S\n  AND\n  ")
                    + QString::fromLatin1(NonMembri)));
    q.bind(QStringLiteral("S"), sessione);
    q.open();
    const qint64 n = q.asInt(QStringLiteral("TOT_RECORD"));
    c.effetti = int(n);
    c.totale = q.asImporto(QStringLiteral("TOT_VALORE"));
    // True when the column's total equals the number of bills: 4 RiBa bills out of 5 fail. It
    // reads the current row of q, which therefore stays open until the chain below is through,
    // even while effettiDa runs its own query in the same transaction.
    auto tutte = [&](const char *colonna) { return q.asInt(QString::fromLatin1(colonna)) == n; };
    // Each requirement refused with its own cause, naming the bills that
    // fail it: "not posted" alone leaves the user to find which of many
    // bills his posting left out.
    if (n == 0)
        c.rifiuto = MessaggioGiroNonConsentito();
    else if (!tutte("TOT_BANCA_VALORIZZATI"))
        c.rifiuto = nonConsentito(QStringLiteral("Le scadenze presenti nella schermata \"edita scadenze\" devono "
                                                 "risultare tutte abbinate alla stessa banca; senza ns. banca"),
                                  effettiDa(a, tr, sessione, "A.CODICENSBANCA IS NULL"));
    else if (q.asInt(QStringLiteral("TOT_BANCA_VALORI")) != 1)
        c.rifiuto = nonConsentito(QStringLiteral("Le scadenze presenti nella schermata \"edita scadenze\" devono "
                                                 "risultare tutte abbinate alla stessa banca: ne sono presenti %1")
                                      .arg(q.asInt(QStringLiteral("TOT_BANCA_VALORI"))));
    else if (!tutte("TOT_TIPOPAG_VALORIZZATI") || !tutte("TOT_TIPOPAG_VALORI"))
        c.rifiuto = nonConsentito(QStringLiteral("Selezionate scadenze che non sono ricevute bancarie"),
                                  effettiDa(a, tr, sessione,
                                            "COALESCE(B.REGOLE,'') NOT CONTAINING 'TipoPagamentoRiba=SI'"));
    else if (q.asInt(QStringLiteral("TOT_DATESCAD")) != 1)
        c.rifiuto = nonConsentito(QStringLiteral("Selezionate scadenze con date diverse, giro possibile solo con "
                                                 "tutte scadenze nella stessa data."));
    else if (!tutte("TOT_NON_PAGATE"))
        c.rifiuto = nonConsentito(QStringLiteral("Selezionate scadenze che risultano già segnate pagate"),
                                  effettiDa(a, tr, sessione, "COALESCE(A.PAGATO,0)<>0"));
    else if (!tutte("TOT_CONTABILIZZATE"))
        c.rifiuto = nonConsentito(
            QStringLiteral("Selezionate scadenze che non sono contabilizzate con giro in cassa effetti (contabilizzare "
                           "prima la fattura e i suoi effetti, o gli effetti emessi con \"Contab.tutto emesso\")"),
            effettiDa(a, tr, sessione, "COALESCE(A.CONTABILIZZATO,0)<>1"));
    q.close();
    if (c.rifiuto.isEmpty()) {
        // One row is enough, because bank and due date have just been found equal on all of them.
        // The left joins keep that row when the bank or its reason has no record, so that each
        // case gets its own message instead of an empty result.
        db::Query b(a, &tr,
                    db::Sql::Composta(QStringLiteral("SELECT FIRST 1\n  A.DATASCADENZA AS DATA,\n  A.CODICENSBANCA,\n"
                                   "  B.CRITERI_CONTAB_SCAD_RIBA AS CRITERIO,\n"
                                   "  B.CAUSALE_GIRO_EFFETTI_A_BANCA AS CAUSALE_GIRO,\n"
                                   "  IIF(C.CODICE IS NULL,0,1) AS CAUSALE_CODIFICA\nFROM\n  EDITASCA A\n"
                                   "  LEFT JOIN BANCHE B ON A.CODICENSBANCA=B.CODICE\n"
                                   "  LEFT JOIN CAUSALI C ON B.CAUSALE_GIRO_EFFETTI_A_BANCA=C.CODICE\nWHERE\n"
                                   "  A.CODICESESSIONE=:S\n  AND\n  ")
                        + QString::fromLatin1(NonMembri)));
        b.bind(QStringLiteral("S"), sessione);
        b.open();
        const QString banca = QLatin1Char('"') + b.asString(QStringLiteral("CODICENSBANCA")).trimmed() + QLatin1Char('"');
        // Under read committed this query can see changes committed after the first one; a session
        // whose rows have gone meanwhile ends here as a refusal.
        if (b.eof() || b.asInt(QStringLiteral("CRITERIO")) != 1)
            c.rifiuto = nonConsentito(QStringLiteral("La ns. banca ") + banca
                                      + QStringLiteral(" non prevede giro in cassa effetti"));
        else if (b.isNull(QStringLiteral("CAUSALE_GIRO")))
            c.rifiuto = nonConsentito(QStringLiteral("La ns. banca ") + banca
                                      + QStringLiteral(" non ha una causale contabile configurata per il giro effetti "
                                                       "a banca"));
        else if (b.asInt(QStringLiteral("CAUSALE_CODIFICA")) != 1)
            c.rifiuto = nonConsentito(QStringLiteral("La ns. banca ") + banca
                                      + QStringLiteral(" ha una causale contabile configurata per il giro effetti a "
                                                       "banca \"")
                                      + b.asString(QStringLiteral("CAUSALE_GIRO")).trimmed()
                                      + QStringLiteral("\" che non è codificata"));
        else {
            c.data = b.asDate(QStringLiteral("DATA"));
            c.causale = b.asString(QStringLiteral("CAUSALE_GIRO"));
        }
        b.close();
    }
    tr.rollback();
    // Derived from the text, so that a refusal without a cause, or a cause on an admitted
    // transfer, cannot occur.
    c.ammesso = c.rifiuto.isEmpty();
    return c;
}

namespace {

// The snapshot's bills that differ from the live ones, read in `tr`.
int differenzeGiro(db::Database &a, db::Transaction &tr, const ModoScadenze &modo, qint64 sessione)
{
    // IS DISTINCT FROM takes two nulls as equal and a null against a value as different, where a
    // plain <> would yield null and miss the row. A live instalment that no longer exists joins as
    // nulls, so it counts as soon as the snapshot has one of these columns filled. Group members
    // are compared too, since NonMembri is not applied.
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  EDITASCA A\n  LEFT JOIN ") + modo.tabellaScadenze()
                    + QStringLiteral(
                        " B ON A.CODICEINTERNO=B.CODICEINTERNO\nWHERE\n  A.CODICESESSIONE=:S\n  AND\n  ("
                        "A.IMPORTORATA IS DISTINCT FROM B.IMPORTORATA OR A.CODICENSBANCA IS DISTINCT FROM "
                        "B.CODICENSBANCA OR A.TIPOPAGAMENTO IS DISTINCT FROM B.TIPOPAGAMENTO OR A.DATASCADENZA IS "
                        "DISTINCT FROM B.DATASCADENZA OR A.PAGATO IS DISTINCT FROM B.PAGATO OR A.CONTABILIZZATO IS "
                        "DISTINCT FROM B.CONTABILIZZATO OR A.ID_GIRO_EFFETTO_A_BANCA IS DISTINCT FROM "
                        "B.ID_GIRO_EFFETTO_A_BANCA)")));
    q.bind(QStringLiteral("S"), sessione);
    return q.scalar().toInt();
}

} // namespace

// Gives the count as it stood when read; ScriviGiro repeats the same comparison inside its own
// transaction before marking a snapshot's bills.
int DifferenzeGiroStorico(db::Database &a, const ModoScadenze &modo, qint64 sessione)
{
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    const int n = differenzeGiro(a, tr, modo, sessione);
    tr.rollback();
    return n;
}

// Returns the first problem found. A reason that cannot be decoded also gives an empty text, so
// empty does not prove that the reason exists: ControllaGiro is the one that refuses an uncoded
// reason.
QString ControllaContiGiro(ledger::TDataModuleQuadrel &dm, const QString &causale)
{
    ledger::TCausale c;
    if (!dm.DecodificaCausale(causale, c))
        return {};
    // Each row the reason gives stands on a side.
    if (const QString segno = ledger::SegnoMancanteCausale(c, false); !segno.isEmpty())
        return QStringLiteral("Attenzione: la causale \"") + causale + QStringLiteral("\" (giro effetti a banca) ") +
               segno;
    for (int n = 0; n < ledger::TCausale::NumeroRighe; ++n) {
        // This list of amount types must stay in step with the rows the entry takes, or an account
        // would go unchecked or a reason be refused for a row it never posts.
        const int16_t tipo = c.TipoImporto[size_t(n)];
        if (tipo != tipoimporto::ManualeMov && tipo != tipoimporto::Imponibile && tipo != tipoimporto::Totale)
            continue; // a row the entry does not take (see ComponiGiro)
        const QString conto = c.Conto[size_t(n)].trimmed();
        if (conto.isEmpty())
            continue;
        // The decoder gets a copy, so that the message can quote the account as the reason holds
        // it.
        QString codice = conto, descrizione;
        if (!dm.DecodificaSottoconto(codice, descrizione))
            return QStringLiteral("Attenzione: la causale \"") + causale +
                   QStringLiteral("\" (giro effetti a banca) ha il conto \"") + conto +
                   QStringLiteral("\" che non è codificato");
    }
    return {};
}

// When the reason cannot be decoded the header is still filled but no rows are added, and nothing
// signals it. The reason has to be checked beforehand, with ControllaGiro and ControllaContiGiro.
ledger::TRegistrazione ComponiGiro(ledger::TDataModuleQuadrel &dm, const QString &causale, const QDate &data,
                           const platform::Importo &totale)
{
    ledger::TRegistrazione r;
    dm.ResetPNota(r.PNota);
    r.PNota.DataRegistrazione = data;
    r.PNota.Esercizio = QStringLiteral("C");
    r.PNota.Causale = causale;
    r.PNota.Importo = totale;
    ledger::TCausale c;
    if (dm.DecodificaCausale(causale, c))
        dm.AggiungiMovimentiCausale(r.Movimenti, c, totale, totale, platform::Importo());
    return r;
}

// The steps depend on their order: the entry is written to obtain its key, the bills are marked
// with that key, and the commit comes last. An exception from a step in between leaves before
// Conferma.
void ScriviGiro(ledger::TDataModuleQuadrel &dm, const ModoScadenze &modo, qint64 sessione, ledger::TRegistrazione &registrazione,
                const std::function<void()> &scritto)
{
    ledger::ScritturaRegistrazioni s(dm);
    s.Scrivi(registrazione);
    db::Database &a = dm.Archivio();
    // The marks go through the writer's own transaction, which is what ties them to the entry:
    // both are committed or neither is.
    db::Transaction &tr = s.transazione();
    // Read only after Scrivi, which leaves the new entry's key in the caller's registration.
    const qint32 id = registrazione.PNota.CodiceInterno;
    auto rifiuto = [] {
        return contabilizza::altroUtente(QStringLiteral("Uno o più effetti risultano già pagati o girati a banca (da "
                                                        "un altro utente): nessuna registrazione è stata memorizzata. "
                                                        "Chiudere la sessione di editazione e riaprirla sulla "
                                                        "situazione attuale."));
    };
    if (modo.storico) {
        // Nothing holds the live bills of a snapshot: they are compared with
        // it again in the write, as they were when the transfer was asked
        // for, so that a bill another user changed meanwhile (its amount,
        // bank, due date, state) is not transferred as the snapshot says.
        if (differenzeGiro(a, tr, modo, sessione) > 0)
            throw contabilizza::altroUtente(
                QStringLiteral("Rilevate differenze nelle scadenze tra la situazione storicizzata e la situazione "
                               "attuale (modificate da un altro utente): nessuna registrazione è stata memorizzata. "
                               "Chiudere la sessione di editazione e riaprirla sulla situazione attuale."));
        // The same filter as NonMembri, written without the alias; it gives the number of bills
        // that the marking has to reach.
        db::Query conta(a, &tr,
                        u"SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=:S AND "
                         "COALESCE(CODICEINTRAGGRUPP,0)<=0");
        conta.bind(QStringLiteral("S"), sessione);
        const qint64 n = conta.scalar().toLongLong();
        // The marking reports how many bills it reached. If 4 are expected and 3 are marked, one
        // was paid or transferred meanwhile, and the throw gives up the entry along with the three
        // marks.
        if (TScritturaScadenze(a, tr).SegnaGirateSessione(LatoDi(modo.fornitori()), sessione, id) != n)
            throw rifiuto();
        BlocchiSessioni::RispettaSessione(tr, LatoDi(modo.fornitori()), sessione);
    } else {
        // The keys are collected before SegnaGirati runs: the query picks bills with PAGATO at 0,
        // and once marked as paid they would no longer be found. The second value tells a group's
        // head, whose CODICEINTRAGGRUPP is negative.
        std::vector<std::pair<qint64, bool>> effetti;
        {
            db::Query e(a, &tr,
                        u"SELECT CODICEINTERNO, COALESCE(CODICEINTRAGGRUPP,0) AS CAPO FROM EDITASCA "
                         "WHERE CODICESESSIONE=:S AND COALESCE(CODICEINTRAGGRUPP,0)<=0 AND "
                         "COALESCE(PAGATO,0)=0");
            e.bind(QStringLiteral("S"), sessione);
            for (e.open(); !e.eof(); e.next())
                effetti.emplace_back(e.asInt(QStringLiteral("CODICEINTERNO")), e.asInt(QStringLiteral("CAPO")) < 0);
            e.close();
        }
        // A count different from the list just read means that the session's rows were not all
        // open for the transfer, and the whole write is refused.
        if (ScritturaSessione(a, tr, sessione).SegnaGirati(id) != qint64(effetti.size()))
            throw rifiuto();
        RiportoInVivo riporto(tr, modo, sessione, MarcaScadenza::Pagato);
        for (const auto &[k, capo] : effetti)
            riporto.Riporta(k, capo);
    }
    // The callback runs inside the open transaction: if it throws, the commit is not reached, so
    // it must not treat the transfer as final.
    if (scritto)
        scritto();
    s.Conferma();
}

} // namespace schedule
