#include "schedule/FlussoRiba.h"

#include "schedule/TDataModuleScadPagF.h"

#include "framework/session/TTabXForm.h"
#include "platform/db/Database.h"

#include <QFileInfo>
#include <QHash>

namespace schedule {

namespace {

QString virgolette(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Left-aligned in n: blanks after, a longer text cut.
QString sx(const QString &t, int n) { return TestoRiba(t).left(n).leftJustified(n, QLatin1Char(' ')); }

// ABI and CAB codes: right-aligned in 5 (first 5 of a longer text), every
// blank of the 5 a zero.
QString zf5(const QString &t)
{
    QString s = TestoRiba(t).left(5).rightJustified(5, QLatin1Char(' '));
    return s.replace(QLatin1Char(' '), QLatin1Char('0'));
}

QString contatore(qint64 n, int cifre) { return QString::number(n).rightJustified(cifre, QLatin1Char('0')); }

QString data6(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("ddMMyy")) : QString(6, QLatin1Char(' ')); }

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
    auto v = [&s](const char *nome) { return s.ValoreTabX(QString::fromLatin1(nome), false); };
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

    // What no field may lose or overflow: refused, naming the instalment.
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
        if (r.notaCredito) {
            rifiuta(QStringLiteral("Nota di credito: esclusa dal flusso RiBa"), false);
            continue;
        }
        if (r.importo.isNegative() || r.importo.isZero())
            rifiuta(QStringLiteral("Importo rata ") + virgolette(r.importo.format(QStringLiteral("#,##0.00"))) +
                    QStringLiteral(" non valido per il flusso RiBa"));
        else if (importo(13, r.importo).size() != 13)
            rifiuta(QStringLiteral("Importo rata ") + virgolette(r.importo.format(QStringLiteral("#,##0.00"))) +
                    QStringLiteral(" troppo grande per il flusso RiBa"));
        const struct {
            const QString &valore;
            int max;
            const char *nome;
        } campi[] = {
            {r.ragSoc, 60, "Ragione sociale cliente"},
            {r.indirizzo, 30, "Indirizzo cliente"},
            {r.capCliente, 5, "CAP cliente"},
        };
        for (const auto &c : campi)
            if (senzaACapo(c.valore).size() > c.max)
                rifiuta(QString::fromUtf8(c.nome) + QStringLiteral(" troppo lungo per il flusso RiBa (max %1 caratteri)").arg(c.max));
        const bool cittaTroppoLunga = imp.provinciaSeparata
                                          ? (r.cittaCliente.size() > 23 || r.provinciaCliente.size() > 2)
                                          : (r.cittaCliente + QLatin1Char(' ') + r.provinciaCliente).size() > 25;
        if (cittaTroppoLunga)
            rifiuta(imp.provinciaSeparata
                        ? QStringLiteral("Città o provincia cliente troppo lunghe per il flusso RiBa (max 23 e 2 caratteri)")
                        : QStringLiteral("Città e provincia cliente troppo lunghe per il flusso RiBa (max 25 caratteri)"));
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

    f.righe << chiudi(QLatin1Char(' ') + imp.codTesta + sia + nsAbi + data + sx(imp.nomeSupporto, 20) + data, 113,
                      QStringLiteral("E      "));
    qint64 n = 0;
    for (const RataRiba &r : rate) {
        if (r.notaCredito)
            continue;
        ++n;
        const QString nn = contatore(n, 7);
        QString r14 = QStringLiteral(" 14") + nn + data + QString(6, QLatin1Char(' ')) + data6(r.dataScadenza) +
                      QStringLiteral("30000") + importo(13, r.importo) + QLatin1Char('-');
        if (conCin)
            r14 += cin;
        r14 += nsAbi + nsCab + sx(nsBanca.NsNumContoCorrente, 12) + zf5(r.abi) + zf5(r.cab);
        r14 += (conCin && imp.posCinRecord14 == 2) ? sx(r.contoCorrente, 11) : sx(r.contoCorrente, 12);
        r14 += sia + QLatin1Char('4') + sx(nsBanca.NsNumContoCorrente, 16);
        f.righe << chiudi(r14, 119, QStringLiteral("E"));

        f.righe << chiudi(QStringLiteral(" 20") + nn + sx(ragSoc.mid(0, 24), 24) + sx(ragSoc.mid(24, 24), 24) +
                              sx(imp.indirizzo, 24) +
                              sx(imp.cap + QLatin1Char(' ') + imp.citta + QLatin1Char(' ') + imp.provincia, 24),
                          120);
        f.righe << chiudi(QStringLiteral(" 30") + nn + sx(senzaACapo(r.ragSoc), 60) + sx(r.idFiscale, 16), 120);
        const QString citta = imp.provinciaSeparata
                                  ? sx(r.cittaCliente, 23) + sx(r.provinciaCliente, 2)
                                  : sx(r.cittaCliente + QLatin1Char(' ') + r.provinciaCliente, 25);
        f.righe << chiudi(QStringLiteral(" 40") + nn + sx(senzaACapo(r.indirizzo), 30) + sx(r.capCliente, 5) + citta +
                              sx(r.descrizioneBanca, 50),
                          120);
        QString fattura = QStringLiteral("FATTURA ") + r.numeroDocumento + QStringLiteral(" DEL ") +
                          (r.dataDocumento.isValid() ? r.dataDocumento.toString(QStringLiteral("dd/MM/yyyy")) : QString());
        if (!r.note.isEmpty())
            fattura += QLatin1Char(' ') + senzaACapo(r.note);
        f.righe << chiudi(QStringLiteral(" 50") + nn + sx(fattura, 80) + QString(10, QLatin1Char(' ')) + sx(idCedente, 16),
                          120);
        QString autorizz = sx(imp.numAutorizzIntendenza, 10);
        autorizz.replace(QLatin1Char(' '), QLatin1Char('0'));
        f.righe << chiudi(QStringLiteral(" 51") + nn + contatore(n, 10) + sx(ragSoc, 20) + sx(imp.provinciaIntendenza, 15) +
                              autorizz +
                              (imp.dataConcessIntendenza.isValid() ? data6(imp.dataConcessIntendenza)
                                                                   : QStringLiteral("000000")),
                          120);
        f.righe << chiudi(QStringLiteral(" 70") + nn, 120);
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

std::vector<RataRiba> LeggiRateRiba(TDataModuleScadPagF &dm, int32_t sessione, const ArrayOfInteger &chiavi,
                                    bool codPersAlternativo)
{
    const QString persona = codPersAlternativo ? QStringLiteral("COALESCE(A.CODICEPERSONAALTERNATIVO,A.CODICEPERSONA)")
                                               : QStringLiteral("A.CODICEPERSONA");
    db::Database &a = dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                QStringLiteral("SELECT A.CODICEINTERNO, A.IMPORTORATA, A.DATASCADENZA, A.DATADOCUMENTO, A.NUMERODOCUMENTO, "
                               "A.NUMERORATA, A.TIPODOC, ") +
                    persona +
                    QStringLiteral(" AS SOGGETTO, A.CODICEBANCAABI, A.CODICESPORTELLOCAB, A.NCONTOCORRENTE, "
                                   "A.DESCRIZIONEBANCA, COALESCE(A.CODICEINTRAGGRUPP,0) AS CODICEINTRAGGRUPP, A.NOTE, "
                                   "B.RAGSOC, B.INDIRIZZO, B.CAP, B.CITTA, B.PROVINCIA, "
                                   "COALESCE(COALESCE(B.PI,B.PIESTERA),B.CF) AS ID_FISC "
                                   "FROM EDITASCA A LEFT JOIN CLIENTI B ON ") +
                    persona + QStringLiteral("=B.CODICE WHERE A.CODICESESSIONE=:SESSIONE"));
    // The session's rows read at once, then taken in the keys' order.
    q.bind(QStringLiteral("SESSIONE"), sessione);
    QHash<int32_t, RataRiba> perChiave;
    for (q.open(); !q.eof(); q.next()) {
        RataRiba r;
        r.codiceInterno = int32_t(q.asInt(QStringLiteral("CODICEINTERNO")));
        r.importo = q.asImporto(QStringLiteral("IMPORTORATA"));
        r.dataScadenza = q.asDate(QStringLiteral("DATASCADENZA"));
        r.dataDocumento = q.asDate(QStringLiteral("DATADOCUMENTO"));
        r.numeroDocumento = q.asString(QStringLiteral("NUMERODOCUMENTO"));
        r.numeroRata = int32_t(q.asInt(QStringLiteral("NUMERORATA")));
        r.notaCredito = q.asInt(QStringLiteral("TIPODOC")) == 1;
        r.codicePersona = q.asString(QStringLiteral("SOGGETTO"));
        r.abi = q.asString(QStringLiteral("CODICEBANCAABI"));
        r.cab = q.asString(QStringLiteral("CODICESPORTELLOCAB"));
        r.contoCorrente = q.asString(QStringLiteral("NCONTOCORRENTE"));
        r.descrizioneBanca = q.asString(QStringLiteral("DESCRIZIONEBANCA"));
        r.note = q.asString(QStringLiteral("NOTE"));
        r.ragSoc = q.asString(QStringLiteral("RAGSOC"));
        r.indirizzo = q.asString(QStringLiteral("INDIRIZZO"));
        r.capCliente = q.asString(QStringLiteral("CAP"));
        r.cittaCliente = q.asString(QStringLiteral("CITTA"));
        r.provinciaCliente = q.asString(QStringLiteral("PROVINCIA"));
        r.idFiscale = q.asString(QStringLiteral("ID_FISC"));
        perChiave.insert(r.codiceInterno, r);
    }
    q.close();
    std::vector<RataRiba> rate;
    rate.reserve(chiavi.size());
    for (int32_t chiave : chiavi) {
        const auto r = perChiave.constFind(chiave);
        if (r != perChiave.constEnd())
            rate.push_back(r.value());
    }
    tr.commit();
    return rate;
}

} // namespace schedule
