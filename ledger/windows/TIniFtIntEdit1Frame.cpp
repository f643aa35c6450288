/*
 * Displays one row of INTRA parameters. The constructor builds the fields, Inizializza attaches a
 * decoder to each of the three reason codes, and MostraRiga then only has to set the texts and the
 * two radios.
 */
#include "ledger/windows/TIniFtIntEdit1Frame.h"
#include "ledger/windows/CampiIniFtInt.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/widgets/Campi.h"
#include "ledger/RicercaNelCampo.h"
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

namespace ledger {

using namespace iniftint;

TIniFtIntEdit1Frame::TIniFtIntEdit1Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(QStringLiteral("FrameIniFtIntEdit1"));
    const Campi f = costruisci(Contenuto, false);
    assegna(*this, f);
}

void TIniFtIntEdit1Frame::Inizializza()
{
    decodificatore(this, &DataModule, EditCausaleFtForn, StaticCausaleFtForn);
    decodificatore(this, &DataModule, EditCausaleFtCli, StaticCausaleFtCli);
    decodificatore(this, &DataModule, EditCausaleGiro, StaticCausaleGiro);
}

void TIniFtIntEdit1Frame::MostraRiga(const TRigaCorrente &riga)
{
    EditTipo->setText(riga.testo("TIPO"));
    const QString ftnc = riga.testo("FT_NC");
    // An exclusive group refuses to uncheck its checked button. With it lifted, a row whose FT_NC
    // is neither "F" nor "N" leaves both radios off instead of keeping the choice of the row shown
    // before.
    auto *bg = RadioFattura->group();
    bg->setExclusive(false);
    RadioFattura->setChecked(ftnc == QLatin1String("F"));
    RadioNotaCred->setChecked(ftnc == QLatin1String("N"));
    bg->setExclusive(true);
    EditCausaleFtForn->setText(riga.testo("CAUSALEFTFORN"));
    EditCausaleFtCli->setText(riga.testo("CAUSALEFTCLI"));
    EditCausaleGiro->setText(riga.testo("CAUSALEGIRO"));
}

} // namespace ledger
