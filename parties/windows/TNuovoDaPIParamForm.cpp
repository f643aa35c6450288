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

namespace {
// The firm's key, beside its archive: the key one workstation stores every
// workstation of the firm opens.
QString chiaveDitta(TDataModuleCliForF *dm)
{
    return platform::fileChiaveDitta(dm->Sessione()->GetV(QStringLiteral("Archivio")));
}
} // namespace

QString TNuovoDaPIParamForm::LeggiChiave(TDataModuleCliForF *dm, bool *apribile)
{
    // Keys sealed before with this installation's own key still open here.
    bool ok = true;
    const QString chiaro =
        platform::apriSegreto(dm->ValoreTabX(QStringLiteral("ChiaveOpenAPI"), false), chiaveDitta(dm), &ok);
    if (apribile)
        *apribile = ok;
    return chiaro;
}

bool TNuovoDaPIParamForm::ScriviChiave(TDataModuleCliForF *dm, const QString &chiave)
{
    // Sealed before anything is written: a key file that cannot seal stores
    // nothing.
    const QString sigillata = platform::sigillaSegreto(chiave, chiaveDitta(dm));
    return dm->SettaValoreTabX(QStringLiteral("ChiaveOpenAPI"), sigillata, false);
}

QString TNuovoDaPIParamForm::MessaggioChiaveNonApribile()
{
    return QStringLiteral("La chiave OPEN API memorizzata non si può aprire su questa postazione: è stata memorizzata "
                          "con una chiave che questa postazione non ha, oppure è stata alterata. Digitarla di nuovo "
                          "in \"Parametri\" di NUOVO DA PARTITA IVA.");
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
    bool apribile = true;
    EditChiaveOpenAPI->setText(LeggiChiave(dm, &apribile));
    m_mostrata = EditChiaveOpenAPI->text();
    // A stored key this workstation cannot open shows empty: the user is told
    // why, and that typing it again is what mends it.
    LabelChiaveNonApribile = new QLabel(MessaggioChiaveNonApribile(), this);
    LabelChiaveNonApribile->setObjectName(QStringLiteral("LabelChiaveNonApribile"));
    LabelChiaveNonApribile->setWordWrap(true);
    LabelChiaveNonApribile->setVisible(!apribile);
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
    v->addWidget(LabelChiaveNonApribile);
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
