// Storing a journal entry: the checks in their order, then rows, header,
// withholding payment date and VAT protocol number through the caller's
// transaction.

#include "journal/PartitaEdit2Frame.h"
#include "platform/core/Testo.h"

#include "framework/session/DatabaseOpen.h"
#include "journal/Regole.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

namespace {
// Returns false in every case, so that a check can show its message and leave Memorizza in one
// statement. The focus moves only to a control that is visible and enabled, since the field at
// fault may not be shown.
bool rifiuta(const QString &messaggio, QWidget *focus = nullptr)
{
    ui::warning(messaggio);
    if (focus && focus->isVisible() && focus->isEnabled())
        focus->setFocus();
    return false;
}
QVariant testoONull(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }
} // namespace

// To be called when the transaction given to Memorizza has ended, whether committed or rolled
// back: released earlier, the turn would let another store take a number while this one is still
// uncommitted. It does nothing before the first store, and the object stays for the next one.
void TPartitaEdit2Frame::RilasciaTurni() noexcept
{
    if (m_turniRegistrazione)
        m_turniRegistrazione->Rilascia();
}

// Returns false when a check refuses or the user declines, and up to that point nothing has been
// written through `tr`. Returns true once everything is written; the commit is the caller's,
// except where the protocol number is assigned at the end. The checks do touch the page, closing
// edits and upper-casing signs, so a refused store may leave it slightly changed.
bool TPartitaEdit2Frame::Memorizza(const QString &codiceInterno, int modo, db::Transaction &tr)
{
    Q_UNUSED(modo);
    // A text that is not a number gives 0. The key serves twice: as the entry's CodiceInterno and
    // to leave the entry itself out of the search for duplicates.
    const qint64 chiave = codiceInterno.trimmed().toLongLong();

    // 1. Pending input: the grids' open edits, their column exits, the
    // header control that has the focus.
    for (QTableWidget *t : {GridMovimenti1, GridMovimenti2}) {
        // The position is read before it is cleared. Making no cell current has Qt commit and
        // close an open editor, and the column exit must then run on the committed text with the
        // saved row and column.
        const int r = t->currentRow(), c = t->currentColumn();
        t->setCurrentCell(-1, -1);
        if (r >= 0 && c >= 0) {
            if (t == GridMovimenti1)
                UscitaColonna1(r, c);
            else
                UscitaColonna2(r, c);
        }
    }
    // Losing the focus makes the control run its own end-of-edit handling, so the checks below
    // read final values. A control outside this frame keeps its focus.
    if (QWidget *f = QApplication::focusWidget(); f && isAncestorOf(f))
        f->clearFocus();
    // The messages below wait for an answer, and a timer still pending could expire meanwhile and
    // change the fields being checked.
    TimerPersona.stop();
    TimerPagamento.stop();

    const QDate dataReg = fmt::strToDate(EditDataRegistrazione->text().trimmed());

    // Registration date and number: the placeholder brings them, the date
    // dialog changes them; an entry is never stored without them (it would
    // be missing from the ledger cards and the journal).
    if (EditDataRegistrazione->text().trimmed().isEmpty())
        return rifiuta(QStringLiteral("Inserire una data registrazione"), ButtonDataNRegistrazione);
    if (!dataReg.isValid())
        return rifiuta(QStringLiteral("Inserire una data registrazione valida"), ButtonDataNRegistrazione);
    qint64 nRegistrazione = 0;
    if (!journal::LeggiIntero(EditNRegistrazione->text().trimmed(), nRegistrazione) || nRegistrazione < 1)
        return rifiuta(QStringLiteral("Attenzione: numero registrazione non valido: impostare di nuovo la data "
                                      "registrazione"),
                       ButtonDataNRegistrazione);

    // 2. Block date.
    if (Sessione->ValoreTabX(QStringLiteral("AbilitaBloccoData"), false).trimmed() == QLatin1String("1")) {
        // The limit itself is blocked: with 31/12 as block date an entry of 31/12 is refused and
        // one of 01/01 passes. An empty or invalid limit blocks nothing, even with the setting on.
        const QDate blocco = fmt::strToDate(Sessione->ValoreTabX(QStringLiteral("DataLimiteBlocco"), false).trimmed());
        if (blocco.isValid() && dataReg <= blocco)
            return rifiuta(QStringLiteral("Attenzione: la registrazione presenta una data precedente alla data blocco ") +
                           blocco.toString(QStringLiteral("dd/MM/yyyy")));
    }
    // 3. Last closing.
    const QDate chiusura = DataModule->DataUltimaChiusura();
    // The day of the closing is refused too. An invalid date stands for no closing, and the check
    // is skipped.
    if (chiusura.isValid() && dataReg <= chiusura)
        return rifiuta(QStringLiteral("Attenzione: la registrazione presenta una data precedente alla data "
                                      "dell'ultima chiusura ") +
                       chiusura.toString(QStringLiteral("dd/MM/yyyy")));
    // 4. Reason.
    if (EditCausale->text().isEmpty())
        return rifiuta(QStringLiteral("Attenzione: causale non definita"), EditCausale);
    // The text alone proves nothing: `m_causale` is the reason as loaded, and its empty code means
    // that what was typed matched none.
    if (m_causale.Codice.isEmpty())
        return rifiuta(QStringLiteral("Attenzione: la causale impostata non esiste"), EditCausale);
    // 5. VAT settlement period.
    qint64 anno = 0, mese = 0;
    // The length counts as well as the value: month "03" passes and "3" is refused. Either field
    // may be left empty, and its 0 is then what gets stored.
    const QString annoT = EditAnnoCompLiqIva->text(), meseT = EditMeseCompLiqIva->text();
    if (!annoT.isEmpty() && (annoT.size() != 4 || !journal::LeggiIntero(annoT, anno)))
        return rifiuta(QStringLiteral("Attenzione: specificare un anno di competenza valido per la liquidazione IVA"),
                       EditAnnoCompLiqIva);
    if (!meseT.isEmpty() && (meseT.size() != 2 || !journal::LeggiIntero(meseT, mese)))
        return rifiuta(QStringLiteral("Attenzione: specificare un mese di competenza valido per la liquidazione IVA"),
                       EditMeseCompLiqIva);
    // 6. Amount.
    platform::Importo importo;
    if (!journal::LeggiImporto(EditImporto->text(), importo))
        return rifiuta(QStringLiteral("Attenzione: non è stato impostato un valore numerico valido per importo"),
                       EditImporto);
    // Only reasons with ControlloImporti demand an amount; for the others an entry may be stored
    // with the amount empty or zero.
    if (m_causale.ControlloImporti) {
        if (EditImporto->text().isEmpty())
            return rifiuta(QStringLiteral("Attenzione: è necessario impostare un importo"), EditImporto);
        if (importo.isZero())
            return rifiuta(QStringLiteral("Attenzione: è necessario impostare un importo non nullo"), EditImporto);
    }
    platform::Importo imponibile;
    if (!journal::LeggiImporto(EditImponibile->text(), imponibile))
        return rifiuta(QStringLiteral("Attenzione: non è stato impostato un valore numerico valido per imponibile"),
                       EditImponibile);
    platform::Importo cambio;
    if (!journal::LeggiImporto(EditCambio->text(), cambio))
        return rifiuta(QStringLiteral("Attenzione: non è stato impostato un valore numerico valido per cambio"),
                       EditCambio);
    qint64 pagamento = 0;
    if (!EditPagamento->text().isEmpty() && !journal::LeggiIntero(EditPagamento->text(), pagamento))
        return rifiuta(QStringLiteral("Attenzione: il codice di pagamento deve essere numerico"), EditPagamento);
    // 7. Subject.
    bool ritenutaFornitore = false;
    // Whether a subject is required comes from the reason, while which table it belongs to comes
    // from `m_tipoSoggetto`. The latter also decides further down which of the two header columns
    // receives the code.
    const bool conSoggetto = m_causale.Soggetto == 0 || m_causale.Soggetto == 1;
    const bool fornitore = m_tipoSoggetto == 1;
    if (conSoggetto) {
        if (EditPersona->text().isEmpty())
            return rifiuta(fornitore ? QStringLiteral("Attenzione: è necessario impostare un fornitore")
                                     : QStringLiteral("Attenzione: è necessario impostare un cliente"),
                           EditPersona);
        // The lookup has a short transaction of its own, ended on leaving the block, so `tr` stays
        // unused until the checks are over. Read committed lets it see a subject another user has
        // just added and committed.
        db::Transaction t(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(Sessione->IBDatabase1, &t,
                    fornitore ? QStringLiteral("SELECT * FROM FORNITO WHERE CODICE=:CODICE")
                              : QStringLiteral("SELECT * FROM CLIENTI WHERE CODICE=:CODICE"));
        q.bind("CODICE", EditPersona->text());
        q.open();
        if (q.eof())
            return rifiuta(fornitore ? QStringLiteral("Attenzione: il fornitore impostato non esiste")
                                     : QStringLiteral("Attenzione: il cliente impostato non esiste"),
                           EditPersona);
        // Kept for check 16, which runs after this query is gone.
        if (fornitore)
            ritenutaFornitore = q.asInt("ESISTERITENUTAACC") == 1;
    }
    // 8. Document date.
    QDate dataDoc;
    // The document date is optional. Left empty, `dataDoc` stays invalid, and this turns off both
    // the duplicate search and the withholding check below.
    if (!EditDataDoc->text().trimmed().isEmpty()) {
        dataDoc = fmt::strToDate(EditDataDoc->text().trimmed());
        if (!dataDoc.isValid())
            return rifiuta(QStringLiteral("Attenzione: è stata impostata una data documento non valida"), EditDataDoc);
        // Only a notice: the store goes on with a registration date earlier than the document's.
        if (dataReg.isValid() && dataReg < dataDoc)
            ui::warning(QStringLiteral("Attenzione: la data registrazione è antecedente alla data documento"));
    }
    const QString tipoReg = EditTipoRegIva->text().trimmed();
    const QString numReg = EditNRegIva->text().trimmed();
    const QString nDoc = EditNDoc->text();
    // 9. Duplicate purchase invoice.
    if (!tipoReg.isEmpty() && !numReg.isEmpty() && dataDoc.isValid() && !nDoc.isEmpty() && m_causale.Soggetto == 1 &&
        !EditPersona->text().isEmpty()) {
        db::Transaction t(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(Sessione->IBDatabase1, &t, QStringLiteral("SELECT TIPOIVA FROM TIPOREG WHERE CODICE=:CODICE"));
        q.bind("CODICE", tipoReg);
        const QVariant tipoIva = q.scalar();
        // "C" marks an input VAT register, the purchases'. On another register the same document
        // number is not questioned.
        if (!tipoIva.isNull() && tipoIva.toString().trimmed() == QLatin1String("C")) {
            db::Query d(Sessione->IBDatabase1, &t,
                        QStringLiteral("SELECT DATAREGISTRAZIONE, NREGISTRAZIONE FROM PNOTA WHERE NDOCUMENTO=:NDOC AND "
                                       "DATADOCUMENTO=:DATADOC AND TIPOREGISTROIVA=:TIPO AND NREGISTROIVA=:NUMERO AND "
                                       "CODICEFORNITORE=:FORNITORE AND CODICEINTERNO<>:CODICE"));
            // The number goes through the same conversion as when the header is stored below;
            // compared as typed, a number with an apostrophe would not match its stored form.
            d.bind("NDOC", session::ApiceAcuto(nDoc));
            d.bind("DATADOC", dataDoc);
            d.bind("TIPO", tipoReg);
            d.bind("NUMERO", numReg.toLongLong());
            d.bind("FORNITORE", EditPersona->text());
            // Without this exclusion an entry stored a second time would find itself and be
            // reported as its own duplicate.
            d.bind("CODICE", chiave);
            d.open();
            if (!d.eof()) {
                const QString domanda =
                    QStringLiteral("Attenzione: probabile inserimento doppio di una fattura. Proseguire lo stesso?") +
                    QStringLiteral("\r\r(Vedi registrazione n° ") + d.asString("NREGISTRAZIONE") +
                    QStringLiteral(" del ") + d.asDate("DATAREGISTRAZIONE").toString(QStringLiteral("dd/MM/yyyy")) +
                    QStringLiteral(")");
                d.close();
                // No is the default button, and any answer other than Yes abandons the store. Only
                // the first match is named in the question, even if there are more.
                if (ui::message(ui::Kind::Confirmation, domanda, ui::Yes | ui::No, ui::No) != ui::Yes)
                    return false;
            }
        }
    }
    // 10. Rows, first pass: accounts and signs.
    bool contoImproprio = false, segnoImproprio = false;
    // The two flags collect the findings of both grids, so the user gets one question or refusal
    // instead of one for each row. An empty account or sign is not judged here: the second pass
    // does that, where VAT rows and plain rows have different rules.
    auto passa = [&](QTableWidget *t, int cConto, int cSegno) {
        for (int r = 0; r < t->rowCount(); ++r) {
            QString conto = t->item(r, cConto) ? t->item(r, cConto)->text().trimmed() : QString();
            if (!conto.isEmpty()) {
                QString descrizione;
                // An account containing an asterisk counts as improper even when the chart decodes
                // it.
                if (!DataModule->DecodificaConto(conto, descrizione) || conto.contains(QLatin1Char('*')))
                    contoImproprio = true;
            }
            const QString segno = t->item(r, cSegno) ? t->item(r, cSegno)->text() : QString();
            const QString su = segno.trimmed().toUpper();
            // A lowercase sign is corrected in the grid itself, since the rows are read again from
            // there. Any other text that is not A or D is improper, and so is a lone space: it is
            // not empty, but trims to nothing.
            if (segno == QLatin1String("a") || segno == QLatin1String("d"))
                scrivi(t, r, cSegno, su);
            else if (!segno.isEmpty() && su != QLatin1String("A") && su != QLatin1String("D"))
                segnoImproprio = true;
        }
    };
    passa(GridMovimenti1, C1Conto, C1DareAvere);
    passa(GridMovimenti2, C2Conto, C2DareAvere);
    // 11.
    if (contoImproprio &&
        ui::message(ui::Kind::Confirmation,
                    QStringLiteral("Attenzione: rilevati conti impropri nella registrazione, questo potrebbe portare ad "
                                   "irregolarità nella stampa bilancio. Memorizzare ugualmente?"),
                    ui::Yes | ui::No, ui::No) != ui::Yes)
        return false;
    // Improper accounts may be stored on confirmation; improper signs may not, because the balance
    // is computed from them.
    if (segnoImproprio)
        return rifiuta(QStringLiteral("Attenzione: rilevati segni impropri nella registrazione"));
    // 12. Rows, second pass.
    TMovimenti movimenti;
    // Read only after the first pass, so that the rows carry the corrected signs.
    OttieniMovimentiDaGriglie(movimenti);
    bool ivaSenzaConto = false, ivaNullaSuConto = false, erario = false;
    for (const TPNotaMov &m : movimenti) {
        // A VAT code makes a row a VAT row. Such a row needs a sign but may lack an account, which
        // leads at most to a notice; a plain row needs both.
        const bool iva = !m.CodiceIva.isEmpty();
        if (iva) {
            if (m.DareAvere.isEmpty())
                return rifiuta(QStringLiteral("Attenzione: manca un segno nei movimenti (sezione IVA)"));
            if (m.Conto.isEmpty() && m.Imposta != 0)
                ivaSenzaConto = true;
            if (!m.Conto.isEmpty() && m.Imposta == 0)
                ivaNullaSuConto = true;
        } else {
            if (m.Conto.isEmpty())
                return rifiuta(QStringLiteral("Attenzione: manca un conto nei movimenti"));
            if (m.DareAvere.isEmpty())
                return rifiuta(QStringLiteral("Attenzione: manca un segno nei movimenti"));
        }
        // The two configured accounts may be empty, and an empty one must match no row. A single
        // row on either of them, in any section, is enough to silence the notice about VAT rows
        // without an account.
        if (!m.Conto.isEmpty() && ((!m_contoErarioAcq.isEmpty() && m.Conto == m_contoErarioAcq) ||
                                   (!m_contoErarioVen.isEmpty() && m.Conto == m_contoErarioVen)))
            erario = true;
    }
    // 13. Notices.
    if (ivaNullaSuConto)
        ui::warning(QStringLiteral("Avviso: è stato inserito un conto con importo nullo (sezione IVA)"));
    if (ivaSenzaConto && !erario)
        ui::warning(QStringLiteral("Avviso: potrebbe mancare un conto nei movimenti (sezione IVA)"));
    // 14. Balance.
    TQuadratura quadratura;
    // The same computation gives the difference between the sides, which must be exactly zero, and
    // the total of the VAT section for the next check.
    DataModule->CalcolaQuadratura(movimenti, quadratura);
    if (!quadratura.Differenza.isZero())
        return rifiuta(QStringLiteral("Attenzione: quadratura non nulla"));
    // 15. VAT section against the amount.
    const bool registroCausale =
        !m_causale.TipoRegistroIva.trimmed().isEmpty() && m_causale.TipoRegistroIva.trimmed() != QLatin1String("0");
    // Signs are ignored, so a VAT section of -122.00 agrees with an amount of 122.00. A difference
    // of up to 0.001 is accepted: 121.99 against 122.00 is off by 0.01 and is refused.
    if (registroCausale && !m_causale.IvaAutomazioni.trimmed().isEmpty() &&
        (quadratura.TotaleSezioneIva.abs() - importo.abs()).abs() > platform::Importo::fromScaled(10)) // 0.001
        return rifiuta(QStringLiteral("Attenzione: gli importi movimentati nella sezione IVA non quadrano con "
                                      "l'importo della registrazione"));
    // 16. Withholding record of a supplier invoice.
    if (registroCausale && ritenutaFornitore && dataDoc.isValid() && !nDoc.isEmpty()) {
        // Warns without refusing: the record can still be generated after the entry is stored.
        TDataModuleQuadrel *dm = DataModule;
        TRitenuteAcconto r(nullptr, dm);
        if (!r.EsisteFattRa(nDoc, EditPersona->text(), dataDoc))
            ui::warning(QStringLiteral("Avvertimento: Deve essere generata la scadenza della ritenuta d'acconto"));
    }

    // 17-18. Rows and header, rewritten by the registration writer in the
    // caller's transaction. The registration number stays on the date the
    // entry is stored with; moved to another date (or without a number yet)
    // the entry takes that date's next number in the date's turn, held until
    // the store's transaction has ended.
    TRegistrazione registrazione;
    // Starting from the header last stored keeps those columns from being blanked by the rewrite;
    // the assignments below then replace what the page does show.
    registrazione.PNota = m_memorizzata; // the columns this page does not show
    TPNota &p = registrazione.PNota;
    p.CodiceInterno = int32_t(chiave);
    p.DataRegistrazione = dataReg;
    p.NRegistrazione = int32_t(nRegistrazione);
    // Any text other than PRECEDENTE, an empty one included, is stored as the current year.
    p.Esercizio = EditEsercizio->text() == QLatin1String("PRECEDENTE") ? QStringLiteral("P") : QStringLiteral("C");
    // Passing through a number drops blanks and leading zeros: "007" is stored as "7".
    p.Causale = QString::number(m_causale.Codice.toLongLong());
    p.DescrizioneSupplementare = EditDescrSuppl->text();
    p.NDocumento = session::ApiceAcuto(nDoc);
    p.DataDocumento = dataDoc;
    p.TipoRegistroIva = tipoReg;
    p.NRegistroIva = int16_t(numReg.toLongLong());
    p.NProtocollo = int32_t(EditNProtocollo->text().toLongLong());
    const QString soggetto = EditPersona->text();
    // One of the two codes is always emptied. Otherwise an entry changed from customer to supplier
    // would keep the old customer copied from the stored header.
    p.CodiceCliente = !fornitore ? soggetto : QString();
    p.CodiceFornitore = fornitore ? soggetto : QString();
    p.Importo = importo;
    p.Imponibile = imponibile;
    // `ComboCodDivisa` runs parallel to the combo's items. The first item, no selection (-1) and
    // an index beyond the list all store 0.
    const int d = ComboDivisa->currentIndex();
    p.Divisa = int16_t(d > 0 && d < ComboCodDivisa.size() ? ComboCodDivisa[d].toLongLong() : 0);
    p.Cambio = cambio.toDouble(); // an exchange rate, not an amount
    p.Pagamento = int16_t(pagamento);
    p.AnnoCompLiqIva = int32_t(anno);
    p.MeseCompLiqIva = int32_t(mese);
    // Tells the writer which fields were left empty, so that an empty amount can be told from a
    // typed zero.
    TPNotaDigitata digitata;
    digitata.Note = m_note;
    digitata.ImportoVuoto = EditImporto->text().isEmpty();
    digitata.ImponibileVuoto = EditImponibile->text().isEmpty();
    digitata.CambioVuoto = EditCambio->text().isEmpty();
    p.Digitata = digitata;
    registrazione.Movimenti = movimenti;
    // Held by the frame and not by this call, because the turn has to outlast the return, up to
    // the end of the caller's transaction. It is created once and used again by later stores.
    if (!m_turniRegistrazione)
        m_turniRegistrazione = std::make_unique<ledger::TurniRegistrazione>(Sessione->IBDatabase1);
    {
        TScriviDBRegistrazione scrittore(nullptr, Sessione->IBDatabase1, tr,
                                         TScriviDBRegistrazione::Conferma::DalChiamante, m_turniRegistrazione.get());
        scrittore.Riscrivi(registrazione);
    }
    // `p` refers to the header inside `registrazione`, so it shows the number the writer settled
    // on, which may differ from the one the page had.
    EditNRegistrazione->setText(QString::number(p.NRegistrazione));
    // What was just written becomes the base of the next store. The typed-in part is dropped
    // because each store builds its own from the fields.
    m_memorizzata = p;
    m_memorizzata.Digitata.reset();

    // The withholding payment date found by the supplier check.
    scriviPagamentoRitenuta(tr);

    // 19. Protocol number: its assignment commits the whole store.
    if (EditNProtocollo->text().isEmpty() && !tipoReg.isEmpty()) {
        // This must stay last: anything written after its commit would fall outside the
        // transaction that holds the rows, the header and the withholding date. A number already
        // in the field is kept, and without a register type none is assigned.
        const int n = DataModule->AssegnaNProtocolloPNota(codiceInterno, m_causale.NumeroProtocollo, tr);
        EditNProtocollo->setText(QString::number(n));
    }
    // Cleared only when the store has gone through; after a refusal the reference is still there
    // for the next attempt.
    m_fattRaId.clear();
    return true;
}
