#include "ledger/RifiutiLeggibili.h"

#include "platform/db/RigaEliminata.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace ledger {

namespace {

Q_LOGGING_CATEGORY(registro, "quadrel.archivio")

// The journal's columns a user types or a document brings, as the windows
// name them.
QString nomeCampo(const QString &colonna)
{
    static const std::pair<const char *, const char *> nomi[] = {
        {"NDOCUMENTO", "Numero documento"},
        {"DESCRIZIONESUPPLEMENTARE", "Descrizione supplementare"},
        {"NUMEROPARTITA", "Numero partita"},
        {"CODICECLIENTE", "Codice cliente"},
        {"CODICEFORNITORE", "Codice fornitore"},
        {"LINEADOCUMENTO", "Linea documento"},
        {"NOTE", "Note"},
        {"CONTO", "Conto"},
        {"ESERCIZIO", "Esercizio"},
        {"ANNOCOMPLIQIVA", "Anno competenza liq. IVA"},
        {"MESECOMPLIQIVA", "Mese competenza liq. IVA"},
    };
    for (const auto &[c, n] : nomi)
        if (colonna == QLatin1String(c))
            return QString::fromUtf8(n);
    return colonna;
}

} // namespace

QString TestoTroppoLungo(const db::Error &e)
{
    constexpr long troncamento = 335544914; // isc_string_truncation
    if (!e.hasCode(troncamento))
        return QString();
    // The database layer checks every text against its column before the
    // engine sees it, and says which and how long; a truncation the engine
    // found itself (a value a procedure or trigger computed) names none.
    static const QRegularExpression re(
        QStringLiteral("Valore troppo lungo per la colonna ([A-Za-z0-9_$]+): (\\d+) caratteri, al massimo (\\d+)"));
    const QRegularExpressionMatch m = re.match(e.message());
    if (!m.hasMatch()) {
        RegistraTestoMotore(QStringLiteral("Testo troppo lungo"), e);
        return QStringLiteral("Un testo supera la lunghezza ammessa dall'archivio");
    }
    return QStringLiteral("Il campo \"%1\" è lungo %2 caratteri: al massimo %3")
        .arg(nomeCampo(m.captured(1)), m.captured(2), m.captured(3));
}

QString InUsoDaAltroUtente(const db::Error &e, const QString &cosa, const QString &contesto)
{
    if (!e.isLockConflict())
        return QString();
    // Deleted meanwhile: the database layer already says so in Italian.
    if (db::rigaEliminata(e))
        return e.message();
    RegistraTestoMotore(contesto.isEmpty() ? cosa : contesto, e);
    return QStringLiteral("%1 è in uso da un altro utente: non è stato memorizzato nulla. Riprovare tra qualche "
                          "istante.")
        .arg(cosa);
}

void RegistraTestoMotore(const QString &contesto, const db::Error &e)
{
    qCWarning(registro).noquote() << contesto + QStringLiteral(": ") +
                                         QString(e.testoMotore()).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

} // namespace ledger
