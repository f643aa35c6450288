#pragma once
// The query tool's benchmark journal: 1,000,000 rows written by the engine
// itself (250,000 headers over three years, 4 rows each over some 45
// accounts).

#include "Installazione.h"
#include "platform/db/Database.h"

#include <QElapsedTimer>

namespace bench {

inline const int kTestate = scala(250000); // 4 rows each: 1,000,000 rows
inline void riempiGiornale(db::Database &d)
{
    db::Transaction t(d);
    t.start();
    d.execute(db::Sql::Composta(QString("EXECUTE BLOCK AS\n"
                      "DECLARE I INTEGER = 1;\n"
                      "DECLARE C VARCHAR(11);\n"
                      "DECLARE T NUMERIC(18,4);\n"
                      "BEGIN\n"
                      "  WHILE (I <= %1) DO BEGIN\n"
                      "    C = '05001' || LPAD(MOD(I, 40) + 100, 6, '0');\n"
                      "    T = 100 + MOD(I, 997) + MOD(I, 7) / 100.0;\n"
                      "    INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE)\n"
                      "    VALUES (:I, DATEADD(MOD(:I, 1095) DAY TO DATE '2022-01-01'), :I, 1);\n"
                      "    INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "      VALUES (:I, 1, :C, 'D', :T * 1.22);\n"
                      "    INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "      VALUES (:I, 2, '30001000001', 'A', :T / 2);\n"
                      "    INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "      VALUES (:I, 3, '30001000002', 'A', :T / 2);\n"
                      "    INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA,\n"
                      "      IMPOSTA, IMPORTOTOTALE)\n"
                      "      VALUES (:I, 4, '12002000001', 'A', :T, 22, :T * 0.22, :T * 1.22);\n"
                      "    I = I + 1;\n"
                      "  END\n"
                      "END")
                  .arg(kTestate)),
              &t);
    t.commit();
    d.execute("SET STATISTICS INDEX PNOTAMOV_CONTO");
    d.execute("SET STATISTICS INDEX PK_PNOTAMOV");
}

// The demo archive copied to `cartella`/archivio.fdb with this journal in
// place of its own, and `d` connected to it; returns the seconds it took.
inline double archivioConGiornale(const QString &cartella, db::Database &d)
{
    QElapsedTimer preparazione;
    preparazione.start();
    const QString archivio = copiaModello(QStringLiteral("demo"), cartella, QStringLiteral("archivio.fdb"));
    svuotaGiornale(archivio);
    connetti(d, archivio);
    riempiGiornale(d);
    return preparazione.nsecsElapsed() / 1e9;
}

} // namespace bench
