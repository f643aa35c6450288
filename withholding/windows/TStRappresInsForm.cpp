/*
 * Asks for the four texts of an agent's line and closes as accepted only when
 * ControllaRappresentante finds no error in them. The caller then reads them through Testi and
 * builds the row itself.
 */
#include "withholding/windows/TStRappresInsForm.h"
#include "withholding/windows/CampiLettere.h"

using namespace withholding::lettere;

namespace withholding {

using namespace campilettere;

TStRappresInsForm::TStRappresInsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StRappresInsForm"));
    setWindowTitle(QStringLiteral("Nuovo"));
    dialogs::CaricaIcona(this);
    auto *g = new QGridLayout(this);
    EditFornitore = campo<QLineEdit>(g, this, 0, QStringLiteral("Fornitore:"), "EditFornitore", 10, 11);
    EditImponibile = campo<TEditVirgola>(g, this, 1, QStringLiteral("Imponibile Irpef:"), "EditImponibile", 12, 15);
    EditRitenuta = campo<TEditVirgola>(g, this, 2, QStringLiteral("Importo Ritenuta:"), "EditRitenuta", 0, 15);
    EditTributo = campo<QLineEdit>(g, this, 3, QStringLiteral("Tributo:"), "EditTributo", 4, 5);
    bottoniOkCancel(this, g, 4, ButtonOk, ButtonCancel);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
}

TestiRappresentante TStRappresInsForm::Testi() const
{
    // The values are matched by position: keep them in the order TestiRappresentante expects, as a
    // swap of two texts could still compile.
    return {EditFornitore->text(), EditImponibile->text(), EditRitenuta->text(), EditTributo->text()};
}

// An error leaves the dialog open with the typed texts in place.
void TStRappresInsForm::ButtonOkClick()
{
    const QString errore = ControllaRappresentante(Testi());
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    accept();
}

} // namespace withholding
