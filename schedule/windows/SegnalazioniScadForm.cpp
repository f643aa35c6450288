/*
 * Builds and runs a modal list of notices, one row per notice, with an optional coloured message
 * under the list and one of two button rows. The constructor creates every widget up front with
 * the message and the Ok row hidden, and the setters then only change texts, colours and
 * visibility. MostraSegnalazioni is the whole path in one call: titles, message, buttons, rows,
 * then the modal loop, whose result goes back to its caller. The window keeps no notices of its
 * own, since their texts are copied into the tree items.
 */
#include "schedule/windows/SegnalazioniScadForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "platform/ui/Interaction.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace schedule {

// The data module is stored only for the window title, and SettaTitoloFinestra accepts a null one.
// The state left here is complete in itself: no message, and Chiudi as the single button.
TSegnalazioniScadForm::TSegnalazioniScadForm(QWidget *owner, TDataModuleScadPagF *dm) : QDialog(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("TSegnalazioniScadForm"));
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    auto *v = new QVBoxLayout(this);
    LabelTitolo = new QLabel(QStringLiteral("Elenco discrepanze dati banche anagrafica cliente/scadenze"), this);
    LabelTitolo->setObjectName(QStringLiteral("LabelTitolo"));
    v->addWidget(LabelTitolo);
    ListViewSegnalazioni = new QTreeWidget(this);
    ListViewSegnalazioni->setObjectName(QStringLiteral("ListViewSegnalazioni"));
    ListViewSegnalazioni->setColumnCount(5);
    ListViewSegnalazioni->setHeaderLabels({QStringLiteral("Data"), QStringLiteral("Numero"), QStringLiteral("Cod. Cli."),
                                           QStringLiteral("Rata"), QStringLiteral("Avviso")});
    // The list is flat, so the space for expand arrows is dropped. With sorting off, the rows stay
    // in the order in which they were loaded.
    ListViewSegnalazioni->setRootIsDecorated(false);
    ListViewSegnalazioni->setSortingEnabled(false);
    ListViewSegnalazioni->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewSegnalazioni->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewSegnalazioni->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    ListViewSegnalazioni->setColumnWidth(0, 100);
    ListViewSegnalazioni->setColumnWidth(1, 100);
    ListViewSegnalazioni->setColumnWidth(2, 100);
    ListViewSegnalazioni->setColumnWidth(3, 50);
    ListViewSegnalazioni->header()->setStretchLastSection(true);
    v->addWidget(ListViewSegnalazioni, 1);

    PanelMessaggio = new QWidget(this);
    PanelMessaggio->setObjectName(QStringLiteral("PanelMessaggio"));
    // Needed for SettaMessaggio: without the automatic fill, the palette's Window colour would not
    // be painted behind the label.
    PanelMessaggio->setAutoFillBackground(true);
    auto *pm = new QVBoxLayout(PanelMessaggio);
    LabelMessaggio = new QLabel(PanelMessaggio);
    LabelMessaggio->setObjectName(QStringLiteral("LabelMessaggio"));
    LabelMessaggio->setAlignment(Qt::AlignCenter);
    LabelMessaggio->setWordWrap(true);
    pm->addWidget(LabelMessaggio);
    PanelMessaggio->hide();
    v->addWidget(PanelMessaggio);

    // Makes a button row and appends it to the main layout, so the order of the calls is the order
    // on screen. The stretch goes in first and pushes the buttons added later to the right edge.
    auto pannello = [this, v](const char *nome) {
        auto *p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(nome));
        auto *h = new QHBoxLayout(p);
        h->setContentsMargins(0, 0, 0, 0);
        h->addStretch(1);
        v->addWidget(p);
        return p;
    };
    // The cast holds only for panels made by the lambda above, which gives them a QHBoxLayout. A
    // panel with another layout must not be passed here.
    auto bottone = [](QWidget *p, const QString &testo, const char *nome) {
        auto *b = new QPushButton(testo, p);
        b->setObjectName(QString::fromLatin1(nome));
        static_cast<QHBoxLayout *>(p->layout())->addWidget(b);
        return b;
    };
    PanelBottom1 = pannello("PanelBottom1");
    ButtonChiudi = bottone(PanelBottom1, QStringLiteral("Chiudi"), "ButtonChiudi");
    PanelBottom2 = pannello("PanelBottom2");
    ButtonOk = bottone(PanelBottom2, QStringLiteral("Ok"), "ButtonOk");
    ButtonCancel = bottone(PanelBottom2, QStringLiteral("Annulla"), "ButtonCancel");
    PanelBottom2->hide();
    // Only Ok accepts. Annulla and Chiudi both reject, so a caller that offers Chiudi alone gets
    // Rejected back however the window is closed.
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 420);
}

void TSegnalazioniScadForm::SettaTitoloFinestra(const QString &testo)
{
    // A missing data module or session leaves the user and company names blank, while the fixed
    // labels of the title stay.
    TTabXForm *s = m_dm ? m_dm->Sessione() : nullptr;
    setWindowTitle(testo + QStringLiteral(" - Utente: ") + (s ? s->GetNomeUser() : QString()) +
                   QStringLiteral(" - Ditta: ") + (s ? s->DittaCorrente : QString()));
}

void TSegnalazioniScadForm::SettaTitoloGriglia(const QString &testo) { LabelTitolo->setText(testo); }

// Showing the panel is part of setting the message, because the constructor hid it. A second call
// replaces both text and colour, and nothing here hides the panel again.
void TSegnalazioniScadForm::SettaMessaggio(int tipo, const QString &testo)
{
    LabelMessaggio->setText(testo);
    QPalette p = PanelMessaggio->palette();
    // Only 1 gives red; every other value falls to yellow.
    p.setColor(QPalette::Window, tipo == 1 ? QColor(Qt::red) : QColor(Qt::yellow));
    PanelMessaggio->setPalette(p);
    PanelMessaggio->show();
}

// The two rows are switched together so that just one is visible. A value outside 0 and 1 keeps
// the current row, which is Chiudi on a new window.
void TSegnalazioniScadForm::MostraPulsanti(int tipo)
{
    if (tipo == 0) {
        PanelBottom2->show();
        PanelBottom1->hide();
    } else if (tipo == 1) {
        PanelBottom1->show();
        PanelBottom2->hide();
    }
}

// Appends without clearing first: loading 3 notices and then 2 leaves 5 rows. An empty list adds
// nothing.
void TSegnalazioniScadForm::CaricaSegnalazioni(const ArrayOfSegnalazioniScad &segnalazioni)
{
    for (const TSegnalazioniScad &s : segnalazioni) {
        // Giving the tree as parent both appends the row and hands its ownership to the tree.
        auto *i = new QTreeWidgetItem(ListViewSegnalazioni);
        // An invalid date is shown as an empty cell.
        i->setText(0, s.DataDocumento.isValid() ? s.DataDocumento.toString(QStringLiteral("dd/MM/yyyy")) : QString());
        i->setText(1, s.NumeroDocumento);
        i->setText(2, s.CodicePersona);
        i->setText(3, QString::number(s.NumeroRata));
        i->setText(4, s.Messaggio);
    }
}

int MostraSegnalazioni(QWidget *owner, TDataModuleScadPagF *dm, const QString &titoloFinestra,
                       const QString &titoloGriglia, const ArrayOfSegnalazioniScad &segnalazioni, int pulsanti,
                       int tipoMessaggio, const QString &messaggio)
{
    TSegnalazioniScadForm f(owner, dm);
    f.SettaTitoloFinestra(titoloFinestra);
    f.SettaTitoloGriglia(titoloGriglia);
    // A negative type, the default, means no message: the panel stays hidden and the text is
    // ignored.
    if (tipoMessaggio >= 0)
        f.SettaMessaggio(tipoMessaggio, messaggio);
    f.MostraPulsanti(pulsanti);
    f.CaricaSegnalazioni(segnalazioni);
    // The form lives on the stack, so its widgets are gone when this returns; the modal result is
    // all that survives.
    return ui::execModal(&f);
}

} // namespace schedule
