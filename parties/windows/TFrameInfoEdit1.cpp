/*
 * Shows the info page of the current customer or supplier and, for customers, runs three commands:
 * account balance, contacts history and ledger card. MostraRiga keeps the row's code and account,
 * and the commands work from those, not from the fields on screen. For balance and ledger card the
 * session value "ModoContabScad" picks the source: "1" uses the present ledger, anything else the
 * older accounting read through ContabilitaStorica. The contacts history, and the ledger card of
 * the older accounting, open in sibling libraries loaded for that one call. The commands need
 * Sessione to be set.
 */
#include "parties/windows/TFrameInfoEdit1.h"
#include "parties/windows/CampiInfo.h"

#include "framework/forms/ModuleWindow.h"
#include "framework/forms/TTabellaForm.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "journal/FinestraPartita.h"
#include "journal/FinestreEsterne.h"
#include "ledger/TDataModuleQuadrel.h"
#include "parties/ContabilitaStorica.h"
#include "parties/SaldoContabile.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/core/Library.h"
#include "platform/ui/Interaction.h"
#include "ledger/PianoDeiConti.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>

namespace parties {

namespace {
// A sibling library of the suite, loaded by name for one call and freed
// after it; its messages as the contacts history gives them.
template <typename Fn>
void chiamaLibreria(const QString &libreria, const char *funzione, const std::function<void(Fn)> &chiama)
{
    // lib keeps the library in memory for the length of the call; fn is an address inside it and
    // must not be used once lib is reset.
    auto lib = platform::Library::load(libreria);
    if (!lib) {
        ui::error(QStringLiteral("Non trovato il file ") + libreria);
        return;
    }
    // Nothing checks this cast: Fn must match the exported function's parameters exactly, or the
    // call gets wrong arguments.
    auto fn = reinterpret_cast<Fn>(lib->resolve(funzione));
    if (!fn) {
        ui::error(QStringLiteral("Non trovata funzione \"") + QLatin1String(funzione) + QStringLiteral("\" nel file ") +
                  libreria);
        return;
    }
    // An exception from the call becomes a message here, so control still reaches the release of
    // the library below.
    try {
        chiama(fn);
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL esterna:\r") + QString::fromUtf8(e.what()));
    } catch (...) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL esterna:\r"));
    }
    try {
        // Released explicitly inside its own try, so that a failure on closing gets a different
        // message from a failure in the call.
        lib.reset();
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore interno in chiusura:\r") + QString::fromUtf8(e.what()));
    }
}

using ShowContattiClienteFormEFn = void (*)(int32_t utente, int32_t zero, const char *codice);
using ShowPartitarioCliFormEFn = void (*)(int32_t utente, const char *conto);

// One wording for an account missing from either chart, the present one or the old one.
QString contoNonTrovato(const QString &conto)
{
    return QStringLiteral("Conto \"") + conto + QStringLiteral("\" non trovato nel piano dei conti");
}
} // namespace

using namespace info;

TFrameInfoEdit1::TFrameInfoEdit1(QWidget *parent, bool clienti)
    : PaginaCampi(parent, CampiInfo(clienti), gruppiInfo, clienti, false)
{
    setObjectName(clienti ? "FrameClientiInfoEdit1" : "FrameFornitoInfoEdit1");
    // With receiver and slot both null, this drops every connection to the caption's click, so
    // pressing a caption on this page does nothing.
    for (const CampoPagina &c : campi())
        disconnect(didascalia(c.colonna), &QPushButton::clicked, nullptr, nullptr);
    // For suppliers the three buttons and LabelSaldo stay null; MostraRiga tests LabelSaldo for
    // this reason.
    if (!clienti)
        return;
    notaPecSdi(this);
    QGridLayout *g = Griglia(1);
    auto *h = new QHBoxLayout;
    h->setSpacing(10);
    // Makes a command button and ties it to a method of this class. The click runs inside
    // ui::guard because an exception must not leave a slot and enter Qt's event loop.
    auto bottone = [this, h](const char *nome, const QString &testo, void (TFrameInfoEdit1::*azione)()) {
        QPushButton *b = PulsanteComando(this, QLatin1String(nome), testo);
        connect(b, &QPushButton::clicked, this, [this, azione] { ui::guard([this, azione] { (this->*azione)(); }); });
        h->addWidget(b);
        return b;
    };
    ButtonSaldoContabile = bottone("ButtonSaldoContabile", QStringLiteral("Saldo contabile"),
                                   &TFrameInfoEdit1::SaldoContabileClick);
    LabelSaldo = new QLabel(this);
    LabelSaldo->setObjectName(QStringLiteral("LabelSaldo"));
    QFont grassetto = LabelSaldo->font();
    grassetto.setBold(true);
    LabelSaldo->setFont(grassetto);
    // Measured after the bold font is set, since bold text is wider. Reserving the room for a long
    // balance keeps the buttons to its right from moving when the text appears.
    LabelSaldo->setMinimumWidth(LabelSaldo->fontMetrics().horizontalAdvance(QStringLiteral("999.999.999.999,99 in Avere")));
    h->addWidget(LabelSaldo);
    ButtonStoricoContatti = bottone("ButtonStoricoContatti", QStringLiteral("Storico contatti"),
                                    &TFrameInfoEdit1::StoricoContattiClick);
    ButtonPartitario = bottone("ButtonPartitario", QStringLiteral("Partitario"), &TFrameInfoEdit1::PartitarioClick);
    h->addStretch(1);
    // rowCount() is one past the last row index, so a grid with rows 0 to 3 gets the buttons in
    // row 4, across six columns.
    g->addLayout(h, g->rowCount(), 0, 1, 6);
}

void TFrameInfoEdit1::Inizializza() { ImpostaDidascalieInfo(*this); }

void TFrameInfoEdit1::MostraRiga(const TRigaCorrente &riga)
{
    PaginaCampi::MostraRiga(riga);
    // m_riga is only a flag here: whether there is a current row, which the commands check before
    // anything else.
    m_riga = !riga.vuota();
    const QString codice = riga.testo(QStringLiteral("CODICE"));
    // Compared before m_codice is overwritten. Showing the same customer again keeps the balance
    // already worked out; a different code clears it, so that it is never read as the new
    // customer's.
    if (codice != m_codice && LabelSaldo)
        LabelSaldo->clear();
    m_codice = codice;
    m_conto = riga.testo(QStringLiteral("CONTO"));
}

bool TFrameInfoEdit1::contoCliente(QString &conto)
{
    if (!m_riga || m_codice.isEmpty()) {
        ui::warning(QStringLiteral("Nessun cliente selezionato"));
        return false;
    }
    // Trimming serves only this test, so an account made of blanks counts as missing; the account
    // is handed on exactly as the row holds it. On false, conto is left untouched.
    if (m_conto.trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Il cliente selezionato non ha un conto associato"));
        return false;
    }
    conto = m_conto;
    return true;
}

QString TFrameInfoEdit1::cartellaStorica()
{
    // The session value, or else the user's parameter of the same name (kept
    // per user and firm like "Archivio"); neither: the current folder.
    QString cartella = Sessione->GetV(QStringLiteral("LavoroDir"));
    // A folder found among the parameters is put into the session under the same name. An empty
    // one is not stored, so the parameter is read again at the next call.
    if (cartella.isEmpty()) {
        cartella = Sessione->CaricaParametro(QStringLiteral("LavoroDir"));
        if (!cartella.isEmpty())
            Sessione->InserisciQRV(QStringLiteral("LavoroDir"), cartella);
    }
    return cartella;
}

bool TFrameInfoEdit1::contoStorico(const ContabilitaStorica &storica, const QString &conto)
{
    QString errore;
    switch (storica.CercaConto(conto, errore)) {
    case ContabilitaStorica::Esito::Trovato:
        return true;
    case ContabilitaStorica::Esito::NonTrovato:
        ui::warning(contoNonTrovato(conto));
        return false;
    // The one case that leaves the switch: the message below is for a chart that could not be
    // read, as opposed to an account that is not in it.
    case ContabilitaStorica::Esito::Errore:
        break;
    }
    ui::error(QStringLiteral("Impossibile accedere al piano dei conti:\r") + errore);
    return false;
}

void TFrameInfoEdit1::SaldoContabileClick()
{
    QString conto;
    if (!contoCliente(conto))
        return;
    // Only exactly "1" selects the present ledger; an empty or any other value falls through to
    // the older accounting.
    if (Sessione->ValoreTabX(QStringLiteral("ModoContabScad"), false) == QLatin1String("1")) {
        ledger::TDataModuleQuadrel dm(nullptr, Sessione);
        // The copy goes through DecodificaConto and on to CalcolaSaldo, while conto keeps the
        // customer's original account for the warning.
        QString codice = conto, descrizione;
        if (!dm.DecodificaConto(codice, descrizione)) {
            ui::warning(contoNonTrovato(conto));
            return;
        }
        platform::Importo saldo;
        QString lato;
        dm.CalcolaSaldo(codice, saldo, lato);
        LabelSaldo->setText(TestoSaldo(saldo, lato));
        return;
    }
    // The accounting kept before, in the folder of "LavoroDir".
    const ContabilitaStorica storica(cartellaStorica());
    // Checked before the movements are read, so that an unknown account gives a warning and not a
    // balance computed from no movements.
    if (!contoStorico(storica, conto))
        return;
    std::vector<MovimentoStorico> righe;
    QString errore;
    if (!storica.Movimenti(conto, righe, errore)) {
        ui::error(QStringLiteral("Impossibile accedere alla prima nota:\r") + errore);
        return;
    }
    // LabelSaldo is written only once the whole calculation has succeeded; every earlier return
    // leaves its text as it was.
    const Saldo s = SaldoDaMovimenti(righe);
    LabelSaldo->setText(TestoSaldo(s.importo, s.lato));
}

void TFrameInfoEdit1::StoricoContattiClick()
{
    // contoCliente is not used here because it also insists on an account, while the contacts
    // history needs just the customer's code.
    if (!m_riga || m_codice.isEmpty()) {
        ui::warning(QStringLiteral("Nessun cliente selezionato"));
        return;
    }
    // The bytes are held in a local because constData() points into them; chiamaLibreria runs the
    // lambda before it returns, so the pointer and the captured references stay valid for the
    // call.
    const QByteArray codice = m_codice.toUtf8();
    const int utente = Sessione->GetNumUser();
    chiamaLibreria<ShowContattiClienteFormEFn>(QStringLiteral("Vimbrost.dll"), "ShowContattiClienteFormE",
                                               [&](ShowContattiClienteFormEFn fn) { fn(utente, 0, codice.constData()); });
}

void TFrameInfoEdit1::PartitarioClick()
{
    QString conto;
    if (!contoCliente(conto))
        return;
    // The reverse of the test in SaldoContabileClick: here the older accounting is dealt with
    // first, and the present ledger follows below.
    if (Sessione->ValoreTabX(QStringLiteral("ModoContabScad"), false) != QLatin1String("1")) {
        const ContabilitaStorica storica(cartellaStorica());
        if (!contoStorico(storica, conto))
            return;
        // Kept in a local until the library call is over, like the code in StoricoContattiClick.
        const QByteArray c = conto.toUtf8();
        const int utente = Sessione->GetNumUser();
        chiamaLibreria<ShowPartitarioCliFormEFn>(QStringLiteral("Krondel.dll"), "ShowPartitarioCliFormE",
                                                 [&](ShowPartitarioCliFormEFn fn) { fn(utente, c.constData()); });
        return;
    }
    // The account is looked up in the present chart first, so a customer tied to a missing account
    // gets a warning and the card is not opened.
    if (!ledger::PianoDeiConti(Sessione->IBDatabase1).Esiste(conto)) {
        ui::warning(contoNonTrovato(conto));
        return;
    }
    const auto &mostra = journal::finestraPartita().MostraPartitario;
    // MostraPartitario can be unset; calling it without this test would fail, so the user is told
    // that the window is not available.
    if (!mostra) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    mostra(this, nullptr, Sessione, conto);
}

} // namespace parties
