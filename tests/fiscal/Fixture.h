#pragma once
// The demo firm with an empty journal and no fiscal history, VAT codes for
// every case of the summaries, and a short way to write VAT registrations.

#include "tests/support/DataModuleTest.h"

#include <QDate>
#include <QVariant>

#include <vector>

namespace fisc {

struct Riga {
    QString conto;
    QString dareAvere;
    double imponibile = 0;
    QVariant codiceIva = {}; // null: no VAT row
    double imposta = 0;
    double totale = 0;
};

struct Reg {
    int codice = 0;
    QDate data;
    QString registro = QStringLiteral("V"); // TIPOREGISTROIVA
    int numero = 1;
    int protocollo = 0;
    QVariant cliente = {};
    QVariant fornitore = {};
    double importo = 0;
    QVariant annoComp = {};
    QVariant meseComp = {};
    int nRegistrazione = 0; // 0: the key
    QVariant causale = {};
    QString descrizione = {};
};

// VAT codes the fixture adds to the demo firm's: 100 % non-deductible,
// 50 %, split payment, excluded from the VAT communication.
constexpr int CodiceIndetraibile = 700;
constexpr int CodiceMeta = 750;
constexpr int CodiceSplit = 800;
constexpr int CodiceEscluso = 900;

class Archivio : public qt::DataModuleTest {
protected:
    void SetUp() override;
    void registrazione(const Reg &r, const std::vector<Riga> &righe);
};

} // namespace fisc
