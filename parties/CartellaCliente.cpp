/*
 * Finds, creates and opens the folder that belongs to one customer. The base folder comes from the
 * database, optionally extended by the user's own path; below it the folder is named from the
 * customer's code and business name. A folder already carrying the code's prefix is preferred to a
 * new one. Failures are shown to the user where they occur and travel upwards as false or an empty
 * string, so callers stop without a second message.
 */
#include "parties/CartellaCliente.h"

#include "framework/session/TTabXForm.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace parties {

namespace {
// While null, folders open through the desktop; a function set here takes its place.
void (*g_apri)(const QString &) = nullptr;

bool alfanumerico(QChar c)
{
    // Only unaccented Latin letters and digits pass: an accented letter becomes "_" in the code
    // and a space in the name.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}
} // namespace

void setApriCartellaOverride(void (*apri)(const QString &)) { g_apri = apri; }

QString TFileCliente_Directory::CodiceSicuro(const QString &codice)
{
    // Separators, wildcards and dots become "_": the code names one folder
    // inside the base folder and nothing else.
    QString r;
    // "A.12/3" becomes "A_12_3".
    for (const QChar c : codice)
        r += (alfanumerico(c) || c == QLatin1Char('-') || c == QLatin1Char(' ')) ? c : QLatin1Char('_');
    return r.trimmed();
}

QString TFileCliente_Directory::Prefisso() const
{
    const QString c = CodiceSicuro(codice);
    // Pads with "_" to at least ten characters: "C001" gives "C001______". A longer code is kept
    // whole.
    return c.size() >= 10 ? c : c + QString(10 - c.size(), QLatin1Char('_'));
}

QString TFileCliente_Directory::ParteNome() const
{
    QString r;
    for (const QChar c : ragSoc)
        r += alfanumerico(c) ? c : QLatin1Char(' ');
    // Collapses the runs of spaces left by the replaced characters: "Uno & Due S.r.l." gives "Uno
    // Due S r l".
    return r.simplified();
}

QString TFileCliente_Directory::NomeCartella() const { return Prefisso() + ParteNome(); }

QString TFileCliente_Directory::Cartella() const
{
    const QString nome = NomeCartella();
    return nome.isEmpty() ? base : platform::withSlash(base) + nome;
}

bool FileCliente_CheckPercorsoBase(TTabXForm &s, QString &cartella)
{
    cartella.clear();
    db::Transaction t(s.IBDatabase1, db::TransactionParams::readCommitted());
    t.start();
    // The user's number is tested in the join condition, so a base path without a row for this
    // user is still returned, with no user path. Of several suitable paths the lowest ID wins.
    db::Query q(s.IBDatabase1, &t,
                "SELECT FIRST 1\n  A.ID,\n  A.PERCORSO AS PERCORSO_BASE,\n  B.PERCORSO AS PERCORSO_UTENTE\nFROM\n"
                "  PERCORSIBASE A\n  LEFT JOIN PERCORSIUTENTI B ON\n  A.ID=B.IDPERCORSO\n  AND\n  B.IDUTENTE=?\n"
                "WHERE\n  EXISTS(\n    SELECT\n      *\n    FROM\n      PERCORSIBASESITUAZIONI C\n    WHERE\n"
                "      C.IDPERCORSO=A.ID\n      AND\n      C.NOMESITUAZIONE='FileCli'\n  )\nORDER BY\n  A.ID");
    q.bind(0, s.GetNumUser());
    q.open();
    if (q.eof()) {
        ui::warning("Nessun percorso base configurato con la situazione \"FileCli\"");
        return false;
    }
    const QString id = q.asString("ID");
    const QString base = q.asString("PERCORSO_BASE");
    const QString utente = q.asString("PERCORSO_UTENTE");
    if (base.isEmpty()) {
        ui::warning("Nessuna directory configurata per il percorso base ID " + id);
        return false;
    }
    QString c = platform::normalizePath(base);
    // The user's path is relative to the base path and is added beneath it.
    if (!utente.isEmpty())
        c = platform::withSlash(c) + platform::normalizePath(utente);
    c = platform::findCaseInsensitive(c);
    if (!QFileInfo(c).isDir()) {
        ui::warning((utente.isEmpty() ? QStringLiteral("Percorso base ") : QStringLiteral("Percorso personalizzato utente ")) +
                    "\"" + c + "\" (ID " + id + ") non trovato");
        return false;
    }
    cartella = c;
    return true;
}

QString CartellaCliente(TTabXForm &s, const QString &codice, const QString &ragSoc)
{
    QString base;
    if (!FileCliente_CheckPercorsoBase(s, base))
        return {};
    TFileCliente_Directory d{base, codice, ragSoc};
    QString cartella = d.Cartella();
    // A folder of the same code made under an earlier name.
    QDir dir(base);
    // The prefix holds no wildcards of its own, because CodiceSicuro replaced them; only the final
    // "*" matches freely. After a change of name the old folder is therefore still found, and with
    // several the first by name is taken.
    const QStringList trovate = dir.entryList({d.Prefisso() + "*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (!trovate.isEmpty())
        cartella = platform::withSlash(base) + trovate.first();
    // Nothing from data may lead outside the base folder.
    const QString radice = QFileInfo(base).absoluteFilePath();
    const QString scelta = QFileInfo(cartella).absoluteFilePath();
    // The slash matters: without it "/dati/clienti2" would pass as lying inside "/dati/clienti".
    if (scelta != radice && !scelta.startsWith(platform::withSlash(radice))) {
        ui::error("Fallita creazione directory \"" + cartella + "\"");
        return {};
    }
    if (!QFileInfo(cartella).isDir() && !QDir().mkpath(cartella)) {
        ui::error("Fallita creazione directory \"" + cartella + "\"");
        return {};
    }
    return cartella;
}

void ApriCartellaCliente(TTabXForm &s, const QString &codice, const QString &ragSoc)
{
    const QString cartella = CartellaCliente(s, codice, ragSoc);
    if (cartella.isEmpty())
        return;
    // The replacement gets the path after the folder has been found or created, and the desktop is
    // then not called.
    if (g_apri) {
        g_apri(cartella);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(cartella)))
        ui::error("Operazione fallita (impossibile aprire la cartella \"" + cartella + "\")");
}

} // namespace parties
