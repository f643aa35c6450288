/*
 * Asks for the date on which a number of bills is transferred to the bank, showing how many they
 * are and their total. The caller sets Effetti and Totale before ShowModal, which puts them in the
 * message, and can propose a date with SettaDataRegistrazione. Ok closes the dialog only on a
 * valid date, which GetDataRegistrazione then reads from the field.
 */
#include "schedule/windows/TInsDataGiroEffettiBancaForm.h"

#include "framework/widgets/EditData.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace schedule {

namespace {
// Used both to write and to read the field, so a date set by the program is read back unchanged.
const char *FormatoData = "dd/MM/yyyy";
}

TInsDataGiroEffettiBancaForm::TInsDataGiroEffettiBancaForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TInsDataGiroEffettiBancaForm"));
    setWindowTitle(QStringLiteral("Inserimento data"));
    auto *v = new QVBoxLayout(this);
    LabelMessaggio = new QLabel(this);
    LabelMessaggio->setObjectName(QStringLiteral("LabelMessaggio"));
    v->addWidget(LabelMessaggio);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Data giro effetti a banca"), this));
    EditDataRegistrazione = new TEditData(this);
    EditDataRegistrazione->setObjectName(QStringLiteral("EditDataRegistrazione"));
    EditDataRegistrazione->setMaximumWidth(100);
    h->addWidget(EditDataRegistrazione);
    h->addStretch();
    v->addLayout(h);
    auto *b = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    b->addStretch();
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    v->addLayout(b);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TInsDataGiroEffettiBancaForm::ShowModal()
{
    LabelMessaggio->setText(QStringLiteral("Procedo a girare %1 effetti  per un valore di %2 a banca?")
                                .arg(Effetti)
                                .arg(Totale.format(QStringLiteral("###,###,##0.00"))));
    return ui::execModal(this);
}

QDate TInsDataGiroEffettiBancaForm::GetDataRegistrazione() const
{
    // Text that does not fit the format, or a day that does not exist such as 31/02/2024, gives an
    // invalid QDate.
    return QDate::fromString(EditDataRegistrazione->text().trimmed(), QString::fromLatin1(FormatoData));
}

void TInsDataGiroEffettiBancaForm::SettaDataRegistrazione(const QDate &data)
{
    EditDataRegistrazione->setText(data.toString(QString::fromLatin1(FormatoData)));
}

void TInsDataGiroEffettiBancaForm::ControllaData() const
{
    // Tested first, because empty text would also fail as a date and get the less precise message.
    if (EditDataRegistrazione->text().trimmed().isEmpty())
        throw std::runtime_error("Specificare una data");
    if (!GetDataRegistrazione().isValid())
        throw std::runtime_error("Specificare una data valida");
}

void TInsDataGiroEffettiBancaForm::ButtonOkClick()
{
    // Caught here so that a wrong date gives a warning and leaves the dialog open for correction.
    try {
        ControllaData();
    } catch (const std::runtime_error &e) {
        ui::warning(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

} // namespace schedule
