#include "journal/partitario/CalcolaPartitario.h"
#include "platform/core/Testo.h"

#include "journal/partitario/ValoriPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"

#include <QHash>
#include <QSet>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using platform::Importo;
using platform::Rounding;

namespace {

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

// NULL stays apart from every text, as IS DISTINCT FROM sees it.
using Testo = std::optional<QString>;
Testo testo(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

// The texts of the entries' rows (accounts, sides) by number, taken from
// the bytes the engine sends: equal texts get equal numbers and NULL is -1,
// apart from every text as IS DISTINCT FROM sees it.
class Testi {
public:
    int numero(std::string_view byte)
    {
        const auto it = m_numeri.find(byte);
        if (it != m_numeri.end())
            return it->second;
        const int n = int(m_testi.size());
        m_numeri.emplace(std::string(byte), n);
        m_testi.push_back(QString::fromUtf8(byte.data(), qsizetype(byte.size())));
        return n;
    }
    int numero(const db::Query &q, int campo)
    {
        std::string_view byte;
        return q.textBytes(campo, byte) ? numero(byte) : -1;
    }
    int numero(const QString &testo)
    {
        const QByteArray byte = testo.toUtf8();
        return numero(std::string_view(byte.constData(), size_t(byte.size())));
    }
    const QString &testo(int n) const { return m_testi[size_t(n)]; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_numeri;
    std::vector<QString> m_testi;
};

// One row of an entry of the card, as the counter-account rule needs it.
struct Vicino {
    qint64 registrazione = 0;
    int nRiga = 0;
    int conto = -1;       // Testi numbers
    int dareAvere = -1;
    qint64 codiceIva = 0; // 0 for a row without VAT code
};

// What the counter-account rule picked for one card row.
struct Scelta {
    bool trovata = false;
    bool diversi = false;
    int conto = -1; // the first row found (a Testi number)
};

// Reasons, VAT codes and account descriptions read in groups of this many
// codes.
constexpr int kCodiciPerLettura = 50;

// The first one or two rows, from `da` onwards in direction `passo`, on
// another side than `lato` and on another account than the card's.
int cerca(const Vicino *righe, int quante, int da, int passo, int lato, int contoScheda, const Vicino *trovati[2])
{
    int n = 0;
    for (int j = da; j >= 0 && j < quante && n < 2; j += passo) {
        const Vicino &v = righe[j];
        if (v.dareAvere != lato && v.conto != contoScheda)
            trovati[n++] = &v;
    }
    return n;
}

QString taglia(const QString &s, int n) { return platform::primiCaratteri(s, n); }

} // namespace

// ---------------------------------------------------------------------------
TCalcolaPartitario::TCalcolaPartitario(QObject *owner, TDataModuleQuadrel *dataModule)
    : QObject(owner), m_dm(dataModule)
{
    db::TransactionParams p;
    p.readOnly = true;
    m_tr = std::make_unique<db::Transaction>(m_dm->Archivio(), p);
    m_tr->start();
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
    m_principali.clear();
    m_soggetto.reset();
    m_descrizioni.reset();
    m_causali.reset();
    m_codiciIva.reset();
    if (m_tr && m_tr->active())
        m_tr->rollback();
}

// One read brings everything the card is made of: each row of the account
// in the range with its entry's header, once for every row of its entry (M:
// the counter-account is chosen among them, the row itself included), and,
// when the card opens with the totals before the range, the account's
// earlier rows once each (M is NULL: their header's date is before the
// start). The rows come in the order the engine finds them and are put in
// card order afterwards: the engine neither sorts nor reads the account's
// rows twice. Reasons, VAT codes and account descriptions are read for the
// codes the card uses.
db::Query &TCalcolaPartitario::principale(int limiti)
{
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
                                     "  B.CAUSALE,\n"
                                     "  M.NRIGA AS M_NRIGA,\n"
                                     "  M.CONTO AS M_CONTO,\n"
                                     "  M.DAREAVERE AS M_DAREAVERE,\n"
                                     "  COALESCE(M.CODICEIVA,0) AS M_CODICEIVA\n"
                                     "FROM\n"
                                     "  PNOTAMOV A\n"
                                     "  INNER JOIN PNOTA B ON\n"
                                     "  A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                                     "  LEFT JOIN PNOTAMOV M ON\n");
        sql += apertura ? QStringLiteral("  M.CODICEREGISTRAZIONE=IIF(B.DATAREGISTRAZIONE>=:DATAINIZIO,A.CODICEREGISTRAZIONE,NULL)\n")
                        : QStringLiteral("  M.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE\n");
        sql += QStringLiteral("WHERE\n"
                              "  A.CONTO=:CONTO\n");
        // With the opening totals the earlier rows are read too.
        sql += limitiSql(apertura ? limiti & ConFine : limiti);
        q = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(), sql);
        // Most lines are only an entry's neighbour row: few of their
        // columns are read.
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
    if (codici.isEmpty())
        return;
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
            q->bind(i, k < codici.size() ? codici[k] : codici[inizio]);
        }
        for (q->open(); !q->eof(); q->next())
            riga(*q);
        q->close();
    }
}

QHash<QString, QString> TCalcolaPartitario::descrizioniConti(const QSet<QString> &codici)
{
    QHash<QString, QString> r;
    QVariantList elenco;
    for (const QString &c : codici)
        elenco << c;
    perCodici(m_descrizioni, QStringLiteral("SELECT CODICE, DESCRIZIONE FROM PCONTI WHERE CODICE"), elenco,
              [&r](const db::Query &q) { r.insert(q.value(0).toString(), q.value(1).toString()); });
    return r;
}

void TCalcolaPartitario::bindLimiti(db::Query &q, int limiti, const QString &conto)
{
    q.bind("CONTO", conto);
    if (limiti & (ConInizio | ConApertura))
        q.bind("DATAINIZIO", DataInizio);
    if (limiti & ConFine)
        q.bind("DATAFINE", DataFine);
}

// ---------------------------------------------------------------------------
QString TCalcolaPartitario::UnaRiga(const QString &testo)
{
    QString r = testo;
    r.replace(QLatin1String("\r\n"), QLatin1String(" "));
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

QString TCalcolaPartitario::ComponiDescrizioneSupplementare(int ordine, const QString &descrizionePNota,
                                                            const QString &descrizioneMovimento)
{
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
    return taglia(UnaRiga(r), 30);
}

QString TCalcolaPartitario::ComponiDescrizioneOperazione(const DatiCausale &causale, const QString &numeroDocumento,
                                                         const QDate &dataDocumento,
                                                         const QString &causaleDescrizione,
                                                         const QString &descrizioneSupplementare)
{
    QString r;
    if (causale.presente) {
        if (causale.autoDescrizioneSintetica == 1)
            r = causale.descrizioneSintetica;
        if (causale.autoNumeroDocumento == 1 && !numeroDocumento.isEmpty())
            r = (r + " n." + numeroDocumento).trimmed();
        if (causale.autoDataDocumento == 1 && dataDocumento.isValid()) {
            if (!r.isEmpty())
                r += causale.separatoreNumeroData.isEmpty() ? QStringLiteral(" ") : causale.separatoreNumeroData;
            r += fmt::formatDate(dataDocumento, QStringLiteral("dd/mm/yyyy"));
        }
    }
    if (r.isEmpty())
        r = causaleDescrizione;
    if (!descrizioneSupplementare.isEmpty())
        r = (r + ' ' + descrizioneSupplementare).trimmed();
    return taglia(UnaRiga(r), 60);
}

// ---------------------------------------------------------------------------
void TCalcolaPartitario::Calcola(TPartitario &card)
{
    for (auto &[k, q] : m_principali)
        q->close();
    for (auto *q : {m_descrizioni.get(), m_causali.get(), m_codiciIva.get()})
        if (q)
            q->close();
    m_tr->restart();

    const bool apertura = RiportaTotaliIniziali && DataInizio.isValid();
    const int limiti = (DataInizio.isValid() ? ConInizio : 0) | (DataFine.isValid() ? ConFine : 0)
                       | (apertura ? ConApertura : 0);
    Testi testi;
    const int contoScheda = testi.numero(card.Conto);
    const int latoDare = testi.numero(QStringLiteral("D")), latoAvere = testi.numero(QStringLiteral("A"));

    // What a row of the card needs, as read.
    struct Letta {
        qint64 registrazione = 0;
        int nRiga = 0;
        QDate data;
        std::optional<qint64> nRegistrazione;
        int lato = -1; // a Testi number
        Importo importo;
        QString descrizioneMovimento, descrizionePNota;
        qint64 nProtocollo = 0;
        QString numeroDocumento;
        QDate dataDocumento;
        QVariant causale;
    };
    std::vector<Letta> letti;
    // The rows of the card's entries, as they come (an entry with several
    // rows on the account comes once for each); by entry and row after the
    // read.
    std::vector<Vicino> vicini;
    // The account's rows before the range that the opening totals count.
    struct Precedente {
        bool dare = false;
        QVariant codiceIva;
        Importo importoTotale, imposta;
    };
    std::vector<Precedente> precedenti;
    const QDate inizioProgressivi(1900, 1, 1);

    db::Query &q = principale(limiti);
    bindLimiti(q, limiti, card.Conto);
    q.open();
    {
        const auto campo = [&q](const char *nome) { return q.fieldIndex(QLatin1String(nome)); };
        const int fReg = campo("CODICEREGISTRAZIONE"), fNRiga = campo("NRIGA"), fData = campo("DATAREGISTRAZIONE"),
                  fDareAvere = campo("DAREAVERE"), fImporto = campo("IMPORTOTOTALE"), fImposta = campo("IMPOSTA"),
                  fCodiceIva = campo("CODICEIVA"), fMRiga = campo("M_NRIGA"), fMConto = campo("M_CONTO"),
                  fMDareAvere = campo("M_DAREAVERE"), fMIva = campo("M_CODICEIVA"), fDescrMov = campo("PNOTAMOV_DESCR"),
                  fNReg = campo("NREGISTRAZIONE"), fDescrPNota = campo("PNOTA_DESCR"), fProt = campo("NPROTOCOLLO"),
                  fNDoc = campo("NDOCUMENTO"), fDataDoc = campo("DATADOCUMENTO"), fCausale = campo("CAUSALE");
        letti.reserve(1024);
        vicini.reserve(4096);
        for (; !q.eof(); q.next()) {
            const qint64 registrazione = q.value(fReg).toLongLong();
            const int nRiga = int(q.value(fNRiga).toLongLong());
            const QVariant mRiga = q.value(fMRiga);
            if (mRiga.isNull()) {
                // A row before the range (only read for the opening totals).
                const QDate data = q.value(fData).toDate();
                if (!apertura || !data.isValid() || data < inizioProgressivi || data >= DataInizio)
                    continue;
                const Testo lato = testo(q.value(fDareAvere));
                if (!lato || (*lato != QLatin1String("D") && *lato != QLatin1String("A")))
                    continue;
                Precedente p;
                p.dare = *lato == QLatin1String("D");
                p.codiceIva = q.value(fCodiceIva);
                p.importoTotale = importoPartitario(q.value(fImporto));
                p.imposta = importoPartitario(q.value(fImposta));
                precedenti.push_back(std::move(p));
                continue;
            }
            const int m = int(mRiga.toLongLong());
            Vicino v;
            v.registrazione = registrazione;
            v.nRiga = m;
            v.conto = testi.numero(q, fMConto);
            v.dareAvere = testi.numero(q, fMDareAvere);
            v.codiceIva = q.value(fMIva).toLongLong();
            vicini.push_back(v);
            if (m != nRiga)
                continue;
            Letta l;
            l.registrazione = registrazione;
            l.nRiga = nRiga;
            l.data = q.value(fData).toDate();
            const QVariant nReg = q.value(fNReg);
            if (!nReg.isNull())
                l.nRegistrazione = nReg.toLongLong();
            l.lato = testi.numero(q, fDareAvere);
            const bool rigaIva = q.value(fCodiceIva).toLongLong() > 0;
            l.importo = importoPartitario(q.value(rigaIva ? fImposta : fImporto));
            l.descrizioneMovimento = q.value(fDescrMov).toString();
            l.descrizionePNota = q.value(fDescrPNota).toString();
            l.nProtocollo = q.value(fProt).toLongLong();
            l.numeroDocumento = q.value(fNDoc).toString();
            l.dataDocumento = q.value(fDataDoc).toDate();
            l.causale = q.value(fCausale);
            letti.push_back(std::move(l));
        }
    }
    q.close();
    if (letti.empty())
        return;

    // The reasons of the card's entries.
    struct Causale {
        QString descrizione;
        DatiCausale dati;
    };
    QHash<qint64, Causale> causali;
    {
        QSet<qint64> codici;
        for (const Letta &l : letti)
            if (!l.causale.isNull())
                codici.insert(l.causale.toLongLong());
        QVariantList elenco;
        for (const qint64 c : codici)
            elenco << c;
        perCodici(m_causali,
                  QStringLiteral("SELECT CODICE, DESCRIZIONE, AUTOCOMPDESCRSINT, DESCRIZIONESINTETICA, AUTOCOMPNUMDOC, "
                                 "AUTOCOMPSEPNUMDATA, AUTOCOMPDATADOC FROM CAUSALI WHERE CODICE"),
                  elenco, [&causali](const db::Query &c) {
                      Causale r;
                      r.descrizione = c.value(1).toString();
                      r.dati.presente = true;
                      r.dati.autoDescrizioneSintetica = int(c.value(2).toLongLong());
                      r.dati.descrizioneSintetica = c.value(3).toString();
                      r.dati.autoNumeroDocumento = int(c.value(4).toLongLong());
                      r.dati.separatoreNumeroData = c.value(5).toString();
                      r.dati.autoDataDocumento = int(c.value(6).toLongLong());
                      causali.insert(c.value(0).toLongLong(), r);
                  });
    }

    // The opening totals, as the account-totals calculator sums them: from
    // 1900-01-01 to the day before the start, a row whose VAT code exists
    // counts its tax, any other its total amount, each rounded to the cent.
    Importo aperturaDare, aperturaAvere;
    if (!precedenti.empty()) {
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
            const bool conIva = !p.codiceIva.isNull() && esistenti.contains(p.codiceIva.toLongLong());
            const Importo importo = (conIva ? p.imposta : p.importoTotale).rounded(2, Rounding::HalfAwayFromZero);
            (p.dare ? aperturaDare : aperturaAvere) += importo;
        }
    }

    // Card order: registration date, registration number, row number (NULL
    // before any value, as the engine sorts them); the entry's key keeps
    // entries of the same date and number apart.
    std::sort(letti.begin(), letti.end(), [](const Letta &a, const Letta &b) {
        if (a.data != b.data)
            return !a.data.isValid() || (b.data.isValid() && a.data < b.data);
        if (a.nRegistrazione != b.nRegistrazione)
            return a.nRegistrazione < b.nRegistrazione; // nullopt first
        if (a.nRiga != b.nRiga)
            return a.nRiga < b.nRiga;
        return a.registrazione < b.registrazione;
    });
    // Each entry's rows once, in row order.
    const auto primaRiga = [](const Vicino &a, const Vicino &b) {
        return a.registrazione != b.registrazione ? a.registrazione < b.registrazione : a.nRiga < b.nRiga;
    };
    std::sort(vicini.begin(), vicini.end(), primaRiga);
    vicini.erase(std::unique(vicini.begin(), vicini.end(),
                             [](const Vicino &a, const Vicino &b) {
                                 return a.registrazione == b.registrazione && a.nRiga == b.nRiga;
                             }),
                 vicini.end());

    auto contropartita = [&](qint64 registrazione, int nRiga, int lato) -> Scelta {
        Vicino chiave;
        chiave.registrazione = registrazione;
        chiave.nRiga = nRiga;
        const auto da = std::lower_bound(vicini.begin(), vicini.end(), chiave,
                                         [](const Vicino &a, const Vicino &b) { return a.registrazione < b.registrazione; });
        const auto a = std::upper_bound(da, vicini.end(), chiave,
                                        [](const Vicino &x, const Vicino &y) { return x.registrazione < y.registrazione; });
        if (da == a)
            return {};
        const Vicino *righe = &*da;
        const int quante = int(a - da);
        const int i = int(std::lower_bound(da, a, chiave, primaRiga) - da);
        const int dopo = int(std::upper_bound(da, a, chiave, primaRiga) - da);
        const Vicino *trovati[2] = {nullptr, nullptr};
        int passo = 0;
        int n = 0;
        const bool dare = lato == latoDare;
        for (int tentativo = 0; tentativo < 2 && n == 0; ++tentativo) {
            passo = (dare == (tentativo == 0)) ? 1 : -1;
            n = passo > 0 ? cerca(righe, quante, dopo, 1, lato, contoScheda, trovati)
                          : cerca(righe, quante, i - 1, -1, lato, contoScheda, trovati);
        }
        if (n == 0)
            return {};
        Scelta s;
        s.trovata = true;
        s.diversi = n == 2 && trovati[1]->nRiga == trovati[0]->nRiga + passo && trovati[1]->conto != trovati[0]->conto
                    && trovati[1]->codiceIva == 0;
        s.conto = trovati[0]->conto;
        return s;
    };

    card.NumeroRighe = int32_t(letti.size());
    card.Righe.clear();
    card.Righe.reserve(letti.size() + 1);
    if (BarraProgresso)
        BarraProgresso->setValue(0);

    if (apertura) {
        ++card.NumeroRighe;
        card.TotaleDare = aperturaDare;
        card.TotaleAvere = aperturaAvere;
        TPartitario_Riga riga;
        riga.Dare = card.TotaleDare;
        riga.Avere = card.TotaleAvere;
        riga.DescrizioneOperazione = QStringLiteral("Totali iniziali");
        riga.SaldoProg = (card.TotaleDare - card.TotaleAvere).rounded(2, Rounding::HalfEven);
        card.Righe.push_back(std::move(riga));
    }

    if (!m_ordineDescSupp) {
        bool ok = false;
        const int letto = m_dm->Sessione()->ValoreTabX(QStringLiteral("OrdineDescSupp"), false).trimmed().toInt(&ok);
        m_ordineDescSupp = ok ? letto : 0;
    }
    const int ordine = *m_ordineDescSupp;

    // The counter-accounts first: they are named by their accounts'
    // descriptions, read together, so that each row is final when composed.
    std::vector<Scelta> scelte(letti.size());
    QSet<QString> codici;
    for (size_t k = 0; k < letti.size(); ++k) {
        const Letta &l = letti[k];
        scelte[k] = contropartita(l.registrazione, l.nRiga, l.lato);
        if (!scelte[k].diversi && scelte[k].trovata && scelte[k].conto >= 0)
            codici.insert(testi.testo(scelte[k].conto));
    }
    const QHash<QString, QString> descrizioni = descrizioniConti(codici);

    // Rows handed to RigheComposte in groups of this many.
    constexpr size_t kGruppo = 256;
    size_t consegnate = 0;
    const size_t totale = letti.size();
    int ultimoProgresso = -1;
    for (size_t k = 0; k < totale; ++k) {
        const Letta &l = letti[k];
        if (BarraProgresso) {
            const int progresso = int(std::lround(double(k + 1) / double(totale) * 100.0));
            if (progresso != ultimoProgresso)
                BarraProgresso->setValue(ultimoProgresso = progresso);
        }
        TPartitario_Riga riga;
        riga.CodiceInternoReg = int32_t(l.registrazione);
        riga.DataRegistrazione = l.data;
        riga.NRegistrazione = int32_t(l.nRegistrazione.value_or(0));
        const auto causale = l.causale.isNull() ? causali.cend() : causali.constFind(l.causale.toLongLong());
        const DatiCausale datiCausale = causale == causali.cend() ? DatiCausale() : causale->dati;
        riga.Causale = causale == causali.cend() ? QStringLiteral("Causale sconosciuta") : causale->descrizione;
        riga.DescrizioneSupplementare =
            ComponiDescrizioneSupplementare(ordine, l.descrizionePNota, l.descrizioneMovimento);

        if (l.lato == latoDare) {
            riga.Dare = l.importo;
            card.TotaleDare += l.importo;
        } else if (l.lato == latoAvere) {
            riga.Avere = l.importo;
            card.TotaleAvere += l.importo;
        }
        riga.SaldoProg = (card.TotaleDare - card.TotaleAvere).rounded(2, Rounding::HalfEven);

        const Scelta &scelta = scelte[k];
        if (scelta.diversi)
            riga.ControPartita = QStringLiteral("DIVERSI");
        else if (scelta.trovata) {
            const QString d = scelta.conto >= 0 ? descrizioni.value(testi.testo(scelta.conto)) : QString();
            riga.ControPartita = d.isEmpty() ? QStringLiteral("Conto sconosciuto") : d;
        }

        riga.DataDocumento = l.dataDocumento;
        riga.NumeroDocumento = l.numeroDocumento;
        riga.DescrizioneOperazione = ComponiDescrizioneOperazione(datiCausale, riga.NumeroDocumento, riga.DataDocumento,
                                                                  riga.Causale, riga.DescrizioneSupplementare);
        riga.NProtocollo = int32_t(l.nProtocollo);
        card.Righe.push_back(std::move(riga));
        if (RigheComposte && card.Righe.size() - consegnate >= kGruppo) {
            RigheComposte(card, consegnate);
            consegnate = card.Righe.size();
        }
    }
    if (RigheComposte && card.Righe.size() > consegnate)
        RigheComposte(card, consegnate);

    m_soggetto->bind("CONTO", card.Conto);
    m_soggetto->bind("CONTO2", card.Conto);
    m_soggetto->open();
    const qint64 clienti = m_soggetto->eof() ? 0 : m_soggetto->asInt("CLI");
    const qint64 fornitori = m_soggetto->eof() ? 0 : m_soggetto->asInt("FORN");
    m_soggetto->close();
    if (clienti >= 1)
        card.TipoSoggetto = PartitarioCliente;
    else if (fornitori > 0)
        card.TipoSoggetto = PartitarioFornitore;
}
