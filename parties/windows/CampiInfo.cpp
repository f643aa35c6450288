/*
 * Describes the additional fields of the customer and supplier record pages as tables of
 * CampoPagina rows, then adapts a built page to the session's settings. CampiInfo hands out the
 * table for one kind of party. ImpostaDidascalieInfo works on a page whose controls already exist,
 * finding them by column name, and replaces captions or hides a field. notaPecSdi adds a note with
 * a help button to a page's grid.
 */
#include "parties/windows/CampiInfo.h"

#include "framework/forms/ModuleWindow.h"
#include "framework/forms/TTabellaForm.h"
#include "framework/session/TTabXForm.h"
#include "journal/FinestraPartita.h"
#include "journal/FinestreEsterne.h"
#include "ledger/TDataModuleQuadrel.h"
#include "parties/ContabilitaStorica.h"
#include "parties/SaldoContabile.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/core/Library.h"
#include "platform/ui/Interaction.h"
#include "ledger/PianoDeiConti.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>

namespace parties {

namespace {
// Builds one row of the tables below. Length and group are positional with a default of 0, so a
// check box in group 1 has to pass the length too, as CheckRegistratoSuInternet does with 0, 1.
CampoPagina f(const char *nome, const char *colonna, const char *etichetta, TipoCampo tipo, Scrittura scrittura,
              int lunghezza = 0, int gruppo = 0)
{
    CampoPagina c;
    c.nome = QLatin1String(nome);
    c.colonna = QLatin1String(colonna);
    c.etichetta = QString::fromUtf8(etichetta);
    c.tipo = tipo;
    c.scrittura = scrittura;
    c.lunghezza = lunghezza;
    c.gruppo = gruppo;
    return c;
}

using T = TipoCampo;
using S = Scrittura;

// The same INFO column can differ between the two tables: INFO5 is free text here and a check box
// for suppliers, INFO7 is a decimal here and text there. A change in one table is therefore not to
// be copied blindly into the other.
std::vector<CampoPagina> campiClienti()
{
    return {
        f("CheckInfo3", "INFO3", "Info 3", T::Check, S::FlagUnoONull),
        f("CheckInfo4", "INFO4", "Info 4", T::Check, S::FlagUnoONull),
        f("EditInfo5", "INFO5", "Info  5", T::Testo, S::ComeDigitato, 20),
        f("EditInfo6", "INFO6", "Info  6", T::Testo, S::Decimale, 20),
        f("EditInfo7", "INFO7", "Info  7", T::Testo, S::Decimale, 20),
        f("EditInfo8", "INFO8", "Info  8", T::Testo, S::Decimale, 20),
        f("EditInfo9", "INFO9", "Info  9", T::Testo, S::Testo, 10),
        f("EditInfo10", "INFO10", "Info 10", T::Testo, S::Testo, 15),
        f("EditInfo11", "INFO11", "Info 11", T::Testo, S::Testo, 20),
        f("EditInfo12", "INFO12", "Info 12", T::Testo, S::Testo, 20),
        f("EditInfo13", "INFO13", "Info 13", T::Testo, S::Testo, 20),
        f("EditMailFatturazione", "MAILFATTURAZIONE", "Mail Ft.", T::Testo, S::Testo, 255, 1),
        f("EditMailOrdini", "MAILORDINI", "Mail Ord.", T::Testo, S::Testo, 255, 1),
        f("CheckRegistratoSuInternet", "REGISTRATOSUINTERNET", "Registrato su internet", T::Check, S::FlagUnoONull, 0, 1),
        f("EditPFDataNascita", "PFDATANASCITA", "Data nascita", T::Data, S::Data, 10, 1),
        f("EditPFLuogoNascita", "PFLUOGONASCITA", "Luogo nascita", T::Testo, S::Testo, 64, 1),
    };
}

// The INFO columns stop at 11 here, and ImpostaDidascalieInfo has the same upper bound for
// suppliers. INFO7 must stay in this table, because that function looks it up without testing for
// it.
std::vector<CampoPagina> campiFornitori()
{
    return {
        f("CheckInfo3", "INFO3", "Info 3", T::Check, S::FlagUnoONull),
        f("CheckInfo4", "INFO4", "Info 4", T::Check, S::FlagUnoONull),
        f("CheckInfo5", "INFO5", "Info 5", T::Check, S::FlagUnoONull),
        f("EditInfo6", "INFO6", "Info  6", T::Testo, S::Decimale, 20),
        f("EditInfo7", "INFO7", "Info  7", T::Testo, S::Testo, 20),
        f("EditInfo8", "INFO8", "Info  8", T::Testo, S::Decimale, 20),
        f("EditInfo9", "INFO9", "Info  9", T::Testo, S::Testo, 10),
        f("EditInfo10", "INFO10", "Info 10", T::Testo, S::Testo, 15),
        f("EditInfo11", "INFO11", "Info 11", T::Testo, S::Testo, 20),
        f("EditMailFatturazione", "MAILFATTURAZIONE", "Mail Ft.", T::Testo, S::Testo, 50, 1),
        f("EditMailOrdini", "MAILORDINI", "Mail Ord.", T::Testo, S::Testo, 50, 1),
        f("EditPEC", "PEC_PERFATTURAELETTRONICA", "PEC (Fatt. elett.)", T::Testo, S::Testo, 256, 1),
        f("EditSDI", "SDI_PERFATTURAELETTRONICA", "SDI (Fatt. elett.)", T::Testo, S::Testo, 7, 1),
    };
}
} // namespace

const std::vector<CampoPagina> &CampiInfo(bool clienti)
{
    // Both tables are built on the first call and live until the program ends, so callers may keep
    // the reference.
    static const std::vector<CampoPagina> c = campiClienti(), fo = campiFornitori();
    return clienti ? c : fo;
}

void ImpostaDidascalieInfo(PaginaCampi &p)
{
    TTabXForm *s = p.Sessione;
    const bool clienti = p.clienti();
    const QString prefisso = clienti ? QStringLiteral("Cli_Info") : QStringLiteral("For_Info");
    // The bounds follow the INFO rows of the two tables. For a supplier, i = 7 reads the setting
    // For_Info7 and captions the column INFO7; for a customer it reads Cli_Info7.
    const int da = 3, a = clienti ? 13 : 11;
    for (int i = da; i <= a; ++i) {
        const QString colonna = QStringLiteral("INFO") + QString::number(i);
        if (!p.controllo(colonna))
            continue;
        const QString testo = s->ValoreTabX(prefisso + QString::number(i), false);
        // An empty setting leaves the caption given in the table.
        if (testo.isEmpty())
            continue;
        p.didascalia(colonna)->setText(testo);
    }
    // Runs after the loop, so this fixed caption for INFO4 replaces one taken from Cli_Info4. Both
    // settings must be filled; with only one, the caption stays as the loop left it.
    if (clienti) {
        if (!s->ValoreTabX(QStringLiteral("SogliaSpeseAmm"), false).isEmpty() &&
            !s->ValoreTabX(QStringLiteral("CodArtSpeseAmm"), false).isEmpty())
            p.didascalia(QStringLiteral("INFO4"))->setText(QStringLiteral("Escludi addebito spese amm."));
    } else if (s->ValoreTabX(QStringLiteral("ForDisabilitaAssValutaDoc"), false) != QLatin1String("1")) {
        // INFO7 is the currency of page 2.
        p.controllo(QStringLiteral("INFO7"))->setVisible(false);
        // The caption is hidden along with its control, or it would stand alone on the page. Any
        // setting other than "1", an empty one included, hides the pair.
        p.didascalia(QStringLiteral("INFO7"))->setVisible(false);
    }
}

} // namespace parties

namespace parties::info {

// Call it once the grid has its fields, since the note takes the row after those present at that
// moment.
void notaPecSdi(PaginaCampi *p)
{
    QGridLayout *g = p->Griglia(1);
    auto *h = new QHBoxLayout;
    // A label never touches the button beside it.
    h->setSpacing(10);
    auto *l = new QLabel(QStringLiteral("PEC ft elettroniche - vedi pagina1\r\nSDI ft elettroniche - vedi pagina1"), p);
    l->setObjectName(QStringLiteral("LabelPecSdi"));
    auto *b = new QPushButton(QStringLiteral("?"), p);
    b->setObjectName(QStringLiteral("ButtonHelpPecSdi"));
    // Keeps Enter, pressed in a field of a dialog, from triggering the help button.
    b->setAutoDefault(false);
    // Width of two capital M in the button's own font plus 8 pixels, so it follows the font size.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 8);
    // With the page as context object, the connection ends when the page is destroyed.
    QObject::connect(b, &QPushButton::clicked, p, [] {
        ui::information(QStringLiteral("L'inserimento di pec ed sdi dal 2021 è stato trasferito nella pagina1 della "
                                       "schermata gestione clienti"));
    });
    h->addWidget(l);
    h->addWidget(b);
    // The stretch takes the spare width, keeping label and button together at the start of the
    // row.
    h->addStretch(1);
    // rowCount() is one past the last row index: with rows 0 to 4 it gives 5. The note spans six
    // columns.
    g->addLayout(h, g->rowCount(), 0, 1, 6);
}

} // namespace parties::info
