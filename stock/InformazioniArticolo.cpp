// Read-only article services: the quantity and average price with which an
// article entered a stock opening, the charges and cost of its latest
// purchase, and the chain of its predecessors with their work-phase bills.

#include "framework/session/TTabXForm.h"
#include "platform/core/Formats.h"
#include "stock/TDataModuleMagF.h"

#include <QSet>

#include <stdexcept>

namespace {

// Filled by leggiApertura. With nessuna set, data stays null and the callers answer 0 without
// looking at MOVMAG.
struct Apertura {
    bool nessuna = false; // opening "0"
    qint64 magazzino = 0;
    QDate data;
};

// The opening's warehouse and date: the text given, else the opening's own
// date (read in `t`, restarted). Opening "0" reads nothing.
Apertura leggiApertura(TTabXForm &s, db::Transaction &t, const QString &magazzino, const QString &apertura,
                       const QString &dataApertura)
{
    Apertura a;
    // Text that is not a number becomes warehouse 0 without an error.
    a.magazzino = magazzino.trimmed().toLongLong();
    QString data = dataApertura;
    // A date given by the caller wins: the opening is then not looked up, so its number is not
    // checked against APERTUREMAG.
    if (data.trimmed().isEmpty() && apertura.trimmed() != QLatin1String("0")) {
        t.restart();
        db::Query q(s.IBDatabase1, &t, u"SELECT DATAAPERTURA FROM APERTUREMAG WHERE MAGAZZINO=? AND IDAPERTURA=?");
        q.bind(0, a.magazzino);
        q.bind(1, apertura.trimmed());
        // An opening that is missing or has a null date leaves the text blank, for the validity
        // check below to judge.
        if (const QVariant v = q.scalar(); !v.isNull())
            data = fmt::dateToStr(v.toDate());
    }
    // Tested before the date is parsed, so with opening "0" even an unreadable date text raises no
    // error.
    if (apertura.trimmed() == QLatin1String("0")) {
        a.nessuna = true;
        return a;
    }
    a.data = fmt::strToDate(data);
    if (!a.data.isValid())
        throw std::runtime_error(QStringLiteral("'%1' non è una data valida").arg(data).toStdString());
    return a;
}

// The opening movements of the article: sum of the quantities, and the
// sums of price x weight and of the weights (a movement of no quantity
// weighs 1).
struct MovimentiApertura {
    // The two differ when a movement has no quantity: movements of 10 and 0 give quantita 10 and
    // pesi 11.
    platform::Importo quantita, pesi;
    double prezziPesati = 0;
};

// The movements are picked by warehouse, opening cause, date and article, and summed by the
// database in one query. The cause is a setting (CausaleApertura), not a constant.
MovimentiApertura leggiMovimenti(stock::TDataModuleMagF &m, db::Transaction &t, const Apertura &a, const QString &codice,
                                 const QString &estensione)
{
    QString causale;
    m.ValoreTabX(QStringLiteral("CausaleApertura"), false, causale);
    t.restart();
    // An article without extension needs IS NULL, since in SQL a bound value never equals NULL.
    // That form has four placeholders instead of five, so the last bind below must follow the same
    // test.
    db::Query q(m.Sessione->IBDatabase1, &t,
                db::Sql::Composta(QStringLiteral("SELECT SUM(QUANTITA), SUM(CAST(PREZZO AS DOUBLE PRECISION) * W), SUM(W) FROM (SELECT QUANTITA, PREZZO, "
                               "CASE WHEN COALESCE(QUANTITA, 0)=0 THEN 1 ELSE QUANTITA END AS W FROM MOVMAG WHERE "
                               "MAGAZZINO=? AND CAUSALE=? AND DATA=? AND CODICEARTICOLO=? AND %1)")
                    .arg(estensione.isEmpty() ? QStringLiteral("ESTENSIONECODICEART IS NULL")
                                              : QStringLiteral("ESTENSIONECODICEART=?"))));
    q.bind(0, a.magazzino);
    q.bind(1, causale);
    q.bind(2, a.data);
    q.bind(3, codice);
    if (!estensione.isEmpty())
        q.bind(4, estensione);
    // Sums without GROUP BY give one row even when no movement matches, so there is no end-of-data
    // test; the sums are then NULL.
    q.open();
    MovimentiApertura r;
    r.quantita = q.asImporto(0);
    r.prezziPesati = q.value(1).isNull() ? 0 : q.value(1).toDouble();
    r.pesi = q.asImporto(2);
    return r;
}

} // namespace

// A date that cannot be read throws from leggiApertura and is not caught here, so 0 means opening
// "0" or a sum of 0, not a bad date.
double stock::TDataModuleMagF::DecodificaGiacenzaIniziale(const QString &codice, const QString &estensione,
                                                   const QString &magazzino, const QString &apertura,
                                                   const QString &dataApertura)
{
    const Apertura a = leggiApertura(*Sessione, Transazione2(), magazzino, apertura, dataApertura);
    if (a.nessuna)
        return 0;
    return leggiMovimenti(*this, Transazione2(), a, codice, estensione).quantita.toDouble();
}

// Divides the weighted prices by the weights and rounds to three decimals. A movement of 10 at
// price 2 and one of 0 at price 5 give (20 + 5) / 11 = 2.273.
double stock::TDataModuleMagF::DecodificaPrezzoMedioIniziale(const QString &codice, const QString &estensione,
                                                      const QString &magazzino, const QString &apertura,
                                                      const QString &dataApertura)
{
    const Apertura a = leggiApertura(*Sessione, Transazione2(), magazzino, apertura, dataApertura);
    if (a.nessuna)
        return 0;
    const MovimentiApertura m = leggiMovimenti(*this, Transazione2(), a, codice, estensione);
    // Quantities that cancel out, such as 5 and -5, give a weight of 0, which cannot divide.
    if (m.pesi.isZero())
        return 0;
    return platform::Importo::fromDouble(m.prezziPesati / m.pesi.toDouble(), 3).toDouble();
}

// The outputs are reset first, so an article without a purchase leaves 0, 0 and an empty currency
// rather than the caller's old values.
void stock::TDataModuleMagF::CalcolaInformazioniAggiuntive(const QString &codice, const QString &estensione,
                                                    double &percOneri, double &costoConOneri, QString &valuta)
{
    percOneri = 0;
    costoConOneri = 0;
    valuta.clear();
    db::Database &db = Sessione->IBDatabase1;
    // A transaction of its own: committing it at the end does not touch the session's shared ones,
    // nor what is pending there.
    db::Transaction t(db, db::TransactionParams::concurrencyNoWait());
    t.start();
    // A purchase is a movement whose cause has AGGIORNAULTIMOPACQ=1. On the same date the higher
    // ID wins, and the LEFT JOIN keeps movements that have no currency.
    db::Query q(db, &t,
                u"SELECT FIRST 1 M.PERCONERI, M.PREZZO, M.MOVINVALUTA, D.DESCRIZIONE FROM MOVMAG M JOIN "
                 "CAUMAG1 C ON C.CODICE=M.CAUSALE LEFT JOIN DIVISE D ON D.CODICE=M.CODICEVALUTA WHERE "
                 "C.AGGIORNAULTIMOPACQ=1 AND M.MAGAZZINO=? AND M.CODICEARTICOLO=? AND "
                 "COALESCE(M.ESTENSIONECODICEART,'')=? ORDER BY M.DATA DESC, M.ID DESC");
    q.bind(0, MagazzinoCorrente.trimmed());
    q.bind(1, codice);
    q.bind(2, estensione);
    q.open();
    if (!q.eof()) {
        percOneri = q.asImporto(0).toDouble();
        const double prezzo = q.asImporto(1).toDouble();
        // A price of 200 with charges of 5 percent costs 5 x 200 / 100 + 200 = 210.
        costoConOneri = percOneri * prezzo / 100 + prezzo;
        if (!q.value(2).isNull() && q.value(2).toLongLong() == 1)
            valuta = q.value(3).toString();
    }
    q.close();
    t.commit();
}

// Walks from the article back through its predecessors, then turns the list round, so the oldest
// comes first and codice last. An article without a predecessor ends the walk and is not added: if
// A follows B and B follows C, the result is B, A.
void stock::TDataModuleMagF::ComponiCatenaSarn(const QString &codice, stock::TCatenaSarn &catena)
{
    catena.clear();
    db::Database &db = Sessione->IBDatabase1;
    db::Transaction &t = Sessione->IBTransaction1;
    t.start();
    db::Query precedente(db, &t,
                         u"SELECT FIRST 1 CODICEPRECEDENTE FROM ANAMAG WHERE CODICE=? ORDER BY ESTENSIONE "
                          "NULLS FIRST");
    db::Query distinte(db, &t, u"SELECT ID FROM DISTLAV WHERE CODICEARTICOLO=? ORDER BY SEQUENZA, ID");
    db::Query componenti(db, &t,
                         u"SELECT CODICECOMPONENTE FROM DISTART WHERE IDDISTLAV=? ORDER BY SEQUENZA");
    // Filled apart and moved to catena at the end, so an exception on the way leaves catena empty,
    // not half built.
    stock::TCatenaSarn lista;
    // The articles already in the chain: a chain that comes back to one of
    // them ends there.
    QSet<QString> visti;
    QString corrente = codice;
    while (!visti.contains(corrente)) {
        visti.insert(corrente);
        precedente.bind(0, corrente);
        const QVariant p = precedente.scalar();
        const QString predecessore = p.isNull() ? QString() : p.toString().trimmed();
        if (predecessore.isEmpty())
            break;
        stock::TArticoloCatenaSarn a;
        a.CodiceArticolo = corrente;
        distinte.bind(0, corrente);
        for (distinte.open(); !distinte.eof(); distinte.next()) {
            stock::TDistLavCatenaSarn d;
            d.IDDistLav = qint32(distinte.value(0).toLongLong());
            a.DistinteLavorazione.push_back(d);
        }
        distinte.close();
        // A second pass, so the cursor on the phases is closed before the components are read.
        for (stock::TDistLavCatenaSarn &d : a.DistinteLavorazione) {
            componenti.bind(0, d.IDDistLav);
            for (componenti.open(); !componenti.eof(); componenti.next())
                d.Componenti << componenti.value(0).toString();
            componenti.close();
        }
        // Taken before the move, which leaves a without dependable content. An article with
        // several phase bills is still added, but the chain goes no further back.
        const bool piuDistinte = a.DistinteLavorazione.size() > 1;
        lista.push_back(std::move(a));
        if (piuDistinte)
            break;
        corrente = predecessore;
    }
    catena.assign(std::make_move_iterator(lista.rbegin()), std::make_move_iterator(lista.rend()));
}
