// The stock data module's recalculation of one article's progressive row,
// built from routines that each compute one part of it. The rules are the
// progressive recalculation's (TRicalcoloProgMag) with this module's own
// differences: texts as arguments, reads of what is committed, the period
// average over movements read one by one, the moving average with the
// movement's price in double precision, orders from 01/01/1990, and values
// rounded here before they are written.

#include "stock/TDataModuleMagF.h"
#include "platform/db/InUso.h"

#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "platform/core/Formats.h"
#include "stock/ErroreSql.h"
#include "stock/MediaMobile.h"
#include "stock/TRicalcoloProgMag.h"


#include <stdexcept>

using platform::Importo;

namespace {

// Its three placeholders take warehouse, code and extension in that order. The statement must
// alias its movement table as M, which is why the same text serves both MOVMAG and MOVORD.
// COALESCE lets an empty extension match rows that store NULL.
const char *const kArticolo = "M.MAGAZZINO=? AND M.CODICEARTICOLO=? AND COALESCE(M.ESTENSIONECODICEART,'')=?";

// Blanks around the number are accepted, but an empty text is refused like any other non-number.
// The second argument only names the value in the message.
qint64 intero(const QString &testo, const char *cosa)
{
    bool ok = false;
    const qint64 v = testo.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("'%1' non è un %2 valido").arg(testo, QString::fromLatin1(cosa)).toStdString());
    return v;
}

// A date text of the short date format; empty: none. Anything else throws.
QDate data(const QString &testo)
{
    if (testo.trimmed().isEmpty())
        return QDate();
    const QDate d = fmt::strToDate(testo.trimmed());
    if (!d.isValid())
        throw std::runtime_error(QStringLiteral("'%1' non è una data valida").arg(testo).toStdString());
    return d;
}

// data() answers an invalid date for an empty text without throwing, so the missing date has to be
// refused here.
QDate dataObbligatoria(const QString &testo)
{
    const QDate d = data(testo);
    if (!d.isValid())
        throw std::runtime_error(QStringLiteral("'%1' non è una data valida").arg(testo).toStdString());
    return d;
}

// A statement's text and its values, composed step by step.
struct Filtro {
    QString sql;
    // Bound by position: the first value goes to the first question mark, and so on. Code that
    // appends a placeholder to sql directly must append its value here at the same point in the
    // sequence.
    QVariantList valori;
    // Adds no leading AND, so the text before it must end in WHERE or AND. The other conditions
    // begin with AND and therefore come after this one.
    void articolo(qint64 w, const QString &codice, const QString &estensione)
    {
        sql += QLatin1String(kArticolo);
        valori << w << codice << estensione;
    }
    // An invalid start adds no condition, so the movements count from the earliest one. The start
    // day itself is included.
    void dal(const QDate &inizio)
    {
        if (inizio.isValid()) {
            sql += QStringLiteral(" AND M.DATA>=?");
            valori << inizio;
        }
    }
    // Unlike dal, this does not test the date: callers pass one that has been checked or defaulted
    // to today. The end day is included.
    void al(const QDate &fine)
    {
        sql += QStringLiteral(" AND M.DATA<=?");
        valori << fine;
    }
    // An empty cause means the setting is not configured, and nothing is excluded. COALESCE keeps
    // a NULL cause from making the comparison unknown, which would drop the row.
    void escludi(const QString &causale)
    {
        if (!causale.isEmpty()) {
            sql += QStringLiteral(" AND COALESCE(M.CAUSALE,'')<>?");
            valori << causale;
        }
    }
    void lega(db::Query &q) const
    {
        for (int i = 0; i < valori.size(); ++i)
            q.bind(i, valori[i]);
    }
};

} // namespace

// Settles the start date shared by the calculations. A start given as text wins; otherwise the
// opening's own date is read. With an empty start and opening 3 the result is the DATAAPERTURA of
// opening 3; with opening 0 it is an invalid date, meaning no lower limit, even when obbligatoria
// is true. That flag matters for a nonzero opening whose date cannot be found: true throws, false
// returns the invalid date.
QDate stock::TDataModuleMagF::inizioComune(qint64 w, qint64 o, const QString &inizio, bool obbligatoria)
{
    QDate d = data(inizio);
    if (d.isValid() || o == 0)
        return d;
    db::Query q(archivio(), &letturaFresca(),
                u"SELECT DATAAPERTURA FROM APERTUREMAG WHERE MAGAZZINO=? AND IDAPERTURA=?");
    q.bind(0, w);
    q.bind(1, o);
    d = q.scalar().toDate();
    if (!d.isValid() && obbligatoria)
        throw std::runtime_error(
            QStringLiteral("'' non è una data valida (apertura %1 del magazzino %2)").arg(o).arg(w).toStdString());
    return d;
}

// Sums each movement's quantity times the factor of its cause, so a quantity of 10 with factor 1
// and one of 4 with factor -1 give 6. Causes marked NESSUNAOPERAZIONE and the closing cause are
// left out. The opening cause is not excluded, so an opening movement counts through its factor
// like the rest.
Importo stock::TDataModuleMagF::CalcolaQuantitaPresente(const QString &w, const QString &o, const QString &inizio,
                                                 const QString &fine, const QString &codice,
                                                 const QString &estensione)
{
    const qint64 mag = intero(w, "codice di magazzino"), ap = intero(o, "codice di apertura");
    const QDate al = dataObbligatoria(fine);
    Filtro f;
    f.sql = QStringLiteral("SELECT SUM(M.QUANTITA*C.MOVIMENTAQPRESENTE) FROM MOVMAG M JOIN CAUMAG1 C ON "
                           "C.CODICE=M.CAUSALE WHERE ");
    f.articolo(mag, codice, estensione);
    f.dal(inizioComune(mag, ap, inizio, false));
    f.al(al);
    f.sql += QStringLiteral(" AND COALESCE(C.NESSUNAOPERAZIONE,0)=0");
    f.escludi(Sessione->ValoreTabX(QStringLiteral("CausaleChiusura"), false));
    db::Query q(archivio(), &letturaFresca(), db::Sql::Composta(f.sql));
    f.lega(q);
    return db::toImporto(q.scalar());
}

// Computes seven quantities in one pass over the same movements as CalcolaQuantitaPresente, each
// with its own factor from the cause. The filters of the two methods must stay equal, or the
// present quantity would rest on different movements from its parts.
void stock::TDataModuleMagF::CalcoloQtaDaMovMag(const QString &w, const QString &o, const QString &inizio,
                                         const QString &fine, const QString &codice, const QString &estensione,
                                         Importo &acquistata, Importo &venduta, Importo &altriCarichi,
                                         Importo &altriScarichi, Importo &precaricata, Importo &prescaricata,
                                         Importo &difettosa)
{
    const qint64 mag = intero(w, "codice di magazzino"), ap = intero(o, "codice di apertura");
    const QDate al = dataObbligatoria(fine);
    Filtro f;
    f.sql = QStringLiteral("SELECT SUM(M.QUANTITA*C.MOVIMENTAQACQUISTATA), SUM(M.QUANTITA*C.MOVIMENTAQVENDUTA), "
                           "SUM(M.QUANTITA*C.MOVIMENTAQALTRICARICHI), SUM(M.QUANTITA*C.MOVIMENTAQALTRISCARICHI), "
                           "SUM(M.QUANTITA*C.MOVIMENTAQPRECARICATA), SUM(M.QUANTITA*C.MOVIMENTAQPRESCARICATA), "
                           "SUM(M.QUANTITA*C.MOVIMENTAQDIFETTOSA) FROM MOVMAG M JOIN CAUMAG1 C ON "
                           "C.CODICE=M.CAUSALE WHERE ");
    f.articolo(mag, codice, estensione);
    f.dal(inizioComune(mag, ap, inizio, false));
    f.al(al);
    f.sql += QStringLiteral(" AND COALESCE(C.NESSUNAOPERAZIONE,0)=0");
    f.escludi(Sessione->ValoreTabX(QStringLiteral("CausaleChiusura"), false));
    // Kept in a variable so that the movement sums and the opening balance below are read through
    // the same transaction.
    db::Transaction &tr = letturaFresca();
    db::Query q(archivio(), &tr, db::Sql::Composta(f.sql));
    f.lega(q);
    q.open();
    acquistata = q.asImporto(0);
    venduta = q.asImporto(1);
    altriCarichi = q.asImporto(2);
    altriScarichi = q.asImporto(3);
    precaricata = q.asImporto(4);
    prescaricata = q.asImporto(5);
    difettosa = q.asImporto(6);
    q.close();
    // The defective quantity also carries the initial balance stored in the progressive row of
    // this opening: 5 at the start and 2 from movements give 7. The other six quantities come from
    // movements alone.
    if (ap != 0) {
        db::Query g(archivio(), &tr,
                    u"SELECT FIRST 1 GIACENZAINIZIALEDIF FROM PROGMAG WHERE MAGAZZINO=? AND IDAPERTURA=? "
                     "AND CODICE=? AND COALESCE(ESTENSIONE,'')=? ORDER BY ID");
        g.bind(0, mag);
        g.bind(1, ap);
        g.bind(2, codice);
        g.bind(3, estensione);
        difettosa += db::toImporto(g.scalar());
    }
}

// Sums what is still open on the article's order rows, split by the cause's supplier and customer
// factors. The start date is ignored, which is why that parameter has no name.
void stock::TDataModuleMagF::CalcoloQtaDaMovOrd(const QString &w, const QString &o, const QString &, const QString &fine,
                                         const QString &codice, const QString &estensione, Importo &ordiniFor,
                                         Importo &ordiniCli, Importo &noEcommerceFor, Importo &noEcommerceCli)
{
    const qint64 mag = intero(w, "codice di magazzino");
    // The opening takes no part in the query; it is parsed so that a bad code throws here as it
    // does in the other calculations.
    intero(o, "codice di apertura");
    const QDate al = dataObbligatoria(fine);
    // Ordered less fulfilled less cancelled: 10 ordered, 6 fulfilled and 1 cancelled leave 3.
    // Without COALESCE a single NULL would make the whole difference NULL and the row would drop
    // out of the sum.
    const QString aperta = QStringLiteral(
        "(COALESCE(M.QUANTITAORDINATA,0)-COALESCE(M.QUANTITAEVASA,0)-COALESCE(M.QUANTITAANNULLATA,0))");
    Filtro f;
    // One arg() call replaces every %1 with the open quantity. The last two sums multiply by
    // NOECOMMERCE as well, so a row where it is 0 or NULL adds nothing to them but still counts in
    // the first two.
    f.sql = QStringLiteral("SELECT SUM(%1*COALESCE(C.INCORDFORCONQORD,0)), SUM(%1*COALESCE(C.INCORDCLICONQORD,0)), "
                           "SUM(%1*COALESCE(C.INCORDFORCONQORD,0)*COALESCE(M.NOECOMMERCE,0)), "
                           "SUM(%1*COALESCE(C.INCORDCLICONQORD,0)*COALESCE(M.NOECOMMERCE,0)) "
                           "FROM MOVORD M JOIN CAUORD C ON C.CODICE=M.CAUSALE WHERE ")
                .arg(aperta);
    f.articolo(mag, codice, estensione);
    // Orders count from 01/01/1990 whatever the start.
    f.dal(QDate(1990, 1, 1));
    f.al(al);
    db::Query q(archivio(), &letturaFresca(), db::Sql::Composta(f.sql));
    f.lega(q);
    q.open();
    ordiniFor = q.asImporto(0);
    ordiniCli = q.asImporto(1);
    noEcommerceFor = q.asImporto(2);
    noEcommerceCli = q.asImporto(3);
}

namespace {
// Column names cannot be bound as parameters, so colonna and flag are spliced into the text and
// must remain fixed names written in the code, as both callers do. No start or end date applies:
// the latest date is sought over the whole history of the article in the warehouse. The answer is
// text in the short date format that data() reads back, or empty when there is none.
QString ultimaData(db::Database &db, db::Transaction &tr, const QString &colonna, const QString &flag, qint64 w,
                   const QString &codice, const QString &estensione)
{
    Filtro f;
    f.sql = QStringLiteral("SELECT MAX(M.%1) FROM MOVMAG M JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE WHERE C.%2=1 AND ")
                .arg(colonna, flag);
    f.articolo(w, codice, estensione);
    db::Query q(db, &tr, db::Sql::Composta(f.sql));
    f.lega(q);
    const QDate d = q.scalar().toDate();
    return d.isValid() ? fmt::dateToStr(d) : QString();
}
} // namespace

void stock::TDataModuleMagF::TrovaUltimaDataVendita(const QString &w, const QString &codice, const QString &estensione,
                                             QString &data)
{
    data = ultimaData(archivio(), letturaFresca(), QStringLiteral("DATA"), QStringLiteral("AGGIORNADATAULTIMAVEND"),
                      intero(w, "codice di magazzino"), codice, estensione);
}

// Takes the latest RIFDATADOC, not the movement's DATA used for sales. TrovaUltimoPrezzoAcquisto
// looks for the price by equality on that same column, so the two must change together.
void stock::TDataModuleMagF::TrovaUltimaDataAcquisto(const QString &w, const QString &codice, const QString &estensione,
                                              QString &data)
{
    data = ultimaData(archivio(), letturaFresca(), QStringLiteral("RIFDATADOC"),
                      QStringLiteral("AGGIORNADATAULTIMOACQ"), intero(w, "codice di magazzino"), codice, estensione);
}

// Expects the date found by TrovaUltimaDataAcquisto. An empty one answers 0 without a query. The
// price is chosen by a different flag of the cause, AGGIORNAULTIMOPACQ, so a valid date may still
// find no row, and the answer is again 0.
double stock::TDataModuleMagF::TrovaUltimoPrezzoAcquisto(const QString &w, const QString &codice, const QString &estensione,
                                                  const QString &dataTesto)
{
    const QDate giorno = data(dataTesto);
    if (!giorno.isValid())
        return 0;
    Filtro f;
    f.sql = QStringLiteral("SELECT DISTINCT M.PREZZO, M.RIFNRIGADOC FROM MOVMAG M JOIN CAUMAG1 C ON "
                           "C.CODICE=M.CAUSALE WHERE C.AGGIORNAULTIMOPACQ=1 AND M.RIFDATADOC=? AND ");
    // Added before the article's values because its placeholder comes first in the text.
    f.valori << giorno;
    f.articolo(intero(w, "codice di magazzino"), codice, estensione);
    // Ties on the row number: the highest price, the same on every run.
    f.sql += QStringLiteral(" ORDER BY M.RIFNRIGADOC DESC, M.PREZZO DESC");
    db::Query q(archivio(), &letturaFresca(), db::Sql::Composta(f.sql));
    f.lega(q);
    q.open();
    return q.eof() || q.isNull(QStringLiteral("PREZZO")) ? 0 : q.asDouble(QStringLiteral("PREZZO"));
}

// The opening movement of the averages: its quantity and its
// quantity-weighted price, cast by the database to decimal(15,3).
void stock::TDataModuleMagF::aperturaMedia(qint64 w, qint64 o, const QDate &inizio, const QString &codice,
                                    const QString &estensione, double &q0, double &p0)
{
    // These zeros are the answer when there is no opening, no start date or no opening cause
    // configured: the averages then begin from nothing.
    q0 = p0 = 0;
    const QString causale = Sessione->ValoreTabX(QStringLiteral("CausaleApertura"), false);
    if (o == 0 || !inizio.isValid() || causale.isEmpty())
        return;
    // A zero or missing quantity weighs 1, so an opening recorded with a price alone still yields
    // that price: quantity 0 at 5.00 gives q0 = 0 and p0 = 5. With real quantities the weights are
    // the quantities: 10 at 2.00 and 30 at 4.00 give 140 / 40 = 3.5.
    const QString peso = QStringLiteral("CASE WHEN COALESCE(M.QUANTITA,0)=0 THEN 1 ELSE M.QUANTITA END");
    Filtro f;
    // NULLIF turns a total weight of zero, such as 5 and -5, into NULL instead of a division
    // error; the price is then read as 0.
    f.sql = QStringLiteral("SELECT SUM(M.QUANTITA), CAST(SUM(CAST(M.PREZZO AS DOUBLE PRECISION)*%1)/"
                           "NULLIF(SUM(CAST(%1 AS DOUBLE PRECISION)),0) AS DECIMAL(15,3)) FROM MOVMAG M WHERE ")
                .arg(peso);
    f.articolo(w, codice, estensione);
    f.sql += QStringLiteral(" AND M.CAUSALE=? AND M.DATA=?");
    f.valori << causale << inizio;
    db::Query q(archivio(), &letturaFresca(), db::Sql::Composta(f.sql));
    f.lega(q);
    q.open();
    q0 = q.value(0).isNull() ? 0 : q.value(0).toDouble();
    p0 = q.value(1).isNull() ? 0 : q.value(1).toDouble();
}

// Chooses the method from the setting: "1" is the moving average over single movements, and any
// other value, an empty one included, is the period average.
double stock::TDataModuleMagF::CalcolaPrezzoMedioProdotto(const QString &w, const QString &o, const QString &inizio,
                                                   const QString &fine, const QString &codice,
                                                   const QString &estensione, bool &negativo)
{
    negativo = false;
    if (Sessione->ValoreTabX(QStringLiteral("MetodoCalcoloPrezzoMedio"), false) == QLatin1String("1"))
        return PrezzoMedioPerMovimento(w, o, inizio, fine, codice, estensione, negativo, false);
    return PrezzoMedioPerPeriodo(w, o, inizio, fine, codice, estensione, negativo);
}

// Divides total value by total quantity, so the order of the movements does not affect the
// formula. An opening of 10 at 2.00 and a load of 10 at 4.00 give 60 / 20 = 3.00. negativo reports
// a negative opening quantity and is not set by the movements.
double stock::TDataModuleMagF::PrezzoMedioPerPeriodo(const QString &w, const QString &o, const QString &inizio,
                                              const QString &fine, const QString &codice, const QString &estensione,
                                              bool &negativo)
{
    negativo = false;
    const qint64 mag = intero(w, "codice di magazzino"), ap = intero(o, "codice di apertura");
    // An empty end means today here, while ricalcolaRiga refuses an empty end before it gets this
    // far.
    const QDate al = fine.trimmed().isEmpty() ? oggi() : data(fine);
    const QDate dal = inizioComune(mag, ap, inizio, true);
    double quantita = 0, prezzo0 = 0;
    aperturaMedia(mag, ap, dal, codice, estensione, quantita, prezzo0);
    if (quantita < 0)
        negativo = true;
    double valore = quantita * prezzo0;
    Filtro f;
    f.sql = QStringLiteral("SELECT M.QUANTITA, M.PREZZO FROM MOVMAG M JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE WHERE ");
    f.articolo(mag, codice, estensione);
    f.dal(dal);
    f.al(al);
    // Restricts the average to causes that update it and raise the present quantity. The factor
    // serves as a filter only: the loop adds M.QUANTITA itself, not multiplied.
    f.sql += QStringLiteral(" AND C.AGGIORNAPREZZOMEDIO=1 AND C.MOVIMENTAQPRESENTE>0 AND "
                            "COALESCE(C.NESSUNAOPERAZIONE,0)=0");
    // The opening movement is already in quantita and valore through aperturaMedia; leaving it in
    // the query would count it twice.
    f.escludi(Sessione->ValoreTabX(QStringLiteral("CausaleApertura"), false));
    f.escludi(Sessione->ValoreTabX(QStringLiteral("CausaleChiusura"), false));
    f.sql += QStringLiteral(" ORDER BY M.DATA, M.ID");
    db::Query q(archivio(), &letturaFresca(), db::Sql::Composta(f.sql));
    f.lega(q);
    for (q.open(); !q.eof(); q.next()) {
        const double qta = q.value(0).isNull() ? 0 : q.value(0).toDouble();
        const double p = q.value(1).isNull() ? 0 : q.value(1).toDouble();
        quantita += qta;
        valore += qta * p;
    }
    // A quantity of 0.01 or less, negative ones included, answers 0, which also keeps the division
    // away from zero.
    return quantita <= 0.01 ? 0 : valore / quantita;
}

// Feeds the movements one by one into a moving average that starts from the opening. Quantities
// carry the sign of the cause's factor, so unloads can enter as well as loads. ponderato selects
// the weighted variant, which may admit more causes.
double stock::TDataModuleMagF::PrezzoMedioPerMovimento(const QString &w, const QString &o, const QString &inizio,
                                                const QString &fine, const QString &codice,
                                                const QString &estensione, bool &negativo, bool ponderato)
{
    negativo = false;
    const qint64 mag = intero(w, "codice di magazzino"), ap = intero(o, "codice di apertura");
    const QDate al = fine.trimmed().isEmpty() ? oggi() : data(fine);
    const QDate dal = inizioComune(mag, ap, inizio, true);
    double q0 = 0, p0 = 0;
    aperturaMedia(mag, ap, dal, codice, estensione, q0, p0);
    // The plain average is limited to causes with AGGIORNAPREZZOMEDIO. The weighted one has that
    // limit only when its setting is "1"; otherwise every cause with a nonzero present factor
    // takes part.
    const bool soloMedio = !ponderato ||
                           Sessione->ValoreTabX(QStringLiteral("CriteriCalcoloPrMedPonderato"), false) ==
                               QLatin1String("1");
    Filtro f;
    f.sql = QStringLiteral("SELECT M.PREZZO, M.QUANTITA*C.MOVIMENTAQPRESENTE FROM MOVMAG M JOIN CAUMAG1 C ON "
                           "C.CODICE=M.CAUSALE WHERE ");
    f.articolo(mag, codice, estensione);
    f.dal(dal);
    f.al(al);
    f.sql += QStringLiteral(" AND C.MOVIMENTAQPRESENTE<>0 AND COALESCE(C.NESSUNAOPERAZIONE,0)=0");
    if (soloMedio)
        f.sql += QStringLiteral(" AND C.AGGIORNAPREZZOMEDIO=1");
    f.escludi(Sessione->ValoreTabX(QStringLiteral("CausaleApertura"), false));
    f.escludi(Sessione->ValoreTabX(QStringLiteral("CausaleChiusura"), false));
    // A moving average depends on the sequence, so the ID settles the order of movements with the
    // same date and repeated runs agree.
    f.sql += QStringLiteral(" ORDER BY M.DATA, M.ID");
    db::Query q(archivio(), &letturaFresca(), db::Sql::Composta(f.sql));
    f.lega(q);
    // Price first, then quantity: the reverse of the order in which aperturaMedia returns them.
    // Both are doubles, so the compiler would not notice a swap.
    stock::MediaMobile media(p0, q0, false);
    for (q.open(); !q.eof(); q.next())
        media.aggiungi(q.value(0).isNull() ? 0 : q.value(0).toDouble(), q.value(1).isNull() ? 0 : q.value(1).toDouble());
    negativo = media.risultato().negativo;
    return media.risultato().prezzo;
}

// Looks for the location on the article's other progressive rows in the warehouse, taking the one
// with the latest opening date before the start. Without a start date, no opening is ruled out.
void stock::TDataModuleMagF::RecuperaUbicazione(const QString &w, const QString &o, const QString &inizio,
                                         const QString &codice, const QString &estensione, QString &ubicazione)
{
    ubicazione.clear();
    const qint64 mag = intero(w, "codice di magazzino"), ap = intero(o, "codice di apertura");
    const QDate dal = inizioComune(mag, ap, inizio, false);
    Filtro f;
    f.sql = QStringLiteral("SELECT FIRST 1 P.UBICAZIONE FROM PROGMAG P LEFT JOIN APERTUREMAG A ON "
                           "A.MAGAZZINO=P.MAGAZZINO AND A.IDAPERTURA=P.IDAPERTURA WHERE P.MAGAZZINO=? AND P.CODICE=? "
                           "AND COALESCE(P.ESTENSIONE,'')=? AND P.UBICAZIONE IS NOT NULL");
    f.valori << mag << codice << estensione;
    // This condition also drops rows without a matching opening record, which the LEFT JOIN would
    // keep, because their NULL date is not less than anything.
    if (dal.isValid()) {
        f.sql += QStringLiteral(" AND A.DATAAPERTURA<?");
        f.valori << dal;
    }
    f.sql += QStringLiteral(" ORDER BY A.DATAAPERTURA DESC");
    db::Query q(archivio(), &letturaFresca(), db::Sql::Composta(f.sql));
    f.lega(q);
    ubicazione = q.scalar().toString();
}

// Fills the cause's name template with the document number and date. It reads through the
// session's main transaction, so changes pending there are seen, unlike the calculations above.
void stock::TDataModuleMagF::ComponiNomeOperazione(const QString &causale, const QString &numeroDoc, const QString &dataDoc,
                                            QString &nome)
{
    Sessione->IBTransaction1.start();
    db::Query q(archivio(), &Sessione->IBTransaction1,
                u"SELECT NOMEOPERAZIONE FROM CAUMAG1 WHERE CODICE=?");
    q.bind(0, causale);
    nome = q.scalar().toString();
    nome.replace(QStringLiteral("<RifNumDoc>"), numeroDoc);
    nome.replace(QStringLiteral("<RifDataDoc>"), dataDoc);
}

bool stock::TDataModuleMagF::RicalcoloProgMag(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                                       const QString &codice, const QString &estensione, QString &errore)
{
    // A transaction of its own: the session's main one holds the windows'
    // pending work and is not this call's to commit.
    db::Transaction tr(archivio(), db::TransactionParams::concurrencyNoWait());
    tr.start();
    // No commit is needed here: ricalcolaRiga, called further down with unita false, commits the
    // row itself.
    return RicalcoloProgMagTr(w, o, inizio, fine, codice, estensione, errore, tr);
}

bool stock::TDataModuleMagF::RicalcoloProgMagTr(const QString &w, const QString &o, const QString &inizio,
                                         const QString &fine, const QString &codice, const QString &estensione,
                                         QString &errore, db::Transaction &tr)
{
    if (!RicalcoloProgMagV3(w, o, inizio, fine, codice, estensione, errore, tr))
        return false;
    if (Sessione->ValoreTabX(QStringLiteral("AbilitaSerialiKit"), false) != QLatin1String("2"))
        return true;
    // The row has already been committed at this point, so a failure here returns false while the
    // new totals stay written.
    try {
        RicalcolaSerialiArticolo(codice, estensione);
    } catch (const db::Error &e) {
        errore = e.message();
        return false;
    }
    return true;
}

bool stock::TDataModuleMagF::RicalcoloProgMagV3(const QString &w, const QString &o, const QString &inizio,
                                         const QString &fine, const QString &codice, const QString &estensione,
                                         QString &errore, db::Transaction &tr)
{
    return ricalcolaRiga(w, o, inizio, fine, codice, estensione, errore, tr, false);
}

// The variant for a larger unit of work: it neither commits nor rolls back, on success or failure.
// When it returns false or throws, the caller must roll back, since an empty row may already have
// been inserted.
bool stock::TDataModuleMagF::RicalcoloProgMagUnita(const QString &w, const QString &o, const QString &inizio,
                                            const QString &fine, const QString &codice, const QString &estensione,
                                            QString &errore, db::Transaction &tr)
{
    tr.start();
    // Every read of the recalculation through the unit's transaction.
    struct Lettura {
        // A reference to the member pointer, so the destructor clears it on every way out,
        // exceptions included; left set, it could outlive the transaction. It restores null, not
        // the earlier value, so these scopes must not be nested.
        db::Transaction *&in;
        Lettura(db::Transaction *&p, db::Transaction &tr) : in(p) { in = &tr; }
        ~Lettura() { in = nullptr; }
    } lettura(m_letturaIn, tr);
    if (!ricalcolaRiga(w, o, inizio, fine, codice, estensione, errore, tr, true))
        return false;
    if (Sessione->ValoreTabX(QStringLiteral("AbilitaSerialiKit"), false) != QLatin1String("2"))
        return true;
    // The serials are collected first and the query goes out of scope before RicalcolaSerialeV2
    // works through the same transaction.
    QStringList seriali;
    {
        db::Query q(archivio(), &tr,
                    u"SELECT SERIALE FROM SERIALI WHERE CODICEARTICOLO=? AND COALESCE(ESTENSIONE,'')=? "
                     "ORDER BY SERIALE");
        q.bind(0, codice);
        q.bind(1, estensione);
        for (q.open(); !q.eof(); q.next())
            seriali << q.asString("SERIALE");
    }
    try {
        for (const QString &s : seriali)
            RicalcolaSerialeV2(s, tr);
    } catch (const db::Error &e) {
        errore = e.message();
        return false;
    }
    return true;
}

// Finds or creates the article's row, computes each part, and writes them in one update. unita
// decides who ends the transaction: false commits or rolls back here, true leaves both to the
// caller. Failures of the insert and the update come back as false with errore filled, but bad
// arguments and errors while reading leave as exceptions.
bool stock::TDataModuleMagF::ricalcolaRiga(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                                    const QString &codice, const QString &estensione, QString &errore,
                                    db::Transaction &tr, bool unita)
{
    errore.clear();
    const qint64 mag = intero(w, "codice di magazzino"), ap = intero(o, "codice di apertura");
    // The dates first: a bad one throws before anything is written.
    dataObbligatoria(fine);
    inizioComune(mag, ap, inizio, true);
    tr.start();
    // Logs the statement with its values and gives the user a general message. The retaining
    // rollback also removes an empty row inserted earlier in this call, and leaves the transaction
    // usable.
    auto fallito = [&](const QString &testo, const QVariantList &valori) {
        stock::salvaErrore(testo, valori, QString());
        errore = QStringLiteral("Errore interno SQL. Ricalcolo fallito.");
        if (!unita && tr.active())
            tr.rollbackRetaining();
        return false;
    };

    // 2-3. The row of the warehouse, opening and article: one, found with
    // an empty extension whether it is stored NULL or empty.
    qint64 id = 0;
    // Becomes true for a row found without a location, so a location already recorded is never
    // replaced by a recovered one.
    bool cercaUbicazione = false;
    {
        db::Query q(archivio(), &letturaFresca(),
                    u"SELECT FIRST 1 ID, UBICAZIONE FROM PROGMAG WHERE MAGAZZINO=? AND IDAPERTURA=? AND "
                     "CODICE=? AND COALESCE(ESTENSIONE,'')=? ORDER BY ID");
        q.bind(0, mag);
        q.bind(1, ap);
        q.bind(2, codice);
        q.bind(3, estensione);
        q.open();
        if (!q.eof()) {
            id = q.asInt(QStringLiteral("ID"));
            cercaUbicazione = q.asString(QStringLiteral("UBICAZIONE")).isEmpty();
        }
    }
    if (id == 0) {
        QString testo;
        QVariantList valori;
        try {
            id = TRicalcoloProgMag::InserisciRigaVuota(archivio(), tr, mag, ap, codice, estensione, testo, valori);
        } catch (const db::Error &e) {
            // Added by another user meanwhile: the progressives' unique key
            // refuses a second row of the article.
            if (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup)) {
                errore = ProgressivoGiaInserito(codice, estensione);
                if (!unita && tr.active())
                    tr.rollbackRetaining();
                return false;
            }
            return fallito(testo, valori);
        }
    }

    // 4. Every part of the row.
    const Importo presente = CalcolaQuantitaPresente(w, o, inizio, fine, codice, estensione);
    Importo acquistata, venduta, altriCarichi, altriScarichi, precaricata, prescaricata, difettosa;
    CalcoloQtaDaMovMag(w, o, inizio, fine, codice, estensione, acquistata, venduta, altriCarichi, altriScarichi,
                       precaricata, prescaricata, difettosa);
    Importo ordiniFor, ordiniCli, noEcFor, noEcCli;
    CalcoloQtaDaMovOrd(w, o, inizio, fine, codice, estensione, ordiniFor, ordiniCli, noEcFor, noEcCli);
    QString ultimaVendita, ultimoAcquisto;
    TrovaUltimaDataVendita(w, codice, estensione, ultimaVendita);
    TrovaUltimaDataAcquisto(w, codice, estensione, ultimoAcquisto);
    // Needs the date found just above; when there is no purchase it is empty and the price is 0.
    const double prezzoAcquisto = TrovaUltimoPrezzoAcquisto(w, codice, estensione, ultimoAcquisto);
    bool negativo = false;
    const double medio = CalcolaPrezzoMedioProdotto(w, o, inizio, fine, codice, estensione, negativo);
    // Each average resets negativo on entry, so the value written below is the one from this call.
    // Swapping the two calls would change it.
    const double ponderato = PrezzoMedioPerMovimento(w, o, inizio, fine, codice, estensione, negativo, true);
    QString ubicazione;
    if (cercaUbicazione && Sessione->ValoreTabX(QStringLiteral("RecuperoUbicazioni"), false) == QLatin1String("1"))
        RecuperaUbicazione(w, o, inizio, codice, estensione, ubicazione);

    // 5-6. Written by ID, committed retaining.
    auto quantita = [](const Importo &v) { return QVariant::fromValue(Arrotonda(2, v)); };
    // Prices keep three decimals, where quantities keep two: 2.34567 is written as 2.346.
    auto prezzo = [](double v) { return QVariant::fromValue(Importo::fromDouble(Arrotonda(3, v), 3)); };
    auto giorno = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(data(t)); };
    // The values carry no column names, so their order is the contract with AggiornaRiga: adding
    // or moving one requires the same change there.
    const QVariantList colonne = {quantita(presente),     quantita(acquistata),   quantita(venduta),
                                 quantita(altriCarichi), quantita(altriScarichi), quantita(precaricata),
                                 quantita(prescaricata), quantita(difettosa),    quantita(ordiniFor),
                                 quantita(ordiniCli),    quantita(noEcFor),      quantita(noEcCli),
                                 giorno(ultimaVendita),  giorno(ultimoAcquisto), prezzo(prezzoAcquisto),
                                 prezzo(medio),          prezzo(ponderato),      negativo ? 1 : 0};
    QString testo;
    QVariantList valori;
    try {
        // Exactly one row must be updated. A count of 0 means the row found earlier is no longer
        // there, and it is treated as a failure rather than as nothing to do.
        if (TRicalcoloProgMag::AggiornaRiga(archivio(), tr, id, colonne, ubicazione, testo, valori) != 1)
            return fallito(testo, valori);
    } catch (const db::Error &e) {
        // The row held by another user: said with the article, no internal
        // error.
        if (e.isLockConflict()) {
            errore = db::inUso(e, QStringLiteral("Il progressivo di magazzino dell'articolo %1")
                                      .arg(estensione.isEmpty() ? codice : codice + QLatin1Char(' ') + estensione));
            if (!unita && tr.active())
                tr.rollbackRetaining();
            return false;
        }
        return fallito(testo, valori);
    }
    // Retaining makes the row permanent but keeps the transaction open, so a caller that passed
    // its own can go on using it.
    if (!unita)
        tr.commitRetaining();
    return true;
}
