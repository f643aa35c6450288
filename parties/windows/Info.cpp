/*
 * Builds the "Info" page of the customer and supplier windows, as a read-only frame and as an edit
 * frame over the same list of columns. The lists differ between customers and suppliers, and
 * session settings then replace captions or hide a field, which is why Inizializza has to run once
 * a session is set. The edit frame checks what was typed and hands back the assignments without
 * storing them. For customers the read-only frame adds buttons for balance, contacts and account
 * ledger, working on the code and account remembered by the last MostraRiga. The setting
 * "ModoContabScad" decides whether balance and ledger come from the current accounting or the one
 * kept before.
 */
#include "parties/windows/Info.h"

#include "framework/forms/ModuleWindow.h"
#include "framework/forms/TTabellaForm.h"
#include "framework/session/TTabXForm.h"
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
// Shortens the lists below to one line per field. The caption alone is read as UTF-8; control and
// column names have to be plain Latin-1. Length and group stay 0 where a row leaves them out.
CampoPagina f(const char *nome, const char *colonna, const char *etichetta, TipoCampo tipo, Scrittura scrittura,
              int lunghezza = 0, int gruppo = 0)
{
    CampoPagina c;
    c.nome = QLatin1String(nome);
    c.colonna = QLatin1String(colonna);
    c.etichetta = QString::fromUtf8(etichetta);
    c.tipo = tipo;
    c.scrittura = scrittura;
    c.lunghezza = lunghezza;
    c.gruppo = gruppo;
    return c;
}

using T = TipoCampo;
using S = Scrittura;

// INFO5 is a text here but a check box for suppliers, so the two lists cannot be merged. PEC and
// SDI are absent because customers have them on page 1.
std::vector<CampoPagina> campiClienti()
{
    return {
        f("CheckInfo3", "INFO3", "Info 3", T::Check, S::FlagUnoONull),
        f("CheckInfo4", "INFO4", "Info 4", T::Check, S::FlagUnoONull),
        f("EditInfo5", "INFO5", "Info  5", T::Testo, S::ComeDigitato, 20),
        f("EditInfo6", "INFO6", "Info  6", T::Testo, S::Decimale, 20),
        f("EditInfo7", "INFO7", "Info  7", T::Testo, S::Decimale, 20),
        f("EditInfo8", "INFO8", "Info  8", T::Testo, S::Decimale, 20),
        f("EditInfo9", "INFO9", "Info  9", T::Testo, S::Testo, 10),
        f("EditInfo10", "INFO10", "Info 10", T::Testo, S::Testo, 15),
        f("EditInfo11", "INFO11", "Info 11", T::Testo, S::Testo, 20),
        f("EditInfo12", "INFO12", "Info 12", T::Testo, S::Testo, 20),
        f("EditInfo13", "INFO13", "Info 13", T::Testo, S::Testo, 20),
        f("EditMailFatturazione", "MAILFATTURAZIONE", "Mail Ft.", T::Testo, S::Testo, 255, 1),
        f("EditMailOrdini", "MAILORDINI", "Mail Ord.", T::Testo, S::Testo, 255, 1),
        f("CheckRegistratoSuInternet", "REGISTRATOSUINTERNET", "Registrato su internet", T::Check, S::FlagUnoONull, 0, 1),
        f("EditPFDataNascita", "PFDATANASCITA", "Data nascita", T::Data, S::Data, 10, 1),
        f("EditPFLuogoNascita", "PFLUOGONASCITA", "Luogo nascita", T::Testo, S::Testo, 64, 1),
    };
}

// The same column can differ from the customers' list in kind or length: INFO7 is written with
// another rule, and the mail fields take 50 characters where customers have 255.
std::vector<CampoPagina> campiFornitori()
{
    return {
        f("CheckInfo3", "INFO3", "Info 3", T::Check, S::FlagUnoONull),
        f("CheckInfo4", "INFO4", "Info 4", T::Check, S::FlagUnoONull),
        f("CheckInfo5", "INFO5", "Info 5", T::Check, S::FlagUnoONull),
        f("EditInfo6", "INFO6", "Info  6", T::Testo, S::Decimale, 20),
        f("EditInfo7", "INFO7", "Info  7", T::Testo, S::Virgola, 20),
        f("EditInfo8", "INFO8", "Info  8", T::Testo, S::Decimale, 20),
        f("EditInfo9", "INFO9", "Info  9", T::Testo, S::Testo, 10),
        f("EditInfo10", "INFO10", "Info 10", T::Testo, S::Testo, 15),
        f("EditInfo11", "INFO11", "Info 11", T::Testo, S::Testo, 20),
        f("EditMailFatturazione", "MAILFATTURAZIONE", "Mail Ft.", T::Testo, S::Testo, 50, 1),
        f("EditMailOrdini", "MAILORDINI", "Mail Ord.", T::Testo, S::Testo, 50, 1),
        f("EditPEC", "PEC_PERFATTURAELETTRONICA", "PEC (Fatt. elett.)", T::Testo, S::Testo, 256, 1),
        f("EditSDI", "SDI_PERFATTURAELETTRONICA", "SDI (Fatt. elett.)", T::Testo, S::Testo, 7, 1),
    };
}

const QStringList gruppiInfo{QStringLiteral("Informazioni"), QString()};

// Blanks around the number are allowed; an empty text or a value beyond 64 bits gives false.
// Callers therefore test for empty first, as an empty field is permitted.
bool intero(const QString &t)
{
    bool ok = false;
    t.trimmed().toLongLong(&ok);
    return ok;
}

// Only whether the text parses matters here; the amount itself is dropped. As with intero, an
// empty field is left out by the caller.
bool numero(const QString &t) { return platform::Importo::parseTyped(t).has_value(); }

QString avvisoNumerico(const PaginaCampi &p, const QString &colonna)
{
    return QStringLiteral("Specificare un valore numerico valido per \"") + p.etichetta(colonna) + QLatin1Char('"');
}

// The customer's note: PEC and SDI code are on page 1.
void notaPecSdi(PaginaCampi *p)
{
    // The note goes into the second group's grid, on a new row below the fields. The view frame
    // adds its buttons afterwards in the same way, so they end up under the note.
    QGridLayout *g = p->Griglia(1);
    auto *h = new QHBoxLayout;
    // A label never touches the button beside it.
    h->setSpacing(10);
    auto *l = new QLabel(QStringLiteral("PEC ft elettroniche - vedi pagina1\r\nSDI ft elettroniche - vedi pagina1"), p);
    l->setObjectName(QStringLiteral("LabelPecSdi"));
    auto *b = new QPushButton(QStringLiteral("?"), p);
    b->setObjectName(QStringLiteral("ButtonHelpPecSdi"));
    b->setAutoDefault(false);
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 8);
    QObject::connect(b, &QPushButton::clicked, p, [] {
        ui::information(QStringLiteral("L'inserimento di pec ed sdi dal 2021 è stato trasferito nella pagina1 della "
                                       "schermata gestione clienti"));
    });
    h->addWidget(l);
    h->addWidget(b);
    h->addStretch(1);
    g->addLayout(h, g->rowCount(), 0, 1, 6);
}

// A sibling library of the suite, loaded by name for one call and freed
// after it; its messages as the contacts history gives them.
template <typename Fn>
void chiamaLibreria(const QString &libreria, const char *funzione, const std::function<void(Fn)> &chiama)
{
    // The library stays loaded only while lib lives, so fn must not be kept, and whatever the
    // called function opens has to be finished when it returns.
    auto lib = platform::Library::load(libreria);
    if (!lib) {
        ui::error(QStringLiteral("Non trovato il file ") + libreria);
        return;
    }
    // Nothing checks this cast: the Fn type must match the exported function's parameters and
    // calling convention exactly, or the call corrupts the stack or its arguments.
    auto fn = reinterpret_cast<Fn>(lib->resolve(funzione));
    if (!fn) {
        ui::error(QStringLiteral("Non trovata funzione \"") + QLatin1String(funzione) + QStringLiteral("\" nel file ") +
                  libreria);
        return;
    }
    // An exception from the call ends here as a message, and the library is still released below.
    try {
        chiama(fn);
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL esterna:\r") + QString::fromUtf8(e.what()));
    } catch (...) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL esterna:\r"));
    }
    try {
        // Released by hand and not left to the end of the scope, so that a failure while unloading
        // gets a message of its own.
        lib.reset();
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore interno in chiusura:\r") + QString::fromUtf8(e.what()));
    }
}

using ShowContattiClienteFormEFn = void (*)(int32_t utente, int32_t zero, const char *codice);
using ShowPartitarioCliFormEFn = void (*)(int32_t utente, const char *conto);

QString contoNonTrovato(const QString &conto)
{
    return QStringLiteral("Conto \"") + conto + QStringLiteral("\" non trovato nel piano dei conti");
}
} // namespace

// Both lists are built at the first call and live until the program ends, so the frames may hold
// references to them.
const std::vector<CampoPagina> &CampiInfo(bool clienti)
{
    static const std::vector<CampoPagina> c = campiClienti(), fo = campiFornitori();
    return clienti ? c : fo;
}

void ImpostaDidascalieInfo(PaginaCampi &p)
{
    TTabXForm *s = p.Sessione;
    const bool clienti = p.clienti();
    const QString prefisso = clienti ? QStringLiteral("Cli_Info") : QStringLiteral("For_Info");
    // The last INFO column of each list: 13 for customers, 11 for suppliers. A list that grows
    // needs its bound raised here, or the new caption cannot be configured.
    const int da = 3, a = clienti ? 13 : 11;
    for (int i = da; i <= a; ++i) {
        const QString colonna = QStringLiteral("INFO") + QString::number(i);
        if (!p.controllo(colonna))
            continue;
        // The caption of INFO9 comes from "Cli_Info9" for a customer and from "For_Info9" for a
        // supplier. An empty setting keeps the caption of the list.
        const QString testo = s->ValoreTabX(prefisso + QString::number(i), false);
        if (testo.isEmpty())
            continue;
        p.didascalia(colonna)->setText(testo);
    }
    if (clienti) {
        // Comes after the loop on purpose: with both settings filled, this text wins over a
        // caption given in "Cli_Info4".
        if (!s->ValoreTabX(QStringLiteral("SogliaSpeseAmm"), false).isEmpty() &&
            !s->ValoreTabX(QStringLiteral("CodArtSpeseAmm"), false).isEmpty())
            p.didascalia(QStringLiteral("INFO4"))->setText(QStringLiteral("Escludi addebito spese amm."));
    } else if (s->ValoreTabX(QStringLiteral("ForDisabilitaAssValutaDoc"), false) != QLatin1String("1")) {
        // INFO7 is the currency of page 2.
        p.controllo(QStringLiteral("INFO7"))->setVisible(false);
        p.didascalia(QStringLiteral("INFO7"))->setVisible(false);
    }
}

// --- view frame -------------------------------------------------------------------

TFrameInfoEdit1::TFrameInfoEdit1(QWidget *parent, bool clienti)
    : PaginaCampi(parent, CampiInfo(clienti), gruppiInfo, clienti, false)
{
    setObjectName(clienti ? "FrameClientiInfoEdit1" : "FrameFornitoInfoEdit1");
    // The captions are buttons, and in the read-only frame a click on them must do nothing. The
    // null receiver removes every connection of the signal, so a handler wanted here has to be
    // connected after this loop.
    for (const CampoPagina &c : campi())
        disconnect(didascalia(c.colonna), &QPushButton::clicked, nullptr, nullptr);
    // Suppliers get no buttons and no balance label, which is why MostraRiga tests LabelSaldo
    // before using it.
    if (!clienti)
        return;
    notaPecSdi(this);
    QGridLayout *g = Griglia(1);
    auto *h = new QHBoxLayout;
    h->setSpacing(10);
    // Each action runs inside ui::guard, and without auto-default the Enter key in a dialog does
    // not set one off by accident.
    auto bottone = [this, h](const char *nome, const QString &testo, void (TFrameInfoEdit1::*azione)()) {
        auto *b = new QPushButton(testo, this);
        b->setObjectName(QLatin1String(nome));
        b->setAutoDefault(false);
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
    // Measured after the bold font is set, since bold digits are wider. The reserved width keeps
    // the buttons to the right from moving when a balance appears.
    LabelSaldo->setMinimumWidth(LabelSaldo->fontMetrics().horizontalAdvance(QStringLiteral("999.999.999.999,99 in Avere")));
    h->addWidget(LabelSaldo);
    ButtonStoricoContatti = bottone("ButtonStoricoContatti", QStringLiteral("Storico contatti"),
                                    &TFrameInfoEdit1::StoricoContattiClick);
    ButtonPartitario = bottone("ButtonPartitario", QStringLiteral("Partitario"), &TFrameInfoEdit1::PartitarioClick);
    h->addStretch(1);
    g->addLayout(h, g->rowCount(), 0, 1, 6);
}

void TFrameInfoEdit1::Inizializza() { ImpostaDidascalieInfo(*this); }

// Remembers code and account for the buttons. A balance on show is erased only when the customer
// changes, so showing the same customer again keeps it while another never appears beside a
// foreign balance.
void TFrameInfoEdit1::MostraRiga(const TRigaCorrente &riga)
{
    PaginaCampi::MostraRiga(riga);
    m_riga = !riga.vuota();
    const QString codice = riga.testo(QStringLiteral("CODICE"));
    if (codice != m_codice && LabelSaldo)
        LabelSaldo->clear();
    m_codice = codice;
    m_conto = riga.testo(QStringLiteral("CONTO"));
}

// Warns by itself, so callers simply return on false. The account is trimmed for the test only and
// handed over as stored; on failure the output is left untouched.
bool TFrameInfoEdit1::contoCliente(QString &conto)
{
    if (!m_riga || m_codice.isEmpty()) {
        ui::warning(QStringLiteral("Nessun cliente selezionato"));
        return false;
    }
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
    if (cartella.isEmpty()) {
        // Asked for only when the session has no value, so a folder set in the session takes
        // precedence over the stored parameter.
        cartella = Sessione->CaricaParametro(QStringLiteral("LavoroDir"));
        if (!cartella.isEmpty())
            Sessione->InserisciQRV(QStringLiteral("LavoroDir"), cartella);
    }
    return cartella;
}

// Tells "no such account" (a warning) from "the chart could not be read" (an error with its
// cause). Either way the user has been told and the caller just stops.
bool TFrameInfoEdit1::contoStorico(const ContabilitaStorica &storica, const QString &conto)
{
    QString errore;
    switch (storica.CercaConto(conto, errore)) {
    case ContabilitaStorica::Esito::Trovato:
        return true;
    case ContabilitaStorica::Esito::NonTrovato:
        ui::warning(contoNonTrovato(conto));
        return false;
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
    // Any value other than "1", an empty one included, leads to the accounting kept before;
    // PartitarioClick draws the same line.
    if (Sessione->ValoreTabX(QStringLiteral("ModoContabScad"), false) == QLatin1String("1")) {
        ledger::TDataModuleQuadrel dm(nullptr, Sessione);
        // DecodificaConto works on a copy, and the balance is computed for the code as that call
        // leaves it. The warning quotes the account as the customer has it.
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
    // Checked before reading the movements, so that a missing account gives a warning and not a
    // balance worked out from no movements.
    if (!contoStorico(storica, conto))
        return;
    std::vector<MovimentoStorico> righe;
    QString errore;
    if (!storica.Movimenti(conto, righe, errore)) {
        ui::error(QStringLiteral("Impossibile accedere alla prima nota:\r") + errore);
        return;
    }
    const Saldo s = SaldoDaMovimenti(righe);
    LabelSaldo->setText(TestoSaldo(s.importo, s.lato));
}

void TFrameInfoEdit1::StoricoContattiClick()
{
    // Needs the customer's code only, so contoCliente is not used here: it would refuse customers
    // without an account.
    if (!m_riga || m_codice.isEmpty()) {
        ui::warning(QStringLiteral("Nessun cliente selezionato"));
        return;
    }
    // The byte array must outlive the call, because constData hands over a pointer into it.
    const QByteArray codice = m_codice.toUtf8();
    const int utente = Sessione->GetNumUser();
    chiamaLibreria<ShowContattiClienteFormEFn>(QStringLiteral("Vimbrost.dll"), "ShowContattiClienteFormE",
                                               [&](ShowContattiClienteFormEFn fn) { fn(utente, 0, codice.constData()); });
}

// Both ways make sure that the account exists before opening anything: the earlier accounting
// through contoStorico, the current one through the chart in the session's database.
void TFrameInfoEdit1::PartitarioClick()
{
    QString conto;
    if (!contoCliente(conto))
        return;
    if (Sessione->ValoreTabX(QStringLiteral("ModoContabScad"), false) != QLatin1String("1")) {
        const ContabilitaStorica storica(cartellaStorica());
        if (!contoStorico(storica, conto))
            return;
        const QByteArray c = conto.toUtf8();
        const int utente = Sessione->GetNumUser();
        chiamaLibreria<ShowPartitarioCliFormEFn>(QStringLiteral("Krondel.dll"), "ShowPartitarioCliFormE",
                                                 [&](ShowPartitarioCliFormEFn fn) { fn(utente, c.constData()); });
        return;
    }
    if (!ledger::PianoDeiConti(Sessione->IBDatabase1).Esiste(conto)) {
        ui::warning(contoNonTrovato(conto));
        return;
    }
    // The window is reached through a function object that may be empty, and calling an empty one
    // would throw; the user gets the "not available" message instead.
    const auto &mostra = journal::finestraPartita().MostraPartitario;
    if (!mostra) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    mostra(this, nullptr, Sessione, conto);
}

// --- edit frame ---------------------------------------------------------------------

TFrameInfoEdit2::TFrameInfoEdit2(QWidget *parent, bool clienti)
    : PaginaCampi(parent, CampiInfo(clienti), gruppiInfo, clienti, true)
{
    setObjectName(clienti ? "FrameClientiInfoEdit2" : "FrameFornitoInfoEdit2");
    if (clienti)
        notaPecSdi(this);
}

void TFrameInfoEdit2::Inizializza()
{
    ImpostaDidascalieInfo(*this);
    // True only for suppliers whose INFO7 is left visible by ImpostaDidascalieInfo; Memorizza
    // relies on it, so Inizializza has to come first.
    Info7 = !m_clienti &&
            Sessione->ValoreTabX(QStringLiteral("ForDisabilitaAssValutaDoc"), false) == QLatin1String("1");
}

void TFrameInfoEdit2::SettaPerInserimento() { pulisci(m_clienti); }

void TFrameInfoEdit2::SettaPerEditazione(const TRigaCorrente &riga)
{
    // Clearing comes before MostraRiga, so that the row's values are the last ones set and nothing
    // of the previous record remains.
    pulisci(true);
    MostraRiga(riga);
}

// Stops at the first invalid field with a warning and leaves frammento as it was; it is filled
// only once all checks have passed. Blank fields count as valid.
bool TFrameInfoEdit2::Memorizza(Frammento &frammento)
{
    // INFO5 is missing here because it must be a whole number, tested separately, and only for
    // customers: for suppliers it is a check box.
    const QStringList numeri = m_clienti ? QStringList{"INFO6", "INFO7", "INFO8"} : QStringList{"INFO6", "INFO8"};
    if (m_clienti && !testo("INFO5").trimmed().isEmpty() && !intero(testo("INFO5"))) {
        ui::warning(avvisoNumerico(*this, QStringLiteral("INFO5")));
        return false;
    }
    for (const QString &c : numeri)
        if (!testo(c).trimmed().isEmpty() && !numero(testo(c))) {
            ui::warning(avvisoNumerico(*this, c));
            return false;
        }
    if (m_clienti) {
        const QString nascita = testo("PFDATANASCITA");
        if (!nascita.trimmed().isEmpty() && !fmt::strToDate(nascita.trimmed()).isValid()) {
            ui::warning(QStringLiteral("Specificare una data valida di nascita"));
            return false;
        }
    }
    // On a suppliers' page with INFO7 hidden, the column is left out of the assignments. Including
    // it would let the hidden field overwrite the currency chosen on page 2.
    frammento = Assegnazioni([this](const CampoPagina &c) {
        return m_clienti || c.colonna != QLatin1String("INFO7") || Info7;
    });
    return true;
}

} // namespace parties
