/*
 * Asks for the type and number of a new VAT register. The constructor fills the combo box with the
 * descriptions and m_codici with the matching codes, and choosing a type proposes a number for it.
 * Ok checks the input step by step and accepts only a pair that does not exist yet. Nothing is
 * stored here: the caller reads the result through TipoSelezionato and NumeroInserito.
 */
#include "ledger/windows/NRegIvaForm.h"

#include "framework/dialogs/Dialogs.h"
#include "ledger/RegistriIva.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ledger {

TNRegIvaForm::TNRegIvaForm(QWidget *owner, TDataModuleQuadrel *dataModule) : QDialog(owner), m_dm(dataModule)
{
    setObjectName(QStringLiteral("NRegIvaForm"));
    setWindowTitle(QStringLiteral("Nuovo registro IVA"));
    dialogs::CaricaIcona(this);

    ComboTipo = new QComboBox(this);
    ComboTipo->setObjectName(QStringLiteral("ComboTipo"));
    ComboTipo->setMinimumWidth(ComboTipo->fontMetrics().averageCharWidth() * 32);
    EditNumero = new QLineEdit(this);
    EditNumero->setObjectName(QStringLiteral("EditNumero"));
    // Five characters are enough for 32767 but also allow values up to 99999, so ButtonOkClick
    // still has to check the range.
    EditNumero->setMaxLength(5);
    EditNumero->setMaximumWidth(EditNumero->fontMetrics().averageCharWidth() * 10);
    auto *lTipo = new QLabel(QStringLiteral("&Tipo"), this);
    auto *lNumero = new QLabel(QStringLiteral("N&°"), this);
    lTipo->setBuddy(ComboTipo);
    lNumero->setBuddy(EditNumero);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonOk->setDefault(true);
    ButtonCancel->setAutoDefault(false);

    auto *g = new QGridLayout;
    g->addWidget(lTipo, 0, 0);
    g->addWidget(ComboTipo, 0, 1);
    g->addWidget(lNumero, 1, 0);
    g->addWidget(EditNumero, 1, 1, Qt::AlignLeft);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(b);
    v->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(ComboTipo, EditNumero);
    setTabOrder(EditNumero, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);

    {
        QStringList descrizioni;
        // Fills both lists together: entry i of the combo box has its code in m_codici[i]. Sorting
        // or filtering the combo box alone would break that match.
        ledger::RegistriIva(m_dm->Archivio()).TipiRegistro(m_dm->Sessione()->IBTransaction1, m_codici, descrizioni);
        ComboTipo->addItems(descrizioni);
    }
    // Adding items to an empty combo box selects the first one. Clearing the selection makes the
    // user choose a type, and that choice is what proposes the number.
    ComboTipo->setCurrentIndex(-1);

    // activated is emitted only for a choice made by the user, even of the entry already selected,
    // so choosing the same type again recomputes the proposal.
    connect(ComboTipo, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { ui::guard([&] { ComboTipoSelect(i); }); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
}

QString TNRegIvaForm::TipoSelezionato() const
{
    const int i = ComboTipo->currentIndex();
    return (i >= 0 && i < m_codici.size()) ? m_codici[i] : QString();
}

QString TNRegIvaForm::NumeroInserito() const { return EditNumero->text(); }

QString TNRegIvaForm::CalcolaNumero(const QString &tipo)
{
    return ledger::RegistriIva(m_dm->Archivio()).ProssimoNumero(tipo);
}

bool TNRegIvaForm::CheckRegistroPresente(const QString &tipo, const QString &numero)
{
    // toInt gives 0 for text that is not a number, so the text must be checked beforehand, as
    // ButtonOkClick does.
    return ledger::RegistriIva(m_dm->Archivio()).Esiste(tipo, numero.trimmed().toInt());
}

void TNRegIvaForm::ComboTipoSelect(int indice)
{
    if (indice < 0 || indice >= m_codici.size())
        return;
    // Replaces whatever was typed in the number field, so a number entered before the type is
    // lost.
    EditNumero->setText(CalcolaNumero(m_codici[indice]));
}

// The order of the checks decides the message: missing data, not a number, negative, too large,
// already used. Each refusal returns before accept, so the dialog stays open.
void TNRegIvaForm::ButtonOkClick()
{
    const QString tipo = TipoSelezionato();
    const QString numero = NumeroInserito().trimmed();
    if (tipo.isEmpty() || numero.isEmpty()) {
        ui::warning(QStringLiteral("Specificare un tipo ed un numero"));
        return;
    }
    // The number is a SMALLINT of the table: refuse what is not one.
    // A whole number past it is said as such, not as a text that is no
    // number.
    bool ok = false;
    // Read into a wide type so that a number too large for the column still converts and can be
    // named as such: 40000 gives ok with n = 40000 and fails only the range check.
    const qlonglong n = numero.toLongLong(&ok);
    const QString assoluto = numero.startsWith(u'-') ? numero.mid(1) : numero;
    // The empty test is needed because all_of is true for an empty range: a lone "-" would
    // otherwise count as digits.
    const bool cifre =
        !assoluto.isEmpty() && std::all_of(assoluto.begin(), assoluto.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // "12a" neither converts nor consists of digits, so it stops here. Digits that merely overflow
    // the conversion go on to the checks below.
    if (!ok && !cifre) {
        ui::warning(QStringLiteral("Il numero deve essere numerico"));
        EditNumero->setFocus();
        return;
    }
    // "-5" is refused here, and so would be a negative number too long to convert; "-0" reads as 0
    // and passes.
    if (numero.startsWith(u'-') && (!ok || n < 0)) {
        ui::warning(QStringLiteral("Il numero non può essere negativo"));
        EditNumero->setFocus();
        return;
    }
    if (!ok || n > 32767) {
        ui::warning(QStringLiteral("Il numero è troppo grande: il massimo è 32767"));
        EditNumero->setFocus();
        return;
    }
    // Comes last because it queries the archive and needs a number already known to be valid.
    if (CheckRegistroPresente(tipo, numero)) {
        ui::warning(QStringLiteral("Questi tipo e numero sono già stati usati in un registro IVA"));
        return;
    }
    accept();
}

void TNRegIvaForm::ButtonCancelClick() { reject(); }

} // namespace ledger
