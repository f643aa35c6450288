/*
 * Turns the text and choices of a window into column assignments, one function for each way of
 * storing a value. An empty QVariant stands for NULL. The plain rules cannot fail and return the
 * assignment, while Decimale and Data must parse first, so they return false and leave `out` as it
 * was.
 */
#include "parties/RegoleScrittura.h"

#include "framework/session/DatabaseOpen.h"
#include "platform/core/Formats.h"

namespace parties {

namespace {
// Only a text of no characters becomes NULL: one made of blanks is kept, unlike in Decimale and
// Data.
QVariant oNull(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }
} // namespace

TAssegnazione Testo(const QString &colonna, const QString &testo)
{
    return Assegna(colonna, oNull(session::ApiceAcuto(testo)));
}

TAssegnazione Codice(const QString &colonna, const QString &testo)
{
    QString t = testo;
    // "12,5" becomes "12.5"; the result stays text and is not checked to be a number.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Assegna(colonna, oNull(t));
}

TAssegnazione Lista(const QString &colonna, const QString &valore) { return Assegna(colonna, oNull(valore)); }

TAssegnazione Flag(const QString &colonna, bool valore)
{
    return Assegna(colonna, valore ? QStringLiteral("1") : QStringLiteral("0"));
}

TAssegnazione FlagNumero(const QString &colonna, bool valore) { return Assegna(colonna, valore ? 1 : 0); }

TAssegnazione FlagUnoONull(const QString &colonna, bool valore)
{
    return Assegna(colonna, valore ? QVariant(QStringLiteral("1")) : QVariant());
}

bool LeggiDecimale(const QString &testo, platform::Importo &valore)
{
    const std::optional<platform::Importo> v = platform::Importo::parseTyped(testo);
    if (!v)
        return false;
    // Assigned only after a good parse, so a refused text leaves the caller's value alone.
    valore = *v;
    return true;
}

bool Decimale(const QString &colonna, const QString &testo, TAssegnazione &out, QString *errore)
{
    if (testo.trimmed().isEmpty()) {
        out = Assegna(colonna, QVariant());
        return true;
    }
    platform::Importo v;
    if (!LeggiDecimale(testo, v)) {
        if (errore)
            *errore = "Specificare un valore numerico valido per " + colonna;
        return false;
    }
    // Bound as an Importo rather than as text, so the typed comma never reaches the database.
    out = Assegna(colonna, QVariant::fromValue(v));
    return true;
}

bool Data(const QString &colonna, const QString &testo, TAssegnazione &out, QString *errore)
{
    if (testo.trimmed().isEmpty()) {
        out = Assegna(colonna, QVariant());
        return true;
    }
    const QDate d = fmt::strToDate(testo.trimmed());
    if (!d.isValid()) {
        if (errore)
            *errore = "'" + testo + "' non è una data valida";
        return false;
    }
    out = Assegna(colonna, d);
    return true;
}

Frammento TimbroAggiornamento(int utente, const QDate &oggi)
{
    return {Assegna(QStringLiteral("DATAULTIMOAGGIORNAMENTO"), oggi), Assegna(QStringLiteral("OP2"), utente)};
}

} // namespace parties
