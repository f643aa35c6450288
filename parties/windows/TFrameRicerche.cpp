/*
 * Gathers the search criteria and shows the current row's values beside them. The controls are
 * made late, by Costruisci, so the other methods must work without them: MostraRiga keeps the row
 * for later, Criteri returns no value and AnnullaCriteriDiRicerca does nothing. The VAT number row
 * exists for customers only, and its pointers stay null for suppliers.
 */
#include "parties/windows/TFrameRicerche.h"

#include "contracts/QXVDescrittore.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/widgets/Campi.h"
#include "ledger/PianoDeiConti.h"
#include "parties/CartellaCliente.h"
#include "parties/CopiaIncolla.h"
#include "parties/LettureSoggetti.h"
#include "parties/ScritturaSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "parties/TDataModuleOrvane.h"
#include "parties/windows/QrCodeForm.h"
#include "parties/windows/DaRitAccForm.h"

#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace parties;

// --- search page ------------------------------------------------------------------

namespace parties {

TFrameRicerche::TFrameRicerche(QWidget *parent, bool clienti) : QWidget(parent), m_clienti(clienti)
{
    setObjectName(clienti ? "FrameClientiRicerche" : "FrameFornitoRicerche");
}

void TFrameRicerche::setVisible(bool visible)
{
    // Made before the page shows, so that its controls show with it.
    if (visible)
        Costruisci();
    QWidget::setVisible(visible);
}

void TFrameRicerche::Costruisci()
{
    // EditCodice is the first control assigned, so it doubles as the mark that the page is built.
    // A second run would make every control again and a layout that Qt refuses, since the widget
    // already has one.
    if (EditCodice)
        return;
    const bool clienti = m_clienti;
    auto *h = new QHBoxLayout(this);
    auto *f = new QGridLayout;
    // Makes one line of the page: a button that moves the focus to the field, the field itself,
    // which is returned, and its echo, handed back through eco and named like the field with a 2
    // added, as in EditCodice2.
    auto riga = [&](int r, const char *nomeB, const QString &testo, const char *nomeE, QLineEdit *&eco) {
        QPushButton *b = PulsanteComando(this, QLatin1String(nomeB), testo);
        QLineEdit *e = CampoTesto(this, QLatin1String(nomeE), false);
        connect(b, &QPushButton::clicked, e, [e] { e->setFocus(); });
        eco = CampoTesto(this, QLatin1String(nomeE) + QLatin1Char('2'), true);
        f->addWidget(b, r, 0);
        f->addWidget(e, r, 1);
        f->addWidget(eco, r, 2);
        return e;
    };
    EditCodice = riga(0, "ButtonCodice", "&1. Codice", "EditCodice", EditCodice2);
    EditConto = riga(1, "ButtonConto", "&2. Conto", "EditConto", EditConto2);
    MemoRagSoc = riga(2, "ButtonRagSoc", "&3. RagSoc", "MemoRagSoc", MemoRagSoc2);
    if (clienti)
        EditPI = riga(3, "ButtonPI", "&4. PI", "EditPI", EditPI2);
    // Shows a row that MostraRiga received before the echo fields existed.
    mostraEco();
    f->setRowStretch(4, 1);
    h->addLayout(f, 1);
    auto *p = new QVBoxLayout;
    auto bottone = [&](const char *nome, const QString &testo) {
        QPushButton *b = PulsanteComando(this, QLatin1String(nome), testo);
        p->addWidget(b);
        return b;
    };
    ButtonAttivaSel = bottone("ButtonAttivaSel", "Attiva &Selez.");
    ButtonAnnullaSel = bottone("ButtonAnnullaSel", "&Annulla Selez.");
    ButtonRitorna = bottone("ButtonRitorna", "&Ritorna");
    ButtonChiudi = bottone("ButtonChiudi", "Ch&iudi");
    p->addStretch(1);
    h->addLayout(p);
    // Enter in a criterion does what a click on ButtonAttivaSel does.
    for (QLineEdit *e : {EditCodice, EditConto, MemoRagSoc, EditPI})
        if (e)
            connect(e, &QLineEdit::returnPressed, ButtonAttivaSel, &QPushButton::click);
    // Runs last, when all the buttons can be connected. A handler set after the first build is not
    // called.
    if (AllaCostruzione)
        AllaCostruzione(this);
}

void TFrameRicerche::MostraRiga(const TRigaCorrente &riga)
{
    m_riga = riga;
    mostraEco();
}

void TFrameRicerche::mostraEco()
{
    const std::pair<QLineEdit *, const char *> eco[] = {
        {EditCodice2, "CODICE"}, {EditConto2, "CONTO"}, {MemoRagSoc2, "RAGSOC"}, {EditPI2, "PI"}};
    for (const auto &[e, colonna] : eco)
        if (e)
            e->setText(m_riga.testo(QLatin1String(colonna)));
}

void TFrameRicerche::AnnullaCriteriDiRicerca()
{
    for (QLineEdit *e : {EditCodice, EditConto, MemoRagSoc, EditPI})
        if (e)
            e->clear();
}

std::optional<CriteriSoggetti> TFrameRicerche::Criteri() const
{
    if (!EditCodice)
        return std::nullopt;
    // For suppliers the VAT number criterion is an empty text. The texts go out as typed, without
    // trimming.
    return CriteriSoggetti{EditCodice->text(), EditConto ? EditConto->text() : QString(),
                           MemoRagSoc ? MemoRagSoc->text() : QString(), EditPI ? EditPI->text() : QString()};
}

} // namespace parties
