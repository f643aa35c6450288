// Article prices: the customer's price through the firm's price procedures,
// the dated net price lists (LISTSCDTNET) and the article master's prices
// put back in line with a new sale or supplier list price.

#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "platform/core/Formats.h"
#include "stock/ErroreSql.h"
#include "stock/ScritturaArticoli.h"
#include "stock/TArticolo.h"
#include "stock/TDataModuleMagF.h"

#include <QMap>

#include <algorithm>

#include <stdexcept>

using platform::Importo;

namespace {

using stock::salvaErrore;

// The extension as the price lists and procedures keep it: "0" for none.
QString estListino(const QString &estensione) { return estensione.isEmpty() ? QStringLiteral("0") : estensione; }

// A price text with "," or "." as decimal separator; empty: 0; not a
// number: none.
std::optional<Importo> prezzoDaTesto(const QString &testo)
{
    QString t = testo.trimmed();
    // Blank is a price of 0 and not a refusal; callers tell the two apart by whether the optional
    // holds a value.
    if (t.isEmpty())
        return Importo();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Importo::fromCanonical(t);
}

// One statement with its values in `tr` (started first when `avvia`); a
// failure, or the refusal `rifiuto` when it is not empty, goes to the error
// file with the statement and its values, and gives false.
bool esegui(db::Database &archivio, db::Transaction &tr, const QString &testo, const QVariantList &valori,
            bool avvia, const QString &rifiuto = QString())
{
    // The refusal is thrown inside the try so that it is logged like a database error, before the
    // transaction is started or the statement prepared. Nothing is committed or rolled back here:
    // what was written stays pending in the caller's transaction.
    try {
        if (!rifiuto.isEmpty())
            throw db::Error(rifiuto);
        if (avvia)
            tr.start();
        db::Query q(archivio, &tr, db::Sql::Composta(testo));
        for (int i = 0; i < valori.size(); ++i)
            q.bind(i, valori[i]);
        q.exec();
    } catch (const db::Error &e) {
        salvaErrore(testo, valori, e.message());
        return false;
    }
    return true;
}

// A number text (as a user types it, or with "." as separator): 0 when it
// does not convert.
double reale(const QString &testo)
{
    // Unlike prezzoDaTesto, a text that does not convert is not refused. With two separators, as
    // in 1.234,5, the text becomes 1.234.5 and gives 0.
    QString t = testo.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

// NULL counts as 0. Other values pass through the amount type, so they carry at most its four
// decimals into the calculations.
double numero(const QVariant &v) { return v.isNull() ? 0 : db::toImporto(v).toDouble(); }

// A price procedure's output rounded once, to `decimali`: an exact decimal
// from its own digits, a real by the shared rounding of reals; neither is
// first made an amount of four decimals (110.12495 would become 110.1250,
// then 110.13).
Importo arrotondaUscita(int decimali, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return Importo();
    if (v.typeId() == qMetaTypeId<db::Decimal>()) {
        const db::Decimal x = v.value<db::Decimal>();
        const int a = std::clamp(decimali, 0, Importo::Decimals);
        // With no more decimals than asked for there is nothing to round, and the digits are taken
        // as they are.
        if (x.decimals <= a)
            return Importo::fromDecimal(x.mantissa, x.decimals);
        // p is the power of ten that drops the extra decimals. 110.12495 to 2 decimals has
        // mantissa 11012495 and p 1000: m is 11012, the remainder 495 is less than 505, and the
        // result is 110.12.
        qint64 p = 1;
        for (int i = a; i < x.decimals; ++i)
            p *= 10;
        qint64 m = x.mantissa / p;
        const qint64 resto = x.mantissa % p;
        // Asks whether the remainder is at least half of p without doubling it, which could
        // overflow. The remainder has the sign of the mantissa, hence the absolute values; halves
        // go away from zero, so -2.5 to 0 decimals gives -3.
        if ((resto < 0 ? -resto : resto) >= p - (resto < 0 ? -resto : resto))
            m += x.mantissa < 0 ? -1 : 1;
        return Importo::fromDecimal(m, a);
    }
    // Arrotonda does the rounding; fromDouble, given the same number of decimals, then turns the
    // result into an amount.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return Importo::fromDouble(Arrotonda(decimali, static_cast<long double>(v.toDouble())),
                                   std::clamp(decimali, 0, Importo::Decimals));
    return Arrotonda(decimali, db::toImporto(v));
}

// d percent off x, and d percent on x, as the reassignments compute them.
double meno(double x, double d) { return (100 - d) * (x / 100); }
// Both divide by 100 first. Another order of the operations could change the last binary digits of
// a result. On 200, 10 percent off gives 90 x 2 = 180 and 10 percent on gives 110 x 2 = 220.
double piu(double x, double d) { return (d + 100) * (x / 100); }

} // namespace

// Finds the customer's price band, picks one of three stored procedures, calls it with the inputs
// it declares and copies its outputs into articolo. It answers false when bands are disabled, when
// there is no customer, when the procedure gives no row, and on any standard exception from the
// call.
bool stock::TDataModuleMagF::PrezzoArticolo(const QString &cliente, const QString &data, const QString &quantita,
                                     const QString &agente, stock::TArticolo &articolo)
{
    // Reset before the first return, so that values from an earlier call do not survive a failure.
    // -1 and empty text stand for no value.
    articolo.OmaSoglia = -1;
    articolo.OmaQuantita = -1;
    articolo.OmaMultipli = -1;
    articolo.OmaCodice.clear();
    articolo.OmaEstensione.clear();
    QString abilita;
    ValoreTabX(QStringLiteral("DocAbilitaFasce"), false, abilita);
    if (abilita != QLatin1String("1") || cliente.isEmpty())
        return false;
    // An empty, zero or unreadable quantity is priced as 1.
    double q = 1;
    if (!quantita.isEmpty() && quantita != QLatin1String("0")) {
        bool ok = false;
        q = fmt::strToFloat(quantita, &ok);
        if (!ok)
            q = 1;
    }

    // The customer's band, else that of the customer who receives its
    // invoices, else "0".
    db::Transaction &tr = letturaFresca();
    QString fascia = QStringLiteral("0");
    {
        db::Query c(archivio(), &tr, u"SELECT TIPOPREZZO, INTESTATARIOFATTURA FROM CLIENTI WHERE CODICE=?");
        c.bind(0, cliente);
        c.open();
        if (!c.eof()) {
            const QString tipo = c.asString("TIPOPREZZO").trimmed();
            const QString intestatario = c.asString("INTESTATARIOFATTURA").trimmed();
            // The same query is bound again for the second customer, so its first result is closed
            // beforehand; that is why both columns were copied out.
            c.close();
            if (!tipo.isEmpty())
                fascia = tipo;
            else if (!intestatario.isEmpty()) {
                // One step only: if the invoice holder has no band either, its own invoice holder
                // is not looked up and the band stays "0".
                c.bind(0, intestatario);
                c.open();
                if (!c.eof() && !c.asString("TIPOPREZZO").trimmed().isEmpty())
                    fascia = c.asString("TIPOPREZZO").trimmed();
            }
        }
    }
    bool conAgente = false;
    {
        // Asks the database's system tables whether the procedure with the agent exists. Databases
        // that lack it are served by TROVAPREZZICONSCONTI, which is given no agent.
        db::Query p(archivio(), &tr, u"SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME=?");
        p.bind(0, QStringLiteral("TROVAPREZZICONSCONTIAGE"));
        conAgente = !p.scalar().isNull();
    }
    // The queries above live in blocks of their own, so neither of them still exists when their
    // transaction is restarted.
    tr.restart();
    try {
        QString procedura = QStringLiteral("TROVAPREZZICONSCONTI");
        if (conAgente) {
            QString veloci;
            ValoreTabX(QStringLiteral("DocAbilitaFascePromoVeloci"), false, veloci);
            procedura = veloci == QLatin1String("1") ? QStringLiteral("TROVAPREZZICONSCONTIAGEPV")
                                                     : QStringLiteral("TROVAPREZZICONSCONTIAGE");
        }
        // The inputs by name, in the order the procedure declares them. The
        // date text is read in the module's date format (a text handed to
        // the server would be read month first).
        const QDate giorno = fmt::strToDate(data);
        // Keyed by parameter name because the three procedures do not take the same inputs. The PV
        // variant gets the customer itself, the other two the band found above; the agent is added
        // for the two agent variants, as -1 when none is given.
        QMap<QString, QVariant> ingressi;
        ingressi[QStringLiteral("ARTICOLO")] = articolo.Codice;
        ingressi[QStringLiteral("ESTENSIONE")] = estListino(articolo.Estensione);
        ingressi[QStringLiteral("QUANTITA")] = q;
        ingressi[QStringLiteral("DATA")] = giorno.isValid() ? QVariant(giorno) : QVariant(data);
        if (procedura == QLatin1String("TROVAPREZZICONSCONTIAGEPV"))
            ingressi[QStringLiteral("CLIENTE")] = cliente;
        else
            ingressi[QStringLiteral("FASCIA")] = fascia;
        if (conAgente)
            ingressi[QStringLiteral("AGENTE")] = agente.isEmpty() ? QVariant(-1) : QVariant(agente);
        QStringList nomi;
        {
            // The declared input parameters (type 0) in their order decide which values are bound
            // and where. TRIM matters: the system tables pad names with blanks, and a padded name
            // would not be found in the map.
            db::Query p(archivio(), &tr,
                        u"SELECT TRIM(RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS WHERE "
                         "RDB$PROCEDURE_NAME=? AND RDB$PARAMETER_TYPE=0 ORDER BY RDB$PARAMETER_NUMBER");
            p.bind(0, procedura);
            for (p.open(); !p.eof(); p.next())
                nomi << p.value(0).toString();
        }
        QStringList segnaposto;
        for (int i = 0; i < nomi.size(); ++i)
            segnaposto << QStringLiteral("?");
        // The procedure name has to be part of the text, as a name cannot be a parameter. It is
        // one of the three constants above, while the values are bound.
        db::Query e(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("EXECUTE PROCEDURE %1%2")
                        .arg(procedura, nomi.isEmpty() ? QString() : "(" + segnaposto.join(QStringLiteral(", ")) + ")")));
        // A declared parameter that the map does not hold is bound as an invalid QVariant, without
        // an error at this point.
        for (int i = 0; i < nomi.size(); ++i)
            e.bind(i, ingressi.value(nomi[i]));
        e.exec();
        if (e.eof())
            return false;
        auto arrotondato = [&](const char *c) { return arrotondaUscita(Decimali, e.value(QString::fromLatin1(c))); };
        articolo.PrezzoVendita = arrotondato("PREZZONETTO");
        articolo.Sconto1 = arrotondato("SCONTOUNO");
        articolo.Sconto2 = arrotondato("SCONTODUE");
        articolo.Sconto3 = arrotondato("SCONTOTRE");
        articolo.Provvigione = arrotondato("PROVVIGIONE");
        // Looks the column up first, because not every procedure need return the OMA columns. A
        // missing column reads as null, and the field then keeps the -1 or empty text set at the
        // start.
        auto uscita = [&](const char *c) {
            const int i = e.fieldIndex(QString::fromLatin1(c));
            return i < 0 ? QVariant() : e.value(i);
        };
        if (const QVariant v = uscita("OMA_SOGLIA"); !v.isNull())
            articolo.OmaSoglia = v.toInt();
        if (const QVariant v = uscita("OMA_CODICE"); !v.isNull())
            articolo.OmaCodice = v.toString();
        if (const QVariant v = uscita("OMA_ESTENSIONE"); !v.isNull())
            articolo.OmaEstensione = v.toString();
        if (const QVariant v = uscita("OMA_QUANTITA"); !v.isNull())
            articolo.OmaQuantita = v.toInt();
        if (const QVariant v = uscita("OMA_MULTIPLI"); !v.isNull())
            articolo.OmaMultipli = v.toInt();
        return true;
    } catch (const std::exception &) {
        // Fields assigned before the exception keep their new values, so a caller must go by the
        // result and not by the contents of articolo.
        return false;
    }
}

// --- dated net price lists ------------------------------------------------------------

namespace {
// Three placeholders: list, code, extension. Each statement that uses this text binds them in that
// order, ahead of those of kValidaAl, with the extension passed through estListino so that none is
// "0".
const QString kArticoloLista =
    QStringLiteral("IDLISTSC=? AND CODICEARTICOLO=? AND ESTCODICE=?");
// Takes the same date twice. Both ends are included, so a price ending on 31 March still holds
// that day, and a NULL end of the range is open.
const QString kValidaAl = QStringLiteral(
    "(DATAINIZIOVALIDITA<=? OR DATAINIZIOVALIDITA IS NULL) AND (DATAFINEVALIDITA>=? OR DATAFINEVALIDITA IS NULL)");
} // namespace

// Where several rows are valid on the date, the latest start wins. A row without a start date
// comes last and serves when no dated one fits. No row gives 0, which the caller cannot tell from
// a stored price of 0.
double stock::TDataModuleMagF::PrezzoDaListSc(const QString &codice, const QString &estensione, const QString &lista,
                                       const QDate &data)
{
    db::Transaction &tr = lavoro();
    db::Query q(archivio(), &tr,
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1 PREZZO FROM LISTSCDTNET WHERE %1 AND %2 ORDER BY DATAINIZIOVALIDITA DESC "
                               "NULLS LAST")
                    .arg(kArticoloLista, kValidaAl)));
    q.bind(0, lista);
    q.bind(1, codice);
    q.bind(2, estListino(estensione));
    q.bind(3, data);
    q.bind(4, data);
    return numero(q.scalar());
}

// Adds a row and leaves the existing ones alone; closing an earlier price is the work of
// SettaDataFineValiditaListSc. Unreadable dates throw, an unknown article is reported to the user
// and gives false, and a bad price goes to the error file and gives false.
bool stock::TDataModuleMagF::SettaPrezzoInListSc(const QString &codice, const QString &estensione, const QString &lista,
                                          const QString &prezzo, const QString &inizio, const QString &fine)
{
    const QDate da = fmt::strToDate(inizio);
    if (!da.isValid())
        throw std::runtime_error(QStringLiteral("'%1' non è una data valida").arg(inizio).toStdString());
    // Stays null when no end is given, and is then stored as NULL: a price without an end.
    QDate a;
    if (!fine.trimmed().isEmpty()) {
        a = fmt::strToDate(fine);
        if (!a.isValid())
            throw std::runtime_error(QStringLiteral("'%1' non è una data valida").arg(fine).toStdString());
    }
    if (!ArticoloInAnagrafica(codice, estensione))
        return false;
    const QString testo = QStringLiteral("INSERT INTO LISTSCDTNET (IDLISTSC, CODICEARTICOLO, ESTCODICE, PREZZO, "
                                         "DATAINIZIOVALIDITA, DATAFINEVALIDITA, QUANTITASCAGLIONE) VALUES (?, ?, ?, ?, ?, ?, 0)");
    const std::optional<Importo> p = prezzoDaTesto(prezzo);
    // A price that cannot be read stays as typed, so that the error file shows it. It does not
    // reach the table, because the refusal passed to esegui stops the statement first.
    const QVariantList valori = {lista, codice, estListino(estensione),
                                 p ? QVariant::fromValue(*p) : QVariant(prezzo), da, a.isValid() ? QVariant(a) : QVariant()};
    return esegui(archivio(), lavoro(), testo, valori, true,
                  p ? QString() : QStringLiteral("'%1' non è un prezzo valido").arg(prezzo));
}

// More than a test: when the article is missing it shows the user an error, so callers need no
// message of their own.
bool stock::TDataModuleMagF::ArticoloInAnagrafica(const QString &codice, const QString &estensione)
{
    const QString est = estensione.trimmed();
    // Empty and "0" both mean no extension, and then match a row holding NULL, empty text or "0".
    // With an extension such as "2" the flag bound below is 0, which switches that alternative
    // off.
    const bool senza = est.isEmpty() || est == QLatin1String("0");
    db::Query q(archivio(), &lavoro(),
                u"SELECT FIRST 1 1 FROM ANAMAG WHERE CODICE=? AND (COALESCE(ESTENSIONE,'')=? OR "
                 "(?=1 AND COALESCE(ESTENSIONE,'') IN ('', '0')))");
    q.bind(0, codice);
    q.bind(1, est);
    q.bind(2, senza ? 1 : 0);
    if (!q.scalar().isNull())
        return true;
    Interlocutore().Errore(QStringLiteral("Articolo %1 non trovato in anagrafica: nessun prezzo registrato.")
                               .arg(senza ? codice : codice + QLatin1Char(':') + est));
    return false;
}

// Proposes the day before the next price starts: if the next one begins on 1 April, the proposal
// is 31 March. The comparison is strict, so a price starting on data itself is not taken as the
// next. With no later price fine stays empty, which SettaPrezzoInListSc stores as no end.
void stock::TDataModuleMagF::ProponiDataFineValiditaListSc(const QString &codice, const QString &estensione,
                                                    const QString &lista, const QDate &data, QString &fine)
{
    fine.clear();
    db::Query q(archivio(), &lavoro(),
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1 DATAINIZIOVALIDITA FROM LISTSCDTNET WHERE %1 AND DATAINIZIOVALIDITA>? "
                               "ORDER BY DATAINIZIOVALIDITA")
                    .arg(kArticoloLista)));
    q.bind(0, lista);
    q.bind(1, codice);
    q.bind(2, estListino(estensione));
    q.bind(3, data);
    const QVariant v = q.scalar();
    if (!v.isNull())
        fine = fmt::dateToStr(v.toDate().addDays(-1));
}

// Uses the conditions and order of PrezzoDaListSc, so the date belongs to the price that method
// would pick; the two must change together. Empty means either no valid row or one without a start
// date.
void stock::TDataModuleMagF::VerificaDataInizioValiditaListSc(const QString &codice, const QString &estensione,
                                                       const QString &lista, const QDate &data, QString &inizio)
{
    inizio.clear();
    db::Query q(archivio(), &lavoro(),
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1 DATAINIZIOVALIDITA FROM LISTSCDTNET WHERE %1 AND %2 ORDER BY "
                               "DATAINIZIOVALIDITA DESC NULLS LAST")
                    .arg(kArticoloLista, kValidaAl)));
    q.bind(0, lista);
    q.bind(1, codice);
    q.bind(2, estListino(estensione));
    q.bind(3, data);
    q.bind(4, data);
    const QVariant v = q.scalar();
    if (!v.isNull())
        inizio = fmt::dateToStr(v.toDate());
}

// Changes each row of the article valid on data, not just the one PrezzoDaListSc would pick. An
// invalid nuovaFine writes NULL and so leaves the price without an end. True means the statement
// ran, even if it matched no row.
bool stock::TDataModuleMagF::SettaDataFineValiditaListSc(const QString &codice, const QString &estensione,
                                                  const QString &lista, const QDate &data, const QDate &nuovaFine)
{
    const QString testo =
        QStringLiteral("UPDATE LISTSCDTNET SET DATAFINEVALIDITA=? WHERE %1 AND %2").arg(kArticoloLista, kValidaAl);
    // The new end comes first because the SET placeholder stands before those of the WHERE.
    const QVariantList valori = {nuovaFine.isValid() ? QVariant(nuovaFine) : QVariant(), lista, codice,
                                 estListino(estensione), data, data};
    return esegui(archivio(), lavoro(), testo, valori, true);
}

bool stock::TDataModuleMagF::ModificaPrezzoInListSc(const QString &codice, const QString &estensione, const QString &lista,
                                             const QString &prezzo, const QDate &inizio)
{
    // Blank or exactly "0" deletes the row. Another spelling of zero, such as "0,00", takes the
    // update path instead.
    const bool elimina = prezzo.trimmed().isEmpty() || prezzo.trimmed() == QLatin1String("0");
    const std::optional<Importo> p = prezzoDaTesto(prezzo);
    // The row is found by its exact start date. A price stored without one is out of reach here,
    // since = does not match NULL.
    const QString testo = elimina ? QStringLiteral("DELETE FROM LISTSCDTNET WHERE %1 AND DATAINIZIOVALIDITA=?").arg(kArticoloLista)
                                  : QStringLiteral("UPDATE LISTSCDTNET SET PREZZO=? WHERE %1 AND DATAINIZIOVALIDITA=?")
                                        .arg(kArticoloLista);
    QVariantList valori;
    // Only the UPDATE has a placeholder for the price; adding it for a DELETE would shift the
    // remaining values by one.
    if (!elimina)
        valori << (p ? QVariant::fromValue(*p) : QVariant(prezzo));
    valori << lista << codice << estListino(estensione) << inizio;
    return esegui(archivio(), lavoro(), testo, valori, true,
                  p ? QString() : QStringLiteral("'%1' non è un prezzo valido").arg(prezzo));
}

// --- the article master's prices ------------------------------------------------------------

namespace {
// The article's row: with no extension, the row without one (NULL or empty).
QString condizioneArticolo(const QString &estensione)
{
    // Paired with chiaveArticolo: both test estensione in the same way, so the number of
    // placeholders and of values agree. In the master no extension is NULL or empty, not the "0"
    // of the price lists.
    return estensione.isEmpty() ? QStringLiteral("CODICE=? AND COALESCE(ESTENSIONE,'')=''")
                                : QStringLiteral("CODICE=? AND ESTENSIONE=?");
}
QVariantList chiaveArticolo(const QString &codice, const QString &estensione)
{
    return estensione.isEmpty() ? QVariantList{codice} : QVariantList{codice, estensione};
}
Importo importo4(double v) { return Importo::fromDouble(v, 4); }
// An article's prices through the master's writer; a failure goes to the
// error file with the statement and its values, and gives false.
bool aggiornaArticolo(db::Database &archivio, db::Transaction &tr, const QString &assegnazioni,
                      const QVariantList &valori, const QString &codice, const QString &estensione)
{
    // Declared outside the try because the handler asks it for the last statement and values,
    // which go to the error file.
    stock::ScritturaArticoli w(archivio, tr);
    try {
        w.aggiorna(assegnazioni, valori, codice, estensione);
    } catch (const db::Error &e) {
        salvaErrore(w.ultimoTesto(), w.ultimiValori(), e.message());
        return false;
    }
    return true;
}
} // namespace

// Keeps the cost and works the markup out again from the new sale price. With a cost of 80, a
// price of 100 gives 25 percent and a price of 60 gives -25.
bool stock::TDataModuleMagF::RiassegnaPrezzoVendita(const QString &codice, const QString &estensione, const QString &prezzo)
{
    db::Transaction &tr = lavoro();
    double costo = 0;
    {
        db::Query q(archivio(), &tr, db::Sql::Composta(QStringLiteral("SELECT NETTOPIUONERI FROM ANAMAG WHERE %1").arg(condizioneArticolo(estensione))));
        const QVariantList k = chiaveArticolo(codice, estensione);
        for (int i = 0; i < k.size(); ++i)
            q.bind(i, k[i]);
        costo = numero(q.scalar());
    }
    const double p = reale(prezzo);
    // A cost of zero, below zero or next to zero cannot be divided by, so the markup is then 0.
    const double ricarico = costo <= 0.0000001 ? 0 : (p - costo) * 100 / costo;
    return aggiornaArticolo(archivio(), tr, QStringLiteral("NETTOPIUONERI=?, PERCRICARICOVENDITA=?, PREZZOVENDITA=?"),
                            {QVariant::fromValue(importo4(costo)), QVariant::fromValue(importo4(ricarico)),
                             QVariant::fromValue(importo4(p))},
                            codice, estensione);
}

// Takes the new list price through the stored discounts to the net price, adds the charges to get
// the cost, then derives the sale price from the base band's discounts or, without them, from the
// stored markup. The results are written in two or three updates within the work transaction.
bool stock::TDataModuleMagF::RiassegnaPrezzoListinoForn(const QString &codice, const QString &estensione,
                                                 const QString &listino)
{
    db::Transaction &tr = lavoro();
    const double l = reale(listino);
    const QVariantList chiave = chiaveArticolo(codice, estensione);
    double ricarico = 0, s1 = 0, s2 = 0, s3 = 0, netto = 0, oneri = 0, costo = 0, vendita = 0;
    {
        db::Query q(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT PERCRICARICOVENDITA, SCONTO1, SCONTO2, SCONTO3, PREZZOACQUISTONETTO, PERCONERI, "
                                   "NETTOPIUONERI, PREZZOVENDITA FROM ANAMAG WHERE %1")
                        .arg(condizioneArticolo(estensione))));
        for (int i = 0; i < chiave.size(); ++i)
            q.bind(i, chiave[i]);
        q.open();
        // Without a row the values all stay 0, and the updates below are still attempted.
        if (!q.eof()) {
            ricarico = numero(q.value(0));
            s1 = numero(q.value(1));
            s2 = numero(q.value(2));
            s3 = numero(q.value(3));
            netto = numero(q.value(4));
            oneri = numero(q.value(5));
            costo = numero(q.value(6));
            vendita = numero(q.value(7));
        }
    }
    const double ricaricoVecchio = ricarico;
    // The purchase cascade: a step whose input is not positive leaves its
    // output as it was.
    double x1 = 0, x2 = 0;
    // A list price of 100 with discounts of 10, 5 and 0 and charges of 2 gives x1 90, x2 85.5, a
    // net price of 85.5 and a cost of 87.21. With a list price of 0, x1 and x2 stay 0 and the
    // stored net price is kept; the cost is still recomputed from it.
    if (l > 0)
        x1 = s1 > 0 ? meno(l, s1) : l;
    if (x1 > 0)
        x2 = s2 > 0 ? meno(x1, s2) : x1;
    if (x2 > 0)
        netto = s3 > 0 ? meno(x2, s3) : x2;
    if (netto > 0)
        costo = oneri > 0 ? piu(netto, oneri) : netto;
    // Remembers a failure without stopping: the later updates still run, and nothing already
    // written is undone here.
    bool ok = true;
    auto aggiorna = [&](const QString &assegnazioni, const QVariantList &valori) {
        if (!aggiornaArticolo(archivio(), tr, assegnazioni, valori, codice, estensione))
            ok = false;
    };
    aggiorna(QStringLiteral("PREZZOLISTINOFORNITORE=?, NETTOPIUONERI=?, PREZZOACQUISTONETTO=?"),
             {QVariant::fromValue(importo4(l)), QVariant::fromValue(importo4(costo)), QVariant::fromValue(importo4(netto))});

    // The base band's discounts turn the list price into the sale price.
    double d1 = 0, d2 = 0, d3 = 0;
    try {
        QString fascia;
        ValoreTabX(QStringLiteral("IDFasciaScoBase"), false, fascia);
        // Asks for the discounts of the base band for a quantity of 1 as of today. The procedure
        // is read with SELECT, as a table, whereas PrezzoArticolo executes it.
        db::Query b(archivio(), &tr,
                    u"SELECT PREZZOSCONTATO, SCONTOUNO, SCONTODUE, SCONTOTRE FROM TROVAPREZZICONSCONTI(?, ?, ?, "
                     "1, CURRENT_DATE)");
        b.bind(0, fascia);
        b.bind(1, codice);
        b.bind(2, estListino(estensione));
        b.open();
        // A discounted price of -1 means the discounts are ignored; they stay 0 and the markup
        // decides the sale price.
        if (!b.eof() && numero(b.value(0)) != -1) {
            d1 = numero(b.value(1));
            d2 = numero(b.value(2));
            d3 = numero(b.value(3));
        }
    } catch (const db::Error &) {
        // A failed read is not an error of the call. The three are cleared together, since the
        // exception may come after some of them were set.
        d1 = d2 = d3 = 0;
    }
    // One positive discount is enough to take this path. A list price of 100 with a discount of 10
    // sells at 90, and against a cost of 72 the markup becomes 18 x 100 / 72 = 25.
    if (d1 > 0 || d2 > 0 || d3 > 0) {
        // They start from the purchase steps. With a list price of 0 these are 0 too, so no step
        // runs and the stored sale price remains.
        double y1 = x1, y2 = x2;
        if (l > 0)
            y1 = d1 > 0 ? meno(l, d1) : l;
        if (y1 > 0)
            y2 = d2 > 0 ? meno(y1, d2) : y1;
        if (y2 > 0)
            vendita = d3 > 0 ? meno(y2, d3) : y2;
        // Without a positive cost the markup is 0.
        const double nuovo = costo > 0 ? (vendita - costo) * 100 / costo : 0;
        if (nuovo != ricaricoVecchio)
            aggiorna(QStringLiteral("PERCRICARICOVENDITA=?"), {QVariant::fromValue(importo4(nuovo))});
    } else if (costo > 0) {
        // A cost of 80 with a markup of 25 sells at 100. A markup that is not positive makes the
        // sale price equal to the cost; without a positive cost the stored sale price is left as
        // it was.
        vendita = ricarico > 0 ? piu(costo, ricarico) : costo;
    }
    // Written in each case, even when the price has not changed. The result is true only if this
    // update and those before it succeeded.
    aggiorna(QStringLiteral("PREZZOVENDITA=?"), {QVariant::fromValue(importo4(vendita))});
    return ok;
}
