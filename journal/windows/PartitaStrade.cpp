// The roads of the journal-entry window from its current entry into the
// other areas: the withholding record, the invoice in the document viewer,
// the unpaid-bills query, collections and payments, and the popup menu that
// carries them. The windows of later areas are reached through the hooks of
// FinestreEsterne.h; a hook left empty makes its command say that the
// function is not available in this installation.

#include "framework/grid/QXVDataset.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "journal/FinestreEsterne.h"
#include "journal/LettureReverseCharge.h"
#include "journal/LetturePartita.h"
#include "journal/windows/FtFornIntraForm.h"
#include "journal/windows/PaginaPartitario.h"
#include "journal/windows/PartitaEdit1Frame.h"
#include "journal/windows/PartitaForm.h"
#include "journal/Regole.h"
#include "journal/windows/RevCharForm.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/core/Library.h"
#include "platform/core/Testo.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/InterrogazioneInsoluti.h"

#include <QMenu>

namespace journal {

namespace {
const QString MsgInUso =
    QStringLiteral("Attenzione: la registrazione selezionata è in uso da parte di un altro utente o è già stata eliminata");
const QString MsgNessuna = QStringLiteral("Nessuna registrazione selezionata");

QString campo(const TRigaCorrente &r, const char *c) { return r.testo(QString::fromLatin1(c)).trimmed(); }

platform::Importo importo(const QVariant &v) { return db::toImporto(v); }

// The viewer takes the series in a buffer of 9 characters.
constexpr int LineaMassima = 8;
using FnVisualizza = void (*)(int, int, const char *);
} // namespace

void TPartitaForm::creaPopup()
{
    PopupMenuPartita = new QMenu(this);
    PopupMenuPartita->setObjectName(QStringLiteral("PopupMenuPartita"));
    auto voce = [this](const char *nome, const QString &testo, const QString &tasto, std::function<void()> f) {
        QAction *a = PopupMenuPartita->addAction(tasto.isEmpty() ? testo : testo + QLatin1Char('\t') + tasto);
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, [f] {
            if (f)
                ui::guard(f);
        });
    };
    voce("Nuovaregistrazioneinsoluto1", QStringLiteral("Registrazione insoluti"), {}, [this] { RegistrazioneInsoluti(); });
    voce("Gestioneacconticlienti1", QStringLiteral("Gestione acconti clienti"), {}, nullptr);
    voce("Gestioneaccontifornitori1", QStringLiteral("Gestione acconti fornitori"), {}, nullptr);
    voce("Mostrapartitari1", QStringLiteral("Partitario generico"), QStringLiteral("F10"), nullptr);
    voce("Ricerche1", QStringLiteral("Ricerche"), {}, nullptr);
    voce("RipartizioneProRata1", QStringLiteral("Ripartizione Pro Rata"), {}, nullptr);
    voce("Pagamentofornitore1", QStringLiteral("Pagamento fornitore"), QStringLiteral("F11"), [this] { PagamentoFornitore(); });
    voce("Incassocliente1", QStringLiteral("Incasso cliente"), QStringLiteral("F12"), [this] { IncassoCliente(); });
    voce("Reversecharge1", QStringLiteral("Reverse charge"), {}, [this] { ReverseCharge(); });
    voce("Infospesometro1", QStringLiteral("Info spesometro"), {}, nullptr);
    voce("FatturefornitoreINTRA1", QStringLiteral("Fatture fornitore INTRA"), {}, [this] { FattureFornitoreIntra(); });
    voce("Girobolladoganale1", QStringLiteral("Giro bolla doganale"), {}, [this] { GiroBollaDoganale(); });
    // The menu belongs to the view page: it is there only in mode 0.
    FramePartitaEdit1_1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FramePartitaEdit1_1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (m_modo == Consultazione)
            PopupMenuPartita->popup(FramePartitaEdit1_1->mapToGlobal(p));
    });
}

bool TPartitaForm::provaBlocco(const QString &chiave)
{
    if (!prendiBlocco(chiave))
        return false;
    rilasciaBlocco();
    return true;
}

std::optional<TRigaCorrente> TPartitaForm::rigaPerGenerare()
{
    if (!consultazioneConRighe())
        return std::nullopt;
    TRigaCorrente riga = RigaCorrente();
    if (!provaBlocco(campo(riga, "CODICEINTERNO")) || !guardie(riga))
        return std::nullopt;
    return riga;
}

std::optional<TRigaCorrente> TPartitaForm::rigaAggiornata()
{
    AggiornaVisualizzazione();
    if (RigheLista() == 0) {
        ui::warning(MsgNessuna);
        return std::nullopt;
    }
    return RigaCorrente();
}

// --- withholding ---------------------------------------------------------------------

void TPartitaForm::Ritenuta()
{
    if (m_modo != Consultazione)
        return;
    auto &archivio = journal::archivioRitenute();
    if (!archivio.Mostra) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    const std::optional<TRigaCorrente> aggiornata = rigaAggiornata();
    if (!aggiornata)
        return;
    const TRigaCorrente &riga = *aggiornata;
    const QString chiave = campo(riga, "CODICEINTERNO");
    if (!provaBlocco(chiave))
        return;
    const QDate dataDoc = riga.valore("DATADOCUMENTO").toDate();
    const QString numero = campo(riga, "NDOCUMENTO");
    const QString fornitore = campo(riga, "CODICEFORNITORE");
    if (campo(riga, "CAUSALE").isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: causale non definita"));
        return;
    }
    if (!dataDoc.isValid()) {
        ui::warning(QStringLiteral("Attenzione: non è stata impostata la data della fattura"));
        return;
    }
    if (numero.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: non è stato impostato il numero della fattura"));
        return;
    }
    if (fornitore.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: fornitore non definito"));
        return;
    }

    db::Database &a = m_sessione->IBDatabase1;
    QString id;
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        // The supplier's withholding data.
        const std::optional<journal::partita::DatiRitenuta> dati =
            journal::partita::DatiRitenutaFornitore(a, tr, fornitore);
        if (!dati) {
            ui::warning(QStringLiteral("Attenzione: il fornitore \"") + fornitore + QStringLiteral("\" non è codificato"));
            return;
        }
        const platform::Importo percImponibile = dati->percImponibile;
        const platform::Importo percRitenuta = dati->percRitenuta;
        const platform::Importo percEnasarco = dati->percEnasarco;
        // The record of this invoice, when there is one already.
        if (const std::optional<journal::partita::RataRitenuta> esistente =
                journal::partita::PrimaRataRitenuta(a, tr, dataDoc, numero, fornitore)) {
            id = esistente->id;
        } else {
            // Stamp duty: the taxable amount of the entry's rows on that VAT code.
            platform::Importo bollo;
            const QString codiceBollo = m_sessione->ValoreTabX(QStringLiteral("FTE_CodIVABollo"), false).trimmed();
            qint64 cb = 0;
            if (journal::LeggiIntero(codiceBollo, cb)) {
                bollo = journal::partita::ImponibileCodiceIva(a, tr, chiave.toLongLong(), cb);
            }
            // Pension fund of the purchase invoice, when it is there.
            platform::Importo contributo, imponibileCassa;
            if (const std::optional<journal::partita::CassaPrevidenza> cassa =
                    journal::partita::CassaFatturaAcquisto(a, tr, dataDoc, numero, fornitore)) {
                contributo = cassa->contributo;
                imponibileCassa = cassa->imponibile;
            }
            // The entry's VAT, Dare positive.
            const platform::Importo iva = journal::partita::ImpostaRegistrazione(a, tr, chiave.toLongLong());
            tr.commit();

            // A credit note's record takes away what its invoice's gave:
            // its fees, expenses and pension fund carry the sign its VAT
            // already has (the entry's amounts are stored positive; the note
            // is told by what it is, also without VAT rows).
            std::optional<bool> nota;
            {
                db::Transaction lettura(a, db::TransactionParams::readCommitted());
                lettura.start();
                nota = journal::NotaCreditoAcquisto(a, lettura, chiave.toLongLong());
            }
            if (!nota) {
                ui::warning(journal::MsgTipoDocumentoIgnoto());
                return;
            }
            const int segno = *nota ? -1 : 1;
            // The record is built in cents: a header or a row an earlier
            // version stored past the cent would carry its fractions into
            // every amount the record computes.
            bollo = bollo.rounded(2) * segno;
            contributo = contributo.rounded(2) * segno;
            imponibileCassa = imponibileCassa.rounded(2) * segno;

            ledger::TRitenuteAcconto ritenute(nullptr, *m_dm);
            ledger::TFattRa r;
            ritenute.ResetFattRa(r);
            r.DataFattura = dataDoc;
            r.NumeroFattura = numero;
            r.Fornitore = fornitore;
            r.Rata = 1;
            const platform::Importo imponibile = importo(riga.valore("IMPONIBILE")).rounded(2) * segno;
            bool okMetodo = false;
            const int metodo =
                m_sessione->ValoreTabX(QStringLiteral("MetodoComponesiRitAcc"), false).trimmed().toInt(&okMetodo);
            if (!okMetodo || metodo == 0)
                r.Compensi = imponibile - bollo;
            else if (metodo == 1)
                r.Compensi = imponibile;
            r.Iva = iva.rounded(2);
            r.Rimborsi = bollo;
            r.AltreSommeNonSogg = contributo;
            r.PercDaAssARitenuta = percImponibile;
            r.PercRitenuta = percRitenuta;
            r.PercEnasarco = percEnasarco;
            if (m_sessione->ValoreTabX(QStringLiteral("MetodoDataPagamentoRitAcc"), false).trimmed() == QLatin1String("1"))
                r.DataPagamento = dataDoc;
            ritenute.CalcolaFattRa(r, false, ui::interlocutore());
            if (!imponibileCassa.isZero()) {
                const platform::Importo atteso = imponibileCassa.percent(r.PercRitenuta, 2);
                if ((atteso - r.ImportoRitenuta).abs() > platform::Importo::fromInt(1))
                    ui::warning(QStringLiteral("Sospetto calcolo erato importo ritenuta (") +
                                r.ImportoRitenuta.format(QStringLiteral("###,###,##0.00")) +
                                QStringLiteral(") desunto da confronto con dati fattura originale (") +
                                atteso.format(QStringLiteral("###,###,##0.00")) + QLatin1Char(')'));
            }
            // Written in a transaction of its own (the session's main one is
            // shared by the other windows). The invoice is looked for again
            // there: a record another user stored while this one's messages
            // were open is the one shown, not stored a second time.
            try {
                db::WriteScope scrittura(a, db::TransactionParams::concurrencyNoWait());
                if (const std::optional<journal::partita::RataRitenuta> esistente = journal::partita::PrimaRataRitenuta(
                        a, scrittura.transaction(), dataDoc, numero, fornitore)) {
                    id = esistente->id;
                } else {
                    ritenute.ScriviFattRa(r, scrittura.transaction());
                    scrittura.commit();
                    id = QString::number(r.Id);
                }
            } catch (const db::Error &err) {
                // Stored by another user at the same moment (committed after
                // this one looked, or not committed yet): the invoice's unique
                // key refuses a second record. That user's record is shown
                // once it is committed; until then this one is told.
                if (!err.hasCode(db::code::uniqueKeyViolation) && !err.hasCode(db::code::noDup)) {
                    ui::error(db::messaggioPasso(
                        QStringLiteral("Errore interno durante l'inserimento della ritenuta d'acconto.\r"), err));
                    return;
                }
                db::Transaction rilettura(a, db::TransactionParams::readCommitted());
                rilettura.start();
                const std::optional<journal::partita::RataRitenuta> altrui =
                    journal::partita::PrimaRataRitenuta(a, rilettura, dataDoc, numero, fornitore);
                rilettura.commit();
                if (!altrui) {
                    ui::warning(QStringLiteral("Attenzione: la ritenuta d'acconto di questa fattura è già stata "
                                               "inserita da un altro utente"));
                    return;
                }
                id = altrui->id;
            }
        }
    }
    if (!archivio.Mostra(this, m_dm, id))
        ui::warning(QStringLiteral("Ritenuta con ID ") + id + QStringLiteral(" non trovata"));
    if (!QueryPNota->isOpen())
        riapriLista(chiave);
}

// --- document viewer ------------------------------------------------------------------

void TPartitaForm::VisualizzaDocumento()
{
    if (m_modo != Consultazione)
        return;
    const std::optional<TRigaCorrente> aggiornata = rigaAggiornata();
    if (!aggiornata)
        return;
    const TRigaCorrente &riga = *aggiornata;
    const QString tipo = campo(riga, "TIPOREGISTROIVA");
    if (tipo.isEmpty()) {
        ui::warning(QStringLiteral("La registrazione non ha un registro IVA"));
        return;
    }
    db::Database &a = m_sessione->IBDatabase1;
    bool acquisto = false;
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        const std::optional<QString> tipoIva = journal::partita::TipoIvaRegistro(a, tr, tipo);
        if (!tipoIva) {
            ui::warning(QStringLiteral("Registro IVA non riconosciuto"));
            return;
        }
        acquisto = *tipoIva == QLatin1String("C");
    }
    const QString chiave = campo(riga, "CODICEINTERNO");
    if (!provaBlocco(chiave))
        return;
    qint64 id = 0;
    QString linea;
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        const std::optional<journal::partita::DocumentoRegistrazione> documento =
            journal::partita::DocumentoDellaRegistrazione(a, tr, acquisto, chiave.toLongLong());
        if (!documento) {
            ui::warning(QStringLiteral("Documento non trovato"));
            return;
        }
        id = documento->id;
        linea = documento->linea;
    }
    // A series the viewer cannot take is refused rather than cut (a cut
    // series would name another document).
    const QByteArray testoLinea = linea.toLatin1();
    if (testoLinea.size() > LineaMassima) {
        ui::warning(QStringLiteral("Attenzione: la linea del documento \"") + linea +
                    QStringLiteral("\" è più lunga di 8 caratteri e non può essere visualizzata"));
        return;
    }
    const QString nomeLibreria = QStringLiteral("Vusk.dll");
    auto libreria = platform::Library::load(nomeLibreria);
    if (!libreria) {
        ui::warning(QStringLiteral("Attenzione: file \"Vusk.dll\" mancante"));
        return;
    }
    auto f = reinterpret_cast<FnVisualizza>(
        libreria->resolve(acquisto ? "VisualizzaFatturaCarico" : "VisualizzaFattura"));
    if (!f) {
        ui::warning(QStringLiteral("Attenzione: funzione di chiamata non trovata nel file \"Vusk.dll\""));
        return;
    }
    char buffer[LineaMassima + 1] = {};
    std::copy(testoLinea.constBegin(), testoLinea.constEnd(), buffer);
    f(m_sessione->GetNumUser(), int(id), buffer);
}

// --- unpaid bills ----------------------------------------------------------------------

void TPartitaForm::RegistrazioneInsoluti()
{
    if (m_modo != Consultazione)
        return;
    auto &insoluti = journal::registrazioneInsoluti();
    if (!insoluti.Chiedi || !insoluti.Interroga) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    QString cliente;
    if (RigheLista() > 0)
        cliente = campo(RigaCorrente(), "CODICECLIENTE");
    QDate dataInizio;
    if (!insoluti.Chiedi(this, m_dm, cliente, dataInizio))
        return;
    AggiornaVisualizzazione();

    // The user's own saved query of the schedule.
    qint64 id = 0;
    try {
        id = schedule::PreparaInterrogazioneInsoluti(m_sessione, cliente, dataInizio);
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il settaggio dell'interrogazione scadenze\r"), e));
        return;
    }
    insoluti.Interroga(this, m_sessione, QString::number(id));
    AggiornaVisualizzazione();
}

// --- collections and payments --------------------------------------------------------------

void TPartitaForm::PagamentoFornitore() { incassoPagamento(true); }
void TPartitaForm::IncassoCliente() { incassoPagamento(false); }

void TPartitaForm::incassoPagamento(bool fornitori)
{
    if (m_modo != Consultazione)
        return;
    auto &finestra = journal::incassoPagamento();
    if (!finestra.Esegui) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    if (!fornitori)
        AggiornaVisualizzazione();
    QString soggetto;
    if (RigheLista() > 0)
        soggetto = campo(RigaCorrente(), fornitori ? "CODICEFORNITORE" : "CODICECLIENTE");
    QString chiave;
    if (!finestra.Esegui(this, m_dm, fornitori, soggetto, chiave) || chiave.trimmed().isEmpty())
        return;
    m_sessione->IBTransaction1.restart(); // the entry was written by the other window
    ImpostaRicercaRegistrazioneSingola(chiave.trimmed());
    if (m_modoPagina1 == 1)
        SettaModalitaPagina1(0);
}

// --- intra-EU supplier invoice ---------------------------------------------------------------

void TPartitaForm::FattureFornitoreIntra()
{
    if (m_modo != Consultazione)
        return;
    const QDate data = m_dm->ProponiDataRegistrazione(QDateTime(m_ultimaData, QTime())).date();
    journal::TFtFornIntraForm f(this, m_dm, data);
    if (ui::execModal(&f) != QDialog::Accepted || f.CodiceInternoRegFornitore.isEmpty())
        return;
    // The list reads through the session's transaction: a fresh one sees
    // the new entries.
    m_sessione->IBTransaction1.restart();
    ImpostaRicercaRegistrazioneSingola(f.CodiceInternoRegFornitore);
}

// --- reverse-charge completion ---------------------------------------------------------

void TPartitaForm::ReverseCharge()
{
    // 1-2. The entry, free, and open to changes.
    const std::optional<TRigaCorrente> trovata = rigaPerGenerare();
    if (!trovata)
        return;
    const TRigaCorrente &riga = *trovata;
    const QString chiave = campo(riga, "CODICEINTERNO");
    // 3-9. The configuration.
    auto impostazione = [this](const char *nome) {
        return m_sessione->ValoreTabX(QString::fromLatin1(nome), false).trimmed();
    };
    auto nonCodificata = [](const QString &codice, const QString &ruolo) {
        ui::warning(QStringLiteral("Attenzione: la causale \"") + codice + QStringLiteral("\" (") + ruolo +
                    QStringLiteral(") non è codificata"));
    };
    auto contoNonCodificato = [](const QString &conto) {
        ui::warning(QStringLiteral("Attenzione: il conto \"") + conto +
                    QStringLiteral("\" (ricavi Reverse Charge) non è codificato"));
    };
    ledger::TCausale causale;
    const QString causaleAcquisto = impostazione("CausaleAcqRevChar");
    if (causaleAcquisto.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: manca la configurazione della causale di acquisto Reverse Charge"));
        return;
    }
    if (!m_dm->DecodificaCausale(causaleAcquisto, causale)) {
        nonCodificata(causaleAcquisto, QStringLiteral("acquisto Reverse Charge"));
        return;
    }
    if (campo(riga, "CAUSALE") != causaleAcquisto) {
        ui::warning(QStringLiteral("Attenzione: la registrazione corrente non ha la causale di acquisto Reverse Charge"));
        return;
    }
    const QString causaleVendita = impostazione("CausaleVenCompRevChar");
    if (causaleVendita.isEmpty()) {
        ui::warning(QStringLiteral(
            "Attenzione: manca la configurazione della causale di vendita compensativa Reverse Charge"));
        return;
    }
    ledger::TCausale vendita;
    if (!m_dm->DecodificaCausale(causaleVendita, vendita)) {
        nonCodificata(causaleVendita, QStringLiteral("vendita compensativa Reverse Charge"));
        return;
    }
    const QString contoIva = journal::ContoIvaVendita(vendita);
    if (contoIva.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: la causale \"") + causaleVendita +
                    QStringLiteral("\" (vendita compensativa Reverse Charge) non ha nessun conto configurato di "
                                   "tipo \"IVA IMPONIBILE\""));
        return;
    }
    {
        QString c = contoIva, d;
        if (!m_dm->DecodificaSottoconto(c, d)) {
            contoNonCodificato(contoIva);
            return;
        }
    }
    if (!journal::CodiceIvaCodificato(m_dm, vendita.IvaAutomazioni)) {
        ui::warning(journal::MsgCausaleVenditaSenzaIva(causaleVendita));
        return;
    }
    if (journal::RegistroIvaAcquisti(m_dm, vendita.TipoRegistroIva)) {
        ui::warning(journal::MsgCausaleVenditaSuAcquisti(causaleVendita));
        return;
    }
    const QString causaleGiro = impostazione("CausaleGiroRevChar");
    if (causaleGiro.isEmpty()) {
        ui::warning(QStringLiteral(
            "Attenzione: manca la configurazione della causale di giro compensativo Reverse Charge"));
        return;
    }
    if (!m_dm->DecodificaCausale(causaleGiro, causale)) {
        nonCodificata(causaleGiro, QStringLiteral("giro compensativo Reverse Charge"));
        return;
    }
    const QString campoImpostato = impostazione("CampoRifCliRevChar");
    if (campoImpostato.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: non è stato impostato il nome del campo nei fornitori che indica il "
                                   "cliente di riferimento per il giro compensativo Reverse Charge"));
        return;
    }
    // The column goes into the SQL text: only a column the catalogue has.
    const QString campoRifCli = journal::CampoRifCliVerificato(m_dm, campoImpostato);
    if (campoRifCli.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: il campo \"") + campoImpostato +
                    QStringLiteral("\" indicato nei fornitori per il cliente di riferimento del giro compensativo "
                                   "Reverse Charge non esiste"));
        return;
    }
    const QString contoRicavi = impostazione("ContoRicaviRevChar");
    if (contoRicavi.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: manca la configurazione del conto ricavi Reverse Charge"));
        return;
    }
    {
        QString c = contoRicavi, d;
        if (!m_dm->DecodificaSottoconto(c, d)) {
            contoNonCodificato(contoRicavi);
            return;
        }
    }
    // 10. The document and the supplier.
    const QString nDocumento = campo(riga, "NDOCUMENTO");
    const QDate dataDocumento = riga.valore("DATADOCUMENTO").toDate();
    if (nDocumento.isEmpty() || !dataDocumento.isValid()) {
        ui::warning(QStringLiteral("Attenzione: la registrazione corrente non ha i riferimenti ad un documento"));
        return;
    }
    const QString fornitore = campo(riga, "CODICEFORNITORE");
    if (fornitore.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: la registrazione corrente non ha i riferimenti ad un fornitore"));
        return;
    }
    // The output VAT of the completion is the purchase's total less its
    // taxable amount: both must be there.
    if (riga.valore("IMPORTO").isNull() || riga.valore("IMPONIBILE").isNull()) {
        ui::warning(journal::MsgAcquistoSenzaImporti());
        return;
    }
    db::Database &a = m_sessione->IBDatabase1;
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // An invoice's completion and a credit note's go opposite ways: a
    // purchase that tells neither is completed as neither.
    if (!journal::NotaCreditoAcquisto(a, tr, chiave.toLongLong())) {
        ui::warning(journal::MsgTipoDocumentoIgnoto());
        return;
    }
    const std::optional<journal::FornitoreReverseCharge> datiFornitore =
        journal::LeggiFornitoreReverseCharge(a, tr, campoRifCli, fornitore);
    const bool fornitoreTrovato = datiFornitore.has_value();
    const QString rifCli = datiFornitore ? datiFornitore->cliente : QString();
    const QString contoFornitore = datiFornitore ? datiFornitore->conto.conto : QString();
    // 11. Completed already: the supplier's entry with the reference text,
    // the compensating sales entry of its transitory customer, or the
    // completion's transfer entry.
    const QString dataTestoDoc = dataDocumento.toString(QStringLiteral("dd/MM/yyyy"));
    if (journal::ReverseChargePresente(m_dm, fornitore, journal::RiferimentoReverseCharge(nDocumento, dataTestoDoc),
                                       causaleVendita, rifCli, causaleGiro,
                                       riga.valore("DATAREGISTRAZIONE").toDate(), contoFornitore, nDocumento,
                                       dataDocumento)) {
        ui::warning(QStringLiteral("Attenzione: per la fattura n° ") + nDocumento + QStringLiteral(" del ") +
                    dataTestoDoc + QStringLiteral(" risulta già presente una registrazione Reverse Charge"));
        return;
    }
    // 12. The supplier and its account.
    const QString fornitoreTesto =
        QStringLiteral("Attenzione: la registrazione fa riferimento al fornitore \"") + fornitore + QStringLiteral("\"");
    if (!fornitoreTrovato) {
        ui::warning(fornitoreTesto + QStringLiteral(" che non è codificato"));
        return;
    }
    if (contoFornitore.isEmpty()) {
        ui::warning(fornitoreTesto + QStringLiteral(" che non ha un conto impostato"));
        return;
    }
    if (!datiFornitore->conto.codificato) {
        ui::warning(fornitoreTesto + QStringLiteral(" che ha il conto \"") + contoFornitore +
                    QStringLiteral("\" non codificato"));
        return;
    }
    // 14. The transitory customer, when the supplier has one.
    if (!rifCli.isEmpty()) {
        const journal::ContoSoggetto cliente = journal::LeggiContoSoggetto(a, tr, false, rifCli);
        const QString clienteTesto =
            QStringLiteral("Attenzione: il cliente compensativo di riferimento \"") + rifCli + QStringLiteral("\"");
        if (!cliente.trovato) {
            ui::warning(clienteTesto + QStringLiteral(" non è codificato"));
            return;
        }
        if (!cliente.codificato) {
            ui::warning(clienteTesto + QStringLiteral(" ha il conto \"") + cliente.conto +
                        QStringLiteral("\" che non è codificato"));
            return;
        }
    }
    tr.commit();
    // 13, 15. The window, modal; the list is left as it is.
    journal::TRevCharForm f(this, m_dm, chiave);
    ui::execModal(&f);
}

// --- customs-bill transfer --------------------------------------------------------------

void TPartitaForm::GiroBollaDoganale()
{
    const std::optional<TRigaCorrente> trovata = rigaPerGenerare();
    if (!trovata)
        return;
    const TRigaCorrente &riga = *trovata;
    const QString chiave = campo(riga, "CODICEINTERNO");
    const QString causaleBolle = m_sessione->ValoreTabX(QStringLiteral("CausaleBolleDoga"), false).trimmed();
    const QString causaleGiro = m_sessione->ValoreTabX(QStringLiteral("CausaleGiroBolleDoga"), false).trimmed();
    qint64 causaleGiroN = 0;
    if (causaleBolle.isEmpty() || causaleGiro.isEmpty()) {
        ui::warning(QStringLiteral("Mancano le impostazioni di parametrizzazione"));
        return;
    }
    if (campo(riga, "CAUSALE") != causaleBolle) {
        ui::warning(QStringLiteral(
            "La registrazione corrente non è compatibile con la causale parametrizzata per le bolle doganali"));
        return;
    }
    if (!journal::LeggiIntero(causaleGiro, causaleGiroN)) {
        ui::warning(QStringLiteral("Mancano le impostazioni di parametrizzazione"));
        return;
    }
    // A reason since deleted from the table: the transfer would name a
    // reason nothing decodes.
    {
        ledger::TCausale giroCausale;
        if (!m_dm->DecodificaCausale(causaleGiro, giroCausale)) {
            ui::warning(QStringLiteral("Attenzione: la causale \"") + causaleGiro +
                        QStringLiteral("\" (giro bolle doganali) non è codificata"));
            return;
        }
    }
    ledger::TPNota bolla;
    bolla.DataRegistrazione = riga.valore("DATAREGISTRAZIONE").toDate();
    bolla.Esercizio = campo(riga, "ESERCIZIO");
    bolla.NDocumento = campo(riga, "NDOCUMENTO");
    bolla.DataDocumento = riga.valore("DATADOCUMENTO").toDate();
    bolla.Importo = importo(riga.valore("IMPORTO"));
    bolla.NRigaBollato = int32_t(riga.valore("NRIGABOLLATO").toLongLong());
    bolla.NumeroPartita = campo(riga, "NUMEROPARTITA");

    db::Database &a = m_sessione->IBDatabase1;
    ledger::TMovimenti movimenti;
    m_dm->OttieniMovimentiPNota(chiave, movimenti);
    ledger::TRegistrazione giro;
    journal::ComponiGiroBolla(bolla, movimenti, causaleGiro, giro);
    // Transferred already: same day and transfer reason, and the bill's
    // document (or, without one, its amount). Told to the user.
    const QString descrizione = session::ApiceAcuto(giro.PNota.DescrizioneSupplementare);
    const auto giaGirata = [&](db::Transaction &tr) {
        const std::optional<QString> presente = journal::partita::GiroBollaPresente(
            a, tr, bolla.DataRegistrazione, causaleGiroN, giro.PNota.Importo, giro.PNota.NDocumento,
            giro.PNota.DataDocumento, platform::primiCaratteri(descrizione, 30), descrizione.size() <= 30,
            causaleBolle.toLongLong(), chiave.toLongLong());
        if (presente)
            ui::warning(QStringLiteral("Attenzione: è già presente il giro conto\r(NRegistrazione: ") + *presente +
                        QLatin1Char(')'));
        return presente.has_value();
    };
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        if (giaGirata(tr))
            return;
    }
    // A transfer that does not balance would unbalance the journal: refused.
    platform::Importo dare, avere;
    if (!journal::GiroQuadrato(giro.Movimenti, dare, avere)) {
        ui::warning(QStringLiteral("Attenzione: il giro conto non quadra (Dare ") +
                    dare.format(QStringLiteral("###,###,##0.00")) + QStringLiteral(", Avere ") +
                    avere.format(QStringLiteral("###,###,##0.00")) +
                    QStringLiteral("): i primi 2 movimenti della registrazione devono pareggiare. Giro non effettuato"));
        return;
    }
    if (ui::message(ui::Kind::Confirmation,
                    QStringLiteral("Confermare il giro bolla doganale?\r(Verranno girati solo i primi 2 movimenti "
                                   "della registrazione)"),
                    ui::Yes | ui::No, ui::No) != ui::Yes)
        return;
    // The writer in a transaction of the window's own.
    try {
        db::WriteScope scrittura(a, db::TransactionParams::concurrencyNoWait());
        // Asked again where the transfer is written: another user may have
        // made it while the question was on screen.
        if (giaGirata(scrittura.transaction()))
            return;
        // The door lives past the commit: the date's turn it holds is let go
        // once the transfer is committed.
        ledger::ScritturaRegistrazioni registrazioni(a, scrittura.transaction());
        registrazioni.Scrivi(giro);
        scrittura.commit();
    } catch (const db::Error &e) {
        // A rule of the books (a period, the balance, a text too long) is
        // said as such; anything else is the program's fault.
        if (const QString correzione = ledger::CorrezioneRichiesta(e); !correzione.isEmpty())
            ui::warning(correzione);
        else
            ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio della registrazione:\r"), e));
        return;
    }
    // The list reads through the session's transaction: a fresh one sees
    // the transfer.
    m_sessione->IBTransaction1.restart();
    ImpostaRicercaRegistrazioneSingola(QString::number(giro.PNota.CodiceInterno));
    ui::information(QStringLiteral("Giro effettuato"));
}

} // namespace journal
