// Completion of the date-entry edits, as a rule and on a real widget.

#include "framework/widgets/EditData.h"

#include <QApplication>
#include <QKeyEvent>

#include "tests/services_a/QtPrint.h"

#include <gtest/gtest.h>

namespace {

TEST(CompletaTestoData, Table)
{
    const struct {
        const char *in;
        const char *out; // text afterwards (unchanged when selecting)
        int selStart;    // -1: nothing selected
        int selLen;
    } cases[] = {
        {"5/", "05/", -1, 0},
        {"12", "12/", -1, 0},
        {"31", "31/", -1, 0},
        {"1a", "01/", -1, 0},
        {"32", "32", 0, 2},
        {"00", "00", 0, 2},
        {"ab", "ab", 0, 2},
        {"05/3/", "05/03/", -1, 0},
        {"05/12", "05/12/", -1, 0},
        {"05/10", "05/10/", -1, 0},
        {"05/13", "05/13", 3, 3},
        {"05/00", "05/00", 3, 3},
        {"05/03/24", "05/03/2024", -1, 0},
        {"05/03/99", "05/03/1999", -1, 0},
        {"05/03/50", "05/03/1950", -1, 0},
        {"05/03/49", "05/03/2049", -1, 0},
        {"05/03/00", "05/03/2000", -1, 0},
        {"05/03/19", "05/03/19", -1, 0},
        {"05/03/20", "05/03/20", -1, 0},
        {"05/03/2x", "05/03/2x", 6, 3},
        {"", "", -1, 0},
        {"5", "5", -1, 0},
        {"05/0", "05/0", -1, 0},
        {"05/03/2", "05/03/2", -1, 0},
        {"05/03/202", "05/03/202", -1, 0},
        {"05/03/2024", "05/03/2024", -1, 0},
        // A typed separator after the one the edit put is the same one;
        // "-" and "." are separators too.
        {"14//", "14/", -1, 0},
        {"14/12//", "14/12/", -1, 0},
        {"14/1/", "14/01/", -1, 0},
        {"5-", "05/", -1, 0},
        {"5.", "05/", -1, 0},
        {"14/.", "14/", -1, 0},
        {"14/12-", "14/12/", -1, 0},
        {"14/12/26", "14/12/2026", -1, 0},
        {"/", "", -1, 0},
    };
    for (const auto &c : cases) {
        const CompletamentoData r = CompletaTestoData(QString::fromLatin1(c.in));
        EXPECT_EQ(r.testo, QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(r.selInizio, c.selStart) << c.in;
        if (c.selStart >= 0) {
            EXPECT_EQ(r.selLunghezza, c.selLen) << c.in;
        }
    }
}

TEST(CompletaTestoData, CorrectionKeys)
{
    for (int k : {int(Qt::Key_Cancel), int(Qt::Key_Backspace), int(Qt::Key_Left), int(Qt::Key_Right),
                  int(Qt::Key_Delete)})
        EXPECT_TRUE(TastoCorrezioneData(k)) << k;
    for (int k : {int(Qt::Key_0), int(Qt::Key_Slash), int(Qt::Key_Home), int(Qt::Key_Tab)})
        EXPECT_FALSE(TastoCorrezioneData(k)) << k;
}

// Press and release, as the keyboard delivers them.
void key(QWidget *w, int k, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void keyClicks(QWidget *w, const QString &s)
{
    for (QChar c : s)
        key(w, c == '/' ? int(Qt::Key_Slash) : int(Qt::Key_0) + (c.unicode() - '0'), QString(c));
}

template <class Edit>
void typeAndCheck()
{
    Edit e;
    e.show();
    keyClicks(&e, "5/");
    EXPECT_EQ(e.text(), "05/");
    keyClicks(&e, "3/");
    EXPECT_EQ(e.text(), "05/03/");
    keyClicks(&e, "24");
    EXPECT_EQ(e.text(), "05/03/2024");
    EXPECT_EQ(e.cursorPosition(), 10);

    // Backspace back to eight characters changes nothing; the user can
    // then type a four-digit year.
    e.setText("05/03/20");
    e.setCursorPosition(8);
    key(&e, Qt::Key_2, "2");
    key(&e, Qt::Key_3, "3");
    EXPECT_EQ(e.text(), "05/03/2023");
    key(&e, Qt::Key_Backspace);
    key(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "05/03/20");

    // A wrong month is selected; the next key replaces it.
    e.clear();
    keyClicks(&e, "0513"); // "05" is completed to "05/"
    EXPECT_EQ(e.text(), "05/13");
    EXPECT_EQ(e.selectedText(), "13");
    keyClicks(&e, "1/");
    EXPECT_EQ(e.text(), "05/01/");

    // Every form a user types reads as meant.
    for (const char *digitato : {"14/12/2026", "14122026", "14/12/26", "141226", "14-12-2026", "14.12.2026",
                                 "14/12-2026"}) {
        e.clear();
        for (QChar c : QString::fromLatin1(digitato))
            key(&e, c.isDigit() ? int(Qt::Key_0) + (c.unicode() - '0')
                    : c == '-' ? int(Qt::Key_Minus)
                    : c == '.' ? int(Qt::Key_Period)
                               : int(Qt::Key_Slash),
                QString(c));
        EXPECT_EQ(e.text(), "14/12/2026") << digitato;
    }
    e.clear();
    keyClicks(&e, "1/2/2026");
    EXPECT_EQ(e.text(), "01/02/2026");

    // A wrong first entry selects the whole text.
    e.clear();
    keyClicks(&e, "32");
    EXPECT_EQ(e.selectedText(), "32");
}

TEST(EditDataWidget, TypingCompletesTheDate)
{
    typeAndCheck<TEditData>();
    typeAndCheck<TDBEditData>();
}

// A date selected whole (Ctrl+A, Shift+Home) is replaced by what is typed:
// the releases of the command keys leave the selection alone.
template <class Edit>
void replaceSelected()
{
    Edit e;
    e.show();
    e.setText("14/12/2026");
    // Ctrl+A as the keyboard delivers it: Ctrl down, A down and up, Ctrl up.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&e, &ctrl);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    QApplication::sendEvent(&e, &a);
    QKeyEvent aSu(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    QApplication::sendEvent(&e, &aSu);
    QKeyEvent ctrlSu(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&e, &ctrlSu);
    EXPECT_EQ(e.selectedText(), "14/12/2026");
    keyClicks(&e, "01012027");
    EXPECT_EQ(e.text(), "01/01/2027");

    // Shift+Home from the end, then a new date.
    e.setCursorPosition(10);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ShiftModifier);
    QApplication::sendEvent(&e, &home);
    QKeyEvent homeSu(QEvent::KeyRelease, Qt::Key_Home, Qt::ShiftModifier);
    QApplication::sendEvent(&e, &homeSu);
    QKeyEvent shiftSu(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(&e, &shiftSu);
    EXPECT_EQ(e.selectedText(), "01/01/2027");
    keyClicks(&e, "3/1/27");
    EXPECT_EQ(e.text(), "03/01/2027");
}

TEST(EditDataWidget, ASelectedDateIsReplacedByWhatIsTyped)
{
    replaceSelected<TEditData>();
    replaceSelected<TDBEditData>();
}

} // namespace
