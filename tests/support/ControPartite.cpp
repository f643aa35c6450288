#include "tests/support/ControPartite.h"

#include <algorithm>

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

QString senzaBlanchiFinali(QString s)
{
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}

// "a IS DISTINCT FROM b" on texts and numbers.
bool distinti(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() != b.isNull();
    return senzaBlanchiFinali(a.toString()) != senzaBlanchiFinali(b.toString());
}

} // namespace

ControPartita contropartitaDiRiferimento(const std::vector<RigaDiRiferimento> &righe, const QVariant &nriga,
                                         const QVariant &dareAvere, const QVariant &conto)
{
    const qint64 n = nriga.toLongLong();
    // The "before" list (NRIGA < row, descending) or the "after" one
    // (NRIGA > row, ascending): at most two rows on another side than the
    // row and on another account than the card's.
    const auto vicine = [&](bool dopo) {
        std::vector<RigaDiRiferimento> l;
        for (const RigaDiRiferimento &r : righe) {
            const qint64 m = r.nriga.toLongLong();
            if ((dopo ? m > n : m < n) && distinti(r.dareAvere, dareAvere) && distinti(r.conto, conto))
                l.push_back(r);
        }
        std::sort(l.begin(), l.end(), [dopo](const RigaDiRiferimento &a, const RigaDiRiferimento &b) {
            return dopo ? a.nriga.toLongLong() < b.nriga.toLongLong() : a.nriga.toLongLong() > b.nriga.toLongLong();
        });
        if (l.size() > 2)
            l.resize(2);
        return l;
    };
    // 1. A Dare row asks "after" first, any other row "before" first.
    const bool dare = !dareAvere.isNull() && dareAvere.toString() == "D";
    ControPartita c;
    for (const bool dopo : {dare, !dare}) {
        const std::vector<RigaDiRiferimento> l = vicine(dopo);
        if (l.empty())
            continue;
        // 2. The first row found names it.
        c.tipo = 1;
        c.conto = l[0].conto;
        // 3. DIVERSI: a second row, adjacent, on another account, no VAT code.
        if (l.size() == 2 && l[1].nriga.toLongLong() == l[0].nriga.toLongLong() + (dopo ? 1 : -1)
            && distinti(l[1].conto, l[0].conto) && l[1].codiceIva.toLongLong() == 0)
            c.tipo = 2;
        return c;
    }
    // 4. Neither finds a row: nothing.
    return c;
}

ControPartiteDiRiferimento::ControPartiteDiRiferimento(db::Database &archivio, db::Transaction &tr)
    : m_righe(std::make_unique<db::Query>(
          archivio, &tr, db::Sql(u"SELECT NRIGA, CONTO, DAREAVERE, CODICEIVA FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?"))),
      m_descrizione(std::make_unique<db::Query>(archivio, &tr, db::Sql(u"SELECT DESCRIZIONE FROM PCONTI WHERE CODICE=?")))
{
}

ControPartiteDiRiferimento::~ControPartiteDiRiferimento() = default;

ControPartita ControPartiteDiRiferimento::cerca(const QVariant &registrazione, const QVariant &riga,
                                                const QVariant &dareAvere, const QVariant &conto)
{
    std::vector<RigaDiRiferimento> righe;
    m_righe->bind(0, registrazione);
    for (m_righe->open(); !m_righe->eof(); m_righe->next())
        righe.push_back({m_righe->value(0), m_righe->value(1), m_righe->value(2), m_righe->value(3)});
    m_righe->close();
    ControPartita c = contropartitaDiRiferimento(righe, riga, dareAvere, conto);
    if (c.tipo == 1) {
        if (!c.conto.isNull()) {
            m_descrizione->bind(0, c.conto);
            c.descrizione = m_descrizione->scalar().toString();
        }
        if (c.descrizione.isEmpty())
            c.descrizione = QStringLiteral("Conto sconosciuto");
    }
    return c;
}

} // namespace qt
