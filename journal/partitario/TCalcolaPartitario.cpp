/*
 * Builds the ledger card of an account: its rows in the period, each with counter-account and
 * running balance, and on request an opening row with the totals before the period. Calcola starts
 * the reading transaction afresh, LeggiRighe gathers rows and counter-account candidates in one
 * pass over a joined query, and ComponiScheda sorts them, looks up the descriptions and composes
 * the card. A mask of limits, set once per run, decides the statement's text, its parameters and
 * how early rows are treated. The prepared queries are kept between runs and all work in the one
 * transaction m_tr.
 */
#include "journal/partitario/TCalcolaPartitario.h"
#include "platform/core/Testo.h"

#include "journal/partitario/ValoriPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"

#include <QPair>

#include <algorithm>
#include <cstdint>
#include <deque>

using platform::Importo;
using platform::Rounding;

namespace journal::partitario {

namespace {

// The account's rows lead: the dates are tested on the entries those rows
// reach (written so that the engine does not walk the date index, which
// covers every entry of the period, all accounts).
QString limitiSql(bool inizio, bool fine)
{
    QString s;
    // Both bounds include their own day, and either can be missing.
    if (inizio)
        s += QStringLiteral("  AND\n  B.DATAREGISTRAZIONE+0>=:DATAINIZIO\n");
    if (fine)
        s += QStringLiteral("  AND\n  B.DATAREGISTRAZIONE+0<=:DATAFINE\n");
    return s;
}

// Codes (accounts of the counter-accounts) looked up in groups of this many.
constexpr int kCodiciPerLettura = 50;

QString taglia(const QString &s, int n) { return platform::primiCaratteri(s, n); }

// The engine pads the shorter text with blanks when it compares two.
QString senzaBianchiFinali(const QString &s)
{
    qsizetype n = s.size();
    // Blanks only: tabs and other white space count as text.
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

// ---------------------------------------------------------------------------
TCalcolaPartitario::TCalcolaPartitario(QObject *owner, ledger::TDataModuleQuadrel *dataModule)
    : QObject(owner), m_dm(dataModule)
{
    db::TransactionParams p;
    // The transaction only reads and stays open for the object's life; Azzera restarts it at each
    // calculation.
    p.readOnly = true;
    m_tr = std::make_unique<db::Transaction>(m_dm->Archivio(), p);
    m_tr->start();
    // RDB$DATABASE holds a single row, so both counts come back in one result row. The account is
    // bound twice, once under each parameter name.
    m_soggetto = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(),
                                             db::Sql(u"SELECT\n"
                                             "  (\n"
                                             "    SELECT\n"
                                             "      COUNT(*)\n"
                                             "    FROM\n"
                                             "      CLIENTI\n"
                                             "    WHERE\n"
                                             "      CONTO=:CONTO\n"
                                             "  ) AS CLI,\n"
                                             "  (\n"
                                             "    SELECT\n"
                                             "      COUNT(*)\n"
                                             "    FROM\n"
                                             "      FORNITO\n"
                                             "    WHERE\n"
                                             "      CONTO=:CONTO2\n"
                                             "  ) AS FORN\n"
                                             "FROM\n"
                                             "  RDB$DATABASE"));
}

TCalcolaPartitario::~TCalcolaPartitario()
{
    // The queries work in m_tr, so they are released before it ends. Nothing was written, hence a
    // rollback is enough.
    m_principali.clear();
    m_soggetto.reset();
    m_descrizioniConti.reset();
    if (m_tr && m_tr->active())
        m_tr->rollback();
}

// The account's rows with their entries' headers and reasons, each joined
// with the rows of its entry that can be its counter-account (on another
// side and on another account than the row: the engine compares, so a
// missing value is one of its own and trailing blanks do not count), one
// result row each, or once with none. The entry's rows are reached through
// its key while its page is at hand, once per card row; no sub-query and no
// lookup per candidate. The statement has no ORDER BY: the engine would
// sort every joined row with all its columns; the card's rows are put in
// order in memory (see Calcola).
//
// When the card opens with the totals before the range, the lower date
// bound is left out: the account's earlier rows come in the same read,
// without candidates, and are only summed.
db::Query &TCalcolaPartitario::principale(int limiti)
{
    // One statement per combination of limits, since the mask changes its text. Each is composed
    // and prepared at its first use and then kept.
    auto &q = m_principali[limiti];
    if (!q) {
        const bool apertura = limiti & ConApertura;
        QString sql = QStringLiteral("SELECT\n"
                                     "  A.CODICEREGISTRAZIONE,\n"
                                     "  A.NRIGA,\n"
                                     "  A.DAREAVERE,\n"
                                     "  A.IMPORTOTOTALE,\n"
                                     "  A.IMPOSTA,\n"
                                     "  A.CODICEIVA,\n"
                                     "  A.DESCRIZIONESUPPLEMENTARE AS PNOTAMOV_DESCR,\n"
                                     "  B.DATAREGISTRAZIONE,\n"
                                     "  B.NREGISTRAZIONE,\n"
                                     "  B.DESCRIZIONESUPPLEMENTARE AS PNOTA_DESCR,\n"
                                     "  B.NPROTOCOLLO,\n"
                                     "  B.NDOCUMENTO,\n"
                                     "  B.DATADOCUMENTO,\n"
                                     "  C.CODICE AS CAUSALE,\n"
                                     "  C.DESCRIZIONE AS CAUSALE_DESCR,\n"
                                     "  C.AUTOCOMPDESCRSINT,\n"
                                     "  C.DESCRIZIONESINTETICA,\n"
                                     "  C.AUTOCOMPNUMDOC,\n"
                                     "  C.AUTOCOMPSEPNUMDATA,\n"
                                     "  C.AUTOCOMPDATADOC,\n"
                                     "  M.NRIGA AS CP_NRIGA,\n"
                                     "  M.CONTO AS CP_CONTO,\n"
                                     "  M.CODICEIVA AS CP_CODICEIVA\n"
                                     "FROM\n"
                                     "  PNOTAMOV A\n"
                                     "  INNER JOIN PNOTA B ON\n"
                                     "  A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                                     "  LEFT JOIN CAUSALI C ON\n"
                                     "  C.CODICE=B.CAUSALE\n"
                                     "  LEFT JOIN PNOTAMOV M ON\n"
                                     "  M.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE AND\n"
                                     "  M.DAREAVERE IS DISTINCT FROM A.DAREAVERE AND M.CONTO IS DISTINCT FROM A.CONTO\n");
        // The date test sits in the join's ON clause and not in the WHERE. An earlier or undated
        // row therefore stays in the result but finds no candidates, and comes exactly once.
        if (apertura)
            sql += QStringLiteral("  AND B.DATAREGISTRAZIONE>=:DATAINIZIO\n");
        sql += QStringLiteral("WHERE\n"
                              "  A.CONTO=:CONTO\n");
        // DATAINIZIO appears once in the statement either way, in the join with an opening or here
        // without, so bindLimiti can bind it without knowing which.
        sql += limitiSql((limiti & ConInizio) && !apertura, limiti & ConFine);
        q = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(), db::Sql::Composta(sql));
        // A row's further candidates and the earlier rows of an opening are
        // read only in part.
        q->setDecodeOnDemand(true);
        q->prepare();
    }
    return *q;
}

// The same mask must be given here as to principale, because only the parameters its text contains
// can be bound.
void TCalcolaPartitario::bindLimiti(db::Query &q, int limiti, const QString &conto)
{
    q.bind("CONTO", conto);
    if (limiti & ConInizio)
        q.bind("DATAINIZIO", DataInizio);
    if (limiti & ConFine)
        q.bind("DATAFINE", DataFine);
}

int TCalcolaPartitario::ordineDescSupp()
{
    // Read from the session once and kept, so a later change of the setting is not seen by this
    // object. A missing value or one that is not a number gives 0.
    if (!m_ordineDescSupp) {
        bool ok = false;
        const int letto = m_dm->Sessione()->ValoreTabX(QStringLiteral("OrdineDescSupp"), false).trimmed().toInt(&ok);
        m_ordineDescSupp = ok ? letto : 0;
    }
    return *m_ordineDescSupp;
}

uint8_t TCalcolaPartitario::tipoSoggetto(const ledger::TPartitario &partitario)
{
    m_soggetto->bind("CONTO", partitario.Conto);
    m_soggetto->bind("CONTO2", partitario.Conto);
    m_soggetto->open();
    // The card's present type is handed on and stays when the account is neither a customer's nor
    // a supplier's.
    const qint64 clienti = m_soggetto->eof() ? 0 : m_soggetto->asInt("CLI");
    const qint64 fornitori = m_soggetto->eof() ? 0 : m_soggetto->asInt("FORN");
    m_soggetto->close();
    return TipoSoggettoDi(clienti, fornitori, partitario.TipoSoggetto);
}

// The descriptions of the accounts named, read in groups; keyed by code
// without its trailing blanks (codes that differ only by them name the same
// account). A code no account has is left out.
QHash<QString, QVariant> TCalcolaPartitario::descrizioniConti(const QSet<QString> &codici)
{
    QHash<QString, QVariant> descrizioni;
    if (codici.isEmpty())
        return descrizioni;
    // The statement has a fixed number of places, so it is prepared once and serves groups of any
    // size.
    if (!m_descrizioniConti) {
        QString sql = QStringLiteral("SELECT CODICE, DESCRIZIONE FROM PCONTI WHERE CODICE IN (");
        for (int i = 0; i < kCodiciPerLettura; ++i)
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
        m_descrizioniConti = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(), db::Sql::Composta(sql + ")"));
        m_descrizioniConti->prepare();
    }
    const QList<QString> elenco(codici.cbegin(), codici.cend());
    for (qsizetype inizio = 0; inizio < elenco.size(); inizio += kCodiciPerLettura) {
        for (int i = 0; i < kCodiciPerLettura; ++i) {
            const qsizetype k = inizio + i;
            // Places left over in the last group repeat its first code, which adds no rows to an
            // IN list. With 60 codes, the second run binds the last 10 and then the first of them
            // 40 more times.
            m_descrizioniConti->bind(i, k < elenco.size() ? elenco[k] : elenco[inizio]);
        }
        for (m_descrizioniConti->open(); !m_descrizioniConti->eof(); m_descrizioniConti->next())
            descrizioni.insert(senzaBianchiFinali(m_descrizioniConti->value(0).toString()),
                               m_descrizioniConti->value(1));
        m_descrizioniConti->close();
    }
    return descrizioni;
}

// ---------------------------------------------------------------------------
QString TCalcolaPartitario::UnaRiga(const QString &testo)
{
    QString r = testo;
    // The pair goes first, so that CR LF becomes one blank and not two.
    r.replace(QLatin1String("\r\n"), QLatin1String(" "));
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

// Order 0 puts the entry's text before the row's, 1 the reverse, and 2 takes the row's text or, if
// empty, the entry's. Any other order gives an empty description. "Acconto" on the entry and
// "marzo" on the row give "Acconto marzo" with order 0.
QString TCalcolaPartitario::ComponiDescrizioneSupplementare(int ordine, const QString &descrizionePNota,
                                                            const QString &descrizioneMovimento)
{
    // A row with exactly this text counts as having none, so it does not reach the card.
    const QString movimento =
        descrizioneMovimento == QLatin1String("Arrotondata imposta") ? QString() : descrizioneMovimento;
    auto unisci = [](const QString &primo, const QString &secondo) {
        if (secondo.isEmpty())
            return primo;
        return primo.isEmpty() ? secondo : primo + ' ' + secondo;
    };
    QString r;
    switch (ordine) {
    case 0:
        r = unisci(descrizionePNota, movimento);
        break;
    case 1:
        r = unisci(movimento, descrizionePNota);
        break;
    case 2:
        r = movimento.isEmpty() ? descrizionePNota : movimento;
        break;
    default:
        break;
    }
    // Line breaks are replaced before the cut, so a CR LF takes up one of the 30 characters.
    return taglia(UnaRiga(r), 30);
}

// The parts are added in a fixed order, each if its flag is 1 and its value is there. "Fattura",
// number 12 and separator " del " give "Fattura n.12 del " followed by the date. The supplementary
// description comes last, so it is the first to lose characters to the cut at 60.
QString TCalcolaPartitario::ComponiDescrizioneOperazione(const DatiCausale &causale, const QString &numeroDocumento,
                                                         const QDate &dataDocumento,
                                                         const QString &causaleDescrizione,
                                                         const QString &descrizioneSupplementare)
{
    QString r;
    if (causale.presente) {
        if (causale.autoDescrizioneSintetica == 1)
            r = causale.descrizioneSintetica;
        // The trim matters when there is no text before: " n.12" becomes "n.12".
        if (causale.autoNumeroDocumento == 1 && !numeroDocumento.isEmpty())
            r = (r + " n." + numeroDocumento).trimmed();
        if (causale.autoDataDocumento == 1 && dataDocumento.isValid()) {
            // The separator is written only between two parts, so a date standing alone begins the
            // text.
            if (!r.isEmpty())
                r += causale.separatoreNumeroData.isEmpty() ? QStringLiteral(" ") : causale.separatoreNumeroData;
            r += fmt::formatDate(dataDocumento, QStringLiteral("dd/mm/yyyy"));
        }
    }
    // The reason's own description steps in only when the flags produced nothing.
    if (r.isEmpty())
        r = causaleDescrizione;
    if (!descrizioneSupplementare.isEmpty())
        r = (r + ' ' + descrizioneSupplementare).trimmed();
    return taglia(UnaRiga(r), 60);
}


// --- the steps ---------------------------------------------------------------
int TCalcolaPartitario::LimitiDi(const QDate &inizio, const QDate &fine, bool riportaTotaliIniziali)
{
    // An opening is granted only with a start date, as without one nothing lies before the period.
    // So ConApertura never comes without ConInizio, and the statement and its binding rely on
    // that.
    return (inizio.isValid() ? ConInizio : 0) | (fine.isValid() ? ConFine : 0)
           | (riportaTotaliIniziali && inizio.isValid() ? ConApertura : 0);
}

bool TCalcolaPartitario::PrimaDelPeriodo(const QDate &data, const QDate &inizio)
{
    // An undated row counts as earlier, in line with the date test in the join, which gives it no
    // candidates either.
    return !data.isValid() || data < inizio;
}

std::optional<TCalcolaPartitario::Precedente> TCalcolaPartitario::PrecedenteDi(const RigaLetta &riga)
{
    static const QDate inizioProgressivi(1900, 1, 1);
    // Rows without a date, dated before 1900 or on neither side add nothing to the opening. With
    // an opening, an undated row thus appears neither in the totals nor on the card.
    if (!riga.data.isValid() || riga.data < inizioProgressivi || riga.lato.isNull())
        return std::nullopt;
    const QString lato = riga.lato.toString();
    if (lato != QLatin1String("D") && lato != QLatin1String("A"))
        return std::nullopt;
    Precedente p;
    p.dare = lato == QLatin1String("D");
    p.codiceIva = riga.codiceIva;
    p.importoTotale = riga.importoTotale;
    p.imposta = riga.imposta;
    return p;
}

void TCalcolaPartitario::TotaliIniziali(const std::vector<Precedente> &precedenti, Importo &dare, Importo &avere)
{
    dare = Importo();
    avere = Importo();
    for (const Precedente &p : precedenti) {
        // On a VAT row the amount is the tax, otherwise the total. A missing code converts to 0
        // and counts as no VAT.
        const bool conIva = p.codiceIva.toLongLong() > 0;
        // Each amount is rounded before it is added, not the sum afterwards: two rows of 0.125
        // give 0.26 and not 0.25.
        const Importo importo = (conIva ? p.imposta : p.importoTotale).rounded(2, Rounding::HalfAwayFromZero);
        (p.dare ? dare : avere) += importo;
    }
}

ledger::TPartitario_Riga TCalcolaPartitario::RigaApertura(const Importo &dare, const Importo &avere)
{
    ledger::TPartitario_Riga riga;
    riga.Dare = dare;
    riga.Avere = avere;
    riga.DescrizioneOperazione = QStringLiteral("Totali iniziali");
    // Positive when Dare prevails: 100 Dare and 30 Avere give 70.
    riga.SaldoProg = (dare - avere).rounded(2, Rounding::HalfEven);
    return riga;
}

QString TCalcolaPartitario::TestoContropartita(const RigaLetta &riga)
{
    // The order of the tests matters: no candidate leaves the text empty, "several" needs no
    // description, and only then does a missing or undescribed account count as unknown.
    if (!riga.contropartitaTrovata)
        return QString();
    if (riga.diversi)
        return QStringLiteral("DIVERSI");
    const QString descrizione = riga.descrizioneContropartita.toString();
    if (riga.contoContropartita.isNull() || riga.contoContropartita.toString().isEmpty() || descrizione.isEmpty())
        return QStringLiteral("Conto sconosciuto");
    return descrizione;
}

// To be called once per row and in the card's order: it adds to the running totals from which the
// balance is taken, and it moves the document number out of `l`.
ledger::TPartitario_Riga TCalcolaPartitario::ComponiRiga(RigaLetta &l, int ordineDescSupp, Importo &totaleDare,
                                                 Importo &totaleAvere)
{
    ledger::TPartitario_Riga riga;
    riga.CodiceInternoReg = int32_t(l.registrazione);
    riga.DataRegistrazione = l.data;
    riga.NRegistrazione = int32_t(l.nRegistrazione);
    riga.Causale = l.causale.presente ? l.descrizioneCausale : QStringLiteral("Causale sconosciuta");
    riga.DescrizioneSupplementare =
        ComponiDescrizioneSupplementare(ordineDescSupp, l.descrizionePNota, l.descrizioneMovimento);

    const bool rigaIva = l.codiceIva.toLongLong() > 0;
    const Importo importo = rigaIva ? l.imposta : l.importoTotale;
    const QString lato = l.lato.toString();
    // A row on neither side still gets its line on the card, but leaves the totals and so the
    // balance unchanged.
    if (!l.lato.isNull() && lato == QLatin1String("D")) {
        riga.Dare = importo;
        totaleDare += importo;
    } else if (!l.lato.isNull() && lato == QLatin1String("A")) {
        riga.Avere = importo;
        totaleAvere += importo;
    }
    // Only the balance shown is rounded; the totals keep their full value, so roundings do not
    // pile up from row to row. A half goes to the even digit: 10.125 becomes 10.12.
    riga.SaldoProg = (totaleDare - totaleAvere).rounded(2, Rounding::HalfEven);
    riga.ControPartita = TestoContropartita(l);

    riga.DataDocumento = l.dataDocumento;
    riga.NumeroDocumento = std::move(l.numeroDocumento);
    // Takes the number from `riga`, as the one in `l` has just been moved away.
    riga.DescrizioneOperazione = ComponiDescrizioneOperazione(l.causale, riga.NumeroDocumento, riga.DataDocumento,
                                                              riga.Causale, riga.DescrizioneSupplementare);
    riga.NProtocollo = int32_t(l.nProtocollo);
    return riga;
}

// Keeps the two nearest candidates on each side, whatever order they arrive in. For row 5,
// candidates 9, 7 and 6 leave first 9, then 7 and 9, and finally 6 and 7. Two are enough, because
// ScegliContropartita looks no further than the one after the nearest.
void TCalcolaPartitario::AggiungiCandidata(RigaLetta &riga, Candidata c)
{
    if (c.nRiga == riga.nRiga)
        return;
    const bool avanti = c.nRiga > riga.nRiga;
    std::optional<Candidata> *vicine = avanti ? riga.avanti : riga.indietro;
    const auto piuVicina = [avanti](qint64 a, qint64 b) { return avanti ? a < b : a > b; };
    if (!vicine[0] || piuVicina(c.nRiga, vicine[0]->nRiga)) {
        vicine[1] = std::move(vicine[0]);
        vicine[0] = std::move(c);
    } else if (!vicine[1] || piuVicina(c.nRiga, vicine[1]->nRiga)) {
        vicine[1] = std::move(c);
    }
}

bool TCalcolaPartitario::StessoConto(const QVariant &a, const QVariant &b)
{
    // Two missing accounts are the same account; a missing one and an empty one are not.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return senzaBianchiFinali(a.toString()) == senzaBianchiFinali(b.toString());
}

void TCalcolaPartitario::ScegliContropartita(RigaLetta &riga)
{
    const bool dare = !riga.lato.isNull() && riga.lato.toString() == QLatin1String("D");
    // A Dare row prefers the rows after it, any other row those before it. The other side is used
    // only when the preferred one is empty, and the two are never mixed.
    const std::optional<Candidata> *prima = dare ? riga.avanti : riga.indietro;
    const std::optional<Candidata> *poi = dare ? riga.indietro : riga.avanti;
    const std::optional<Candidata> *vicine = prima[0] ? prima : poi;
    riga.contropartitaTrovata = bool(vicine[0]);
    riga.diversi = false;
    if (!riga.contropartitaTrovata) {
        riga.contoContropartita = QVariant();
        return;
    }
    const Candidata &trovata = *vicine[0];
    riga.contoContropartita = trovata.conto;
    // The next candidate that way is the row right beyond it only when it
    // is numbered next to it.
    const qint64 passo = vicine == riga.avanti ? 1 : -1;
    const std::optional<Candidata> &oltre = vicine[1];
    // For Dare row 1, candidates 2 and 3 on different accounts, with 3 not a VAT row, give
    // "several". Were the second one numbered 4, the first would name the counter-account alone.
    riga.diversi = oltre && oltre->nRiga == trovata.nRiga + passo && !StessoConto(oltre->conto, trovata.conto)
                   && !oltre->iva;
}

bool TCalcolaPartitario::PrimaNelPartitario(const RigaLetta &a, const RigaLetta &b)
{
    // The engine puts missing values first.
    if (a.data != b.data) {
        // The dates differ, so at most one is missing, and that row comes first.
        if (!a.data.isValid() || !b.data.isValid())
            return !a.data.isValid();
        return a.data < b.data;
    }
    // A missing number is also held as 0; the flag keeps such rows ahead of those really numbered
    // 0.
    if (a.senzaNRegistrazione != b.senzaNRegistrazione)
        return a.senzaNRegistrazione;
    if (a.nRegistrazione != b.nRegistrazione)
        return a.nRegistrazione < b.nRegistrazione;
    if (a.nRiga != b.nRiga)
        return a.nRiga < b.nRiga;
    // The last key leaves no ties, since entry and row number together are unique among the rows
    // read. std::sort does not keep the order of equals, so without it the card could change from
    // run to run.
    return a.registrazione < b.registrazione;
}

uint8_t TCalcolaPartitario::TipoSoggettoDi(qint64 clienti, qint64 fornitori, uint8_t attuale)
{
    // An account found among both customers and suppliers counts as a customer's.
    if (clienti >= 1)
        return ledger::PartitarioCliente;
    if (fornitori > 0)
        return ledger::PartitarioFornitore;
    return attuale;
}

// ---------------------------------------------------------------------------
// The card of an account: its rows read, in the card's order, each with its
// counterpart, after the opening row of the totals before the period.
void TCalcolaPartitario::Calcola(ledger::TPartitario &card)
{
    Azzera();
    const int limiti = LimitiDi(DataInizio, DataFine, RiportaTotaliIniziali);
    const bool apertura = limiti & ConApertura;
    Lettura letta;
    LeggiRighe(card.Conto, limiti, letta);
    // With no row in the period the card is left as it came in: no opening row is added, even if
    // earlier rows were read.
    if (letta.righe.empty())
        return;
    ComponiScheda(card, letta, apertura);
}

// The statements closed and the reading transaction started again, so that
// the card reads what is committed now.
void TCalcolaPartitario::Azzera()
{
    // Open cursors belong to the transaction about to be restarted, so they are closed first. The
    // statements stay prepared.
    for (auto &[k, q] : m_principali)
        q->close();
    if (m_descrizioniConti)
        m_descrizioniConti->close();
    m_tr->restart();
}

// The account's rows in the period, each once with its counterpart
// candidates; the rows before the period of an opening go to the totals.
void TCalcolaPartitario::LeggiRighe(const QString &conto, int limiti, Lettura &letta)
{
    const bool apertura = limiti & ConApertura;
    // The number of rows is known only at the end of the read: the progress
    // tells that the card is under way, and that it is done.
    struct Progresso {
        // Reports -1 at the first row of the period and 100 on destruction, hence also when the
        // read throws. If no row falls in the period, nothing is reported at all.
        const std::function<void(int)> &avanza;
        bool avviato = false;
        void avvia()
        {
            if (avanza && !avviato) {
                avviato = true;
                avanza(-1);
            }
        }
        ~Progresso()
        {
            if (avanza && avviato)
                avanza(100);
        }
    } progresso{Avanzamento};

    std::vector<Precedente> &precedenti = letta.precedenti;
    std::deque<RigaLetta> &lette = letta.righe;
    db::Query &q = principale(limiti);
    bindLimiti(q, limiti, conto);
    q.open();
    {
        const auto campo = [&q](const char *nome) { return q.fieldIndex(QLatin1String(nome)); };
        // Column positions are looked up once, before the loop, instead of by name for every
        // result row.
        const int fReg = campo("CODICEREGISTRAZIONE"), fNRiga = campo("NRIGA"), fData = campo("DATAREGISTRAZIONE"),
                  fDareAvere = campo("DAREAVERE"), fImporto = campo("IMPORTOTOTALE"), fImposta = campo("IMPOSTA"),
                  fCodiceIva = campo("CODICEIVA"), fDescrMov = campo("PNOTAMOV_DESCR"),
                  fNReg = campo("NREGISTRAZIONE"), fDescrPNota = campo("PNOTA_DESCR"), fProt = campo("NPROTOCOLLO"),
                  fNDoc = campo("NDOCUMENTO"), fDataDoc = campo("DATADOCUMENTO"), fCausale = campo("CAUSALE"),
                  fCausaleDescr = campo("CAUSALE_DESCR"), fAutoDescr = campo("AUTOCOMPDESCRSINT"),
                  fDescrSint = campo("DESCRIZIONESINTETICA"), fAutoNum = campo("AUTOCOMPNUMDOC"),
                  fSep = campo("AUTOCOMPSEPNUMDATA"), fAutoData = campo("AUTOCOMPDATADOC"),
                  fCpRiga = campo("CP_NRIGA"), fCpConto = campo("CP_CONTO"), fCpIva = campo("CP_CODICEIVA");
        // Reasons by code: the few a card names, composed once.
        QHash<qint64, std::pair<DatiCausale, QString>> causali;
        // A card row's result rows come one after the other; the key finds
        // the row should they not.
        QHash<QPair<qint64, qint64>, size_t> posizioni;
        size_t ultima = SIZE_MAX;
        for (; !q.eof(); q.next()) {
            const qint64 registrazione = q.value(fReg).toLongLong();
            const qint64 nRiga = q.value(fNRiga).toLongLong();
            size_t indice = SIZE_MAX;
            // A card row with three candidates comes as three result rows: the first creates it,
            // the other two only add their candidate.
            if (ultima != SIZE_MAX && lette[ultima].registrazione == registrazione && lette[ultima].nRiga == nRiga) {
                indice = ultima;
            } else {
                const auto trovata = posizioni.constFind(qMakePair(registrazione, nRiga));
                if (trovata != posizioni.cend())
                    indice = *trovata;
            }
            if (indice == SIZE_MAX) {
                RigaLetta l;
                l.data = q.value(fData).toDate();
                l.lato = q.value(fDareAvere);
                l.codiceIva = q.value(fCodiceIva);
                l.importoTotale = importoPartitario(q.value(fImporto));
                l.imposta = importoPartitario(q.value(fImposta));
                // An earlier row of an opening comes once, without
                // candidates.
                if (apertura && PrimaDelPeriodo(l.data, DataInizio)) {
                    // Summed later by TotaliIniziali. The row gets no place in `lette`, and
                    // `ultima` stays as it was.
                    if (auto p = PrecedenteDi(l))
                        precedenti.push_back(std::move(*p));
                    continue;
                }
                progresso.avvia();
                l.registrazione = registrazione;
                l.nRiga = nRiga;
                const QVariant nRegistrazione = q.value(fNReg);
                // The conversion below turns a missing number into 0, so the difference is
                // recorded here for the sort.
                l.senzaNRegistrazione = nRegistrazione.isNull();
                l.nRegistrazione = nRegistrazione.toLongLong();
                l.descrizioneMovimento = q.value(fDescrMov).toString();
                l.descrizionePNota = q.value(fDescrPNota).toString();
                l.nProtocollo = q.value(fProt).toLongLong();
                l.numeroDocumento = q.value(fNDoc).toString();
                l.dataDocumento = q.value(fDataDoc).toDate();
                const QVariant causale = q.value(fCausale);
                // The code is read from CAUSALI, so it is null both when the entry names no reason
                // and when it names one the table does not have.
                if (!causale.isNull()) {
                    auto c = causali.constFind(causale.toLongLong());
                    if (c == causali.cend()) {
                        DatiCausale dati;
                        dati.presente = true;
                        // These columns are read only the first time a code turns up; later rows
                        // with the same reason copy the stored data.
                        dati.autoDescrizioneSintetica = int(q.value(fAutoDescr).toLongLong());
                        dati.descrizioneSintetica = q.value(fDescrSint).toString();
                        dati.autoNumeroDocumento = int(q.value(fAutoNum).toLongLong());
                        dati.separatoreNumeroData = q.value(fSep).toString();
                        dati.autoDataDocumento = int(q.value(fAutoData).toLongLong());
                        c = causali.insert(causale.toLongLong(), {dati, q.value(fCausaleDescr).toString()});
                    }
                    l.causale = c->first;
                    l.descrizioneCausale = c->second;
                }
                indice = lette.size();
                lette.push_back(std::move(l));
                posizioni.insert(qMakePair(registrazione, nRiga), indice);
            }
            ultima = indice;
            const QVariant rigaCandidata = q.value(fCpRiga);
            // Null when the outer join found no candidate for the row.
            if (!rigaCandidata.isNull())
                AggiungiCandidata(lette[indice],
                                  Candidata{rigaCandidata.toLongLong(), q.value(fCpConto), q.value(fCpIva).toLongLong() != 0});
        }
    }
    q.close();
}

// The card's rows: the opening of the totals before the period, then the
// rows read in the card's order with their counterparts' descriptions and
// the running totals.
void TCalcolaPartitario::ComponiScheda(ledger::TPartitario &card, Lettura &letta, bool apertura)
{
    std::deque<RigaLetta> &lette = letta.righe;
    const std::vector<Precedente> &precedenti = letta.precedenti;
    const int ordine = ordineDescSupp();
    // Positions are sorted rather than the rows, which stay in place with all their texts.
    std::vector<uint32_t> sequenza(lette.size());
    for (uint32_t i = 0; i < sequenza.size(); ++i)
        sequenza[i] = i;
    std::sort(sequenza.begin(), sequenza.end(),
              [&lette](uint32_t a, uint32_t b) { return PrimaNelPartitario(lette[a], lette[b]); });

    card.Righe.clear();
    card.Righe.reserve(lette.size() + (apertura ? 1 : 0));
    if (apertura) {
        Importo dare, avere;
        TotaliIniziali(precedenti, dare, avere);
        // The opening totals become the starting values, so the first row's balance carries on
        // from them. Without an opening the sums start from what the card already holds, and the
        // caller must pass it with its totals reset.
        card.TotaleDare = dare;
        card.TotaleAvere = avere;
        card.Righe.push_back(RigaApertura(dare, avere));
    }
    QSet<QString> contropartite;
    for (RigaLetta &l : lette) {
        ScegliContropartita(l);
        // Only accounts whose description will be shown are looked up; rows with several
        // counter-accounts need none.
        if (l.contropartitaTrovata && !l.diversi && !l.contoContropartita.isNull())
            contropartite.insert(l.contoContropartita.toString());
    }
    const QHash<QString, QVariant> descrizioni = descrizioniConti(contropartite);
    // Taken in the sorted order, because each balance builds on the rows before it.
    for (const uint32_t i : sequenza) {
        RigaLetta &l = lette[i];
        // The key is stripped as in descrizioniConti. An account not found leaves the description
        // null, which TestoContropartita turns into "Conto sconosciuto".
        if (l.contropartitaTrovata && !l.contoContropartita.isNull())
            l.descrizioneContropartita = descrizioni.value(senzaBianchiFinali(l.contoContropartita.toString()));
        card.Righe.push_back(ComponiRiga(l, ordine, card.TotaleDare, card.TotaleAvere));
    }
    // The opening row is counted too.
    card.NumeroRighe = int32_t(card.Righe.size());
    card.TipoSoggetto = tipoSoggetto(card);
}

} // namespace journal::partitario
