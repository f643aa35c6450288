/*
 * Keeps one process-wide instance of each hook struct, so the code that fills a hook and the
 * command that calls it meet on the same object. The accessors return mutable references, so a
 * later assignment replaces the earlier one.
 */
#include "journal/FinestreEsterne.h"

#include "ledger/FinestreContabili.h"

namespace journal {

namespace {
// A hook lives once, empty until its subsystem fills it.
template <class Gancio>
Gancio &gancio()
{
    // Built at the first call, so a registration run at startup does not depend on the order of
    // static initialisation.
    static Gancio g;
    return g;
}
} // namespace

FinestraSoggetto &finestraSoggetto() { return gancio<FinestraSoggetto>(); }
FinestraScadenze &finestraScadenze() { return gancio<FinestraScadenze>(); }
ArchivioRitenute &archivioRitenute() { return gancio<ArchivioRitenute>(); }
RegistrazioneInsoluti &registrazioneInsoluti() { return gancio<RegistrazioneInsoluti>(); }
IncassoPagamento &incassoPagamento() { return gancio<IncassoPagamento>(); }
ListaFattureRitenuta &listaFattureRitenuta() { return gancio<ListaFattureRitenuta>(); }
StampaPartitario &stampaPartitario() { return gancio<StampaPartitario>(); }

CodiciClienti &codiciClienti()
{
    static CodiciClienti c;
    return c;
}

QString MsgNonDisponibile() { return ledger::MsgNonDisponibile(); }

} // namespace journal
