#pragma once

// What a write statement reports of the rows it touched, on any connection
// (embedded or through a server): the count of its last run, asked for right
// after it or once other statements and the commit have gone by.

#include "platform/db/Database.h"

#include <gtest/gtest.h>

namespace qt {

inline void verificaConteggiScritture(db::Database &d)
{
    d.execute("CREATE TABLE CONTEGGI (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10))");
    db::Transaction tr(d);
    tr.start();
    db::Query ins(d, &tr, "INSERT INTO CONTEGGI (ID, S) VALUES (?, 'a')");
    for (int i = 1; i <= 4; ++i) {
        ins.bind(0, i);
        ins.exec();
    }
    EXPECT_EQ(ins.rowsAffected(), 1);

    db::Query u(d, &tr, "UPDATE CONTEGGI SET S = 'b' WHERE ID <= ?");
    struct Caso {
        int fino;
        qint64 atteso;
    } casi[] = {{2, 2}, {0, 0}, {4, 4}};
    for (const Caso &c : casi) {
        u.bind(0, c.fino);
        u.exec();
        EXPECT_EQ(u.rowsAffected(), c.atteso) << "fino a " << c.fino;
        // Asked twice, the same answer.
        EXPECT_EQ(u.rowsAffected(), c.atteso);
    }
    // Run twice, asked after the second run only: the second run's count.
    u.bind(0, 3);
    u.exec();
    u.bind(0, 0);
    u.exec();
    EXPECT_EQ(u.rowsAffected(), 0);

    // Asked after other statements and the commit.
    db::Query del(d, &tr, "DELETE FROM CONTEGGI WHERE ID > ?");
    del.bind(0, 1);
    del.exec();
    ins.bind(0, 9);
    ins.exec();
    tr.commit();
    EXPECT_EQ(del.rowsAffected(), 3);
    EXPECT_EQ(ins.rowsAffected(), 1);

    // A statement given another text has run nothing yet; a read counts the
    // rows it fetched.
    del.setSql("SELECT ID FROM CONTEGGI");
    EXPECT_EQ(del.rowsAffected(), 0);
    db::Transaction let(d);
    del.setTransaction(&let);
    for (del.open(); !del.eof(); del.next()) {
    }
    EXPECT_EQ(del.rowsAffected(), 2);
    let.commit();
}

} // namespace qt
