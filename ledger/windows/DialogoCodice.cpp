/*
 * Lays out the small dialogs that ask for a new account code and checks the digits typed in them.
 * componiDialogo builds the widgets and hands them back; the caller fills the list, connects Ok
 * and runs verificaCifre and esisteConto on the entered code.
 */
#include "ledger/windows/DialogoCodice.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/util/Utils.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledger::conti {

namespace {

void bottoniDialogo(QDialog *d, QVBoxLayout *v, QPushButton *&ok, QPushButton *&cancel)
{
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    ok = new QPushButton("Ok", d);
    ok->setObjectName("ButtonOk");
    ok->setDefault(true);
    cancel = new QPushButton("Annulla", d);
    cancel->setObjectName("ButtonCancel");
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addStretch(1);
    v->addLayout(h);
    // Just Annulla is connected here: Ok does nothing until the caller connects it, because its
    // checks differ from dialog to dialog.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

} // namespace

bool esisteConto(db::Database &d, const QString &codice) { return ledger::PianoDeiConti(d).Esiste(codice); }

DialogoCodice componiDialogo(QDialog *d, const char *nome, const char *titolo, const char *didascaliaLista,
                             const char *nomeEdit, const char *didascaliaEdit, int cifre, QPushButton *&ok,
                             QPushButton *&cancel)
{
    d->setObjectName(nome);
    d->setWindowTitle(titolo);
    auto *v = new QVBoxLayout(d);
    auto *f = new QFormLayout;
    DialogoCodice r;
    // Without a list caption, combo and natura stay null in the result, so a caller that passes
    // null must not use them.
    if (didascaliaLista) {
        r.combo = new QComboBox(d);
        r.combo->setObjectName("ComboMastro");
        r.natura = new QLabel(d);
        r.natura->setObjectName("StaticNatura");
        f->addRow(didascaliaLista, r.combo);
        f->addRow("Natura", r.natura);
    }
    r.edit = new QLineEdit(d);
    r.edit->setObjectName(nomeEdit);
    r.edit->setMaxLength(cifre);
    // The width in pixels follows the digits: 3 digits give 30 + 30 = 60.
    r.edit->setMaximumWidth(30 + 10 * cifre);
    f->addRow(didascaliaEdit, r.edit);
    v->addLayout(f);
    bottoniDialogo(d, v, ok, cancel);
    return r;
}

// The first check a new code part fails ("mastro", "conto", "sottoconto" of
// `cifre` digits), empty when it passes them.
QString verificaCifre(const QString &testo, int cifre, const QString &parte)
{
    // The order decides the message: with 3 digits wanted, "1a" is refused for its length and
    // "12a" for its letter.
    if (testo.isEmpty())
        return "E' necessario inserire un " + parte;
    if (testo.size() != cifre)
        return "Il " + parte + " deve essere composto da " + QString::number(cifre) + " cifre";
    if (!SoloCifre(testo))
        return "Il " + parte + " può essere composto solo da cifre";
    return {};
}

} // namespace ledger::conti
