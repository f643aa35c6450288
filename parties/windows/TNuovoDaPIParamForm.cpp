#include "parties/windows/TNuovoDaPIParamForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "parties/LettureSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/TVostracFacade.h"
#include "platform/core/Segreto.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace parties {

QString TNuovoDaPIParamForm::LeggiChiave(TDataModuleCliForF *dm)
{
    return platform::apriSegreto(dm->ValoreTabX(QStringLiteral("ChiaveOpenAPI"), false));
}

bool TNuovoDaPIParamForm::ScriviChiave(TDataModuleCliForF *dm, const QString &chiave)
{
    return dm->SettaValoreTabX(QStringLiteral("ChiaveOpenAPI"), platform::sigillaSegreto(chiave), false);
}

TNuovoDaPIParamForm::TNuovoDaPIParamForm(QWidget *owner, TDataModuleCliForF *dm) : QDialog(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("TNuovoDaPIParamForm"));
    setWindowTitle(QStringLiteral("Parametri Nuovo da Partita IVA"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\TURVAMEX.ICO"));
    EditChiaveOpenAPI = new QLineEdit(this);
    EditChiaveOpenAPI->setObjectName(QStringLiteral("EditChiaveOpenAPI"));
    // A secret is never shown once typed.
    EditChiaveOpenAPI->setEchoMode(QLineEdit::Password);
    EditChiaveOpenAPI->setMinimumWidth(320);
    EditChiaveOpenAPI->setText(LeggiChiave(dm));
    m_mostrata = EditChiaveOpenAPI->text();
    ButtonOk = new QPushButton(QStringLiteral("&Ok"), this);
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Annulla"), this);
    ButtonCancel->setAutoDefault(false);
    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("Chiave OpenAPI:"), EditChiaveOpenAPI);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addLayout(h);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNuovoDaPIParamForm::ButtonOkClick()
{
    // A key left as it showed stays as stored (one this computer cannot open,
    // sealed with another computer's key, shows empty and would be lost; one
    // another user stored meanwhile is theirs), but one still in the clear is
    // sealed as it is stored now, not as the dialog showed it.
    QString chiave = EditChiaveOpenAPI->text();
    if (chiave == m_mostrata) {
        chiave = m_dm->ValoreTabX(QStringLiteral("ChiaveOpenAPI"), false);
        if (chiave.isEmpty() || platform::segretoSigillato(chiave)) {
            accept();
            return;
        }
    }
    if (!ScriviChiave(m_dm, chiave)) {
        ui::error(QStringLiteral("Salvataggio fallito:\nFallito salvataggio parametro \"%1\"")
                      .arg(QStringLiteral("ChiaveOpenAPI")));
        return;
    }
    accept();
}

} // namespace parties
