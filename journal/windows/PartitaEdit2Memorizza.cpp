// Storing a journal entry: the page as a value, the checks in their order
// (journal/RegoleMemorizzazione.h) shown through the interaction layer,
// then rows and header through the registration writer, the withholding
// payment date and the VAT protocol number, all in the caller's
// transaction.

#include "journal/windows/PartitaEdit2Frame.h"

#include "journal/RegoleMemorizzazioneDb.h"
#include "journal/LetturePartita.h"
#include "journal/Regole.h"
#include "journal/RegoleMemorizzazione.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/db/ReadScope.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace journal {

namespace {
bool rifiuta(const QString &messaggio, QWidget *focus)
{
    ui::warning(messaggio);
    if (focus && focus->isVisible() && focus->isEnabled())
        focus->setFocus();
    return false;
}
} // namespace

void TPartitaEdit2Frame::RilasciaTurni() noexcept
{
    if (m_turniRegistrazione)
        m_turniRegistrazione->Rilascia();
}

journal::VoceGiornale TPartitaEdit2Frame::Voce() const
{
    journal::VoceGiornale v;
    v.codiceInterno = EditCodiceInterno->text().trimmed().toLongLong();
    v.dataRegistrazione = EditDataRegistrazione->text();
    v.nRegistrazione = EditNRegistrazione->text();
    v.esercizioPrecedente = EditEsercizio->text() == QLatin1String("PRECEDENTE");
    v.causale = EditCausale->text();
    v.causaleAgganciata = m_causale;
    v.fornitore = m_tipoSoggetto == 1;
    v.soggetto = EditPersona->text();
    v.tipoRegIva = EditTipoRegIva->text();
    v.nRegIva = EditNRegIva->text();
    v.nProtocollo = EditNProtocollo->text();
    v.dataDocumento = EditDataDoc->text();
    v.nDocumento = EditNDoc->text();
    v.importo = journal::ImportoDigitato::Da(EditImporto->text());
    v.imponibile = journal::ImportoDigitato::Da(EditImponibile->text());
    v.cambio = journal::ImportoDigitato::Da(EditCambio->text());
    v.pagamento = EditPagamento->text();
    const int d = ComboDivisa->currentIndex();
    v.divisa = d > 0 && d < ComboCodDivisa.size() ? ComboCodDivisa[d] : QString();
    v.annoCompLiqIva = EditAnnoCompLiqIva->text();
    v.meseCompLiqIva = EditMeseCompLiqIva->text();
    v.descrizioneSupplementare = EditDescrSuppl->text();
    v.note = TestoNote();
    for (int r = 0; r < GridMovimenti1->rowCount(); ++r) {
        if (rigaVuota1(r))
            continue;
        journal::RigaDigitata riga;
        riga.riga = r;
        riga.conto = Cella1(r, C1Conto);
        riga.dareAvere = Cella1(r, C1DareAvere);
        riga.descrizioneConto = Cella1(r, C1DescrizioneConto);
        riga.importo = numero(GridMovimenti1, r, C1Importo);
        riga.descrizione = Cella1(r, C1Descrizione);
        if (!numerico(GridMovimenti1, r, C1Importo))
            riga.nonNumeriche.push_back({C1Importo, GridMovimenti1->horizontalHeaderItem(C1Importo)->text()});
        v.righe.push_back(riga);
    }
    for (int r = 0; r < GridMovimenti2->rowCount(); ++r) {
        if (rigaVuota2(r))
            continue;
        journal::RigaDigitata riga;
        riga.riga = r;
        riga.codiceIva = Cella2(r, C2CodiceIva);
        riga.descrizioneIva = Cella2(r, C2DescrizioneIva);
        riga.aliquota = numero(GridMovimenti2, r, C2Aliquota);
        riga.conto = Cella2(r, C2Conto);
        riga.dareAvere = Cella2(r, C2DareAvere);
        riga.imponibile = numero(GridMovimenti2, r, C2Imponibile);
        riga.imposta = numero(GridMovimenti2, r, C2Imposta);
        riga.descrizione = Cella2(r, C2Descrizione);
        for (int c : {int(C2Aliquota), int(C2Imponibile), int(C2Imposta)})
            if (!numerico(GridMovimenti2, r, c))
                riga.nonNumeriche.push_back({c, GridMovimenti2->horizontalHeaderItem(c)->text()});
        v.righeIva.push_back(riga);
    }
    v.fattRaId = m_fattRaId;
    v.fattRaDataPagamento = m_fattRaDataPagamento;
    v.memorizzata = m_memorizzata;
    return v;
}

QWidget *TPartitaEdit2Frame::Campo(journal::CampoVoce campo) const
{
    using journal::CampoVoce;
    switch (campo) {
    case CampoVoce::DataRegistrazione:
        return ButtonDataNRegistrazione;
    case CampoVoce::Causale:
        return EditCausale;
    case CampoVoce::AnnoCompLiqIva:
        return EditAnnoCompLiqIva;
    case CampoVoce::MeseCompLiqIva:
        return EditMeseCompLiqIva;
    case CampoVoce::Importo:
        return EditImporto;
    case CampoVoce::Imponibile:
        return EditImponibile;
    case CampoVoce::Cambio:
        return EditCambio;
    case CampoVoce::Pagamento:
        return EditPagamento;
    case CampoVoce::Soggetto:
        return EditPersona;
    case CampoVoce::DataDocumento:
        return EditDataDoc;
    case CampoVoce::Movimenti:
        return GridMovimenti1;
    case CampoVoce::MovimentiIva:
        return GridMovimenti2;
    case CampoVoce::Nessuno:
        break;
    }
    return nullptr;
}

bool TPartitaEdit2Frame::Memorizza(const QString &codiceInterno, int modo, db::Transaction &tr)
{
    // Pending input: the grids' open edits, their column exits, the header
    // control that has the focus.
    for (QTableWidget *t : {GridMovimenti1, GridMovimenti2}) {
        const int r = t->currentRow(), c = t->currentColumn();
        t->setCurrentCell(-1, -1);
        if (r >= 0 && c >= 0) {
            if (t == GridMovimenti1)
                UscitaColonna1(r, c);
            else
                UscitaColonna2(r, c);
        }
    }
    if (QWidget *f = QApplication::focusWidget(); f && isAncestorOf(f))
        f->clearFocus();
    TimerPersona.stop();
    TimerPagamento.stop();

    // The checks in their order: notices shown, questions asked (anything
    // but Yes ends the store), a refusal shown with the focus on its field.
    journal::VoceGiornale voce = Voce();
    voce.codiceInterno = codiceInterno.trimmed().toLongLong();
    voce.modifica = modo == 2;
    journal::ArchivioVoceDb archivio(Sessione, DataModule, m_contoErarioAcq, m_contoErarioVen);
    const journal::VerificaVoce verifica = journal::VerificaMemorizzazione(voce, archivio);
    bool segniScritti = false;
    const auto scriviSegni = [&] {
        // The rows' "a" and "d" are written back upper case.
        if (segniScritti || !verifica.segniNormalizzati)
            return;
        segniScritti = true;
        for (int r : verifica.segniRighe)
            scrivi(GridMovimenti1, r, C1DareAvere, Cella1(r, C1DareAvere).trimmed().toUpper());
        for (int r : verifica.segniRigheIva)
            scrivi(GridMovimenti2, r, C2DareAvere, Cella2(r, C2DareAvere).trimmed().toUpper());
    };
    for (size_t i = 0; i < verifica.esiti.size(); ++i) {
        if (i == verifica.esitiPrimaDeiSegni)
            scriviSegni();
        const journal::EsitoRegola &esito = verifica.esiti[i];
        switch (esito.tipo) {
        case journal::EsitoRegola::Tipo::Avviso:
            ui::warning(esito.messaggio);
            break;
        case journal::EsitoRegola::Tipo::Domanda:
            if (ui::message(ui::Kind::Confirmation, esito.messaggio, ui::Yes | ui::No, ui::No) != ui::Yes)
                return false;
            break;
        case journal::EsitoRegola::Tipo::Rifiuto:
            // A refused cell is made current, its text kept as typed.
            if (verifica.riga >= 0 && (esito.campo == journal::CampoVoce::Movimenti ||
                                       esito.campo == journal::CampoVoce::MovimentiIva)) {
                QTableWidget *t = esito.campo == journal::CampoVoce::Movimenti ? GridMovimenti1 : GridMovimenti2;
                t->setCurrentCell(verifica.riga, verifica.colonna);
            }
            return rifiuta(esito.messaggio, Campo(esito.campo));
        }
    }
    scriviSegni();
    // The closed-period rules once more: while the user answered, another
    // user may have closed the year (its balances taken without this entry)
    // or moved the block date over the entry's date.
    if (const QString chiuso = journal::RifiutoPeriodoChiuso(verifica.dataRegistrazione, archivio); !chiuso.isEmpty())
        return rifiuta(chiuso, Campo(journal::CampoVoce::Nessuno));
    if (const QString stampato = journal::RifiutoGiornaleStampato(voce, verifica.dataRegistrazione, archivio);
        !stampato.isEmpty())
        return rifiuta(stampato, Campo(journal::CampoVoce::Nessuno));
    // An entry edited while another user closed its year is in the
    // closing's balances: moved out of the closed period it would leave the
    // period unbalanced. Its stored date (held by the entry's lock) is asked
    // as the edit's guard asks it.
    if (voce.modifica) {
        db::ReadScope lettura(Sessione->IBDatabase1);
        if (const auto stato =
                journal::partita::LeggiStatoGuardie(Sessione->IBDatabase1, lettura.transaction(), voce.codiceInterno))
            if (const QString chiusa = journal::GuardiaChiusura(archivio.DataUltimaChiusura(), stato->dataRegistrazione);
                !chiusa.isEmpty())
                return rifiuta(chiusa, nullptr);
    }

    // Rows and header, rewritten by the registration writer in the caller's
    // transaction. The registration number stays on the date the entry is
    // stored with; moved to another date (or without a number yet) the
    // entry takes that date's next number in the date's turn, held until
    // the store's transaction has ended.
    voce = Voce();
    voce.codiceInterno = codiceInterno.trimmed().toLongLong();
    ledger::TRegistrazione registrazione = journal::RegistrazioneDaScrivere(voce);
    if (!m_turniRegistrazione)
        m_turniRegistrazione = std::make_unique<ledger::TurniRegistrazione>(Sessione->IBDatabase1);
    {
        ledger::ScritturaRegistrazioni scrittura(Sessione->IBDatabase1, tr, m_turniRegistrazione.get());
        scrittura.Riscrivi(registrazione);
    }
    EditNRegistrazione->setText(QString::number(registrazione.PNota.NRegistrazione));
    m_memorizzata = registrazione.PNota; // with the notes as stored
    const QString tipoReg = voce.tipoRegIva.trimmed();

    // The withholding payment date found by the supplier check.
    scriviPagamentoRitenuta(tr);

    // The protocol number, when the entry has none yet (shown or kept): its
    // assignment commits the whole store.
    if (registrazione.PNota.NProtocollo == 0 && !tipoReg.isEmpty()) {
        const int n = DataModule->AssegnaNProtocolloPNota(codiceInterno, m_causale.NumeroProtocollo, tr);
        EditNProtocollo->setText(QString::number(n));
        m_memorizzata.NProtocollo = n;
    }
    m_fattRaId.clear();
    m_voceMemorizzata = voce;
    return true;
}

} // namespace journal
