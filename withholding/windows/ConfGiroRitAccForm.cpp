/*
 * Asks the user to confirm a posting and to give the date of the payment, refusing to close with
 * Ok until the text reads as a date. The constructor fills the date field from the proposal and
 * wires the two buttons. The date field's text is the dialog's sole state: Ok() checks it and
 * DataVersamento() parses it afresh, so a caller reads the date after the dialog has been accepted
 * and before it is destroyed.
 */
#include "withholding/windows/ConfGiroRitAccForm.h"

#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace withholding {

TConfGiroRitAccForm::TConfGiroRitAccForm(QWidget *owner, const QDate &proposta) : QDialog(owner)
{
    setObjectName(QStringLiteral("ConfGiroRitAccForm"));
    setWindowTitle(QStringLiteral("Conferma"));
    // No window buttons: the dialog ends through its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    LabelDomanda = new QLabel(QStringLiteral("Effettuo la registrazione di giro all'erario conto ritenute?"), this);
    auto *etichetta = new QLabel(QStringLiteral("Data versamento ritenuta:"), this);
    EditDataVersamento = new TEditData(this);
    EditDataVersamento->setObjectName(QStringLiteral("EditDataVersamento"));
    EditDataVersamento->setMaxLength(10);
    // The sample text has eleven characters, one more than the ten the field accepts, so a full
    // dd/MM/yyyy date fits with a little room for the frame.
    EditDataVersamento->setMinimumWidth(EditDataVersamento->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    if (proposta.isValid())
        EditDataVersamento->setText(proposta.toString(QStringLiteral("dd/MM/yyyy")));
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(LabelDomanda);
    auto *d = new QHBoxLayout;
    d->addWidget(etichetta);
    d->addWidget(EditDataVersamento);
    d->addStretch();
    v->addLayout(d);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    v->addLayout(b);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { Ok(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QDate TConfGiroRitAccForm::DataVersamento() const { return fmt::strToDate(EditDataVersamento->text().trimmed()); }

void TConfGiroRitAccForm::Ok()
{
    // Emptiness is tested before validity because an empty text is no valid date either and would
    // get the less precise message. Both refusals return without accept(), so the dialog stays
    // open with the typed text.
    if (EditDataVersamento->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("E' necessario indicare la data"));
        return;
    }
    if (!DataVersamento().isValid()) {
        ui::warning(QStringLiteral("E' necessario indicare una data valida"));
        return;
    }
    accept();
}

} // namespace withholding
