#pragma once
// Withholding-tax records of supplier invoices (FATTRA): amounts and due
// dates of the withholding and of the ENASARCO contribution, storing, the
// duplicate check, the payment and the link to the transfer's registration.
// The one writer of FATTRA's rows, the table window's edits among them:
// every other road calls it.

#include "framework/forms/TableSql.h"
#include "platform/core/Interlocutore.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

struct TFattRa {
    int32_t Id = 0;                 // 0 = new
    QDate DataFattura;
    QString NumeroFattura;
    QString Fornitore;
    int32_t Rata = 0;
    platform::Importo Compensi;
    platform::Importo Iva;
    platform::Importo Rimborsi;
    platform::Importo TotaleFattura;
    platform::Importo AltreSommeNonSogg;
    platform::Importo PercDaAssARitenuta;
    platform::Importo ImponibileIrpef;
    platform::Importo PercRitenuta;
    platform::Importo ImportoRitenuta;
    platform::Importo CompensoNetto;
    platform::Importo ImportoDaPagare;
    QDate DataPagamento;            // null = not paid
    QDate DataScadenzaVers;         // null = none
    platform::Importo PercEnasarco;
    platform::Importo ImportoEnasarco;
    QDate ScadenzaEnasarco;         // null = none
    int32_t GiroRitenuta = 0;       // 0 = none
};

// ENASARCO due date by the invoice's quarter: 20 May, 20 August,
// 20 November, 20 February of the next year.
QDate CalcolaScadenzaEnasarco(const QDate &dataFattura);

// A withholding row already transferred (its message names the entry that
// did it) or deleted meanwhile: a refusal, not a failure of the archive.
class RitenutaGiaGirata : public db::Error {
public:
    using db::Error::Error;
};

class TRitenuteAcconto : public QObject {
    Q_OBJECT
public:
    TRitenuteAcconto(QObject *owner, TDataModuleQuadrel &dataModule);

    void ResetFattRa(TFattRa &f) const;
    // Day 16 of the month after the payment.
    QDate CalcolaScadenzaVersamento(const QDate &dataPagamento) const;
    // Computes amounts and dates in place; with `chiedi` the user confirms
    // before a stored amount that differs is replaced. The ENASARCO ceiling's
    // notices (exceeded, not found) go to `interlocutore` in either case.
    void CalcolaFattRa(TFattRa &f, bool chiedi, const platform::Interlocutore &interlocutore);
    // Stores the row (drawing its key when 0) and commits with retaining.
    void ScriviFattRa(TFattRa &f, db::Transaction &transazione);
    bool EsisteFattRa(const QString &numeroFattura, const QString &fornitore, const QDate &dataFattura);
    // Writes the payment date and the withholding's due date, then commits
    // (retaining); with `conferma` false the caller commits it together with
    // its own writes.
    void SettaPagamentoFattRa(const QString &id, db::Transaction &transazione, const QDate &dataPagamento,
                              bool conferma = true);
    // Links a row still untransferred to the transfer's registration, in the
    // caller's transaction (the registration's), committing nothing. A row
    // transferred or deleted meanwhile takes nothing: RitenutaGiaGirata,
    // naming the entry that transferred it, so that the caller keeps nothing
    // of the transfer. The statement is prepared once
    // and reused for every row of a run.
    void SegnaGiroRitenuta(qint64 id, qint64 codiceInterno, db::Transaction &transazione);
    // The registration `codiceInterno` is going from the journal: the rows
    // it transferred are untransferred again (GIRORITENUTA cleared), in the
    // caller's transaction; a registration that transferred none changes
    // nothing.
    static void SganciaGiroRitenuta(db::Database &archivio, db::Transaction &transazione, qint64 codiceInterno);
    // Sets (or, with a null value, clears) the row's link to its transfer's
    // registration, in the caller's transaction; db::Error with `seMancante`
    // when the row is gone.
    void ImpostaGiroRitenuta(qint64 id, const QVariant &codiceInterno, db::Transaction &transazione,
                             const QString &seMancante);

    // --- the withholding archive window's rows -------------------------------------
    // The rows the withholding archive's table window keeps, in the
    // caller's transaction (the one that holds the row's lock), each
    // answering the rows it hit: a new row's placeholder (its ID, the
    // invoice's date, number and instalment, the supplier and the
    // percentages of the new-row dialog), the store of the window's fields
    // on the row `id` (every column its edit frame shows: amounts, dates,
    // payment), and the row's delete. The columns of `valori` are the
    // window's code constants, never data; every value is bound.
    static qint64 InserisciRigaFattRa(db::Transaction &tr, const std::vector<TAssegnazione> &valori);
    static qint64 ScriviRigaFattRa(db::Transaction &tr, const std::vector<TAssegnazione> &valori, qint64 id);
    static qint64 EliminaRigaFattRa(db::Transaction &tr, qint64 id);

private:
    TDataModuleQuadrel &m_dm;
    std::unique_ptr<db::Query> m_segnaGiro;
};

} // namespace ledger
