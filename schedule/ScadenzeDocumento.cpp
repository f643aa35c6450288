/*
 * Ties a journal entry to the instalments of its document. The entry is turned into a
 * TDocumentoScadenze, whose identifying columns are then used to find, describe, delete or move
 * the rows. Reads use a data module or a read scope of their own on the session's database, while
 * deletions and moves run in the caller's transaction and so are committed or undone with it. When
 * an entry changes, SeguiRegistrazione either lets its instalments follow the new document or
 * refuses the change by throwing.
 */
#include "schedule/ScadenzeDocumento.h"

#include "framework/session/TTabXForm.h"
#include "journal/Regole.h"
#include "platform/db/ReadScope.h"
#include "ledger/NumeroDocumento.h"
#include "ledger/RegolePeriodo.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/TScritturaScadenze.h"
#include "schedule/VisteScadenze.h"
#include "schedule/TDataModuleScadPagF.h"

#include <limits>

namespace schedule {

namespace {

// Narrows a 64-bit code to the 32-bit field. Zero, negative or too large values give 0, which
// InfoScadenzeDocumento takes as no payment terms: 3000000000 becomes 0 instead of wrapping to
// some other code.
int32_t codiceIntero(qint64 v)
{
    return v > 0 && v <= std::numeric_limits<int32_t>::max() ? int32_t(v) : 0;
}

} // namespace

TDocumentoScadenze DocumentoScadenze(bool fornitore, const QDate &dataDocumento, const QString &numeroDocumento,
                                     const QString &lineaDocumento, const QString &soggetto, qint64 pagamento,
                                     const QString &tipoDoc)
{
    // Totals and bank data stay at their defaults here; RichiestaScadenze adds the totals
    // afterwards.
    TDocumentoScadenze d;
    d.Tipo = fornitore ? ScadenzeFornitori : ScadenzeClienti;
    d.DataDocumento = dataDocumento;
    d.NumeroDocumento = numeroDocumento;
    d.LineaDocumento = lineaDocumento;
    d.CodicePersona = soggetto;
    d.CodicePagamento = codiceIntero(pagamento);
    // "NC" gives kind 1, any other text gives 0, and so does an empty text. The two flags below
    // tell the last two cases apart: with an empty text the kind is unknown and rows of either
    // kind belong to the document.
    d.TipoDoc = tipoDoc == QLatin1String("NC") ? 1 : 0;
    d.SceltaTipoDoc = !tipoDoc.isEmpty();
    d.PerTipoDoc = d.SceltaTipoDoc;
    return d;
}

TDocumentoScadenze RichiestaScadenze(const journal::VoceGiornale &voce, const QString &codiciIvaReverse)
{
    // What the store writes: the document number with its apostrophes as
    // stored, the subject in the column of the page's kind, the payment
    // terms as a number, the rows as one list.
    const ledger::TRegistrazione r = journal::RegistrazioneDaScrivere(voce);
    const ledger::TPNota &p = r.PNota;
    // Only the value 1 means a supplier; any other falls to the customer side. The choice decides
    // the table, the code column and how the document kind is worked out.
    const bool fornitore = voce.causaleAgganciata.Soggetto == 1;
    TDocumentoScadenze d = DocumentoScadenze(fornitore, p.DataDocumento, p.NDocumento.trimmed(),
                                             p.LineaDocumento.trimmed(),
                                             (fornitore ? p.CodiceFornitore : p.CodiceCliente).trimmed(), p.Pagamento,
                                             journal::TipoDocumentoScadenze(fornitore, r.Movimenti));
    journal::TotaliScadenze(voce.importo.OZero(), voce.imponibile.OZero(), r.Movimenti, codiciIvaReverse,
                            d.TotaleDocumento, d.TotaleImposta);
    return d;
}

bool ScadenzePresenti(TTabXForm *sessione, const TDocumentoScadenze &d)
{
    TDataModuleScadPagF dm(nullptr, sessione);
    ArrayOfScadenze scadenze;
    // -1 stands for a kind that is not known, so that it does not narrow the rows to invoices, as
    // the default TipoDoc of 0 would.
    dm.CaricaScadDocumento(d.Tipo, d.DataDocumento, d.NumeroDocumento, d.LineaDocumento, d.CodicePersona, scadenze,
                           d.PerTipoDoc ? d.TipoDoc : -1);
    return !scadenze.empty();
}

std::vector<journal::RataCalcolata> CalcolaRate(TTabXForm *sessione, qint64 pagamento, const QDate &dataDocumento,
                                                const platform::Importo &totale, const platform::Importo &imposta)
{
    // The instalments are computed into a list in memory and only number, date and amount are
    // handed back; nothing is stored here.
    TDataModuleScadPagF dm(nullptr, sessione);
    ArrayOfScadenze scadenze;
    dm.CalcolaScadenzeLight(codiceIntero(pagamento), scadenze, dataDocumento, totale, imposta);
    std::vector<journal::RataCalcolata> rate;
    for (const TScadenza &s : scadenze)
        rate.push_back({s.NumeroRata, s.DataScadenza, s.Importo});
    return rate;
}

bool InfoScadenzeDocumento(TTabXForm *sessione, const TDocumentoScadenze &d, bool genera, TDocumentoScadenze &info)
{
    // The caller should pass a fresh `info`: it is filled field by field without being cleared,
    // and some fields are set only on a condition. With `genera` the terms must decode and have at
    // least one instalment, otherwise the answer is false and `info` is left untouched.
    TDataModuleScadPagF dm(nullptr, sessione);
    TPagamento pagamento;
    const int32_t codicePagamento = d.CodicePagamento;
    const bool decodificato = codicePagamento != 0 && dm.DecodificaPagamento(codicePagamento, pagamento);
    if (genera && (!decodificato || pagamento.NumeroRate <= 0))
        return false;
    const bool fornitore = d.Tipo == ScadenzeFornitori;
    info.Tipo = d.Tipo;
    info.DataDocumento = d.DataDocumento;
    info.NumeroDocumento = d.NumeroDocumento;
    info.LineaDocumento = d.LineaDocumento;
    info.IDDocumento = 0;
    info.TipoDoc = d.TipoDoc;
    info.SceltaTipoDoc = d.SceltaTipoDoc;
    info.PerTipoDoc = d.PerTipoDoc;
    info.CodicePersona = d.CodicePersona;
    info.CodicePagamento = codicePagamento;
    info.CodiceTipoPagamento = decodificato ? pagamento.TipoPagamento : 0;
    // The subject's bank; the account number only when the terms ask for one.
    auto banca = [&](const auto &s) {
        // A generic lambda, because TCliente and TFornitore have these fields under the same names
        // but no common base.
        info.CodiceBanca = s.CodiceBanca;
        info.DescrizioneBanca = s.DescrizioneBanca;
        info.ABI = s.CodiceBancaABI;
        info.CAB = s.CodiceSportelloCAB;
        if (decodificato && pagamento.RichiedeNContoCorrente)
            info.NContoCorrente = s.NContoCorrente;
        info.CodiceNsBanca = s.NsBanca;
    };
    // A subject that is not found leaves the bank fields as they came in, and the result is still
    // true.
    if (fornitore) {
        TFornitore f;
        if (dm.DecodificaFornitore(d.CodicePersona, f))
            banca(f);
    } else {
        TCliente c;
        if (dm.DecodificaCliente(d.CodicePersona, c))
            banca(c);
    }
    info.TotaleImposta = d.TotaleImposta;
    info.TotaleDocumento = d.TotaleDocumento;
    return true;
}

namespace {

// Only the subject's own instalments go with its entry, and only its kind's
// when known.
TDocumentoScadenze documentoDellaRegistrazione(const TDocumentoScadenze &d)
{
    // Built anew from the identifying columns alone: terms, totals and bank data stay at their
    // defaults, so a caller that needs them must put them back, as SeguiRegistrazione does for a
    // new party.
    TDocumentoScadenze documento;
    documento.Tipo = d.Tipo;
    documento.DataDocumento = d.DataDocumento;
    documento.NumeroDocumento = d.NumeroDocumento;
    documento.LineaDocumento = d.LineaDocumento;
    documento.CodicePersona = d.CodicePersona;
    documento.TipoDoc = d.TipoDoc;
    documento.PerTipoDoc = d.PerTipoDoc;
    return documento;
}

} // namespace

QStringList ScadenzeCheVannoConDocumento(TTabXForm *sessione, const TDocumentoScadenze &d)
{
    // Kept as a named local so that its transaction lasts until the list has been read.
    db::ReadScope lettura(sessione->IBDatabase1);
    return TScritturaScadenze(sessione->IBDatabase1, lettura.transaction())
        .ScadenzeNonAvviate(documentoDellaRegistrazione(d));
}

QStringList EliminaScadenzeDocumento(TTabXForm *sessione, db::Transaction *tr, const TDocumentoScadenze &d)
{
    const TDocumentoScadenze documento = documentoDellaRegistrazione(d);
    db::Database &archivio = sessione->IBDatabase1;
    // Without a transaction nothing is deleted: the caller only gets the list of instalments
    // already under way, and can ask before it starts the real deletion.
    if (!tr) {
        db::ReadScope lettura(archivio);
        return TScritturaScadenze(archivio, lettura.transaction()).ScadenzeAvviate(documento);
    }
    try {
        return TScritturaScadenze(archivio, *tr).EliminaDocumento(documento);
    } catch (const db::Error &e) {
        // Only a lock conflict is reworded for the user; other database errors pass on unchanged.
        if (!e.isLockConflict())
            throw;
        throw db::Error(QStringLiteral("le scadenze del documento sono in uso o sono state cambiate da un altro "
                                       "utente: nulla è stato eliminato"));
    }
}

namespace {

bool stessoDocumento(const TDocumentoScadenze &a, const TDocumentoScadenze &b)
{
    // Numbers are compared through ledger::NumeroDocumento rather than as raw text. The kind
    // separates two documents only when both know it: a credit note matches the same references
    // with an unknown kind, but not those of an invoice.
    return a.Tipo == b.Tipo && a.DataDocumento == b.DataDocumento &&
           ledger::NumeroDocumento(a.NumeroDocumento) == ledger::NumeroDocumento(b.NumeroDocumento) &&
           a.LineaDocumento == b.LineaDocumento && a.CodicePersona == b.CodicePersona &&
           (!a.PerTipoDoc || !b.PerTipoDoc || a.TipoDoc == b.TipoDoc);
}

} // namespace

void SeguiRegistrazione(TTabXForm *sessione, db::Transaction &tr, const TDocumentoScadenze &prima,
                        const std::optional<TDocumentoScadenze> &dopo)
{
    // Terms and totals are not part of the comparison, so changing only those leaves the stored
    // instalments as they are.
    if (dopo && stessoDocumento(prima, *dopo))
        return;
    db::Database &archivio = sessione->IBDatabase1;
    const TDocumentoScadenze da = documentoDellaRegistrazione(prima);
    try {
        TScritturaScadenze scrittura(archivio, tr);
        // A document without stored instalments has nothing to move, and the entry may change
        // freely.
        if (scrittura.Memorizzate(da).empty())
            return;
        // The rows cannot follow when there is no document any more, when it passes between the
        // customer and supplier tables, or when it has no party. The message lists the instalments
        // under way first, then the others.
        if (!dopo || dopo->Tipo != da.Tipo || dopo->CodicePersona.trimmed().isEmpty()) {
            QStringList rate = scrittura.ScadenzeAvviate(da);
            rate << scrittura.ScadenzeNonAvviate(da);
            throw ledger::ErroreRegola(
                QStringLiteral("Attenzione: la registrazione non è stata memorizzata: con le modifiche non sarebbe più "
                               "il documento delle sue scadenze nello scadenzario:\r\r") +
                rate.join(QLatin1Char('\r')) +
                QStringLiteral("\r\rMantenere il soggetto, il registro IVA e i riferimenti del documento, oppure "
                               "eliminare prima le scadenze (\"Scadenze\", \"Azzera tutto\")."));
        }
        TDocumentoScadenze a = documentoDellaRegistrazione(*dopo);
        // Only a change of party brings new payer data. If just the number goes from 123 to 124,
        // the bank fields of `a` stay empty and `pagatore` is false, which tells SpostaDocumento
        // that the payer is the same.
        const bool pagatore = a.CodicePersona != da.CodicePersona;
        if (pagatore) {
            // The payer's data as the instalments editor stores them for the
            // new party: its bank, the account when the terms ask for one,
            // CIN, IBAN and the alternative payer.
            TDocumentoScadenze info;
            TDocumentoScadenze richiesta = a;
            // documentoDellaRegistrazione dropped the terms; they are needed again because they
            // decide whether the account number is wanted.
            richiesta.CodicePagamento = dopo->CodicePagamento;
            // The result can be ignored: with `genera` false the function does not return false,
            // even when the terms cannot be decoded.
            InfoScadenzeDocumento(sessione, richiesta, false, info);
            a.CodiceBanca = info.CodiceBanca;
            a.DescrizioneBanca = info.DescrizioneBanca;
            a.ABI = info.ABI;
            a.CAB = info.CAB;
            a.NContoCorrente = info.NContoCorrente;
            // Our bank the new party's bills are presented to, as the
            // instalments editor gives it: the old party's would put them in
            // that bank's file.
            a.CodiceNsBanca = info.CodiceNsBanca;
            ModoScadenze modo;
            modo.tipo = a.Tipo == ScadenzeFornitori ? 1 : 0;
            // The alternative payer is asked for only on the customer side, and only when the
            // setting is "1".
            const bool alternativo =
                a.Tipo == ScadenzeClienti &&
                sessione->ValoreTabX(QStringLiteral("AbilitaCodPersAlternativo"), false).trimmed() == QLatin1String("1");
            // When the party is not found, CIN, IBAN and alternative payer stay empty in `a`, so
            // nothing of the old party is carried over in them.
            if (const auto soggetto = VisteScadenze(archivio, modo).Soggetto(a.CodicePersona, alternativo)) {
                a.CIN = soggetto->cin;
                a.CodiceIBAN = soggetto->iban;
                a.CodicePersonaAlternativo = soggetto->alternativo;
            }
        }
        // A list that is not empty names the instalments that hold the move back. The throw then
        // refuses the whole change, and the caller must not commit the transaction.
        const QStringList fermi = scrittura.SpostaDocumento(da, a, pagatore);
        if (!fermi.isEmpty())
            throw ledger::ErroreRegola(
                QStringLiteral("Attenzione: la registrazione non è stata memorizzata: le scadenze del documento non "
                               "possono seguire il nuovo soggetto o i nuovi riferimenti del documento:\r\r") +
                fermi.join(QLatin1Char('\r')) +
                QStringLiteral("\r\rMantenere il soggetto e i riferimenti del documento, oppure sistemare prima le "
                               "scadenze nello scadenzario."));
    } catch (const ledger::ErroreRegola &) {
        // Caught ahead of db::Error so that the refusals thrown above keep their own text.
        throw;
    } catch (const db::Error &e) {
        if (!e.isLockConflict())
            throw;
        throw db::Error(QStringLiteral("Attenzione: le scadenze del documento sono in uso da parte di un altro utente "
                                       "(sessione di editazione scadenze aperta) o sono state cambiate: la "
                                       "registrazione non è stata memorizzata. Riprovare quando l'altro utente ha "
                                       "finito."));
    }
}

bool IncassoConScadenzeContabilizzate(db::Database &archivio, db::Transaction &tr, qint64 registrazione)
{
    // Looks through the live tables of both sides for an instalment that one of the writer's marks
    // ties to this entry, and stops at the first one found. Each mark has its own reference column
    // and its own condition for being set, hence one query per table and mark.
    for (const LatoScadenze lato : {LatoScadenze::Clienti, LatoScadenze::Fornitori}) {
        const QString t = TScritturaScadenze::TabellaViva(lato);
        for (const TScritturaScadenze::MarcaRegistrazione &m : TScritturaScadenze::MarcheRegistrazione()) {
            if (m.soloClienti && lato != LatoScadenze::Clienti)
                continue;
            // Table, column and condition come from the writer's definitions and are composed into
            // the text, since SQL parameters cannot stand for names; the entry's code is a value
            // and is bound.
            db::Query q(archivio, &tr,
                        db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  %1\nWHERE\n  %2=:CODICE\n  AND\n  %3")
                            .arg(t, m.riferimento, m.fattaIn(lato))));
            q.bind("CODICE", registrazione);
            if (q.scalar().toLongLong() > 0)
                return true;
        }
    }
    return false;
}

} // namespace schedule
