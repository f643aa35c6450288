#pragma once
// The rules of the kit-explosion dialog without a screen: the explosion-mode
// tag of a customer's notes, the checks of an edited quantity and discounts,
// which mode buttons are enabled, the result texts. The dialog itself is
// the documents' window TRipDistForm.

#include <QString>

#include <array>

namespace documents {

// The dialog's rules, as plain functions.
struct RegoleRipDist {
    // The explosion mode named by the first "<TIPO ESPLOSIONE DISTINTA=" of a
    // text: the text up to the first ">" after it, as a 16-bit integer; no
    // tag, no ">" or not an integer: 0. The tag is found as written
    // (case-sensitive); the dialog upper-cases the notes first.
    static int TipoEsplosione(const QString &note);

    // The checks of VerificaDati on the four edits' texts: an empty text
    // when they pass, else the message; `campo` is the edit at fault
    // (0 quantity, 1 to 3 the discounts).
    static QString VerificaDati(const QString &quantita, const QString &sconto1, const QString &sconto2,
                                const QString &sconto3, int *campo = nullptr);

    // Mode buttons 1 to 8 enabled: with `personalizza` ("AbilitaPersPulsantiRipDist"
    // = "1") button k exactly when its setting is "1"; otherwise all.
    static std::array<bool, 8> PulsantiAbilitati(bool personalizza, const std::array<QString, 8> &impostazioni);

    // The result text of mode 1 to 8 ("SOLO IMPIANTO", ...), and the mode
    // of a result text: any other text (also "CANCEL" and the empty text of
    // a dialog closed from its title bar) gives mode 1.
    static QString Risultato(int modo);
    static int Modo(const QString &risultato);
    // The mode buttons' captions, and whether the mode shows its notice.
    static QString Didascalia(int modo);
    // The mode button's object name.
    static QString NomePulsante(int modo);
    static bool ConAvviso(int modo);
    static QString Avviso();
};

} // namespace documents
