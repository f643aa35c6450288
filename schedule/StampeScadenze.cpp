/*
 * Builds the print request for the instalments that an editing session holds in EDITASCA.
 * ComponiStampaScadenze reads the settings, settles the print date and sends layout 3 to
 * stampaTotali and the other layouts to stampaLista. Both work on the caller's request: parametri
 * sets the template and options, the fields are defined before the rows that use them, and the
 * constants follow once the read transaction is committed. Running the finished request is left to
 * the function that EsecutoreStampaScadenze holds.
 */
#include "schedule/StampeScadenze.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/print/StampaQXVXml.h"
#include "framework/session/TTabXForm.h"
#include "journal/partitario/TStampaPartitario.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/ControlliRiba.h"
#include "schedule/FlussoRiba.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QApplication>

namespace schedule {

namespace {

// Text that is not a whole number, the empty text included, gives the default: with 15 as default,
// " 20 " gives 20 while "" and "20a" give 15. Negative numbers pass, so a caller that needs a
// minimum applies it itself, as RighePerPagina does.
int intero(const QString &s, int predefinito)
{
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? n : predefinito;
}

QString senzaACapo(QString s)
{
    // The pair is replaced before the single characters, so that a Windows line end becomes one
    // blank; in the other order it would become two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

void parametri(TDataModuleScadPagF &dm, int tipoReport, stampa::TStQXVStampa &r)
{
    TTabXForm &s = *dm.Sessione();
    r.Parametri.Report = journal::partitario::ProgettoReport(s.GetV(QStringLiteral("BinDir")), ModelloStampaScadenze(tipoReport));
    r.Parametri.Modalita = 1;
    r.Parametri.DirectoryTemp = s.GetV(QStringLiteral("TabTempDir"));
    r.Parametri.MostraPrintDialog = false;
    r.Parametri.MostraProgressBar = true;
    r.Parametri.TitoloStampa = QStringLiteral("Stampa interrogazione scadenze");
    r.Azione = 1;
}

// The column names and aliases are a contract with stampaLista, which reads them by name and
// builds the alternative ones by putting "ALTERNATIVO_" before the plain name.
QString sqlLista(const ModoScadenze &modo, bool noteCreditoDetr)
{
    QString s = QStringLiteral(
        "SELECT\n  A.DATASCADENZA,\n  A.NRIGA,\n  B.RAGSOC,\n  B.CF,\n  B.PI,\n  B.PIESTERA,\n  B.INDIRIZZO,\n"
        "  B.CITTA,\n  B.CAP,\n  B.PROVINCIA,\n  B.CODICEPAESE,\n  B.NAZIONE,\n  A.DESCRIZIONEBANCA,\n"
        "  A.CODICEBANCAABI,\n  A.CODICESPORTELLOCAB,\n  A.CIN,\n  A.CODICEIBAN,\n  A.NCONTOCORRENTE,\n"
        "  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n");
    // With the option on, credit notes (TIPODOC 1) come out negative, so the sums added up later
    // subtract them: an invoice of 100 and a credit note of 30 give 70 instead of 130.
    s += noteCreditoDetr ? QStringLiteral("  (\n    IIF(\n      A.TIPODOC=1,\n      A.IMPORTORATA*-1,\n"
                                          "      A.IMPORTORATA\n    )\n  ) AS IMPORTORATA,\n")
                         : QStringLiteral("  A.IMPORTORATA,\n");
    s += QStringLiteral("  D.DESCRIZIONE AS TIPOPAGAMENTO,\n  (IIF(A.TIPODOC=1,'NC','FT')) AS TIPODOC,\n  A.NOTE\n");
    // These columns need the alias C, which is joined below for customers alone; the two
    // conditions must change together or the statement won't run.
    if (!modo.fornitori())
        s += QStringLiteral("  ,A.CODICEPERSONAALTERNATIVO,\n  C.RAGSOC AS ALTERNATIVO_RAGSOC,\n"
                            "  C.INDIRIZZO AS ALTERNATIVO_INDIRIZZO,\n  C.CAP AS ALTERNATIVO_CAP,\n"
                            "  C.CITTA AS ALTERNATIVO_CITTA,\n  C.PROVINCIA AS ALTERNATIVO_PROVINCIA,\n"
                            "  C.NAZIONE AS ALTERNATIVO_NAZIONE,\n  C.CODICEPAESE AS ALTERNATIVO_CODICEPAESE\n");
    s += QStringLiteral("FROM\n  EDITASCA A\n");
    // The inner join drops an instalment whose person is missing from the register, while the left
    // join keeps a customer's instalment that has no alternative person.
    s += modo.fornitori() ? QStringLiteral("  INNER JOIN FORNITO B ON\n  A.CODICEPERSONA=B.CODICE\n")
                          : QStringLiteral("  INNER JOIN CLIENTI B ON\n  A.CODICEPERSONA=B.CODICE\n"
                                           "  LEFT JOIN CLIENTI C ON\n  A.CODICEPERSONAALTERNATIVO=C.CODICE\n");
    // A row with a positive CODICEINTRAGGRUPP hangs on another row through that key and is left
    // out; null counts as 0 and stays in. NRIGA gives the print order.
    s += QStringLiteral("  LEFT JOIN TIPIPAG D ON\n  A.TIPOPAGAMENTO=D.CODICE\nWHERE\n  A.CODICESESSIONE=:SESSIONE\n"
                        "  AND\n  COALESCE(A.CODICEINTRAGGRUPP,0)<=0\nORDER BY\n  A.NRIGA");
    return s;
}

// Cuts the query's rows into pages, one header per page: 20 instalments at 15 per page give a page
// of 15 and one of 5. With no instalments no header is added and the grand total is 0.
void stampaLista(TDataModuleScadPagF &dm, const ModoScadenze &modo, const VistaScadenze &vista, qint64 sessione,
                 const ImpostazioniStampaScadenze &imp, const QDate &dataStampa, stampa::TStQXVStampa &r)
{
    const int tipoReport = vista.tipoReport.toInt();
    const int perPagina = imp.RighePerPagina(tipoReport);
    db::Database &a = dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr, db::Sql::Composta(sqlLista(modo, vista.noteCreditoDetr.toInt() != 0)));
    q.bind(QStringLiteral("SESSIONE"), sessione);
    q.open();

    parametri(dm, tipoReport, r);
    using namespace stampa::tipo;
    // Declared before the first header is added, because the page sum is written into it on each
    // header.
    r.Variabili.Aggiungi(QStringLiteral("IMPORTOPAGINA"), Float, 0);
    const struct {
        const char *nome;
        uint8_t tipo;
        uint16_t dimensione;
    } campi[] = {
        {"DATASCADENZA", Data, 0}, {"NRIGA", Intero, 0}, {"RAGSOC", Stringa, 64}, {"RAGSOC1", Stringa, 32},
        {"RAGSOC2", Stringa, 32}, {"PI", Stringa, 11}, {"PIESTERA", Stringa, 30}, {"CF", Stringa, 16},
        {"INDIRIZZO", Stringa, 64}, {"CITTA", Stringa, 32}, {"CAP", Stringa, 10}, {"PROVINCIA", Stringa, 2},
        {"CODICEPAESE", Stringa, 4}, {"NAZIONE", Stringa, 32}, {"DESCRIZIONEBANCA", Stringa, 55},
        {"CODICEBANCAABI", Stringa, 5}, {"CODICESPORTELLOCAB", Stringa, 5}, {"CIN", Stringa, 1},
        {"NCONTOCORRENTE", Stringa, 12}, {"CODICEIBAN", Stringa, 27}, {"DATADOCUMENTO", Data, 0},
        {"NUMERODOCUMENTO", Stringa, 15}, {"IMPORTORATA", Float, 0}, {"TIPOPAGAMENTO", Stringa, 10},
        {"TIPODOC", Stringa, 2}, {"NOTE", Stringa, 64},
    };
    // The names defined here are those the loop below looks up with DatoPerNome, so a field
    // written there must also be in this table.
    for (const auto &c : campi)
        r.Campi.Aggiungi(QString::fromLatin1(c.nome), c.tipo, c.dimensione);

    // The supplier query has no alternative columns. This flag is tested first in usaAlt, so for
    // suppliers the missing column is never asked for.
    const bool alternativo = !modo.fornitori() && imp.codPersAlternativo;
    Importo totale;
    while (!q.eof()) {
        r.AggiungiTestata();
        Importo pagina;
        // The query advances in the loop's step, after the last row of a page too, so the next
        // page starts on a row not yet printed. The end test inside the loop lets the last page be
        // short.
        for (int k = 0; k < perPagina && !q.eof(); ++k, q.next()) {
            r.AggiungiRiga();
            stampa::TStQXVRiga *riga = r.RigaCorrente();
            auto testo = [&](const char *campo, const QString &valore) {
                riga->DatoPerNome(QString::fromLatin1(campo))->SetAsString(valore);
            };
            auto data = [&](const char *campo) {
                const QDate d = q.asDate(QString::fromLatin1(campo));
                // A missing date leaves the field unset rather than writing a serial number for an
                // invalid date.
                if (d.isValid())
                    riga->DatoPerNome(QString::fromLatin1(campo))->SetAsDate(stampa::dataToSerial(d));
            };
            auto col = [&](const char *c) { return q.asString(QString::fromLatin1(c)); };
            data("DATASCADENZA");
            // The printed number is the request's own row count; the NRIGA read from the session
            // serves just for the ordering.
            riga->DatoPerNome(QStringLiteral("NRIGA"))->SetAsInteger(r.NumeroRigaCorrente());
            const bool usaAlt = alternativo && !col("CODICEPERSONAALTERNATIVO").isEmpty();
            // Name and address switch together to the alternative person, even where one of that
            // person's fields is empty, so that two addresses are never mixed. The tax codes below
            // still come from the instalment's own customer.
            auto parte = [&](const char *c) {
                return usaAlt ? q.asString(QStringLiteral("ALTERNATIVO_") + QLatin1String(c)) : col(c);
            };
            const QString ragSoc = parte("RAGSOC");
            QString r1, r2;
            DividiRagioneSociale(ragSoc, r1, r2);
            testo("RAGSOC", ragSoc);
            testo("RAGSOC1", r1);
            testo("RAGSOC2", r2);
            for (const char *c : {"INDIRIZZO", "CITTA", "CAP", "PROVINCIA", "CODICEPAESE", "NAZIONE"})
                testo(c, parte(c));
            for (const char *c : {"PI", "PIESTERA", "CF", "DESCRIZIONEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB",
                                  "CIN", "NCONTOCORRENTE", "CODICEIBAN", "NUMERODOCUMENTO", "TIPOPAGAMENTO", "TIPODOC"})
                testo(c, col(c));
            data("DATADOCUMENTO");
            // The sums are kept as Importo and turned into a double only when written to the
            // request, so the conversion doesn't build up from row to row.
            const Importo importo = q.asImporto(QStringLiteral("IMPORTORATA"));
            riga->DatoPerNome(QStringLiteral("IMPORTORATA"))->SetAsFloat(importo.toDouble());
            testo("NOTE", senzaACapo(col("NOTE")));
            pagina += importo;
        }
        // The page sum is known only after its rows, and the page's header is still the current
        // one here.
        r.TestataCorrente()->DatoPerNome(QStringLiteral("IMPORTOPAGINA"))->SetAsFloat(pagina.toDouble());
        totale += pagina;
    }
    // The rows are fetched while the pages are built, so the transaction has to last until the
    // loop has reached the end.
    tr.commit();
    r.Costanti.AggiungiStringa(QStringLiteral("TITOLO"), 40, vista.titolo);
    r.Costanti.AggiungiData(QStringLiteral("DATASTAMPA"), dataStampa);
    r.Costanti.AggiungiFloat(QStringLiteral("IMPORTOTOTALE"), totale.toDouble());
    r.Costanti.AggiungiIntero(QStringLiteral("RIPORTADATA"), imp.riportaData ? 1 : 0);
    r.Costanti.AggiungiIntero(QStringLiteral("RIPORTATOTALEPARZ"), imp.riportaTotaleParz ? 1 : 0);
    r.Costanti.AggiungiIntero(QStringLiteral("RIPORTATOTALE"), imp.riportaTotale ? 1 : 0);
}

// The database does the grouping, so the request has one header and one row per due date. It
// applies the same session and CODICEINTRAGGRUPP conditions as sqlLista, and the same sign for
// credit notes.
void stampaTotali(TDataModuleScadPagF &dm, const VistaScadenze &vista, qint64 sessione,
                  const ImpostazioniStampaScadenze &imp, const QDate &dataStampa, stampa::TStQXVStampa &r)
{
    db::Database &a = dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    QString sql = QStringLiteral("SELECT\n  DATASCADENZA,\n");
    sql += vista.noteCreditoDetr.toInt() != 0
               ? QStringLiteral("  (\n    SUM(\n      IIF(\n        TIPODOC=1,\n        IMPORTORATA*-1,\n"
                                "        IMPORTORATA\n      )\n    )\n  ) AS IMPORTO\n")
               : QStringLiteral("  SUM(IMPORTORATA) AS IMPORTO\n");
    sql += QStringLiteral("FROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=:SESSIONE\n  AND\n"
                          "  COALESCE(CODICEINTRAGGRUPP,0)<=0\nGROUP BY\n  DATASCADENZA\nORDER BY\n  DATASCADENZA");
    db::Query q(a, &tr, db::Sql::Composta(sql));
    q.bind(QStringLiteral("SESSIONE"), sessione);
    q.open();
    parametri(dm, 3, r);
    // The print fields are taken from the query's own columns, so the names DATASCADENZA and
    // IMPORTO in the statement are what the template sees. The same open query then fills the
    // rows, before the commit.
    r.Campi.CaricaDaQuery(q);
    r.AggiungiTestata();
    r.TestataCorrente()->Righe().CaricaDaQuery(q);
    tr.commit();
    r.Costanti.AggiungiStringa(QStringLiteral("TITOLO"), 40, vista.titolo);
    r.Costanti.AggiungiData(QStringLiteral("DATASTAMPA"), dataStampa);
    r.Costanti.AggiungiIntero(QStringLiteral("RIPORTADATA"), imp.riportaData ? 1 : 0);
}

} // namespace

// The on/off settings are true only for the exact text "1", so a setting that is empty or reads
// otherwise is off. The two numbers fall back to 15 and 4.
ImpostazioniStampaScadenze ImpostazioniStampaScadenze::Leggi(TTabXForm &s)
{
    auto v = [&s](const char *nome) { return s.ValoreTabX(QString::fromLatin1(nome), false); };
    ImpostazioniStampaScadenze i;
    i.righePerPagina = intero(v("IntScadSt_RighePerPag"), 15);
    i.offsetRighePerPagina = intero(v("IntScadSt_OffsetRighePerPag"), 4);
    i.dataOdierna = v("IntScadSt_TipoData") == QLatin1String("Odierna");
    i.riportaData = v("IntScadSt_RiportaData") == QLatin1String("1");
    i.riportaTotaleParz = v("IntScadSt_RiportaTotaleParz") == QLatin1String("1");
    i.riportaTotale = v("IntScadSt_RiportaTotale") == QLatin1String("1");
    i.codPersAlternativo = v("AbilitaCodPersAlternativo") == QLatin1String("1");
    return i;
}

int ImpostazioniStampaScadenze::RighePerPagina(int tipoReport) const
{
    int n = righePerPagina;
    // With the defaults, layouts 2 and 4 get 15 - 4 = 11 instalments and the others 15.
    if (tipoReport == 2 || tipoReport == 4)
        n -= offsetRighePerPagina;
    // With 3 rows and an offset of 4 the result would be -1. The minimum of 1 keeps stampaLista
    // moving: with no rows per page it would add headers without ever advancing the query.
    return n < 1 ? 1 : n;
}

QString ModelloStampaScadenze(int tipoReport)
{
    switch (tipoReport) {
    case 2: return QStringLiteral("ScadenzeNote.LST");
    case 3: return QStringLiteral("ScadenzeTotali.LST");
    case 4: return QStringLiteral("ScadenzeBonifici.LST");
    // Layout 1 and any unknown number use the standard template, in line with
    // ComponiStampaScadenze, which prints these as a list.
    default: return QStringLiteral("Scadenze.LST");
    }
}

void DividiRagioneSociale(const QString &ragSoc, QString &riga1, QString &riga2)
{
    // Word wrap at 32 columns: a line ends after the last break character
    // within its 32, or is cut at 32 when it has none.
    auto taglio = [](const QString &s) {
        if (s.size() <= 32)
            return int(s.size());
        // The search runs back from the 32nd character, and the break character stays at the end
        // of its line. In a name of 40 characters whose last break within reach is at index 28,
        // the first line takes 29 and the second the other 11.
        for (int i = 31; i >= 0; --i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.'))
                return i + 1;
        }
        return 32;
    };
    const int n1 = taglio(ragSoc);
    riga1 = ragSoc.left(n1);
    const QString resto = ragSoc.mid(n1);
    // The rest is wrapped by the same rule, and whatever goes beyond the second line is dropped.
    riga2 = resto.left(taglio(resto));
}

void ComponiStampaScadenze(TDataModuleScadPagF &dm, const ModoScadenze &modo, const VistaScadenze &vista,
                           qint64 sessione, const QDate &oggi, stampa::TStQXVStampa &richiesta)
{
    const ImpostazioniStampaScadenze imp = ImpostazioniStampaScadenze::Leggi(*dm.Sessione());
    QDate dataStampa = oggi;
    // The view's own date is used when the settings don't ask for today's and the view has one;
    // otherwise `oggi` stands.
    if (!imp.dataOdierna && vista.dataStampa.isValid() && !vista.dataStampa.isNull())
        dataStampa = vista.dataStampa.toDate();
    // A layout that is empty or not a number converts to 0 and so prints as a standard list.
    if (vista.tipoReport.toInt() == 3)
        stampaTotali(dm, vista, sessione, imp, dataStampa, richiesta);
    else
        stampaLista(dm, modo, vista, sessione, imp, dataStampa, richiesta);
}

// Returns a reference to one shared function object, so what is assigned through it stays for
// later callers. It starts empty, and calling an empty std::function throws, so it must be set
// before the first print.
std::function<void(stampa::TStQXVStampa &)> &EsecutoreStampaScadenze()
{
    static std::function<void(stampa::TStQXVStampa &)> f;
    return f;
}

} // namespace schedule
