/*
 * Answers the questions of the invoice checks with small keyed SELECTs on the archive that the
 * data module opens. The queries written here share one transaction, started by the first that
 * needs it and kept until the object is destroyed, while the reason lookups go straight to the
 * data module. A missing row comes back as an empty optional, an empty string or false, so the
 * caller decides what to refuse. The account lookup and the VAT code count are built on first use
 * and kept, so they must be released before the transaction they run in.
 */
#include "journal/RegoleIntraDb.h"
#include "ledger/NumeroDocumento.h"

#include "journal/LettureFtFornIntra.h"

#include "ledger/PianoDeiConti.h"
#include "ledger/TDataModuleQuadrel.h"

namespace journal::intra {

ArchivioIntraDb::ArchivioIntraDb(ledger::TDataModuleQuadrel &dm) : m_dm(dm) {}
// Defined here rather than in the header, where Sottoconti is only forward declared and unique_ptr
// could not delete it.
ArchivioIntraDb::~ArchivioIntraDb()
{
    // The statements go before their transaction.
    m_conti.reset();
    m_iva.reset();
}

db::Transaction &ArchivioIntraDb::lettura()
{
    // Started on demand, so an OK refused before any query opens no transaction. Read committed
    // lets a later query see what other users have committed in the meantime.
    if (!m_lettura) {
        m_lettura = std::make_unique<db::Transaction>(m_dm.Archivio(), db::TransactionParams::readCommitted());
        m_lettura->start();
    }
    return *m_lettura;
}

bool ArchivioIntraDb::DecodificaCausale(const QString &codice, ledger::TCausale &causale)
{
    return m_dm.DecodificaCausale(codice, causale);
}

bool ArchivioIntraDb::SezioneIvaIncompleta(const ledger::TCausale &causale, const platform::Importo &imposta)
{
    // The namespace is needed: unqualified, the name would find this two-argument member and hide
    // the free function.
    return intra::SezioneIvaIncompleta(m_dm, causale, imposta);
}

QString ArchivioIntraDb::TipoIvaRegistro(const QString &tipoRegistro)
{
    if (tipoRegistro.trimmed().isEmpty())
        return {};
    db::Query t(m_dm.Archivio(), &lettura(), "SELECT\n  TIPOIVA\nFROM\n  TIPOREG\nWHERE\n  CODICE=:CODICE");
    t.bind("CODICE", tipoRegistro.trimmed());
    t.open();
    // Upper-cased so that a stored "c" still equals the "C" callers compare with.
    return t.eof() ? QString() : t.asString("TIPOIVA").trimmed().toUpper();
}

std::optional<ArchivioIntra::Soggetto> ArchivioIntraDb::Fornitore(const QString &codice)
{
    db::Query f(m_dm.Archivio(), &lettura(),
                "SELECT\n  CONTO,\n  CONTROPARTITAABITUALE,\n  CODICEBANCA,\n  DESCRIZIONEBANCA,\n"
                "  CODICEBANCAABI,\n  CODICESPORTELLOCAB,\n  NCONTOCORRENTE,\n  NSBANCA,\n  CODICEIBAN,\n"
                "  CIN\nFROM\n  FORNITO\nWHERE\n  CODICE=:CODICE");
    f.bind("CODICE", codice);
    f.open();
    if (f.eof())
        return std::nullopt;
    Soggetto s;
    s.conto = f.asString("CONTO").trimmed();
    s.contropartita = f.asString("CONTROPARTITAABITUALE").trimmed();
    // The values are positional: whoever reads the list relies on this order, so a new column
    // belongs at the end.
    for (const char *c : {"CODICEBANCA", "DESCRIZIONEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE",
                          "NSBANCA", "CODICEIBAN", "CIN"})
        s.banca << f.asString(c).trimmed();
    return s;
}

std::optional<ArchivioIntra::Soggetto> ArchivioIntraDb::Cliente(const QString &codice)
{
    db::Query c(m_dm.Archivio(), &lettura(),
                "SELECT\n  CONTO,\n  CONTROPARTITAABITUALE\nFROM\n  CLIENTI\nWHERE\n  CODICE=:CODICE");
    c.bind("CODICE", codice);
    c.open();
    if (c.eof())
        return std::nullopt;
    Soggetto s;
    s.conto = c.asString("CONTO").trimmed();
    s.contropartita = c.asString("CONTROPARTITAABITUALE").trimmed();
    return s;
}

// Only a sottoconto takes postings: a mastro or conto of the chart is no
// account to write the registrations on.
bool ArchivioIntraDb::EsisteConto(const QString &codice)
{
    if (!m_conti)
        m_conti = std::make_unique<ledger::Sottoconti>(m_dm.Archivio(), lettura());
    return m_conti->Esiste(codice);
}

bool ArchivioIntraDb::EsisteCodiceIva(qint64 codice)
{
    // COUNT yields one row even for an unknown code, so scalar() has a number to read: 0 means
    // absent.
    if (!m_iva)
        m_iva = std::make_unique<db::Query>(m_dm.Archivio(), &lettura(),
                                            db::Sql(u"SELECT\n  COUNT(*) AS TOT\nFROM\n  CODIVA\nWHERE\n  CODICE=:CODICE"));
    db::Query &c = *m_iva;
    c.bind("CODICE", codice);
    return c.scalar().toLongLong() != 0;
}

std::optional<platform::Importo> ArchivioIntraDb::AliquotaIva(qint64 codice)
{
    const std::optional<CodiceIva> c = LeggiCodiceIva(m_dm.Archivio(), lettura(), codice);
    // A code with a zero rate still returns a value; only an absent code gives none.
    return c ? std::optional<platform::Importo>(c->aliquota) : std::nullopt;
}

std::optional<qint64> ArchivioIntraDb::TipoPagamento(qint64 codice)
{
    db::Query p(m_dm.Archivio(), &lettura(), "SELECT\n  TIPOPAGAMENTO\nFROM\n  PAGAMENT\nWHERE\n  CODICE=:CODICE");
    p.bind("CODICE", codice);
    p.open();
    if (p.eof())
        return std::nullopt;
    // NULL becomes 0, which stays distinct from the empty result for unknown terms.
    return p.isNull("TIPOPAGAMENTO") ? 0 : p.asInt("TIPOPAGAMENTO");
}

std::optional<ArchivioIntra::Registrata> ArchivioIntraDb::DocumentoRegistrato(const QString &fornitore,
                                                                              const QString &numeroDocumento,
                                                                              const QDate &dataDocumento,
                                                                              qint64 causale)
{
    // One match is enough to refuse, hence FIRST 1. IS NOT DISTINCT FROM lets a NULL number match
    // a row whose NDOCUMENTO is NULL, while the plain equality on NUMERO2 matches nothing when
    // that is NULL.
    db::Query d(m_dm.Archivio(), &lettura(),
                "SELECT FIRST 1\n  NREGISTRAZIONE,\n  DATAREGISTRAZIONE\nFROM\n  PNOTA\nWHERE\n"
                "  CODICEFORNITORE=:FORNITORE\n  AND\n  (NDOCUMENTO IS NOT DISTINCT FROM :NUMERO OR NDOCUMENTO=:NUMERO2)\n  AND\n"
                "  DATADOCUMENTO=:DATA\n"
                "  AND\n  CAUSALE=:CAUSALE");
    d.bind("FORNITORE", fornitore);
    // The number as the registrations store it, or as an earlier version
    // stored it.
    const QStringList numeri = ledger::SpelliNumeroDocumento(numeroDocumento);
    // An empty spelling is bound as NULL, so a document without a number is looked for among the
    // rows that have none.
    d.bind("NUMERO", numeri[0].isEmpty() ? QVariant() : QVariant(numeri[0]));
    d.bind("NUMERO2", numeri[1].isEmpty() ? QVariant() : QVariant(numeri[1]));
    d.bind("DATA", dataDocumento);
    d.bind("CAUSALE", causale);
    d.open();
    if (d.eof())
        return std::nullopt;
    return Registrata{d.asString("NREGISTRAZIONE"), d.asDate("DATAREGISTRAZIONE")};
}

} // namespace journal::intra
