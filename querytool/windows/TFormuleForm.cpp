/*
 * Composes a formula in one free text line: names of the query's fields are appended from a list,
 * while operators and functions are typed by hand with a static help column beside them. The
 * constructor builds the widgets and wires the buttons, and ok() chooses between confirming and
 * cancelling. The outcome stays as text in EditFormula and EditNomeRisposta; nothing here writes
 * it back to the rows.
 */
#include "querytool/windows/TFormuleForm.h"
#include "querytool/windows/PulsantiDialoghi.h"

#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

using namespace dialoghi;

TFormuleForm::TFormuleForm(QWidget *owner, const Righe &righe, const QString &corrente) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TFormuleForm"));
    setWindowTitle(QStringLiteral("Inserisci Formule"));
    auto *l = new QHBoxLayout(this);
    auto *sinistra = new QVBoxLayout;
    ComboCampi = new QComboBox(this);
    // Rows of other kinds, such as table and link rows, aren't fields and are left out of the
    // list.
    for (const RigaQuery &r : righe)
        if (r.Mostra == mostra::Mostrato || r.Mostra == mostra::NonMostrato)
            ComboCampi->addItem(r.Nome);
    // findText returns -1 for a name that isn't listed, which leaves the list without a selection,
    // so the add button then appends nothing.
    ComboCampi->setCurrentIndex(ComboCampi->findText(corrente));
    sinistra->addWidget(ComboCampi);
    ButtonAggiungi = new QPushButton(QStringLiteral("Aggiungi campo alla formula"), this);
    sinistra->addWidget(ButtonAggiungi);
    sinistra->addWidget(new QLabel(QStringLiteral("Formula:"), this));
    EditFormula = new QLineEdit(this);
    sinistra->addWidget(EditFormula);
    sinistra->addWidget(new QLabel(QStringLiteral("Nome campo di risposta:"), this));
    EditNomeRisposta = new QLineEdit(this);
    sinistra->addWidget(EditNomeRisposta);
    sinistra->addStretch();
    sinistra->addLayout(pulsanti(this, ButtonOk, ButtonCancel));
    l->addLayout(sinistra);
    auto *aiuto = new QVBoxLayout;
    for (const char *t :
         {"Operatori", "fra numeri:", "x+y", "x-y", "x/y", "x*y", "fra date:", "x+n", "x-n", "fra stringhe:", "x+y",
          "Funzioni:", "SUM", "COUNT", "MIN", "MAX", "AVG", "UPPER()", "Funzioni procedurali:*", "SOMMAPROG",
          "SUMNOGROUP", "INTEROQXV", "Parametri SOMMAPROG: (CampoDaSommare,CampoOrdinamento1,..CampoOrdinamentoN)",
          "* Le funzioni procedurali non sono implementate avvalendosi del solo motore",
          "SQL. Presentano pertanto dei limiti:", "- Non sono abbinabili ad altre funzioni in una espressione;",
          "- Il campo a cui si applica la funzione procedurale deve risultare", "selezionato;",
          "- In generale si consiglia di usare una funzione procedurale da sola ",
          "nell'ambito di una query e usare altre funzioni nelle query successive."})
        aiuto->addWidget(new QLabel(QString::fromUtf8(t), this));
    l->addLayout(aiuto);
    // The name goes to the end of the text, not to the cursor, and without a separator: with A.X
    // selected, "A.Y+" becomes "A.Y+A.X".
    connect(ButtonAggiungi, &QPushButton::clicked, this,
            [this] { EditFormula->setText(EditFormula->text() + ComboCampi->currentText()); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
    EditFormula->setFocus();
}

// A formula of blanks alone counts as empty: after the warning the dialog takes the same route as
// the Cancel button.
void TFormuleForm::ok()
{
    if (EditFormula->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Formula non impostata!"));
        annulla();
        return;
    }
    conferma();
}

} // namespace querytool
