// Texts measured and cut by characters: an emoji (two UTF-16 units, four
// bytes of UTF-8) is one character, never cut in half; an over-long value
// names its column and its length in characters.

#include "framework/util/Utils.h"
#include "platform/core/Testo.h"
#include "tests/support/TestSupport.h"

namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two units

TEST(Testo, LengthAndCutCountCharacters)
{
    struct {
        QString testo;
        qsizetype n;
        QString atteso;
        qsizetype lunghezza;
    } casi[] = {
        {"abcdef", 3, "abc", 6},
        {"ab", 5, "ab", 2},
        {"abc", 0, "", 3},
        {"ab" + kEmoji + "cd", 3, "ab" + kEmoji, 5},  // the emoji at the cut stays whole
        {"ab" + kEmoji + "cd", 2, "ab", 5},           // ... or goes whole
        {kEmoji + kEmoji + kEmoji, 2, kEmoji + kEmoji, 3},
        {QString::fromUtf8("caffè"), 4, QString::fromUtf8("caff"), 5},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.testo.toStdString());
        EXPECT_EQ(platform::primiCaratteri(c.testo, c.n), c.atteso);
        EXPECT_EQ(platform::lunghezzaCaratteri(c.testo), c.lunghezza);
    }
    // Fixed widths and line wrapping keep the character whole too.
    EXPECT_EQ(AllineaSinistra("a" + kEmoji + "bc", 2), "a" + kEmoji);
    EXPECT_EQ(AllineaDestra(kEmoji, 3), "  " + kEmoji);
    QString riga;
    const QString parola = "abcd" + kEmoji + "ef";
    EXPECT_EQ(EstraiRigaTesto(parola, riga, 0, 5), 4) << "the emoji goes to the next line";
    EXPECT_EQ(riga, "abcd");
    EXPECT_EQ(EstraiRigaTesto(parola, riga, 4, 5), 4);
    EXPECT_EQ(riga, kEmoji + "ef");
}

TEST(Testo, AColumnHoldsItsLengthInCharactersAndAnOverLongValueNamesIt)
{
    qt::TempDb t;
    {
        db::Query ddl(t.db(), nullptr, "CREATE TABLE PROVA_TESTO (CODICE INTEGER, NOTA VARCHAR(5))");
        ddl.exec();
        ddl.transaction().commit();
    }
    db::Query ins(t.db(), nullptr, "INSERT INTO PROVA_TESTO (CODICE, NOTA) VALUES (:CODICE, :NOTA)");
    // Five emoji are five characters: they fit.
    ins.bind("CODICE", 1);
    ins.bind("NOTA", kEmoji.repeated(5));
    ins.exec();
    // Six do not, nor six plain letters: the column and the length are named.
    for (const QString &troppo : {kEmoji.repeated(6), QStringLiteral("abcdef")}) {
        ins.bind("CODICE", 2);
        ins.bind("NOTA", troppo);
        try {
            ins.exec();
            ADD_FAILURE() << "an over-long value was accepted";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), "Valore troppo lungo per la colonna NOTA: 6 caratteri, al massimo 5");
        }
    }
    ins.transaction().commit();
    db::Query q(t.db(), nullptr, "SELECT NOTA FROM PROVA_TESTO");
    q.open();
    EXPECT_EQ(q.asString("NOTA"), kEmoji.repeated(5));
}

} // namespace
