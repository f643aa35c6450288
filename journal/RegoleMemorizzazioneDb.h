/*
 * Implements the abstract archive of the store's checks on the real database, so that the rules
 * themselves depend on the interface only. An object is built from the session, the data module
 * and the two VAT treasury accounts, and is then passed to the checks as an ArchivioVoce.
 */
#pragma once
// The store checks' archive answered from the firm's archive
// (RegoleMemorizzazione.h).

#include "journal/RegoleMemorizzazione.h"

#include <QDate>
#include <QString>

#include <optional>

namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;

namespace journal {

// The archive's answers from the firm's archive, through the data module
// and the session's settings.
class ArchivioVoceDb : public ArchivioVoce {
public:
    // The treasury accounts are handed in by the caller and stay fixed for the object's life; a
    // later change of the settings needs a new object.
    ArchivioVoceDb(TTabXForm *sessione, ledger::TDataModuleQuadrel *dm, QString contoErarioAcq, QString contoErarioVen);
    QDate DataBlocco() override;
    QDate DataUltimaChiusura() override;
    std::optional<bool> Soggetto(bool fornitore, const QString &codice) override;
    QString TipoIvaRegistro(const QString &tipo) override;
    std::optional<Doppione> FatturaDoppia(qint64 codiceInterno, const QString &nDocumento, const QDate &dataDocumento,
                                          const QString &tipoRegistro, qint64 nRegistro,
                                          const QString &fornitore) override;
    bool ContoAccettato(const QString &conto) override;
    bool EsisteFattRa(const QString &nDocumento, const QString &fornitore, const QDate &dataDocumento) override;
    QString ContoErarioIvaAcquisti() override { return m_erarioAcq; }
    QString ContoErarioIvaVendite() override { return m_erarioVen; }
    std::optional<Riapertura> RiaperturaDi(qint64 codiceInterno) override;
    std::optional<Completamento> CompletamentoDi(qint64 codiceInterno) override;
    // Replaces the base class's default, which answers that no print holds the registration.
    std::optional<ledger::StampaGiornaleDefinitiva> GiornaleStampato(const QDate &data,
                                                                      std::optional<int> numero) override;

private:
    // Both pointers are borrowed: they are used without a null test and must outlive this object.
    TTabXForm *m_sessione;
    ledger::TDataModuleQuadrel *m_dm;
    QString m_erarioAcq, m_erarioVen;
};

} // namespace journal
