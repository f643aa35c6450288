/*
 * Builds the browse side of the customer and supplier windows: a button bar, a notebook of pages
 * and a line for the active selection. MostraRiga sends the current row to the pages that exist
 * and keeps a copy in m_riga, from which a page built later is filled. Page 2, the info page and
 * the totals wait for their first show event; the first two can also be built earlier through
 * VistaPagina2 and VistaInfo. PreparaPagina is read when a page is built, so it has to be set
 * before that to reach the page.
 */
#include "parties/windows/TFrameCliForEdit1.h"

#include "contracts/QXVDescrittore.h"
#include "framework/dbutil/RecordLocker.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "parties/CartellaCliente.h"
#include "parties/CopiaIncolla.h"
#include "parties/LettureSoggetti.h"
#include "parties/ScritturaSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "parties/TDataModuleOrvane.h"
#include "parties/windows/QrCodeForm.h"
#include "parties/windows/DaRitAccForm.h"
#include "parties/windows/TFrameInfoEdit1.h"
#include "parties/windows/TFramePagina1Edit1.h"
#include "parties/windows/TFramePagina2Edit1.h"
#include "parties/windows/AreaPagina.h"
#include "parties/windows/TFrameRicerche.h"
#include "platform/ui/Interaction.h"

#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

using namespace parties;

// --- frames of the table window -------------------------------------------------

namespace parties {

namespace {
// A notebook page built when first shown. Building it reads the archive
// (its captions, its lists): a failure is shown here, from the show event.
class PaginaAlPrimoUso : public QWidget {
public:
    using QWidget::QWidget;
    // The build still to be done; empty once it has started, and set again by svuotaPagina after a
    // failure.
    std::function<void()> costruisci;

protected:
    void showEvent(QShowEvent *e) override
    {
        // The function is taken out before it runs, so a show event arriving during the build
        // finds nothing to start. Running from the local copy also lets a failed build store a new
        // function in costruisci without destroying the one being executed.
        if (auto f = std::exchange(costruisci, nullptr))
            ui::guard(f);
        QWidget::showEvent(e);
    }
};
// A page whose build failed: what was built of it goes (a half-built page
// would show the record's fields blank, its lists and captions unread), and
// the page is built again when next shown.
void svuotaPagina(QWidget *pagina, std::function<void()> costruisci)
{
    // The layout goes first and separately: deleting it leaves the widgets alive, and a QWidget
    // refuses a new layout while it still has one, so the rebuild would fail to lay itself out.
    delete pagina->layout();
    // Direct children only, because each deletes its own descendants; a recursive list would hold
    // pointers already freed.
    qDeleteAll(pagina->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // The cast is unchecked: pagina must be a PaginaAlPrimoUso, as the pages made in the
    // constructor are, although the header declares them as plain QWidget.
    static_cast<PaginaAlPrimoUso *>(pagina)->costruisci = std::move(costruisci);
}
// Builds the page's frame into `frame`, handed to `prepara`, initialised and
// showing `riga`; a failure empties the page, to be built by `ricostruisci`
// when next shown, and passes on.
template <typename Frame>
void costruisciPagina(QWidget *pagina, Frame *&frame, bool clienti, const std::function<void(PaginaCampi *)> &prepara,
                      const TRigaCorrente &riga, std::function<void()> ricostruisci)
{
    // When the build is asked for by code and not by a show event, the pending function is still
    // set. Clearing it keeps a show event from starting a second build while `frame` is still
    // null.
    static_cast<PaginaAlPrimoUso *>(pagina)->costruisci = nullptr;
    try {
        // `frame` is the caller's own member, so it is set as soon as the frame exists. The order
        // then matters: prepara hands over session and data module, Inizializza follows, and the
        // row comes last.
        frame = inArea<Frame>(pagina, clienti);
        if (prepara)
            prepara(frame);
        frame->Inizializza();
        frame->MostraRiga(riga);
    } catch (...) {
        // The member is cleared before its widget is deleted; otherwise MostraRiga and the Vista
        // methods would take the dangling pointer for a built page.
        frame = nullptr;
        svuotaPagina(pagina, std::move(ricostruisci));
        // Passed on so that a direct caller of VistaPagina2 or VistaInfo learns of the failure
        // instead of receiving null; from a show event it ends in ui::guard.
        throw;
    }
}
} // namespace

TFrameCliForEdit1::TFrameCliForEdit1(QWidget *parent, bool clienti) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(clienti ? "FrameClientiButtonEdit1_1" : "FrameFornitoButtonEdit1_1");
    // Browse bar: New, Edit, Delete, Search, [Customer folder], Return, Close, Refresh.
    auto *l = qobject_cast<QVBoxLayout *>(PanelPulsanti->layout());
    l->removeWidget(ButtonEdit);
    l->insertWidget(1, ButtonEdit);
    ButtonRicerche = aggiungiPulsante(PanelPulsanti, "ButtonRicerche", "&Ricerche", 3);
    ButtonQRCode = aggiungiPulsante(PanelPulsanti, "ButtonQRCode", "Qr Code", 4);
    // pos closes the gap left by the optional button: for customers File Cliente takes 5 and
    // Ritorna 6, for suppliers Ritorna takes 5 and ButtonFileCliente stays null.
    int pos = 5;
    if (clienti)
        ButtonFileCliente = aggiungiPulsante(PanelPulsanti, "ButtonFileCliente", "File Cliente", pos++);
    ButtonRitornaZ = aggiungiPulsante(PanelPulsanti, "ButtonRitorna", "Ritorna &Z", pos++);
    ButtonRitornaZ->setVisible(false);
    ButtonChiudi->setText("Ch&iudi");
    ButtonRefresh = aggiungiPulsante(PanelPulsanti, "ButtonRefresh", "Aggiorna", l->count());
    ButtonRefresh->setVisible(false);

    auto *v = new QVBoxLayout(Contenuto);
    v->setContentsMargins(0, 0, 0, 0);
    NoteBookConsultazione = new QTabWidget(Contenuto);
    NoteBookConsultazione->setObjectName("NoteBookConsultazione");
    NoteBookConsultazione->setTabPosition(QTabWidget::South);
    auto *area = new AreaPagina(NoteBookConsultazione);
    Pagina1 = new TFramePagina1Edit1(area, clienti);
    // The first page added is made current and "shown", which lays its
    // sixty controls out at once at a size it never has on screen: the
    // layout waits for the window to be shown.
    Pagina1->layout()->setEnabled(false);
    area->setWidget(Pagina1);
    Pagina1->installEventFilter(area);
    NoteBookConsultazione->addTab(area, "Pagina 1");
    Pagina1->layout()->setEnabled(true);
    // Page 2 and the info page are built when first shown.
    auto *pagina2 = new PaginaAlPrimoUso(NoteBookConsultazione);
    PaginaPagina2 = pagina2;
    pagina2->setObjectName("PaginaConsultazione2");
    // Showing the page and asking for it in code share one build through VistaPagina2: whichever
    // comes first sets m_pagina2, and the other finds it.
    pagina2->costruisci = [this] { VistaPagina2(); };
    NoteBookConsultazione->addTab(pagina2, "Pagina 2");
    auto *info = new PaginaAlPrimoUso(NoteBookConsultazione);
    PaginaInfo = info;
    info->setObjectName("PaginaConsultazioneInfo");
    info->costruisci = [this] { VistaInfo(); };
    // The yearly totals page is built when first shown, from the row shown.
    auto *progressivi = new PaginaAlPrimoUso(NoteBookConsultazione);
    Progressivi = progressivi;
    Progressivi->setObjectName(clienti ? "FrameClientiProgressivi" : "FrameFornitoProgressivi");
    // The controls must exist before the totals are written: mostraTotali walks Totali, which is
    // empty until costruisciProgressivi has filled it.
    progressivi->costruisci = [this] {
        costruisciProgressivi();
        mostraTotali();
    };
    NoteBookConsultazione->addTab(Progressivi, "Progressivi");
    NoteBookConsultazione->addTab(PaginaInfo, "Info");
    // Unlike the pages above, this object exists from the start, so MostraRiga can call it without
    // a null check; Ricerche() is what asks for its controls.
    PaginaRicerche = new TFrameRicerche(NoteBookConsultazione, clienti);
    NoteBookConsultazione->addTab(PaginaRicerche, "Ricerche");
    v->addWidget(NoteBookConsultazione, 1);

    PanelSelezione = new QWidget(Contenuto);
    PanelSelezione->setObjectName("PanelSelezione");
    auto *h = new QHBoxLayout(PanelSelezione);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel("SELEZIONE ATTIVA:", PanelSelezione));
    EditSelezione = new QLineEdit(PanelSelezione);
    EditSelezione->setObjectName("EditSelezione");
    EditSelezione->setReadOnly(true);
    h->addWidget(EditSelezione, 1);
    ButtonAnnullaSelez = new QPushButton("Annulla Selez.", PanelSelezione);
    ButtonAnnullaSelez->setObjectName("ButtonAnnullaSelez");
    ButtonAnnullaSelez->setAutoDefault(false);
    h->addWidget(ButtonAnnullaSelez);
    PanelSelezione->setVisible(false);
    v->addWidget(PanelSelezione);
}

void TFrameCliForEdit1::costruisciProgressivi()
{
    auto *g = new QGridLayout(Progressivi);
    // Makes a read-only field and files it in Totali under its column name, which mostraTotali
    // later uses to read the row: "IVA" gives the key IVA and the object name EditIVA.
    auto totale = [&](const QString &colonna, int r, int c) {
        auto *e = new QLineEdit(Progressivi);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setObjectName("Edit" + colonna);
        Totali.insert(colonna, e);
        g->addWidget(e, r, c);
    };
    g->addWidget(new QLabel("Numero Fatture:", Progressivi), 0, 0);
    totale("NUMEROFATTURE", 0, 1);
    g->addWidget(new QLabel("Anno CORRENTE", Progressivi), 1, 1);
    g->addWidget(new QLabel("Anno PRECEDENTE", Progressivi), 1, 2);
    // The three lists run in parallel and are read by the same index up to the length of
    // etichette, so a new total needs an entry at the same position in all of them.
    const QStringList etichette{"Imponibile:", "Imponibile sogg.ad iva:", "Iva:", "Esente:", "Non imponibile:",
                                "Non imponibile art.8/2:", "Escluso:"};
    const QStringList correnti{"IMPONIBILE", "IMPONIBILESOGGIVA", "IVA", "ESENTE", "NONIMPONIBILE", "NONIMPONIBILE8E2", "ESCLUSO"};
    const QStringList precedenti{"IMPONIBILEANNOPREC", "IMPSOGGIVAANNOPREC", "IVAANNOPREC", "ESENTEANNOPREC",
                                 "NONIMPONIBANNOPREC", "NONIMPONIB8E2ANNOPREC", "ESCLUSOANNOPREC"};
    // Rows 0 and 1 hold the invoice count and the year headings, hence the offset of 2: i = 2 puts
    // "Iva:" in row 4, with IVA in column 1 and IVAANNOPREC in column 2.
    for (int i = 0; i < etichette.size(); ++i) {
        g->addWidget(new QLabel(etichette[i], Progressivi), i + 2, 0);
        totale(correnti[i], i + 2, 1);
        totale(precedenti[i], i + 2, 2);
    }
    // With seven labels the last one stands in row 8, so the stretch goes to the empty row 9 and,
    // below, to the empty column 3; they take the spare room and keep the fields packed at the top
    // left.
    g->setRowStretch(etichette.size() + 2, 1);
    g->setColumnStretch(3, 1);
}

void TFrameCliForEdit1::AbilitaControlli(bool abilitati)
{
    // The base goes first, so that whatever it sets for New, Edit and Delete is overridden below
    // when EditazioneDisabilitata is on.
    tablewindows::TTabellaContabileEdit1Frame::AbilitaControlli(abilitati);
    if (abilitati && EditazioneDisabilitata)
        for (QPushButton *b : {ButtonNuovo, ButtonEdit, ButtonElimina})
            b->setEnabled(false);
    // ButtonFileCliente is null in the supplier window, hence the test inside the loop.
    for (QPushButton *b : {ButtonRicerche, ButtonRitornaZ, ButtonFileCliente})
        if (b)
            b->setEnabled(abilitati);
}
TFramePagina2Edit1 *TFrameCliForEdit1::VistaPagina2()
{
    // The kind of party is asked of Pagina1 because the constructor's argument is not kept. If the
    // build throws, m_pagina2 is null again and the next call or show event starts over.
    if (!m_pagina2)
        costruisciPagina(PaginaPagina2, m_pagina2, Pagina1->clienti(), PreparaPagina, m_riga,
                         [this] { VistaPagina2(); });
    return m_pagina2;
}

TFrameInfoEdit1 *TFrameCliForEdit1::VistaInfo()
{
    // Follows the same path as VistaPagina2, with its own page and member.
    if (!m_info)
        costruisciPagina(PaginaInfo, m_info, Pagina1->clienti(), PreparaPagina, m_riga, [this] { VistaInfo(); });
    return m_info;
}

TFrameRicerche *TFrameCliForEdit1::Ricerche()
{
    // Called at every request, not just the first, so Costruisci has to tolerate being repeated.
    PaginaRicerche->Costruisci();
    return PaginaRicerche;
}

void TFrameCliForEdit1::mostraTotali()
{
    // Does nothing while the totals page has not been built, since Totali is still empty; this
    // lets MostraRiga call it unconditionally.
    for (auto it = Totali.begin(); it != Totali.end(); ++it)
        it.value()->setText(m_riga.testo(it.key()));
}

void TFrameCliForEdit1::MostraRiga(const TRigaCorrente &riga)
{
    Pagina1->MostraRiga(riga);
    PaginaRicerche->MostraRiga(riga);
    // Stored before mostraTotali, which reads m_riga and not the parameter. The copy also serves
    // the pages still to be built.
    m_riga = riga;
    mostraTotali();
    // A page not yet built is skipped without loss: costruisciPagina shows it m_riga when its turn
    // comes.
    if (m_pagina2)
        m_pagina2->MostraRiga(riga);
    if (m_info)
        m_info->MostraRiga(riga);
}

} // namespace parties
