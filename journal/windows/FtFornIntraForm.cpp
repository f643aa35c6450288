/*
 * Enters one supplier invoice or credit note and turns it into three ledger registrations
 * (purchase, sale and transfer) plus the supplier's instalments. Picking the document type fills
 * the reasons, registers and VAT codes; typed codes are decoded shortly after the last keystroke
 * and checked again when the field is left. OK hands the raw texts to VerificaOk, which either
 * names the field to correct or returns the parsed document and its two sides for scrivi to
 * compose and store. Everything is written in a single transaction, and the window closes only
 * after its commit, with the purchase's internal code left in CodiceInternoRegFornitore.
 */
#include "journal/windows/FtFornIntraForm.h"
#include "ledger/NumeroDocumento.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditCambio.h"
#include "framework/widgets/EditData.h"
#include "journal/RegoleIntraDb.h"
#include "journal/FinestreEsterne.h"
#include "journal/LettureFtFornIntra.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/core/Formats.h"
#include "platform/db/ReadScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/ScadenzeDocumento.h"
#include "schedule/TScritturaScadenze.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

using journal::intra::Documento;
using journal::intra::Lato;
using platform::Importo;

namespace journal {

namespace {

// Besides being the text of both protocol warnings, this string decides the width kept free for
// them, since the column is sized from the label that carries it.
const QString MsgProtocolloDiverso =
    QStringLiteral("N° protocollo reg. IVA diverso rispetto a quello calcolato dalle registraz.");

// Swaps each apostrophe for an acute accent character (U+00B4), so "dell'Arte" becomes
// "dell´Arte". The string is taken by value, so the caller's text stays as it was. In this window
// it is applied to the bank texts stored with the instalments.
QString conAccento(QString s)
{
    s.replace(QLatin1Char('\''), QChar(0x00B4));
    return s;
}

// A typed integer code; nothing when the text is not one (no row has it).
std::optional<qint64> intero(const QString &testo)
{
    // The conversion fails on an empty text, on letters and on a number beyond 64 bits, and all
    // three come back as nothing rather than as 0. Outer spaces are accepted: " 12 " gives 12,
    // "3A" gives nothing.
    bool ok = false;
    const qint64 v = testo.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

// The data module must not be null: the initialiser list already asks it for the session, which
// the window title needs. The controls have to exist before the date is set and the lists are
// loaded, because both write straight into them. An invalid date leaves the registration date
// empty.
TFtFornIntraForm::TFtFornIntraForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, const QDate &dataRegistrazione)
    : QDialog(owner), m_dm(dataModule), m_sessione(dataModule->Sessione())
{
    setObjectName(QStringLiteral("FtFornIntraForm"));
    setWindowTitle(QStringLiteral("Inserimento fattura fornitore INTRA - Utente: ") + m_sessione->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + m_sessione->DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\Drubova.ICO"));
    creaControlli();
    EditDataRegistrazione->setText(dataRegistrazione.isValid() ? fmt::dateToStr(dataRegistrazione) : QString());
    caricaListe();
}

TFtFornIntraForm::~TFtFornIntraForm() = default;

// --- controls ----------------------------------------------------------------------------

void TFtFornIntraForm::creaControlli()
{
    auto *v = new QVBoxLayout(this);
    // Appends a new row at the bottom of the main layout, so the order in which the blocks below
    // run is their order on screen.
    auto riga = [v]() {
        auto *h = new QHBoxLayout;
        v->addLayout(h);
        return h;
    };
    auto pulsante = [this](const QString &testo, const char *nome) {
        return PulsanteComando(this, QString::fromLatin1(nome), testo);
    };
    auto didascalia = [this](const QString &testo, const char *nome, QWidget *controllo = nullptr) {
        return BottoneDidascalia(this, testo, controllo, QString::fromLatin1(nome), true);
    };
    auto solaLettura = [this](const char *nome, int caratteri) {
        return CampoTesto(this, QString::fromLatin1(nome), true, 0, caratteri);
    };
    // The width in characters comes first here and the text length second, the reverse of
    // CampoTesto. modificabile(name, 12, 20) therefore makes a field 12 characters wide with a
    // length of 20; swapping the two still compiles.
    auto modificabile = [this](const char *nome, int caratteri, int lunghezza = 0) {
        return CampoTesto(this, QString::fromLatin1(nome), false, lunghezza, caratteri);
    };
    auto decodifica = [this](const char *nome, int larghezza) {
        return CampoDecodifica(this, QString::fromLatin1(nome), larghezza);
    };
    auto virgola = [this](const char *nome, bool cambio = false) {
        // The two pointer types meet in one conditional expression, which compiles only because
        // one class derives from the other. The lambda returns the base type, so the exchange rate
        // field is handled like the amounts from here on.
        auto *e = cambio ? new TEditCambio(this) : new TEditVirgola(this);
        e->setObjectName(QString::fromLatin1(nome));
        LarghezzaInCaratteri(e, 14);
        return e;
    };
    // Single-shot timers of 200 ms that the text handlers stop and start again at each change, so
    // a lookup waits for a pause in typing. Keystrokes at 0, 100 and 150 ms cause one lookup, at
    // about 350 ms, instead of three.
    auto timer = [this](const char *nome) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(nome));
        t->setInterval(200);
        t->setSingleShot(true);
        return t;
    };

    // Registration date and kind of document.
    EditDataRegistrazione = CampoTesto<TEditData>(this, QStringLiteral("EditDataRegistrazione"), true, 0, 11);
    ButtonDataRegistro = pulsante(QStringLiteral("&Data Reg."), "ButtonDataRegistro");
    ComboTipoFattura = new QComboBox(this);
    ComboTipoFattura->setObjectName(QStringLiteral("ComboTipoFattura"));
    ComboTipoFattura->setMinimumContentsLength(20);
    ButtonTipoFattura = didascalia(QStringLiteral("Tipo fatt."), "ButtonTipoFattura", ComboTipoFattura);
    EditFt_Nc = solaLettura("EditFt_Nc", 11);
    {
        auto *h = riga();
        h->addWidget(ButtonDataRegistro);
        h->addWidget(EditDataRegistrazione);
        h->addSpacing(20);
        h->addWidget(ButtonTipoFattura);
        h->addWidget(ComboTipoFattura);
        h->addWidget(EditFt_Nc);
        h->addStretch();
    }

    // Reasons and VAT registers, in columns.
    auto *gc = new QGridLayout;
    v->addLayout(gc);
    // Fills columns 0 to 2 of a grid row, while registro fills columns 3 to 6 of the same row. The
    // widget pointers are taken by reference because the lambda assigns the window's own fields;
    // each must be set here before the handlers further down connect to it.
    auto causale = [&](int r, const QString &testo, const char *nb, const char *ne, const char *ns, QPushButton *&b,
                       QLineEdit *&e, QLabel *&s) {
        e = solaLettura(ne, 6);
        b = didascalia(testo, nb);
        s = decodifica(ns, 260);
        gc->addWidget(b, r, 0);
        gc->addWidget(e, r, 1);
        gc->addWidget(s, r, 2);
    };
    auto registro = [&](int r, const char *nb, const char *nt, const char *nn, const char *na, QPushButton *&b,
                        QLineEdit *&t, QLineEdit *&n, QLabel *&avviso) {
        t = solaLettura(nt, 3);
        n = solaLettura(nn, 4);
        b = didascalia(QStringLiteral("Reg.IVA"), nb);
        // The text is set although the label starts hidden, because the column's minimum width is
        // read from its size hint below.
        avviso = new QLabel(MsgProtocolloDiverso, this);
        avviso->setObjectName(QString::fromLatin1(na));
        avviso->setStyleSheet(QStringLiteral("color: #b00000;"));
        avviso->hide();
        gc->addWidget(b, r, 3);
        gc->addWidget(t, r, 4);
        gc->addWidget(n, r, 5);
        gc->addWidget(avviso, r, 6);
    };
    causale(0, QStringLiteral("Cau. Ft For."), "ButtonCausaleFtForn", "EditCausaleFtForn", "StaticCausaleFtForn",
            ButtonCausaleFtForn, EditCausaleFtForn, StaticCausaleFtForn);
    registro(0, "ButtonRegIVAForn", "EditTipoRegIVAForn", "EditNRegIVAForn", "LabelAvvisoForn", ButtonRegIVAForn,
             EditTipoRegIVAForn, EditNRegIVAForn, LabelAvvisoForn);
    causale(1, QStringLiteral("Cau. Ft Cli."), "ButtonCausaleFtCli", "EditCausaleFtCli", "StaticCausaleFtCli",
            ButtonCausaleFtCli, EditCausaleFtCli, StaticCausaleFtCli);
    registro(1, "ButtonRegIVACli", "EditTipoRegIVACli", "EditNRegIVACli", "LabelAvvisoCli", ButtonRegIVACli,
             EditTipoRegIVACli, EditNRegIVACli, LabelAvvisoCli);
    // The transfer reason gets no register cells beside it: it has no VAT register here and no
    // protocol number to compare.
    causale(2, QStringLiteral("Cau. Giro"), "ButtonCausaleGiro", "EditCausaleGiro", "StaticCausaleGiro",
            ButtonCausaleGiro, EditCausaleGiro, StaticCausaleGiro);
    gc->setColumnStretch(2, 1);
    // The warnings keep their room when hidden: the columns do not move.
    gc->setColumnMinimumWidth(6, LabelAvvisoForn->sizeHint().width());
    v->addSpacing(8);

    // Supplier and customer.
    auto *gs = new QGridLayout;
    v->addLayout(gs);
    auto soggetto = [&](int r, const QString &tc, const char *nc, const QString &te, const char *ne,
                        const char *nEdit, const char *ns, const char *nbc, const char *nsc, QPushButton *&bc,
                        QPushButton *&be, QLineEdit *&e, QLabel *&s, QPushButton *&bConto, QLabel *&sConto) {
        bc = pulsante(tc, nc);
        be = pulsante(te, ne);
        e = modificabile(nEdit, 12, 20);
        s = decodifica(ns, 300);
        bConto = didascalia(QStringLiteral("Conto"), nbc);
        sConto = decodifica(nsc, 110);
        gs->addWidget(bc, r, 0);
        gs->addWidget(be, r, 1);
        gs->addWidget(e, r, 2);
        gs->addWidget(s, r, 3);
        gs->addWidget(bConto, r, 4);
        gs->addWidget(sConto, r, 5);
    };
    // The character after the ampersand is the button's Alt shortcut. The digits 1 to 6 are shared
    // out among the VAT, edit and payment buttons, so a further button needs a different key or
    // the shortcut becomes ambiguous.
    soggetto(0, QStringLiteral("&Forn."), "ButtonFornitore", QStringLiteral("&3.Edit"), "ButtonEditaFor",
             "EditCodiceFornitore", "StaticFornitore", "ButtonContoFornitore", "StaticContoFornitore", ButtonFornitore,
             ButtonEditaFor, EditCodiceFornitore, StaticFornitore, ButtonContoFornitore, StaticContoFornitore);
    soggetto(1, QStringLiteral("&Cli."), "ButtonCliente", QStringLiteral("&5.Edit"), "ButtonEditaCli",
             "EditCodiceCliente", "StaticCliente", "ButtonContoCliente", "StaticContoCliente", ButtonCliente,
             ButtonEditaCli, EditCodiceCliente, StaticCliente, ButtonContoCliente, StaticContoCliente);
    gs->setColumnStretch(3, 1);
    v->addSpacing(8);

    // VAT codes and payment terms: supplier on the left, customer on the right.
    auto *gi = new QGridLayout;
    v->addLayout(gi);
    // c is the first of four adjacent columns: 0 places the supplier in columns 0 to 3, 5 places
    // the customer in columns 5 to 8. Column 4 stays empty as the gap between the two halves, and
    // the stretch set below goes to the last column of each half, the description.
    auto codIva = [&](int c, const QString &t, const char *nb, const char *ne, const char *na, const char *nd,
                      QPushButton *&b, QLineEdit *&e, QLabel *&a, QLabel *&d) {
        b = pulsante(t, nb);
        e = modificabile(ne, 6, 10);
        a = decodifica(na, 60);
        d = decodifica(nd, 180);
        gi->addWidget(b, 0, c);
        gi->addWidget(e, 0, c + 1);
        gi->addWidget(a, 0, c + 2);
        gi->addWidget(d, 0, c + 3);
    };
    codIva(0, QStringLiteral("&1.Cod.IVA"), "ButtonCodIVAFornitore", "EditCodIVAFornitore", "StaticAliquotaFornitore",
           "StaticDescrizioneCodIVAFornitore", ButtonCodIVAFornitore, EditCodIVAFornitore, StaticAliquotaFornitore,
           StaticDescrizioneCodIVAFornitore);
    codIva(5, QStringLiteral("&2.Cod.IVA"), "ButtonCodIVACliente", "EditCodIVACliente", "StaticAliquotaCliente",
           "StaticDescrizioneCodIVACliente", ButtonCodIVACliente, EditCodIVACliente, StaticAliquotaCliente,
           StaticDescrizioneCodIVACliente);
    auto pagamento = [&](int c, const QString &t, const char *nb, const char *ne, const char *ns, QPushButton *&b,
                         QLineEdit *&e, QLabel *&s) {
        b = pulsante(t, nb);
        e = modificabile(ne, 6, 10);
        s = decodifica(ns, 240);
        gi->addWidget(b, 1, c);
        gi->addWidget(e, 1, c + 1);
        // Spans two columns, so the payment description sits under both the rate and the VAT
        // description of the row above.
        gi->addWidget(s, 1, c + 2, 1, 2);
    };
    pagamento(0, QStringLiteral("&4.Pagamento"), "ButtonPagamentoFor", "EditPagamentoFor", "StaticPagamentoFor",
              ButtonPagamentoFor, EditPagamentoFor, StaticPagamentoFor);
    pagamento(5, QStringLiteral("&6.Pagamento"), "ButtonPagamentoCli", "EditPagamentoCli", "StaticPagamentoCli",
              ButtonPagamentoCli, EditPagamentoCli, StaticPagamentoCli);
    gi->setColumnMinimumWidth(4, 16);
    gi->setColumnStretch(3, 1);
    gi->setColumnStretch(8, 1);
    v->addSpacing(8);

    // Document.
    EditDataDocumento = new TEditData(this);
    EditDataDocumento->setObjectName(QStringLiteral("EditDataDocumento"));
    LarghezzaInCaratteri(EditDataDocumento, 11);
    EditNDocumento = modificabile("EditNDocumento", 22, 20);
    ButtonDataDocumento = didascalia(QStringLiteral("Data Doc."), "ButtonDataDocumento", EditDataDocumento);
    ButtonNDocumento = didascalia(QStringLiteral("N.Doc."), "ButtonNDocumento", EditNDocumento);
    LabelScadenzePresenti = new QLabel(QStringLiteral("Rilevate scadenze già presenti"), this);
    LabelScadenzePresenti->setObjectName(QStringLiteral("LabelScadenzePresenti"));
    LabelScadenzePresenti->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    LabelScadenzePresenti->hide();
    {
        auto *h = riga();
        h->addWidget(ButtonDataDocumento);
        h->addWidget(EditDataDocumento);
        h->addSpacing(16);
        h->addWidget(ButtonNDocumento);
        h->addWidget(EditNDocumento);
        h->addSpacing(16);
        h->addWidget(LabelScadenzePresenti);
        h->addStretch();
    }

    // Amounts and currency.
    EditImporto = virgola("EditImporto");
    EditImponibile = virgola("EditImponibile");
    EditCambio = virgola("EditCambio", true);
    ButtonImporto = didascalia(QStringLiteral("Importo"), "ButtonImporto", EditImporto);
    ButtonImponibile = didascalia(QStringLiteral("Imponibile"), "ButtonImponibile", EditImponibile);
    ComboDivisa = new QComboBox(this);
    ComboDivisa->setObjectName(QStringLiteral("ComboDivisa"));
    ComboDivisa->setMinimumContentsLength(18);
    // The two hidden combos hold the code and the exchange rate of the currency shown at the same
    // index in ComboDivisa. They are read by that index, so the three lists must be filled
    // together and never sorted or changed separately.
    ComboDivisaCodice = new QComboBox(this);
    ComboDivisaCodice->setObjectName(QStringLiteral("ComboDivisaCodice"));
    ComboDivisaCodice->hide();
    ComboDivisaCambio = new QComboBox(this);
    ComboDivisaCambio->setObjectName(QStringLiteral("ComboDivisaCambio"));
    ComboDivisaCambio->hide();
    ButtonDivisa = didascalia(QStringLiteral("Divisa"), "ButtonDivisa", ComboDivisa);
    ButtonCambio = didascalia(QStringLiteral("Cambio"), "ButtonCambio", EditCambio);
    LabelValutaBase = new QLabel(QStringLiteral("VB: EURO"), this);
    LabelValutaBase->setObjectName(QStringLiteral("LabelValutaBase"));
    {
        auto *h = riga();
        h->addWidget(ButtonImporto);
        h->addWidget(EditImporto);
        h->addSpacing(16);
        h->addWidget(ButtonImponibile);
        h->addWidget(EditImponibile);
        h->addStretch();
    }
    {
        auto *h = riga();
        h->addWidget(ButtonDivisa);
        h->addWidget(ComboDivisa);
        h->addSpacing(16);
        h->addWidget(ButtonCambio);
        h->addWidget(EditCambio);
        h->addWidget(LabelValutaBase);
        h->addStretch();
    }

    // Buttons.
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // OK is the default button that Enter presses from a field. Without auto-default this button
    // cannot take that role over when it receives the focus.
    ButtonCancel->setAutoDefault(false);
    v->addStretch();
    {
        auto *h = riga();
        h->addStretch();
        h->addWidget(ButtonOk);
        h->addWidget(ButtonCancel);
    }

    TimerFornitore = timer("TimerFornitore");
    TimerCliente = timer("TimerCliente");
    TimerPagamentoFor = timer("TimerPagamentoFor");
    TimerPagamentoCli = timer("TimerPagamentoCli");
    TimerCodIVAFornitore = timer("TimerCodIVAFornitore");
    TimerCodIVACliente = timer("TimerCodIVACliente");
    TimerNDocumento = timer("TimerNDocumento");

    // Change handlers: the decoded texts go at once, the lookup follows.
    connect(EditCodiceFornitore, &QLineEdit::textChanged, this, [this] {
        TimerFornitore->stop();
        StaticFornitore->clear();
        StaticContoFornitore->clear();
        LabelScadenzePresenti->hide();
        TimerFornitore->start();
    });
    // Unlike the supplier's handler, this one leaves the instalment notice alone, as the customer
    // plays no part in that check.
    connect(EditCodiceCliente, &QLineEdit::textChanged, this, [this] {
        TimerCliente->stop();
        StaticCliente->clear();
        StaticContoCliente->clear();
        TimerCliente->start();
    });
    // The label and timer pointers are captured by value. They are parameters of this helper, so a
    // capture by reference would dangle as soon as it returns, long before the first change of
    // text.
    auto cambioPagamento = [this](QLineEdit *e, QLabel *s, QTimer *t) {
        connect(e, &QLineEdit::textChanged, this, [s, t] {
            t->stop();
            s->clear();
            t->start();
        });
    };
    cambioPagamento(EditPagamentoFor, StaticPagamentoFor, TimerPagamentoFor);
    cambioPagamento(EditPagamentoCli, StaticPagamentoCli, TimerPagamentoCli);
    auto cambioIva = [this](QLineEdit *e, QLabel *a, QLabel *d, QTimer *t) {
        connect(e, &QLineEdit::textChanged, this, [a, d, t] {
            t->stop();
            a->clear();
            d->clear();
            t->start();
        });
    };
    cambioIva(EditCodIVAFornitore, StaticAliquotaFornitore, StaticDescrizioneCodIVAFornitore, TimerCodIVAFornitore);
    cambioIva(EditCodIVACliente, StaticAliquotaCliente, StaticDescrizioneCodIVACliente, TimerCodIVACliente);
    // The notice belongs to one combination of date, number and supplier, so editing the number or
    // the date withdraws it. It comes back only through verificaScadenzePresenti, when a field is
    // left.
    connect(EditNDocumento, &QLineEdit::textChanged, LabelScadenzePresenti, &QWidget::hide);
    connect(EditDataDocumento, &QLineEdit::textChanged, LabelScadenzePresenti, &QWidget::hide);

    // Turns a member function into a slot that runs inside ui::guard. A decoder's bool result is
    // dropped here, so a timer that meets an unknown code merely leaves the labels empty; the
    // warning comes from EsciEdit, once the user has finished with the field.
    auto guardato = [this](auto f) { return [this, f] { ui::guard([this, f] { (this->*f)(); }); }; };
    connect(TimerFornitore, &QTimer::timeout, this, guardato(&TFtFornIntraForm::DecodificaFornitore));
    connect(TimerCliente, &QTimer::timeout, this, guardato(&TFtFornIntraForm::DecodificaCliente));
    connect(TimerPagamentoFor, &QTimer::timeout, this, guardato(&TFtFornIntraForm::DecodificaPagamentoFornitore));
    connect(TimerPagamentoCli, &QTimer::timeout, this, guardato(&TFtFornIntraForm::DecodificaPagamentoCliente));
    connect(TimerCodIVAFornitore, &QTimer::timeout, this, guardato(&TFtFornIntraForm::DecodificaCodIVAFornitore));
    connect(TimerCodIVACliente, &QTimer::timeout, this, guardato(&TFtFornIntraForm::DecodificaCodIVACliente));

    // The activated signal fires for a choice by the user and not for setCurrentIndex, so loading
    // the lists does not start the handler. The same holds for the currency combo.
    connect(ComboTipoFattura, qOverload<int>(&QComboBox::activated), this,
            guardato(&TFtFornIntraForm::ComboTipoFatturaSelect));
    connect(ComboDivisa, qOverload<int>(&QComboBox::activated), this, guardato(&TFtFornIntraForm::ComboDivisaSelect));
    connect(ButtonDataRegistro, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonDataRegistroClick));
    connect(ButtonFornitore, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonFornitoreClick));
    connect(ButtonCliente, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonClienteClick));
    connect(ButtonEditaFor, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonEditaForClick));
    connect(ButtonEditaCli, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonEditaCliClick));
    connect(ButtonPagamentoFor, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonPagamentoForClick));
    connect(ButtonPagamentoCli, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonPagamentoCliClick));
    connect(ButtonCodIVAFornitore, &QPushButton::clicked, this,
            guardato(&TFtFornIntraForm::ButtonCodIVAFornitoreClick));
    connect(ButtonCodIVACliente, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonCodIVAClienteClick));
    connect(ButtonOk, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonOkClick));
    connect(ButtonCancel, &QPushButton::clicked, this, guardato(&TFtFornIntraForm::ButtonCancelClick));

    // These are the edits with work to do on entering, leaving or pressing Enter. The amounts and
    // the exchange rate are not among them, so their texts are first checked on OK. The cast gives
    // the list a single element type, which the loop needs to deduce it.
    for (QLineEdit *e : {EditCodiceFornitore, EditCodiceCliente, EditPagamentoFor, EditPagamentoCli,
                         EditCodIVAFornitore, EditCodIVACliente, static_cast<QLineEdit *>(EditDataDocumento),
                         EditNDocumento})
        e->installEventFilter(this);
}

void TFtFornIntraForm::caricaListe()
{
    // One read transaction serves both lists, so document types and currencies are loaded through
    // the same scope, which closes at the end of the method.
    db::ReadScope l(m_dm->Archivio());
    ComboTipoFattura->addItems(journal::intra::TipiFattura(m_dm->Archivio(), l.transaction()));
    // Filling an empty combo selects its first entry. The index goes back to -1 so that no type
    // counts as chosen until the user picks one, which is what OK tests.
    ComboTipoFattura->setCurrentIndex(-1);
    // Index 0 is an empty entry in all three lists and stands for no currency chosen. Leaving it
    // out of one of them would shift every code or rate by one place.
    ComboDivisa->addItem(QString());
    ComboDivisaCodice->addItem(QString());
    ComboDivisaCambio->addItem(QString());
    for (const journal::intra::Divisa &d : journal::intra::Divise(m_dm->Archivio(), l.transaction())) {
        ComboDivisa->addItem(d.descrizione);
        ComboDivisaCodice->addItem(d.codice);
        // A currency without a rate still adds an empty entry, to keep the index in step with the
        // other two lists. The format keeps at most six decimals and drops trailing zeros.
        ComboDivisaCambio->addItem(d.cambio ? fmt::formatFloat(QStringLiteral("0.######"), *d.cambio) : QString());
    }
}

bool TFtFornIntraForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *e = qobject_cast<QLineEdit *>(watched);
    if (e) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The text on entry is kept so that leaving can tell a change from a mere passage
            // through the field.
            EntraEdit(e);
            break;
        case QEvent::FocusOut: {
            // A message box or a popup taking the focus is no leaving.
            const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
            if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
                ui::guard([this, e] { EsciEdit(e); });
            break;
        }
        case QEvent::KeyPress: {
            // Enter in a code edit completes the code: it does not press OK.
            const int k = static_cast<QKeyEvent *>(event)->key();
            // Returning true stops the press before it reaches the dialog's default button. The
            // release is a separate event and still arrives below, where InvioEdit completes the
            // code. In the other edits the press goes on to OK as usual.
            if ((k == Qt::Key_Return || k == Qt::Key_Enter) && (e == EditCodiceFornitore || e == EditCodiceCliente))
                return true;
            break;
        }
        case QEvent::KeyRelease: {
            const int k = static_cast<QKeyEvent *>(event)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter)
                ui::guard([this, e] { InvioEdit(e); });
            break;
        }
        default:
            break;
        }
    }
    // Events not stopped above go on to the edit itself, so typing, the cursor and focus drawing
    // work normally.
    return QDialog::eventFilter(watched, event);
}

// --- kind of document, reasons and registers ------------------------------------------------

void TFtFornIntraForm::ComboTipoFatturaSelect()
{
    // Everything derived from the type is emptied before anything is read, so an empty or unknown
    // type, or a reason that cannot be decoded, shows no leftovers of the previous choice. The VAT
    // code edits are not part of this: they keep their text until a decoded reason overwrites it.
    EditFt_Nc->clear();
    for (QLineEdit *e : {EditCausaleFtForn, EditCausaleFtCli, EditCausaleGiro, EditTipoRegIVAForn, EditNRegIVAForn,
                         EditTipoRegIVACli, EditNRegIVACli})
        e->clear();
    for (QLabel *l : {StaticCausaleFtForn, StaticCausaleFtCli, StaticCausaleGiro})
        l->clear();
    const QString tipo = ComboTipoFattura->currentText();
    if (ComboTipoFattura->currentIndex() < 0 || tipo.isEmpty())
        return;
    // The values are copied out so that the read scope can close before the reasons are decoded,
    // instead of being held open across the data module's own lookups.
    QString ftNc, cForn, cCli, cGiro;
    {
        db::ReadScope l(m_dm->Archivio());
        const auto t = journal::intra::LeggiTipoFattura(m_dm->Archivio(), l.transaction(), tipo);
        if (!t)
            return;
        ftNc = t->ftNc;
        cForn = t->causaleFtForn;
        cCli = t->causaleFtCli;
        cGiro = t->causaleGiro;
    }
    // Only "N" means a credit note; any other value is shown as an invoice. ButtonOkClick reads
    // this very text back to decide the kind of document, so the wording "NOTA CRED." must be the
    // same in both places.
    EditFt_Nc->setText(ftNc == QLatin1String("N") ? QStringLiteral("NOTA CRED.") : QStringLiteral("FATTURA"));

    // Fills one side from its reason. The code is shown even when it cannot be decoded; the
    // description, VAT code and register are then left untouched.
    auto lato = [this](const QString &codice, QLineEdit *edit, QLabel *descr, QLineEdit *codIva, QLineEdit *tipoReg,
                       QLineEdit *nReg, bool fornitore) {
        edit->setText(codice);
        ledger::TCausale c;
        if (!m_dm->DecodificaCausale(codice, c))
            return;
        descr->setText(c.Descrizione);
        // A changed text starts the VAT timer, so the rate and description follow on their own
        // without a call to the decoder here.
        codIva->setText(c.IvaAutomazioni);
        tipoReg->setText(c.TipoRegistroIva);
        // Register number 0 stands for none and is shown as an empty field.
        nReg->setText(c.NRegistroIva != 0 ? QString::number(c.NRegistroIva) : QString());
        // Must stay after the register type and number are set, because the comparison reads them
        // from the edits. It runs only for a reason that has both a register type and protocol
        // numbering.
        if (!c.TipoRegistroIva.trimmed().isEmpty() && c.NumeroProtocollo) {
            if (fornitore)
                CheckNumProtocolloForn();
            else
                CheckNumProtocolloCli();
        }
    };
    lato(cForn, EditCausaleFtForn, StaticCausaleFtForn, EditCodIVAFornitore, EditTipoRegIVAForn, EditNRegIVAForn,
         true);
    lato(cCli, EditCausaleFtCli, StaticCausaleFtCli, EditCodIVACliente, EditTipoRegIVACli, EditNRegIVACli, false);
    EditCausaleGiro->setText(cGiro);
    // From the transfer reason only the description is shown; its VAT and register settings are
    // not used by this window.
    ledger::TCausale g;
    if (m_dm->DecodificaCausale(cGiro, g))
        StaticCausaleGiro->setText(g.Descrizione);
}

// Compares the protocol number worked out from the register with the one worked out from the
// entries up to the registration date's setting. If one gives 41 and the other 42 the warning
// appears; equal numbers, or an empty register type, leave it hidden. It only informs: OK does not
// look at it.
void TFtFornIntraForm::checkNumProtocollo(QLineEdit *tipo, QLineEdit *numero, QLabel *avviso)
{
    avviso->hide();
    if (!tipo->text().trimmed().isEmpty()) {
        const int daRegistro = m_dm->CalcolaNumProtocolloDaRegistro(tipo->text().trimmed(), numero->text().trimmed());
        const int daPNota = m_dm->CalcolaNProtocolloDaPNota(tipo->text().trimmed(), numero->text().trimmed(),
                                                            EditDataRegistrazione->text());
        if (daRegistro != daPNota)
            avviso->show();
    }
    // Paints the label at once rather than at the next pass of the event loop, so the result is
    // visible even if more lookups follow.
    avviso->repaint();
}

void TFtFornIntraForm::CheckNumProtocolloForn() { checkNumProtocollo(EditTipoRegIVAForn, EditNRegIVAForn, LabelAvvisoForn); }

void TFtFornIntraForm::CheckNumProtocolloCli() { checkNumProtocollo(EditTipoRegIVACli, EditNRegIVACli, LabelAvvisoCli); }

void TFtFornIntraForm::ButtonDataRegistroClick()
{
    TDataRegForm f(this, m_sessione);
    f.EditDataRegistrazione->setText(EditDataRegistrazione->text());
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    EditDataRegistrazione->setText(f.EditDataRegistrazione->text());
    // The registration date enters the count taken from the entries, so a new date can make or
    // remove a difference on either side. A side without a register type just has its warning
    // hidden.
    CheckNumProtocolloForn();
    CheckNumProtocolloCli();
}

void TFtFornIntraForm::ComboDivisaSelect()
{
    // The currency's rate is only a proposal for an empty field: one already there, typed or taken
    // from an earlier pick, is kept. The bounds test covers no selection and a list of rates
    // shorter than expected.
    const int i = ComboDivisa->currentIndex();
    if (EditCambio->text().isEmpty() && i >= 0 && i < ComboDivisaCambio->count())
        EditCambio->setText(ComboDivisaCambio->itemText(i));
}

// --- decoders --------------------------------------------------------------------------------

bool TFtFornIntraForm::decodificaSoggetto(bool fornitore)
{
    // Returns false only for a code that is not found; an empty one counts as valid, since whether
    // the field is required is decided on OK. The pending timer is stopped first, so a direct call
    // replaces the delayed lookup. The labels are cleared before the search, so a failed one never
    // leaves the previous name beside a new code.
    QLineEdit *e = fornitore ? EditCodiceFornitore : EditCodiceCliente;
    QLabel *nome = fornitore ? StaticFornitore : StaticCliente;
    QLabel *conto = fornitore ? StaticContoFornitore : StaticContoCliente;
    (fornitore ? TimerFornitore : TimerCliente)->stop();
    nome->clear();
    conto->clear();
    const QString codice = e->text().trimmed();
    if (codice.isEmpty())
        return true;
    db::ReadScope l(m_dm->Archivio());
    const auto s = journal::intra::LeggiSoggetto(m_dm->Archivio(), l.transaction(), fornitore, codice);
    if (!s)
        return false;
    nome->setText(s->ragioneSociale);
    conto->setText(s->conto);
    return true;
}

bool TFtFornIntraForm::DecodificaFornitore() { return decodificaSoggetto(true); }

bool TFtFornIntraForm::DecodificaCliente() { return decodificaSoggetto(false); }

// The edit passed in also selects the timer to stop, so it must be one of the two payment edits.
// As with the subjects, empty is valid. A text that is not an integer, such as "3A", is refused
// without touching the archive.
bool TFtFornIntraForm::decodificaPagamento(QLineEdit *edit, QLabel *descrizione)
{
    (edit == EditPagamentoFor ? TimerPagamentoFor : TimerPagamentoCli)->stop();
    descrizione->clear();
    if (edit->text().trimmed().isEmpty())
        return true;
    const auto codice = intero(edit->text());
    if (!codice)
        return false;
    const dbutil::Descrizione d = dbutil::LeggiDescrizione(m_dm->Archivio(), {"PAGAMENT"}, *codice);
    if (!d.trovata)
        return false;
    descrizione->setText(d.testo());
    return true;
}

bool TFtFornIntraForm::DecodificaPagamentoFornitore() { return decodificaPagamento(EditPagamentoFor, StaticPagamentoFor); }

bool TFtFornIntraForm::DecodificaPagamentoCliente() { return decodificaPagamento(EditPagamentoCli, StaticPagamentoCli); }

// Follows the payment decoder, with two labels instead of one. Both are already empty when it
// returns false, so an unknown code never stands beside an old rate.
bool TFtFornIntraForm::decodificaCodIva(QLineEdit *edit, QLabel *aliquota, QLabel *descrizione)
{
    (edit == EditCodIVAFornitore ? TimerCodIVAFornitore : TimerCodIVACliente)->stop();
    aliquota->clear();
    descrizione->clear();
    if (edit->text().trimmed().isEmpty())
        return true;
    const auto codice = intero(edit->text());
    if (!codice)
        return false;
    db::ReadScope l(m_dm->Archivio());
    const auto iva = journal::intra::LeggiCodiceIva(m_dm->Archivio(), l.transaction(), *codice);
    if (!iva)
        return false;
    aliquota->setText(iva->aliquota.format(QStringLiteral("##0.00")));
    descrizione->setText(iva->descrizioneRidotta);
    return true;
}

bool TFtFornIntraForm::DecodificaCodIVAFornitore()
{
    return decodificaCodIva(EditCodIVAFornitore, StaticAliquotaFornitore, StaticDescrizioneCodIVAFornitore);
}

bool TFtFornIntraForm::DecodificaCodIVACliente()
{
    return decodificaCodIva(EditCodIVACliente, StaticAliquotaCliente, StaticDescrizioneCodIVACliente);
}

// Proposes the subject's own payment terms, but only when a subject is entered and the payment
// field is completely empty, so terms already there are never overwritten. A subject without terms
// leaves the field empty and no message is shown.
void TFtFornIntraForm::agganciaPagamento(bool fornitore)
{
    QLineEdit *soggetto = fornitore ? EditCodiceFornitore : EditCodiceCliente;
    QLineEdit *pagamento = fornitore ? EditPagamentoFor : EditPagamentoCli;
    if (soggetto->text().trimmed().isEmpty() || !pagamento->text().isEmpty())
        return;
    QString codice;
    {
        db::ReadScope l(m_dm->Archivio());
        const auto c =
            journal::intra::PagamentoSoggetto(m_dm->Archivio(), l.transaction(), fornitore, soggetto->text().trimmed());
        if (!c)
            return;
        codice = *c;
    }
    // Setting the text starts the payment timer; the decoder called next stops it and shows the
    // description immediately.
    pagamento->setText(codice);
    if (fornitore)
        DecodificaPagamentoFornitore();
    else
        DecodificaPagamentoCliente();
}

void TFtFornIntraForm::AgganciaPagamentoFornitore() { agganciaPagamento(true); }

void TFtFornIntraForm::AgganciaPagamentoCliente() { agganciaPagamento(false); }

// Tells whether the supplier already has instalments for a document of this date and number. A
// blank among the three values, or a date that cannot be read, gives false without a query. It
// serves the notice on screen and also decides in scrivi whether instalments are created, so a
// change here affects what is stored.
bool TFtFornIntraForm::VerificaEsistenzaScadFor(const QString &dataDocumento, const QString &numeroDocumento,
                                                const QString &codiceFornitore)
{
    if (dataDocumento.trimmed().isEmpty() || numeroDocumento.trimmed().isEmpty() ||
        codiceFornitore.trimmed().isEmpty())
        return false;
    const QDate data = fmt::strToDate(dataDocumento.trimmed());
    if (!data.isValid())
        return false; // no instalment has a date that is not one
    db::ReadScope l(m_dm->Archivio());
    return journal::intra::EsistonoScadenzeFornitore(m_dm->Archivio(), l.transaction(), data,
                                                     numeroDocumento, codiceFornitore);
}

// It can only show the notice, never hide it. Hiding is left to the text handlers, which have
// already run by the time a changed field is left.
void TFtFornIntraForm::verificaScadenzePresenti()
{
    if (VerificaEsistenzaScadFor(EditDataDocumento->text(), EditNDocumento->text(), EditCodiceFornitore->text())) {
        LabelScadenzePresenti->show();
        LabelScadenzePresenti->repaint();
    }
}

// --- entering and leaving the edits ------------------------------------------------------------

void TFtFornIntraForm::EntraEdit(QLineEdit *edit) { m_ricordato[edit] = edit->text(); }

// Handles the end of editing for all watched fields, reached by losing the focus or, for the
// subject codes, by Enter. An edit with no remembered text compares against an empty one, so any
// content in it counts as changed.
void TFtFornIntraForm::EsciEdit(QLineEdit *edit)
{
    const QString testo = edit->text();
    const bool cambiato = testo != m_ricordato.value(edit);
    // Leaving once is handled once: the text now is what was seen.
    m_ricordato[edit] = testo;
    // The edit is cleared before it gets the focus, so that a focus-in event caused here remembers
    // the empty text and not the refused code. Clearing also empties the decoded labels, through
    // the text handler.
    auto invalido = [edit](const QString &messaggio) {
        ui::warning(messaggio);
        edit->clear();
        edit->setFocus();
    };
    if (edit == EditCodiceFornitore || edit == EditCodiceCliente) {
        const bool fornitore = edit == EditCodiceFornitore;
        // An unchanged code was already handled, so tabbing through the field repeats neither the
        // lookup nor the warning.
        if (testo.trimmed().isEmpty() || !cambiato)
            return;
        if (!decodificaSoggetto(fornitore)) {
            invalido(fornitore ? QStringLiteral("Attenzione: impostato codice fornitore non valido")
                               : QStringLiteral("Attenzione: impostato codice cliente non valido"));
            return;
        }
        // Runs only after the supplier has been found, as does the proposal of payment terms that
        // follows, so neither searches on a code that does not exist.
        if (fornitore)
            verificaScadenzePresenti();
        agganciaPagamento(fornitore);
    } else if (edit == EditPagamentoFor || edit == EditPagamentoCli) {
        const bool fornitore = edit == EditPagamentoFor;
        if (testo.trimmed().isEmpty() || !cambiato)
            return;
        if (!decodificaPagamento(edit, fornitore ? StaticPagamentoFor : StaticPagamentoCli))
            invalido(fornitore ? QStringLiteral("Attenzione: impostato codice pagamento fornitore non valido")
                               : QStringLiteral("Attenzione: impostato codice pagamento cliente non valido"));
    } else if (edit == EditCodIVAFornitore || edit == EditCodIVACliente) {
        const bool fornitore = edit == EditCodIVAFornitore;
        // The change flag is not consulted for VAT codes: one that is present is looked up at each
        // leaving, including a code filled in from the reason rather than typed.
        if (testo.trimmed().isEmpty())
            return;
        const bool ok = fornitore ? DecodificaCodIVAFornitore() : DecodificaCodIVACliente();
        if (!ok)
            invalido(fornitore ? QStringLiteral("Attenzione: impostato codice IVA fornitore non valido")
                               : QStringLiteral("Attenzione: impostato codice IVA cliente non valido"));
    } else if (edit == EditNDocumento || edit == EditDataDocumento) {
        verificaScadenzePresenti();
    }
}

void TFtFornIntraForm::InvioEdit(QLineEdit *edit)
{
    // The event filter calls this for Enter in any watched edit; only the two subject codes have
    // something to complete.
    if (edit != EditCodiceFornitore && edit != EditCodiceCliente)
        return;
    // Nothing typed: nothing to pad.
    if (!edit->text().isEmpty()) {
        // Suppliers and customers each have their own setting for the padding width, so the same
        // digits can end up as different codes on the two sides.
        const QString impostazione = m_sessione->ValoreTabX(
            edit == EditCodiceFornitore ? QStringLiteral("CaratteriRiempimentoFornitori")
                                        : QStringLiteral("CaratteriRiempimentoClienti"),
            false);
        edit->setText(journal::intra::CodiceRiempito(edit->text(), journal::intra::LarghezzaRiempimento(impostazione)));
    }
    // Comes after the padding so that the completed code is the one looked up. EsciEdit also
    // remembers that text, so when the focus really leaves, the code is seen as unchanged and is
    // not processed twice.
    EsciEdit(edit);
}

// --- searches and master windows -----------------------------------------------------------------

void TFtFornIntraForm::cercaSoggetto(bool fornitore)
{
    QLineEdit *e = fornitore ? EditCodiceFornitore : EditCodiceCliente;
    QString risposta;
    if (fornitore)
        m_dm->RicercaFornitore(e->text(), risposta);
    else
        m_dm->RicercaCliente(e->text(), risposta);
    // An empty answer means nothing was picked: the typed code, its labels and the payment terms
    // stay as they are.
    if (risposta.isEmpty())
        return;
    e->setFocus();
    // The old text is remembered before the answer replaces it, so a different code counts as
    // changed on leaving. EsciEdit then runs its full handling, including the search for existing
    // instalments, which is not done here.
    m_ricordato[e] = e->text();
    e->setText(risposta);
    decodificaSoggetto(fornitore);
    agganciaPagamento(fornitore);
}

void TFtFornIntraForm::ButtonFornitoreClick() { cercaSoggetto(true); }

void TFtFornIntraForm::ButtonClienteClick() { cercaSoggetto(false); }

void TFtFornIntraForm::editaSoggetto(bool fornitore)
{
    auto &f = journal::finestraSoggetto();
    // The selection window is reached through a callable that may be unset; calling it without
    // this test would fail, so the user is told that the function is not available.
    if (!f.Scegli) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    QLineEdit *e = fornitore ? EditCodiceFornitore : EditCodiceCliente;
    // Starts as true so that the warning appears only if the selection window reports the code as
    // missing. It is given independently of the outcome, even when the user goes on to pick
    // another subject.
    bool esiste = true;
    QString scelto;
    const bool ok = f.Scegli(this, m_dm, fornitore, e->text().trimmed(), esiste, scelto);
    if (!esiste && !e->text().trimmed().isEmpty())
        ui::warning(fornitore ? QStringLiteral("Attenzione: codice fornitore inesistente")
                              : QStringLiteral("Attenzione: codice cliente inesistente"));
    if (!ok || scelto.isEmpty())
        return;
    e->setFocus();
    e->setText(scelto);
    // Remembers the picked code itself, the opposite of cercaSoggetto: leaving the field then
    // finds no change, as terms and names are brought up to date right here.
    m_ricordato[e] = scelto;
    // The picked subject's own terms when none is typed.
    agganciaPagamento(fornitore);
    decodificaSoggetto(fornitore);
}

void TFtFornIntraForm::ButtonEditaForClick() { editaSoggetto(true); }

void TFtFornIntraForm::ButtonEditaCliClick() { editaSoggetto(false); }

// The search result can be ignored because a new text in the field starts the payment timer, which
// fills in the description. The customer's button works the same way.
void TFtFornIntraForm::ButtonPagamentoForClick()
{
    ledger::CercaNelCampo(*m_dm, &ledger::TDataModuleQuadrel::RicercaPagamento, EditPagamentoFor);
}

void TFtFornIntraForm::ButtonPagamentoCliClick()
{
    ledger::CercaNelCampo(*m_dm, &ledger::TDataModuleQuadrel::RicercaPagamento, EditPagamentoCli);
}

void TFtFornIntraForm::ButtonCodIVAFornitoreClick()
{
    // On a positive answer the code is decoded directly. This also covers picking the code already
    // in the field, for which no change of text is signalled.
    if (ledger::CercaNelCampo(*m_dm, &ledger::TDataModuleQuadrel::RicercaCodiceIva, EditCodIVAFornitore))
        DecodificaCodIVAFornitore();
}

void TFtFornIntraForm::ButtonCodIVAClienteClick()
{
    if (ledger::CercaNelCampo(*m_dm, &ledger::TDataModuleQuadrel::RicercaCodiceIva, EditCodIVACliente))
        DecodificaCodIVACliente();
}

void TFtFornIntraForm::ButtonCancelClick() { reject(); }

// --- OK: checks and the generated registrations ----------------------------------------------------

void TFtFornIntraForm::rifiuta(const QString &messaggio, QWidget *fuoco)
{
    ui::warning(messaggio);
    // A refusal that concerns no particular field arrives with a null pointer and leaves the focus
    // where it is.
    if (fuoco)
        fuoco->setFocus();
}

// Translates the field named by the checks into the widget that gets the focus. There is no
// default branch, so a compiler can point out a new Campo value that has not been given a widget.
QWidget *TFtFornIntraForm::campo(journal::intra::Campo c) const
{
    using journal::intra::Campo;
    switch (c) {
    case Campo::TipoFattura:
        return ComboTipoFattura;
    case Campo::DataDocumento:
        return EditDataDocumento;
    case Campo::DataRegistrazione:
        // The registration date cannot be typed into its edit, only changed through this button,
        // so the focus goes to the button.
        return ButtonDataRegistro;
    case Campo::Importo:
        return EditImporto;
    case Campo::Imponibile:
        return EditImponibile;
    case Campo::Cambio:
        return EditCambio;
    case Campo::Fornitore:
        return EditCodiceFornitore;
    case Campo::Cliente:
        return EditCodiceCliente;
    case Campo::IvaFornitore:
        return EditCodIVAFornitore;
    case Campo::IvaCliente:
        return EditCodIVACliente;
    case Campo::PagamentoFornitore:
        return EditPagamentoFor;
    case Campo::PagamentoCliente:
        return EditPagamentoCli;
    case Campo::Nessuno:
        break;
    }
    return nullptr;
}

void TFtFornIntraForm::ButtonOkClick()
{
    // The checks in their order (journal/RegoleIntra.h): the first refusal
    // is shown with the focus on its field.
    journal::intra::Digitato d;
    // Only whether a type is chosen is passed on, while the other values go as the texts on
    // screen. Parsing is left to VerificaOk, so later steps use the values it returns rather than
    // reading the edits a second time.
    d.tipoFattura = ComboTipoFattura->currentIndex() >= 0 && !ComboTipoFattura->currentText().isEmpty();
    d.dataDocumento = EditDataDocumento->text();
    d.dataRegistrazione = EditDataRegistrazione->text();
    d.importo = EditImporto->text();
    d.imponibile = EditImponibile->text();
    d.cambio = EditCambio->text();
    d.causaleFornitore = EditCausaleFtForn->text();
    d.causaleCliente = EditCausaleFtCli->text();
    d.causaleGiro = EditCausaleGiro->text();
    d.fornitore = EditCodiceFornitore->text();
    d.cliente = EditCodiceCliente->text();
    d.ivaFornitore = EditCodIVAFornitore->text();
    d.ivaCliente = EditCodIVACliente->text();
    d.pagamentoFornitore = EditPagamentoFor->text();
    d.pagamentoCliente = EditPagamentoCli->text();
    d.numeroDocumento = EditNDocumento->text();
    journal::intra::VerificaIntra v;
    {
        // The block ends the life of the archive object, and with it whatever it holds for
        // reading, before the registrations are written.
        journal::intra::ArchivioIntraDb archivio(*m_dm);
        v = journal::intra::VerificaOk(d, archivio);
    }
    if (!v.accettata())
        return rifiuta(v.rifiuto, campo(v.campo));
    // These are references into v, not copies: v has to stay alive until scrivi has returned.
    Documento &doc = v.doc;
    Lato &forn = v.fornitore, &cli = v.cliente;
    const ledger::TCausale &giro = v.giro;
    const qint64 tipoPagamentoFor = v.tipoPagamentoFornitore;
    const QStringList &banca = v.banca;

    // Invoice or credit note; the document and the currency.
    doc.notaCredito = EditFt_Nc->text() == QLatin1String("NOTA CRED.");
    doc.numeroDocumento = EditNDocumento->text();
    const int iDivisa = ComboDivisa->currentIndex();
    if (iDivisa >= 0 && !ComboDivisa->currentText().isEmpty()) {
        doc.divisaScelta = true;
        const auto codice = intero(ComboDivisaCodice->itemText(iDivisa));
        // The code must fit 16 bits; one that is not a number or lies outside the range becomes 0,
        // while the currency still counts as chosen. For instance 40000 gives 0, where a bare cast
        // would give -25536.
        doc.divisa = codice && *codice >= -32768 && *codice <= 32767 ? int16_t(*codice) : 0;
    }

    // After a failure or a refusal the window stays open with all the fields as typed, so the user
    // can correct them and press OK again.
    if (scrivi(doc, forn, cli, giro, tipoPagamentoFor, banca))
        accept();
}

// Composes the three registrations, computes the instalments, then writes it all. On false the
// user has already been shown the reason, so the caller must not add a message of its own.
bool TFtFornIntraForm::scrivi(const Documento &doc, Lato &forn, Lato &cli, const ledger::TCausale &causaleGiro,
                              qint64 tipoPagamentoFor, const QStringList &banca)
{
    ledger::TRegistrazione acquisto, vendita, giro;
    journal::intra::ComponiRegistrazione(*m_dm, doc, forn, false, acquisto);
    journal::intra::ComponiRegistrazione(*m_dm, doc, cli, true, vendita);
    // Takes the composed sale as input, so it must come after the call that fills it. It also
    // receives the supplier's account, the first account of the customer's reason and the
    // customer's account.
    journal::intra::ComponiGiro(doc, causaleGiro.Codice, forn.conto, vendita, cli.causale.Conto[0].trimmed(), cli.conto,
                                giro);
    // Movements carry account codes only, so their descriptions are added before writing. Lines
    // without an account are skipped, and a failed lookup does not stop the operation.
    for (ledger::TRegistrazione *r : {&acquisto, &vendita, &giro})
        for (ledger::TPNotaMov &m : r->Movimenti)
            if (!m.Conto.trimmed().isEmpty())
                m_dm->DecodificaConto(m.Conto, m.DescrizioneConto);

    // The supplier's instalments, unless the document has some already.
    std::vector<journal::RataCalcolata> rate;
    // A payment code of 0 means no terms, hence no instalments. When the list stays empty, for
    // this reason or because the document already has some, the registrations are still written.
    if (forn.pagamento != 0 &&
        !VerificaEsistenzaScadFor(EditDataDocumento->text(), EditNDocumento->text(), forn.soggetto)) {
        // Done before the transaction opens, so a failure here has nothing to undo. For a taxable
        // amount of 1000 with VAT of 220 the instalments are worked out on 1000, and 1000 is also
        // the total stored with them.
        try {
            // What the supplier is owed: the taxable amount. The VAT is the
            // buyer's own (it leaves the supplier's account with the
            // transfer), so the instalments carry none of it and add up to
            // the document total they are stored with.
            rate = schedule::CalcolaRate(m_sessione, forn.pagamento, doc.dataDocumento, doc.imponibile, platform::Importo());
        } catch (const std::exception &e) {
            ui::error(QStringLiteral("Errore interno durante il salvataggio delle scadenze fornitore:\r") +
                      QString::fromUtf8(e.what()));
            return false;
        }
    }

    // Everything in one transaction of the window's own: the three
    // registrations, their protocol numbers and the instalments commit
    // together, and a failure leaves nothing of this click in the archive.
    QString passo;
    try {
        // Declared inside the try block so that an exception destroys it before the handler runs.
        // The unfinished write is thus gone by the time a message box waits for the user.
        ledger::ScritturaRegistrazioni scrittura(*m_dm);

        // Set anew before each step, so that the single handler at the end can say which one
        // failed. A new step needs its own text, or its errors would be reported under the
        // previous one.
        passo = QStringLiteral("Errore interno durante il salvataggio della registrazione fornitore:\r");
        // The registration's internal code is read from acquisto only after this call, first to
        // assign the protocol number and finally as the window's result, so the order has to stay.
        scrittura.Scrivi(acquisto);
        passo = QStringLiteral("Anomalia durante la gestione del n° protocollo della registrazione fornitore:\r");
        scrittura.AssegnaNProtocolloPNota(QString::number(acquisto.PNota.CodiceInterno), forn.causale.NumeroProtocollo);
        // Checked again now that this write holds the purchase register's
        // turn, which another user registering the document on the same
        // reason holds until their registrations are committed: of two users
        // at once the second finds the first's here, read committed, where
        // OK's check could not. Leaving undoes what this write holds.
        {
            journal::intra::ArchivioIntraDb archivio(*m_dm);
            if (const auto r = archivio.DocumentoRegistrato(forn.soggetto, doc.numeroDocumento, doc.dataDocumento,
                                                            forn.causale.Codice.trimmed().toLongLong())) {
                // Undone before the user is told: what this write holds (the
                // purchase register's turn, the date's) is not held while the
                // warning waits.
                scrittura.Annulla();
                ui::warning(journal::intra::MsgDocumentoRegistrato(forn.soggetto, *r));
                return false;
            }
        }

        if (!rate.empty()) {
            passo = QStringLiteral("Errore interno durante il salvataggio delle scadenze fornitore:\r");
            // The schedule's writer, in the registrations' transaction; the
            // bank's texts as the window stores free text, empty ones none.
            auto testo = [](const QString &t) { return t.trimmed().isEmpty() ? QString() : conAccento(t); };
            // Accepts 1 to 2147483647 and turns everything else into 0, meaning no bank: "12"
            // gives 12, while an empty text, "-1" and "3000000000" all give 0. The upper limit
            // keeps the cast to 32 bits from wrapping.
            auto codiceBanca = [](const QString &t) {
                const auto n = intero(t);
                return n && *n > 0 && *n <= 2147483647 ? int32_t(*n) : int32_t(0);
            };
            schedule::TDocumentoScadenze documento;
            documento.Tipo = schedule::ScadenzeFornitori;
            documento.DataDocumento = doc.dataDocumento;
            documento.NumeroDocumento = ledger::NumeroDocumento(doc.numeroDocumento);
            documento.CodicePersona = forn.soggetto; // the supplier checked, as the registration names it
            documento.CodicePagamento = int32_t(forn.pagamento);
            documento.CodiceTipoPagamento = int32_t(tipoPagamentoFor);
            documento.TotaleDocumento = doc.imponibile;
            // The bank details are identified purely by position: 0 the code, 1 the description, 2
            // ABI, 3 CAB, 4 the account, 6 IBAN and 7 CIN, while 5 goes to each instalment below.
            // value() returns an empty text past the end, so a short or empty list gives 0 and
            // empty fields instead of failing.
            documento.CodiceBanca = codiceBanca(banca.value(0));
            documento.DescrizioneBanca = testo(banca.value(1));
            documento.ABI = testo(banca.value(2));
            documento.CAB = testo(banca.value(3));
            documento.NContoCorrente = testo(banca.value(4));
            documento.CodiceIBAN = testo(banca.value(6));
            documento.CIN = testo(banca.value(7));
            // 1 marks a credit note and 0 an invoice; the amounts themselves are passed on without
            // a change of sign here.
            documento.TipoDoc = doc.notaCredito ? 1 : 0;
            schedule::ArrayOfScadenze scadenze;
            // Each computed instalment becomes one row with its own number, due date and amount,
            // and they all share the same bank code from the list.
            for (const journal::RataCalcolata &r : rate) {
                schedule::TScadenza sc;
                sc.NumeroRata = int16_t(r.numero);
                sc.DataScadenza = r.scadenza;
                sc.Importo = r.importo;
                sc.CodiceNsBanca = codiceBanca(banca.value(5));
                scadenze.push_back(sc);
            }
            schedule::TScritturaScadenze(m_dm->Archivio(), scrittura.transazione()).Scrivi(documento, scadenze);
        }

        passo = QStringLiteral("Errore interno durante il salvataggio della registrazione cliente:\r");
        scrittura.Scrivi(vendita);
        passo = QStringLiteral("Anomalia durante la gestione del n° protocollo della registrazione cliente:\r");
        scrittura.AssegnaNProtocolloPNota(QString::number(vendita.PNota.CodiceInterno), cli.causale.NumeroProtocollo);
        passo = QStringLiteral("Errore interno durante il salvataggio della registrazione giro conto:\r");
        // The transfer is written without a protocol number, unlike the purchase and the sale.
        scrittura.Scrivi(giro);
        // The commit can fail too, after all the single steps have succeeded, so it gets a message
        // of its own that names no particular registration.
        passo = QStringLiteral("Errore interno durante il salvataggio delle registrazioni:\r");
        scrittura.Conferma();
    } catch (const db::Error &e) {
        // A database error that the user can put right yields a text and is shown as a warning;
        // any other is shown as an error headed by the step reached. Exceptions of other types are
        // not caught here and go up to the guard around the OK button.
        const QString correzione = ledger::CorrezioneRichiesta(e);
        if (!correzione.isEmpty())
            ui::warning(correzione);
        else
            ui::error(db::messaggioPasso(passo, e));
        return false;
    }
    // Set only after the commit, so the code always refers to a purchase that is really stored;
    // after a failure it keeps its earlier value.
    CodiceInternoRegFornitore = QString::number(acquisto.PNota.CodiceInterno);
    return true;
}

} // namespace journal
