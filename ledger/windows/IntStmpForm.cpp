/*
 * Lets the user edit the two heading lines stored for one kind of print. The constructor builds
 * the dialog, loads the stored lines and remembers them as they appear in the fields. Ok compares
 * the fields with those remembered texts, passes the result to the data module as one flag per
 * line, and closes the dialog only if the write did not throw. Cancel closes it without writing.
 */
#include "ledger/windows/IntStmpForm.h"

#include "framework/dialogs/Dialogs.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledger {

// dataModule is dereferenced in the initializer list, so it must not be null.
TIntStmpForm::TIntStmpForm(QWidget *owner, TDataModuleQuadrel *dataModule, uint8_t tipoIntestazione)
    : QDialog(owner), TipoIntestazione(tipoIntestazione), m_dm(dataModule), m_sessione(dataModule->Sessione())
{
    setObjectName(QStringLiteral("IntStmpForm"));
    // The explicit flags leave out the maximize button, in keeping with the fixed size set on the
    // main layout.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    LabelRiga1 = new QLabel(QStringLiteral("Riga &1:"), this);
    LabelRiga2 = new QLabel(QStringLiteral("Riga &2:"), this);
    EditRiga1 = new QLineEdit(this);
    EditRiga2 = new QLineEdit(this);
    EditRiga1->setObjectName(QStringLiteral("EditRiga1"));
    EditRiga2->setObjectName(QStringLiteral("EditRiga2"));
    for (QLineEdit *e : {EditRiga1, EditRiga2}) {
        e->setMaxLength(120);
        // The field shows about 70 average characters while 120 are accepted, so a longer line
        // scrolls inside it.
        e->setMinimumWidth(e->fontMetrics().averageCharWidth() * 70);
    }
    // The buddies make Alt+1 and Alt+2 move the focus to the fields.
    LabelRiga1->setBuddy(EditRiga1);
    LabelRiga2->setBuddy(EditRiga2);

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonOk->setDefault(true);
    ButtonOk->setAutoDefault(true);
    ButtonCancel->setAutoDefault(false);

    auto *griglia = new QGridLayout;
    griglia->addWidget(LabelRiga1, 0, 0);
    griglia->addWidget(EditRiga1, 0, 1);
    griglia->addWidget(LabelRiga2, 1, 0);
    griglia->addWidget(EditRiga2, 1, 1);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    auto *principale = new QVBoxLayout(this);
    principale->addLayout(griglia);
    principale->addLayout(pulsanti);
    // The window keeps the size its contents ask for and cannot be resized by the user.
    principale->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(EditRiga1, EditRiga2);
    setTabOrder(EditRiga2, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });

    setWindowTitle(QStringLiteral("Intestazioni stampa (") + TDataModuleQuadrel::TipoIntestazioneStampaToStr(TipoIntestazione) +
                   QStringLiteral(")") + QStringLiteral(" - Utente: ") + m_sessione->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + m_sessione->DittaCorrente);
    dialogs::CaricaIcona(this);

    TIntestazioneStampa intestazione;
    m_dm->LeggiIntestazioneStampa(TipoIntestazione, intestazione);
    EditRiga1->setText(intestazione.Intestazione1);
    EditRiga2->setText(intestazione.Intestazione2);
    // Taken from the fields and not from the loaded record, because a QLineEdit cuts text at its
    // maximum length. A stored line of 130 characters appears as 120; compared with the full text
    // it would count as changed and Ok would store the cut version.
    m_riga1 = EditRiga1->text();
    m_riga2 = EditRiga2->text();
    EditRiga1->setFocus();
}

void TIntStmpForm::ButtonOkClick()
{
    TIntestazioneStampa intestazione;
    intestazione.Intestazione1 = EditRiga1->text();
    intestazione.Intestazione2 = EditRiga2->text();
    // If the dialog opened with A and B and the user changed the second line to C, the flags are
    // false and true.
    try {
        // Only what the user changed: the other line may hold another
        // user's text stored since the opening.
        m_dm->ScriviIntestazioneStampa(intestazione, TipoIntestazione, intestazione.Intestazione1 != m_riga1,
                                       intestazione.Intestazione2 != m_riga2);
    } catch (const db::Error &e) {
        // Only database errors are handled here; any other exception leaves the method and reaches
        // the ui::guard of the click handler. The return keeps accept from being reached.
        ui::error(QStringLiteral("Errore durante il salvataggio dei dati:") + QLatin1Char('\n') + e.message());
        return;
    }
    accept();
}

void TIntStmpForm::ButtonCancelClick() { reject(); }

} // namespace ledger
