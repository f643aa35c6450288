// Stock postings of documents and their undo, order commitments: what each
// kind writes, which rows it posts, the progressives after posting and
// after the undo, and a failure at each step leaving nothing behind.

#include "documents/CorniceRegistrazione.h"
#include "documents/GeneriScarico.h"
#include "documents/TestiRighe.h"
#include "stock/TArticolo.h"
#include "tests/documents/Fixture.h"

#include <functional>

namespace {

using doctest::d;
using doctest::Riga;
using doctest::Tipo;

// Posts and undoes by the kind's header table, so that one test body can run through the five
// kinds that move stock.
class Registrazioni : public doctest::DocumentiTest {
protected:
    // The last return takes whatever is not one of the four tables above it. Within these tests
    // that is FATTURECAR; an order type passed here would end in the purchase invoices' posting.
    bool posta(const Tipo &t, qint64 id)
    {
        const QString s = QString::number(id);
        const QString k = t.testata;
        if (k == "DDT")
            return elab->ScaricaArticoliDDTC(s);
        if (k == "CORRISP")
            return elab->ScaricaArticoliCorrisp(s);
        if (k == "DDTCAR")
            return elab->ScaricaArticoliDDTF(s);
        if (k == "FATTURE")
            return elab->ScaricaArticoliFATTC(s);
        return elab->ScaricaArticoliFATTF(s);
    }
    // Mirrors posta table by table. A kind added to one has to be added to the other, or a test
    // would post with one method and undo with another's.
    bool annulla(const Tipo &t, qint64 id)
    {
        const QString s = QString::number(id);
        const QString k = t.testata;
        if (k == "DDT")
            return elab->AnnullaScaricaArticoliDDTC(s);
        if (k == "CORRISP")
            return elab->AnnullaScaricaArticoliCorrisp(s);
        if (k == "DDTCAR")
            return elab->AnnullaScaricaArticoliDDTF(s);
        if (k == "FATTURE")
            return elab->AnnullaScaricaArticoliFATTC(s);
        return elab->AnnullaScaricaArticoliFATTF(s);
    }
    // A snapshot of the two stocked articles and of the kit SALOTTO. Comparing it before and after
    // shows that an undo restored the progressives, and not just that the movements are gone.
    QStringList tuttiProgressivi() { return progmag("TAV-NOCE") + progmag("SED-NOCE") + progmag("SALOTTO"); }
    // The balance of one article in one location of warehouse 1, kept apart from the progressives
    // in PROGMAG. "-" means no balance row or no quantity.
    QString giacenzaUbicazione(const char *ubicazione, const char *articolo)
    {
        const QVariant v = scalar("SELECT QUANTITAPRESENTE FROM UBICAZIONIGIACENZE WHERE MAGAZZINO=1 AND "
                                  "CODICEUBICAZIONE=? AND CODICEARTICOLO=?",
                                  {QString(ubicazione), QString(articolo)});
        return v.isNull() ? QStringLiteral("-") : db::toImporto(v).toCanonical();
    }
};

// The same two rows go through the five kinds. Sales kinds take 2 of the 10 tables and leave 8,
// goods-in kinds add 2 and leave 12, and the undo must bring back the starting figures before the
// next kind begins.
TEST_F(Registrazioni, EachKindPostsItsRowsAndTheUndoRestoresTheProgressives)
{
    struct Caso {
        const Tipo &tipo;
        const char *causale, *prefisso, *presenteDopo;
        bool costo; // PREZZOACQUISTO from the progressive's average
    };
    const Caso casi[] = {
        {doctest::kDDT, "VEN", "DDT ", "8", true},
        {doctest::kCorrisp, "VEN", "CORR. ", "8", true},
        {doctest::kDDTCar, "CAR", "DDTCAR. ", "12", false},
        {doctest::kFattura, "VEN", "FT. ", "8", true},
        {doctest::kFatturaCar, "CAR", "FTCAR. ", "12", false},
    };
    // Taken once, before the loop: a kind whose undo left something behind fails on its own check
    // and would also spoil the start of the next one.
    const QStringList prima = tuttiProgressivi();
    ASSERT_EQ(presente("TAV-NOCE"), "10");
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.tipo.testata);
        // An apostrophe and a colon in the number are data.
        const qint64 id = documento(c.tipo,
                                    {Riga{"TAV-NOCE", {}, "2", "100", "10"}, Riga{"SED-NOCE", {}, "4", "50"}},
                                    "7'B:1");
        ASSERT_TRUE(posta(c.tipo, id));
        // The movement carries the net price: 100 less the row's 10% is 90, while the chairs,
        // without a discount, stay at 50.
        EXPECT_EQ(movimenti(id), QStringList({"1 TAV-NOCE 2 90", "2 SED-NOCE 4 50"}));
        EXPECT_EQ(scaricato(c.tipo, id), "1");
        const QStringList rif = riferimenti(c.tipo, id);
        // The rows' RIFMOVMAG, in row order, must be the ids of the movements written for those
        // same rows. Counting them would not notice two links swapped.
        EXPECT_EQ(rif.join(' '), scalar("SELECT LIST(ID, ' ') FROM (SELECT ID FROM MOVMAG WHERE RIFIDDOC=? ORDER BY "
                                        "RIFNRIGADOC)",
                                        {id})
                                     .toString());
        // The movement's date is the document's, but its registration date is the database's
        // CURRENT_DATE and not the fixture's fixed today. The doubled apostrophe is SQL quoting
        // for the number 7'B:1, and the count is 2 because both rows must satisfy every condition.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG WHERE RIFIDDOC=? AND CAUSALE=? AND MAGAZZINO=1 AND "
                         "NOMEOPERAZIONE=? AND RIFNUMDOC='7''B:1' AND RIFLINEADOC=? AND DATA='2026-11-10' AND "
                         "DATAREGISTRAZIONE=CURRENT_DATE",
                         {id, c.causale, QString(c.prefisso) + "7'B:1", c.tipo.linea})
                      .toInt(),
                  2);
        // Sales movements take their cost from the opening averages, 100 and 45, whatever price
        // the row sells at. Goods-in movements leave it NULL, which the query turns into -1.
        EXPECT_EQ(scalar("SELECT LIST(COALESCE(PREZZOACQUISTO, -1), ' ') FROM (SELECT PREZZOACQUISTO FROM MOVMAG "
                         "WHERE RIFIDDOC=? ORDER BY RIFNRIGADOC)",
                         {id})
                      .toString(),
                  c.costo ? "100.0000 45.0000" : "-1.0000 -1.0000");
        EXPECT_EQ(presente("TAV-NOCE"), c.presenteDopo);

        // The undo has three traces to remove besides the stock effect: the movements, the rows'
        // links to them and the header's mark.
        ASSERT_TRUE(annulla(c.tipo, id));
        EXPECT_TRUE(movimenti(id).isEmpty());
        EXPECT_EQ(riferimenti(c.tipo, id), QStringList({"-", "-"}));
        EXPECT_EQ(scaricato(c.tipo, id), "0");
        EXPECT_EQ(tuttiProgressivi(), prima);
    }
}

// Eight rows, each with its own reason to be posted or left out, are tried on each kind, and the
// expected lists name the rows that move. Delivery note and receipt documents stay posted between
// cases, so the test checks movements and marks and not stock totals.
TEST_F(Registrazioni, WhichRowsEachKindPosts)
{
    sql("INSERT INTO ANAMAG (CODICE, DESCRIZIONE, STATUS) VALUES ('OBSOLETO', 'Fuori produzione', 2)");
    // The quantity of a kit row comes from the header text in its description, not from the row's
    // own quantity: this one gives "5 SALOTTO 2 10" although the row says 1.
    const QString kit2 = documents::TestataKit(documents::ModoEsplosione::Kit7, "SALOTTO", "", "2");
    // Written with a decimal comma. The row is still posted as a kit, and the cases below expect a
    // movement of quantity 0 for it.
    const QString kitVirgola = documents::TestataKit(documents::ModoEsplosione::Kit7, "SALOTTO", "", "2,5");
    const QString kit3 = documents::TestataKit(documents::ModoEsplosione::Kit7, "SALOTTO", "", "3");
    // Writes a new document for each case, so the movements read back by id belong to that case
    // alone.
    auto righe = [&](const Tipo &t) {
        return documento(t, {
                                Riga{"TAV-NOCE", {}, "0"},                          // 1 quantity 0
                                Riga{"NONESISTE", {}, "1"},                         // 2 not in the master
                                Riga{"OBSOLETO", {}, "1"},                          // 3 status 2
                                Riga{"SED-NOCE", {}, "1", "10", {}, {}, {}, {}, "a <singDaEscl> b"}, // 4
                                Riga{{}, {}, "1", "10", {}, {}, {}, kit2},         // 5 kit header
                                Riga{{}, {}, "1", "10", {}, {}, {}, kitVirgola},   // 6 kit header, 2,5
                                Riga{"TAV-NOCE", {}, "1", "10", {}, {}, {}, {}, {}, {}, {}, 1}, // 7 DADDT 1
                                Riga{{}, {}, "1", "10", {}, {}, {}, kit3, {}, {}, {}, 1},     // 8 kit, DADDT 1
                            });
    };
    // distinte is the module's own switch for kits and disabilita the value of a setting. Either
    // one is enough to keep the kit rows out of a delivery note, as the second and third cases
    // show.
    struct Caso {
        const Tipo &tipo;
        bool distinte;
        const char *disabilita;
        QStringList atteso;
    };
    // Rows 1 to 3 move in no kind. Row 4, with its marker in the notes, is left out by the two
    // sales kinds DDT and FATTURE but posted by receipts and goods-in kinds. Kit headers are
    // posted by DDT and FATTURE alone, and rows 7 and 8 are held back for invoices only, since
    // DADDT exists there.
    const Caso casi[] = {
        {doctest::kDDT, true, nullptr,
         {"5 SALOTTO 2 10", "6 SALOTTO 0 10", "7 TAV-NOCE 1 10", "8 SALOTTO 3 10"}},
        {doctest::kDDT, false, nullptr, {"7 TAV-NOCE 1 10"}},
        {doctest::kDDT, true, "1", {"7 TAV-NOCE 1 10"}},
        {doctest::kCorrisp, true, nullptr, {"4 SED-NOCE 1 10", "7 TAV-NOCE 1 10"}},
        {doctest::kDDTCar, true, nullptr, {"4 SED-NOCE 1 10", "7 TAV-NOCE 1 10"}},
        // Rows taken over from a note, kit headers among them, were posted
        // with the note.
        {doctest::kFattura, true, nullptr, {"5 SALOTTO 2 10", "6 SALOTTO 0 10"}},
        {doctest::kFatturaCar, true, nullptr, {"4 SED-NOCE 1 10"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(QStringLiteral("%1 kit %2 %3")
                         .arg(QString(c.tipo.testata))
                         .arg(c.distinte)
                         .arg(c.disabilita ? QString(c.disabilita) : QString())
                         .toStdString());
        // Both switches are set on every pass, with an empty setting when the case names none, so
        // that no case inherits the previous one's.
        vusk->DistinteAbilitate = c.distinte;
        impostazione("DisabilitaDistinteDDT", c.disabilita ? QString(c.disabilita) : QString());
        const qint64 id = righe(c.tipo);
        const bool fattura = QString(c.tipo.chiave) == "CODICEFATTURA";
        // Gives rows 7 and 8 the link they would have from their note. 999 stands for a movement
        // of another document, so it is easy to see whether the posting or the undo touched it.
        if (fattura)
            sql(QStringLiteral("UPDATE %1 SET RIFMOVMAG=999 WHERE CODICEFATTURA=? AND NRIGA IN (7, 8)").arg(c.tipo.righe),
                {id});
        ASSERT_TRUE(posta(c.tipo, id));
        EXPECT_EQ(movimenti(id), c.atteso);
        if (fattura) {
            const QStringList rif = riferimenti(c.tipo, id);
            // The list counts from 0, so index 6 is row 7 and index 7 is row 8.
            EXPECT_EQ(rif[6], "999");
            EXPECT_EQ(rif[7], "999");
            // Posted rows are marked as the invoice's own; rows taken over stay so.
            const int postata = QString(c.tipo.testata) == "FATTURE" ? 5 : 4;
            // The fixture wrote no DADDT on this row, so the 0 comes from the posting. Row 5 is
            // checked for sales invoices and row 4 for purchase invoices, the first row that moves
            // in each.
            EXPECT_EQ(scalar(QStringLiteral("SELECT DADDT FROM %1 WHERE CODICEFATTURA=? AND NRIGA=?").arg(c.tipo.righe),
                             {id, postata}).toString(),
                      "0");
            EXPECT_EQ(scalar(QStringLiteral("SELECT DADDT FROM %1 WHERE CODICEFATTURA=? AND NRIGA=7").arg(c.tipo.righe),
                             {id}).toString(),
                      "1");
            // The undo leaves the references of rows taken over.
            ASSERT_TRUE(annulla(c.tipo, id));
            // The undo may clear links to its own movements alone. Emptying the whole column would
            // cut row 7 off from the note's movement.
            EXPECT_EQ(riferimenti(c.tipo, id)[6], "999");
        }
    }
    // A document whose rows are all left out: false, nothing shown, its mark
    // as it was.
    const qint64 vuoto = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "0"}, Riga{"NONESISTE"}});
    // No message is expected here, so one shown by the posting would be reported by the dialog
    // script.
    EXPECT_FALSE(elab->ScaricaArticoliDDTC(QString::number(vuoto)));
    EXPECT_EQ(scaricato(doctest::kDDT, vuoto), "0");
    // A mark already set (another program's posting) refuses the posting.
    sql("UPDATE DDT SET SCARICATO=7 WHERE ID=?", {vuoto});
    // The expectation has to be registered before the call that shows the message. The text is a
    // part of the sentence, not the whole of it.
    script.expectMessage(ui::Kind::Error, "è già stato eseguito");
    EXPECT_FALSE(elab->ScaricaArticoliDDTC(QString::number(vuoto)));
    // The refusal must leave the foreign value as it found it: 7 and not 1.
    EXPECT_EQ(scaricato(doctest::kDDT, vuoto), "7");
    // Marked but never posted: the undo takes the mark away, which the
    // posting would refuse for ever and no undo could clear; then it finds
    // nothing, and says so.
    EXPECT_TRUE(elab->AnnullaScaricaArticoliDDTC(QString::number(vuoto)));
    EXPECT_EQ(scaricato(doctest::kDDT, vuoto), "0");
    // The first undo had a mark to remove and succeeded. The second finds neither mark nor
    // movements, so it returns false and has to give the reason.
    script.expectMessage(ui::Kind::Error, QStringLiteral("Impossibile eseguire l'annullamento scarico dell'ID DDT %1: "
                                                         "il documento non ha movimenti di magazzino.")
                                              .arg(vuoto));
    EXPECT_FALSE(elab->AnnullaScaricaArticoliDDTC(QString::number(vuoto)));
    EXPECT_EQ(scaricato(doctest::kDDT, vuoto), "0");
    // A note with an article, marked and without movements: undone, then
    // posted as any other.
    const qint64 marcata = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "2", "100"}});
    // Marks the note by hand, without the movements a posting would write, and so produces the
    // state in which posting is refused and the undo has to help.
    sql("UPDATE DDT SET SCARICATO=1 WHERE ID=?", {marcata});
    script.expectMessage(ui::Kind::Error, "è già stato eseguito");
    EXPECT_FALSE(elab->ScaricaArticoliDDTC(QString::number(marcata)));
    EXPECT_TRUE(elab->AnnullaScaricaArticoliDDTC(QString::number(marcata)));
    EXPECT_EQ(scaricato(doctest::kDDT, marcata), "0");
    // With the mark gone the note is posted in the ordinary way, which shows that the undo left it
    // usable and not merely unmarked.
    ASSERT_TRUE(elab->ScaricaArticoliDDTC(QString::number(marcata)));
    EXPECT_EQ(movimenti(marcata).size(), 1);
    EXPECT_NE(scaricato(doctest::kDDT, marcata), "0");
    // A document that does not exist is said so.
    script.expectMessage(ui::Kind::Error,
                         "Impossibile eseguire l'annullamento scarico dell'ID DDT 987654: il documento non esiste.");
    // A missing document gets a sentence of its own, different from the one for a document that
    // exists but has no movements.
    EXPECT_FALSE(elab->AnnullaScaricaArticoliDDTC("987654"));
}

// The percentage is written as a tag in free text. The first half checks how the tag is read, the
// second which of two tags, the row's or the header's, reaches the movement.
TEST_F(Registrazioni, AdditionalChargesFromTheNotes)
{
    struct Caso {
        const char *note;
        double atteso;
    };
    // The tag is found in upper or lower case and in the middle of a text, with a comma or a point
    // as decimal sign, and even without its closing bracket. With two tags the first counts,
    // giving 2.25 and not 9. What does not read as one number, such as abc or 1.234,5, gives 0,
    // the same as no tag.
    for (const Caso &c : {Caso{"<perconeri=4,5>", 4.5}, Caso{"trasporto <PERCONERI=12", 12},
                          Caso{"<PerConeri=2.25> e <PERCONERI=9>", 2.25}, Caso{"senza", 0},
                          Caso{"<PERCONERI=0>", 0}, Caso{"<PERCONERI=abc>", 0}, Caso{"<PERCONERI=1.234,5>", 0},
                          Caso{"", 0}})
        EXPECT_DOUBLE_EQ(documents::TDataModuleBruvoElab::EstraiPercOneri(c.note), c.atteso) << c.note;

    // Row 1 has a percentage of its own, 4.5. Row 2 has a tag of 0, which counts as none and lets
    // the header's 3 through, so the movements carry 4.5 and 3.
    const qint64 conTestata = documento(doctest::kDDTCar, {Riga{"TAV-NOCE", {}, "1", "10", {}, {}, {}, {}, "<PERCONERI=4,5>"},
                                                           Riga{"SED-NOCE", {}, "1", "10", {}, {}, {}, {}, "<PERCONERI=0>"}});
    sql("UPDATE DDTCAR SET NOTE='spese <PERCONERI=3>' WHERE ID=?", {conTestata});
    const qint64 senza = documento(doctest::kFatturaCar, {Riga{"TAV-NOCE"}});
    ASSERT_TRUE(elab->ScaricaArticoliDDTF(QString::number(conTestata)));
    ASSERT_TRUE(elab->ScaricaArticoliFATTF(QString::number(senza)));
    EXPECT_EQ(scalar("SELECT LIST(PERCONERI, ' ') FROM (SELECT PERCONERI FROM MOVMAG WHERE RIFIDDOC=? ORDER BY "
                     "RIFNRIGADOC)",
                     {conTestata})
                  .toString(),
              "4.5000 3.0000");
    // With no tag on the row or on the header the column stays NULL, not 0.
    EXPECT_TRUE(scalar("SELECT PERCONERI FROM MOVMAG WHERE RIFIDDOC=?", {senza}).isNull());
}

// A temporary trigger makes one table refuse a write, so the posting breaks at a chosen step.
// Whatever the step, movements, links, mark, progressives and location balance must be as they
// were before the call.
TEST_F(Registrazioni, AFailureAtAnyStepLeavesNothingOfThePosting)
{
    sql("CREATE EXCEPTION E_PROVA 'guasto di prova'");
    // Recalculates the chairs first, so that their balance row for A02 exists, 40 as asserted
    // below. A BEFORE UPDATE trigger on that table could not fire on a row still to be inserted.
    ASSERT_TRUE(mag->CalcoloGiacenze("1", "SED-NOCE", ""));
    struct Caso {
        const char *passo, *trigger, *messaggio;
    };
    // The first three triggers spare the first row and fail on the second, so the posting has
    // already written something that must be taken back. The last two fail after the rows, in the
    // recalculation and in the header's mark.
    const Caso casi[] = {
        // The archive's refusal is told as its sentence alone.
        {"the last row's movement", "MOVMAG BEFORE INSERT AS BEGIN IF (NEW.CODICEARTICOLO='SED-NOCE') THEN EXCEPTION E_PROVA; END",
         "guasto di prova"},
        {"the last row's reference", "RIGHEDDT BEFORE UPDATE AS BEGIN IF (NEW.NRIGA=2) THEN EXCEPTION E_PROVA; END",
         "guasto di prova"},
        {"the last row's location", "UBICAZIONIGIACENZE BEFORE UPDATE AS BEGIN IF (NEW.CODICEARTICOLO='SED-NOCE') THEN "
                                    "EXCEPTION E_PROVA; END",
         "Ricalcolo giacenza ubicazione fallito"},
        {"the recalculation", "PROGMAG BEFORE UPDATE AS BEGIN EXCEPTION E_PROVA; END",
         "Fallito il ricalcolo progressivi durante lo scarico ID DDT "},
        {"the header mark", "DDT BEFORE UPDATE AS BEGIN EXCEPTION E_PROVA; END", "Fallito aggiornamento ID DDT "},
    };
    const QStringList progressivi = tuttiProgressivi();
    const QString ubicazione = giacenzaUbicazione("A02", "SED-NOCE");
    ASSERT_EQ(ubicazione, "40");
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.passo);
        // Both rows name their location, which makes the posting update the location balances and
        // so reach the third case's trigger.
        const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "2", "10", {}, {}, {}, {}, {}, "A01"},
                                                    Riga{"SED-NOCE", {}, "3", "10", {}, {}, {}, {}, {}, "A02"}});
        sql(QStringLiteral("CREATE TRIGGER T_PROVA FOR %1").arg(c.trigger));
        // The messages end before the document's id, which changes on each pass, so only this part
        // is compared.
        script.expectMessage(c.messaggio);
        EXPECT_FALSE(elab->ScaricaArticoliDDTC(QString::number(id)));
        // Where the message shown is the module's own, the text raised by the archive must still
        // be in it, so the user can see the cause.
        EXPECT_TRUE(script.log().last().contains("guasto di prova")) << script.log().last().toStdString();
        // The trigger goes before the checks. The next pass creates one with the same name, and a
        // trigger left behind would break its posting at the wrong step.
        sql("DROP TRIGGER T_PROVA");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 2); // the opening stock alone
        EXPECT_EQ(riferimenti(doctest::kDDT, id), QStringList({"-", "-"}));
        EXPECT_EQ(scaricato(doctest::kDDT, id), "0");
        EXPECT_EQ(tuttiProgressivi(), progressivi);
        EXPECT_EQ(giacenzaUbicazione("A02", "SED-NOCE"), ubicazione);
    }

    // The undo: a failed delete or row update leaves the posting whole.
    const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "2"}, Riga{"SED-NOCE", {}, "3"}});
    ASSERT_TRUE(elab->ScaricaArticoliDDTC(QString::number(id)));
    const QStringList postati = tuttiProgressivi();
    const QStringList rif = riferimenti(doctest::kDDT, id);
    // The first trigger stops the deletion of a movement, the second the clearing of the rows'
    // links. In both cases the undo must not end with links to deleted movements or movements
    // without links.
    const Caso annullamenti[] = {
        {"a movement's delete", "MOVMAG BEFORE DELETE AS BEGIN IF (OLD.CODICEARTICOLO='TAV-NOCE') THEN EXCEPTION "
                                "E_PROVA; END",
         "guasto di prova"},
        {"the rows' references", "RIGHEDDT BEFORE UPDATE AS BEGIN EXCEPTION E_PROVA; END",
         "Fallito aggiornamento righe ID DDT "},
    };
    for (const Caso &c : annullamenti) {
        SCOPED_TRACE(c.passo);
        sql(QStringLiteral("CREATE TRIGGER T_PROVA FOR %1").arg(c.trigger));
        script.expectMessage(c.messaggio);
        EXPECT_FALSE(elab->AnnullaScaricaArticoliDDTC(QString::number(id)));
        sql("DROP TRIGGER T_PROVA");
        EXPECT_EQ(movimenti(id).size(), 2);
        EXPECT_EQ(riferimenti(doctest::kDDT, id), rif);
        // A mark of 0 beside surviving movements would show the note as free to be posted again,
        // so the mark has to fail together with the rest.
        EXPECT_EQ(scaricato(doctest::kDDT, id), "1");
        EXPECT_EQ(tuttiProgressivi(), postati);
    }
}

// Progress is signalled once per row, as a rounded percentage of the rows done: with three rows
// 33.3 gives 33, 66.7 gives 67 and the last gives 100.
TEST_F(Registrazioni, TheBarMovesPerRow)
{
    QList<int> valori;
    QObject::connect(elab.get(), &documents::TDataModuleBruvoElab::Avanzamento, [&](int p) { valori << p; });
    const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE"}, Riga{"SED-NOCE"}, Riga{"TAV-NOCE"}});
    ASSERT_TRUE(elab->ScaricaArticoliDDTC(QString::number(id)));
    EXPECT_EQ(valori, QList<int>({33, 67, 100}));
    // Halves go to the even neighbour.
    EXPECT_EQ(documents::CorniceRegistrazione::percento(1, 8), 12);
    // 3 of 8 is 37.5 and goes up to 38, while 1 of 8 is 12.5 and goes down to 12: both land on the
    // even number.
    EXPECT_EQ(documents::CorniceRegistrazione::percento(3, 8), 38);
}

TEST_F(Registrazioni, TheUndoRecalculatesTheWarehouseAndLocationItsMovementsName)
{
    // Switches on the location for stock movements, needed here because the row below names none
    // and the movement is expected to show A01.
    impostazione("AbilitaStoMovMagUbicaz", "1");
    // The article's default location, kept by its progressive row.
    sql("UPDATE PROGMAG SET UBICAZIONE='A01' WHERE CODICE='TAV-NOCE'");
    // Puts the 10 tables in A01's balance before the snapshot is taken, so that the later figures
    // have a known start.
    ASSERT_TRUE(mag->CalcoloGiacenze("1", "TAV-NOCE", ""));
    ASSERT_EQ(giacenzaUbicazione("A01", "TAV-NOCE"), "10");
    const QStringList prima = progmag("TAV-NOCE");
    // A row without a location takes the article's default one.
    const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "3"}});
    ASSERT_TRUE(elab->ScaricaArticoliDDTC(QString::number(id)));
    EXPECT_EQ(scalar("SELECT UBICAZIONE FROM MOVMAG WHERE RIFIDDOC=?", {id}).toString(), "A01");
    // Posting 3 of the 10 leaves 7, both in the location and in the warehouse. The two figures are
    // stored apart and both have to come back after the undo.
    EXPECT_EQ(giacenzaUbicazione("A01", "TAV-NOCE"), "7");
    EXPECT_EQ(presente("TAV-NOCE"), "7");
    // The series now names another warehouse: the undo still recalculates
    // the one the movements were posted into.
    sql("UPDATE LINEE SET MAGAZZINOCOLLEGATO=2 WHERE NOME='V'");
    // The undo has to take warehouse and location from the movements. Following the series it
    // would recalculate warehouse 2 and leave warehouse 1 at 7.
    ASSERT_TRUE(elab->AnnullaScaricaArticoliDDTC(QString::number(id)));
    EXPECT_EQ(progmag("TAV-NOCE"), prima);
    EXPECT_EQ(giacenzaUbicazione("A01", "TAV-NOCE"), "10");
}

// A document without a series is posted with its movements under the empty
// series; its undo takes them back as those of a document of a series.
TEST_F(Registrazioni, TheUndoOfADocumentWithoutASeriesTakesItsMovementsBack)
{
    const QStringList prima = tuttiProgressivi();
    for (const Tipo *t : {&doctest::kDDTCar, &doctest::kFatturaCar, &doctest::kDDT}) {
        SCOPED_TRACE(t->testata);
        // documento writes the kind's series, so the NULL has to be set afterwards. Posting must
        // still find the type's causal without it.
        const qint64 id = documento(*t, {Riga{"TAV-NOCE", {}, "2", "100"}});
        sql(QStringLiteral("UPDATE %1 SET LINEA=NULL WHERE ID=?").arg(t->testata), {id});
        ASSERT_TRUE(posta(*t, id));
        ASSERT_EQ(movimenti(id).size(), 1);
        ASSERT_TRUE(annulla(*t, id));
        EXPECT_TRUE(movimenti(id).isEmpty());
        EXPECT_EQ(scaricato(*t, id), "0");
        EXPECT_EQ(riferimenti(*t, id), QStringList({"-"}));
        EXPECT_EQ(tuttiProgressivi(), prima);
        // Its pre-movements, written without a series, go with the undo as
        // those of a document of a series do.
        sql("UPDATE TIPIDOC SET CAUPREMAG='PRC'");
        // The document has just been undone, so what it holds now is a pre-movement and no mark.
        // The same undo has to find it.
        ASSERT_TRUE(elab->CreaPreMovElab(t->testata, QString::number(id)));
        ASSERT_EQ(movimenti(id).size(), 1);
        // The undo succeeds on pre-movements alone, although the header is not marked as posted.
        ASSERT_TRUE(annulla(*t, id));
        EXPECT_TRUE(movimenti(id).isEmpty());
        EXPECT_EQ(tuttiProgressivi(), prima);
    }
}

// A document moved to another series after its pre-movements or its
// posting were written: the undo takes back every movement of its own,
// under whatever series it was written, and leaves another kind's with the
// same id alone.
TEST_F(Registrazioni, TheUndoAfterTheDocumentChangedSeriesTakesEveryMovementBack)
{
    // Has to come before series W is copied from the existing types: the copy takes CAUPREMAG
    // along, and without it the types of W would have no pre-movement causal.
    sql("UPDATE TIPIDOC SET CAUPREMAG='PRC'");
    // Series W with the same kinds of document.
    sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG, CAUPREMAG) SELECT 'W', TIPODOCUMENTO, "
        "DESCRIZIONE, CAUMAG, CAUPREMAG FROM TIPIDOC WHERE (LINEA='V' AND TIPODOCUMENTO IN ('DDT', 'COR', 'FT')) OR "
        "(LINEA='A' AND TIPODOCUMENTO IN ('DDTC', 'FF'))");
    // The reference for both rounds of each kind, since after every undo the stock must be back at
    // the opening figures.
    const QStringList prima = tuttiProgressivi();
    for (const Tipo *t : {&doctest::kDDT, &doctest::kCorrisp, &doctest::kDDTCar, &doctest::kFattura,
                          &doctest::kFatturaCar}) {
        SCOPED_TRACE(t->testata);
        const qint64 id = documento(*t, {Riga{"TAV-NOCE", {}, "2", "100"}, Riga{"SED-NOCE", {}, "1", "50"}});
        const QString chiave = QString::number(id);
        // Changes the header's series and nothing else. The movements keep the series they were
        // written under, which is the mismatch this test is about.
        auto sposta = [&](const char *linea) {
            sql(QStringLiteral("UPDATE %1 SET LINEA=? WHERE ID=?").arg(t->testata), {QString(linea), id});
        };
        // Pre-moved under its series, moved, posted, undone.
        ASSERT_TRUE(elab->CreaPreMovElab(t->testata, chiave));
        sposta("W");
        ASSERT_TRUE(posta(*t, id));
        // Two pre-movements under the old series and two posted ones under W: posting does not
        // remove the earlier set, so the undo has to clear both.
        ASSERT_EQ(movimenti(id).size(), 4);
        ASSERT_TRUE(annulla(*t, id));
        EXPECT_TRUE(movimenti(id).isEmpty());
        EXPECT_EQ(scaricato(*t, id), "0");
        EXPECT_EQ(riferimenti(*t, id), QStringList({"-", "-"}));
        EXPECT_EQ(tuttiProgressivi(), prima);
        // Posted, moved back, undone.
        ASSERT_TRUE(posta(*t, id));
        // The opposite direction: the movements are under W and the header is back in its first
        // series.
        sposta(t->linea);
        ASSERT_TRUE(annulla(*t, id));
        EXPECT_TRUE(movimenti(id).isEmpty());
        EXPECT_EQ(scaricato(*t, id), "0");
        EXPECT_EQ(riferimenti(*t, id), QStringList({"-", "-"}));
        EXPECT_EQ(tuttiProgressivi(), prima);
        // Nothing left: said, not a silent false.
        script.expectMessage(ui::Kind::Error, "il documento non ha movimenti di magazzino.");
        // The message is expected for each of the five kinds, since the loop calls the undo of
        // each.
        EXPECT_FALSE(annulla(*t, id));
    }
    // A goods-in note with a delivery note's id, in another series: the
    // delivery note's undo leaves its movements.
    const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "2", "100"}});
    // Inserted by hand because documento would give the note a fresh id, and the two kinds must
    // share one.
    sql("INSERT INTO DDTCAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE) "
        "VALUES (?, 'A', 'DDTC', '2026-11-10', '7', 'F001')",
        {id});
    sql("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, PREZZOUNITARIO) "
        "VALUES (?, 1, 'SED-NOCE', 4, 5)",
        {id});
    // Both are posted before the change of series, so four things could be confused by the id
    // alone: two sets of movements and two marks.
    ASSERT_TRUE(elab->ScaricaArticoliDDTF(QString::number(id)));
    ASSERT_TRUE(elab->ScaricaArticoliDDTC(QString::number(id)));
    sql("UPDATE DDT SET LINEA='W' WHERE ID=?", {id});
    ASSERT_TRUE(elab->AnnullaScaricaArticoliDDTC(QString::number(id)));
    // movimenti reads by id without regard to the kind, so this list shows both that the delivery
    // note's row is gone and that the goods-in row has stayed.
    EXPECT_EQ(movimenti(id), QStringList({"1 SED-NOCE 4 5"}));
    EXPECT_EQ(scaricato(doctest::kDDTCar, id), "1");
    ASSERT_TRUE(elab->AnnullaScaricaArticoliDDTF(QString::number(id)));
    EXPECT_EQ(tuttiProgressivi(), prima);
}

// With this setting a goods-in note is posted without its header being marked. Stock rises from 10
// to 15 while SCARICATO stays 0, so neither the undo nor the check against a second posting can go
// by the mark alone.
TEST_F(Registrazioni, CustomisationKeepsTheGoodsInNoteUnmarked)
{
    impostazione("ModelloPersonalizzazioni", "KELM2012");
    const qint64 id = documento(doctest::kDDTCar, {Riga{"TAV-NOCE", {}, "5"}});
    ASSERT_TRUE(elab->ScaricaArticoliDDTF(QString::number(id)));
    EXPECT_EQ(scaricato(doctest::kDDTCar, id), "0");
    EXPECT_EQ(presente("TAV-NOCE"), "15");
    // The undo finds the movements although the mark says 0, and brings the stock back to 10.
    ASSERT_TRUE(elab->AnnullaScaricaArticoliDDTF(QString::number(id)));
    EXPECT_TRUE(movimenti(id).isEmpty());
    EXPECT_EQ(presente("TAV-NOCE"), "10");
}

// A document is posted once: a second posting of any kind is refused with
// its message and writes nothing, a goods-in note the customisation leaves
// unmarked included; a document another user holds fails at once, before
// anything is written.
TEST_F(Registrazioni, ADocumentIsPostedOnce)
{
    // The message holds a %1 for the document's id, filled in once the document has been written.
    struct Caso {
        const Tipo &tipo;
        const char *messaggio;
    };
    const Caso casi[] = {
        {doctest::kDDT, "Attenzione: lo scarico dell'ID DDT %1 è già stato eseguito"},
        {doctest::kCorrisp, "Attenzione: lo scarico dell'ID Corrisp. %1 è già stato eseguito"},
        {doctest::kDDTCar, "Attenzione: il carico dell'ID DDT Car. %1 è già stato eseguito"},
        {doctest::kFattura, "Attenzione: lo scarico dell'ID Ft. %1 è già stato eseguito"},
        {doctest::kFatturaCar, "Attenzione: il carico dell'ID Ft. Car. %1 è già stato eseguito"},
    };
    // Posts a document, posts it again and compares. The snapshots are taken after the first
    // posting, so documents left posted by earlier cases do not disturb the comparison. It returns
    // nothing because the ASSERT macros inside need a void function; when one fails it leaves the
    // lambda, not the test.
    const auto dueVolte = [&](const Tipo &tipo, const char *messaggio) {
        const qint64 id = documento(tipo, {Riga{"TAV-NOCE", {}, "2"}, Riga{"SED-NOCE", {}, "4"}});
        ASSERT_TRUE(posta(tipo, id));
        const QStringList movimentati = movimenti(id), progressivi = tuttiProgressivi(), rif = riferimenti(tipo, id);
        ASSERT_EQ(movimentati.size(), 2);
        script.expectMessage(ui::Kind::Error, QString::fromUtf8(messaggio).arg(id));
        EXPECT_FALSE(posta(tipo, id));
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        // Empties the script after the check, so that a message expected in one case cannot be met
        // by the next.
        script.reset();
        EXPECT_EQ(movimenti(id), movimentati);
        EXPECT_EQ(riferimenti(tipo, id), rif);
        EXPECT_EQ(tuttiProgressivi(), progressivi);
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.tipo.testata);
        dueVolte(c.tipo, c.messaggio);
    }
    // The header stays unmarked now, so the second posting has to be refused because of the
    // movements already there.
    impostazione("ModelloPersonalizzazioni", "KELM2012");
    dueVolte(doctest::kDDTCar, "Attenzione: il carico dell'ID DDT Car. %1 è già stato eseguito");
    {
        // Unmarked and moved to another series since: still posted once.
        const qint64 id = documento(doctest::kDDTCar, {Riga{"TAV-NOCE", {}, "2"}});
        ASSERT_TRUE(posta(doctest::kDDTCar, id));
        sql("UPDATE DDTCAR SET LINEA='W' WHERE ID=?", {id});
        script.expectMessage(ui::Kind::Error,
                             QStringLiteral("Attenzione: il carico dell'ID DDT Car. %1 è già stato eseguito").arg(id));
        // The movement was written under the old series and the header now says W. The check has
        // to look for movements by document and not by series, or the 2 tables would be loaded
        // twice.
        EXPECT_FALSE(posta(doctest::kDDTCar, id));
        EXPECT_EQ(movimenti(id).size(), 1);
        ASSERT_TRUE(annulla(doctest::kDDTCar, id));
    }
    // Back to the ordinary behaviour, so that the lock check below runs without the customisation.
    impostazione("ModelloPersonalizzazioni", QString());

    const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "2"}});
    // A second connection to the same archive plays the other user. A transaction on the module's
    // own connection would not stand for another client.
    db::Database altro;
    db::ConnectParams p;
    p.database = inst.archivePath();
    altro.connect(p);
    db::Transaction t(altro, db::TransactionParams::concurrencyNoWait());
    t.start();
    // The change is left uncommitted on purpose: the open transaction holds the header's row, and
    // the posting must fail on it at once instead of waiting.
    altro.execute(db::Sql::Composta(QStringLiteral("UPDATE DDT SET NOTE='in modifica' WHERE ID=%1").arg(id)), &t);
    script.expectMessage(ui::Kind::Error, "in uso da un altro utente: riprovare tra qualche istante");
    EXPECT_FALSE(elab->ScaricaArticoliDDTC(QString::number(id)));
    EXPECT_TRUE(movimenti(id).isEmpty());
    // Giving the row up is all that was missing. The same call now succeeds, so the refused one
    // left nothing in the way.
    t.rollback();
    EXPECT_TRUE(elab->ScaricaArticoliDDTC(QString::number(id)));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// Each kind of document is numbered apart: a delivery note, an invoice and a
// receipt of one series may hold the same id, and so do a goods-in note and
// a purchase invoice. Each is posted, tested and undone on its own movements.
TEST_F(Registrazioni, DocumentsOfTwoKindsWithTheSameIdAndSeriesStayApart)
{
    // primo is the kind removed first; secondo is the one that must come through untouched.
    // sediePresenti is the chairs' stock while only the second is posted: 40 - 4 = 36 for a sale,
    // 40 + 4 = 44 for goods in.
    struct Caso {
        const Tipo &primo, &secondo;
        const char *causale, *causaleSecondo, *sediePresenti;
    };
    const Caso casi[] = {
        {doctest::kDDT, doctest::kFattura, "VEN", "VEN", "36"},
        {doctest::kFattura, doctest::kCorrisp, "VEN", "PRS", "36"},
        {doctest::kDDTCar, doctest::kFatturaCar, "CAR", "CAR", "44"},
    };
    sql("UPDATE TIPIDOC SET CAUPREMAG='PRC'");
    const QStringList prima = tuttiProgressivi();
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.primo.testata) + " " + c.secondo.testata);
        // Sets the second kind's causal. In the invoice and receipt case the two then differ; in
        // the other cases they are equal, so the causal cannot be what tells the documents apart.
        sql("UPDATE TIPIDOC SET CAUMAG=? WHERE TIPODOCUMENTO=?", {c.causaleSecondo, c.secondo.tipo});
        const qint64 id = documento(c.primo, {Riga{"TAV-NOCE", {}, "2"}});
        const qint64 altro = documento(c.secondo, {Riga{"SED-NOCE", {}, "4"}});
        // documento gave the second document an id of its own. Rows and header are both moved to
        // the first one's id, and the rows have to follow or the header would be left without any.
        sql(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(c.secondo.righe, c.secondo.chiave), {id, altro});
        sql(QStringLiteral("UPDATE %1 SET ID=? WHERE ID=?").arg(c.secondo.testata), {id, altro});
        // Lists the movements of one kind by id, series and start of the operation name. Posted
        // movements begin with the kind's prefix, pre-movements with the table name. The space
        // after the name matters: "DDT " does not match a name beginning with "DDTCAR".
        const auto suoi = [&](const Tipo &t) {
            return scalar("SELECT LIST(CODICEARTICOLO || ' ' || CAUSALE, ', ') FROM MOVMAG WHERE RIFIDDOC=? AND "
                          "RIFLINEADOC=? AND (NOMEOPERAZIONE STARTING WITH ? OR NOMEOPERAZIONE STARTING WITH ?)",
                          {id, t.linea, documents::genereDaTabella(t.testata)->prefisso, QString(t.testata) + " "})
                .toString();
        };
        const QString primoPosto = QStringLiteral("TAV-NOCE ") + c.causale,
                      secondoPosto = QStringLiteral("SED-NOCE ") + c.causaleSecondo;
        // The second's pre-movements stay when the first's are removed.
        EXPECT_TRUE(elab->CreaPreMovElab(c.secondo.testata, QString::number(id)));
        EXPECT_TRUE(elab->CreaPreMovElab(c.primo.testata, QString::number(id)));
        // Each one's pre-movements match its own rows.
        for (const Tipo *t : {&c.primo, &c.secondo})
            EXPECT_EQ(elab->PreTestMovElab(t->testata, QString::number(id), false), 1) << t->testata;
        // Removes the first kind's set while the second's is still there, then checks that the
        // second's is whole before removing it too.
        EXPECT_TRUE(elab->AzzeraPreMovElab(c.primo.testata, QString::number(id)));
        EXPECT_EQ(suoi(c.secondo), QString("SED-NOCE PRC"));
        EXPECT_TRUE(elab->AzzeraPreMovElab(c.secondo.testata, QString::number(id)));
        // Both are posted; the undo of the first leaves the second posted.
        EXPECT_TRUE(posta(c.primo, id));
        // Both postings must succeed. Movements of the other kind under the same id must not count
        // as an earlier posting of this one.
        EXPECT_TRUE(posta(c.secondo, id));
        EXPECT_EQ(suoi(c.primo), primoPosto);
        EXPECT_EQ(suoi(c.secondo), secondoPosto);
        for (const Tipo *t : {&c.primo, &c.secondo})
            EXPECT_EQ(elab->PreTestMovElab(t->testata, QString::number(id), true), 1) << t->testata;
        EXPECT_TRUE(annulla(c.primo, id));
        // LIST over no rows gives NULL, which reads as an empty string: nothing of the first
        // document is left.
        EXPECT_EQ(suoi(c.primo), QString());
        EXPECT_EQ(suoi(c.secondo), secondoPosto);
        EXPECT_EQ(scaricato(c.secondo, id), QString("1"));
        // The figure shows the second posting alone, so the recalculation done by the first one's
        // undo has not dropped its 4 chairs.
        EXPECT_EQ(presente("SED-NOCE"), QString(c.sediePresenti));
        EXPECT_EQ(presente("TAV-NOCE"), "10");
        EXPECT_TRUE(annulla(c.secondo, id));
        EXPECT_EQ(tuttiProgressivi(), prima);
    }
}

// Refusals that come before any stock is touched, from the missing causal to the missing module.
// The count at the end shows that none of them wrote a movement.
TEST_F(Registrazioni, RefusalsComeWithTheirMessage)
{
    sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE) VALUES ('V', 'NOC', 'Senza causale')");
    // The type is described in place: the tables of a delivery note with the code NOC, whose type
    // was inserted without CAUMAG.
    const qint64 id = documento(Tipo{"DDT", "RIGHEDDT", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "V", "NOC"},
                                {Riga{"TAV-NOCE"}});
    script.expectMessage(ui::Kind::Error, QStringLiteral("Causale movimentazione magazzino non impostata nel tipo "
                                                         "documento \"NOC\" (ID DDT %1).")
                                              .arg(id));
    EXPECT_FALSE(elab->ScaricaArticoliDDTC(QString::number(id)));
    // There is no invoice 9999, so the type's name in the message is empty. The posting still ends
    // in a refusal with the id in it.
    script.expectMessage(ui::Kind::Error, "Causale movimentazione magazzino non impostata nel tipo documento \"\" (ID Ft. 9999).");
    EXPECT_FALSE(elab->ScaricaArticoliFATTC("9999"));
    // A causal the stock causals do not have: no movement no total counts.
    sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG) VALUES ('V', 'NOX', 'Causale tolta', 'ZZZ')");
    // Here the causal is filled in but ZZZ is not among the stock causals, which needs a different
    // message from the one for an empty causal.
    const qint64 senzaCausale = documento(Tipo{"DDT", "RIGHEDDT", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "V", "NOX"},
                                          {Riga{"TAV-NOCE"}});
    script.expectMessage(ui::Kind::Error, QStringLiteral("Causale movimentazione magazzino \"ZZZ\" non codificata nel "
                                                         "tipo documento \"NOX\" (ID DDT %1).")
                                              .arg(senzaCausale));
    EXPECT_FALSE(elab->ScaricaArticoliDDTC(QString::number(senzaCausale)));
    // Compared with "1" and not with "0", so the check asks no more than that the note is not
    // marked as posted.
    EXPECT_NE(scaricato(Tipo{"DDT", "RIGHEDDT", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "V", "NOX"}, senzaCausale),
              QString("1"));
    // The id arrives as text, and text that is not a plain number has to be refused with this
    // message instead of becoming part of a condition.
    script.expectMessage(ui::Kind::Error, "ID documento non valido");
    EXPECT_FALSE(elab->ScaricaArticoliDDTC("1 OR 1=1"));
    // The documents data module was not assigned.
    documents::TDataModuleBruvoElab senza(nullptr, sessione.get());
    senza.SettaInterlocutore(ui::interlocutore());
    // The stock module and the dialogs are set, the documents module is not. The document used has
    // no causal either, so the message expected next also shows that the missing module is noticed
    // first.
    senza.SettaDataModuleMagF(mag.get());
    script.expectMessage(ui::Kind::Error, "Modulo dati dei documenti non assegnato");
    EXPECT_FALSE(senza.ScaricaArticoliDDTC(QString::number(id)));
    // The two movements of the opening stock, tables and chairs.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 2);
}

// --- order commitments -----------------------------------------------------------

class Impegni : public doctest::DocumentiTest {
protected:
    // Reads one of the ordered quantities of a progressive. The column name goes into the
    // statement as text, so it has to be a name written in the test, such as ORDINICLI for
    // customer orders or ORDINIFOR for supplier orders.
    QString ordini(const char *colonna, const char *articolo)
    {
        const QVariant v =
            scalar(QStringLiteral("SELECT %1 FROM PROGMAG WHERE MAGAZZINO=1 AND IDAPERTURA=2 AND CODICE=?").arg(colonna),
                   {QString(articolo)});
        return v.isNull() ? QStringLiteral("-") : db::toImporto(v).toCanonical();
    }
};

// The same rows are committed as a customer order and as a supplier order, so that differences in
// the movements come from the kind. Commitments go to MOVORD and to the ordered quantities, not to
// MOVMAG.
TEST_F(Impegni, OrdersCommitTheirRowsAndTheUndoTakesThemBack)
{
    sql("INSERT INTO ANAMAG (CODICE, DESCRIZIONE, STATUS) VALUES ('OBSOLETO', 'Fuori produzione', 2)");
    // The three discounts of 10% apply one after the other: 200 gives 180, then 162, then 145.8.
    // Taken together as 30% they would give 140.
    const auto righe = {Riga{"TAV-NOCE", {}, "2", "200", "10", "10", "10"}, Riga{"SED-NOCE", {}, "0"},
                        Riga{"OBSOLETO", {}, "1"}, Riga{"SED-NOCE", {}, "4", "50", {}, {}, {}, {}, {}, "A02"}};
    const qint64 c = documento(doctest::kOrdC, righe);
    const qint64 f = documento(doctest::kOrdF, righe);
    // Gives the order an invoiced mark, which the undo is expected to clear together with
    // SCARICATO, and a flag that the customer order's movements have to copy.
    sql("UPDATE ORDC SET FATTURATO=1, NOECOMMERCE=1 WHERE ID=?", {c});
    sql("UPDATE RIGHEORDC SET CODICECARTONE='CT1', SERIALECARTONEASSEGNATO='SC9' WHERE CODICEDOCUMENTO=? AND NRIGA=4",
        {c});
    ASSERT_TRUE(elab->ImpegnoArticoliOrdC(QString::number(c)));
    ASSERT_TRUE(elab->ImpegnoArticoliOrdF(QString::number(f)));
    // Row 2 has quantity 0 and row 3 an article of status 2, so rows 1 and 4 are committed. The
    // movements keep the row numbers of the document and are not renumbered.
    const QStringList attesi = {"1 TAV-NOCE 2 145.8", "4 SED-NOCE 4 50"};
    EXPECT_EQ(movimenti(c, "MOVORD"), attesi);
    EXPECT_EQ(movimenti(f, "MOVORD"), attesi);
    // -1 and - stand for NULL. Customer movements carry the customer, the average cost (100 and
    // 45) and the flag set above, with the carton serial on row 4. Supplier movements carry the
    // supplier and leave the others empty.
    EXPECT_EQ(scalar("SELECT LIST(CAUSALE || ' ' || NOMEOPERAZIONE || ' ' || COALESCE(CODICECLIENTE, '-') || ' ' || "
                     "COALESCE(CODICEFORNITORE, '-') || ' ' || COALESCE(PREZZOACQUISTO, -1) || ' ' || "
                     "COALESCE(NOECOMMERCE, -1) || ' ' || COALESCE(SERIALECARTONEASSEGNATO, '-'), '; ') FROM "
                     "(SELECT * FROM MOVORD ORDER BY CAUSALE, RIFNRIGADOC)")
                  .toString(),
              "OC ORD.C. 12 C001 - 100.0000 1 -; OC ORD.C. 12 C001 - 45.0000 1 SC9; "
              "OF ORD.F. 12 - F001 -1.0000 -1 -; OF ORD.F. 12 - F001 -1.0000 -1 -");
    EXPECT_EQ(scaricato(doctest::kOrdC, c), "1");
    EXPECT_EQ(scaricato(doctest::kOrdF, f), "1");
    // Customer and supplier quantities are kept in separate columns, so the two orders do not add
    // up although their rows are the same.
    EXPECT_EQ(ordini("ORDINICLI", "TAV-NOCE"), "2");
    EXPECT_EQ(ordini("ORDINIFOR", "SED-NOCE"), "4");

    ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdC(QString::number(c)));
    ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdF(QString::number(f)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD").toInt(), 0);
    // Both marks are back to 0, the invoiced one included, although the commitment had not set it.
    EXPECT_EQ(scalar("SELECT SCARICATO || ' ' || FATTURATO FROM ORDC WHERE ID=?", {c}).toString(), "0 0");
    EXPECT_EQ(scaricato(doctest::kOrdF, f), "0");
    EXPECT_EQ(ordini("ORDINICLI", "TAV-NOCE"), "0");
    EXPECT_EQ(ordini("ORDINIFOR", "SED-NOCE"), "0");
    // Nothing left to undo.
    EXPECT_FALSE(elab->AnnullaImpegnoArticoliOrdC(QString::number(c)));

    // Articles of status 2 are committed with the setting.
    impostazione("ImpegnaArtStatus2", "1");
    // The order can be committed again after its undo. Row 3 now moves, at its default price of
    // 10, while row 2 with quantity 0 is still left out.
    ASSERT_TRUE(elab->ImpegnoArticoliOrdC(QString::number(c)));
    EXPECT_EQ(movimenti(c, "MOVORD"), QStringList({"1 TAV-NOCE 2 145.8", "3 OBSOLETO 1 10", "4 SED-NOCE 4 50"}));
}

// Customer and supplier orders are numbered apart: one of each may hold the
// same id in the same series. The undo of either commitment takes back its
// own movements only (the launch's kit rows included) and leaves the other
// order committed.
// An order without a series: its commitment is undone as one of a series
// (its movements are written under no series, and the undo looked for them
// under NULL, found none and refused).
TEST_F(Impegni, TheCommitmentOfAnOrderWithoutASeriesIsUndone)
{
    const qint64 c = documento(doctest::kOrdC, {Riga{"TAV-NOCE", {}, "2"}});
    const qint64 f = documento(doctest::kOrdF, {Riga{"SED-NOCE", {}, "4"}});
    // The series is emptied after the insert, because documento writes the kind's own. The
    // commitment then has to find the type's causal without it.
    sql("UPDATE ORDC SET LINEA=NULL WHERE ID=?", {c});
    sql("UPDATE ORDF SET LINEA=NULL WHERE ID=?", {f});
    ASSERT_TRUE(elab->ImpegnoArticoliOrdC(QString::number(c)));
    ASSERT_TRUE(elab->ImpegnoArticoliOrdF(QString::number(f)));
    EXPECT_EQ(ordini("ORDINICLI", "TAV-NOCE"), "2");
    EXPECT_EQ(ordini("ORDINIFOR", "SED-NOCE"), "4");
    // Each undo must find the movements written for an order without a series and return true,
    // then clear the mark and the ordered quantity checked below.
    ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdC(QString::number(c)));
    ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdF(QString::number(f)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD").toInt(), 0);
    EXPECT_EQ(scaricato(doctest::kOrdC, c), "0");
    EXPECT_EQ(scaricato(doctest::kOrdF, f), "0");
    EXPECT_EQ(ordini("ORDINICLI", "TAV-NOCE"), "0");
    EXPECT_EQ(ordini("ORDINIFOR", "SED-NOCE"), "0");
}

TEST_F(Impegni, TheUndoOfAnOrderLeavesTheOtherKindsOrderWithTheSameIdAndSeries)
{
    const qint64 c = documento(doctest::kOrdC, {Riga{"TAV-NOCE", {}, "2"}, Riga{"SED-NOCE", {}, "3"}});
    const qint64 f = documento(doctest::kOrdF, {Riga{"SED-NOCE", {}, "5"}});
    // Both orders are moved to c + 100, an id that documento has not given to either, so neither
    // update can collide with the other order's present one. Rows and header are changed
    // separately and must end on the same id.
    sql("UPDATE RIGHEORDF SET CODICEDOCUMENTO=? WHERE CODICEDOCUMENTO=?", {c + 100, f});
    // The supplier order also gets series V, the customer order's, so that id and series are equal
    // and cannot tell the two apart.
    sql("UPDATE ORDF SET ID=?, LINEA='V' WHERE ID=?", {c + 100, f});
    sql("UPDATE RIGHEORDC SET CODICEDOCUMENTO=? WHERE CODICEDOCUMENTO=?", {c + 100, c});
    sql("UPDATE ORDC SET ID=? WHERE ID=?", {c + 100, c});
    const QString id = QString::number(c + 100);
    // With id and series equal the causal is what separates the lists: OC for the customer order,
    // OF for the supplier's.
    const auto suoi = [&](const char *causale) {
        return scalar("SELECT LIST(RIFNRIGADOC || ' ' || CODICEARTICOLO, ', ') FROM (SELECT * FROM MOVORD WHERE "
                      "RIFIDDOC=? AND RIFLINEADOC='V' AND CAUSALE=? ORDER BY RIFNRIGADOC)",
                      {c + 100, QString(causale)})
            .toString();
    };
    struct Caso {
        bool lancio, clientePrima;
    };
    // The undo is tried from both sides, and a third time with the customer order committed by the
    // launch, whose movements the ordinary undo has to find as well.
    for (const Caso k : {Caso{false, true}, Caso{false, false}, Caso{true, true}}) {
        SCOPED_TRACE(std::string(k.lancio ? "launch " : "") + (k.clientePrima ? "customer first" : "supplier first"));
        ASSERT_TRUE(k.lancio ? elab->ImpegnoArticoliOrdCLancio(id) : elab->ImpegnoArticoliOrdC(id));
        ASSERT_TRUE(elab->ImpegnoArticoliOrdF(id));
        ASSERT_EQ(suoi("OC"), "1 TAV-NOCE, 2 SED-NOCE");
        ASSERT_EQ(suoi("OF"), "1 SED-NOCE");
        if (k.clientePrima) {
            ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdC(id));
            EXPECT_EQ(suoi("OC"), "");
            EXPECT_EQ(suoi("OF"), "1 SED-NOCE");
            // The customer order also had 3 chairs, on the other column. After its undo the
            // supplier's 5 must still be counted and its mark still set.
            EXPECT_EQ(ordini("ORDINIFOR", "SED-NOCE"), "5");
            EXPECT_EQ(scaricato(doctest::kOrdF, c + 100), "1");
            ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdF(id));
        } else {
            ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdF(id));
            EXPECT_EQ(suoi("OF"), "");
            EXPECT_EQ(suoi("OC"), "1 TAV-NOCE, 2 SED-NOCE");
            // The reverse: the supplier order is gone and the customer's 3 chairs remain.
            EXPECT_EQ(ordini("ORDINICLI", "SED-NOCE"), "3");
            EXPECT_EQ(scaricato(doctest::kOrdC, c + 100), "1");
            ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdC(id));
        }
        // Leaves both orders uncommitted and the quantities at 0, so that the next pass can commit
        // the same two again.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD").toInt(), 0);
        EXPECT_EQ(ordini("ORDINICLI", "SED-NOCE"), "0");
        EXPECT_EQ(ordini("ORDINIFOR", "SED-NOCE"), "0");
    }
}

TEST_F(Impegni, KitsOfTheKitHeaderRowsArePricedOneByOne)
{
    // The firm's own procedure: 500 for any article, none for ROTTO.
    for (const char *p : {"TROVAPREZZICONSCONTIAGEPV", "TROVAPREZZICONSCONTIAGE", "TROVAPREZZICONSCONTI"})
        sql(QStringLiteral("DROP PROCEDURE %1").arg(p));
    sql("CREATE EXCEPTION E_PREZZO 'prezzo non trovato'");
    sql("CREATE PROCEDURE TROVAPREZZICONSCONTI (FASCIA VARCHAR(10), ARTICOLO VARCHAR(30), ESTENSIONE VARCHAR(3), "
        "QUANTITA DOUBLE PRECISION, DATA DATE) RETURNS (PREZZONETTO NUMERIC(18,4), SCONTOUNO NUMERIC(9,4), "
        "SCONTODUE NUMERIC(9,4), SCONTOTRE NUMERIC(9,4), PROVVIGIONE NUMERIC(9,4)) AS BEGIN "
        "IF (ARTICOLO = 'ROTTO') THEN EXCEPTION E_PREZZO; PREZZONETTO = 500; SCONTOUNO = 0; SCONTODUE = 0; "
        "SCONTOTRE = 0; PROVVIGIONE = 0; END");
    // Statements kept from before may have been prepared against the procedures just dropped, so
    // they are released before prices are looked up.
    dm->Archivio().releaseKeptStatements();
    using documents::ModoEsplosione;
    using documents::TestataKit;
    // Kit rows have no article, and their own quantity and price are empty: the header text gives
    // article and quantity, the procedure the price. Row 3 is a bare "***", not a header.
    const qint64 c = documento(doctest::kOrdC,
                               {Riga{"TAV-NOCE", {}, "1", "700"},
                                Riga{{}, {}, {}, {}, "10", {}, {}, TestataKit(ModoEsplosione::Completo, "SALOTTO", "", "2")},
                                Riga{{}, {}, {}, {}, {}, {}, {}, "***"},
                                Riga{{}, {}, {}, {}, {}, {}, {}, TestataKit(ModoEsplosione::Completo, "ROTTO", "", "1")},
                                Riga{{}, {}, {}, {}, "10", {}, {}, TestataKit(ModoEsplosione::Impianto, "SALOTTO", "", "2,5")},
                                Riga{{}, {}, {}, {}, {}, {}, {}, TestataKit(ModoEsplosione::Prezzo, "SALOTTO", "0", "1")},
                                Riga{"SED-NOCE", {}, "0"}});
    ASSERT_TRUE(elab->ImpegnoArticoliOrdCLancio(QString::number(c)));
    // Row 2 takes 2 from its header and 500 less 10% = 450. Row 4 is committed at price 0 when the
    // procedure fails, without stopping the order. Row 5, with 2,5 in its header, gets quantity 0.
    // Row 7 has quantity 0 and moves all the same, where the ordinary commitment would leave it
    // out.
    EXPECT_EQ(movimenti(c, "MOVORD"), QStringList({"1 TAV-NOCE 1 700", "2 SALOTTO 2 450", "4 ROTTO 1 0",
                                                    "5 SALOTTO 0 450", "6 SALOTTO 1 500", "7 SED-NOCE 0 10"}));
    // The operation name tells the two sorts of row apart: article rows begin with an asterisk,
    // kit rows do not. The extension is NULL throughout, also for row 6, whose header was built
    // with "0" in that place.
    EXPECT_EQ(scalar("SELECT LIST(NOMEOPERAZIONE || '/' || COALESCE(ESTENSIONECODICEART, '-'), ';') FROM (SELECT * FROM "
                     "MOVORD WHERE RIFIDDOC=? ORDER BY RIFNRIGADOC)",
                     {c})
                  .toString(),
              "*ORD.C. 12/-;ORD.C. 12/-;ORD.C. 12/-;ORD.C. 12/-;ORD.C. 12/-;*ORD.C. 12/-");
    EXPECT_EQ(scaricato(doctest::kOrdC, c), "1");
    // The undo takes back whatever wrote the order's movements.
    ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdC(QString::number(c)));
    EXPECT_TRUE(movimenti(c, "MOVORD").isEmpty());
}

// A text row with "***" in it is a kit header only in the header's format:
// a free text ("*** Ordine cliente n. 12345") commits no article.
TEST_F(Impegni, OnlyKitHeadersInTheirFormatCommitAKit)
{
    using documents::ModoEsplosione;
    using documents::TestataKit;
    const qint64 c = documento(doctest::kOrdC,
                               {Riga{{}, {}, {}, {}, {}, {}, {}, "*** Ordine cliente n. 12345"},
                                Riga{{}, {}, {}, {}, {}, {}, {}, "Consegna *** urgente"},
                                Riga{"TAV-NOCE", {}, "1", "700"},
                                Riga{{}, {}, {}, {}, {}, {}, {}, TestataKit(ModoEsplosione::Completo, "SALOTTO", "", "2")},
                                Riga{{}, {}, {}, {}, {}, {}, {}, "***"}});
    // Rows 1, 2 and 5 contain "***" at the start, in the middle and alone, and none of them is
    // committed. Row 4, built by TestataKit, is.
    ASSERT_TRUE(elab->ImpegnoArticoliOrdCLancio(QString::number(c)));
    EXPECT_EQ(scalar("SELECT LIST(RIFNRIGADOC || ' ' || CODICEARTICOLO || ' ' || QUANTITAORDINATA, ';') FROM (SELECT * "
                     "FROM MOVORD WHERE RIFIDDOC=? ORDER BY RIFNRIGADOC)",
                     {c})
                  .toString(),
              "3 TAV-NOCE 1.0000;4 SALOTTO 2.0000");
}

// The two kinds react differently to a type without a causal. A customer order is refused with an
// error, while a supplier order goes on with a warning and the default causal OF.
TEST_F(Impegni, ATypeWithoutCausal)
{
    sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE) VALUES ('V', 'OX', 'Senza causale')");
    const qint64 c = documento(Tipo{"ORDC", "RIGHEORDC", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "V", "OX"},
                               {Riga{"TAV-NOCE"}});
    // The type above was inserted for series V, and this order is in series A with the same code.
    const qint64 f = documento(Tipo{"ORDF", "RIGHEORDF", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "A", "OX"},
                               {Riga{"TAV-NOCE"}});
    script.expectMessage(ui::Kind::Error, QStringLiteral("Causale movimentazione ordini non impostata nel tipo "
                                                         "documento \"OX\" (ID Ord.C. %1).")
                                              .arg(c));
    EXPECT_FALSE(elab->ImpegnoArticoliOrdC(QString::number(c)));
    // The expected text begins in the middle of the sentence and includes the carriage return that
    // separates its two lines.
    script.expectMessage(ui::Kind::Warning,
                         QStringLiteral("(ID Ord.F. %1).\rVerrà utilizzata di default la causale \"OF\"").arg(f));
    ASSERT_TRUE(elab->ImpegnoArticoliOrdF(QString::number(f)));
    // The warning promised OF, and the movement must really carry it.
    EXPECT_EQ(scalar("SELECT CAUSALE FROM MOVORD WHERE RIFIDDOC=?", {f}).toString(), "OF");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD WHERE RIFIDDOC=?", {c}).toInt(), 0);
}

// A causal the order causals do not have: no movement that no commitment
// counts, and the order is not marked committed.
TEST_F(Impegni, ATypeWhoseCausalIsNotCoded)
{
    sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG) VALUES ('V', 'OZ', 'Causale tolta', 'ZZ')");
    // Kept in a variable because the mark is read again with the same type at the end.
    const Tipo tipo{"ORDC", "RIGHEORDC", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "V", "OZ"};
    const qint64 c = documento(tipo, {Riga{"TAV-NOCE"}});
    script.expectMessage(ui::Kind::Error, QStringLiteral("Causale movimentazione ordini \"ZZ\" non codificata nel tipo "
                                                         "documento \"OZ\" (ID Ord.C. %1).")
                                              .arg(c));
    EXPECT_FALSE(elab->ImpegnoArticoliOrdC(QString::number(c)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD WHERE RIFIDDOC=?", {c}).toInt(), 0);
    // A mark without movements would show as committed an order that no ordered quantity includes.
    EXPECT_NE(scaricato(tipo, c), QString("1"));
}

// An order is committed once: a second call (a second click, a retry, the
// launch's commitment of an order already committed) is refused and the
// ordered quantities are not counted twice.
TEST_F(Impegni, AnOrderIsCommittedOnce)
{
    const qint64 c = documento(doctest::kOrdC, {Riga{"TAV-NOCE", {}, "2"}});
    const qint64 f = documento(doctest::kOrdF, {Riga{"SED-NOCE", {}, "4"}});
    ASSERT_TRUE(elab->ImpegnoArticoliOrdC(QString::number(c)));
    ASSERT_TRUE(elab->ImpegnoArticoliOrdF(QString::number(f)));
    // Holds the call itself, so that the three ways of committing can share one loop and one set
    // of checks.
    struct Caso {
        std::function<bool()> impegna;
        QString messaggio;
    };
    // The launch's commitment is tried on an order committed in the ordinary way: the two entry
    // points must see each other's movements and give the same message.
    const Caso casi[] = {
        {[&] { return elab->ImpegnoArticoliOrdC(QString::number(c)); },
         QStringLiteral("Attenzione: l'impegno dell'ID Ord.C. %1 è già stato eseguito").arg(c)},
        {[&] { return elab->ImpegnoArticoliOrdCLancio(QString::number(c)); },
         QStringLiteral("Attenzione: l'impegno dell'ID Ord.C. %1 è già stato eseguito").arg(c)},
        {[&] { return elab->ImpegnoArticoliOrdF(QString::number(f)); },
         QStringLiteral("Attenzione: l'impegno dell'ID Ord.F. %1 è già stato eseguito").arg(f)},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.messaggio.toStdString());
        script.expectMessage(ui::Kind::Error, k.messaggio);
        EXPECT_FALSE(k.impegna());
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        script.reset();
        // One movement for each of the two orders. A repeated commitment would show here as a
        // third, and in the quantities below as 4 or 8.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD").toInt(), 2);
        EXPECT_EQ(ordini("ORDINICLI", "TAV-NOCE"), "2");
        EXPECT_EQ(ordini("ORDINIFOR", "SED-NOCE"), "4");
    }
    // Committed into warehouse 0 (no mark on the header): its movements tell.
    sql("UPDATE ORDC SET SCARICATO=0 WHERE ID=?", {c});
    script.expectMessage(ui::Kind::Error, casi[0].messaggio);
    // With the mark at 0 the movements alone have to cause the refusal, with the same message as
    // before.
    EXPECT_FALSE(elab->ImpegnoArticoliOrdC(QString::number(c)));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(ordini("ORDINICLI", "TAV-NOCE"), "2");
    // Undone, it is committed again.
    ASSERT_TRUE(elab->AnnullaImpegnoArticoliOrdC(QString::number(c)));
    // The undo worked on an order whose mark was already 0, and the quantity returns to 2 and not
    // to 4.
    ASSERT_TRUE(elab->ImpegnoArticoliOrdC(QString::number(c)));
    EXPECT_EQ(ordini("ORDINICLI", "TAV-NOCE"), "2");

    // Marked by a commitment that wrote no movement (the order had no
    // article row then; an undo finds nothing to undo): its rows are
    // committed once, not refused for ever.
    const qint64 marcato = documento(doctest::kOrdC, {Riga{"SED-NOCE", {}, "5"}});
    // Sets the mark by hand on an order without movements. For an order the mark is no obstacle,
    // unlike a delivery note, which is refused until an undo removes it.
    sql("UPDATE ORDC SET SCARICATO=1 WHERE ID=?", {marcato});
    ASSERT_TRUE(elab->ImpegnoArticoliOrdC(QString::number(marcato)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD WHERE RIFIDDOC=?", {marcato}).toInt(), 1);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The same method as for the postings: a trigger breaks the commitment at the second row's
// movement, at the recalculation or at the header's mark, and the order must come out uncommitted
// each time.
TEST_F(Impegni, AFailedCommitmentLeavesNothing)
{
    sql("CREATE EXCEPTION E_PROVA 'guasto di prova'");
    const qint64 c = documento(doctest::kOrdC, {Riga{"TAV-NOCE", {}, "2"}, Riga{"SED-NOCE", {}, "3"}});
    // Each pair holds the table and body of the trigger, then the beginning of the message
    // expected.
    const char *casi[][2] = {
        {"MOVORD BEFORE INSERT AS BEGIN IF (NEW.CODICEARTICOLO='SED-NOCE') THEN EXCEPTION E_PROVA; END",
         "guasto di prova"},
        {"PROGMAG BEFORE UPDATE AS BEGIN EXCEPTION E_PROVA; END",
         "Fallito il ricalcolo progressivi durante l'impegno ID Ord.C. "},
        {"ORDC BEFORE UPDATE AS BEGIN EXCEPTION E_PROVA; END", "Fallito aggiornamento ID Ord.C. "},
    };
    for (const auto &caso : casi) {
        SCOPED_TRACE(caso[1]);
        sql(QStringLiteral("CREATE TRIGGER T_PROVA FOR %1").arg(caso[0]));
        script.expectMessage(caso[1]);
        EXPECT_FALSE(elab->ImpegnoArticoliOrdC(QString::number(c)));
        // Removed before the checks, so the next pass can create its own under the same name on
        // the same order.
        sql("DROP TRIGGER T_PROVA");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD").toInt(), 0);
        EXPECT_EQ(scaricato(doctest::kOrdC, c), "0");
        // The first row's 2 tables must not stay counted, even when the failure came after its
        // movement had been written.
        EXPECT_EQ(ordini("ORDINICLI", "TAV-NOCE"), "0");
    }
}

} // namespace

namespace {

// The undo of a document marked posted without movements, while another
// user holds the document: refused in Italian, the mark kept; once that
// user is done, it goes through.
TEST_F(Registrazioni, AMarkWithoutMovementsHeldByAnotherUserStays)
{
    // A note with an article that could be posted, marked below without movements, so that the
    // undo has nothing to do but clear the mark on the header.
    const qint64 marcata = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "2", "100"}});
    sql("UPDATE DDT SET SCARICATO=1 WHERE ID=?", {marcata});
    // Opens the second session, whose connection and transaction play the other user.
    altro();
    db::Transaction &suo = sessione2->IBTransaction1;
    suo.start();
    // Left uncommitted, so the header stays held while the undo tries to write its mark.
    dm2->Archivio().execute(db::Sql::Composta(QStringLiteral("UPDATE DDT SET NOTE='sua' WHERE ID=%1").arg(marcata)), &suo);
    script.expectMessage(ui::Kind::Error, "in uso da un altro utente");
    EXPECT_FALSE(elab->AnnullaScaricaArticoliDDTC(QString::number(marcata)));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    // The conflict has to reach the user as the sentence about the document in use, not as an
    // internal error.
    EXPECT_FALSE(script.log().join(" ").contains("Errore interno"));
    EXPECT_EQ(scaricato(doctest::kDDT, marcata), "1");
    suo.rollback();
    // The same call succeeds once the row is free, so the refused undo has left nothing that
    // stands in its way.
    EXPECT_TRUE(elab->AnnullaScaricaArticoliDDTC(QString::number(marcata)));
    EXPECT_EQ(scaricato(doctest::kDDT, marcata), "0");
}

} // namespace
