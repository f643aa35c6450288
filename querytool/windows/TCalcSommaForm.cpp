/*
 * Asks for a numeric field of one table and a title for its sum. The catalogue is consulted only
 * while the dialog is built; after that ok() checks that both values are present, and the caller
 * reads them from the two controls.
 */
#include "querytool/windows/TCalcSommaForm.h"
#include "querytool/windows/PulsantiDialoghi.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

using namespace dialoghi;

TCalcSommaForm::TCalcSommaForm(QWidget *owner, CatalogoQuery &catalogo, const QString &tabella) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TCalcSommaForm"));
    setWindowTitle(QStringLiteral("Inserimento somma"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Campo Da Sommare"), this));
    ComboCampo = new QComboBox(this);
    QStringList numerici;
    for (const db::FieldInfo &f : catalogo.colonne(tabella))
        if (TipoNumericoDialoghi(f.kind))
            numerici << f.name;
    numerici.sort();
    ComboCampo->addItems(numerici);
    // Filling an empty combo box selects its first item. Clearing the selection leaves the current
    // text empty, so ok() refuses until a field is picked.
    ComboCampo->setCurrentIndex(-1);
    l->addWidget(ComboCampo);
    l->addWidget(new QLabel(QStringLiteral("Titolo Somma"), this));
    EditTitolo = new QLineEdit(QStringLiteral("Tot"), this);
    l->addWidget(EditTitolo);
    l->addWidget(new QLabel(QStringLiteral("Il raggruppamento corrente è legato \nal numero di campi evidenziati.\n"
                                           "Otteremo una somma per ogni linea \ndi raggruppamento. Più sono e più \n"
                                           "variano i valori dei campi evidenziati \npiù linee di raggruppamento \n"
                                           "saranno presenti nella rispota \ndella query"),
                            this));
    l->addLayout(pulsanti(this, ButtonOk, ButtonCancel, QStringLiteral("Ok")));
    // Must follow the call to `pulsanti`, which is handed the two button pointers used here.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
}

void TCalcSommaForm::ok()
{
    // A missing field or a title of blanks only keeps the dialog open without a message. The title
    // is trimmed just for this test.
    if (ComboCampo->currentText().isEmpty() || EditTitolo->text().trimmed().isEmpty())
        return;
    conferma();
}

} // namespace querytool
