/*
 * Completes a purchase entry with two more, a compensating sale and a transfer, which are
 * confirmed together or not at all. The window reads the purchase by its internal code into
 * m_acquisto and shows it; when it has no customer, ButtonGenCliClick creates one from the
 * supplier and puts the code there. ButtonGenMovClick needs that customer: it checks reasons and
 * accounts, reads the purchase again in the writing transaction, and looks for entries already
 * made both before and after writing the sale. The dialog is accepted only once both entries are
 * confirmed, while a refusal or an error leaves it open.
 */
#include "journal/windows/RevCharForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "journal/FinestreEsterne.h"
#include "journal/LettureReverseCharge.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/FinestreContabili.h"
#include "ledger/PianoDeiConti.h"
#include "parties/LettureSoggetti.h"
#include "parties/ScritturaSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <memory>

namespace journal {

namespace {

// Read committed: it sees a customer created a moment ago by this window.
journal::ContoSoggetto contoDi(ledger::TDataModuleQuadrel *dm, bool fornitore, const QString &codice)
{
    // A new transaction for each call, local to it, so the answer does not depend on how long the
    // window has been open.
    db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    return journal::LeggiContoSoggetto(dm->Archivio(), tr, fornitore, codice);
}

QString conErrore(const QString &testo, const db::Error &e) { return db::messaggioPasso(testo, e); }

} // namespace

TRevCharForm::TRevCharForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, const QString &codiceInterno)
    : QDialog(owner), m_dm(dataModule)
{
    setObjectName(QStringLiteral("RevCharForm"));
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Reverse charge - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\DRUBOVA.ICO"));

    // The settings are read once, when the window opens, while the reasons and accounts they name
    // are decoded again at each generation. They must precede leggiAcquisto, which uses
    // m_campoRifCli.
    m_causaleVendita = s->ValoreTabX(QStringLiteral("CausaleVenCompRevChar"), false).trimmed();
    m_causaleGiro = s->ValoreTabX(QStringLiteral("CausaleGiroRevChar"), false).trimmed();
    // The same field name serves the reading of the purchase and, in ButtonGenCliClick, the link
    // from supplier to customer, so both work on one field.
    m_campoRifCli = journal::CampoRifCliVerificato(m_dm, s->ValoreTabX(QStringLiteral("CampoRifCliRevChar"), false));
    m_contoRicavi = s->ValoreTabX(QStringLiteral("ContoRicaviRevChar"), false).trimmed();

    auto *v = new QVBoxLayout(this);
    auto *dati = new QFormLayout;
    LabelDocumento = new QLabel(this);
    LabelFornitore = new QLabel(this);
    LabelCliente = new QLabel(this);
    LabelImporti = new QLabel(this);
    LabelDocumento->setObjectName(QStringLiteral("LabelDocumento"));
    LabelFornitore->setObjectName(QStringLiteral("LabelFornitore"));
    LabelCliente->setObjectName(QStringLiteral("LabelCliente"));
    LabelImporti->setObjectName(QStringLiteral("LabelImporti"));
    dati->addRow(QStringLiteral("Documento:"), LabelDocumento);
    dati->addRow(QStringLiteral("Fornitore:"), LabelFornitore);
    dati->addRow(QStringLiteral("Cliente transitorio:"), LabelCliente);
    dati->addRow(QStringLiteral("Importi:"), LabelImporti);
    v->addLayout(dati);

    ButtonGenCli = new QPushButton(QStringLiteral("Genera &cliente transitorio Rev. Ch."), this);
    ButtonGenMov = new QPushButton(QStringLiteral("&Genera movimenti integr. Rev. Ch."), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Ch&iudi"), this);
    ButtonGenCli->setObjectName(QStringLiteral("ButtonGenCli"));
    ButtonGenMov->setObjectName(QStringLiteral("ButtonGenMov"));
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    for (QPushButton *b : {ButtonGenCli, ButtonGenMov, ButtonChiudi}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
        // one of them; here creating or generating takes a deliberate click.
        b->setAutoDefault(false);
        v->addWidget(b);
    }
    connect(ButtonGenCli, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGenCliClick(); }); });
    connect(ButtonGenMov, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGenMovClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });

    leggiAcquisto(codiceInterno);
    // Must follow leggiAcquisto, which fills in the customer: a purchase that already has one
    // needs no other.
    ButtonGenCli->setEnabled(m_acquisto.cliente.isEmpty());
    mostraDati();
    resize(520, sizeHint().height());
}

TRevCharForm::~TRevCharForm() = default;

void TRevCharForm::leggiAcquisto(const QString &codiceInterno)
{
    bool ok = false;
    const qint64 chiave = codiceInterno.trimmed().toLongLong(&ok);
    // A code that is not a whole number leaves the members as they were: " 1234 " is read as 1234,
    // "12a" stops here.
    if (!ok)
        return;
    m_chiave = chiave;
    db::Database &a = m_dm->Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    std::optional<journal::AcquistoLetto> letto = journal::LeggiAcquistoReverseCharge(a, tr, m_campoRifCli, chiave);
    if (!letto)
        return;
    // The three values are replaced together and only when the purchase was found, so the labels
    // and the check on the amounts refer to the same reading.
    m_acquisto = letto->acquisto;
    m_ragSocFornitore = letto->ragSocFornitore;
    m_importiImpostati = letto->importiImpostati;
}

// Called again whenever m_acquisto changes, to keep the labels in step with it. The tax is not
// stored but is the total less the taxable amount: 122 and 100 show a tax of 22.
void TRevCharForm::mostraDati()
{
    const journal::AcquistoReverseCharge &p = m_acquisto;
    const QString formato = QStringLiteral("###,###,##0.00");
    LabelDocumento->setText(QStringLiteral("n° ") + p.nDocumento + QStringLiteral(" del ") + p.dataDocumento);
    LabelFornitore->setText(m_ragSocFornitore.isEmpty() ? p.fornitore
                                                        : p.fornitore + QStringLiteral(" - ") + m_ragSocFornitore);
    LabelCliente->setText(p.cliente.isEmpty() ? QStringLiteral("(nessuno)") : p.cliente);
    LabelImporti->setText(QStringLiteral("Totale ") + p.importo.format(formato) + QStringLiteral(" - Imponibile ") +
                          p.imponibile.format(formato) + QStringLiteral(" - Imposta ") +
                          (p.importo - p.imponibile).format(formato));
}

void TRevCharForm::ButtonGenCliClick()
{
    if (ui::message(ui::Kind::Confirmation,
                    QStringLiteral("Creare un cliente transitorio per il fornitore della registrazione corrente?"),
                    ui::Yes | ui::No, ui::No) != ui::Yes)
        return;
    journal::CodiciClienti &codici = journal::codiciClienti();
    // Proponi is a function supplied from elsewhere and may be unset, so it is tested before the
    // call, as is ScegliContoSoggetto below.
    if (!codici.Proponi) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    TTabXForm *s = m_dm->Sessione();
    QString codice;
    if (!codici.Proponi(this, s, codice) || codice.trimmed().isEmpty())
        return;
    codice = codice.trimmed();
    if (!ui::input(QStringLiteral("Nuovo cliente"), QStringLiteral("Codice"), codice))
        return;
    // The user may have changed the proposed code, so it is trimmed and tested again; a blank one
    // counts as giving up, without a message.
    codice = codice.trimmed();
    if (codice.isEmpty())
        return;
    if (const QString lungo = parties::TDataModuleCliForF::AvvisoCodiceLungo(codice); !lungo.isEmpty()) {
        ui::warning(lungo);
        return;
    }
    // Checked before the account dialog opens, so that a code already taken does not first lead to
    // a new account in the chart.
    if (parties::TDataModuleCliForF(nullptr, s).CodiceClienteGiaInUso(codice)) {
        ui::warning(QStringLiteral("Attenzione: il codice inserito è già in uso"));
        return;
    }
    QString conto;
    const auto &scegliConto = ledger::finestreContabili().ScegliContoSoggetto;
    if (!scegliConto) {
        ui::warning(ledger::MsgNonDisponibile());
        return;
    }
    // The accounts in the chart before the dialog: one the dialog creates
    // for the customer goes again when the customer cannot be made, or it
    // would stay in the chart with nobody on it.
    ledger::PianoDeiConti piano(m_dm->Archivio());
    QSet<QString> contiPrima;
    // The codes are stored trimmed, so blanks at their ends do not make an old account look new in
    // the comparison after a failure.
    for (const ledger::PianoDeiConti::Voce &v : piano.Elenco(3))
        contiPrima.insert(v.codice.trimmed());
    // Cancelling the choice does not stop the creation: the customer is made with an empty
    // account, and the clean-up below then has nothing to remove.
    if (!scegliConto(this, m_dm, codice, QString(), 0, conto))
        conto.clear();
    parties::ScritturaSoggetti soggetti(m_dm->Archivio());
    try {
        soggetti.ClienteDaFornitore(codice, conto, m_acquisto.fornitore);
    } catch (const db::Error &e) {
        // As when a party is deleted: an account with journal rows or
        // another party on it stays.
        QString erroreConto;
        // With A and B in the chart before the dialog, a chosen C counts as new and may be
        // removed, while B stays. An account another user added in the meantime would look new
        // too, which the two tests below cover when it is already in use.
        if (!conto.isEmpty() && !contiPrima.contains(conto)) {
            try {
                if (!piano.Movimentato(conto) &&
                    !parties::LettureSoggetti::ContoDiAltri(m_dm->Archivio(), true, QString(), conto))
                    piano.Elimina(conto);
            } catch (const db::Error &ec) {
                // Kept for later instead of shown at once, so that the user first reads why the
                // customer was not created and then why the account was left behind.
                erroreConto = db::messaggioPasso(QStringLiteral("Errore interno durante l'eliminazione del conto:\n"), ec);
            }
        }
        ui::error(conErrore(QStringLiteral("Errore interno durante la creazione del nuovo cliente \r"), e));
        if (!erroreConto.isEmpty())
            ui::error(erroreConto);
        return;
    }
    // The customer stays created also when the link fails.
    try {
        soggetti.CollegaCliente(m_acquisto.fornitore, m_campoRifCli, codice);
    } catch (const db::Error &e) {
        ui::error(conErrore(QStringLiteral("Errore interno durante l'associazione del cliente al fornitore \r"), e));
    }
    // Disabled also when only the link failed: the customer exists by now, and another click would
    // make a second one.
    ButtonGenCli->setEnabled(false);
    // Set even without the link, so the entries can still be generated from this window;
    // ButtonGenMovClick keeps this code when it reads the purchase again.
    m_acquisto.cliente = codice;
    mostraDati();
    ui::information(QStringLiteral("Creato cliente transitorio"));
}

void TRevCharForm::ButtonGenMovClick()
{
    // A reference, so the assignment further down, after the new reading, renews the window's own
    // m_acquisto and with it the labels.
    journal::AcquistoReverseCharge &p = m_acquisto;
    if (p.cliente.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: manca il cliente transitorio"));
        return;
    }
    // Without the total or the taxable amount the output VAT (the one less
    // the other) would be the whole total, or less than nothing.
    if (!m_importiImpostati) {
        ui::warning(journal::MsgAcquistoSenzaImporti());
        return;
    }
    if (ui::message(ui::Kind::Confirmation, QStringLiteral("Generare i movimenti integrativi Reverse Charge?"),
                    ui::Yes | ui::No, ui::No) != ui::Yes)
        return;

    // The reasons and accounts as they are now.
    ledger::TCausale vendita, giro;
    if (!m_dm->DecodificaCausale(m_causaleVendita, vendita)) {
        ui::warning(QStringLiteral("Attenzione: la causale \"") + m_causaleVendita +
                    QStringLiteral("\" (vendita compensativa Reverse Charge) non è codificata"));
        return;
    }
    QString contoIva = journal::ContoIvaVendita(vendita);
    if (contoIva.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: la causale \"") + m_causaleVendita +
                    QStringLiteral("\" (vendita compensativa Reverse Charge) non ha nessun conto configurato di "
                                   "tipo \"IVA IMPONIBILE\""));
        return;
    }
    // The accounts are written as they decode: a code typed with
    // separators is the account it names, a mastro or conto takes no
    // postings.
    {
        // Decoding works on a copy, so a refusal still quotes the code as it was configured; only
        // a successful decoding replaces contoIva.
        QString c = contoIva, d;
        if (!m_dm->DecodificaSottoconto(c, d)) {
            ui::warning(QStringLiteral("Attenzione: il conto \"") + contoIva +
                        QStringLiteral("\" (ricavi Reverse Charge) non è codificato"));
            return;
        }
        contoIva = c;
    }
    // The VAT row takes the reason's VAT code: one the VAT codes lack would
    // be a VAT row no book can read.
    if (!journal::CodiceIvaCodificato(m_dm, vendita.IvaAutomazioni)) {
        ui::warning(journal::MsgCausaleVenditaSenzaIva(m_causaleVendita));
        return;
    }
    // Output VAT: never on a register of the purchases.
    if (journal::RegistroIvaAcquisti(m_dm, vendita.TipoRegistroIva)) {
        ui::warning(journal::MsgCausaleVenditaSuAcquisti(m_causaleVendita));
        return;
    }
    if (!m_dm->DecodificaCausale(m_causaleGiro, giro)) {
        ui::warning(QStringLiteral("Attenzione: la causale \"") + m_causaleGiro +
                    QStringLiteral("\" (giro compensativo Reverse Charge) non è codificata"));
        return;
    }
    QString contoRicavi = m_contoRicavi;
    {
        QString c = m_contoRicavi, d;
        // An empty setting is refused before any decoding, and the message then shows empty quotes
        // in place of the code.
        if (m_contoRicavi.isEmpty() || !m_dm->DecodificaSottoconto(c, d)) {
            ui::warning(QStringLiteral("Attenzione: il conto \"") + m_contoRicavi +
                        QStringLiteral("\" (ricavi Reverse Charge) non è codificato"));
            return;
        }
        contoRicavi = c;
    }
    // Both accounts must be in the chart: an entry on an account that is
    // not there would not balance any ledger.
    const journal::ContoSoggetto fornitore = contoDi(m_dm, true, p.fornitore);
    // All three conditions are needed to post on the supplier: it exists, it has an account, and
    // that account is in the chart. The message names the first that fails, in this order.
    if (!fornitore.trovato || fornitore.conto.isEmpty() || !fornitore.codificato) {
        ui::warning(QStringLiteral("Attenzione: la registrazione fa riferimento al fornitore \"") + p.fornitore +
                    (!fornitore.trovato        ? QStringLiteral("\" che non è codificato")
                     : fornitore.conto.isEmpty() ? QStringLiteral("\" che non ha un conto impostato")
                                                 : QStringLiteral("\" che ha il conto \"") + fornitore.conto +
                                                       QStringLiteral("\" non codificato")));
        return;
    }
    const journal::ContoSoggetto cliente = contoDi(m_dm, false, p.cliente);
    if (!cliente.trovato) {
        ui::warning(QStringLiteral("Attenzione: il cliente compensativo di riferimento \"") + p.cliente +
                    QStringLiteral("\" non è codificato"));
        return;
    }
    if (!cliente.codificato) {
        ui::warning(QStringLiteral("Attenzione: il cliente compensativo di riferimento \"") + p.cliente +
                    QStringLiteral("\" ha il conto \"") + cliente.conto + QStringLiteral("\" che non è codificato"));
        return;
    }
    // The purchase as it is now, read in the transaction that writes its
    // entries: another user may have changed it, or deleted it, since the
    // window read it.
    ledger::ScritturaRegistrazioni scrittura(*m_dm);
    {
        // Without a positive key nothing is read, and the empty result gets the same refusal as a
        // purchase deleted in the meantime.
        const std::optional<journal::AcquistoLetto> ora =
            m_chiave > 0 ? journal::LeggiAcquistoReverseCharge(m_dm->Archivio(), scrittura.transazione(), m_campoRifCli,
                                                               m_chiave)
                         : std::nullopt;
        // The supplier must still be the same because its account was looked up above from
        // p.fornitore; with another supplier the transfer would be posted on the wrong account.
        if (!ora || ora->acquisto.fornitore != p.fornitore) {
            ui::warning(QStringLiteral("Attenzione: la registrazione selezionata è in uso da parte di un altro utente "
                                       "o è già stata eliminata"));
            return;
        }
        // Copied before p is overwritten, as p is m_acquisto itself. The name hides the outer
        // cliente only inside this block; after it, cliente.conto is again the account found
        // above.
        const QString cliente = p.cliente; // this window's, also when its link to the supplier failed
        p = ora->acquisto;
        p.cliente = cliente;
        m_importiImpostati = ora->importiImpostati;
        // Shown before the checks that follow, so a refusal appears over the data it is about and
        // not over those of the first reading.
        mostraDati();
        if (!m_importiImpostati) {
            ui::warning(journal::MsgAcquistoSenzaImporti());
            return;
        }
        if (!ora->tipoNoto) {
            ui::warning(journal::MsgTipoDocumentoIgnoto());
            return;
        }
    }
    // Built from the purchase just read again, so the search for earlier entries uses its present
    // number and date.
    const QString riferimento = journal::RiferimentoReverseCharge(p.nDocumento, p.dataDocumento);
    auto giaCompletato = [&] {
        // Captured by reference, the same values serve both calls. The document date is text and
        // is parsed day first, so 05/03/2024 is 5 March; a text in another form gives an invalid
        // QDate.
        if (!journal::ReverseChargePresente(m_dm, p.fornitore, riferimento, vendita.Codice, p.cliente, giro.Codice,
                                            p.dataRegistrazione, fornitore.conto, p.nDocumento,
                                            QDate::fromString(p.dataDocumento, QStringLiteral("dd/MM/yyyy"))))
            return false;
        // Undone before the user is told: what this write holds (the sales
        // register's turn, the date's) is not held while the warning waits.
        scrittura.Annulla();
        ui::warning(QStringLiteral("Attenzione: per la fattura n° ") + p.nDocumento + QStringLiteral(" del ") +
                    p.dataDocumento + QStringLiteral(" risulta già presente una registrazione Reverse Charge"));
        // True means the user has been told and the write undone, so the callers have only to
        // return.
        return true;
    };
    if (giaCompletato())
        return;

    ledger::TRegistrazione regVendita, regGiro;
    // Read in the writing transaction, like the purchase, so the entries are composed from data
    // seen by the transaction that stores them.
    const journal::CodiciIvaReverseCharge codiciIva =
        journal::LeggiCodiciIvaReverseCharge(m_dm->Archivio(), scrittura.transazione());
    // Composes both entries in memory, with nothing written yet. An empty answer means they are
    // ready, any other text is the reason to show; the write is undone before the warning so that
    // it holds nothing while the user reads.
    if (const QString rifiuto = journal::ComponiReverseCharge(p, vendita, codiciIva, contoIva, giro, contoRicavi,
                                                              cliente.conto, fornitore.conto, regVendita, regGiro);
        !rifiuto.isEmpty()) {
        scrittura.Annulla();
        ui::warning(rifiuto);
        return;
    }

    // One transaction: a failure at any step leaves none of the entries.
    QString passo;
    try {
        // Set before each step so that the catch below can name the one that failed: an error
        // while numbering the transfer is reported as a protocol anomaly, not as a failed save.
        passo = QStringLiteral("Errore interno durante il salvataggio della registrazione vendita compensativa:\r");
        scrittura.Scrivi(regVendita);
        passo = QStringLiteral(
            "Anomalia durante la gestione del n° protocollo della registrazione vendita compensativa:\r");
        // The internal code is taken from regVendita after Scrivi, so one assigned during the
        // writing is the one used. This step must stay ahead of the second giaCompletato, which
        // relies on the turn it holds.
        scrittura.AssegnaNProtocolloPNota(QString::number(regVendita.PNota.CodiceInterno), true);
        // Checked again now that this write holds the sales register's turn
        // (and the date's), which another user completing the purchase holds
        // until their entries are committed: of two users at once the second
        // finds the first's entries here, read committed, where the check
        // above could not. Leaving undoes what this write holds.
        if (giaCompletato())
            return;
        passo = QStringLiteral("Errore interno durante il salvataggio della registrazione giro compensativo:\r");
        scrittura.Scrivi(regGiro);
        // The transfer gets a protocol number only when its reason has both a register type and a
        // register number other than 0; with either missing it is written without one. The sale is
        // numbered in every case.
        if (!giro.TipoRegistroIva.trimmed().isEmpty() && giro.NRegistroIva != 0) {
            passo = QStringLiteral(
                "Anomalia durante la gestione del n° protocollo della registrazione giro compensativo:\r");
            scrittura.AssegnaNProtocolloPNota(QString::number(regGiro.PNota.CodiceInterno), true);
        }
        // Set back because the numbering may have changed it: an error in Conferma is then
        // reported as a failure to save.
        passo = QStringLiteral("Errore interno durante il salvataggio della registrazione giro compensativo:\r");
        scrittura.Conferma();
    } catch (const db::Error &e) {
        // An error for which CorrezioneRichiesta has a text is shown as a warning with that text
        // alone; others show the failed step with the database message. In both cases the window
        // stays open for another try.
        const QString correzione = ledger::CorrezioneRichiesta(e);
        if (!correzione.isEmpty())
            ui::warning(correzione);
        else
            ui::error(conErrore(passo, e));
        return;
    }
    // Reached only after Conferma, so the message and the accepted result both mean that the
    // entries are stored.
    ui::information(QStringLiteral("Generazione effettuata"));
    accept();
}

// Closing undoes nothing: a customer created from this window stays, even if no entries were
// generated.
void TRevCharForm::ButtonChiudiClick() { reject(); }

} // namespace journal
