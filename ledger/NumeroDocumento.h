#pragma once
// A document's number as every road stores it, in the journal's entries and
// in the instalments alike: without the blanks around it, each apostrophe
// as the acute accent "´" (the apostrophe rule of the archive's free text).
// One spelling for every writer, so that an entry and its instalments name
// one document. Earlier versions stored some numbers with the apostrophe
// itself: a match reads both spellings (SpelliNumeroDocumento).

#include <QChar>
#include <QString>
#include <QStringList>

namespace ledger {

inline QString NumeroDocumento(const QString &numero)
{
    QString s = numero.trimmed();
    s.replace(QLatin1Char('\''), QChar(0x00B4));
    return s;
}

// The spellings a stored number of the document `numero` may have: as
// NumeroDocumento gives it, and with its accents as apostrophes (the
// trailing blanks the engine's comparison does not count). The first is
// the one to write.
inline QStringList SpelliNumeroDocumento(const QString &numero)
{
    const QString scritto = NumeroDocumento(numero);
    QString apice = scritto;
    apice.replace(QChar(0x00B4), QLatin1Char('\''));
    return {scritto, apice};
}

} // namespace ledger
