/*
 * Edits one accounting reason: loads it from a row or blanks the form for a new one, checks the
 * input and turns it into column assignments. Inizializza must run first, since it builds the
 * controls and connects the search buttons and account fields. SettaPerInserimento or
 * SettaPerEditazione then fills them, Valida normalises and checks the account codes, and Valori
 * reads the same controls back. Lists with a numeric column store their index, so the order of
 * their items is part of the data. The seven account rows are numbered 0..6 in the code and 1..7
 * in the columns and messages.
 */
#include "ledger/windows/TCausaliEdit2Frame.h"
#include "framework/forms/InteroDigitato.h"

#include "framework/dbutil/Descrizioni.h"
#include "ledger/CausaliContabili.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <limits>

namespace ledger {

namespace {

// Turns a stored number into a list index from 0 to massimo. With massimo 2, "2" gives 2, while
// "3", "-1" and an empty text all give 0, the first choice.
int indiceIntero(const QString &t, int massimo)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= massimo ? n : 0;
}

void selezionaTesto(QComboBox *c, const QString &t)
{
    // findText gives -1 for a text that is not in the list, which leaves nothing selected. Valori
    // then reads that list as an empty text.
    c->setCurrentIndex(c->findText(t, Qt::MatchExactly));
}

} // namespace

// --- edit frame -------------------------------------------------------------------

TCausaliEdit2Frame::TCausaliEdit2Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName("CausaliEditFrame2");
}

void TCausaliEdit2Frame::Inizializza()
{
    c.costruisci(Contenuto, DataModule, true);
    for (int i = 0; i < 7; ++i) {
        QLineEdit *e = c.EditConto[size_t(i)];
        // The row number is captured by value, so each connection keeps its own i after the loop
        // ends.
        connect(e, &QLineEdit::editingFinished, this, [this, i] { ui::guard([this, i] { NormalizzaConto(i); }); });
        connect(c.ButtonConto[size_t(i)], &QPushButton::clicked, this,
                [this, i] { ui::guard([this, i] { ButtonContoClick(i); }); });
    }
    connect(c.ButtonRegistroIva, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonRegistroIvaClick(); }); });
    connect(c.ButtonIvaAutomazioni, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonIvaAutomazioniClick(); }); });
}

QWidget *TCausaliEdit2Frame::PrimoControllo() { return c.EditDescrizione; }

void TCausaliEdit2Frame::AbilitaControlli(bool a)
{
    TTabellaEdit2Frame::AbilitaControlli(a);
    // The buttons are null until Inizializza has built them, so an earlier call stops after the
    // base class has done its part.
    if (!c.ButtonRegistroIva)
        return;
    c.ButtonRegistroIva->setEnabled(a);
    c.ButtonIvaAutomazioni->setEnabled(a);
    for (QPushButton *b : c.ButtonConto)
        b->setEnabled(a);
}

// DecodificaConto gets a copy of the text and may rewrite it into its normalised form. The field
// changes only when the account is found and the code differs; an unknown code stays as typed, so
// that Valida can report it and the user can correct it.
void TCausaliEdit2Frame::NormalizzaConto(int i)
{
    QLineEdit *e = c.EditConto[size_t(i)];
    if (e->text().trimmed().isEmpty())
        return;
    QString codice = e->text(), descrizione;
    if (DataModule->DecodificaConto(codice, descrizione) && codice != e->text())
        e->setText(codice);
}

void TCausaliEdit2Frame::ButtonContoClick(int i)
{
    QLineEdit *e = c.EditConto[size_t(i)];
    QString scelto;
    RicercaSottoConto(this, *DataModule, e->text().trimmed(), scelto);
    // An empty result means there is no account to take over, so the code already in the field is
    // kept.
    if (!scelto.isEmpty())
        e->setText(scelto);
}

void TCausaliEdit2Frame::ButtonRegistroIvaClick()
{
    QString tipo = c.EditTipoRegistrIva->text(), numero = c.EditNRegistroIva->text();
    // Type and number identify the register together, so both fields are replaced only when the
    // search reports success.
    if (DataModule->RicercaRegIva(tipo, numero)) {
        c.EditTipoRegistrIva->setText(tipo);
        c.EditNRegistroIva->setText(numero);
    }
}

void TCausaliEdit2Frame::ButtonIvaAutomazioniClick()
{
    bool ok = false;
    const QString t = c.EditIvaAutomazioni->text().trimmed();
    // Only the ok flag matters here: the field's text is handed to the search if it is a whole
    // number, otherwise the search starts from an empty code. So "22" is passed on and "22a" is
    // not.
    t.toLongLong(&ok);
    QString scelto;
    DataModule->RicercaCodiceIva(ok ? t : QString(), scelto);
    if (!scelto.isEmpty())
        c.EditIvaAutomazioni->setText(scelto);
}

void TCausaliEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    // This sweep reaches every line edit below Contenuto, the code field included, which is why
    // the key is written at the end of the method.
    for (QLineEdit *e : Contenuto->findChildren<QLineEdit *>())
        e->clear();
    for (QLabel *l : {c.StaticRegistroIva, c.StaticIvaAutomazioni})
        l->clear();
    for (QLabel *l : c.LabelConto)
        l->clear();
    // The first button stands for 0, the same value that SettaPerEditazione falls back to when the
    // column is empty or out of range.
    c.RadioCPartita[0]->setChecked(true);
    for (QCheckBox *b : Contenuto->findChildren<QCheckBox *>())
        b->setChecked(false);
    for (QComboBox *b : Contenuto->findChildren<QComboBox *>())
        b->setCurrentIndex(0);
    c.EditCodice->setText(chiave);
}

void TCausaliEdit2Frame::SettaPerEditazione(const TRigaCorrente &r)
{
    c.EditCodice->setText(r.testo("CODICE"));
    c.EditDescrizione->setText(r.testo("DESCRIZIONE"));
    c.EditDescrizioneSintetica->setText(r.testo("DESCRIZIONESINTETICA"));
    selezionaTesto(c.ComboPulsanteScadenzario, r.testo("PULSANTESCADENZARIO"));
    c.EditTipoRegistrIva->setText(r.testo("TIPOREGISTROIVA"));
    c.EditNRegistroIva->setText(r.testo("NREGISTROIVA"));
    c.mostraFlag(r);
    c.ComboNumeroFattura->setCurrentIndex(indiceIntero(r.testo("NUMEROFATTURA"), 2));
    selezionaTesto(c.ComboDaCliFor, r.testo("DACLIFOR"));
    // The limit of 2 also keeps the index inside the three-element array, so an unexpected stored
    // value ticks the first button.
    c.RadioCPartita[size_t(indiceIntero(r.testo("MOVIMENTACPARTITA"), 2))]->setChecked(true);
    c.EditAutoCompSepNumData->setText(r.testo("AUTOCOMPSEPNUMDATA"));
    c.ComboTipoMovimento->setCurrentIndex(indiceIntero(r.testo("TIPOMOVIMENTO"), 2));
    // Row i reads the columns numbered i + 1: row 0 takes CONTO1, DA1 and TIPOIMPORTO1, row 6
    // takes CONTO7, DA7 and TIPOIMPORTO7.
    for (int i = 0; i < 7; ++i) {
        const QString n = QString::number(i + 1);
        c.EditConto[size_t(i)]->setText(r.testo("CONTO" + n));
        selezionaTesto(c.ComboDA[size_t(i)], r.testo("DA" + n));
        c.ComboTipoImporto[size_t(i)]->setCurrentIndex(indiceIntero(r.testo("TIPOIMPORTO" + n), 11));
    }
    c.EditIvaAutomazioni->setText(r.testo("IVAAUTOMAZIONI"));
}

// Runs the checks in order and stops at the first failure with one warning, so the user sees a
// single problem at a time. Empty accounts, an empty VAT code and an incomplete register pair are
// not looked up. Besides checking, it can change the form, because the account fields are
// normalised first.
bool TCausaliEdit2Frame::Valida()
{
    // Codes typed with separators are stored normalised, whichever control
    // had the focus.
    for (int i = 0; i < 7; ++i)
        NormalizzaConto(i);
    ledger::CausaliContabili causali(DataModule->Archivio());
    const QString tipo = c.EditTipoRegistrIva->text().trimmed(), numero = c.EditNRegistroIva->text().trimmed();
    // The lookup needs both halves of the key, so it is made only when type and number are both
    // filled in.
    if (!tipo.isEmpty() && !numero.isEmpty()) {
        bool ok = false;
        const int n = numero.toInt(&ok);
        if (!ok || !causali.EsisteRegistroIva(tipo, n)) {
            ui::warning("Il registro IVA non è stato trovato");
            return false;
        }
    }
    for (int i = 0; i < 7; ++i) {
        const QString t = c.EditConto[size_t(i)]->text().trimmed();
        if (t.isEmpty())
            continue;
        // DecodificaConto may rewrite its argument, so it works on a copy; only whether the
        // account exists counts here.
        QString codice = t, descrizione;
        if (!DataModule->DecodificaConto(codice, descrizione)) {
            ui::warning(QStringLiteral("Il conto %1 non è stato trovato nel piano dei conti").arg(i + 1));
            return false;
        }
    }
    // A row with an account posts on a side: without one, the entries made
    // from the reason would carry a row standing on neither side.
    for (int i = 0; i < 7; ++i) {
        const QComboBox *da = c.ComboDA[size_t(i)];
        // With nothing selected the side counts as empty, which fails the test below if the row
        // has an account.
        const QString lato = da->currentIndex() < 0 ? QString() : da->currentText();
        if (!c.EditConto[size_t(i)]->text().trimmed().isEmpty() && lato != QLatin1String("D") &&
            lato != QLatin1String("A")) {
            ui::warning(QStringLiteral("Il conto %1 non ha il segno D/A").arg(i + 1));
            return false;
        }
    }
    const QString iva = c.EditIvaAutomazioni->text().trimmed();
    if (!iva.isEmpty()) {
        bool ok = false;
        // Parsing in 64 bits lets a number that is too large for 32 bits be told apart and refused
        // before the lookup. For example 3000000000 parses, but exceeds 2147483647 and is reported
        // as not valid.
        const qlonglong n = iva.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) {
            ui::warning("Il codice IVA automazioni non è valido");
            return false;
        }
        if (!causali.EsisteCodiceIva(n)) {
            ui::warning("Il codice IVA non è stato trovato");
            return false;
        }
    }
    return true;
}

// Builds one assignment per column, 46 in all: 24 single ones, three for each of the seven account
// rows, and the VAT code. CODICE is not among them, so the key is never part of the edited values.
// A new column has to be added here as well as in SettaPerEditazione, otherwise it is shown but
// not saved, or saved from a control that was never loaded.
std::vector<TAssegnazione> TCausaliEdit2Frame::Valori()
{
    // An unselected list has index -1; these two helpers turn it into an empty text or a 0, so -1
    // never reaches a column.
    auto testoCombo = [](QComboBox *b) { return b->currentIndex() < 0 ? QString() : b->currentText(); };
    auto indice = [](QComboBox *b) { return b->currentIndex() < 0 ? 0 : b->currentIndex(); };
    std::vector<TAssegnazione> v{
        AssegnaTestoLibero("DESCRIZIONE", c.EditDescrizione->text()),
        AssegnaTestoLibero("DESCRIZIONESINTETICA", c.EditDescrizioneSintetica->text()),
        AssegnaTesto("PULSANTESCADENZARIO", testoCombo(c.ComboPulsanteScadenzario)),
        AssegnaTesto("TIPOREGISTROIVA", c.EditTipoRegistrIva->text()),
        AssegnaIntero("NREGISTROIVA", c.EditNRegistroIva->text(), QStringLiteral("N. Reg. IVA")),
        AssegnaFlag("NUMEROPROTOCOLLO", c.CheckNumeroProtocollo->isChecked()),
        AssegnaFlag("DATADOCUMENTO", c.CheckDataDocumento->isChecked()),
        AssegnaFlag("NUMERODOCUMENTO", c.CheckNumeroDocumento->isChecked()),
        Assegna("NUMEROFATTURA", indice(c.ComboNumeroFattura)),
        AssegnaFlag("CLIENTE", c.CheckCliente->isChecked()),
        AssegnaFlag("FORNITORE", c.CheckFornitore->isChecked()),
        AssegnaTesto("DACLIFOR", testoCombo(c.ComboDaCliFor)),
        AssegnaFlag("CLIFORMOVPRINCIPALE", c.CheckCliForMovPrincipale->isChecked()),
        Assegna("MOVIMENTACPARTITA", qMax(0, c.GruppoMovimentaCPartita->checkedId())),
        AssegnaFlag("DIVISA", c.CheckDivisa->isChecked()),
        AssegnaFlag("CODICEPAGAMENTO", c.CheckCodicePagamento->isChecked()),
        AssegnaFlag("CONTROLLOIMPORTI", c.CheckControlloImporti->isChecked()),
        AssegnaFlag("IMPONIBILE", c.CheckImponibile->isChecked()),
        AssegnaFlag("DESCRIZIONEAGGIUNTIVA", c.CheckDescrizioneAggiuntiva->isChecked()),
        AssegnaFlag("AUTOCOMPDESCRSINT", c.CheckAutoCompDescrSint->isChecked()),
        AssegnaFlag("AUTOCOMPDATADOC", c.CheckAutoCompDataDoc->isChecked()),
        AssegnaFlag("AUTOCOMPNUMDOC", c.CheckAutoCompNumDoc->isChecked()),
        AssegnaTesto("AUTOCOMPSEPNUMDATA", c.EditAutoCompSepNumData->text()),
        Assegna("TIPOMOVIMENTO", indice(c.ComboTipoMovimento)),
    };
    for (int i = 0; i < 7; ++i) {
        const QString n = QString::number(i + 1);
        // Blank rows are assigned too, so that emptying an account in the form also empties its
        // stored column.
        v.push_back(AssegnaTesto("CONTO" + n, c.EditConto[size_t(i)]->text().trimmed()));
        v.push_back(AssegnaTesto("DA" + n, testoCombo(c.ComboDA[size_t(i)])));
        v.push_back(Assegna("TIPOIMPORTO" + n, indice(c.ComboTipoImporto[size_t(i)])));
    }
    v.push_back(AssegnaIntero("IVAAUTOMAZIONI", c.EditIvaAutomazioni->text(), QStringLiteral("Cod. IVA auto.")));
    return v;
}

} // namespace ledger
