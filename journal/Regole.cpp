#include "journal/Regole.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/util/Utils.h"
#include "ledger/ArchivioContabile.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/core/ImportoDigitato.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace journal {

QString GuardiaDataBlocco(const QDate &dataBlocco, const QDate &dataRegistrazione)
{
    return ledger::GuardiaDataBlocco(dataBlocco, dataRegistrazione);
}

bool StampataInDefinitiva(int modo, qint64 n) { return ledger::StampataInDefinitiva(modo, n); }

QString GuardiaStampaGiornale(int modo, qint64 n) { return ledger::GuardiaStampaGiornale(modo, n); }

QString GuardiaChiusura(const QDate &ultimaChiusura, const QDate &dataRegistrazione)
{
    return ledger::GuardiaChiusura(ultimaChiusura, dataRegistrazione);
}

bool LeggiIntero(const QString &testo, qint64 &valore)
{
    bool ok = false;
    valore = testo.trimmed().toLongLong(&ok);
    return ok;
}

InteroColonna LeggiInteroColonna(const QString &testo, qint64 minimo, qint64 massimo, qint64 &valore)
{
    valore = 0;
    const QString t = testo.trimmed();
    static const QRegularExpression cifre(QStringLiteral("^[+-]?[0-9]+$"));
    if (!cifre.match(t).hasMatch())
        return InteroColonna::NonIntero;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < minimo || v > massimo)
        return InteroColonna::Fuori;
    valore = v;
    return InteroColonna::Valido;
}

QString CriteriRicerca::AggiungiSql(QStringList &righe, QVariantMap &params) const
{
    QString descrizione;
    auto clausola = [&](const QString &riga, const QString &nome, const QVariant &valore, const QString &descr) {
        righe << QStringLiteral("  AND") << riga;
        params.insert(nome, valore);
        descrizione += descr + QLatin1Char(';');
    };
    auto data = [&](const QString &testo, const QString &colonna) {
        if (testo.trimmed().isEmpty())
            return;
        const QDate d = fmt::strToDate(testo.trimmed());
        if (!d.isValid())
            return;
        clausola("  " + colonna + "=:CR_" + colonna, "CR_" + colonna, d, colonna + "=" + testo);
    };
    auto intero = [&](const QString &testo, const QString &colonna, qint64 minimo = MinimoInteger,
                      qint64 massimo = MassimoInteger) {
        qint64 n = 0;
        switch (LeggiInteroColonna(testo, minimo, massimo, n)) {
        case InteroColonna::NonIntero:
            return;
        case InteroColonna::Valido:
            clausola("  " + colonna + "=:CR_" + colonna, "CR_" + colonna, n, colonna + "=" + testo.trimmed());
            return;
        case InteroColonna::Fuori:
            // A number the column cannot hold: no entry has it (compared
            // with NULL, the condition finds nothing).
            clausola("  " + colonna + "=:CR_" + colonna, "CR_" + colonna, QVariant(), colonna + "=" + testo.trimmed());
            return;
        }
    };
    auto contiene = [&](const QString &testo, const QString &colonna) {
        if (testo.isEmpty())
            return;
        clausola("  " + colonna + " CONTAINING :CR_" + colonna, "CR_" + colonna, session::ApiceAcuto(testo),
                 colonna + " CONTAINING " + testo);
    };
    data(dataRegistrazione, QStringLiteral("DATAREGISTRAZIONE"));
    intero(nRegistrazione, QStringLiteral("NREGISTRAZIONE"));
    data(dataDocumento, QStringLiteral("DATADOCUMENTO"));
    contiene(nDocumento, QStringLiteral("NDOCUMENTO"));
    if (!tipoRegIva.isEmpty())
        clausola(QStringLiteral("  TIPOREGISTROIVA=:CR_TIPOREGISTROIVA"), QStringLiteral("CR_TIPOREGISTROIVA"),
                 tipoRegIva, "TIPOREGISTROIVA=" + tipoRegIva);
    intero(nRegIva, QStringLiteral("NREGISTROIVA"), MinimoSmallint, MassimoSmallint);
    intero(nProtocollo, QStringLiteral("NPROTOCOLLO"));
    intero(causale, QStringLiteral("CAUSALE"));
    contiene(descrizioneSupplementare, QStringLiteral("DESCRIZIONESUPPLEMENTARE"));
    intero(codiceInterno, QStringLiteral("CODICEINTERNO"));
    return descrizione;
}

QString SegnoProposto(QString &segnoPrimo)
{
    if (segnoPrimo.isEmpty()) {
        segnoPrimo = QStringLiteral("D");
        return segnoPrimo;
    }
    return segnoPrimo == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D");
}

using platform::Importo;

Importo ImpostaDiRiga(const Importo &imponibile, const Importo &aliquota) { return imponibile.percent(aliquota, 2); }

bool ImponibileDaTotale(const Importo &totale, const Importo &aliquota, Importo &imponibile)
{
    if (!(aliquota > Importo::fromScaled(90))) // 0.009
        return false;
    // total / (rate / 100 + 1) = total x 100 / (100 + rate), one rounding.
    const Importo cento = Importo::fromInt(100);
    imponibile = totale.proportion(cento, cento + aliquota, 2);
    return true;
}

bool LeggiImporto(const QString &testo, Importo &valore, bool vuotoZero)
{
    const QString t = testo.trimmed();
    valore = Importo();
    if (t.isEmpty())
        return vuotoZero;
    const std::optional<Importo> v = Importo::parseTyped(t);
    if (!v)
        return false;
    valore = *v;
    return true;
}

bool OltreIlCentesimo(const Importo &valore) { return valore != valore.rounded(2); }

QString MsgPiuDiDueDecimali(const QString &campo)
{
    return QStringLiteral("Attenzione: ") + campo + QStringLiteral(" può avere al massimo due decimali");
}

bool CambioValido(const QString &testo)
{
    return testo.trimmed().isEmpty() || platform::parseTyped(testo, platform::LonePoint::AlwaysDecimal).has_value();
}

double LeggiCambio(const QString &testo)
{
    // Read as an amount is typed, every decimal kept; a rate is never shown
    // grouped, so its lone "." is the decimal point ("1.082" is 1,082).
    const std::optional<QString> c = platform::canonicalTyped(testo, platform::LonePoint::AlwaysDecimal);
    if (!c)
        return 0;
    bool ok = false;
    const double v = c->toDouble(&ok);
    return ok ? v : 0;
}

QString ImportoInTesto(const Importo &valore)
{
    QString t = valore.rounded(2).toCanonical();
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

QString ImportoMemorizzatoInTesto(const Importo &valore)
{
    QString t = valore.toCanonical();
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

QString ImportoMemorizzatoMostrato(const Importo &valore) { return valore.format(QStringLiteral("#,##0.00##")); }

ControlloRitenuta ControllaImportoRitenuta(const QString &riferimento, const Importo &importo, const Importo &daPagare)
{
    const QString euro = daPagare.format(QStringLiteral("###,###,##0.00"));
    ControlloRitenuta c;
    if (importo.isZero()) {
        c.avviso = QStringLiteral("Attenzione: il fornitore selezionato ha la ritenuta d'acconto, l'importo da pagare "
                                  "per la fattura: ") +
                   riferimento + QStringLiteral(" è di ") + euro + QStringLiteral(" euro");
        c.importoProposto = daPagare;
    } else if ((importo - daPagare).abs() > Importo::fromScaled(5)) { // half a thousandth
        c.avviso = QStringLiteral("Attenzione: il fornitore selezionato ha la ritenuta d'acconto, l'importo pagato per "
                                  "la fattura: ") +
                   riferimento + QStringLiteral(" NON è corretto; dallo scadenzario risulta essere di ") + euro +
                   QStringLiteral(" euro");
    } else {
        c.avviso = QStringLiteral("Attenzione: il fornitore selezionato ha la ritenuta d'acconto, l'importo pagato per "
                                  "la fattura: ") +
                   riferimento + QStringLiteral(" è corretto");
    }
    return c;
}

QString AvvisoFatturaRitenutaMancante()
{
    return QStringLiteral("Attenzione: il fornitore selezionato ha la ritenuta d'acconto ma nello scadenzario non è "
                          "stata trovata la fattura indicata nella registrazione");
}

QString AvvisoNessunaFatturaRitenuta()
{
    return QStringLiteral("Attenzione: il fornitore selezionato ha la ritenuta d'acconto ma nello scadenzario non è "
                          "stata trovata nessuna fattura da pagare");
}

namespace {
bool rigaIva(const ledger::TPNotaMov &m)
{
    const QString c = m.CodiceIva.trimmed();
    return !c.isEmpty() && c != QLatin1String("0");
}
} // namespace

QString TipoDocumentoScadenze(bool fornitore, const ledger::TMovimenti &movimenti)
{
    for (const ledger::TPNotaMov &m : movimenti) {
        if (!rigaIva(m))
            continue;
        const QString nc = fornitore ? QStringLiteral("A") : QStringLiteral("D");
        return m.DareAvere.trimmed() == nc ? QStringLiteral("NC") : QStringLiteral("FT");
    }
    return QStringLiteral("FT");
}

void TotaliScadenze(const platform::Importo &importo, const platform::Importo &imponibile,
                    const ledger::TMovimenti &movimenti, const QString &codIvaReverse, platform::Importo &totaleDocumento,
                    platform::Importo &totaleImposta)
{
    // In cents: a header or a VAT row an earlier version stored past the
    // cent would give instalments of fractions.
    totaleDocumento = importo.rounded(2);
    totaleImposta = importo.rounded(2) - imponibile.rounded(2);
    // The setting lists whole codes ("22,4": codes 22 and 4, never 2).
    QStringList codici;
    for (const QString &c : codIvaReverse.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts))
        codici << c.trimmed();
    if (codici.isEmpty())
        return;
    auto elencato = [&](const QString &codice) {
        qint64 n = 0;
        for (const QString &c : codici) {
            qint64 e = 0;
            if (c == codice || (LeggiIntero(c, e) && LeggiIntero(codice, n) && e == n))
                return true;
        }
        return false;
    };
    for (const ledger::TPNotaMov &m : movimenti) {
        if (!rigaIva(m) || !elencato(m.CodiceIva.trimmed()))
            continue;
        totaleDocumento = totaleDocumento - m.Imposta.rounded(2);
        totaleImposta = totaleImposta - m.Imposta.rounded(2);
    }
}

void ComponiGiroBolla(const ledger::TPNota &bolla, const ledger::TMovimenti &movimenti, const QString &causaleGiro,
                      ledger::TRegistrazione &giro)
{
    giro = ledger::TRegistrazione();
    ledger::TPNota &p = giro.PNota;
    p.DataRegistrazione = bolla.DataRegistrazione;
    p.Esercizio = bolla.Esercizio;
    p.Causale = causaleGiro;
    p.DescrizioneSupplementare = QStringLiteral("GCTO DDT.DOG.");
    if (!bolla.NDocumento.trimmed().isEmpty() && bolla.DataDocumento.isValid())
        p.DescrizioneSupplementare += QLatin1Char(' ') + bolla.NDocumento.trimmed() + QLatin1Char(' ') +
                                      bolla.DataDocumento.toString(QStringLiteral("dd/MM/yy"));
    // The bill's document, whole: the description keeps only its start.
    if (!bolla.NDocumento.trimmed().isEmpty() && bolla.DataDocumento.isValid()) {
        p.NDocumento = bolla.NDocumento.trimmed();
        p.DataDocumento = bolla.DataDocumento;
    }
    p.Importo = bolla.Importo.rounded(2);
    p.NRigaBollato = bolla.NRigaBollato;
    p.NumeroPartita = bolla.NumeroPartita;
    for (const ledger::TPNotaMov &m : movimenti) {
        if (rigaIva(m))
            continue;
        ledger::TPNotaMov r;
        r.Conto = m.Conto;
        r.DareAvere = m.DareAvere.trimmed() == QLatin1String("A") ? QStringLiteral("D") : QStringLiteral("A");
        r.ImportoTotale = m.ImportoTotale;
        giro.Movimenti.push_back(r);
        if (giro.Movimenti.size() == 2)
            break;
    }
}

bool GiroQuadrato(const ledger::TMovimenti &righe, platform::Importo &dare, platform::Importo &avere)
{
    dare = avere = platform::Importo();
    for (const ledger::TPNotaMov &m : righe)
        (m.DareAvere == QLatin1String("D") ? dare : avere) += m.ImportoTotale;
    return !righe.empty() && dare == avere;
}

// --- reverse-charge completion -----------------------------------------------------

QString RiferimentoReverseCharge(const QString &nDocumento, const QString &dataDocumento)
{
    return (QStringLiteral("Rif.Ft.Rev.Ch.") + nDocumento + QLatin1Char('-') + dataDocumento).left(30);
}

QString ContoIvaVendita(const ledger::TCausale &vendita)
{
    for (int i = 0; i < ledger::TCausale::NumeroRighe; ++i)
        if (!vendita.Conto[i].trimmed().isEmpty() && vendita.TipoImporto[i] == tipoimporto::IvaImponibile)
            return vendita.Conto[i].trimmed();
    return {};
}

QString ComponiReverseCharge(const AcquistoReverseCharge &a, const ledger::TCausale &vendita,
                             const CodiciIvaReverseCharge &codiciIva, const QString &contoIvaVendita,
                             const ledger::TCausale &giro, const QString &contoRicavi, const QString &contoCliente,
                             const QString &contoFornitore, ledger::TRegistrazione &v, ledger::TRegistrazione &g)
{
    using platform::Importo;
    const QString formato = QStringLiteral("###,###,##0.00");
    // A header stored with a fraction of a cent gives rows in cents.
    const Importo importo = a.importo.rounded(2);
    const Importo imponibile = a.imponibile.rounded(2);
    const Importo imposta = importo - imponibile;
    const QString codiceVendita = vendita.IvaAutomazioni.trimmed();
    std::vector<IvaAcquisto> righeIva;
    for (const IvaAcquisto &r : a.righeIva)
        righeIva.push_back({r.codice.trimmed(), r.imponibile.rounded(2), r.imposta.rounded(2)});
    if (righeIva.empty()) {
        righeIva.push_back({codiceVendita, imponibile, imposta});
    } else {
        Importo totaleImposta;
        for (const IvaAcquisto &r : righeIva)
            totaleImposta += r.imposta;
        if (totaleImposta != imposta)
            return QStringLiteral("Attenzione: l'imposta delle righe IVA della registrazione (") +
                   totaleImposta.format(formato) +
                   QStringLiteral(") non corrisponde alla differenza tra importo e imponibile (") +
                   imposta.format(formato) + QStringLiteral("): correggere la registrazione di acquisto");
    }
    // Each output VAT row on a code whose rate gives its tax (a cent of
    // play, for a tax rounded by hand): the registers and the settlement
    // read the rate from the code.
    for (IvaAcquisto &r : righeIva) {
        const QString candidati[] = {r.codice, codiciIva.collegato.value(r.codice).trimmed(), codiceVendita};
        QString scelto;
        for (const QString &c : candidati) {
            if (c.isEmpty() || !codiciIva.aliquota.contains(c))
                continue;
            if ((ImpostaDiRiga(r.imponibile, codiciIva.aliquota.value(c)) - r.imposta).abs() <= Importo::fromCents(1)) {
                scelto = c;
                break;
            }
        }
        if (scelto.isEmpty()) {
            const auto aliquota = [&](const QString &c) {
                return codiciIva.aliquota.contains(c)
                           ? codiciIva.aliquota.value(c).format(QStringLiteral("0.##")) + QLatin1Char('%')
                           : QStringLiteral("non codificato");
            };
            const QString causale = QStringLiteral("del codice IVA \"") + codiceVendita +
                                    QStringLiteral("\" della causale di vendita compensativa (") +
                                    aliquota(codiceVendita) + QLatin1Char(')');
            return QStringLiteral("Attenzione: l'imposta ") + r.imposta.format(formato) +
                   QStringLiteral(" su un imponibile di ") + r.imponibile.format(formato) +
                   QStringLiteral(" non corrisponde all'aliquota ") +
                   (r.codice == codiceVendita ? causale
                                              : QStringLiteral("del codice IVA \"") + r.codice + QStringLiteral("\" (") +
                                                    aliquota(r.codice) + QStringLiteral(") né a quella ") + causale) +
                   QStringLiteral(": movimenti integrativi non generati");
        }
        r.codice = scelto;
    }

    const QString riferimento = RiferimentoReverseCharge(a.nDocumento, a.dataDocumento);
    const QDate dataDocumento = QDate::fromString(a.dataDocumento, QStringLiteral("dd/MM/yyyy"));
    // A credit note's completion takes its output VAT back: every side the
    // other way round, as a sales credit note.
    const bool nota = a.notaCredito;
    auto riga = [nota](ledger::TRegistrazione &r, const QString &conto, const char *lato, const Importo &valore) {
        ledger::TPNotaMov m;
        m.Conto = conto;
        m.DareAvere = QString::fromLatin1(lato);
        if (nota)
            m.DareAvere = m.DareAvere == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D");
        m.ImportoTotale = valore;
        r.Movimenti.push_back(m);
        return &r.Movimenti.back();
    };

    v = ledger::TRegistrazione();
    ledger::TPNota &pv = v.PNota;
    pv.DataRegistrazione = a.dataRegistrazione;
    pv.Esercizio = QStringLiteral("C");
    pv.Causale = vendita.Codice;
    pv.DescrizioneSupplementare = riferimento;
    pv.NDocumento = a.nDocumento;
    pv.DataDocumento = dataDocumento;
    pv.LineaDocumento = a.lineaDocumento;
    pv.IdDocumento = a.idDocumento;
    pv.TipoRegistroIva = vendita.TipoRegistroIva;
    pv.NRegistroIva = vendita.NRegistroIva;
    pv.CodiceCliente = a.cliente;
    pv.FlagCliFor = 0;
    pv.Importo = importo;
    pv.Imponibile = imponibile;
    // Settled in the purchase's VAT period: the output VAT offsets the input
    // VAT of the same settlement.
    pv.AnnoCompLiqIva = a.annoCompLiqIva;
    pv.MeseCompLiqIva = a.meseCompLiqIva;
    riga(v, contoCliente, "D", importo);
    riga(v, contoRicavi, "A", imponibile);
    for (const IvaAcquisto &r : righeIva) {
        ledger::TPNotaMov *iva = riga(v, contoIvaVendita, "A", Importo());
        iva->CodiceIva = r.codice;
        iva->Imponibile = r.imponibile;
        iva->Imposta = r.imposta;
    }

    g = ledger::TRegistrazione();
    ledger::TPNota &pg = g.PNota;
    pg.DataRegistrazione = a.dataRegistrazione;
    pg.Esercizio = QStringLiteral("C");
    pg.Causale = giro.Codice;
    pg.DescrizioneSupplementare = riferimento;
    // The purchase's document, whole: the reference text is cut, and two
    // invoices of a supplier registered on one day would share it.
    pg.NDocumento = a.nDocumento;
    pg.DataDocumento = dataDocumento;
    pg.TipoRegistroIva = giro.TipoRegistroIva;
    pg.NRegistroIva = giro.NRegistroIva;
    // The supplier it moves, named: two suppliers may share one account
    // (or one transitory customer), and their invoices a number and date.
    pg.CodiceFornitore = a.fornitore;
    pg.FlagCliFor = 1;
    pg.Importo = importo;
    riga(g, contoCliente, "A", importo);
    riga(g, contoRicavi, "D", imponibile);
    riga(g, contoFornitore, "D", imposta);
    return {};
}

int RimuoviSegnapostiAbbandonati(db::Database &database)
{
    QList<qint64> chiavi;
    {
        db::Transaction t(database, db::TransactionParams::readCommitted());
        t.start();
        // A year-end closing writes its registrations with nothing but the
        // date, the number, the exercise and the reason, and one that has
        // no account to move (no revenue or cost in the year) keeps no row:
        // such a header is the closing's, and stays, when it has a reason of
        // the closing on a logged closing day, or the reopening's reason on
        // a logged reopening day, as its undo looks for it; a closing that
        // recorded what it wrote owns those headers alone. A new entry
        // abandoned on those days with another reason, or one a recording
        // closing did not write, still goes.
        const char *const nomi[] = {"CauGiroContiEc", "CauProfPerAUtPer", "CauChiuConPat", "CauApConPat"};
        QHash<QString, QVariant> causali;
        {
            db::Query c(database, &t, u"SELECT NOME, TESTO FROM TABX WHERE NOME IN (?, ?, ?, ?)");
            for (int i = 0; i < 4; ++i)
                c.bind(i, QString::fromLatin1(nomi[i]));
            // The first row of a name, as the settings are read.
            for (c.open(); !c.eof(); c.next()) {
                const QString nome = c.value(0).toString().trimmed().toCaseFolded();
                bool ok = false;
                const int causale = c.value(1).toString().trimmed().toInt(&ok);
                if (!causali.contains(nome))
                    causali.insert(nome, ok ? QVariant(causale) : QVariant());
            }
        }
        db::Query q(database, &t,
                    db::Sql::Composta(QStringLiteral("SELECT P.CODICEINTERNO FROM PNOTA P WHERE %1=1 AND "
                                   "NOT EXISTS (SELECT 1 FROM PNOTAMOV M WHERE M.CODICEREGISTRAZIONE=P.CODICEINTERNO) "
                                   "AND NOT EXISTS (SELECT 1 FROM LOGCHIUAPECONT L WHERE "
                                   "((L.DATACHIUSURA=P.DATAREGISTRAZIONE AND P.CAUSALE IN (?, ?, ?)) OR "
                                   "(L.DATAAPERTURA=P.DATAREGISTRAZIONE AND P.CAUSALE=?)) AND "
                                   "(EXISTS (SELECT 1 FROM LOGCHIUAPECONTREG R WHERE R.IDCHIUSURA=L.ID AND "
                                   "R.CODICEREGISTRAZIONE=P.CODICEINTERNO) OR "
                                   "NOT EXISTS (SELECT 1 FROM LOGCHIUAPECONTREG R WHERE R.IDCHIUSURA=L.ID)))")
                        .arg(ledger::EspressioneSegnaposto(QStringLiteral("P")))));
        for (int i = 0; i < 4; ++i)
            q.bind(i, causali.value(QString::fromLatin1(nomi[i]).toCaseFolded()));
        q.open();
        while (!q.eof()) {
            chiavi << q.asInt("CODICEINTERNO");
            q.next();
        }
    }
    int rimossi = 0;
    for (qint64 chiave : chiavi) {
        // One at a time, without waiting: a placeholder held by its window
        // (a lock conflict) is left to that window.
        db::Transaction t(database, db::TransactionParams::concurrencyNoWait());
        try {
            t.start();
            {
                ledger::ScritturaRegistrazioni scrittura(database, t);
                rimossi += scrittura.EliminaSeVuota(chiave) ? 1 : 0;
            }
            t.commit();
        } catch (const db::Error &) {
            try {
                if (t.active())
                    t.rollback();
            } catch (const db::Error &) {
            }
        }
    }
    return rimossi;
}

} // namespace journal
