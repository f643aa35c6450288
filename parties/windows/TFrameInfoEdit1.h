#pragma once
// The view frame of the customer and supplier windows' info page
// (CampiInfo.h). The customer's also offers the account's balance ("Saldo
// contabile"), the contacts history ("Storico contatti") and the ledger card
// ("Partitario").

#include "parties/windows/PaginaCampi.h"

class QLabel;
class QPushButton;
class TRigaCorrente;

namespace parties {

class ContabilitaStorica;

class TFrameInfoEdit1 : public PaginaCampi {
    Q_OBJECT
public:
    TFrameInfoEdit1(QWidget *parent, bool clienti);
    void Inizializza();
    // The current row (empty when there is none); a new customer empties
    // the balance.
    void MostraRiga(const TRigaCorrente &riga);

    void SaldoContabileClick();
    void StoricoContattiClick();
    void PartitarioClick();

    QPushButton *ButtonSaldoContabile = nullptr, *ButtonStoricoContatti = nullptr, *ButtonPartitario = nullptr;
    QLabel *LabelSaldo = nullptr;

private:
    // The two first checks of the balance and the ledger card; false after
    // their warning.
    bool contoCliente(QString &conto);
    // The folder of the old accounting's tables (empty: the current one).
    QString cartellaStorica();
    // The account looked up in the old chart; false after its message.
    bool contoStorico(const ContabilitaStorica &storica, const QString &conto);
    QString m_codice, m_conto;
    bool m_riga = false;
};

} // namespace parties
