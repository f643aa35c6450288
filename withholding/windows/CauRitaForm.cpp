/*
 * Maintains the withholding reasons (CAURITA) in a table window with a read-only frame and an edit
 * frame. Both frames get their widgets from the same builder and are filled by the same
 * MostraRiga, so a row looks alike in either. On the edit frame, Valida checks the typed text and
 * Valori turns it into column assignments; Valori reports no errors of its own and relies on that
 * check. The form supplies the table's settings, the query, the lock, the choice of a new key and
 * the check that a reason is not in use.
 */
#include "withholding/windows/CauRitaForm.h"
#include "framework/dbutil/Descrizioni.h"

#include "framework/session/TTabXForm.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"
#include "withholding/CausaliRitenute.h"
#include "withholding/Valori.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace withholding {

namespace {

// A code that is not a 32-bit integer gives an empty text without a query; the decoders below take
// an empty text as "not found".
QString descrizioneCausale(TTabXForm *s, const QString &codice)
{
    qint32 n = 0;
    if (!withholding::intero(codice, &n))
        return {};
    return dbutil::LeggiDescrizione(s->IBDatabase1, {"CAUSALI"}, qlonglong(n)).testo();
}

// Builds the fields into `c` (the frame's content); editable in the edit
// frame only.
void costruisci(TCampiCauRita &f, QWidget *c, bool modificabile)
{
    auto *g = new QGridLayout(c);
    // The last argument keeps a field read-only even in the edit frame. The code uses it because
    // it is the row's key, and the transfer reason's description because it is derived from the
    // reason's code.
    auto campo = [&](const char *nome, int caratteri, int lunghezza, bool sempreSolaLettura = false) {
        return CampoTesto(c, QString::fromLatin1(nome), !modificabile || sempreSolaLettura, lunghezza, caratteri);
    };
    f.EditCodice = campo("EditCodice", 8, 0, true);
    f.EditDescrizione = campo("EditDescrizione", 30, 20);
    f.EditCodiceTributo = campo("EditCodiceTributo", 6, 4);
    // Only the edit frame needs the comma-aware edit; the view frame shows the same value in a
    // plain read-only field of equal width.
    auto numero = [&](const char *nome) -> QLineEdit * {
        if (!modificabile)
            return campo(nome, 14, 0);
        auto *e = new TEditVirgola(c);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(18);
        LarghezzaInCaratteri(e, 14);
        return e;
    };
    f.EditPercImpDaAssaRit = numero("EditPercImpDaAssaRit");
    f.EditPercRitAcc = numero("EditPercRitAcc");
    f.EditPercEnasarco = numero("EditPercEnasarco");
    f.EditMaxImpEnasarco = numero("EditMaxImpEnasarco");
    f.EditCausaleGiro = campo("EditCausaleGiro", 8, 10);
    f.EditDescCausaleGiro = campo("EditDescCausaleGiro", 36, 0, true);

    auto *gruppo = new QGroupBox(c);
    gruppo->setObjectName(QStringLiteral("RadioGroupTipo"));
    auto *h = new QHBoxLayout(gruppo);
    f.RadioAgente = new QRadioButton(QStringLiteral("Agente"), gruppo);
    f.RadioRappresentante = new QRadioButton(QStringLiteral("Rappresentante"), gruppo);
    f.RadioProfessionista = new QRadioButton(QStringLiteral("Professionista"), gruppo);
    auto *bg = new QButtonGroup(gruppo);
    int i = 0;
    for (QRadioButton *r : {f.RadioAgente, f.RadioRappresentante, f.RadioProfessionista}) {
        bg->addButton(r, i++);
        h->addWidget(r);
    }
    h->addStretch();
    // Disabling the box disables the three radio buttons inside it, so the view frame shows the
    // type without letting it change.
    gruppo->setEnabled(modificabile);
    f.CheckEnasarco = new QCheckBox(QStringLiteral("ENASARCO da versare"), c);
    f.CheckEnasarco->setObjectName(QStringLiteral("CheckEnasarco"));
    f.CheckEnasarco->setEnabled(modificabile);

    auto didascalia = [&](const QString &testo, QWidget *campo) {
        auto *b = BottoneDidascalia(c, testo, nullptr, QString(), true);
        // Keeps Enter from pressing a caption when the focus is on it in a dialog.
        b->setAutoDefault(false);
        if (modificabile)
            QObject::connect(b, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
        return b;
    };
    int r = 0;
    // Adds a row at `r` and moves on, so the order of the calls is the order on screen. It returns
    // the caption so that the two ENASARCO ones can be kept for AbilitaEnasarco.
    auto riga = [&](QPushButton *b, QWidget *a, QWidget *d = nullptr) {
        g->addWidget(b, r, 0);
        g->addWidget(a, r, 1, Qt::AlignLeft);
        if (d)
            g->addWidget(d, r, 2);
        ++r;
        return b;
    };
    riga(didascalia(QStringLiteral("Codice"), f.EditCodice), f.EditCodice);
    riga(didascalia(QStringLiteral("Descrizione"), f.EditDescrizione), f.EditDescrizione);
    riga(didascalia(QStringLiteral("Codice Tributo"), f.EditCodiceTributo), f.EditCodiceTributo);
    riga(didascalia(QStringLiteral("% Imp.da Ass.a Rit."), f.EditPercImpDaAssaRit), f.EditPercImpDaAssaRit);
    riga(didascalia(QStringLiteral("% Ritenuta Acconto"), f.EditPercRitAcc), f.EditPercRitAcc);
    g->addWidget(gruppo, r++, 0, 1, 3, Qt::AlignLeft);
    g->addWidget(f.CheckEnasarco, r++, 0, 1, 3);
    f.ButtonPercEnasarco = riga(didascalia(QStringLiteral("% ENASARCO"), f.EditPercEnasarco), f.EditPercEnasarco);
    f.ButtonMaxImpEnasarco =
        riga(didascalia(QStringLiteral("Max.Imp.ENASARCO"), f.EditMaxImpEnasarco), f.EditMaxImpEnasarco);
    // In the edit frame this caption is a real command that opens the search for a reason, so it
    // is a push button with a shortcut. The view frame gets a plain caption and leaves
    // ButtonCausaleGiro unassigned here: code shared by both frames must not use it.
    if (modificabile) {
        f.ButtonCausaleGiro = new QPushButton(QStringLiteral("&Cau. giro ritenuta"), c);
        f.ButtonCausaleGiro->setObjectName(QStringLiteral("ButtonCausaleGiro"));
        f.ButtonCausaleGiro->setAutoDefault(false);
        riga(f.ButtonCausaleGiro, f.EditCausaleGiro, f.EditDescCausaleGiro);
    } else {
        riga(didascalia(QStringLiteral("Cau. giro ritenuta"), f.EditCausaleGiro), f.EditCausaleGiro,
             f.EditDescCausaleGiro);
    }
    g->setColumnStretch(3, 1);
    // After the ten rows above `r` is 10, an empty row that takes the spare height.
    g->setRowStretch(r, 1);
}

} // namespace

// Switches the two ENASARCO edits together with their captions. Only the enabled state changes:
// the texts stay in the fields, and Valori reads them whatever the state.
void TCampiCauRita::AbilitaEnasarco(bool a)
{
    for (QWidget *w : std::initializer_list<QWidget *>{EditPercEnasarco, EditMaxImpEnasarco, ButtonPercEnasarco,
                                                       ButtonMaxImpEnasarco})
        w->setEnabled(a);
}

void TCampiCauRita::MostraRiga(const TRigaCorrente &riga)
{
    EditCodice->setText(riga.testo("CODICE"));
    const QString descrizione = riga.testo("DESCRIZIONE");
    // A longer description stored by another program is kept as it is.
    EditDescrizione->setMaxLength(std::max<int>(20, int(descrizione.size())));
    // The limit has to be raised before this call, since QLineEdit cuts a text to its maximum
    // length. A stored description of 27 characters sets the limit to 27 and survives a save; a
    // shorter one leaves it at 20.
    EditDescrizione->setText(descrizione);
    EditCodiceTributo->setText(riga.testo("CODICETRIBUTO"));
    EditPercImpDaAssaRit->setText(riga.testo("PERCIMPDAASSARIT"));
    EditPercRitAcc->setText(riga.testo("PERCENTUALERITACC"));
    EditPercEnasarco->setText(riga.testo("PERCENASARCO"));
    EditMaxImpEnasarco->setText(riga.testo("MAXIMPENASARCO"));
    EditCausaleGiro->setText(riga.testo("CAUSALEGIRORITENUTA"));
    // Any value other than "P" or "R", an empty one included, shows as Agente, and Valori then
    // writes it back as "A".
    const QString tipo = riga.testo("RIGUARDAAGENTIRAPPRES");
    (tipo == QLatin1String("P")   ? RadioProfessionista
     : tipo == QLatin1String("R") ? RadioRappresentante
                                  : RadioAgente)
        ->setChecked(true);
    const bool enasarco = riga.testo("ENASARCO") == QLatin1String("1");
    CheckEnasarco->setChecked(enasarco);
    // Called explicitly because the view frame has no connection to the box, and in the edit frame
    // `toggled` is not emitted when the box already had this state.
    AbilitaEnasarco(enasarco);
}

// ---------------------------------------------------------------------------
TCauRitaEdit1Frame::TCauRitaEdit1Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(QStringLiteral("CauRitaEditFrame1"));
    costruisci(*this, Contenuto, false);
}

void TCauRitaEdit1Frame::Inizializza()
{
    // The lambda captures the frame and reads Sessione when it runs, so the description is looked
    // up in the session current at that moment.
    new TDecodificatore(this, {EditCausaleGiro}, EditDescCausaleGiro, [this](const QStringList &c, QString &t) {
        t = descrizioneCausale(Sessione, c.front());
        return !t.isEmpty();
    });
}

void TCauRitaEdit1Frame::MostraRiga(const TRigaCorrente &riga) { TCampiCauRita::MostraRiga(riga); }

// ---------------------------------------------------------------------------
TCauRitaEdit2Frame::TCauRitaEdit2Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName(QStringLiteral("CauRitaEditFrame2"));
    costruisci(*this, Contenuto, true);
    // The box drives the ENASARCO fields while the user edits; loading a row or starting a new one
    // sets them directly as well.
    connect(CheckEnasarco, &QCheckBox::toggled, this, [this](bool on) { AbilitaEnasarco(on); });
    // Each step links a widget to the one before it, so the list is the tab order. It starts from
    // the description because the code cannot be typed in; a new field has to be inserted here at
    // its place on screen.
    QWidget *prec = EditDescrizione;
    for (QWidget *a : std::initializer_list<QWidget *>{EditCodiceTributo, EditPercImpDaAssaRit, EditPercRitAcc,
                                                       RadioAgente, CheckEnasarco, EditPercEnasarco,
                                                       EditMaxImpEnasarco, EditCausaleGiro, ButtonCausaleGiro}) {
        setTabOrder(prec, a);
        prec = a;
    }
}

void TCauRitaEdit2Frame::Inizializza()
{
    DecodCausaleGiro =
        new TDecodificatore(this, {EditCausaleGiro}, EditDescCausaleGiro, [this](const QStringList &c, QString &t) {
            t = descrizioneCausale(Sessione, c.front());
            return !t.isEmpty();
        });
    connect(ButtonCausaleGiro, &QPushButton::clicked, this, [this] {
        ui::guard([this] { ledger::CercaNelCampo(*DataModule, &ledger::TDataModuleQuadrel::RicercaCausale, EditCausaleGiro); });
    });
}

void TCauRitaEdit2Frame::AbilitaControlli(bool a)
{
    TTabellaEdit2Frame::AbilitaControlli(a);
    // Set after the base class has dealt with its own controls, so the search button ends up
    // following `a` in any case.
    ButtonCausaleGiro->setEnabled(a);
}

// Resets every field, because the frame is reused and still holds the row shown before.
void TCauRitaEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    for (QLineEdit *e : {EditCodice, EditDescrizione, EditCodiceTributo, EditPercImpDaAssaRit, EditPercRitAcc,
                         EditPercEnasarco, EditMaxImpEnasarco, EditCausaleGiro})
        e->clear();
    // MostraRiga may have raised the limit for a long stored description; a new row starts again
    // from 20.
    EditDescrizione->setMaxLength(20);
    RadioAgente->setChecked(true);
    CheckEnasarco->setChecked(false);
    // Unticking a box that is already unticked emits no signal, so the fields are disabled here
    // explicitly.
    AbilitaEnasarco(false);
    // Must follow the loop above, which clears the code along with the other fields.
    EditCodice->setText(chiave);
}

void TCauRitaEdit2Frame::SettaPerEditazione(const TRigaCorrente &riga) { TCampiCauRita::MostraRiga(riga); }

// Stops at the first field that fails: it warns, puts the focus there and returns false, so the
// user corrects one error at a time. The decimals are tested before the transfer reason, whose
// check may need a query.
bool TCauRitaEdit2Frame::Valida()
{
    const struct {
        QLineEdit *campo;
        const char *nome;
    } decimali[] = {{EditPercImpDaAssaRit, "% Imp.da Ass.a Rit."},
                    {EditPercRitAcc, "% Ritenuta Acconto"},
                    {EditPercEnasarco, "% ENASARCO"},
                    {EditMaxImpEnasarco, "Max.Imp.ENASARCO"}};
    for (const auto &d : decimali) {
        const QString t = d.campo->text().trimmed();
        // An empty decimal is allowed and is stored as NULL. "12,5" passes, while "12.5" and
        // "1.000,5" are refused for their dot.
        if (!t.isEmpty() && !withholding::decimaleVirgola(t)) {
            ui::warning(QStringLiteral("Specificare un valore valido per ") + QString::fromUtf8(d.nome));
            d.campo->setFocus();
            return false;
        }
    }
    // The transfer reason is optional, so an empty field skips both checks.
    const QString causale = EditCausaleGiro->text().trimmed();
    if (!causale.isEmpty()) {
        qint32 n = 0;
        // The number test comes first because the lookup takes an integer: "12a" is refused here,
        // without a query, and `n` holds a value only once this succeeds.
        if (!withholding::intero(causale, &n)) {
            ui::warning(QStringLiteral("Specificare un codice valido per la causale giro ritenuta"));
            EditCausaleGiro->setFocus();
            return false;
        }
        if (!withholding::CausaliRitenute(Sessione->IBDatabase1).EsisteCausaleContabile(n)) {
            ui::warning(QStringLiteral("La causale giro ritenuta inserita non è codificata"));
            EditCausaleGiro->setFocus();
            return false;
        }
    }
    return true;
}

// Gives the column assignments for a save. The key CODICE is not among them, so a field added to
// the frame needs a line here as well as in MostraRiga.
std::vector<TAssegnazione> TCauRitaEdit2Frame::Valori()
{
    // The reverse of the choice in MostraRiga, with the same fallback to agent.
    const QString tipo = RadioProfessionista->isChecked()   ? QStringLiteral("P")
                         : RadioRappresentante->isChecked() ? QStringLiteral("R")
                                                            : QStringLiteral("A");
    // Text that does not convert would become NULL without notice, which is why Valida must have
    // accepted the fields first: "12,5" is bound as the number 12.5, an empty field as NULL.
    auto decimale = [](const QString &col, QLineEdit *e) {
        return Assegna(col, withholding::valoreDecimale(e->text()));
    };
    return {AssegnaTestoLibero(QStringLiteral("DESCRIZIONE"), EditDescrizione->text()),
            AssegnaTestoLibero(QStringLiteral("CODICETRIBUTO"), EditCodiceTributo->text()),
            decimale(QStringLiteral("PERCIMPDAASSARIT"), EditPercImpDaAssaRit),
            decimale(QStringLiteral("PERCENTUALERITACC"), EditPercRitAcc),
            Assegna(QStringLiteral("RIGUARDAAGENTIRAPPRES"), tipo),
            AssegnaFlag(QStringLiteral("ENASARCO"), CheckEnasarco->isChecked()),
            decimale(QStringLiteral("PERCENASARCO"), EditPercEnasarco),
            decimale(QStringLiteral("MAXIMPENASARCO"), EditMaxImpEnasarco),
            AssegnaIntero(QStringLiteral("CAUSALEGIRORITENUTA"), EditCausaleGiro->text().trimmed())};
}

QWidget *TCauRitaEdit2Frame::PrimoControllo() { return EditDescrizione; }

// ---------------------------------------------------------------------------
namespace {
TTabellaForm::Impostazioni impostazioniCauRita()
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = QStringLiteral("Causali ritenute d'acconto");
    imp.tabella = QStringLiteral("CAURITA");
    imp.colonnaChiave = QStringLiteral("CODICE");
    // Matches the keys that ChiediNuovaChiave hands over, which are plain integers written as
    // text.
    imp.chiaveNumerica = true;
    imp.situazioneFinestra = 59;
    imp.situazioneGriglia = 60;
    imp.domandaEliminazione = QStringLiteral("Confermare l'eliminazione della causale?");
    return imp;
}
} // namespace

TCauRitaForm::TCauRitaForm(ledger::TDataModuleQuadrel *dm, QWidget *parent)
    : tablewindows::TTabellaContabile(dm, impostazioniCauRita(), parent)
{
    setObjectName(QStringLiteral("CauRitaForm"));
    CauRitaEditFrame1 = new TCauRitaEdit1Frame(this);
    CauRitaEditFrame2 = new TCauRitaEdit2Frame(this);
    // Both frames must exist before this call, which hands them to the base window.
    Inizializzazione(CauRitaEditFrame1, CauRitaEditFrame2);
}

QStringList TCauRitaForm::TestoQuery() const
{
    return withholding::CausaliRitenute::TestoQuery();
}

bool TCauRitaForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockCauRita(chiave, blocca); }

// The caller's `scrivi` receives the transaction to write in. The key goes along with it, so that
// the write is tied to the lock on this one reason.
void TCauRitaForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::CauRita, {chiave}, TestoInUso(), scrivi);
}

QString TCauRitaForm::CodiceProposto()
{
    return QString::number(withholding::CausaliRitenute(Sessione()->IBDatabase1).CodiceProposto());
}

// Asks until the code is usable or the user cancels. On cancel it returns false and leaves
// `chiave` untouched.
bool TCauRitaForm::ChiediNuovaChiave(QString &chiave)
{
    // Declared outside the loop, so after a refusal the user finds the text just typed instead of
    // a fresh proposal.
    QString testo = CodiceProposto();
    for (;;) {
        if (!ui::input(QStringLiteral("Nuovo"), QStringLiteral("Inserire il codice:"), testo))
            return false;
        const QString t = testo.trimmed();
        if (t.isEmpty()) {
            ui::warning(QStringLiteral("Inserire un codice"));
            continue;
        }
        qint32 n = 0;
        // -1 is what an unreadable code turns into: it is refused alike.
        if (!withholding::intero(t, &n) || n == -1) {
            ui::warning(QStringLiteral("Il codice deve essere numerico"));
            continue;
        }
        // The key is compared and returned in its normalised form: "007" is read as 7 and looked
        // up as "7", so leading zeros cannot hide a duplicate.
        if (EsisteChiave(QString::number(n))) {
            ui::warning(QStringLiteral("Il codice inserito è già stato usato"));
            continue;
        }
        chiave = QString::number(n);
        return true;
    }
}

// A non-empty result is the message explaining why the reason cannot be touched; an empty one
// means that no supplier's withholding data uses it.
QString TCauRitaForm::VerificaUtilizzo(const QString &chiave)
{
    if (withholding::CausaliRitenute(Sessione()->IBDatabase1).UsataDaFornitori(chiave.toLongLong()))
        return QStringLiteral("Attenzione: questa causale è usata nei dati per le ritenute d'acconto di almeno un "
                              "fornitore.\nImpossibile procedere");
    return QString();
}

ModuleWindow *ShowCauRitaForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    // The cast gives null when the object is null or of another type; no window is then created,
    // and the caller has to handle a null result.
    return dm ? new TCauRitaForm(dm) : nullptr;
}

} // namespace withholding
