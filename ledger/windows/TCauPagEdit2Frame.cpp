/*
 * Builds and drives the page where one payment reason row, customer or supplier according to Tipo,
 * is shown, checked and turned into column values. The constructor only lays out widgets;
 * Inizializza then fills the payment type list and attaches decoders and searches, for which
 * Sessione must already be set. A Setta method loads the fields, Valida checks them and Valori
 * converts them into assignments. Two members carry state between these steps: m_codiciTipi maps
 * combo positions to codes, and m_importoMostrato holds the amount text as loaded.
 */
#include "ledger/windows/TCauPagEdit2Frame.h"
#include "framework/forms/InteroDigitato.h"
#include "ledger/windows/CampiCauPag.h"

#include "framework/dbutil/Descrizioni.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/CausaliPagamento.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "ledger/windows/ImpoForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ledger {

using namespace caupag;

// No session is used here, so the frame can be built before one is assigned; all that reads the
// database waits for Inizializza.
TCauPagEdit2Frame::TCauPagEdit2Frame(QWidget *parent, int tipo) : tablewindows::TTabellaContabileEdit2Frame(parent), Tipo(tipo)
{
    setObjectName(QStringLiteral("CauPagEditFrame2"));
    QWidget *c = Contenuto;
    auto *g = new QGridLayout(c);
    // The flag after the name makes a field read-only and the next number is its maximum length.
    // ID and title are read-only because both are settled in TCauPagForm::ChiediNuovaChiave before
    // the row reaches this page.
    EditId = CampoTesto(c, "EditId", true, 0, 10);
    EditTitolo = CampoTesto(c, "EditTitolo", true, 0, 14);
    EditDescrizione = CampoTesto(c, "EditDescrizione", false, 30, 40);
    EditCausale = CampoTesto(c, "EditCausale", false, 10, 10);
    EditDescCausale = CampoTesto(c, "EditDescCausale", true, 0, 40);
    EditDA = CampoTesto(c, "EditDA", false, 1, 4);
    // With no validator any single character can be typed; the restriction to D, A or empty is
    // applied in Valida.
    EditDA->setValidator(nullptr);
    // textEdited fires for the user's typing and not for setText, so writing the capital back does
    // not call this handler again.
    connect(EditDA, &QLineEdit::textEdited, EditDA, [e = EditDA](const QString &t) {
        if (t != t.toUpper())
            e->setText(t.toUpper());
    });
    EditConto = CampoTesto(c, "EditConto", false, 11, 14);
    EditDescConto = CampoTesto(c, "EditDescConto", true, 0, 40);
    EditImporto = new TEditVirgola(c);
    EditImporto->setObjectName(QStringLiteral("EditImporto"));
    EditImporto->setMaxLength(18);
    EditImporto->setMaximumWidth(EditImporto->fontMetrics().averageCharWidth() * 14);
    ComboTipoPagamento = new QComboBox(c);
    ComboTipoPagamento->setObjectName(QStringLiteral("ComboTipoPagamento"));
    ComboTipoPagamento->setMinimumWidth(ComboTipoPagamento->fontMetrics().averageCharWidth() * 30);
    EditPagamento = CampoTesto(c, "EditPagamento", false, 10, 10);
    EditDescPagamento = CampoTesto(c, "EditDescPagamento", true, 0, 40);
    CheckRipDataNum = new QCheckBox(QStringLiteral("Riporta data e num. documento nei campi data e num."), c);
    CheckRipDataNumDesc = new QCheckBox(QStringLiteral("Riporta data e num. documento nella descrizione aggiuntiva"), c);

    ButtonCausale = PulsanteComando(c, QString(), QStringLiteral("Causale contabile"));
    ButtonConto = PulsanteComando(c, QString(), QStringLiteral("Spese aggiuntive"));
    ButtonPagamento = PulsanteComando(c, QString(), QStringLiteral("Pagamento"));
    int r = 0;
    // Puts a caption, its field and an optional decoded text in columns 0, 1 and 2, then moves to
    // the next row. The counter r is captured by reference because the rows added directly to the
    // grid below advance it too.
    auto riga = [&](QWidget *d, QWidget *a, QWidget *b = nullptr) {
        g->addWidget(d, r, 0);
        g->addWidget(a, r, 1);
        if (b)
            g->addWidget(b, r, 2);
        ++r;
    };
    // The button is created without a control and wired here instead. Passing dest as context ends
    // the connection when that widget is destroyed, so the captured pointer is not used
    // afterwards.
    auto focus = [&](const QString &t, QWidget *dest) {
        auto *b = BottoneDidascalia(c, t, nullptr, QString(), true);
        connect(b, &QPushButton::clicked, dest, [dest] { dest->setFocus(); });
        return b;
    };
    riga(BottoneDidascalia(c, QStringLiteral("ID"), nullptr, QString(), true), EditId);
    riga(BottoneDidascalia(c, QStringLiteral("Titolo"), nullptr, QString(), true), EditTitolo);
    riga(focus(QStringLiteral("Descrizione"), EditDescrizione), EditDescrizione);
    riga(ButtonCausale, EditCausale, EditDescCausale);
    {
        auto *h = new QHBoxLayout;
        auto *l = new QLabel(QStringLiteral("&D/A"), c);
        l->setBuddy(EditDA);
        h->addWidget(l);
        h->addWidget(EditDA);
        h->addStretch();
        g->addLayout(h, r++, 1);
    }
    riga(ButtonConto, EditConto, EditDescConto);
    riga(focus(QStringLiteral("Importo spese"), EditImporto), EditImporto);
    g->addWidget(CheckRipDataNum, r++, 0, 1, 3);
    g->addWidget(CheckRipDataNumDesc, r++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Vincoli (opzionali):"), c), r++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Con i vincoli è possibile limitare una causale solo a certi pagamenti"), c),
                 r++, 0, 1, 3);
    riga(focus(QStringLiteral("Tipo pagamento"), ComboTipoPagamento), ComboTipoPagamento);
    riga(ButtonPagamento, EditPagamento, EditDescPagamento);
    g->setColumnStretch(3, 1);
    // The rows above use 0 to 12, so r is 13 here: an empty row that takes the spare height and
    // keeps the fields packed at the top, as empty column 3 does with the width.
    g->setRowStretch(r, 1);
    for (QWidget *a : std::initializer_list<QWidget *>{EditDescrizione, EditCausale, ButtonCausale, EditDA, EditConto,
                                                       ButtonConto, EditImporto, CheckRipDataNum, CheckRipDataNumDesc,
                                                       ComboTipoPagamento, EditPagamento, ButtonPagamento})
        a->setFocusPolicy(Qt::StrongFocus);
    // Each call places one widget right after the previous one, so the chain has to be built from
    // its first element onwards. A new editable control needs a place in this list as well as in
    // the focus list above.
    QWidget *prec = EditDescrizione;
    for (QWidget *a : std::initializer_list<QWidget *>{EditCausale, ButtonCausale, EditDA, EditConto, ButtonConto,
                                                       EditImporto, CheckRipDataNum, CheckRipDataNumDesc,
                                                       ComboTipoPagamento, EditPagamento, ButtonPagamento}) {
        setTabOrder(prec, a);
        prec = a;
    }
}

void TCauPagEdit2Frame::Inizializza()
{
    QStringList descrizioni;
    // Codes and descriptions come back as parallel lists: combo position n stands for
    // m_codiciTipi[n]. SettaPerEditazione and Valori both rely on this, so the combo must not be
    // sorted or given entries of its own.
    ledger::CausaliPagamento(*Sessione, Tipo).TipiPagamento(true, m_codiciTipi, descrizioni);
    ComboTipoPagamento->clear();
    ComboTipoPagamento->addItems(descrizioni);
    // Adding items to an empty combo makes Qt select the first one; -1 restores "no constraint
    // chosen".
    ComboTipoPagamento->setCurrentIndex(-1);
    DecodCausale = new TDecodificatore(this, {EditCausale}, EditDescCausale, [this](const QStringList &c, QString &t) {
        // Text that is not an integer is turned away before the conversion, since toLongLong would
        // yield 0 and look up a code nobody typed. An empty description counts as not found.
        if (!intero(c.front()))
            return false;
        t = descrizioneDi(Sessione, "CAUSALI", c.front().toLongLong());
        return !t.isEmpty();
    });
    DecodConto = new TDecodificatore(this, {EditConto}, EditDescConto, [this](const QStringList &c, QString &t) {
        // Account codes are looked up as text, so no numeric check comes first as it does for the
        // other two decoders.
        t = descrizioneDi(Sessione, "PCONTI", c.front());
        return !t.isEmpty();
    });
    DecodPagamento = new TDecodificatore(this, {EditPagamento}, EditDescPagamento, [this](const QStringList &c, QString &t) {
        if (!intero(c.front()))
            return false;
        t = descrizioneDi(Sessione, "PAGAMENT", c.front().toLongLong());
        return !t.isEmpty();
    });
    connect(ButtonCausale, &QPushButton::clicked, this, [this] {
        ui::guard([this] { ledger::CercaNelCampo(*DataModule, &TDataModuleQuadrel::RicercaCausale, EditCausale); });
    });
    connect(ButtonConto, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            QString codice;
            // The search starts from the text already in the field. If codice is still empty
            // afterwards, the field keeps what it had.
            RicercaSottoConto(this, *DataModule, EditConto->text(), codice);
            if (!codice.isEmpty())
                EditConto->setText(codice);
        });
    });
    connect(ButtonPagamento, &QPushButton::clicked, this, [this] {
        ui::guard([this] { ledger::CercaNelCampo(*DataModule, &TDataModuleQuadrel::RicercaPagamento, EditPagamento); });
    });
}

void TCauPagEdit2Frame::AbilitaControlli(bool a)
{
    TTabellaEdit2Frame::AbilitaControlli(a);
    for (QPushButton *b : {ButtonCausale, ButtonConto, ButtonPagamento})
        b->setEnabled(a);
}

// Empties the page for a new row whose ID is chiave. The title is not passed in but read back from
// the table by ID, so the row made with TCauPagForm::ValoriSegnaposto has to be readable by then
// for the title to appear.
void TCauPagEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    for (QLineEdit *e : {EditId, EditTitolo, EditDescrizione, EditCausale, EditDA, EditConto, EditImporto, EditPagamento})
        e->clear();
    // Left over from an earlier row, this text would exempt an equal new amount from the
    // two-decimals check in Valida.
    m_importoMostrato.clear();
    CheckRipDataNum->setChecked(false);
    CheckRipDataNumDesc->setChecked(false);
    ComboTipoPagamento->setCurrentIndex(-1);
    EditId->setText(chiave);
    // constData points into this array, so it is kept in a local that lives until the read is
    // finished.
    const QByteArray righe = tabella(Tipo).toLatin1();
    EditTitolo->setText(dbutil::LeggiDescrizione(Sessione->IBDatabase1,
                                                 {.tabella = righe.constData(), .colonna = "TITOLO", .colonnaCodice = "ID"},
                                                 chiave.toLongLong())
                            .testo());
}

void TCauPagEdit2Frame::SettaPerEditazione(const TRigaCorrente &riga)
{
    mostraCampiComuni(*this, riga);
    // Taken after the common fields are filled, and trimmed just as Valida trims, so that an
    // untouched amount compares equal.
    m_importoMostrato = EditImporto->text().trimmed();
    // A code absent from the list gives -1, which shows the combo with nothing selected.
    ComboTipoPagamento->setCurrentIndex(int(m_codiciTipi.indexOf(riga.testo("VINCOLOTIPOPAGAMENTO"))));
    EditPagamento->setText(riga.testo("VINCOLOCODICEPAGAMENTO"));
}

// Stops at the first failing check with a warning and changes no field. Format checks come first
// and database lookups last, so the conversions to number further down only see text that intero
// accepted. Empty fields pass, as each of them is optional.
bool TCauPagEdit2Frame::Valida()
{
    const QString causale = EditCausale->text().trimmed();
    const QString importo = EditImporto->text().trimmed();
    const QString da = EditDA->text().trimmed();
    const QString pagamento = EditPagamento->text().trimmed();
    const QString conto = EditConto->text().trimmed();
    if (!causale.isEmpty() && !intero(causale)) {
        ui::warning(QStringLiteral("Specificare una causale valida"));
        return false;
    }
    // Read as every typed amount: "12.34" is 12,34, "1.234,5" 1234,5.
    const bool ok = importo.isEmpty() || platform::Importo::parseTyped(importo).has_value();
    if (!ok) {
        ui::warning(QStringLiteral("Specificare un importo spese valido"));
        return false;
    }
    // The expenses become a row of every payment posted with the reason: a
    // row is in cents (the stored amount left as it was stays).
    if (const auto v = importo.isEmpty() || importo == m_importoMostrato ? std::nullopt
                                                                          : platform::Importo::parseTyped(importo);
        v && *v != v->rounded(2)) {
        // For example 1.234,567 differs from its value at two decimals and ends here, while
        // 1.234,5 does not. An empty or untouched amount yields no value and skips the test.
        ui::warning(QStringLiteral("Specificare un importo spese con al massimo due decimali"));
        return false;
    }
    // Only capitals match; typed letters have already been raised by the handler on EditDA.
    if (!da.isEmpty() && da != QLatin1String("D") && da != QLatin1String("A")) {
        ui::warning(QStringLiteral("Specificare segno valido per le spese aggiuntive"));
        return false;
    }
    if (!pagamento.isEmpty() && !intero(pagamento)) {
        ui::warning(QStringLiteral("Specificare un pagamento valido"));
        return false;
    }
    const ledger::CausaliPagamento causali(*Sessione, Tipo);
    if (!causale.isEmpty() && !causali.EsisteCausale(causale.toLongLong())) {
        ui::warning(QStringLiteral("Attenzione: la causale \"") + causale + QStringLiteral("\" non è codificata"));
        return false;
    }
    if (!conto.isEmpty() && !causali.EsisteConto(conto)) {
        ui::warning(QStringLiteral("Attenzione: il conto \"") + conto + QStringLiteral("\" non è codificato"));
        return false;
    }
    if (!pagamento.isEmpty() && !causali.EsistePagamento(pagamento.toLongLong())) {
        ui::warning(QStringLiteral("Attenzione: il pagamento \"") + pagamento + QStringLiteral("\" non è codificato"));
        return false;
    }
    return true;
}

// Meant to follow a successful Valida. The ID is not among the assignments because it is the key
// of the row; an empty or unreadable amount is written as null.
std::vector<TAssegnazione> TCauPagEdit2Frame::Valori()
{
    const QString importo = EditImporto->text().trimmed();
    // Position -1, nothing selected, fails the range test below and stores a null constraint;
    // position 2 would store m_codiciTipi[2] as a number.
    const int tipo = ComboTipoPagamento->currentIndex();
    return {AssegnaTestoLibero(QStringLiteral("TITOLO"), EditTitolo->text()),
            AssegnaTestoLibero(QStringLiteral("DESCRIZIONE"), EditDescrizione->text()),
            AssegnaIntero(QStringLiteral("CAUSALECONTABILE"), EditCausale->text(), QStringLiteral("Causale contabile")),
            AssegnaTesto(QStringLiteral("SPESEAGGIUNTIVEDA"), EditDA->text().trimmed()),
            AssegnaTesto(QStringLiteral("CONTOSPESEAGGIUNTIVE"), EditConto->text().trimmed()),
            Assegna(QStringLiteral("IMPORTOSPESEAGGIUNTIVE"), importo.isEmpty() || !platform::Importo::parseTyped(importo)
                                                                 ? QVariant()
                                                                 : QVariant(platform::Importo::parseTyped(importo)->toDouble())),
            AssegnaFlag(QStringLiteral("RIPDATANUM"), CheckRipDataNum->isChecked()),
            AssegnaFlag(QStringLiteral("RIPDATANUMDESC"), CheckRipDataNumDesc->isChecked()),
            Assegna(QStringLiteral("VINCOLOTIPOPAGAMENTO"),
                    (tipo >= 0 && tipo < m_codiciTipi.size()) ? QVariant(m_codiciTipi[tipo].toLongLong()) : QVariant()),
            AssegnaIntero(QStringLiteral("VINCOLOCODICEPAGAMENTO"), EditPagamento->text(), QStringLiteral("Pagamento"))};
}

// Also the head of the tab chain, since the two fields above it are read-only.
QWidget *TCauPagEdit2Frame::PrimoControllo() { return EditDescrizione; }

} // namespace ledger
