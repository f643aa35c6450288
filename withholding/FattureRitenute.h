#pragma once
// The reads of the withholding archive's windows (FATTRA): the supplier's
// name and withholding data, the duplicate of a new row's references, the
// references a new row starts from, the archive's list with its search
// criteria and due-date filter, whether a transfer's registration is still
// in the journal, and the list of a supplier's rows not paid yet. The rows
// themselves are written by TRitenuteAcconto (and the table window).
//
// Every typed value reaches SQL bound; texts typed by the user are stored
// and searched with their apostrophes turned into "´".

#include "platform/core/Importo.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace db {
class Database;
class Transaction;
} // namespace db

namespace withholding {

// The archive's search criteria, as typed.
struct CriteriFattRa {
    QString Id, DataFattura, NumeroFattura, Fornitore, ScadVers;
};

// A supplier's withholding: whether he has it, and his reason's rates.
struct RitenutaFornitore {
    bool EsisteRitenutaAcc = false;
    platform::Importo PercDaAssARitenuta, PercRitenuta;
    platform::Importo PercEnasarco; // 0 when the reason has no ENASARCO
};

class FattureRitenute {
public:
    explicit FattureRitenute(db::Database &archivio);

    // The supplier's company name (the code as typed); empty when unknown.
    // Read committed.
    QString RagioneSocialeFornitore(const QString &codice) const;

    // The supplier's withholding data, none when the supplier is unknown.
    std::optional<RitenutaFornitore> LeggiRitenutaFornitore(db::Transaction &tr, const QString &fornitore) const;
    // Whether a row of any supplier has the invoice's date, number and
    // instalment.
    bool EsisteRiferimento(db::Transaction &tr, const QDate &dataFattura, const QString &numeroFattura,
                           qint32 rata) const;

    // The references and rates a new row starts from (its placeholder):
    // DATAFATTURA, NUMEROFATTURA, RATA, FORNITORE, PERCDAASSARITENUTA,
    // PERCRITENUTA, PERCENSARCO; empty when the row is gone. Read committed.
    QVariantMap RiferimentiRiga(qint64 id) const;

    // Whether the journal holds the registration of that internal code.
    // Read committed.
    bool EsisteRegistrazione(qint64 codiceInterno) const;

    // The search criteria as conditions of the list, with their parameters
    // and a summary of what they select.
    static void Criteri(const CriteriFattRa &c, QStringList &righe, QVariantMap &parametri, QString &riepilogo);
    // The archive's list: every row, with the criteria of an active search
    // (`selezione`, else null) and the due-date filter (a null date: none).
    static db::Sql TestoQuery(const CriteriFattRa *selezione, const QDate &filtroScadVers, QVariantMap &parametri,
                              QString &riepilogo);

    // A supplier's rows (parameter FORNITORE) with no payment registered in
    // the journal, by invoice date and number, with the amount to pay.
    static db::Sql TestoNonPagate();

private:
    db::Database &m_archivio;
};

} // namespace withholding
