/*
 * Exports the journal entries of a date range as two fixed-width text files, one with the
 * registrations and their rows, the other with the customers and suppliers they refer to. The text
 * helpers cut or pad each value to its column, and the export joins the results into records held
 * in memory until the reading is over. Reads, marks and the log row share one transaction, which
 * is committed only after both files are written. Refused parameters come back as a notice,
 * missing legal natures as log lines, and database or file failures as exceptions.
 */
#include "fiscal/EsportazionePNota.h"
#include "platform/core/Testo.h"
#include "platform/core/FileCompleto.h"

#include "framework/fatturapa/Cp1252.h"
#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <stdexcept>

namespace fiscal::exportpnota {

namespace {

// A CR LF pair becomes one blank; so does a CR or LF left alone, which
// would otherwise break the fixed-width record. A character outside the
// basic plane (two UTF-16 units) is one "?" of the file, as the code page
// writes it: it takes one position, not two.
QString unaRiga(QString t)
{
    // The pair goes first: replaced one by one, its CR and LF would leave two blanks and shift the
    // text by one position.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return platform::unaPosizionePerCarattere(t);
}

QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

// Tries the four-digit year first, then the two-digit one, which Qt places in the 1900s:
// "05/03/24" is read as 1924 and moved to 2024. Text that fits neither form gives an invalid date,
// which the caller has to test.
QDate leggiData(const QString &t)
{
    QDate d = QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) {
        d = QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yy"));
        if (d.isValid() && d.year() < 2000)
            d = d.addYears(100); // a two-digit year gets "20" in front
    }
    return d;
}

void scriviFile(const QString &nome, const QByteArray &dati)
{
    platform::scriviFileCompleto(nome, dati);
}

} // namespace

// Left-aligned column of exactly `n` characters: "AB" in 4 becomes "AB" and two blanks, "ABCDE"
// becomes "ABCD". Line breaks are replaced before measuring, since that can change the length.
QString Testo(const QString &testo, int n)
{
    const QString t = unaRiga(testo);
    return t.size() >= n ? t.left(n) : t + blanks(n - int(t.size()));
}

// The right-aligned counterpart of Testo: the filler goes in front, so "7" in 4 with a filler of
// "0" is "0007".
QString Cifre(const QString &testo, int n, QChar riempimento)
{
    const QString t = unaRiga(testo);
    return t.size() >= n ? t.left(n) : QString(n - int(t.size()), riempimento) + t;
}

// An invalid date still fills its eight positions, with zeros.
QString Data(const QDate &data) { return data.isValid() ? data.toString(QStringLiteral("ddMMyyyy")) : QStringLiteral("00000000"); }

// Gives 16 characters: 12 for the integer part, the comma, two decimals and a trailing sign. For
// -1234.5 the parts are "1234" and "5"; appending "00" and keeping two characters makes "50", and
// the sign, taken from the original amount because the digits come from its absolute value, is
// "-". Zero gets "+".
QString ImportoFisso(const Importo &importo)
{
    // Rounded to the cent first, so that a fraction of .995 carries into the
    // integer part instead of printing ",00" beside it.
    const Importo a = importo.abs().rounded(2);
    const QString c = a.toCanonical(); // "1234.5"
    const QString intera = c.section(QLatin1Char('.'), 0, 0);
    const QString decimali = (c.section(QLatin1Char('.'), 1, 1) + QStringLiteral("00")).left(2);
    return Cifre(intera, 12) + QLatin1Char(',') + decimali + (importo.isNegative() ? QLatin1Char('-') : QLatin1Char('+'));
}

EsportazionePNota::EsportazionePNota(ledger::TDataModuleQuadrel &dataModule) : m_dm(dataModule) {}

// Runs the whole export. The checks return early with only Avviso set, before any transaction
// starts. After them the outcome is in the counters and Log, and FileScritti tells whether the
// files exist and the transaction was committed.
Esito EsportazionePNota::Esegui(const Parametri &p)
{
    Esito esito;
    TTabXForm *s = m_dm.Sessione();
    const auto imp = [s](const char *nome) { return s->ValoreTabX(QString::fromLatin1(nome), false); };
    // 1. Checks.
    if (p.DataInizio.trimmed().isEmpty() || p.DataFine.trimmed().isEmpty() ||
        p.DataInizio.trimmed() == QLatin1String("/  /") || p.DataFine.trimmed() == QLatin1String("/  /")) {
        // A date mask left unfilled, "  /  /    ", trims to "/  /", hence that comparison beside
        // the one for empty text.
        esito.Avviso = QStringLiteral("Si prega di specificare sia data inizio che data fine");
        return esito;
    }
    const QString ateco = imp("FTE_CodAteco_Cedente");
    if (ateco.isEmpty()) {
        esito.Avviso = QStringLiteral("Si prega di specificare parametro FTE_CodAteco_Cedente nelle impostazioni");
        return esito;
    }
    if (p.CodiceDitta.isEmpty()) {
        esito.Avviso = QStringLiteral("Si prega di specificare parametro Codice ditta Zarpo nelle impostazioni");
        return esito;
    }
    // The code goes into the header record as it is, without Testo, so any other length would
    // shift every field after it.
    if (p.CodiceDitta.size() != 4) {
        esito.Avviso = QStringLiteral("Si prega di specificare parametro Codice ditta Zarpo lunghezza 4 caratteri");
        return esito;
    }
    const QDate inizio = leggiData(p.DataInizio), fine = leggiData(p.DataFine);
    if (!inizio.isValid() || !fine.isValid()) {
        esito.Avviso = QStringLiteral("Si prega di specificare sia data inizio che data fine");
        return esito;
    }

    // 2-4.
    bool errore = false;
    // Accounts already written to the customer and supplier file. The set is shared by the header
    // subjects and the rows of all registrations, so an account gets one record however often it
    // occurs.
    QSet<QString> cliForScritti;
    const QStringList incassi = p.CausaliIncasso.split(QLatin1Char(','));
    const QString cf = imp("FTE_CFCedente"), pi = imp("FTE_PICedente");
    QStringList mastriCli, mastriFor;
    for (int i = 1; i <= 5; ++i) {
        const QString c = s->ValoreTabX(QStringLiteral("Mastro%1Cli").arg(i), false);
        const QString f = s->ValoreTabX(QStringLiteral("Mastro%1For").arg(i), false);
        // Empty settings must stay out: every account starts with the empty text, so one empty
        // prefix would turn every row into a customer row.
        if (!c.isEmpty())
            mastriCli << c;
        if (!f.isEmpty())
            mastriFor << f;
    }
    db::Database &a = m_dm.Archivio();
    // A registration another user holds (the journal-entry window keeps the
    // row of the one it edits locked) is waited for a bounded time.
    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = AttesaSecondi;
    // Everything from here on uses this scope's transaction; leaving the method by a return or an
    // exception before the commit undoes the marks and the log row.
    db::WriteScope scope(a, tp);
    db::Transaction &t = scope.transaction();
    if (p.Modo == Definitivo) {
        // A Firebird generator works outside transaction control: two exports running together get
        // different numbers, and an export that is undone leaves a gap in the numbering.
        db::Query g(a, &t, "SELECT GEN_ID(IDEXPORTPNOTA,1) FROM RDB$DATABASE");
        esito.NumeroExport = g.scalar().toInt();
    }

    QString movimenti, cliFor;
    const auto esportaCliFor = [&](const QString &conto, const QString &tabella) {
        // The table name is one of two constants, never data.
        db::Query q(a, &t,
                    db::Sql::Composta("SELECT FIRST 1\n  CONTO,\n  RAGSOC,\n  INDIRIZZO,\n  CITTA,\n  PROVINCIA,\n  CAP,\n  CF,\n"
                    "  COALESCE(PI, PIESTERA) AS PIVA,\n  NATURAGIURIDICA\nFROM\n  " +
                        tabella + "\nWHERE\n  CONTO=:CONTO"));
        q.bind("CONTO", conto);
        q.open();
        // An account not found in the table still produces a record, with blank fields; its legal
        // nature is then empty too, so it is reported as an error below.
        const bool c = !q.eof();
        const auto v = [&](const char *n) { return c ? q.asString(QString::fromLatin1(n)) : QString(); };
        const QString natura = v("NATURAGIURIDICA");
        cliFor += Testo(QStringLiteral("VELISCA"), 20) + Testo(v("CONTO"), 30) + Testo(v("RAGSOC"), 30) +
                  Testo(v("INDIRIZZO"), 30) + Testo(v("CITTA"), 25) + Testo(v("PROVINCIA"), 2) + Testo(v("CAP"), 5) +
                  Testo(v("CF"), 16) + Testo(v("PIVA"), 20) + Testo(natura, 1) + QStringLiteral("\r\n");
        // The export goes on after the error, so that a single run lists all the accounts to
        // correct; the flag is examined only at the end.
        if (natura.isEmpty()) {
            errore = true;
            esito.Log << "Errore " + tabella + " conto " + conto + " natura giuridica mancate";
        }
    };

    // 5. The registrations, by date, number and internal code.
    db::Query reg(a, &t,
                  db::Sql::Composta(QStringLiteral(
                      "SELECT\n  P.CODICEINTERNO,\n  P.DATAREGISTRAZIONE,\n  P.NREGISTRAZIONE,\n  P.CAUSALE,\n  P.CODICECLIENTE,\n"
                      "  P.CODICEFORNITORE,\n  P.NDOCUMENTO,\n  P.DATADOCUMENTO,\n  P.DESCRIZIONESUPPLEMENTARE,\n"
                      "  P.IMPORTO,\n  P.INFO1,\n"
                      "  CL.RAGSOC AS CLI_RAGSOC,\n  CL.CF AS CLI_CF,\n  CL.PI AS CLI_PI,\n  CL.CONTO AS CLI_CONTO,\n"
                      "  FO.RAGSOC AS FOR_RAGSOC,\n  FO.CF AS FOR_CF,\n  FO.PI AS FOR_PI,\n  FO.CONTO AS FOR_CONTO,\n"
                      "  CA.DESCRIZIONE AS CAU_DESCRIZIONE,\n  CE.TIPOMOVIMENTOZARPO\n"
                      "FROM\n  PNOTA P\n  INNER JOIN CAUSALIEXPORT CE ON\n  P.CAUSALE=CE.CODICECAUSALE\n"
                      "  LEFT JOIN CAUSALI CA ON\n  P.CAUSALE=CA.CODICE\n"
                      "  LEFT JOIN CLIENTI CL ON\n  P.CODICECLIENTE=CL.CODICE\n"
                      "  LEFT JOIN FORNITO FO ON\n  P.CODICEFORNITORE=FO.CODICE\n"
                      "WHERE\n  P.DATAREGISTRAZIONE>=:INIZIO\n  AND\n  P.DATAREGISTRAZIONE<=:FINE\n%1"
                      "ORDER BY\n  P.DATAREGISTRAZIONE,\n  P.NREGISTRAZIONE,\n  P.CODICEINTERNO")
                      .arg(p.Selezione == SoloCausaliIncluse ? QStringLiteral("  AND\n  CE.EXPORTABILITATO=1\n")
                                                             : QString())));
    // Both end days are included. The inner join on CAUSALIEXPORT drops registrations whose
    // causale has no row there, and these do not count among the excluded ones.
    reg.bind("INIZIO", inizio);
    reg.bind("FINE", fine);
    db::Query righe(a, &t,
                    "SELECT\n  M.CONTO,\n  M.DAREAVERE,\n  M.IMPORTOTOTALE,\n  M.CODICEIVA,\n  M.IMPOSTA,\n"
                    "  M.DESCRIZIONESUPPLEMENTARE,\n  E.CONTOEXPORT,\n  E.DESCRIZIONECONTOEXPORT,\n"
                    "  C.DESCRIZIONE AS DESCRIZIONECONTO\nFROM\n  PNOTAMOV M\n"
                    "  LEFT JOIN PCONTIEXPORT E ON\n  M.CONTO=E.CONTOVELISCA AND E.TIPOEXPORT=1\n"
                    "  LEFT JOIN PCONTI C ON\n  M.CONTO=C.CODICE\n"
                    "WHERE\n  M.CODICEREGISTRAZIONE=:CODICE\n  AND\n  M.CONTO IS NOT NULL\nORDER BY\n  M.NRIGA");
    // Works in the same transaction as the queries, so its marks stand or fall with the log row.
    ledger::ScritturaRegistrazioni marca(a, t);

    for (reg.open(); !reg.eof(); reg.next()) {
        // 6.1
        if (p.Modo != ProvaConEsportati && !reg.asString("INFO1").isEmpty()) {
            // A filled INFO1 is the mark of an earlier definitive export; only the mode
            // ProvaConEsportati takes such registrations again.
            ++esito.Escluse;
            continue;
        }
        const int codiceInterno = int(reg.asInt("CODICEINTERNO"));
        // 6.5 The mark first: a registration that another definitive export
        // marked after this one read it belongs to that export, and is
        // neither written nor counted here. One that another user still
        // holds once the wait is over stops the export, named: nothing is
        // marked nor written.
        if (p.Modo == Definitivo) {
            bool segnata = false;
            try {
                segnata = marca.SegnaEsportata(codiceInterno, QString::number(esito.NumeroExport));
            } catch (const db::Error &e) {
                // Only a lock conflict has a meaning here; any other database error ends the
                // export.
                if (!e.isLockConflict())
                    throw;
                // INFO1 is read again to tell the two cases of a conflict apart. If it is now
                // filled, another export has marked the registration: `segnata` stays false and it
                // is counted as excluded. If it is still empty, somebody is holding the row, and
                // the export stops.
                db::Query m(a, &t, "SELECT COALESCE(INFO1, '') FROM PNOTA WHERE CODICEINTERNO=:CODICE");
                m.bind("CODICE", codiceInterno);
                if (m.scalar().toString().isEmpty())
                    throw db::Error(QStringLiteral("La registrazione n° %1 del %2 è in uso da parte di un altro "
                                                   "utente: esportazione annullata, nessuna registrazione è stata "
                                                   "segnata")
                                        .arg(reg.asString("NREGISTRAZIONE"),
                                             reg.asDate("DATAREGISTRAZIONE").toString(QStringLiteral("dd/MM/yyyy"))),
                                    e.codes(), e.sqlCode());
            }
            if (!segnata) {
                ++esito.Escluse;
                continue;
            }
        }
        // 6.2 The subject: the supplier wins over the customer.
        QString tipoSoggetto = QStringLiteral(" "), codice, ragsoc, conto, cfSog, piSog, tabella;
        // The two blocks are not alternatives. With both codes present, each account gets its
        // record in the second file, while the supplier block overwrites the values used by the
        // header.
        if (!reg.isNull("CODICECLIENTE") && !reg.asString("CODICECLIENTE").isEmpty()) {
            tipoSoggetto = QStringLiteral("C");
            codice = reg.asString("CODICECLIENTE");
            ragsoc = reg.asString("CLI_RAGSOC");
            conto = reg.asString("CLI_CONTO");
            cfSog = reg.asString("CLI_CF");
            piSog = reg.asString("CLI_PI");
            tabella = QStringLiteral("CLIENTI");
            if (!cliForScritti.contains(conto)) {
                esportaCliFor(conto, tabella);
                cliForScritti.insert(conto);
            }
        }
        if (!reg.isNull("CODICEFORNITORE") && !reg.asString("CODICEFORNITORE").isEmpty()) {
            tipoSoggetto = QStringLiteral("F");
            codice = reg.asString("CODICEFORNITORE");
            ragsoc = reg.asString("FOR_RAGSOC");
            conto = reg.asString("FOR_CONTO");
            cfSog = reg.asString("FOR_CF");
            piSog = reg.asString("FOR_PI");
            tabella = QStringLiteral("FORNITO");
            if (!cliForScritti.contains(conto)) {
                esportaCliFor(conto, tabella);
                cliForScritti.insert(conto);
            }
        }
        // 6.3
        const QString causale = reg.asString("CAUSALE");
        // "CP" needs both conditions. With causali "010,020" and customer "55", a registration
        // with causale "020" and subject "55" becomes "CP"; with subject "56" it keeps the type
        // configured for its causale.
        const QString tipoMovimento = incassi.contains(causale) && codice == p.ClienteIncasso
                                          ? QStringLiteral("CP")
                                          : reg.asString("TIPOMOVIMENTOZARPO");
        // 6.4 The header record.
        const QDate dataReg = reg.asDate("DATAREGISTRAZIONE");
        const QDate dataDoc = reg.asDate("DATADOCUMENTO");
        const QString nDoc = reg.asString("NDOCUMENTO");
        QString descrizione = reg.asString("CAU_DESCRIZIONE");
        // The document reference is preferred and needs both number and date, as in "Fattura - nr.
        // 12 del 05/03/2024"; otherwise the supplementary description is used, if there is one.
        // The header keeps the first 40 characters of the result.
        if (!nDoc.isEmpty() && dataDoc.isValid())
            descrizione += " - nr. " + nDoc + " del " + dataDoc.toString(QStringLiteral("dd/MM/yyyy"));
        else if (!reg.asString("DESCRIZIONESUPPLEMENTARE").isEmpty())
            descrizione += " - " + reg.asString("DESCRIZIONESUPPLEMENTARE");
        // The record is positional: blanks and zero amounts hold the place of fields this export
        // does not fill. A changed width must be balanced elsewhere to keep 2048 characters, and
        // the assertion below checks that only in builds with assertions enabled.
        QString r = QStringLiteral("T") + Testo(QStringLiteral("VELISCA"), 20) + Testo(tipoMovimento, 2) + blanks(1) +
                    Cifre(QString::number(dataReg.year()), 4) + p.CodiceDitta + Testo(cf, 16) + Testo(pi, 20) +
                    Testo(QStringLiteral("10"), 30) + Testo(descrizione, 40) + blanks(20) + Data(dataReg) +
                    QStringLiteral("00000000") + Data(dataDoc) + Testo(nDoc, 30) + blanks(36) + tipoSoggetto +
                    Testo(conto, 30) + Testo(ragsoc, 40) + Testo(cfSog, 16) + Testo(piSog, 20) +
                    QStringLiteral("000000000000,00+") + ImportoFisso(reg.asImporto("IMPORTO")) + QStringLiteral("1") +
                    blanks(16) + QStringLiteral("000000000000,00+000000000000,00+") + blanks(574) +
                    Testo(ateco, 10) + QStringLiteral("00") + blanks(188) + QStringLiteral("0") + blanks(51) +
                    QStringLiteral("000000000000,00+") + blanks(1) + QStringLiteral("00000000000000000000,00+") +
                    blanks(745);
        Q_ASSERT(r.size() == 2048);
        movimenti += r + QStringLiteral("\r\n");
        // 6.6 The rows.
        righe.bind("CODICE", codiceInterno);
        // The same query is opened once per registration with a new CODICE, and closed after its
        // rows.
        for (righe.open(); !righe.eof(); righe.next()) {
            const QString contoRiga = righe.asString("CONTO");
            // The type comes from the start of the account: with a customer prefix "0401", account
            // "040100012" is "C". Customer prefixes are tried first and win if both lists match;
            // with no match the row stays "G", a general account.
            QString tipo = QStringLiteral("G");
            for (const QString &m : mastriCli)
                if (contoRiga.startsWith(m)) {
                    tipo = QStringLiteral("C");
                    break;
                }
            if (tipo == QLatin1String("G"))
                for (const QString &m : mastriFor)
                    if (contoRiga.startsWith(m)) {
                        tipo = QStringLiteral("F");
                        break;
                    }
            // A row can name a customer or supplier other than the header's subject; its record is
            // added here, so that the second file covers the rows as well.
            if (tipo != QLatin1String("G") && !cliForScritti.contains(contoRiga)) {
                esportaCliFor(contoRiga, tipo == QLatin1String("C") ? QStringLiteral("CLIENTI")
                                                                    : QStringLiteral("FORNITO"));
                cliForScritti.insert(contoRiga);
            }
            if (contoRiga.isEmpty() && righe.asImporto("IMPOSTA") > Importo())
                continue;
            // The outer join leaves CONTOEXPORT null when the account has no mapping; the
            // account's own code is then written.
            const QString mappato = righe.isNull("CONTOEXPORT") ? contoRiga : righe.asString("CONTOEXPORT");
            const bool g = tipo == QLatin1String("G");
            // A row with a VAT code of 1 or more carries the tax amount, any other row its total.
            const Importo importo = (!righe.isNull("CODICEIVA") && righe.asInt("CODICEIVA") >= 1)
                                        ? righe.asImporto("IMPOSTA")
                                        : righe.asImporto("IMPORTOTOTALE");
            // The account fills one of two 30-character columns, the first for general accounts
            // and the second for customers and suppliers; the other stays blank. The widths add up
            // to 1+1+30+30+50+1+16+50 = 179.
            QString m = QStringLiteral("M") + tipo + (g ? Testo(mappato, 30) : blanks(30)) +
                        (g ? blanks(30) : Testo(mappato, 30)) +
                        Testo(g ? righe.asString("DESCRIZIONECONTO") : righe.asString("DESCRIZIONECONTOEXPORT"), 50) +
                        Testo(righe.asString("DAREAVERE"), 1) + ImportoFisso(importo) +
                        Testo(righe.asString("DESCRIZIONESUPPLEMENTARE"), 50);
            Q_ASSERT(m.size() == 179);
            movimenti += m + QStringLiteral("\r\n");
        }
        righe.close();
        // 6.7
        ++esito.Esportate;
    }
    reg.close();

    // 7. The log row of a definitive export.
    if (p.Modo == Definitivo) {
        // Inserted after the loop because the total is known only then. Just the file's name is
        // stored, without its folder.
        db::Query log(a, &t,
                      "INSERT INTO LOGEXPORTPNOTA\n  (IDEXPORT, NOMEFILEEXPORT, DATAORAEXPORT, OPERATORE, DATAINIZIORANGE, "
                      "DATAFINERANGE, TOTALEREGISTRAZIONI)\nVALUES\n  (:IDEXPORT, :NOMEFILE, CURRENT_TIMESTAMP, "
                      ":OPERATORE, :INIZIO, :FINE, :TOTALE)");
        log.bind("IDEXPORT", esito.NumeroExport);
        log.bind("NOMEFILE", QFileInfo(p.FileMovimenti).fileName());
        log.bind("OPERATORE", s->GetNumUser());
        log.bind("INIZIO", inizio);
        log.bind("FINE", fine);
        log.bind("TOTALE", esito.Esportate);
        log.exec();
    }
    // 9.
    esito.Log << "Totale registrazioni esportate: " + QString::number(esito.Esportate)
              << "Totale registrazioni escluse export precedenti: " + QString::number(esito.Escluse);
    // 8, 10. A legal-nature error keeps no file and marks nothing; otherwise
    // both files are written, then marks and log row commit with them.
    if (errore) {
        // Also removes files of the same names left by an earlier run, so that they cannot be
        // taken for the result of this one.
        QFile::remove(p.FileMovimenti);
        QFile::remove(p.FileCliFor);
        return esito; // the scope undoes marks and log row
    }
    // The files come before the commit: if a write fails, no registration stays marked as
    // exported, and if the commit fails, the files are removed. In the reverse order a failed
    // write would leave registrations marked but delivered nowhere.
    try {
        scriviFile(p.FileMovimenti, cp1252::encode(movimenti));
        scriviFile(p.FileCliFor, cp1252::encode(cliFor));
        scope.commit();
    } catch (...) {
        QFile::remove(p.FileMovimenti);
        QFile::remove(p.FileCliFor);
        throw;
    }
    // Reached only once both files are written and the commit has succeeded.
    esito.FileScritti = true;
    return esito;
}

} // namespace fiscal::exportpnota
