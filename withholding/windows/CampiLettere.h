#pragma once
// What the letters' windows build their grids, fields, commands and print with.

#include "framework/dialogs/Dialogs.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>


namespace withholding::campilettere {

inline const QString kNessunDato = QStringLiteral("Nessun dato da stampare");

inline QString titolo(TTabXForm *s, const QString &testo)
{
    return testo + QStringLiteral(" - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") + s->DittaCorrente;
}

inline QTableWidget *griglia(QWidget *parent, const char *nome, const QStringList &colonne)
{
    auto *g = new QTableWidget(0, int(colonne.size()), parent);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(colonne);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every title shows whole, in its own weight whatever row is current.
    g->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < g->columnCount(); ++c)
        g->setColumnWidth(c, std::max(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c)));
    g->verticalHeader()->setDefaultSectionSize(20);
    g->verticalHeader()->hide();
    // A few rows always show, however small the window is made.
    g->setMinimumHeight(140);
    return g;
}

inline QTableWidgetItem *cella(const QString &t, bool numero = false)
{
    auto *i = new QTableWidgetItem(t);
    if (numero)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

inline QString euro(const std::optional<platform::Importo> &v)
{
    return v ? v->format(QStringLiteral("#,##0.00")) : QString();
}

inline QString testoData(const QDate &d) { return d.isValid() ? fmt::dateToStr(d) : QString(); }

// A labelled field of a dialog: the caption on the left, the edit on the right.
template <class E> E *campo(QGridLayout *g, QWidget *parent, int riga, const QString &didascalia, const char *nome,
                            int lunghezza, int caratteri)
{
    auto *e = new E(parent);
    e->setObjectName(QString::fromLatin1(nome));
    if (lunghezza > 0)
        e->setMaxLength(lunghezza);
    LarghezzaInCaratteri(e, caratteri);
    g->addWidget(new QLabel(didascalia, parent), riga, 0);
    g->addWidget(e, riga, 1, Qt::AlignLeft);
    return e;
}

// The letters' dialogs' Ok and cancel buttons; the cancel button says
// "Annulla", as every dialog of the module.
inline void bottoniOkCancel(QDialog *d, QGridLayout *g, int riga, QPushButton *&ok, QPushButton *&cancel,
                     const QString &annulla = QStringLiteral("Annulla"))
{
    ok = new QPushButton(QStringLiteral("Ok"), d);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    cancel = new QPushButton(annulla, d);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(ok);
    h->addWidget(cancel);
    g->addLayout(h, riga, 0, 1, 2);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

// The print of a letters' window: the notice while the data is loaded,
// then the designer ("Edita report") or the preview; a failure is told.
inline void eseguiStampa(QWidget *w, bool edita, const std::function<std::unique_ptr<stampa::TStQXVStampa2>()> &prepara)
{
    auto avviso = std::make_unique<TComunicazioneForm>(w, QStringLiteral("Caricamento dati stampa in corso"), false);
    avviso->show();
    QCoreApplication::processEvents();
    try {
        std::unique_ptr<stampa::TStQXVStampa2> job = prepara();
        avviso.reset();
        if (edita)
            job->EditaReport();
        else
            job->Anteprima();
    } catch (const stampa::ErroreStampa &e) {
        avviso.reset();
        ui::error(QStringLiteral("Errore durante la stampa:\r") + e.testo());
    } catch (const db::Error &e) {
        avviso.reset();
        ui::error(QStringLiteral("Errore durante la stampa:\r") + e.message());
    }
}

inline QPushButton *comando(QWidget *parent, const char *nome, const QString &testo)
{
    return PulsanteComando(parent, QString::fromLatin1(nome), testo);
}

inline QLabel *testoProcedura(QWidget *parent, const QString &testo)
{
    auto *l = new QLabel(testo, parent);
    l->setWordWrap(true);
    return l;
}


// The year edit with its caption button, the procedure's text and the
// "Edita report" box, as both yearly letters' windows show them.
inline QHBoxLayout *rigaAnno(QWidget *w, QLineEdit *&anno, QCheckBox *&edita)
{
    anno = CampoTesto(w, QStringLiteral("EditAnno"), false, 4, 6);
    edita = new QCheckBox(QStringLiteral("Edita report"), w);
    edita->setObjectName(QStringLiteral("CheckEditaReport"));
    auto *h = new QHBoxLayout;
    h->addWidget(BottoneDidascalia(w, QStringLiteral("Anno di riferimento"), anno));
    h->addWidget(anno);
    h->addStretch(1);
    h->addWidget(edita);
    return h;
}

} // namespace withholding::campilettere
