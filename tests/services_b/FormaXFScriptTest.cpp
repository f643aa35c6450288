/*
 * Applies small layout scripts to a tree of widgets and checks what became of it. Each script goes
 * through scriviScript into a file, and TFormaXFScript receives the frame of an Albero with the
 * path of that file. Applica looks objects up by name below the frame, then creates, moves, hides
 * or sets them. It throws EFormaXF on a script it cannot carry out, while ApplicaScriptFormaXF
 * reports the error as a message and returns false.
 */
#include "framework/scripts/FormaXFScript.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QStringEncoder>
#include <QToolButton>

using namespace formaxf;

namespace {

// A frame like the customer page: a panel, an edit, two buttons, a label and
// a data source.
struct Albero {
    // Held by value, with every other object below it as a child, so the whole tree is destroyed
    // with the Albero. The pointers are only for looking at it and must not be used afterwards.
    QWidget frame;
    QWidget *panel1, *panelAltro;
    QLineEdit *editCap, *editCap2;
    QToolButton *buttonX, *buttonY;
    QLabel *label1;
    TDBEdit *dbEdit;
    Albero()
    {
        frame.setObjectName("FrameClienti");
        // The start for the relative values of FORM: L+100 moves 50 to 150 and W-50 takes 600 to
        // 550.
        frame.setGeometry(50, 60, 600, 400);
        panel1 = new QWidget(&frame);
        panel1->setObjectName("Panel1");
        panelAltro = new QWidget(&frame);
        // Written in capitals so that "p2" in a script has to find it without regard to case.
        panelAltro->setObjectName("PANEL2");
        editCap = new QLineEdit(panel1);
        editCap->setObjectName("EditCap");
        // Starts as read-only so that the lower-case "true" in the script has a visible effect: it
        // clears the flag.
        editCap->setReadOnly(true);
        editCap2 = new QLineEdit(panel1);
        editCap2->setObjectName("EditCap2");
        buttonX = new QToolButton(&frame);
        buttonX->setObjectName("ButtonX");
        buttonX->setGeometry(10, 10, 100, 25);
        buttonY = new QToolButton(&frame);
        buttonY->setObjectName("ButtonY");
        buttonY->setGeometry(10, 40, 100, 25);
        // Starts hidden, so V1 has something to change.
        buttonY->hide();
        label1 = new QLabel(&frame);
        label1->setObjectName("Label1");
        dbEdit = new TDBEdit(panel1);
        dbEdit->setObjectName("DBEditNote");
        auto *ds = new TDataSource(&frame);
        ds->setObjectName("DSClienti");
    }
};

// Writes the script in code page 1252, where "é" and "ì" are one byte each, so the caption check
// also covers the decoding. The file name is fixed: a second call in the same folder replaces the
// first script, which must have been applied by then.
QString scriviScript(const QTemporaryDir &dir, const QString &testo)
{
    const QString path = dir.filePath("Script.txt");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QStringEncoder enc("windows-1252");
    f.write(enc.encode(testo));
    return path;
}

TEST(FormaXF, AppliesTheThreeSectionsByNameWithoutRegardToCase)
{
    QTemporaryDir dir;
    Albero a;
    // The properties stand first on purpose: EditNote is given its text here but created only in
    // the section below. In the positions a bare number is absolute and a signed one is added to
    // the current value, so W-20 turns the width 100 of ButtonY into 80.
    const QString path = scriviScript(dir,
                                      "[ProprietaOggettiStandard]\r\n"
                                      "label1(Caption;Perché sì)\r\n"
                                      "EditCap(READONLY;true)\r\n"
                                      "EditCap2(ReadOnly;TRUE)\r\n"
                                      "DBEditNote(DATASOURCE;dsclienti)\r\n"
                                      "DBEditNote(DataField;NOTE)\r\n"
                                      "EditNote(TEXT;creato)\r\n"
                                      "ButtonX(UNKNOWN;x)\r\n"
                                      "[oggettinew]\r\n"
                                      "// EditCommento(TEDIT;P1;L10;T+5;W200;H21;)\r\n"
                                      "EditNote(TEDIT;P1;L10;T+5;W200;H21;)\r\n"
                                      "EditSenzaPosto(TEDIT;L10)\r\n"
                                      "LabelSulFrame(tlabel;P0;L7;)\r\n"
                                      "BottoneIgnoto(TBUTTON;P1;)\r\n"
                                      "(TEDIT;P1;)\r\n"
                                      "\r\n"
                                      "[OggettiStandard]\r\n"
                                      "ButtonX(V0)\r\n"
                                      "buttony(V1;D0;W-20;)\r\n"
                                      "EditCap2(v1;d0;p2;l+3;)\r\n"
                                      "FORM(D0;L+100;W-50;)\r\n"
                                      "[Altro]\r\n"
                                      "ButtonY(V0)\r\n");
    TFormaXFScript s(&a.frame, path);
    s.Applica();

    auto *nuovo = a.frame.findChild<QLineEdit *>("EditNote");
    ASSERT_TRUE(nuovo);
    EXPECT_EQ(nuovo->parentWidget(), a.panel1);
    // L10 sets the left edge, while T+5 is added to the top of a new widget, which is 0.
    EXPECT_EQ(nuovo->geometry(), QRect(10, 5, 200, 21));
    EXPECT_FALSE(nuovo->isHidden());
    EXPECT_EQ(nuovo->text(), "creato"); // properties come after the new objects
    auto *senza = a.frame.findChild<QLineEdit *>("EditSenzaPosto");
    ASSERT_TRUE(senza);
    EXPECT_TRUE(senza->isHidden()); // a single item needs its closing ";"
    EXPECT_EQ(senza->x(), 0);
    auto *lab = a.frame.findChild<QLabel *>("LabelSulFrame");
    ASSERT_TRUE(lab);
    // P0 is the frame itself; P1 and P2 are the panels with those numbers.
    EXPECT_EQ(lab->parentWidget(), &a.frame);
    EXPECT_EQ(lab->x(), 7);
    // An unknown type is passed over without an error, as are the line without a name and the
    // property UNKNOWN of ButtonX: the sections after them are still applied.
    EXPECT_FALSE(a.frame.findChild<QWidget *>("BottoneIgnoto"));

    // The frame is never shown, so isVisible would be false for all its children; isHidden tells
    // what the script asked for.
    EXPECT_TRUE(a.buttonX->isHidden());
    EXPECT_FALSE(a.buttonY->isHidden()); // the [Altro] section is not applied
    EXPECT_EQ(a.buttonY->geometry(), QRect(10, 40, 80, 25));
    EXPECT_EQ(a.editCap2->parentWidget(), a.panelAltro);
    EXPECT_EQ(a.frame.geometry(), QRect(150, 60, 550, 400));

    EXPECT_EQ(a.label1->text(), QString::fromUtf8("Perché sì"));
    EXPECT_FALSE(a.editCap->isReadOnly()); // only "TRUE" counts as true
    EXPECT_TRUE(a.editCap2->isReadOnly());
    EXPECT_EQ(a.dbEdit->DataSource.data(), a.frame.findChild<TDataSource *>("DSClienti"));
    EXPECT_EQ(a.dbEdit->DataField, "NOTE");
}

TEST(FormaXF, MissingFileChangesNothingAndErrorsStopTheScript)
{
    QTemporaryDir dir;
    ui::ScriptedInteraction script;
    {
        Albero a;
        TFormaXFScript s(&a.frame, dir.filePath("Script/ClientiPagina1Edit1.txt"));
        // Counts every QObject and not just widgets, so an added data source would be noticed too.
        const int prima = a.frame.findChildren<QObject *>().size();
        EXPECT_TRUE(ApplicaScriptFormaXF(s));
        EXPECT_EQ(a.frame.findChildren<QObject *>().size(), prima);
    }
    {
        Albero a;
        TFormaXFScript s(&a.frame, scriviScript(dir, "[OggettiNew]\nDoppio(TEDIT;P1;)\nDoppio(TLABEL;P1;)\n"
                                                     "Terzo(TEDIT;P1;)\n"));
        // Must be announced before the script runs, because the message comes up inside
        // ApplicaScriptFormaXF.
        script.expectMessage(ui::Kind::Error,
                             "Errore interno durante l'applicazione dello script FormaXF:\r"
                             "Esiste già un componente denominato Doppio");
        EXPECT_FALSE(ApplicaScriptFormaXF(s));
        // What was done before the error stays: the first Doppio is still there as an edit, the
        // label of the same name was not created, and the line for Terzo was never reached.
        EXPECT_EQ(a.frame.findChildren<QWidget *>("Doppio").size(), 1);
        EXPECT_TRUE(a.frame.findChild<QLineEdit *>("Doppio"));
        EXPECT_FALSE(a.frame.findChild<QWidget *>("Terzo"));
    }
    {
        Albero a;
        TFormaXFScript s(&a.frame, scriviScript(dir, "[OggettiStandard]\nButtonX(D0;W+dieci;)\n"));
        // "+dieci" is no number. Applica is called directly here, so the exception reaches the
        // caller and no message is expected.
        EXPECT_THROW(s.Applica(), EFormaXF);
    }
    {
        Albero a;
        TFormaXFScript s(&a.frame, scriviScript(dir, "[ProprietaOggettiStandard]\nDBEditNote(DATASOURCE;Label1)\n"));
        EXPECT_THROW(s.Applica(), EFormaXF); // not a data source
    }
    EXPECT_UI_CLEAN(script);
}

} // namespace
