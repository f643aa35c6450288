/*
 * Collects the choices for a chart of a query result and turns the result's rows into labelled
 * records for the preview. Choosing the x column refills the y list, and a change of either drops
 * the further value columns; having some of those switches from the x/y chart kinds to the x/y/z
 * ones. List entries carry a column index as data, which colonna() checks before use. Visualizza()
 * then reads the rows, has RecordsGrafico and ModelloScelto build the records and the template,
 * and keeps the outcome in Ultimo.
 */
#include "querytool/windows/TGraficoForm.h"
#include "querytool/windows/TAnteprimaGraficoForm.h"

#include "querytool/windows/TAttesaQueryForm.h"

#include "querytool/Esportazione.h"
#include "querytool/RisultatoQuery.h"

#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace querytool {

namespace {

bool tipoX(db::FieldKind k)
{
    return k == db::FieldKind::Text || k == db::FieldKind::Date || k == db::FieldKind::Time ||
           k == db::FieldKind::Timestamp || k == db::FieldKind::Integer || k == db::FieldKind::Float ||
           k == db::FieldKind::SmallInt || k == db::FieldKind::Decimal || k == db::FieldKind::BigInt;
}

// Each kind accepted here is accepted by tipoX too, so a numeric column can serve on either axis;
// xCambiato() keeps the chosen x column out of the y list.
bool tipoValore(db::FieldKind k)
{
    return k == db::FieldKind::Integer || k == db::FieldKind::Float || k == db::FieldKind::SmallInt ||
           k == db::FieldKind::Decimal || k == db::FieldKind::BigInt;
}

double numero(const QVariant &v)
{
    if (v.isNull())
        return 0.0;
    if (v.typeId() == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().toDouble();
    if (v.typeId() == qMetaTypeId<db::Decimal>())
        return v.value<db::Decimal>().toDouble();
    return v.toDouble();
}

} // namespace

// The records come series by series: 3 rows and 2 value columns give 6 records, the first 3 for
// the first column. A cell beyond the end of its row gives an empty value or 0.0, and so does an
// index of -1, as the cast to size_t makes it larger than the row size.
std::vector<RecordGrafico> RecordsGrafico(const std::vector<std::vector<QVariant>> &righe, int colonnaX,
                                          const std::vector<std::pair<QString, int>> &valori, bool originale)
{
    const int n = int(righe.size());
    // Padding to one width makes the labels sort as text in row order, up to 9999 rows: with 120
    // rows, row 7 starts with "007." and row 12 with "012.".
    const int cifre = n > 999 ? 4 : n > 99 ? 3 : 2;
    db::FieldInfo testo;
    testo.kind = db::FieldKind::Text;
    std::vector<RecordGrafico> out;
    for (const auto &[nome, colonna] : valori)
        for (int i = 0; i < n; ++i) {
            const auto &riga = righe[size_t(i)];
            const QVariant x = size_t(colonnaX) < riga.size() ? riga[size_t(colonnaX)] : QVariant();
            QString d = x.typeId() == QMetaType::QDate ? x.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                       : TestoModifica(x, testo);
            if (originale)
                d = QStringLiteral("%1.").arg(i + 1, cifre, 10, QLatin1Char('0')) + d;
            // The cut to 20 characters comes after the numbering, so a label starting with "007."
            // keeps 16 characters of its own.
            out.push_back({d.left(20), nome.left(20),
                           size_t(colonna) < riga.size() ? numero(riga[size_t(colonna)]) : 0.0});
        }
    return out;
}

// An item outside the table is clamped to the nearest end: -1 gives item 0, and 12 in the x/y/z
// group gives item 10.
ModelloGrafico ModelloScelto(bool xyz, int voce, bool orizzontale)
{
    // o and v are the template names for horizontal and vertical orientation, t the chart type and
    // d3 its three-dimensional flag.
    struct Voce {
        const char *o, *v;
        TipoGrafico t;
        bool d3;
    };
    // The position is the radio button's id, so the order must follow vociXY in the constructor.
    // An entry that lists one name twice gives the same model in both orientations.
    static const Voce xy[] = {{"QGr01N.RPT", "QGr01VN.RPT", TipoGrafico::Colonne, false},
                              {"QGr02N3.RPT", "QGr02VN3.RPT", TipoGrafico::Colonne, true},
                              {"QGr03L.RPT", "QGr03VL.RPT", TipoGrafico::Linee, false},
                              {"QGr04B3.RPT", "QGr04B3.RPT", TipoGrafico::Barre, true},
                              {"QGr05T.RPT", "QGr05T.RPT", TipoGrafico::Torta, false}};
    // The order must follow vociXYZ in the same way; a new entry also needs the clamp and the
    // button loop extended.
    static const Voce tre[] = {{"QGr11N.RPT", "QGr11VN.RPT", TipoGrafico::Colonne, false},
                               {"QGr12N3.RPT", "QGr12VN3.RPT", TipoGrafico::Colonne, true},
                               {"QGr13P.RPT", "QGr13VP.RPT", TipoGrafico::Pila, false},
                               {"QGr14P3.RPT", "QGr14VP3.RPT", TipoGrafico::Pila, true},
                               {"QGr15P.RPT", "QGr15VP.RPT", TipoGrafico::Percentuali, false},
                               {"QGr16P3.RPT", "QGr16VP3.RPT", TipoGrafico::Percentuali, true},
                               {"QGr17L.RPT", "QGr17VL.RPT", TipoGrafico::Linee, false},
                               {"QGr18A.RPT", "QGr18VA.RPT", TipoGrafico::Area, false},
                               {"QGr19B.RPT", "QGr19B.RPT", TipoGrafico::Barre, true},
                               {"QGr20TF.RPT", "QGr20TF.RPT", TipoGrafico::TorteFisse, false},
                               {"QGr21TP.RPT", "QGr21TP.RPT", TipoGrafico::TorteProporzionali, false}};
    const Voce &v = xyz ? tre[std::clamp(voce, 0, 10)] : xy[std::clamp(voce, 0, 4)];
    ModelloGrafico m;
    m.file = QString::fromLatin1(orizzontale ? v.o : v.v);
    m.tipo = v.t;
    m.tridimensionale = v.d3;
    // A vertical template of columns lays its bars along the y axis.
    if (!orizzontale && m.tipo == TipoGrafico::Colonne)
        m.tipo = TipoGrafico::Barre;
    return m;
}

// The result is kept by pointer and read again later, so it must outlive the dialog. ComboY stays
// empty until an x column is chosen, since xCambiato() is what fills it.
TGraficoForm::TGraficoForm(QWidget *owner, const QString &ditta, RisultatoQuery &risultato)
    : QDialog(owner), m_r(&risultato)
{
    setObjectName(QStringLiteral("TGraficoForm"));
    setWindowTitle(QStringLiteral("Elaborazione grafici - Ditta: ") + ditta);
    auto *g = new QGridLayout(this);
    int riga = 0;
    g->addWidget(new QLabel(QStringLiteral("Campo descrizione asse x:"), this), riga, 0);
    ComboX = new QComboBox(this);
    g->addWidget(ComboX, riga++, 1);
    g->addWidget(new QLabel(QStringLiteral("Campo valori asse y:"), this), riga, 0);
    ComboY = new QComboBox(this);
    g->addWidget(ComboY, riga++, 1);
    // Each entry carries its column's place: two columns may share a name.
    ComboX->addItem(QString(), -1);
    for (int i = 0; i < int(risultato.campi().size()); ++i)
        if (tipoX(risultato.campi()[size_t(i)].kind))
            ComboX->addItem(risultato.campi()[size_t(i)].name, i);
    // Takes a reference to the member pointer so that it can set it, while the click handler
    // copies the pointer and stays valid after the constructor ends. The button serves as a label
    // whose shortcut moves the focus to its field.
    auto edit = [&](const QString &testo, QLineEdit *&e) {
        auto *b = new QPushButton(testo, this);
        b->setAutoDefault(false);
        e = new QLineEdit(this);
        g->addWidget(b, riga, 0);
        g->addWidget(e, riga++, 1);
        connect(b, &QPushButton::clicked, e, [e] { e->setFocus(); });
    };
    edit(QStringLiteral("&Titolo grafico"), EditTitolo);
    edit(QStringLiteral("Descrizione asse &x"), EditAsseX);
    edit(QStringLiteral("Descrizione asse &y"), EditAsseY);
    edit(QStringLiteral("Descrizione asse &z"), EditAsseZ);

    auto *gxy = new QGroupBox(QStringLiteral("Tipo grafico (valori x/y)"), this);
    auto *lxy = new QVBoxLayout(gxy);
    m_xy = new QButtonGroup(this);
    const char *vociXY[] = {"Normale", "Normale 3D", "A linee", "A barre", "A torta"};
    for (int i = 0; i < 5; ++i) {
        RadioXY[i] = new QRadioButton(QString::fromUtf8(vociXY[i]), gxy);
        m_xy->addButton(RadioXY[i], i);
        lxy->addWidget(RadioXY[i]);
    }
    auto *gxyz = new QGroupBox(QStringLiteral("Tipo grafico (valori x/y/z)"), this);
    auto *lxyz = new QGridLayout(gxyz);
    m_xyz = new QButtonGroup(this);
    const char *vociXYZ[] = {"Normale",     "Normale 3D",     "In pila", "In pila 3D", "Percentuali",
                             "Percentuali 3D", "A linee",     "Area",    "A barre 3D",
                             "A torta con torte a dim. fissa", "A torta con torte a dim. proporz."};
    for (int i = 0; i < 11; ++i) {
        RadioXYZ[i] = new QRadioButton(QString::fromUtf8(vociXYZ[i]), gxyz);
        m_xyz->addButton(RadioXYZ[i], i);
        lxyz->addWidget(RadioXYZ[i], i % 6, i / 6);
    }
    GruppoXY = gxy;
    GruppoXYZ = gxyz;
    g->addWidget(gxy, riga, 0);
    g->addWidget(gxyz, riga++, 1);
    auto *go = new QGroupBox(QStringLiteral("Orientamento"), this);
    auto *lo = new QHBoxLayout(go);
    RadioOrizzontale = new QRadioButton(QStringLiteral("Orizzontale"), go);
    RadioVerticale = new QRadioButton(QStringLiteral("Verticale"), go);
    RadioOrizzontale->setChecked(true);
    lo->addWidget(RadioOrizzontale);
    lo->addWidget(RadioVerticale);
    auto *gs = new QGroupBox(QStringLiteral("Ordinamento"), this);
    auto *ls = new QHBoxLayout(gs);
    RadioOrdina = new QRadioButton(QStringLiteral("Ordina"), gs);
    RadioOriginale = new QRadioButton(QStringLiteral("Originale"), gs);
    RadioOrdina->setChecked(true);
    ls->addWidget(RadioOrdina);
    ls->addWidget(RadioOriginale);
    g->addWidget(go, riga, 0);
    g->addWidget(gs, riga++, 1);
    ListAggiunti = new QListWidget(this);
    ListAggiunti->setEnabled(false);
    ListAggiunti->setMaximumHeight(70);
    ButtonAggiunti = new QPushButton(QStringLiteral("&Campi valori aggiunti"), this);
    g->addWidget(ButtonAggiunti, riga, 0);
    g->addWidget(ListAggiunti, riga++, 1);
    ListScelta = new QListWidget(this);
    ListScelta->setSelectionMode(QAbstractItemView::MultiSelection);
    ButtonSceltaOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonSceltaCancel = new QPushButton(QStringLiteral("Annulla"), this);
    g->addWidget(ListScelta, riga++, 0, 1, 2);
    auto *bs = new QHBoxLayout;
    bs->addStretch();
    bs->addWidget(ButtonSceltaOk);
    bs->addWidget(ButtonSceltaCancel);
    g->addLayout(bs, riga++, 0, 1, 2);
    ListScelta->hide();
    ButtonSceltaOk->hide();
    ButtonSceltaCancel->hide();
    auto *b = new QHBoxLayout;
    ButtonVisualizza = new QPushButton(QStringLiteral("&Visualizza"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Ch&iudi"), this);
    b->addStretch();
    // Push buttons in a QDialog are auto-default, so Enter in a text field could otherwise press
    // one of them.
    for (QPushButton *x : {ButtonAggiunti, ButtonSceltaOk, ButtonSceltaCancel, ButtonVisualizza, ButtonChiudi})
        x->setAutoDefault(false);
    b->addWidget(ButtonVisualizza);
    b->addWidget(ButtonChiudi);
    g->addLayout(b, riga++, 0, 1, 2);
    // No kind is preselected, so Visualizza() refuses until one is picked.
    gruppi(false);

    // Connected after ComboX is filled, because adding the first entry already changes the current
    // index.
    connect(ComboX, &QComboBox::currentIndexChanged, this, [this] { xCambiato(); });
    connect(ComboY, &QComboBox::currentIndexChanged, this, [this] { yCambiato(); });
    connect(ButtonAggiunti, &QPushButton::clicked, this, [this] { ui::guard([this] { campiAggiunti(); }); });
    connect(ButtonSceltaOk, &QPushButton::clicked, this, [this] { confermaAggiunti(true); });
    connect(ButtonSceltaCancel, &QPushButton::clicked, this, [this] { confermaAggiunti(false); });
    connect(ButtonVisualizza, &QPushButton::clicked, this, [this] { ui::guard([this] { Visualizza(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::accept);
}

// An invalid variant, as from a list without entries, fails the conversion and gives -1, like the
// blank entry or an index past the last column.
int TGraficoForm::colonna(const QVariant &posto) const
{
    bool ok = false;
    const int i = posto.toInt(&ok);
    return ok && i >= 0 && i < int(m_r->campi().size()) ? i : -1;
}

// Enables one group of kinds and clears the choice in the other, so no kind stays checked in the
// disabled group.
void TGraficoForm::gruppi(bool xyz)
{
    GruppoXY->setEnabled(!xyz);
    GruppoXYZ->setEnabled(xyz);
    QButtonGroup *spento = xyz ? m_xy : m_xyz;
    if (QAbstractButton *b = spento->checkedButton()) {
        // An exclusive group doesn't let its checked button be unchecked, hence the short
        // switch-off.
        spento->setExclusive(false);
        b->setChecked(false);
        spento->setExclusive(true);
    }
}

void TGraficoForm::xCambiato()
{
    // Clearing and refilling ComboY would call yCambiato() on the way; the blocker prevents that,
    // and the rest of this method resets what depends on y.
    const QSignalBlocker blocco(ComboY);
    ComboY->clear();
    ComboY->addItem(QString(), -1);
    const int x = colonna(ComboX->currentData());
    for (int i = 0; i < int(m_r->campi().size()); ++i)
        if (tipoValore(m_r->campi()[size_t(i)].kind) && i != x)
            ComboY->addItem(m_r->campi()[size_t(i)].name, i);
    // Tested before the list is cleared: without added columns the x/y group is already active,
    // and its chosen kind is left alone.
    if (ListAggiunti->count() > 0)
        gruppi(false);
    ListAggiunti->clear();
    EditAsseX->setText(ComboX->currentText());
    EditAsseY->clear();
}

// The new y column may be one of the added ones, so the list is dropped; otherwise a column could
// be charted twice.
void TGraficoForm::yCambiato()
{
    EditAsseY->setText(ComboY->currentText());
    if (ListAggiunti->count() > 0)
        gruppi(false);
    ListAggiunti->clear();
}

QStringList TGraficoForm::aggiunti() const
{
    QStringList out;
    for (int i = 0; i < ListAggiunti->count(); ++i)
        out << ListAggiunti->item(i)->text();
    return out;
}

// Swaps the title, axis and kind fields for a list of the other value columns; confermaAggiunti()
// swaps them back. The list starts without a selection each time, even when columns were added
// before.
void TGraficoForm::campiAggiunti()
{
    if (ComboX->currentText().isEmpty() || ComboY->currentText().isEmpty()) {
        ui::warning(QStringLiteral("Impostare prima i Campi relativi alle coordinate X e Y"));
        return;
    }
    ListScelta->clear();
    // Entry 0 is the blank one. The column index goes along as item data, since a name alone may
    // be ambiguous.
    for (int i = 1; i < ComboY->count(); ++i)
        if (i != ComboY->currentIndex()) {
            auto *voce = new QListWidgetItem(ComboY->itemText(i), ListScelta);
            voce->setData(Qt::UserRole, ComboY->itemData(i));
        }
    for (QWidget *w : std::initializer_list<QWidget *>{EditTitolo, EditAsseX, EditAsseY, EditAsseZ, GruppoXY, GruppoXYZ})
        w->hide();
    ListScelta->show();
    ButtonSceltaOk->show();
    ButtonSceltaCancel->show();
}

// Cancel leaves the added columns and the chart kind as they were. OK replaces the list; with
// nothing selected it empties it and returns to the x/y kinds.
void TGraficoForm::confermaAggiunti(bool ok)
{
    if (ok) {
        ListAggiunti->clear();
        // clone() copies the text and the column index into an item for ListAggiunti, while the
        // original stays with ListScelta.
        for (QListWidgetItem *i : ListScelta->selectedItems())
            ListAggiunti->addItem(i->clone());
        gruppi(ListAggiunti->count() > 0);
    }
    ListScelta->hide();
    ButtonSceltaOk->hide();
    ButtonSceltaCancel->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{EditTitolo, EditAsseX, EditAsseY, EditAsseZ, GruppoXY, GruppoXYZ})
        w->show();
}

// Returns false after a warning or a cancelled read, with Ultimo still holding the previous chart.
// With `mostra` false it fills Ultimo without opening a window.
bool TGraficoForm::Visualizza(bool mostra)
{
    const int x = colonna(ComboX->currentData());
    const int y = colonna(ComboY->currentData());
    if (x < 0 || y < 0) {
        ui::warning(QStringLiteral("Dati non sufficienti per la creazione del grafico!\nVerificare e correggere"));
        return false;
    }
    const bool xyz = ListAggiunti->count() > 0;
    const int voce = (xyz ? m_xyz : m_xy)->checkedId();
    if (voce < 0) {
        ui::warning(QStringLiteral("Selezionare il tipo grafico da visualizzare!"));
        return false;
    }
    std::vector<std::pair<QString, int>> valori{{ComboY->currentText(), y}};
    for (int i = 0; i < ListAggiunti->count(); ++i)
        valori.push_back({ListAggiunti->item(i)->text(), colonna(ListAggiunti->item(i)->data(Qt::UserRole))});
    // A series is named after its column; a repeated name gets "_2", "_3",
    // ... (as in the print) so that two columns stay two series.
    {
        QStringList nomi;
        for (const auto &v : valori)
            nomi << v.first;
        nomi = NomiDistinti(nomi);
        for (size_t i = 0; i < valori.size(); ++i)
            valori[i].first = nomi[qsizetype(i)];
    }
    // The rows read again off the screen's thread; "Annulla" leaves no chart.
    std::vector<std::vector<QVariant>> righe;
    if (!LeggiRigheConAnnulla(this, *m_r, QStringLiteral("Preparazione del grafico in corso..."), righe))
        return false;
    DatiGrafico d;
    d.record = RecordsGrafico(righe, x, valori, RadioOriginale->isChecked());
    d.modello = ModelloScelto(xyz, voce, RadioOrizzontale->isChecked());
    d.ordina = RadioOrdina->isChecked();
    d.titolo = EditTitolo->text();
    // The prefix is put only before a filled description, so an empty one leaves no bare "Asse X:
    // " on the chart.
    d.asseX = EditAsseX->text().isEmpty() ? QString() : QStringLiteral("Asse X: ") + EditAsseX->text();
    d.asseY = EditAsseY->text().isEmpty() ? QString() : QStringLiteral("Asse Y: ") + EditAsseY->text();
    d.asseZ = EditAsseZ->text().isEmpty() ? QString() : QStringLiteral("Asse Z: ") + EditAsseZ->text();
    Ultimo = d;
    if (mostra) {
        TAnteprimaGraficoForm a(this, d);
        ui::execModal(&a);
    }
    return true;
}

} // namespace querytool
