/*
 * Builds the search page: criteria on the left, the references of the current row beside them, and
 * the command buttons on the right. It runs no query itself. TFattRaForm connects the buttons,
 * fills the current-row fields, and takes the criteria through Criteri whenever it builds its
 * query text.
 */
#include "withholding/windows/TFattRaRicercheFrame.h"

#include "framework/grid/TQXVGrid.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "withholding/FattureRitenute.h"
#include "withholding/Valori.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace withholding {

// ---------------------------------------------------------------------------
TFattRaRicercheFrame::TFattRaRicercheFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FattRaRicercheFrame"));
    auto *h = new QHBoxLayout(this);
    auto *g = new QGridLayout;
    h->addLayout(g);
    EditId = CampoTesto(this, QStringLiteral("EditId"), false, 10, 10);
    EditDataFattura = new TEditData(this);
    EditDataFattura->setObjectName(QStringLiteral("EditDataFattura"));
    EditNumeroFattura = CampoTesto(this, QStringLiteral("EditNumeroFattura"), false, 20, 22);
    EditFornitore = CampoTesto(this, QStringLiteral("EditFornitore"), false, 10, 12);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true, 0, 30);
    EditScadVers = new TEditData(this);
    EditScadVers->setObjectName(QStringLiteral("EditScadVers"));
    ButtonFornitore = new QPushButton(QStringLiteral("&Fornitore"), this);
    ButtonFornitore->setAutoDefault(false);
    int r = 0;
    // Lays out one row as label, field and optional extra widget. `r` is captured by reference and
    // advances at each call: the five calls fill rows 0 to 4 and leave r at 5, the empty row that
    // then takes the stretch and keeps the fields at the top.
    auto riga = [&](QWidget *d, QWidget *e, QWidget *x = nullptr) {
        g->addWidget(d, r, 0);
        g->addWidget(e, r, 1, Qt::AlignLeft);
        if (x)
            g->addWidget(x, r, 2);
        ++r;
    };
    riga(new QLabel(QStringLiteral("ID"), this), EditId);
    riga(new QLabel(QStringLiteral("Data fattura"), this), EditDataFattura);
    riga(new QLabel(QStringLiteral("Numero fattura"), this), EditNumeroFattura);
    // The search button stands where the other rows have their label, and the decoded name takes
    // the third column.
    riga(ButtonFornitore, EditFornitore, EditRagSoc);
    riga(new QLabel(QStringLiteral("Scad. Vers."), this), EditScadVers);
    g->setRowStretch(r, 1);

    auto *corrente = new QGridLayout;
    h->addLayout(corrente);
    // These four only display: Criteri does not read them and Svuota does not clear them.
    EditIdCorrente = CampoTesto(this, QStringLiteral("EditIdCorrente"), true, 0, 10);
    EditNumeroCorrente = CampoTesto(this, QStringLiteral("EditNumeroCorrente"), true, 0, 20);
    EditFornitoreCorrente = CampoTesto(this, QStringLiteral("EditFornitoreCorrente"), true, 0, 30);
    EditScadVersCorrente = CampoTesto(this, QStringLiteral("EditScadVersCorrente"), true, 0, 12);
    int k = 0;
    for (auto [t, e] : {std::pair<const char *, QLineEdit *>{"ID", EditIdCorrente},
                        {"Numero fattura", EditNumeroCorrente},
                        {"Fornitore", EditFornitoreCorrente},
                        {"Scad. Vers.", EditScadVersCorrente}}) {
        corrente->addWidget(new QLabel(QString::fromLatin1(t), this), k, 0);
        // `k` moves on only here, after the label has used it, so label and field share a row; it
        // ends at 4, the row given the stretch.
        corrente->addWidget(e, k++, 1);
    }
    corrente->setRowStretch(k, 1);

    auto *b = new QVBoxLayout;
    h->addLayout(b);
    auto bottone = [&](const QString &t, const char *nome) {
        QPushButton *p = PulsanteComando(this, QString::fromLatin1(nome), t);
        b->addWidget(p);
        return p;
    };
    ButtonAttiva = bottone(QStringLiteral("Attiva &Selez."), "ButtonAttiva");
    ButtonAnnulla = bottone(QStringLiteral("&Annulla Selez."), "ButtonAnnulla");
    ButtonRitorna = bottone(QStringLiteral("&Ritorna"), "ButtonRitorna");
    ButtonChiudi = bottone(QStringLiteral("Ch&iudi"), "ButtonChiudi");
    b->addStretch();
}

// Plain Return works as a press of "Attiva Selez."; combined with Shift, Ctrl or Alt, like any
// other key, it goes on to the base class.
void TFattRaRicercheFrame::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        ButtonAttiva->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

withholding::CriteriFattRa TFattRaRicercheFrame::Criteri() const
{
    // The values are matched by position to the members of CriteriFattRa. All five are strings, so
    // a swapped pair would still compile and search the wrong column. The texts go out as typed,
    // without trimming or checks.
    return {EditId->text(), EditDataFattura->text(), EditNumeroFattura->text(), EditFornitore->text(),
            EditScadVers->text()};
}

// Only empties the fields; the list keeps its rows until the caller reopens it. EditRagSoc is not
// among them, as TFattRaForm ties it to EditFornitore with a decoder.
void TFattRaRicercheFrame::Svuota()
{
    // The casts give the braced list a single element type, which the range loop needs, since the
    // two date edits are of a derived class.
    for (QLineEdit *e : {EditId, static_cast<QLineEdit *>(EditDataFattura), EditNumeroFattura, EditFornitore,
                         static_cast<QLineEdit *>(EditScadVers)})
        e->clear();
}

} // namespace withholding
