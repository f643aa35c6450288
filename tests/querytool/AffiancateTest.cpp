// Side-by-side queries: parts added and removed on the rows, the union they
// compose into, and the advanced menu's commands in the window.

#include "tests/querytool/QueryFixture.h"

#include "querytool/Affiancate.h"
#include "querytool/windows/TAttesaQueryForm.h"
#include "querytool/windows/TElabAvanForm.h"
#include "querytool/windows/TIBLQueryForm.h"

#include <QPushButton>

using namespace querytool;

namespace {

using qtest::righe;

// Nome, Mostra and Condizione of each row, numbered from 1 in order.
QStringList vista(const Righe &r)
{
    QStringList out;
    int n = 0;
    for (const RigaQuery &x : r) {
        EXPECT_GT(x.Numero, n);
        n = x.Numero;
        out << QStringLiteral("%1|%2|%3").arg(x.Nome).arg(x.Mostra).arg(x.Condizione);
    }
    return out;
}

TEST(Affiancate, PartiAggiunteETolte)
{
    // A locked query with A and B shown, C not, a joined table and its link;
    // the lock has a key.
    const Righe prima = righe({{"CODICE", 1},
                               {"NOME", 1, "(NOME='X')"},
                               {"DATA", 0},
                               {"QCLI = A", 9},
                               {"A.CODICE", 8, "CLIENTE"},
                               {"QUERY BLOCCATA", 7, "123 45 67"}});
    Righe r = prima;
    ASSERT_TRUE(AggiungiParteAffiancata(r, "QPROVA"));
    EXPECT_EQ(vista(r), QStringList({"CODICE|6|", "NOME|6|(NOME='X')", "DATA|0|", "QCLI = A|9|", "A.CODICE|8|CLIENTE",
                                     "QUERY BLOCCATA|7|123 45 67", "QPROVA|9|UNION", "CODICE|1|",
                                     "NOME|1|(NOME='X')", "DATA|0|", "QCLI = A|9|", "A.CODICE|8|CLIENTE",
                                     "QUERY BLOCCATA|7|UNION"}));
    // A third part repeats the first as it stands now: its fields frozen.
    Righe tre = r;
    ASSERT_TRUE(AggiungiParteAffiancata(tre, "QPROVA"));
    EXPECT_EQ(tre.size(), 20u);
    EXPECT_EQ(vista(tre).mid(13), QStringList({"QPROVA|9|UNION", "CODICE|6|", "NOME|6|(NOME='X')", "DATA|0|",
                                               "QCLI = A|9|", "A.CODICE|8|CLIENTE", "QUERY BLOCCATA|7|UNION"}));

    // Removing the last of three leaves two, the union on and the first
    // part frozen; removing the only one gives the first part back.
    EXPECT_TRUE(TogliParteAffiancata(tre));
    EXPECT_EQ(vista(tre), vista(r));
    EXPECT_FALSE(TogliParteAffiancata(r));
    EXPECT_EQ(vista(r), vista(prima));

    // Without a shown field no part is added.
    Righe nessuno = righe({{"CODICE", 0}, {"QUERY BLOCCATA", 7}});
    EXPECT_FALSE(AggiungiParteAffiancata(nessuno, "QPROVA"));
    EXPECT_EQ(nessuno.size(), 2u);
}

TEST(Affiancate, LaQueryAffiancataSiComponeESiEsegue)
{
    qt::TempDb t;
    qtest::creaTabelle(t.db());
    CatalogoQuery cat(t.db());
    TIBFQuer h(cat, "QPROVA");
    Righe r = righe({{"CODICE", 1, "(CODICE=1)"},
                     {"NOME", 1},
                     {"QCLI = A", 9},
                     {"A.CODICE", 8, "CLIENTE"},
                     {"A.RAGSOC", 1},
                     {"QUERY BLOCCATA", 7}});
    ASSERT_TRUE(AggiungiParteAffiancata(r, "QPROVA"));
    // The new part: other rows.
    r[7].Condizione = "(CODICE=4)";
    const Composta c = h.EseguiInterrogazione(r, true);
    EXPECT_TRUE(c.sql().contains("\nUNION\n")) << c.sql().toStdString();
    const auto righeLette = qtest::esegui(t.db(), c);
    ASSERT_EQ(righeLette.size(), 2u);
}

TEST(Affiancate, LaGiunzionePDellaPrimaParteTieneLeSueCondizioniNellOn)
{
    // A left join whose table's own condition goes into its ON clause keeps
    // every row of the main table; once the query is side by side, the
    // first part's fields are frozen and must still behave as shown ones.
    qt::TempDb t;
    qtest::creaTabelle(t.db());
    CatalogoQuery cat(t.db());
    TIBFQuer h(cat, "QPROVA");
    Righe r = righe({{"CODICE", 1},
                     {"CLIENTE", 0},
                     {"QCLI = A", 9, "P"},
                     {"A.CODICE", 8, "CLIENTE"},
                     {"A.RAGSOC", 1, "alfa"},
                     {"QUERY BLOCCATA", 7}});
    ASSERT_EQ(qtest::esegui(t.db(), h.EseguiInterrogazione(r, false)).size(), 4u);
    ASSERT_TRUE(AggiungiParteAffiancata(r, "QPROVA"));
    ASSERT_EQ(r[4].Mostra, mostra::Congelato);
    r[7].Condizione = "(CODICE=99)"; // the new part finds nothing
    const Composta c = h.EseguiInterrogazione(r, true);
    const QString primaParte = c.sql().section("\nUNION\n", 0, 0);
    EXPECT_FALSE(primaParte.contains("WHERE")) << c.sql().toStdString();
    QList<int> codici;
    for (const auto &riga : qtest::esegui(t.db(), c))
        codici << riga[0].toInt();
    std::sort(codici.begin(), codici.end());
    EXPECT_EQ(codici, QList<int>({1, 2, 3, 4}));
}

TEST(Affiancate, UnaColonnaCalcolataRipetutaNellePartiCompareUnaVolta)
{
    qt::TempDb t;
    qtest::creaTabelle(t.db());
    CatalogoQuery cat(t.db());
    TIBFQuer h(cat, "QPROVA");
    Righe r = righe({{"CODICE", 1},
                     {"IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO)) AS PROG)"},
                     {"PREZZO", 1, "(CALC (INTEROQXV(PREZZO)) AS INTERO)"},
                     {"QUERY BLOCCATA", 7}});
    ASSERT_TRUE(AggiungiParteAffiancata(r, "QPROVA"));
    RisultatoQuery q(t.db(), db::TransactionParams::readCommitted());
    q.apri(h.EseguiInterrogazione(r, true));
    q.leggiTutti();
    QStringList nomi;
    for (const db::FieldInfo &f : q.campi())
        nomi << f.name;
    EXPECT_EQ(nomi, QStringList({"CODICE", "IMPORTO", "PREZZO", "PROG", "INTERO"}));
    EXPECT_EQ(q.righeLette(), 4);
}

TEST(Affiancate, ComandiDelMenuAvanzatoNellaFinestra)
{
    RitardoAvvisoAttesa = 20;
    qt::TempDb t;
    ui::ScriptedInteraction s;
    qtest::creaTabelle(t.db());
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", "", "", "DEMO", 0, nullptr);
    // A command of the menu, then the message it gives (if any).
    auto menu = [&](auto pulsante, const QString &messaggio = QString(), int risposta = ui::Ok) {
        s.expectModal("TElabAvanForm", [pulsante](QDialog *d) {
            (static_cast<TElabAvanForm *>(d)->*pulsante)->click();
            return d->result();
        });
        if (!messaggio.isEmpty())
            s.expectMessage(messaggio, risposta);
        w.ElaborazioniAvanzate();
    };
    // Only a locked query gets a part.
    menu(&TElabAvanForm::ButtonAffianca, "la Query deve essere bloccata!");
    for (RigaQuery &r : w.TabIntTmp)
        if (r.Nome == "NOTE")
            r.Mostra = 0; // a text blob is no key of UNION's comparison
    w.TabIntTmp.push_back({100, "QUERY BLOCCATA", 7, ""});
    w.Bloccata = true;
    const size_t prima = w.TabIntTmp.size();
    menu(&TElabAvanForm::ButtonAffianca);
    EXPECT_TRUE(w.Unione);
    EXPECT_EQ(w.TabIntTmp.size(), prima * 2 + 1);
    ASSERT_TRUE(w.EseguiQuery());
    EXPECT_EQ(w.risultato().righeLette(), 4); // UNION drops the repeated rows
    w.RitornaAQuery();

    menu(&TElabAvanForm::ButtonTogli, "Elimino l'ultima query affiancata?", ui::Cancel);
    EXPECT_TRUE(w.Unione);
    menu(&TElabAvanForm::ButtonTogli, "Elimino l'ultima query affiancata?", ui::Ok);
    EXPECT_FALSE(w.Unione);
    EXPECT_EQ(w.TabIntTmp.size(), prima);

    menu(&TElabAvanForm::ButtonSuccessiva, QString::fromUtf8("Operazione possibile solo in modalità Archivio Storico"));

    // No shown field: the warning, nothing added.
    w.TabIntTmp = righe({{"CODICE", 0}, {"QUERY BLOCCATA", 7}});
    menu(&TElabAvanForm::ButtonAffianca, "Selezionare almeno un campo da visualizzare!");
    EXPECT_FALSE(w.Unione);
    EXPECT_EQ(w.TabIntTmp.size(), 2u);
    EXPECT_UI_CLEAN(s);
}

} // namespace
