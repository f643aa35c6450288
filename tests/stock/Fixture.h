#pragma once
// The stock tests' fixture: the demo firm with its stock settings, a clean
// stock ledger (no movements, no progressives), movements and orders written
// by helpers, and the PROGMAG row read back as the recalculation wrote it.

#include "framework/session/TTabXForm.h"
#include "stock/TRicalcoloProgMag.h"
#include "tests/support/DataModuleTest.h"

#include <QDate>

namespace stocktest {

inline QDate d(const char *iso) { return QDate::fromString(QString::fromLatin1(iso), "yyyy-MM-dd"); }

class StockTest : public qt::DataModuleTest {
protected:
    // The documents', stock and orders' roads keep the books' invariants.
    StockTest() { controllaInvarianti = true; }
    void SetUp() override
    {
        DataModuleTest::SetUp();
        sql("DELETE FROM MOVMAG");
        sql("DELETE FROM MOVORD");
        sql("DELETE FROM PROGMAG");
        sql("DELETE FROM UBICAZIONIGIACENZE");
        sql("UPDATE SERIALI SET QCAR=NULL, QSCAR=NULL, QCAR_TMP=NULL, QSCAR_TMP=NULL, CAR_CHIUSO=0, SCAR_CHIUSO=0, "
            "ULTIMA_ANOMALIA=NULL");
    }
    // A company setting, seen by the session's next reads (its main
    // transaction starts again after the change).
    void impostazione(const QString &nome, const QString &valore)
    {
        DataModuleTest::impostazione(nome, valore);
        if (sessione->IBTransaction1.active())
            sessione->IBTransaction1.commit();
        sessione->IBTransaction1.start();
    }
    struct Mov {
        const char *data;
        const char *causale;
        const char *quantita;
        const char *prezzo = "0";
        const char *articolo = "A1";
        const char *estensione = "";
        int magazzino = 1;
        const char *rifData = nullptr; // document date, default the movement's
        int riga = 1;
        const char *seriale = nullptr;
        const char *ubicazione = nullptr;
        int chiusuraSer = 0;
    };
    qint64 mov(const Mov &m)
    {
        const qint64 id = scalar("SELECT GEN_ID(IDMOVMAGCOUNTER, 1) FROM RDB$DATABASE").toLongLong();
        sql("INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, RIFDATADOC, RIFNRIGADOC, CODICEARTICOLO, "
            "ESTENSIONECODICEART, QUANTITA, PREZZO, NUMEROSERIALE, UBICAZIONE, CHIUSURA_SER) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, m.magazzino, QString::fromLatin1(m.causale), d(m.data), d(m.rifData ? m.rifData : m.data), m.riga,
             QString::fromLatin1(m.articolo), *m.estensione ? QVariant(QString::fromLatin1(m.estensione)) : QVariant(),
             QString::fromLatin1(m.quantita), QString::fromLatin1(m.prezzo),
             m.seriale ? QVariant(QString::fromLatin1(m.seriale)) : QVariant(),
             m.ubicazione ? QVariant(QString::fromLatin1(m.ubicazione)) : QVariant(), m.chiusuraSer});
        return id;
    }
    void ordine(const char *data, const char *causale, const char *ordinata, const char *evasa = "0",
                const char *annullata = "0", int noEcommerce = 0, const char *articolo = "A1", const char *ubicazione = nullptr)
    {
        sql("INSERT INTO MOVORD (ID, MAGAZZINO, CAUSALE, DATA, CODICEARTICOLO, QUANTITAORDINATA, QUANTITAEVASA, "
            "QUANTITAANNULLATA, NOECOMMERCE, UBICAZIONEMERCE) VALUES (GEN_ID(IDMOVORDCOUNTER, 1), 1, ?, ?, ?, ?, ?, ?, ?, ?)",
            {QString::fromLatin1(causale), d(data), QString::fromLatin1(articolo), QString::fromLatin1(ordinata),
             QString::fromLatin1(evasa), QString::fromLatin1(annullata), noEcommerce,
             ubicazione ? QVariant(QString::fromLatin1(ubicazione)) : QVariant()});
    }
    // Recalculates one article in a transaction of its own, committed.
    void ricalcola(int apertura, const QDate &inizio, const QDate &fine, const QString &articolo = "A1",
                   const QString &estensione = QString(), int magazzino = 1)
    {
        stock::TRicalcoloProgMag r(nullptr, sessione.get());
        r.SettaParametri(magazzino, apertura, inizio, fine);
        r.CaricaArticolo(articolo, estensione);
        r.Ricalcola(true);
    }
    // The PROGMAG row as text: "present bought sold otherIn otherOut pre preUn defective | cli for ncli nfor |
    // lastPrice lastBuy lastSale | avg weighted neg | location".
    QStringList progmag(const QString &articolo = "A1", int apertura = -1)
    {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT * FROM PROGMAG WHERE CODICE=? AND (IDAPERTURA=? OR ?=-1) ORDER BY IDAPERTURA, ID");
        q.bind(0, articolo);
        q.bind(1, apertura);
        q.bind(2, apertura);
        auto n = [&](const char *c) { return q.asImporto(c).toCanonical(); };
        auto dt = [&](const char *c) { return q.isNull(c) ? QStringLiteral("-") : q.asDate(c).toString("dd/MM/yyyy"); };
        for (q.open(); !q.eof(); q.next())
            r << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 | %9 %10 %11 %12 | %13 %14 %15 | %16 %17 %18 | %19")
                     .arg(n("QUANTITAPRESENTE"), n("QACQUISTATA"), n("QVENDUTA"), n("QALTRICARICHI"), n("QALTRISCARICHI"),
                          n("QPRECARICATA"), n("QPRESCARICATA"), n("QUANTITADIFETT"), n("ORDINICLI"))
                     .arg(n("ORDINIFOR"), n("QNOECOMMERCECLI"), n("QNOECOMMERCEFOR"), n("ULTIMOPREZZOACQUISTO"),
                          dt("ULTIMADATAACQUISTO"), dt("ULTIMADATAVENDITA"), n("PREZZOMEDIO"), n("PREZZOMEDIOPONDERATO"))
                     .arg(q.asString("STATUSNEGATIVITA"), q.asString("UBICAZIONE"));
        return r;
    }
};

} // namespace stocktest
