/*
 * Builds the card of one account: its rows in date order with running balance, counter-account and
 * composed descriptions, optionally led by a row of opening totals. Calcola reads the rows in one
 * pass and collects them in groups; each full group, and the last partial one, is composed with
 * batched lookups, appended to the card and announced through RigheComposte. All queries share one
 * read-only transaction, restarted at the start of each card, so that its reads agree with one
 * another. Prepared statements survive from card to card and must be closed before that restart.
 */
#include "journal/partitario/CalcolaPartitario.h"
#include "platform/core/Testo.h"

#include "journal/partitario/RegolaContropartita.h"
#include "journal/partitario/ValoriPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"

#include <QProgressBar>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using platform::Importo;
using platform::Rounding;

namespace {

// The flags are combined with | and the sum is also the key under which the prepared main query is
// kept: a range with both ends and opening totals is 1+2+4 = 7.
constexpr int ConInizio = 1;
constexpr int ConFine = 2;
constexpr int ConApertura = 4; // the opening totals, summed from the same read

// The account's rows lead: the dates are tested on the entries those rows
// reach (written so that the engine does not walk the date index, which
// covers every entry of the period, all accounts).
QString limitiSql(int limiti)
{
    QString s;
    if (limiti & ConInizio)
        s += QStringLiteral("  AND\n  B.DATAREGISTRAZIONE+0>=:DATAINIZIO\n");
    if (limiti & ConFine)
        s += QStringLiteral("  AND\n  B.DATAREGISTRAZIONE+0<=:DATAFINE\n");
    return s;
}

// Reasons, VAT codes, account descriptions and the rows of the card's
// entries read in groups of this many codes.
constexpr int kCodiciPerLettura = 50;
// Rows composed and handed on in groups of this many: the codes a group
// names are looked up together.
constexpr size_t kGruppo = 256;

QString taglia(const QString &s, int n) { return platform::primiCaratteri(s, n); }

// Text keys from the engine's bytes, without a QString per row.
struct HashTesto {
    using is_transparent = void;
    // A std::string key and a string_view of the same characters hash alike, which lookup by the
    // engine's bytes depends on.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// Searching with a string_view needs both the transparent hash and the transparent
// std::equal_to<>; with either one missing, find would require a std::string.
template <class T> using PerTesto = std::unordered_map<std::string, T, HashTesto, std::equal_to<>>;

} // namespace

// ---------------------------------------------------------------------------
TCalcolaPartitario::TCalcolaPartitario(QObject *owner, TDataModuleQuadrel *dataModule)
    : QObject(owner), m_dm(dataModule)
{
    db::TransactionParams p;
    p.readOnly = true;
    m_tr = std::make_unique<db::Transaction>(m_dm->Archivio(), p);
    m_tr->start();
    // RDB$DATABASE is the engine's one-row system table, so the statement gives one row with both
    // counts. The account is bound twice, under two names.
    m_soggetto = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(),
                                             "SELECT\n"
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
                                             "  RDB$DATABASE");
}

TCalcolaPartitario::~TCalcolaPartitario()
{
    // The queries are released before the transaction they were prepared on. The rollback loses
    // nothing, since the transaction is read-only.
    m_principali.clear();
    m_soggetto.reset();
    m_righeRegistrazioni.reset();
    m_descrizioni.reset();
    m_causali.reset();
    m_codiciIva.reset();
    if (m_tr && m_tr->active())
        m_tr->rollback();
}

// The account's rows in card order with their entries' headers. When the card opens with the totals before the
// range, the lower date bound is left out: the account's earlier rows come
// first, in the same read, and are only summed.
db::Query &TCalcolaPartitario::principale(int limiti)
{
    // Each combination of limits has its own SQL text, so each gets its own statement, prepared at
    // first use and reused for later cards.
    auto &q = m_principali[limiti];
    if (!q) {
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
                                     "  B.CAUSALE\n"
                                     "FROM\n"
                                     "  PNOTAMOV A\n"
                                     "  INNER JOIN PNOTA B ON\n"
                                     "  A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                                     "WHERE\n"
                                     "  A.CONTO=:CONTO\n");
        // With opening totals only the upper bound remains: flags 7 give 7 & 2 = 2. bindLimiti
        // must follow the same rule.
        sql += limitiSql(limiti & ConApertura ? limiti & ConFine : limiti);
        // The entry's key keeps entries of the same date and number apart.
        sql += QStringLiteral("ORDER BY\n"
                              "  B.DATAREGISTRAZIONE,\n"
                              "  B.NREGISTRAZIONE,\n"
                              "  A.NRIGA,\n"
                              "  B.CODICEINTERNO");
        q = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(), sql);
        // The earlier rows of an opening are read only in part.
        q->setDecodeOnDemand(true);
        q->prepare();
    }
    return *q;
}

// Runs `q`, prepared on `select` + " IN (?,?,...)" with kCodiciPerLettura
// markers, for every group of `codici`, and hands each row to `riga`.
void TCalcolaPartitario::perCodici(std::unique_ptr<db::Query> &q, const QString &select, const QVariantList &codici,
                                   const std::function<void(const db::Query &)> &riga)
{
    // Leaving here also means that a statement is not prepared until some card needs it.
    if (codici.isEmpty())
        return;
    // Once `q` is prepared, `select` is no longer looked at: each query pointer must always be
    // passed with the same text.
    if (!q) {
        QString sql = select + QStringLiteral(" IN (");
        for (int i = 0; i < kCodiciPerLettura; ++i)
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
        q = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(), sql + ")");
        q->prepare();
    }
    for (qsizetype inizio = 0; inizio < codici.size(); inizio += kCodiciPerLettura) {
        for (int i = 0; i < kCodiciPerLettura; ++i) {
            const qsizetype k = inizio + i;
            // The statement has a fixed number of markers, so a short group is filled up by
            // repeating its first code. With 120 codes the third group starts at 100, binds 20
            // codes and repeats codici[100] in the other 30 markers. A repeat inside IN does not
            // duplicate rows, but a code present in two groups would be read twice, so callers
            // pass distinct codes.
            q->bind(i, k < codici.size() ? codici[k] : codici[inizio]);
        }
        for (q->open(); !q->eof(); q->next())
            riga(*q);
        q->close();
    }
}

void TCalcolaPartitario::bindLimiti(db::Query &q, int limiti, const QString &conto)
{
    q.bind("CONTO", conto);
    // DATAINIZIO is in the statement only when there is no opening; the test mirrors the one in
    // `principale`, otherwise a parameter the text does not have would be bound.
    if ((limiti & ConInizio) && !(limiti & ConApertura))
        q.bind("DATAINIZIO", DataInizio);
    if (limiti & ConFine)
        q.bind("DATAFINE", DataFine);
}

// ---------------------------------------------------------------------------
QString TCalcolaPartitario::UnaRiga(const QString &testo)
{
    QString r = testo;
    // The pair goes first, so that a CR LF line end becomes one space and not two.
    r.replace(QLatin1String("\r\n"), QLatin1String(" "));
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

QString TCalcolaPartitario::ComponiDescrizioneSupplementare(int ordine, const QString &descrizionePNota,
                                                            const QString &descrizioneMovimento)
{
    // This exact text on a row counts as no text at all and does not reach the card.
    const QString movimento =
        descrizioneMovimento == QLatin1String("Arrotondata imposta") ? QString() : descrizioneMovimento;
    // Joins with one space, and without a stray space when either side is empty.
    auto unisci = [](const QString &primo, const QString &secondo) {
        if (secondo.isEmpty())
            return primo;
        return primo.isEmpty() ? secondo : primo + ' ' + secondo;
    };
    QString r;
    // With "Saldo" on the entry and "Rata 1" on the row, order 0 gives "Saldo Rata 1", order 1
    // "Rata 1 Saldo" and order 2 "Rata 1", falling back to "Saldo" if the row has no text. Any
    // other order leaves the description empty.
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
    // Line breaks are replaced before the cut, so the limit of 30 applies to the text as the card
    // shows it.
    return taglia(UnaRiga(r), 30);
}

QString TCalcolaPartitario::ComponiDescrizioneOperazione(const DatiCausale &causale, const QString &numeroDocumento,
                                                         const QDate &dataDocumento,
                                                         const QString &causaleDescrizione,
                                                         const QString &descrizioneSupplementare)
{
    QString r;
    // The reason's switches add the parts in a fixed order. With short description "Fatt.", number
    // 12, separator " del " and 3 May 2024, all switched on, the result is "Fatt. n.12 del
    // 03/05/2024".
    if (causale.presente) {
        if (causale.autoDescrizioneSintetica == 1)
            r = causale.descrizioneSintetica;
        // Trimming removes the leading space when no short description comes before the number,
        // giving "n.12".
        if (causale.autoNumeroDocumento == 1 && !numeroDocumento.isEmpty())
            r = (r + " n." + numeroDocumento).trimmed();
        if (causale.autoDataDocumento == 1 && dataDocumento.isValid()) {
            // The separator is used only if something precedes the date; an empty separator
            // becomes a space so that number and date do not run together.
            if (!r.isEmpty())
                r += causale.separatoreNumeroData.isEmpty() ? QStringLiteral(" ") : causale.separatoreNumeroData;
            r += fmt::formatDate(dataDocumento, QStringLiteral("dd/mm/yyyy"));
        }
    }
    // Reached when the reason is missing, has no switch on, or its switches found nothing to add:
    // the reason's full description stands in.
    if (r.isEmpty())
        r = causaleDescrizione;
    if (!descrizioneSupplementare.isEmpty())
        r = (r + ' ' + descrizioneSupplementare).trimmed();
    return taglia(UnaRiga(r), 60);
}


// ---------------------------------------------------------------------------
void TCalcolaPartitario::Calcola(TPartitario &card)
{
    // Results still open from the previous card belong to the transaction about to be restarted,
    // so they are closed first; this also covers a calculation that was interrupted halfway.
    for (auto &[k, q] : m_principali)
        q->close();
    for (auto *q : {m_righeRegistrazioni.get(), m_descrizioni.get(), m_causali.get(), m_codiciIva.get()})
        if (q)
            q->close();
    // The restart lets the card see what was committed since the previous one.
    m_tr->restart();

    // Without a start date nothing lies before the range, so there are no opening totals even if
    // they are requested.
    const bool apertura = RiportaTotaliIniziali && DataInizio.isValid();
    const int limiti = (DataInizio.isValid() ? ConInizio : 0) | (DataFine.isValid() ? ConFine : 0)
                       | (apertura ? ConApertura : 0);
    // The setting is read for the first card and kept for the following ones; a value that is not
    // a number counts as 0, entry text first.
    if (!m_ordineDescSupp) {
        bool ok = false;
        const int letto = m_dm->Sessione()->ValoreTabX(QStringLiteral("OrdineDescSupp"), false).trimmed().toInt(&ok);
        m_ordineDescSupp = ok ? letto : 0;
    }
    const int ordine = *m_ordineDescSupp;

    // A row of the card as read, until its group is composed.
    struct Letta {
        qint64 registrazione = 0;
        QDate data;
        qint64 nRegistrazione = 0;
        // Kept as a variant, so that a NULL side stays distinct from an empty one until the row is
        // composed.
        QVariant lato;
        Importo importo;
        QString descrizioneMovimento, descrizionePNota;
        qint64 nProtocollo = 0;
        QString numeroDocumento;
        QDate dataDocumento;
        QVariant causale;
        qint64 nRiga = 0;
        // The counter-account: its text, or the account whose description
        // names it (an index in `conti`, -1 for none).
        QString contropartita;
        int conto = -1;
    };
    std::vector<Letta> gruppo;
    gruppo.reserve(kGruppo);

    // What the rows name, looked up once per card for the codes its groups
    // bring: reasons by code, account descriptions by code.
    struct Causale {
        QString descrizione;
        DatiCausale dati;
    };
    QHash<qint64, Causale> causali;
    PerTesto<int> numeriConti;
    struct Conto {
        QString codice, descrizione;
        // Set when the code is queued for reading, not when a description arrives, so an account
        // missing from the chart is asked for only once per card.
        bool letto = false;
    };
    std::vector<Conto> conti;
    // The account whose description names a counter-account, by code.
    const auto numeroConto = [&](std::string_view codice) {
        // Returns the account's position in `conti`, adding it at its first appearance. Rows hold
        // this index and not a pointer, because the vector may move its elements as it grows.
        auto it = numeriConti.find(codice);
        if (it == numeriConti.end()) {
            it = numeriConti.emplace(std::string(codice), int(conti.size())).first;
            conti.push_back({QString::fromUtf8(codice.data(), qsizetype(codice.size())), {}, false});
        }
        return it->second;
    };

    // The rows of the entries the card's rows belong to, in row order, read
    // with the group that first names the entry (the rows of one entry are
    // mostly in one group; the previous group's entries are kept for the
    // rows that run over).
    using RigheRegistrazione = std::vector<partitario::RigaRegistrazione>;
    std::unordered_map<qint64, RigheRegistrazione> registrazioni, precedentiRegistrazioni;
    const std::string contoScheda = card.Conto.toStdString();
    const auto contropartite = [&] {
        // After the swap the old map holds the previous group's entries. Those the new group names
        // again are moved over, the others are dropped at the next call, so memory stays bounded
        // by about two groups of entries.
        registrazioni.swap(precedentiRegistrazioni);
        registrazioni.clear();
        QVariantList daLeggere;
        for (const Letta &l : gruppo) {
            if (registrazioni.count(l.registrazione))
                continue;
            const auto p = precedentiRegistrazioni.find(l.registrazione);
            if (p != precedentiRegistrazioni.end()) {
                registrazioni.emplace(l.registrazione, std::move(p->second));
                precedentiRegistrazioni.erase(p);
            } else {
                // The empty list is put in at once, so that further rows of the same entry find it
                // and the key is queued only once.
                registrazioni.emplace(l.registrazione, RigheRegistrazione());
                daLeggere << l.registrazione;
            }
        }
        perCodici(m_righeRegistrazioni,
                  QStringLiteral("SELECT CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA FROM PNOTAMOV "
                                 "WHERE CODICEREGISTRAZIONE"),
                  daLeggere, [&](const db::Query &r) {
                      partitario::RigaRegistrazione riga;
                      riga.nRiga = r.value(1).toLongLong();
                      // The account and the side are copied, and their null flags cleared, only
                      // when the column yields text; a NULL stays recognisable to the
                      // counter-account rule.
                      std::string_view testo;
                      if (r.textBytes(2, testo)) {
                          riga.contoNullo = false;
                          riga.conto.assign(testo);
                      }
                      if (r.textBytes(3, testo)) {
                          riga.latoNullo = false;
                          riga.lato.assign(testo);
                      }
                      riga.codiceIva = r.value(4).toLongLong();
                      registrazioni[r.value(0).toLongLong()].push_back(std::move(riga));
                  });
        // The batched read has no ORDER BY, while the binary search below needs the rows sorted by
        // number. Entries carried over from the previous group are sorted already.
        for (const QVariant &k : daLeggere) {
            RigheRegistrazione &righe = registrazioni[k.toLongLong()];
            std::sort(righe.begin(), righe.end(),
                      [](const auto &a, const auto &b) { return a.nRiga < b.nRiga; });
        }
        for (Letta &l : gruppo) {
            const RigheRegistrazione &righe = registrazioni[l.registrazione];
            // Finds the card's own row among the entry's rows, as the rule needs its position to
            // tell it from the others.
            const auto propria = std::lower_bound(righe.begin(), righe.end(), l.nRiga,
                                                  [](const auto &r, qint64 n) { return r.nRiga < n; });
            if (propria == righe.end() || propria->nRiga != l.nRiga)
                continue; // cannot be: both reads see one snapshot
            const partitario::Contropartita c =
                partitario::ContropartitaDi(righe, size_t(propria - righe.begin()), contoScheda);
            switch (c.tipo) {
            case partitario::Contropartita::Nessuna:
                break;
            case partitario::Contropartita::UnConto: {
                const partitario::RigaRegistrazione &trovata = righe[c.riga];
                // Without an account code there is nothing to look up, so the final text is set
                // here; otherwise only the index is stored and `componi` fetches the description.
                if (trovata.contoNullo || trovata.conto.empty())
                    l.contropartita = QStringLiteral("Conto sconosciuto");
                else
                    l.conto = numeroConto(trovata.conto);
                break;
            }
            case partitario::Contropartita::Diversi:
                l.contropartita = QStringLiteral("DIVERSI");
                break;
            }
        }
    };

    // The account's rows before the range, summed for the opening row.
    struct Precedente {
        bool dare = false;
        QVariant codiceIva;
        Importo importoTotale, imposta;
    };
    std::vector<Precedente> precedenti;
    const QDate inizioProgressivi(1900, 1, 1);
    // Becomes true with the first composed group. Until then the card is not touched, so one
    // without rows in the range keeps the content it came with.
    bool iniziata = false;
    size_t consegnate = 0;

    // The opening row, as the account-totals calculator sums: from
    // 1900-01-01 to the day before the start, a row whose VAT code exists
    // counts its tax, any other its total amount, each rounded to the cent.
    const auto apri = [&] {
        Importo dare, avere;
        if (!precedenti.empty()) {
            // A set, because many earlier rows share a VAT code and the batched read expects each
            // code once.
            QSet<qint64> codici, esistenti;
            for (const Precedente &p : precedenti)
                if (!p.codiceIva.isNull())
                    codici.insert(p.codiceIva.toLongLong());
            QVariantList elenco;
            for (const qint64 c : codici)
                elenco << c;
            perCodici(m_codiciIva, QStringLiteral("SELECT CODICE FROM CODIVA WHERE CODICE"), elenco,
                      [&esistenti](const db::Query &c) { esistenti.insert(c.value(0).toLongLong()); });
            for (const Precedente &p : precedenti) {
                // A code that is NULL or absent from CODIVA makes the row count in full: with
                // total 122.00 and tax 22.00 it adds 122.00, while an existing code adds 22.00.
                const bool conIva = !p.codiceIva.isNull() && esistenti.contains(p.codiceIva.toLongLong());
                // Rounding row by row is not the same as rounding the sum: two rows of 0.005 add
                // up to 0.02 here, against 0.01 if they were summed first.
                const Importo importo = (conIva ? p.imposta : p.importoTotale).rounded(2, Rounding::HalfAwayFromZero);
                (p.dare ? dare : avere) += importo;
            }
        }
        // The totals are assigned, not added, and the range's rows go on from them, so each
        // balance includes the opening. Without an opening row, the rows add to the totals the
        // card arrives with.
        card.TotaleDare = dare;
        card.TotaleAvere = avere;
        TPartitario_Riga riga;
        riga.Dare = dare;
        riga.Avere = avere;
        riga.DescrizioneOperazione = QStringLiteral("Totali iniziali");
        riga.SaldoProg = (dare - avere).rounded(2, Rounding::HalfEven);
        card.Righe.push_back(std::move(riga));
    };

    // Composes the rows read so far, in order, and hands them on.
    const auto componi = [&] {
        // Clearing and the opening row belong to the first group only; the opening must be in
        // place before any row of the range updates the totals.
        if (!iniziata) {
            iniziata = true;
            card.Righe.clear();
            if (apertura)
                apri();
        }
        // Must run before the codes are gathered: it fills `l.conto` and `conti`, from which the
        // account descriptions to read are taken.
        contropartite();
        QVariantList nuoveCausali, nuoviConti;
        for (const Letta &l : gruppo) {
            if (!l.causale.isNull()) {
                const qint64 c = l.causale.toLongLong();
                // The placeholder keeps the code from being queued again. If the read finds no
                // such reason, `presente` is never set, and later groups do not ask for it again.
                if (!causali.contains(c)) {
                    causali.insert(c, Causale());
                    nuoveCausali << c;
                }
            }
            if (l.conto >= 0 && !conti[size_t(l.conto)].letto) {
                conti[size_t(l.conto)].letto = true;
                nuoviConti << conti[size_t(l.conto)].codice;
            }
        }
        perCodici(m_causali,
                  QStringLiteral("SELECT CODICE, DESCRIZIONE, AUTOCOMPDESCRSINT, DESCRIZIONESINTETICA, AUTOCOMPNUMDOC, "
                                 "AUTOCOMPSEPNUMDATA, AUTOCOMPDATADOC FROM CAUSALI WHERE CODICE"),
                  nuoveCausali, [&causali](const db::Query &c) {
                      Causale &r = causali[c.value(0).toLongLong()];
                      r.descrizione = c.value(1).toString();
                      r.dati.presente = true;
                      r.dati.autoDescrizioneSintetica = int(c.value(2).toLongLong());
                      r.dati.descrizioneSintetica = c.value(3).toString();
                      r.dati.autoNumeroDocumento = int(c.value(4).toLongLong());
                      r.dati.separatoreNumeroData = c.value(5).toString();
                      r.dati.autoDataDocumento = int(c.value(6).toLongLong());
                  });
        perCodici(m_descrizioni, QStringLiteral("SELECT CODICE, DESCRIZIONE FROM PCONTI WHERE CODICE"), nuoviConti,
                  [&](const db::Query &c) {
                      std::string_view codice;
                      if (!c.textBytes(0, codice))
                          return;
                      // Matches on the code the engine returns; a code that is not among the
                      // requested ones is ignored.
                      const auto it = numeriConti.find(codice);
                      if (it != numeriConti.end())
                          conti[size_t(it->second)].descrizione = c.value(1).toString();
                  });

        for (Letta &l : gruppo) {
            TPartitario_Riga riga;
            riga.CodiceInternoReg = int32_t(l.registrazione);
            riga.DataRegistrazione = l.data;
            riga.NRegistrazione = int32_t(l.nRegistrazione);
            // A NULL reason and a code not found end the same way: the text "Causale sconosciuta"
            // and default data, so the operation's description falls back on that text.
            const auto causale = l.causale.isNull() ? causali.cend() : causali.constFind(l.causale.toLongLong());
            const bool conCausale = causale != causali.cend() && causale->dati.presente;
            const DatiCausale datiCausale = conCausale ? causale->dati : DatiCausale();
            riga.Causale = conCausale ? causale->descrizione : QStringLiteral("Causale sconosciuta");
            riga.DescrizioneSupplementare =
                ComponiDescrizioneSupplementare(ordine, l.descrizionePNota, l.descrizioneMovimento);

            // A row whose side is neither "D" nor "A" is still listed, but without an amount and
            // with the balance unchanged.
            const QString lato = l.lato.toString();
            if (!l.lato.isNull() && lato == QLatin1String("D")) {
                riga.Dare = l.importo;
                card.TotaleDare += l.importo;
            } else if (!l.lato.isNull() && lato == QLatin1String("A")) {
                riga.Avere = l.importo;
                card.TotaleAvere += l.importo;
            }
            // Debit minus credit up to this row: 150.00 against 30.00 gives 120.00, and the
            // balance is negative when credit prevails.
            riga.SaldoProg = (card.TotaleDare - card.TotaleAvere).rounded(2, Rounding::HalfEven);

            if (l.conto >= 0) {
                // An empty description covers both an account missing from the chart and one
                // stored without a description.
                const QString &d = conti[size_t(l.conto)].descrizione;
                riga.ControPartita = d.isEmpty() ? QStringLiteral("Conto sconosciuto") : d;
            } else
                riga.ControPartita = std::move(l.contropartita);

            riga.DataDocumento = l.dataDocumento;
            // The number is moved out of `l`, so the description below must read it from `riga`.
            riga.NumeroDocumento = std::move(l.numeroDocumento);
            riga.DescrizioneOperazione = ComponiDescrizioneOperazione(
                datiCausale, riga.NumeroDocumento, riga.DataDocumento, riga.Causale, riga.DescrizioneSupplementare);
            riga.NProtocollo = int32_t(l.nProtocollo);
            card.Righe.push_back(std::move(riga));
        }
        gruppo.clear();
        // The count includes the opening row, when there is one.
        card.NumeroRighe = int32_t(card.Righe.size());
        // The receiver gets the whole card and the index of the first row it has not seen. With an
        // opening row and a full group the first call passes 0 for 257 rows, and the next one
        // starts from 257.
        if (RigheComposte && card.Righe.size() > consegnate) {
            RigheComposte(card, consegnate);
            consegnate = card.Righe.size();
        }
    };

    // The number of rows is known only at the end of the read: the bar
    // shows that the card is under way, and is full when it is done.
    struct Progresso {
        // The bar is optional. Resetting it in the destructor covers the early return and an
        // exception as well as the normal end.
        QProgressBar *barra;
        bool avviato = false;
        void avvia()
        {
            if (barra && !avviato) {
                avviato = true;
                // An empty range makes Qt show the bar as busy, without a percentage.
                barra->setRange(0, 0);
            }
        }
        ~Progresso()
        {
            if (barra && avviato) {
                barra->setRange(0, 100);
                barra->setValue(100);
            }
        }
    } progresso{BarraProgresso};

    db::Query &q = principale(limiti);
    bindLimiti(q, limiti, card.Conto);
    q.open();
    {
        // Column positions are looked up once, before the loop, and not by name for each row.
        const auto campo = [&q](const char *nome) { return q.fieldIndex(QLatin1String(nome)); };
        const int fReg = campo("CODICEREGISTRAZIONE"), fNRiga = campo("NRIGA"), fData = campo("DATAREGISTRAZIONE"),
                  fDareAvere = campo("DAREAVERE"), fImporto = campo("IMPORTOTOTALE"), fImposta = campo("IMPOSTA"),
                  fCodiceIva = campo("CODICEIVA"), fDescrMov = campo("PNOTAMOV_DESCR"),
                  fNReg = campo("NREGISTRAZIONE"), fDescrPNota = campo("PNOTA_DESCR"), fProt = campo("NPROTOCOLLO"),
                  fNDoc = campo("NDOCUMENTO"), fDataDoc = campo("DATADOCUMENTO"), fCausale = campo("CAUSALE");
        for (; !q.eof(); q.next()) {
            const QDate data = q.value(fData).toDate();
            // With an opening the query has no lower bound, so rows before the start arrive here
            // too. Those dated before 1900 or without a date are skipped altogether: neither
            // summed nor listed.
            if (apertura && (!data.isValid() || data < DataInizio)) {
                // A row before the range: only its amount counts.
                if (data.isValid() && data >= inizioProgressivi) {
                    const QVariant lato = q.value(fDareAvere);
                    const QString l = lato.toString();
                    // Only "D" and "A" rows enter the opening, as only they move the totals inside
                    // the range.
                    if (!lato.isNull() && (l == QLatin1String("D") || l == QLatin1String("A"))) {
                        Precedente p;
                        p.dare = l == QLatin1String("D");
                        p.codiceIva = q.value(fCodiceIva);
                        p.importoTotale = importoPartitario(q.value(fImporto));
                        p.imposta = importoPartitario(q.value(fImposta));
                        precedenti.push_back(std::move(p));
                    }
                }
                continue;
            }
            // Started at the first row of the range, so a card without such rows leaves the bar as
            // it was.
            progresso.avvia();
            Letta l;
            l.registrazione = q.value(fReg).toLongLong();
            l.data = data;
            l.nRegistrazione = q.value(fNReg).toLongLong();
            l.lato = q.value(fDareAvere);
            // Inside the range a VAT code above zero is enough to take the tax instead of the
            // total, with no lookup in CODIVA: a row of total 122.00 and tax 22.00 shows 22.00.
            const bool rigaIva = q.value(fCodiceIva).toLongLong() > 0;
            l.importo = importoPartitario(q.value(rigaIva ? fImposta : fImporto));
            l.descrizioneMovimento = q.value(fDescrMov).toString();
            l.descrizionePNota = q.value(fDescrPNota).toString();
            l.nProtocollo = q.value(fProt).toLongLong();
            l.numeroDocumento = q.value(fNDoc).toString();
            l.dataDocumento = q.value(fDataDoc).toDate();
            l.causale = q.value(fCausale);

            l.nRiga = q.value(fNRiga).toLongLong();
            gruppo.push_back(std::move(l));
            // Composing during the read lets the receiver show the first rows before a long card
            // is finished.
            if (gruppo.size() >= kGruppo)
                componi();
        }
    }
    q.close();
    // Hands on the last group, which is usually not full.
    if (!gruppo.empty())
        componi();
    // No row fell in the range: earlier sums are dropped, no opening row is written and the
    // subject type is not looked up.
    if (!iniziata)
        return;

    m_soggetto->bind("CONTO", card.Conto);
    m_soggetto->bind("CONTO2", card.Conto);
    m_soggetto->open();
    const qint64 clienti = m_soggetto->eof() ? 0 : m_soggetto->asInt("CLI");
    const qint64 fornitori = m_soggetto->eof() ? 0 : m_soggetto->asInt("FORN");
    m_soggetto->close();
    // An account linked to both a customer and a supplier counts as a customer; one linked to
    // neither leaves the card's subject type as it was.
    if (clienti >= 1)
        card.TipoSoggetto = PartitarioCliente;
    else if (fornitori > 0)
        card.TipoSoggetto = PartitarioFornitore;
}
