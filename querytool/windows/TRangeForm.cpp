/*
 * Takes the two ends of an interval, as dates or as plain values, and leaves them as text in Da
 * and A. The flags given to the constructor choose which pair of edits is shown, and ok() reads
 * that same pair. An end may be left empty and then stays an empty string. Accepted input leads to
 * conferma(), refused input to a warning and annulla().
 */
#include "querytool/windows/TRangeForm.h"
#include "querytool/windows/PulsantiDialoghi.h"

#include "querytool/Composizione.h"

#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace querytool {

using namespace dialoghi;

namespace {
// A number typed as the condition takes it (1.234,50; 10.50 with the
// keypad's point), as a double to put the two ends in order; false when it
// is none.
bool leggiNumero(const QString &testo, bool intero, double &valore)
{
    const QString t = NumeroCondizione(testo, intero);
    bool ok = false;
    valore = t.toDouble(&ok);
    return !t.isEmpty() && ok;
}
} // namespace

TRangeForm::TRangeForm(QWidget *owner, bool data, bool numerico) : TDialogoQuery(owner), Data(data), Numerico(numerico)
{
    setObjectName(QStringLiteral("TRangeForm"));
    setWindowTitle(QStringLiteral("Range Valori"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(data ? QStringLiteral("Data") : QStringLiteral("Valore"), this));
    l->addWidget(new QLabel(QStringLiteral("Inserisci i valori dell' intervallo"), this));
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("iniziale:"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("finale  :"), this), 1, 0);
    EditDataDa = new TEditData(this);
    EditDataA = new TEditData(this);
    EditDa = new QLineEdit(this);
    EditA = new QLineEdit(this);
    g->addWidget(EditDataDa, 0, 1);
    g->addWidget(EditDataA, 1, 1);
    g->addWidget(EditDa, 0, 2);
    g->addWidget(EditA, 1, 2);
    EditDataDa->setVisible(data);
    EditDataA->setVisible(data);
    EditDa->setVisible(!data);
    EditA->setVisible(!data);
    l->addLayout(g);
    l->addLayout(pulsanti(this, ButtonOk, ButtonCancel));
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
    (data ? static_cast<QWidget *>(EditDataDa) : EditDa)->setFocus();
}

void TRangeForm::ok()
{
    bool valido = true;
    if (Data) {
        Da.clear();
        A.clear();
        // Each pair ties an edit to the member it fills, so both ends get the same treatment. A
        // valid date is also written back to its edit in the stored form: 5 March 2024 becomes
        // 05/03/2024.
        for (auto [edit, out] : {std::pair{EditDataDa, &Da}, std::pair{EditDataA, &A}}) {
            const QString t = edit->text().trimmed();
            if (t.isEmpty())
                continue;
            const QDate d = fmt::strToDate(t);
            if (!d.isValid())
                valido = false;
            else
                *out = d.toString(QStringLiteral("dd/MM/yyyy"));
            if (d.isValid())
                edit->setText(*out);
        }
    } else {
        Da = EditDa->text().trimmed();
        A = EditA->text().trimmed();
        if (Numerico) {
            // Numbers are compared as numbers: 9 to 10 is a range.
            double da = 0, a = 0;
            // An empty end is not parsed and its double stays 0, so the order is tested just when
            // both ends are given. With -5 as the final value alone, the untouched 0 of the
            // initial one would otherwise count as greater.
            if ((!Da.isEmpty() && !leggiNumero(Da, Intero, da)) || (!A.isEmpty() && !leggiNumero(A, Intero, a)))
                valido = false;
            else if (!Da.isEmpty() && !A.isEmpty() && da > a)
                valido = false;
        } else if (!Da.isEmpty() && !A.isEmpty() && Da > A) {
            // Plain text is compared by character code and not by size: "B" to "A" is refused.
            valido = false;
        }
    }
    // Da and A may already hold the refused text at this point, so their content counts after
    // conferma() and not after annulla().
    if (!valido) {
        ui::warning(QStringLiteral("Impostare correttamente i valori del range"));
        annulla();
        return;
    }
    conferma();
}

} // namespace querytool
