/*
 * Builds one set of fields for both a view and an edit frame and links the reason codes to their
 * descriptions. costruisci creates the widgets inside the container and returns their pointers in
 * a Campi, then assegna copies the fields into a frame's own members. One flag decides whether the
 * codes and the radio buttons can be changed, while the layout stays the same. Qt's parents own
 * the widgets, so the pointers are valid only as long as the container lives.
 */
#pragma once
// The fields both frames of the INTRA posting parameters window are built
// with, and how their reason codes are decoded.

#include "framework/session/DatabaseOpen.h"
#include "framework/widgets/Campi.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace ledger::iniftint {

struct Campi {
    QLineEdit *tipo, *forn, *cli, *giro, *sForn, *sCli, *sGiro;
    QRadioButton *fattura, *nota;
    QPushButton *bForn, *bCli, *bGiro;
};

inline Campi costruisci(QWidget *c, bool modificabile)
{
    auto *g = new QGridLayout(c);
    Campi f{};
    f.tipo = CampoTesto(c, "EditTipo", true, 20, 26);
    f.forn = CampoTesto(c, "EditCausaleFtForn", !modificabile, 10, 10);
    f.cli = CampoTesto(c, "EditCausaleFtCli", !modificabile, 10, 10);
    f.giro = CampoTesto(c, "EditCausaleGiro", !modificabile, 10, 10);
    f.sForn = CampoTesto(c, "StaticCausaleFtForn", true, 0, 40);
    f.sCli = CampoTesto(c, "StaticCausaleFtCli", true, 0, 40);
    f.sGiro = CampoTesto(c, "StaticCausaleGiro", true, 0, 40);
    auto *gruppo = new QGroupBox(c);
    auto *h = new QHBoxLayout(gruppo);
    f.fattura = new QRadioButton(QStringLiteral("Fattura"), gruppo);
    f.nota = new QRadioButton(QStringLiteral("Nota cred."), gruppo);
    f.fattura->setObjectName(QStringLiteral("RadioFattura"));
    f.nota->setObjectName(QStringLiteral("RadioNotaCred"));
    auto *bg = new QButtonGroup(gruppo);
    bg->addButton(f.fattura, 0);
    bg->addButton(f.nota, 1);
    h->addWidget(f.fattura);
    h->addWidget(f.nota);
    h->addStretch();
    gruppo->setObjectName(QStringLiteral("RadioFt_Nc"));
    // Disabling the box disables both radio buttons in it, so neither needs its own check of the
    // flag.
    gruppo->setEnabled(modificabile);
    auto pulsante = [&](const QString &t) {
        auto *b = new QPushButton(t, c);
        // In a dialog, Enter would otherwise press an auto-default button while a code is being
        // typed.
        b->setAutoDefault(false);
        if (!modificabile) {
            b->setFlat(true);
            b->setFocusPolicy(Qt::NoFocus);
        }
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 6px;"));
        return b;
    };
    auto *lTipo = pulsante(QStringLiteral("Tipo"));
    lTipo->setFlat(true);
    lTipo->setFocusPolicy(Qt::NoFocus);
    // The & gives the button an Alt shortcut, so it is put only in the editable text; in the view
    // the button is just a caption.
    f.bForn = pulsante(modificabile ? QStringLiteral("Cau. Ft. &For.") : QStringLiteral("Cau. Ft. For."));
    f.bCli = pulsante(modificabile ? QStringLiteral("Cau. Ft. &Cli.") : QStringLiteral("Cau. Ft. Cli."));
    f.bGiro = pulsante(modificabile ? QStringLiteral("Cau. &Giro") : QStringLiteral("Cau. Giro"));
    int r = 0;
    g->addWidget(lTipo, r, 0);
    g->addWidget(f.tipo, r++, 1, 1, 2);
    g->addWidget(gruppo, r++, 1, 1, 2, Qt::AlignLeft);
    g->addWidget(f.bForn, r, 0);
    g->addWidget(f.forn, r, 1);
    g->addWidget(f.sForn, r++, 2);
    g->addWidget(f.bCli, r, 0);
    g->addWidget(f.cli, r, 1);
    g->addWidget(f.sCli, r++, 2);
    g->addWidget(f.bGiro, r, 0);
    g->addWidget(f.giro, r, 1);
    g->addWidget(f.sGiro, r++, 2);
    g->setColumnStretch(3, 1);
    // Five rows have been added, 0 to 4, so r is 5 here: the empty row below the fields takes the
    // spare height and keeps them at the top. A new row must advance r too.
    g->setRowStretch(r, 1);
    return f;
}

// The reason decoder of a code edit: its DESCRIZIONE when the data module
// finds it.
inline TDecodificatore *decodificatore(QObject *parent, TDataModuleQuadrel **dm, QLineEdit *codice, QLineEdit *testo)
{
    // The address of the data module pointer is captured, not its value, so a module set or
    // cleared later is seen at the next decoding; that pointer variable must outlive the decoder.
    // With no module, or a code not found, the result is false and t stays as it was.
    return new TDecodificatore(parent, {codice}, testo, [dm](const QStringList &c, QString &t) {
        TCausale causale;
        if (!*dm || !(*dm)->DecodificaCausale(c.front(), causale))
            return false;
        t = causale.Descrizione;
        return true;
    });
}

// The view and edit frames hold the same fields.
template <class Frame> void assegna(Frame &frame, const Campi &f)
{
    // Frame must have members with these names. The three buttons are not copied: a caller that
    // connects them takes them from Campi.
    frame.EditTipo = f.tipo;
    frame.EditCausaleFtForn = f.forn;
    frame.EditCausaleFtCli = f.cli;
    frame.EditCausaleGiro = f.giro;
    frame.StaticCausaleFtForn = f.sForn;
    frame.StaticCausaleFtCli = f.sCli;
    frame.StaticCausaleGiro = f.sGiro;
    frame.RadioFattura = f.fattura;
    frame.RadioNotaCred = f.nota;
}

} // namespace ledger::iniftint
