#include "journal/partitario/TCalcolaPartitario.h"
#include "tests/journal_partitario/Fixture.h"
#include "tests/support/ControPartite.h"
#include "tests/support/Registrazioni.h"

#include "ledger/TCalcoloProgrPConti.h"
#include "platform/core/Formats.h"


namespace {

using platform::Importo;
using Calcolo = jp::Archivio;

const QString Cliente = "05001000001";  // Rossi Arredamenti S.r.l. (a customer)
const QString Fornitore = "12001000001"; // Legnami del Nord S.p.A. (a supplier)
const QString Ricavi = "30001000001";   // Merci c/vendite
const QString Servizi = "30001000002";  // Prestazioni di servizi
const QString IvaVendite = "12002000001"; // Erario c/IVA vendite
const QString Banca = "06001000001";    // Banca Popolare Emiliana c/c

Importo imp(const char *s) { return *Importo::fromCanonical(s); }

// The counter-account of each card row as the reference finds it from the
// rows of its entry: what the card must agree with.
QStringList contropartiteDiRiferimento(db::Database &a, const QString &conto, const QDate &inizio = QDate(2000, 1, 1))
{
    db::Transaction tr(a);
    tr.start();
    qt::ControPartiteDiRiferimento riferimento(a, tr);
    db::Query righe(a, &tr,
                    "SELECT A.CODICEREGISTRAZIONE, A.NRIGA, A.DAREAVERE FROM PNOTAMOV A INNER JOIN PNOTA B ON "
                    "A.CODICEREGISTRAZIONE=B.CODICEINTERNO WHERE A.CONTO=:C AND B.DATAREGISTRAZIONE>=:I ORDER BY "
                    "B.DATAREGISTRAZIONE, B.NREGISTRAZIONE, A.NRIGA");
    righe.bind("C", conto);
    righe.bind("I", inizio);
    QStringList risultato;
    for (righe.open(); !righe.eof(); righe.next())
        risultato << riferimento.cerca(righe.value(0), righe.value(1), righe.value(2), conto).testo();
    return risultato;
}

QStringList contropartite(const ledger::TPartitario &p)
{
    QStringList l;
    for (const auto &r : p.Righe)
        l << r.ControPartita;
    return l;
}

TEST_F(Calcolo, SaleWithVatRowCounterAccountsAndAmounts)
{
    registrazione(1, QDate(2024, 3, 1),
                  {{Cliente, "D", 1000}, {Ricavi, "A", 820}, {IvaVendite, "A", 999, 22, 180}});
    const ledger::TPartitario ricavi = partitario(Ricavi);
    ASSERT_EQ(ricavi.Righe.size(), 1u);
    EXPECT_EQ(ricavi.Righe[0].ControPartita, "Rossi Arredamenti S.r.l.");
    // The customer's row looks forwards: revenue, then a VAT row: not DIVERSI.
    const ledger::TPartitario cliente = partitario(Cliente);
    EXPECT_EQ(cliente.Righe[0].ControPartita, "Merci c/vendite");
    EXPECT_EQ(cliente.Righe[0].Dare, imp("1000"));
    EXPECT_EQ(cliente.TipoSoggetto, ledger::PartitarioCliente);
    // The VAT row counts its tax, not its total amount.
    const ledger::TPartitario iva = partitario(IvaVendite);
    EXPECT_EQ(iva.Righe[0].Avere, imp("180"));
    EXPECT_EQ(iva.TotaleAvere, imp("180"));
    EXPECT_EQ(iva.Righe[0].SaldoProg, imp("-180"));
    EXPECT_EQ(iva.Righe[0].ControPartita, "Rossi Arredamenti S.r.l.");
    EXPECT_EQ(iva.TipoSoggetto, ledger::PartitarioNessunSoggetto);
}

TEST_F(Calcolo, CounterAccountsMatchTheRowByRowNeighbourQueries)
{
    // Entries built to reach every branch: DIVERSI forwards and backwards,
    // the second row not adjacent, the same account twice, a VAT row after,
    // unknown and missing accounts, rows on no side, the card's account on
    // both sides, a lone row.
    registrazione(1, QDate(2024, 1, 2), {{Cliente, "D", 1220}, {Ricavi, "A", 500}, {Servizi, "A", 500}, {IvaVendite, "A", 0, 22, 220}});
    registrazione(2, QDate(2024, 1, 3), {{Ricavi, "A", 300}, {Servizi, "A", 200}, {Cliente, "D", 500}});
    registrazione(3, QDate(2024, 1, 4), {{Cliente, "D", 100}, {Ricavi, "A", 50}, {Cliente, "D", 10}, {Servizi, "A", 60}});
    registrazione(4, QDate(2024, 1, 5), {{Cliente, "D", 100}, {Ricavi, "A", 50}, {Ricavi, "A", 50}});
    registrazione(5, QDate(2024, 1, 6), {{Cliente, "D", 100}, {"99999999999", "A", 100}});
    registrazione(6, QDate(2024, 1, 7), {{Cliente, "D", 100}, {QVariant(), "A", 100}});
    registrazione(7, QDate(2024, 1, 8), {{Cliente, QVariant(), 5}, {Ricavi, "A", 5}, {Banca, QVariant(), 5}});
    registrazione(8, QDate(2024, 1, 9), {{Cliente, "A", 70}, {Banca, "D", 70}, {Cliente, "D", 3}, {Ricavi, "A", 3}});
    registrazione(9, QDate(2024, 1, 10), {{Cliente, "D", 1}});
    registrazione(10, QDate(2024, 1, 11), {{Banca, "D", 30}, {Fornitore, "D", 20}, {Cliente, "A", 50}});
    registrazione(11, QDate(2024, 1, 12), {{Servizi, "D", 30}, {Ricavi, "D", 20}, {Cliente, "X", 50}, {Banca, "A", 50}});

    {
        for (const QString &conto : {Cliente, Ricavi, Servizi, Banca, IvaVendite, Fornitore}) {
            SCOPED_TRACE(conto.toStdString());
            const ledger::TPartitario p = partitario(conto);
            EXPECT_EQ(contropartite(p), contropartiteDiRiferimento(dm->Archivio(), conto));
            // From a start date with the opening row: the earlier rows come
            // in the same read and must not reach the counter-account search.
            const QDate inizio(2024, 1, 5);
            QStringList conApertura = contropartite(partitario(conto, inizio, QDate(), true));
            if (!conApertura.isEmpty())
                conApertura.removeFirst();
            EXPECT_EQ(conApertura, contropartiteDiRiferimento(dm->Archivio(), conto, inizio));
        }
        // A few by name, so that the reference itself is checked.
        const QStringList cliente = contropartite(partitario(Cliente));
        const QStringList attese = {"DIVERSI", "DIVERSI", "Merci c/vendite", "Prestazioni di servizi",
                                    "Merci c/vendite", "Conto sconosciuto", "Conto sconosciuto", "Merci c/vendite",
                                    "Banca Popolare Emiliana c/c", "Merci c/vendite", "", "DIVERSI", "DIVERSI"};
        EXPECT_EQ(cliente, attese);
    }
}

// A card longer than a group of composed rows, with accounts first named
// after the first group, and an entry whose card rows run over several
// groups: every row as the reference finds it.
TEST_F(Calcolo, CardsOfManyGroupsAndAnEntryAcrossGroups)
{
    std::vector<qt::Registrazione> giornale;
    for (int i = 100; i < 700; ++i)
        giornale.push_back(qt::Registrazione(QDate(2025, 1, 1))
                               .chiave(i)
                               .numero(i)
                               .dare(Banca, 1)
                               .avere(i < 400 || i % 2 == 0 ? Ricavi : Servizi, 1));
    qt::Registrazione::scrivi(dm->Archivio(), giornale);
    const ledger::TPartitario banca = partitario(Banca);
    ASSERT_EQ(banca.Righe.size(), 600u);
    for (size_t i = 0; i < banca.Righe.size(); ++i) {
        const int reg = banca.Righe[i].CodiceInternoReg;
        ASSERT_EQ(reg, int(100 + i));
        EXPECT_EQ(banca.Righe[i].ControPartita,
                  reg < 400 || reg % 2 == 0 ? "Merci c/vendite" : "Prestazioni di servizi")
            << reg;
    }
    // One entry of 700 rows, the customer on every other one, the others
    // on revenue, services and VAT in turn.
    qt::Registrazione lunga(QDate(2025, 2, 1));
    lunga.chiave(800).numero(1);
    for (int i = 1; i <= 700; ++i) {
        ledger::TPNotaMov m;
        m.Conto = i % 2 == 1 ? Cliente : i % 3 == 0 ? Ricavi : i % 3 == 1 ? Servizi : IvaVendite;
        m.DareAvere = i % 4 < 2 ? "D" : "A";
        m.ImportoTotale = platform::Importo::fromInt(1);
        m.CodiceIva = i % 3 == 2 ? "22" : "";
        lunga.riga(m);
    }
    lunga.scrivi(dm->Archivio());
    for (const QString &conto : {Cliente, Ricavi, Servizi, IvaVendite}) {
        SCOPED_TRACE(conto.toStdString());
        EXPECT_EQ(contropartite(partitario(conto)), contropartiteDiRiferimento(dm->Archivio(), conto));
    }
}

TEST_F(Calcolo, RangeAndOpeningRow)
{
    registrazione(1, QDate(2023, 12, 20), {{Cliente, "D", 500}, {Ricavi, "A", 500}});
    registrazione(2, QDate(2023, 12, 28), {{Cliente, "A", 120.5}, {Banca, "D", 120.5}});
    registrazione(3, QDate(2024, 1, 15), {{Cliente, "D", 100}, {Ricavi, "A", 100}});
    registrazione(4, QDate(2024, 2, 15), {{Cliente, "D", 40}, {Ricavi, "A", 40}});

    const ledger::TPartitario p = partitario(Cliente, QDate(2024, 1, 1), QDate(2024, 1, 31), true);
    ASSERT_EQ(p.NumeroRighe, 2);
    ASSERT_EQ(p.Righe.size(), 2u);
    const ledger::TPartitario_Riga &apertura = p.Righe[0];
    EXPECT_EQ(apertura.DescrizioneOperazione, "Totali iniziali");
    EXPECT_FALSE(apertura.DataRegistrazione.isValid());
    EXPECT_EQ(apertura.CodiceInternoReg, 0);
    EXPECT_EQ(apertura.Dare, imp("500"));
    EXPECT_EQ(apertura.Avere, imp("120.5"));
    EXPECT_EQ(apertura.SaldoProg, imp("379.5"));
    EXPECT_EQ(p.Righe[1].SaldoProg, imp("479.5"));
    EXPECT_EQ(p.TotaleDare, imp("600"));
    EXPECT_EQ(p.TotaleAvere, imp("120.5"));

    // Without a start date the flag adds nothing and totals start at 0.
    const ledger::TPartitario senzaInizio = partitario(Cliente, QDate(), QDate(2024, 1, 31), true);
    ASSERT_EQ(senzaInizio.Righe.size(), 3u);
    EXPECT_NE(senzaInizio.Righe[0].DescrizioneOperazione, "Totali iniziali");
    EXPECT_EQ(senzaInizio.TotaleDare, imp("600"));

    // Movements only before the range: no rows at all, not even the opening
    // one, and the kind stays as passed.
    const ledger::TPartitario dopo = partitario(Cliente, QDate(2024, 3, 1), QDate(), true);
    EXPECT_EQ(dopo.NumeroRighe, 0);
    EXPECT_TRUE(dopo.Righe.empty());
    EXPECT_TRUE(dopo.TotaleDare.isZero());
    EXPECT_EQ(dopo.TipoSoggetto, ledger::PartitarioNessunSoggetto);
}

TEST_F(Calcolo, RowsInDateNumberAndRowOrderWhateverOrderTheyWereWrittenIn)
{
    jp::Testata t;
    const auto scrivi = [&](int codice, const QDate &data, int numero, const std::vector<jp::Riga> &righe) {
        t.codice = codice;
        t.data = data;
        t.numero = numero;
        registrazione(t, righe);
    };
    scrivi(1, QDate(2024, 2, 1), 1, {{Cliente, "D", 1}, {Ricavi, "A", 1}});
    scrivi(2, QDate(2024, 1, 10), 7, {{Ricavi, "A", 2}, {Cliente, "D", 2}});
    scrivi(3, QDate(2024, 1, 10), 3, {{Cliente, "D", 3}, {Ricavi, "A", 3}, {Cliente, "D", 4}});
    scrivi(4, QDate(2023, 12, 31), 9, {{Cliente, "A", 5}, {Banca, "D", 5}});
    const ledger::TPartitario p = partitario(Cliente);
    std::vector<std::pair<int, QString>> ordine;
    for (const auto &r : p.Righe)
        ordine.push_back({r.CodiceInternoReg, r.Dare.isZero() ? "-" + r.Avere.toCanonical() : r.Dare.toCanonical()});
    const std::vector<std::pair<int, QString>> atteso = {{4, "-5"}, {3, "3"}, {3, "4"}, {2, "2"}, {1, "1"}};
    EXPECT_EQ(ordine, atteso);
    EXPECT_EQ(p.Righe.back().SaldoProg, imp("5"));
}

// The rows are put in card order in memory: the same order the engine gives
// them, entries without a date or a number first, entries of the same date
// and number by their key.
TEST_F(Calcolo, CardOrderIsTheEnginesWithMissingDatesAndNumbers)
{
    const struct {
        int codice;
        QVariant data, numero;
    } testate[] = {
        {1, QDate(2024, 3, 1), 5},    {2, QVariant(QMetaType(QMetaType::QDate)), 9},
        {3, QDate(2024, 3, 1), QVariant(QMetaType(QMetaType::Int))}, {4, QDate(2024, 3, 1), -2},
        {5, QDate(2024, 1, 1), 8},    {6, QDate(2024, 3, 1), 5},
        {7, QVariant(QMetaType(QMetaType::QDate)), QVariant(QMetaType(QMetaType::Int))},
    };
    int importo = 0;
    // Headers without a date or a number, rows out of order: what another
    // program may leave, and the writer never writes.
    for (const auto &t : testate) {
        sql("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE) VALUES (?, ?, ?)",
            {t.codice, t.data, t.numero});
        // Two rows on the card each, numbered against the order of writing.
        for (const int nriga : {3, 1})
            sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (?, ?, ?, "
                "'D', ?)",
                {t.codice, nriga, Cliente, ++importo});
    }
    QStringList atteso, trovato;
    {
        db::Transaction tr(dm->Archivio());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT A.IMPORTOTOTALE FROM PNOTAMOV A INNER JOIN PNOTA B ON "
                    "A.CODICEREGISTRAZIONE=B.CODICEINTERNO WHERE A.CONTO=:C ORDER BY B.DATAREGISTRAZIONE, "
                    "B.NREGISTRAZIONE, A.NRIGA, B.CODICEINTERNO");
        q.bind("C", Cliente);
        for (q.open(); !q.eof(); q.next())
            atteso << QString::number(q.value(0).toDouble());
    }
    for (const auto &r : partitario(Cliente).Righe)
        trovato << QString::number(r.Dare.toCanonical().toDouble());
    EXPECT_EQ(trovato, atteso);
    EXPECT_EQ(trovato.size(), 14);
}

TEST_F(Calcolo, OpeningRowSumsAsTheAccountTotalsCalculator)
{
    // Before the start: a VAT row counts its tax, whether or not its code
    // is still in CODIVA (99 is not); each amount rounded to the cent
    // (halves away from zero); rows on no side, of undated headers and of
    // headers before 1900 count nowhere.
    registrazione(1, QDate(2023, 3, 1), {{Banca, "D", 100.005}, {Banca, "A", 0.015}});
    registrazione(2, QDate(2023, 4, 1), {{Banca, "D", 999, 22, 21.994}, {Banca, "A", 50.5, 99, 7}});
    registrazione(3, QDate(2023, 5, 1), {{Banca, "X", 40}, {Banca, "D", -0.005}});
    registrazione(4, QDate(1899, 12, 31), {{Banca, "D", 1000}});
    registrazione(5, QDate(2023, 12, 31), {{Banca, "A", 10}});
    // A header without a date, as another program may leave one.
    sql("INSERT INTO PNOTA (CODICEINTERNO, NREGISTRAZIONE) VALUES (6, 6)");
    sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) VALUES (6, 1, ?, 'D', 500)",
        {Banca});
    // From the start on: the card's rows, which the opening row leaves out.
    registrazione(7, QDate(2024, 1, 1), {{Banca, "D", 3}});
    registrazione(8, QDate(2024, 2, 1), {{Banca, "A", 1}});

    const QDate inizio(2024, 1, 1);
    const ledger::TPartitario p = partitario(Banca, inizio, QDate(), true);
    ASSERT_EQ(p.Righe.size(), 3u);
    EXPECT_EQ(p.NumeroRighe, 3);
    const ledger::TPartitario_Riga &apertura = p.Righe[0];
    EXPECT_EQ(apertura.Dare, imp("121.99"));  // 100.01 + 21.99 - 0.01
    EXPECT_EQ(apertura.Avere, imp("17.02"));  // 0.02 + 7 + 10
    ledger::TProgrPConti progressivi;
    progressivi.Conto = Banca;
    ledger::TCalcoloProgrPConti(nullptr, *dm).Calcola(progressivi, QDate(), inizio.addDays(-1));
    EXPECT_EQ(apertura.Dare, progressivi.TotaleDare);
    EXPECT_EQ(apertura.Avere, progressivi.TotaleAvere);
    EXPECT_EQ(apertura.SaldoProg, imp("104.97"));
    EXPECT_EQ(p.Righe[1].CodiceInternoReg, 7);
    EXPECT_EQ(p.Righe[2].SaldoProg, imp("106.97"));
    EXPECT_EQ(p.TotaleDare, imp("124.99"));

    // With an end date as well, and with a start before 1900: nothing
    // before it counts.
    EXPECT_EQ(partitario(Banca, inizio, QDate(2024, 1, 31), true).Righe.size(), 2u);
    const ledger::TPartitario tutto = partitario(Banca, QDate(1800, 1, 1), QDate(), true);
    ASSERT_FALSE(tutto.Righe.empty());
    EXPECT_TRUE(tutto.Righe[0].Dare.isZero());
    EXPECT_TRUE(tutto.Righe[0].Avere.isZero());
}

// A VAT row whose code was deleted from CODIVA since: the card counts its
// tax on its row and in the opening totals alike, so the account's balance
// is the same read whole or from 1 March with the opening totals.
TEST_F(Calcolo, AVatRowWhoseCodeWasDeletedCountsItsTaxOnEveryRange)
{
    registrazione(1, QDate(2024, 2, 10), {{Banca, "A", 122, 99, 22}});
    registrazione(2, QDate(2024, 3, 5), {{Banca, "D", 10}});
    registrazione(3, QDate(2024, 3, 20), {{Banca, "A", 20}});
    const ledger::TPartitario tutto = partitario(Banca, QDate(), QDate(), true);
    const ledger::TPartitario daMarzo = partitario(Banca, QDate(2024, 3, 1), QDate(), true);
    ASSERT_EQ(tutto.Righe.size(), 3u);
    ASSERT_EQ(daMarzo.Righe.size(), 3u);
    EXPECT_EQ(tutto.Righe[0].Avere, imp("22"));
    EXPECT_EQ(daMarzo.Righe[0].Avere, imp("22"));
    EXPECT_EQ(tutto.Righe.back().SaldoProg, imp("-32"));
    EXPECT_EQ(daMarzo.Righe.back().SaldoProg, imp("-32"));
    ledger::TProgrPConti progressivi;
    progressivi.Conto = Banca;
    ledger::TCalcoloProgrPConti(nullptr, *dm).Calcola(progressivi, QDate(), QDate());
    EXPECT_EQ(progressivi.TotaleDare - progressivi.TotaleAvere, imp("-32"));
}

TEST_F(Calcolo, RunningBalanceToTheEvenCentAndRowsOnNoSide)
{
    registrazione(1, QDate(2024, 1, 1), {{Banca, "D", 0.005}});
    registrazione(2, QDate(2024, 1, 2), {{Banca, "D", 0.01}});
    registrazione(3, QDate(2024, 1, 3), {{Banca, "D", 0.01}});
    registrazione(4, QDate(2024, 1, 4), {{Banca, "Z", 7}});
    registrazione(5, QDate(2024, 1, 5), {{Banca, "A", 0.0351}});
    const ledger::TPartitario p = partitario(Banca);
    ASSERT_EQ(p.Righe.size(), 5u);
    EXPECT_EQ(p.Righe[0].SaldoProg, imp("0"));    // 0.005 -> 0.00
    EXPECT_EQ(p.Righe[1].SaldoProg, imp("0.02")); // 0.015 -> 0.02
    EXPECT_EQ(p.Righe[2].SaldoProg, imp("0.02")); // 0.025 -> 0.02
    EXPECT_TRUE(p.Righe[3].Dare.isZero());
    EXPECT_TRUE(p.Righe[3].Avere.isZero());
    EXPECT_EQ(p.Righe[3].SaldoProg, imp("0.02"));
    EXPECT_EQ(p.Righe[4].SaldoProg, imp("-0.01")); // -0.0101
    // Amounts themselves are kept as stored.
    EXPECT_EQ(p.Righe[0].Dare, imp("0.005"));
    EXPECT_EQ(p.TotaleDare, imp("0.025"));
    EXPECT_EQ(p.TotaleAvere, imp("0.0351"));
}

TEST_F(Calcolo, DescriptionsAndEntryData)
{
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, AUTOCOMPDESCRSINT, DESCRIZIONESINTETICA, AUTOCOMPNUMDOC, "
        "AUTOCOMPSEPNUMDATA, AUTOCOMPDATADOC) VALUES (900, 'Fattura prova', 0, 'FT', 1, NULL, 1)");
    jp::Testata t;
    t.codice = 1;
    t.data = QDate(2024, 3, 10);
    t.numero = 17;
    t.causale = 900;
    t.descrizione = "Fattura";
    t.numeroDocumento = "12";
    t.dataDocumento = QDate(2024, 3, 5);
    t.protocollo = 4;
    registrazione(t, {{Cliente, "D", 10, {}, 0, "Arrotondata imposta"}, {Ricavi, "A", 10}});
    jp::Testata senza;
    senza.codice = 2;
    senza.data = QDate(2024, 3, 11);
    senza.causale = 12345; // no longer exists
    registrazione(senza, {{Cliente, "D", 1}});

    const ledger::TPartitario p = partitario(Cliente);
    ASSERT_EQ(p.Righe.size(), 2u);
    const ledger::TPartitario_Riga &r = p.Righe[0];
    EXPECT_EQ(r.CodiceInternoReg, 1);
    EXPECT_EQ(r.NRegistrazione, 17);
    EXPECT_EQ(r.DataRegistrazione, QDate(2024, 3, 10));
    EXPECT_EQ(r.Causale, "Fattura prova");
    EXPECT_EQ(r.DescrizioneSupplementare, "Fattura");
    EXPECT_EQ(r.DescrizioneOperazione, "n.12 05/03/2024 Fattura");
    EXPECT_EQ(r.NProtocollo, 4);
    EXPECT_EQ(r.DataDocumento, QDate(2024, 3, 5));
    EXPECT_EQ(r.NumeroDocumento, "12");
    EXPECT_EQ(p.Righe[1].Causale, "Causale sconosciuta");
    EXPECT_EQ(p.Righe[1].DescrizioneOperazione, "Causale sconosciuta");
    EXPECT_EQ(p.Righe[1].NProtocollo, 0);
    EXPECT_FALSE(p.Righe[1].DataDocumento.isValid());

    // The order setting is read from the stored settings.
    sessione->SettaValoreTabX("OrdineDescSupp", "3", false);
    EXPECT_EQ(partitario(Cliente).Righe[0].DescrizioneSupplementare, "");
}

TEST(ComposizioneDescrizioni, SupplementaryDescription)
{
    struct Caso {
        int ordine;
        QString pnota, movimento, atteso;
    };
    const Caso casi[] = {
        {0, "Fattura", "Arrotondata imposta", "Fattura"},
        {0, "Fattura", "riga", "Fattura riga"},
        {0, "", "riga", "riga"},
        {1, "Fattura", "riga", "riga Fattura"},
        {1, "Fattura", "", "Fattura"},
        {2, "Fattura", "riga", "riga"},
        {2, "Fattura", "Arrotondata imposta", "Fattura"},
        {7, "Fattura", "riga", ""},
        {0, "prima\r\nseconda\rterza\nquarta", "", "prima seconda terza quarta"},
        {0, "123456789012345678901234567890123456789012345", "", "123456789012345678901234567890"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.atteso.toStdString());
        EXPECT_EQ(journal::partitario::TCalcolaPartitario::ComponiDescrizioneSupplementare(c.ordine, c.pnota, c.movimento), c.atteso);
    }
}

TEST(ComposizioneDescrizioni, OperationDescription)
{
    fmt::setEntryFormats(false);
    using D = journal::partitario::TCalcolaPartitario::DatiCausale;
    D tutto{true, 1, "FT VEN", 1, " del ", 1};
    D soloNumero{true, 0, "FT", 1, "", 0};
    D soloData{true, 0, "", 0, "-", 1};
    D nessuna{};
    const QDate data(2024, 3, 5);
    EXPECT_EQ(journal::partitario::TCalcolaPartitario::ComponiDescrizioneOperazione(tutto, "12", data, "Fattura", "Rossi"),
              "FT VEN n.12 del 05/03/2024 Rossi");
    EXPECT_EQ(journal::partitario::TCalcolaPartitario::ComponiDescrizioneOperazione(soloNumero, "12", data, "Fattura", ""), "n.12");
    EXPECT_EQ(journal::partitario::TCalcolaPartitario::ComponiDescrizioneOperazione(soloNumero, "", data, "Fattura", ""), "Fattura");
    // The separator only between a text and the date.
    EXPECT_EQ(journal::partitario::TCalcolaPartitario::ComponiDescrizioneOperazione(soloData, "", data, "Fattura", ""), "05/03/2024");
    EXPECT_EQ(journal::partitario::TCalcolaPartitario::ComponiDescrizioneOperazione(soloData, "", QDate(), "Fattura", "x"), "Fattura x");
    EXPECT_EQ(journal::partitario::TCalcolaPartitario::ComponiDescrizioneOperazione(nessuna, "12", data, "Causale sconosciuta", ""),
              "Causale sconosciuta");
    EXPECT_EQ(journal::partitario::TCalcolaPartitario::ComponiDescrizioneOperazione(tutto, "12", data, "F", QString(50, 'x')).size(), 60);
}

TEST_F(Calcolo, SubjectKindAndProgress)
{
    registrazione(1, QDate(2024, 1, 1), {{Fornitore, "A", 100}, {Ricavi, "D", 100}});
    registrazione(2, QDate(2024, 1, 2), {{Fornitore, "A", 100}, {Ricavi, "D", 100}});
    std::vector<int> avanzamento;
    journal::partitario::TCalcolaPartitario calcolo(nullptr, dm.get());
    calcolo.Avanzamento = [&avanzamento](int p) { avanzamento.push_back(p); };
    ledger::TPartitario p;
    p.Conto = Fornitore;
    calcolo.Calcola(p);
    EXPECT_EQ(p.TipoSoggetto, ledger::PartitarioFornitore);
    // Under way while the rows come (their number unknown), then done.
    EXPECT_EQ(avanzamento, (std::vector<int>{-1, 100}));
    // The same calculator, again: it sees what was committed meanwhile.
    registrazione(3, QDate(2024, 1, 3), {{Fornitore, "D", 50}, {Banca, "A", 50}});
    ledger::TPartitario q;
    q.Conto = Fornitore;
    calcolo.Calcola(q);
    ASSERT_EQ(q.Righe.size(), 3u);
    EXPECT_EQ(q.Righe[2].SaldoProg, imp("-150"));
    EXPECT_EQ(q.Righe[2].ControPartita, "Banca Popolare Emiliana c/c");
}

} // namespace

// --- the card's steps, each on a table of cases --------------------------------
namespace {

struct Passi : journal::partitario::TCalcolaPartitario {
    using journal::partitario::TCalcolaPartitario::ComponiRiga;
    using journal::partitario::TCalcolaPartitario::ConApertura;
    using journal::partitario::TCalcolaPartitario::ConFine;
    using journal::partitario::TCalcolaPartitario::ConInizio;
    using journal::partitario::TCalcolaPartitario::LimitiDi;
    using journal::partitario::TCalcolaPartitario::Precedente;
    using journal::partitario::TCalcolaPartitario::PrecedenteDi;
    using journal::partitario::TCalcolaPartitario::PrimaDelPeriodo;
    using journal::partitario::TCalcolaPartitario::RigaApertura;
    using journal::partitario::TCalcolaPartitario::RigaLetta;
    using journal::partitario::TCalcolaPartitario::TestoContropartita;
    using journal::partitario::TCalcolaPartitario::TipoSoggettoDi;
    using journal::partitario::TCalcolaPartitario::TotaliIniziali;
};

TEST(PassiPartitario, DateBoundsOfTheStatement)
{
    const QDate d(2024, 1, 1);
    struct Caso {
        QDate inizio, fine;
        bool apertura;
        int atteso;
    };
    const Caso casi[] = {
        {{}, {}, false, 0},
        {{}, {}, true, 0}, // no start: nothing to open with
        {d, {}, false, Passi::ConInizio},
        {d, {}, true, Passi::ConInizio | Passi::ConApertura},
        {{}, d, true, Passi::ConFine},
        {d, d.addDays(30), true, Passi::ConInizio | Passi::ConFine | Passi::ConApertura},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(Passi::LimitiDi(c.inizio, c.fine, c.apertura), c.atteso)
            << c.inizio.toString().toStdString() << " " << c.fine.toString().toStdString() << " " << c.apertura;
}

TEST(PassiPartitario, RowsBeforeTheStartAndWhatTheyCount)
{
    const QDate inizio(2024, 1, 1);
    struct Caso {
        QDate data;
        QVariant lato;
        bool prima;
        int conta; // -1 not at all, 1 Dare, 0 Avere
    };
    const Caso casi[] = {
        {QDate(2023, 12, 31), "D", true, 1},
        {QDate(2023, 6, 1), "A", true, 0},
        {QDate(2024, 1, 1), "D", false, 1},
        {QDate(), "D", true, -1},               // undated header: before, counts nowhere
        {QDate(1899, 12, 31), "D", true, -1},   // before the totals' first day
        {QDate(1900, 1, 1), "A", true, 0},
        {QDate(2023, 12, 31), "X", true, -1},
        {QDate(2023, 12, 31), QVariant(), true, -1},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.data.toString().toStdString() + " " + c.lato.toString().toStdString());
        EXPECT_EQ(Passi::PrimaDelPeriodo(c.data, inizio), c.prima);
        Passi::RigaLetta r;
        r.data = c.data;
        r.lato = c.lato;
        r.codiceIva = 22;
        r.importoTotale = imp("10");
        r.imposta = imp("2");
        const auto p = Passi::PrecedenteDi(r);
        ASSERT_EQ(p.has_value(), c.conta >= 0);
        if (p) {
            EXPECT_EQ(p->dare, c.conta == 1);
            EXPECT_EQ(p->codiceIva, QVariant(22));
            EXPECT_EQ(p->importoTotale, imp("10"));
            EXPECT_EQ(p->imposta, imp("2"));
        }
    }
}

TEST(PassiPartitario, OpeningTotals)
{
    const auto precedente = [](bool dare, QVariant iva, const char *totale, const char *imposta) {
        Passi::Precedente p;
        p.dare = dare;
        p.codiceIva = iva;
        p.importoTotale = imp(totale);
        p.imposta = imp(imposta);
        return p;
    };
    struct Caso {
        const char *nome;
        std::vector<Passi::Precedente> precedenti;
        const char *dare, *avere;
    };
    const Caso casi[] = {
        {"none", {}, "0", "0"},
        {"each amount to the cent, halves away from zero",
         {precedente(true, {}, "100.005", "0"), precedente(true, {}, "-0.005", "0"),
          precedente(false, {}, "0.015", "0")},
         "100", "0.02"},
        {"a VAT row counts the tax", {precedente(true, 22, "999", "21.994")}, "21.99", "0"},
        // Its code deleted from CODIVA since: still a VAT row, as the card's
        // rows count it.
        {"a VAT code no longer coded counts the tax too", {precedente(false, 99, "50.5", "7")}, "0", "7"},
        {"a VAT code of 0 is no code", {precedente(false, 0, "50.5", "7")}, "0", "50.5"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Importo dare(imp("5")), avere(imp("5"));
        Passi::TotaliIniziali(c.precedenti, dare, avere);
        EXPECT_EQ(dare, imp(c.dare));
        EXPECT_EQ(avere, imp(c.avere));
    }
    const ledger::TPartitario_Riga apertura = Passi::RigaApertura(imp("0.125"), imp("0.1"));
    EXPECT_EQ(apertura.DescrizioneOperazione, "Totali iniziali");
    EXPECT_EQ(apertura.SaldoProg, imp("0.02")); // 0.025 to the even cent
    EXPECT_EQ(apertura.CodiceInternoReg, 0);
}

TEST(PassiPartitario, CounterAccountText)
{
    struct Caso {
        bool trovata;
        QVariant conto, descrizione;
        bool diversi;
        QString atteso;
    };
    const Caso casi[] = {
        {false, {}, {}, false, ""},
        {true, Ricavi, "Merci c/vendite", false, "Merci c/vendite"},
        {true, Ricavi, "Merci c/vendite", true, "DIVERSI"},
        {true, QVariant(), {}, false, "Conto sconosciuto"},           // the row has no account
        {true, QString(""), {}, false, "Conto sconosciuto"},          // an empty one
        {true, "99999999999", {}, false, "Conto sconosciuto"},        // no such account
        {true, Ricavi, QString(""), false, "Conto sconosciuto"},      // an account without description
        {true, QVariant(), {}, true, "DIVERSI"},
    };
    for (const Caso &c : casi) {
        Passi::RigaLetta r;
        r.contropartitaTrovata = c.trovata;
        r.contoContropartita = c.conto;
        r.descrizioneContropartita = c.descrizione;
        r.diversi = c.diversi;
        EXPECT_EQ(Passi::TestoContropartita(r), c.atteso) << c.conto.toString().toStdString();
    }
}

TEST(PassiPartitario, ComposedRowAndRunningTotals)
{
    struct Caso {
        const char *nome;
        QVariant lato, codiceIva;
        const char *dare, *avere, *saldo;
    };
    // Each case starts from Dare 0.01, Avere 0.005 so far; the row's total
    // amount is 10.005, its tax 2.005.
    const Caso casi[] = {
        {"Dare", "D", {}, "10.005", "0", "10.01"},
        {"Avere", "A", {}, "0", "10.005", "-10"},
        {"VAT row: its tax", "D", 22, "2.005", "0", "2.01"},
        {"VAT code 0: its total", "A", 0, "0", "10.005", "-10"},
        {"no side", QVariant(), {}, "0", "0", "0"}, // 0.005 to the even cent
        {"another side", "X", {}, "0", "0", "0"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Passi::RigaLetta r;
        r.registrazione = 7;
        r.data = QDate(2024, 5, 2);
        r.nRegistrazione = 3;
        r.lato = c.lato;
        r.codiceIva = c.codiceIva;
        r.importoTotale = imp("10.005");
        r.imposta = imp("2.005");
        r.numeroDocumento = "45";
        r.nProtocollo = 9;
        Importo dare = imp("0.01"), avere = imp("0.005");
        const ledger::TPartitario_Riga riga = Passi::ComponiRiga(r, 0, dare, avere);
        EXPECT_EQ(riga.Dare, imp(c.dare));
        EXPECT_EQ(riga.Avere, imp(c.avere));
        EXPECT_EQ(riga.SaldoProg, imp(c.saldo));
        EXPECT_EQ(dare, imp("0.01") + riga.Dare);
        EXPECT_EQ(avere, imp("0.005") + riga.Avere);
        EXPECT_EQ(riga.CodiceInternoReg, 7);
        EXPECT_EQ(riga.NRegistrazione, 3);
        EXPECT_EQ(riga.NProtocollo, 9);
        EXPECT_EQ(riga.NumeroDocumento, "45");
        EXPECT_EQ(riga.Causale, "Causale sconosciuta");
        EXPECT_EQ(riga.ControPartita, "");
    }
    // With a reason: its description, and the operation composed from it.
    Passi::RigaLetta r;
    r.lato = "D";
    r.causale.presente = true;
    r.causale.autoNumeroDocumento = 1;
    r.descrizioneCausale = "Fattura";
    r.numeroDocumento = "12";
    r.descrizionePNota = "vendita";
    Importo dare, avere;
    const ledger::TPartitario_Riga riga = Passi::ComponiRiga(r, 0, dare, avere);
    EXPECT_EQ(riga.Causale, "Fattura");
    EXPECT_EQ(riga.DescrizioneSupplementare, "vendita");
    EXPECT_EQ(riga.DescrizioneOperazione, "n.12 vendita");
}

TEST(PassiPartitario, SubjectKind)
{
    struct Caso {
        qint64 clienti, fornitori;
        uint8_t attuale, atteso;
    };
    const Caso casi[] = {
        {1, 0, ledger::PartitarioNessunSoggetto, ledger::PartitarioCliente},
        {2, 1, ledger::PartitarioFornitore, ledger::PartitarioCliente}, // a customer first
        {0, 1, ledger::PartitarioNessunSoggetto, ledger::PartitarioFornitore},
        {0, 0, ledger::PartitarioNessunSoggetto, ledger::PartitarioNessunSoggetto},
        {0, 0, ledger::PartitarioCliente, ledger::PartitarioCliente}, // as the card was passed
    };
    for (const Caso &c : casi)
        EXPECT_EQ(Passi::TipoSoggettoDi(c.clienti, c.fornitori, c.attuale), c.atteso)
            << c.clienti << " " << c.fornitori << " " << int(c.attuale);
}

} // namespace
