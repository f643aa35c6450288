/*
 * Lays out the search panel for registrations: on the left the criteria the user types, beside
 * them the same data of the current registration, and on the right the command buttons. The owner
 * reads the criteria as plain text through Criteri, clears them with AnnullaCriteriDiRicerca and
 * shows a registration with MostraCorrente. The panel itself looks up only the causale and the VAT
 * register, through DataModule, and the causale's description, through Sessione. Both pointers are
 * tested at each use, so until they are set these lookups do nothing.
 */
#include "journal/windows/FramePartitaRicerche.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "framework/forms/TTabellaForm.h"
#include "platform/ui/Interaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace journal {

namespace {
// Ten characters is the width also given to the date fields of the current registration.
QLineEdit *campoData(QWidget *p, const QString &nome)
{
    auto *e = new TEditData(p);
    e->setObjectName(nome);
    LarghezzaInCaratteri(e, 10);
    return e;
}
} // namespace

TFramePartitaRicerche::TFramePartitaRicerche(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FramePartitaRicerche1"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(4, 4, 4, 4);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    h->addLayout(g);

    auto *t1 = new QLabel(QStringLiteral("Criteri di ricerca"), this);
    auto *t2 = new QLabel(QStringLiteral("Registrazione corrente"), this);
    g->addWidget(t1, 0, 1, 1, 2);
    g->addWidget(t2, 0, 3, 1, 2);

    // Row 0 holds the two titles, so the fields start at 1.
    int r = 1;
    // Adds one line to the grid: button in column 0, criteria in 1 and 2, current values in 3 and
    // 4. A null second field leaves its cell empty. The counter r is captured by reference and
    // moves on at each call, so the order of the calls is the order on screen.
    auto riga = [&](QPushButton *b, QWidget *a, QWidget *bb, QWidget *c, QWidget *d) {
        g->addWidget(b, r, 0);
        g->addWidget(a, r, 1);
        if (bb)
            g->addWidget(bb, r, 2);
        g->addWidget(c, r, 3);
        if (d)
            g->addWidget(d, r, 4);
        ++r;
    };
    auto *bData = PulsanteComando(this, "ButtonDataNumReg", QStringLiteral("Data/Num. Reg."));
    EditDataRegistrazione = campoData(this, "EditDataRegistrazione");
    EditNRegistrazione = CampoTesto(this, "EditNRegistrazione", false, 0, 6);
    EditDataRegistrazione2 = CampoTesto(this, "EditDataRegistrazione2", true, 0, 10);
    EditNRegistrazione2 = CampoTesto(this, "EditNRegistrazione2", true, 0, 6);
    riga(bData, EditDataRegistrazione, EditNRegistrazione, EditDataRegistrazione2, EditNRegistrazione2);

    auto *bDoc = PulsanteComando(this, "ButtonDataNumDoc", QStringLiteral("Data/Num. Doc."));
    EditDataDocumento = campoData(this, "EditDataDocumento");
    EditNDocumento = CampoTesto(this, "EditNDocumento", false, 30, 20); // PNOTA.NDOCUMENTO
    EditDataDocumento2 = CampoTesto(this, "EditDataDocumento2", true, 0, 10);
    EditNDocumento2 = CampoTesto(this, "EditNDocumento2", true, 0, 20);
    riga(bDoc, EditDataDocumento, EditNDocumento, EditDataDocumento2, EditNDocumento2);

    ButtonRegIva = PulsanteComando(this, "ButtonRegIva", QStringLiteral("&Reg. Iva"));
    // These two criteria are filled by cercaRegIva, which is why they are left out of the list of
    // fields that react to Return.
    EditTipoRegIva = CampoTesto(this, "EditTipoRegIva", true, 0, 2);
    EditNRegIva = CampoTesto(this, "EditNRegIva", true, 0, 4);
    EditTipoRegIva2 = CampoTesto(this, "EditTipoRegIva2", true, 0, 2);
    EditNRegIva2 = CampoTesto(this, "EditNRegIva2", true, 0, 4);
    riga(ButtonRegIva, EditTipoRegIva, EditNRegIva, EditTipoRegIva2, EditNRegIva2);

    auto *bProt = PulsanteComando(this, "ButtonNProtocollo", QStringLiteral("Num. Protocollo"));
    EditNProtocollo = CampoTesto(this, "EditNProtocollo", false, 0, 8);
    EditNProtocollo2 = CampoTesto(this, "EditNProtocollo2", true, 0, 8);
    riga(bProt, EditNProtocollo, nullptr, EditNProtocollo2, nullptr);

    ButtonCausale = PulsanteComando(this, "ButtonCausale", QStringLiteral("&Causale"));
    EditCausale = CampoTesto(this, "EditCausale", false, 0, 6);
    EditDescrizioneCausale = CampoTesto(this, "EditDescrizioneCausale", true, 0, 24);
    EditCausale2 = CampoTesto(this, "EditCausale2", true, 0, 6);
    EditDescrizioneCausale2 = CampoTesto(this, "EditDescrizioneCausale2", true, 0, 24);
    riga(ButtonCausale, EditCausale, EditDescrizioneCausale, EditCausale2, EditDescrizioneCausale2);

    auto *bDescr = PulsanteComando(this, "ButtonDescrSuppl", QStringLiteral("Descr. Suppl."));
    EditDescrizioneSupplementare = CampoTesto(this, "EditDescrizioneSupplementare", false, 100, 30); // its column
    EditDescrizioneSupplementare2 = CampoTesto(this, "EditDescrizioneSupplementare2", true, 0, 30);
    // Placed by hand because each description spans two columns, which riga cannot do; the row
    // counter must therefore be advanced here as well.
    g->addWidget(bDescr, r, 0);
    g->addWidget(EditDescrizioneSupplementare, r, 1, 1, 2);
    g->addWidget(EditDescrizioneSupplementare2, r, 3, 1, 2);
    ++r;

    auto *bCod = PulsanteComando(this, "ButtonCodInterno", QStringLiteral("Cod. Interno"));
    EditCodiceInterno = CampoTesto(this, "EditCodiceInterno", false, 0, 10);
    EditCodiceInterno2 = CampoTesto(this, "EditCodiceInterno2", true, 0, 10);
    riga(bCod, EditCodiceInterno, nullptr, EditCodiceInterno2, nullptr);
    // The empty column 5 takes the spare width, so the fields do not stretch with the window.
    g->setColumnStretch(5, 1);

    auto *v = new QVBoxLayout;
    ButtonAttivaSel = PulsanteComando(this, "ButtonAttivaSel", QStringLiteral("Attiva &Selez."));
    ButtonAnnullaSel = PulsanteComando(this, "ButtonAnnullaSel", QStringLiteral("&Annulla Selez."));
    ButtonRitorna = PulsanteComando(this, "ButtonRitorna", QStringLiteral("&Ritorna"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("Ch&iudi"));
    for (QPushButton *b : {ButtonAttivaSel, ButtonAnnullaSel, ButtonRitorna, ButtonChiudi}) {
        b->setMinimumWidth(110);
        v->addWidget(b);
    }
    v->addStretch(1);
    h->addLayout(v);

    // The caption buttons only move the focus to their first edit.
    connect(bData, &QPushButton::clicked, EditDataRegistrazione, [this] { EditDataRegistrazione->setFocus(); });
    connect(bDoc, &QPushButton::clicked, EditDataDocumento, [this] { EditDataDocumento->setFocus(); });
    connect(bProt, &QPushButton::clicked, EditNProtocollo, [this] { EditNProtocollo->setFocus(); });
    connect(bDescr, &QPushButton::clicked, EditDescrizioneSupplementare,
            [this] { EditDescrizioneSupplementare->setFocus(); });
    connect(bCod, &QPushButton::clicked, EditCodiceInterno, [this] { EditCodiceInterno->setFocus(); });
    connect(ButtonCausale, &QPushButton::clicked, this, [this] { ui::guard([this] { cercaCausale(); }); });
    connect(ButtonRegIva, &QPushButton::clicked, this, [this] { ui::guard([this] { cercaRegIva(); }); });
    // Return in one of these criteria leads to invioCriterio, whichever field it was pressed in.
    for (QLineEdit *e : {EditDataRegistrazione, EditNRegistrazione, EditDataDocumento, EditNDocumento,
                         EditNProtocollo, EditCausale, EditDescrizioneSupplementare, EditCodiceInterno})
        connect(e, &QLineEdit::returnPressed, this, &TFramePartitaRicerche::invioCriterio);

    // Gives the description for a causale code, or false when there is no session, the text is not
    // an integer or no record is found. It captures the frame and not the session, so a session
    // set after construction is still used.
    auto cercaDescrizione = [this](const QStringList &codici, QString &testo) {
        qint64 n = 0;
        if (!Sessione || !journal::LeggiIntero(codici.value(0), n))
            return false;
        const dbutil::Descrizione d = dbutil::LeggiDescrizione(Sessione->IBTransaction1, {"CAUSALI"}, n);
        if (!d.presente())
            return false;
        testo = d.testo();
        return true;
    };
    // Each decoder ties a code field to its description field, one for the criteria and one for
    // the current registration, with the same lookup. The 400 ms interval is meant to avoid a
    // database read at each key.
    DecodificaCausale = new TDecodificatore(this, {EditCausale}, EditDescrizioneCausale, cercaDescrizione);
    DecodificaCausale->timer()->setInterval(400);
    DecodificaCausale2 = new TDecodificatore(this, {EditCausale2}, EditDescrizioneCausale2, cercaDescrizione);
    DecodificaCausale2->timer()->setInterval(400);
}

// Covers the commands and the two lookup buttons. The edits and the buttons that only move the
// focus stay as they are.
void TFramePartitaRicerche::AbilitaControlli(bool a)
{
    for (QPushButton *b : {ButtonAttivaSel, ButtonAnnullaSel, ButtonRitorna, ButtonChiudi, ButtonRegIva, ButtonCausale})
        b->setEnabled(a);
}

// The VAT register fields are cleared too, though they are filled by a search. The causale's
// description is not in the list: it follows EditCausale through its decoder.
void TFramePartitaRicerche::AnnullaCriteriDiRicerca()
{
    for (QLineEdit *e : {EditDataRegistrazione, EditNRegistrazione, EditDataDocumento, EditNDocumento, EditTipoRegIva,
                         EditNRegIva, EditNProtocollo, EditCausale, EditDescrizioneSupplementare, EditCodiceInterno})
        e->clear();
}

// The texts are returned as typed, neither trimmed nor checked, so the receiver must deal with
// empty or invalid dates and numbers.
journal::CriteriRicerca TFramePartitaRicerche::Criteri() const
{
    journal::CriteriRicerca c;
    c.dataRegistrazione = EditDataRegistrazione->text();
    c.nRegistrazione = EditNRegistrazione->text();
    c.dataDocumento = EditDataDocumento->text();
    c.nDocumento = EditNDocumento->text();
    c.tipoRegIva = EditTipoRegIva->text();
    c.nRegIva = EditNRegIva->text();
    c.nProtocollo = EditNProtocollo->text();
    c.causale = EditCausale->text();
    c.descrizioneSupplementare = EditDescrizioneSupplementare->text();
    c.codiceInterno = EditCodiceInterno->text();
    return c;
}

// The keys are upper-case column names. One that is absent gives an empty text, so nothing of the
// previous registration remains, and an empty map clears all these fields. The causale's
// description is not set here; DecodificaCausale2 gets it from the code.
void TFramePartitaRicerche::MostraCorrente(const QHash<QString, QString> &v)
{
    EditDataRegistrazione2->setText(v.value("DATAREGISTRAZIONE"));
    EditNRegistrazione2->setText(v.value("NREGISTRAZIONE"));
    EditDataDocumento2->setText(v.value("DATADOCUMENTO"));
    EditNDocumento2->setText(v.value("NDOCUMENTO"));
    EditTipoRegIva2->setText(v.value("TIPOREGISTROIVA"));
    EditNRegIva2->setText(v.value("NREGISTROIVA"));
    EditNProtocollo2->setText(v.value("NPROTOCOLLO"));
    EditCausale2->setText(v.value("CAUSALE"));
    EditDescrizioneSupplementare2->setText(v.value("DESCRIZIONESUPPLEMENTARE"));
    EditCodiceInterno2->setText(v.value("CODICEINTERNO"));
}

void TFramePartitaRicerche::cercaCausale()
{
    if (!DataModule)
        return;
    // The frame calls the search form itself: no word when the library is
    // missing.
    QString codice;
    // The text already in the field goes into the search descriptor. When codice comes back empty,
    // the criterion keeps its value and the focus does not move.
    DataModule->RicercaQXVFormDiretta(DataModule->DescrittoreRicerca(ledger::TipoRicerca::Causale, EditCausale->text()), codice);
    if (!codice.isEmpty()) {
        EditCausale->setText(codice);
        EditCausale->setFocus();
    }
}

void TFramePartitaRicerche::cercaRegIva()
{
    if (!DataModule)
        return;
    // Type and number are worked on as copies and written back together only when the search
    // returns true, so otherwise the pair stays unchanged.
    QString tipo = EditTipoRegIva->text(), numero = EditNRegIva->text();
    if (DataModule->RicercaRegIva(tipo, numero)) {
        EditTipoRegIva->setText(tipo);
        EditNRegIva->setText(numero);
    }
}

} // namespace journal
