/*
 * Turns one ledger card into a print job or a CSV file. The free functions build the parts a card
 * print needs: constants, header fields, the subject's data and the balance columns. PreparaStampa
 * puts them together in a fixed order: constants first, then the fields, then one header record
 * that stays open while the rows are added and is posted last, with the balance and totals.
 * Printed amounts pass through ImportoStampa and are rounded to the cent, while the CSV export
 * writes them unrounded. Without a data module a job can still be built, but with empty headings
 * and no subject data.
 */
#include "journal/partitario/TStampaPartitario.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/files/FileUtil.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/core/Paths.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <stdexcept>

using platform::Importo;
using platform::Rounding;

namespace journal::partitario {

// With dare 100 and avere 130 the difference is 30: it goes to saldoDare, the smaller side, or to
// saldoAvere when colonnaMaggiore is true. The larger total is always the one subtracted from, so
// the result is never negative.
void SaldoColonne(const Importo &dare, const Importo &avere, bool colonnaMaggiore, Importo &saldoDare,
                  Importo &saldoAvere)
{
    // Both results are cleared first, which covers equal totals and the column not chosen. For the
    // same reason the output variables must not be the same objects as the two totals, which are
    // read only afterwards.
    saldoDare = Importo();
    saldoAvere = Importo();
    // The exact totals are compared and subtracted, and only the difference is rounded. Totals of
    // 10.004 and 10.006 therefore take this branch, yet their 0.002 becomes 0.
    if (dare < avere)
        (colonnaMaggiore ? saldoAvere : saldoDare) = ImportoStampa(avere - dare);
    else if (dare > avere)
        (colonnaMaggiore ? saldoDare : saldoAvere) = ImportoStampa(dare - avere);
}

// A half goes to the even cent: 2.345 gives 2.34 and 2.355 gives 2.36.
Importo ImportoStampa(const Importo &v) { return v.rounded(2, Rounding::HalfEven); }

// The path is returned in every case, so a caller that needs the file itself must check that it
// exists.
QString ProgettoReport(const QString &cartellaBin, const QString &nome)
{
    const QString relativo = platform::withSlash(platform::normalizePath(cartellaBin)) + QStringLiteral("Report/") + nome;
    const QString trovato = platform::findCaseInsensitive(relativo);
    // A blank bin folder stops here even when no file was found, so that no Report folder is
    // created in a place nobody chose.
    if (QFileInfo::exists(trovato) || cartellaBin.trimmed().isEmpty())
        return trovato;
    // The shipped template, written once where the user's copy lives.
    const QString spedito = QStringLiteral(":/report/") + nome;
    // Each step runs only if the one before it worked, and a failure is not reported. A file
    // copied out of Qt resources is read-only, so write permission is added; without it the user
    // could not save changes to the template.
    if (QFile::exists(spedito) && QDir().mkpath(QFileInfo(trovato).absolutePath()) && QFile::copy(spedito, trovato))
        QFile::setPermissions(trovato, QFile::permissions(trovato) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return trovato;
}

void CostantiIntestazione(ledger::TDataModuleQuadrel *dm, stampa::TStQXVStampa2 &job)
{
    // Without a data module the structure keeps its initial values. The two constants are added
    // all the same, so both names exist in the job in either case.
    ledger::TIntestazioneStampa intestazione;
    if (dm)
        dm->LeggiIntestazioneStampa(ledger::tipostampa::Partitari, intestazione);
    // The cut at 120 matches the length declared for the constant; the two numbers must change
    // together.
    job.Costanti.AggiungiStringa(QStringLiteral("Intestazione1"), 120, intestazione.Intestazione1.left(120));
    job.Costanti.AggiungiStringa(QStringLiteral("Intestazione2"), 120, intestazione.Intestazione2.left(120));
}

namespace {

// The customer's, supplier's and account's data of a card's heading.
const char *const kAnagrafica =
    "SELECT\n"
    "  A.DESCRIZIONE,\n"
    "  B.CODICE AS CLI_CODICE,\n"
    "  B.RAGSOC AS CLI_RAGSOC,\n"
    "  B.AGENTE AS CLI_AGENTE_COD,\n"
    "  C.DESCRIZIONE AS CLI_AGENTE_DESCR,\n"
    "  D.DESCRIZIONE AS CLI_PAGAMENTO,\n"
    "  IIF(\n"
    "    B.NUMEROCIVICO IS NULL,\n"
    "    B.INDIRIZZO,\n"
    "    B.INDIRIZZO||', '||B.NUMEROCIVICO\n"
    "  ) AS CLI_INDIRIZZO,\n"
    "  B.CAP AS CLI_CAP,\n"
    "  B.CITTA AS CLI_CITTA,\n"
    "  B.PROVINCIA AS CLI_PROVINCIA,\n"
    "  B.TELEFONO1 AS CLI_TELEFONO,\n"
    "  B.PI AS CLI_PI,\n"
    "  B.PIESTERA AS CLI_PIESTERA,\n"
    "  B.CF AS CLI_CF,\n"
    "  E.CODICE AS FOR_CODICE,\n"
    "  E.RAGSOC AS FOR_RAGSOC,\n"
    "  F.DESCRIZIONE AS FOR_PAGAMENTO,\n"
    "  IIF(\n"
    "    E.NUMEROCIVICO IS NULL,\n"
    "    E.INDIRIZZO,\n"
    "    E.INDIRIZZO||', '||E.NUMEROCIVICO\n"
    "  ) AS FOR_INDIRIZZO,\n"
    "  E.CAP AS FOR_CAP,\n"
    "  E.CITTA AS FOR_CITTA,\n"
    "  E.PROVINCIA AS FOR_PROVINCIA,\n"
    "  E.TELEFONO1 AS FOR_TELEFONO,\n"
    "  E.PI AS FOR_PI,\n"
    "  E.PIESTERA AS FOR_PIESTERA,\n"
    "  E.CF AS FOR_CF\n"
    "FROM\n"
    "  PCONTI A\n"
    "  LEFT JOIN CLIENTI B ON\n"
    "  A.CODICE=B.CONTO\n"
    "  LEFT JOIN AGENTI C ON\n"
    "  B.AGENTE=C.CODICE\n"
    "  LEFT JOIN PAGAMENT D ON\n"
    "  B.CODICEPAGAMENTO=D.CODICE\n"
    "  LEFT JOIN FORNITO E ON\n"
    "  A.CODICE=E.CONTO\n"
    "  LEFT JOIN PAGAMENT F ON\n"
    "  E.CODICEPAGAMENTO=F.CODICE\n"
    "WHERE\n"
    "  A.CODICE=:CODICE";

// The text is ten characters long, the length given to the date fields of the rows. An invalid
// date becomes an empty text.
QString dataTesto(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QString testo(const db::Query &q, const char *campo)
{
    const QVariant v = q.value(QString::fromLatin1(campo));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// The account table leads and everything else is a left join, so an account with no customer or
// supplier still returns a row with its description. Customer columns begin with CLI_ and supplier
// columns with FOR_; CompilaTestata builds the names from these prefixes, so an alias renamed in
// the SQL must be renamed there too. The house number is joined only when present, because joining
// a NULL would make the whole address NULL.
QString AnagraficaSql() { return QString::fromLatin1(kAnagrafica); }

// CompilaTestata and PreparaStampa fill these fields by name, so a name changed here must change
// there as well.
void DefinisciTestata(stampa::TStQXVTabella &t, bool conSaldo)
{
    using namespace stampa;
    t.AggiungiCampo(QStringLiteral("Conto"), tipo::Stringa, false, 11);
    t.AggiungiCampo(QStringLiteral("DescrizioneConto"), tipo::Stringa, false, 30);
    t.AggiungiCampo(QStringLiteral("TipoCliFor"), tipo::Stringa, false, 10);
    t.AggiungiCampo(QStringLiteral("CodicePersona"), tipo::Stringa, false, 10);
    t.AggiungiCampo(QStringLiteral("Pi"), tipo::Stringa, false, 11);
    t.AggiungiCampo(QStringLiteral("PiEstera"), tipo::Stringa, false, 30);
    t.AggiungiCampo(QStringLiteral("Cf"), tipo::Stringa, false, 16);
    t.AggiungiCampo(QStringLiteral("RagSoc"), tipo::Stringa, false, 64);
    t.AggiungiCampo(QStringLiteral("CodiceAgente"), tipo::Intero, false, 0);
    t.AggiungiCampo(QStringLiteral("DescrizioneAgente"), tipo::Stringa, false, 20);
    t.AggiungiCampo(QStringLiteral("DescrizionePagamento"), tipo::Stringa, false, 50);
    t.AggiungiCampo(QStringLiteral("Indirizzo"), tipo::Stringa, false, 74);
    t.AggiungiCampo(QStringLiteral("Cap"), tipo::Stringa, false, 10);
    t.AggiungiCampo(QStringLiteral("Citta"), tipo::Stringa, false, 64);
    t.AggiungiCampo(QStringLiteral("Provincia"), tipo::Stringa, false, 2);
    t.AggiungiCampo(QStringLiteral("Telefono"), tipo::Stringa, false, 20);
    // The amounts come last, so the positions of the fields above are the same with or without
    // them.
    if (conSaldo) {
        t.AggiungiCampo(QStringLiteral("SaldoDare"), tipo::BCD, false, 2);
        t.AggiungiCampo(QStringLiteral("SaldoAvere"), tipo::BCD, false, 2);
        // The card's exact totals, for the totals line of the template.
        t.AggiungiCampo(QStringLiteral("TotaleDare"), tipo::BCD, false, 2);
        t.AggiungiCampo(QStringLiteral("TotaleAvere"), tipo::BCD, false, 2);
    }
}

// Fills the current header record with the subject's data of the card.
void CompilaTestata(stampa::TStQXVTabella &t, db::Query &q, const ledger::TPartitario &p)
{
    // The query must already be prepared, and the caller must have appended the header record,
    // which is not posted here. Both ways out close the query, so it can be bound and opened again
    // for another card.
    q.bind(QStringLiteral("CODICE"), p.Conto);
    q.open();
    // Set before the result is looked at, so a card whose account is not found still prints its
    // code.
    t.ImpostaValore(QStringLiteral("Conto"), p.Conto);
    if (q.eof()) {
        q.close();
        return;
    }
    t.ImpostaValore(QStringLiteral("DescrizioneConto"), testo(q, "DESCRIZIONE"));
    // For another kind of subject the header keeps only the account's code and description, even
    // if the query returned customer or supplier data.
    if (p.TipoSoggetto == ledger::PartitarioCliente || p.TipoSoggetto == ledger::PartitarioFornitore) {
        const bool cliente = p.TipoSoggetto == ledger::PartitarioCliente;
        const char *pre = cliente ? "CLI_" : "FOR_";
        // Joins prefix and name, so "PI" is read from CLI_PI for a customer and from FOR_PI for a
        // supplier. A name used here needs both aliases in the SQL; the agent's columns exist only
        // with CLI_, which is why they are read in the customer branch.
        auto campo = [&](const char *nome) { return testo(q, (QByteArray(pre) + nome).constData()); };
        t.ImpostaValore(QStringLiteral("TipoCliFor"), cliente ? QStringLiteral("Cliente") : QStringLiteral("Fornitore"));
        t.ImpostaValore(QStringLiteral("CodicePersona"), campo("CODICE"));
        t.ImpostaValore(QStringLiteral("Pi"), campo("PI"));
        t.ImpostaValore(QStringLiteral("PiEstera"), campo("PIESTERA"));
        t.ImpostaValore(QStringLiteral("Cf"), campo("CF"));
        t.ImpostaValore(QStringLiteral("RagSoc"), campo("RAGSOC"));
        if (cliente) {
            // The agent's code is a number in the print; a code that is not
            // one leaves the field empty (its description still prints).
            bool numero = false;
            const int agente = campo("AGENTE_COD").trimmed().toInt(&numero);
            if (numero)
                t.ImpostaValore(QStringLiteral("CodiceAgente"), agente);
            t.ImpostaValore(QStringLiteral("DescrizioneAgente"), campo("AGENTE_DESCR"));
        }
        t.ImpostaValore(QStringLiteral("DescrizionePagamento"), campo("PAGAMENTO"));
        t.ImpostaValore(QStringLiteral("Indirizzo"), campo("INDIRIZZO"));
        t.ImpostaValore(QStringLiteral("Cap"), campo("CAP"));
        t.ImpostaValore(QStringLiteral("Citta"), campo("CITTA"));
        t.ImpostaValore(QStringLiteral("Provincia"), campo("PROVINCIA"));
        t.ImpostaValore(QStringLiteral("Telefono"), campo("TELEFONO"));
    }
    q.close();
}

TStampaPartitario::TStampaPartitario(ledger::TDataModuleQuadrel *dataModule)
    : journal::partitario::LavoroStampaCarte<ledger::TPartitario>(dataModule)
{
}

TStampaPartitario::~TStampaPartitario() = default;

stampa::TStQXVStampa2 &TStampaPartitario::PreparaStampa(const ledger::TPartitario &p)
{
    using namespace stampa;
    TStQXVStampa2 &job = NuovoJob(QStringLiteral("StPartitario.LST"), QStringLiteral("Stampa Partitario"));
    // The notice lives until the function returns. It may be null, so the row loop tests it before
    // use.
    const std::unique_ptr<TComunicazioneForm> avviso = AvvisoPreparazione();

    // Constants.
    journal::partitario::CostantiIntestazione(m_dm, job);
    // The template gets these choices counted from 1: TipoReport 0 is passed as "1" and 2 as "3".
    // The declared length is one character, so a value must stay a single digit.
    job.Costanti.AggiungiStringa(QStringLiteral("TipoReport"), 1, QString::number(TipoReport + 1));
    job.Costanti.AggiungiStringa(QStringLiteral("TipoNumero"), 1, QString::number(TipoNumero + 1));
    job.Costanti.AggiungiStringa(QStringLiteral("SaldoProgressivo"), 1,
                                 SaldoProgressivo ? QStringLiteral("1") : QStringLiteral("0"));
    // The lookup works on a copy, so the card's own account code is not touched. Without a data
    // module the title shows the code with an empty description.
    QString codice = p.Conto;
    QString descrizione;
    if (m_dm)
        m_dm->DecodificaConto(codice, descrizione);
    QString titolo = QStringLiteral("PARTITARIO DEL CONTO: ") + codice + QLatin1Char(' ') + descrizione;
    // The customer and supplier report carries no period in its title. In the other two each date
    // is added on its own, so a card with only an end date reads just " al " and that date.
    if (TipoReport != 2) {
        if (DataInizio.isValid())
            titolo += QStringLiteral(" dal ") + dataTesto(DataInizio);
        if (DataFine.isValid())
            titolo += QStringLiteral(" al ") + dataTesto(DataFine);
    }
    job.Costanti.AggiungiStringa(QStringLiteral("Titolo"), 256, titolo.left(256));

    // Tables.
    job.InizializzaStruttura();
    journal::partitario::DefinisciTestata(job.Testate, true);
    TStQXVTabella &r = job.Righe;
    // The row loop fills these fields by position, from 1 for DataRegistrazione to 13 for
    // NumeroDocumento. A field inserted or moved here shifts the numbers used there.
    r.AggiungiCampo(QStringLiteral("DataRegistrazione"), tipo::Stringa, false, 10);
    r.AggiungiCampo(QStringLiteral("CodiceInternoReg"), tipo::Intero, false, 0);
    r.AggiungiCampo(QStringLiteral("NRegistrazione"), tipo::Intero, false, 0);
    r.AggiungiCampo(QStringLiteral("Causale"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("DescrizioneSupplementare"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("DescrizioneOperazione"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("Dare"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("Avere"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("SaldoProg"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("ControPartita"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("NProtocollo"), tipo::Intero, false, 0);
    r.AggiungiCampo(QStringLiteral("DataDocumento"), tipo::Stringa, false, 10);
    r.AggiungiCampo(QStringLiteral("NumeroDocumento"), tipo::Stringa, false, 20);

    // The header.
    job.Testate.Append();
    // The header record appended above stays open through the row loop, because the balance and
    // totals are added to it at the end.
    if (m_dm) {
        // The query runs in the data module's main transaction, so it reads the subject's data in
        // the same context as the module's other work there.
        db::Query q(m_dm->Archivio(), &m_dm->TransazionePrincipale(), db::Sql::Composta(journal::partitario::AnagraficaSql()));
        q.prepare();
        journal::partitario::CompilaTestata(job.Testate, q, p);
    } else {
        job.Testate.ImpostaValore(QStringLiteral("Conto"), p.Conto);
    }

    // The rows.
    const int n = int(p.Righe.size());
    for (int i = 0; i < n; ++i) {
        const ledger::TPartitario_Riga &riga = p.Righe[size_t(i)];
        // The progress is refreshed on the first row, on every 256th after it and on the last, to
        // keep long cards fast. With 1000 rows, i = 256 gives 257 / 1000, shown as 26, and the
        // last row gives 100. An empty card never enters the loop, so n is not 0 in the division.
        // processEvents also runs other pending events, and none of them may change the card while
        // it is being read.
        if (avviso && (i % 256 == 0 || i == n - 1)) {
            avviso->SettaProgresso(int(std::lround(double(i + 1) / n * 100.0)));
            QCoreApplication::processEvents();
        }
        r.Append();
        // A row without a valid date leaves the field unset; the document date below is treated
        // the same way.
        if (riga.DataRegistrazione.isValid())
            r.ImpostaValore(1, dataTesto(riga.DataRegistrazione));
        r.ImpostaValore(2, riga.CodiceInternoReg);
        r.ImpostaValore(3, riga.NRegistrazione);
        r.ImpostaValore(4, riga.Causale);
        r.ImpostaValore(5, riga.DescrizioneSupplementare);
        r.ImpostaValore(6, riga.DescrizioneOperazione);
        // Each amount is rounded on its own, the running balance included: it is taken from the
        // card and not added up again from the rounded rows.
        r.ImpostaValore(7, QVariant::fromValue(journal::partitario::ImportoStampa(riga.Dare)));
        r.ImpostaValore(8, QVariant::fromValue(journal::partitario::ImportoStampa(riga.Avere)));
        r.ImpostaValore(9, QVariant::fromValue(journal::partitario::ImportoStampa(riga.SaldoProg)));
        r.ImpostaValore(10, riga.ControPartita);
        r.ImpostaValore(11, riga.NProtocollo);
        if (riga.DataDocumento.isValid())
            r.ImpostaValore(12, dataTesto(riga.DataDocumento));
        r.ImpostaValore(13, riga.NumeroDocumento);
        r.Post();
    }

    // The header's balance and totals.
    const bool maggiore =
        m_dm && m_dm->Sessione() &&
        m_dm->Sessione()->ValoreTabX(QStringLiteral("ColonnaRiportoSaldo"), false).trimmed() == QLatin1String("1");
    // The larger column is used only when the session's setting is exactly "1" once trimmed. With
    // another value, or without a data module or a session, the balance goes to the smaller
    // total's column.
    Importo saldoDare, saldoAvere;
    // The balance comes from the card's totals, not from its last running balance.
    journal::partitario::SaldoColonne(p.TotaleDare, p.TotaleAvere, maggiore, saldoDare, saldoAvere);
    job.Testate.ImpostaValore(QStringLiteral("SaldoDare"), QVariant::fromValue(saldoDare));
    job.Testate.ImpostaValore(QStringLiteral("SaldoAvere"), QVariant::fromValue(saldoAvere));
    job.Testate.ImpostaValore(QStringLiteral("TotaleDare"), QVariant::fromValue(journal::partitario::ImportoStampa(p.TotaleDare)));
    job.Testate.ImpostaValore(QStringLiteral("TotaleAvere"),
                              QVariant::fromValue(journal::partitario::ImportoStampa(p.TotaleAvere)));
    // Only now is the header complete; a field set after this point would miss the posted record.
    job.Testate.Post();
    return job;
}

QString TStampaPartitario::ImportoCSV(const platform::Importo &importo)
{
    QString s = importo.toCanonical();
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// Uses only the card and the path, which is why a null data module is enough for it. A
// runtime_error from the writer becomes false; other kinds of exception pass on to the caller.
bool TStampaPartitario::EsportaCSV(const ledger::TPartitario &p, const QString &percorso)
{
    TFileCSVWrite csv;
    csv.NomeFile = percorso;
    try {
        csv.Open(true);
        // The position of a title is its column, so this list and the SetCell numbers below must
        // stay in step. The order is not that of the print fields: DescrizioneOperazione is column
        // 9 here and field 6 there.
        const QStringList titoli = {"CodiceInternoReg", "DataRegistrazione", "NRegistrazione", "Causale",
                                    "DescrizioneSupplementare", "Dare", "Avere", "SaldoProg", "ControPartita",
                                    "DescrizioneOperazione", "NProtocollo", "DataDocumento", "NumeroDocumento"};
        for (int i = 0; i < titoli.size(); ++i)
            csv.SetCell(i, titoli[i]);
        csv.WriteRow();
        for (const ledger::TPartitario_Riga &r : p.Righe) {
            // Starts each line empty, so that no value of the previous line, or of the headings,
            // can carry over.
            csv.ClearRow();
            csv.SetCell(0, QString::number(r.CodiceInternoReg));
            // The opening row has no date: its cell stays empty.
            csv.SetCell(1, r.DataRegistrazione.isValid() ? fmt::dateToStr(r.DataRegistrazione) : QString());
            csv.SetCell(2, QString::number(r.NRegistrazione));
            csv.SetCell(3, r.Causale);
            csv.SetCell(4, r.DescrizioneSupplementare);
            csv.SetCell(5, ImportoCSV(r.Dare));
            csv.SetCell(6, ImportoCSV(r.Avere));
            csv.SetCell(7, ImportoCSV(r.SaldoProg));
            csv.SetCell(8, r.ControPartita);
            csv.SetCell(9, r.DescrizioneOperazione);
            // A protocol number of 0 gives an empty cell, while the print job receives the 0.
            csv.SetCell(10, r.NProtocollo ? QString::number(r.NProtocollo) : QString());
            csv.SetCell(11, r.DataDocumento.isValid() ? fmt::dateToStr(r.DataDocumento) : QString());
            csv.SetCell(12, r.NumeroDocumento);
            csv.WriteRow();
        }
        // Closing inside the try means that a runtime_error raised at this last step also makes
        // the export return false.
        csv.Close();
    } catch (const std::runtime_error &) {
        return false;
    }
    return true;
}

} // namespace journal::partitario
