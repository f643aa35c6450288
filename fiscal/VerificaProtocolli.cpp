/*
 * Checks the VAT protocol numbers of one calendar year, register by register, and builds the
 * report text. Esegui loads the register list, then runs its lambda passo over it: the first run
 * pairs the gap and duplicate searches, and the second, for the date order, happens only when the
 * first left no text. The three SQL texts return the same columns and take the same parameters,
 * which lets one loop bind, read and format them all. The register list and the searches share one
 * read-only transaction.
 */
#include "fiscal/VerificaProtocolli.h"

#include "platform/db/Database.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace fiscal {

namespace {

struct Registro {
    QString codice;
    int numero = 0;
    QString descrizione;
    QString tipoIva;
};

// The registrations of a register and year: with no predecessor in the
// sequence (gaps), or with a lower protocol number bearing a later date.
const char *const kBuchi =
    "SELECT A.NPROTOCOLLO, A.NREGISTRAZIONE, A.DATAREGISTRAZIONE FROM PNOTA A\n"
    "WHERE A.TIPOREGISTROIVA=:CODICE AND A.NREGISTROIVA=:NUMERO\n"
    "  AND A.DATAREGISTRAZIONE BETWEEN :INIZIO AND :FINE AND A.NPROTOCOLLO>1\n"
    "  AND NOT EXISTS (SELECT 1 FROM PNOTA B\n"
    "    WHERE B.TIPOREGISTROIVA=A.TIPOREGISTROIVA AND B.NREGISTROIVA=A.NREGISTROIVA\n"
    "      AND B.DATAREGISTRAZIONE BETWEEN :INIZIO2 AND :FINE2 AND B.NPROTOCOLLO=A.NPROTOCOLLO-1)\n"
    "ORDER BY A.NPROTOCOLLO";
// The registrations of a register and year whose protocol number another
// registration of the same register and year also holds: each of them is
// named, so that the user finds the one to renumber.
const char *const kDoppi =
    "SELECT A.NPROTOCOLLO, A.NREGISTRAZIONE, A.DATAREGISTRAZIONE FROM PNOTA A\n"
    "WHERE A.TIPOREGISTROIVA=:CODICE AND A.NREGISTROIVA=:NUMERO\n"
    "  AND A.DATAREGISTRAZIONE BETWEEN :INIZIO AND :FINE AND A.NPROTOCOLLO>0\n"
    "  AND EXISTS (SELECT 1 FROM PNOTA B\n"
    "    WHERE B.TIPOREGISTROIVA=A.TIPOREGISTROIVA AND B.NREGISTROIVA=A.NREGISTROIVA\n"
    "      AND B.DATAREGISTRAZIONE BETWEEN :INIZIO2 AND :FINE2 AND B.NPROTOCOLLO=A.NPROTOCOLLO\n"
    "      AND B.CODICEINTERNO<>A.CODICEINTERNO)\n"
    "ORDER BY A.NPROTOCOLLO, A.DATAREGISTRAZIONE, A.NREGISTRAZIONE";
// Lists the higher number of an out-of-order pair: if protocol 4 is dated 12/03 and protocol 5 is
// dated 10/03, number 5 is returned. Both comparisons are strict, so registrations sharing a date
// pass.
const char *const kCronologia =
    "SELECT A.NPROTOCOLLO, A.NREGISTRAZIONE, A.DATAREGISTRAZIONE FROM PNOTA A\n"
    "WHERE A.TIPOREGISTROIVA=:CODICE AND A.NREGISTROIVA=:NUMERO\n"
    "  AND A.DATAREGISTRAZIONE BETWEEN :INIZIO AND :FINE AND A.NPROTOCOLLO IS NOT NULL\n"
    "  AND EXISTS (SELECT 1 FROM PNOTA B\n"
    "    WHERE B.TIPOREGISTROIVA=A.TIPOREGISTROIVA AND B.NREGISTROIVA=A.NREGISTROIVA\n"
    "      AND B.DATAREGISTRAZIONE BETWEEN :INIZIO2 AND :FINE2 AND B.NPROTOCOLLO<A.NPROTOCOLLO\n"
    "      AND B.DATAREGISTRAZIONE>A.DATAREGISTRAZIONE)\n"
    "ORDER BY A.NPROTOCOLLO";

} // namespace

EsitoVerificaProtocolli VerificaProtocolli::Esegui(int anno, const std::function<void(const QString &, int)> &avanzamento)
{
    db::TransactionParams par;
    par.readOnly = true;
    db::Transaction t(m_db, par);
    t.start();
    std::vector<Registro> registri;
    {
        // The left join keeps a register whose code has no TIPOREG row, so it is still checked.
        db::Query q(m_db, &t,
                    u"SELECT A.CODICE, A.NUMERO, A.DESCRIZIONE, B.TIPOIVA FROM REGIVA A LEFT JOIN "
                     "TIPOREG B ON A.CODICE=B.CODICE ORDER BY A.CODICE, A.NUMERO");
        for (q.open(); !q.eof(); q.next())
            registri.push_back({q.asString(QStringLiteral("CODICE")), int(q.asInt(QStringLiteral("NUMERO"))),
                                q.asString(QStringLiteral("DESCRIZIONE")), q.asString(QStringLiteral("TIPOIVA"))});
    }
    // The searches include both days. Their subqueries are held to the same year, so a number 7 of
    // the previous year does not count as the predecessor of a number 8 in this one.
    const QDate inizio(anno, 1, 1), fine(anno, 12, 31);
    const int totale = int(registri.size());

    struct Ricerca {
        const char *sql;
        QString prefisso;
    };
    // One step: for each register, the lines of every search in turn under
    // one heading.
    auto passo = [&](std::initializer_list<Ricerca> ricerche, bool cronologia, const QString &avviso) {
        // The notice text goes out only with this call; the calls made per register pass an empty
        // text and move just the percentage.
        if (avanzamento)
            avanzamento(avviso, 0);
        QString testo;
        // Each search is built once and reopened with new parameters for each register; the
        // queries stand in the same order as ricerche, which the index i relies on.
        std::vector<std::unique_ptr<db::Query>> query;
        for (const Ricerca &r : ricerche)
            query.push_back(std::make_unique<db::Query>(m_db, &t, db::Sql::Composta(QString::fromLatin1(r.sql))));
        for (int n = 0; n < totale; ++n) {
            const Registro &r = registri[size_t(n)];
            // Counted before the skip below, so a register passed over moves the progress too:
            // three registers give 33, 67 and 100. With no registers the loop does not run, so
            // totale is never a zero divisor.
            if (avanzamento)
                avanzamento(QString(), int(std::lround(double(n + 1) / totale * 100.0)));
            // Only the date order search passes over type C registers; gaps and duplicates are
            // looked for in them as well.
            if (cronologia && r.tipoIva == QLatin1String("C"))
                continue;
            QString righe;
            size_t i = 0;
            for (const Ricerca &ricerca : ricerche) {
                db::Query &q = *query[i++];
                q.bind(QStringLiteral("CODICE"), r.codice);
                q.bind(QStringLiteral("NUMERO"), r.numero);
                q.bind(QStringLiteral("INIZIO"), inizio);
                q.bind(QStringLiteral("FINE"), fine);
                q.bind(QStringLiteral("INIZIO2"), inizio);
                q.bind(QStringLiteral("FINE2"), fine);
                for (q.open(); !q.eof(); q.next())
                    righe += ricerca.prefisso + QStringLiteral("N° ") +
                             QString::number(q.asInt(QStringLiteral("NPROTOCOLLO"))) + QStringLiteral(" (Reg. n° ") +
                             QString::number(q.asInt(QStringLiteral("NREGISTRAZIONE"))) + QStringLiteral(" del ") +
                             q.asDate(QStringLiteral("DATAREGISTRAZIONE")).toString(QStringLiteral("dd/MM/yyyy")) +
                             QStringLiteral(")\r\n");
                q.close();
            }
            // The heading is written only above findings, so an empty result means that no
            // register had any. The choice of running the second step rests on this.
            if (!righe.isEmpty())
                testo += QStringLiteral("> Reg. IVA ") + r.codice + QString::number(r.numero) + QStringLiteral(" - ") +
                         r.descrizione + QStringLiteral("\r\n") + righe;
        }
        return testo;
    };

    // A gap is reported at the number that follows it, not once per missing number: with protocols
    // 1, 2 and 5 the report names 5, not 3 and 4. Number 1 needs no predecessor, but a year that
    // starts at 3 reports 3.
    EsitoVerificaProtocolli esito;
    // A number used twice is as wrong as a missing one, and neither lets
    // the date order be judged: both are findings of the first step.
    esito.Testo = passo({{kBuchi, QStringLiteral("- Verificare sequenza protocollo al ")},
                         {kDoppi, QStringLiteral("- Verificare protocollo duplicato ")}},
                        false,
                        QStringLiteral("Verifica presenza buchi nella sequenza dei numeri protocollo\n(step 1 di 2)"));
    if (esito.Testo.isEmpty()) {
        esito.UltimoPasso = EsitoVerificaProtocolli::Passo::Cronologia;
        esito.Testo = passo({{kCronologia, QStringLiteral("- Verificare data registrazione con protocollo ")}}, true,
                            QStringLiteral("Verifica cronologia nella sequenza dei numeri protocollo\n- solo reg. IVA "
                                           "vendite -\n(step 2 di 2)"));
    }
    t.commit();
    return esito;
}

} // namespace fiscal
