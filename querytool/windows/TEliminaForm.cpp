/*
 * Lets the user pick a linked table and removes it from the query's rows. The dialog only collects
 * the name; EliminaTabella() does the removal on its own and refuses while a condition still
 * begins with that table's prefix.
 */
#include "querytool/windows/TEliminaForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

TEliminaForm::TEliminaForm(QWidget *owner, const Righe &righe) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TEliminaForm"));
    setWindowTitle(QStringLiteral("Elimina tabella collegata"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Tabella da eliminare"), this));
    ComboTabella = new QComboBox(this);
    // Table rows whose condition is "UNION" are not offered.
    for (const RigaQuery &r : righe)
        if (mostra::tabella(r.Mostra) && r.Condizione != QLatin1String("UNION"))
            ComboTabella->addItem(r.Nome);
    l->addWidget(ComboTabella);
    auto *b = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    b->addStretch();
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    l->addLayout(b);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { conferma(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
}

// Changes `righe` only on success. `messaggio` is set only when a link prevents the removal; an
// unknown name or one under five characters gives false and leaves it as it was.
bool EliminaTabella(Righe &righe, const QString &nomeTabella, QString &messaggio)
{
    int indice = -1;
    for (int i = 0; i < int(righe.size()); ++i)
        if (mostra::tabella(righe[size_t(i)].Mostra) && righe[size_t(i)].Nome == nomeTabella) {
            indice = i;
            break;
        }
    if (indice < 0 || nomeTabella.size() < 5)
        return false;
    // The last character of the name is the table's prefix in other rows: a name ending in "A"
    // gives "A.".
    const QString prefisso = QString(nomeTabella.back()) + QLatin1Char('.');
    for (const RigaQuery &r : righe)
        if (r.Condizione.startsWith(prefisso)) {
            messaggio = QStringLiteral("Cancellazione Impossibile: la tabella da eliminare\n"
                                       "ha un collegamento con una tabella presente nella query!");
            return false;
        }
    // Drops the table's row together with the rows whose name begins with its prefix; the others
    // keep their order.
    Righe restanti;
    for (int i = 0; i < int(righe.size()); ++i)
        if (i != indice && !righe[size_t(i)].Nome.startsWith(prefisso))
            restanti.push_back(righe[size_t(i)]);
    righe = restanti;
    return true;
}

} // namespace querytool
