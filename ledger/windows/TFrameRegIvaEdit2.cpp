/*
 * Builds and fills the form that edits a VAT register. The constructor obtains the fields from the
 * same builder as the view frame, with the flag set to true. One of the two loaders then shows a
 * key or a row, and Valori returns only the description and the intra flag, so the other fields
 * are shown but never saved.
 */
#include "ledger/windows/TFrameRegIvaEdit2.h"
#include "ledger/windows/CampiRegIva.h"

#include "framework/grid/QXVDataset.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/RegistriIva.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/NRegIvaForm.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace ledger {

using namespace regiva;

TFrameRegIvaEdit2::TFrameRegIvaEdit2(QWidget *parent) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName(QStringLiteral("FrameRegIvaEdit2_1"));
    QGridLayout *g = nullptr;
    const Campi c = costruisci(Contenuto, true, g);
    assegna(*this, c);
    setTabOrder(EditDescrizione, CheckRegistroIntra);
}

void TFrameRegIvaEdit2::SettaPerInserimento(const QString &chiave)
{
    // Removes what the previous register left, since the key supplies only the type and the
    // number.
    for (QLineEdit *e : {EditCodice, EditNumero, EditDescrizione, EditUltimoProtocollo, EditDataUltimaStampa,
                         EditUltimoDocumento})
        e->clear();
    CheckRegistroIntra->setChecked(false);
    const auto [tipo, numero] = dividi(chiave);
    EditCodice->setText(tipo);
    EditNumero->setText(numero);
}

void TFrameRegIvaEdit2::SettaPerEditazione(const TRigaCorrente &riga)
{
    mostra({EditCodice, EditNumero, EditDescrizione, EditUltimoProtocollo, EditDataUltimaStampa, EditUltimoDocumento,
            CheckRegistroIntra},
           riga);
}

std::vector<TAssegnazione> TFrameRegIvaEdit2::Valori()
{
    return {AssegnaTestoLibero(QStringLiteral("DESCRIZIONE"), EditDescrizione->text()),
            AssegnaFlag(QStringLiteral("REGISTROINTRA"), CheckRegistroIntra->isChecked())};
}

// The first of the two fields that Valori saves, and the start of the tab order set in the
// constructor.
QWidget *TFrameRegIvaEdit2::PrimoControllo() { return EditDescrizione; }

} // namespace ledger
