#pragma once
// The info page of the customer and supplier windows: free fields whose
// captions each company sets, the e-mail addresses for invoices and orders,
// and per kind of party a few further fields. The customer's view page also
// offers the account's balance ("Saldo contabile"), the contacts history
// ("Storico contatti") and the ledger card ("Partitario").

#include "parties/windows/PaginaCampi.h"

class QLabel;
class QPushButton;
class TRigaCorrente;

namespace parties {

class ContabilitaStorica;

// The fields of the info page in the order of the store fragment.
const std::vector<CampoPagina> &CampiInfo(bool clienti);

// What both info frames share: the captions from the company settings.
void ImpostaDidascalieInfo(PaginaCampi &p);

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

class TFrameInfoEdit2 : public PaginaCampi {
    Q_OBJECT
public:
    TFrameInfoEdit2(QWidget *parent, bool clienti);
    void Inizializza();
    void SettaPerInserimento();
    void SettaPerEditazione(const TRigaCorrente &riga);
    bool Memorizza(Frammento &frammento);
    // Suppliers: INFO7 belongs to this page while the currency of page 2 is
    // disabled (ForDisabilitaAssValutaDoc "1").
    bool Info7 = false;
};

} // namespace parties
