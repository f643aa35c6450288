#include "schedule/FlussoRiba.h"

#include "schedule/TDataModuleScadPagF.h"

#include "framework/session/TTabXForm.h"
#include "platform/db/Database.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <QHash>

namespace schedule {

namespace {

QString virgolette(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Left-aligned in n: blanks after, a longer text cut.
QString sx(const QString &t, int n) { return TestoRiba(t).left(n).leftJustified(n, QLatin1Char(' ')); }

// The text as the file carries it, one character for one (see TestoRiba),
// appended to `out`.
void aggiungiTesto(QString &out, QStringView testo)
{
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F)
            out += c;
        else
            out += TestoRiba(QString(c));
    }
}

// A record written field by field into one buffer: what `chiudi` of the
// fields' concatenation gives, without a string per field.
class Record {
public:
    Record() { m_s.reserve(128); }
    Record &operator<<(QStringView t)
    {
        m_s += t;
        return *this;
    }
    Record &operator<<(QChar c)
    {
        m_s += c;
        return *this;
    }
    // sx(t, n)
    Record &sx(QStringView t, int n)
    {
        const qsizetype inizio = m_s.size();
        aggiungiTesto(m_s, t.left(n));
        m_s.resize(inizio + n, QLatin1Char(' '));
        return *this;
    }
    // contatore(v, cifre)
    Record &contatore(qint64 v, int cifre)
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
        for (int i = k; i < cifre; ++i)
            m_s += QLatin1Char('0');
        while (k > 0)
            m_s += QLatin1Char(b[--k]);
        return *this;
    }
    QString chiudi(int lunghezza, QStringView coda = {})
    {
        m_s.resize(lunghezza, QLatin1Char(' '));
        m_s += coda;
        return std::move(m_s);
    }

private:
    QString m_s;
};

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
            s = s.left(p) + specificato + s.mid(p + 1);
        break;
    }
    default:
        break;
    }
    return s;
}

bool NelFlussoRiba(const RataRiba &r) { return !r.notaCredito && !r.pagata && !r.contabilizzata; }

FlussoRiba ComponiFlussoRiba(const ImpostazioniRiba &imp, const TBanca &nsBanca, const QDate &oggi,
                             const std::vector<RataRiba> &rate)
{
    FlussoRiba f;
    const QString data = data6(oggi);
    const QString sia = sx(imp.codiceSIA, 5);
    const QString nsAbi = zf5(nsBanca.CodiceBancaABI), nsCab = zf5(nsBanca.CodiceSportelloCAB);
    const QString ragSoc = senzaACapo(imp.ragSoc);
    const QString cin = TestoRiba(nsBanca.CodiceCIN).left(1);
    const bool conCin = !cin.isEmpty() && imp.posCinRecord14 != 3;
    const QString idCedente = imp.piCedente.isEmpty() ? imp.cfCedente : imp.piCedente;
    auto importo = [&](int n, const Importo &v) {
        return FormattaImportoRiba(n, v, imp.separatoreDecimali, imp.separatoreSpecificato);
    };

    // What the file must not carry, or could not carry without shifting a
    // record's fields: left out with a warning, or refused naming the
    // instalment.
    for (const RataRiba &r : rate) {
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
                                  : QStringLiteral("Rata già contabilizzata: esclusa dal flusso RiBa"),
                    false);
            continue;
        }
        if (r.importo.isNegative() || r.importo.isZero())
            rifiuta(QStringLiteral("Importo rata ") + virgolette(r.importo.format(QStringLiteral("#,##0.00"))) +
                    QStringLiteral(" non valido per il flusso RiBa"));
        else if (importo(13, r.importo).size() != 13)
            rifiuta(QStringLiteral("Importo rata ") + virgolette(r.importo.format(QStringLiteral("#,##0.00"))) +
                    QStringLiteral(" troppo grande per il flusso RiBa"));
        f.chiavi.push_back(r.codiceInterno);
        f.totale += r.importo;
    }
    if (importo(15, f.totale).size() != 15) {
        TSegnalazioniScad s;
        s.Messaggio = QStringLiteral("Totale delle rate troppo grande per il flusso RiBa");
        s.Bloccante = true;
        f.segnalazioni.push_back(s);
    }
    if (ContieneBloccanti(f.segnalazioni)) {
        f.chiavi.clear();
        f.totale = Importo();
        return f;
    }

    f.righe.reserve(7 * qsizetype(f.chiavi.size()) + 2);
    f.righe << chiudi(QLatin1Char(' ') + imp.codTesta + sia + nsAbi + data + sx(imp.nomeSupporto, 20) + data, 113,
                      QStringLiteral("E      "));
    // What every instalment's records repeat, composed once.
    const QString nsConto12 = sx(nsBanca.NsNumContoCorrente, 12);
    const QString dopoConto = sia + QLatin1Char('4') + sx(nsBanca.NsNumContoCorrente, 16);
    const QString cedente20 = sx(ragSoc.mid(0, 24), 24) + sx(ragSoc.mid(24, 24), 24) + sx(imp.indirizzo, 24) +
                              sx(imp.cap + QLatin1Char(' ') + imp.citta + QLatin1Char(' ') + imp.provincia, 24);
    const QString cedente50 = QString(10, QLatin1Char(' ')) + sx(idCedente, 16);
    QString autorizz = sx(imp.numAutorizzIntendenza, 10);
    autorizz.replace(QLatin1Char(' '), QLatin1Char('0'));
    const QString intendenza51 = sx(ragSoc, 20) + sx(imp.provinciaIntendenza, 15) + autorizz +
                                 (imp.dataConcessIntendenza.isValid() ? data6(imp.dataConcessIntendenza)
                                                                      : QStringLiteral("000000"));
    const int lungConto = (conCin && imp.posCinRecord14 == 2) ? 11 : 12;
    const QString spazi6(6, QLatin1Char(' '));
    qint64 n = 0;
    for (const RataRiba &r : rate) {
        if (!NelFlussoRiba(r))
            continue;
        ++n;
        {
            Record r14;
            (r14 << u" 14").contatore(n, 7) << data << spazi6 << data6(r.dataScadenza) << u"30000"
                                            << importo(13, r.importo) << QLatin1Char('-');
            if (conCin)
                r14 << cin;
            r14 << nsAbi << nsCab << nsConto12 << zf5(r.abi) << zf5(r.cab);
            r14.sx(r.contoCorrente, lungConto) << dopoConto;
            f.righe << r14.chiudi(119, u"E");
        }
        {
            Record r20;
            (r20 << u" 20").contatore(n, 7) << cedente20;
            f.righe << r20.chiudi(120);
        }
        {
            Record r30;
            (r30 << u" 30").contatore(n, 7).sx(senzaACapo(r.ragSoc), 60).sx(r.idFiscale, 16);
            f.righe << r30.chiudi(120);
        }
        {
            Record r40;
            (r40 << u" 40").contatore(n, 7).sx(senzaACapo(r.indirizzo), 30).sx(r.capCliente, 5);
            if (imp.provinciaSeparata)
                r40.sx(r.cittaCliente, 23).sx(r.provinciaCliente, 2);
            else
                r40.sx(r.cittaCliente + QLatin1Char(' ') + r.provinciaCliente, 25);
            r40.sx(r.descrizioneBanca, 50);
            f.righe << r40.chiudi(120);
        }
        {
            QString fattura = QStringLiteral("FATTURA ") + r.numeroDocumento + QStringLiteral(" DEL ") +
                              (r.dataDocumento.isValid() ? data10(r.dataDocumento) : QString());
            if (!r.note.isEmpty())
                fattura += QLatin1Char(' ') + senzaACapo(r.note);
            Record r50;
            (r50 << u" 50").contatore(n, 7).sx(fattura, 80) << cedente50;
            f.righe << r50.chiudi(120);
        }
        {
            Record r51;
            (r51 << u" 51").contatore(n, 7).contatore(n, 10) << intendenza51;
            f.righe << r51.chiudi(120);
        }
        {
            Record r70;
            (r70 << u" 70").contatore(n, 7);
            f.righe << r70.chiudi(120);
        }
    }
    f.righe << chiudi(QLatin1Char(' ') + imp.codCoda + sia + nsAbi + data + sx(imp.nomeSupporto, 20) + data +
                          contatore(n, 7) + importo(15, f.totale) + QStringLiteral("000000000000000") +
                          contatore(f.righe.size() + 1, 7) + QStringLiteral("00000000"),
                      113, QStringLiteral("E      "));
    return f;
}

QByteArray TestoFileRiba(const QStringList &righe)
{
    QByteArray b;
    qsizetype n = 0;
    for (const QString &r : righe)
        n += r.size() + 2;
    b.reserve(n);
    for (const QString &r : righe) {
        b += r.toLatin1();
        b += "\r\n";
    }
    return b;
}

ArrayOfInteger ChiaviRiba(TDataModuleScadPagF &dm, int32_t sessione)
{
    db::Database &a = dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                QStringLiteral("SELECT\n  CODICEINTERNO\nFROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=?\n  AND\n"
                               "  COALESCE(CODICEINTRAGGRUPP,0)<=0\nORDER BY\n  NRIGA, CODICEINTERNO"));
    q.bind(0, sessione);
    ArrayOfInteger chiavi;
    for (q.open(); !q.eof(); q.next())
        chiavi.push_back(int32_t(q.asInt(QStringLiteral("CODICEINTERNO"))));
    tr.commit();
    return chiavi;
}

SessioneRiba LeggiSessioneRiba(TDataModuleScadPagF &dm, int32_t sessione, bool codPersAlternativo)
{
    // The payer joined a second time only when it may differ from the
    // instalment's own customer.
    const QString persona = codPersAlternativo ? QStringLiteral("COALESCE(A.CODICEPERSONAALTERNATIVO,A.CODICEPERSONA)")
                                               : QStringLiteral("A.CODICEPERSONA");
    const QString pagatore = codPersAlternativo ? QStringLiteral("C") : QStringLiteral("B");
    db::Database &a = dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                QStringLiteral("SELECT A.CODICEINTERNO, A.IMPORTORATA, A.DATASCADENZA, A.DATADOCUMENTO, A.NUMERODOCUMENTO, "
                               "A.NUMERORATA, A.TIPODOC, A.PAGATO, A.CONTABILIZZATO, A.CODICEPERSONA, A.NRIGA, ") +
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
                    QStringLiteral("WHERE A.CODICESESSIONE=:SESSIONE"));
    q.bind(QStringLiteral("SESSIONE"), sessione);
    SessioneRiba letta;
    letta.codPersAlternativo = codPersAlternativo;
    q.open();
    // The columns' positions, found once.
    auto colonna = [&q](const char *nome) { return q.fieldIndex(QLatin1String(nome)); };
    // By position; the columns are texts, dates and integers.
    auto testo = [&q](int i) {
        const QVariant v = q.value(i);
        return v.isNull() ? QString() : v.toString();
    };
    auto data = [&q](int i) { return q.value(i).toDate(); };
    auto numeroIntero = [&q](int i) { return q.value(i).toLongLong(); };
    const int cCodice = colonna("CODICEINTERNO"), cImporto = colonna("IMPORTORATA"),
              cScadenza = colonna("DATASCADENZA"), cData = colonna("DATADOCUMENTO"),
              cNumero = colonna("NUMERODOCUMENTO"), cRata = colonna("NUMERORATA"), cTipo = colonna("TIPODOC"),
              cPagato = colonna("PAGATO"), cContabilizzato = colonna("CONTABILIZZATO"),
              cPersona = colonna("CODICEPERSONA"), cRiga = colonna("NRIGA"), cSoggetto = colonna("SOGGETTO"), cAbi = colonna("CODICEBANCAABI"),
              cCab = colonna("CODICESPORTELLOCAB"), cConto = colonna("NCONTOCORRENTE"),
              cBanca = colonna("DESCRIZIONEBANCA"), cRaggr = colonna("CODICEINTRAGGRUPP"), cNote = colonna("NOTE"),
              cCliCodice = colonna("CLI_CODICE"), cCliBanca = colonna("CLI_DESCRBANCA"), cCliAbi = colonna("CLI_ABI"),
              cCliCab = colonna("CLI_CAB"), cRagSoc = colonna("RAGSOC"), cIndirizzo = colonna("INDIRIZZO"),
              cCap = colonna("CAP"), cCitta = colonna("CITTA"), cProvincia = colonna("PROVINCIA"), cPi = colonna("PI"),
              cPiEstera = colonna("PIESTERA"), cCf = colonna("CF");
    // The session's row order, kept beside the rows: sorted here, the rows
    // need not be carried through the engine's sort with their customers.
    std::vector<std::pair<qint64, qint64>> ordine;
    for (; !q.eof(); q.next()) {
        RigaSessioneRiba x;
        RataRiba &r = x.rata;
        ordine.emplace_back(numeroIntero(cRiga), numeroIntero(cCodice));
        r.codiceInterno = int32_t(numeroIntero(cCodice));
        r.importo = q.asImporto(cImporto);
        r.dataScadenza = data(cScadenza);
        r.dataDocumento = data(cData);
        r.numeroDocumento = testo(cNumero);
        r.numeroRata = int32_t(numeroIntero(cRata));
        r.notaCredito = numeroIntero(cTipo) == 1;
        const qint64 pagato = numeroIntero(cPagato);
        r.pagata = pagato == 1 || pagato == 3;
        r.contabilizzata = numeroIntero(cContabilizzato) == 1;
        r.codicePersona = testo(cSoggetto);
        r.abi = testo(cAbi);
        r.cab = testo(cCab);
        r.contoCorrente = testo(cConto);
        r.descrizioneBanca = testo(cBanca);
        r.note = testo(cNote);
        r.ragSoc = testo(cRagSoc);
        r.indirizzo = testo(cIndirizzo);
        r.capCliente = testo(cCap);
        r.cittaCliente = testo(cCitta);
        r.provinciaCliente = testo(cProvincia);
        // The first identifier the record holds, even an empty one.
        const QVariant pi = q.value(cPi), piEstera = q.value(cPiEstera), cf = q.value(cCf);
        const QVariant &fiscale = !pi.isNull() ? pi : !piEstera.isNull() ? piEstera : cf;
        r.idFiscale = fiscale.isNull() ? QString() : fiscale.toString();
        x.pi = pi.isNull() ? QString() : pi.toString();
        x.piEstera = piEstera.isNull() ? QString() : piEstera.toString();
        x.cf = cf.isNull() ? QString() : cf.toString();
        x.nelFlusso = numeroIntero(cRaggr) <= 0;
        x.codicePersona = testo(cPersona);
        x.clienteCodificato = !testo(cCliCodice).isEmpty();
        x.clienteDescrBanca = testo(cCliBanca);
        x.clienteAbi = testo(cCliAbi);
        x.clienteCab = testo(cCliCab);
        letta.righe.push_back(std::move(x));
    }
    q.close();
    tr.commit();
    std::vector<size_t> indici(letta.righe.size());
    for (size_t i = 0; i < indici.size(); ++i)
        indici[i] = i;
    std::stable_sort(indici.begin(), indici.end(), [&](size_t a, size_t b) { return ordine[a] < ordine[b]; });
    std::vector<RigaSessioneRiba> ordinate;
    ordinate.reserve(indici.size());
    for (size_t i : indici) {
        // A key read twice: the later row, as a map would keep it.
        letta.perChiave.insert(letta.righe[i].rata.codiceInterno, ordinate.size());
        ordinate.push_back(std::move(letta.righe[i]));
    }
    letta.righe = std::move(ordinate);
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

std::vector<RataRiba> LeggiRateRiba(TDataModuleScadPagF &dm, int32_t sessione, const ArrayOfInteger &chiavi,
                                    bool codPersAlternativo)
{
    return RateRiba(LeggiSessioneRiba(dm, sessione, codPersAlternativo), chiavi);
}

} // namespace schedule
