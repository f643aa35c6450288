/*
 * Asks for a three-digit conto code under a mastro picked from a list. The combo's position is the
 * index into m_codici and m_nature, which the selection getters read. ButtonOkClick accepts the
 * dialog only after the choice, the digits and the uniqueness have been checked, so after
 * acceptance the caller can read the code and the getters.
 */
#include "ledger/windows/TNContoForm.h"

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

TNContoForm::TNContoForm(QWidget *owner, TDataModuleQuadrel *dm) : QDialog(owner), m_dm(dm)
{
    const DialogoCodice c =
        componiDialogo(this, "TNContoForm", "Nuovo conto", "Mastro", "EditConto", "Conto", 3, ButtonOk, ButtonCancel);
    ComboMastro = c.combo;
    StaticNatura = c.natura;
    EditConto = c.edit;
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ComboMastro, &QComboBox::currentIndexChanged, this, [this] { ComboMastroSelect(); });

    // Each entry adds one item to the combo and one to each list, so the three must stay in step.
    // The first addItem makes the combo select it while m_nature is still empty; value() then
    // returns an empty string instead of failing.
    for (const ledger::PianoDeiConti::Voce &v : ledger::PianoDeiConti(dm->Archivio()).Elenco(1)) {
        ComboMastro->addItem(v.codice + " - " + v.descrizione);
        m_codici << v.codice;
        m_nature << v.natura;
    }
    // No mastro is preselected, so the user has to choose one.
    ComboMastro->setCurrentIndex(-1);
    resize(400, 150);
}

void TNContoForm::ComboMastroSelect() { StaticNatura->setText(TDataModuleQuadrel::DecodificaNatConto(NaturaSelezionata())); }
// With nothing selected the index is -1, for which value() gives an empty string.
QString TNContoForm::MastroSelezionato() const { return m_codici.value(ComboMastro->currentIndex()); }
QString TNContoForm::NaturaSelezionata() const { return m_nature.value(ComboMastro->currentIndex()); }

void TNContoForm::ButtonOkClick()
{
    if (ComboMastro->currentIndex() < 0)
        return ui::warning("E' necessario indicare un mastro");
    const QString c = EditConto->text();
    if (const QString avviso = verificaCifre(c, 3, "conto"); !avviso.isEmpty())
        return ui::warning(avviso);
    // The full code is the mastro followed by the conto: "12" and "345" are looked up as "12345".
    // The same conto may therefore exist under another mastro.
    if (esisteConto(m_dm->Archivio(), MastroSelezionato() + c))
        return ui::warning("Il conto \"" + c + "\" è già stato usato nel mastro \"" + MastroSelezionato() + "\"");
    accept();
}

} // namespace ledger
