/*
 * Shows one payment reason read-only. The constructor lays out the fields and adds a refresh
 * button to the panel. Inizializza then loads the payment types for Tipo and attaches the decoders
 * that turn the reason and payment codes into descriptions. MostraRiga fills the fields for each
 * row: a shared helper writes the common ones, and the two optional payment constraints are
 * written here. Inizializza has to run first, since MostraRiga looks up the payment type in the
 * lists it loads.
 */
#include "ledger/windows/TCauPagEdit1Frame.h"
#include "ledger/windows/CampiCauPag.h"

#include "framework/dbutil/Descrizioni.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/CausaliPagamento.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "ledger/windows/ImpoForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ledger {

using namespace caupag;

// tipo is only stored here; Inizializza uses it to choose which payment types to load.
TCauPagEdit1Frame::TCauPagEdit1Frame(QWidget *parent, int tipo) : tablewindows::TTabellaContabileEdit1Frame(parent, false), Tipo(tipo)
{
    setObjectName(QStringLiteral("CauPagEditFrame1"));
    QWidget *c = Contenuto;
    auto *g = new QGridLayout(c);
    EditId = CampoTesto(c, "EditId", true, 0, 10);
    EditTitolo = CampoTesto(c, "EditTitolo", true, 0, 14);
    EditDescrizione = CampoTesto(c, "EditDescrizione", true, 0, 40);
    EditCausale = CampoTesto(c, "EditCausale", true, 0, 10);
    EditDescCausale = CampoTesto(c, "EditDescCausale", true, 0, 40);
    EditDA = CampoTesto(c, "EditDA", true, 0, 4);
    EditConto = CampoTesto(c, "EditConto", true, 0, 14);
    EditDescConto = CampoTesto(c, "EditDescConto", true, 0, 40);
    EditImporto = CampoTesto(c, "EditImporto", true, 0, 14);
    EditTipoPagamento = CampoTesto(c, "EditTipoPagamento", true, 0, 40);
    EditPagamento = CampoTesto(c, "EditPagamento", true, 0, 10);
    EditDescPagamento = CampoTesto(c, "EditDescPagamento", true, 0, 40);
    CheckRipDataNum = new QCheckBox(QStringLiteral("Riporta data e num. documento nei campi data e num."), c);
    CheckRipDataNumDesc = new QCheckBox(QStringLiteral("Riporta data e num. documento nella descrizione aggiuntiva"), c);
    // A QCheckBox has no read-only mode, so the boxes are disabled to show their state without
    // letting it change.
    CheckRipDataNum->setEnabled(false);
    CheckRipDataNumDesc->setEnabled(false);
    int r = 0;
    // Adds one row: caption, field and, if given, the description beside it. r is captured by
    // reference, so these rows and those added by hand share one counter.
    auto riga = [&](const QString &d, QWidget *a, QWidget *b = nullptr) {
        g->addWidget(BottoneDidascalia(c, d, nullptr, QString(), true), r, 0);
        g->addWidget(a, r, 1);
        if (b)
            g->addWidget(b, r, 2);
        ++r;
    };
    riga(QStringLiteral("ID"), EditId);
    riga(QStringLiteral("Titolo"), EditTitolo);
    riga(QStringLiteral("Descrizione"), EditDescrizione);
    riga(QStringLiteral("Causale contabile"), EditCausale, EditDescCausale);
    {
        // Built by hand because its cell holds a label and a field side by side, while riga takes
        // a single widget per cell.
        auto *h = new QHBoxLayout;
        h->addWidget(new QLabel(QStringLiteral("D/A"), c));
        h->addWidget(EditDA);
        h->addStretch();
        g->addWidget(BottoneDidascalia(c, QStringLiteral("Spese aggiuntive"), nullptr, QString(), true), r, 0);
        g->addLayout(h, r++, 1);
    }
    riga(QStringLiteral("Conto"), EditConto, EditDescConto);
    riga(QStringLiteral("Importo spese"), EditImporto);
    g->addWidget(CheckRipDataNum, r++, 0, 1, 3);
    g->addWidget(CheckRipDataNumDesc, r++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Vincoli (opzionali):"), c), r++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Con i vincoli è possibile limitare una causale solo a certi pagamenti"), c),
                 r++, 0, 1, 3);
    riga(QStringLiteral("Tipo pagamento"), EditTipoPagamento);
    riga(QStringLiteral("Pagamento"), EditPagamento, EditDescPagamento);
    g->setColumnStretch(3, 1);
    // Thirteen rows, 0 to 12, have been added by now, so r is 13 and this empty row takes the
    // spare height.
    g->setRowStretch(r, 1);

    ButtonAggiorna = new QPushButton(PanelPulsanti);
    ButtonAggiorna->setObjectName(QStringLiteral("ButtonAggiorna"));
    ButtonAggiorna->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ButtonAggiorna->setToolTip(QStringLiteral("Aggiorna"));
    ButtonAggiorna->setAutoDefault(false);
    // Places the button before the last two items of the panel: with five items it goes to index
    // 3. If the panel's layout is not a box layout, the button remains a child of the panel but is
    // not placed in it.
    if (auto *l = qobject_cast<QBoxLayout *>(PanelPulsanti->layout()))
        l->insertWidget(l->count() - 2, ButtonAggiorna);
}

void TCauPagEdit1Frame::Inizializza()
{
    // Fills two parallel lists, codes and descriptions, and needs Sessione to be set already.
    ledger::CausaliPagamento(*Sessione, Tipo).TipiPagamento(false, m_codiciTipi, m_descrizioniTipi);
    // The decoders of the view frame follow the grid's row.
    new TDecodificatore(this, {EditCausale}, EditDescCausale, [this](const QStringList &c, QString &t) {
        // toLongLong would turn unreadable text into 0 and look up row 0, so text that intero
        // refuses ends the decode before any lookup.
        if (!intero(c.front()))
            return false;
        t = descrizioneDi(Sessione, "CAUSALI", c.front().toLongLong());
        // An empty description counts as a code not found.
        return !t.isEmpty();
    });
    // Works like the decoder above, but looks the code up in PAGAMENT.
    new TDecodificatore(this, {EditPagamento}, EditDescPagamento, [this](const QStringList &c, QString &t) {
        if (!intero(c.front()))
            return false;
        t = descrizioneDi(Sessione, "PAGAMENT", c.front().toLongLong());
        return !t.isEmpty();
    });
}

void TCauPagEdit1Frame::MostraRiga(const TRigaCorrente &riga)
{
    mostraCampiComuni(*this, riga);
    // indexOf gives -1 for a type not in the list, which also covers a row without this constraint
    // when no listed code is empty; the field is then left blank. With the codes A and B, a row
    // holding B gives 1 and shows the second description.
    const int i = int(m_codiciTipi.indexOf(riga.testo("VINCOLOTIPOPAGAMENTO")));
    EditTipoPagamento->setText(i >= 0 ? m_descrizioniTipi[i] : QString());
    EditPagamento->setText(riga.testo("VINCOLOCODICEPAGAMENTO"));
}

} // namespace ledger
