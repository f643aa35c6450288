/*
 * Rounds amounts, checks Italian tax codes and IBANs, and pads, cleans and wraps text. The checks
 * test length and characters before doing arithmetic, because the later steps index the text and
 * turn characters into numbers without testing them again. ControllaCodiceFiscale hands a
 * company's code to ControllaPartitaIVA and replaces its error text with a general one. The two
 * line-wrapping functions share estraiRiga and differ only in what they return at the end of the
 * text; a caller walks a text by adding the returned count to inizio.
 */
#include "framework/util/Utils.h"
#include "platform/core/Testo.h"

#include "platform/core/Formats.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

double Arrotonda(int decimali, long double valore)
{
    if (decimali < 0)
        decimali = 0;
    if (decimali > 9)
        decimali = 9;
    // NaN and the infinities go back unchanged: converting them to an integer below would be
    // undefined.
    if (!std::isfinite(valore))
        return double(valore);
    std::int64_t m = 1;
    for (int i = 0; i < decimali; ++i)
        m *= 10;
    // Scales the wanted decimals into the integer part, adds a half away from zero and lets the
    // integer cast drop the rest. With 0 decimals, -1.5 becomes -2.0000001 and is cut to -2.
    long double scaled = valore * (long double)m;
    scaled += valore >= 0 ? 0.5000001L : -0.5000001L;
    // Beyond the range of a 64-bit integer the value has no digits left at
    // that many decimals: it is already rounded.
    if (std::fabs(scaled) >= 9.2e18L)
        return double(valore);
    const std::int64_t t = (std::int64_t)scaled; // toward zero
    const long double r = (long double)t / (long double)m;
    // Written with that many decimals and read back: the nearest double to
    // the decimal result.
    char buf[64];
    // The longest text is a sign, 19 digits, a point and the decimals, well within the 64 bytes.
    std::snprintf(buf, sizeof buf, "%.*Lf", decimali, r);
    for (char *p = buf; *p; ++p)
        if (*p == ',') // never depend on the process locale
            *p = '.';
    return QString::fromLatin1(buf).toDouble();
}

platform::Importo Arrotonda(int decimali, const platform::Importo &valore)
{
    if (decimali >= platform::Importo::Decimals)
        return valore;
    return valore.rounded(decimali < 0 ? 0 : decimali, platform::Rounding::HalfAwayFromZero);
}

namespace {
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isUpperLetter(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }
} // namespace

bool ControllaPartitaIVA(const QString &testo, QString &messaggio)
{
    if (testo.size() != 11) {
        messaggio = QStringLiteral("Errore: la partita iva ha lunghezza diversa da 11 caratteri");
        return false;
    }
    // The loop goes on after a wrong character, so with several of them messaggio names the last.
    bool caratteriOk = true;
    for (QChar c : testo)
        if (!isAsciiDigit(c)) {
            messaggio = QStringLiteral("Errore: il carattere '") + c + QStringLiteral("' non è corretto nella partita iva.");
            caratteriOk = false;
        }
    if (!caratteriOk)
        return false;
    int somma = 0;
    for (int i = 0; i < 10; ++i) {
        int cifra = testo[i].unicode() - '0';
        if ((i + 1) % 2 == 1)
            somma += cifra;
        else {
            // Digits in even positions are doubled, and a two-digit result is reduced to the sum
            // of its digits: 7 gives 14, then 5.
            int doppio = cifra * 2;
            if (cifra > 4)
                doppio -= 9;
            somma += doppio;
        }
    }
    // The check digit brings the sum up to a multiple of ten: 37 needs 3. The outer remainder
    // turns the 10 obtained from a sum such as 40 into 0.
    const int controllo = (10 - somma % 10) % 10;
    if (controllo != testo[10].unicode() - '0') {
        messaggio = QStringLiteral("Errore: c'è una cifra errata nella partita iva");
        return false;
    }
    // Digits 8 to 10 must be 1 to 100 or one of four special values, even when the check digit is
    // right.
    const int ufficio = testo.mid(7, 3).toInt();
    if (!((ufficio >= 1 && ufficio <= 100) || ufficio == 120 || ufficio == 121 || ufficio == 888 || ufficio == 999)) {
        messaggio = QStringLiteral("C'è un errore nelle ultime quattro cifre della partita iva");
        return false;
    }
    // Needed on its own: "00000000018" passes both the check digit and the test on digits 8 to 10.
    if (testo.left(7) == QLatin1String("0000000")) {
        messaggio = QStringLiteral("Errore: verificare le cifre della partita iva");
        return false;
    }
    messaggio = QStringLiteral("OK");
    return true;
}

namespace {
// Values of the characters in odd positions (1st, 3rd, ...) of a fiscal
// code; digits take the value of the letter in the same place (0 as A, ...).
const int kDispari[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18,
                          20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};

// Maps 0-9 to 0-9 and A-Z to 0-25. The character must already be checked, since the result indexes
// kDispari.
int indiceCF(QChar c) { return isAsciiDigit(c) ? c.unicode() - '0' : c.unicode() - 'A'; }
} // namespace

bool ControllaCodiceFiscale(const QString &testo, bool persona, QString &messaggio)
{
    if (!persona) {
        if (ControllaPartitaIVA(testo, messaggio)) {
            messaggio = QStringLiteral("OK");
            return true;
        }
        messaggio = QStringLiteral("Errore: il codice fiscale interpretato come partita iva è errato");
        return false;
    }
    if (testo.size() != 16) {
        messaggio = QStringLiteral("Errore: il codice fiscale ha lunghezza diversa da 16 caratteri");
        return false;
    }
    bool caratteriOk = true;
    // Only the first 15 characters are tested here. The 16th is compared with a computed capital
    // letter, so a wrong one fails there. Lower case is refused, not converted.
    for (int i = 0; i < 15; ++i) {
        QChar c = testo[i];
        if (!isAsciiDigit(c) && !isUpperLetter(c)) {
            messaggio = QStringLiteral("Errore: nel codice fiscale il carattere '") + c + QStringLiteral("' è errato");
            caratteriOk = false;
        }
    }
    if (!caratteriOk)
        return false;
    int somma = 0;
    for (int i = 0; i < 15; ++i) {
        const int k = indiceCF(testo[i]);
        // In an odd position both "C" and "2" have index 2 and add 5; in an even position they add
        // 2.
        somma += (i % 2 == 0) ? kDispari[k] : k; // i from 0: even i is an odd position
    }
    const QChar atteso = QChar('A' + somma % 26);
    if (testo[15] != atteso) {
        messaggio = QStringLiteral("Errore: c'è un carattere errato nel codice fiscale");
        return false;
    }
    messaggio = QStringLiteral("OK");
    return true;
}

void ControllaIBAN(const QString &testoIn, QString &messaggio)
{
    // The function returns nothing, so an empty messaggio is the only sign of a valid code and an
    // old text must not survive.
    messaggio.clear();
    // Lower case is accepted through this conversion; blanks between groups are refused by the
    // character test below.
    const QString testo = testoIn.toUpper();
    if (testo.size() < 5) {
        messaggio = QStringLiteral("Codice IBAN errato: la lunghezza minima è di 5 caratteri");
        return;
    }
    static const QString validi = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVXYWZ");
    for (QChar c : testo)
        if (!validi.contains(c)) {
            messaggio = QStringLiteral("Codice IBAN errato: il carattere ") + QLatin1Char('"') + c + QLatin1Char('"') +
                        QStringLiteral(" non è") + QStringLiteral("valido");
            return;
        }
    if (!isUpperLetter(testo[0]) || !isUpperLetter(testo[1])) {
        messaggio = QStringLiteral("Codice IBAN errato: i primi 2 caratteri devono essere lettere");
        return;
    }
    if (!isAsciiDigit(testo[2]) || !isAsciiDigit(testo[3])) {
        messaggio = QStringLiteral("Codice IBAN errato: i caratteri 3 e 4 devono essere numeri");
        return;
    }
    const QString spostato = testo.mid(4) + testo.left(4);
    QString cifre;
    // Letters become two digits, A as 10 up to Z as 35, which makes the code one long decimal
    // number.
    for (QChar c : spostato)
        cifre += isAsciiDigit(c) ? QString(c) : QString::number(c.unicode() - 'A' + 10);
    qint64 resto = 0;
    // The number is too long for 64 bits, so its remainder by 97 is taken eight digits at a time.
    // Putting the previous remainder, at most 96, before the next piece gives the same result as
    // one division and never exceeds ten digits.
    for (int i = 0; i < cifre.size(); i += 8) {
        const QString pezzo = QString::number(resto) + cifre.mid(i, 8);
        resto = pezzo.toLongLong() % 97;
    }
    if (resto != 1)
        messaggio = QStringLiteral("Codice IBAN errato");
}

QString RiempiSinistra(const QString &testo, int larghezza, QChar carattere)
{
    // A text already wide enough is returned whole, never cut, unlike in AllineaDestra and
    // AllineaSinistra. "7" to width 3 with "0" gives "007".
    return testo.size() >= larghezza ? testo : QString(larghezza - testo.size(), carattere) + testo;
}

QString RiempiDestra(const QString &testo, int larghezza, QChar carattere)
{
    return testo.size() >= larghezza ? testo : testo + QString(larghezza - testo.size(), carattere);
}

QString AllineaDestra(const QString &testo, int larghezza)
{
    if (larghezza <= 0)
        return QString();
    const qsizetype n = platform::lunghezzaCaratteri(testo);
    return n >= larghezza ? platform::primiCaratteri(testo, larghezza) : QString(larghezza - n, QLatin1Char(' ')) + testo;
}

QString AllineaSinistra(const QString &testo, int larghezza)
{
    if (larghezza <= 0)
        return QString();
    const qsizetype n = platform::lunghezzaCaratteri(testo);
    return n >= larghezza ? platform::primiCaratteri(testo, larghezza) : testo + QString(larghezza - n, QLatin1Char(' '));
}

bool SoloCifre(const QString &testo)
{
    if (testo.isEmpty())
        return false;
    // A sign, a blank or a separator also makes the answer false.
    for (QChar c : testo)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

bool IsLettera(QChar c) { return isUpperLetter(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')); }

bool IsCifra(QChar c) { return isAsciiDigit(c); }

bool DataValida(double data) { return data != 0.0 && data != -1.0; }

bool DataValida(const QDate &data)
{
    return data.isValid() && data != QDate(1899, 12, 30) && data != QDate(1899, 12, 29);
}

QString EliminaSpaziFinali(const QString &testo)
{
    int n = testo.size();
    while (n > 0 && testo[n - 1] == QLatin1Char(' '))
        --n;
    return testo.left(n);
}

QString SostituisciACapo(const QString &testo)
{
    // CR LF becomes two blanks, so the length and the positions in the text stay the same.
    QString r = testo;
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

QString EstraiElemento(const QString &testo, int elemento, QChar separatore)
{
    if (elemento <= 0)
        return QString();
    QString resto = testo;
    // Drops one leading item per turn. Item 2 of "a;b c;d" leaves "b c;d", then "b c" after the
    // cut and "bc" without blanks. Once the separators run out the rest stays empty.
    for (int i = 1; i < elemento; ++i) {
        const int p = resto.indexOf(separatore);
        resto = p < 0 ? QString() : resto.mid(p + 1);
    }
    const int p = resto.indexOf(separatore);
    if (p >= 0)
        resto.truncate(p);
    resto.remove(QLatin1Char(' '));
    return resto;
}

QString FormattaNumeroIntero(double valore)
{
    // Only an exact zero gives the empty text; 0.001 still goes through the format.
    return valore == 0.0 ? QString() : fmt::formatFloat(QStringLiteral("#,##0"), valore);
}

QString FormattaNumeroDueDecimali(double valore)
{
    return valore == 0.0 ? QString() : fmt::formatFloat(QStringLiteral("#,##0.00"), valore);
}

namespace {
// Copies characters until a line end, a blank whose next word does not fit, or a full line. In
// "uno due tre" with width 7 it yields "uno due" and returns 8, the blank included. The width must
// be at least 1: with 0 a word would return 0 and the caller would not advance.
int estraiRiga(const QString &testo, QString &riga, int inizio, int larghezza, int allaFine)
{
    riga.clear();
    const int n = testo.size();
    int pos = inizio < 0 ? 0 : inizio;
    int copiati = 0;
    for (;;) {
        // The end of the text and the line ends are tested before the width, so a line that is
        // exactly full also consumes its line break and no empty line follows. A NUL character
        // counts as the end.
        if (pos >= n || testo[pos].isNull())
            return allaFine < 0 ? copiati : allaFine;
        const QChar c = testo[pos];
        // CR LF, a lone LF (what Qt's text boxes store) and a lone CR each
        // end the line and are consumed, and nothing after them.
        if (c == QLatin1Char('\r'))
            return copiati + (pos + 1 < n && testo[pos + 1] == QLatin1Char('\n') ? 2 : 1);
        if (c == QLatin1Char('\n'))
            return copiati + 1;
        if (c == QLatin1Char(' ')) {
            int parola = 0;
            for (int k = pos + 1; k < n && parola < larghezza; ++k) {
                const QChar w = testo[k];
                if (w == QLatin1Char(' ') || w == QLatin1Char('\r') || w == QLatin1Char('\n') || w.isNull())
                    break;
                ++parola;
            }
            // The blank itself takes one place, hence the equality: after "uno", "due" needs width
            // 7, and with 6 the line breaks here. The blank is consumed but not copied.
            if (copiati + parola >= larghezza)
                return copiati + 1;
        }
        if (copiati >= larghezza) { // a word longer than the line is split
            // never inside a character: the first half of a surrogate pair
            // goes to the next line with its second half
            if (c.isLowSurrogate() && copiati > 1 && riga.back().isHighSurrogate()) {
                // The test on copiati keeps the returned count above zero, so at width 1 a pair is
                // split rather than stopping the caller's progress.
                riga.chop(1);
                return copiati - 1;
            }
            return copiati;
        }
        riga += c;
        ++copiati;
        ++pos;
    }
    return copiati;
}
} // namespace

int EstraiRigaTesto(const QString &testo, QString &riga, int inizio, int larghezza)
{
    return estraiRiga(testo, riga, inizio, larghezza, -1);
}

int EstraiRigaTestoConFine(const QString &testo, QString &riga, int inizio, int larghezza)
{
    // A line consumes at most larghezza + 2 characters, so 1025 cannot be mistaken for a count
    // while the width is at most 1022. A text closed by a line break gives its count first, and
    // 1025 with an empty riga on the next call.
    return estraiRiga(testo, riga, inizio, larghezza, 1025);
}
