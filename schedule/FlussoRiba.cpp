#include "schedule/FlussoRiba.h"

#include "schedule/TDataModuleScadPagF.h"

#include "framework/session/TTabXForm.h"
#include "platform/db/Database.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>
#include <QHash>

namespace schedule {

namespace {

QString virgolette(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Left-aligned in n: blanks after, a longer text cut.
QString sx(const QString &t, int n) { return TestoRiba(t).left(n).leftJustified(n, QLatin1Char(' ')); }

// One character as the file carries it (see TestoRiba).
char carattere(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x20 && u < 0x7F)
        return char(u);
    return char(TestoRiba(QString(c)).at(0).unicode());
}

// The records are composed as the file's bytes: a string per record or per
// field, and a conversion per line, cost more than the checks and the read
// of the session together. Each record is composed here, on the stack, and
// appended to the file's buffer whole (appending to it a character at a
// time costs as much again). A record keeps at most its first 120
// characters, so what would go past the room here is never kept: it is
// counted, not stored.
class Riga {
public:
    qsizetype size() const { return m_n; }
    const char *data() const { return m_b; }
    void clear() { m_n = 0; }
    Riga &operator+=(char c)
    {
        if (m_n < kSpazio)
            m_b[m_n] = c;
        ++m_n;
        return *this;
    }
    Riga &operator+=(const char *t) { return append(t, qsizetype(std::strlen(t))); }
    Riga &operator+=(const QByteArray &t) { return append(t.constData(), t.size()); }
    Riga &append(const char *t, qsizetype k)
    {
        if (m_n < kSpazio)
            std::memcpy(m_b + m_n, t, size_t(std::min(k, kSpazio - m_n)));
        m_n += k;
        return *this;
    }
    Riga &append(qsizetype k, char c)
    {
        if (m_n < kSpazio)
            std::memset(m_b + m_n, c, size_t(std::min(k, kSpazio - m_n)));
        m_n += k;
        return *this;
    }
    // Cut, or filled with `c`, to `k` characters (k within the room).
    void resize(qsizetype k, char c)
    {
        if (k > m_n)
            std::memset(m_b + m_n, c, size_t(k - m_n));
        m_n = k;
    }

private:
    static constexpr qsizetype kSpazio = 256;
    char m_b[kSpazio];
    qsizetype m_n = 0;
};

// At most `n` characters of `t` as the file carries them, appended to
// `out` (with `aCapo` a CR LF is one blank, as senzaACapo makes it); the
// number appended.
qsizetype aggiungiTesto(Riga &out, QStringView t, qsizetype n, bool aCapo = false)
{
    qsizetype scritti = 0;
    for (qsizetype i = 0; i < t.size() && scritti < n; ++i, ++scritti) {
        const QChar c = t[i];
        if (aCapo && c == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n')) {
            out += ' ';
            ++i;
            continue;
        }
        out += carattere(c);
    }
    return scritti;
}

// A field of `n` characters: sx of its texts' concatenation.
class Campo {
public:
    Campo(Riga &out, qsizetype n) : m_out(out), m_resto(n) {}
    ~Campo() { m_out.append(m_resto, ' '); }
    Campo(const Campo &) = delete;
    Campo &operator=(const Campo &) = delete;
    Campo &operator()(QStringView t, bool aCapo = false)
    {
        m_resto -= aggiungiTesto(m_out, t, m_resto, aCapo);
        return *this;
    }
    // Characters that need no conversion.
    Campo &ascii(const char *t, qsizetype k)
    {
        k = std::min(k, m_resto);
        m_out.append(t, k);
        m_resto -= k;
        return *this;
    }

private:
    Riga &m_out;
    qsizetype m_resto;
};

void campo(Riga &out, QStringView t, qsizetype n, bool aCapo = false) { Campo(out, n)(t, aCapo); }

// contatore(v, cifre)
void contatore(Riga &out, qint64 v, int cifre)
{
    char b[24];
    int k = 0;
    qint64 x = v < 0 ? -v : v;
    do {
        b[k++] = char('0' + x % 10);
        x /= 10;
    } while (x > 0);
    if (v < 0)
        b[k++] = '-';
    if (k < cifre)
        out.append(cifre - k, '0');
    while (k > 0)
        out += b[--k];
}

// The record begun at `inizio` filled with blanks (or cut) to `lunghezza`,
// then `coda` and the line's end.
void chiudi(Riga &out, qsizetype inizio, qsizetype lunghezza, const char *coda = "")
{
    out.resize(inizio + lunghezza, ' ');
    out += coda;
    out += "\r\n";
}

// Two digits of `v` (0-99).
void dueCifre(QChar *p, int v)
{
    p[0] = QLatin1Char(char('0' + v / 10));
    p[1] = QLatin1Char(char('0' + v % 10));
}

// ABI and CAB codes: right-aligned in 5 (first 5 of a longer text), every
// blank of the 5 a zero.
QString zf5(const QString &t)
{
    QString s = TestoRiba(t).left(5).rightJustified(5, QLatin1Char(' '));
    return s.replace(QLatin1Char(' '), QLatin1Char('0'));
}

QString contatore(qint64 n, int cifre) { return QString::number(n).rightJustified(cifre, QLatin1Char('0')); }

QString data6(const QDate &d)
{
    if (!d.isValid())
        return QString(6, QLatin1Char(' '));
    if (d.year() < 1 || d.year() > 9999)
        return d.toString(QStringLiteral("ddMMyy"));
    QString s(6, Qt::Uninitialized);
    dueCifre(s.data(), d.day());
    dueCifre(s.data() + 2, d.month());
    dueCifre(s.data() + 4, d.year() % 100);
    return s;
}

// dd/MM/yyyy
QString data10(const QDate &d)
{
    if (d.year() < 1000 || d.year() > 9999)
        return d.toString(QStringLiteral("dd/MM/yyyy"));
    QString s(10, Qt::Uninitialized);
    dueCifre(s.data(), d.day());
    s[2] = QLatin1Char('/');
    dueCifre(s.data() + 3, d.month());
    s[5] = QLatin1Char('/');
    dueCifre(s.data() + 6, d.year() / 100);
    dueCifre(s.data() + 8, d.year() % 100);
    return s;
}

// data6, appended.
void data6(Riga &out, const QDate &d)
{
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) {
        out += data6(d).toLatin1();
        return;
    }
    char b[6];
    const int g = d.day(), m = d.month(), a = d.year() % 100;
    b[0] = char('0' + g / 10), b[1] = char('0' + g % 10);
    b[2] = char('0' + m / 10), b[3] = char('0' + m % 10);
    b[4] = char('0' + a / 10), b[5] = char('0' + a % 10);
    out.append(b, 6);
}

// zf5, appended.
void zf5(Riga &out, QStringView t)
{
    const qsizetype n = std::min<qsizetype>(t.size(), 5);
    out.append(5 - n, '0');
    for (qsizetype i = 0; i < n; ++i) {
        const char c = carattere(t[i]);
        out += c == ' ' ? '0' : c;
    }
}

// FormattaImportoRiba, appended: the usual formats (the comma, or a point
// that the comma format does not hold) written digit by digit, the others
// through the formatter.
void importoRiba(Riga &out, int larghezza, const Importo &importo, int separatoreDecimali,
                 const QString &specificato)
{
    if (separatoreDecimali != 0 && separatoreDecimali != 1) {
        out += FormattaImportoRiba(larghezza, importo, separatoreDecimali, specificato).toLatin1();
        return;
    }
    const qint64 centesimi = importo.rounded(2).scaled() / 100;
    const qint64 a = centesimi < 0 ? -centesimi : centesimi;
    if (centesimi < 0)
        out += '-';
    contatore(out, a / 100, larghezza - 3);
    out += ',';
    contatore(out, a % 100, 2);
}

// A record's fields filled with blanks (or cut) to `lunghezza`, then what
// completes it.
QString chiudi(const QString &campi, int lunghezza, const QString &coda = QString())
{
    return campi.left(lunghezza).leftJustified(lunghezza, QLatin1Char(' ')) + coda;
}

QString senzaACapo(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

int intero(const QString &s, int predefinito)
{
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? n : predefinito;
}

} // namespace

QString TestoRiba(const QString &testo)
{
    QString out;
    out.reserve(testo.size());
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            out += c;
            continue;
        }
        if (u == 0x00B4 || u == 0x2018 || u == 0x2019) {
            out += QLatin1Char('\'');
            continue;
        }
        const QString d = QString(c).normalized(QString::NormalizationForm_D);
        const QChar base = d.isEmpty() ? QChar() : d.at(0);
        out += (base.unicode() >= 0x20 && base.unicode() < 0x7F) ? base : QLatin1Char(' ');
    }
    return out;
}

ImpostazioniRiba ImpostazioniRiba::Leggi(TTabXForm &s)
{
    // Every setting of the file by one read of the settings table.
    static const QStringList nomi = {
        QStringLiteral("PercorsoExportRIBA"),        QStringLiteral("FTE_RagSocCedente"),
        QStringLiteral("FTE_IndirizzoCedente"),      QStringLiteral("FTE_CapCedente"),
        QStringLiteral("FTE_CittaCedente"),          QStringLiteral("FTE_ProvinciaCedente"),
        QStringLiteral("FTE_PICedente"),             QStringLiteral("FTE_CFCedente"),
        QStringLiteral("RIBA_CodFissoTestaRiba"),    QStringLiteral("RIBA_CodFissoCodaRiba"),
        QStringLiteral("RIBA_CodiceSIACliente"),     QStringLiteral("RIBA_NomeSupporto"),
        QStringLiteral("RIBA_PosCinRecord14"),       QStringLiteral("RIBA_ProvinciaSeparata"),
        QStringLiteral("RIBA_ProvinciaIntendenza"),  QStringLiteral("RIBA_NumAutorizzIntendenza"),
        QStringLiteral("RIBA_DataConcessIntendenza"), QStringLiteral("RIBA_SeparatoreDecimali"),
        QStringLiteral("RIBA_SeparatoreSpecificato"), QStringLiteral("AbilitaCodPersAlternativo")};
    const QHash<QString, QString> valori = s.ValoriTabX(nomi);
    auto v = [&valori](const char *nome) { return valori.value(QString::fromLatin1(nome)); };
    ImpostazioniRiba i;
    i.percorsoExport = v("PercorsoExportRIBA");
    i.ragSoc = v("FTE_RagSocCedente");
    i.indirizzo = v("FTE_IndirizzoCedente");
    i.cap = v("FTE_CapCedente");
    i.citta = v("FTE_CittaCedente");
    i.provincia = v("FTE_ProvinciaCedente");
    i.piCedente = v("FTE_PICedente");
    i.cfCedente = v("FTE_CFCedente");
    i.codTesta = v("RIBA_CodFissoTestaRiba");
    if (i.codTesta.isEmpty())
        i.codTesta = QStringLiteral("IB");
    i.codCoda = v("RIBA_CodFissoCodaRiba");
    if (i.codCoda.isEmpty())
        i.codCoda = QStringLiteral("EF");
    i.codiceSIA = v("RIBA_CodiceSIACliente");
    i.nomeSupporto = v("RIBA_NomeSupporto");
    i.posCinRecord14 = intero(v("RIBA_PosCinRecord14"), 1);
    i.provinciaSeparata = v("RIBA_ProvinciaSeparata") == QLatin1String("1");
    i.provinciaIntendenza = v("RIBA_ProvinciaIntendenza");
    i.numAutorizzIntendenza = v("RIBA_NumAutorizzIntendenza");
    i.dataConcessIntendenza = QDate::fromString(v("RIBA_DataConcessIntendenza").trimmed(), QStringLiteral("dd/MM/yyyy"));
    i.separatoreDecimali = intero(v("RIBA_SeparatoreDecimali"), 0);
    i.separatoreSpecificato = v("RIBA_SeparatoreSpecificato");
    i.codPersAlternativo = v("AbilitaCodPersAlternativo") == QLatin1String("1");
    return i;
}

QString FormattaImportoRiba(int larghezza, const Importo &importo, int separatoreDecimali, const QString &specificato)
{
    const Importo r = importo.rounded(2);
    const qint64 centesimi = r.scaled() / 100;
    const qint64 a = centesimi < 0 ? -centesimi : centesimi;
    QString s = QString::number(a / 100).rightJustified(larghezza - 3, QLatin1Char('0')) + QLatin1Char(',') +
                QString::number(a % 100).rightJustified(2, QLatin1Char('0'));
    if (centesimi < 0)
        s.prepend(QLatin1Char('-'));
    switch (separatoreDecimali) {
    case 1: {
        const int p = s.indexOf(QLatin1Char('.'));
        if (p >= 0)
            s[p] = QLatin1Char(',');
        break;
    }
    case 2:
    case 3: {
        int p = s.indexOf(QLatin1Char('.'), 1);
        if (p < 0)
            p = s.indexOf(QLatin1Char(','), 1);
        if (p < 0)
            break;
        if (separatoreDecimali == 2)
            s = QLatin1Char('0') + s.left(p) + s.mid(p + 1);
        else
            s = s.left(p) + TestoRiba(specificato) + s.mid(p + 1);
        break;
    }
    default:
        break;
    }
    return s;
}

bool NelFlussoRiba(const RataRiba &r)
{
    return !r.notaCredito && !r.pagata && !r.insoluta && !r.emessa && !r.importo.isZero();
}

bool CodiceBancaDiCifre(const QString &codice, qsizetype cifre)
{
    if (codice.size() != cifre)
        return false;
    for (QChar c : codice)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

namespace {

// What the file must not carry, or could not carry without shifting a
// record's fields: left out with a warning, or refused naming the
// instalment. The bills it takes go into `f`'s keys and total (each to the
// cent its "14" record asks: the trailer's total is the sum of what the
// records ask). False when a refusal forbids the file.
bool scegliRate(const ImpostazioniRiba &imp, const std::vector<const RataRiba *> &rate, FlussoRiba &f)
{
    auto importo = [&](int n, const Importo &v) {
        return FormattaImportoRiba(n, v, imp.separatoreDecimali, imp.separatoreSpecificato);
    };
    for (const RataRiba *pr : rate) {
        const RataRiba &r = *pr;
        auto rifiuta = [&](const QString &m, bool bloccante = true) {
            TSegnalazioniScad s;
            s.DataDocumento = r.dataDocumento;
            s.NumeroDocumento = r.numeroDocumento;
            s.CodicePersona = r.codicePersona;
            s.NumeroRata = r.numeroRata;
            s.Messaggio = m;
            s.Bloccante = bloccante;
            f.segnalazioni.push_back(s);
        };
        if (!NelFlussoRiba(r)) {
            rifiuta(r.notaCredito ? QStringLiteral("Nota di credito: esclusa dal flusso RiBa")
                    : r.pagata    ? QStringLiteral("Rata già pagata: esclusa dal flusso RiBa")
                    : r.insoluta  ? QStringLiteral("Rata insoluta: esclusa dal flusso RiBa")
                    : r.emessa    ? QStringLiteral("Rata già emessa (richiesta di pagamento già presentata): "
                                                   "esclusa dal flusso RiBa")
                                  : QStringLiteral("Importo rata ") +
                                      virgolette(r.importo.format(QStringLiteral("#,##0.00"))) +
                                      QStringLiteral(": esclusa dal flusso RiBa"),
                    false);
            continue;
        }
        // Record 14 tells the bank the day to collect on.
        if (!r.dataScadenza.isValid())
            rifiuta(QStringLiteral("Data scadenza mancante: la rata non può essere presentata nel flusso RiBa"));
        // The file's zero-filling would turn any other code into the digits
        // of another branch.
        if (!AbiRiba(r.abi))
            rifiuta(r.abi.isEmpty() ? QStringLiteral("Codice ABI mancante")
                                    : QStringLiteral("Codice ABI ") + virgolette(r.abi) + QStringLiteral(" errato"));
        if (!CabRiba(r.cab))
            rifiuta(r.cab.isEmpty() ? QStringLiteral("Codice CAB mancante")
                                    : QStringLiteral("Codice CAB ") + virgolette(r.cab) + QStringLiteral(" errato"));
        if (r.importo.isNegative())
            rifiuta(QStringLiteral("Importo rata ") + virgolette(r.importo.format(QStringLiteral("#,##0.00"))) +
                    QStringLiteral(" non valido per il flusso RiBa"));
        else if (importo(13, r.importo).size() != 13)
            rifiuta(QStringLiteral("Importo rata ") + virgolette(r.importo.format(QStringLiteral("#,##0.00"))) +
                    QStringLiteral(" troppo grande per il flusso RiBa"));
        f.chiavi.push_back(r.codiceInterno);
        f.totale += r.importo.rounded(2);
    }
    if (importo(15, f.totale).size() != 15) {
        TSegnalazioniScad s;
        s.Messaggio = QStringLiteral("Totale delle rate troppo grande per il flusso RiBa");
        s.Bloccante = true;
        f.segnalazioni.push_back(s);
    }
    if (!ContieneBloccanti(f.segnalazioni))
        return true;
    f.chiavi.clear();
    f.totale = Importo();
    return false;
}

// What every bill's records repeat (our bank, the firm, the date),
// composed once for the file.
struct PartiComuni {
    PartiComuni(const ImpostazioniRiba &imp, const TBanca &nsBanca, const QDate &oggi)
    {
        data = data6(oggi);
        sia = sx(imp.codiceSIA, 5);
        nsAbi = zf5(nsBanca.CodiceBancaABI);
        const QString nsCab = zf5(nsBanca.CodiceSportelloCAB);
        const QString ragSoc = senzaACapo(imp.ragSoc);
        const QString cin = TestoRiba(nsBanca.CodiceCIN).left(1);
        const bool conCin = !cin.isEmpty() && imp.posCinRecord14 != 3;
        const QString idCedente = imp.piCedente.isEmpty() ? imp.cfCedente : imp.piCedente;
        data8 = data.toLatin1();
        nostri = (nsAbi + nsCab + sx(nsBanca.NsNumContoCorrente, 12)).toLatin1();
        dopoConto = (sia + QLatin1Char('4') + sx(nsBanca.NsNumContoCorrente, 16)).toLatin1();
        cedente20 = (sx(ragSoc.mid(0, 24), 24) + sx(ragSoc.mid(24, 24), 24) + sx(imp.indirizzo, 24) +
                     sx(imp.cap + QLatin1Char(' ') + imp.citta + QLatin1Char(' ') + imp.provincia, 24))
                        .toLatin1();
        cedente50 = (QString(10, QLatin1Char(' ')) + sx(idCedente, 16)).toLatin1();
        QString autorizz = sx(imp.numAutorizzIntendenza, 10);
        autorizz.replace(QLatin1Char(' '), QLatin1Char('0'));
        intendenza51 = (sx(ragSoc, 20) + sx(imp.provinciaIntendenza, 15) + autorizz +
                        (imp.dataConcessIntendenza.isValid() ? data6(imp.dataConcessIntendenza)
                                                             : QStringLiteral("000000")))
                           .toLatin1();
        cin8 = conCin ? cin.toLatin1() : QByteArray();
        lungConto = (conCin && imp.posCinRecord14 == 2) ? 11 : 12;
    }
    QString data, sia, nsAbi;
    QByteArray data8, nostri, dopoConto, cedente20, cedente50, intendenza51, cin8;
    int lungConto = 12;
};

// The file's header record.
QByteArray testaFile(const ImpostazioniRiba &imp, const PartiComuni &c)
{
    return chiudi(QLatin1Char(' ') + TestoRiba(imp.codTesta) + c.sia + c.nsAbi + c.data + sx(imp.nomeSupporto, 20) + c.data, 113,
                  QStringLiteral("E      "))
               .toLatin1() +
           "\r\n";
}

// The file's trailer record: the bills `n`, their total and the count of
// the `righe` records before it, itself included.
QByteArray codaFile(const ImpostazioniRiba &imp, const PartiComuni &c, qint64 n, const QString &totale,
                    qsizetype righe)
{
    return chiudi(QLatin1Char(' ') + TestoRiba(imp.codCoda) + c.sia + c.nsAbi + c.data + sx(imp.nomeSupporto, 20) + c.data +
                      contatore(n, 7) + totale + QStringLiteral("000000000000000") + contatore(righe + 1, 7) +
                      QStringLiteral("00000000"),
                  113, QStringLiteral("E      "))
               .toLatin1() +
           "\r\n";
}

// The seven records of the bill numbered `n` (14, 20, 30, 40, 50, 51, 70),
// appended to `out`; `l` is the record being composed, reused.
void scriviRata(const ImpostazioniRiba &imp, const PartiComuni &c, const RataRiba &r, qint64 n, Riga &l,
                QByteArray &out)
{
    auto inizia = [&](const char *tipo) {
        l.clear();
        l += tipo;
        contatore(l, n, 7);
        return qsizetype(0);
    };
    auto fine = [&](qsizetype i, qsizetype lunghezza, const char *coda = "") {
        chiudi(l, i, lunghezza, coda);
        out.append(l.data(), l.size());
    };

    qsizetype i = inizia(" 14");
    l += c.data8;
    l.append(6, ' ');
    data6(l, r.dataScadenza);
    l += "30000";
    importoRiba(l, 13, r.importo, imp.separatoreDecimali, imp.separatoreSpecificato);
    l += '-';
    l += c.cin8;
    l += c.nostri;
    zf5(l, r.abi);
    zf5(l, r.cab);
    campo(l, r.contoCorrente, c.lungConto);
    l += c.dopoConto;
    fine(i, 119, "E");

    i = inizia(" 20");
    l += c.cedente20;
    fine(i, 120);

    i = inizia(" 30");
    campo(l, r.ragSoc, 60, true);
    campo(l, r.idFiscale, 16);
    fine(i, 120);

    i = inizia(" 40");
    campo(l, r.indirizzo, 30, true);
    campo(l, r.capCliente, 5);
    if (imp.provinciaSeparata) {
        campo(l, r.cittaCliente, 23);
        campo(l, r.provinciaCliente, 2);
    } else {
        Campo(l, 25)(r.cittaCliente)(u" ")(r.provinciaCliente);
    }
    campo(l, r.descrizioneBanca, 50);
    fine(i, 120);

    i = inizia(" 50");
    {
        Campo fattura(l, 80);
        fattura(u"FATTURA ")(r.numeroDocumento)(u" DEL ");
        if (r.dataDocumento.isValid())
            fattura(data10(r.dataDocumento));
        if (!r.note.isEmpty())
            fattura(u" ")(r.note, true);
    }
    l += c.cedente50;
    fine(i, 120);

    i = inizia(" 51");
    contatore(l, n, 10);
    l += c.intendenza51;
    fine(i, 120);

    i = inizia(" 70");
    fine(i, 120);
}

// The settings whose values the records cannot carry without moving the
// fields after them: each refused naming the setting.
std::vector<QString> impostazioniErrate(const ImpostazioniRiba &imp)
{
    std::vector<QString> errori;
    auto codice = [&](const QString &valore, const char *nome, const char *quale) {
        const QString c = TestoRiba(valore);
        if (c.size() != 2)
            errori.push_back(QStringLiteral("Attenzione: il codice fisso di %1 del flusso RiBa (%2) ")
                                 .arg(QLatin1String(quale), QLatin1String(nome)) +
                             virgolette(c) + QStringLiteral(" deve essere di 2 caratteri"));
    };
    codice(imp.codTesta, "RIBA_CodFissoTestaRiba", "testa");
    codice(imp.codCoda, "RIBA_CodFissoCodaRiba", "coda");
    if (imp.separatoreDecimali == 3) {
        const QString s = TestoRiba(imp.separatoreSpecificato);
        if (s.size() != 1 || s.at(0).isDigit())
            errori.push_back(QStringLiteral("Attenzione: il separatore dei decimali del flusso RiBa "
                                            "(RIBA_SeparatoreSpecificato) ") +
                             virgolette(s) + QStringLiteral(" deve essere un solo carattere, non una cifra"));
    }
    return errori;
}

// The instalments are taken where they are (a session's rows or the
// caller's list): a copy of each would cost as much as its records.
FlussoRiba componi(const ImpostazioniRiba &imp, const TBanca &nsBanca, const QDate &oggi,
                   const std::vector<const RataRiba *> &rate)
{
    FlussoRiba f;
    if (const std::vector<QString> errori = impostazioniErrate(imp); !errori.empty()) {
        for (const QString &m : errori) {
            TSegnalazioniScad s;
            s.Messaggio = m;
            s.Bloccante = true;
            f.segnalazioni.push_back(s);
        }
        return f;
    }
    const bool nsCodici = AbiRiba(nsBanca.CodiceBancaABI) && CabRiba(nsBanca.CodiceSportelloCAB);
    if (!scegliRate(imp, rate, f) || !nsCodici) {
        if (!nsCodici) {
            TSegnalazioniScad s;
            s.Messaggio = QStringLiteral("Attenzione: ABI e/o CAB ns. banca (") + virgolette(QString::number(nsBanca.Codice)) +
                          QStringLiteral(") errati");
            s.Bloccante = true;
            f.segnalazioni.push_back(s);
            f.chiavi.clear();
            f.totale = Importo();
        }
        return f;
    }
    const PartiComuni c(imp, nsBanca, oggi);
    QByteArray out;
    out.reserve((7 * qsizetype(f.chiavi.size()) + 2) * RigheRiba::kPasso);
    out += testaFile(imp, c);
    qint64 n = 0;
    Riga l;
    for (const RataRiba *pr : rate)
        if (NelFlussoRiba(*pr))
            scriviRata(imp, c, *pr, ++n, l, out);
    out += codaFile(imp, c, n, FormattaImportoRiba(15, f.totale, imp.separatoreDecimali, imp.separatoreSpecificato),
                    out.size() / RigheRiba::kPasso);
    Q_ASSERT(out.size() % RigheRiba::kPasso == 0);
    f.righe = RigheRiba(std::move(out));
    return f;
}

} // namespace

FlussoRiba ComponiFlussoRiba(const ImpostazioniRiba &imp, const TBanca &nsBanca, const QDate &oggi,
                             const std::vector<RataRiba> &rate)
{
    std::vector<const RataRiba *> p;
    p.reserve(rate.size());
    for (const RataRiba &r : rate)
        p.push_back(&r);
    return componi(imp, nsBanca, oggi, p);
}

FlussoRiba ComponiFlussoRiba(const ImpostazioniRiba &imp, const TBanca &nsBanca, const QDate &oggi,
                             const SessioneRiba &sessione, const ArrayOfInteger &chiavi)
{
    std::vector<const RataRiba *> p;
    p.reserve(chiavi.size());
    for (int32_t chiave : chiavi)
        if (const RigaSessioneRiba *r = sessione.riga(chiave))
            p.push_back(&r->rata);
    return componi(imp, nsBanca, oggi, p);
}

ArrayOfInteger ChiaviRiba(TDataModuleScadPagF &dm, int32_t sessione)
{
    db::Database &a = dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                u"SELECT\n  CODICEINTERNO\nFROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=?\n  AND\n"
                 "  COALESCE(CODICEINTRAGGRUPP,0)<=0\nORDER BY\n  NRIGA, CODICEINTERNO");
    q.bind(0, sessione);
    ArrayOfInteger chiavi;
    for (q.open(); !q.eof(); q.next())
        chiavi.push_back(int32_t(q.asInt(QStringLiteral("CODICEINTERNO"))));
    tr.commit();
    return chiavi;
}

namespace {

// The session's rows with their customer's record and, when it may differ,
// their payer's (joined a second time only then).
QString sqlSessioneRiba(bool codPersAlternativo)
{
    const QString persona = codPersAlternativo ? QStringLiteral("COALESCE(A.CODICEPERSONAALTERNATIVO,A.CODICEPERSONA)")
                                               : QStringLiteral("A.CODICEPERSONA");
    const QString pagatore = codPersAlternativo ? QStringLiteral("C") : QStringLiteral("B");
    return QStringLiteral("SELECT A.CODICEINTERNO, A.IMPORTORATA, A.DATASCADENZA, A.DATADOCUMENTO, A.NUMERODOCUMENTO, "
                          "A.NUMERORATA, A.TIPODOC, A.PAGATO, A.EMESSARICHIESTAPAGAMENTO, A.CONTABILIZZATO, A.CODICEPERSONA, "
                          "A.NRIGA, ") +
           persona +
           QStringLiteral(" AS SOGGETTO, A.CODICEBANCAABI, A.CODICESPORTELLOCAB, A.NCONTOCORRENTE, "
                          "A.DESCRIZIONEBANCA, COALESCE(A.CODICEINTRAGGRUPP,0) AS CODICEINTRAGGRUPP, A.NOTE, "
                          "B.CODICE AS CLI_CODICE, B.DESCRIZIONEBANCA AS CLI_DESCRBANCA, "
                          "B.CODICEBANCAABI AS CLI_ABI, B.CODICESPORTELLOCAB AS CLI_CAB, "
                          "%1.RAGSOC, %1.INDIRIZZO, %1.CAP, %1.CITTA, %1.PROVINCIA, %1.PI, %1.PIESTERA, %1.CF "
                          "FROM EDITASCA A LEFT JOIN CLIENTI B ON A.CODICEPERSONA=B.CODICE ")
               .arg(pagatore) +
           (codPersAlternativo ? QStringLiteral("LEFT JOIN CLIENTI C ON ") + persona + QStringLiteral("=C.CODICE ")
                               : QString()) +
           QStringLiteral("WHERE A.CODICESESSIONE=:SESSIONE");
}

// The rows of sqlSessioneRiba read by position (found once); the columns
// are texts, dates and integers.
class LettoreSessioneRiba {
public:
    explicit LettoreSessioneRiba(db::Query &q) : m_q(q) {}

    // The instalment's own columns; `ordine` gets its place in the session.
    void leggiRata(RigaSessioneRiba &x, std::pair<qint64, qint64> &ordine) const
    {
        RataRiba &r = x.rata;
        ordine = {intero(cRiga), intero(cCodice)};
        r.codiceInterno = int32_t(intero(cCodice));
        r.importo = m_q.asImporto(cImporto);
        r.dataScadenza = data(cScadenza);
        r.dataDocumento = data(cData);
        r.numeroDocumento = testo(cNumero);
        r.numeroRata = int32_t(intero(cRata));
        r.notaCredito = intero(cTipo) == 1;
        const qint64 pagato = intero(cPagato);
        r.pagata = pagato == 1 || pagato == 3;
        r.insoluta = pagato == 2;
        r.emessa = intero(cEmessa) == 1;
        r.contabilizzata = intero(cContabilizzato) == 1;
        r.codicePersona = testo(cSoggetto);
        r.abi = testo(cAbi);
        r.cab = testo(cCab);
        r.contoCorrente = testo(cConto);
        r.descrizioneBanca = testo(cBanca);
        r.note = testo(cNote);
        x.nelFlusso = intero(cRaggr) <= 0;
        x.codicePersona = testo(cPersona);
    }

    // The payer's record, as this row reads it.
    void leggiPagatore(RigaSessioneRiba &x) const
    {
        RataRiba &r = x.rata;
        r.ragSoc = testo(cRagSoc);
        r.indirizzo = testo(cIndirizzo);
        r.capCliente = testo(cCap);
        r.cittaCliente = testo(cCitta);
        r.provinciaCliente = testo(cProvincia);
        // The first identifier the record holds, even an empty one.
        const QVariant pi = m_q.value(cPi), piEstera = m_q.value(cPiEstera), cf = m_q.value(cCf);
        const QVariant &fiscale = !pi.isNull() ? pi : !piEstera.isNull() ? piEstera : cf;
        r.idFiscale = fiscale.isNull() ? QString() : fiscale.toString();
        x.pi = pi.isNull() ? QString() : pi.toString();
        x.piEstera = piEstera.isNull() ? QString() : piEstera.toString();
        x.cf = cf.isNull() ? QString() : cf.toString();
    }

    // The instalment's own customer's record, as this row reads it.
    void leggiCliente(RigaSessioneRiba &x) const
    {
        x.clienteCodificato = !testo(cCliCodice).isEmpty();
        x.clienteDescrBanca = testo(cCliBanca);
        x.clienteAbi = testo(cCliAbi);
        x.clienteCab = testo(cCliCab);
    }

private:
    int colonna(const char *nome) const { return m_q.fieldIndex(QLatin1String(nome)); }
    QString testo(int i) const
    {
        const QVariant v = m_q.value(i);
        return v.isNull() ? QString() : v.toString();
    }
    QDate data(int i) const { return m_q.value(i).toDate(); }
    qint64 intero(int i) const { return m_q.value(i).toLongLong(); }

    db::Query &m_q;
    const int cCodice = colonna("CODICEINTERNO"), cImporto = colonna("IMPORTORATA"),
              cScadenza = colonna("DATASCADENZA"), cData = colonna("DATADOCUMENTO"),
              cNumero = colonna("NUMERODOCUMENTO"), cRata = colonna("NUMERORATA"), cTipo = colonna("TIPODOC"),
              cPagato = colonna("PAGATO"), cEmessa = colonna("EMESSARICHIESTAPAGAMENTO"), cContabilizzato = colonna("CONTABILIZZATO"),
              cPersona = colonna("CODICEPERSONA"), cRiga = colonna("NRIGA"), cSoggetto = colonna("SOGGETTO"),
              cAbi = colonna("CODICEBANCAABI"), cCab = colonna("CODICESPORTELLOCAB"),
              cConto = colonna("NCONTOCORRENTE"), cBanca = colonna("DESCRIZIONEBANCA"),
              cRaggr = colonna("CODICEINTRAGGRUPP"), cNote = colonna("NOTE"), cCliCodice = colonna("CLI_CODICE"),
              cCliBanca = colonna("CLI_DESCRBANCA"), cCliAbi = colonna("CLI_ABI"), cCliCab = colonna("CLI_CAB"),
              cRagSoc = colonna("RAGSOC"), cIndirizzo = colonna("INDIRIZZO"), cCap = colonna("CAP"),
              cCitta = colonna("CITTA"), cProvincia = colonna("PROVINCIA"), cPi = colonna("PI"),
              cPiEstera = colonna("PIESTERA"), cCf = colonna("CF");
};

// A payer's record taken from an earlier row of the same payer.
void copiaPagatore(RigaSessioneRiba &x, const RigaSessioneRiba &p)
{
    RataRiba &r = x.rata;
    r.ragSoc = p.rata.ragSoc;
    r.indirizzo = p.rata.indirizzo;
    r.capCliente = p.rata.capCliente;
    r.cittaCliente = p.rata.cittaCliente;
    r.provinciaCliente = p.rata.provinciaCliente;
    r.idFiscale = p.rata.idFiscale;
    x.pi = p.pi;
    x.piEstera = p.piEstera;
    x.cf = p.cf;
}

// A customer's record taken from an earlier row of the same customer.
void copiaCliente(RigaSessioneRiba &x, const RigaSessioneRiba &c)
{
    x.clienteCodificato = c.clienteCodificato;
    x.clienteDescrBanca = c.clienteDescrBanca;
    x.clienteAbi = c.clienteAbi;
    x.clienteCab = c.clienteCab;
}

// The rows put in the session's order (`ordine`, one entry per row) where
// they are, one cycle of the permutation at a time: a second copy of the
// session's rows would be as large again. Then the index by key.
void ordinaSessioneRiba(SessioneRiba &letta, const std::vector<std::pair<qint64, qint64>> &ordine)
{
    std::deque<RigaSessioneRiba> &righe = letta.righe;
    std::vector<size_t> indici(righe.size());
    for (size_t i = 0; i < indici.size(); ++i)
        indici[i] = i;
    std::stable_sort(indici.begin(), indici.end(), [&](size_t a, size_t b) { return ordine[a] < ordine[b]; });
    std::vector<bool> fatto(righe.size(), false);
    for (size_t p = 0; p < righe.size(); ++p) {
        if (fatto[p])
            continue;
        fatto[p] = true;
        if (indici[p] == p)
            continue;
        RigaSessioneRiba primo = std::move(righe[p]);
        size_t posto = p;
        for (size_t da = indici[posto]; da != p; da = indici[posto]) {
            righe[posto] = std::move(righe[da]);
            fatto[da] = true;
            posto = da;
        }
        righe[posto] = std::move(primo);
    }
    letta.perChiave.reserve(qsizetype(righe.size()));
    for (size_t i = 0; i < righe.size(); ++i)
        // A key read twice: the later row, as a map would keep it.
        letta.perChiave.insert(righe[i].rata.codiceInterno, i);
}

} // namespace

SessioneRiba LeggiSessioneRiba(TDataModuleScadPagF &dm, int32_t sessione, bool codPersAlternativo)
{
    db::Database &a = dm.Archivio();
    // Read only: a read-committed transaction that only reads counts as
    // committed for the engine from its start and holds back no garbage
    // collection of the archive.
    db::TransactionParams lettura = db::TransactionParams::readCommitted();
    lettura.readOnly = true;
    db::Transaction tr(a, lettura);
    tr.start();
    db::Query q(a, &tr, db::Sql::Composta(sqlSessioneRiba(codPersAlternativo)));
    q.bind(QStringLiteral("SESSIONE"), sessione);
    SessioneRiba letta;
    letta.codPersAlternativo = codPersAlternativo;
    // A customer's columns repeat on each of its instalments: they are
    // decoded on its first row and shared by the others (a session's rows
    // kept whole are most of what the export holds in memory).
    q.setDecodeOnDemand(true);
    q.open();
    const LettoreSessioneRiba lettore(q);
    // The session's row order, kept beside the rows: sorted here, the rows
    // need not be carried through the engine's sort with their customers.
    std::vector<std::pair<qint64, qint64>> ordine;
    QHash<QString, size_t> pagatori, clienti; // code: its first row
    for (; !q.eof(); q.next()) {
        // Built where it stays: a row is a few hundred bytes, and moving
        // thousands of them as a vector grows costs more than filling them.
        const size_t questa = letta.righe.size();
        RigaSessioneRiba &x = letta.righe.emplace_back();
        lettore.leggiRata(x, ordine.emplace_back());
        // The payer's record: the first row of the same payer, or read.
        // (A row without a code reads its own: no customer, or one coded
        // with a blank.)
        const QString &pagatore = x.rata.codicePersona;
        const auto pagatoreLetto = pagatore.isEmpty() ? pagatori.constEnd() : pagatori.constFind(pagatore);
        if (pagatoreLetto != pagatori.constEnd()) {
            copiaPagatore(x, letta.righe[pagatoreLetto.value()]);
        } else {
            lettore.leggiPagatore(x);
            if (!pagatore.isEmpty())
                pagatori.insert(pagatore, questa);
        }
        // The instalment's own customer's record, likewise.
        const auto clienteLetto = x.codicePersona.isEmpty() ? clienti.constEnd() : clienti.constFind(x.codicePersona);
        if (clienteLetto != clienti.constEnd()) {
            copiaCliente(x, letta.righe[clienteLetto.value()]);
        } else {
            lettore.leggiCliente(x);
            if (!x.codicePersona.isEmpty())
                clienti.insert(x.codicePersona, questa);
        }
    }
    q.close();
    tr.commit();
    ordinaSessioneRiba(letta, ordine);
    return letta;
}

const RigaSessioneRiba *SessioneRiba::riga(int32_t chiave) const
{
    const auto r = perChiave.constFind(chiave);
    return r == perChiave.constEnd() ? nullptr : &righe[r.value()];
}

ArrayOfInteger ChiaviRiba(const SessioneRiba &sessione)
{
    ArrayOfInteger chiavi;
    for (const RigaSessioneRiba &r : sessione.righe)
        if (r.nelFlusso)
            chiavi.push_back(r.rata.codiceInterno);
    return chiavi;
}

std::vector<RataRiba> RateRiba(const SessioneRiba &sessione, const ArrayOfInteger &chiavi)
{
    std::vector<RataRiba> rate;
    rate.reserve(chiavi.size());
    for (int32_t chiave : chiavi)
        if (const RigaSessioneRiba *r = sessione.riga(chiave))
            rate.push_back(r->rata);
    return rate;
}

} // namespace schedule
