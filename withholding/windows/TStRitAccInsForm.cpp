/*
 * Collects the fourteen texts of a preview line typed by hand. The OK button runs
 * ControllaRigaManuale on them and accepts the dialog only when it returns no error. Whether the
 * line is already in the preview is not known here: the caller finds out after the dialog closes
 * and may open the same object again, with its fields still filled.
 */
#include "withholding/windows/TStRitAccInsForm.h"
#include "withholding/windows/CampiLettere.h"

using namespace withholding::lettere;

namespace withholding {

using namespace campilettere;

TStRitAccInsForm::TStRitAccInsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StRitAccInsForm"));
    setWindowTitle(QStringLiteral("Nuovo"));
    dialogs::CaricaIcona(this);
    auto *g = new QGridLayout(this);
    // Each field takes the next row, so one can be inserted without renumbering those below.
    int r = 0;
    // Codes and numbers as long as the preview keeps them.
    EditFornitore = campo<QLineEdit>(g, this, r++, QStringLiteral("Fornitore:"), "EditFornitore", 10, 11);
    EditDataPagamento = campo<TEditData>(g, this, r++, QStringLiteral("Data Pagamento:"), "EditDataPagamento", 0, 11);
    EditDataFattura = campo<TEditData>(g, this, r++, QStringLiteral("Data Fattura:"), "EditDataFattura", 0, 11);
    EditNumeroFattura = campo<QLineEdit>(g, this, r++, QStringLiteral("Numero Fattura:"), "EditNumeroFattura", 20, 21);
    EditOnorari = campo<TEditVirgola>(g, this, r++, QStringLiteral("Onorari:"), "EditOnorari", 0, 15);
    EditRimborsi = campo<TEditVirgola>(g, this, r++, QStringLiteral("Rimborsi:"), "EditRimborsi", 0, 15);
    EditIva = campo<TEditVirgola>(g, this, r++, QStringLiteral("Iva:"), "EditIva", 0, 15);
    EditTotaleFattura = campo<TEditVirgola>(g, this, r++, QStringLiteral("Totale Fattura:"), "EditTotaleFattura", 0, 15);
    EditImponibileIrpef =
        campo<TEditVirgola>(g, this, r++, QStringLiteral("Imponibile IRPEF:"), "EditImponibileIrpef", 0, 15);
    EditPercRitenuta = campo<TEditVirgola>(g, this, r++, QStringLiteral("Perc. Rit.Acc:"), "EditPercRitenuta", 0, 8);
    EditImportoRitenuta =
        campo<TEditVirgola>(g, this, r++, QStringLiteral("Importo Ritenuta:"), "EditImportoRitenuta", 0, 15);
    EditTotalePagato = campo<TEditVirgola>(g, this, r++, QStringLiteral("Totale Pagato:"), "EditTotalePagato", 0, 15);
    EditTributo = campo<QLineEdit>(g, this, r++, QStringLiteral("Tributo:"), "EditTributo", 4, 5);
    EditEstremiVers = campo<QLineEdit>(g, this, r++, QStringLiteral("Estremi Vers.:"), "EditEstremiVers", 20, 21);
    // By now r is 14, the first row after the fields numbered 0 to 13. The buttons must exist
    // before the connection below uses ButtonOk.
    bottoniOkCancel(this, g, r, ButtonOk, ButtonCancel);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
}

// Returns the texts exactly as typed, with no trimming or conversion. Both the check in
// ButtonOkClick and the caller's RigaManuale work from this result, so a new field must be copied
// here to reach them.
TestiRigaManuale TStRitAccInsForm::Testi() const
{
    TestiRigaManuale t;
    t.Fornitore = EditFornitore->text();
    t.DataPagamento = EditDataPagamento->text();
    t.DataFattura = EditDataFattura->text();
    t.NumeroFattura = EditNumeroFattura->text();
    t.Onorari = EditOnorari->text();
    t.Rimborsi = EditRimborsi->text();
    t.Iva = EditIva->text();
    t.TotaleFattura = EditTotaleFattura->text();
    t.ImponibileIrpef = EditImponibileIrpef->text();
    t.PercRitenuta = EditPercRitenuta->text();
    t.ImportoRitenuta = EditImportoRitenuta->text();
    t.TotalePagato = EditTotalePagato->text();
    t.Tributo = EditTributo->text();
    t.EstremiVers = EditEstremiVers->text();
    return t;
}

void TStRitAccInsForm::ButtonOkClick()
{
    // An empty string means that no error was found.
    const QString errore = ControllaRigaManuale(Testi());
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    accept();
}

} // namespace withholding
