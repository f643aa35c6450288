/*
 * Builds the window that edits the rows of INIFTINT, each keyed by the text TIPO and holding an
 * F/N flag and three reason codes. One builder lays out the same fields twice, for a frame that
 * shows the current row and for one that edits it. The form creates both frames and hands them to
 * its base class, which reaches them through their overridden methods. In the edit frame, one of
 * the two Setta methods fills the fields, Valida checks the codes and Valori turns the fields into
 * column assignments. Decoders show each code's description, looked up through the data module.
 */
#include "ledger/windows/IniFtIntForm.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/widgets/Campi.h"
#include "ledger/RicercaNelCampo.h"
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

// Carries the widgets from the builder to the frame's own members. The pointers own nothing: each
// widget belongs to its Qt parent.
struct Campi {
    QLineEdit *tipo, *forn, *cli, *giro, *sForn, *sCli, *sGiro;
    QRadioButton *fattura, *nota;
    QPushButton *bForn, *bCli, *bGiro;
};

// Creates the fields under c and returns them. Only the code fields, the radio group and the
// buttons depend on modificabile; the type and the descriptions are built alike for both frames,
// since the type is the key and the descriptions are derived from the codes.
Campi costruisci(QWidget *c, bool modificabile)
{
    auto *g = new QGridLayout(c);
    Campi f{};
    f.tipo = CampoTesto(c, "EditTipo", true, 20, 26);
    f.forn = CampoTesto(c, "EditCausaleFtForn", !modificabile, 10, 10);
    f.cli = CampoTesto(c, "EditCausaleFtCli", !modificabile, 10, 10);
    f.giro = CampoTesto(c, "EditCausaleGiro", !modificabile, 10, 10);
    f.sForn = CampoTesto(c, "StaticCausaleFtForn", true, 0, 40);
    f.sCli = CampoTesto(c, "StaticCausaleFtCli", true, 0, 40);
    f.sGiro = CampoTesto(c, "StaticCausaleGiro", true, 0, 40);
    auto *gruppo = new QGroupBox(c);
    auto *h = new QHBoxLayout(gruppo);
    f.fattura = new QRadioButton(QStringLiteral("Fattura"), gruppo);
    f.nota = new QRadioButton(QStringLiteral("Nota cred."), gruppo);
    f.fattura->setObjectName(QStringLiteral("RadioFattura"));
    f.nota->setObjectName(QStringLiteral("RadioNotaCred"));
    // MostraRiga reaches this object through RadioFattura->group(), so both radio buttons must
    // stay in it.
    auto *bg = new QButtonGroup(gruppo);
    bg->addButton(f.fattura, 0);
    bg->addButton(f.nota, 1);
    h->addWidget(f.fattura);
    h->addWidget(f.nota);
    h->addStretch();
    gruppo->setObjectName(QStringLiteral("RadioFt_Nc"));
    // Disabling the box disables both radio buttons inside it, so the view frame can show the flag
    // but not change it.
    gruppo->setEnabled(modificabile);
    auto pulsante = [&](const QString &t) {
        auto *b = new QPushButton(t, c);
        // Inside a dialog an auto-default button can be pressed by Enter typed in a field; these
        // must react only to a click or their mnemonic.
        b->setAutoDefault(false);
        // In the view frame the buttons are mere captions, so they look flat and are skipped by
        // the Tab key.
        if (!modificabile) {
            b->setFlat(true);
            b->setFocusPolicy(Qt::NoFocus);
        }
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 6px;"));
        return b;
    };
    auto *lTipo = pulsante(QStringLiteral("Tipo"));
    lTipo->setFlat(true);
    lTipo->setFocusPolicy(Qt::NoFocus);
    // The ampersands give Alt+F, Alt+C and Alt+G only in the edit frame, where Inizializza
    // connects the buttons to a search.
    f.bForn = pulsante(modificabile ? QStringLiteral("Cau. Ft. &For.") : QStringLiteral("Cau. Ft. For."));
    f.bCli = pulsante(modificabile ? QStringLiteral("Cau. Ft. &Cli.") : QStringLiteral("Cau. Ft. Cli."));
    f.bGiro = pulsante(modificabile ? QStringLiteral("Cau. &Giro") : QStringLiteral("Cau. Giro"));
    // r grows only with the last widget of each row. The type takes row 0, the radio group row 1
    // and the three reasons rows 2 to 4, so r ends at 5 and the empty row 5 takes the spare height
    // below the fields.
    int r = 0;
    g->addWidget(lTipo, r, 0);
    g->addWidget(f.tipo, r++, 1, 1, 2);
    g->addWidget(gruppo, r++, 1, 1, 2, Qt::AlignLeft);
    g->addWidget(f.bForn, r, 0);
    g->addWidget(f.forn, r, 1);
    g->addWidget(f.sForn, r++, 2);
    g->addWidget(f.bCli, r, 0);
    g->addWidget(f.cli, r, 1);
    g->addWidget(f.sCli, r++, 2);
    g->addWidget(f.bGiro, r, 0);
    g->addWidget(f.giro, r, 1);
    g->addWidget(f.sGiro, r++, 2);
    g->setColumnStretch(3, 1);
    g->setRowStretch(r, 1);
    return f;
}

// The reason decoder of a code edit: its DESCRIZIONE when the data module
// finds it.
TDecodificatore *decodificatore(QObject *parent, TDataModuleQuadrel **dm, QLineEdit *codice, QLineEdit *testo)
{
    // dm is the address of the frame's own pointer, not its value, so each decode sees the data
    // module the frame has at that moment and fails while it is null. The decoder has a single
    // source field, hence c.front(). On failure t is left untouched.
    return new TDecodificatore(parent, {codice}, testo, [dm](const QStringList &c, QString &t) {
        TCausale causale;
        if (!*dm || !(*dm)->DecodificaCausale(c.front(), causale))
            return false;
        t = causale.Descrizione;
        return true;
    });
}

// The view and edit frames hold the same fields.
template <class Frame> void assegna(Frame &frame, const Campi &f)
{
    // The two frame classes declare these members separately, without a common base for them,
    // hence the template. The members have no initializer, so a field added to Campi needs a line
    // here before either frame uses it.
    frame.EditTipo = f.tipo;
    frame.EditCausaleFtForn = f.forn;
    frame.EditCausaleFtCli = f.cli;
    frame.EditCausaleGiro = f.giro;
    frame.StaticCausaleFtForn = f.sForn;
    frame.StaticCausaleFtCli = f.sCli;
    frame.StaticCausaleGiro = f.sGiro;
    frame.RadioFattura = f.fattura;
    frame.RadioNotaCred = f.nota;
}

} // namespace

// Read-only variant. The buttons returned in f are not kept, because here they are captions owned
// by Contenuto.
TIniFtIntEdit1Frame::TIniFtIntEdit1Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(QStringLiteral("FrameIniFtIntEdit1"));
    const Campi f = costruisci(Contenuto, false);
    assegna(*this, f);
}

// The returned decoders are not stored, since nothing in this frame starts a decode by hand; they
// are created with the frame as parent.
void TIniFtIntEdit1Frame::Inizializza()
{
    decodificatore(this, &DataModule, EditCausaleFtForn, StaticCausaleFtForn);
    decodificatore(this, &DataModule, EditCausaleFtCli, StaticCausaleFtCli);
    decodificatore(this, &DataModule, EditCausaleGiro, StaticCausaleGiro);
}

void TIniFtIntEdit1Frame::MostraRiga(const TRigaCorrente &riga)
{
    EditTipo->setText(riga.testo("TIPO"));
    const QString ftnc = riga.testo("FT_NC");
    auto *bg = RadioFattura->group();
    // Qt refuses to uncheck the checked button of an exclusive group. With exclusivity off, a row
    // whose FT_NC is neither F nor N shows both buttons clear; otherwise, coming from an "F" row,
    // Fattura would stay checked.
    bg->setExclusive(false);
    RadioFattura->setChecked(ftnc == QLatin1String("F"));
    RadioNotaCred->setChecked(ftnc == QLatin1String("N"));
    // Restored at once, so the group is exclusive again whenever the method has finished.
    bg->setExclusive(true);
    EditCausaleFtForn->setText(riga.testo("CAUSALEFTFORN"));
    EditCausaleFtCli->setText(riga.testo("CAUSALEFTCLI"));
    EditCausaleGiro->setText(riga.testo("CAUSALEGIRO"));
}

// Editable variant. Unlike the view frame it keeps the three buttons, which Inizializza connects
// and AbilitaControlli switches.
TIniFtIntEdit2Frame::TIniFtIntEdit2Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName(QStringLiteral("FrameIniFtIntEdit2"));
    const Campi f = costruisci(Contenuto, true);
    assegna(*this, f);
    ButtonCausaleFtForn = f.bForn;
    ButtonCausaleFtCli = f.bCli;
    ButtonCausaleGiro = f.bGiro;
    // Chains the controls so that Tab goes from each code to its own search button and then to the
    // next code. Left to the order of creation, Tab would visit the three codes first and the
    // buttons only after them.
    QWidget *prec = RadioFattura;
    for (QWidget *w : std::initializer_list<QWidget *>{EditCausaleFtForn, ButtonCausaleFtForn, EditCausaleFtCli,
                                                       ButtonCausaleFtCli, EditCausaleGiro, ButtonCausaleGiro}) {
        setTabOrder(prec, w);
        prec = w;
    }
}

// Creates the decoders before the table of searches, because the table and the click handlers copy
// their pointers.
void TIniFtIntEdit2Frame::Inizializza()
{
    DecodFtForn = decodificatore(this, &DataModule, EditCausaleFtForn, StaticCausaleFtForn);
    DecodFtCli = decodificatore(this, &DataModule, EditCausaleFtCli, StaticCausaleFtCli);
    DecodGiro = decodificatore(this, &DataModule, EditCausaleGiro, StaticCausaleGiro);
    const std::tuple<QPushButton *, QLineEdit *, TDecodificatore *> ricerche[] = {
        {ButtonCausaleFtForn, EditCausaleFtForn, DecodFtForn},
        {ButtonCausaleFtCli, EditCausaleFtCli, DecodFtCli},
        {ButtonCausaleGiro, EditCausaleGiro, DecodGiro}};
    // The handlers outlive the local array, so e and d are copied into the lambda by init-capture;
    // C++17 does not allow a structured binding to be captured by its plain name.
    for (const auto &[b, e, d] : ricerche)
        connect(b, &QPushButton::clicked, this, [this, e = e, d = d] {
            ui::guard([&] {
                // The description is decoded at once when the search reports success; when it
                // returns false the decode is not requested and the field's description is left as
                // it is.
                if (ledger::CercaNelCampo(*DataModule, &TDataModuleQuadrel::RicercaCausale, e))
                    d->decodificaOra();
            });
        });
}

// The search buttons are members of this class, so they are switched here, after the base class
// has done its part.
void TIniFtIntEdit2Frame::AbilitaControlli(bool a)
{
    TTabellaEdit2Frame::AbilitaControlli(a);
    for (QPushButton *b : {ButtonCausaleFtForn, ButtonCausaleFtCli, ButtonCausaleGiro})
        b->setEnabled(a);
}

// Prepares an empty row for the new key. EditTipo is among the cleared fields, so the key must be
// written after the loop. Fattura is the starting choice, which Valori turns into "F" unless the
// user changes it.
void TIniFtIntEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    for (QLineEdit *e : {EditTipo, EditCausaleFtForn, EditCausaleFtCli, EditCausaleGiro})
        e->clear();
    RadioFattura->setChecked(true);
    EditTipo->setText(chiave);
}

// Loads an existing row. Only "N" selects Nota cred.; any other FT_NC, an empty one included,
// selects Fattura, so one button is always checked here, whereas the view frame can show none.
void TIniFtIntEdit2Frame::SettaPerEditazione(const TRigaCorrente &riga)
{
    EditTipo->setText(riga.testo("TIPO"));
    (riga.testo("FT_NC") == QLatin1String("N") ? RadioNotaCred : RadioFattura)->setChecked(true);
    EditCausaleFtForn->setText(riga.testo("CAUSALEFTFORN"));
    EditCausaleFtCli->setText(riga.testo("CAUSALEFTCLI"));
    EditCausaleGiro->setText(riga.testo("CAUSALEGIRO"));
}

// An empty code is accepted, since each reason is optional. Checking stops at the first refused
// code, which gets the focus, so the user sees one warning at a time. With an empty supplier code
// and an unknown customer code, the first is skipped and the second is reported.
bool TIniFtIntEdit2Frame::Valida()
{
    // A code that is not a known reason (a text that is not a number
    // included) is refused.
    const std::pair<QLineEdit *, const char *> controlli[] = {
        {EditCausaleFtForn, "Attenzione: la causale Ft. Forn. non è codificata"},
        {EditCausaleFtCli, "Attenzione: la causale Ft. Cli. non è codificata"},
        {EditCausaleGiro, "Attenzione: la causale Giro non è codificata"}};
    for (const auto &[e, avviso] : controlli) {
        TCausale c;
        if (!e->text().trimmed().isEmpty() && !DataModule->DecodificaCausale(e->text().trimmed(), c)) {
            // The warnings are kept as plain char literals containing accented letters, so they
            // are decoded explicitly as UTF-8.
            ui::warning(QString::fromUtf8(avviso));
            e->setFocus();
            return false;
        }
    }
    return true;
}

// TIPO is not among the assignments, because it is the key column and this frame only displays it.
// The flag is read from one button alone: "N" if Nota cred. is checked, "F" in every other case.
std::vector<TAssegnazione> TIniFtIntEdit2Frame::Valori()
{
    return {Assegna(QStringLiteral("FT_NC"), RadioNotaCred->isChecked() ? QStringLiteral("N") : QStringLiteral("F")),
            AssegnaIntero(QStringLiteral("CAUSALEFTFORN"), EditCausaleFtForn->text()),
            AssegnaIntero(QStringLiteral("CAUSALEFTCLI"), EditCausaleFtCli->text()),
            AssegnaIntero(QStringLiteral("CAUSALEGIRO"), EditCausaleGiro->text())};
}

// The type cannot be edited, so the first control is the radio button that also starts the tab
// chain of the constructor.
QWidget *TIniFtIntEdit2Frame::PrimoControllo() { return RadioFattura; }

// ---------------------------------------------------------------------------
namespace {
// A free function because its result is an argument of the base constructor, which runs before any
// member of the form exists.
TTabellaForm::Impostazioni impostazioniIniFtInt()
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = QStringLiteral("Parametri registrazioni INTRA");
    imp.tabella = QStringLiteral("INIFTINT");
    imp.colonnaChiave = QStringLiteral("TIPO");
    // TIPO is text, so the key must be handled as a string and not as a number.
    imp.chiaveNumerica = false;
    imp.situazioneFinestra = 35;
    imp.situazioneGriglia = 36;
    return imp;
}
} // namespace

TIniFtIntForm::TIniFtIntForm(TDataModuleQuadrel *dm, QWidget *parent) : tablewindows::TTabellaContabile(dm, impostazioniIniFtInt(), parent)
{
    setObjectName(QStringLiteral("IniFtIntForm"));
    FrameIniFtIntEdit1 = new TIniFtIntEdit1Frame(this);
    FrameIniFtIntEdit2 = new TIniFtIntEdit2Frame(this);
    // Must follow the creation of both frames, whose pointers it receives.
    Inizializzazione(FrameIniFtIntEdit1, FrameIniFtIntEdit2);
}

bool TIniFtIntForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockIniFtInt(chiave, blocca); }

// Does not run scrivi itself: it passes the callback on together with the table, the key as a
// one-element list and the text for a row in use, so the write happens under the helper's control
// and inside the transaction it supplies.
void TIniFtIntForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::IniFtInt, {chiave}, TestoInUso(), scrivi);
}

bool TIniFtIntForm::ChiediNuovaChiave(QString &chiave)
{
    // The type is kept as it is stored (apostrophes as "´") by the check,
    // the insert, the store and the cancel alike.
    const DomandaTesto domanda{QStringLiteral("Nuovo"), QStringLiteral("Inserire il tipo:"), 20,
                               QStringLiteral("Inserire un tipo"),
                               QStringLiteral("La lunghezza del tipo non può superare i 20 carateri"),
                               QStringLiteral("Il tipo inserito è già stato usato")};
    // The duplicate test is passed as a callback, so the question can check the typed text against
    // the existing keys before a key is accepted.
    return ChiediTestoNuovo(domanda, [this](const QString &t) { return EsisteChiave(t); }, chiave);
}

// Names the row in messages: the key ACQ gives TIPO "ACQ".
QString TIniFtIntForm::DescrizioneChiave(const QString &chiave) const
{
    return QStringLiteral("TIPO \"") + chiave + QLatin1Char('"');
}

ModuleWindow *ShowIniFtIntForm(QObject *dataModule, TTabXForm *)
{
    // The cast gives null both for a null pointer and for an object of another class; no window is
    // created then and the caller gets null.
    auto *dm = qobject_cast<TDataModuleQuadrel *>(dataModule);
    return dm ? new TIniFtIntForm(dm) : nullptr;
}

} // namespace ledger
