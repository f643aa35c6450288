/*
 * Edits one instalment of a session: shows its row in widgets, helps with the codes as they are
 * typed, and writes the row back in one update. Inizializza must come first, because it hands on
 * the data module and the mode that the lookups and the customer or supplier columns depend on.
 * SettaPerEditazione then fills the fields and remembers what it showed, and Memorizza compares
 * with that, checks and stores. The checks made on leaving a field warn, fill in or bring the
 * focus back, while those in Memorizza decide whether anything is written. m_memorizzando and
 * m_rientro keep the two from speaking twice about one value.
 */
#include "schedule/windows/TEditaScadEdit2Frame.h"
#include "ledger/NumeroDocumento.h"
#include "schedule/windows/CampiIntScad.h"

#include "ledger/FinestreContabili.h"
#include "parties/FinestraIban.h"

namespace schedule {

namespace {

// An amount as the journal's amount edits read it: the decimal comma, or
// the keypad's point standing for it; thousands separators in their places.
std::optional<Importo> decimale(const QString &t) { return Importo::parseTyped(t); }

} // namespace

using namespace intscad;

// Works in three passes: the widgets are created, then placed in the rows of the grid, then
// connected. The order matters, since the rows and the signal handlers take the widgets' pointers
// as they are at that moment. A new field has to be created before the row that holds it.
TEditaScadEdit2Frame::TEditaScadEdit2Frame(QWidget *parent) : TFrameScadenze(parent)
{
    QVBoxLayout *v = nullptr;
    QHBoxLayout *h = nullptr;
    QGridLayout *g = grigliaFrame(this, QStringLiteral("FrameEditaScadEdit2_1"), v, h);
    EditCodiceInterno = CampoTesto(this, QStringLiteral("EditCodiceInterno"), true, 0, 8);
    EditCodicePersona = CampoTesto(this, QStringLiteral("EditCodicePersona"), true, 0, 9);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true);
    EditDataDocumento = CampoTesto(this, QStringLiteral("EditDataDocumento"), true, 0, 10);
    EditNumeroDocumento = CampoTesto(this, QStringLiteral("EditNumeroDocumento"), true, 0, 13);
    EditLineaDocumento = CampoTesto(this, QStringLiteral("EditLineaDocumento"), true, 0, 9);
    EditIDDocumento = CampoTesto(this, QStringLiteral("EditIDDocumento"), true, 0, 8);
    EditNumeroRata = CampoTesto(this, QStringLiteral("EditNumeroRata"), true, 0, 4);
    EditCodiceIntRaggrupp = CampoTesto(this, QStringLiteral("EditCodiceIntRaggrupp"), true, 0, 8);
    EditIDContabilizzato = CampoTesto(this, QStringLiteral("EditIDContabilizzato"), true, 0, 8);
    EditIDContabIns = CampoTesto(this, QStringLiteral("EditIDContabIns"), true, 0, 8);
    EditIDContabPagIns = CampoTesto(this, QStringLiteral("EditIDContabPagIns"), true, 0, 8);
    EditIDGiro = CampoTesto(this, QStringLiteral("EditIDGiro"), true, 0, 8);
    EditCodicePersonaAlternativo = CampoTesto(this, QStringLiteral("EditCodicePersonaAlternativo"), true, 0, 9);
    EditDataScadenza = campoData(this, "EditDataScadenza");
    EditTotaleRate = CampoTesto(this, "EditTotaleRate", false);
    EditTotaleRate->setFixedWidth(40);
    EditImportoRata = CampoTesto(this, "EditImportoRata", false);
    EditImportoRata->setFixedWidth(110);
    EditImportoDocumento = CampoTesto(this, "EditImportoDocumento", false);
    EditImportoDocumento->setFixedWidth(110);
    EditCodiceBanca = CampoTesto(this, "EditCodiceBanca", false);
    EditCodiceBanca->setFixedWidth(60);
    EditDescrizioneBanca = CampoTesto(this, "EditDescrizioneBanca", false);
    EditDescrizioneBanca->setMaxLength(55);
    EditABI = CampoTesto(this, "EditABI", false);
    EditABI->setFixedWidth(60);
    EditCAB = CampoTesto(this, "EditCAB", false);
    EditCAB->setFixedWidth(60);
    EditCIN = CampoTesto(this, "EditCIN", false);
    EditCIN->setFixedWidth(30);
    EditNContoCorrente = CampoTesto(this, "EditNContoCorrente", false);
    EditNContoCorrente->setFixedWidth(110);
    EditIBAN = CampoTesto(this, "EditIBAN", false);
    EditCodicePagamento = CampoTesto(this, "EditCodicePagamento", false);
    EditCodicePagamento->setFixedWidth(60);
    EditDescrizionePagamento = CampoTesto(this, QStringLiteral("EditDescrizionePagamento"), true);
    EditCodiceNsBanca = CampoTesto(this, "EditCodiceNsBanca", false);
    EditCodiceNsBanca->setFixedWidth(60);
    EditDescrizioneNsBanca = CampoTesto(this, QStringLiteral("EditDescrizioneNsBanca"), true);
    MemoNote = new QPlainTextEdit(this);
    MemoNote->setObjectName(QStringLiteral("MemoNote"));
    MemoNote->setFixedHeight(44);
    LimitaMemo(MemoNote, 2000); // EDITASCA's NOTE column, as the instalments'
    ComboTipoPagamento = new QComboBox(this);
    ComboTipoPagamento->setObjectName(QStringLiteral("ComboTipoPagamento"));
    ButtonBanca = PulsanteComando(this, "ButtonBanca", QStringLiteral("Banca"));
    ButtonPagamento = PulsanteComando(this, "ButtonPagamento", QStringLiteral("Pagamento"));
    ButtonNsBanca = PulsanteComando(this, "ButtonNsBanca", QStringLiteral("Cod. Ns. Banca"));
    ButtonIBAN = PulsanteComando(this, "ButtonIBAN", QStringLiteral("IBAN"));
    LabelGiro = etichetta(this, "Giro");
    LabelCodicePersonaAlternativo = etichetta(this, "CLI. SCAD. ALT.:");

    auto riga = [&](int r, QWidget *t, std::initializer_list<QWidget *> w) { rigaCampi(g, r, t, w); };
    riga(0, etichetta(this, "Documento"),
         {EditCodiceInterno, EditDataDocumento, EditNumeroDocumento, EditLineaDocumento, EditIDDocumento,
          EditNumeroRata});
    LabelCodiceCliFor = etichetta(this, "Cod. Cliente");
    riga(1, LabelCodiceCliFor,
         {EditCodicePersona, EditRagSoc, LabelCodicePersonaAlternativo, EditCodicePersonaAlternativo});
    // The captions beside the fields move the focus to their field.
    auto vaiA = [&](const char *nome, const char *t, QWidget *campo) {
        QPushButton *b = PulsanteComando(this, QString::fromLatin1(nome), QString::fromUtf8(t));
        // The caption takes no focus of its own: Tab does not stop on it, and a click moves
        // straight from the field being left to the field it names, so the leaving checks see one
        // change of focus.
        b->setFocusPolicy(Qt::NoFocus);
        // As wide as its text: the room of the row goes to the fields.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(b, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
        return b;
    };
    ButtonIBAN->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    riga(2, vaiA("ButtonDataScadenza", "Data scadenza", EditDataScadenza),
         {EditDataScadenza, vaiA("ButtonTotaleRate", "Tot.rate", EditTotaleRate), EditTotaleRate,
          vaiA("ButtonImportoRata", "Importo rata", EditImportoRata), EditImportoRata,
          vaiA("ButtonImportoDocumento", "Importo doc.", EditImportoDocumento), EditImportoDocumento});
    riga(3, ButtonBanca, {EditCodiceBanca, EditDescrizioneBanca});
    riga(4, vaiA("ButtonABI", "ABI", EditABI),
         {EditABI, vaiA("ButtonCAB", "CAB", EditCAB), EditCAB, vaiA("ButtonCIN", "CIN", EditCIN), EditCIN,
          vaiA("ButtonNContoCorrente", "c/c", EditNContoCorrente), EditNContoCorrente, ButtonIBAN, EditIBAN});
    riga(5, ButtonPagamento, {EditCodicePagamento, EditDescrizionePagamento,
                              vaiA("ButtonTipoPagamento", "Tipo pag.", ComboTipoPagamento), ComboTipoPagamento});
    riga(6, ButtonNsBanca, {EditCodiceNsBanca, EditDescrizioneNsBanca});
    riga(7, vaiA("ButtonNote", "Note", MemoNote), {MemoNote});
    // Tab walks the fields as they are shown, and leaves the notes (a tab
    // character is no part of a note).
    MemoNote->setTabChangesFocus(true);
    // Qt's default tab order is the order of creation, and the combo is created after the notes.
    // Without this line Tab would go from the payment code through our bank and the notes before
    // reaching the payment type shown beside it.
    QWidget::setTabOrder(EditCodicePagamento, ComboTipoPagamento);
    riga(8, etichetta(this, "Raggrupp."),
         {EditCodiceIntRaggrupp, etichetta(this, "Contab."), EditIDContabilizzato, etichetta(this, "Ins."),
          EditIDContabIns, etichetta(this, "Pag. ins."), EditIDContabPagIns, LabelGiro, EditIDGiro});

    auto *stati = new QVBoxLayout;
    h->addLayout(stati);
    RadioTipoDoc = radioTipoDoc(this);
    RadioPagato = radioPagato(this);
    // The paid state is shown here but cannot be changed by hand. Memorizza still reads it, both
    // for the check on grouped instalments and to write it back.
    RadioPagato->gruppo->setEnabled(false);
    stati->addWidget(RadioTipoDoc);
    stati->addWidget(RadioPagato);
    // Has to run before the loop below, which uses the check boxes' pointers.
    creaSpunte(this, true);
    for (QCheckBox *c : {CheckEmessa, CheckRaggruppato, CheckContabilizzato, CheckContabIns, CheckContabPagIns})
        stati->addWidget(c);

    pulsantiMemorizza(this, v, ButtonMemorizza, ButtonAnnulla);

    // Decoding of the codes typed, and the bank's data taken over.
    connect(EditCodicePagamento, &QLineEdit::textChanged, this, [this] {
        // textChanged is also emitted by setText, so the description follows a code set by the
        // program as well as a typed one. Without a data module there is nothing to look the code
        // up in.
        if (m_dm)
            ui::guard([this] { decodificaPagamento(m_dm, EditCodicePagamento->text(), EditDescrizionePagamento); });
    });
    connect(EditCodiceNsBanca, &QLineEdit::textChanged, this, [this] {
        if (m_dm)
            ui::guard([this] { decodificaBanca(m_dm, EditCodiceNsBanca->text(), EditDescrizioneNsBanca); });
    });
    // editingFinished comes on Enter as well as on losing the focus, so the same text can arrive
    // here more than once; uscitaBanca and uscitaPagamento compare it with the last text they
    // handled.
    connect(EditCodiceBanca, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { uscitaBanca(); }); });
    connect(EditCodicePagamento, &QLineEdit::editingFinished, this,
            [this] { ui::guard([this] { uscitaPagamento(); }); });
    connect(EditCodiceNsBanca, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { uscitaNsBanca(); }); });
    connect(EditIBAN, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { uscitaIBAN(); }); });
    // Links a search button to the code field it fills. The handler copies both pointers, since it
    // runs long after the constructor has returned.
    auto ricerca = [this](QPushButton *p, QLineEdit *e) {
        connect(p, &QPushButton::clicked, this, [this, p, e] {
            ui::guard([&] {
                QString scelto;
                // The payment terms have their own search; the other two buttons share the banks'
                // one.
                if (p == ButtonPagamento)
                    m_dm->RicercaPagamento(e->text(), scelto);
                else
                    m_dm->RicercaBanca(e->text(), scelto);
                // An empty choice leaves the field as it was.
                if (!scelto.isEmpty()) {
                    e->setText(scelto);
                    e->setFocus();
                    // setText does not emit editingFinished, so the take-over of the chosen code's
                    // data is called by hand. The later leaving of the field then finds the text
                    // already handled and does nothing. Our bank needs no call: its textChanged
                    // handler has already decoded the description.
                    if (e == EditCodiceBanca)
                        uscitaBanca();
                    else if (e == EditCodicePagamento)
                        uscitaPagamento();
                }
            });
        });
    };
    ricerca(ButtonBanca, EditCodiceBanca);
    ricerca(ButtonPagamento, EditCodicePagamento);
    ricerca(ButtonNsBanca, EditCodiceNsBanca);
    connect(ButtonIBAN, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonIBANClick(); }); });
}

void TEditaScadEdit2Frame::ButtonIBANClick()
{
    // Modifica is a hook that may be empty. It is tested before the call, and the user is told
    // that the function is not available.
    const auto &modifica = parties::finestraIban().Modifica;
    if (!modifica) {
        ui::warning(ledger::MsgNonDisponibile());
        return;
    }
    // The dialog works on copies passed by reference. The four fields change together, and only
    // when it returns true, so a cancelled dialog leaves no half-changed bank data.
    QString abi = EditABI->text(), cab = EditCAB->text(), cin = EditCIN->text(), iban = EditIBAN->text();
    if (modifica(this, abi, cab, cin, iban)) {
        EditABI->setText(abi);
        EditCAB->setText(cab);
        EditCIN->setText(cin);
        EditIBAN->setText(iban);
    }
    EditIBAN->setFocus();
}

// Leaving the party's bank: takes over the bank's data once for each change of the code. False
// means a number for which no bank was found. Text that is not a number returns true without a
// word here, because Memorizza refuses it with its own message.
bool TEditaScadEdit2Frame::uscitaBanca()
{
    const QString t = EditCodiceBanca->text().trimmed();
    if (t == m_bancaEntrata)
        return true;
    // Remembered before the lookup, whatever its result: an unknown code is told once, and not
    // again each time the user passes through the field, until the text changes.
    m_bancaEntrata = t;
    const auto n = intero(t);
    if (!n || !m_dm)
        return true;
    schedule::TBanca b;
    // The range is tested on the 64-bit number before it is narrowed. Without the upper limit a
    // typed 4294967297, which is 2^32 + 1, would become 1 after the cast and take over the data of
    // bank 1.
    if (*n <= 0 || *n > INT32_MAX || !m_dm->DecodificaBanca(int32_t(*n), b)) {
        if (!m_memorizzando && !versoPulsante())
            ui::warning(QStringLiteral("Attenzione: la banca impostata non esiste"));
        return false;
    }
    // From here on only blank fields are filled, so data already in the row or typed by the user
    // survives a change of code. To take a new bank's data the user empties the fields before
    // entering its code.
    if (EditDescrizioneBanca->text().trimmed().isEmpty()) {
        QString d = b.Descrizione;
        // The leading blanks go first, so that a branch made of blanks counts as empty and adds no
        // " Ag. ". A branch "  Centro" adds " Ag. Centro".
        const QString agenzia = QString(b.Agenzia).remove(QRegularExpression(QStringLiteral("^\\s+")));
        if (!agenzia.isEmpty())
            d += QStringLiteral(" Ag. ") + agenzia;
        // 55 characters is also the field's maximum length and the cut Memorizza makes for this
        // column.
        EditDescrizioneBanca->setText(d.left(55));
    }
    if (EditABI->text().trimmed().isEmpty())
        EditABI->setText(b.CodiceBancaABI);
    if (EditCAB->text().trimmed().isEmpty())
        EditCAB->setText(b.CodiceSportelloCAB);
    if (EditCIN->text().trimmed().isEmpty())
        EditCIN->setText(b.CodiceCIN);
    return true;
}

// Leaving the payment terms changed: decoded and taken over (the
// description, and the terms' payment type when none is chosen), or told
// that they do not exist.
bool TEditaScadEdit2Frame::uscitaPagamento()
{
    const QString t = EditCodicePagamento->text().trimmed();
    if (t == m_pagamentoEntrata)
        return true;
    m_pagamentoEntrata = t;
    const auto n = intero(t);
    if (!n || !m_dm)
        return true;
    schedule::TPagamento p;
    if (*n <= 0 || *n > INT32_MAX || !m_dm->DecodificaPagamento(int32_t(*n), p)) {
        if (!m_memorizzando && !versoPulsante())
            ui::warning(QStringLiteral("Attenzione: il pagamento impostato non esiste"));
        return false;
    }
    EditDescrizionePagamento->setText(p.Descrizione);
    // A type the user has chosen, or the row already had, is kept. When the terms' type is not
    // among m_codiciTipi, indexOf gives -1 and the combo stays without a choice.
    if (ComboTipoPagamento->currentIndex() < 0)
        ComboTipoPagamento->setCurrentIndex(m_codiciTipi.indexOf(QString::number(p.TipoPagamento)));
    return true;
}

// Leaving our bank: a code is decoded, or told that it does not exist.
void TEditaScadEdit2Frame::uscitaNsBanca()
{
    // No last text is kept for this field, so the lookup is repeated at each editingFinished, and
    // an unknown code is told each time.
    const auto n = intero(EditCodiceNsBanca->text());
    if (!n || !m_dm)
        return;
    schedule::TBanca b;
    if (*n <= 0 || *n > INT32_MAX || !m_dm->DecodificaBanca(int32_t(*n), b)) {
        if (!m_memorizzando && !versoPulsante())
            ui::warning(QStringLiteral("Attenzione: la ns. banca impostata non esiste"));
        return;
    }
    EditDescrizioneNsBanca->setText(b.Descrizione);
}

// The focus gone from a field to Annulla (which must be reached whatever
// the field holds) or to Memorizza (whose store tells a wrong value once, by
// its own check): a check on leaving the field says nothing then.
bool TEditaScadEdit2Frame::versoPulsante() const
{
    // Qt has already moved the focus when the field being left emits editingFinished, so hasFocus
    // tells where the user is going. After Enter the focus is still in the field, and the checks
    // speak.
    return ButtonAnnulla->hasFocus() || ButtonMemorizza->hasFocus();
}

// Leaving a typed IBAN: checked, and the focus back in the field when the
// check fails. Not when the user is going to Annulla, Memorizza or the IBAN
// dialog, which is there to put it right.
void TEditaScadEdit2Frame::uscitaIBAN()
{
    const QString iban = EditIBAN->text().trimmed();
    // An empty IBAN is allowed. m_rientro stops the check from starting again while its own
    // warning is open, and m_memorizzando leaves the word to Memorizza, which makes the same check
    // and refuses the store.
    if (iban.isEmpty() || m_rientro || m_memorizzando || versoPulsante() || ButtonIBAN->hasFocus())
        return;
    QString messaggio;
    // The result comes back through the message: empty means that the IBAN passed.
    ControllaIBAN(iban, messaggio);
    if (messaggio.isEmpty())
        return;
    // Raised around the warning only, since the warning runs its own event loop and another
    // editingFinished may arrive meanwhile. The focus goes back after the flag is lowered, so the
    // next leaving is checked as usual.
    m_rientro = true;
    ui::warning(messaggio);
    m_rientro = false;
    EditIBAN->setFocus();
}

void TEditaScadEdit2Frame::Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo)
{
    impostaModo(dm, modo);
    ComboTipoPagamento->clear();
    // The descriptions must stay in the order of m_codiciTipi: the combo's index is used as the
    // position in that list, both when a row is shown and when it is stored. Sorting the combo
    // would store the wrong type.
    ComboTipoPagamento->addItems(m_descrizioniTipi);
    LabelCodiceCliFor->setText(modo.fornitori() ? QStringLiteral("Cod. Fornitore") : QStringLiteral("Cod. Cliente"));
    // The transfer exists for customers only; Memorizza leaves its column out for suppliers on the
    // same condition.
    LabelGiro->setVisible(!modo.fornitori());
    EditIDGiro->setVisible(!modo.fornitori());
    // The alternative party code needs both the customers' mode and the setting at "1". For
    // suppliers the setting is not even read.
    m_codPersAlternativo = !modo.fornitori()
                           && dm->Sessione()->ValoreTabX(QStringLiteral("AbilitaCodPersAlternativo"), false).trimmed()
                                  == QLatin1String("1");
}

// Switches just the two closing buttons; the fields keep their state.
void TEditaScadEdit2Frame::AbilitaControlli(bool on)
{
    ButtonMemorizza->setEnabled(on);
    ButtonAnnulla->setEnabled(on);
}

// Fills the editor from one row, given as a function from column name to value. The common part
// comes first through mostraScadenza; the lines after it set what this editor shows in its own way
// or has in addition.
void TEditaScadEdit2Frame::SettaPerEditazione(const CampoRiga &c)
{
    auto v = [&](const char *n) { return c(QString::fromLatin1(n)); };
    // A null amount gives an empty field and not "0", so that storing it unchanged keeps it null.
    // The format drops useless zeros: 100.00 is shown as 100.
    auto importo = [](const QVariant &x) {
        return x.isNull() || !x.isValid() ? QString() : fmt::formatFloat(QStringLiteral("0.##"), x.toDouble());
    };
    mostraScadenza(this, v, m_modo.fornitori());
    // Set once the codes are in their fields: leaving a code that was not touched then does no
    // lookup and does not fill bank fields that the row keeps blank.
    m_bancaEntrata = EditCodiceBanca->text();
    m_pagamentoEntrata = EditCodicePagamento->text();
    EditImportoRata->setText(importo(v("IMPORTORATA")));
    EditImportoDocumento->setText(importo(v("IMPORTODOCUMENTO")));
    const auto memorizzato = [](const QVariant &x) {
        return x.isNull() || !x.isValid() ? QVariant() : QVariant::fromValue(db::toImporto(x));
    };
    // Taken after setText and trimmed as Memorizza trims, so that the two texts are equal exactly
    // when the user has left the amount as it was.
    m_rataMostrata = {EditImportoRata->text().trimmed(), memorizzato(v("IMPORTORATA"))};
    m_documentoMostrato = {EditImportoDocumento->text().trimmed(), memorizzato(v("IMPORTODOCUMENTO"))};
    EditDescrizioneBanca->setText(testo(v("DESCRIZIONEBANCA")));
    MemoNote->setPlainText(testo(v("NOTE")));
    // A type that is null or not in the list gives -1, no choice. uscitaPagamento may then fill it
    // from the terms, and otherwise it is stored as null.
    ComboTipoPagamento->setCurrentIndex(m_codiciTipi.indexOf(testo(v("TIPOPAGAMENTO"))));
    const QString alternativo = m_codPersAlternativo ? testo(v("CODICEPERSONAALTERNATIVO")) : QString();
    EditCodicePersonaAlternativo->setText(alternativo);
    LabelCodicePersonaAlternativo->setVisible(!alternativo.isEmpty());
    EditCodicePersonaAlternativo->setVisible(!alternativo.isEmpty());
    // Emptied before the lookup, so that a party not found does not leave the name of the row
    // shown before.
    EditRagSoc->clear();
    if (m_dm && !EditCodicePersona->text().isEmpty())
        decodificaSoggetto(m_dm, m_modo, EditCodicePersona->text(),
                           [this](const auto &r) { EditRagSoc->setText(r.RagSoc); });
}

// Goes in three steps: the edit in progress is closed, the fields are checked and turned into
// values, and only then is the row written. The first refusal returns false before the write. A
// value that starts as an empty QVariant stays so when its field is empty, and stands for null.
bool TEditaScadEdit2Frame::Memorizza(qint64 sessione, qint64 codiceInterno)
{
    // Taking the focus away makes a line edit emit editingFinished, so a code just typed is
    // decoded and its data is in the fields before they are read below. The flag silences the
    // leaving checks, because the same values are checked again here with their own messages.
    if (QWidget *f = focusWidget()) {
        m_memorizzando = true;
        f->clearFocus();
        m_memorizzando = false;
    }
    QVariant scadenza, totaleRate, importoRata, importoDocumento, banca, pagamento, nsBanca;
    if (!EditDataScadenza->text().trimmed().isEmpty()) {
        const QDate d = fmt::strToDate(EditDataScadenza->text().trimmed());
        if (!d.isValid())
            return rifiuta(EditDataScadenza, QStringLiteral("Attenzione: impostare una data valida per Data scadenza"));
        scadenza = d;
    }
    if (!EditTotaleRate->text().trimmed().isEmpty()) {
        const auto n = intero(EditTotaleRate->text());
        // A count of instalments: never negative, and a SMALLINT.
        if (!n || *n < 0 || *n > 32767)
            return rifiuta(EditTotaleRate, QStringLiteral("Attenzione: impostare un numero intero valido per Tot.rate"));
        totaleRate = *n;
    }
    // Tested before the parse: a stored 10.126 is shown with two decimals, and if its text is
    // untouched 10.126 goes back, not the rounded amount. A retyped amount has to be in cents:
    // 10.126 differs from its rounding 10.13 and is refused, while 10.5 passes.
    if (!EditImportoRata->text().trimmed().isEmpty() && EditImportoRata->text().trimmed() == m_rataMostrata.testo) {
        importoRata = m_rataMostrata.valore;
    } else if (!EditImportoRata->text().trimmed().isEmpty()) {
        const auto i = decimale(EditImportoRata->text());
        if (!i)
            return rifiuta(EditImportoRata,
                           QStringLiteral("Attenzione: impostare un numero decimale valido per Importo rata"));
        // Posted as it is by the payments and collections: a row is in cents.
        if (*i != i->rounded(2))
            return rifiuta(EditImportoRata,
                           QStringLiteral("Attenzione: l'importo rata può avere al massimo due decimali"));
        importoRata = QVariant::fromValue(*i);
    }
    // The same cases as for the instalment's amount: empty gives null, untouched gives the stored
    // value, retyped is parsed and held to two decimals.
    if (!EditImportoDocumento->text().trimmed().isEmpty()
        && EditImportoDocumento->text().trimmed() == m_documentoMostrato.testo) {
        importoDocumento = m_documentoMostrato.valore;
    } else if (!EditImportoDocumento->text().trimmed().isEmpty()) {
        const auto i = decimale(EditImportoDocumento->text());
        if (!i)
            return rifiuta(EditImportoDocumento,
                           QStringLiteral("Attenzione: impostare un numero decimale valido per Importo doc."));
        if (*i != i->rounded(2))
            return rifiuta(EditImportoDocumento,
                           QStringLiteral("Attenzione: l'importo documento può avere al massimo due decimali"));
        importoDocumento = QVariant::fromValue(*i);
    }
    schedule::VisteScadenze viste(m_dm->Archivio(), m_modo);
    // Used for the party's bank and for ours, which are codes of the same archive. codiceEsistente
    // leaves the accepted code in its last argument.
    const auto esisteBanca = [&viste](qint64 n) { return viste.EsisteBanca(n); };
    if (!codiceEsistente(EditCodiceBanca, "Attenzione: impostare un codice valido per Banca",
                         "Attenzione: la banca impostata non esiste", esisteBanca, banca))
        return false;
    // Checked again because uscitaIBAN says nothing when the user goes straight to Memorizza; this
    // is the check that keeps a wrong IBAN out of the row.
    if (!EditIBAN->text().trimmed().isEmpty()) {
        QString messaggio;
        ControllaIBAN(EditIBAN->text().trimmed(), messaggio);
        if (!messaggio.isEmpty())
            return rifiuta(EditIBAN, messaggio);
    }
    if (!codiceEsistente(EditCodicePagamento, "Attenzione: impostare un codice valido per Pagamento",
                         "Attenzione: il pagamento impostato non esiste",
                         [&viste](qint64 n) { return viste.EsistePagamento(n); }, pagamento))
        return false;
    if (!codiceEsistente(EditCodiceNsBanca, "Attenzione: impostare un codice valido per Cod. Ns. Banca",
                         "Attenzione: la ns. banca impostata non esiste", esisteBanca, nsBanca))
        return false;
    if (CheckRaggruppato->isChecked() && RadioPagato->valore() == 1)
        return rifiuta(CheckRaggruppato, QStringLiteral("Attenzione: non è ammesso settare pagata una scadenza che fa "
                                                        "parte di un raggruppamento"));
    // The order of the three slots must match chiavi here and the ID_CONTABILIZZATO columns below.
    // An empty field leaves its slot null.
    QVariant ids[3];
    const std::pair<QLineEdit *, const char *> chiavi[3] = {
        {EditIDContabilizzato, "Attenzione: ID PNOTA registrazione di contabilizzazione non valido"},
        {EditIDContabIns, "Attenzione: ID PNOTA registrazione di contabilizzazione insoluto non valido"},
        {EditIDContabPagIns, "Attenzione: ID PNOTA registrazione di contabilizzazione pagamento insoluto non valido"}};
    for (int i = 0; i < 3; ++i) {
        const QString t = chiavi[i].first->text().trimmed();
        if (t.isEmpty())
            continue;
        const auto n = intero(t);
        if (!n)
            return rifiuta(chiavi[i].first, QString::fromUtf8(chiavi[i].second));
        ids[i] = *n;
    }
    // Asked after the checks, so that the user does not answer for a store that is then refused. A
    // yes empties the field, which is read later and gives a null group code; a no keeps the code
    // and the store goes on.
    if (!CheckRaggruppato->isChecked()) {
        const auto g = intero(EditCodiceIntRaggrupp->text());
        if (g && *g > 0
            && ui::ask(QStringLiteral("Il flag raggruppato risulta deselezionato.\rPosso eliminare il valore in codice "
                                      "raggruppamento?")))
            EditCodiceIntRaggrupp->clear();
    }
    // Free text is stored with its apostrophes turned into "´", as the
    // schedule's other writers store it, cut to its column (the document's
    // number and series, the account and the IBAN take what the columns
    // hold, so that an edit of another field writes them back whole).
    auto testoO = [](const QString &t, int n) {
        // Trimmed before the cut, so that leading blanks take no room in the column. The
        // replacement swaps one character for one, so the text stays within n. An empty result is
        // stored as null.
        const QString s = QString(t.trimmed().left(n)).replace(QLatin1Char('\''), QChar(0x00B4));
        return s.isEmpty() ? QVariant() : QVariant(s);
    };
    // Text that is not a whole number becomes null here, without a message.
    auto interoO = [](const QString &t) {
        const auto n = intero(t);
        return n ? QVariant(*n) : QVariant();
    };
    const int tipo = ComboTipoPagamento->currentIndex();
    db::Database &a = m_dm->Archivio();
    try {
        // The update counts only once commit is reached; an exception thrown before it leaves the
        // block without committing.
        db::WriteScope w(a);
        // Empty fields go into the map too, as null values, so that clearing a field reaches the
        // row. The party's code and name and the alternative code are shown in the editor but are
        // not written.
        QVariantMap v;
        const QDate dataDoc = fmt::strToDate(EditDataDocumento->text().trimmed());
        v.insert(QStringLiteral("DATADOCUMENTO"), dataDoc.isValid() ? QVariant(dataDoc) : QVariant());
        // Passes through the ledger's own function instead of testoO, so the apostrophes are not
        // replaced at this point; the cut is at 30 characters.
        const QString numeroDocumento = ledger::NumeroDocumento(EditNumeroDocumento->text()).left(30);
        v.insert(QStringLiteral("NUMERODOCUMENTO"), numeroDocumento.isEmpty() ? QVariant() : QVariant(numeroDocumento));
        v.insert(QStringLiteral("LINEADOCUMENTO"), testoO(EditLineaDocumento->text(), 10));
        v.insert(QStringLiteral("NUMERORATA"), interoO(EditNumeroRata->text()));
        v.insert(QStringLiteral("IDDOCUMENTO"), interoO(EditIDDocumento->text()));
        v.insert(QStringLiteral("TOTALERATE"), totaleRate);
        v.insert(QStringLiteral("DATASCADENZA"), scadenza);
        v.insert(QStringLiteral("CODICEPAGAMENTO"), pagamento);
        // The index is -1 when no type is chosen, and that is stored as null.
        v.insert(QStringLiteral("TIPOPAGAMENTO"),
                 tipo >= 0 && tipo < m_codiciTipi.size() ? QVariant(m_codiciTipi[tipo].toLongLong()) : QVariant());
        v.insert(QStringLiteral("IMPORTORATA"), importoRata);
        v.insert(QStringLiteral("IMPORTODOCUMENTO"), importoDocumento);
        v.insert(QStringLiteral("CODICEBANCAAPPOGGIO"), banca);
        v.insert(QStringLiteral("DESCRIZIONEBANCA"), testoO(EditDescrizioneBanca->text(), 55));
        v.insert(QStringLiteral("CODICEBANCAABI"), testoO(EditABI->text(), 5));
        v.insert(QStringLiteral("CODICESPORTELLOCAB"), testoO(EditCAB->text(), 5));
        v.insert(QStringLiteral("NCONTOCORRENTE"), testoO(EditNContoCorrente->text(), 30));
        // Trimmed only to see whether there is any text: the notes are stored with their own
        // blanks and line breaks. No cut is needed, the memo being limited to 2000 on entry.
        const QString note = MemoNote->toPlainText();
        v.insert(QStringLiteral("NOTE"), note.trimmed().isEmpty() ? QVariant()
                                                                : QVariant(QString(note).replace(QLatin1Char('\''), QChar(0x00B4))));
        v.insert(QStringLiteral("EMESSARICHIESTAPAGAMENTO"), CheckEmessa->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("PAGATO"), RadioPagato->valore());
        v.insert(QStringLiteral("CODICENSBANCA"), nsBanca);
        v.insert(QStringLiteral("CONTABILIZZATO"), CheckContabilizzato->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("ID_CONTABILIZZATO"), ids[0]);
        v.insert(QStringLiteral("CONTABILIZZATO_INS"), CheckContabIns->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("ID_CONTABILIZZATO_INS"), ids[1]);
        v.insert(QStringLiteral("CONTABILIZZATO_PAGINS"), CheckContabPagIns->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("ID_CONTABILIZZATO_PAGINS"), ids[2]);
        // Anything but 1 is stored as 0.
        v.insert(QStringLiteral("TIPODOC"), RadioTipoDoc->valore() == 1 ? 1 : 0);
        v.insert(QStringLiteral("RAGGRUPPATO"), CheckRaggruppato->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("CODICEINTRAGGRUPP"), interoO(EditCodiceIntRaggrupp->text()));
        v.insert(QStringLiteral("CIN"), testoO(EditCIN->text(), 1));
        v.insert(QStringLiteral("CODICEIBAN"), testoO(EditIBAN->text(), 34));
        if (!m_modo.fornitori())
            v.insert(QStringLiteral("ID_GIRO_EFFETTO_A_BANCA"), interoO(EditIDGiro->text()));
        // The update must touch exactly one row. Any other count, such as 0 when the row has left
        // the session meanwhile, throws before the commit, and the catch below treats it like a
        // database error.
        if (schedule::ScritturaSessione(a, w.transaction(), sessione).ModificaRiga(codiceInterno, m_modo.fornitori(), v)
            != 1)
            throw db::Error(QStringLiteral("la scadenza %1 non è più nella sessione").arg(codiceInterno));
        w.commit();
    } catch (const db::Error &e) {
        // Raised and not returned as false: false tells the caller that a refusal has already been
        // shown, while this error still has to be.
        throw erroreSalvataggio(e);
    }
    return true;
}

} // namespace schedule
