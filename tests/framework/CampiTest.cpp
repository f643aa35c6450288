// The shared field helpers every window builds its fields with.

#include "framework/widgets/Campi.h"
#include "platform/core/Formats.h"
#include "tests/support/TestSupport.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>

#include <memory>

namespace {

// A field of another class (the amount edit) gets the same settings as a
// plain one: name, read-only without focus, length, width in characters.
TEST(Campi, AFieldOfAnotherClassGetsTheSameSettings)
{
    QWidget w;
    QLineEdit *semplice = CampoTesto(&w, "EditA", true, 12, 8);
    TEditVirgola *importo = CampoTesto<TEditVirgola>(&w, "EditB", true, 12, 8);
    for (QLineEdit *e : {semplice, static_cast<QLineEdit *>(importo)}) {
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_EQ(e->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(e->maxLength(), 12);
        EXPECT_EQ(e->minimumWidth(), e->maximumWidth()); // fixed
    }
    EXPECT_EQ(semplice->objectName(), "EditA");
    EXPECT_EQ(importo->objectName(), "EditB");
    EXPECT_EQ(semplice->minimumWidth(), importo->minimumWidth());
    QLineEdit *scrivibile = CampoTesto(&w, "EditC", false);
    EXPECT_NE(scrivibile->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(scrivibile->maxLength(), 32767); // no limit
}

// A minimum width in characters leaves the layout free to stretch the field.
TEST(Campi, AMinimumWidthLetsTheFieldStretch)
{
    QWidget w;
    QLineEdit *fisso = CampoTesto(&w, "EditA", false, 0, 20);
    QLineEdit *minimo = CampoTesto(&w, "EditB", false);
    LarghezzaMinimaInCaratteri(minimo, 20);
    EXPECT_EQ(minimo->minimumWidth(), fisso->minimumWidth());
    EXPECT_GT(minimo->maximumWidth(), minimo->minimumWidth());
}

// A limited memo drops what goes beyond its length where it was put: typed
// in the middle of a full text, the typed characters; pasted past the end,
// the tail of what was pasted; a text put in whole, its end.
TEST(Campi, ALimitedMemoDropsWhatGoesBeyondWhereItWasPut)
{
    QPlainTextEdit m;
    LimitaMemo(&m, 10);
    m.insertPlainText("abcdefgh");
    m.insertPlainText("XYZ"); // at the end: "XY" fits
    EXPECT_EQ(m.toPlainText(), "abcdefghXY");
    QTextCursor c = m.textCursor();
    c.setPosition(3);
    m.setTextCursor(c);
    m.insertPlainText("Q"); // in the middle of a full memo
    EXPECT_EQ(m.toPlainText(), "abcdefghXY");
    EXPECT_EQ(m.textCursor().position(), 3);
    m.setPlainText("0123456789ABC");
    EXPECT_EQ(m.toPlainText(), "0123456789");
}

// A pasted amount shows as it is read: the lone point before exactly three
// digits is a thousands point and stays, any other becomes the comma.
TEST(Campi, APastedAmountShowsAsItIsRead)
{
    fmt::setEntryFormats(true);
    const struct {
        const char *incollato, *mostrato;
    } casi[] = {
        {"1.000", "1.000"}, {"-1.000", "-1.000"}, {"1.234,56", "1.234,56"}, {"12.5", "12,5"},
        {"12.34", "12,34"}, {"1.2345", "1,2345"}, {"12,50", "12,50"},
        // Copied with the blank around it (a spreadsheet cell, a web page):
        // read as without it, so shown as without it.
        {" 1.000 ", " 1.000 "}, {"1.000\t", "1.000\t"}, {" 12.5 ", " 12,5 "},
    };
    for (const auto &c : casi)
        EXPECT_EQ(TestoImportoIncollato(QString::fromUtf8(c.incollato)), QString::fromUtf8(c.mostrato))
            << c.incollato;
    fmt::resetToSystem();
}

} // namespace
