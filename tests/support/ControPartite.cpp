#include "tests/support/ControPartite.h"

namespace qt {

QString ControPartita::testo() const
{
    switch (tipo) {
    case 1:
        return descrizione;
    case 2:
        return QStringLiteral("DIVERSI");
    default:
        return QString();
    }
}

namespace {

std::unique_ptr<db::Query> vicina(db::Database &a, db::Transaction &tr, bool dopo)
{
    return std::make_unique<db::Query>(a, &tr,
                                       QString("SELECT FIRST 2\n"
                                               "  A.NRIGA,\n"
                                               "  A.CONTO,\n"
                                               "  B.DESCRIZIONE,\n"
                                               "  COALESCE(A.CODICEIVA,0) AS CODICEIVA\n"
                                               "FROM\n"
                                               "  PNOTAMOV A\n"
                                               "  LEFT JOIN PCONTI B ON\n"
                                               "  A.CONTO=B.CODICE\n"
                                               "WHERE\n"
                                               "  A.CODICEREGISTRAZIONE=:CODICEREGISTRAZIONE\n"
                                               "  AND\n"
                                               "  A.NRIGA%1:NRIGA\n"
                                               "  AND\n"
                                               "  A.DAREAVERE IS DISTINCT FROM :DAREAVERE\n"
                                               "  AND\n"
                                               "  A.CONTO IS DISTINCT FROM :CONTO\n"
                                               "ORDER BY\n"
                                               "  A.NRIGA%2")
                                           .arg(dopo ? ">" : "<", dopo ? "" : " DESC"));
}

} // namespace

ControPartiteDiRiferimento::ControPartiteDiRiferimento(db::Database &archivio, db::Transaction &tr)
    : m_prima(vicina(archivio, tr, false)), m_dopo(vicina(archivio, tr, true))
{
}

ControPartiteDiRiferimento::~ControPartiteDiRiferimento() = default;

ControPartita ControPartiteDiRiferimento::cerca(const QVariant &registrazione, const QVariant &riga,
                                                const QVariant &dareAvere, const QVariant &conto)
{
    db::Query *ordine[2] = {m_prima.get(), m_dopo.get()};
    if (dareAvere.toString() == "D")
        std::swap(ordine[0], ordine[1]);
    ControPartita c;
    for (db::Query *q : ordine) {
        q->bind("CODICEREGISTRAZIONE", registrazione);
        q->bind("NRIGA", riga);
        q->bind("DAREAVERE", dareAvere);
        q->bind("CONTO", conto);
        q->open();
        if (q->eof()) {
            q->close();
            continue;
        }
        const int nRiga = int(q->asInt("NRIGA"));
        c.tipo = 1;
        c.conto = q->value("CONTO");
        c.descrizione = q->asString("DESCRIZIONE");
        if (c.descrizione.isEmpty())
            c.descrizione = "Conto sconosciuto";
        if (q->next()) {
            const int passo = q == m_dopo.get() ? 1 : -1;
            if (q->asInt("NRIGA") == nRiga + passo && q->value("CONTO") != c.conto && q->asInt("CODICEIVA") == 0)
                c.tipo = 2;
        }
        q->close();
        break;
    }
    return c;
}

} // namespace qt
