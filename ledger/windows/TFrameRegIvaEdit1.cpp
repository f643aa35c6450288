/*
 * Builds the display side of the VAT registers window. The constructor takes its fields from the
 * shared costruisci, copies them into the frame's members with assegna and adds one button of its
 * own. MostraRiga hands those same members to the shared mostra, which fills them from a row.
 */
#include "ledger/windows/TFrameRegIvaEdit1.h"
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

TFrameRegIvaEdit1::TFrameRegIvaEdit1(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(QStringLiteral("FrameRegIvaEdit1_1"));
    QGridLayout *g = nullptr;
    // g goes in null and comes back as the grid of the fields; the button below is placed in it,
    // so it can only be added afterwards.
    const Campi c = costruisci(Contenuto, false, g);
    assegna(*this, c);
    ButtonCheckUltimoProtocollo = PulsanteComando(Contenuto, QStringLiteral("ButtonCheckUltimoProtocollo"),
                                                  QStringLiteral("Check ultimo protocollo"));
    g->addWidget(ButtonCheckUltimoProtocollo, 2, 2, Qt::AlignLeft);
}

void TFrameRegIvaEdit1::MostraRiga(const TRigaCorrente &riga)
{
    mostra({EditCodice, EditNumero, EditDescrizione, EditUltimoProtocollo, EditDataUltimaStampa, EditUltimoDocumento,
            CheckRegistroIntra},
           riga);
}

} // namespace ledger
