#pragma once
// The schedule browser's situations, under which each user's window
// position and grid layouts are stored with the schedule data module's
// project code, one set per mode; and the states of the browser's pages.

#include "schedule/SessioniScadenze.h"

namespace schedule {

// The window, the views grid and the session grid of one mode.
struct SituazioniBrowser {
    int finestra;
    int viste;
    int sessione;
};

inline constexpr SituazioniBrowser SituazioniStoricoClienti{25, 26, 27};
inline constexpr SituazioniBrowser SituazioniStoricoFornitori{28, 29, 30};
inline constexpr SituazioniBrowser SituazioniClienti{31, 32, 33};
inline constexpr SituazioniBrowser SituazioniFornitori{34, 35, 36};

inline SituazioniBrowser SituazioniDelModo(const ModoScadenze &modo)
{
    if (modo.storico)
        return modo.fornitori() ? SituazioniStoricoFornitori : SituazioniStoricoClienti;
    return modo.fornitori() ? SituazioniFornitori : SituazioniClienti;
}

// The state of a page of the browser: the views page has all three, the
// session page browses or edits an instalment.
enum StatoPagina : int { Consultazione = 0, Inserimento = 1, Modifica = 2 };

} // namespace schedule
