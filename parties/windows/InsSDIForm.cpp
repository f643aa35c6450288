/*
 * Builds a small modal form by hand around one text field and lets it close as accepted only when
 * the text passes the length check. The Ok handler runs CheckSDI first and accept after it, so a
 * throw skips the closing, shows the message and leaves the typed text in place. Cancel goes
 * straight to reject without a check.
 */
#include "parties/windows/InsSDIForm.h"

#include "framework/dialogs/Dialogs.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace parties {

namespace {
struct CodiceNonValido : std::runtime_error {
    using std::runtime_error::runtime_error;
};
} // namespace

TInsSDIForm::TInsSDIForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TInsSDIForm"));
    setWindowTitle(QStringLiteral("Inserimento SDI"));
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\TURVAMEX.ICO"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(27);
    setFont(f);
    LabelSDI = new QLabel(QStringLiteral("Inserire SDI di 7 caratteri"), this);
    LabelSDI->setObjectName(QStringLiteral("LabelSDI"));
    EditSDI = new QLineEdit(this);
    EditSDI->setObjectName(QStringLiteral("EditSDI"));
    ButtonOk = new QPushButton(QStringLiteral("&Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Annulla"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Without auto-default this button does not take over Enter from Ok when it gets the focus.
    ButtonCancel->setAutoDefault(false);
    auto *v = new QVBoxLayout(this);
    v->addWidget(LabelSDI);
    v->addWidget(EditSDI);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    v->addLayout(h);
    v->setSizeConstraint(QLayout::SetFixedSize);
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        try {
            CheckSDI();
            accept();
        } catch (const std::exception &e) {
            ui::warning(QString::fromUtf8(e.what()));
        }
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TInsSDIForm::SetSDI(const QString &testo) { EditSDI->setText(testo); }

QString TInsSDIForm::GetSDI() const { return EditSDI->text(); }

void TInsSDIForm::CheckSDI() const
{
    // The text is counted untrimmed: "ABC123" gives 6 and throws, "ABC123" followed by one blank
    // gives 7 and passes.
    if (EditSDI->text().size() != 7)
        throw CodiceNonValido("I caratteri non sono 7");
}

} // namespace parties
