#include "parties/windows/TFrameCliForEdit2.h"

#include "framework/grid/QXVDataset.h"
#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "parties/CartellaCliente.h"
#include "parties/CopiaIncolla.h"
#include "parties/LettureSoggetti.h"
#include "parties/ScritturaSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "parties/TDataModuleOrvane.h"
#include "parties/windows/QrCodeForm.h"
#include "parties/windows/DaRitAccForm.h"
#include "parties/windows/TFrameInfoEdit2.h"
#include "parties/windows/TFramePagina1Edit2.h"
#include "parties/windows/AreaPagina.h"
#include "parties/windows/TFramePagina2Edit2.h"
#include "platform/ui/Interaction.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace parties;

namespace parties {

TFrameCliForEdit2::TFrameCliForEdit2(QWidget *parent, bool clienti) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName(clienti ? "FrameClientiButtonEdit2_1" : "FrameFornitoButtonEdit2_1");
    auto *v = new QVBoxLayout(Contenuto);
    v->setContentsMargins(0, 0, 0, 0);
    NoteBookEditazione = new QTabWidget(Contenuto);
    NoteBookEditazione->setObjectName("NoteBookEditazione");
    NoteBookEditazione->setTabPosition(QTabWidget::South);
    // The page's fields scroll; its buttons (account, IBAN, ...) stay in view.
    auto *pagina = new QWidget(NoteBookEditazione);
    pagina->setObjectName("PaginaEditazione1");
    auto *pv = new QVBoxLayout(pagina);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(2);
    auto *area = new AreaPagina(pagina);
    Pagina1 = new TFramePagina1Edit2(area, clienti);
    area->setWidget(Pagina1);
    Pagina1->installEventFilter(area);
    pv->addWidget(area, 1);
    NoteBookEditazione->addTab(pagina, "Pagina 1");
    // The page's buttons stand beside the tabs, in a row the tabs take
    // anyway: below the fields they took a row of the page's own, and the
    // fields' last row (creation, last update) went out of sight.
    NoteBookEditazione->setCornerWidget(Pagina1->BarraPulsanti, Qt::BottomRightCorner);
    connect(NoteBookEditazione, &QTabWidget::currentChanged, Pagina1->BarraPulsanti,
            [this, pagina] { Pagina1->BarraPulsanti->setVisible(NoteBookEditazione->currentWidget() == pagina); });
    PaginaPagina2 = new QWidget(NoteBookEditazione);
    PaginaPagina2->setObjectName("PaginaEditazione2");
    Pagina2 = inArea<TFramePagina2Edit2>(PaginaPagina2, clienti);
    NoteBookEditazione->addTab(PaginaPagina2, "Pagina 2");
    PaginaInfo = new QWidget(NoteBookEditazione);
    PaginaInfo->setObjectName("PaginaEditazioneInfo");
    Info = inArea<TFrameInfoEdit2>(PaginaInfo, clienti);
    NoteBookEditazione->addTab(PaginaInfo, "Info");
    v->addWidget(NoteBookEditazione, 1);
    Pagina1->PaginaVisibile = [this, pagina] { return NoteBookEditazione->currentWidget() == pagina; };
    // Edit bar: Store, Cancel, take data from the other kind of party.
    ButtonAcqDa = clienti ? aggiungiPulsante(PanelPulsanti, "ButtonAcqDaForn", "&Acq. da &Forn.", 2)
                          : aggiungiPulsante(PanelPulsanti, "ButtonAcqDaCli", "&Acq. da &Cli.", 2);
    ButtonAcqDa->setVisible(false);
    ButtonAcqDa->setEnabled(false);
}

void TFrameCliForEdit2::SettaPerInserimento(const QString &chiave)
{
    m_inserimento = true;
    NoteBookEditazione->setCurrentIndex(0);
    Pagina1->SettaPerInserimento(chiave);
    Pagina2->SettaPerInserimento();
    Info->SettaPerInserimento();
}

void TFrameCliForEdit2::SettaPerEditazione(const TRigaCorrente &riga)
{
    m_inserimento = false;
    NoteBookEditazione->setCurrentIndex(0);
    Pagina1->SettaPerEditazione(riga);
    Pagina2->SettaPerEditazione(riga);
    Info->SettaPerEditazione(riga);
}

void TFrameCliForEdit2::AbilitaControlli(bool abilitati)
{
    TTabellaEdit2Frame::AbilitaControlli(abilitati);
    // The window disables the frame first on every change of state, then
    // prepares it for insert or edit and enables it.
    if (!abilitati)
        m_inserimento = false;
    ButtonAcqDa->setVisible(abilitati && m_inserimento);
    ButtonAcqDa->setEnabled(abilitati && m_inserimento);
    Pagina2->AbilitaControlli(abilitati);
}

bool TFrameCliForEdit2::Valida()
{
    // Page 1, page 2, the info page: the first that refuses ends the store,
    // and its page is shown.
    if (!Pagina1->Memorizza(m_frammento))
        return false;
    if (!Pagina2->Memorizza(m_frammento2)) {
        NoteBookEditazione->setCurrentWidget(PaginaPagina2);
        return false;
    }
    if (!Info->Memorizza(m_frammentoInfo)) {
        NoteBookEditazione->setCurrentWidget(PaginaInfo);
        return false;
    }
    return true;
}

std::vector<TAssegnazione> TFrameCliForEdit2::Valori()
{
    Frammento f = m_frammento;
    f.insert(f.end(), m_frammento2.begin(), m_frammento2.end());
    f.insert(f.end(), m_frammentoInfo.begin(), m_frammentoInfo.end());
    for (const TAssegnazione &a : TimbroAggiornamento(Sessione->GetNumUser()))
        f.push_back(a);
    return f;
}

QWidget *TFrameCliForEdit2::PrimoControllo() { return Pagina1->controllo("RAGSOC"); }

} // namespace parties
