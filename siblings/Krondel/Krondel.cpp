// The ledger-card library of the accounting kept before this module: the
// customers' info page hands it the user and an account code. The stand-in
// has no old tables to read: it tells which card was asked for.

#include "platform/ui/Interaction.h"

#include <QString>

#include <cstdint>

extern "C" {

// Tests hand the library the interaction they drive (null gives the screen
// back to the Qt one).
__attribute__((visibility("default"))) void KrondelImpostaInterazione(ui::Interaction *interaction)
{
    ui::install(interaction);
}

__attribute__((visibility("default"))) void ShowPartitarioCliFormE(int32_t utente, const char *conto)
{
    ui::information(QStringLiteral("Partitario del conto %1 (utente %2): gli archivi della contabilità precedente "
                                   "non sono presenti in questa installazione")
                        .arg(QString::fromUtf8(conto ? conto : ""))
                        .arg(utente));
}
}
