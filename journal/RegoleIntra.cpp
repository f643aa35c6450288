/*
 * Turns one typed purchase, whose VAT is posted on both a supplier's and a customer's side, into
 * the journal entries that record it: an invoice registration for a side, and a transfer that
 * reverses the customer's one and takes the VAT off the supplier. VerificaOk reads the typed text
 * into a Documento and two Lato values, asks the archive what exists and stops at the first
 * refusal. ComponiRegistrazione builds a side's entry from those values without checking them
 * again. ComponiGiro must come after the customer's registration, because it reads its rows.
 * Nothing here stores an entry or keeps state between calls.
 */
#include "journal/RegoleIntra.h"

#include "framework/util/Utils.h"
#include "journal/Regole.h"
#include "ledger/SegniCausale.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"

#include <tuple>

namespace journal::intra {

QString CodiceRiempito(const QString &codice, int larghezza)
{
    QString s = AllineaDestra(codice, larghezza);
    // Blanks inside the code are filled as well as those in front: "  12" becomes "0012", but "1
    // 2" would become "102".
    s.replace(QLatin1Char(' '), QLatin1Char('0'));
    return s;
}

// Reads the fill width from the text of a setting. Blank, non-numeric, zero and negative texts
// fall back to 4: "6" gives 6, "abc" and "-1" give 4. No upper limit is applied.
int LarghezzaRiempimento(const QString &impostazione)
{
    bool ok = false;
    const int n = impostazione.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 4;
}

// Swaps the two ledger sides, ignoring case and surrounding blanks: " d " gives "A". Other texts,
// an empty one too, give an empty side, and a row built from it would stand on neither; VerificaOk
// therefore checks the signs of a reason before its rows are built.
QString SegnoOpposto(const QString &segno)
{
    const QString s = segno.trimmed().toUpper();
    if (s == QLatin1String("A"))
        return QStringLiteral("D");
    if (s == QLatin1String("D"))
        return QStringLiteral("A");
    return {};
}

namespace {

// A plain row: the VAT code keeps its initial value, and that is how ComponiGiro later tells such
// a row from a VAT row.
ledger::TPNotaMov riga(const QString &conto, const QString &segno, const platform::Importo &importo)
{
    ledger::TPNotaMov m;
    m.Conto = conto;
    m.DareAvere = segno;
    m.ImportoTotale = importo;
    return m;
}

} // namespace

// The rows have a fixed order: the subject first, then the counterpart or the template rows of the
// reason, the VAT row last. ComponiGiro relies on the first place. With a total of 122.00 and a
// taxable amount of 100.00, a reason with DaCliFor "A" that moves the counterpart gives the
// subject "A" 122.00, the counterpart "D" 100.00 and a VAT row of 22.00, which balances when the
// reason puts the VAT on "D".
void ComponiRegistrazione(const ledger::TDataModuleQuadrel &dm, const Documento &doc, const Lato &lato, bool cliente,
                          ledger::TRegistrazione &r)
{
    // The output is cleared before ResetPNota sets the starting values of the header, so nothing
    // of an entry built earlier in the same object survives. The assignments below must stay after
    // both steps, or they would be undone.
    r = ledger::TRegistrazione();
    dm.ResetPNota(r.PNota);
    ledger::TPNota &p = r.PNota;
    const ledger::TCausale &c = lato.causale;
    p.DataRegistrazione = doc.dataRegistrazione;
    p.Esercizio = QStringLiteral("C");
    p.Causale = c.Codice;
    p.NDocumento = doc.numeroDocumento;
    p.DataDocumento = doc.dataDocumento;
    p.TipoRegistroIva = c.TipoRegistroIva;
    p.NRegistroIva = c.NRegistroIva;
    // One of the two subject codes is filled, according to the side; the other keeps its reset
    // value.
    if (cliente)
        p.CodiceCliente = lato.soggetto;
    else
        p.CodiceFornitore = lato.soggetto;
    p.Importo = doc.importo;
    p.Imponibile = doc.imponibile;
    p.FlagCliFor = c.Soggetto;
    p.Cambio = doc.cambio;
    p.Pagamento = lato.pagamento;
    if (doc.divisaScelta)
        p.Divisa = doc.divisa;
    // Settled in the month it is registered in: the output VAT of the
    // customer side offsets the input VAT of the purchase in one settlement,
    // and both say so, as every other entry on a VAT register does.
    p.AnnoCompLiqIva = doc.dataRegistrazione.year();
    p.MeseCompLiqIva = doc.dataRegistrazione.month();

    r.Movimenti.push_back(riga(lato.conto, c.DaCliFor, doc.importo));
    // The two branches exclude each other, otherwise the taxable amount would be posted twice. The
    // counterpart is an account of the subject, on the side opposite to its own row; the template
    // accounts belong to the reason.
    if (c.MovimentaCPartita != 0)
        r.Movimenti.push_back(riga(lato.contropartita, SegnoOpposto(c.DaCliFor), doc.imponibile));
    else
        dm.AggiungiMovimentiCausale(r.Movimenti, c, doc.importo, doc.imponibile, doc.imponibile);

    QString segnoIva, contoIva;
    dm.OttieniSegnoContoCParCausale(c, segnoIva, contoIva);
    ledger::TPNotaMov iva;
    iva.CodiceIva = lato.codiceIva;
    iva.Imponibile = doc.imponibile;
    iva.Imposta = doc.Imposta();
    iva.DareAvere = segnoIva;
    // fromScaled counts ten-thousandths, so 90 is 0.009 and a tax of one cent is the smallest that
    // gets an account. At zero the row still carries its code and taxable amount. contiCausale in
    // VerificaOk uses the same threshold: change both together, or an account could be written
    // that was not looked up.
    if (doc.Imposta() > platform::Importo::fromScaled(90)) // above 0.009
        iva.Conto = contoIva;
    r.Movimenti.push_back(iva);
}

// Suppose the customer was registered "D" 122.00 against revenue "A" 100.00 and VAT "A" 22.00. The
// transfer then has the supplier "D" 22.00, revenue "D" 100.00 and the customer "A" 122.00, which
// is 122.00 on both sides. The customer's account closes, and a supplier registered on "A" for
// 122.00 is left with 100.00 to be paid.
void ComponiGiro(const Documento &doc, const QString &causaleGiro, const QString &contoFornitore,
                 const ledger::TRegistrazione &registrazioneCliente, const QString &conto1CausaleCliente,
                 const QString &contoCliente, ledger::TRegistrazione &r)
{
    r = ledger::TRegistrazione();
    ledger::TPNota &p = r.PNota;
    p.DataRegistrazione = doc.dataRegistrazione;
    p.Esercizio = QStringLiteral("C");
    p.Causale = causaleGiro;
    p.Importo = doc.importo;
    p.Cambio = doc.cambio;
    p.DescrizioneSupplementare = QStringLiteral("GIRO CONTO");
    if (doc.divisaScelta)
        p.Divisa = doc.divisa;
    // For a credit note the two variables hold the swapped letters, so the rows below are written
    // once for both cases: `dare` is then "A" and `avere` is "D".
    const QString dare = doc.notaCredito ? QStringLiteral("A") : QStringLiteral("D");
    const QString avere = doc.notaCredito ? QStringLiteral("D") : QStringLiteral("A");
    r.Movimenti.push_back(riga(contoFornitore, dare, doc.Imposta()));
    // The sale never happened: the taxable amount leaves the very accounts
    // the customer registration put it on, which are the customer's
    // counterpart when its reason moves it, not the reason's first account.
    const ledger::TMovimenti &cliente = registrazioneCliente.Movimenti;
    // The side on which the customer was registered, taken from row 0. When there are no rows it
    // stays empty, the loop does not run and the fallback below supplies the account.
    const QString latoCliente = cliente.empty() ? QString() : cliente.front().DareAvere.trimmed().toUpper();
    bool ripresa = false;
    // Starts at 1 because row 0 is the customer's own, which the last row of the transfer closes.
    for (size_t i = 1; i < cliente.size(); ++i) {
        const ledger::TPNotaMov &m = cliente[i];
        const QString iva = m.CodiceIva.trimmed();
        // VAT rows are left standing, a code of "0" counting as none. Reversing them too would
        // cancel the output VAT that has to offset the purchase's.
        if (!iva.isEmpty() && iva != QLatin1String("0"))
            continue;
        // A row on the customer's own side is undone on `avere`, the others on `dare`. The amount
        // is the one registered, so a taxable amount split over two accounts, say 60.00 and 40.00,
        // is taken back account by account.
        r.Movimenti.push_back(
            riga(m.Conto, m.DareAvere.trimmed().toUpper() == latoCliente ? avere : dare, m.ImportoTotale));
        ripresa = true;
    }
    // With no plain row after the customer's, the whole taxable amount goes on the first account
    // of the customer's reason, and the transfer still balances.
    if (!ripresa)
        r.Movimenti.push_back(riga(conto1CausaleCliente, dare, doc.imponibile));
    r.Movimenti.push_back(riga(contoCliente, avere, doc.importo));
}

// A reason with a VAT register number passes without a look at its side and account. Otherwise the
// side is required whatever the tax, the account only when there is some: with a tax of 0.00 a
// blank account is accepted.
bool SezioneIvaIncompleta(const ledger::TDataModuleQuadrel &dm, const ledger::TCausale &causale, const platform::Importo &imposta)
{
    if (causale.NRegistroIva != 0)
        return false;
    QString segno, conto;
    dm.OttieniSegnoContoCParCausale(causale, segno, conto);
    return segno.trimmed().isEmpty() || (imposta > platform::Importo() && conto.trimmed().isEmpty());
}

} // namespace journal::intra

// --- the checks of OK ---------------------------------------------------------------

namespace journal::intra {

namespace {
// Gives nothing for an empty text, a decimal such as "12,5" or a number beyond 64 bits. A minus
// sign is accepted, so a caller that needs a range must test it.
std::optional<qint64> intero(const QString &testo)
{
    bool ok = false;
    const qint64 v = testo.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}
QString q(const QString &c) { return QLatin1Char('"') + c + QLatin1Char('"'); }
} // namespace

// One refusal is reported, the first found, so the order of the checks decides what the user is
// told. Later checks also read what earlier ones filled: the tax needs both amounts, the account
// checks need the decoded reasons and the subjects' records. A refused result still holds the
// values read so far, so a caller must look at `rifiuto` before using the rest.
VerificaIntra VerificaOk(const Digitato &d, ArchivioIntra &archivio)
{
    using platform::Importo;
    VerificaIntra v;
    // Hands `v` back by reference, so `return rifiuta(...)` copies the result as filled up to that
    // point. causaleLato cannot return it, so it calls this for its effect and answers false.
    const auto rifiuta = [&v](const QString &messaggio, Campo campo = Campo::Nessuno) -> VerificaIntra & {
        v.rifiuto = messaggio;
        v.campo = campo;
        return v;
    };
    Documento &doc = v.doc;

    // What the window holds.
    if (!d.tipoFattura)
        return rifiuta(QStringLiteral("Attenzione: impostare il tipo fattura"), Campo::TipoFattura);
    const QString dataDoc = d.dataDocumento.trimmed();
    if (dataDoc.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: è necessario impostare la data documento"), Campo::DataDocumento);
    doc.dataDocumento = fmt::strToDate(dataDoc);
    if (!doc.dataDocumento.isValid())
        return rifiuta(QStringLiteral("Attenzione: è necessario impostare una data documento valida"),
                       Campo::DataDocumento);
    const QString dataReg = d.dataRegistrazione.trimmed();
    if (dataReg.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: è necessario impostare la data registrazione"),
                       Campo::DataRegistrazione);
    doc.dataRegistrazione = fmt::strToDate(dataReg);
    if (!doc.dataRegistrazione.isValid())
        return rifiuta(QStringLiteral("Attenzione: è necessario impostare una data registrazione valida"),
                       Campo::DataRegistrazione);
    // Both dates are valid by now. The same day passes: a document of 15 March is refused with a
    // registration of 14 March, not with one of 15 March.
    if (doc.dataRegistrazione < doc.dataDocumento)
        return rifiuta(QStringLiteral("Attenzione: la data registrazione non può essere antecedente alla data documento"),
                       Campo::DataDocumento);
    if (d.importo.trimmed().isEmpty())
        return rifiuta(QStringLiteral("Attenzione: è necessario impostare un importo"), Campo::Importo);
    // A blank text has been turned away above with its own message, so an empty result here means
    // a text that is not an amount.
    const auto importo = Importo::parseTyped(d.importo);
    if (!importo)
        return rifiuta(QStringLiteral("Attenzione: impostare un importo valido"), Campo::Importo);
    // Every row is built from these: a fraction of a cent would be kept by
    // some rows and lost by the account totals.
    if (OltreIlCentesimo(*importo))
        return rifiuta(MsgPiuDiDueDecimali(QStringLiteral("l'importo")), Campo::Importo);
    doc.importo = *importo;
    if (d.imponibile.trimmed().isEmpty())
        return rifiuta(QStringLiteral("Attenzione: è necessario impostare un imponibile"), Campo::Imponibile);
    const auto imponibile = Importo::parseTyped(d.imponibile);
    if (!imponibile)
        return rifiuta(QStringLiteral("Attenzione: è impostare un imponibile valido"), Campo::Imponibile);
    if (OltreIlCentesimo(*imponibile))
        return rifiuta(MsgPiuDiDueDecimali(QStringLiteral("l'imponibile")), Campo::Imponibile);
    doc.imponibile = *imponibile;
    // The VAT is the total less the taxable amount: a taxable amount above
    // the total leaves the entries unbalanced by the difference.
    if (doc.imponibile.abs() > doc.importo.abs())
        return rifiuta(QStringLiteral("Attenzione: l'imponibile (%1) supera l'importo totale del documento (%2): "
                                      "correggere l'imponibile o l'importo")
                           .arg(doc.imponibile.format(QStringLiteral("###,###,##0.00")),
                                doc.importo.format(QStringLiteral("###,###,##0.00"))),
                       Campo::Imponibile);
    // The rate is optional: a blank field leaves `doc.cambio` at its initial value.
    if (!d.cambio.trimmed().isEmpty()) {
        if (!CambioValido(d.cambio))
            return rifiuta(QStringLiteral("Attenzione: impostare un cambio valido"), Campo::Cambio);
        doc.cambio = LeggiCambio(d.cambio); // a rate, with all its decimals
    }
    doc.numeroDocumento = d.numeroDocumento;
    // Taken once both amounts have passed, 122.00 less 100.00 giving 22.00. The lambdas below
    // capture it, so it has to be set before them.
    const Importo imposta = doc.Imposta();

    // The reasons: each side's invoice reason typed, coded, its VAT section
    // whole; the customer's first account; the transfer reason.
    Lato &forn = v.fornitore, &cli = v.cliente;
    // Serves both sides and tells them apart by the address of `l`, so it must be given `forn` or
    // `cli` themselves and not a copy. The code goes out through `codice`, which later messages
    // quote. Decoding comes before the other checks because they read `l.causale`.
    auto causaleLato = [&](const QString &digitata, const QString &lato, Lato &l, QString &codice) {
        codice = digitata.trimmed();
        if (codice.isEmpty()) {
            rifiuta(QStringLiteral("Attenzione: manca la causale ") + lato);
            return false;
        }
        if (!archivio.DecodificaCausale(codice, l.causale)) {
            rifiuta(QStringLiteral("Attenzione: la causale ") + lato + QLatin1Char(' ') + q(codice) +
                    QStringLiteral(" non è codificata"));
            return false;
        }
        if (archivio.SezioneIvaIncompleta(l.causale, imposta)) {
            rifiuta(QStringLiteral("Attenzione: la causale ") + lato + QLatin1Char(' ') + q(codice) +
                    QStringLiteral(" ha la sezione IVA incompleta"));
            return false;
        }
        // Each row the reason gives stands on a side.
        if (const QString segno = ledger::SegnoMancanteCausale(l.causale, true); !segno.isEmpty()) {
            rifiuta(QStringLiteral("Attenzione: la causale ") + lato + QLatin1Char(' ') + q(codice) + QLatin1Char(' ') +
                    segno);
            return false;
        }
        // The purchase goes on a register of input VAT, its integration on
        // one of output VAT: the other way round the VAT would be posted
        // twice on the one and never on the other.
        const bool fornitore = &l == &forn;
        // What is refused is the opposite kind of register, "D" for the supplier and "C" for the
        // customer. An answer other than that letter passes.
        if (archivio.TipoIvaRegistro(l.causale.TipoRegistroIva) ==
            (fornitore ? QLatin1String("D") : QLatin1String("C"))) {
            rifiuta(QStringLiteral("Attenzione: la causale ") + lato + QLatin1Char(' ') + q(codice) +
                    (fornitore ? QStringLiteral(" non registra sul registro IVA acquisti")
                               : QStringLiteral(" non registra sul registro IVA vendite")));
            return false;
        }
        return true;
    };
    QString cForn, cCli;
    // A refusal of the supplier's reason keeps the customer's from being checked, which could
    // overwrite the message.
    if (!causaleLato(d.causaleFornitore, QStringLiteral("fornitore"), forn, cForn) ||
        !causaleLato(d.causaleCliente, QStringLiteral("cliente"), cli, cCli))
        return v;
    // Required even when the reason moves the counterpart, because ComponiGiro needs a first
    // account to fall back on.
    const QString conto1Cli = cli.causale.Conto[0].trimmed();
    if (conto1Cli.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: la causale cliente ") + q(cCli) +
                       QStringLiteral(" non ha il conto 1 (contro partite) configurato"));
    const QString cGiro = d.causaleGiro.trimmed();
    if (cGiro.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: manca la causale giro per la registrazione di giro conto"));
    // The transfer reason only has to exist. The VAT checks made on the invoice reasons do not
    // apply, since ComponiGiro adds no VAT row.
    if (!archivio.DecodificaCausale(cGiro, v.giro))
        return rifiuta(QStringLiteral("Attenzione: la causale giro ") + q(cGiro) +
                       QStringLiteral(" per la registrazione di giro conto non è codificata"));

    // The subjects and the VAT codes typed.
    forn.soggetto = d.fornitore.trimmed();
    cli.soggetto = d.cliente.trimmed();
    forn.codiceIva = d.ivaFornitore.trimmed();
    cli.codiceIva = d.ivaCliente.trimmed();
    if (forn.soggetto.isEmpty())
        return rifiuta(QStringLiteral("E' necessario impostare il fornitore"), Campo::Fornitore);
    if (cli.soggetto.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: è necessario impostare il codice cliente"), Campo::Cliente);
    if (forn.codiceIva.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: è necessario impostare il codice IVA (fornitore)"),
                       Campo::IvaFornitore);
    if (cli.codiceIva.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: è necessario impostare il codice IVA cliente"), Campo::IvaCliente);

    // What the archive must hold.
    const auto f = archivio.Fornitore(forn.soggetto);
    if (!f)
        return rifiuta(QStringLiteral("Attenzione: il fornitore ") + q(forn.soggetto) +
                       QStringLiteral(" non è codificato"));
    forn.conto = f->conto;
    forn.contropartita = f->contropartita;
    // The bank is kept for the supplier alone; the customer's record gives just its account and
    // counterpart.
    v.banca = f->banca;
    const auto c = archivio.Cliente(cli.soggetto);
    if (!c)
        return rifiuta(QStringLiteral("Attenzione: il cliente ") + q(cli.soggetto) + QStringLiteral(" non è codificato"));
    cli.conto = c->conto;
    cli.contropartita = c->contropartita;
    // A reason that moves the counterpart (with the taxable amount or with
    // the total) posts on the subject's: without one the row has no account.
    if (forn.causale.MovimentaCPartita != 0 && forn.contropartita.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: la causale fornitore ") + q(cForn) +
                       QStringLiteral(" prevede la movimentazione della contropartita ma il fornitore ") +
                       q(forn.soggetto) + QStringLiteral(" non ce l'ha"));
    if (cli.causale.MovimentaCPartita != 0 && cli.contropartita.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: la causale cliente ") + q(cCli) +
                       QStringLiteral(" prevede la movimentazione della contropartita ma il cliente ") +
                       q(cli.soggetto) + QStringLiteral(" non ce l'ha"));
    if (!archivio.EsisteConto(forn.conto))
        return rifiuta(QStringLiteral("Attenzione: il conto ") + q(forn.conto) +
                       QStringLiteral(" del fornitore non è codificato nel piano dei conti"));
    // A blank counterpart gets this far only when the reason does not move it, so no row will use
    // it. A filled one must be in the chart even then.
    if (!forn.contropartita.isEmpty() && !archivio.EsisteConto(forn.contropartita))
        return rifiuta(QStringLiteral("Attenzione: la contropartita ") + q(forn.contropartita) +
                       QStringLiteral(" del fornitore non è codificata nel piano dei conti"));
    if (!archivio.EsisteConto(cli.conto))
        return rifiuta(QStringLiteral("Attenzione: il conto ") + q(cli.conto) +
                       QStringLiteral(" del cliente non è codificato nel piano dei conti"));
    if (!cli.contropartita.isEmpty() && !archivio.EsisteConto(cli.contropartita))
        return rifiuta(QStringLiteral("Attenzione: la contropartita ") + q(cli.contropartita) +
                       QStringLiteral(" del cliente non è codificata nel piano dei conti"));
    if (!archivio.EsisteConto(conto1Cli))
        return rifiuta(QStringLiteral("Attenzione: il conto ") + q(conto1Cli) +
                       QStringLiteral(" della causale cliente non è codificato nel piano dei conti"));
    // The accounts each invoice registration takes from its reason: the
    // template rows (when the reason does not move the counterpart) and the
    // VAT account. One left blank or not in the chart would be written as
    // no account at all.
    auto contiCausale = [&](const Lato &l, const QString &lato, const QString &codice) -> QString {
        const ledger::TCausale &c = l.causale;
        // Stays true until the first manual row has been met, because that row alone is held to
        // need an account.
        bool manualeInSospeso = true;
        bool ivaTrovata = false;
        for (int n = 0; n < ledger::TCausale::NumeroRighe; ++n) {
            const int16_t tipo = c.TipoImporto[size_t(n)];
            const QString conto = c.Conto[size_t(n)].trimmed();
            bool usato = false, conImporto = false;
            // The first row of a VAT type stands for the VAT account. Later ones match neither
            // branch and are skipped. When the reason moves the counterpart, this is the one row
            // of the template that is examined.
            if (!ivaTrovata && (tipo == tipoimporto::ManualeIva || tipo == tipoimporto::Iva ||
                                tipo == tipoimporto::IvaImponibile)) {
                ivaTrovata = true;
                // Without a tax above 0.009 the VAT row is written with no account, so a blank or
                // unknown one does not matter here.
                usato = conImporto = imposta > Importo::fromScaled(90);
            } else if (c.MovimentaCPartita == 0 &&
                       (tipo == tipoimporto::Imponibile || tipo == tipoimporto::Totale ||
                        tipo == tipoimporto::ManualeMov)) {
                usato = true;
                // Taxable and total rows count as carrying an amount, and so does the first manual
                // row. Of two manual rows without an account, the first refuses the reason, while
                // the second would pass.
                conImporto = tipo != tipoimporto::ManualeMov || manualeInSospeso;
                if (tipo == tipoimporto::ManualeMov)
                    manualeInSospeso = false;
            }
            if (!usato)
                continue;
            // A blank account is refused only on a row with an amount; a filled one is looked up
            // on every used row, with an amount or not.
            if (conto.isEmpty()) {
                if (conImporto)
                    return QStringLiteral("Attenzione: la causale ") + lato + QLatin1Char(' ') + q(codice) +
                           QStringLiteral(" ha un movimento senza conto");
            } else if (!archivio.EsisteConto(conto)) {
                return QStringLiteral("Attenzione: il conto ") + q(conto) + QStringLiteral(" della causale ") + lato +
                       QStringLiteral(" non è codificato nel piano dei conti");
            }
        }
        return {};
    };
    // The tuples hold the two sides by reference, so no Lato is copied. The supplier's reason is
    // judged first, and its refusal ends the loop.
    for (const auto &[l, lato, codice] : {std::tuple<const Lato &, QString, QString>{forn, QStringLiteral("fornitore"), cForn},
                                          std::tuple<const Lato &, QString, QString>{cli, QStringLiteral("cliente"), cCli}})
        if (const QString rifiuto = contiCausale(l, lato, codice); !rifiuto.isEmpty())
            return rifiuta(rifiuto);
    // A code that is not a whole number is refused as not coded, without asking the archive. The
    // rate loop further down dereferences `intero(codice)` directly and relies on both codes
    // having passed this test.
    const auto esisteIva = [&](const QString &codice) {
        const auto n = intero(codice);
        return n && archivio.EsisteCodiceIva(*n);
    };
    if (!esisteIva(forn.codiceIva))
        return rifiuta(QStringLiteral("Attenzione: il codice IVA fornitore ") + q(forn.codiceIva) +
                           QStringLiteral(" impostato non è codificato"),
                       Campo::IvaFornitore);
    if (!esisteIva(cli.codiceIva))
        return rifiuta(QStringLiteral("Attenzione: il codice IVA cliente ") + q(cli.codiceIva) +
                           QStringLiteral(" impostato non è codificato"),
                       Campo::IvaCliente);
    // Both VAT rows carry the total less the taxable amount as their tax:
    // at a code of another rate the registers and the settlement would
    // show a tax that rate does not give (a cent of play, for the
    // supplier's own rounding).
    for (const auto &[codice, lato, campo] :
         {std::tuple<QString, QString, Campo>{forn.codiceIva, QStringLiteral("fornitore"), Campo::IvaFornitore},
          std::tuple<QString, QString, Campo>{cli.codiceIva, QStringLiteral("cliente"), Campo::IvaCliente}}) {
        const std::optional<Importo> aliquota = archivio.AliquotaIva(*intero(codice));
        // When the archive gives no rate there is nothing to compare the tax with, and the code is
        // accepted.
        if (!aliquota)
            continue;
        const Importo attesa = ImpostaDiRiga(doc.imponibile, *aliquota);
        // On 100.00 at 22% the expected tax is 22.00. A total of 122.01 gives 22.01 and passes, as
        // does 121.99 with 21.99; a total of 122.02 gives 22.02 and is refused.
        if ((imposta - attesa).abs() > Importo::fromCents(1)) {
            const QString formato = QStringLiteral("###,###,##0.00");
            return rifiuta(QStringLiteral("Attenzione: l'imposta (") + imposta.format(formato) +
                               QStringLiteral(") non corrisponde all'aliquota del codice IVA ") + lato +
                               QLatin1Char(' ') + q(codice) + QStringLiteral(" (") +
                               aliquota->format(QStringLiteral("0.##")) + QStringLiteral("% di ") +
                               doc.imponibile.format(formato) + QStringLiteral(" = ") + attesa.format(formato) +
                               QStringLiteral("): correggere l'importo, l'imponibile o il codice IVA"),
                           campo);
        }
    }
    // The row's TIPOPAGAMENTO, nothing when the code is not one.
    const auto pagamento = [&](const QString &codice) -> std::optional<qint64> {
        const auto n = intero(codice);
        // Zero and negative codes are refused as not coded. The upper limit is what lets the code
        // be cast to int32_t below without losing digits.
        if (!n || *n <= 0 || *n > MassimoInteger)
            return std::nullopt;
        return archivio.TipoPagamento(*n);
    };
    const QString pagFor = d.pagamentoFornitore.trimmed();
    const QString pagCli = d.pagamentoCliente.trimmed();
    // Payments are optional: a blank one leaves the side's payment at its initial value. The
    // payment type found is kept for the supplier, while for the customer it only proves that the
    // code exists.
    if (!pagFor.isEmpty()) {
        const auto t = pagamento(pagFor);
        if (!t)
            return rifiuta(QStringLiteral("Attenzione: il pagamento fornitore ") + q(pagFor) +
                               QStringLiteral(" impostato non è codificato"),
                           Campo::PagamentoFornitore);
        v.tipoPagamentoFornitore = *t;
        forn.pagamento = int32_t(*intero(pagFor));
    }
    if (!pagCli.isEmpty()) {
        if (!pagamento(pagCli))
            return rifiuta(QStringLiteral("Attenzione: il pagamento cliente ") + q(pagCli) +
                               QStringLiteral(" impostato non è codificato"),
                           Campo::PagamentoCliente);
        cli.pagamento = int32_t(*intero(pagCli));
    }

    // The same document of the supplier on the same reason is stored
    // already: a second click (or a second run) would post it twice.
    if (const auto r = archivio.DocumentoRegistrato(forn.soggetto, d.numeroDocumento, doc.dataDocumento,
                                                    intero(cForn).value_or(0)))
        return rifiuta(MsgDocumentoRegistrato(forn.soggetto, *r));
    // Getting here means `rifiuta` was not called, so `rifiuto` keeps its initial value and `v`
    // holds the document, the two sides and the transfer reason that the composing functions take.
    return v;
}

// The number and date shown are those of the entry already stored, not the ones just typed, so
// they lead the user to it.
QString MsgDocumentoRegistrato(const QString &fornitore, const ArchivioIntra::Registrata &r)
{
    return QStringLiteral("Attenzione: il documento del fornitore ") + q(fornitore) +
           QStringLiteral(" è già registrato (NRegistrazione: ") + r.nRegistrazione + QStringLiteral(" del ") +
           fmt::dateToStr(r.dataRegistrazione) + QStringLiteral(")");
}

} // namespace journal::intra
