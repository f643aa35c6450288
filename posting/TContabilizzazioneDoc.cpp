#include "posting/TContabilizzazioneDoc.h"

#include "framework/util/Utils.h"
#include "ledger/NoLinea.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TQuadratura.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"
#include "posting/TurnoRegistro.h"
#include "schedule/TDataModuleScadPagF.h"

#include <limits>

using platform::Importo;

namespace {

// The tables of one kind of document.
struct Tabelle {
    const char *fatture, *righe, *scadenze, *soggetti, *persona;
};
const Tabelle kTabelle[2] = {
    {"FATTURE", "RIGHE", "SCADCLI", "CLIENTI", "CODICECLIENTE"},
    {"FATTURECAR", "RIGHEFATTURECAR", "SCADFOR", "FORNITO", "CODICEFORNITORE"},
};

QString testo(const db::Query &q, const char *campo)
{
    const QVariant v = q.value(QString::fromLatin1(campo));
    return v.isNull() ? QString() : v.toString().trimmed();
}

Importo importo(const db::Query &q, const char *campo)
{
    const QString c = QString::fromLatin1(campo);
    return q.isNull(c) ? Importo() : q.asImporto(c);
}

qint64 intero(const db::Query &q, const char *campo)
{
    const QString c = QString::fromLatin1(campo);
    return q.isNull(c) ? 0 : q.asInt(c);
}

QDate data(const db::Query &q, const char *campo)
{
    const QString c = QString::fromLatin1(campo);
    return q.isNull(c) ? QDate() : q.asDate(c);
}

// A code stored as text that names an integer key; 0 when it does not.
int32_t codiceIntero(const QString &s)
{
    bool ok = false;
    const qlonglong n = s.trimmed().toLongLong(&ok);
    return ok && n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max() ? int32_t(n)
                                                                                                      : 0;
}

TPNotaMov &nuovaRiga(TDataModuleQuadrel *dm, TMovimenti &righe)
{
    dm->AggiungiMovimento(righe);
    return righe.back();
}

db::Error errore(const QString &testo, const db::Error &e)
{
    return db::Error(testo + "\r" + e.message(), e.codes(), e.sqlCode());
}

} // namespace

// The statements of a run. The lookups read one snapshot (a read-only
// concurrency transaction started at their first use); the configuration's
// is restarted for each document, as the document type may be edited while
// the run goes on. The writes' statements run in the transaction of each
// unit, prepared at the first one.
struct TContabilizzazioneDoc::Dichiarazioni {
    explicit Dichiarazioni(db::Database &a)
        : lettura(a, istantanea()), configurazione(a, db::TransactionParams::readCommitted())
    {
    }
    static db::TransactionParams istantanea()
    {
        db::TransactionParams p;
        p.readOnly = true;
        return p;
    }
    db::Transaction lettura;
    db::Transaction configurazione;
    std::unique_ptr<db::Query> fattura, righe, protocollo, eccezioni, config, scadenza, gruppo, conto, reverse,
        soggetto;
    // Written at the first unit, then moved from one unit's transaction to
    // the next.
    std::unique_ptr<db::Query> segnaFattura, segnaScadenza, segnaPagata, protocolloInScrittura;
    std::unique_ptr<db::Query> turno;
};

TContabilizzazioneDoc::TContabilizzazioneDoc(QObject *owner, TDataModuleQuadrel *dataModule)
    : QObject(owner), m_dm(dataModule)
{
    TTabXForm *s = m_dm->Sessione();
    CodIvaBollo = s->ValoreTabX(QStringLiteral("FTE_CodIVABollo"), false).trimmed();
    EffettiSommaUniti = s->ValoreTabX(QStringLiteral("EffettiSommaUniti"), false).trimmed() == "1";
    EffettiNoCheckCont = s->ValoreTabX(QStringLiteral("EffettiNoCheckCont"), false).trimmed() == "1";
    EffettiCliMultipli = s->ValoreTabX(QStringLiteral("EffettiCliMultipli"), false).trimmed() == "1";
    EffettiCliConScad = s->ValoreTabX(QStringLiteral("EffettiCliConScad"), false).trimmed() == "1";
    m_scad = std::make_unique<TDataModuleScadPagF>(nullptr, s);
    m_q = std::make_unique<Dichiarazioni>(m_dm->Archivio());
    preparaLetture();
}

TContabilizzazioneDoc::~TContabilizzazioneDoc()
{
    // Statements before their transactions.
    if (m_q) {
        Dichiarazioni &q = *m_q;
        for (auto *p : {&q.fattura, &q.righe, &q.protocollo, &q.eccezioni, &q.config, &q.scadenza, &q.gruppo,
                        &q.conto, &q.reverse, &q.soggetto, &q.segnaFattura, &q.segnaScadenza, &q.segnaPagata,
                        &q.protocolloInScrittura, &q.turno})
            p->reset();
        try {
            if (q.lettura.active())
                q.lettura.commit();
            if (q.configurazione.active())
                q.configurazione.commit();
        } catch (...) {
        }
    }
}

void TContabilizzazioneDoc::SettaTipoDocumenti(int tipo)
{
    m_tipo = tipo == Acquisti ? Acquisti : Vendite;
    preparaLetture();
    m_q->segnaFattura.reset();
    m_q->segnaScadenza.reset();
    m_q->segnaPagata.reset();
    SettaTipoSoggetto(m_tipo);
}

void TContabilizzazioneDoc::SettaTipoSoggetto(int tipo)
{
    m_tipoSoggetto = tipo;
    m_q->soggetto.reset();
    if (tipo != 0 && tipo != 1)
        return;
    m_q->soggetto = std::make_unique<db::Query>(
        m_dm->Archivio(), &m_q->lettura,
        QStringLiteral("SELECT\n  RAGSOC,\n  CONTO,\n  CONTROPARTITAABITUALE\nFROM\n  %1\nWHERE\n  CODICE=:CODICE")
            .arg(QString::fromLatin1(kTabelle[tipo].soggetti)));
    m_q->soggetto->prepare();
}

void TContabilizzazioneDoc::SettaModalita(int modalita)
{
    m_modalita = (modalita >= 0 && modalita <= 2) ? modalita : DocumentiEdEffetti;
}

QString TContabilizzazioneDoc::SezioneOpposta(const QString &sezione)
{
    const QString s = sezione.trimmed().toUpper();
    if (s == "A")
        return QStringLiteral("D");
    if (s == "D")
        return QStringLiteral("A");
    return QString();
}

Importo TContabilizzazioneDoc::TotaleDaPagare(bool acquisti, const Importo &totaleDocumento,
                                              const Importo &nettoDaPagare, const Importo &ritenuta,
                                              const Importo &scontoMaggiorazione, const Importo &ivaScissione)
{
    Importo totale = ritenuta > 0 ? nettoDaPagare : totaleDocumento;
    if (!acquisti) {
        if (scontoMaggiorazione.abs() > Importo::fromDecimal(9, 3))
            totale += scontoMaggiorazione;
        totale -= ivaScissione;
    }
    return totale;
}

void TContabilizzazioneDoc::preparaLetture()
{
    const Tabelle &t = kTabelle[m_tipo];
    const bool acquisti = m_tipo == Acquisti;
    db::Database &a = m_dm->Archivio();
    Dichiarazioni &q = *m_q;
    auto prepara = [&](std::unique_ptr<db::Query> &s, db::Transaction &tr, const QString &sql) {
        s = std::make_unique<db::Query>(a, &tr, sql);
        s->prepare();
    };

    // 1. The invoice.
    QString sql = QStringLiteral("SELECT\n  A.LINEA,\n  A.TIPODOCUMENTO,\n  A.DATADOCUMENTO,\n  A.NDOCUMENTO,\n"
                                 "  A.PAGAMENTO,\n  A.TOTALEIVA,\n  A.TOTNETTODAPAGARE,\n  A.TOTALEDOCUMENTO,\n");
    for (int i = 1; i <= 5; ++i)
        sql += QStringLiteral("  A.IMPONIBILE%1,\n  A.CODIVA%1,\n  A.IMPOSTA%1,\n").arg(i);
    sql += QStringLiteral("  A.SPESEBANCARIE,\n  A.SPESETRASPORTO,\n  A.SPESEIMBALLO,\n  A.ARTICOLO15A,\n"
                          "  A.ARTICOLO15B,\n  A.RITACC,\n  A.TOTALEIMPONIBILE,\n  A.TOTALEMERCE,\n  A.PERCSCONTO,\n"
                          "  A.REGISTRATO,\n");
    if (acquisti)
        sql += QStringLiteral("  A.CODICEFORNITORE AS CODICEPERSONA,\n  A.DATAREGISTRAZIONE,\n  A.RECEPTION_TIME,\n"
                              "  A.NPROTOCOLLO,\n");
    else
        sql += QStringLiteral("  A.CODICECLIENTE AS CODICEPERSONA,\n  A.SCONTOMAGGIORAZIONE,\n");
    sql += QStringLiteral("  B.CAUSALEINCASSO,\n  A.ARROTONDAMENTO\nFROM\n  %1 A\n"
                          "  LEFT JOIN PAGAMENT B ON A.PAGAMENTO=B.CODICE\nWHERE\n  A.ID=:ID")
               .arg(QString::fromLatin1(t.fatture));
    prepara(q.fattura, q.lettura, sql);

    // 2. The rows' accounts.
    prepara(q.righe, q.lettura,
            QStringLiteral("SELECT\n  A.CONTO,\n  B.CODICE AS PCONTI_CODICE,\n  SUM(A.IMPORTO) AS IMPORTO\nFROM\n"
                           "  %1 A\n  LEFT JOIN PCONTI B ON A.CONTO=B.CODICE\nWHERE\n  A.CODICEFATTURA=:CODICEFATTURA\n"
                           "  AND A.CONTO IS NOT NULL\nGROUP BY\n  A.CONTO,\n  B.CODICE\nORDER BY\n  A.CONTO")
                .arg(QString::fromLatin1(t.righe)));

    // 3. A protocol in use in a register and year: the year as a range of
    // registration dates, read through the register's protocol index (the
    // engine, left alone, takes the date index and reads the whole year of
    // every register for each document); an archive without that index
    // gets the same count without the plan.
    const QString protocollo = QStringLiteral(
        "SELECT\n  COUNT(*) AS TOT\nFROM\n  PNOTA\nWHERE\n  TIPOREGISTROIVA=:TIPOREGISTROIVA\n"
        "  AND NREGISTROIVA=:NREGISTROIVA\n  AND DATAREGISTRAZIONE>=:INIZIO\n  AND DATAREGISTRAZIONE<=:FINE\n"
        "  AND NPROTOCOLLO=:NPROTOCOLLO\n  AND CODICEINTERNO<>:ESCLUSO");
    try {
        prepara(q.protocollo, q.lettura, protocollo + QStringLiteral("\nPLAN (PNOTA INDEX (PNOTA_REGISTRO_NPROTOCOLLO))"));
    } catch (const db::Error &) {
        prepara(q.protocollo, q.lettura, protocollo);
    }

    // 4. Exceptions of the bills' transfer reason.
    sql = QStringLiteral(
              "WITH RIEPILOGO AS (\n"
              "  SELECT\n"
              "    A.TIPOPAGAMENTO,\n"
              "    CASE WHEN COALESCE(A.CODICENSBANCA,0)=0 AND A.RAGGRUPPATO=1 THEN C.CODICENSBANCA\n"
              "      ELSE A.CODICENSBANCA END AS CODICENSBANCA\n"
              "  FROM\n"
              "    %1 A\n"
              "    INNER JOIN TIPIPAG B ON A.TIPOPAGAMENTO=B.CODICE\n"
              "    LEFT JOIN %1 C ON A.CODICEINTRAGGRUPP=C.CODICEINTERNO\n"
              "  WHERE\n"
              "    A.DATADOCUMENTO=:DATADOCUMENTO\n"
              "    AND A.NUMERODOCUMENTO=:NUMERODOCUMENTO\n"
              "    AND (A.LINEADOCUMENTO=:LINEADOCUMENTO OR A.LINEADOCUMENTO=:NOLINEA)\n")
              .arg(QString::fromLatin1(t.scadenze));
    if (acquisti)
        sql += QStringLiteral("    AND A.CODICEPERSONA=:CODICEPERSONA\n");
    sql += QStringLiteral(
        "    AND B.REGOLE CONTAINING 'TipoPagamentoRiba=SI'\n"
        ")\n"
        "SELECT\n"
        "  AA.TIPOPAGAMENTO,\n"
        "  COALESCE(AA.CODICENSBANCA,0) AS CODICENSBANCA,\n"
        "  BB.CAUSALEGIROEFFETTI AS CAUSALE,\n"
        "  (SELECT COUNT(*) FROM ECCCAUEFFETTI X WHERE X.TIPODOCUMENTO=:TIPODOCUMENTO\n"
        "     AND X.TIPOPAGAMENTO=AA.TIPOPAGAMENTO AND X.CODICENSBANCA IS NOT NULL) AS POTENZIALI_CAUSALI\n"
        "FROM\n"
        "  RIEPILOGO AA\n"
        "  LEFT JOIN ECCCAUEFFETTI BB ON BB.TIPODOCUMENTO=:TIPODOCUMENTO AND BB.TIPOPAGAMENTO=AA.TIPOPAGAMENTO\n"
        "    AND COALESCE(BB.CODICENSBANCA,0)=COALESCE(AA.CODICENSBANCA,0)");
    prepara(q.eccezioni, q.lettura, sql);

    // 5. The document type's posting configuration.
    prepara(q.config, q.configurazione,
            QStringLiteral("SELECT\n  A.FATTURANOTACREDITO,\n  A.CAUSALECONTABILE,\n  A.CAUSALEGIROCASSAEFFETTI,\n"
                           "  B.OBBLIGOMOVMAG,\n  A.SPESEBANCARIECONTO,\n  A.SPESEBANCARIEDA,\n"
                           "  A.SPESETRASPORTOCONTO,\n  A.SPESETRASPORTODA,\n  A.SPESEIMBALLOCONTO,\n"
                           "  A.SPESEIMBALLODA,\n  A.ARTICOLO15ACONTO,\n  A.ARTICOLO15ADA,\n  A.ARTICOLO15BCONTO,\n"
                           "  A.ARTICOLO15BDA,\n  A.RITENUTADACCCONTO,\n  A.RITENUTADACCDA,\n"
                           "  A.SCSUTOTMERCECONTO,\n  A.SCSUTOTMERCEDA,\n  A.TIPOCONTABILIZZAINCASSO,\n"
                           "  B.CODICEIVAART15\nFROM\n  TIPIDOC A\n  LEFT JOIN LINEE B ON A.LINEA=B.NOME\nWHERE\n"
                           "  COALESCE(A.LINEA,'')=:LINEA\n  AND COALESCE(A.TIPODOCUMENTO,'')=:TIPODOCUMENTO"));

    // 6. One instalment.
    prepara(q.scadenza, q.lettura,
            QStringLiteral("SELECT\n  CASE WHEN COALESCE(B.REGOLE,'') CONTAINING 'TipoPagamentoRiba=SI' THEN 1 ELSE 0 "
                           "END AS TIPO_RIBA,\n  A.RAGGRUPPATO,\n  A.CODICEINTRAGGRUPP\nFROM\n  %1 A\n"
                           "  LEFT JOIN TIPIPAG B ON A.TIPOPAGAMENTO=B.CODICE\nWHERE\n  A.CODICEINTERNO=:CODICEINTERNO")
                .arg(QString::fromLatin1(t.scadenze)));

    // 7. A group of instalments.
    prepara(q.gruppo, q.lettura,
            QStringLiteral("SELECT\n  SUM(COALESCE(A.TIPODOC,0)) AS NOTE_CRED,\n"
                           "  SUM(CASE WHEN COALESCE(A.TIPODOC,0)=1 THEN -A.IMPORTORATA ELSE A.IMPORTORATA END) AS "
                           "IMPORTO_RISULTANTE\nFROM\n  %1 A\nWHERE\n  A.CODICEINTRAGGRUPP=:CODICEINTRAGGRUPP")
                .arg(QString::fromLatin1(t.scadenze)));

    // 8. An account.
    prepara(q.conto, q.lettura, QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  PCONTI\nWHERE\n  CODICE=:CODICE"));

    // 9. The reverse-charge code linked to a VAT code (a link to a code that
    // does not exist gives a row with a null code, so that it is reported),
    // and whether the code is a split-payment one; an archive whose codes
    // have no collectability yet has no split payment.
    const QString reverse = QStringLiteral("SELECT\n  A.CODICECOLLEGATOREVERSE,\n  B.CODICE,\n  B.ALIQUOTA,\n  %1\n"
                                           "FROM\n  CODIVA A\n"
                                           "  LEFT JOIN CODIVA B ON A.CODICECOLLEGATOREVERSE=B.CODICE\nWHERE\n"
                                           "  A.CODICE=:CODICE");
    try {
        prepara(q.reverse, q.lettura, reverse.arg(QStringLiteral("A.ESIGIBILITAIVA")));
    } catch (const db::Error &) {
        prepara(q.reverse, q.lettura, reverse.arg(QStringLiteral("CAST(NULL AS VARCHAR(1)) AS ESIGIBILITAIVA")));
    }
}

bool TContabilizzazioneDoc::decodificaCausale(const QString &codice, TCausale &causale)
{
    const auto c = m_causali.find(codice);
    if (c != m_causali.end()) {
        causale = c->second;
        return !causale.Codice.isEmpty();
    }
    const bool ok = m_dm->DecodificaCausale(codice, causale);
    if (!ok)
        m_dm->ResetCausale(causale);
    m_causali[codice] = causale;
    return ok;
}

void TContabilizzazioneDoc::decodificaConto(QString &conto, QString &descrizione)
{
    const auto c = m_contiDecodificati.find(conto);
    if (c != m_contiDecodificati.end()) {
        conto = c->second.first;
        descrizione = c->second.second;
        return;
    }
    const QString digitato = conto;
    m_dm->DecodificaConto(conto, descrizione);
    m_contiDecodificati[digitato] = {conto, descrizione};
}

bool TContabilizzazioneDoc::contoEsiste(const QString &conto)
{
    const auto c = m_conti.find(conto);
    if (c != m_conti.end())
        return c->second;
    db::Query &q = *m_q->conto;
    q.bind("CODICE", conto);
    q.open();
    const bool esiste = !q.eof() && q.asInt("TOT") > 0;
    q.close();
    m_conti[conto] = esiste;
    return esiste;
}

void TContabilizzazioneDoc::AnalizzaDocumento(const QString &id, QStringList &errori, QStringList &avvisi,
                                              TInfoAnteprima &info)
{
    // 1.
    m_dm->ResetPNota(RegistrazioneDocumento.PNota);
    RegistrazioneDocumento.Movimenti.clear();
    m_dm->ResetPNota(RegistrazioneEffetti.PNota);
    RegistrazioneEffetti.Movimenti.clear();
    Scadenze.clear();
    errori.clear();
    avvisi.clear();
    m_dm->ResetCausale(m_causale);
    m_dm->ResetCausale(m_causaleEffetti);
    info = TInfoAnteprima();
    const bool acquisti = m_tipo == Acquisti;

    // 2. The invoice.
    db::Query &f = *m_q->fattura;
    f.bind("ID", qint64(codiceIntero(id)));
    f.open();
    if (f.eof()) {
        f.close();
        errori << QStringLiteral("Documento non trovato");
        return;
    }
    const Importo speseBancarie = importo(f, "SPESEBANCARIE"), speseTrasporto = importo(f, "SPESETRASPORTO"),
                  speseImballo = importo(f, "SPESEIMBALLO");
    const Importo totaleImponibile = importo(f, "TOTALEIMPONIBILE");
    const Importo imponibileNetto = totaleImponibile - (speseBancarie + speseTrasporto + speseImballo);
    const Importo art15A = importo(f, "ARTICOLO15A"), art15B = importo(f, "ARTICOLO15B"), ritAcc = importo(f, "RITACC");
    m_linea = testo(f, "LINEA");
    m_tipoDocumento = testo(f, "TIPODOCUMENTO");
    m_dataDocumento = data(f, "DATADOCUMENTO");
    m_nDocumento = testo(f, "NDOCUMENTO");
    m_soggetto = testo(f, "CODICEPERSONA");
    m_registrato = intero(f, "REGISTRATO") == 1;
    const QString causaleIncasso = testo(f, "CAUSALEINCASSO");
    const QDate dataRegistrazioneFattura = acquisti ? data(f, "DATAREGISTRAZIONE") : QDate();
    const bool protocolloVuoto = acquisti && f.isNull(QStringLiteral("NPROTOCOLLO"));
    const int32_t protocolloFattura = acquisti ? int32_t(intero(f, "NPROTOCOLLO")) : 0;

    // 3. The VAT slots.
    struct Castelletto {
        Importo imponibile, imposta;
        int32_t codice = 0;
        bool scissione = false; // a sale's split-payment VAT: the customer does not pay it
    } slot[5];
    QString codiciTesto[5];
    Importo imponibiliTesto[5], imposteTesto[5];
    for (int i = 0; i < 5; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        imponibiliTesto[i] = importo(f, ("IMPONIBILE" + n).constData());
        codiciTesto[i] = testo(f, ("CODIVA" + n).constData());
        imposteTesto[i] = importo(f, ("IMPOSTA" + n).constData());
    }
    info.Linea = m_linea;
    info.DataDocumento = m_dataDocumento;
    info.NDocumento = m_nDocumento;
    info.TipoDocumento = m_tipoDocumento;
    info.Pagamento = int16_t(intero(f, "PAGAMENTO"));
    if (acquisti) {
        info.DataRegistrazione = dataRegistrazioneFattura;
        info.ReceptionTime = f.isNull(QStringLiteral("RECEPTION_TIME"))
                                 ? QDateTime()
                                 : f.value(QStringLiteral("RECEPTION_TIME")).toDateTime();
        info.NProtocollo = protocolloFattura;
    } else {
        info.DataRegistrazione = m_dataDocumento;
    }
    // 4. (the totals, read before the statement is closed)
    const Importo totaleDocumento = importo(f, "TOTALEDOCUMENTO"), nettoDaPagare = importo(f, "TOTNETTODAPAGARE");
    const Importo scontoMaggiorazione = acquisti ? Importo() : importo(f, "SCONTOMAGGIORAZIONE");
    const Importo arrotondamento = importo(f, "ARROTONDAMENTO");
    f.close();

    // A code's link to a reverse-charge code is for purchases: the buyer
    // self-charges the VAT the supplier did not. A sale under reverse charge
    // charges none, and its customer owes none.
    Importo totaleIva, ivaScissione;
    for (int i = 0; i < 5; ++i) {
        slot[i].imponibile = imponibiliTesto[i];
        const int32_t codice = codiceIntero(codiciTesto[i]);
        bool collegato = false;
        if (!codiciTesto[i].isEmpty() && codice != 0) {
            db::Query &r = *m_q->reverse;
            r.bind("CODICE", qint64(codice));
            r.open();
            if (!acquisti && !r.eof())
                slot[i].scissione = testo(r, "ESIGIBILITAIVA").toUpper() == QLatin1String("S");
            if (acquisti && !r.eof() && !r.isNull(QStringLiteral("CODICECOLLEGATOREVERSE"))) {
                collegato = true;
                if (r.isNull(QStringLiteral("CODICE"))) {
                    errori << QStringLiteral("Codice IVA collegato reverse (%1°) non valido").arg(i + 1);
                } else {
                    slot[i].codice = int32_t(r.asInt("CODICE"));
                    slot[i].imposta = slot[i].imponibile.percent(importo(r, "ALIQUOTA"), 2,
                                                                 platform::Rounding::HalfAwayFromZero);
                }
            }
            r.close();
        }
        if (!collegato) {
            slot[i].codice = codice;
            slot[i].imposta = imposteTesto[i];
        }
        totaleIva += slot[i].imposta;
        if (slot[i].scissione && slot[i].imponibile > 0)
            ivaScissione += slot[i].imposta;
    }
    info.TotaleDaPagare =
        TotaleDaPagare(acquisti, totaleDocumento, nettoDaPagare, ritAcc, scontoMaggiorazione, ivaScissione);

    // 4. The document amount.
    const Importo importoDocumento = arrotondamento + totaleImponibile + art15A - art15B + totaleIva;

    // 5. The document type's configuration.
    db::Query &c = *m_q->config;
    m_q->configurazione.restart();
    c.bind("LINEA", m_linea);
    c.bind("TIPODOCUMENTO", m_tipoDocumento);
    c.open();
    const bool configurato = !c.eof();
    struct {
        QString conto, da;
    } bancarie, trasporto, imballo, a15A, a15B, ritenuta;
    QString causaleGiro, codiceIvaArt15;
    int tipoIncasso = 0;
    bool causaleDecodificata = false;
    QString segnoIva, contoIva;
    if (!configurato) {
        errori << QStringLiteral("Tipo documento non riconosciuto");
    } else {
        bancarie = {testo(c, "SPESEBANCARIECONTO"), testo(c, "SPESEBANCARIEDA")};
        trasporto = {testo(c, "SPESETRASPORTOCONTO"), testo(c, "SPESETRASPORTODA")};
        imballo = {testo(c, "SPESEIMBALLOCONTO"), testo(c, "SPESEIMBALLODA")};
        a15A = {testo(c, "ARTICOLO15ACONTO"), testo(c, "ARTICOLO15ADA")};
        a15B = {testo(c, "ARTICOLO15BCONTO"), testo(c, "ARTICOLO15BDA")};
        ritenuta = {testo(c, "RITENUTADACCCONTO"), testo(c, "RITENUTADACCDA")};
        causaleGiro = testo(c, "CAUSALEGIROCASSAEFFETTI");
        tipoIncasso = int(intero(c, "TIPOCONTABILIZZAINCASSO"));
        codiceIvaArt15 = testo(c, "CODICEIVAART15");
        const QString classificazione = testo(c, "FATTURANOTACREDITO");
        const QString causale = testo(c, "CAUSALECONTABILE");
        c.close();

        // 6.
        static const QStringList accettate = {"N",    "F",    "TD20", "TD02", "TD03", "TD05", "TD06",
                                              "TD16", "TD17", "TD18", "TD19", "TD21", "TD22", "TD23",
                                              "TD24", "TD25", "TD26", "TD27"};
        if (classificazione == "TD08") {
            errori << QStringLiteral(
                "Non è al momento implementata la contabilizzazione per le note credito semplificate TD08");
        } else if (classificazione == "TD09") {
            avvisi << QStringLiteral("Attenzione: stiamo contabilizzando una nota di debito semplificata TD09.")
                   << QStringLiteral("Al momento per i casi di nota di sola iva, il programma si apetta due righe "
                                     "nel documento: una con IMPOBIBILE e IVA, una con -IMPONIBILE e SENZA IVA");
        } else if (!accettate.contains(classificazione)) {
            errori << QStringLiteral("Classificazione tipo documento non riconosciuta (fattura o nota credito)");
        }

        // 7.
        if (causale.isEmpty()) {
            errori << QStringLiteral("Causale contabilizzazione non settata");
        } else {
            info.CausaleContabile = codiceIntero(causale);
            causaleDecodificata = decodificaCausale(causale, m_causale);
            if (!causaleDecodificata) {
                errori << QStringLiteral("Causale contabilizzazione non riconosciuta");
            } else {
                m_dm->OttieniSegnoContoCParCausale(m_causale, segnoIva, contoIva);
                if (m_causale.NRegistroIva == 0
                    && (segnoIva.isEmpty() || (totaleIva > 0 && contoIva.isEmpty())))
                    errori << QStringLiteral("Causale contabilizzazione con sezione IVA incompleta");
            }
        }
    }
    if (c.isOpen())
        c.close();

    // 8. The instalments' reason (modes 0 and 2, with a configuration).
    bool causaleEffettiScelta = false;
    if (configurato && m_modalita != SoloDocumenti) {
        if (tipoIncasso == 2) {
            if (!causaleIncasso.isEmpty()) {
                info.CausaleEffetti = codiceIntero(causaleIncasso);
                info.TipoEffetti = 2;
                causaleEffettiScelta = decodificaCausale(causaleIncasso, m_causaleEffetti);
                if (!causaleEffettiScelta)
                    errori << QStringLiteral("Causale incasso non riconosciuta");
            }
        } else if (!causaleGiro.isEmpty()) {
            info.CausaleEffetti = codiceIntero(causaleGiro);
            info.TipoEffetti = 1;
            causaleEffettiScelta = decodificaCausale(causaleGiro, m_causaleEffetti);
            if (!causaleEffettiScelta)
                errori << QStringLiteral("Causale giro cassa effetti non riconosciuta");
        }
    }
    // Whether a reason was chosen in step 8 (decoded or not).
    const bool causaleEffettiIndicata = info.CausaleEffetti != 0 || info.TipoEffetti != 0;

    // 9. The subject.
    QString contoSoggetto, contropartita;
    if (m_soggetto.isEmpty()) {
        errori << QStringLiteral("Documento non intestato");
    } else {
        info.CodiceSoggetto = m_soggetto;
        bool trovato = false;
        if (m_q->soggetto) {
            db::Query &s = *m_q->soggetto;
            s.bind("CODICE", m_soggetto);
            s.open();
            trovato = !s.eof();
            if (trovato) {
                info.RagSoc = testo(s, "RAGSOC");
                contoSoggetto = testo(s, "CONTO");
                contropartita = testo(s, "CONTROPARTITAABITUALE");
            }
            s.close();
        }
        if (!trovato) {
            errori << QStringLiteral("Soggetto sconosciuto");
        } else {
            if (contoSoggetto.isEmpty())
                errori << QStringLiteral("Soggetto senza conto");
            else if (!contoEsiste(contoSoggetto))
                errori << QStringLiteral("Conto associato al soggetto non trovato");
            if (m_causale.MovimentaCPartita == 1) {
                if (contropartita.isEmpty())
                    errori << QStringLiteral("Soggetto senza contropartita");
                else if (!contoEsiste(contropartita))
                    errori << QStringLiteral("Contropartita associata al soggetto non trovata");
            }
        }
    }

    // 10. The stored instalments.
    ArrayOfScadenze memorizzate;
    if (m_dataDocumento.isValid()) {
        const QString d = fmt::dateToStr(m_dataDocumento);
        if (acquisti)
            m_scad->CaricaScadForDocumento(d, m_nDocumento, m_linea, m_soggetto, memorizzate);
        else
            m_scad->CaricaScadCliDocumento(d, m_nDocumento, m_linea, memorizzate);
    }
    for (const TScadenza &s : memorizzate)
        info.TotaleRate += s.Importo;
    if (ControlloTotaleRate && info.TotaleDaPagare != info.TotaleRate)
        errori << QStringLiteral("Totale rate");

    // 11. Exceptions of the bills' transfer reason.
    if (info.TipoEffetti != 2 && !causaleEffettiIndicata && !memorizzate.empty() && m_modalita != SoloDocumenti) {
        db::Query &e = *m_q->eccezioni;
        e.bind("DATADOCUMENTO", m_dataDocumento);
        e.bind("NUMERODOCUMENTO", m_nDocumento);
        e.bind("LINEADOCUMENTO", m_linea);
        e.bind("NOLINEA", ledger::NoLinea());
        e.bind("TIPODOCUMENTO", m_tipoDocumento);
        if (acquisti)
            e.bind("CODICEPERSONA", m_soggetto);
        struct Eccezione {
            QString causale;
            qint64 nsBanca, potenziali;
        };
        std::vector<Eccezione> righe;
        for (e.open(); !e.eof(); e.next())
            righe.push_back({testo(e, "CAUSALE"), intero(e, "CODICENSBANCA"), intero(e, "POTENZIALI_CAUSALI")});
        e.close();
        if (!righe.empty()) {
            if (righe.size() != memorizzate.size()) {
                errori << QStringLiteral(
                    "Sono state rilevate delle eccezioni causale giro effetti ma non per tutte le scadenze");
            } else {
                QString candidata = righe.front().causale;
                for (const Eccezione &r : righe) {
                    if (r.causale.isEmpty()) {
                        if (r.nsBanca != 0 && r.potenziali > 0) {
                            errori << QStringLiteral("possibilità di agganciare eccezioni causale giro effetti se si "
                                                     "specifica il codice ns. banca");
                            candidata.clear();
                            break;
                        }
                        continue;
                    }
                    if (r.causale != candidata) {
                        errori << QStringLiteral(
                            "Le eccezioni relative alle scadenze richiamano più di una causale per gli effetti");
                        candidata.clear();
                        break;
                    }
                }
                if (!candidata.isEmpty()) {
                    if (decodificaCausale(candidata, m_causaleEffetti)) {
                        info.CausaleEffetti = codiceIntero(candidata);
                        causaleEffettiScelta = true;
                    } else {
                        errori << QStringLiteral("Causale eccezione giro cassa effetti non riconosciuta");
                    }
                }
            }
        }
    }

    // 12.
    if (importoDocumento.isZero())
        avvisi << QStringLiteral("Totale nullo");

    // 13.
    for (int i = 0; i < 5; ++i)
        if (slot[i].imponibile > 0 && slot[i].codice == 0)
            errori << QStringLiteral("Codice IVA (%1°) non valido o mancante").arg(i + 1);

    // 14. The protocol number.
    int32_t protocollo = 0;
    const QDate dataProtocollo = acquisti && dataRegistrazioneFattura.isValid() ? dataRegistrazioneFattura
                                                                                 : m_dataDocumento;
    std::tuple<QString, int, int, int> chiaveProtocollo;
    bool protocolloDaTenere = false;
    if (protocolloVuoto) {
        errori << QStringLiteral("N° protocollo non settato");
    } else if (causaleDecodificata) {
        protocollo = acquisti ? protocolloFattura : TDataModuleQuadrel::EstraiNProtocolloDaNDocumento(m_nDocumento);
        if (m_modalita != SoloEffetti) {
            const int anno = dataProtocollo.isValid() ? dataProtocollo.year() : 0;
            chiaveProtocollo = {m_causale.TipoRegistroIva, m_causale.NRegistroIva, anno, protocollo};
            bool impegnato = m_protocolliPreparati.count(chiaveProtocollo) > 0;
            if (!impegnato) {
                db::Query &p = *m_q->protocollo;
                p.bind("TIPOREGISTROIVA", m_causale.TipoRegistroIva);
                p.bind("NREGISTROIVA", qint64(m_causale.NRegistroIva));
                p.bind("INIZIO", QDate(anno, 1, 1));
                p.bind("FINE", QDate(anno, 12, 31));
                p.bind("NPROTOCOLLO", qint64(protocollo));
                p.bind("ESCLUSO", qint64(0));
                p.open();
                impegnato = !p.eof() && p.asInt("TOT") > 0;
                p.close();
            }
            if (impegnato)
                errori << QStringLiteral("N° protocollo %1 già impegnato").arg(protocollo);
            protocolloDaTenere = !m_causale.TipoRegistroIva.isEmpty();
        }
    }

    // 15. The rows' accounts.
    TControPartite contropartite;
    {
        db::Query &r = *m_q->righe;
        r.bind("CODICEFATTURA", qint64(codiceIntero(id)));
        for (r.open(); !r.eof(); r.next()) {
            info.ContiNelleRighe = true;
            const QString conto = testo(r, "CONTO");
            if (r.isNull(QStringLiteral("PCONTI_CODICE")))
                errori << QStringLiteral("Nelle righe del documento viene coinvolto il conto \"%1\" che non è codificato")
                              .arg(conto);
            else
                contropartite.push_back({conto, Arrotonda(2, importo(r, "IMPORTO"))});
        }
        r.close();
    }

    // 16-19. The document's registration.
    if (errori.isEmpty() && m_modalita != SoloEffetti) {
        TPNota &p = RegistrazioneDocumento.PNota;
        p.DataRegistrazione = acquisti && dataRegistrazioneFattura.isValid() ? dataRegistrazioneFattura
                                                                              : m_dataDocumento;
        p.Esercizio = QStringLiteral("C");
        p.Causale = m_causale.Codice;
        p.NDocumento = m_nDocumento;
        p.DataDocumento = m_dataDocumento;
        p.LineaDocumento = m_linea;
        p.IdDocumento = codiceIntero(id);
        p.TipoRegistroIva = m_causale.TipoRegistroIva;
        p.NRegistroIva = m_causale.NRegistroIva;
        p.NProtocollo = protocollo;
        if (!acquisti && m_causale.Soggetto == 0)
            p.CodiceCliente = m_soggetto;
        if (acquisti && m_causale.Soggetto == 1)
            p.CodiceFornitore = m_soggetto;
        p.Pagamento = info.Pagamento;
        p.Importo = importoDocumento;
        p.Imponibile = totaleImponibile;
        p.FlagCliFor = m_causale.Soggetto;

        TMovimenti &righe = RegistrazioneDocumento.Movimenti;
        const QString lato = m_causale.DaCliFor;
        const QString latoOpposto = SezioneOpposta(lato);
        if (m_causale.Soggetto == 2) {
            // a)
            m_dm->AggiungiMovimentiCausale(righe, m_causale, importoDocumento, totaleImponibile, imponibileNetto);
        } else {
            // b) The subject.
            QString conto = contoSoggetto, descrizione;
            decodificaConto(conto, descrizione);
            TPNotaMov &s = nuovaRiga(m_dm, righe);
            s.Conto = conto;
            s.DescrizioneConto = descrizione;
            s.DareAvere = lato;
            s.ImportoTotale = importoDocumento;
            // c) The rows' accounts.
            Importo somma;
            for (const TControPartita &cp : contropartite) {
                TPNotaMov &r = nuovaRiga(m_dm, righe);
                r.Conto = cp.Conto;
                r.DareAvere = latoOpposto;
                r.ImportoTotale = cp.Importo;
                somma += cp.Importo;
            }
            // d) The rest of the taxable amount.
            if (somma < imponibileNetto) {
                if (m_causale.MovimentaCPartita == 0 || contropartita.isEmpty()) {
                    m_dm->AggiungiMovimentiCausale(righe, m_causale, importoDocumento - somma,
                                                   totaleImponibile - somma, imponibileNetto - somma);
                } else {
                    TPNotaMov &r = nuovaRiga(m_dm, righe);
                    r.Conto = contropartita;
                    r.DareAvere = latoOpposto;
                    r.ImportoTotale = imponibileNetto - somma;
                }
            }
        }
        // e) Charges.
        auto spesa = [&](const Importo &imp, const decltype(bancarie) &cfg, const QString &avviso) {
            if (!(imp > 0))
                return;
            if (cfg.conto.isEmpty() || cfg.da.isEmpty()) {
                avvisi << avviso;
                return;
            }
            TPNotaMov &r = nuovaRiga(m_dm, righe);
            r.Conto = cfg.conto;
            r.DareAvere = cfg.da;
            r.ImportoTotale = imp;
        };
        spesa(speseBancarie, bancarie,
              QStringLiteral("Configurazione contabilizzazione spese bancarie incompleta nel tipo documento: spese "
                             "escluse dalla registrazione"));
        spesa(speseTrasporto, trasporto,
              QStringLiteral("Configurazione contabilizzazione spese trasporto incompleta nel tipo documento: spese "
                             "escluse dalla registrazione"));
        spesa(speseImballo, imballo,
              QStringLiteral("Configurazione contabilizzazione spese imballo incompleta nel tipo documento: spese "
                             "escluse dalla registrazione"));
        // f) Art. 15 A and its stamp-duty VAT code.
        QString codiceBollo;
        if (art15A > 0) {
            if (a15A.conto.isEmpty() || a15A.da.isEmpty()) {
                avvisi << QStringLiteral("Configurazione contabilizzazione Art. 15A incompleta nel tipo documento: "
                                         "importo escluso dalla registrazione");
            } else {
                if (!codiceIvaArt15.isEmpty())
                    codiceBollo = codiceIvaArt15;
                else if (!CodIvaBollo.isEmpty())
                    codiceBollo = CodIvaBollo;
                else
                    errori << QStringLiteral(
                        "Codice IVA bollo non configurato: importo Art. 15A escluso dalla registrazione");
                if (!codiceBollo.isEmpty()) {
                    TPNotaMov &r = nuovaRiga(m_dm, righe);
                    r.Conto = a15A.conto;
                    r.DareAvere = a15A.da;
                    r.ImportoTotale = art15A;
                }
            }
        }
        // g) Art. 15 B.
        if (art15B > 0) {
            if (a15B.conto.isEmpty() || a15B.da.isEmpty()) {
                avvisi << QStringLiteral("Configurazione contabilizzazione Art. 15B incompleta nel tipo documento: "
                                         "importo escluso dalla registrazione");
            } else {
                TPNotaMov &r = nuovaRiga(m_dm, righe);
                r.Conto = a15B.conto;
                r.DareAvere = a15B.da;
                r.ImportoTotale = art15B;
            }
        }
        // h) Withholding tax.
        if (ritAcc > 0) {
            if (ritenuta.conto.isEmpty() || ritenuta.da.isEmpty()) {
                avvisi << QStringLiteral("Configurazione contabilizzazione ritenute d'acconto incompleta nel tipo "
                                         "documento: importo escluso dalla registrazione");
            } else {
                TPNotaMov &r = nuovaRiga(m_dm, righe);
                r.Conto = ritenuta.conto;
                r.DareAvere = ritenuta.da;
                r.ImportoTotale = ritAcc;
                QString conto = contoSoggetto, descrizione;
                decodificaConto(conto, descrizione);
                TPNotaMov &s = nuovaRiga(m_dm, righe);
                s.Conto = conto;
                s.DescrizioneConto = descrizione;
                s.DareAvere = ritenuta.da.toUpper() == "D" ? QStringLiteral("A") : QStringLiteral("D");
                s.ImportoTotale = ritAcc;
            }
        }
        // Split payment: the VAT the customer will not pay leaves his account
        // for the VAT account, as the withholding tax leaves it for its own.
        if (ivaScissione > 0 && m_causale.Soggetto != 2 && !contoIva.isEmpty()) {
            TPNotaMov &r = nuovaRiga(m_dm, righe);
            r.Conto = contoIva;
            r.DareAvere = lato;
            r.ImportoTotale = ivaScissione;
            QString conto = contoSoggetto, descrizione;
            decodificaConto(conto, descrizione);
            TPNotaMov &s = nuovaRiga(m_dm, righe);
            s.Conto = conto;
            s.DescrizioneConto = descrizione;
            s.DareAvere = latoOpposto;
            s.ImportoTotale = ivaScissione;
        }
        // i) VAT rows.
        for (int i = 0; i < 5; ++i) {
            if (!(slot[i].imponibile > 0))
                continue;
            TPNotaMov &r = nuovaRiga(m_dm, righe);
            if (slot[i].imposta > 0)
                r.Conto = contoIva;
            r.DareAvere = segnoIva;
            r.Imponibile = slot[i].imponibile;
            r.CodiceIva = QString::number(slot[i].codice);
            r.Imposta = slot[i].imposta;
        }
        // j) Stamp-duty VAT row.
        if (art15A > 0 && !codiceBollo.isEmpty()) {
            TPNotaMov &r = nuovaRiga(m_dm, righe);
            r.DareAvere = segnoIva;
            r.Imponibile = art15A;
            r.CodiceIva = codiceBollo;
        }
        // 19. Balance.
        TQuadratura q;
        m_dm->CalcolaQuadratura(righe, q);
        if (q.Differenza.abs() > Importo::fromDecimal(1, 3))
            errori << QStringLiteral("La registrazione composta presenta una squadratura");
    }

    // Part of the instalments (steps 3 to 6).
    if (errori.isEmpty() && m_modalita != SoloDocumenti && causaleEffettiScelta)
        analizzaEffetti(memorizzate, errori, avvisi, info);

    if (errori.isEmpty() && protocolloDaTenere)
        m_protocolliPreparati.insert(chiaveProtocollo);
}

void TContabilizzazioneDoc::analizzaEffetti(const ArrayOfScadenze &memorizzate, QStringList &errori,
                                            QStringList &avvisi, const TInfoAnteprima &info)
{
    struct Effetto {
        QDate scadenza;
        Importo importo;
    };
    std::vector<Effetto> effetti;
    const bool incasso = info.TipoEffetti == 2;
    // 3. The instalments, in instalment order (as loaded).
    for (const TScadenza &m : memorizzate) {
        db::Query &s = *m_q->scadenza;
        s.bind("CODICEINTERNO", qint64(m.CodiceInterno));
        s.open();
        if (s.eof()) {
            s.close();
            continue;
        }
        const bool riba = intero(s, "TIPO_RIBA") == 1;
        const bool raggruppata = intero(s, "RAGGRUPPATO") != 0;
        const qint64 gruppo = intero(s, "CODICEINTRAGGRUPP");
        s.close();
        // a)
        if (!incasso && !riba)
            continue;
        // b) c)
        const bool giaContabilizzata = EffettiNoCheckCont ? m_registrato : m.Contabilizzato;
        TScadenza copia = m;
        copia.Contabilizzato = giaContabilizzata;
        Scadenze.push_back(copia);
        if (!raggruppata) {
            // d)
            if (!giaContabilizzata)
                effetti.push_back({m.DataScadenza, m.Importo});
            continue;
        }
        // e) A member of a group.
        db::Query &g = *m_q->gruppo;
        g.bind("CODICEINTRAGGRUPP", gruppo);
        g.open();
        const qint64 noteCredito = g.eof() ? 0 : intero(g, "NOTE_CRED");
        const Importo risultante = g.eof() ? Importo() : importo(g, "IMPORTO_RISULTANTE");
        g.close();
        s.bind("CODICEINTERNO", gruppo);
        s.open();
        const qint64 portatore = s.eof() ? 0 : intero(s, "CODICEINTRAGGRUPP");
        s.close();
        if (noteCredito > 0 || EffettiSommaUniti) {
            if (portatore == -qint64(m.CodiceInterno) && !giaContabilizzata)
                effetti.push_back({m.DataScadenza, risultante});
        } else if (!giaContabilizzata) {
            effetti.push_back({m.DataScadenza, m.Importo});
        }
    }
    // 4. The header.
    if (effetti.empty())
        return;
    const bool acquisti = m_tipo == Acquisti;
    TPNota &p = RegistrazioneEffetti.PNota;
    p.DataRegistrazione = m_dataDocumento;
    p.Esercizio = QStringLiteral("C");
    p.Causale = m_causaleEffetti.Codice;
    p.NDocumento = m_nDocumento;
    p.DataDocumento = m_dataDocumento;
    p.LineaDocumento = m_linea;
    p.IdDocumento = RegistrazioneDocumento.PNota.IdDocumento;
    Importo totale;
    for (const Effetto &e : effetti)
        totale += e.importo;
    p.Importo = totale;
    if (!acquisti && m_causaleEffetti.Soggetto == 0)
        p.CodiceCliente = m_soggetto;
    if (acquisti && m_causaleEffetti.Soggetto == 1)
        p.CodiceFornitore = m_soggetto;
    p.FlagCliFor = m_causaleEffetti.Soggetto;

    // 5. The rows.
    QString contoSoggetto;
    if (m_q->soggetto && !m_soggetto.isEmpty()) {
        db::Query &s = *m_q->soggetto;
        s.bind("CODICE", m_soggetto);
        s.open();
        if (!s.eof())
            contoSoggetto = testo(s, "CONTO");
        s.close();
    }
    QString descrizioneSoggetto;
    decodificaConto(contoSoggetto, descrizioneSoggetto);
    TMovimenti &righe = RegistrazioneEffetti.Movimenti;
    auto rigaSoggetto = [&](const Importo &imp, const QString &descrizione) {
        TPNotaMov &r = nuovaRiga(m_dm, righe);
        r.Conto = contoSoggetto;
        r.DescrizioneConto = descrizioneSoggetto;
        r.DareAvere = m_causaleEffetti.DaCliFor;
        r.ImportoTotale = imp;
        r.DescrizioneSupplementare = descrizione;
    };
    auto righeCausale = [&](const Importo &imp, const QString &descrizione) {
        TPNotaMov &r = nuovaRiga(m_dm, righe);
        r.Conto = m_causaleEffetti.Conto[0];
        r.DareAvere = m_causaleEffetti.Da[0];
        r.ImportoTotale = imp;
        r.DescrizioneSupplementare = descrizione;
        if (!m_causaleEffetti.Conto[1].isEmpty()) {
            TPNotaMov &r2 = nuovaRiga(m_dm, righe);
            r2.Conto = m_causaleEffetti.Conto[1];
            r2.DareAvere = m_causaleEffetti.Da[1];
            r2.ImportoTotale = imp;
            r2.DescrizioneSupplementare = descrizione;
        }
    };
    if (!EffettiCliMultipli)
        rigaSoggetto(totale, QString());
    for (const Effetto &e : effetti) {
        const QString al = QStringLiteral(" al ") + fmt::dateToStr(e.scadenza);
        if (EffettiCliMultipli)
            rigaSoggetto(e.importo, EffettiCliConScad ? al : QString());
        righeCausale(e.importo, al);
    }
    // 6. The total to pay.
    if (info.TotaleRate != info.TotaleDaPagare) {
        avvisi << QStringLiteral("Rilevata differenza tra totale da pagare e totale effetti");
        righeCausale((info.TotaleDaPagare - totale).abs(), QString());
    }
    // The difference row (a reason with a single account) can leave the
    // registration out of balance: then it is no registration to write, and
    // the document waits until its instalments add up or the difference is
    // balanced by the reason.
    TQuadratura q;
    m_dm->CalcolaQuadratura(righe, q);
    if (q.Differenza.abs() > Importo::fromDecimal(1, 3))
        errori << QStringLiteral("La registrazione degli effetti presenta una squadratura di %1")
                      .arg(q.Differenza.abs().format(QStringLiteral("###,###,##0.00")));
}

// --- writing ----------------------------------------------------------------------------

namespace {

// A statement of the writes, prepared once and run in each unit's
// transaction.
db::Query &inUnita(std::unique_ptr<db::Query> &q, db::Database &a, db::Transaction &tr, const QString &sql)
{
    if (!q) {
        q = std::make_unique<db::Query>(a, &tr, sql);
        q->prepare();
    } else {
        q->setTransaction(&tr);
    }
    return *q;
}

} // namespace

bool TContabilizzazioneDoc::ScriviRegistrazioneDocumento(TRegistrazione &registrazione, const QString &id)
{
    const Tabelle &t = kTabelle[m_tipo];
    const bool acquisti = m_tipo == Acquisti;
    db::Database &a = m_dm->Archivio();
    posting::TurnoRegistro turno(a, AttesaSecondi);
    ledger::ScritturaRegistrazioni s(m_dm, AttesaSecondi);
    // 1. The registration (the writer's failures pass on unchanged).
    s.Scrivi(registrazione);
    const TPNota &p = registrazione.PNota;
    // Its protocol, checked again holding the register's turn: a unit of
    // another user with the same protocol has committed before this check
    // or waits for this unit to end.
    if (!p.TipoRegistroIva.isEmpty()) {
        turno.prendi(p.TipoRegistroIva, p.NRegistroIva);
        const int anno = p.DataRegistrazione.isValid() ? p.DataRegistrazione.year() : 0;
        db::Query &c = inUnita(m_q->protocolloInScrittura, a, s.transazione(), m_q->protocollo->sql());
        c.bind("TIPOREGISTROIVA", p.TipoRegistroIva);
        c.bind("NREGISTROIVA", qint64(p.NRegistroIva));
        c.bind("INIZIO", QDate(anno, 1, 1));
        c.bind("FINE", QDate(anno, 12, 31));
        c.bind("NPROTOCOLLO", qint64(p.NProtocollo));
        c.bind("ESCLUSO", qint64(p.CodiceInterno));
        c.open();
        const bool impegnato = !c.eof() && c.asInt("TOT") > 0;
        c.close();
        if (impegnato) {
            // Taken, most likely, by this very invoice that another user
            // posted since the analysis: that is what the user must hear.
            db::Query g(a, &s.transazione(),
                        QStringLiteral("SELECT\n  COALESCE(REGISTRATO,0)\nFROM\n  %1\nWHERE\n  ID=:ID")
                            .arg(QString::fromLatin1(t.fatture)));
            g.bind("ID", qint64(codiceIntero(id)));
            if (g.scalar().toInt() == 1)
                throw db::Error(QStringLiteral("Il documento risulta già contabilizzato da un altro utente: la "
                                               "registrazione non è stata memorizzata"));
            throw db::Error(QStringLiteral("N° protocollo %1 già impegnato").arg(p.NProtocollo));
        }
    }
    // 2. The invoice's mark, only on an invoice still unposted.
    QString sql = QStringLiteral("UPDATE %1 SET\n  REGISTRATO=1,\n  IDPNOTA=:IDPNOTA")
                      .arg(QString::fromLatin1(t.fatture));
    if (acquisti)
        sql += QStringLiteral(",\n  NREGISTRAZIONE=:NREGISTRAZIONE");
    sql += QStringLiteral("\nWHERE\n  ID=:ID\n  AND COALESCE(REGISTRATO,0)=0");
    const QString messaggio = QStringLiteral("Errore durante l'aggiornamento del documento da contabilizzare");
    qint64 righe = 0;
    try {
        db::Query &u = inUnita(m_q->segnaFattura, a, s.transazione(), sql);
        u.bind("ID", qint64(codiceIntero(id)));
        u.bind("IDPNOTA", qint64(p.CodiceInterno));
        if (acquisti)
            u.bind("NREGISTRAZIONE", p.NRegistrazione == 0 ? QVariant() : QVariant(QString::number(p.NRegistrazione)));
        u.exec();
        righe = u.rowsAffected();
    } catch (const db::Error &e) {
        throw errore(messaggio, e);
    }
    if (righe != 1)
        throw db::Error(messaggio + "\r"
                        + QStringLiteral("Il documento risulta già contabilizzato o non esiste più: la registrazione "
                                         "non è stata memorizzata"));
    s.Conferma();
    turno.rilascia();
    return true;
}

bool TContabilizzazioneDoc::ScriviRegistrazioneEffetti(TRegistrazione &registrazione, const ArrayOfScadenze &scadenze,
                                                       bool segnaPagate)
{
    const Tabelle &t = kTabelle[m_tipo];
    db::Database &a = m_dm->Archivio();
    ledger::ScritturaRegistrazioni s(m_dm, AttesaSecondi);
    // 1.
    s.Scrivi(registrazione);
    const QString messaggio = QStringLiteral("Errore durante l'aggiornamento della scadenza da contabilizzare");
    // 2-3. The marks of the instalments this registration covers, each only
    // while still unposted (and, for a collection, unpaid).
    for (const TScadenza &sc : scadenze) {
        if (sc.Contabilizzato)
            continue;
        qint64 righe = 1;
        try {
            if (!EffettiNoCheckCont) {
                db::Query &u = inUnita(m_q->segnaScadenza, a, s.transazione(),
                                       QStringLiteral("UPDATE %1 SET\n  CONTABILIZZATO=1,\n"
                                                      "  ID_CONTABILIZZATO=:ID_CONTABILIZZATO\nWHERE\n"
                                                      "  CODICEINTERNO=:CODICEINTERNO\n"
                                                      "  AND COALESCE(CONTABILIZZATO,0)=0")
                                           .arg(QString::fromLatin1(t.scadenze)));
                u.bind("CODICEINTERNO", qint64(sc.CodiceInterno));
                u.bind("ID_CONTABILIZZATO", qint64(registrazione.PNota.CodiceInterno));
                u.exec();
                righe = u.rowsAffected();
            }
            if (righe == 1 && segnaPagate && sc.Pagato == 0) {
                db::Query &u = inUnita(m_q->segnaPagata, a, s.transazione(),
                                       QStringLiteral("UPDATE %1 SET\n  PAGATO=1\nWHERE\n"
                                                      "  CODICEINTERNO=:CODICEINTERNO\n  AND COALESCE(PAGATO,0)=0")
                                           .arg(QString::fromLatin1(t.scadenze)));
                u.bind("CODICEINTERNO", qint64(sc.CodiceInterno));
                u.exec();
                righe = u.rowsAffected();
            }
        } catch (const db::Error &e) {
            throw errore(messaggio, e);
        }
        if (righe != 1)
            throw db::Error(messaggio + "\r"
                            + QStringLiteral("La %1° rata risulta già contabilizzata o non esiste più: la "
                                             "registrazione non è stata memorizzata")
                                  .arg(sc.NumeroRata));
    }
    s.Conferma();
    return true;
}
