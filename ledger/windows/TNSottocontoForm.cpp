/*
 * Asks for a six-digit sottoconto code under a conto picked from a list. Four lists filled
 * alongside the combo keep the parts of each conto, and the combo's index reads them all.
 * ButtonOkClick accepts only a chosen conto with a well-formed code that is not yet in the
 * archive.
 */
#include "ledger/windows/TNSottocontoForm.h"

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

TNSottocontoForm::TNSottocontoForm(QWidget *owner, TDataModuleQuadrel *dm) : QDialog(owner), m_dm(dm)
{
    const DialogoCodice c = componiDialogo(this, "TNSottocontoForm", "Nuovo sottoconto", "Mastro e conto",
                                           "EditSottoconto", "Sottoconto", 6, ButtonOk, ButtonCancel);
    ComboMastro = c.combo;
    StaticNatura = c.natura;
    EditSottoconto = c.edit;
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    // Connected before the list is filled, so the handler also runs during filling and must cope
    // with lists that are still empty.
    connect(ComboMastro, &QComboBox::currentIndexChanged, this, [this] { ComboMastroSelect(); });

    // Every pass must append to all four lists, or the combo's index would point at another
    // conto's data.
    for (const ledger::PianoDeiConti::Voce &v : ledger::PianoDeiConti(dm->Archivio()).Elenco(2)) {
        ComboMastro->addItem(v.codice + " - " + v.descrizione);
        m_mastri << v.mastro;
        m_nature << v.natura;
        m_codici << v.codice;
        m_conti << v.conto;
    }
    // Clears the selection that Qt makes when the first item is added, so an untouched combo is
    // caught by ButtonOkClick.
    ComboMastro->setCurrentIndex(-1);
    resize(440, 150);
}

void TNSottocontoForm::ComboMastroSelect()
{
    StaticNatura->setText(TDataModuleQuadrel::DecodificaNatConto(NaturaSelezionata()));
}
// An index of -1 or past the end yields an empty string here and in the two getters below.
QString TNSottocontoForm::MastroSelezionato() const { return m_mastri.value(ComboMastro->currentIndex()); }
QString TNSottocontoForm::ContoSelezionato() const { return m_conti.value(ComboMastro->currentIndex()); }
QString TNSottocontoForm::NaturaSelezionata() const { return m_nature.value(ComboMastro->currentIndex()); }

void TNSottocontoForm::ButtonOkClick()
{
    if (ComboMastro->currentIndex() < 0)
        return ui::warning("E' necessario indicare un conto");
    const QString s = EditSottoconto->text();
    if (const QString avviso = verificaCifre(s, 6, "sottoconto"); !avviso.isEmpty())
        return ui::warning(avviso);
    // m_codici holds the whole code of the conto, while m_conti holds only its own part, which is
    // what the warning shows. For mastro "12" and conto "345", adding "000001" gives "12345000001"
    // as the code to look up.
    const QString codiceConto = m_codici.value(ComboMastro->currentIndex());
    if (esisteConto(m_dm->Archivio(), codiceConto + s))
        return ui::warning("Il sottoconto \"" + s + "\" è già stato usato nel conto \"" + ContoSelezionato() + "\"");
    accept();
}

} // namespace ledger
