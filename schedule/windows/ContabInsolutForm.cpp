/*
 * Asks for confirmation before an unpaid bill is posted, and closes as accepted only with a valid
 * registration date. The code here opens no transaction and writes no entry: the caller proposes a
 * date with SettaDataRegistrazione and reads the final one with GetDataRegistrazione. The date is
 * held only as text in the edit field, so both methods must use the same format.
 */
#include "schedule/windows/ContabInsolutForm.h"
#include "schedule/windows/RiepilogoContabilizzazione.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "platform/ui/Interaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace schedule {

namespace {
const char *FormatoData = "dd/MM/yyyy";

} // namespace

TContabInsolutForm::TContabInsolutForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TContabInsolutForm"));
    setWindowTitle(QStringLiteral("Contabilizzazione insoluto"));
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    StaticCausaleCodice = CampoTesto(this, QStringLiteral("StaticCausaleCodice"), true, 0, 7);
    StaticCausaleDescrizione = CampoTesto(this, QStringLiteral("StaticCausaleDescrizione"), true);
    StaticClienteCodice = CampoTesto(this, QStringLiteral("StaticClienteCodice"), true, 0, 9);
    StaticClienteRagSoc = CampoTesto(this, QStringLiteral("StaticClienteRagSoc"), true);
    g->addWidget(new QLabel(QStringLiteral("Causale"), this), 0, 0);
    g->addWidget(StaticCausaleCodice, 0, 1);
    g->addWidget(StaticCausaleDescrizione, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Cliente"), this), 1, 0);
    g->addWidget(StaticClienteCodice, 1, 1);
    g->addWidget(StaticClienteRagSoc, 1, 2);
    v->addLayout(g);
    AggiungiRiepilogo(this, v, QStringLiteral("Riepilogo scadenze e dati di contabilizzazione:"), MemoRiepilogo, LabelNotaCredito);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Avviare la contabilizzazione?"), this));
    ButtonDataRegistraz = new QPushButton(QStringLiteral("Data registraz."), this);
    EditDataRegistraz = new TEditData(this);
    EditDataRegistraz->setObjectName(QStringLiteral("EditDataRegistraz"));
    EditDataRegistraz->setMaximumWidth(100);
    ButtonSi = new QPushButton(QStringLiteral("Si"), this);
    // Enter therefore confirms, but only through ButtonSiClick and its date checks.
    ButtonSi->setDefault(true);
    ButtonNo = new QPushButton(QStringLiteral("No"), this);
    h->addWidget(ButtonDataRegistraz);
    h->addWidget(EditDataRegistraz);
    h->addStretch();
    h->addWidget(ButtonSi);
    h->addWidget(ButtonNo);
    v->addLayout(h);
    connect(ButtonDataRegistraz, &QPushButton::clicked, this, [this] { EditDataRegistraz->setFocus(); });
    connect(ButtonSi, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonSiClick(); }); });
    connect(ButtonNo, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 520);
}

// Parses the field afresh at each call. An empty text or an impossible date such as 31/02/2024
// gives an invalid QDate, so the result is sure to be valid only after an accepted close.
QDate TContabInsolutForm::GetDataRegistrazione() const
{
    return QDate::fromString(EditDataRegistraz->text().trimmed(), QString::fromLatin1(FormatoData));
}

// An invalid QDate formats as an empty string, so passing one clears the field and Si will then
// ask for a date.
void TContabInsolutForm::SettaDataRegistrazione(const QDate &data)
{
    EditDataRegistraz->setText(data.toString(QString::fromLatin1(FormatoData)));
}

void TContabInsolutForm::MostraNotaCredito() { LabelNotaCredito->show(); }

void TContabInsolutForm::ButtonSiClick()
{
    // An empty field would fail the next test too; checking it first gives it its own message.
    if (EditDataRegistraz->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("E' necessario indicare una data"));
        return;
    }
    if (!GetDataRegistrazione().isValid()) {
        ui::warning(QStringLiteral("E' necessario indicare una data valida"));
        return;
    }
    // The text stays in the field after the close, so GetDataRegistrazione then returns the date
    // just checked.
    accept();
}

} // namespace schedule
