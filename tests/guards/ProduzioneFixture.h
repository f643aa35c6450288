#pragma once
// The production's fixture: the guards' fixture with the production's stock
// causals, a kit of two components, a customer order with its kit block,
// its order movements and its launch, and the production's operations run
// as the window's guard runs them.

#include "framework/util/Utils.h"
#include "tests/guards/Fixture.h"

namespace guardie {

class ProduzioneFixture : public GuardieTest {
protected:
    void SetUp() override
    {
        GuardieTest::SetUp();
        const QString colonne = "CODICE, DESCRIZIONE, NOMEOPERAZIONE, MOVIMENTAQPRESENTE, MOVIMENTAQACQUISTATA, "
                                "MOVIMENTAQVENDUTA, MOVIMENTAQALTRICARICHI, MOVIMENTAQALTRISCARICHI, "
                                "MOVIMENTAQPRECARICATA, MOVIMENTAQPRESCARICATA, MOVIMENTAQDIFETTOSA, NESSUNAOPERAZIONE, "
                                "AGGIORNADATAULTIMAVEND, AGGIORNADATAULTIMOACQ, AGGIORNAULTIMOPACQ, AGGIORNAPREZZOMEDIO";
        sql("UPDATE OR INSERT INTO CAUMAG1 (" + colonne +
            ") VALUES ('PRS', 'Scarico di produzione', 'Produzione', -1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0) MATCHING (CODICE)");
        sql("UPDATE OR INSERT INTO CAUMAG1 (" + colonne +
            ") VALUES ('PRK', 'Carico di produzione', 'Produzione', 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1) MATCHING (CODICE)");
        impostazione("CauMagScaricoProd", "PRS");
        impostazione("CauMagCaricoProd", "PRK");
        // A kit of two A and one B per unit, sold at 99.
        kit("KIT-A", {{"COMP-A", "2", "5"}, {"COMP-B", "1", "7"}});
    }
    // Customer order `id` number 12 of `anno` with a block of k kits: its
    // header row, the component rows (quantities as written), the closing
    // row, each article row with its movement (the kit's on the header row).
    void ordineKit(const char *k = "4", const char *qtaA = "8", const char *qtaB = "4", const char *evasaA = "0",
                   int id = 900, int anno = 2026)
    {
        const QString data = QStringLiteral("%1-12-01").arg(anno);
        sql("INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
            "VALUES (?, 'V', 'OC', ?, '12', 'C001')",
            {id, data});
        auto riga = [&](int n, const QVariant &articolo, const QString &descrizione, const QVariant &qta) {
            sql("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE) "
                "VALUES (?, ?, ?, ?, ?)",
                {id, n, articolo, descrizione, qta});
        };
        riga(1, QVariant(), "***" + AllineaSinistra("KIT-A", 15) + "*0  ***" + k, QVariant());
        riga(2, "COMP-A", "Componente A", qtaA);
        riga(3, "COMP-B", "Componente B", qtaB);
        riga(4, QVariant(), "***", QVariant());
        movimentoOrdine(id, anno, 1, "KIT-A", k, "0", "ORD.C. 12");
        movimentoOrdine(id, anno, 2, "COMP-A", qtaA, evasaA, "*ORD.C. 12");
        movimentoOrdine(id, anno, 3, "COMP-B", qtaB, "0", "*ORD.C. 12");
        // The launch: work rows of terminals 1 and 2.
        const int lancio = id - 869;
        sql("INSERT INTO LANCI (ID, ORDINE, CODICEARTICOLO, QUANTITA) VALUES (?, ?, 'KIT-A', ?)", {lancio, id, k});
        for (int terminale : {1, 2})
            sql("INSERT INTO BARCODEUNICILAV (IDLAVORAZIONE, ORDINE, CODICEARTICOLO, TERMINALE, AGGMAGPROD, QUANTITA) "
                "VALUES (?, ?, 'KIT-A', ?, 1, ?)",
                {lancio, id, terminale, k});
    }
    void movimentoOrdine(int id, int anno, int n, const char *articolo, const char *ordinata, const char *evasa,
                         const char *nome = "ORD.C. 12")
    {
        const QString data = QStringLiteral("%1-12-01").arg(anno);
        sql("INSERT INTO MOVORD (ID, MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, RIFIDDOC, RIFLINEADOC, RIFDATADOC, "
            "RIFNUMDOC, RIFNRIGADOC, CODICECLIENTE, CODICEARTICOLO, QUANTITAORDINATA, QUANTITAEVASA, "
            "QUANTITAANNULLATA) VALUES (GEN_ID(IDMOVORDCOUNTER, 1), 1, 'OC', ?, ?, ?, 'V', ?, '12', ?, 'C001', ?, ?, "
            "?, 0)",
            {data, nome, id, data, n, articolo, ordinata, evasa});
    }
    // A failure is shown as the window's guard shows it.
    bool produci(double q, int id = 900, int anno = 2026)
    {
        bool ok = false;
        ui::guard([&] {
            ok = bruvo->ProduciArticolo(QString::number(id), 1, "KIT-A", "", "OC", "12",
                                        QStringLiteral("01/12/%1").arg(anno), "V", "PROD 12", "C001", q,
                                        QDateTime(QDate(2026, 12, 14), QTime(10, 0)), ui::interlocutore());
        });
        return ok;
    }
    bool annulla(int id = 900, int anno = 2026)
    {
        bool ok = false;
        ui::guard([&] {
            ok = bruvo->AnnullaProduzioneOrdine(QString::number(id), "OC", "12", QStringLiteral("01/12/%1").arg(anno),
                                                "PROD 12");
        });
        return ok;
    }
    // The production's movements: "causal row article quantity price".
    QStringList movimenti()
    {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT CAUSALE, RIFNRIGADOC, CODICEARTICOLO, QUANTITA, PREZZO FROM MOVMAG ORDER BY ID");
        for (q.open(); !q.eof(); q.next())
            r << QStringList{q.asString("CAUSALE"), q.asString("RIFNRIGADOC"), q.asString("CODICEARTICOLO"),
                             q.asImporto("QUANTITA").toCanonical(), q.asImporto("PREZZO").toCanonical()}
                     .join(' ');
        return r;
    }
    QString presente(const QString &articolo)
    {
        const QVariant v = scalar("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE CODICE=? AND MAGAZZINO=1", {articolo});
        return v.isNull() ? QString("-") : db::toImporto(v).toCanonical();
    }
    QString evase(int id = 900)
    {
        QStringList r;
        for (int n : {1, 2, 3})
            r << mov(movimento(id, n));
        return r.join(" / ");
    }
    QString lavorazioni(const char *colonna, int id = 900)
    {
        return scalar(QStringLiteral("SELECT LIST(%1, ',') FROM (SELECT %1 FROM BARCODEUNICILAV WHERE ORDINE=? "
                                     "ORDER BY TERMINALE)")
                          .arg(colonna),
                      {id})
            .toString();
    }
};

} // namespace guardie
