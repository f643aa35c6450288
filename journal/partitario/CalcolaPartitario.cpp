#include "journal/partitario/CalcolaPartitario.h"
#include "platform/core/Testo.h"

#include "journal/partitario/ValoriPartitario.h"
#include "ledger/ProgressiviPConti.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"

#include <QHash>
#include <QSet>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

using platform::Importo;
using platform::Rounding;

namespace {

constexpr int ConInizio = 1;
constexpr int ConFine = 2;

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

// One row of an entry of the card, as the counter-account rule needs it.
struct Vicino {
    int nRiga = 0;
    Testo conto;
    Testo dareAvere;
    qint64 codiceIva = 0; // 0 for a row without VAT code
};

struct Registrazione {
    int prima = 0; // the card's row through which its rows were read
    std::vector<Vicino> righe;
};

// What the counter-account rule picked for one card row.
struct Scelta {
    bool trovata = false;
    bool diversi = false;
    Testo conto; // the first row found
};

// Account descriptions read in groups of this many codes.
constexpr int kCodiciPerLettura = 50;

// The first one or two rows, from `da` onwards in direction `passo`, on
// another side than `lato` and on another account than the card's.
int cerca(const std::vector<Vicino> &righe, int da, int passo, const Testo &lato, const Testo &contoScheda,
          const Vicino *trovati[2])
{
    int n = 0;
    for (int j = da; j >= 0 && j < int(righe.size()) && n < 2; j += passo) {
        const Vicino &v = righe[size_t(j)];
        if (v.dareAvere != lato && v.conto != contoScheda)
            trovati[n++] = &v;
    }
    return n;
}

QString taglia(const QString &s, int n) { return platform::primiCaratteri(s, n); }

} // namespace

// ---------------------------------------------------------------------------
TCalcolaPartitario::TCalcolaPartitario(QObject *owner, TDataModuleQuadrel *dataModule)
    : QObject(owner), m_dm(dataModule), m_dmRif(dataModule)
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
    m_progressivi = std::make_unique<TCalcoloProgrPConti>(nullptr, m_dmRif);
}

TCalcolaPartitario::~TCalcolaPartitario()
{
    m_principali.clear();
    m_vicini.clear();
    m_soggetto.reset();
    m_descrizioni.reset();
    m_progressivi.reset();
    if (m_tr && m_tr->active())
        m_tr->rollback();
}

db::Query &TCalcolaPartitario::principale(int limiti)
{
    auto &q = m_principali[limiti];
    if (!q) {
        q = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(),
                                        "SELECT\n"
                                        "  A.CONTO,\n"
                                        "  A.DAREAVERE,\n"
                                        "  A.IMPORTOTOTALE,\n"
                                        "  A.IMPOSTA,\n"
                                        "  A.CODICEIVA,\n"
                                        "  A.DESCRIZIONESUPPLEMENTARE AS PNOTAMOV_DESCR,\n"
                                        "  A.NRIGA,\n"
                                        "  B.CODICEINTERNO,\n"
                                        "  B.DATAREGISTRAZIONE,\n"
                                        "  B.NREGISTRAZIONE,\n"
                                        "  B.DESCRIZIONESUPPLEMENTARE AS PNOTA_DESCR,\n"
                                        "  B.NPROTOCOLLO,\n"
                                        "  B.NDOCUMENTO,\n"
                                        "  B.DATADOCUMENTO,\n"
                                        "  C.CODICE AS CAUSALE_CODICE,\n"
                                        "  C.DESCRIZIONE AS CAUSALE_DESCRIZIONE,\n"
                                        "  C.AUTOCOMPDESCRSINT,\n"
                                        "  C.DESCRIZIONESINTETICA AS CAUSALE_DESCRSINT,\n"
                                        "  C.AUTOCOMPNUMDOC,\n"
                                        "  C.AUTOCOMPSEPNUMDATA,\n"
                                        "  C.AUTOCOMPDATADOC\n"
                                        "FROM\n"
                                        "  PNOTAMOV A\n"
                                        "  INNER JOIN PNOTA B ON\n"
                                        "  A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                                        "  LEFT JOIN CAUSALI C ON\n"
                                        "  B.CAUSALE=C.CODICE\n"
                                        "WHERE\n"
                                        "  A.CONTO=:CONTO\n"
                                            + limitiSql(limiti)
                                            + "ORDER BY\n"
                                              "  B.DATAREGISTRAZIONE,\n"
                                              "  B.NREGISTRAZIONE,\n"
                                              "  A.NRIGA");
        q->prepare();
    }
    return *q;
}

// Every row of every entry that has a row of the card, reached from the
// card's rows: an entry with several rows on the account comes once per such
// row (`PRIMA` tells them apart). Without a date bound the headers are not
// needed to pick the entries.
db::Query &TCalcolaPartitario::vicini(int limiti)
{
    auto &q = m_vicini[limiti];
    if (!q) {
        q = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(),
                                        QString("SELECT\n"
                                                "  A.NRIGA AS PRIMA,\n"
                                                "  M.CODICEREGISTRAZIONE,\n"
                                                "  M.NRIGA,\n"
                                                "  M.CONTO,\n"
                                                "  M.DAREAVERE,\n"
                                                "  COALESCE(M.CODICEIVA,0) AS CODICEIVA\n"
                                                "FROM\n"
                                                "  PNOTAMOV A\n")
                                            + (limiti ? "  INNER JOIN PNOTA B ON\n"
                                                        "  A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                                                      : "")
                                            + "  INNER JOIN PNOTAMOV M ON\n"
                                              "  M.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE\n"
                                              "WHERE\n"
                                              "  A.CONTO=:CONTO\n"
                                            + limitiSql(limiti));
        q->prepare();
    }
    return *q;
}

QHash<QString, QString> TCalcolaPartitario::descrizioniConti(const QSet<QString> &codici)
{
    QHash<QString, QString> r;
    if (codici.isEmpty())
        return r;
    if (!m_descrizioni) {
        QString sql = QStringLiteral("SELECT CODICE, DESCRIZIONE FROM PCONTI WHERE CODICE IN (");
        for (int i = 0; i < kCodiciPerLettura; ++i)
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
        m_descrizioni = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(), sql + ")");
        m_descrizioni->prepare();
    }
    const QStringList tutti(codici.begin(), codici.end());
    for (qsizetype inizio = 0; inizio < tutti.size(); inizio += kCodiciPerLettura) {
        for (int i = 0; i < kCodiciPerLettura; ++i) {
            const qsizetype k = inizio + i;
            m_descrizioni->bind(i, k < tutti.size() ? tutti[k] : tutti[inizio]);
        }
        for (m_descrizioni->open(); !m_descrizioni->eof(); m_descrizioni->next())
            r.insert(m_descrizioni->value(0).toString(), m_descrizioni->value(1).toString());
        m_descrizioni->close();
    }
    return r;
}

void TCalcolaPartitario::bindLimiti(db::Query &q, int limiti, const QString &conto)
{
    q.bind("CONTO", conto);
    if (limiti & ConInizio)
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
    for (auto &[k, q] : m_vicini)
        q->close();
    if (m_descrizioni)
        m_descrizioni->close();
    m_tr->restart();

    const int limiti = (DataInizio.isValid() ? ConInizio : 0) | (DataFine.isValid() ? ConFine : 0);
    const Testo contoScheda = card.Conto;

    db::Query &q = principale(limiti);
    bindLimiti(q, limiti, card.Conto);
    q.open();
    if (q.eof()) {
        q.close();
        return;
    }

    // The rows of the card's entries, by entry, in row order.
    std::unordered_map<qint64, Registrazione> righeRegistrazioni;
    {
        db::Query &v = vicini(limiti);
        bindLimiti(v, limiti, card.Conto);
        v.open();
        const int iPrima = v.fieldIndex("PRIMA"), iReg = v.fieldIndex("CODICEREGISTRAZIONE"),
                  iRiga = v.fieldIndex("NRIGA"), iConto = v.fieldIndex("CONTO"), iDa = v.fieldIndex("DAREAVERE"),
                  iIva = v.fieldIndex("CODICEIVA");
        righeRegistrazioni.reserve(4096);
        for (; !v.eof(); v.next()) {
            Registrazione &reg = righeRegistrazioni[v.value(iReg).toLongLong()];
            const int prima = int(v.value(iPrima).toLongLong());
            if (reg.prima == 0)
                reg.prima = prima;
            else if (reg.prima != prima)
                continue; // the same entry again, through another of its rows
            Vicino r;
            r.nRiga = int(v.value(iRiga).toLongLong());
            r.conto = testo(v.value(iConto));
            r.dareAvere = testo(v.value(iDa));
            r.codiceIva = v.value(iIva).toLongLong();
            reg.righe.push_back(std::move(r));
        }
        v.close();
        for (auto &[k, reg] : righeRegistrazioni)
            std::sort(reg.righe.begin(), reg.righe.end(),
                      [](const Vicino &a, const Vicino &b) { return a.nRiga < b.nRiga; });
    }
    auto contropartita = [&](qint64 registrazione, int nRiga, const Testo &lato) -> Scelta {
        const auto it = righeRegistrazioni.find(registrazione);
        if (it == righeRegistrazioni.end())
            return {};
        const std::vector<Vicino> &righe = it->second.righe;
        const int i = int(std::lower_bound(righe.begin(), righe.end(), nRiga,
                                           [](const Vicino &a, int n) { return a.nRiga < n; })
                          - righe.begin());
        const int dopo = int(std::upper_bound(righe.begin(), righe.end(), nRiga,
                                              [](int n, const Vicino &a) { return n < a.nRiga; })
                             - righe.begin());
        const Vicino *trovati[2] = {nullptr, nullptr};
        int passo = 0;
        int n = 0;
        const bool dare = lato && *lato == QLatin1String("D");
        for (int tentativo = 0; tentativo < 2 && n == 0; ++tentativo) {
            passo = (dare == (tentativo == 0)) ? 1 : -1;
            n = passo > 0 ? cerca(righe, dopo, 1, lato, contoScheda, trovati)
                          : cerca(righe, i - 1, -1, lato, contoScheda, trovati);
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

    // The rows of the card are read whole before they are composed: their
    // count sizes the card and the progress.
    std::vector<std::vector<QVariant>> letti;
    for (; !q.eof(); q.next())
        letti.push_back(q.row());
    const auto campo = [&q](const char *nome) { return q.fieldIndex(QLatin1String(nome)); };
    const int fDareAvere = campo("DAREAVERE"), fImporto = campo("IMPORTOTOTALE"), fImposta = campo("IMPOSTA"),
              fCodiceIva = campo("CODICEIVA"), fDescrMov = campo("PNOTAMOV_DESCR"), fNRiga = campo("NRIGA"),
              fCodice = campo("CODICEINTERNO"), fData = campo("DATAREGISTRAZIONE"),
              fNReg = campo("NREGISTRAZIONE"), fDescrPNota = campo("PNOTA_DESCR"), fProt = campo("NPROTOCOLLO"),
              fNDoc = campo("NDOCUMENTO"), fDataDoc = campo("DATADOCUMENTO"), fCausale = campo("CAUSALE_CODICE"),
              fCausaleDescr = campo("CAUSALE_DESCRIZIONE"), fAutoSint = campo("AUTOCOMPDESCRSINT"),
              fSint = campo("CAUSALE_DESCRSINT"), fAutoNum = campo("AUTOCOMPNUMDOC"),
              fSep = campo("AUTOCOMPSEPNUMDATA"), fAutoData = campo("AUTOCOMPDATADOC");
    q.close();

    card.NumeroRighe = int32_t(letti.size());
    card.Righe.clear();
    card.Righe.reserve(letti.size() + 1);
    if (BarraProgresso)
        BarraProgresso->setValue(0);

    if (RiportaTotaliIniziali && DataInizio.isValid()) {
        ++card.NumeroRighe;
        TProgrPConti p;
        p.Conto = card.Conto;
        m_progressivi->Calcola(p, QDate(), DataInizio.addDays(-1));
        card.TotaleDare = importoPartitario(p.TotaleDare);
        card.TotaleAvere = importoPartitario(p.TotaleAvere);
        TPartitario_Riga apertura;
        apertura.Dare = card.TotaleDare;
        apertura.Avere = card.TotaleAvere;
        apertura.DescrizioneOperazione = QStringLiteral("Totali iniziali");
        apertura.SaldoProg = (card.TotaleDare - card.TotaleAvere).rounded(2, Rounding::HalfEven);
        card.Righe.push_back(std::move(apertura));
    }

    if (!m_ordineDescSupp) {
        bool ok = false;
        const int letto = m_dm->Sessione()->ValoreTabX(QStringLiteral("OrdineDescSupp"), false).trimmed().toInt(&ok);
        m_ordineDescSupp = ok ? letto : 0;
    }
    const int ordine = *m_ordineDescSupp;

    std::vector<std::pair<size_t, QString>> daDescrivere;
    QSet<QString> codici;
    const size_t totale = letti.size();
    int ultimoProgresso = -1;
    for (size_t k = 0; k < totale; ++k) {
        const std::vector<QVariant> &r = letti[k];
        if (BarraProgresso) {
            const int progresso = int(std::lround(double(k + 1) / double(totale) * 100.0));
            if (progresso != ultimoProgresso)
                BarraProgresso->setValue(ultimoProgresso = progresso);
        }
        TPartitario_Riga riga;
        riga.CodiceInternoReg = int32_t(r[size_t(fCodice)].toLongLong());
        riga.DataRegistrazione = r[size_t(fData)].toDate();
        riga.NRegistrazione = int32_t(r[size_t(fNReg)].toLongLong());

        const bool conCausale = !r[size_t(fCausale)].isNull();
        riga.Causale = conCausale ? r[size_t(fCausaleDescr)].toString() : QStringLiteral("Causale sconosciuta");

        riga.DescrizioneSupplementare = ComponiDescrizioneSupplementare(ordine, r[size_t(fDescrPNota)].toString(),
                                                                        r[size_t(fDescrMov)].toString());

        const bool rigaIva = r[size_t(fCodiceIva)].toLongLong() > 0;
        const Importo importo = importoPartitario(r[size_t(rigaIva ? fImposta : fImporto)]);
        const Testo lato = testo(r[size_t(fDareAvere)]);
        if (lato && *lato == QLatin1String("D")) {
            riga.Dare = importo;
            card.TotaleDare += importo;
        } else if (lato && *lato == QLatin1String("A")) {
            riga.Avere = importo;
            card.TotaleAvere += importo;
        }
        riga.SaldoProg = (card.TotaleDare - card.TotaleAvere).rounded(2, Rounding::HalfEven);

        // A counter-account is named by its account's description: those
        // are read after the rows, together.
        const Scelta scelta = contropartita(r[size_t(fCodice)].toLongLong(), int(r[size_t(fNRiga)].toLongLong()), lato);
        if (scelta.diversi)
            riga.ControPartita = QStringLiteral("DIVERSI");
        else if (scelta.trovata) {
            if (scelta.conto) {
                daDescrivere.push_back({card.Righe.size(), *scelta.conto});
                codici.insert(*scelta.conto);
            } else
                riga.ControPartita = QStringLiteral("Conto sconosciuto");
        }

        DatiCausale causale;
        causale.presente = conCausale;
        if (conCausale) {
            causale.autoDescrizioneSintetica = int(r[size_t(fAutoSint)].toLongLong());
            causale.descrizioneSintetica = r[size_t(fSint)].toString();
            causale.autoNumeroDocumento = int(r[size_t(fAutoNum)].toLongLong());
            causale.separatoreNumeroData = r[size_t(fSep)].toString();
            causale.autoDataDocumento = int(r[size_t(fAutoData)].toLongLong());
        }
        riga.DataDocumento = r[size_t(fDataDoc)].toDate();
        riga.NumeroDocumento = r[size_t(fNDoc)].toString();
        riga.DescrizioneOperazione = ComponiDescrizioneOperazione(causale, riga.NumeroDocumento, riga.DataDocumento,
                                                                  riga.Causale, riga.DescrizioneSupplementare);
        riga.NProtocollo = int32_t(r[size_t(fProt)].toLongLong());
        card.Righe.push_back(std::move(riga));
    }

    const QHash<QString, QString> descrizioni = descrizioniConti(codici);
    for (const auto &[indice, conto] : daDescrivere) {
        const QString d = descrizioni.value(conto);
        card.Righe[indice].ControPartita = d.isEmpty() ? QStringLiteral("Conto sconosciuto") : d;
    }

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
