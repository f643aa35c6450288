/*
 * Recomputes each filtered invoice's instalments from its payment terms and compares them with the
 * stored ones, producing text lines for the user. ControllaScadenze runs one query in a read-only
 * transaction and handles a row at a time: daPagare gives the amount, the schedule module
 * calculates and loads, confronta compares. Findings pass through one lambda that writes the line
 * and sets the flag riepilogo reads at the end. An invoice whose terms or start date cannot be
 * settled yields a finding and is skipped, so the run goes on to the next.
 */
#include "posting/ControlloScadenze.h"

#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "posting/TContabilizzazioneDoc.h"
#include "schedule/CalcoloScadenze.h"
#include "schedule/TDataModuleScadPagF.h"

#include <cmath>
#include <memory>
#include <set>

namespace posting {

namespace {

// A null column reads as zero, so an unused VAT line or a missing total adds nothing to the sums
// below.
Importo importo(const db::Query &q, const QString &campo) { return q.isNull(campo) ? Importo() : q.asImporto(campo); }

// The split-payment VAT codes (none on an archive whose codes have no
// collectability yet).
std::set<qint64> codiciScissione(db::Database &a, db::Transaction &tr)
{
    std::set<qint64> codici;
    try {
        db::Query q(a, &tr, u"SELECT CODICE FROM CODIVA WHERE ESIGIBILITAIVA='S'");
        for (q.open(); !q.eof(); q.next())
            codici.insert(q.asInt("CODICE"));
    } catch (const db::Error &) {
        // A failure part way through the fetch would leave only some of the codes; clearing makes
        // the outcome all or nothing. With an empty set daPagare finds no split-payment VAT and
        // the check still runs.
        codici.clear();
    }
    return codici;
}

// The invoices of the filter with what the check reads of each: its
// header's totals, payment and VAT lines, and its customer's or supplier's
// payment and bank.
QString sqlFatture(const QString &filtroSql, bool acquisti)
{
    // AA is the filter's own select, BB the invoice header and CC the customer or supplier. CC is
    // a left join, so an invoice with no such row is still checked, only without a fallback
    // payment or bank. FIRST 1 keeps the subquery to a single value when several document types
    // match, and the COALESCE to '' lets a null line or type match an empty one.
    QString sql = QStringLiteral("SELECT\n  AA.ID,\n  AA.LINEA,\n  AA.DATADOCUMENTO,\n  AA.NDOCUMENTO,\n"
                                 "  BB.TOTALEDOCUMENTO,\n  BB.TOTALEIVA,\n  BB.DECORRENZAPAGAMENTO,\n"
                                 "  COALESCE(BB.PAGAMENTO,CC.CODICEPAGAMENTO) AS PAGAMENTO,\n  CC.NSBANCA,\n"
                                 "  BB.TOTNETTODAPAGARE,\n  BB.RITACC,\n  AA.REGISTRATO,\n"
                                 "  (SELECT FIRST 1 DD.FATTURANOTACREDITO FROM TIPIDOC DD\n"
                                 "     WHERE COALESCE(DD.LINEA,'')=COALESCE(BB.LINEA,'')\n"
                                 "     AND COALESCE(DD.TIPODOCUMENTO,'')=COALESCE(BB.TIPODOCUMENTO,''))\n"
                                 "  AS CLASSIFICAZIONE,\n");
    // Adds the five VAT groups, for example IMPONIBILE1, CODIVA1 and IMPOSTA1 for i = 1. daPagare
    // reads the same names by the same count, so the two loops must change together.
    for (int i = 1; i <= 5; ++i)
        sql += QStringLiteral("  BB.IMPONIBILE%1,\n  BB.CODIVA%1,\n  BB.IMPOSTA%1,\n").arg(i);
    // Selected for sales only; daPagare must not ask for this column on purchases, where it passes
    // a zero instead.
    if (!acquisti)
        sql += QStringLiteral("  BB.SCONTOMAGGIORAZIONE,\n");
    if (acquisti)
        sql += QStringLiteral("  AA.CODICEFORNITORE AS SOGGETTO\nFROM\n  (%1) AA\n"
                              "  INNER JOIN FATTURECAR BB ON AA.ID=BB.ID\n"
                              "  LEFT JOIN FORNITO CC ON AA.CODICEFORNITORE=CC.CODICE")
                   .arg(filtroSql);
    else
        sql += QStringLiteral("  BB.CODICECLIENTE AS SOGGETTO\nFROM\n  (%1) AA\n"
                              "  INNER JOIN FATTURE BB ON AA.ID=BB.ID\n"
                              "  LEFT JOIN CLIENTI CC ON BB.CODICECLIENTE=CC.CODICE")
                   .arg(filtroSql);
    return sql;
}

// What the customer or supplier of the current invoice is to pay, as the
// posting reads it (net of the withholding tax, without the split-payment
// VAT), not the document's total; `ivaScissione` gets that VAT.
Importo daPagare(const db::Query &q, bool acquisti, const std::set<qint64> &scissione, Importo &ivaScissione)
{
    // Cleared first because the caller subtracts it from the VAT total even when no line
    // qualifies.
    ivaScissione = Importo();
    for (int i = 1; i <= 5; ++i) {
        // A blank or non-numeric code leaves ok false, and the line is passed over instead of
        // being looked up as code 0.
        bool ok = false;
        const qint64 codice = q.asString(QStringLiteral("CODIVA%1").arg(i)).trimmed().toLongLong(&ok);
        // Only lines with a taxable amount above zero count. With a code in the set, a taxable
        // amount of 100 and a tax of 22, ivaScissione grows by 22; with a taxable amount of 0 or
        // -100 it stays as it was.
        if (ok && scissione.count(codice) && importo(q, QStringLiteral("IMPONIBILE%1").arg(i)) > 0)
            ivaScissione += importo(q, QStringLiteral("IMPOSTA%1").arg(i));
    }
    return TContabilizzazioneDoc::TotaleDaPagare(acquisti, importo(q, "TOTALEDOCUMENTO"), importo(q, "TOTNETTODAPAGARE"),
                                                importo(q, "RITACC"),
                                                acquisti ? Importo() : importo(q, "SCONTOMAGGIORAZIONE"), ivaScissione);
}

// The instalments the payment terms give against those stored, by
// instalment number: one missing, a due date or an amount that differs,
// stored ones in excess.
void confronta(const schedule::ArrayOfScadenze &calcolate, const schedule::ArrayOfScadenze &memorizzate,
               int32_t pagamento, const std::function<void(const QString &)> &riga)
{
    // The else-if chain gives at most one line per calculated instalment: a missing one is not
    // compared further, and a wrong date is reported without looking at the amount. The first
    // stored entry with the number is the one compared.
    for (const schedule::TScadenza &c : calcolate) {
        const schedule::TScadenza *m = nullptr;
        for (const schedule::TScadenza &s : memorizzate)
            if (s.NumeroRata == c.NumeroRata) {
                m = &s;
                break;
            }
        if (!m)
            riga(QStringLiteral("manca scadenza ") + QStringLiteral("della %1° rata").arg(c.NumeroRata));
        else if (m->DataScadenza != c.DataScadenza)
            riga(QStringLiteral("data scadenza %1° rata non corretta").arg(c.NumeroRata));
        else if (m->Importo != c.Importo)
            riga(QStringLiteral("importo scadenza %1° rata non corretta").arg(c.NumeroRata));
    }
    // Compares the counts, not the numbers: 3 calculated against 4 stored adds this single line,
    // whatever the size of the excess.
    if (memorizzate.size() > calcolate.size())
        riga(QStringLiteral("rilevate delle ") +
             QStringLiteral("scadenze in eccedenza rispetto a quelle previste dal pagamento %1").arg(pagamento));
}

// The last line: how many instalments were analysed, and whether anything
// was found.
void riepilogo(EsitoControlloScadenze &esito, bool segnalato)
{
    const QString n = fmt::formatFloat(QStringLiteral("###,###,##0"), esito.Analizzate);
    // Tested before segnalato, so a run in which every invoice was skipped ends with this text
    // even though findings stand above it.
    if (esito.Analizzate == 0)
        esito.Righe << QStringLiteral("Nessuna scadenza rilevata");
    else if (segnalato)
        esito.Righe << QString() << QStringLiteral("Analizzate %1 scadenze").arg(n);
    else
        esito.Righe << QStringLiteral("Analizzate %1 scadenze: nessuna anomalia ").arg(n) + QStringLiteral("rilevata");
}

// The posting engine in "Solo Effetti", made at the first posted invoice
// whose bills may have been left unposted.
class MotoreEffetti {
public:
    MotoreEffetti(TTabXForm *sessione, bool acquisti) : m_sessione(sessione), m_acquisti(acquisti) {}
    bool effettiDaRegistrare(const QString &id)
    {
        // The engine is built once and then asked about each later invoice. Document type and mode
        // are set before the first question, since the answer is wanted for "Solo Effetti".
        if (!m_motore) {
            m_contabile = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, m_sessione);
            m_motore = std::make_unique<TContabilizzazioneDoc>(nullptr, m_contabile.get());
            m_motore->SettaTipoDocumenti(m_acquisti ? TContabilizzazioneDoc::Acquisti : TContabilizzazioneDoc::Vendite);
            m_motore->SettaModalita(Modalita::SoloEffetti);
        }
        return m_motore->EffettiDaRegistrare(id);
    }

private:
    // Borrowed from the caller, so the session must outlive this object.
    TTabXForm *m_sessione;
    bool m_acquisti;
    // Declared before m_motore, which is given a raw pointer to it: members are destroyed in
    // reverse order, so the engine goes first.
    std::unique_ptr<ledger::TDataModuleQuadrel> m_contabile;
    std::unique_ptr<TContabilizzazioneDoc> m_motore;
};

} // namespace

EsitoControlloScadenze ControllaScadenze(TTabXForm *sessione, const FiltroFatture &filtro, int totale,
                                         const std::function<void(int)> &progresso)
{
    EsitoControlloScadenze esito;
    schedule::TDataModuleScadPagF scad(nullptr, sessione);
    db::Database &a = sessione->IBDatabase1;
    const bool acquisti = filtro.Tipo == TContabilizzazioneDoc::Acquisti;
    QVariantList parametri;
    // Sql also fills parametri. The surrounding select has no placeholders of its own, so the
    // filter's positions hold when they are bound below from 0.
    const QString filtroSql = filtro.Sql(parametri);
    db::TransactionParams tp;
    tp.readOnly = true;
    db::Transaction tr(a, tp);
    tr.start();
    // Purchases get an empty set, so their split-payment VAT is zero and TOTALEIVA goes to the
    // calculation whole.
    const std::set<qint64> scissione = acquisti ? std::set<qint64>() : codiciScissione(a, tr);
    db::Query q(a, &tr, db::Sql::Composta(sqlFatture(filtroSql, acquisti)));
    for (int i = 0; i < parametri.size(); ++i)
        q.bind(i, parametri[i]);
    bool segnalato = false;
    int k = 0;
    // Lives outside the loop so that the engine, once made, serves all the remaining invoices.
    MotoreEffetti motore(sessione, acquisti);
    for (q.open(); !q.eof(); q.next()) {
        ++k;
        // An empty callback or a total of zero skips the report, which also avoids dividing by
        // zero. The 3rd of 8 invoices gives 37.5, rounded to 38.
        if (progresso && totale > 0)
            progresso(int(std::lround(double(k) / totale * 100)));
        const QDate dataDocumento = q.isNull("DATADOCUMENTO") ? QDate() : q.asDate("DATADOCUMENTO");
        const QString numero = q.asString("NDOCUMENTO").trimmed();
        const QString linea = q.asString("LINEA").trimmed();
        // The bracket is left open for riga to close. Passing the three strings to one arg call
        // replaces them in a single pass, so a "%2" inside a document number is not taken for a
        // marker.
        const QString prefisso = QStringLiteral("Documento n° \"%1\" del %2 (linea %3")
                                     .arg(numero, fmt::dateToStr(dataDocumento), linea);
        auto riga = [&](const QString &testo) {
            esito.Righe << prefisso + QStringLiteral("): ") + testo;
            segnalato = true;
        };
        // A posting cut short between the invoice's entry and its bills'
        // entry: the posting modes that post documents pass the invoice by.
        if (!q.isNull("REGISTRATO") && q.asInt("REGISTRATO") == 1 &&
            motore.effettiDaRegistrare(q.asString("ID").trimmed()))
            riga(QStringLiteral("documento contabilizzato con effetti non contabilizzati: contabilizzarli con "
                                "\"Solo Effetti\""));
        // The payment and the date its instalments run from.
        const int32_t pagamento = q.isNull("PAGAMENTO") ? 0 : int32_t(q.asInt("PAGAMENTO"));
        // A null from both the document and its customer or supplier becomes 0 here, like a stored
        // 0. Invoices that leave the loop early add nothing to Analizzate.
        if (pagamento == 0) {
            riga(QStringLiteral("pagamento mancante nel ") + QStringLiteral("documento e nell'intestatario documento"));
            continue;
        }
        // The start date written on the document wins; it is derived from the payment and the
        // document date only when absent.
        QDate decorrenza = q.isNull("DECORRENZAPAGAMENTO") ? QDate() : q.asDate("DECORRENZAPAGAMENTO");
        if (!decorrenza.isValid())
            decorrenza = scad.CalcolaDecorrenzaPagamento(pagamento, dataDocumento);
        if (!decorrenza.isValid()) {
            riga(QStringLiteral("impossibile stabilire ") + QStringLiteral("la data decorrenza (pagamento %1)").arg(pagamento));
            continue;
        }
        // The instalments the payment gives.
        schedule::ArrayOfScadenze calcolate, memorizzate;
        const int32_t nsBanca = q.isNull("NSBANCA") ? 0 : int32_t(q.asInt("NSBANCA"));
        Importo ivaScissione;
        // Must come before the calculation, because it also fills ivaScissione. If the whole VAT
        // of 22 is split payment, the VAT passed on is 22 - 22 = 0.
        const Importo totaleDaPagare = daPagare(q, acquisti, scissione, ivaScissione);
        // A calculation that throws becomes a finding of this invoice.
        try {
            scad.CalcolaScadenze(pagamento, nsBanca, totaleDaPagare, importo(q, "TOTALEIVA") - ivaScissione,
                                 decorrenza, calcolate);
        } catch (const schedule::ErroreScadenze &e) {
            riga(e.testo());
            continue;
        } catch (const std::exception &e) {
            riga(QString::fromStdString(e.what()));
            continue;
        }
        // Those stored of the document's kind, as the posting reads them.
        if (dataDocumento.isValid()) {
            // Without a valid document date nothing is loaded: memorizzate stays empty and
            // confronta reports each calculated instalment as missing.
            const int tipoRate = TContabilizzazioneDoc::TipoRate(q.asString("CLASSIFICAZIONE"));
            if (acquisti)
                scad.CaricaScadForDocumento(fmt::dateToStr(dataDocumento), numero, linea,
                                            q.asString("SOGGETTO").trimmed(), memorizzate, tipoRate);
            else
                scad.CaricaScadCliDocumento(fmt::dateToStr(dataDocumento), numero, linea,
                                            q.asString("SOGGETTO").trimmed(), memorizzate, tipoRate);
        }
        confronta(calcolate, memorizzate, pagamento, riga);
        // The larger count, so that missing and surplus instalments are both included: 3
        // calculated and 4 stored add 4.
        esito.Analizzate += int(std::max(memorizzate.size(), calcolate.size()));
    }
    q.close();
    tr.commit();
    riepilogo(esito, segnalato);
    return esito;
}

} // namespace posting
