/*
 * Answers two questions from the Paradox tables of the earlier accounting: whether an account
 * exists in the chart, and which journal rows of the current year belong to it. Both calls resolve
 * each table path through file, load the needed columns into memory with TabellaParadox::Leggi and
 * filter them in C++. Keys may arrive as numbers or as padded text, so chiave brings them to one
 * text form before they are compared. A failure comes back as a result plus a reason in errore.
 * The object keeps no state but the folder.
 */
#include "parties/ContabilitaStorica.h"

#include "parties/TabellaParadox.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>

namespace parties {

namespace {

// Paradox pads its text fields; a code typed with trailing blanks is the
// same code.
QString senzaBlankFinali(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// The join key, whether the old program keeps it as a number or as text.
QString chiave(const QVariant &v)
{
    // A null key becomes the empty text, which would equal an empty account; the callers therefore
    // test for null before they compare.
    if (v.isNull())
        return QString();
    if (v.metaType() == QMetaType::fromType<platform::Importo>())
        return v.value<platform::Importo>().toCanonical();
    // A key stored as the integer 1200 and one stored as the text "1200  " both end as "1200".
    if (v.metaType().id() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    return senzaBlankFinali(v.toString());
}

bool importo(const QVariant &v, platform::Importo &out)
{
    // An empty field counts as zero and is no error; false is left for text that does not parse as
    // an amount.
    if (v.isNull()) {
        out = platform::Importo();
        return true;
    }
    if (v.metaType() == QMetaType::fromType<platform::Importo>()) {
        out = v.value<platform::Importo>();
        return true;
    }
    if (v.metaType().id() == QMetaType::LongLong) {
        out = platform::Importo(v.toLongLong());
        return true;
    }
    const auto letto = platform::Importo::fromCanonical(v.toString().trimmed());
    if (!letto)
        return false;
    out = *letto;
    return true;
}

} // namespace

ContabilitaStorica::ContabilitaStorica(const QString &cartella)
    : m_cartella(cartella.isEmpty() ? QDir::currentPath() : cartella)
{
}

bool ContabilitaStorica::file(const QString &relativo, QString &percorso, QString &errore) const
{
    const QString cartella = platform::normalizePath(m_cartella);
    // Checked first so that a wrong setting is reported as a missing folder, with the name as
    // configured, not the normalized one.
    if (!QFileInfo(cartella).isDir()) {
        errore = QStringLiteral("la cartella \"%1\" non esiste").arg(m_cartella);
        return false;
    }
    percorso = platform::findCaseInsensitive(platform::withSlash(cartella) + relativo);
    return true;
}

ContabilitaStorica::Esito ContabilitaStorica::CercaConto(const QString &conto, QString &errore) const
{
    QString percorso;
    if (!file(QStringLiteral("PCONTI/PCONTI.DB"), percorso, errore))
        return Esito::Errore;
    std::vector<TabellaParadox::Riga> righe;
    if (!TabellaParadox::Leggi(percorso, {QStringLiteral("Codice")}, righe, errore))
        return Esito::Errore;
    const QString cercato = senzaBlankFinali(conto);
    for (const auto &r : righe)
        if (!r[0].isNull() && chiave(r[0]) == cercato)
            return Esito::Trovato;
    return Esito::NonTrovato;
}

bool ContabilitaStorica::Movimenti(const QString &conto, std::vector<MovimentoStorico> &righe, QString &errore) const
{
    righe.clear();
    QString fileTestate, fileRighe;
    if (!file(QStringLiteral("PNOTA/PNOTA.DB"), fileTestate, errore) ||
        !file(QStringLiteral("PNOTA/PNOTAMOV/PNOTAMOV.DB"), fileRighe, errore))
        return false;
    std::vector<TabellaParadox::Riga> testate, movimenti;
    if (!TabellaParadox::Leggi(fileTestate, {QStringLiteral("CodiceInterno"), QStringLiteral("Esercizio")}, testate,
                               errore))
        return false;
    if (!TabellaParadox::Leggi(fileRighe,
                               {QStringLiteral("CodiceRegistrazione"), QStringLiteral("Conto"),
                                QStringLiteral("DareAvere"), QStringLiteral("CodiceIva"), QStringLiteral("Imposta"),
                                QStringLiteral("ImportoTotale")},
                               movimenti, errore))
        return false;
    // The registrations of the current year, gathered first so that each journal row needs one set
    // lookup instead of a scan of the headers.
    QSet<QString> correnti;
    for (const auto &t : testate)
        if (!t[0].isNull() && t[1].toString() == QLatin1String("C"))
            correnti.insert(chiave(t[0]));
    const QString cercato = senzaBlankFinali(conto);
    for (const auto &m : movimenti) {
        if (m[0].isNull() || m[1].isNull() || chiave(m[1]) != cercato || !correnti.contains(chiave(m[0])))
            continue;
        MovimentoStorico r;
        r.dareAvere = m[2].toString().trimmed();
        platform::Importo codiceIva;
        // One unreadable amount fails the whole call, since a total over the remaining rows would
        // be wrong. The rows before it may already be in righe, so the caller uses them after true
        // alone.
        if (!importo(m[3], codiceIva) || !importo(m[4], r.imposta) || !importo(m[5], r.importoTotale)) {
            errore = QStringLiteral("%1: un movimento del conto %2 ha un valore non numerico").arg(fileRighe, conto);
            return false;
        }
        // Null, zero and negative codes become 0. A positive code stays within 1 to INT_MAX, so it
        // can neither turn into 0 nor overflow: units of 3000000000 give 2147483647.
        r.codiceIva = codiceIva > 0 ? int(std::clamp<qint64>(codiceIva.units(), 1, INT_MAX)) : 0;
        righe.push_back(r);
    }
    return true;
}

} // namespace parties
