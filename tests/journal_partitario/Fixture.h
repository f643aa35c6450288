#pragma once
// The demo firm with an empty journal, and a short way to write entries.

#include "ledger/TPartitario.h"
#include "tests/support/DataModuleTest.h"

#include <QDate>
#include <QVariant>

#include <vector>

namespace jp {

struct Riga {
    QVariant conto;       // null allowed
    QVariant dareAvere;   // "D", "A", null or anything else
    double importo = 0;   // IMPORTOTOTALE
    QVariant codiceIva = {}; // null: not a VAT row
    double imposta = 0;   // IMPOSTA
    QString descrizione = {}; // DESCRIZIONESUPPLEMENTARE of the row
};

struct Testata {
    int codice = 0;
    QDate data;
    int numero = 0;
    QVariant causale;     // null: no reason
    QString descrizione;
    QString numeroDocumento;
    QDate dataDocumento;
    int protocollo = 0;
};

class Archivio : public qt::DataModuleTest {
protected:
    void SetUp() override;
    // Writes the entry and its rows numbered 1, 2, 3 ...
    void registrazione(const Testata &t, const std::vector<Riga> &righe);
    // The shortest entry: date and rows only, number = key.
    void registrazione(int codice, const QDate &data, const std::vector<Riga> &righe);
    // The card of an account computed with a fresh calculator.
    ledger::TPartitario partitario(const QString &conto, const QDate &inizio = QDate(), const QDate &fine = QDate(),
                           bool totaliIniziali = false);
};

} // namespace jp
