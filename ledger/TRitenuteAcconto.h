#pragma once
// Withholding-tax records of supplier invoices (FATTRA): amounts and due
// dates of the withholding and of the ENASARCO contribution, storing, the
// duplicate check and the payment.

#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <cstdint>

class TDataModuleQuadrel;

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

class TRitenuteAcconto : public QObject {
    Q_OBJECT
public:
    TRitenuteAcconto(QObject *owner, TDataModuleQuadrel *&dataModule);

    void ResetFattRa(TFattRa &f) const;
    // Day 16 of the month after the payment.
    QDate CalcolaScadenzaVersamento(const QDate &dataPagamento) const;
    // Computes amounts and dates in place; with `chiedi` the user confirms
    // before a stored amount that differs is replaced.
    void CalcolaFattRa(TFattRa &f, bool chiedi);
    // Stores the row (drawing its key when 0) and commits with retaining.
    void ScriviFattRa(TFattRa &f, db::Transaction &transazione);
    bool EsisteFattRa(const QString &numeroFattura, const QString &fornitore, const QDate &dataFattura);
    // Writes the payment date and the withholding's due date, then commits
    // (retaining); with `conferma` false the caller commits it together with
    // its own writes.
    void SettaPagamentoFattRa(const QString &id, db::Transaction &transazione, const QDate &dataPagamento,
                              bool conferma = true);

private:
    TDataModuleQuadrel *&m_dm;
};
