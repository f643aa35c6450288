#include "platform/db/AttesaBlocchi.h"
#include "platform/db/Database.h"
#include "platform/db/InUso.h"
#include "platform/db/EngineUpper.h"
#include "tests/support/ConteggiScritture.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>

using namespace db;

namespace {

TEST(Database, RoundTripsTypedValuesThroughBoundParameters)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(40), A NUMERIC(18,4), "
                   "D DATE, TS TIMESTAMP, B BLOB SUB_TYPE TEXT, F DOUBLE PRECISION)");
    Transaction tr(t.db());
    Query ins(t.db(), &tr, "INSERT INTO T1 (ID, S, A, D, TS, B, F) VALUES (:ID, :S, :A, :D, :TS, :B, :F)");
    ins.bind("ID", 1);
    ins.bind("S", QString::fromUtf8("l'anno è così"));
    ins.bind("A", 1234.5678);
    ins.bind("D", QDate(2024, 3, 31));
    ins.bind("TS", QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12)));
    ins.bind("B", QString(70000, QChar('x')));
    ins.bind("F", 0.1);
    ins.exec();
    EXPECT_EQ(ins.rowsAffected(), 1);
    ins.bind("ID", 2);
    ins.bind("S", QVariant());
    ins.bind("A", QStringLiteral("-0,005"));
    ins.exec();
    tr.commit();

    Query q(t.db(), nullptr, "SELECT ID, S, A, D, TS, B, F FROM T1 ORDER BY ID");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asString("S"), QString::fromUtf8("l'anno è così"));
    EXPECT_DOUBLE_EQ(q.asDouble("A"), 1234.5678);
    EXPECT_EQ(q.asDate("D"), QDate(2024, 3, 31));
    EXPECT_EQ(q.value("TS").toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12)));
    EXPECT_EQ(q.asString("B").size(), 70000);
    EXPECT_EQ(q.fields()[1].origin(), "T1.S");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull("S"));
    EXPECT_DOUBLE_EQ(q.asDouble("A"), -0.005);
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(q.eof());
}

// A query that decodes its values when asked gives what one that decodes
// them at each fetch gives, column by column, for every kind and for nulls.
TEST(Database, ValuesDecodedOnDemandEqualThoseDecodedAtFetch)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE TL (ID INTEGER, S VARCHAR(20), C CHAR(6), A NUMERIC(18,4), X NUMERIC(18,6), "
                   "D DATE, TS TIMESTAMP, TM TIME, B BLOB SUB_TYPE TEXT, F DOUBLE PRECISION, L BOOLEAN)");
    t.db().execute("INSERT INTO TL VALUES (1, 'città', 'è  ', -12.3456, 1.234567, '2024-02-29', "
                   "'2024-01-02 10:11:12.345', '23:59:58', 'testo lungo', 0.25, TRUE)");
    t.db().execute("INSERT INTO TL (ID) VALUES (2)");
    const QString sql = "SELECT ID, S, C, A, X, D, TS, TM, B, F, L, ID + 1 AS CALC FROM TL ORDER BY ID";
    Query eager(t.db(), nullptr, db::Sql::Composta(sql)), lazy(t.db(), nullptr, db::Sql::Composta(sql));
    lazy.setDecodeOnDemand(true);
    eager.open();
    lazy.open();
    int rows = 0;
    for (; !eager.eof(); eager.next(), lazy.next(), ++rows) {
        ASSERT_FALSE(lazy.eof());
        for (int i = 0; i < eager.fieldCount(); ++i)
            EXPECT_EQ(lazy.value(i), eager.value(i)) << rows << " " << eager.fields()[size_t(i)].name.toStdString();
        EXPECT_EQ(lazy.row(), eager.row());
        // Texts also as their bytes, without decoding (either way).
        for (Query *q : {&eager, &lazy})
            for (const int i : {1, 2}) {
                std::string_view bytes;
                EXPECT_EQ(q->textBytes(i, bytes), !eager.value(i).isNull());
                EXPECT_EQ(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())), eager.value(i).toString());
            }
        if (rows == 0) {
            EXPECT_EQ(lazy.asString("C"), QString::fromUtf8("è")); // CHAR without its trailing blanks
            std::string_view bytes;
            EXPECT_FALSE(lazy.textBytes(0, bytes)); // not a text
        }
    }
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(lazy.eof());
    EXPECT_FALSE(lazy.value(0).isValid());
    EXPECT_EQ(lazy.scalar(), QVariant(qlonglong(1)));
}

// NUMERIC and DECIMAL never pass through a double: values with more digits
// than a double holds come back as they went in, sums included.
TEST(Database, NumericAndDecimalTravelExactly)
{
    using platform::Importo;
    qt::TempDb t;
    t.db().execute("CREATE TABLE TN (ID INTEGER, A NUMERIC(18,4), P NUMERIC(9,4), C NUMERIC(18,6), "
                   "D DECIMAL(18,2), N BIGINT, S SMALLINT)");
    Transaction tr(t.db());
    Query ins(t.db(), &tr, "INSERT INTO TN (ID, A, P, C, D, N, S) VALUES (?, ?, ?, ?, ?, ?, ?)");
    struct Row {
        QVariant a, p, c, d;
        const char *a_, *p_, *c_, *d_; // as read back
    };
    const Row rows[] = {
        {QVariant::fromValue(Importo::max()), QVariant::fromValue(Importo::fromScaled(-123456)),
         QStringLiteral("123456789012.345678"), QVariant::fromValue(Importo::fromScaled(12345)),
         "922337203685477.5807", "-12.3456", "123456789012.345678", "1.23"},
        {QStringLiteral("92233720368547.7581"), 2.675, 1.1, QStringLiteral("0,125"), "92233720368547.7581", "2.675",
         "1.1", "0.13"},
        {0.1 + 0.2, qlonglong(7), QVariant::fromValue(Importo::fromScaled(-5)), -2.675, "0.3", "7", "-0.0005",
         "-2.68"},
    };
    int id = 0;
    for (const Row &r : rows) {
        ins.bind(0, ++id);
        ins.bind(1, r.a);
        ins.bind(2, r.p);
        ins.bind(3, r.c);
        ins.bind(4, r.d);
        ins.bind(5, qlonglong(9007199254740993LL)); // 2^53 + 1
        ins.bind(6, 3);
        ins.exec();
    }
    // Out of range is an error, never a wrap; a SMALLINT's is named, in
    // Italian, before the engine sees it.
    ins.bind(2, QVariant::fromValue(Importo::fromInt(1000000)));
    EXPECT_THROW(ins.exec(), Error);
    ins.bind(2, QVariant::fromValue(Importo::fromInt(1)));
    for (const qint64 fuori : {qint64(40000), qint64(-32769)}) {
        ins.bind(6, fuori);
        try {
            ins.exec();
            ADD_FAILURE() << fuori << " stored in a SMALLINT";
        } catch (const Error &e) {
            EXPECT_EQ(e.message().toStdString(),
                      QStringLiteral("Valore fuori intervallo per il parametro 7: %1").arg(fuori).toStdString());
        }
    }
    ins.bind(6, 3);
    tr.commit();

    Query q(t.db(), nullptr, "SELECT A, P, C, D, N, S FROM TN ORDER BY ID");
    q.open();
    const std::vector<FieldKind> kinds{FieldKind::Decimal, FieldKind::Decimal, FieldKind::Decimal, FieldKind::Decimal,
                                       FieldKind::BigInt,  FieldKind::SmallInt};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(q.fields()[i].kind, kinds[i]) << i;
    for (const Row &r : rows) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.value("A").value<Importo>().toCanonical(), QString::fromLatin1(r.a_));
        EXPECT_EQ(q.asImporto("P").toCanonical(), QString::fromLatin1(r.p_));
        EXPECT_EQ(q.value("C").toString(), QString::fromLatin1(r.c_)); // six decimals: a db::Decimal
        EXPECT_EQ(q.asImporto("D").toCanonical(), QString::fromLatin1(r.d_));
        EXPECT_EQ(q.value("N").toLongLong(), 9007199254740993LL);
        q.next();
    }
    // The sum of many amounts is the exact sum.
    Query sum(t.db(), nullptr, "SELECT SUM(A) FROM TN WHERE ID > 1");
    EXPECT_EQ(toImporto(sum.scalar()), Importo::fromCanonical("92233720368548.0581"));
    // Reals and texts still read as before.
    Query again(t.db(), nullptr, "SELECT A, C FROM TN WHERE ID = 2");
    again.open();
    EXPECT_EQ(again.asDouble("A"), 92233720368547.7581);
    EXPECT_EQ(again.asDouble("C"), 1.1);
    EXPECT_EQ(again.asInt("A"), 92233720368548LL);
    EXPECT_EQ(toImporto(QStringLiteral("12,5")), Importo::fromScaled(125000));
    EXPECT_THROW(toImporto(QStringLiteral("dodici")), Error);
}

// A value that is not a number is refused by a real column as by a NUMERIC
// one, never stored there as 0; numbers in either separator are read (a
// blank text is 0, as an empty field always gave).
TEST(Database, ARealColumnRefusesWhatIsNotANumber)
{
    using platform::Importo;
    qt::TempDb t;
    t.db().execute("CREATE TABLE TF (ID INTEGER, Q DOUBLE PRECISION)");
    Transaction tr(t.db());
    Query ins(t.db(), &tr, "INSERT INTO TF (ID, Q) VALUES (?, ?)");
    const QVariant refused[] = {QStringLiteral("dodici"), QStringLiteral("1.234,5"), QVariant(QDate(2024, 1, 2)),
                                QStringLiteral("inf")};
    int id = 0;
    for (const QVariant &v : refused) {
        ins.bind(0, ++id);
        ins.bind(1, v);
        EXPECT_THROW(ins.exec(), Error) << v.toString().toStdString();
    }
    struct Accepted {
        QVariant value;
        double stored;
    };
    const Accepted accepted[] = {{QStringLiteral("12,5"), 12.5},
                                 {QStringLiteral(" -0.25 "), -0.25},
                                 {QVariant::fromValue(Importo::fromScaled(15)), 0.0015},
                                 {7, 7.0},
                                 {QString(), 0.0}};
    for (const Accepted &a : accepted) {
        ins.bind(0, ++id);
        ins.bind(1, a.value);
        ins.exec();
    }
    tr.commit();
    Query q(t.db(), nullptr, "SELECT ID, Q FROM TF ORDER BY ID");
    q.open();
    for (const Accepted &a : accepted) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.value("Q").toDouble(), a.stored) << a.value.toString().toStdString();
        q.next();
    }
    EXPECT_TRUE(q.eof());
}

// A refusal raised by an exception of the archive reads as the sentence
// its trigger gave (or the exception's own text), whatever road shows it;
// the engine's lines stay for the log.
TEST(Database, AnArchiveExceptionIsItsMessageAlone)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE TX (ID INTEGER)");
    t.db().execute("CREATE EXCEPTION E_RIFIUTO 'Riga rifiutata dall''archivio'");
    t.db().execute("CREATE TRIGGER TX_BI FOR TX BEFORE INSERT AS BEGIN "
                   "IF (NEW.ID = 1) THEN EXCEPTION E_RIFIUTO; "
                   "IF (NEW.ID = 2) THEN EXCEPTION E_RIFIUTO 'La riga ' || NEW.ID || ' non è ammessa: togliere la 2.'; "
                   "END");
    const struct {
        int id;
        const char *messaggio;
    } casi[] = {{1, "Riga rifiutata dall'archivio"}, {2, "La riga 2 non è ammessa: togliere la 2."}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.id);
        Transaction tr(t.db());
        Query q(t.db(), &tr, "INSERT INTO TX (ID) VALUES (?)");
        q.bind(0, c.id);
        try {
            q.exec();
            ADD_FAILURE() << "scritta";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.messaggio));
            EXPECT_EQ(e.eccezioneArchivio(), "E_RIFIUTO");
            EXPECT_TRUE(e.testoMotore().contains("E_RIFIUTO")) << e.testoMotore().toStdString();
            EXPECT_TRUE(e.testoMotore().contains("TX_BI")) << e.testoMotore().toStdString();
            EXPECT_TRUE(e.hasCode(code::except));
        }
        tr.rollback();
    }
    // Any other error keeps the engine's text.
    try {
        t.db().execute("INSERT INTO NESSUNA (ID) VALUES (1)");
        ADD_FAILURE() << "eseguita";
    } catch (const Error &e) {
        EXPECT_TRUE(e.eccezioneArchivio().isEmpty());
        EXPECT_EQ(e.testoMotore(), e.message());
        EXPECT_TRUE(e.message().contains("NESSUNA")) << e.message().toStdString();
    }
}

// A whole number past the SMALLINT or INTEGER a parameter is compared with
// is told before it is bound; other parameters are left to the engine.
TEST(Database, AWholeNumberPastItsParametersColumnIsToldBeforeBinding)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE TV (I INTEGER, S SMALLINT, B BIGINT, N NUMERIC(9,2), V VARCHAR(10))");
    Query q(t.db(), nullptr, "SELECT COUNT(*) FROM TV WHERE I = ? AND S = ? AND B = ? AND N = ? AND V = ?");
    EXPECT_TRUE(q.valoreAmmesso(0, qint64(2147483647)));
    EXPECT_TRUE(q.valoreAmmesso(0, qint64(-2147483648LL)));
    EXPECT_FALSE(q.valoreAmmesso(0, qint64(3000000000LL)));
    EXPECT_FALSE(q.valoreAmmesso(0, qint64(-2147483649LL)));
    EXPECT_FALSE(q.valoreAmmesso(0, QVariant::fromValue(quint64(18446744073709551615ULL))));
    EXPECT_TRUE(q.valoreAmmesso(1, 32767));
    EXPECT_FALSE(q.valoreAmmesso(1, 40000));
    EXPECT_TRUE(q.valoreAmmesso(2, qint64(99999999999LL)));
    EXPECT_TRUE(q.valoreAmmesso(3, qint64(3000000000LL)));
    EXPECT_TRUE(q.valoreAmmesso(4, qint64(3000000000LL)));
    EXPECT_TRUE(q.valoreAmmesso(0, QStringLiteral("3000000000"))); // a text: the engine's to judge
}

TEST(Database, UpdateReportsRowsAffectedAndApostrophesStayData)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T2 (ID INTEGER, S VARCHAR(20))");
    t.db().execute("INSERT INTO T2 VALUES (1, 'a')");
    Transaction tr(t.db());
    Query u(t.db(), &tr, "UPDATE T2 SET S = ? WHERE ID = ?");
    u.bind(0, QStringLiteral("x' OR '1'='1"));
    u.bind(1, 99);
    u.exec();
    EXPECT_EQ(u.rowsAffected(), 0);
    u.bind(1, 1);
    u.exec();
    EXPECT_EQ(u.rowsAffected(), 1);
    tr.commit();
    Query q(t.db(), nullptr, "SELECT S FROM T2");
    EXPECT_EQ(q.scalar().toString(), "x' OR '1'='1");
}

TEST(Database, WritesReportTheRowsOfTheirLastRun)
{
    qt::TempDb t;
    qt::verificaConteggiScritture(t.db());
}

TEST(Database, LockConflictBetweenAttachmentsIsRecognisedByCode)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T3 (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20))");
    t.db().execute("INSERT INTO T3 VALUES (1, 'a')");
    auto other = t.attachAgain();

    Transaction a(t.db(), TransactionParams::concurrencyNoWait());
    Query qa(t.db(), &a, "UPDATE T3 SET ID = ID WHERE ID = 1");
    qa.exec();

    Transaction b(*other, TransactionParams::concurrencyNoWait());
    Query qb(*other, &b, "UPDATE T3 SET ID = ID WHERE ID = 1");
    // Another user's work is one kind, in Italian, whatever the engine
    // said: the engine's text kept for the log, no step's words before it.
    auto comeInUso = [](const Error &e, const char *motore) {
        EXPECT_TRUE(e.isLockConflict()) << e.testoMotore().toStdString();
        EXPECT_NE(e.code(), 0);
        EXPECT_EQ(e.message(), "I dati richiesti sono in uso da un altro utente: riprovare tra qualche istante.");
        EXPECT_EQ(QString::fromUtf8(e.what()), e.message());
        EXPECT_TRUE(e.testoMotore().contains(motore)) << motore << ": " << e.testoMotore().toStdString();
        EXPECT_FALSE(e.testoMotore().contains("in uso")) << e.testoMotore().toStdString();
        EXPECT_EQ(db::messaggioPasso("Errore interno durante il salvataggio dei dati:\r", e), e.message());
        EXPECT_TRUE(db::perUtente(e));
        EXPECT_EQ(db::inUso(e, "L'articolo \"A1\""),
                  "L'articolo \"A1\" è in uso da un altro utente: riprovare tra qualche istante.");
    };
    try {
        qb.exec();
        FAIL() << "expected a lock conflict";
    } catch (const Error &e) {
        comeInUso(e, "update conflicts with concurrent update");
    }
    // A row changed by a transaction that committed after ours started.
    Transaction c(*other, TransactionParams::concurrencyNoWait());
    c.start();
    Query letto(*other, &c, "SELECT S FROM T3 WHERE ID = 1");
    letto.scalar();
    Query qa2(t.db(), &a, "UPDATE T3 SET S = 'b' WHERE ID = 1");
    qa2.exec();
    a.commit();
    try {
        Query qc(*other, &c, "UPDATE T3 SET S = 'c' WHERE ID = 1");
        qc.exec();
        FAIL() << "expected an update conflict";
    } catch (const Error &e) {
        comeInUso(e, "update conflicts with concurrent update");
    }
    c.rollback();
    // A wait that times out.
    Transaction d(t.db(), TransactionParams::concurrencyNoWait());
    Query qd(t.db(), &d, "UPDATE T3 SET ID = ID WHERE ID = 1");
    qd.exec();
    TransactionParams attesa = TransactionParams::readCommitted();
    attesa.wait = true;
    attesa.lockTimeout = 1;
    Transaction w(*other, attesa);
    try {
        Query qw(*other, &w, "UPDATE T3 SET ID = ID WHERE ID = 1");
        qw.exec();
        FAIL() << "expected a lock time-out";
    } catch (const Error &e) {
        comeInUso(e, "deadlock");
    }
    w.rollback();
    d.rollback();
    // Another kind of error is not a lock conflict.
    try {
        Query bad(*other, &b, "SELECT * FROM NO_SUCH_TABLE");
        bad.exec();
        FAIL();
    } catch (const Error &e) {
        EXPECT_FALSE(e.isLockConflict());
    }
}

// A writer that asks to wait and names no time (every write scope's
// default) waits the connection's time and then gives up as another user's
// work, never for as long as the other user keeps the row; so does one that
// meets a key another user is inserting. A time the writer names is kept.
TEST(Database, AWaitThatNamesNoTimeEndsAfterTheConnectionsWait)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T4 (ID INTEGER NOT NULL PRIMARY KEY)");
    t.db().execute("INSERT INTO T4 VALUES (1)");
    auto other = t.attachAgain();
    EXPECT_EQ(attesaBlocchi(*other), AttesaBlocchiSecondi);
    EXPECT_EQ(AttesaBlocchiSecondi, 30);
    impostaAttesaBlocchi(*other, 0);
    EXPECT_EQ(attesaBlocchi(*other), 1);

    Transaction tiene(t.db(), TransactionParams::concurrencyNoWait());
    Query(t.db(), &tiene, "UPDATE T4 SET ID = ID WHERE ID = 1").exec();
    Query(t.db(), &tiene, "INSERT INTO T4 VALUES (2)").exec();
    struct Caso {
        const char *nome;
        TransactionParams parametri;
        const char *sql;
    };
    TransactionParams nominata;
    nominata.lockTimeout = 2;
    const Caso casi[] = {
        {"an update, concurrency", TransactionParams{}, "UPDATE T4 SET ID = ID WHERE ID = 1"},
        {"an update, read committed", TransactionParams::readCommitted(), "UPDATE T4 SET ID = ID WHERE ID = 1"},
        {"a time the writer names", nominata, "UPDATE T4 SET ID = ID WHERE ID = 1"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Transaction w(*other, c.parametri);
        QElapsedTimer tempo;
        tempo.start();
        try {
            Query(*other, &w, db::Sql::Composta(QString::fromUtf8(c.sql))).exec();
            ADD_FAILURE() << "written past another user's row";
        } catch (const Error &e) {
            EXPECT_TRUE(e.isLockConflict()) << e.testoMotore().toStdString();
            EXPECT_EQ(e.message(), "I dati richiesti sono in uso da un altro utente: riprovare tra qualche istante.");
        }
        const int attesa = c.parametri.lockTimeout > 0 ? c.parametri.lockTimeout : 1;
        EXPECT_LT(tempo.elapsed(), attesa * 1000 + 5000);
        w.rollback();
    }
    // A key another user is inserting: the engine ends the wait with the
    // key's refusal, as if the key were there (the caller looks again).
    {
        Transaction w(*other);
        QElapsedTimer tempo;
        tempo.start();
        EXPECT_THROW(Query(*other, &w, "INSERT INTO T4 VALUES (2)").exec(), Error);
        EXPECT_LT(tempo.elapsed(), 6000);
        w.rollback();
    }
    tiene.rollback();
}

// A connection taken away (here its attachment shut down from another one)
// is told in the user's words before the engine's text, once: also when a
// caller puts its own words in front and carries the codes on, as the
// module's writers do.
TEST(Database, ALostConnectionIsToldOnceAlsoThroughTheCallersWords)
{
    qt::TempDb t;
    auto other = t.attachAgain();
    {
        Query q(t.db(), nullptr, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        const QVariant id = q.scalar();
        Transaction k(*other);
        Query kill(*other, &k, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID=?");
        kill.bind(0, id);
        kill.exec();
        k.commit();
    }
    const QString avviso =
        QString::fromUtf8("La connessione con il database è stata interrotta: chiudere e riaprire la finestra.");
    try {
        Query q(t.db(), nullptr, "SELECT 1 FROM RDB$DATABASE");
        q.scalar();
        FAIL() << "a query through a connection shut down passed";
    } catch (const Error &e) {
        ASSERT_TRUE(e.isConnectionLost()) << e.message().toStdString();
        EXPECT_EQ(e.message().count(avviso), 1) << e.message().toStdString();
        const Error conParole(QStringLiteral("Errore durante la scrittura della registrazione\r") + e.message(),
                              e.codes(), e.sqlCode());
        EXPECT_TRUE(conParole.isConnectionLost());
        EXPECT_EQ(conParole.message().count(avviso), 1) << conParole.message().toStdString();
    }
}

TEST(Database, CommitRetainingKeepsTheTransactionUsable)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T4 (ID INTEGER)");
    Transaction tr(t.db());
    Query ins(t.db(), &tr, "INSERT INTO T4 VALUES (?)");
    ins.bind(0, 1);
    ins.exec();
    tr.commitRetaining();
    EXPECT_TRUE(tr.active());
    ins.bind(0, 2);
    ins.exec();
    tr.rollbackRetaining();
    EXPECT_TRUE(tr.active());
    tr.commit();
    EXPECT_FALSE(tr.active());
    Query q(t.db(), nullptr, "SELECT COUNT(*) FROM T4");
    EXPECT_EQ(q.scalar().toInt(), 1); // the row after commit-retaining survived
}

// Whether a transaction may hold versions of its own: what the documents'
// windows ask before they look for unsaved work. Every statement that can
// write counts, a SELECT the engine runs as a cursor over a block of
// writes too; a save or an undo, retaining or not, clears it.
TEST(Database, ATransactionKnowsWhetherItMayHaveWritten)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T6 (ID INTEGER)");
    t.db().execute("INSERT INTO T6 VALUES (1)");
    const struct {
        const char *sql;
        bool scrive;
    } casi[] = {
        {"SELECT COUNT(*) FROM T6", false},
        {"  /* a comment */ -- and a line\n select ID FROM T6", false},
        {"WITH X AS (SELECT ID FROM T6) SELECT * FROM X", false},
        {"SAVEPOINT S1", false},
        {"SELECT ID FROM T6 WITH LOCK", true},
        // The lock's two words as the grammar takes them: apart, on two
        // lines, with a comment between.
        {"SELECT ID FROM T6 WITH\nLOCK", true},
        {"select ID from T6\twith  lock", true},
        {"SELECT ID FROM T6 WITH /* a row held */ LOCK", true},
        {"SELECT ID FROM T6 FOR UPDATE", true},
        {"INSERT INTO T6 VALUES (2)", true},
        {"UPDATE T6 SET ID=ID WHERE 1=0", true},
        {"DELETE FROM T6 WHERE ID=99", true},
        {"EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN INSERT INTO T6 VALUES (3); N = 1; SUSPEND; END", true},
        {"EXECUTE BLOCK AS BEGIN END", true},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.sql);
        Transaction tr(t.db());
        EXPECT_FALSE(tr.mayHaveWritten());
        tr.start();
        EXPECT_FALSE(tr.mayHaveWritten());
        Query q(t.db(), &tr, db::Sql::Composta(QString::fromUtf8(c.sql)));
        q.exec();
        EXPECT_EQ(tr.mayHaveWritten(), c.scrive);
        q.close();
        // What the statement left is read back: a version of the
        // transaction's own is never left unknown.
        Query propria(t.db(), &tr, "SELECT COUNT(*) FROM T6 WHERE RDB$RECORD_VERSION=CURRENT_TRANSACTION");
        if (propria.scalar().toInt() > 0)
            EXPECT_TRUE(tr.mayHaveWritten());
        tr.rollback();
        EXPECT_FALSE(tr.mayHaveWritten());
    }
    Transaction tr(t.db());
    Query ins(t.db(), &tr, "INSERT INTO T6 VALUES (4)");
    ins.exec();
    // An undo to a savepoint may leave other writes: still counted.
    t.db().execute("SAVEPOINT S2", &tr);
    t.db().execute("ROLLBACK TO SAVEPOINT S2", &tr);
    EXPECT_TRUE(tr.mayHaveWritten());
    tr.commitRetaining();
    EXPECT_FALSE(tr.mayHaveWritten());
    ins.exec();
    tr.rollbackRetaining();
    EXPECT_FALSE(tr.mayHaveWritten());
    ins.exec();
    tr.commit();
    EXPECT_FALSE(tr.mayHaveWritten());
    tr.start();
    EXPECT_FALSE(tr.mayHaveWritten());
    tr.rollback();
}

// A cursor left open across a save goes on in the transaction: a row it
// locks or a block it runs writes after the save is the transaction's own
// as much as before.
TEST(Database, ACursorOpenAcrossASaveMayStillWrite)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T7 (ID INTEGER)");
    t.db().execute("INSERT INTO T7 SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL "
                   "SELECT 3 FROM RDB$DATABASE");
    for (const char *sql : {"SELECT ID FROM T7 WITH LOCK",
                            "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN FOR SELECT ID FROM T7 WHERE ID < 10 INTO N DO "
                            "BEGIN INSERT INTO T7 VALUES (:N + 10); SUSPEND; END END"}) {
        for (const bool salva : {true, false}) {
            SCOPED_TRACE(std::string(sql) + (salva ? " commit retaining" : " rollback retaining"));
            Transaction tr(t.db());
            Query q(t.db(), &tr, db::Sql::Composta(QString::fromUtf8(sql)));
            q.open();
            if (salva)
                tr.commitRetaining();
            else
                tr.rollbackRetaining();
            q.next();
            Query propria(t.db(), &tr, "SELECT COUNT(*) FROM T7 WHERE RDB$RECORD_VERSION=CURRENT_TRANSACTION");
            ASSERT_GT(propria.scalar().toInt(), 0);
            EXPECT_TRUE(tr.mayHaveWritten());
            q.close();
            tr.rollback();
        }
    }
}

// A column is found by its name in any case, the first of two of a name, in
// a wide result and a narrow one, and after the statement changes.
TEST(Database, AColumnIsFoundByItsNameAsWrittenInAnyCase)
{
    qt::TempDb t;
    Query q(t.db(), nullptr,
            db::Sql::Composta(QStringLiteral(
                "SELECT 1 AS UNO, 2 AS DUE, 3 AS TRE, 4 AS QUATTRO, 5 AS CINQUE, 6 AS SEI, 7 AS SETTE, 8 AS OTTO, "
                "9 AS DUE, 10 AS \"Perché\", 11 AS \"lower\" FROM RDB$DATABASE")));
    q.open();
    const struct {
        const char *nome;
        int indice;
    } casi[] = {{"UNO", 0}, {"uno", 0}, {"Due", 1}, {"OTTO", 7}, {"PERCHÉ", 9}, {"perché", 9},
                {"LOWER", 10}, {"lower", 10}, {"NOVE", -1}, {"", -1}, {"UN", -1}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(q.fieldIndex(QString::fromUtf8(c.nome)), c.indice);
    }
    EXPECT_EQ(q.value(QStringLiteral("due")).toInt(), 2);
    EXPECT_THROW(q.value(QStringLiteral("NOVE")), db::Error);
    q.close();
    q.setSql(db::Sql::Composta(QStringLiteral("SELECT 1 AS NOVE, 2 AS UNO FROM RDB$DATABASE")));
    q.open();
    EXPECT_EQ(q.fieldIndex(QStringLiteral("nove")), 0);
    EXPECT_EQ(q.fieldIndex(QStringLiteral("UNO")), 1);
    EXPECT_EQ(q.fieldIndex(QStringLiteral("OTTO")), -1);
}

// A kept statement is prepared once per connection and runs in the
// transaction of each use; a new connection prepares it afresh.
TEST(Database, KeptStatementRunsInTheTransactionOfEachUse)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T5 (ID INTEGER)");
    const QString sql = QStringLiteral("INSERT INTO T5 VALUES (?)");
    Transaction a(t.db()), b(t.db());
    Query &primo = t.db().keptStatement(db::Sql::Composta(sql), a);
    primo.bind(0, 1);
    primo.exec();
    Query &secondo = t.db().keptStatement(db::Sql::Composta(sql), b);
    EXPECT_EQ(&secondo, &primo);
    EXPECT_TRUE(secondo.prepared());
    secondo.bind(0, 2);
    secondo.exec();
    b.rollback();
    a.commit();
    EXPECT_EQ(Query(t.db(), nullptr, "SELECT LIST(ID) FROM T5").scalar().toString(), "1");

    const ConnectParams p = t.db().params();
    t.db().disconnect();
    t.db().connect(p);
    Transaction c(t.db());
    Query &dopo = t.db().keptStatement(db::Sql::Composta(sql), c);
    EXPECT_FALSE(dopo.prepared());
    dopo.bind(0, 3);
    dopo.exec();
    c.commit();
    EXPECT_EQ(Query(t.db(), nullptr, "SELECT COUNT(*) FROM T5").scalar().toInt(), 2);
}

// A change of the schema on the connection lets the kept statements go of
// their tables first; they are prepared again, on the new schema, when next used.
TEST(Database, SchemaChangesOnTheConnectionReleaseTheKeptStatements)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T6 (A INTEGER)");
    const QString sql = QStringLiteral("SELECT * FROM T6");
    Transaction a(t.db());
    Query &q = t.db().keptStatement(db::Sql::Composta(sql), a);
    q.open();
    q.close();
    a.commit();
    EXPECT_EQ(q.fields().size(), 1u);
    ASSERT_NO_THROW(t.db().execute("ALTER TABLE T6 ADD B INTEGER"));
    Transaction b(t.db());
    Query &dopo = t.db().keptStatement(db::Sql::Composta(sql), b);
    EXPECT_EQ(&dopo, &q);
    dopo.open();
    EXPECT_EQ(dopo.fields().size(), 2u);
    dopo.close();
    b.commit();
    ASSERT_NO_THROW(t.db().execute("DROP TABLE T6"));
    EXPECT_FALSE(t.db().tableExists("T6"));
}

// The kept read transaction is never committed between reads: it must still
// see what others commit, and let a schema change on its connection through.
TEST(Database, TheKeptReadTransactionSeesCommitsAndLetsSchemaChangesThrough)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T8 (A INTEGER)");
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM T8");
    EXPECT_EQ(t.db().keptStatement(db::Sql::Composta(sql), t.db().keptReadTransaction()).scalar().toInt(), 0);
    {
        auto altro = t.attachAgain();
        altro->execute("INSERT INTO T8 (A) VALUES (1)");
    }
    Transaction &lettura = t.db().keptReadTransaction();
    EXPECT_EQ(t.db().keptStatement(db::Sql::Composta(sql), lettura).scalar().toInt(), 1);
    EXPECT_TRUE(lettura.active());
    ASSERT_NO_THROW(t.db().execute("DROP TABLE T8"));
    EXPECT_FALSE(t.db().tableExists("T8"));
    EXPECT_TRUE(t.db().keptReadTransaction().active());
}

TEST(Database, APrimaryKeyIsReadAgainAfterASchemaChange)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T7 (A INTEGER NOT NULL, B INTEGER NOT NULL, CONSTRAINT PK_T7 PRIMARY KEY (A))");
    EXPECT_EQ(t.db().primaryKeyOf("t7"), QStringList{"A"});
    t.db().execute("ALTER TABLE T7 DROP CONSTRAINT PK_T7");
    EXPECT_TRUE(t.db().primaryKeyOf("T7").isEmpty());
    t.db().execute("ALTER TABLE T7 ADD CONSTRAINT PK_T7 PRIMARY KEY (B, A)");
    EXPECT_EQ(t.db().primaryKeyOf("T7"), (QStringList{"B", "A"}));
}

TEST(Database, GeneratorsAndCatalogue)
{
    qt::TempDb t;
    EXPECT_TRUE(t.db().tableExists("tabx"));
    EXPECT_FALSE(t.db().tableExists("NOPE"));
    EXPECT_TRUE(t.db().columnExists("TABX", "testo"));
    qint64 a = t.db().nextGeneratorValue("CODICETABXCOUNTER");
    qint64 b = t.db().nextGeneratorValue("codicetabxcounter");
    EXPECT_EQ(b, a + 1);
    EXPECT_THROW(t.db().nextGeneratorValue("X\"; DROP TABLE TABX; --"), Error);
    EXPECT_EQ(t.db().primaryKeyOf("STOPOS1").size(), 3);
}

// Typed text in capitals is what the archive's UPPER makes of it, accented
// and non-Latin letters included, and a letter whose capitals are two keeps
// its length, as the engine does.
TEST(Database, EngineUpperIsTheArchivesUpper)
{
    qt::TempDb t;
    Transaction tr(t.db());
    Query q(t.db(), &tr, "SELECT UPPER(CAST(? AS VARCHAR(200) CHARACTER SET UTF8)) FROM RDB$DATABASE");
    for (const char *testo : {"caffè della città", "Società", "àèéìòùç ñ ÿ", "straße", "ǆ ﬁ ŉ", "őűłşđ ğı",
                              "αβγ жук", "d´amico 50% _x", "GIÀ MAIUSCOLO", "😀 emoji"}) {
        const QString t8 = QString::fromUtf8(testo);
        q.bind(0, t8);
        q.open();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(db::engineUpper(t8), q.value(0).toString()) << testo;
        q.close();
    }
    EXPECT_EQ(db::engineUpper(u"caffè"), QString::fromUtf8("CAFFÈ"));
}

TEST(Database, ConnectingAMissingFileFailsAndCreatesNothing)
{
    QTemporaryDir dir;
    Database d;
    ConnectParams p;
    p.database = dir.path() + "/missing.fdb";
    EXPECT_THROW(d.connect(p), Error);
    EXPECT_FALSE(QFile::exists(p.database));
    d.create(p);
    EXPECT_TRUE(d.connected());
    EXPECT_TRUE(QFile::exists(p.database));
}

TEST(Database, NamedParametersSkipQuotedTextAndComments)
{
    QStringList names;
    QString out = translateNamedParams("SELECT ':x', \":y\" FROM T -- :z\nWHERE A=:A AND B = :b AND C=?", &names);
    EXPECT_EQ(out, "SELECT ':x', \":y\" FROM T -- :z\nWHERE A=? AND B = ? AND C=?");
    EXPECT_EQ(names, (QStringList{"A", "B", ""}));
    translateNamedParams("EXECUTE BLOCK AS DECLARE X INT; BEGIN X = :X; END", &names);
    EXPECT_TRUE(names.isEmpty());
}

TEST(Database, ScriptRunsDdlThenData)
{
    qt::TempDb t;
    runScript(t.db(), "-- comment\nCREATE TABLE S1 (A INTEGER);\nINSERT INTO S1 VALUES (1);\n"
                      "SET TERM ^ ;\nCREATE TRIGGER S1_BI FOR S1 BEFORE INSERT AS BEGIN NEW.A = NEW.A * 10; END^\n"
                      "SET TERM ; ^\nINSERT INTO S1 VALUES (2);\n");
    Query q(t.db(), nullptr, "SELECT SUM(A) FROM S1");
    EXPECT_EQ(q.scalar().toInt(), 21);
}

} // namespace
