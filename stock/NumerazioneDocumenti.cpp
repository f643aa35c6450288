/*
 * Works out the next number of a document series and builds the messages of the exceptions that
 * stop a numbering. prossimoNumero ranks the numbers by their leading digits, adds one to the
 * highest, then restores padding and suffix. Values stay text throughout, so long numbers cannot
 * overflow an integer. It keeps no state and reserves nothing: the result is only as current as
 * the list it is given.
 */
#include "stock/NumerazioneDocumenti.h"

#include "stock/NumeriDocumento.h"

#include <algorithm>
#include <stdexcept>

namespace stock {

using namespace numerazione;

namespace {

// A decimal text plus one.
QString piuUno(QString v)
{
    // Carries from the right: 1999 becomes 2000, while 999 runs out of digits and grows to 1000.
    int i = v.size() - 1;
    while (i >= 0 && v[i] == QLatin1Char('9'))
        v[i--] = QLatin1Char('0');
    if (i < 0)
        v.prepend(QLatin1Char('1'));
    else
        v[i] = QChar(v[i].unicode() + 1);
    return v;
}

} // namespace

QString prossimoNumero(const SerieNumerazione &serie, bool acquisti, const QStringList &esistenti)
{
    int cifre = serie.cifre;
    if (!acquisti && cifre < 4)
        cifre = 4;
    if (cifre < 0)
        cifre = 0;
    auto taglia = [](const QString &n) { return n.left(12); };
    if (acquisti && cifre == 0)
        return taglia(QStringLiteral("1") + serie.suffisso);
    const QString primo = QStringLiteral("1").rightJustified(cifre, QLatin1Char('0')) + serie.suffisso;

    // Descending order and the strict comparison below make the first text win among equal values:
    // of 7A and 7B, 7B stays. cima points into this list, which must not change afterwards.
    QStringList ordinati = esistenti;
    std::sort(ordinati.begin(), ordinati.end(), [](const QString &a, const QString &b) { return a > b; });
    const QString *cima = nullptr;
    QString migliore;
    for (const QString &n : ordinati) {
        if (cifreIniziali(n) == 0)
            continue;
        const QString v = valore(n);
        if (!cima || maggiore(v, migliore)) {
            cima = &n;
            migliore = v;
        }
    }
    if (!cima) {
        if (ordinati.isEmpty() || acquisti)
            return taglia(primo);
        throw std::runtime_error(
            QStringLiteral("'%1' non è un numero di documento valido").arg(ordinati.first()).toStdString());
    }
    // The value of "0000" is empty text, so it counts from "0" and gives "0001".
    const QString numero = piuUno(migliore.isEmpty() ? QStringLiteral("0") : migliore)
                               .rightJustified(cifre, QLatin1Char('0'));
    // Without a configured suffix, 0041/A is followed by 0042/A.
    const QString resto = serie.suffisso.isEmpty() ? cima->mid(cifreIniziali(*cima)) : serie.suffisso;
    return taglia(numero + resto);
}

static std::string testoFuoriSerie(const QString &serie, const QDate &data, const QString &ultimoNumero,
                                   const QDate &ultimaData)
{
    const QString formato = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("Impossibile numerare il documento del %1 nella serie %2: l'ultimo numero della serie è %3 "
                          "del %4 e un numero successivo non può avere una data anteriore")
        .arg(data.toString(formato), serie, ultimoNumero, ultimaData.toString(formato))
        .toStdString();
}

DataFuoriSerie::DataFuoriSerie(const QString &serie, const QDate &data, const QString &ultimoNumero,
                               const QDate &ultimaData)
    : std::runtime_error(testoFuoriSerie(serie, data, ultimoNumero, ultimaData))
{
}

QString SerieOccupata::testo(const QString &serie)
{
    return QStringLiteral("Un altro utente sta numerando un documento della serie %1: nessun numero è stato "
                          "assegnato. Riprovare tra qualche istante.")
        .arg(serie);
}

// Without a cause it still carries the lock conflict code, so handlers that test codes see a
// conflict either way.
SerieOccupata::SerieOccupata(const QString &serie, const db::Error *causa)
    : db::Error(testo(serie), causa ? causa->codes() : std::vector<long>{db::code::lockConflict},
                causa ? causa->sqlCode() : 0)
{
    if (causa)
        setEccezioneArchivio(QString(), causa->testoMotore());
}

} // namespace stock
