/*
 * Turns a list of computed ledger cards into one print job: constants for the layout, header
 * records in Testate and detail records in Righe. TipoReport drives the shape: 0 puts all cards
 * under a single header, 1 and 2 give each card its own, and 2 also drops the title, totals and
 * balance rows and puts those amounts on the card's last row. For each card the header is filled
 * first, because the rows copy the account description from it. The amounts come from the cards;
 * only their print form and the balance columns are worked out here, through shared helpers.
 */
#include "journal/partitario/TStampaPartitariMultipli.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "journal/partitario/TStampaPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"

#include <QApplication>

using platform::Importo;

namespace journal::partitario {

namespace {

// Field positions in the row table, counted from 1 in the order of the AggiungiCampo calls in
// PreparaStampa: cDare is 8 because Dare is the eighth field added. A field inserted or moved in
// one list must be moved in the other too, or values land in the wrong column.
enum Colonna {
    cTipoRiga = 1,
    cDataRegistrazione,
    cCodiceInternoReg,
    cNRegistrazione,
    cCausale,
    cDescrizioneSupplementare,
    cDescrizioneOperazione,
    cDare,
    cAvere,
    cControPartita,
    cNProtocollo,
    cDataDocumento,
    cNumeroDocumento,
    cConto,
    cDescrizioneConto,
    cTotaleDare,
    cTotaleAvere,
    cSaldoDare,
    cSaldoAvere,
    cEsponiTotali,
};

// Stored as plain numbers in the TipoRiga field, so renumbering changes the print data. A card
// with two movements yields 1, 2, 2, 3, 4, 5 in reports 0 and 1, but just 2, 2 in report 2.
enum TipoRiga { RigaTitolo = 1, RigaMovimento = 2, RigaTotali = 3, RigaSaldo = 4, RigaVuota = 5 };

// Day and month are zero-padded, so a date with a four-digit year takes exactly the 10 characters
// of the date fields. An invalid date gives an empty text.
QString dataTesto(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// Keeps the amount as an Importo inside the variant, with no conversion to floating point on the
// way.
QVariant importo(const Importo &v) { return QVariant::fromValue(v); }

} // namespace

TStampaPartitariMultipli::TStampaPartitariMultipli(ledger::TDataModuleQuadrel *dataModule)
    : journal::partitario::LavoroStampaCarte<ledger::TPartitari>(dataModule)
{
}

TStampaPartitariMultipli::~TStampaPartitariMultipli() = default;

// Fills a new job and returns it by reference, so the caller does not own it. The data module may
// be null in the lookups made here: descriptions and subject data then stay empty, and the header
// carries at most the account code.
stampa::TStQXVStampa2 &TStampaPartitariMultipli::PreparaStampa(const ledger::TPartitari &partitari)
{
    using namespace stampa;
    TStQXVStampa2 &job = NuovoJob(QStringLiteral("StPartitari.LST"), QStringLiteral("Stampa Partitari"));
    // Owned by this scope, so the notice is destroyed on return and also when a database error is
    // thrown. It stays null when MostraAvviso is off.
    std::unique_ptr<TComunicazioneForm> avviso;
    if (MostraAvviso)
        avviso = AvvisoPreparazione();

    // Constants.
    journal::partitario::CostantiIntestazione(m_dm, job);
    // Reports 0 and 1 both pass "1": to the layout they differ only in the headers they receive.
    job.Costanti.AggiungiStringa(QStringLiteral("TipoReport"), 1, TipoReport == 2 ? QStringLiteral("2") : QStringLiteral("1"));
    // The options count from 0 here and from 1 in the constants, so 0 is passed as "1". The
    // constant is one character long, which holds only as long as the result is a single digit.
    job.Costanti.AggiungiStringa(QStringLiteral("TipoNumero"), 1, QString::number(TipoNumero + 1));
    job.Costanti.AggiungiStringa(QStringLiteral("OpzioneTitolo"), 1, QString::number(OpzioneTitolo + 1));
    QString titolo;
    // The title names the first and last card in list order, so the range reads properly only if
    // the list is sorted by account. It stays empty for report 2 and for an empty list.
    if (TipoReport != 2 && !partitari.empty()) {
        auto conto = [this](const QString &codice) {
            // Works on a local copy, so the lookup cannot alter the code held in the card.
            QString c = codice, d;
            if (m_dm)
                m_dm->DecodificaConto(c, d);
            return c + QLatin1Char(' ') + d;
        };
        titolo = QStringLiteral("PARTITARI MULTIPLI: DAL ") + conto(partitari.front().Conto) + QStringLiteral(" AL ") +
                 conto(partitari.back().Conto);
    }
    job.Costanti.AggiungiStringa(QStringLiteral("Titolo"), 256, titolo.left(256));
    job.Costanti.AggiungiStringa(QStringLiteral("RiportaIntPrimoConto"), 1,
                                 RiportaIntPrimoConto ? QStringLiteral("1") : QStringLiteral("0"));

    // Tables.
    job.InizializzaStruttura();
    journal::partitario::DefinisciTestata(job.Testate, false);
    TStQXVTabella &r = job.Righe;
    r.AggiungiCampo(QStringLiteral("TipoRiga"), tipo::Intero, false, 0);
    r.AggiungiCampo(QStringLiteral("DataRegistrazione"), tipo::Stringa, false, 10);
    r.AggiungiCampo(QStringLiteral("CodiceInternoReg"), tipo::Intero, false, 0);
    r.AggiungiCampo(QStringLiteral("NRegistrazione"), tipo::Intero, false, 0);
    r.AggiungiCampo(QStringLiteral("Causale"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("DescrizioneSupplementare"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("DescrizioneOperazione"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("Dare"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("Avere"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("ControPartita"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("NProtocollo"), tipo::Intero, false, 0);
    r.AggiungiCampo(QStringLiteral("DataDocumento"), tipo::Stringa, false, 10);
    r.AggiungiCampo(QStringLiteral("NumeroDocumento"), tipo::Stringa, false, 20);
    r.AggiungiCampo(QStringLiteral("Conto"), tipo::Stringa, false, 11);
    r.AggiungiCampo(QStringLiteral("DescrizioneConto"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("TotaleDare"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("TotaleAvere"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("SaldoDare"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("SaldoAvere"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("EsponiTotali"), tipo::Intero, false, 0);

    std::unique_ptr<db::Query> anagrafica;
    // Prepared once and handed to CompilaTestata for each card, which saves parsing the statement
    // again per account.
    if (m_dm) {
        anagrafica = std::make_unique<db::Query>(m_dm->Archivio(), &m_dm->TransazionePrincipale(),
                                                 db::Sql::Composta(journal::partitario::AnagraficaSql()));
        anagrafica->prepare();
    }

    int totale = 0;
    for (const ledger::TPartitario &p : partitari)
        totale += int(p.Righe.size());
    int fatte = 0;
    // Called once per movement row. The notice is refreshed every 256 rows and at the last one:
    // with 1000 rows the first refresh shows 25. The product is computed in 64 bits because the
    // count times 100 could overflow an int. Pending events are processed here, so other handlers
    // may run in mid-loop and must not change the cards.
    auto progresso = [&] {
        ++fatte;
        if (avviso && (fatte % 256 == 0 || fatte == totale)) {
            avviso->SettaProgresso(totale > 0 ? int(qint64(fatte) * 100 / totale) : 100);
            QCoreApplication::processEvents();
        }
    };

    // The single header of report 0 is opened before the loop and stays open until the final Post.
    if (TipoReport == 0)
        job.Testate.Append();
    for (const ledger::TPartitario &p : partitari) {
        if (TipoReport != 0)
            job.Testate.Append();
        // The account's (and subject's) data for the card's heading.
        job.Testate.ImpostaValore(QStringLiteral("DescrizioneConto"), QVariant());
        // In report 0 the same header record serves each card in turn; without this reset, a card
        // whose description is not found would show the previous card's.
        if (anagrafica)
            journal::partitario::CompilaTestata(job.Testate, *anagrafica, p);
        else
            job.Testate.ImpostaValore(QStringLiteral("Conto"), p.Conto);
        // Must be read before the report 0 branch below clears the field; from here on the rows
        // carry the description.
        const QString descrizioneConto = job.Testate.Valore(QStringLiteral("DescrizioneConto")).toString();
        if (TipoReport != 2) {
            // Several cards share a header: only their rows tell them apart.
            for (const char *campo : {"TipoCliFor", "CodicePersona", "Pi", "PiEstera", "Cf", "RagSoc", "CodiceAgente",
                                      "DescrizioneAgente", "DescrizionePagamento", "Indirizzo", "Cap", "Citta",
                                      "Provincia", "Telefono"})
                job.Testate.ImpostaValore(QString::fromLatin1(campo), QVariant());
            // Report 1 keeps the account code and description, since its header belongs to one
            // card. In report 0 they would name just the last card processed.
            if (TipoReport == 0) {
                job.Testate.ImpostaValore(QStringLiteral("Conto"), QVariant());
                job.Testate.ImpostaValore(QStringLiteral("DescrizioneConto"), QVariant());
            }
        }
        // Leaves the row open for the caller to fill. EsponiTotali starts at 0, so only a row that
        // carries the totals of report 2 is marked 1.
        auto nuovaRiga = [&](int tipoRiga) {
            r.Append();
            r.ImpostaValore(cTipoRiga, tipoRiga);
            r.ImpostaValore(cConto, p.Conto);
            r.ImpostaValore(cDescrizioneConto, descrizioneConto);
            r.ImpostaValore(cEsponiTotali, 0);
        };
        if (TipoReport != 2) {
            nuovaRiga(RigaTitolo);
            r.Post();
        }
        for (const ledger::TPartitario_Riga &riga : p.Righe) {
            progresso();
            nuovaRiga(RigaMovimento);
            // An invalid date leaves the field unset instead of storing an empty text.
            if (riga.DataRegistrazione.isValid())
                r.ImpostaValore(cDataRegistrazione, dataTesto(riga.DataRegistrazione));
            r.ImpostaValore(cCodiceInternoReg, riga.CodiceInternoReg);
            r.ImpostaValore(cNRegistrazione, riga.NRegistrazione);
            r.ImpostaValore(cCausale, riga.Causale);
            r.ImpostaValore(cDescrizioneSupplementare, riga.DescrizioneSupplementare);
            r.ImpostaValore(cDare, importo(journal::partitario::ImportoStampa(riga.Dare)));
            r.ImpostaValore(cAvere, importo(journal::partitario::ImportoStampa(riga.Avere)));
            r.ImpostaValore(cControPartita, riga.ControPartita);
            r.ImpostaValore(cDescrizioneOperazione, riga.DescrizioneOperazione);
            r.ImpostaValore(cNProtocollo, riga.NProtocollo);
            if (riga.DataDocumento.isValid())
                r.ImpostaValore(cDataDocumento, dataTesto(riga.DataDocumento));
            r.ImpostaValore(cNumeroDocumento, riga.NumeroDocumento);
            r.Post();
        }
        Importo saldoDare, saldoAvere;
        // Works out the balance columns from the card's totals; OpzioneSaldi equal to 1 is passed
        // as a flag. The results are written as returned, while the totals go through
        // ImportoStampa first.
        journal::partitario::SaldoColonne(p.TotaleDare, p.TotaleAvere, OpzioneSaldi == 1, saldoDare, saldoAvere);
        if (TipoReport == 2) {
            // The totals ride on the card's own last row; a card without
            // rows gets an empty row of its own to carry them.
            if (p.Righe.empty())
                nuovaRiga(RigaVuota);
            else
                r.Edit();
            // Whichever row is open gets the totals. An edited movement keeps its type 2 and its
            // own Dare and Avere, which is why the totals have separate columns.
            r.ImpostaValore(cEsponiTotali, 1);
            r.ImpostaValore(cTotaleDare, importo(journal::partitario::ImportoStampa(p.TotaleDare)));
            r.ImpostaValore(cTotaleAvere, importo(journal::partitario::ImportoStampa(p.TotaleAvere)));
            r.ImpostaValore(cSaldoDare, importo(saldoDare));
            r.ImpostaValore(cSaldoAvere, importo(saldoAvere));
            r.Post();
        } else {
            // The three closing rows have one Post, after the last: the code relies on each Append
            // to store the row still open. The totals and the balance reuse the Dare and Avere
            // columns, told apart by TipoRiga.
            nuovaRiga(RigaTotali);
            r.ImpostaValore(cDare, importo(journal::partitario::ImportoStampa(p.TotaleDare)));
            r.ImpostaValore(cAvere, importo(journal::partitario::ImportoStampa(p.TotaleAvere)));
            nuovaRiga(RigaSaldo);
            r.ImpostaValore(cDare, importo(saldoDare));
            r.ImpostaValore(cAvere, importo(saldoAvere));
            nuovaRiga(RigaVuota);
            r.Post();
        }
        if (TipoReport != 0)
            job.Testate.Post();
    }
    // Closes the shared header of report 0; in the other reports each header was already posted at
    // the end of its card.
    job.Testate.Post();
    job.Righe.Post();
    return job;
}

} // namespace journal::partitario
