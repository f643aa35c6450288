/*
 * Edits the sort key and the totals of the query result by moving columns between two pairs of
 * lists. The constructor decodes each column's code from the helper into list entries and one
 * direction, sposta() moves entries within a pair, and aggiorna() encodes the lists back into the
 * codes before conferma(). The helper is changed only by aggiorna(), so Chiudi discards the moves.
 * It is held by pointer and must outlive the dialog, and its column numbers must match the order
 * of the fields passed in.
 */
#include "querytool/windows/TOrdETotForm.h"

#include "platform/ui/Interaction.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace querytool {

TOrdETotForm::TOrdETotForm(QWidget *owner, const std::vector<db::FieldInfo> &campi, TIBFQuer &helper,
                           const QString &ditta)
    : TDialogoQuery(owner), m_campi(campi), m_h(&helper)
{
    setObjectName(QStringLiteral("TOrdETotForm"));
    setWindowTitle(QStringLiteral("Ordinamento e Totali - Ditta: ") + ditta);
    auto *l = new QGridLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Chiave di ordinamento:"), this), 0, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Campi con totali alla fine:"), this), 0, 2, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Campi disponibili:"), this), 1, 0);
    l->addWidget(new QLabel(QStringLiteral("Chiave:"), this), 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Campi numerici:"), this), 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Campi con totali:"), this), 1, 3);
    ListDisponibili = new QListWidget(this);
    ListChiave = new QListWidget(this);
    ListNumerici = new QListWidget(this);
    ListTotali = new QListWidget(this);
    l->addWidget(ListDisponibili, 2, 0);
    l->addWidget(ListChiave, 2, 1);
    l->addWidget(ListNumerici, 2, 2);
    l->addWidget(ListTotali, 2, 3);
    auto *gruppo = new QGroupBox(QStringLiteral("Criterio di ordinamento:"), this);
    auto *gl = new QHBoxLayout(gruppo);
    RadioCrescente = new QRadioButton(QStringLiteral("Crescente"), gruppo);
    RadioDecrescente = new QRadioButton(QStringLiteral("Decrescente"), gruppo);
    gl->addWidget(RadioCrescente);
    gl->addWidget(RadioDecrescente);
    l->addWidget(gruppo, 3, 0, 1, 2);
    auto *b = new QHBoxLayout;
    ButtonAggiorna = new QPushButton(QStringLiteral("&Aggiorna"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Ch&iudi"), this);
    b->addStretch();
    b->addWidget(ButtonAggiorna);
    b->addWidget(ButtonChiudi);
    l->addLayout(b, 3, 2, 1, 2);

    // Items carry their column number.
    auto voce = [](QListWidget *lista, const QString &nome, int colonna) {
        auto *i = new QListWidgetItem(nome, lista);
        i->setData(Qt::UserRole, colonna);
    };
    std::vector<std::pair<int, int>> chiave; // place, column
    bool discendente = false;
    for (int c = 0; c < int(m_campi.size()); ++c) {
        const db::FieldInfo &f = m_campi[size_t(c)];
        const int codice = m_h->codice(c);
        // The direction is the first of the code's five digits, so 10213 means descending; one
        // such column sets it for the whole key.
        if (codice > 9999)
            discendente = true;
        const int posto = TIBFQuer::EstraiPosizioneOrdinamento(codice);
        // Key columns are set aside with their place. The others are offered as available, except
        // memo and blob fields, which are not listed for sorting.
        if (posto > 0)
            chiave.emplace_back(posto, c);
        else if (f.kind != db::FieldKind::Memo && f.kind != db::FieldKind::Blob)
            voce(ListDisponibili, f.name, c);
        if (m_h->ControlloSuTotali(c))
            voce(ListTotali, f.name, c);
        else if (TipoNumericoDialoghi(f.kind))
            voce(ListNumerici, f.name, c);
    }
    // Puts the columns in key order instead of table order: the pairs (2,0) and (1,4) list column
    // 4, then column 0. Equal places fall back to column order.
    std::stable_sort(chiave.begin(), chiave.end());
    for (const auto &[posto, c] : chiave)
        voce(ListChiave, m_campi[size_t(c)].name, c);
    (discendente ? RadioDecrescente : RadioCrescente)->setChecked(true);

    for (QListWidget *lista : {ListDisponibili, ListChiave, ListNumerici, ListTotali})
        connect(lista, &QListWidget::itemDoubleClicked, this,
                [this, lista](QListWidgetItem *i) { sposta(lista, lista->row(i)); });
    connect(ButtonAggiorna, &QPushButton::clicked, this, [this] { aggiorna(); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { annulla(); });
}

void TOrdETotForm::sposta(QListWidget *da, int riga)
{
    if (riga < 0 || riga >= da->count())
        return;
    QListWidget *a = da == ListDisponibili ? ListChiave
                     : da == ListChiave    ? ListDisponibili
                     : da == ListNumerici  ? ListTotali
                                           : ListNumerici;
    // The test comes before the move, so a key of 30 entries still takes one more and a key of 31
    // refuses.
    if (a == ListChiave && ListChiave->count() > 30) {
        ui::warning(QStringLiteral("Attenzione: Troppi campi in Chiave di ordinamento"));
        return;
    }
    // takeItem() releases the item without deleting it and addItem() takes ownership, so the
    // column number travels along. It lands at the bottom, which makes it the last sort field.
    a->addItem(da->takeItem(riga));
}

void TOrdETotForm::aggiorna()
{
    for (int c = 0; c < int(m_campi.size()); ++c) {
        // The code is five digits: direction, two for the key place, the totals flag, and a last
        // digit kept as it was. Code 3 starts as 00003; second in a descending key and totalled,
        // it ends as 10213.
        QString s = (QStringLiteral("00000") + QString::number(m_h->codice(c))).right(5);
        s[0] = QLatin1Char('0');
        s[1] = s[2] = QLatin1Char('0');
        for (int k = 0; k < ListChiave->count(); ++k)
            if (ListChiave->item(k)->data(Qt::UserRole).toInt() == c) {
                const QString posto = QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'));
                s[0] = RadioDecrescente->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
                s[1] = posto[0];
                s[2] = posto[1];
            }
        s[3] = QLatin1Char('0');
        for (int k = 0; k < ListTotali->count(); ++k)
            if (ListTotali->item(k)->data(Qt::UserRole).toInt() == c)
                s[3] = QLatin1Char('1');
        m_h->setCodice(c, s.toInt());
    }
    conferma();
}

} // namespace querytool
