/*
 * Builds the journal book in two stages: registrations are read from the database into memory,
 * then laid out as page and row records of a print job. ComponiDatiStampaGiornale does the
 * reading, and ImpaginaLibroGiornale the layout, without database access. RigheRegistrazione
 * counts in advance the lines a registration will take, so that the layout can decide on a page
 * break before writing; both must therefore follow the same rules about which lines exist.
 * PreparaStampaGiornale ties the job together: constants first, then the field definitions, then
 * the rows.
 */
#include "fiscal/LibroGiornale.h"

#include "fiscal/DatiAzienda.h"
#include "fiscal/LetturaGiornale.h"
#include "framework/print/StampaQXVStampa2.h"
#include "journal/partitario/TStampaPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"

#include <QApplication>

#include <cmath>

namespace fiscal {

using platform::Importo;
using namespace giornale;

void ResetDatiStampa(TDatiStampaGiornale &dati)
{
    for (auto &r : dati.Registrazioni)
        r.Movimenti.clear();
    dati.Registrazioni.clear();
}

namespace {

// Turns a NULL column into an empty string, the value the layout's isEmpty tests take as "nothing
// to print".
QString testo(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

// Replaces whatever dati held. The query gives one record per journal row with the registration's
// columns repeated, and the loop folds them back into registrations with their movements.
// progresso may be empty; the count that feeds it is then skipped.
void ComponiDatiStampaGiornale(db::Database &archivio, const SelezioneGiornale &s, TDatiStampaGiornale &dati,
                               const std::function<void(int)> &progresso)
{
    ResetDatiStampa(dati);
    if (progresso)
        progresso(0);
    // The range and the options, shared by the count and the reading.
    QString condizioni = s.NumeroIniziale ? QStringLiteral("(A.DATAREGISTRAZIONE>:DATA1 OR (A.DATAREGISTRAZIONE=:DATA1B AND "
                                                           "A.NREGISTRAZIONE>=:NUMERO1))")
                                          : QStringLiteral("A.DATAREGISTRAZIONE>=:DATA1");
    // A number limits only the registrations of its own boundary date. From 10 March number 5 to
    // 12 March number 3, everything dated 11 March is included whatever its number.
    condizioni += s.NumeroFinale ? QStringLiteral(" AND (A.DATAREGISTRAZIONE<:DATA2 OR (A.DATAREGISTRAZIONE=:DATA2B AND "
                                                  "A.NREGISTRAZIONE<=:NUMERO2))")
                                 : QStringLiteral(" AND A.DATAREGISTRAZIONE<=:DATA2");
    if (s.EscludiFatture)
        condizioni += QStringLiteral(" AND A.NPROTOCOLLO IS NULL");
    // The grouping below relies on this order: CODICEINTERNO comes before NRIGA, so the rows of
    // one registration are contiguous even when two share date and number. The LEFT JOINs keep
    // registrations without rows and rows with an unknown account. The conditions name only
    // columns of PNOTA A, which lets the count reuse them without the joins.
    const QString sql = QStringLiteral(
        "SELECT A.CODICEINTERNO, A.NREGISTRAZIONE, A.DATAREGISTRAZIONE, A.CAUSALE, B.DESCRIZIONE AS DESCRIZIONE_CAUSALE,\n"
        "  A.DATADOCUMENTO, A.NDOCUMENTO, A.DESCRIZIONESUPPLEMENTARE,\n"
        "  M.NRIGA, M.CONTO, C.DESCRIZIONE AS DESCRIZIONE_CONTO, M.DAREAVERE, M.CODICEIVA, M.IMPOSTA, M.IMPORTOTOTALE,\n"
        "  M.DESCRIZIONESUPPLEMENTARE AS DESCRIZIONE_RIGA\n"
        "FROM PNOTA A\n"
        "  LEFT JOIN CAUSALI B ON A.CAUSALE=B.CODICE\n"
        "  LEFT JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE=A.CODICEINTERNO\n"
        "  LEFT JOIN PCONTI C ON C.CODICE=M.CONTO\n"
        "WHERE ") + condizioni +
        QStringLiteral("\nORDER BY A.DATAREGISTRAZIONE, A.NREGISTRAZIONE, A.CODICEINTERNO, M.NRIGA");
    // Binds the number parameters only when the conditions contain them. DATA1B and DATA2B repeat
    // the two dates for the comparison on the boundary day.
    const auto lega = [&s](db::Query &q) {
        q.bind(QStringLiteral("DATA1"), s.DataIniziale);
        q.bind(QStringLiteral("DATA2"), s.DataFinale);
        if (s.NumeroIniziale) {
            q.bind(QStringLiteral("DATA1B"), s.DataIniziale);
            q.bind(QStringLiteral("NUMERO1"), *s.NumeroIniziale);
        }
        if (s.NumeroFinale) {
            q.bind(QStringLiteral("DATA2B"), s.DataFinale);
            q.bind(QStringLiteral("NUMERO2"), *s.NumeroFinale);
        }
    };

    db::Transaction t(archivio, soloLettura());
    t.start();
    // The registrations counted first: the progress moves as each starts.
    qint64 totale = 0;
    if (progresso) {
        db::Query c(archivio, &t, db::Sql::Composta(QStringLiteral("SELECT COUNT(*) FROM PNOTA A WHERE ") + condizioni));
        lega(c);
        totale = c.scalar().toLongLong();
    }
    int ultimo = 0;
    db::Query q(archivio, &t, db::Sql::Composta(sql));
    lega(q);
    qint64 corrente = -1;
    // The position of CODICEINTERNO in the SELECT list, which must stay first there.
    const int iCodice = 0;
    for (q.open(); !q.eof(); q.next()) {
        const qint64 chiave = q.value(iCodice).toLongLong();
        // The test for an empty list makes the first record open a registration whatever its key,
        // so back() further down always has an element.
        if (dati.Registrazioni.empty() || chiave != corrente) {
            corrente = chiave;
            TDatiRegistrazioneGiornale r;
            r.CodiceInterno = chiave;
            // The printed number is a running one, not NREGISTRAZIONE: with PrimoNumero 101 the
            // registrations become 101, 102, 103. The size is read before the push, so the first
            // gets PrimoNumero itself.
            r.Numero = s.PrimoNumero + int(dati.Registrazioni.size());
            r.DataRegistrazione = q.asDate(QStringLiteral("DATAREGISTRAZIONE"));
            r.CodiceCausale = testo(q.value(QStringLiteral("CAUSALE")));
            r.DescrizioneCausale = testo(q.value(QStringLiteral("DESCRIZIONE_CAUSALE")));
            const QDate dd = q.asDate(QStringLiteral("DATADOCUMENTO"));
            r.DataDocumento = dd.isValid() ? dd.toString(QStringLiteral("dd/MM/yyyy")) : QString();
            r.NDocumento = testo(q.value(QStringLiteral("NDOCUMENTO")));
            r.DescrizioneSupplementare = testo(q.value(QStringLiteral("DESCRIZIONESUPPLEMENTARE")));
            dati.Registrazioni.push_back(std::move(r));
            if (progresso && totale > 0) {
                const int p = int(std::lround(double(dati.Registrazioni.size()) / double(totale) * 100.0));
                // Reports only when the whole percentage changes. With 3 registrations the calls
                // are 33, 67 and 100; with 1000, the first three round to 0 and cause no call.
                if (p != ultimo) {
                    ultimo = p;
                    progresso(p);
                }
            }
        }
        if (q.isNull(QStringLiteral("NRIGA")))
            continue; // a registration without rows
        TDatiMovimentoGiornale m;
        m.Conto = testo(q.value(QStringLiteral("CONTO")));
        m.DescrizioneConto = testo(q.value(QStringLiteral("DESCRIZIONE_CONTO")));
        m.DescrizioneSupplementare = testo(q.value(QStringLiteral("DESCRIZIONE_RIGA")));
        const Importo imposta = q.asImporto(QStringLiteral("IMPOSTA"));
        // A row with a VAT code and a tax other than zero counts for its tax alone: tax 22.00 and
        // total 122.00 give 22.00. With no code, or a tax of zero, the total is used.
        const Importo importo = !q.isNull(QStringLiteral("CODICEIVA")) && !imposta.isZero()
                                    ? imposta
                                    : q.asImporto(QStringLiteral("IMPORTOTOTALE"));
        // Anything other than exactly "D", NULL included, goes to the credit side.
        if (testo(q.value(QStringLiteral("DAREAVERE"))) == QLatin1String("D"))
            m.Dare = importo;
        else
            m.Avere = importo;
        dati.Registrazioni.back().Movimenti.push_back(std::move(m));
    }
    q.close();
    t.commit();
}

namespace {

// Decides whether a movement after the first takes a line. The first is not tested, because it
// shares the registration's opening line.
bool righeStampata(const TDatiMovimentoGiornale &m) { return !m.Conto.isEmpty() || !m.DescrizioneConto.isEmpty(); }

bool secondaRiga(const TDatiRegistrazioneGiornale &r)
{
    return !r.CodiceCausale.isEmpty() || !r.DescrizioneCausale.isEmpty() || !r.NDocumento.isEmpty();
}

// When this line is printed it also suppresses the descriptions of the single movements, in the
// count and in the layout alike.
bool testataStampata(const TDatiRegistrazioneGiornale &r, const OpzioniLayoutGiornale &o)
{
    return o.DescrizioneTestata && !r.DescrizioneSupplementare.isEmpty();
}

// Field positions in the rows table, counted from 1 in the order DefinisciCampiLibroGiornale adds
// them. A field added or moved there must be added or moved here too, or values land in the wrong
// column.
enum Campo { FineBlocco = 1, Numero, DataRegistrazione, Dare, Avere, Codifica, Descrizione, RiferimentoDocumento };

// Rounds halves to the even cent: 0.125 becomes 0.12 and 0.135 becomes 0.14.
QVariant importo(const Importo &v) { return QVariant::fromValue(v.rounded(2, platform::Rounding::HalfEven)); }

} // namespace

int RigheRegistrazione(const TDatiRegistrazioneGiornale &r, const OpzioniLayoutGiornale &o)
{
    int i = 1;
    if (secondaRiga(r))
        ++i;
    const bool testata = testataStampata(r, o);
    if (testata)
        ++i;
    const bool movimenti = o.DescrizioneMovimenti && !testata;
    if (movimenti && !r.Movimenti.empty() && !r.Movimenti[0].DescrizioneSupplementare.isEmpty())
        ++i;
    for (size_t k = 1; k < r.Movimenti.size(); ++k) {
        const auto &m = r.Movimenti[k];
        if (!righeStampata(m))
            continue;
        ++i;
        if (movimenti && !m.DescrizioneSupplementare.isEmpty())
            ++i;
    }
    return i;
}

void DefinisciCampiLibroGiornale(stampa::TStQXVStampa2 &job)
{
    using namespace stampa;
    job.InizializzaStruttura();
    job.Testate.AggiungiCampo(QStringLiteral("NPagina"), tipo::Intero, false, 0);
    TStQXVTabella &r = job.Righe;
    r.AggiungiCampo(QStringLiteral("FineBlocco"), tipo::Intero, false, 0);
    r.AggiungiCampo(QStringLiteral("Numero"), tipo::Intero, false, 0);
    r.AggiungiCampo(QStringLiteral("DataRegistrazione"), tipo::Data, false, 0);
    r.AggiungiCampo(QStringLiteral("Dare"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("Avere"), tipo::BCD, false, 2);
    r.AggiungiCampo(QStringLiteral("Codifica"), tipo::Stringa, false, 11);
    r.AggiungiCampo(QStringLiteral("Descrizione"), tipo::Stringa, false, 30);
    r.AggiungiCampo(QStringLiteral("RiferimentoDocumento"), tipo::Stringa, false, 20);
    // Comes after all the fields of both tables have been added; rows are appended only
    // afterwards.
    job.CreaDataSet();
}

// Returns the number of the last page. Without registrations no page is opened and the result is
// PrimaPagina - 1. The job's fields must already be defined.
int ImpaginaLibroGiornale(stampa::TStQXVStampa2 &job, const TDatiStampaGiornale &dati, const OpzioniLayoutGiornale &o)
{
    stampa::TStQXVTabella &t = job.Testate;
    stampa::TStQXVTabella &r = job.Righe;
    const int R = o.RighePerPagina;
    int P = o.PrimaPagina - 1;
    // Starts as if a page were full, so the first registration fails the fit test and opens page
    // PrimaPagina.
    int U = R;
    bool rigaAperta = false; // the last row appended is still open (FineBlocco can be set)
    // A row is posted late, when the next one starts or its block ends, because only then is it
    // known whether it must carry FineBlocco. With no row open the call does nothing.
    auto chiudiRiga = [&](int fine) {
        if (!rigaAperta)
            return;
        if (fine)
            r.ImpostaValore(FineBlocco, 1);
        r.Post();
        rigaAperta = false;
    };
    auto nuovaPagina = [&] {
        chiudiRiga(0);
        ++P;
        t.Append();
        t.ImpostaValore(QStringLiteral("NPagina"), P);
        t.Post();
        U = 0;
    };
    auto riga = [&] {
        chiudiRiga(0);
        r.Append();
        r.ImpostaValore(FineBlocco, 0);
        rigaAperta = true;
        ++U;
    };
    // Writes into the row currently open, so riga() must have been called first. The texts are cut
    // to the lengths of their fields.
    auto movimento = [&](const TDatiMovimentoGiornale &m) {
        r.ImpostaValore(Codifica, m.Conto.left(11));
        r.ImpostaValore(Descrizione, m.DescrizioneConto.left(30));
        r.ImpostaValore(Dare, importo(m.Dare));
        r.ImpostaValore(Avere, importo(m.Avere));
    };

    for (const TDatiRegistrazioneGiornale &reg : dati.Registrazioni) {
        // With 50 rows a page and 45 used, a registration of 5 lines stays and one of 6 moves to a
        // new page. One of 60 lines starts here with 46 used, but not with 47.
        const int i = RigheRegistrazione(reg, o);
        // A registration that does not fit starts a page; one longer than a
        // page starts on the current page while 4 rows are left.
        if ((i <= R && U + i > R) || (i > R && U + 4 > R))
            nuovaPagina();
        riga();
        r.ImpostaValore(Numero, reg.Numero);
        if (reg.DataRegistrazione.isValid())
            r.ImpostaValore(DataRegistrazione, reg.DataRegistrazione);
        r.ImpostaValore(RiferimentoDocumento, reg.DataDocumento.left(20));
        // A registration without movements still gets its opening line, with account and amounts
        // left unset.
        if (!reg.Movimenti.empty())
            movimento(reg.Movimenti[0]);
        if (secondaRiga(reg)) {
            riga();
            r.ImpostaValore(Codifica, reg.CodiceCausale.left(11));
            r.ImpostaValore(Descrizione, reg.DescrizioneCausale.left(30));
            r.ImpostaValore(RiferimentoDocumento, reg.NDocumento.left(20));
        }
        // The opening part takes at most three lines: number and first movement, reason,
        // description. They fit in the four rows required above, given pages of at least four
        // rows, so no break is tested between them.
        const bool testata = testataStampata(reg, o);
        const bool movimenti = o.DescrizioneMovimenti && !testata;
        if (testata) {
            riga();
            r.ImpostaValore(Descrizione, reg.DescrizioneSupplementare.left(30));
        } else if (movimenti && !reg.Movimenti.empty() && !reg.Movimenti[0].DescrizioneSupplementare.isEmpty()) {
            riga();
            r.ImpostaValore(Descrizione, reg.Movimenti[0].DescrizioneSupplementare.left(30));
        }
        for (size_t k = 1; k < reg.Movimenti.size(); ++k) {
            const TDatiMovimentoGiornale &m = reg.Movimenti[k];
            if (!righeStampata(m))
                continue;
            const bool descr = movimenti && !m.DescrizioneSupplementare.isEmpty();
            const int g = descr ? 2 : 1;
            // Reached only by registrations longer than a page, since shorter ones were placed
            // whole. A movement and its description count together, so they are not split. The
            // last row on the page must be closed with the block mark before nuovaPagina, which
            // would otherwise post it unmarked.
            if (U + g > R) {
                chiudiRiga(1);
                nuovaPagina();
            }
            riga();
            movimento(m);
            if (descr) {
                riga();
                r.ImpostaValore(Descrizione, m.DescrizioneSupplementare.left(30));
            }
        }
        chiudiRiga(1);
    }
    chiudiRiga(0);
    return P;
}

// The caller owns the returned job. ultimaPagina is an output, the last page number used, from
// which a later print can continue the numbering.
std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaGiornale(ledger::TDataModuleQuadrel *dm, report::Engine *motore,
                                                             const TDatiStampaGiornale &dati,
                                                             const OpzioniStampaGiornale &o, int &ultimaPagina)
{
    auto job = LavoroStampaFiscale(dm, motore, QStringLiteral("StLibGio.LST"), QStringLiteral("Stampa libro giornale"),
                                   ledger::tipostampa::LibroGiornale, o.NumeraPagine, o.AggiungiAnno);
    stampa::TStQXVCostanti &c = job->Costanti;
    c.AggiungiStringa(QStringLiteral("AnnoCorrente"), 4, QString::number(o.Anno).left(4));
    c.AggiungiStringa(QStringLiteral("DataIniziale"), 10, o.DataIniziale.left(10));
    c.AggiungiStringa(QStringLiteral("DataFinale"), 10, o.DataFinale.left(10));
    c.AggiungiStringa(QStringLiteral("DataStampa"), 10, o.DataStampa.left(10));
    c.AggiungiFloat(QStringLiteral("TotaleIniziale"), o.TotaleIniziale);
    // Must precede the layout, which writes its rows by the field positions defined here.
    DefinisciCampiLibroGiornale(*job);
    ultimaPagina = ImpaginaLibroGiornale(*job, dati, o.Layout);
    return job;
}

} // namespace fiscal
