/*
 * Sets up a database and a set of linked data modules in which a test writes an order, carries it
 * into a document and reads back what was stored. Test data goes in through sql(), which commits
 * and renews the session, so that the modules' next reads find it. The carrying itself stays in
 * the session's main transaction until salva() commits it; righe() and mov() read through
 * transactions of their own and therefore come after salva(). An order must be written before the
 * row data that refer to it, because these carry the ID of its movement, which movimento() looks
 * up.
 */
#pragma once
// The order-transfer tests' fixture: the demo firm with an empty stock
// ledger, the three data modules wired as the documents program wires them,
// small helpers that write orders with their movements, document headers
// and a kit, and readers of the rows a transfer wrote.

#include "documents/RigaDati.h"
#include "platform/core/Formats.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/windows/SceltaEsplosione.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"
#include "tests/support/DataModuleTest.h"

#include <QDate>

namespace ordini {

using documents::RigaDati;

// Derived fixtures call this SetUp() first and then add their own articles and settings. The class
// owns the three modules, while the modules know each other by plain pointers, so the order in
// which they are built and released matters.
class OrdiniTest : public qt::DataModuleTest {
protected:
    // The documents', stock and orders' roads keep the books' invariants.
    OrdiniTest() { controllaInvarianti = true; }
    // The base comes first, as the session and the database access are inherited from it. Then the
    // ledger is emptied, the modules are built, and last the document headers are written that the
    // rows will be carried into.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        fmt::setEntryFormats(false); // the session's number format, as the entry points set it
        // Rows left in these tables would mix with the test's own: the readers below look
        // movements and progressives up by order number or article alone.
        sql("DELETE FROM MOVMAG");
        sql("DELETE FROM MOVORD");
        sql("DELETE FROM PROGMAG");
        sql("DELETE FROM UBICAZIONIGIACENZE");
        // Today is pinned to the date of the four documents below, so results do not depend on the
        // day the tests run. Orders are dated thirteen days earlier, which lets a test tell the
        // order's date from the document's.
        stock::TDataModuleMagF::setOggi(QDate(2026, 12, 14));
        // Built before the other two, because both are handed its bare address.
        mag = std::make_unique<stock::TDataModuleMagF>(nullptr, sessione.get());
        mag->SettaInterlocutore(ui::interlocutore());
        mag->MagazzinoCorrente = "1";
        mag->CheckUltimaApertura();
        vusk = std::make_unique<stock::TDataModuleVusk>(nullptr, sessione.get());
        vusk->SettaInterlocutore(ui::interlocutore());
        vusk->SettaDataModuleMagF(mag.get());
        // Built last, since it takes the addresses of both the stock module and vusk.
        bruvo = std::make_unique<documents::TDataModuleBruvoElab>(nullptr, sessione.get());
        bruvo->SettaDataModuleMagF(mag.get());
        bruvo->SettaDataModuleVusk(vusk.get());
        bruvo->SettaInterlocutore(ui::interlocutore());
        documents::RegistraSceltaEsplosione();
        // A delivery note, an invoice, a goods-in note and a purchase invoice
        // of series V / A, each without rows.
        sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
            "VALUES (500, 'V', 'DDT', '2026-12-14', '50', 'C001')");
        // The ID 500 is used in all four header tables and is the default of righe(), so the
        // table's name is what tells the documents apart.
        sql("INSERT INTO FATTURE (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
            "VALUES (500, 'V', 'FT', '2026-12-14', '0050', 'C001')");
        sql("INSERT INTO DDTCAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE) "
            "VALUES (500, 'A', 'DDTF', '2026-12-14', '77', 'F001')");
        sql("INSERT INTO FATTURECAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE) "
            "VALUES (500, 'A', 'FF', '2026-12-14', '77/A', 'F001')");
        // VAT code 10 is what the tests expect where a row brings no code of its own. The notes
        // are cleared so that no tag in them picks an explosion mode unless a test writes one.
        sql("UPDATE CLIENTI SET CODIVAABITUALE='10', NOTETECNICHE=NULL WHERE CODICE='C001'");
    }
    void TearDown() override
    {
        // What the operations said, to read a failure by.
        if (HasFailure())
            for (const QString &m : script.log())
                std::fprintf(stderr, "  shown: %s\n", m.toLocal8Bit().constData());
        // Released in the reverse of the building order: bruvo holds the addresses of the other
        // two, and all three work on the session, which must outlive them until the base's own
        // TearDown() runs.
        bruvo.reset();
        vusk.reset();
        mag.reset();
        DataModuleTest::TearDown();
        // Undoes the entry formats chosen in SetUp(), which would otherwise stay in force after
        // the test.
        fmt::resetToSystem();
    }
    // A statement committed, seen by the session's next reads (its main
    // transaction, a snapshot, starts again).
    void sql(const QString &s, const QVariantList &params = {})
    {
        DataModuleTest::sql(s, params);
        rinnovaSessione();
    }
    void impostazione(const QString &nome, const QString &valore)
    {
        DataModuleTest::impostazione(nome, valore);
        rinnovaSessione();
    }
    // The documents operations write in the window's unit (the session's
    // main transaction) and commit nothing: the window saves what one did.
    bool salva(bool ok)
    {
        // When an operation refuses, nothing is committed here. The result is handed on unchanged,
        // so the call can stand directly inside ASSERT_TRUE or EXPECT_FALSE.
        if (ok)
            sessione->IBTransaction1.commitRetaining();
        return ok;
    }
    // A kit without extension, its bill of two components (or those given)
    // and the components in the article master.
    struct Componente {
        const char *codice;
        // Quantity for one kit, written with a decimal point: 2 here gives a row of 6 when three
        // kits are carried.
        const char *quantita;
        const char *prezzo;
        // With 1 the carried row is expected to hold the mark <NOSTAMPAFT> in its notes.
        int noStampa = 0;
    };
    // The kit gets VAT code 22 and a list price of 99, a figure far from the order prices used in
    // the tests, so a row priced from the article master is easy to recognise.
    void kit(const QString &codice, std::initializer_list<Componente> componenti, const char *tipo = "K")
    {
        sql("INSERT INTO ANAMAG (CODICE, DESCRIZIONE1, UDM, CODIVA, TIPOARTICOLO, PREZZOVENDITA) VALUES (?, ?, 'KIT', 22, ?, 99)",
            {codice, "Kit " + codice, QString::fromLatin1(tipo)});
        int n = 1;
        for (const Componente &c : componenti) {
            // An article already in the master is left as it is. That is how a kit becomes a
            // component of another: created first by its own call, it keeps its kit type here
            // instead of being added again as a plain piece. New components get VAT code 4, unlike
            // the kit's.
            if (scalar("SELECT COUNT(*) FROM ANAMAG WHERE CODICE=?", {QString::fromLatin1(c.codice)}).toInt() == 0)
                sql("INSERT INTO ANAMAG (CODICE, DESCRIZIONE1, UDM, CODIVA) VALUES (?, ?, 'PZ', 4)",
                    {QString::fromLatin1(c.codice), QStringLiteral("Componente ") + c.codice});
            // Bill rows are numbered from 1 in the order of the list, and that order counts: the
            // price distribution treats the last component differently from the others.
            sql("INSERT INTO DISTINT (CODICEARTICOLO, ESTENSIONECODICE, NRIGA, CODICECOMPONENTE, DESCRIZIONECOMPONENTE, "
                "PREZZO, QUANTITACOMPONENTE, NOSTAMPAFT) VALUES (?, '0', ?, ?, ?, ?, ?, ?)",
                {codice, n++, QString::fromLatin1(c.codice), QStringLiteral("Componente ") + c.codice,
                 QString::fromLatin1(c.prezzo), QString::fromLatin1(c.quantita), c.noStampa});
        }
    }
    // A customer (supplier) order of series V (A) with its movements: each
    // row (article, quantity, price, amount) gets a movement of the order's
    // causal unless `senzaMovimento`.
    struct Riga {
        // The defaults describe one piece at 10 with nothing fulfilled or cancelled, so a test
        // names just what it needs. An empty article makes a row of text. The amount is given
        // apart from quantity and price and is not computed, so a discounted row must state its
        // own.
        Riga(const QString &a = QString(), const char *q = "1", const char *p = "10", const char *i = "10",
             const QString &d = QString(), bool sm = false, const char *ev = "0", const char *an = "0")
            : articolo(a), quantita(q), prezzo(p), importo(i), descrizione(d), senzaMovimento(sm), evasa(ev),
              annullata(an)
        {
        }
        QString articolo;
        const char *quantita;
        const char *prezzo;
        const char *importo;
        QString descrizione;
        bool senzaMovimento;
        const char *evasa;
        const char *annullata;
    };
    // Writes straight into the tables, without the modules, so the test starts from known rows and
    // not from the result of another operation.
    void ordine(int id, bool cliente, const QString &parte, std::initializer_list<Riga> righe,
                const QString &note = QString(), const char *numero = "12")
    {
        const QString testata = cliente ? "ORDC" : "ORDF";
        const QString righeT = cliente ? "RIGHEORDC" : "RIGHEORDF";
        // Both header tables keep the party in CODICECLIENTE, for a supplier too; the movement
        // further down does change its column with the kind of order.
        sql(QStringLiteral("INSERT INTO %1 (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, NOTE) "
                           "VALUES (?, ?, ?, '2026-12-01', ?, ?, ?)")
                .arg(testata),
            {id, cliente ? "V" : "A", cliente ? "OC" : "OF", QString::fromLatin1(numero), parte,
             note.isNull() ? QVariant() : QVariant(note)});
        int n = 1;
        for (const Riga &r : righe) {
            // The same number goes into the order row and into its movement, and movimento()
            // relies on it to find the one from the other.
            const int nriga = n++;
            sql(QStringLiteral("INSERT INTO %1 (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, QUANTITAINCIFRE, "
                               "PREZZOUNITARIO, IMPORTO, CODIVA) VALUES (?, ?, ?, ?, 'PZ', ?, ?, ?, 22)")
                    .arg(righeT),
                {id, nriga, r.articolo.isEmpty() ? QVariant() : QVariant(r.articolo),
                 r.descrizione.isEmpty() ? QVariant("Riga " + QString::number(nriga)) : QVariant(r.descrizione),
                 QString::fromLatin1(r.quantita), QString::fromLatin1(r.prezzo), QString::fromLatin1(r.importo)});
            // A row without an article gets no movement even when `senzaMovimento` is false.
            if (!r.senzaMovimento && !r.articolo.isEmpty())
                sql(QStringLiteral("INSERT INTO MOVORD (ID, MAGAZZINO, CAUSALE, DATA, RIFIDDOC, RIFLINEADOC, RIFDATADOC, "
                                   "RIFNUMDOC, RIFNRIGADOC, %1, CODICEARTICOLO, QUANTITAORDINATA, QUANTITAEVASA, "
                                   "QUANTITAANNULLATA) VALUES (GEN_ID(IDMOVORDCOUNTER, 1), 1, ?, '2026-12-01', ?, ?, "
                                   "'2026-12-01', ?, ?, ?, ?, ?, ?, ?)")
                        .arg(cliente ? "CODICECLIENTE" : "CODICEFORNITORE"),
                    {cliente ? "OC" : "OF", id, cliente ? "V" : "A", QString::fromLatin1(numero), nriga, parte,
                     r.articolo, QString::fromLatin1(r.quantita), QString::fromLatin1(r.evasa),
                     QString::fromLatin1(r.annullata)});
        }
    }
    // The kind of order is not part of the search, so a test that writes a customer and a supplier
    // order needs different IDs for them.
    qint64 movimento(int ordine, int nriga)
    {
        return scalar("SELECT ID FROM MOVORD WHERE RIFIDDOC=? AND RIFNRIGADOC=?", {ordine, nriga}).toLongLong();
    }
    // The rows of a document as "NRIGA|CODE|DESCRIPTION|QTY|PRICE|AMOUNT|VAT|NOTE|MOVEMENT".
    QStringList righe(const QString &tabella, int id = 500)
    {
        // Invoice rows name their quantity and their link to the header differently from delivery
        // note rows; the query takes the right pair from this flag.
        const bool fattura = tabella == "RIGHE" || tabella == "RIGHEFATTURECAR";
        QStringList r;
        // A separate read-committed transaction sees what has been committed and not the pending
        // writes of the session, so an operation has to pass through salva() before its rows
        // appear here.
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT NRIGA, CODICEARTICOLO, DESCRIZIONE, %1 AS Q, PREZZOUNITARIO, IMPORTO, CODIVA, "
                                   "NOTE, RIFMOVORD FROM %2 WHERE %3=? ORDER BY NRIGA")
                        .arg(fattura ? "QUANTITA" : "QUANTITAINCIFRE", tabella,
                             fattura ? "CODICEFATTURA" : "CODICEDOCUMENTO")));
        q.bind(0, id);
        // A null number becomes an empty field and a zero becomes "0", so a row without a price
        // can be told from a free one.
        auto n = [&](const char *c) { return q.isNull(c) ? QString() : q.asImporto(c).toCanonical(); };
        // The movement's ID comes from a generator and cannot be foreseen in an expected text, so
        // the last field is just "M" when the row has a reference and empty when it has none.
        for (q.open(); !q.eof(); q.next())
            r << QStringList{q.asString("NRIGA"),    q.asString("CODICEARTICOLO"), q.asString("DESCRIZIONE"),
                             n("Q"),                 n("PREZZOUNITARIO"),          n("IMPORTO"),
                             q.asString("CODIVA"),   q.asString("NOTE"),           q.isNull("RIFMOVORD") ? "" : "M"}
                     .join('|');
        return r;
    }
    // A movement as "ordered fulfilled cancelled backord".
    QString mov(qint64 id)
    {
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT QUANTITAORDINATA, QUANTITAEVASA, QUANTITAANNULLATA, BACKORD FROM MOVORD WHERE ID=?");
        q.bind(0, id);
        q.open();
        // Null is written "-" here, as an empty field would be lost among the blanks: "3 3 0 -"
        // means 3 ordered, 3 fulfilled, 0 cancelled and a null BACKORD.
        auto n = [&](const char *c) { return q.isNull(c) ? QString("-") : q.asImporto(c).toCanonical(); };
        return QStringList{n("QUANTITAORDINATA"), n("QUANTITAEVASA"), n("QUANTITAANNULLATA"), n("BACKORD")}.join(' ');
    }
    // The open customer orders of an article in the warehouse's latest progressive row.
    QString ordiniCli(const QString &articolo)
    {
        const QVariant v = scalar("SELECT ORDINICLI FROM PROGMAG WHERE CODICE=? AND MAGAZZINO=1", {articolo});
        return v.isNull() ? QString("-") : db::toImporto(v).toCanonical();
    }
    // An order row as the documents program selects it (mode "S").
    RigaDati selezione(qint64 idMov, const QString &articolo, const char *evadere, const char *annullare,
                       const char *ordinata, const char *evasa, const char *annullata, const char *backord = "1",
                       const char *prezzo = "10")
    {
        // Each value is text, and numbers are in the session's entry format with a decimal comma.
        // An `idMov` of 0 gives an empty ID, that is a row without a movement.
        return RigaDati{{"CODICE", articolo},
                        {"EST", ""},
                        {"Q.EVADERE", evadere},
                        {"Q.ANNULLARE", annullare},
                        {"Q.ORDINATA", ordinata},
                        {"Q.EVASA", evasa},
                        {"Q.ANNULLATA", annullata},
                        {"BACKORD", backord},
                        {"DESCRIZIONE", "Sedia " + articolo},
                        {"NUMERATA", ""},
                        {"UDM", "PZ"},
                        {"PREZZOUNITARIO", prezzo},
                        {"SCONTO", ""},
                        {"SCONTO2", ""},
                        {"SCONTO3", ""},
                        {"PERCPROVVIGIONE", ""},
                        {"AGENTE", ""},
                        {"CODIVA", "22"},
                        {"NOTE", ""},
                        {"NUMEROSERIALE", ""},
                        {"UBICAZIONEMERCE", ""},
                        {"DATASCADENZAMERCE", ""},
                        {"ID", idMov ? QString::number(idMov) : QString()},
                        {"CODICECARTONE", ""},
                        {"SERIALECARTONE", ""},
                        {"SERIALECARTONEASSEGNATO", ""}};
    }
    // An order row as the whole-order query gives it (mode "T").
    RigaDati dallOrdine(qint64 idMov, const QString &articolo, const char *quantita, const char *prezzo,
                        const char *importo)
    {
        // Starts from the "S" row with its quantities to fulfil and cancel left empty and adds the
        // fields of the order row. The date is the 1 December that ordine() writes, in day-first
        // form.
        RigaDati r = selezione(idMov, articolo, "", "", "", "", "", "", prezzo);
        r.imposta("CODICEARTICOLO", articolo).imposta("ESTENSIONECODICEART", "").imposta("QUANTITAINCIFRE", quantita);
        r.imposta("IMPORTO", importo).imposta("DATADOCUMENTO", "01/12/2026");
        return r;
    }

    // The declaration order follows the building order, so if the pointers were still set at
    // destruction, C++ would release bruvo first and mag last.
    std::unique_ptr<stock::TDataModuleMagF> mag;
    std::unique_ptr<stock::TDataModuleVusk> vusk;
    std::unique_ptr<documents::TDataModuleBruvoElab> bruvo;
};

} // namespace ordini
