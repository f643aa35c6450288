/*
 * Asks for the two-digit code of a new mastro. componiDialogo builds the widgets and fills in the
 * two buttons, and ButtonOkClick accepts the dialog only when the code passes both the digit check
 * and the search in the archive.
 */
#include "ledger/windows/TNMastroForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/DatabaseOpen.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/DialogoCodice.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ledger {

using namespace conti;

// --- new-code dialogs -------------------------------------------------------------

TNMastroForm::TNMastroForm(QWidget *owner, TDataModuleQuadrel *dm) : QDialog(owner), m_dm(dm)
{
    // No combo label is given, as a mastro has no parent to choose; only the edit is taken from
    // the result.
    EditMastro = componiDialogo(this, "TNMastroForm", "Nuovo mastro", nullptr, "EditMastro", "Mastro", 2, ButtonOk,
                                ButtonCancel)
                     .edit;
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    resize(260, 110);
}

void TNMastroForm::ButtonOkClick()
{
    const QString m = EditMastro->text();
    // A non-empty text is the reason for refusal; the dialog then stays open for another try.
    if (const QString avviso = verificaCifre(m, 2, "mastro"); !avviso.isEmpty())
        return ui::warning(avviso);
    if (esisteConto(m_dm->Archivio(), m))
        return ui::warning("Il mastro \"" + m + "\" è già stato usato");
    accept();
}

} // namespace ledger
