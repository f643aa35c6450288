/*
 * Edits one row of register types: the constructor keeps the fields that costruisci creates, one
 * of the two Setta methods loads them, and Valori turns them into column assignments.
 */
#include "ledger/windows/TFrameTipoRegEdit2.h"

#include "ledger/RegistriIva.h"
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
#include "ledger/windows/CampiTipoReg.h"

namespace ledger {

using namespace tiporeg;

TFrameTipoRegEdit2::TFrameTipoRegEdit2(QWidget *parent) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName(QStringLiteral("FrameTipoRegEdit2_1"));
    const Campi c = costruisci(Contenuto, true);
    EditCodice = c.codice;
    EditDescrizione = c.descrizione;
    RadioCredito = c.credito;
    RadioDebito = c.debito;
    setTabOrder(EditDescrizione, RadioCredito);
}

void TFrameTipoRegEdit2::SettaPerInserimento(const QString &chiave)
{
    EditCodice->clear();
    EditDescrizione->clear();
    // A new row starts as credit, so Valori gives "C" unless the user picks RadioDebito.
    RadioCredito->setChecked(true);
    EditCodice->setText(chiave);
}

void TFrameTipoRegEdit2::SettaPerEditazione(const TRigaCorrente &riga)
{
    EditCodice->setText(riga.testo("CODICE"));
    EditDescrizione->setText(riga.testo("DESCRIZIONE"));
    mostraTipo(RadioCredito, RadioDebito, riga.testo("TIPOIVA"), true);
}

std::vector<TAssegnazione> TFrameTipoRegEdit2::Valori()
{
    // CODICE is not among the assignments, so what EditCodice holds is not part of the result.
    // Only RadioDebito is tested: with neither radio checked, TIPOIVA still becomes "C".
    return {AssegnaTestoLibero(QStringLiteral("DESCRIZIONE"), EditDescrizione->text()),
            Assegna(QStringLiteral("TIPOIVA"), RadioDebito->isChecked() ? QStringLiteral("D") : QStringLiteral("C"))};
}

QWidget *TFrameTipoRegEdit2::PrimoControllo() { return EditDescrizione; }

} // namespace ledger
