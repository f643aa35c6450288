/*
 * Shows one row of the chart of accounts read-only, with its progressive amounts. Livello, fixed
 * at construction, says how deep the row lies: 0 for a mastro, 1 for a conto, 2 for a sottoconto.
 * It decides which code fields are visible and which parent descriptions are looked up.
 * Inizializza builds the controls, decoders and signal connection, and must run before MostraRiga,
 * which only sets texts and lets those connections fill in the nature label.
 */
#include "ledger/windows/TContiEdit1Frame.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/forms/TDecodificatore.h"
#include "framework/session/DatabaseOpen.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/CampiConti.h"
#include "platform/core/Formats.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ledger {

using namespace conti;

namespace {

// A null amount stays blank, which keeps it distinct from a stored zero, shown with two decimals.
QString importo(const QVariant &v)
{
    if (v.isNull())
        return {};
    return fmt::formatFloat(",0.00", v.toDouble());
}

} // namespace

// --- view frame -------------------------------------------------------------------

TContiEdit1Frame::TContiEdit1Frame(QWidget *parent, int livello) : tablewindows::TTabellaContabileEdit1Frame(parent, false), Livello(livello)
{
    setObjectName("ContiEditFrame1");
}

void TContiEdit1Frame::Inizializza()
{
    auto *g = new QGridLayout(Contenuto);
    EditCodice = soloLettura(Contenuto, "EditCodice", 120);
    EditDescrizione = soloLettura(Contenuto, "EditDescrizione");
    EditMastro = soloLettura(Contenuto, "EditMastro", 50);
    StaticMastro = statico(Contenuto, "StaticMastro");
    EditConto = soloLettura(Contenuto, "EditConto", 50);
    StaticConto = statico(Contenuto, "StaticConto");
    EditSottoconto = soloLettura(Contenuto, "EditSottoconto", 80);
    EditNatura = soloLettura(Contenuto, "EditNatura");
    // The raw nature code is kept in a hidden field that only serves as the source for the
    // readable text in StaticNatura.
    EditNatura->hide();
    StaticNatura = statico(Contenuto, "StaticNatura");
    auto *lConto = new QLabel("Conto", Contenuto);
    auto *lSotto = new QLabel("Sottoconto", Contenuto);
    // These members are held as plain widgets, so ordinary labels can fill them here and the level
    // rules below can hide them like the other controls.
    ButtonConto = lConto;
    ButtonSottoconto = lSotto;
    // The row counter advances on the last widget of each grid row, so a new field placed at the
    // end of a row has to take over the r++.
    int r = 0;
    g->addWidget(new QLabel("Codice", Contenuto), r, 0);
    g->addWidget(EditCodice, r++, 1);
    g->addWidget(new QLabel("Mastro", Contenuto), r, 0);
    g->addWidget(EditMastro, r, 1);
    g->addWidget(StaticMastro, r++, 2);
    g->addWidget(lConto, r, 0);
    g->addWidget(EditConto, r, 1);
    g->addWidget(StaticConto, r++, 2);
    g->addWidget(lSotto, r, 0);
    g->addWidget(EditSottoconto, r++, 1);
    g->addWidget(new QLabel("Descrizione", Contenuto), r, 0);
    g->addWidget(EditDescrizione, r++, 1, 1, 2);
    g->addWidget(new QLabel("Natura", Contenuto), r, 0);
    g->addWidget(StaticNatura, r++, 1, 1, 2);

    auto *prog = new QGroupBox("Progressivi", Contenuto);
    auto *pg = new QGridLayout(prog);
    pg->addWidget(new QLabel("Dare", prog), 0, 1);
    pg->addWidget(new QLabel("Avere", prog), 0, 2);
    const char *righe[3] = {"Anno precedente:", "Anno in corso:", "Saldo apertura:"};
    for (int i = 0; i < 3; ++i) {
        pg->addWidget(new QLabel(righe[i], prog), i + 1, 0);
        for (int k = 0; k < 2; ++k) {
            // kImporti holds a debit and credit pair for each caption, so the index is row times
            // two plus column. "Anno in corso" under "Avere" is i = 1, k = 1, hence entry 3. The
            // captions must stay in the order of kImporti, because MostraRiga fills the fields by
            // the same index.
            QLineEdit *e = soloLettura(prog, QString("Edit") + kImporti[i * 2 + k], 160);
            e->setAlignment(Qt::AlignRight);
            EditImporti[size_t(i * 2 + k)] = e;
            pg->addWidget(e, i + 1, k + 1);
        }
    }
    EditUltimoAggiornamento = soloLettura(prog, "EditDataUltimoAggiornamento", 100);
    pg->addWidget(new QLabel("Ultimo agg.:", prog), 4, 0);
    pg->addWidget(EditUltimoAggiornamento, 4, 1);
    g->addWidget(prog, r++, 0, 1, 3);
    // r now points past the last used row; giving that empty row the spare height keeps the fields
    // together at the top.
    g->setRowStretch(r, 1);
    g->setColumnStretch(2, 1);

    // A mastro has no parent, so its own description field is enough and everything below the
    // mastro code is hidden. At level 1 the conto code stays visible, but not its label, since the
    // row itself is that conto. At level 2 nothing is hidden.
    if (Livello == 0)
        for (QWidget *w : {static_cast<QWidget *>(StaticMastro), ButtonConto, static_cast<QWidget *>(EditConto),
                           static_cast<QWidget *>(StaticConto), ButtonSottoconto,
                           static_cast<QWidget *>(EditSottoconto)})
            w->hide();
    if (Livello == 1)
        for (QWidget *w : {static_cast<QWidget *>(StaticConto), ButtonSottoconto, static_cast<QWidget *>(EditSottoconto)})
            w->hide();

    db::Database *d = &DataModule->Archivio();
    DecMastro = new TDecodificatore(this, {EditMastro}, StaticMastro, [d, this](const QStringList &c, QString &t) {
        // The level test comes first, so no query is made for a mastro, whose label is hidden
        // anyway.
        return Livello > 0 && descrizioneConto(*d, c[0], 1, t);
    });
    DecConto = new TDecodificatore(this, {EditMastro, EditConto}, StaticConto,
                                   [d, this](const QStringList &c, QString &t) {
                                       // The key of a conto is the mastro code followed by the
                                       // conto code: "12" and "34" are looked up as "1234" at
                                       // level 2.
                                       return Livello > 1 && descrizioneConto(*d, c[0] + c[1], 2, t);
                                   });
    // textChanged also fires when the text is set from code, so MostraRiga needs to set only
    // EditNatura for the label to follow.
    connect(EditNatura, &QLineEdit::textChanged, this,
            [this](const QString &n) { StaticNatura->setText(TDataModuleQuadrel::DecodificaNatConto(n)); });
}

void TContiEdit1Frame::MostraRiga(const TRigaCorrente &r)
{
    EditCodice->setText(r.testo("CODICE"));
    EditDescrizione->setText(r.testo("DESCRIZIONE"));
    EditMastro->setText(r.testo("MASTRO"));
    EditConto->setText(r.testo("CONTO"));
    EditSottoconto->setText(r.testo("SOTTOCONTO"));
    EditNatura->setText(r.testo("NATURA"));
    // The amounts are read as variants rather than text, so that importo can recognise a null.
    for (size_t i = 0; i < 6; ++i)
        EditImporti[i]->setText(importo(r.valore(kImporti[i])));
    EditUltimoAggiornamento->setText(r.testo("DATAULTIMOAGGIORNAMENTO"));
}

} // namespace ledger
