#include "journal/FinestreEsterne.h"

namespace journal {

FinestraSoggetto &finestraSoggetto()
{
    static FinestraSoggetto f;
    return f;
}

FinestraScadenze &finestraScadenze()
{
    static FinestraScadenze s;
    return s;
}

CalcoloRate &calcoloRate()
{
    static CalcoloRate c;
    return c;
}

ArchivioRitenute &archivioRitenute()
{
    static ArchivioRitenute a;
    return a;
}

RegistrazioneInsoluti &registrazioneInsoluti()
{
    static RegistrazioneInsoluti r;
    return r;
}

IncassoPagamento &incassoPagamento()
{
    static IncassoPagamento i;
    return i;
}

ListaFattureRitenuta &listaFattureRitenuta()
{
    static ListaFattureRitenuta l;
    return l;
}

StampaPartitario &stampaPartitario()
{
    static StampaPartitario s;
    return s;
}

CodiciClienti &codiciClienti()
{
    static CodiciClienti c;
    return c;
}

QString MsgNonDisponibile()
{
    return QStringLiteral("Funzione non disponibile in questa installazione");
}

} // namespace journal
