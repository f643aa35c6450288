/*
 * Holds the decisions of a dialog that offers eight explosion modes, as functions that keep no
 * state, so they can be called in any order. One table drives the mode lookups: result text,
 * caption, button name and notice flag of a mode come from the same row, and the reverse lookup
 * scans the result texts. A mode outside 1 to 8 gives an empty text or false instead of reading
 * past the table.
 */
#include "documents/RegoleRipDist.h"

#include "platform/core/Formats.h"

#include <limits>

namespace documents {

namespace {
const QString kTag = QStringLiteral("<TIPO ESPLOSIONE DISTINTA=");

struct Modo {
    const char *risultato;
    const char *didascalia;
    const char *nome;
    bool avviso;
};
// The position is the mode number less one, so mode 3 reads row 2. Moving a row renumbers the
// modes, and the 1 to 8 limits are written out again in the functions below.
const Modo kModi[8] = {
    {"SOLO IMPIANTO", "1. Solo &Impianto", "ButtonSoloImpianto", true},
    {"SENZA PREZZI", "2 .Esplodi &Senza prezzi", "ButtonEsplodiSenzaPrezzi", false},
    {"CON PREZZI", "3. Esplodi Con &Prezzi", "ButtonEspodiConPrezzi", true},
    {"SOLO DISTINTA", "4. Esplodi solo &Distinta", "EsplodiSoloDistinta", true},
    {"SOLO IMPIANTO PREZZO", "5. Solo Impianto prezzo Imp.", "ButtonSoloImpiantoConPrezzoImpianto", true},
    {"SENZA ESPLOSIONE", "6. Prodotto senza Esplosione", "ButtonSenzaEsplosione", true},
    {"SENZA PREZZI NO SCARICO ESPL", "7. Esplodi senza prezzi / Scarico senza Esplosione", "ButtonEsplodinoPrScNoEspl",
     false},
    {"CON PREZZI NO SCARICO ESPL", "8. Esplodi con prezzi / Scarico senza Esplosione", "ButtonEsplodiPrScNoEspl", false},
};

// A number as the checks read it: the session's decimal separator.
bool eNumero(const QString &t)
{
    bool ok = false;
    fmt::strToFloat(t.trimmed(), &ok);
    return ok;
}
} // namespace

int RegoleRipDist::TipoEsplosione(const QString &note)
{
    const qsizetype i = note.indexOf(kTag);
    if (i < 0)
        return 0;
    const qsizetype inizio = i + kTag.size();
    const qsizetype fine = note.indexOf(QLatin1Char('>'), inizio);
    if (fine < 0)
        return 0;
    bool ok = false;
    // "<TIPO ESPLOSIONE DISTINTA= 3 >" leaves " 3 ", which trims to 3.
    const int v = note.mid(inizio, fine - inizio).trimmed().toInt(&ok);
    // 40000 gives 0 instead of wrapping round. The limits 1 to 8 are not applied here, so 9 comes
    // back as 9.
    if (!ok || v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return 0;
    return v;
}

QString RegoleRipDist::VerificaDati(const QString &quantita, const QString &s1, const QString &s2, const QString &s3,
                                    int *campo)
{
    bool ok = false;
    const double q = fmt::strToFloat(quantita.trimmed(), &ok);
    // Zero is refused like a text that is no number, but a negative quantity passes.
    if (quantita.trimmed().isEmpty() || !ok || q == 0) {
        if (campo)
            *campo = 0;
        return QStringLiteral("Errore inserimento Quantità!");
    }
    const QString sconti[3] = {s1, s2, s3};
    // A blank discount is accepted. The first bad one ends the check: k = 1 sets the field to 2
    // and names Sconto2.
    for (int k = 0; k < 3; ++k)
        if (!sconti[k].trimmed().isEmpty() && !eNumero(sconti[k])) {
            if (campo)
                *campo = k + 1;
            return QStringLiteral("Errore inserimento Sconto%1!").arg(k + 1);
        }
    return QString();
}

std::array<bool, 8> RegoleRipDist::PulsantiAbilitati(bool personalizza, const std::array<QString, 8> &impostazioni)
{
    std::array<bool, 8> r;
    for (int k = 0; k < 8; ++k)
        r[size_t(k)] = !personalizza || impostazioni[size_t(k)] == QLatin1String("1");
    return r;
}

QString RegoleRipDist::Risultato(int modo)
{
    return modo >= 1 && modo <= 8 ? QString::fromLatin1(kModi[modo - 1].risultato) : QString();
}

int RegoleRipDist::Modo(const QString &risultato)
{
    // The comparison is exact, so a different case or a trailing space falls through to mode 1.
    for (int k = 0; k < 8; ++k)
        if (risultato == QLatin1String(kModi[k].risultato))
            return k + 1;
    return 1;
}

QString RegoleRipDist::Didascalia(int modo)
{
    return modo >= 1 && modo <= 8 ? QString::fromLatin1(kModi[modo - 1].didascalia) : QString();
}

QString RegoleRipDist::NomePulsante(int modo)
{
    return modo >= 1 && modo <= 8 ? QString::fromLatin1(kModi[modo - 1].nome) : QString();
}

bool RegoleRipDist::ConAvviso(int modo) { return modo >= 1 && modo <= 8 && kModi[modo - 1].avviso; }

QString RegoleRipDist::Avviso()
{
    return QStringLiteral("Attenzione su Velisca FB la stampa e lo scarico magazzino di questa situazione non sono "
                          "ancora correttamente reimplementati.");
}

} // namespace documents
