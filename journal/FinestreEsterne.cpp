#include "journal/FinestreEsterne.h"

namespace journal {

FinestraSoggetto &finestraSoggetto()
{
    static FinestraSoggetto f;
    return f;
}

ListaFattureRitenuta &listaFattureRitenuta()
{
    static ListaFattureRitenuta l;
    return l;
}

QString MsgNonDisponibile()
{
    return QStringLiteral("Funzione non disponibile in questa installazione");
}

} // namespace journal
