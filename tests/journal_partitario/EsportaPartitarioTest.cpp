// The ledger card's CSV export, byte for byte.

#include "journal/partitario/TStampaPartitario.h"
#include "platform/core/Formats.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::Importo;

// The result is dereferenced unchecked, so each literal must be a well-formed amount with a point
// as its decimal separator.
Importo imp(const char *s) { return *Importo::fromCanonical(s); }

TEST(EsportaPartitario, CsvByteForByte)
{
    fmt::setEntryFormats(false);
    ledger::TPartitario p;
    p.Conto = "05001000001";
    // The opening row stands for no entry, so its key, dates and numbers keep their defaults. The
    // file shows 0 for the key and the registration number, but nothing for a protocol number of
    // 0.
    ledger::TPartitario_Riga apertura;
    apertura.Dare = imp("1500");
    apertura.Avere = imp("250.5");
    apertura.SaldoProg = imp("1249.5");
    apertura.DescrizioneOperazione = "Totali iniziali";
    ledger::TPartitario_Riga fattura;
    fattura.CodiceInternoReg = 14;
    fattura.DataRegistrazione = QDate(2026, 11, 4);
    fattura.NRegistrazione = 1;
    fattura.Causale = "Fattura di vendita";
    // The semicolon is also the field separator, so the export turns it into a comma. The accented
    // letter comes out as the single byte E0, not as UTF-8.
    fattura.DescrizioneSupplementare = "Tavolini; città";
    fattura.Dare = imp("658.8");
    fattura.SaldoProg = imp("1908.3");
    fattura.ControPartita = "Merci c/vendite";
    fattura.DescrizioneOperazione = "FT VEN n.5 del 04/11/2026";
    fattura.NProtocollo = 5;
    fattura.DataDocumento = QDate(2026, 11, 4);
    fattura.NumeroDocumento = "5";
    ledger::TPartitario_Riga incasso;
    incasso.CodiceInternoReg = 15;
    incasso.DataRegistrazione = QDate(2026, 11, 10);
    incasso.NRegistrazione = 2;
    incasso.Causale = "Incasso da cliente";
    // All four decimals of an amount reach the file, as 1234567,0125. The balance is handed in
    // already rounded to cents: 1908.3 - 1234567.0125 is -1232658.7125.
    incasso.Avere = imp("1234567.0125");
    incasso.SaldoProg = imp("-1232658.71");
    incasso.ControPartita = "DIVERSI";
    p.Righe = {apertura, fattura, incasso};
    p.NumeroRighe = 3;

    QTemporaryDir dir;
    const QString percorso = dir.path() + "/partitario.csv";
    journal::partitario::TStampaPartitario stampa(nullptr);
    ASSERT_TRUE(stampa.EsportaCSV(p, percorso));
    QFile f(percorso);
    // Opened without text mode, so that the CR LF line ends reach the comparison unchanged.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray atteso =
        "CodiceInternoReg;DataRegistrazione;NRegistrazione;Causale;DescrizioneSupplementare;Dare;Avere;SaldoProg;"
        "ControPartita;DescrizioneOperazione;NProtocollo;DataDocumento;NumeroDocumento\r\n"
        // The opening row shows no date (not 30/12/1899).
        "0;;0;;;1500;250,5;1249,5;;Totali iniziali;;;\r\n"
        "14;04/11/2026;1;Fattura di vendita;Tavolini, citt\xe0;658,8;0;1908,3;Merci c/vendite;"
        "FT VEN n.5 del 04/11/2026;5;04/11/2026;5\r\n"
        "15;10/11/2026;2;Incasso da cliente;;0;1234567,0125;-1232658,71;DIVERSI;;;;\r\n";
    EXPECT_EQ(f.readAll(), atteso);

    // A file that cannot be created.
    EXPECT_FALSE(stampa.EsportaCSV(p, dir.path() + "/manca/partitario.csv"));
}

} // namespace
