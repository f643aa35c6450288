/*
 * Builds page 2 for viewing: the base class lays out the fields given by CampiPagina2, and the
 * constructor adds the help buttons and takes the click action off each caption. Inizializza then
 * fills the choice lists, a different set for customers and for suppliers.
 */
#include "parties/windows/TFramePagina2Edit1.h"
#include "parties/windows/CampiPagina2.h"

#include "contracts/QXVDescrittore.h"
#include "framework/forms/TTabellaForm.h"
#include "framework/session/TTabXForm.h"
#include "parties/TDataModuleCliForF.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace parties {

using namespace pagina2;

TFramePagina2Edit1::TFramePagina2Edit1(QWidget *parent, bool clienti)
    : PaginaCampi(parent, CampiPagina2(clienti), gruppi(clienti), clienti, false)
{
    setObjectName(clienti ? "FrameClientiPagina2Edit1" : "FrameFornitoPagina2Edit1");
    ButtonHelpNoteTecniche = aiuto(this, "ButtonHelpNoteTecniche");
    accanto(this, "NOTETECNICHE", ButtonHelpNoteTecniche);
    connect(ButtonHelpNoteTecniche, &QPushButton::clicked, this,
            [this] { ui::guard([this] { MostraHelpTagNoteTecniche(this, m_clienti); }); });
    // INFO7 gets a help button on the supplier page alone; on the customer page ButtonHelpValuta
    // stays null, so test it before use.
    if (!clienti) {
        ButtonHelpValuta = aiuto(this, "ButtonHelpValuta");
        accanto(this, "INFO7", ButtonHelpValuta);
        connect(ButtonHelpValuta, &QPushButton::clicked, this, [] { aiutoValuta(); });
    }
    // The caption buttons of the view carry no action.
    for (const CampoPagina &c : campi())
        disconnect(didascalia(c.colonna), &QPushButton::clicked, nullptr, nullptr);
}

void TFramePagina2Edit1::Inizializza()
{
    if (m_clienti) {
        // The agent filter is read once and handed to both agent lists, so that they agree with
        // each other and with the caption changed below.
        const bool filtro = filtroAgenti(Sessione);
        CaricaLista("VETTORI", lista("VETTORI"));
        CaricaLista("TIPIIVA", lista("TIPIIVA"));
        CaricaLista("AGENTI", agenti(filtro));
        CaricaLista("AGENTIB2B", agentiB2B(filtro));
        CaricaLista("TIPIPR", lista("TIPIPR"));
        CaricaLista("PORTO", lista("PORTO"));
        CaricaLista("CLASS1", classi("CLASS1"));
        CaricaLista("CLASS2", classi("CLASS2"));
        if (filtro)
            didascalia("AGENTEB2B")->setText(QStringLiteral("Agente Aggiuntivo (B2B)"));
    } else {
        CaricaLista("DIVISE", lista("DIVISE"));
        CaricaLista("TIPIPR", lista("TIPIPR"));
    }
}

} // namespace parties
