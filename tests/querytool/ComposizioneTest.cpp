// The query rows become one statement: its lines, its bound values and the
// clipboard text, over the catalogue of a real archive.

#include "tests/querytool/QueryFixture.h"

using namespace querytool;
using qtest::R;

namespace {

// One temporary archive serves the whole suite: SetUpTestSuite makes it before the first test and
// TearDownTestSuite drops it after the last. The catalogue and the generator are new for each
// test, so display codes set on h can't pass from one test to the next. cat stands before h
// because h is built from *cat, and members are built in the order they are declared.
struct ComposizioneTest : ::testing::Test {
    static inline std::unique_ptr<qt::TempDb> t;
    static void SetUpTestSuite()
    {
        t = std::make_unique<qt::TempDb>();
        qtest::creaTabelle(t->db());
    }
    static void TearDownTestSuite() { t.reset(); }
    std::unique_ptr<CatalogoQuery> cat = std::make_unique<CatalogoQuery>(t->db());
    TIBFQuer h{*cat, QStringLiteral("QPROVA")};
};

// One row of the table below: the query rows given in and what must come out. sql holds the
// statement one line per entry; valori holds the values for its ? marks, in the order in which the
// marks appear.
struct Caso {
    const char *nome;
    Righe righe;
    bool unione;
    QStringList sql;
    QVariantList valori;
};

// Mostra decides what a row gives: 1 lists the column, 0 keeps it as a filter only, 9 and 3 open a
// left and a right join, 8 is a link whose Condizione names the field on the other side. A
// Condizione in brackets goes into the WHERE as an expression, unless it is a CALC or an EXTRACT,
// which become columns; a plain text becomes a bound LIKE search.
TEST_F(ComposizioneTest, RigheDiventanoLaStatement)
{
    // The trailing space counts: the composed lines are compared exactly, and "FROM " and "WHERE "
    // carry one too.
    const QString from = QStringLiteral("\"QPROVA\" XX ");
    const QString like = QStringLiteral("UPPER(CAST(? AS VARCHAR(1040)))");
    // Two traces. '01/02/2024', typed day first, comes out as '02/01/2024' on the date column
    // DATA, but stays as typed on the text column NOME. In the P join the conditions on A's
    // columns move into the ON clause and no WHERE is left: in a WHERE they would drop the main
    // rows that have no match in A.
    const std::vector<Caso> casi = {
        {"condizione numerica, colonna qualificata",
         qtest::righe({{"CODICE", 1}, {"NOME", 1}, {"IMPORTO", 0, "(IMPORTO>10)"}}),
         false,
         {"SELECT", "XX.CODICE,", "XX.NOME", "FROM ", from, "WHERE ", "((XX.IMPORTO>10))"},
         {}},
        {"un punto nella condizione: nessun alias",
         qtest::righe({{"IMPORTO", 1, "(IMPORTO>10.5)"}}),
         false,
         {"SELECT", "XX.IMPORTO", "FROM ", from, "WHERE ", "((IMPORTO>10.5))"},
         {}},
        {"data gg/mm/aaaa su colonna data",
         qtest::righe({{"DATA", 1, "(DATA>='01/02/2024')"}}),
         false,
         {"SELECT", "XX.DATA", "FROM ", from, "WHERE ", "((XX.DATA>='02/01/2024'))"},
         {}},
        {"testo a forma di data su colonna di testo: non scambiato",
         qtest::righe({{"NOME", 1, "(NOME='01/02/2024')"}}),
         false,
         {"SELECT", "XX.NOME", "FROM ", from, "WHERE ", "((XX.NOME='01/02/2024'))"},
         {}},
        {"XX. solo davanti al nome della colonna",
         qtest::righe({{"DATA", 1, "(DATA='DATA' OR DATAREG>DATA OR \"DATA\" IS NULL)"}}),
         false,
         {"SELECT", "XX.DATA", "FROM ", from, "WHERE ", "((XX.DATA='DATA' OR DATAREG>XX.DATA OR \"DATA\" IS NULL))"},
         {}},
        {"testo di ricerca con apostrofo: legato",
         qtest::righe({{"CODICE", 1}, {"NOME", 0, "D'ANGELO"}}),
         false,
         {"SELECT", "XX.CODICE", "FROM ", from, "WHERE ", "((UPPER (XX.NOME) LIKE " + like + "))"},
         {QStringLiteral("%D'ANGELO%")}},
        {"testo di ricerca col nome della colonna: nessun alias dentro",
         qtest::righe({{"NOME", 1, "NOME"}}),
         false,
         {"SELECT", "XX.NOME", "FROM ", from, "WHERE ", "((UPPER (XX.NOME) LIKE " + like + "))"},
         {QStringLiteral("%NOME%")}},
        {"ricerca su memo: LIKE senza CAST, UPPER su entrambi i lati",
         qtest::righe({{"NOTE", 1, "nota"}}),
         false,
         {"SELECT", "XX.NOTE", "FROM ", from, "WHERE ", "((UPPER(XX.NOTE) LIKE UPPER(CAST(? AS VARCHAR(1040)))))"},
         {QStringLiteral("%nota%")}},
        {"ricerca su numero: CAST a 256 caratteri",
         qtest::righe({{"CODICE", 1, "2"}, {"NOME", 1, "ros"}}),
         false,
         {"SELECT", "XX.CODICE,", "XX.NOME", "FROM ", from, "WHERE ",
          "((UPPER (CAST(XX.CODICE AS CHARACTER(256)) ) LIKE " + like + ")) and",
          "((UPPER (XX.NOME) LIKE " + like + "))"},
         {QStringLiteral("%2%"), QStringLiteral("%ros%")}},
        {"CALC con SUM: GROUP BY dei campi mostrati",
         qtest::righe({{"CODICE", 1}, {"NOME", 1}, {"IMPORTO", 0, "(Calc (Sum(IMPORTO)) as Tot)"}}),
         false,
         {"SELECT", "XX.CODICE,", "XX.NOME,", " (Sum(IMPORTO)) as Tot", "FROM ", from, "GROUP BY", "XX.CODICE,",
          "XX.NOME"},
         {}},
        {"una parola come CONSUMO basta per il GROUP BY",
         qtest::righe({{"CODICE", 1}, {"IMPORTO", 0, "(CALC (IMPORTO+CONSUMO) AS X)"}}),
         false,
         {"SELECT", "XX.CODICE,", " (IMPORTO+CONSUMO) AS X", "FROM ", from, "GROUP BY", "XX.CODICE"},
         {}},
        {"EXTRACT: colonna calcolata in maiuscolo, non filtro",
         qtest::righe({{"DATA", 0, "(EXTRACT (YEAR from DATA)) AS Anno"}}),
         false,
         {"SELECT", "(EXTRACT (YEAR FROM DATA)) AS ANNO", "FROM ", from},
         {}},
        {"SOMMAPROG e INTEROQXV tolti dalla lista",
         qtest::righe({{"CODICE", 1}, {"IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO, CODICE)) AS PROG)"},
                       {"PREZZO", 0, "(CALC (INTEROQXV(IMPORTO)) AS INTERO)"}}),
         false,
         {"SELECT", "XX.CODICE,", "XX.IMPORTO", "FROM ", from},
         {}},
        {"due giunzioni annidate da sinistra",
         qtest::righe({{"CODICE", 1}, {"CLIENTE", 0}, {"QCLI = A", 9}, {"A.CODICE", 8, "CLIENTE"},
                       {"A.RAGSOC", 1}, {"QZONE = B", 3}, {"B.CITTA", 8, "A.CITTA"}, {"B.ZONA", 1}}),
         false,
         {"SELECT", "XX.CODICE,", "A.RAGSOC,", "B.ZONA", "FROM ", "(" + from, "LEFT JOIN \"QCLI\"  A",
          "ON ((A.CODICE=XX.CLIENTE)))", "RIGHT JOIN \"QZONE\"  B", "ON ((B.CITTA=A.CITTA))"},
         {}},
        {"giunzione P: le condizioni della tabella nell'ON",
         qtest::righe({{"CODICE", 1}, {"CLIENTE", 0}, {"QCLI = A", 9, "P"}, {"A.CODICE", 8, "CLIENTE"},
                       {"A.RAGSOC", 1, "alfa"}, {"A.CITTA", 0, "(A.CITTA='MILANO')"}}),
         false,
         {"SELECT", "XX.CODICE,", "A.RAGSOC", "FROM ", from, "LEFT JOIN \"QCLI\"  A",
          "ON ((A.CODICE=XX.CLIENTE) AND ((UPPER (A.RAGSOC) LIKE " + like + ")) AND ((A.CITTA='MILANO')))"},
         {QStringLiteral("%alfa%")}},
        {"query affiancate in UNION",
         qtest::righe({{"CODICE", 1}, {"NOME", 1, "ros"}, {"QUERY BLOCCATA", 7, "UNION"}, {"QPROVA", 9, "UNION"},
                       {"CODICE", 6}, {"NOME", 6, "(NOME='ROSSI')"}}),
         true,
         {"SELECT", "XX.CODICE,", "XX.NOME", "FROM ", from, "WHERE ", "((UPPER (XX.NOME) LIKE " + like + "))",
          "UNION", "SELECT", "XX.CODICE,", "XX.NOME", "FROM ", from, "WHERE ", "((XX.NOME='ROSSI'))"},
         {QStringLiteral("%ros%")}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // The same h composes the cases one after another, so a value or a line left over from the
        // statement before would show up here.
        const Composta s = h.EseguiInterrogazione(c.righe, c.unione);
        EXPECT_EQ(s.righe, c.sql);
        EXPECT_EQ(s.valori, c.valori);
        // Each composed statement is one the engine accepts.
        if (!s.sql().contains("CONSUMO")) {
            // Preparing checks the syntax and the column names without binding or reading
            // anything. The CONSUMO case is compared as text only.
            db::Query q(t->db(), &t->db().keptReadTransaction(), db::Sql::Composta(s.sql()));
            EXPECT_NO_THROW(q.prepare()) << s.sql().toStdString();
        }
    }
}

// A text typed on a memo or a text column finds its rows whatever the case
// it was typed in, as a plain column's does.
TEST_F(ComposizioneTest, RicercaSuMemoETestoSenzaRiguardoAlleMaiuscole)
{
    // attesi lists the expected CODICE values in ascending order, to match the sorted list built
    // below.
    const struct {
        const char *colonna, *digitato;
        QList<int> attesi;
    } casi[] = {{"NOTE", "nota", {1, 2}}, {"NOTE", "NoTa", {1, 2}}, {"NOME", "rOss", {2, 4}}};
    for (const auto &[colonna, digitato, attesi] : casi) {
        // CODICE is the one shown column, so value(0) below is the code; the searched column has
        // Mostra 0 and only filters.
        const Composta s = h.EseguiInterrogazione(qtest::righe({{"CODICE", 1}, {colonna, 0, digitato}}), false);
        db::Query q(t->db(), &t->db().keptReadTransaction(), db::Sql::Composta(s.sql()));
        // Binding positions count from 0 and follow the order of valori, so the two must stay in
        // step.
        for (int i = 0; i < s.valori.size(); ++i)
            q.bind(i, s.valori[i]);
        QList<int> codici;
        for (q.open(); !q.eof(); q.next())
            codici << q.value(0).toInt();
        q.close();
        // The statement has no ORDER BY, so the engine may return the rows in any order; sorting
        // makes the comparison independent of it.
        std::sort(codici.begin(), codici.end());
        EXPECT_EQ(codici, attesi) << colonna << " " << digitato;
    }
}

// The clipboard text has no parameters: the values are written into the statement as quoted
// literals, and then the apostrophes of the whole text are doubled once more.
TEST_F(ComposizioneTest, ClipboardConValoriLetteraliEApostrofiRaddoppiati)
{
    const Composta s = h.EseguiInterrogazione(qtest::righe({{"CODICE", 1}, {"NOME", 0, "D'ANGELO"}}), false);
    // The bound value %D'ANGELO% becomes the literal '%D''ANGELO%', and the second doubling turns
    // it into ''%D''''ANGELO%''. Hence two apostrophes at each end and four in the middle.
    const QString atteso = QStringLiteral("SELECT\nXX.CODICE\nFROM \n\"QPROVA\" XX \nWHERE \n"
                                          "((UPPER (XX.NOME) LIKE UPPER(CAST(''%D''''ANGELO%'' AS VARCHAR(1040)))))");
    // ConValoriLetterali, checked next, does the first step alone: a date is written month first
    // in quotes, so 1 February 2024 gives '02/01/2024', and a'b gives 'a''b'.
    EXPECT_EQ(TestoClipboard(s), atteso);
    // A "?" inside a quoted text is no parameter.
    EXPECT_EQ(ConValoriLetterali("SELECT '?', ? FROM T WHERE X = ?", {QDate(2024, 2, 1), QStringLiteral("a'b")}),
              "SELECT '?', '02/01/2024' FROM T WHERE X = 'a''b'");
}

// Names of fields and tables become part of the statement's text and can't be bound as values are,
// so each one has to be found in the catalogue before anything is composed.
TEST_F(ComposizioneTest, RigheCheNominanoCioCheIlCatalogoNonHaSonoRifiutate)
{
    // riga is the Nome of the row that must be reported. For a link whose other field is unknown
    // it is still the link row's own name, A.CODICE, and not the text of its Condizione.
    const struct {
        const char *nome;
        Righe righe;
        const char *riga;
    } casi[] = {
        {"campo sconosciuto", qtest::righe({{"PIPPO", 1}}), "PIPPO"},
        {"nome che non è un campo", qtest::righe({{"CODICE) OR (1=1", 1}}), "CODICE) OR (1=1"},
        {"tabella sconosciuta", qtest::righe({{"CODICE", 1}, {"QNESSUNA = A", 9}, {"A.CODICE", 8, "CODICE"}}),
         "QNESSUNA = A"},
        {"lettera senza tabella", qtest::righe({{"Z.CODICE", 1}}), "Z.CODICE"},
        {"collegamento a un campo che non c'è",
         qtest::righe({{"CODICE", 1}, {"QCLI = A", 9}, {"A.CODICE", 8, "CLIENTE; DROP TABLE QCLI"}}), "A.CODICE"},
        {"riga di tabella con condizione", qtest::righe({{"CODICE", 1}, {"QCLI = A", 9, "X"}}), "QCLI = A"},
        {"tabella tra virgolette", qtest::righe({{"CODICE", 1}, {"QCLI\" = A", 9}}), "QCLI\" = A"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        try {
            h.EseguiInterrogazione(c.righe, false);
            // Reached only when the rows were composed without an exception, which fails the case;
            // the loop then goes on with the next one.
            ADD_FAILURE() << "composta";
        } catch (const ErroreComposizione &e) {
            EXPECT_EQ(e.nome(), QString::fromUtf8(c.riga));
        }
    }
}

TEST_F(ComposizioneTest, AiutiDelGeneratore)
{
    // The text after CALC is returned without the outer closing bracket, and the space that
    // follows CALC is kept. A condition with no CALC in it gives an empty text.
    EXPECT_EQ(EstraiCalc("(CALC (IMPORTO*2) AS DOPPIO)"), " (IMPORTO*2) AS DOPPIO");
    EXPECT_EQ(EstraiCalc("(IMPORTO>2)"), "");
    EXPECT_EQ(EstraiCalc("CALCIO"), "IO"); // a search text with CALC is a computed column
    EXPECT_EQ(EstraiExtract("(extract (month from data))"), "(EXTRACT (MONTH FROM DATA))");
    // The test looks for the letters of an aggregate anywhere in the formula: CONSUMO contains
    // SUM, so it counts, while IMPORTO*2 contains none.
    EXPECT_TRUE(TestGroupBy(" (CONSUMO)"));
    EXPECT_FALSE(TestGroupBy(" (IMPORTO*2)"));
    // Only the whole word gets the alias: DATAREG merely begins with DATA, and A.DATA already has
    // a table letter, so both stay as they are.
    EXPECT_EQ(QualificaColonna("(DATA>'1' AND DATAREG<DATA) OR A.DATA=1", "DATA"),
              "(XX.DATA>'1' AND DATAREG<XX.DATA) OR A.DATA=1");
    // The letter A is resolved through the row "QCLI = A", so a joined field needs its table row
    // in the list. A plain name is looked up in the main table even with no rows at all, and an
    // unknown one gives nullopt.
    EXPECT_EQ(h.DeterminaTipoCampo(qtest::righe({{"QCLI = A", 9}, {"A.RAGSOC", 1}}), "A.RAGSOC"), db::FieldKind::Text);
    EXPECT_EQ(h.DeterminaTipoCampo({}, "DATA"), db::FieldKind::Date);
    EXPECT_EQ(h.DeterminaTipoCampo({}, "NESSUNO"), std::nullopt);
    EXPECT_EQ(RiempiTabIntTmp({"A", "B"}).back().Numero, 2);
}

// One number per result column holds its settings in its decimal digits: the units are the
// grouping type, the tens the total, the hundreds the place in the sort key, and 10000 marks
// descending. The codes need no table, so none is created here.
TEST(CodiciVisualizzazione, CifreOrdinamentoTotaliRaggruppamento)
{
    qt::TempDb t;
    CatalogoQuery cat(t.db());
    TIBFQuer h(cat, "PNOTA");
    EXPECT_TRUE(h.RigheOrderBy(5).isEmpty()); // a new window: no sort, no totals
    EXPECT_FALSE(h.ControlloSuTotali(0));
    // Column 0 is second in the key and descending, column 1 third, and column 2 has only a total.
    // Positions need not start at 1; only their order matters.
    h.setCodice(0, 10200);
    h.setCodice(1, 300);
    h.setCodice(2, 10);
    EXPECT_EQ(TIBFQuer::EstraiPosizioneOrdinamento(10200), 2);
    EXPECT_EQ(TIBFQuer::EstraiPosizioneOrdinamento(300), 3);
    EXPECT_TRUE(h.ControlloSuTotali(2));
    EXPECT_EQ(h.TipoRaggruppamento(2), 0);
    EXPECT_EQ(TIBFQuer::EstraiPosizioneOrdinamento(10), 0);
    // Descending sorts every key descending.
    EXPECT_EQ(h.RigheOrderBy(5), (QStringList{"ORDER BY", "1 DESC, ", "2 DESC"}));
    // Column 0 was the only one with the descending mark, so replacing 10200 with 200 turns the
    // whole sort ascending.
    h.setCodice(0, 200);
    EXPECT_EQ(h.RigheOrderBy(5), (QStringList{"ORDER BY", "1, ", "2"}));
    // Only the units digit is replaced: 300 becomes 302 and the place in the key stays.
    h.AggTipoRaggruppamento(1, '2');
    EXPECT_EQ(h.codice(1), 302);
    // A result of more than 256 columns has a code for each.
    h.AggTipoRaggruppamento(300, '1');
    EXPECT_EQ(h.TipoRaggruppamento(300), 1);
    EXPECT_EQ(h.TipoRaggruppamento(299), 0);
    // Place 1 comes before the 2 and 3 of the first two columns, so column 301 leads the ORDER BY.
    // SQL counts columns from 1, hence index 300 is written as 301.
    h.setCodice(300, 100);
    EXPECT_EQ(h.RigheOrderBy(301), (QStringList{"ORDER BY", "301, ", "1, ", "2"}));
    // A code whose column lies beyond the given count is left out, as an ORDER BY on a column
    // number that the statement lacks would be refused.
    EXPECT_EQ(h.RigheOrderBy(250), (QStringList{"ORDER BY", "1, ", "2"})); // past the statement's columns
}

} // namespace
