#pragma once
// A check that a title says what a window is, not how the program calls it
// inside: a class name ("QRaggruppamentiForm"), the window's object name, a
// table or list code ("CLASS1", "CLASSF2") or a search named only by its
// table ("Ricerca - CLASS1"), or a title that is a name in capitals alone
// ("CONSCONTCLI", "CLIENTI"; a short one such as "IBAN" is a word users
// know).
//
//   EXPECT_FALSE(qt::titoloInterno(dialogo->windowTitle(), dialogo->objectName()));

#include <QRegularExpression>
#include <QString>

namespace qt {

inline bool titoloInterno(const QString &titolo, const QString &nomeOggetto = QString())
{
    const QString t = titolo.trimmed();
    if (t.isEmpty())
        return false;
    if (!nomeOggetto.isEmpty() && (t == nomeOggetto || QStringLiteral("T") + t == nomeOggetto))
        return true;
    static const QRegularExpression classe(QStringLiteral("\\b[A-Za-z]+[a-z](Form|Frame|Dialog)\\b"));
    static const QRegularExpression codice(QStringLiteral("\\b[A-Z]{2,}(_[A-Z0-9_]+|[0-9]+)\\b"));
    static const QRegularExpression tabella(QStringLiteral("^Ricerca - [A-Z0-9_$]+$"));
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_$]{4,}$"));
    return classe.match(t).hasMatch() || codice.match(t).hasMatch() || tabella.match(t).hasMatch() ||
           nome.match(t).hasMatch();
}

} // namespace qt
