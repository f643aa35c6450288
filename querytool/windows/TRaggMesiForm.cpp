/*
 * Asks for a date field, for its year or month and for the name of the answer column, and turns
 * the three into one condition text. The constructor fills the list and wires the buttons. ok()
 * checks the input, stores the text in Condizione and ends through conferma(), while the cancel
 * button goes to annulla().
 */
#include "querytool/windows/TRaggMesiForm.h"
#include "querytool/windows/PulsantiDialoghi.h"

#include "querytool/Composizione.h"

#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace querytool {

using namespace dialoghi;

TRaggMesiForm::TRaggMesiForm(QWidget *owner, const QStringList &campiData) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TRaggMesiForm"));
    setWindowTitle(QStringLiteral("Estrazione anni e mesi"));
    auto *l = new QVBoxLayout(this);
    ButtonSelezione = new QPushButton(QStringLiteral("Selezione campo data"), this);
    l->addWidget(ButtonSelezione);
    ComboCampi = new QComboBox(this);
    ComboCampi->addItems(campiData);
    // A combo selects its first entry by itself when items are added to it empty. The selection is
    // taken away because ok() relies on -1 to see that nothing was chosen.
    ComboCampi->setCurrentIndex(-1);
    l->addWidget(ComboCampi);
    auto *gruppo = new QGroupBox(QStringLiteral("Dato da estrarre:"), this);
    auto *gl = new QVBoxLayout(gruppo);
    RadioAnno = new QRadioButton(QStringLiteral("Anno"), gruppo);
    RadioMese = new QRadioButton(QStringLiteral("Mese"), gruppo);
    gl->addWidget(RadioAnno);
    gl->addWidget(RadioMese);
    l->addWidget(gruppo);
    l->addWidget(new QLabel(QStringLiteral("Nome campo di risposta:"), this));
    EditNomeRisposta = new QLineEdit(this);
    l->addWidget(EditNomeRisposta);
    l->addLayout(pulsanti(this, ButtonOk, ButtonCancel));
    connect(ButtonSelezione, &QPushButton::clicked, this, [this] { ComboCampi->setFocus(); });
    // The proposal goes in when the edit is empty, so a name already there, typed or proposed, is
    // kept when the choice changes.
    connect(RadioAnno, &QRadioButton::clicked, this, [this] {
        if (EditNomeRisposta->text().isEmpty())
            EditNomeRisposta->setText(QStringLiteral("Anno"));
    });
    connect(RadioMese, &QRadioButton::clicked, this, [this] {
        if (EditNomeRisposta->text().isEmpty())
            EditNomeRisposta->setText(QStringLiteral("Mese"));
    });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
}

// The checks run in the order of the window and stop at the first failure, which leaves the dialog
// open and Condizione as it was.
void TRaggMesiForm::ok()
{
    if (ComboCampi->currentIndex() < 0) {
        ui::warning(QStringLiteral("Selezionare un campo data!"));
        return;
    }
    if (!RadioAnno->isChecked() && !RadioMese->isChecked()) {
        ui::warning(QStringLiteral("Selezionare il dato da estrarre!"));
        return;
    }
    if (EditNomeRisposta->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Impostare il nome del campo di risposta!"));
        return;
    }
    // One of the two buttons is checked by now, so false for the year means the month.
    Condizione = CampoAnnoOMese(RadioAnno->isChecked(), ComboCampi->currentText(), EditNomeRisposta->text().trimmed());
    conferma();
}

} // namespace querytool
