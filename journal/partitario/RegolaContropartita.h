#pragma once
// The counter-account of a ledger-card row, worked out from the rows of its
// entry as they stand when the card is read (nothing derived is stored in
// the archive, so whatever another program wrote, the card is right).
//
// The rule: the candidates are the entry's other rows on another side than
// the card's row (a missing side counts as a side of its own) and on another
// account than the card's (a missing account too). A Dare row looks forwards
// first (the following rows, nearest first) and backwards only when nothing
// is found; any other row backwards first. The first candidate found names
// the counter-account; it is "several" (DIVERSI) when the next candidate in
// the same direction is the adjacent row (row number plus or minus one), on
// another account than the first and not a VAT row (VAT code missing or 0).
// Texts compare as the archive compares them (trailing blanks do not count).

#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

namespace partitario {

struct RigaRegistrazione {
    qint64 nRiga = 0;
    bool contoNullo = true;
    std::string conto;
    bool latoNullo = true;
    std::string lato;
    qint64 codiceIva = 0; // 0 also when missing
};

struct Contropartita {
    enum Tipo { Nessuna = 0, UnConto = 1, Diversi = 2 };
    Tipo tipo = Nessuna;
    // UnConto: the row (index in the entry's rows) whose account names it.
    size_t riga = 0;
};

// The entry's rows in order of row number (the key keeps them distinct);
// `indice` the card's row among them; `conto` the card's account.
Contropartita ContropartitaDi(const std::vector<RigaRegistrazione> &righe, size_t indice, std::string_view conto);

// Text equality as the archive's comparison sees it (trailing blanks
// ignored), for values that may be missing.
bool StessoTesto(bool nulloA, std::string_view a, bool nulloB, std::string_view b);

} // namespace partitario
