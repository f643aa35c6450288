#pragma once
// The intra-EU invoice checks' archive answered from the firm's archive
// (RegoleIntra.h).

#include "journal/RegoleIntra.h"
#include "platform/db/Database.h"

#include <memory>
#include <optional>

namespace ledger {
class Sottoconti;
class TDataModuleQuadrel;
} // namespace ledger

namespace journal::intra {

// The archive's answers from the firm's archive: the reads of one OK in one
// read-committed transaction.
class ArchivioIntraDb : public ArchivioIntra {
public:
    explicit ArchivioIntraDb(ledger::TDataModuleQuadrel &dm);
    ~ArchivioIntraDb() override;
    bool DecodificaCausale(const QString &codice, ledger::TCausale &causale) override;
    bool SezioneIvaIncompleta(const ledger::TCausale &causale, const platform::Importo &imposta) override;
    QString TipoIvaRegistro(const QString &tipoRegistro) override;
    std::optional<Soggetto> Fornitore(const QString &codice) override;
    std::optional<Soggetto> Cliente(const QString &codice) override;
    bool EsisteConto(const QString &codice) override;
    bool EsisteCodiceIva(qint64 codice) override;
    std::optional<platform::Importo> AliquotaIva(qint64 codice) override;
    std::optional<qint64> TipoPagamento(qint64 codice) override;
    std::optional<Registrata> DocumentoRegistrato(const QString &fornitore, const QString &numeroDocumento,
                                                  const QDate &dataDocumento, qint64 causale) override;

private:
    db::Transaction &lettura();
    ledger::TDataModuleQuadrel &m_dm;
    std::unique_ptr<db::Transaction> m_lettura;
    // Prepared once, reused.
    std::unique_ptr<ledger::Sottoconti> m_conti;
    std::unique_ptr<db::Query> m_iva;
};

} // namespace journal::intra
