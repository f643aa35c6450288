/*
 * Builds the VAT register types window together with its two frames, one that shows the current
 * row and one that edits it. Both frames get their widgets from costruisci and set the credit or
 * debit choice through mostraTipo, differing in what may be changed and in how a missing type
 * appears. On the edit side a Setta method loads the fields and Valori later turns them into
 * column values. The window class supplies the settings, the lock, the question for a new code and
 * the usage check.
 */
#include "ledger/windows/TipoRegForm.h"

#include "ledger/RegistriIva.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace ledger {

namespace {

// Carries the widgets from costruisci to the frame constructors, which copy the pointers into
// their own fields. It owns nothing: the widgets belong to their Qt parents.
struct Campi {
    QLineEdit *codice, *descrizione;
    QRadioButton *credito, *debito;
};

// The same fields at the same places in both frames.
Campi costruisci(QWidget *contenuto, bool modificabile)
{
    auto *g = new QGridLayout(contenuto);
    Campi c{};
    c.codice = new QLineEdit(contenuto);
    c.codice->setObjectName(QStringLiteral("EditCodice"));
    // Read-only in both frames, whatever modificabile says: the code is the row's key and is
    // chosen before the edit frame opens, in ChiediNuovaChiave.
    c.codice->setReadOnly(true);
    c.codice->setFocusPolicy(Qt::NoFocus);
    LarghezzaInCaratteri(c.codice, 3);
    c.descrizione = new QLineEdit(contenuto);
    c.descrizione->setObjectName(QStringLiteral("EditDescrizione"));
    c.descrizione->setMaxLength(30);
    c.descrizione->setReadOnly(!modificabile);
    LarghezzaInCaratteri(c.descrizione, 32);
    auto *tipo = new QGroupBox(QStringLiteral("Tipo IVA"), contenuto);
    auto *h = new QHBoxLayout(tipo);
    c.credito = new QRadioButton(QStringLiteral("a Credito"), tipo);
    c.debito = new QRadioButton(QStringLiteral("a Debito"), tipo);
    c.credito->setObjectName(QStringLiteral("RadioCredito"));
    c.debito->setObjectName(QStringLiteral("RadioDebito"));
    // The group makes the two choices exclude each other, and mostraTipo reaches it again through
    // credito->group(), so the buttons must stay in it.
    auto *bg = new QButtonGroup(tipo);
    bg->addButton(c.credito, 0);
    bg->addButton(c.debito, 1);
    h->addWidget(c.credito);
    h->addWidget(c.debito);
    h->addStretch();
    // Radio buttons have no read-only mode, so the whole box is disabled instead, which disables
    // the buttons inside it.
    tipo->setEnabled(modificabile);

    auto *lCodice = new QPushButton(QStringLiteral("Codice"), contenuto);
    lCodice->setFlat(true);
    lCodice->setFocusPolicy(Qt::NoFocus);
    auto *lDescrizione = new QPushButton(QStringLiteral("Descrizione"), contenuto);
    lDescrizione->setFlat(true);
    lDescrizione->setFocusPolicy(Qt::NoFocus);
    // The pointer is captured by value because c is a local that ends with this function. Using
    // the edit as context drops the connection when the edit is destroyed.
    QObject::connect(lDescrizione, &QPushButton::clicked, c.descrizione, [d = c.descrizione] { d->setFocus(); });
    g->addWidget(lCodice, 0, 0, Qt::AlignLeft);
    g->addWidget(c.codice, 0, 1, Qt::AlignLeft);
    g->addWidget(lDescrizione, 1, 0, Qt::AlignLeft);
    g->addWidget(c.descrizione, 1, 1);
    g->addWidget(tipo, 2, 0, 1, 2, Qt::AlignLeft);
    // The empty third column and fourth row take the spare room, which keeps the fields at the top
    // left.
    g->setColumnStretch(2, 1);
    g->setRowStretch(3, 1);
    return c;
}

// D selects debit and C selects credit. For any other value, empty included, assenteCredito
// decides: true selects credit, false leaves both buttons off.
void mostraTipo(QRadioButton *credito, QRadioButton *debito, const QString &tipo, bool assenteCredito)
{
    auto *bg = credito->group();
    if (tipo == QLatin1String("D"))
        debito->setChecked(true);
    else if (tipo == QLatin1String("C") || assenteCredito)
        credito->setChecked(true);
    else {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for a
        // moment. Without this, moving from a row with type D to one with no type would still show
        // debit.
        bg->setExclusive(false);
        credito->setChecked(false);
        debito->setChecked(false);
        bg->setExclusive(true);
    }
}

} // namespace

TFrameTipoRegEdit1::TFrameTipoRegEdit1(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(QStringLiteral("FrameTipoRegEdit1_1"));
    const Campi c = costruisci(Contenuto, false);
    EditCodice = c.codice;
    EditDescrizione = c.descrizione;
    RadioCredito = c.credito;
    RadioDebito = c.debito;
}

// Passes false to mostraTipo, so a row without a type is shown as having none.
void TFrameTipoRegEdit1::MostraRiga(const TRigaCorrente &riga)
{
    EditCodice->setText(riga.testo("CODICE"));
    EditDescrizione->setText(riga.testo("DESCRIZIONE"));
    mostraTipo(RadioCredito, RadioDebito, riga.testo("TIPOIVA"), false);
}

TFrameTipoRegEdit2::TFrameTipoRegEdit2(QWidget *parent) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName(QStringLiteral("FrameTipoRegEdit2_1"));
    const Campi c = costruisci(Contenuto, true);
    EditCodice = c.codice;
    EditDescrizione = c.descrizione;
    RadioCredito = c.credito;
    RadioDebito = c.debito;
    // Tab moves from the description to the radio buttons; the code takes no focus.
    setTabOrder(EditDescrizione, RadioCredito);
}

// Starts a new row from blank fields with credit selected, so that one of the two types is chosen
// from the start. The code is the key already picked by the user.
void TFrameTipoRegEdit2::SettaPerInserimento(const QString &chiave)
{
    EditCodice->clear();
    EditDescrizione->clear();
    RadioCredito->setChecked(true);
    EditCodice->setText(chiave);
}

// Passes true, unlike the display frame: a row with an empty TIPOIVA opens with credit selected,
// and saving it without touching the choice gives "C".
void TFrameTipoRegEdit2::SettaPerEditazione(const TRigaCorrente &riga)
{
    EditCodice->setText(riga.testo("CODICE"));
    EditDescrizione->setText(riga.testo("DESCRIZIONE"));
    mostraTipo(RadioCredito, RadioDebito, riga.testo("TIPOIVA"), true);
}

// CODICE is left out because this frame can't change it. The type is D only when debit is checked,
// and C in every other case.
std::vector<TAssegnazione> TFrameTipoRegEdit2::Valori()
{
    return {AssegnaTestoLibero(QStringLiteral("DESCRIZIONE"), EditDescrizione->text()),
            Assegna(QStringLiteral("TIPOIVA"), RadioDebito->isChecked() ? QStringLiteral("D") : QStringLiteral("C"))};
}

// The description is the first field that can be typed in, as the code refuses focus.
QWidget *TFrameTipoRegEdit2::PrimoControllo() { return EditDescrizione; }

// ---------------------------------------------------------------------------
namespace {
// CODICE is the whole key here and is handled as text.
TTabellaForm::Impostazioni impostazioniTipoReg()
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = QStringLiteral("Tipo registro IVA");
    imp.tabella = QStringLiteral("TIPOREG");
    imp.colonnaChiave = QStringLiteral("CODICE");
    imp.chiaveNumerica = false;
    imp.situazioneFinestra = 23;
    imp.situazioneGriglia = 24;
    imp.domandaEliminazione = QStringLiteral("Confermare l'eliminazione del tipo registro IVA?");
    return imp;
}
} // namespace

TTipoRegForm::TTipoRegForm(TDataModuleQuadrel *dm, QWidget *parent) : tablewindows::TTabellaContabile(dm, impostazioniTipoReg(), parent)
{
    setObjectName(QStringLiteral("TipoRegForm"));
    FrameTipoRegEdit1_1 = new TFrameTipoRegEdit1(this);
    FrameTipoRegEdit2_1 = new TFrameTipoRegEdit2(this);
    // Receives the two frames, so it comes after their construction.
    Inizializzazione(FrameTipoRegEdit1_1, FrameTipoRegEdit2_1);
}

bool TTipoRegForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockTipoReg(chiave, blocca); }

void TTipoRegForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::TipoReg, {chiave}, TestoInUso(), scrivi);
}

// Asks for a code of one character and refuses one for which EsisteChiave is true.
bool TTipoRegForm::ChiediNuovaChiave(QString &chiave)
{
    DomandaTesto domanda{QStringLiteral("Nuovo"), QStringLiteral("Inserire il codice:"), 1,
                         QStringLiteral("Inserire un codice"),
                         QStringLiteral("La lunghezza del codice deve essere di 1 caratere"),
                         QStringLiteral("Il codice inserito è già stato usato")};
    domanda.testoLibero = false; // a code is written as typed
    return ChiediTestoNuovo(domanda, [this](const QString &t) { return EsisteChiave(t); }, chiave);
}

// TipoUsato looks for registers of this type; the message is returned when there is one, otherwise
// an empty string.
QString TTipoRegForm::VerificaUtilizzo(const QString &chiave)
{
    if (ledger::RegistriIva(DataModule()->Archivio()).TipoUsato(chiave))
        return QStringLiteral("Attenzione: questo tipo è usato in almeno un registro IVA.\nImpossibile procedere");
    return QString();
}

ModuleWindow *ShowTipoRegForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<TDataModuleQuadrel *>(dataModule);
    return dm ? new TTipoRegForm(dm) : nullptr;
}

} // namespace ledger
