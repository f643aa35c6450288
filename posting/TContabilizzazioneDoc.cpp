#include "posting/TContabilizzazioneDoc.h"

#include "framework/util/Utils.h"
#include "ledger/NoLinea.h"
#include "ledger/Numerazione.h"
#include "ledger/SegniCausale.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/RifiutiLeggibili.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TQuadratura.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"
#include "posting/TurnoRegistro.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/TDataModuleScadPagF.h"
#include "ledger/NumeroDocumento.h"
#include "schedule/TScritturaScadenze.h"

#include <limits>

using platform::Importo;

namespace posting {

namespace {

// The tables of one kind of documents: the invoices, their rows, their
// instalments and their parties.
struct Tabelle {
    const char *fatture, *righe, *scadenze, *soggetti;
};
const Tabelle &tabelle(enum TContabilizzazioneDoc::TipoDocumenti tipo)
{
    static const Tabelle vendite{"FATTURE", "RIGHE", "SCADCLI", "CLIENTI"};
    static const Tabelle acquisti{"FATTURECAR", "RIGHEFATTURECAR", "SCADFOR", "FORNITO"};
    switch (tipo) {
    case TContabilizzazioneDoc::Vendite: return vendite;
    case TContabilizzazioneDoc::Acquisti: return acquisti;
    }
    throw db::Error(QStringLiteral("tipo di documenti non previsto"));
}

// The invoice's posting mark, set only on an invoice still unposted, and
// undone when its entry goes (with `restaRegistrata`, a sales invoice keeps
// REGISTRATO while its bills' entry is in the journal). Each table spelled
// whole, so that the build's check reads every column the mark sets.
QString sqlSegnaRegistrata(enum TContabilizzazioneDoc::TipoDocumenti tipo)
{
    return tipo == TContabilizzazioneDoc::Acquisti
               ? QStringLiteral("UPDATE FATTURECAR SET\n  REGISTRATO=1,\n  IDPNOTA=:IDPNOTA,\n"
                                "  NREGISTRAZIONE=:NREGISTRAZIONE\nWHERE\n  ID=:ID\n"
                                "  AND COALESCE(REGISTRATO,0)=0")
               : QStringLiteral("UPDATE FATTURE SET\n  REGISTRATO=1,\n  IDPNOTA=:IDPNOTA\nWHERE\n"
                                "  ID=:ID\n  AND COALESCE(REGISTRATO,0)=0");
}
QString sqlSganciaRegistrazione(enum TContabilizzazioneDoc::TipoDocumenti tipo, bool restaRegistrata)
{
    return tipo == TContabilizzazioneDoc::Acquisti
               ? QStringLiteral("UPDATE FATTURECAR F SET\n  REGISTRATO=0,\n  IDPNOTA=NULL,\n"
                                "  NREGISTRAZIONE=NULL\nWHERE\n  IDPNOTA=:IDPNOTA")
           : restaRegistrata
               ? QStringLiteral("UPDATE FATTURE F SET\n  REGISTRATO=IIF(EXISTS(SELECT 1 FROM PNOTA P WHERE "
                                "P.IDDOCUMENTO=F.ID AND P.DATADOCUMENTO IS NOT DISTINCT FROM "
                                "F.DATADOCUMENTO AND COALESCE(P.TIPOREGISTROIVA,'')=''),1,0),\n"
                                "  IDPNOTA=NULL\nWHERE\n  IDPNOTA=:IDPNOTA")
               : QStringLiteral("UPDATE FATTURE F SET\n  REGISTRATO=0,\n  IDPNOTA=NULL\nWHERE\n"
                                "  IDPNOTA=:IDPNOTA");
}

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

// The invoice's header as its registrations are built from it (the posting
// mark and what they do not use aside), one text per value.
QStringList testataLetta(const db::Query &f, bool acquisti)
{
    QStringList v;
    for (const char *c : {"LINEA", "TIPODOCUMENTO", "NDOCUMENTO", "CODICEPERSONA"})
        v << testo(f, c);
    v << data(f, "DATADOCUMENTO").toString(Qt::ISODate);
    v << (f.isNull(QStringLiteral("PAGAMENTO")) ? QString() : QString::number(intero(f, "PAGAMENTO")));
    for (const char *c : {"TOTALEIVA", "TOTNETTODAPAGARE", "TOTALEDOCUMENTO", "SPESEBANCARIE", "SPESETRASPORTO",
                          "SPESEIMBALLO", "ARTICOLO15A", "ARTICOLO15B", "RITACC", "TOTALEIMPONIBILE", "ARROTONDAMENTO"})
        v << importo(f, c).toCanonical();
    for (int i = 1; i <= 5; ++i) {
        const QByteArray n = QByteArray::number(i);
        v << importo(f, ("IMPONIBILE" + n).constData()).toCanonical() << testo(f, ("CODIVA" + n).constData())
          << importo(f, ("IMPOSTA" + n).constData()).toCanonical();
    }
    if (acquisti) {
        v << data(f, "DATAREGISTRAZIONE").toString(Qt::ISODate);
        v << (f.isNull(QStringLiteral("NPROTOCOLLO")) ? QString() : QString::number(intero(f, "NPROTOCOLLO")));
    } else {
        v << importo(f, "SCONTOMAGGIORAZIONE").toCanonical();
    }
    return v;
}

// An instalment through the statement of one instalment: its kind and
// grouping, its amount and due date; false when there is no such instalment.
bool rataLetta(db::Query &s, qint64 codice, TRataLetta &r, Importo &importoRata, QDate &scadenza)
{
    s.bind("CODICEINTERNO", codice);
    s.open();
    if (s.eof()) {
        s.close();
        return false;
    }
    r = TRataLetta();
    r.Riba = intero(s, "TIPO_RIBA") == 1;
    r.Raggruppata = intero(s, "RAGGRUPPATO") != 0;
    r.Gruppo = intero(s, "CODICEINTRAGGRUPP");
    importoRata = importo(s, "IMPORTORATA");
    scadenza = data(s, "DATASCADENZA");
    s.close();
    return true;
}

// A grouped instalment's group through the statements of one instalment and
// of a group: its credit notes, its resulting amount and its carrier (the
// lead row names the member that carries the group, negated).
void gruppoLetto(db::Query &s, db::Query &g, TRataLetta &r)
{
    g.bind("CODICEINTRAGGRUPP", r.Gruppo);
    g.open();
    r.NoteCredito = g.eof() ? 0 : intero(g, "NOTE_CRED");
    r.ImportoGruppo = g.eof() ? Importo() : importo(g, "IMPORTO_RISULTANTE");
    g.close();
    s.bind("CODICEINTERNO", r.Gruppo);
    s.open();
    r.Portatore = s.eof() ? 0 : intero(s, "CODICEINTRAGGRUPP");
    s.close();
}

// A code stored as text that names an integer key; 0 when it does not.
int32_t codiceIntero(const QString &s)
{
    bool ok = false;
    const qlonglong n = s.trimmed().toLongLong(&ok);
    return ok && n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max() ? int32_t(n)
                                                                                                      : 0;
}

ledger::TPNotaMov &nuovaRiga(ledger::TDataModuleQuadrel *dm, ledger::TMovimenti &righe)
{
    dm->AggiungiMovimento(righe);
    return righe.back();
}

// A row another user holds (an instalment being edited, the invoice being
// changed) is told as such, with what to do; the engine's text goes to the
// log. Any other failure keeps the database's text.
db::Error errore(const QString &testo, const db::Error &e, const QString &cosa = QStringLiteral("Il documento"))
{
    if (const QString inUso = ledger::InUsoDaAltroUtente(e, cosa, testo); !inUso.isEmpty())
        return db::Error(testo + "\r" + inUso, e.codes(), e.sqlCode());
    return db::Error(testo + "\r" + e.message(), e.codes(), e.sqlCode());
}

// The date a document is registered on: a purchase's own registration date
// when it has one after the zero day (30/12/1899, which programs that keep
// dates as day numbers store for "no date"), otherwise the document's date.
QDate dataDiRegistrazione(bool acquisti, const QDate &dataRegistrazioneFattura, const QDate &dataDocumento)
{
    return acquisti && dataRegistrazioneFattura > QDate(1899, 12, 30) ? dataRegistrazioneFattura : dataDocumento;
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
    std::unique_ptr<db::Query> fattura, righe, protocollo, eccezioni, config, scadenza, gruppo, reverse, soggetto,
        rateAperte, registrazioneEffetti;
    std::unique_ptr<ledger::Sottoconti> conto;
    // The books' period rules, as of the run's snapshot.
    std::unique_ptr<ledger::RegolePeriodo> regole;
    // Written at the first unit, then moved from one unit's transaction to
    // the next.
    std::unique_ptr<db::Query> segnaFattura[2], protocolloInScrittura, fatturaInScrittura,
        scadenzaInScrittura, gruppoInScrittura;
    // The instalments' marks, by their writer.
    std::unique_ptr<schedule::TScritturaScadenze> segnaScadenze;
    std::unique_ptr<db::Query> turno;
};

TContabilizzazioneDoc::TContabilizzazioneDoc(QObject *owner, ledger::TDataModuleQuadrel *dataModule)
    : QObject(owner), m_dm(dataModule)
{
    TTabXForm *s = m_dm->Sessione();
    CodIvaBollo = s->ValoreTabX(QStringLiteral("FTE_CodIVABollo"), false).trimmed();
    EffettiSommaUniti = s->ValoreTabX(QStringLiteral("EffettiSommaUniti"), false).trimmed() == "1";
    EffettiNoCheckCont = s->ValoreTabX(QStringLiteral("EffettiNoCheckCont"), false).trimmed() == "1";
    EffettiCliMultipli = s->ValoreTabX(QStringLiteral("EffettiCliMultipli"), false).trimmed() == "1";
    EffettiCliConScad = s->ValoreTabX(QStringLiteral("EffettiCliConScad"), false).trimmed() == "1";
    m_scad = std::make_unique<schedule::TDataModuleScadPagF>(nullptr, s);
    m_q = std::make_unique<Dichiarazioni>(m_dm->Archivio());
    preparaLetture();
}

TContabilizzazioneDoc::~TContabilizzazioneDoc()
{
    // Statements before their transactions.
    if (m_q) {
        Dichiarazioni &q = *m_q;
        for (auto *p : {&q.fattura, &q.righe, &q.protocollo, &q.eccezioni, &q.config, &q.scadenza, &q.gruppo,
                        &q.reverse, &q.soggetto, &q.rateAperte, &q.registrazioneEffetti, &q.segnaFattura[0],
                        &q.segnaFattura[1],
                        &q.protocolloInScrittura, &q.fatturaInScrittura, &q.scadenzaInScrittura,
                        &q.gruppoInScrittura, &q.turno})
            p->reset();
        q.segnaScadenze.reset();
        q.conto.reset();
        q.regole.reset();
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
    m_q->fatturaInScrittura.reset();
    m_q->scadenzaInScrittura.reset();
    m_q->gruppoInScrittura.reset();
    SettaTipoSoggetto(m_tipo);
}

void TContabilizzazioneDoc::SettaTipoSoggetto(int tipo)
{
    m_tipoSoggetto = tipo;
    m_q->soggetto.reset();
    if (tipo != Vendite && tipo != Acquisti)
        return;
    m_q->soggetto = std::make_unique<db::Query>(
        m_dm->Archivio(), &m_q->lettura,
        db::Sql::Composta(QStringLiteral("SELECT\n  RAGSOC,\n  CONTO,\n  CONTROPARTITAABITUALE\nFROM\n  %1\nWHERE\n  CODICE=:CODICE")
            .arg(QString::fromLatin1(tabelle(tipo == Acquisti ? Acquisti : Vendite).soggetti))));
    m_q->soggetto->prepare();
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

namespace {

// The texts of the run's lookups, by the tables of the kind of documents.

// The invoice.
QString sqlFattura(const Tabelle &t, bool acquisti)
{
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
    return sql;
}

// The rows' accounts: only a sottoconto takes postings, a mastro or conto of
// the chart is no account to post on.
QString sqlRighe(const Tabelle &t)
{
    return QStringLiteral("SELECT\n  A.CONTO,\n  B.CODICE AS PCONTI_CODICE,\n  SUM(A.IMPORTO) AS IMPORTO\nFROM\n"
                          "  %1 A\n  LEFT JOIN PCONTI B ON A.CONTO=B.CODICE AND B.TIPO=3\nWHERE\n  A.CODICEFATTURA=:CODICEFATTURA\n"
                          "  AND A.CONTO IS NOT NULL\nGROUP BY\n  A.CONTO,\n  B.CODICE\nORDER BY\n  A.CONTO")
        .arg(QString::fromLatin1(t.righe));
}

// A protocol in use in a register and year: the year as a range of
// registration dates. It is prepared to be read through the register's
// protocol index (the engine, left alone, takes the date index and reads the
// whole year of every register for each document); an archive without that
// index gets the same count without the plan.
QString sqlProtocollo()
{
    return QStringLiteral(
        "SELECT\n  COUNT(*) AS TOT\nFROM\n  PNOTA\nWHERE\n  TIPOREGISTROIVA=:TIPOREGISTROIVA\n"
        "  AND NREGISTROIVA=:NREGISTROIVA\n  AND DATAREGISTRAZIONE>=:INIZIO\n  AND DATAREGISTRAZIONE<=:FINE\n"
        "  AND NPROTOCOLLO=:NPROTOCOLLO\n  AND CODICEINTERNO<>:ESCLUSO");
}

// Exceptions of the bills' transfer reason.
QString sqlEccezioni(const Tabelle &t, bool acquisti)
{
    QString sql = QStringLiteral(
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
              "    AND A.NUMERODOCUMENTO IN (:NUMERODOCUMENTO, :NUMERODOCUMENTO2)\n"
              "    AND (A.LINEADOCUMENTO=:LINEADOCUMENTO OR A.LINEADOCUMENTO=:NOLINEA)\n"
              "    AND COALESCE(A.TIPODOC,0)=:TIPODOC\n")
              .arg(QString::fromLatin1(t.scadenze));
    // A document's instalments are its party's: another customer's invoice
    // of the same number and date is another document.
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
    return sql;
}

// The document type's posting configuration.
QString sqlConfigurazione()
{
    return QStringLiteral("SELECT\n  A.FATTURANOTACREDITO,\n  A.CAUSALECONTABILE,\n  A.CAUSALEGIROCASSAEFFETTI,\n"
                          "  B.OBBLIGOMOVMAG,\n  A.SPESEBANCARIECONTO,\n  A.SPESEBANCARIEDA,\n"
                          "  A.SPESETRASPORTOCONTO,\n  A.SPESETRASPORTODA,\n  A.SPESEIMBALLOCONTO,\n"
                          "  A.SPESEIMBALLODA,\n  A.ARTICOLO15ACONTO,\n  A.ARTICOLO15ADA,\n  A.ARTICOLO15BCONTO,\n"
                          "  A.ARTICOLO15BDA,\n  A.RITENUTADACCCONTO,\n  A.RITENUTADACCDA,\n"
                          "  A.SCSUTOTMERCECONTO,\n  A.SCSUTOTMERCEDA,\n  A.TIPOCONTABILIZZAINCASSO,\n"
                          "  B.CODICEIVAART15\nFROM\n  TIPIDOC A\n  LEFT JOIN LINEE B ON A.LINEA=B.NOME\nWHERE\n"
                          "  COALESCE(A.LINEA,'')=:LINEA\n  AND COALESCE(A.TIPODOCUMENTO,'')=:TIPODOCUMENTO");
}

// One instalment.
QString sqlScadenza(const Tabelle &t)
{
    return QStringLiteral("SELECT\n  CASE WHEN COALESCE(B.REGOLE,'') CONTAINING 'TipoPagamentoRiba=SI' THEN 1 ELSE 0 "
                          "END AS TIPO_RIBA,\n  A.RAGGRUPPATO,\n  A.CODICEINTRAGGRUPP,\n  A.IMPORTORATA,\n"
                          "  A.DATASCADENZA\nFROM\n  %1 A\n"
                          "  LEFT JOIN TIPIPAG B ON A.TIPOPAGAMENTO=B.CODICE\nWHERE\n  A.CODICEINTERNO=:CODICEINTERNO")
        .arg(QString::fromLatin1(t.scadenze));
}

// A group of instalments.
QString sqlGruppo(const Tabelle &t)
{
    return QStringLiteral("SELECT\n  SUM(COALESCE(A.TIPODOC,0)) AS NOTE_CRED,\n"
                          "  SUM(CASE WHEN COALESCE(A.TIPODOC,0)=1 THEN -A.IMPORTORATA ELSE A.IMPORTORATA END) AS "
                          "IMPORTO_RISULTANTE\nFROM\n  %1 A\nWHERE\n  A.CODICEINTRAGGRUPP=:CODICEINTRAGGRUPP")
        .arg(QString::fromLatin1(t.scadenze));
}

// The instalments of a posted invoice still unposted, whatever their kind (a
// first look: the analysis decides which bills are to post).
QString sqlRateAperte(const Tabelle &t, bool acquisti)
{
    // The instalments' number as ledger::NumeroDocumento spells the
    // invoice's, or as the invoice has it.
    QString sql = QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  %1 F\n"
                                 "  INNER JOIN %2 S ON S.DATADOCUMENTO=F.DATADOCUMENTO\n"
                                 "    AND S.NUMERODOCUMENTO IN (F.NDOCUMENTO, REPLACE(TRIM(F.NDOCUMENTO), '''', '%3'))\n"
                                 "    AND (S.LINEADOCUMENTO=F.LINEA OR S.LINEADOCUMENTO=:NOLINEA)\n")
                      .arg(QString::fromLatin1(t.fatture), QString::fromLatin1(t.scadenze), QString(QChar(0x00B4)));
    sql += acquisti ? QStringLiteral("    AND S.CODICEPERSONA=F.CODICEFORNITORE\n")
                    : QStringLiteral("    AND S.CODICEPERSONA=F.CODICECLIENTE\n");
    sql += QStringLiteral("WHERE\n  F.ID=:ID\n  AND COALESCE(F.REGISTRATO,0)=1\n  AND COALESCE(S.CONTABILIZZATO,0)=0");
    return sql;
}

// The bills' entry of an invoice: the entry of the document with no VAT
// register, its number as the journal stores it or as an earlier version
// did.
QString sqlRegistrazioneEffetti()
{
    return QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  PNOTA\nWHERE\n  DATADOCUMENTO=:DATADOCUMENTO\n"
                          "  AND NDOCUMENTO IN (:NDOCUMENTO, :NDOCUMENTO2)\n  AND IDDOCUMENTO=:IDDOCUMENTO\n"
                          "  AND COALESCE(TIPOREGISTROIVA,'')=''");
}

// The reverse-charge code linked to a VAT code (a link to a code that does
// not exist gives a row with a null code, so that it is reported), and
// whether the code is a split-payment one (%1: the collectability column; an
// archive whose codes have none yet has no split payment).
QString sqlReverse()
{
    return QStringLiteral("SELECT\n  A.CODICECOLLEGATOREVERSE,\n  B.CODICE,\n  B.ALIQUOTA,\n  %1\n"
                          "FROM\n  CODIVA A\n"
                          "  LEFT JOIN CODIVA B ON A.CODICECOLLEGATOREVERSE=B.CODICE\nWHERE\n"
                          "  A.CODICE=:CODICE");
}

} // namespace

void TContabilizzazioneDoc::preparaLetture()
{
    const Tabelle &t = tabelle(m_tipo);
    const bool acquisti = m_tipo == Acquisti;
    db::Database &a = m_dm->Archivio();
    Dichiarazioni &q = *m_q;
    auto prepara = [&](std::unique_ptr<db::Query> &s, db::Transaction &tr, const QString &sql) {
        s = std::make_unique<db::Query>(a, &tr, db::Sql::Composta(sql));
        s->prepare();
    };
    // The first text where the archive takes it, else the second.
    auto preparaORipiega = [&](std::unique_ptr<db::Query> &s, const QString &sql, const QString &ripiego) {
        try {
            prepara(s, q.lettura, sql);
        } catch (const db::Error &) {
            prepara(s, q.lettura, ripiego);
        }
    };

    prepara(q.fattura, q.lettura, sqlFattura(t, acquisti));
    prepara(q.righe, q.lettura, sqlRighe(t));
    const QString protocollo = sqlProtocollo();
    preparaORipiega(q.protocollo, protocollo + QStringLiteral("\nPLAN (PNOTA INDEX (PNOTA_REGISTRO_NPROTOCOLLO))"),
                    protocollo);
    prepara(q.eccezioni, q.lettura, sqlEccezioni(t, acquisti));
    prepara(q.config, q.configurazione, sqlConfigurazione());
    prepara(q.scadenza, q.lettura, sqlScadenza(t));
    prepara(q.gruppo, q.lettura, sqlGruppo(t));
    prepara(q.rateAperte, q.lettura, sqlRateAperte(t, acquisti));
    prepara(q.registrazioneEffetti, q.lettura, sqlRegistrazioneEffetti());
    // An account that takes postings (a sottoconto).
    q.conto = std::make_unique<ledger::Sottoconti>(a, q.lettura);
    q.conto->Prepara();
    q.regole = std::make_unique<ledger::RegolePeriodo>(a, q.lettura);
    const QString reverse = sqlReverse();
    preparaORipiega(q.reverse, reverse.arg(QStringLiteral("A.ESIGIBILITAIVA")),
                    reverse.arg(QStringLiteral("CAST(NULL AS VARCHAR(1)) AS ESIGIBILITAIVA")));
}

bool TContabilizzazioneDoc::decodificaCausale(const QString &codice, ledger::TCausale &causale)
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
    const bool esiste = m_q->conto->Esiste(conto);
    m_conti[conto] = esiste;
    return esiste;
}

AnteprimaDocumento TContabilizzazioneDoc::AnalizzaDocumento(const QString &id)
{
    AnteprimaDocumento anteprima;
    anteprima.Id = id;
    Analisi a(id, anteprima);
    const QStringList &errori = anteprima.Errori;
    azzeraRisultati(a);
    if (!leggiFattura(a))
        return anteprima;
    castellettiIva(a);
    importoDocumento(a);
    leggiConfigurazione(a);
    if (a.configurato) {
        classificazione(a);
        causaleContabilizzazione(a);
    }
    causaleEffetti(a);
    soggetto(a);
    rateMemorizzate(a);
    eccezioniGiroEffetti(a);
    totaleNullo(a);
    codiciIvaMancanti(a);
    numeroProtocollo(a);
    contiDelleRighe(a);

    // The document's registration, only for a document without errors.
    if (errori.isEmpty() && m_modalita != Modalita::SoloEffetti) {
        testataDocumento(a);
        righeSoggettoEContropartite(a);
        righeSpese(a);
        righeArt15A(a);
        rigaArt15B(a);
        righeRitenuta(a);
        righeScissione(a);
        righeIva(a);
        rigaBollo(a);
        quadraturaDocumento(a);
        contiDellaRegistrazione(a, anteprima.Documento.Movimenti, QStringLiteral("La registrazione composta"));
    }

    // The instalments' registration.
    if (errori.isEmpty() && m_modalita != Modalita::SoloDocumenti && a.causaleEffettiScelta) {
        const std::vector<Effetto> effetti = effettiDaContabilizzare(a);
        if (!effetti.empty()) {
            testataEffetti(a, effetti);
            righeEffetti(a, effetti);
            differenzaTotaleDaPagare(a);
            contiDellaRegistrazione(a, anteprima.Effetti.Movimenti,
                                    QStringLiteral("La registrazione degli effetti"));
        }
    }

    if (errori.isEmpty())
        periodiChiusi(a);

    if (errori.isEmpty() && a.protocolloDaTenere)
        m_protocolliPreparati.insert(a.chiaveProtocollo);
    return anteprima;
}

void TContabilizzazioneDoc::periodiChiusi(Analisi &a)
{
    // The writer's own rules, asked of what it will be given: a document it
    // would refuse is shown as an error now, not after the question.
    auto chiedi = [&](const ledger::TRegistrazione &r) {
        if (!r.PNota.DataRegistrazione.isValid())
            return;
        const QString rifiuto = m_q->regole->RifiutoNuova(r.PNota, true);
        // Both entries of one date are refused alike: said once.
        const QString errore = QString(rifiuto).replace(QLatin1Char('\r'), QStringLiteral(" - "));
        if (!rifiuto.isEmpty() && !a.errori.contains(errore))
            a.errori << errore;
    };
    if (m_modalita != Modalita::SoloEffetti)
        chiedi(a.anteprima.Documento);
    if (m_modalita != Modalita::SoloDocumenti && a.anteprima.ConEffetti())
        chiedi(a.anteprima.Effetti);
}

void TContabilizzazioneDoc::azzeraRisultati(Analisi &a)
{
    m_dm->ResetPNota(a.anteprima.Documento.PNota);
    a.anteprima.Documento.Movimenti.clear();
    m_dm->ResetPNota(a.anteprima.Effetti.PNota);
    a.anteprima.Effetti.Movimenti.clear();
    a.anteprima.Scadenze.clear();
    a.anteprima.Lettura = TLetturaDocumento();
    a.errori.clear();
    a.avvisi.clear();
    m_dm->ResetCausale(a.causale);
    m_dm->ResetCausale(a.causaleEffetti);
    a.info = TInfoAnteprima();
}

bool TContabilizzazioneDoc::leggiFattura(Analisi &a)
{
    const bool acquisti = m_tipo == Acquisti;
    db::Query &f = *m_q->fattura;
    f.bind("ID", qint64(codiceIntero(a.id)));
    f.open();
    if (f.eof()) {
        f.close();
        a.errori << QStringLiteral("Documento non trovato");
        return false;
    }
    a.speseBancarie = importo(f, "SPESEBANCARIE");
    a.speseTrasporto = importo(f, "SPESETRASPORTO");
    a.speseImballo = importo(f, "SPESEIMBALLO");
    a.totaleImponibile = importo(f, "TOTALEIMPONIBILE");
    a.imponibileNetto = a.totaleImponibile - (a.speseBancarie + a.speseTrasporto + a.speseImballo);
    a.art15A = importo(f, "ARTICOLO15A");
    a.art15B = importo(f, "ARTICOLO15B");
    a.ritAcc = importo(f, "RITACC");
    a.linea = testo(f, "LINEA");
    a.tipoDocumento = testo(f, "TIPODOCUMENTO");
    a.dataDocumento = data(f, "DATADOCUMENTO");
    a.nDocumento = testo(f, "NDOCUMENTO");
    a.soggetto = testo(f, "CODICEPERSONA");
    a.registrato = intero(f, "REGISTRATO") == 1;
    a.causaleIncasso = testo(f, "CAUSALEINCASSO");
    a.pagamento = int32_t(intero(f, "PAGAMENTO"));
    if (acquisti) {
        a.dataRegistrazioneFattura = data(f, "DATAREGISTRAZIONE");
        a.protocolloVuoto = f.isNull(QStringLiteral("NPROTOCOLLO"));
        a.protocolloFattura = int32_t(intero(f, "NPROTOCOLLO"));
        a.receptionTime = f.isNull(QStringLiteral("RECEPTION_TIME"))
                              ? QDateTime()
                              : f.value(QStringLiteral("RECEPTION_TIME")).toDateTime();
    }
    for (int i = 0; i < 5; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        a.imponibili[i] = importo(f, ("IMPONIBILE" + n).constData());
        a.codiciIva[i] = testo(f, ("CODIVA" + n).constData());
        a.imposte[i] = importo(f, ("IMPOSTA" + n).constData());
    }
    a.totaleDocumento = importo(f, "TOTALEDOCUMENTO");
    a.nettoDaPagare = importo(f, "TOTNETTODAPAGARE");
    a.scontoMaggiorazione = acquisti ? Importo() : importo(f, "SCONTOMAGGIORAZIONE");
    a.arrotondamento = importo(f, "ARROTONDAMENTO");
    a.anteprima.Lettura.Testata = testataLetta(f, acquisti);
    f.close();
    // Both registrations are dated by it, and the protocol's year is its.
    if (!a.dataDocumento.isValid())
        a.errori << QStringLiteral("Data documento mancante");
    return true;
}

// A code's link to a reverse-charge code is for purchases: the buyer
// self-charges the VAT the supplier did not. A sale under reverse charge
// charges none, and its customer owes none.
void TContabilizzazioneDoc::castellettiIva(Analisi &a)
{
    const bool acquisti = m_tipo == Acquisti;
    a.totaleIva = Importo();
    a.ivaScissione = Importo();
    for (int i = 0; i < 5; ++i) {
        Castelletto &slot = a.slot[i];
        slot = Castelletto();
        slot.imponibile = a.imponibili[i];
        int32_t codice = codiceIntero(a.codiciIva[i]);
        bool collegato = false;
        if (!a.codiciIva[i].isEmpty() && codice != 0) {
            db::Query &r = *m_q->reverse;
            r.bind("CODICE", qint64(codice));
            r.open();
            // A code that is not in the table is no code: its VAT row would
            // name nothing (reported as a code not valid or missing).
            if (r.eof())
                codice = 0;
            if (!acquisti && !r.eof())
                slot.scissione = testo(r, "ESIGIBILITAIVA").toUpper() == QLatin1String("S");
            if (acquisti && !r.eof() && !r.isNull(QStringLiteral("CODICECOLLEGATOREVERSE"))) {
                collegato = true;
                if (r.isNull(QStringLiteral("CODICE"))) {
                    a.errori << QStringLiteral("Codice IVA collegato reverse (%1°) non valido").arg(i + 1);
                } else {
                    slot.codice = int32_t(r.asInt("CODICE"));
                    slot.imposta = slot.imponibile.percent(importo(r, "ALIQUOTA"), 2,
                                                           platform::Rounding::HalfAwayFromZero);
                }
            }
            r.close();
        }
        if (!collegato) {
            slot.codice = codice;
            slot.imposta = a.imposte[i];
        }
        a.totaleIva += slot.imposta;
        if (slot.scissione && slot.imponibile > 0)
            a.ivaScissione += slot.imposta;
    }
}

void TContabilizzazioneDoc::importoDocumento(Analisi &a)
{
    const bool acquisti = m_tipo == Acquisti;
    TInfoAnteprima &info = a.info;
    info.Linea = a.linea;
    info.DataDocumento = a.dataDocumento;
    info.NDocumento = a.nDocumento;
    info.TipoDocumento = a.tipoDocumento;
    info.Pagamento = a.pagamento;
    if (acquisti) {
        info.DataRegistrazione = a.dataRegistrazioneFattura;
        info.ReceptionTime = a.receptionTime;
        info.NProtocollo = a.protocolloFattura;
    } else {
        info.DataRegistrazione = a.dataDocumento;
    }
    info.TotaleDaPagare = TotaleDaPagare(acquisti, a.totaleDocumento, a.nettoDaPagare, a.ritAcc,
                                         a.scontoMaggiorazione, a.ivaScissione);
    a.importoDocumento = a.arrotondamento + a.totaleImponibile + a.art15A - a.art15B + a.totaleIva;
}

void TContabilizzazioneDoc::leggiConfigurazione(Analisi &a)
{
    // The document type may be edited while the run goes on.
    db::Query &c = *m_q->config;
    m_q->configurazione.restart();
    c.bind("LINEA", a.linea);
    c.bind("TIPODOCUMENTO", a.tipoDocumento);
    c.open();
    a.configurato = !c.eof();
    if (!a.configurato) {
        c.close();
        a.errori << QStringLiteral("Tipo documento non riconosciuto");
        return;
    }
    a.bancarie = {testo(c, "SPESEBANCARIECONTO"), testo(c, "SPESEBANCARIEDA")};
    a.trasporto = {testo(c, "SPESETRASPORTOCONTO"), testo(c, "SPESETRASPORTODA")};
    a.imballo = {testo(c, "SPESEIMBALLOCONTO"), testo(c, "SPESEIMBALLODA")};
    a.a15A = {testo(c, "ARTICOLO15ACONTO"), testo(c, "ARTICOLO15ADA")};
    a.a15B = {testo(c, "ARTICOLO15BCONTO"), testo(c, "ARTICOLO15BDA")};
    a.ritenuta = {testo(c, "RITENUTADACCCONTO"), testo(c, "RITENUTADACCDA")};
    a.causaleGiro = testo(c, "CAUSALEGIROCASSAEFFETTI");
    a.tipoIncasso = int(intero(c, "TIPOCONTABILIZZAINCASSO"));
    a.codiceIvaArt15 = testo(c, "CODICEIVAART15");
    a.classificazione = testo(c, "FATTURANOTACREDITO");
    a.causaleContabile = testo(c, "CAUSALECONTABILE");
    c.close();
}

void TContabilizzazioneDoc::classificazione(Analisi &a)
{
    static const QStringList accettate = {"N",    "F",    "TD20", "TD02", "TD03", "TD05", "TD06",
                                          "TD16", "TD17", "TD18", "TD19", "TD21", "TD22", "TD23",
                                          "TD24", "TD25", "TD26", "TD27"};
    if (a.classificazione == "TD08") {
        a.errori << QStringLiteral(
            "Non è al momento implementata la contabilizzazione per le note credito semplificate TD08");
    } else if (a.classificazione == "TD09") {
        a.avvisi << QStringLiteral("Attenzione: stiamo contabilizzando una nota di debito semplificata TD09.")
                 << QStringLiteral("Al momento per i casi di nota di sola iva, il programma si apetta due righe "
                                   "nel documento: una con IMPOBIBILE e IVA, una con -IMPONIBILE e SENZA IVA");
    } else if (!accettate.contains(a.classificazione)) {
        a.errori << QStringLiteral("Classificazione tipo documento non riconosciuta (fattura o nota credito)");
    }
}

void TContabilizzazioneDoc::causaleContabilizzazione(Analisi &a)
{
    if (a.causaleContabile.isEmpty()) {
        a.errori << QStringLiteral("Causale contabilizzazione non settata");
        return;
    }
    a.info.CausaleContabile = codiceIntero(a.causaleContabile);
    a.causaleDecodificata = decodificaCausale(a.causaleContabile, a.causale);
    if (!a.causaleDecodificata) {
        a.errori << QStringLiteral("Causale contabilizzazione non riconosciuta");
        return;
    }
    // Each row the reason gives stands on a side.
    if (const QString segno = ledger::SegnoMancanteCausale(a.causale, true); !segno.isEmpty())
        a.errori << QStringLiteral("La causale contabile \"%1\" %2").arg(a.causale.Codice.trimmed(), segno);
    m_dm->OttieniSegnoContoCParCausale(a.causale, a.segnoIva, a.contoIva);
    if (a.causale.NRegistroIva == 0 && (a.segnoIva.isEmpty() || (a.totaleIva > 0 && a.contoIva.isEmpty())))
        a.errori << QStringLiteral("Causale contabilizzazione con sezione IVA incompleta");
}

// Chosen only for the modes that post instalments, from a configuration
// found: a collection takes the payment terms' reason, anything else the
// document type's transfer of bills.
void TContabilizzazioneDoc::causaleEffetti(Analisi &a)
{
    if (!a.configurato || m_modalita == Modalita::SoloDocumenti)
        return;
    if (a.tipoIncasso == 2) {
        if (!a.causaleIncasso.isEmpty()) {
            a.info.CausaleEffetti = codiceIntero(a.causaleIncasso);
            a.info.TipoEffetti = 2;
            a.causaleEffettiScelta = decodificaCausale(a.causaleIncasso, a.causaleEffetti);
            if (!a.causaleEffettiScelta)
                a.errori << QStringLiteral("Causale incasso non riconosciuta");
        }
    } else if (!a.causaleGiro.isEmpty()) {
        a.info.CausaleEffetti = codiceIntero(a.causaleGiro);
        a.info.TipoEffetti = 1;
        a.causaleEffettiScelta = decodificaCausale(a.causaleGiro, a.causaleEffetti);
        if (!a.causaleEffettiScelta)
            a.errori << QStringLiteral("Causale giro cassa effetti non riconosciuta");
    }
    if (a.causaleEffettiScelta)
        if (const QString segno = ledger::SegnoMancanteCausale(a.causaleEffetti, true); !segno.isEmpty())
            a.errori << QStringLiteral("La causale contabile \"%1\" %2").arg(a.causaleEffetti.Codice.trimmed(), segno);
}

void TContabilizzazioneDoc::soggetto(Analisi &a)
{
    if (a.soggetto.isEmpty()) {
        a.errori << QStringLiteral("Documento non intestato");
        return;
    }
    a.info.CodiceSoggetto = a.soggetto;
    bool trovato = false;
    if (m_q->soggetto) {
        db::Query &s = *m_q->soggetto;
        s.bind("CODICE", a.soggetto);
        s.open();
        trovato = !s.eof();
        if (trovato) {
            a.info.RagSoc = testo(s, "RAGSOC");
            a.contoSoggetto = testo(s, "CONTO");
            a.contropartita = testo(s, "CONTROPARTITAABITUALE");
        }
        s.close();
    }
    if (!trovato) {
        a.errori << QStringLiteral("Soggetto sconosciuto");
        return;
    }
    if (a.contoSoggetto.isEmpty())
        a.errori << QStringLiteral("Soggetto senza conto");
    else if (!contoEsiste(a.contoSoggetto))
        a.errori << QStringLiteral("Conto associato al soggetto non trovato");
    // Only a reason that moves the counterpart with the taxable amount
    // requires one; any reason that moves it posts the rest of the taxable
    // amount on it, so one named must be in the chart of accounts.
    if (a.causale.MovimentaCPartita == 1 && a.contropartita.isEmpty())
        a.errori << QStringLiteral("Soggetto senza contropartita");
    else if (a.causale.MovimentaCPartita != 0 && !a.contropartita.isEmpty() && !contoEsiste(a.contropartita))
        a.errori << QStringLiteral("Contropartita associata al soggetto non trovata");
}

int TContabilizzazioneDoc::TipoRate(const QString &classificazione)
{
    return classificazione.trimmed() == QLatin1String("N") ? 1 : 0;
}

void TContabilizzazioneDoc::rateMemorizzate(Analisi &a)
{
    a.memorizzate.clear();
    if (a.dataDocumento.isValid()) {
        const QString d = fmt::dateToStr(a.dataDocumento);
        if (m_tipo == Acquisti)
            m_scad->CaricaScadForDocumento(d, a.nDocumento, a.linea, a.soggetto, a.memorizzate,
                                           TipoRate(a.classificazione));
        else
            m_scad->CaricaScadCliDocumento(d, a.nDocumento, a.linea, a.soggetto, a.memorizzate,
                                           TipoRate(a.classificazione));
    }
    for (const schedule::TScadenza &s : a.memorizzate)
        a.info.TotaleRate += s.Importo;
    // A document without its party is refused as such: it has no instalments
    // of its own to compare.
    if (ControlloTotaleRate && !a.soggetto.trimmed().isEmpty() && a.info.TotaleDaPagare != a.info.TotaleRate)
        a.errori << QStringLiteral("Totale rate");
}

// Looked for only where no reason was chosen from the configuration (a
// reason named but not decoded counts as chosen), for a document with
// instalments, in the modes that post them.
void TContabilizzazioneDoc::eccezioniGiroEffetti(Analisi &a)
{
    const bool causaleEffettiIndicata = a.info.CausaleEffetti != 0 || a.info.TipoEffetti != 0;
    if (a.info.TipoEffetti == 2 || causaleEffettiIndicata || a.memorizzate.empty() ||
        m_modalita == Modalita::SoloDocumenti)
        return;
    db::Query &e = *m_q->eccezioni;
    e.bind("DATADOCUMENTO", a.dataDocumento);
    // The number as the instalments are written, or as an earlier version
    // wrote them.
    const QStringList numeri = ledger::SpelliNumeroDocumento(a.nDocumento);
    e.bind("NUMERODOCUMENTO", numeri[0]);
    e.bind("NUMERODOCUMENTO2", numeri[1]);
    e.bind("LINEADOCUMENTO", a.linea);
    e.bind("NOLINEA", ledger::NoLinea());
    e.bind("TIPODOC", TipoRate(a.classificazione));
    e.bind("TIPODOCUMENTO", a.tipoDocumento);
    e.bind("CODICEPERSONA", a.soggetto.isEmpty() ? QVariant() : QVariant(a.soggetto)); // none: no row is its
    struct Eccezione {
        QString causale;
        qint64 nsBanca, potenziali;
    };
    std::vector<Eccezione> righe;
    for (e.open(); !e.eof(); e.next())
        righe.push_back({testo(e, "CAUSALE"), intero(e, "CODICENSBANCA"), intero(e, "POTENZIALI_CAUSALI")});
    e.close();
    if (righe.empty())
        return;
    if (righe.size() != a.memorizzate.size()) {
        a.errori << QStringLiteral(
            "Sono state rilevate delle eccezioni causale giro effetti ma non per tutte le scadenze");
        return;
    }
    QString candidata = righe.front().causale;
    for (const Eccezione &r : righe) {
        if (r.causale.isEmpty()) {
            if (r.nsBanca != 0 && r.potenziali > 0) {
                a.errori << QStringLiteral("possibilità di agganciare eccezioni causale giro effetti se si "
                                           "specifica il codice ns. banca");
                return;
            }
            continue;
        }
        if (r.causale != candidata) {
            a.errori << QStringLiteral(
                "Le eccezioni relative alle scadenze richiamano più di una causale per gli effetti");
            return;
        }
    }
    if (candidata.isEmpty())
        return;
    if (decodificaCausale(candidata, a.causaleEffetti)) {
        a.info.CausaleEffetti = codiceIntero(candidata);
        a.causaleEffettiScelta = true;
    } else {
        a.errori << QStringLiteral("Causale eccezione giro cassa effetti non riconosciuta");
    }
}

void TContabilizzazioneDoc::totaleNullo(Analisi &a)
{
    if (a.importoDocumento.isZero())
        a.avvisi << QStringLiteral("Totale nullo");
}

void TContabilizzazioneDoc::codiciIvaMancanti(Analisi &a)
{
    for (int i = 0; i < 5; ++i)
        if (a.slot[i].imponibile > 0 && a.slot[i].codice == 0)
            a.errori << QStringLiteral("Codice IVA (%1°) non valido o mancante").arg(i + 1);
}

// Checked against the stored entries of the register and year, and against
// the documents this run already prepared.
void TContabilizzazioneDoc::numeroProtocollo(Analisi &a)
{
    const bool acquisti = m_tipo == Acquisti;
    if (a.protocolloVuoto) {
        a.errori << QStringLiteral("N° protocollo non settato");
        return;
    }
    if (!a.causaleDecodificata)
        return;
    a.protocollo =
        acquisti ? a.protocolloFattura : ledger::TDataModuleQuadrel::EstraiNProtocolloDaNDocumento(a.nDocumento);
    if (m_modalita == Modalita::SoloEffetti)
        return;
    const QDate dataProtocollo = dataDiRegistrazione(acquisti, a.dataRegistrazioneFattura, a.dataDocumento);
    // Without a date there is no year to look in (the missing date is
    // reported already).
    if (!dataProtocollo.isValid())
        return;
    const int anno = dataProtocollo.year();
    a.chiaveProtocollo = {a.causale.TipoRegistroIva, a.causale.NRegistroIva, anno, a.protocollo};
    bool impegnato = m_protocolliPreparati.count(a.chiaveProtocollo) > 0;
    if (!impegnato) {
        db::Query &p = *m_q->protocollo;
        p.bind("TIPOREGISTROIVA", a.causale.TipoRegistroIva);
        p.bind("NREGISTROIVA", qint64(a.causale.NRegistroIva));
        p.bind("INIZIO", QDate(anno, 1, 1));
        p.bind("FINE", QDate(anno, 12, 31));
        p.bind("NPROTOCOLLO", qint64(a.protocollo));
        p.bind("ESCLUSO", qint64(0));
        p.open();
        impegnato = !p.eof() && p.asInt("TOT") > 0;
        p.close();
    }
    if (impegnato)
        a.errori << QStringLiteral("N° protocollo %1 già impegnato").arg(a.protocollo);
    // Protocol 0 is none (the entry stores no protocol): nothing to keep
    // from the documents after it.
    a.protocolloDaTenere = !a.causale.TipoRegistroIva.isEmpty() && a.protocollo != 0;
}

void TContabilizzazioneDoc::contiDelleRighe(Analisi &a)
{
    a.contropartite.clear();
    db::Query &r = *m_q->righe;
    r.bind("CODICEFATTURA", qint64(codiceIntero(a.id)));
    for (r.open(); !r.eof(); r.next()) {
        a.info.ContiNelleRighe = true;
        const QString conto = testo(r, "CONTO");
        if (r.isNull(QStringLiteral("PCONTI_CODICE")))
            a.errori << QStringLiteral("Nelle righe del documento viene coinvolto il conto \"%1\" che non è codificato")
                            .arg(conto);
        else
            a.contropartite.push_back({conto, Arrotonda(2, importo(r, "IMPORTO"))});
    }
    r.close();
}

void TContabilizzazioneDoc::testataDocumento(Analisi &a)
{
    const bool acquisti = m_tipo == Acquisti;
    ledger::TPNota &p = a.anteprima.Documento.PNota;
    p.DataRegistrazione = dataDiRegistrazione(acquisti, a.dataRegistrazioneFattura, a.dataDocumento);
    p.Esercizio = QStringLiteral("C");
    p.Causale = a.causale.Codice;
    p.NDocumento = a.nDocumento;
    p.DataDocumento = a.dataDocumento;
    p.LineaDocumento = a.linea;
    p.IdDocumento = codiceIntero(a.id);
    p.TipoRegistroIva = a.causale.TipoRegistroIva;
    p.NRegistroIva = a.causale.NRegistroIva;
    p.NProtocollo = a.protocollo;
    if (!acquisti && a.causale.Soggetto == 0)
        p.CodiceCliente = a.soggetto;
    if (acquisti && a.causale.Soggetto == 1)
        p.CodiceFornitore = a.soggetto;
    p.Pagamento = a.info.Pagamento;
    p.Importo = a.importoDocumento;
    p.Imponibile = a.totaleImponibile;
    p.FlagCliFor = a.causale.Soggetto;
}

// The subject's row for the whole amount and the accounts of the invoice's
// rows against it; the rest of the taxable amount goes to the reason's
// template or to the subject's habitual counterpart. A reason without a
// subject posts its template alone.
void TContabilizzazioneDoc::righeSoggettoEContropartite(Analisi &a)
{
    ledger::TMovimenti &righe = a.anteprima.Documento.Movimenti;
    const QString lato = a.causale.DaCliFor;
    const QString latoOpposto = SezioneOpposta(lato);
    if (a.causale.Soggetto == 2) {
        m_dm->AggiungiMovimentiCausale(righe, a.causale, a.importoDocumento, a.totaleImponibile, a.imponibileNetto);
        return;
    }
    QString conto = a.contoSoggetto, descrizione;
    decodificaConto(conto, descrizione);
    ledger::TPNotaMov &s = nuovaRiga(m_dm, righe);
    s.Conto = conto;
    s.DescrizioneConto = descrizione;
    s.DareAvere = lato;
    s.ImportoTotale = a.importoDocumento;
    Importo somma;
    for (const TControPartita &cp : a.contropartite) {
        ledger::TPNotaMov &r = nuovaRiga(m_dm, righe);
        r.Conto = cp.Conto;
        r.DareAvere = latoOpposto;
        r.ImportoTotale = cp.Importo;
        somma += cp.Importo;
    }
    if (!(somma < a.imponibileNetto))
        return;
    if (a.causale.MovimentaCPartita == 0 || a.contropartita.isEmpty()) {
        m_dm->AggiungiMovimentiCausale(righe, a.causale, a.importoDocumento - somma, a.totaleImponibile - somma,
                                       a.imponibileNetto - somma);
    } else {
        ledger::TPNotaMov &r = nuovaRiga(m_dm, righe);
        r.Conto = a.contropartita;
        r.DareAvere = latoOpposto;
        r.ImportoTotale = a.imponibileNetto - somma;
    }
}

// A charge whose account or side the document type lacks is left out with a
// warning (the balance check then tells).
void TContabilizzazioneDoc::righeSpese(Analisi &a)
{
    ledger::TMovimenti &righe = a.anteprima.Documento.Movimenti;
    auto spesa = [&](const Importo &imp, const ContoLato &cfg, const QString &avviso) {
        if (!(imp > 0))
            return;
        if (cfg.conto.isEmpty() || cfg.da.isEmpty()) {
            a.avvisi << avviso;
            return;
        }
        ledger::TPNotaMov &r = nuovaRiga(m_dm, righe);
        r.Conto = cfg.conto;
        r.DareAvere = cfg.da;
        r.ImportoTotale = imp;
    };
    spesa(a.speseBancarie, a.bancarie,
          QStringLiteral("Configurazione contabilizzazione spese bancarie incompleta nel tipo documento: spese "
                         "escluse dalla registrazione"));
    spesa(a.speseTrasporto, a.trasporto,
          QStringLiteral("Configurazione contabilizzazione spese trasporto incompleta nel tipo documento: spese "
                         "escluse dalla registrazione"));
    spesa(a.speseImballo, a.imballo,
          QStringLiteral("Configurazione contabilizzazione spese imballo incompleta nel tipo documento: spese "
                         "escluse dalla registrazione"));
}

// The stamp duty is posted only with a VAT code for its own VAT row: the
// series' code, else the company setting; a code the VAT codes table lacks
// counts as none.
void TContabilizzazioneDoc::righeArt15A(Analisi &a)
{
    a.codiceBollo.clear();
    if (!(a.art15A > 0))
        return;
    if (a.a15A.conto.isEmpty() || a.a15A.da.isEmpty()) {
        a.avvisi << QStringLiteral("Configurazione contabilizzazione Art. 15A incompleta nel tipo documento: "
                                   "importo escluso dalla registrazione");
        return;
    }
    if (!a.codiceIvaArt15.isEmpty())
        a.codiceBollo = a.codiceIvaArt15;
    else if (!CodIvaBollo.isEmpty())
        a.codiceBollo = CodIvaBollo;
    // A code that is not in the VAT codes table is none: its VAT row would
    // name nothing.
    if (!a.codiceBollo.isEmpty()) {
        const int32_t codice = codiceIntero(a.codiceBollo);
        bool esiste = false;
        if (codice != 0) {
            db::Query &r = *m_q->reverse;
            r.bind("CODICE", qint64(codice));
            r.open();
            esiste = !r.eof();
            r.close();
        }
        if (!esiste)
            a.codiceBollo.clear();
    }
    if (a.codiceBollo.isEmpty()) {
        a.errori << QStringLiteral("Codice IVA bollo non configurato: importo Art. 15A escluso dalla registrazione");
        return;
    }
    ledger::TPNotaMov &r = nuovaRiga(m_dm, a.anteprima.Documento.Movimenti);
    r.Conto = a.a15A.conto;
    r.DareAvere = a.a15A.da;
    r.ImportoTotale = a.art15A;
}

void TContabilizzazioneDoc::rigaArt15B(Analisi &a)
{
    if (!(a.art15B > 0))
        return;
    if (a.a15B.conto.isEmpty() || a.a15B.da.isEmpty()) {
        a.avvisi << QStringLiteral("Configurazione contabilizzazione Art. 15B incompleta nel tipo documento: "
                                   "importo escluso dalla registrazione");
        return;
    }
    ledger::TPNotaMov &r = nuovaRiga(m_dm, a.anteprima.Documento.Movimenti);
    r.Conto = a.a15B.conto;
    r.DareAvere = a.a15B.da;
    r.ImportoTotale = a.art15B;
}

// The withholding tax leaves the subject's account for its own.
void TContabilizzazioneDoc::righeRitenuta(Analisi &a)
{
    if (!(a.ritAcc > 0))
        return;
    if (a.ritenuta.conto.isEmpty() || a.ritenuta.da.isEmpty()) {
        a.avvisi << QStringLiteral("Configurazione contabilizzazione ritenute d'acconto incompleta nel tipo "
                                   "documento: importo escluso dalla registrazione");
        return;
    }
    ledger::TMovimenti &righe = a.anteprima.Documento.Movimenti;
    ledger::TPNotaMov &r = nuovaRiga(m_dm, righe);
    r.Conto = a.ritenuta.conto;
    r.DareAvere = a.ritenuta.da;
    r.ImportoTotale = a.ritAcc;
    QString conto = a.contoSoggetto, descrizione;
    decodificaConto(conto, descrizione);
    ledger::TPNotaMov &s = nuovaRiga(m_dm, righe);
    s.Conto = conto;
    s.DescrizioneConto = descrizione;
    s.DareAvere = a.ritenuta.da.toUpper() == "D" ? QStringLiteral("A") : QStringLiteral("D");
    s.ImportoTotale = a.ritAcc;
}

// Split payment: the VAT the customer will not pay leaves his account for
// the VAT account, as the withholding tax leaves it for its own.
void TContabilizzazioneDoc::righeScissione(Analisi &a)
{
    if (!(a.ivaScissione > 0) || a.causale.Soggetto == 2 || a.contoIva.isEmpty())
        return;
    ledger::TMovimenti &righe = a.anteprima.Documento.Movimenti;
    ledger::TPNotaMov &r = nuovaRiga(m_dm, righe);
    r.Conto = a.contoIva;
    r.DareAvere = a.causale.DaCliFor;
    r.ImportoTotale = a.ivaScissione;
    QString conto = a.contoSoggetto, descrizione;
    decodificaConto(conto, descrizione);
    ledger::TPNotaMov &s = nuovaRiga(m_dm, righe);
    s.Conto = conto;
    s.DescrizioneConto = descrizione;
    s.DareAvere = SezioneOpposta(a.causale.DaCliFor);
    s.ImportoTotale = a.ivaScissione;
}

// A slot without tax has no VAT account: its row carries the taxable amount
// for the VAT books only.
void TContabilizzazioneDoc::righeIva(Analisi &a)
{
    for (const Castelletto &slot : a.slot) {
        if (!(slot.imponibile > 0))
            continue;
        ledger::TPNotaMov &r = nuovaRiga(m_dm, a.anteprima.Documento.Movimenti);
        if (slot.imposta > 0)
            r.Conto = a.contoIva;
        r.DareAvere = a.segnoIva;
        r.Imponibile = slot.imponibile;
        r.CodiceIva = QString::number(slot.codice);
        r.Imposta = slot.imposta;
    }
}

void TContabilizzazioneDoc::rigaBollo(Analisi &a)
{
    if (!(a.art15A > 0) || a.codiceBollo.isEmpty())
        return;
    ledger::TPNotaMov &r = nuovaRiga(m_dm, a.anteprima.Documento.Movimenti);
    r.DareAvere = a.segnoIva;
    r.Imponibile = a.art15A;
    r.CodiceIva = a.codiceBollo;
}

void TContabilizzazioneDoc::quadraturaDocumento(Analisi &a)
{
    ledger::TQuadratura q;
    m_dm->CalcolaQuadratura(a.anteprima.Documento.Movimenti, q);
    if (q.Differenza.abs() > Importo::fromDecimal(1, 3))
        a.errori << QStringLiteral("La registrazione composta presenta una squadratura");
}

// The accounts the registration took from the reasons and the document
// type (template rows, the VAT counterpart, charges, withholding) are
// checked nowhere else: one left blank or since removed from the chart
// would be posted on an account no ledger shows. A VAT row without tax
// carries no account, by design.
void TContabilizzazioneDoc::contiDellaRegistrazione(Analisi &a, const ledger::TMovimenti &righe,
                                                    const QString &registrazione)
{
    QStringList ignoti;
    bool senzaConto = false;
    for (const ledger::TPNotaMov &m : righe) {
        const QString conto = m.Conto.trimmed();
        if (conto.isEmpty()) {
            if (m.CodiceIva.isEmpty() ? !m.ImportoTotale.isZero() : !m.Imposta.isZero())
                senzaConto = true;
        } else if (!ignoti.contains(conto) && !contoEsiste(conto)) {
            ignoti << conto;
        }
    }
    if (senzaConto)
        a.errori << registrazione + QStringLiteral(" presenta un movimento senza conto");
    for (const QString &conto : ignoti)
        a.errori << registrazione + QStringLiteral(" coinvolge il conto \"%1\" che non è codificato").arg(conto);
}

// The instalments to post, in instalment order (as loaded): a transfer of
// bills takes the RiBa ones only, a collection every one. Each goes into
// the list of the instalments the write marks, posted already or not; only
// those not yet posted give an amount. A group is posted as one amount on
// its carrying member when it holds a credit note or the company sums
// groups, else member by member.
std::vector<TContabilizzazioneDoc::Effetto> TContabilizzazioneDoc::effettiDaContabilizzare(Analisi &a)
{
    std::vector<Effetto> effetti;
    const bool incasso = a.info.TipoEffetti == 2;
    for (const schedule::TScadenza &m : a.memorizzate) {
        TRataLetta letta;
        Importo importoRata;
        QDate scadenza;
        if (!rataLetta(*m_q->scadenza, m.CodiceInterno, letta, importoRata, scadenza))
            continue;
        if (!incasso && !letta.Riba)
            continue;
        // Where the instalments carry no mark, the invoice's posting tells
        // them posted only once its bills' entry is in the journal: a
        // posting cut short after the invoice's entry leaves them to post.
        const bool giaContabilizzata =
            EffettiNoCheckCont ? a.registrato && effettiInGiornale(a) : m.Contabilizzato;
        schedule::TScadenza copia = m;
        copia.Contabilizzato = giaContabilizzata;
        a.anteprima.Scadenze.push_back(copia);
        if (letta.Raggruppata)
            gruppoLetto(*m_q->scadenza, *m_q->gruppo, letta);
        a.anteprima.Lettura.Rate[m.CodiceInterno] = letta;
        if (!letta.Raggruppata) {
            if (!giaContabilizzata)
                effetti.push_back({m.DataScadenza, m.Importo});
            continue;
        }
        if (letta.NoteCredito > 0 || EffettiSommaUniti) {
            if (letta.Portatore == -qint64(m.CodiceInterno) && !giaContabilizzata)
                effetti.push_back({m.DataScadenza, letta.ImportoGruppo});
        } else if (!giaContabilizzata) {
            effetti.push_back({m.DataScadenza, m.Importo});
        }
    }
    return effetti;
}

bool TContabilizzazioneDoc::effettiInGiornale(Analisi &a)
{
    if (a.effettiInGiornale < 0) {
        db::Query &p = *m_q->registrazioneEffetti;
        const QStringList numeri = ledger::SpelliNumeroDocumento(a.nDocumento);
        p.bind("DATADOCUMENTO", a.dataDocumento);
        p.bind("NDOCUMENTO", numeri[0]);
        p.bind("NDOCUMENTO2", numeri[1]);
        p.bind("IDDOCUMENTO", qint64(codiceIntero(a.id)));
        p.open();
        a.effettiInGiornale = !p.eof() && p.asInt("TOT") > 0 ? 1 : 0;
        p.close();
    }
    return a.effettiInGiornale == 1;
}

bool TContabilizzazioneDoc::EffettiDaRegistrare(const QString &id)
{
    db::Query &r = *m_q->rateAperte;
    r.bind("ID", qint64(codiceIntero(id)));
    r.bind("NOLINEA", ledger::NoLinea());
    r.open();
    const bool aperte = !r.eof() && r.asInt("TOT") > 0;
    r.close();
    if (!aperte)
        return false;
    const Modalita modalita = m_modalita;
    m_modalita = Modalita::SoloEffetti;
    AnteprimaDocumento anteprima;
    try {
        anteprima = AnalizzaDocumento(id);
    } catch (...) {
        m_modalita = modalita;
        throw;
    }
    m_modalita = modalita;
    return anteprima.Errori.isEmpty() && anteprima.ConEffetti();
}

// The invoice's id is the document's whatever the mode: in "Solo Effetti"
// no document registration is built to take it from.
void TContabilizzazioneDoc::testataEffetti(Analisi &a, const std::vector<Effetto> &effetti)
{
    const bool acquisti = m_tipo == Acquisti;
    ledger::TPNota &p = a.anteprima.Effetti.PNota;
    p.DataRegistrazione = a.dataDocumento;
    p.Esercizio = QStringLiteral("C");
    p.Causale = a.causaleEffetti.Codice;
    p.NDocumento = a.nDocumento;
    p.DataDocumento = a.dataDocumento;
    p.LineaDocumento = a.linea;
    p.IdDocumento = codiceIntero(a.id);
    Importo totale;
    for (const Effetto &e : effetti)
        totale += e.importo;
    p.Importo = totale;
    if (!acquisti && a.causaleEffetti.Soggetto == 0)
        p.CodiceCliente = a.soggetto;
    if (acquisti && a.causaleEffetti.Soggetto == 1)
        p.CodiceFornitore = a.soggetto;
    p.FlagCliFor = a.causaleEffetti.Soggetto;
}

void TContabilizzazioneDoc::righeEffetti(Analisi &a, const std::vector<Effetto> &effetti)
{
    QString contoSoggetto;
    if (m_q->soggetto && !a.soggetto.isEmpty()) {
        db::Query &s = *m_q->soggetto;
        s.bind("CODICE", a.soggetto);
        s.open();
        if (!s.eof())
            contoSoggetto = testo(s, "CONTO");
        s.close();
    }
    QString descrizioneSoggetto;
    decodificaConto(contoSoggetto, descrizioneSoggetto);
    ledger::TMovimenti &righe = a.anteprima.Effetti.Movimenti;
    const ledger::TCausale &c = a.causaleEffetti;
    auto rigaSoggetto = [&](const Importo &imp, const QString &descrizione) {
        ledger::TPNotaMov &r = nuovaRiga(m_dm, righe);
        r.Conto = contoSoggetto;
        r.DescrizioneConto = descrizioneSoggetto;
        r.DareAvere = c.DaCliFor;
        r.ImportoTotale = imp;
        r.DescrizioneSupplementare = descrizione;
    };
    if (!EffettiCliMultipli)
        rigaSoggetto(a.anteprima.Effetti.PNota.Importo, QString());
    for (const Effetto &e : effetti) {
        const QString al = QStringLiteral(" al ") + fmt::dateToStr(e.scadenza);
        if (EffettiCliMultipli)
            rigaSoggetto(e.importo, EffettiCliConScad ? al : QString());
        righeCausaleEffetti(a, e.importo, al);
    }
}

// The total to pay against the stored instalments: a difference goes on
// the reason's accounts. The difference row (a reason with a single
// account) can leave the registration out of balance: then it is no
// registration to write, and the document waits until its instalments add
// up or the difference is balanced by the reason.
void TContabilizzazioneDoc::differenzaTotaleDaPagare(Analisi &a)
{
    if (a.info.TotaleRate != a.info.TotaleDaPagare) {
        a.avvisi << QStringLiteral("Rilevata differenza tra totale da pagare e totale effetti");
        righeCausaleEffetti(a, (a.info.TotaleDaPagare - a.anteprima.Effetti.PNota.Importo).abs(), QString());
    }
    ledger::TQuadratura q;
    m_dm->CalcolaQuadratura(a.anteprima.Effetti.Movimenti, q);
    if (q.Differenza.abs() > Importo::fromDecimal(1, 3))
        a.errori << QStringLiteral("La registrazione degli effetti presenta una squadratura di %1")
                        .arg(q.Differenza.abs().format(QStringLiteral("###,###,##0.00")));
}

void TContabilizzazioneDoc::righeCausaleEffetti(Analisi &a, const Importo &imp, const QString &descrizione)
{
    const ledger::TCausale &c = a.causaleEffetti;
    ledger::TMovimenti &righe = a.anteprima.Effetti.Movimenti;
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && c.Conto[1].isEmpty())
            break;
        ledger::TPNotaMov &r = nuovaRiga(m_dm, righe);
        r.Conto = c.Conto[i];
        r.DareAvere = c.Da[i];
        r.ImportoTotale = imp;
        r.DescrizioneSupplementare = descrizione;
    }
}

// --- writing ----------------------------------------------------------------------------

namespace {

// A statement of the writes, prepared once and run in each unit's
// transaction.
db::Query &inUnita(std::unique_ptr<db::Query> &q, db::Database &a, db::Transaction &tr, const QString &sql)
{
    if (!q) {
        q = std::make_unique<db::Query>(a, &tr, db::Sql::Composta(sql));
        q->prepare();
    } else {
        q->setTransaction(&tr);
    }
    return *q;
}

// The instalments' writer, made once and carried into each unit's
// transaction.
schedule::TScritturaScadenze &inUnita(std::unique_ptr<schedule::TScritturaScadenze> &w, db::Database &a,
                                      db::Transaction &tr)
{
    if (!w)
        w = std::make_unique<schedule::TScritturaScadenze>(a, tr);
    else
        w->Transazione(tr);
    return *w;
}

} // namespace

qint64 TContabilizzazioneDoc::SegnaRegistrata(db::Transaction &tr, enum TipoDocumenti tipo, qint64 id,
                                              qint64 registrazione, const QVariant &nRegistrazione)
{
    db::Query &u = inUnita(m_q->segnaFattura[tipo == Acquisti ? 1 : 0], m_dm->Archivio(), tr, sqlSegnaRegistrata(tipo));
    u.bind("ID", id);
    u.bind("IDPNOTA", registrazione);
    if (tipo == Acquisti)
        u.bind("NREGISTRAZIONE", nRegistrazione);
    u.exec();
    return u.rowsAffected();
}

void TContabilizzazioneDoc::ScriviRegistrazioneDocumento(AnteprimaDocumento &anteprima)
{
    ledger::TRegistrazione &registrazione = anteprima.Documento;
    const QString &id = anteprima.Id;
    const TLetturaDocumento &lettura = anteprima.Lettura;
    const Tabelle &t = tabelle(m_tipo);
    const bool acquisti = m_tipo == Acquisti;
    db::Database &a = m_dm->Archivio();
    posting::TurnoRegistro turno(a, AttesaSecondi);
    ledger::ScritturaRegistrazioni s(*m_dm, AttesaSecondi);
    // 1. The registration (the writer's failures pass on unchanged).
    s.Scrivi(registrazione);
    const ledger::TPNota &p = registrazione.PNota;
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
                        db::Sql::Composta(QStringLiteral("SELECT\n  COALESCE(REGISTRATO,0)\nFROM\n  %1\nWHERE\n  ID=:ID")
                            .arg(QString::fromLatin1(t.fatture))));
            g.bind("ID", qint64(codiceIntero(id)));
            if (g.scalar().toInt() == 1)
                throw db::Error(QStringLiteral("Il documento risulta già contabilizzato da un altro utente: la "
                                               "registrazione non è stata memorizzata"));
            throw db::Error(QStringLiteral("N° protocollo %1 già impegnato").arg(p.NProtocollo));
        }
        // The register's last protocol follows the one taken, as the
        // journal's numbering leaves it, so that a protocol proposed from the
        // register is never this one again.
        if (p.NProtocollo > 0)
            ledger::Numerazione::AlzaUltimoProtocollo(s.transazione(), p.TipoRegistroIva, p.NRegistroIva,
                                                      p.NProtocollo);
    }
    // 2. The invoice's mark, only on an invoice still unposted.
    const QString messaggio = QStringLiteral("Errore durante l'aggiornamento del documento da contabilizzare");
    qint64 righe = 0;
    try {
        righe = SegnaRegistrata(s.transazione(), m_tipo, codiceIntero(id), p.CodiceInterno,
                                p.NRegistrazione == 0 ? QVariant() : QVariant(QString::number(p.NRegistrazione)));
    } catch (const db::Error &e) {
        throw errore(messaggio, e);
    }
    if (righe != 1)
        throw db::Error(messaggio + "\r"
                        + QStringLiteral("Il documento risulta già contabilizzato o non esiste più: la registrazione "
                                         "non è stata memorizzata"));
    // 3. The invoice, now held by its mark, as the registration was built
    // from it: a header another user changed since the analysis leaves the
    // registration stale.
    bool invariato = false;
    try {
        db::Query &f = inUnita(m_q->fatturaInScrittura, a, s.transazione(), m_q->fattura->sql());
        f.bind("ID", qint64(codiceIntero(id)));
        f.open();
        invariato = !f.eof() && !lettura.Testata.isEmpty() && testataLetta(f, acquisti) == lettura.Testata;
        f.close();
    } catch (const db::Error &e) {
        throw errore(messaggio, e);
    }
    if (!invariato)
        throw db::Error(messaggio + "\r"
                        + QStringLiteral("Il documento è stato modificato da un altro utente dopo l'analisi: la "
                                         "registrazione non è stata memorizzata. Ripetere l'analisi"));
    s.Conferma();
    turno.rilascia();
}

void TContabilizzazioneDoc::SganciaRegistrazione(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno,
                                                 bool effettiDallaFattura)
{
    for (const enum TipoDocumenti tipo : {Vendite, Acquisti}) {
        // Where a sales invoice's mark also tells its bills posted, it stays
        // while the journal still holds its bills' entry (the document's, with
        // no VAT register): posted again, the invoice would bring them a
        // second time. With no such entry it is unposted like any other.
        const bool restaRegistrata = tipo == Vendite && effettiDallaFattura;
        db::Query u(archivio, &tr, db::Sql::Composta(sqlSganciaRegistrazione(tipo, restaRegistrata)));
        u.bind("IDPNOTA", codiceInterno);
        u.exec();
    }
}

bool TContabilizzazioneDoc::RegistraUnaFattura(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno)
{
    db::Query q(archivio, &tr,
                u"SELECT\n  COUNT(*)\nFROM\n  RDB$DATABASE\nWHERE\n"
                 "  EXISTS(SELECT 1 FROM FATTURE WHERE IDPNOTA=:IDPNOTA)\n"
                 "  OR EXISTS(SELECT 1 FROM FATTURECAR WHERE IDPNOTA=:IDPNOTA)");
    q.bind("IDPNOTA", codiceInterno);
    return q.scalar().toLongLong() > 0;
}

void TContabilizzazioneDoc::ScriviRegistrazioneEffetti(AnteprimaDocumento &anteprima)
{
    ledger::TRegistrazione &registrazione = anteprima.Effetti;
    const schedule::ArrayOfScadenze &scadenze = anteprima.Scadenze;
    const bool segnaPagate = anteprima.Info.TipoEffetti == 2;
    const TLetturaDocumento &lettura = anteprima.Lettura;
    const Tabelle &t = tabelle(m_tipo);
    db::Database &a = m_dm->Archivio();
    ledger::ScritturaRegistrazioni s(*m_dm, AttesaSecondi);
    // 1.
    s.Scrivi(registrazione);
    const QString messaggio = QStringLiteral("Errore durante l'aggiornamento della scadenza da contabilizzare");
    schedule::TScritturaScadenze &marche = inUnita(m_q->segnaScadenze, a, s.transazione());
    const schedule::LatoScadenze lato = schedule::LatoDi(m_tipo == Acquisti);
    // 2-3. The marks of the instalments this registration covers, each only
    // while still unposted (and, for a collection, unpaid).
    for (const schedule::TScadenza &sc : scadenze) {
        if (sc.Contabilizzato)
            continue;
        qint64 righe = 1;
        bool scritta = false;
        try {
            if (!EffettiNoCheckCont) {
                righe = marche.SegnaContabilizzata(lato, sc.CodiceInterno, registrazione.PNota.CodiceInterno);
                scritta = righe == 1;
            }
            if (righe == 1 && segnaPagate && sc.Pagato == 0) {
                righe = marche.SegnaPagata(lato, sc.CodiceInterno);
                scritta = righe == 1;
            }
            // An instalment an editing session holds is met as a locked row.
            if (scritta)
                schedule::BlocchiSessioni::RispettaChiave(s.transazione(), lato, sc.CodiceInterno);
        } catch (const db::Error &e) {
            throw errore(messaggio, e, QStringLiteral("La %1° rata").arg(sc.NumeroRata));
        }
        if (righe != 1)
            throw db::Error(messaggio + "\r"
                            + QStringLiteral("La %1° rata risulta già contabilizzata o non esiste più: la "
                                             "registrazione non è stata memorizzata")
                                  .arg(sc.NumeroRata));
        // The instalment, now held by its marks, as the registration was
        // built from it: its amount, due date, kind and group.
        bool invariata = false;
        try {
            db::Query &r = inUnita(m_q->scadenzaInScrittura, a, s.transazione(), m_q->scadenza->sql());
            TRataLetta ora;
            Importo importoRata;
            QDate scadenza;
            const auto letta = lettura.Rate.find(sc.CodiceInterno);
            if (letta != lettura.Rate.end() && rataLetta(r, sc.CodiceInterno, ora, importoRata, scadenza)) {
                if (ora.Raggruppata)
                    gruppoLetto(r, inUnita(m_q->gruppoInScrittura, a, s.transazione(), m_q->gruppo->sql()), ora);
                invariata = ora == letta->second && importoRata == sc.Importo && scadenza == sc.DataScadenza;
            }
        } catch (const db::Error &e) {
            throw errore(messaggio, e, QStringLiteral("La %1° rata").arg(sc.NumeroRata));
        }
        if (!invariata)
            throw db::Error(messaggio + "\r"
                            + QStringLiteral("La %1° rata è stata modificata da un altro utente dopo l'analisi: la "
                                             "registrazione non è stata memorizzata. Ripetere l'analisi")
                                  .arg(sc.NumeroRata));
    }
    s.Conferma();
}

} // namespace posting
