/*
 * Checks and stores the info page of the customer or supplier edit window. One of the two Setta
 * methods loads the controls; Memorizza then tests numbers and birth date and, if all is well,
 * hands back the assignments for the store. Inizializza must have run before that, because it sets
 * Info7, which decides whether a supplier's INFO7 is part of them.
 */
#include "parties/windows/TFrameInfoEdit2.h"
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
// Blanks at the ends are ignored: " 12 " passes, "12,5" fails. Empty text fails too, so the caller
// tests for it first.
bool intero(const QString &t)
{
    bool ok = false;
    t.trimmed().toLongLong(&ok);
    return ok;
}

bool numero(const QString &t) { return platform::Importo::parseTyped(t).has_value(); }

QString avvisoNumerico(const PaginaCampi &p, const QString &colonna)
{
    return QStringLiteral("Specificare un valore numerico valido per \"") + p.etichetta(colonna) + QLatin1Char('"');
}
} // namespace

using namespace info;

TFrameInfoEdit2::TFrameInfoEdit2(QWidget *parent, bool clienti)
    : PaginaCampi(parent, CampiInfo(clienti), gruppiInfo, clienti, true)
{
    setObjectName(clienti ? "FrameClientiInfoEdit2" : "FrameFornitoInfoEdit2");
    if (clienti)
        notaPecSdi(this);
}

void TFrameInfoEdit2::Inizializza()
{
    ImpostaDidascalieInfo(*this);
    // Stays false for customers, whose INFO7 is stored whatever this flag says.
    Info7 = !m_clienti &&
            Sessione->ValoreTabX(QStringLiteral("ForDisabilitaAssValutaDoc"), false) == QLatin1String("1");
}

void TFrameInfoEdit2::SettaPerInserimento() { pulisci(m_clienti); }

void TFrameInfoEdit2::SettaPerEditazione(const TRigaCorrente &riga)
{
    pulisci(true);
    MostraRiga(riga);
}

bool TFrameInfoEdit2::Memorizza(Frammento &frammento)
{
    const QStringList numeri = m_clienti ? QStringList{"INFO6", "INFO7", "INFO8"} : QStringList{"INFO6", "INFO8"};
    // INFO5 must be a whole number, while the columns in numeri may have decimals. An empty field
    // is accepted in both cases.
    if (m_clienti && !testo("INFO5").trimmed().isEmpty() && !intero(testo("INFO5"))) {
        ui::warning(avvisoNumerico(*this, QStringLiteral("INFO5")));
        return false;
    }
    for (const QString &c : numeri)
        if (!testo(c).trimmed().isEmpty() && !numero(testo(c))) {
            ui::warning(avvisoNumerico(*this, c));
            return false;
        }
    if (m_clienti) {
        const QString nascita = testo("PFDATANASCITA");
        if (!nascita.trimmed().isEmpty() && !fmt::strToDate(nascita.trimmed()).isValid()) {
            ui::warning(QStringLiteral("Specificare una data valida di nascita"));
            return false;
        }
    }
    // Reached only after every check, so a false return leaves the caller's frammento as it was.
    // The filter drops one column alone: a supplier's INFO7 while Info7 is false.
    frammento = Assegnazioni([this](const CampoPagina &c) {
        return m_clienti || c.colonna != QLatin1String("INFO7") || Info7;
    });
    return true;
}

} // namespace parties
