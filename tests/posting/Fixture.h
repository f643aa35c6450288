#pragma once
// The invoice posting's fixture: the demo firm (its reasons, accounts,
// series FT and FCAR and their document types) and invoices of its own,
// dated November 2026 so that their protocols meet nothing of the demo's.

#include "ledger/TDataModuleQuadrel.h"
#include "posting/TContabilizzazioneDoc.h"
#include "tests/support/DataModuleTest.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace posting_test {

inline platform::Importo I(const char *s) { return *platform::Importo::fromCanonical(QString::fromLatin1(s)); }

struct Fattura {
    QString numero;
    QDate data{2026, 11, 5};
    QString tipo = QStringLiteral("FT");
    QString cliente = QStringLiteral("C001");
    int pagamento = 3;
    // Taxable amount, VAT code, tax of each slot.
    std::vector<std::tuple<QString, QString, QString>> iva = {{"1000", "22", "220"}};
    // Other columns of FATTURE (amounts as "1234.5").
    std::map<QString, QString> campi;
    std::vector<std::pair<QString, QString>> righe = {{"30001000001", "1000"}};
    // Due date and amount; the payment type of every instalment.
    std::vector<std::pair<QDate, QString>> rate = {{QDate(2026, 12, 31), "1220"}};
    int tipoPagamento = 3;
    QString totale; // TOTALEDOCUMENTO when set, else taxable + tax + art. 15 A
};

class PostingTest : public qt::DataModuleTest {
protected:
    // A road that writes entries: the books hold after each test.
    PostingTest() { controllaInvarianti = true; }

protected:
    void SetUp() override;
    // Stores the invoice with its rows and instalments; returns its id.
    int fattura(const Fattura &f);
    // A document type of series FT made from the demo's "FT" with the given
    // columns changed; returns its code.
    QString tipoDocumento(const std::map<QString, QVariant> &colonne);
    // A company setting, seen by the session's next reads.
    void imposta(const QString &nome, const QString &valore)
    {
        impostazione(nome, valore);
        sessione->IBTransaction1.commit();
        sessione->IBTransaction1.start();
    }
    std::unique_ptr<posting::TContabilizzazioneDoc> motore(
        int tipo = 0, posting::Modalita modalita = posting::Modalita::DocumentiEdEffetti);
    // Rows as "CONTO|DA|IMPONIBILE|CODICEIVA|IMPOSTA|IMPORTO|DESCRIZIONE".
    static QStringList righe(const ledger::TRegistrazione &r);

    int m_id = 100;
    int m_scad = 1000;
    int m_tipi = 100;
};

} // namespace posting_test
