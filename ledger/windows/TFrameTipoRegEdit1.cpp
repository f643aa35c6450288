/*
 * Shows one row of register types: the constructor has costruisci create the fields inside
 * Contenuto and keeps their pointers, and MostraRiga later copies a row's columns into them.
 */
#include "ledger/windows/TFrameTipoRegEdit1.h"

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

TFrameTipoRegEdit1::TFrameTipoRegEdit1(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(QStringLiteral("FrameTipoRegEdit1_1"));
    // The members get their values from this struct alone, so MostraRiga must not run on a frame
    // where one of the copies below is left out.
    const Campi c = costruisci(Contenuto, false);
    EditCodice = c.codice;
    EditDescrizione = c.descrizione;
    RadioCredito = c.credito;
    RadioDebito = c.debito;
}

void TFrameTipoRegEdit1::MostraRiga(const TRigaCorrente &riga)
{
    EditCodice->setText(riga.testo("CODICE"));
    EditDescrizione->setText(riga.testo("DESCRIZIONE"));
    mostraTipo(RadioCredito, RadioDebito, riga.testo("TIPOIVA"), false);
}

} // namespace ledger
