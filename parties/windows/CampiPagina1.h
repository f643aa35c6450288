#pragma once
// Page 1 of a customer or supplier record, described once: each control with
// the column it shows and stores, its caption, its length and the write rule
// of its value. The view frame (read-only) and the edit frame are both built
// from it, and the edit frame's store fragment follows its order.

#include <QString>
#include <QStringList>

#include <vector>

namespace parties {

enum class Regola {
    Testo,        // free text: "'" -> "´", empty NULL
    Numero,       // a number with a decimal comma: "," -> ".", empty NULL
    ComeDigitato, // codes (bank, customer): kept as typed, empty NULL
    Flag,         // check box: '1' / '0'
    FlagNumero,   // check box: 1 / 0
    Lista,        // fixed list: the stored value of the chosen item, NULL for item 0
    SpeseIncasso, // list of SPESEIN: the code of the chosen item
    Zona,         // list of ZONE: the description of the chosen zone
    SolaLettura,  // shown only
};

enum class Controllo { Edit, Memo, Check, Combo };

struct Campo {
    QString nome;     // control name, e.g. "EditRagSoc"
    QString colonna;  // column of CLIENTI / FORNITO
    QString etichetta;
    int lunghezza = 0; // maximum typed length, 0 none
    Regola regola = Regola::Testo;
    Controllo controllo = Controllo::Edit;
    QStringList voci;     // Lista: items shown
    QStringList valori;   // Lista: stored values of the items ("" = NULL)
    bool memorizza = true; // part of the store fragment
};

// The fields of page 1 in the order of the store fragment (the stamps and
// read-only fields after them).
const std::vector<Campo> &CampiPagina1(bool clienti);

// Fiscal regimes of the e-invoicing standard (suppliers).
const QStringList &VociRegimeFiscale();
const QStringList &CodiciRegimeFiscale();
QString DescrizioneRegimeFiscale(const QString &codice);

} // namespace parties
