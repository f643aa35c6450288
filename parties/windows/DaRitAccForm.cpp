/*
 * Lets the user view and edit a supplier's data for withholding tax: birth details, fiscal
 * domicile, taxable percentage and reason code. The constructor builds the controls, fills them
 * from the stored row if there is one, and remembers their texts in m_letti. Ok runs Memorizza,
 * which checks the input, compares the present texts with m_letti and hands only the changed
 * columns to ScritturaSoggetti; the dialog closes only when that succeeds. The position of a field
 * in testi() ties its text to its column, so that order is shared by reading and storing.
 */
#include "parties/windows/DaRitAccForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "contracts/QXVDescrittore.h"
#include "ledger/TDataModuleQuadrel.h"
#include "parties/LettureSoggetti.h"
#include "parties/RegoleScrittura.h"
#include "parties/ScritturaSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace parties {

// The supplier's row comes from the caller and feeds the read-only heading; only the withholding
// data are read from the database here. testoInUso is the message for a supplier locked by someone
// else, and may be empty.
TDaRitAccForm::TDaRitAccForm(QWidget *owner, const TRigaCorrente &fornitore, TTabXForm *sessione,
                             bool segnaFornitore, const QString &testoInUso)
    : QDialog(owner), m_fornitore(fornitore), m_sessione(sessione), m_segnaFornitore(segnaFornitore),
      m_testoInUso(testoInUso)
{
    setObjectName("TDaRitAccForm");
    setWindowTitle("Dati per ritenute d'acconto - Utente: " + sessione->GetNomeUser() + " - Ditta: " +
                   sessione->DittaCorrente);
    dialogs::CaricaIcona(this, "Grafica\\TURVAMEX.ICO");
    auto edit = [this](const char *nome, int lunghezza = 0) {
        return CampoTesto(this, QLatin1String(nome), false, lunghezza);
    };
    EditCodice = edit("EditCodice");
    EditCodice->setReadOnly(true);
    EditCodice->setText(fornitore.testo("CODICE"));
    EditDataNascita = edit("EditDataNascita", 10);
    ComboSesso = new QComboBox(this);
    ComboSesso->setObjectName("ComboSesso");
    ComboSesso->setEditable(true);
    ComboSesso->addItems({"", "M", "F"});
    EditCittaNascita = edit("EditCittaNascita", 64);
    EditProvinciaNascita = edit("EditProvinciaNascita", 2);
    EditIndirizzoDomFisc = edit("EditIndirizzoDomFisc", 64);
    EditCapDomFisc = edit("EditCapDomFisc", 10);
    EditCittaDomFisc = edit("EditCittaDomFisc", 64);
    EditProvinciaDomFisc = edit("EditProvinciaDomFisc", 2);
    EditPercImponibile = edit("EditPercImponibile", 10);
    EditCausaleRitenuta = edit("EditCausaleRitenuta", 9);

    auto *intestazione = new QFormLayout;
    intestazione->addRow("Codice", EditCodice);
    // These heading fields are for display only, so no member keeps them; the dialog owns them as
    // their parent.
    for (const auto &[col, etichetta] : {std::pair{"RAGSOC", "Rag.Soc."}, std::pair{"DESCRIZIONESINTETICA", "Desc.Sint."},
                                         std::pair{"NATURAGIURIDICA", "Nat.Giu."}, std::pair{"PI", "P.I."},
                                         std::pair{"CF", "C.F."}}) {
        auto *e = new QLineEdit(fornitore.testo(QLatin1String(col)), this);
        e->setReadOnly(true);
        intestazione->addRow(QString::fromUtf8(etichetta), e);
    }
    auto *nascita = new QGroupBox("Nascita:", this);
    auto *fn = new QFormLayout(nascita);
    fn->addRow("Data", EditDataNascita);
    fn->addRow("Sesso", ComboSesso);
    fn->addRow("Citta' ", EditCittaNascita);
    fn->addRow("Prov.", EditProvinciaNascita);
    auto *domicilio = new QGroupBox("Domicilio Fiscale:", this);
    auto *fd = new QFormLayout(domicilio);
    fd->addRow("Indirizzo", EditIndirizzoDomFisc);
    fd->addRow("CAP", EditCapDomFisc);
    fd->addRow("Citta'", EditCittaDomFisc);
    fd->addRow("Prov.", EditProvinciaDomFisc);
    ButtonRiporta = new QPushButton("Riporta intestazione base", this);
    ButtonCausale = new QPushButton("Causale Ritenuta", this);
    auto *altro = new QFormLayout;
    altro->addRow("% Imponibile", EditPercImponibile);
    altro->addRow(ButtonCausale, EditCausaleRitenuta);
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Annulla", this);
    ButtonCancel->setObjectName("ButtonCancel");
    // Buttons in a dialog are auto-default, so the one with the focus would take over the Enter
    // key. With this off for the other three, Enter stays with Ok.
    for (QPushButton *b : {ButtonRiporta, ButtonCausale, ButtonCancel})
        b->setAutoDefault(false);
    auto *bottoni = new QHBoxLayout;
    bottoni->addWidget(ButtonRiporta);
    bottoni->addStretch(1);
    bottoni->addWidget(ButtonOk);
    bottoni->addWidget(ButtonCancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(intestazione);
    auto *h = new QHBoxLayout;
    h->addWidget(nascita);
    h->addWidget(domicilio);
    v->addLayout(h);
    v->addLayout(altro);
    v->addLayout(bottoni);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    v->setSizeConstraint(QLayout::SetFixedSize);

    connect(ButtonRiporta, &QPushButton::clicked, this, [this] { RiportaIntestazioneBase(); });
    connect(ButtonCausale, &QPushButton::clicked, this, [this] { ui::guard([this] { RicercaCausale(); }); });
    // A refused or failed save leaves the dialog open with the typed values, so the user can
    // correct them and try again.
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            if (Memorizza())
                accept();
        });
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The stored row, when there is one.
    if (const auto r = parties::LettureSoggetti::Ritenuta(sessione->IBDatabase1, fornitore.testo("CODICE"))) {
        EditDataNascita->setText(r->dataNascita.isValid() ? fmt::dateToStr(r->dataNascita) : QString());
        const int i = ComboSesso->findText(r->sesso);
        // A stored value other than the listed ones gives index -1 and is shown as blank. m_letti
        // then holds that blank too, so the stored value is left alone unless the user enters
        // something.
        ComboSesso->setCurrentIndex(i);
        if (i < 0)
            ComboSesso->setEditText(QString());
        EditCittaNascita->setText(r->cittaNascita);
        EditProvinciaNascita->setText(r->provinciaNascita);
        EditIndirizzoDomFisc->setText(r->indirizzoDomFisc);
        EditCapDomFisc->setText(r->capDomFisc);
        EditCittaDomFisc->setText(r->cittaDomFisc);
        EditProvinciaDomFisc->setText(r->provinciaDomFisc);
        // Tests whether a percentage is present, not whether it is zero: a stored 0 is shown as a
        // number, and only a missing one is blank.
        EditPercImponibile->setText(r->percImponibile ? fmt::floatToStr(*r->percImponibile) : QString());
        EditCausaleRitenuta->setText(r->causaleRitenuta);
        // Must follow the last field filled above. The texts are taken back from the controls, so
        // the way a date or number is formatted never counts as a change by the user.
        m_letti = testi();
    }
}

// The order must match the list valori in Memorizza entry by entry, ten in both, since the two are
// compared by index. A field added to one has to be added to the other at the same place.
QStringList TDaRitAccForm::testi() const
{
    return {EditDataNascita->text(),      ComboSesso->currentText(), EditCittaNascita->text(),
            EditProvinciaNascita->text(), EditIndirizzoDomFisc->text(), EditCapDomFisc->text(),
            EditCittaDomFisc->text(),     EditProvinciaDomFisc->text(), EditPercImponibile->text(),
            EditCausaleRitenuta->text()};
}

// Overwrites the four domicile fields, typed text included, with the address of the supplier's row
// as it was passed in. Nothing is stored until Ok. The field lengths equal those of page 1 (64,
// 10, 64 and 2), so an address entered there fits.
void TDaRitAccForm::RiportaIntestazioneBase()
{
    EditIndirizzoDomFisc->setText(m_fornitore.testo("INDIRIZZO"));
    EditCapDomFisc->setText(m_fornitore.testo("CAP"));
    EditCittaDomFisc->setText(m_fornitore.testo("CITTA"));
    EditProvinciaDomFisc->setText(m_fornitore.testo("PROVINCIA"));
}

// Describes a search on the table CAURITA, opened at the code now in the field, and runs it
// directly. CODICE is the one return field, so the answer can go into the edit as it is.
void TDaRitAccForm::RicercaCausale()
{
    EditCausaleRitenuta->setFocus();
    QXVDescrittore d;
    d.NomeTabella = "CAURITA";
    d.CodiceProgettoForm = TDataModuleCliForF::CodiceProgetto;
    d.SituazioneForm = TDataModuleCliForF::CauRitForm;
    d.CodiceProgetto = TDataModuleCliForF::CodiceProgetto;
    d.SituazioneQXVGrid = TDataModuleCliForF::CauRitGriglia;
    d.CampiRic = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"CODICETRIBUTO", "Cod. Tributo"}};
    d.CampiRitorno = {"CODICE"};
    d.Posiziona = {{"CODICE", EditCausaleRitenuta->text()}};
    ledger::TDataModuleQuadrel dm(nullptr, m_sessione);
    QString risposta;
    dm.RicercaQXVFormDiretta(d.testo(), risposta);
    // An empty answer means nothing was chosen, and the code already typed is kept.
    if (!risposta.isEmpty())
        EditCausaleRitenuta->setText(risposta);
}

// Returns true only when the data have been handed over without a database error. All checks come
// before the write, so refused input changes nothing in the database.
bool TDaRitAccForm::Memorizza()
{
    using namespace parties;
    TAssegnazione data, perc;
    QString errore;
    if (!Data("DATADINASCITA", EditDataNascita->text(), data, &errore)) {
        ui::warning("La data di nascita non è una data valida: " + EditDataNascita->text());
        EditDataNascita->setFocus();
        return false;
    }
    // A share of the fee: from 0 to 100.
    const auto quota = [](const QVariant &v) {
        return v.isNull() || (v.value<platform::Importo>() >= 0 && v.value<platform::Importo>() <= 100);
    };
    // The range is tested only after the conversion has succeeded, so perc is filled by then. With
    // 120 the conversion works and quota refuses it; either way the user gets the same message.
    if (!Decimale("PERCIMPONIBILE", EditPercImponibile->text(), perc, &errore) || !quota(perc.valore)) {
        ui::warning("Specificare un valore numerico valido per \"% Imponibile\"");
        EditPercImponibile->setFocus();
        return false;
    }
    // Starts as true so that an empty code, which skips the conversion, is accepted and later
    // stored as NULL. The code is stored as an integer, so "07" is written as 7.
    bool intero = true;
    const QString causale = EditCausaleRitenuta->text().trimmed();
    if (!causale.isEmpty())
        causale.toInt(&intero);
    if (!intero) {
        ui::warning("Specificare un codice numerico valido per \"Causale Ritenuta\"");
        return false;
    }
    // Same order as testi(): date at 0, address at 4, reason code at 9.
    const Frammento valori{data,
                           Testo("SESSO", ComboSesso->currentText()),
                           Testo("CITTADINASCITA", EditCittaNascita->text()),
                           Testo("PROVINCIADINASCITA", EditProvinciaNascita->text()),
                           Testo("INDIRIZZODOMFISC", EditIndirizzoDomFisc->text()),
                           Testo("CAPDOMFISC", EditCapDomFisc->text()),
                           Testo("CITTADOMFISC", EditCittaDomFisc->text()),
                           Testo("PROVINCIADOMFISC", EditProvinciaDomFisc->text()),
                           perc,
                           Assegna("CAUSALERITENUTA", causale.isEmpty() ? QVariant() : QVariant(causale.toInt()))};
    // Over a row read at the opening, only the fields the user changed: the
    // others may hold another user's change stored since.
    const QStringList ora = testi();
    QStringList colonne;
    QVariantList campi;
    for (size_t i = 0; i < valori.size(); ++i) {
        // The first test asks whether a row was read at all, since a row of blank fields still
        // gives ten entries. If only the postcode was changed, entry 5 alone differs and colonne
        // holds just CAPDOMFISC.
        if (!m_letti.isEmpty() && m_letti[qsizetype(i)] == ora[qsizetype(i)])
            continue;
        colonne << valori[i].colonna;
        campi << valori[i].valore;
    }
    try {
        // With a row read and nothing changed both lists are empty, yet the call is still made,
        // with the flag given to the constructor.
        ScritturaSoggetti(m_sessione->IBDatabase1)
            .DatiRitenuta(m_fornitore.testo("CODICE"), colonne, campi, m_segnaFornitore);
    } catch (const db::Error &e) {
        // Another user's work is no internal error: the window's words for
        // the supplier held, else the database layer's sentence.
        ui::error(e.isLockConflict() && !m_testoInUso.isEmpty()
                      ? m_testoInUso
                      : db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio dei dati:\n"), e));
        // m_letti is left as it was, so a new attempt compares with the same starting texts and
        // sends the same changes again.
        return false;
    }
    // The texts just stored become the new starting point, also after a first save that had no row
    // to begin with; a further save would write only later changes.
    m_letti = ora;
    return true;
}

} // namespace parties
