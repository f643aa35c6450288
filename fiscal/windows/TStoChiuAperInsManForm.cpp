/*
 * Asks for the two dates of a history row typed by hand and closes with Ok only once they pass the
 * check. ButtonOkClick hands both texts and the two date members to
 * StoricoChiusure::ControllaManuale; no other code in this class sets those members, so a caller
 * should read them only after the dialog is accepted. Nothing is written to the database here.
 */
#include "fiscal/windows/TStoChiuAperInsManForm.h"

#include "fiscal/StoricoChiusure.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace fiscal::chiusura;

namespace fiscal::chiusura {

namespace {

TEditData *campoData(QWidget *parent, const char *nome)
{
    auto *e = new TEditData(parent);
    e->setObjectName(QString::fromLatin1(nome));
    // The width follows the font: the sample is eleven characters long, one more than a date such
    // as 31/12/2024, and 14 pixels are added.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 14);
    return e;
}

} // namespace

TStoChiuAperInsManForm::TStoChiuAperInsManForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StoChiuAperInsManForm"));
    setWindowTitle(QStringLiteral("Inserimento manuale"));
    dialogs::CaricaIcona(this);
    auto *g = new QGridLayout(this);
    auto *b1 = PulsanteComando(this, "ButtonDataChiusura", QStringLiteral("Data chiusura fittizia"));
    auto *b2 = PulsanteComando(this, "ButtonDataApertura", QStringLiteral("Data apertura fittizia"));
    EditDataChiusura = campoData(this, "EditDataChiusura");
    EditDataApertura = campoData(this, "EditDataApertura");
    g->addWidget(b1, 0, 0);
    g->addWidget(EditDataChiusura, 0, 1);
    g->addWidget(b2, 1, 0);
    g->addWidget(EditDataApertura, 1, 1);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    g->addLayout(h, 2, 0, 1, 2);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    // Cancelling goes straight to reject, without checking the texts or touching the date members.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TStoChiuAperInsManForm::ButtonOkClick()
{
    const QString errore =
        StoricoChiusure::ControllaManuale(EditDataChiusura->text(), EditDataApertura->text(), DataChiusura, DataApertura);
    // An empty message means that both dates were accepted. Otherwise the return skips accept, so
    // the dialog stays open with the typed texts in place to be corrected.
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    accept();
}

} // namespace fiscal::chiusura
