#include "ledger/FinestreContabili.h"

#include "platform/ui/Interaction.h"

namespace ledger {

FinestreContabili &finestreContabili()
{
    static FinestreContabili f;
    return f;
}

QString MsgNonDisponibile() { return QStringLiteral("Funzione non disponibile in questa installazione"); }

bool PersonalizzaIntestazioni(QWidget *owner, TDataModuleQuadrel *dm, uint8_t tipoIntestazione)
{
    const auto &personalizza = finestreContabili().PersonalizzaIntestazioni;
    if (!personalizza) {
        ui::warning(MsgNonDisponibile());
        return false;
    }
    // The dialog reads the headings as it opens: a failure of the archive
    // is shown here, whichever window's button asked for it.
    bool fatto = false;
    ui::guard([&] { fatto = personalizza(owner, dm, tipoIntestazione); });
    return fatto;
}

} // namespace ledger
