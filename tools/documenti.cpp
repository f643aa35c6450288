// quadrel-documenti: runs one published operation of the stock and
// document-processing data modules from the command line, over a user's
// session opened as the invoice summary's entry road opens it, with the
// data modules wired as that window wires them. Questions and messages are
// the module's own dialogs. It prints the operation's result and the stock
// progressive rows of the articles it touched.
//
//   quadrel-documenti [--home FOLDER] [--user N] [--distinte 0|1] OPERATION ARGUMENTS...
//
// Run without an operation to list them.

#include "documents/RiepilogoFatture.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/windows/SceltaEsplosione.h"
#include "framework/session/TTabXForm.h"
#include "module/ArchiveAdditions.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/core/Paths.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Traduzioni.h"
#include "stock/TRicalcolatoreProgressivi.h"
#include "stock/TRicalcoloProgMag.h"
#include "stock/TArticolo.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"

#include <QApplication>
#include <QDate>
#include <QDir>

#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace {

// Converts the text to the console's local 8-bit encoding and adds the newline itself, so callers
// pass one line without it. The text goes in as an argument of the format, not as the format, so a
// percent sign inside a note or an article code prints as it stands.
void scrivi(const QString &t) { std::printf("%s\n", t.toLocal8Bit().constData()); }

// On a platform with no screen (offscreen, minimal: a script, a scheduled
// job) a dialog would wait for an answer nobody can give: messages go to the
// standard error, every question gets its cancelling answer, no window opens.
class InterazioneSenzaSchermo : public ui::Interaction {
public:
    // The answer comes from the button mask alone; the kind and the other parameters are ignored.
    // Yes|No gives No, Yes|No|Cancel gives Cancel because Cancel is tested first, and a message
    // offering neither gives Ok. An operation that asks before writing therefore receives a
    // refusal when it runs in a script.
    int message(ui::Kind, const QString &text, int buttons, int, const QString &) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        if (buttons & ui::Cancel)
            return ui::Cancel;
        if (buttons & ui::No)
            return ui::No;
        return ui::Ok;
    }
    // Returns false and leaves the list of values as the caller filled it. The overrides that
    // follow use the same idea, a result that reads as nothing chosen: -1 for a choice, an empty
    // string for a file or a folder.
    bool input(const QString &, const QStringList &, QStringList &) override { return false; }
    int choose(const QString &, const QString &, const QStringList &, int) override { return -1; }
    // Zero is the value of QDialog::Rejected. The dialog is not executed, so nothing blocks the
    // script, and the caller sees the same result as if a user had dismissed the window.
    int execModal(QDialog *) override { return 0; }
    QString pickFile(const QString &, const QString &, const QString &, bool) override { return QString(); }
    QString pickFolder(const QString &, const QString &) override { return QString(); }
    void progressBegin(const QString &, const QString &, int) override {}
    bool progressStep(int, const QString &) override { return true; }
    void progressEnd() override {}
};

// Reads a date typed as dd/MM/yyyy. An empty text and "0" both give a null QDate, the way to leave
// a date out on the command line; any other text must be a real day, so 31/02/2026 is refused.
QDate data(const QString &t)
{
    if (t.isEmpty() || t == QLatin1String("0"))
        return QDate();
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    // The refusal is thrown rather than returned, like the other argument refusals here: the guard
    // in main shows the sentence and the operation ends as not succeeded. A null date cannot
    // signal the error because it already means that no date was given.
    if (!d.isValid())
        throw std::runtime_error(QStringLiteral("Data non valida: %1 (gg/mm/aaaa)").arg(t).toStdString());
    return d;
}

// A number as the module's price writers read it ("12,50" or "12.50"): a
// plain decimal, no groups, no exponent ("7e2" is no price of 700).
bool numerico(const QString &t)
{
    // A comma is turned into a point before the canonical reading: "12,50" is tested as "12.50". A
    // grouped price such as "1.234,50" becomes "1.234.50", with two points, and is not a plain
    // decimal.
    QString n = t.trimmed();
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    return platform::Importo::fromCanonical(n).has_value();
}

// A price. The module's writers read a text that is not a number as 0: a
// mistyped price would wipe the stored one.
QString prezzo(const QString &t)
{
    // Only the check happens here: the caller gets back its own text, comma included, and the
    // module does the conversion. Since the operations call this while building the module's
    // arguments, a bad price throws before the writer starts.
    if (!numerico(t))
        throw std::runtime_error(QStringLiteral("Prezzo non valido: %1").arg(t).toStdString());
    return t;
}

// A quantity of production, as the program's entry fields read it
// ("1,5", "1.234,5"). Read as 0 when it is not a number, a mistyped one
// would write movements of nothing.
double quantita(const QString &t)
{
    bool ok = false;
    // The rule differs from the one for prices: the entry format accepts a grouped "1.234,5",
    // which numerico() refuses. Swapping the two readers would change which texts the operations
    // take.
    const double v = fmt::strToFloat(t, &ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("Quantità non valida: %1").arg(t).toStdString());
    return v;
}

// "CODE" or "CODE:EXT".
std::pair<QString, QString> articolo(const QString &t)
{
    // The split is at the first colon: "AB:1" gives AB and 1, "AB:1:2" gives AB and 1:2. Without a
    // colon the extension is empty, so a code that itself contains a colon cannot be named on the
    // command line.
    const int i = int(t.indexOf(QLatin1Char(':')));
    return i < 0 ? std::pair{t, QString()} : std::pair{t.left(i), t.mid(i + 1)};
}

// An article the stock knows: in the master or in a movement. The
// recalculations write a progressive row for whatever code they are given,
// so a mistyped code or extension would leave a row of no article.
std::pair<QString, QString> articoloNoto(TTabXForm &s, const QString &t)
{
    const auto [codice, est] = articolo(t);
    // A transaction of its own, ended when the function returns, keeps this lookup apart from the
    // session's unit and from the write scope the recalculation opens later.
    db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    // RDB$DATABASE has exactly one row, so the count is 1 when either EXISTS holds and 0
    // otherwise, however many movements the article has. COALESCE makes a missing extension and an
    // empty one the same, so "AB" finds rows stored either way.
    db::Query q(s.IBDatabase1, &tr,
                u"SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM ANAMAG WHERE CODICE=? AND "
                 "COALESCE(ESTENSIONE,'')=?) OR EXISTS (SELECT 1 FROM MOVMAG WHERE CODICEARTICOLO=? AND "
                 "COALESCE(ESTENSIONECODICEART,'')=?)");
    q.bind(0, codice);
    q.bind(1, est);
    q.bind(2, codice);
    q.bind(3, est);
    if (q.scalar().toInt() == 0)
        throw std::runtime_error(
            QStringLiteral("Articolo %1 non trovato in anagrafica né nei movimenti di magazzino").arg(t).toStdString());
    return {codice, est};
}

void stampaProgressivi(TTabXForm &s, const QList<std::pair<QString, QString>> &articoli)
{
    // The rows are read in a new read-committed transaction, after the operation has ended. It
    // sees what was committed and not work still pending in another transaction, so a change that
    // was not saved does not appear in the printout.
    db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(s.IBDatabase1, &tr,
                u"SELECT MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE, ORDINICLI, ORDINIFOR, "
                 "PREZZOMEDIO, PREZZOMEDIOPONDERATO, STATUSNEGATIVITA, UBICAZIONE FROM PROGMAG WHERE CODICE=? "
                 "AND COALESCE(ESTENSIONE,'')=? ORDER BY MAGAZZINO, IDAPERTURA");
    // One query serves the whole list: each turn binds another article and opens it again. An
    // article with a row for several warehouses and openings prints one line for each, and an
    // article without progressive rows prints nothing.
    for (const auto &[codice, est] : articoli) {
        q.bind(0, codice);
        q.bind(1, est);
        for (q.open(); !q.eof(); q.next())
            scrivi(QStringLiteral("PROGMAG mag %1 apertura %2 %3%4: giacenza %5, ordini cli %6, ordini for %7, "
                                  "prezzo medio %8, ponderato %9, negativita %10, ubicazione %11")
                       .arg(q.asString("MAGAZZINO"), q.asString("IDAPERTURA"), q.asString("CODICE"),
                            q.isNull("ESTENSIONE") ? QString() : ":" + q.asString("ESTENSIONE"),
                            q.asImporto("QUANTITAPRESENTE").toCanonical(), q.asImporto("ORDINICLI").toCanonical(),
                            q.asImporto("ORDINIFOR").toCanonical(), q.asImporto("PREZZOMEDIO").toCanonical(),
                            q.asImporto("PREZZOMEDIOPONDERATO").toCanonical())
                       .arg(q.asString("STATUSNEGATIVITA"), q.asString("UBICAZIONE")));
    }
}

// The rows of a document, as a transfer wrote them.
void stampaRighe(TTabXForm &s, const QString &tabella, const QString &chiave, const QString &id)
{
    // A separate read-committed transaction: rows the operation wrote in the session's unit show
    // up only once that unit is committed. The callers that save their own work therefore commit
    // first and print afterwards.
    db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    // The two invoice row tables hold the quantity in QUANTITA, the other row tables in
    // QUANTITAINCIFRE. The alias Q lets one loop read both. A new document kind has to be put on
    // the right side of this test or the statement names a column its table does not have.
    const bool fattura = tabella == QLatin1String("RIGHE") || tabella == QLatin1String("RIGHEFATTURECAR");
    // A table or column name cannot be a bound parameter, so the names are composed into the text
    // while the document's key is bound. The callers pass fixed names, or a name the module has
    // already accepted, as SistemaNumerazioneRighe does.
    db::Query q(s.IBDatabase1, &tr,
                db::Sql::Composta(QStringLiteral("SELECT NRIGA, CODICEARTICOLO, DESCRIZIONE, %1 AS Q, PREZZOUNITARIO, IMPORTO, CODIVA, NOTE "
                               "FROM %2 WHERE %3=? ORDER BY NRIGA")
                    .arg(fattura ? "QUANTITA" : "QUANTITAINCIFRE", tabella, chiave)));
    q.bind(0, id.toLongLong());
    // Quantity, price and amount print as blank when they are NULL and as a number when they are
    // zero. The difference matters when checking a transfer, because a purely descriptive row can
    // then be told from a row of zero value.
    for (q.open(); !q.eof(); q.next())
        scrivi(QStringLiteral("%1 riga %2: %3 | %4 | q %5 | prezzo %6 | importo %7 | iva %8 | %9")
                   .arg(tabella, q.asString("NRIGA"), q.asString("CODICEARTICOLO"), q.asString("DESCRIZIONE"),
                        q.isNull("Q") ? QString() : q.asImporto("Q").toString(),
                        q.isNull("PREZZOUNITARIO") ? QString() : q.asImporto("PREZZOUNITARIO").toString(),
                        q.isNull("IMPORTO") ? QString() : q.asImporto("IMPORTO").toString(), q.asString("CODIVA"),
                        q.asString("NOTE")));
}

// --- the serial-number registry -------------------------------------------------
// The registry rows of the serials a document's rows carry, as the step left
// them.
void stampaSeriali(TTabXForm &s, const QString &righe, const QString &chiave, const QString &id)
{
    db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    // The registry is reached with a LEFT JOIN from the document's rows, matching the serial to
    // the registry's barcode. A serial with no registry row still comes back, with the registry
    // columns NULL; an inner join would drop it and hide exactly the case worth seeing. Rows
    // without a serial are left out.
    db::Query q(s.IBDatabase1, &tr,
                db::Sql::Composta(QStringLiteral("SELECT R.NRIGA, R.SERIALE, M.CODICESERIALE, M.PRESENTE, M.RIFLINEADOCINGRESSO, "
                               "M.RIFIDDOCINGRESSO, M.RIFNRIGADOCINGRESSO, M.MAGUBIC, M.UBICAZIONE, M.RIFIDORDWEB, "
                               "M.RIFIDORDIMPEGNO, M.RIFNRIGAORDIMPEGNO, M.RIFLINEADOCUSCITA, M.RIFIDDOCUSCITA, "
                               "M.RIFNRIGADOCUSCITA FROM %1 R LEFT JOIN ANASERMAG M ON M.CODICEBARCODE=R.SERIALE "
                               "WHERE R.%2=? AND R.SERIALE IS NOT NULL ORDER BY R.NRIGA")
                    .arg(righe, chiave)));
    q.bind(0, id.toLongLong());
    // A NULL prints as "-", so an empty reference can be told from one that holds an empty text or
    // a zero.
    auto v = [&](const char *c) { return q.isNull(QLatin1String(c)) ? QStringLiteral("-") : q.asString(QLatin1String(c)); };
    for (q.open(); !q.eof(); q.next()) {
        // CODICESERIALE belongs to the registry side of the join, so a NULL here is read as a
        // serial the registry does not hold. The rest of the line would be all dashes, hence the
        // short message instead.
        if (q.isNull(QStringLiteral("CODICESERIALE"))) {
            scrivi(QStringLiteral("riga %1 seriale %2: non in anagrafica").arg(v("NRIGA"), v("SERIALE")));
            continue;
        }
        scrivi(QStringLiteral("riga %1 seriale %2 (codice %3): presente %4, ingresso %5/%6/%7 ubicazione %8 %9, "
                              "impegno web %10 ordine %11/%12, uscita %13/%14/%15")
                   .arg(v("NRIGA"), v("SERIALE"), v("CODICESERIALE"), v("PRESENTE"), v("RIFLINEADOCINGRESSO"),
                        v("RIFIDDOCINGRESSO"), v("RIFNRIGADOCINGRESSO"), v("MAGUBIC"), v("UBICAZIONE"))
                   .arg(v("RIFIDORDWEB"), v("RIFIDORDIMPEGNO"), v("RIFNRIGAORDIMPEGNO"), v("RIFLINEADOCUSCITA"),
                        v("RIFIDDOCUSCITA"), v("RIFNRIGADOCUSCITA")));
    }
}

// An order row as the documents program selects it: the order movement
// with its row, the quantities to fulfil and cancel now and the back-order
// mark.
documents::RigaDati selezione(TTabXForm &s, bool cliente, const QString &idMov, const QString &evadere,
                              const QString &annullare, const QString &backord, QString &codice)
{
    // The order row is read inside the session's own transaction, the one RiportaRiga then writes
    // in and the tool commits. Reading and carrying are thus one unit of work.
    s.IBTransaction1.start();
    // The movement leads to its order row through document id and row number. Customer orders keep
    // their rows in RIGHEORDC and supplier orders in RIGHEORDF; since it is an inner join, a
    // movement whose order row is gone counts as not found.
    db::Query q(s.IBDatabase1, &s.IBTransaction1,
                db::Sql::Composta(QStringLiteral("SELECT M.ID, M.CODICEARTICOLO AS CODICE, COALESCE(M.ESTENSIONECODICEART,'') AS EST, "
                               "M.QUANTITAORDINATA, M.QUANTITAEVASA, M.QUANTITAANNULLATA, R.DESCRIZIONE, R.NUMERATA, "
                               "R.UDM, R.PREZZOUNITARIO, R.SCONTO, R.SCONTO2, R.SCONTO3, R.PERCPROVVIGIONE, R.AGENTE, "
                               "R.CODIVA, R.NOTE, M.NUMEROSERIALE, M.UBICAZIONEMERCE, M.DATASCADENZAMERCE, "
                               "R.CODICECARTONE, R.SERIALECARTONE, R.SERIALECARTONEASSEGNATO FROM MOVORD M "
                               "JOIN %1 R ON R.CODICEDOCUMENTO=M.RIFIDDOC AND R.NRIGA=M.RIFNRIGADOC WHERE M.ID=?")
                    .arg(cliente ? "RIGHEORDC" : "RIGHEORDF")));
    q.bind(0, idMov.toLongLong());
    q.open();
    if (q.eof())
        throw std::runtime_error(QStringLiteral("Movimento d'ordine %1 non trovato").arg(idMov).toStdString());
    // All selected columns become fields of the record, under the names and aliases of the
    // statement. That is why CODICE and EST can be read by name afterwards, by this function and
    // by its caller.
    documents::RigaDati r = documents::RigaDati::daQuery(q);
    // The Q. fields are what the row carries besides its columns: three copy the order movement's
    // quantities as they stand, while Q.EVADERE and Q.ANNULLARE are the quantities asked for on
    // the command line. With 10 ordered, 4 already fulfilled and 6 asked, the record holds 10, 4
    // and 6.
    r.imposta("Q.ORDINATA", r["QUANTITAORDINATA"]).imposta("Q.EVASA", r["QUANTITAEVASA"]);
    r.imposta("Q.ANNULLATA", r["QUANTITAANNULLATA"]).imposta("Q.EVADERE", evadere).imposta("Q.ANNULLARE", annullare);
    r.imposta("BACKORD", backord);
    codice = r["CODICE"];
    return r;
}

// One entry of the command table, keyed by the operation's name. esegui receives the words after
// that name and returns whether the operation succeeded, which becomes the exit code. Into its
// last parameter it may put the articles it touched, and main prints their progressives
// afterwards, on failure too.
struct Operazione {
    // argomenti is more than help text: controllaArgomenti() parses it and chooses the checks from
    // the names and value lists in it. Renaming ID_ORDINE to a word that argomentoIntero() does
    // not list would silently drop the number check.
    QString argomenti, descrizione;
    std::function<bool(TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &, const QStringList &,
                       QList<std::pair<QString, QString>> &)>
        esegui;
};

// --- guards, order-linked rows, production -----------------------------------------
// A production operation: its failure shown as the guard shows it, and false.
bool protetto(const std::function<bool()> &f)
{
    // ok stays false when f throws, because the assignment is not reached. The caller gets a plain
    // false and goes on to its normal return, so a thrown refusal and a returned one look the same
    // from outside.
    bool ok = false;
    ui::guard([&] { ok = f(); });
    return ok;
}

// The guards around the postings, the deletion of order-linked rows and the
// production from customer orders.
void aggiungiGuardieProduzione(std::map<QString, Operazione> &o)
{
    o["VerificaImpegnato"] = {"ID_ORDINE C|F", "se l'ordine è impegnato e se l'impegno si può annullare",
                              [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                                  if (a.size() != 2)
                                      return false;
                                  const int r = d.VerificaImpegnato(a[0], a[1], ui::interlocutore());
                                  scrivi(QStringLiteral("Esito: %1 (%2)").arg(r).arg(
                                      r == -1  ? QStringLiteral("dati mancanti")
                                      : r == 0 ? QStringLiteral("non impegnato")
                                      : r == 1 ? QStringLiteral("impegnato, annullabile")
                                               : QStringLiteral("impegnato, non annullabile")));
                                  // Only -1, the missing data, is a failure. A commitment that
                                  // cannot be cancelled is still a valid answer to the question,
                                  // so it ends with exit code 0, and a script must read the
                                  // printed number to tell the cases apart.
                                  return r >= 0;
                              }};
    o["VerificaScaricato"] = {
        "ID DDT|DDTCAR|FATTURE|FATTURECAR|CORRISP", "se il documento è scaricato e se la sua fattura ne consente la modifica",
        [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            if (a.size() != 2)
                return false;
            const int r = d.VerificaScaricato(a[0], a[1], ui::interlocutore());
            // The module's result is used directly as the index, so the order of these texts is
            // the order of its codes: 0 not unloaded, 1 unloaded and not invoiced, and so on up to
            // 4. Inserting a text in the middle would shift the later meanings.
            const char *const testi[] = {"non scaricato", "scaricato, non fatturato", "da non toccare",
                                         "non scaricato, fatturato, fattura utilizzabile",
                                         "scaricato, fatturato, fattura utilizzabile"};
            scrivi(QStringLiteral("Esito: %1 (%2)").arg(r).arg(QString::fromUtf8(testi[r])));
            // Code 2, a document that must not be touched, is the one answer reported as a
            // failure; the other states leave the document open to change. A script can thus use
            // the exit code alone as the go-ahead.
            return r != 2;
        }};
    o["PopolaRifMovMagFattura"] = {"DDT|DDTCAR ID", "i movimenti del DDT sulle righe della fattura che ne è nata",
                                   [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a,
                                      auto &) { return a.size() == 2 && d.PopolaRifMovMagFattura(a[0], a[1], ui::interlocutore()); }};
    o["AzzeraRifMovMagFattura"] = {"DDT|DDTCAR ID", "toglie i movimenti del DDT dalle righe della fattura",
                                   [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a,
                                      auto &) { return a.size() == 2 && d.AzzeraRifMovMagFattura(a[0], a[1], ui::interlocutore()); }};
    o["RigeneraRifOrd"] = {"TABELLA_RIGHE COLONNA_DOCUMENTO",
                           "rigenera le righe di riferimento all'ordine mancanti nella numerazione (es. RIGHEDDT "
                           "CODICEDOCUMENTO)",
                           [](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                               if (a.size() != 2)
                                   return false;
                               d.RigeneraRifOrd(a[0], a[1], ui::interlocutore());
                               // The operation gives no result: a table or column it
                               // refused (with its message) is a failure here.
                               const QString t = a[0].trimmed().toUpper(), k = a[1].trimmed().toUpper();
                               // Names are trimmed and put in capitals because Firebird stores
                               // unquoted identifiers that way: "righeddt" has to be looked up as
                               // RIGHEDDT. What is confirmed is that table and column exist, not
                               // how many rows were regenerated.
                               return s.IBDatabase1.tableExists(t) && s.IBDatabase1.columnExists(t, k);
                           }};
    // The articles of a document's order-linked rows, for the progressives printed after.
    auto articoliCollegati = [](TTabXForm &s, const QString &righe, const QString &chiave, const QString &id,
                                QList<std::pair<QString, QString>> &toccati) {
        db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        // DISTINCT keeps an article that stands on several rows from being printed several times,
        // and a NULL extension is read as an empty one, the form stampaProgressivi() compares
        // with. Rows without an article code have no progressives and are skipped.
        db::Query q(s.IBDatabase1, &tr,
                    db::Sql::Composta(QStringLiteral("SELECT DISTINCT CODICEARTICOLO, COALESCE(ESTENSIONECODICE,'') FROM %1 WHERE %2=? AND "
                                   "CODICEARTICOLO IS NOT NULL")
                        .arg(righe, chiave)));
        q.bind(0, id.toLongLong());
        for (q.open(); !q.eof(); q.next())
            toccati << std::pair{q.value(0).toString(), q.value(1).toString()};
    };
    o["EliminaRigheDDT"] = {
        "ID DDT|DDTCAR [SOLO_IMPEGNI 0|1]",
        "toglie dal DDT le righe collegate agli ordini, restituendo le quantita' evase, e rinumera le righe",
        [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &toccati) {
            if (a.size() < 2)
                return false;
            // The value other than DDT falls to the goods-in rows. That is enough because
            // controllaArgomenti() has already refused whatever is not in the list "DDT|DDTCAR" of
            // the description; a third kind added there needs its own case here.
            const QString righe = a[1] == QLatin1String("DDT") ? "RIGHEDDT" : "RIGHEDDTCAR";
            // The articles are collected before the deletion, since afterwards the rows that name
            // them are gone and the progressives changed by it could not be printed.
            articoliCollegati(s, righe, "CODICEDOCUMENTO", a[0], toccati);
            // With a third argument of 1 the removal is limited as SOLO_IMPEGNI says. When the
            // argument is left out, value(2) is an empty text and the flag is false.
            const bool ok = d.EliminaRigheDDT(a[0], a[1], a.value(2) == QLatin1String("1"));
            stampaRighe(s, righe, "CODICEDOCUMENTO", a[0]);
            return ok;
        }};
    o["EliminaRigheOrdFT"] = {
        "ID FATTURE|FATTURECAR [SOLO_IMPEGNI 0|1]",
        "toglie dalla fattura le righe collegate agli ordini, restituendo le quantita' evase, e rinumera le righe",
        [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &toccati) {
            if (a.size() < 2)
                return false;
            const QString righe = a[1] == QLatin1String("FATTURE") ? "RIGHE" : "RIGHEFATTURECAR";
            articoliCollegati(s, righe, "CODICEFATTURA", a[0], toccati);
            const bool ok = d.EliminaRigheOrdFT(a[0], a[1], a.value(2) == QLatin1String("1"));
            stampaRighe(s, righe, "CODICEFATTURA", a[0]);
            return ok;
        }};
    o["EliminaRigheFattura"] = {
        "ID FATTURE|FATTURECAR [MOVIMENTI 0|1]",
        "elimina le righe della fattura con un movimento di magazzino (con 1 anche i movimenti, ricalcolati)",
        [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &toccati) {
            if (a.size() < 2)
                return false;
            const QString righe = a[1] == QLatin1String("FATTURE") ? "RIGHE" : "RIGHEFATTURECAR";
            // Taken before the rows go, as in the two operations above. With the movements flag at
            // 1 the progressives are recalculated, and the printout at the end then shows their
            // new values.
            articoliCollegati(s, righe, "CODICEFATTURA", a[0], toccati);
            const bool ok = d.EliminaRigheFattura(a[0], a[1], a.value(2) == QLatin1String("1") ? 1 : 0);
            stampaRighe(s, righe, "CODICEFATTURA", a[0]);
            return ok;
        }};
    o["SistemaNumerazioneRighe"] = {"ID TABELLA_RIGHE", "rinumera 1, 2, 3 ... le righe di un documento",
                                    [](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a,
                                       auto &) {
                                        if (a.size() != 2)
                                            return false;
                                        const bool ok = d.SistemaNumerazioneRighe(a[0], a[1]);
                                        // A table the module refused is not read here either:
                                        // the name goes into the statement.
                                        if (!ok)
                                            return false;
                                        const QString t = a[1].trimmed().toUpper();
                                        // The key column follows the table: the two invoice row
                                        // tables use CODICEFATTURA, the others CODICEDOCUMENTO.
                                        // The name is normalised first so that the comparison, and
                                        // the one inside stampaRighe(), work on capitals.
                                        stampaRighe(s, t,
                                                    t == "RIGHE" || t == "RIGHEFATTURECAR" ? "CODICEFATTURA"
                                                                                           : "CODICEDOCUMENTO",
                                                    a[0]);
                                        return ok;
                                    }};
    // The kit and its components, for the progressives printed after.
    auto distinta = [](TTabXForm &s, const QString &kit, QList<std::pair<QString, QString>> &toccati) {
        const auto [codice, est] = articolo(kit);
        // The kit itself goes in first, then its components in the order of the bill of materials,
        // and the progressives print in that same order.
        toccati << std::pair{codice, est};
        db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        // Only the kit's direct components are read. A component that is itself a kit is listed as
        // an article and its own components are not followed.
        db::Query q(s.IBDatabase1, &tr,
                    u"SELECT CODICECOMPONENTE, COALESCE(ESTENSIONECODICECOMP,'') FROM DISTINT WHERE "
                     "CODICEARTICOLO=? AND ESTENSIONECODICE=? ORDER BY NRIGA");
        q.bind(0, codice);
        // In this table a kit without an extension is stored under the extension "0", not under
        // NULL or an empty text. The kit AB is therefore looked up as AB with "0"; binding an
        // empty text would miss that row.
        q.bind(1, est.isEmpty() ? QStringLiteral("0") : est);
        for (q.open(); !q.eof(); q.next())
            toccati << std::pair{q.value(0).toString(), q.value(1).toString()};
    };
    o["ProduciArticolo"] = {
        "ID_ORDINE RIGA_TESTATA KIT[:EST] CAUSALE_ORDINE NUMERO DATA SERIE OPERAZIONE CLIENTE QUANTITA [DATA_MOV]",
        "produce kit del blocco d'ordine: scarica i componenti, li disimpegna, carica il kit (un'unica transazione)",
        [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &toccati) {
            if (a.size() < 10)
                return false;
            // Kit and components are noted before production starts, so their progressives are
            // printed even when it is refused, and the user can see that nothing moved.
            distinta(s, a[2], toccati);
            const auto [kit, est] = articolo(a[2]);
            // The movement date is optional and defaults to today. It is read outside protetto(),
            // so a mistyped date is caught by the guard in main, before the module is called.
            const QDate quando = a.size() > 10 ? data(a[10]) : QDate::currentDate();
            // quantita() runs inside the guarded function, as one of the module's arguments. A
            // quantity that is not a number is therefore shown as a refusal and production does
            // not begin.
            return protetto([&] {
                return d.ProduciArticolo(a[0], a[1].toInt(), kit, est, a[3], a[4], a[5], a[6], a[7], a[8],
                                         quantita(a[9]), QDateTime(quando, QTime(0, 0)), ui::interlocutore());
            });
        }};
    o["AnnullaProduzioneOrdine"] = {
        "ID_ORDINE CAUSALE_ORDINE NUMERO DATA OPERAZIONE",
        "annulla la produzione di un ordine: movimenti eliminati, evasione azzerata, progressivi ricalcolati",
        [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            // The count of arguments is tested first and the && stops there, so the module is not
            // called with missing words. The same pattern appears in the other one-line
            // operations.
            return a.size() == 5 && protetto([&] { return d.AnnullaProduzioneOrdine(a[0], a[1], a[2], a[3], a[4]); });
        }};
    o["RidimensionaLancio"] = {
        "ID_ORDINE RIGA_TESTATA KIT[:EST] CAUSALE_ORDINE QUANTITA_DA_TOGLIERE",
        "riduce un kit lanciato: testo d'ordine, movimenti d'ordine, progressivi, lancio e lavorazioni",
        [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &toccati) {
            if (a.size() != 5)
                return false;
            // As for production, the articles are recorded before the launch is reduced, because
            // the progressives of the kit and its components are what the reduction is expected to
            // change.
            distinta(s, a[2], toccati);
            const auto [kit, est] = articolo(a[2]);
            return protetto(
                [&] { return d.RidimensionaLancio(a[0], a[1].toInt(), kit, est, a[3], QString(), QString(), quantita(a[4])); });
        }};
    o["AnnullaLancio"] = {"ID_ORDINE KIT[:EST]", "elimina il lancio di un kit e le sue lavorazioni",
                          [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                              if (a.size() != 2)
                                  return false;
                              const auto [kit, est] = articolo(a[1]);
                              return protetto([&] { return d.AnnullaLancio(a[0], kit, est); });
                          }};
    o["CalcolaQuantitaProdotta"] = {
        "ARTICOLO[:EST] CAUSALE OPERAZIONE", "la quantita' movimentata da un'operazione di produzione",
        [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            if (a.size() != 3)
                return false;
            const auto [c, e] = articolo(a[0]);
            scrivi(QStringLiteral("Quantita': ") + fmt::floatToStr(d.CalcolaQuantitaProdotta(c, e, a[1], a[2])));
            return true;
        }};
}

// --- invoicing delivery and goods-in notes -------------------------------------------

// The header of an invoice: number, party, expenses, stamp duty, totals.
void stampaTestata(TTabXForm &s, const QString &tabella, int id)
{
    // A fresh read-committed transaction, so the header printed is the committed one. If the
    // operation that should have written it failed, what shows is the state the archive was left
    // in.
    db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    // A purchase invoice names its party in CODICEFORNITORE and an invoice of the other table in
    // CODICECLIENTE. The alias PARTE hides the difference from the lines that print it.
    const bool acquisti = tabella == QLatin1String("FATTURECAR");
    db::Query q(s.IBDatabase1, &tr,
                db::Sql::Composta(QStringLiteral("SELECT LINEA, NDOCUMENTO, DATADOCUMENTO, %1 AS PARTE, SPESETRASPORTO, SPESEIMBALLO, "
                               "ARTICOLO15A, BOLLO, TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO, NOTE FROM %2 WHERE ID=?")
                    .arg(acquisti ? "CODICEFORNITORE" : "CODICECLIENTE", tabella)));
    q.bind(0, id);
    q.open();
    // An id with no header prints nothing. That covers a refused generation: the caller prints the
    // key it got and then calls this function without testing the key first.
    if (q.eof())
        return;
    // An amount that is NULL prints as blank, so an expense that was never filled in can be told
    // from one that is zero.
    auto n = [&](const char *c) { return q.isNull(c) ? QString() : q.asImporto(c).toString(); };
    scrivi(QStringLiteral("%1 %2: serie %3 numero %4 del %5, %6 | trasporto %7 imballo %8 | bollo %9 %10 | "
                          "imponibile %11 iva %12 totale %13")
               .arg(tabella)
               .arg(id)
               .arg(q.asString("LINEA"), q.asString("NDOCUMENTO"), q.asDate("DATADOCUMENTO").toString("dd/MM/yyyy"),
                    q.asString("PARTE"), n("SPESETRASPORTO"), n("SPESEIMBALLO"), n("ARTICOLO15A"))
               .arg(q.asString("BOLLO"), n("TOTALEIMPONIBILE"), n("TOTALEIVA"), n("TOTALEDOCUMENTO")));
    if (!q.asString("NOTE").isEmpty())
        scrivi(QStringLiteral("  note: ") + q.asString("NOTE"));
}

void operazioniFatturazione(std::map<QString, Operazione> &o)
{
    // One row for each way of making a header: the operation's name, the table the new header goes
    // to and whether the user supplies the number. The credit note drawn from a goods-in note goes
    // to FATTURE, the same table as the invoice made from a delivery note.
    struct Testata {
        const char *nome, *tabella;
        bool numero;
    };
    const Testata testate[] = {{"GeneraTestataFTDaDDTI", "FATTURE", false},
                               {"GeneraTestataFTCarDaDDTCarI", "FATTURECAR", false},
                               {"GeneraTestataFTCarNumDaDDTCarI", "FATTURECAR", true},
                               {"GeneraTestataNotaCredDaDDTCarI", "FATTURE", false}};
    for (const Testata &t : testate) {
        // The lambda below is stored in the map and outlives this loop, so it captures copies of
        // these locals by value. A reference to t or to the array would dangle by the time main
        // runs the operation.
        const QString nome = QLatin1String(t.nome), tabella = QLatin1String(t.tabella);
        const bool numero = t.numero;
        // The description follows the flag: with numero set a fourth word, NUMERO, comes between
        // date and type. The count tested inside the lambda follows the same flag, and the two
        // have to stay in step.
        o[nome] = {numero ? "ID_NOTA DATA NUMERO TIPO" : "ID_NOTA DATA TIPO",
                   nome.contains("DDTCar") ? "la testata di una fattura d'acquisto (numerata) o nota credito (numerata dal "
                                             "primo riversamento) da un DDT di carico"
                                           : "la testata di una fattura da un DDT, numerata dal primo riversamento",
                   [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                       if (a.size() != (numero ? 4 : 3))
                           return false;
                       // The method is chosen by the operation's name, and the credit note is the
                       // final branch that takes whatever is left. A new row in the table above
                       // without a branch here would quietly run the credit note's method.
                       const int id = nome == "GeneraTestataFTDaDDTI"         ? d.GeneraTestataFTDaDDTI(a[0], a[1], a[2])
                                      : nome == "GeneraTestataFTCarDaDDTCarI" ? d.GeneraTestataFTCarDaDDTCarI(a[0], a[1], a[2])
                                      : numero ? d.GeneraTestataFTCarNumDaDDTCarI(a[0], a[1], a[2], a[3])
                                               : d.GeneraTestataNotaCredDaDDTCarI(a[0], a[1], a[2]);
                       scrivi(QStringLiteral("Chiave: %1").arg(id));
                       stampaTestata(s, tabella, id);
                       // The module gives the key of the new header, and only a positive one means
                       // that a header was made. Key and header are printed before this test, so a
                       // refusal shows as its key with no header line.
                       return id > 0;
                   }};
    }
    // The transfer of a note into an existing document: the operation, the header table and the
    // row table that the printout reads afterwards. Both tables must belong to the same document
    // kind.
    struct Giro {
        const char *nome, *tabella, *righe;
    };
    const Giro giri[] = {{"GiraDDTSuFTI", "FATTURE", "RIGHE"},
                         {"GiraDDTCarSuFTCarI", "FATTURECAR", "RIGHEFATTURECAR"},
                         {"GiraDDTCarSuNotaCredI", "FATTURE", "RIGHE"}};
    for (const Giro &g : giri) {
        const QString nome = QLatin1String(g.nome), tabella = QLatin1String(g.tabella), righe = QLatin1String(g.righe);
        o[nome] = {"ID_NOTA ID_FATTURA [SELEZIONE 0-3]",
                   "riversa una nota nel documento: riferimento, righe, spese, bollo, totali, nota fatturata",
                   [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                       if (a.size() < 2)
                           return false;
                       // SELEZIONE is optional and counts as 0 when left out. The range 0-3 was
                       // already enforced by controllaArgomenti() from the description, so toInt()
                       // meets a number here.
                       const int sel = a.value(2, "0").toInt();
                       const int id = nome == "GiraDDTSuFTI"         ? d.GiraDDTSuFTI(a[0], a[1], sel)
                                      : nome == "GiraDDTCarSuFTCarI" ? d.GiraDDTCarSuFTCarI(a[0], a[1], sel)
                                                                     : d.GiraDDTCarSuNotaCredI(a[0], a[1], sel);
                       // Header and rows are printed whatever the outcome. After a failure they
                       // show the document as it stands in the archive, which tells whether
                       // anything of the note reached it.
                       stampaTestata(s, tabella, a[1].toInt());
                       stampaRighe(s, righe, "CODICEFATTURA", a[1]);
                       return id > 0;
                   }};
    }
    o["FatturaDDT"] = {
        "DATA TIPO SELEZIONE ID_DDT...",
        "fattura i DDT in una sola fattura: la testata dal primo, poi ciascun DDT riversato (i DDT di un cliente), "
        "tutto o niente",
        [](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            // Four words are the least: date, type, selection and one note. The notes start at
            // index 3, so with "31/01/2026 X 0 12 13" the list a.mid(3) holds 12 and 13 and the
            // first note is 12.
            if (a.size() < 4)
                return false;
            const int primo = 3, sel = a[2].toInt();
            // One invoice, one party: every note is billed to the first one's
            // party (its invoice holder, or else its customer), or nothing is
            // written. The first note's own checks are the module's.
            auto parte = [&s](const QString &ddt) {
                db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
                tr.start();
                // The invoice holder wins when the note names one, and CHAR_LENGTH treats a NULL
                // and an empty holder alike. Two notes of different customers can thus share an
                // invoice if both are billed to the same holder.
                db::Query q(s.IBDatabase1, &tr,
                            u"SELECT IIF(COALESCE(CHAR_LENGTH(CODICEINTESTATARIOFATT),0)>0, "
                             "CODICEINTESTATARIOFATT, CODICECLIENTE) FROM DDT WHERE ID=?");
                q.bind(0, ddt.trimmed().toLongLong());
                q.open();
                // An empty optional means that the note does not exist, which differs from a note
                // whose party is blank. The caller needs the difference to choose between its two
                // messages.
                return q.eof() ? std::optional<QString>() : std::optional<QString>(q.value(0).toString());
            };
            // When the first note is missing the whole comparison is skipped, and FatturaDaDDTI
            // meets the missing note itself and decides. For the notes after it the test is made
            // here.
            if (const std::optional<QString> prima = parte(a[primo])) {
                for (const QString &ddt : a.mid(primo + 1)) {
                    const std::optional<QString> questa = parte(ddt);
                    if (!questa) {
                        ui::error(QStringLiteral("Documento DDT ID %1 non trovato").arg(ddt));
                        return false;
                    }
                    // The codes are compared before anything is written, so a mixed list such as
                    // notes 12 and 13 of two customers ends here with a message that names both
                    // notes and both parties.
                    if (*questa != *prima) {
                        ui::error(QStringLiteral("Il DDT ID %1 è intestato a %2, il DDT ID %3 a %4: una fattura ha un "
                                                 "solo intestatario.")
                                      .arg(ddt, *questa, a[primo], *prima));
                        return false;
                    }
                }
            }
            // The header and the transfer of every note are one operation: a
            // failure (a note named twice among them) leaves no invoice, no
            // number taken and no note invoiced.
            const int f = d.FatturaDaDDTI(a.mid(primo), a[0], a[1], sel);
            // A key that is not positive means that no invoice was made, so there is nothing to
            // print. Unlike the single transfers, header and rows are read here only after
            // success.
            if (f <= 0)
                return false;
            stampaTestata(s, "FATTURE", f);
            stampaRighe(s, "RIGHE", "CODICEFATTURA", QString::number(f));
            return true;
        }};
    o["ComponiDicituraRifInFatt"] = {"SERIE DATA NUMERO", "il riferimento alla nota nelle righe della fattura",
                                     [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a,
                                        auto &) {
                                         if (a.size() != 3)
                                             return false;
                                         QString t;
                                         d.ComponiDicituraRifInFatt(a[0], a[1], a[2], t);
                                         scrivi(QStringLiteral("Riferimento: ") + t);
                                         return true;
                                     }};
    o["ComponiDicituraLettEs"] = {"CLIENTE PROTOCOLLO DATA", "il testo d'esenzione della lettera d'intento del cliente",
                                  [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                                      if (a.size() != 3)
                                          return false;
                                      QString t;
                                      d.ComponiDicituraLettEs(a[0], a[1], a[2], t);
                                      scrivi(QStringLiteral("Esenzione: ") + t);
                                      return true;
                                  }};
}

// --- the stock data module's article services ---------------------------------
// The opening diagnostics, price histories, articles from the suppliers'
// price list (the user's parameter "ArchivioListini" names the price-list
// database, opened on the session's second connection), article codes,
// useful quantity, opening values, latest purchase, predecessor chain.

void stampaStorico(TTabXForm &s, const QString &codice, const QString &estensione, const QString &lista)
{
    // Read in its own transaction after the price writer has returned, so the listing shows the
    // committed history. If today's price is missing from it, the writer did not save it.
    db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    // The periods come out from the oldest to the newest. NULLS FIRST puts a price without a start
    // date at the head, as the one valid from the beginning.
    db::Query q(s.IBDatabase1, &tr,
                u"SELECT DATAINIZIOVALIDITA, DATAFINEVALIDITA, PREZZO FROM LISTSCDTNET WHERE IDLISTSC=? AND "
                 "CODICEARTICOLO=? AND ESTCODICE=? ORDER BY DATAINIZIOVALIDITA NULLS FIRST");
    q.bind(0, lista);
    q.bind(1, codice);
    // The price history stores a missing extension as "0", as the bill of materials does, while
    // the article master is compared with an empty text. The article AB has to be searched here as
    // AB with "0".
    q.bind(2, estensione.isEmpty() ? QStringLiteral("0") : estensione);
    // An open end of the period prints as "-": a price without a start date or without an end date
    // has that side NULL.
    auto giorno = [&](int i) { return q.value(i).isNull() ? QStringLiteral("-") : fmt::dateToStr(q.value(i).toDate()); };
    for (q.open(); !q.eof(); q.next())
        scrivi(QStringLiteral("Listino %1 %2: dal %3 al %4 prezzo %5")
                   .arg(lista, codice, giorno(0), giorno(1), q.asImporto(2).toString()));
}

void stampaArticolo(TTabXForm &s, const QString &id)
{
    db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(s.IBDatabase1, &tr,
                u"SELECT ID, CODICE, ESTENSIONE, DESCRIZIONE1, FORNITORE, PREZZOLISTINOFORNITORE, "
                 "PREZZOACQUISTONETTO, PREZZOVENDITA, STATUS FROM ANAMAG WHERE ID=?");
    q.bind(0, id.toLongLong());
    // The id is unique, so at most one line is printed. When an article could not be created and
    // the id is blank, the lookup goes to id 0 and the listing is normally empty.
    for (q.open(); !q.eof(); q.next())
        scrivi(QStringLiteral("ANAMAG id %1: %2%3 | %4 | fornitore %5 | listino %6 | netto %7 | vendita %8 | stato %9")
                   .arg(q.asString("ID"), q.asString("CODICE"),
                        q.isNull("ESTENSIONE") ? QString() : ":" + q.asString("ESTENSIONE"), q.asString("DESCRIZIONE1"),
                        q.asString("FORNITORE"), q.asImporto("PREZZOLISTINOFORNITORE").toString(),
                        q.asImporto("PREZZOACQUISTONETTO").toString(), q.asImporto("PREZZOVENDITA").toString())
                   .arg(q.asString("STATUS")));
}

bool apriListini(TTabXForm &s)
{
    // The parameter's value is first registered under the same name and only then is the
    // connection asked for by that name. Connecting first would look up a name whose value had not
    // been set in this session.
    s.InserisciQRV(QStringLiteral("ArchivioListini"), s.CaricaParametro(QStringLiteral("ArchivioListini")));
    return s.ConnettiDatabase2(QStringLiteral("ArchivioListini"));
}

void aggiungiServiziMagazzino(std::map<QString, Operazione> &o)
{
    o["DiagnosticaApertureMag"] = {"", "porta PROGMAG al tracciato con le aperture (chiede conferma) e crea APERTUREMAG",
                                   [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &,
                                      auto &) { return m.DiagnosticaApertureMag(); }};
    // The four history writers: "ARTICLE LIST PRICE [FLAG]".
    using Storico = std::function<bool(stock::TDataModuleMagF &, const QString &, const QString &, const QString &,
                                       const QString &, bool)>;
    // Two of the adapters leave the flag unnamed because their methods have none; there a fourth
    // word is accepted and has no effect. For the other two it means what the description says,
    // asking or overwriting.
    const std::tuple<const char *, const char *, Storico> storici[] = {
        {"AggiornaStoricoPrezziVendita", "nuovo prezzo di vendita da oggi nello storico (CHIEDI 1: domanda se c'e' gia' "
                                         "un prezzo di oggi)",
         [](stock::TDataModuleMagF &m, const QString &c, const QString &e, const QString &l, const QString &p, bool f) {
             return m.AggiornaStoricoPrezziVendita(c, e, l, p, f);
         }},
        {"AggiornaStoricoPrezziVenditaForza", "nuovo prezzo di vendita da oggi, sostituendo quello di oggi",
         [](stock::TDataModuleMagF &m, const QString &c, const QString &e, const QString &l, const QString &p, bool) {
             return m.AggiornaStoricoPrezziVenditaForza(c, e, l, p);
         }},
        {"AssegnaStoricoPrezziVendita", "nuovo prezzo di vendita da oggi, o in anagrafica se oggi c'e' gia'",
         [](stock::TDataModuleMagF &m, const QString &c, const QString &e, const QString &l, const QString &p, bool) {
             return m.AssegnaStoricoPrezziVendita(c, e, l, p);
         }},
        {"AggiornaStoricoPrezziPubblico", "nuovo prezzo al pubblico da oggi (SOVRASCRIVI 1: sostituisce quello di oggi)",
         [](stock::TDataModuleMagF &m, const QString &c, const QString &e, const QString &l, const QString &p, bool f) {
             return m.AggiornaStoricoPrezziPubblico(c, e, l, p, f);
         }},
    };
    for (const auto &[nome, descrizione, f] : storici) {
        // A structured binding cannot be captured by a lambda in C++17, and the array it refers to
        // is gone once this function returns. The named copy solves both, and the same step recurs
        // in the other table-driven loops.
        const Storico scrittore = f;
        o[QLatin1String(nome)] = {"ARTICOLO[:EST] LISTINO PREZZO [0|1]", QString::fromUtf8(descrizione),
                                  [scrittore](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m,
                                              const QStringList &a, auto &) {
                                      if (a.size() < 3)
                                          return false;
                                      const auto [c, e] = articolo(a[0]);
                                      // prezzo() throws before the writer is entered, so a
                                      // mistyped price leaves the history as it was. A missing
                                      // fourth word reads as an empty text and counts as 0.
                                      const bool ok = scrittore(m, c, e, a[1], prezzo(a[2]), a.value(3) == QLatin1String("1"));
                                      // The history is listed after a refusal too, so the user
                                      // sees which price of today stood in the way.
                                      stampaStorico(s, c, e, a[1]);
                                      return ok;
                                  }};
    }
    using Sinc = bool (stock::TDataModuleMagF::*)(const QString &, const QString &, const QString &, const QString &, bool);
    // The three methods share one signature, so plain member pointers are enough here; no adapter
    // is needed as for the writers above.
    const std::pair<const char *, Sinc> sinc[] = {{"SincStoricoVendita", &stock::TDataModuleMagF::SincStoricoVendita},
                                                  {"SincStoricoPubbl", &stock::TDataModuleMagF::SincStoricoPubbl},
                                                  {"SincStoricoPubblico", &stock::TDataModuleMagF::SincStoricoPubblico}};
    for (const auto &[nome, metodo] : sinc) {
        const Sinc f = metodo;
        o[QLatin1String(nome)] = {"ARTICOLO[:EST] PREZZO LISTINO", "allinea anagrafica e storico dei prezzi (registrato)",
                                  [f](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a,
                                      auto &) {
                                      if (a.size() != 3)
                                          return false;
                                      const auto [c, e] = articolo(a[0]);
                                      // The order of the words differs from the history writers:
                                      // here the price is the second word and the list the third.
                                      // Only the second goes through prezzo(), so swapping the two
                                      // on the command line is normally refused as a bad price.
                                      const bool ok = (m.*f)(c, e, prezzo(a[1]), a[2], true);
                                      stampaStorico(s, c, e, a[2]);
                                      return ok;
                                  }};
    }
    o["StoricoPrezzi"] = {"ARTICOLO[:EST] LISTINO", "le righe di uno storico dei prezzi",
                          [](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                              if (a.size() != 2)
                                  return false;
                              const auto [c, e] = articolo(a[0]);
                              stampaStorico(s, c, e, a[1]);
                              return true;
                          }};
    o["RiversaArtListinoInAnaMag"] = {
        "ID_LISTINO CODICE TIPO [EST]", "crea in anagrafica l'articolo di una riga del listino fornitore",
        [](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
            // The count is tested first, so the price-list database is not opened for a call that
            // lacks arguments. When that connection fails the operation ends as not succeeded
            // without calling the module.
            if (a.size() < 3 || !apriListini(s))
                return false;
            // The extension goes in as asked and is printed again after the call, because the
            // method receives it as a variable, together with the id and the error text. What is
            // printed is the value held when the method returned.
            QString estensione = a.value(3), id, errore;
            const bool ok = m.RiversaArtListinoInAnaMag(a[0], a[1], a[2], estensione, id, errore);
            if (!errore.isEmpty())
                scrivi(errore);
            scrivi(QStringLiteral("Estensione: %1, id: %2").arg(estensione, id));
            stampaArticolo(s, id);
            return ok;
        }};
    o["RiversaArtMulListinoInAnaMag"] = {
        "PRIMO_ID ULTIMO_ID TIPO", "crea in anagrafica gli articoli di un intervallo del listino fornitore (tutti o nessuno)",
        [](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
            if (a.size() != 3 || !apriListini(s))
                return false;
            QString id, errore;
            // The module works on the whole interval, from the first to the last id of the price
            // list, and hands back one id. The articles are not listed singly, so the printed id
            // is the trace of how far the creation got.
            const bool ok = m.RiversaArtMulListinoInAnaMag(a[0], a[1], a[2], id, errore);
            if (!errore.isEmpty())
                scrivi(errore);
            scrivi(QStringLiteral("Ultimo id: ") + id);
            return ok;
        }};
    o["ApplicaDigitEAN"] = {"CODICE", "il codice EAN-13 con la sua cifra di controllo",
                            [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                                if (a.size() != 1)
                                    return false;
                                QString r;
                                // A static method: no session and no archive are needed for the
                                // check digit, and the result comes back through the second
                                // argument.
                                stock::TDataModuleMagF::ApplicaDigitEAN(a[0], r);
                                scrivi(QStringLiteral("EAN: ") + r);
                                return true;
                            }};
    o["GeneraCodiceRandom"] = {"LUNGHEZZA", "un codice casuale mai assegnato, registrato in RANDOMCODE",
                               [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
                                   if (a.size() != 1)
                                       return false;
                                   QString c;
                                   m.GeneraCodiceRandom(a[0].toInt(), c);
                                   scrivi(QStringLiteral("Codice: ") + c);
                                   // An empty text means that no code could be produced. The
                                   // length itself was checked beforehand only as a whole number
                                   // from 0 upwards.
                                   return !c.isEmpty();
                               }};
    o["GeneraCodice3RandomDaCodice1"] = {"ARTICOLO", "il terzo codice dell'articolo (personalizzazione KELM2012)",
                                         [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m,
                                            const QStringList &a, auto &) {
                                             if (a.size() != 1)
                                                 return false;
                                             QString c;
                                             m.GeneraCodice3RandomDaCodice1(a[0], c);
                                             scrivi(QStringLiteral("Terzo codice: ") + c);
                                             return true;
                                         }};
    o["DecodificaQUtile"] = {"ARTICOLO[:EST] [MAGAZZINO APERTURA]",
                             "la quantita' utile (magazzino e apertura correnti, o quelli dati)",
                             [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
                                 // Both optional words or neither: an opening means something only
                                 // within its warehouse. Two words, the article and a warehouse
                                 // alone, pass the argument checks and are refused here.
                                 if (a.size() != 1 && a.size() != 3)
                                     return false;
                                 const auto [c, e] = articolo(a[0]);
                                 QString q;
                                 // With the article alone the module uses the current warehouse
                                 // and opening; with three words they come from the command line.
                                 // Both methods put their text in the same variable, so the line
                                 // printed does not say which one was used.
                                 if (a.size() == 1)
                                     m.DecodificaQUtile(c, e, q);
                                 else
                                     m.DecodificaQUtileMag(c, e, a[1], a[2], q);
                                 scrivi(QStringLiteral("Quantita' utile: ") + q);
                                 return true;
                             }};
    o["DecodificaGiacenzaIniziale"] = {
        "ARTICOLO[:EST] MAGAZZINO APERTURA [DATA]", "giacenza e prezzo medio con cui l'articolo e' entrato nell'apertura",
        [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
            if (a.size() < 3)
                return false;
            const auto [c, e] = articolo(a[0]);
            scrivi(QStringLiteral("Giacenza iniziale %1, prezzo medio iniziale %2")
                       .arg(fmt::floatToStr(m.DecodificaGiacenzaIniziale(c, e, a[1], a[2], a.value(3))),
                            fmt::floatToStr(m.DecodificaPrezzoMedioIniziale(c, e, a[1], a[2], a.value(3)))));
            return true;
        }};
    o["CalcolaInformazioniAggiuntive"] = {
        "ARTICOLO[:EST]", "oneri e costo dell'ultimo acquisto nel magazzino corrente, con la valuta",
        [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
            if (a.size() != 1)
                return false;
            const auto [c, e] = articolo(a[0]);
            // The amounts start at zero and the currency empty, so an article for which the method
            // fills in nothing prints zeros and no stray values.
            double oneri = 0, costo = 0;
            QString valuta;
            m.CalcolaInformazioniAggiuntive(c, e, oneri, costo, valuta);
            scrivi(QStringLiteral("Oneri %1%, costo con oneri %2, valuta %3")
                       .arg(fmt::floatToStr(oneri), fmt::floatToStr(costo), valuta));
            return true;
        }};
    o["ComponiCatenaSarn"] = {"ARTICOLO", "la catena dei predecessori dell'articolo con le distinte di lavorazione",
                              [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
                                  if (a.size() != 1)
                                      return false;
                                  stock::TCatenaSarn catena;
                                  m.ComponiCatenaSarn(a[0], catena);
                                  // One line for each link of the chain, in the order the module
                                  // built it. After the article come its work lists, separated by
                                  // semicolons, each with its id and with its components in
                                  // brackets.
                                  for (const stock::TArticoloCatenaSarn &x : catena) {
                                      QStringList d;
                                      for (const stock::TDistLavCatenaSarn &dl : x.DistinteLavorazione)
                                          d << QStringLiteral("%1 (%2)").arg(dl.IDDistLav).arg(dl.Componenti.join(", "));
                                      scrivi(x.CodiceArticolo + ": " + d.join("; "));
                                  }
                                  return true;
                              }};
}

// --- the operations' arguments ------------------------------------------------------
// Every argument is checked by the name its operation gives it before the
// operation runs: the module's roads read a text that is no number as 0 and
// would write rows for warehouse 0 (or one that does not exist) and call it
// done. A whole number where one is asked, within an INTEGER column; a
// warehouse and an opening the archive holds; one of the values listed.

// The arguments' names that take a whole number.
bool argomentoIntero(const QString &nome)
{
    // Checking goes by exact name: an argument whose name is missing here passes unchecked at this
    // point, whatever it holds. A new operation that takes a key must use one of these names or
    // add its own to the list.
    static const QStringList nomi{"ID",         "ID_ORDINE", "ID_DDT",    "ID_NOTA", "ID_FATTURA",
                                  "ID_DOCUMENTO", "ID_MOVORD", "ID_DDTCAR", "RIGA_TESTATA", "LUNGHEZZA",
                                  "LARGHEZZA",  "SELEZIONE", "MODO",      "MESE",    "ANNO",
                                  "MAGAZZINO",  "APERTURA",  "ID_LISTINO", "PRIMO_ID", "ULTIMO_ID"};
    return nomi.contains(nome);
}

qint64 intero(const QString &nome, const QString &t)
{
    bool ok = false;
    const QString v = t.trimmed();
    // The text must be a number as a whole: "12a" fails and is not cut to 12. The value is read as
    // 64 bits so that one too large for an INTEGER column is recognised rather than wrapped.
    const qint64 n = v.toLongLong(&ok);
    // The plus sign is refused separately because toLongLong() would accept "+5". Zero is allowed
    // and 2147483647 is the highest value; 2147483648 is refused.
    if (!ok || v.startsWith(QLatin1Char('+')) || n < 0 || n > std::numeric_limits<qint32>::max())
        throw std::runtime_error(
            QStringLiteral("%1 non valido: \"%2\" (un numero intero da 0 a %3)")
                .arg(nome, t)
                .arg(std::numeric_limits<qint32>::max())
                .toStdString());
    return n;
}

// The statement must return a single count, and the values are bound in the order of its question
// marks. An answer above zero is a yes.
bool esiste(TTabXForm &s, const db::Sql &sql, const QVariantList &valori)
{
    db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(s.IBDatabase1, &tr, sql);
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    return q.scalar().toInt() > 0;
}

// One argument of the description: its name and, when listed, its values
// ("DDT|DDTCAR", "0|1") or its range ("0-3").
struct Argomento {
    // nome is what argomentoIntero() looks at; valori keeps the list or the range as written, and
    // an empty one means that any value is allowed.
    QString nome, valori;
    // ripetuto makes sense only on the final argument, because values beyond the described ones
    // are checked against the last entry.
    bool facoltativo = false, ripetuto = false;
};

// Turns the help line into checkable entries, one for each value expected. "ID DDT|DDTCAR
// [SOLO_IMPEGNI 0|1]" gives three: ID without a list, an entry named Valore that allows DDT and
// DDTCAR, and an optional SOLO_IMPEGNI that allows 0 and 1.
std::vector<Argomento> argomentiDescritti(const QString &descrizione)
{
    std::vector<Argomento> r;
    const QStringList parti = descrizione.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < parti.size(); ++i) {
        QString t = parti[i];
        Argomento a;
        std::vector<Argomento> seguiti;
        // Only a word that begins with the bracket opens an optional group. "ARTICOLO[:EST]" has
        // its bracket in the middle and stays one compulsory argument under that whole name.
        if (t.startsWith(QLatin1Char('['))) {
            a.facoltativo = true;
            QString tutto = t;
            // The split on spaces has cut the group into pieces, so they are joined again up to
            // the closing bracket: "[SOLO_IMPEGNI" and "0|1]" become one text. The index moves on
            // with them, so the outer loop does not read the pieces a second time.
            while (!tutto.endsWith(QLatin1Char(']')) && i + 1 < parti.size())
                tutto += QLatin1Char(' ') + parti[++i];
            // Takes the brackets off and splits what is inside. "[DATA]" leaves one word,
            // "[MAGAZZINO APERTURA]" two, and "[0|1]" a single word that is itself the list of
            // values.
            const QStringList p = tutto.mid(1, tutto.size() - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            t = p.value(0);
            // "[SOLO_IMPEGNI 0|1]": one argument and its values; "[MAGAZZINO
            // APERTURA]": two optional arguments, each checked by its name.
            const QString secondo = p.value(1);
            // A bar or a dash in the second word marks it as values rather than a name. For that
            // reason an argument's name must not contain a dash; the names in use are joined with
            // underscores.
            if (secondo.contains(QLatin1Char('|')) || secondo.contains(QLatin1Char('-'))) {
                a.valori = secondo;
            } else {
                for (int k = 1; k < p.size(); ++k)
                    seguiti.push_back({p[k], QString(), true, false});
            }
        }
        // The three dots come off before the name is stored, so "ID_DDT..." is checked as ID_DDT
        // and found in the list of whole numbers. Left on, they would make the name unknown to it.
        if (t.endsWith(QLatin1String("..."))) {
            a.ripetuto = true;
            t.chop(3);
        }
        // A bare list such as "ORDC|ORDF" has no name of its own and is called Valore, a word
        // outside the whole-number names. Its check is the list alone.
        if (t.contains(QLatin1Char('|')) || t.contains(QLatin1Char('-'))) {
            a.valori = t;
            a.nome = QStringLiteral("Valore");
        } else {
            a.nome = t;
        }
        r.push_back(a);
        // The other names of an optional group follow the first one, so positions in this vector
        // match positions on the command line. For DecodificaQUtile that gives article, warehouse
        // and opening at 0, 1 and 2.
        r.insert(r.end(), seguiti.begin(), seguiti.end());
    }
    return r;
}

// Runs over the values given, not over those expected: a missing argument is not reported here,
// and each operation tests its own count. Names without a rule pass as well; prices and quantities
// are read by prezzo() and quantita() when the operation runs.
void controllaArgomenti(TTabXForm &s, const QString &descrizione, const QStringList &valori)
{
    const std::vector<Argomento> attesi = argomentiDescritti(descrizione);
    // The last warehouse accepted, kept so that an opening can be checked within it. This works
    // because the descriptions name MAGAZZINO before APERTURA.
    QString magazzino;
    for (int i = 0; i < valori.size() && !attesi.empty(); ++i) {
        // Past the end of the description the last entry is used again. For FatturaDDT, "DATA TIPO
        // SELEZIONE ID_DDT..." has four entries; a fifth word, a second note, is checked as ID_DDT
        // like the fourth.
        const Argomento &a = i < int(attesi.size()) ? attesi[size_t(i)] : attesi.back();
        if (i >= int(attesi.size()) && !a.ripetuto)
            break; // extra words: the operation's own (a text, a note)
        const QString v = valori[i].trimmed();
        if (!a.valori.isEmpty()) {
            const QStringList ammessi = a.valori.split(QLatin1Char('|'));
            const int trattino = int(a.valori.indexOf(QLatin1Char('-')));
            // A range is recognised by a dash that is not at the start and by the absence of bars:
            // "0-3" is one, "0|1" is a list. Only then are the two sides read as numbers.
            const bool intervallo = ammessi.size() == 1 && trattino > 0;
            bool ok = intervallo ? false : ammessi.contains(v);
            if (intervallo) {
                bool n = false;
                const int x = v.toInt(&n);
                // Both ends belong to the range: for "0-3" the values 0 and 3 pass and 4 does not.
                // The plus sign is refused as in intero(), since toInt() would accept it.
                ok = n && !v.startsWith(QLatin1Char('+')) && x >= a.valori.left(trattino).toInt() &&
                     x <= a.valori.mid(trattino + 1).toInt();
            }
            if (!ok)
                throw std::runtime_error(QStringLiteral("%1 non valido: \"%2\" (ammessi: %3)")
                                             .arg(a.nome == QLatin1String("Valore") ? QStringLiteral("Valore")
                                                                                    : a.nome,
                                                  valori[i], a.valori)
                                             .toStdString());
        }
        // An argument can have both a list and a whole-number name: SELEZIONE with "0-3" passes
        // the range first and the number check after it. Entries called Valore leave the loop's
        // turn here.
        if (!argomentoIntero(a.nome))
            continue;
        const qint64 n = intero(a.nome, valori[i]);
        if (a.nome == QLatin1String("MAGAZZINO")) {
            // A warehouse counts as known if it is in the table of warehouses or has at least one
            // opening. Either one is enough, so a warehouse that survives only in its openings can
            // still be recalculated.
            if (!esiste(s,
                        u"SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM MAGAZZINI WHERE CODICE=?) "
                         "OR EXISTS (SELECT 1 FROM APERTUREMAG WHERE MAGAZZINO=?)",
                        {n, n}))
                throw std::runtime_error(
                    QStringLiteral("Magazzino %1 non trovato nell'archivio").arg(n).toStdString());
            magazzino = QString::number(n);
        } else if (a.nome == QLatin1String("APERTURA") && n != 0 && !magazzino.isEmpty()) {
            if (!esiste(s, u"SELECT COUNT(*) FROM APERTUREMAG WHERE MAGAZZINO=? AND IDAPERTURA=?",
                        {magazzino.toLongLong(), n}))
                throw std::runtime_error(QStringLiteral("Apertura %1 del magazzino %2 non trovata nell'archivio")
                                             .arg(n)
                                             .arg(magazzino)
                                             .toStdString());
        }
    }
}

std::map<QString, Operazione> operazioni()
{
    // Each group writes its entries into this one map by name. A name used twice would keep the
    // later entry without a word, so the names have to be unique across all the functions that
    // fill it.
    std::map<QString, Operazione> o;
    aggiungiServiziMagazzino(o);
    o["RicalcolaProgressivi"] = {
        "MAGAZZINO DATA ARTICOLO[:EST]...",
        "ricalcola i progressivi degli articoli come al termine di una registrazione, nell'apertura in vigore alla data",
        [](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &, const QStringList &a, auto &toccati) {
            if (a.size() < 3)
                return false;
            // The articles are all looked up before the write scope opens. One unknown code among
            // several throws here, and none of them is recalculated.
            QList<std::pair<QString, QString>> articoli;
            for (const QString &x : a.mid(2))
                articoli << articoloNoto(s, x);
            // The scope owns the transaction that the recalculation writes in. The commit is the
            // last step, so an exception on the way leaves the scope without it.
            db::WriteScope scope(s.IBDatabase1, db::TransactionParams::concurrencyNoWait());
            stock::TRicalcolatoreProgressivi r(nullptr, &s, scope.transaction());
            // Warehouse and date are set before the articles are added, since the date selects the
            // opening that the articles are recalculated in.
            r.SettaMagazzinoData(a[0].toInt(), data(a[1]));
            for (const auto &x : articoli) {
                toccati << x;
                r.AggiungiArticolo(toccati.last().first, toccati.last().second);
            }
            r.Ricalcola(false);
            scope.commit();
            return true;
        }};
    o["RicalcoloProgMag"] = {
        "MAGAZZINO APERTURA INIZIO FINE ARTICOLO[:EST]",
        "ricalcola la riga progressivi di un articolo per magazzino, apertura e periodo (date gg/mm/aaaa o 0)",
        [](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &, const QStringList &a, auto &toccati) {
            if (a.size() != 5)
                return false;
            // Same lookup as for the group of articles: the recalculation would write a row for a
            // code that does not exist. It stands before the object that does the work is created.
            const auto articolo = articoloNoto(s, a[4]);
            stock::TRicalcoloProgMag r(nullptr, &s);
            // A "0" for the start or the end becomes a null date, the way to leave that side of
            // the period out. Warehouse and opening were already confirmed by
            // controllaArgomenti().
            r.SettaParametri(a[0].toInt(), a[1].toInt(), data(a[2]), data(a[3]));
            toccati << articolo;
            r.CaricaArticolo(toccati.last().first, toccati.last().second);
            r.Ricalcola(true);
            return true;
        }};
    o["RicalcolaSeriale"] = {"SERIALE", "ricalcola i progressivi di un numero di serie",
                             [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
                                 return a.size() == 1 && m.RicalcolaSeriale(a[0]);
                             }};
    o["CalcoloGiacenze"] = {"MAGAZZINO ARTICOLO[:EST]", "ricalcola la giacenza di ogni ubicazione di un articolo",
                            [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
                                if (a.size() != 2)
                                    return false;
                                const auto [c, e] = articolo(a[1]);
                                return m.CalcoloGiacenze(a[0], c, e);
                            }};
    o["AperturaMagazzino"] = {"MAGAZZINO", "l'ultima apertura del magazzino",
                              [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                                  if (a.size() != 1)
                                      return false;
                                  QString r;
                                  d.AperturaMagazzino(a[0], r);
                                  scrivi(QStringLiteral("Apertura: ") + r);
                                  return true;
                              }};
    o["MagazzinoLinea"] = {"SERIE TABELLA_TESTATA ID", "il magazzino di un documento",
                           [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                               if (a.size() != 3)
                                   return false;
                               QString r;
                               d.MagazzinoLinea(a[0], a[1], a[2], r);
                               scrivi(QStringLiteral("Magazzino: ") + r);
                               return true;
                           }};
    o["AssegnaCodiceFornitore"] = {
        "ID_DDTCAR", "copia sulle righe di un DDT di carico il codice articolo del fornitore dell'ordine",
        [](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            // Written in the session's unit, as into a window's: the tool
            // saves its work when it succeeds.
            const bool ok = a.size() == 1 && d.AssegnaCodiceFornitore(a[0]);
            if (ok)
                s.IBTransaction1.commitRetaining();
            return ok;
        }};
    o["RiepilogoFatture"] = {"MESE ANNO", "il riepilogo mensile delle fatture per cliente e fornitore",
                             [](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                                 if (a.size() != 2)
                                     return false;
                                 documents::RiepilogoFatture r(s.IBDatabase1);
                                 // The exclusions come from the session's stored parameters and
                                 // must be set before the calculation, which runs on the next
                                 // call.
                                 r.SettaEsclusioni(s.ValoreTabX("CAUSALI_ESCLUSE_DA_CONS_FT", false),
                                                   s.ValoreTabX("REGISTRI_ESCLUSI_DA_CONS_FT", false));
                                 const bool ok = r.CalcolaProgressivi(a[0], a[1], ui::interlocutore());
                                 // The summary is printed before the outcome is returned, so
                                 // whatever lines were composed before a failure are still shown.
                                 for (const QString &m : r.Memo)
                                     scrivi(m);
                                 return ok;
                             }};
    // The stock postings of documents, their undo, the order commitments:
    // "OPERATION ID".
    using Pubblicata = bool (documents::TDataModuleBruvoElab::*)(const QString &);
    // Twenty operations that take nothing but the document's key. A new method of the same shape
    // needs only a row here; its help text and its saving rule follow from its name, as the code
    // below shows.
    const std::pair<const char *, Pubblicata> perId[] = {
        {"ScaricaArticoliDDTC", &documents::TDataModuleBruvoElab::ScaricaArticoliDDTC},
        {"ScaricaArticoliCorrisp", &documents::TDataModuleBruvoElab::ScaricaArticoliCorrisp},
        {"ScaricaArticoliDDTF", &documents::TDataModuleBruvoElab::ScaricaArticoliDDTF},
        {"ScaricaArticoliFATTC", &documents::TDataModuleBruvoElab::ScaricaArticoliFATTC},
        {"ScaricaArticoliFATTF", &documents::TDataModuleBruvoElab::ScaricaArticoliFATTF},
        {"AnnullaScaricaArticoliDDTC", &documents::TDataModuleBruvoElab::AnnullaScaricaArticoliDDTC},
        {"AnnullaScaricaArticoliCorrisp", &documents::TDataModuleBruvoElab::AnnullaScaricaArticoliCorrisp},
        {"AnnullaScaricaArticoliDDTF", &documents::TDataModuleBruvoElab::AnnullaScaricaArticoliDDTF},
        {"AnnullaScaricaArticoliFATTC", &documents::TDataModuleBruvoElab::AnnullaScaricaArticoliFATTC},
        {"AnnullaScaricaArticoliFATTF", &documents::TDataModuleBruvoElab::AnnullaScaricaArticoliFATTF},
        {"ImpegnoArticoliOrdC", &documents::TDataModuleBruvoElab::ImpegnoArticoliOrdC},
        {"ImpegnoArticoliOrdCLancio", &documents::TDataModuleBruvoElab::ImpegnoArticoliOrdCLancio},
        {"ImpegnoArticoliOrdF", &documents::TDataModuleBruvoElab::ImpegnoArticoliOrdF},
        {"AnnullaImpegnoArticoliOrdC", &documents::TDataModuleBruvoElab::AnnullaImpegnoArticoliOrdC},
        {"AnnullaImpegnoArticoliOrdF", &documents::TDataModuleBruvoElab::AnnullaImpegnoArticoliOrdF},
        {"CheckDataPartenzaCorr", &documents::TDataModuleBruvoElab::CheckDataPartenzaCorr},
        {"CheckDataPartenzaDDT", &documents::TDataModuleBruvoElab::CheckDataPartenzaDDT},
        {"CheckDataPartenzaFT", &documents::TDataModuleBruvoElab::CheckDataPartenzaFT},
        {"CheckDataArrivoDDTCar", &documents::TDataModuleBruvoElab::CheckDataArrivoDDTCar},
        {"CheckDataArrivoFTCar", &documents::TDataModuleBruvoElab::CheckDataArrivoFTCar},
    };
    for (const auto &[nome, metodo] : perId) {
        const Pubblicata m = metodo;
        const QString n = QString::fromLatin1(nome);
        // The help text is chosen from the name, and the order of the tests matters:
        // "AnnullaImpegnoArticoliOrdC" contains Impegno and is caught before the general test for
        // Annulla, which would describe it as the undo of stock movements.
        o[n] = {"ID",
                n.startsWith("Check") ? "completa la data merce mancante di un documento"
                : n.contains("Impegno") ? (n.startsWith("Annulla") ? "annulla l'impegno di un ordine"
                                                                   : "impegna gli articoli di un ordine")
                : n.startsWith("Annulla") ? "annulla i movimenti di magazzino di un documento"
                                          : "registra i movimenti di magazzino di un documento",
                [m, n](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &toccati) {
                    if (a.size() != 1)
                        return false;
                    // The articles the document's movements name, before and after.
                    db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
                    tr.start();
                    // The movements of stock and those of orders are joined with UNION, which also
                    // removes the pairs found in both. The document's key is bound twice, once for
                    // each half.
                    db::Query q(s.IBDatabase1, &tr,
                                u"SELECT DISTINCT CODICEARTICOLO, COALESCE(ESTENSIONECODICEART,'') FROM "
                                 "MOVMAG WHERE RIFIDDOC=? UNION SELECT DISTINCT CODICEARTICOLO, "
                                 "COALESCE(ESTENSIONECODICEART,'') FROM MOVORD WHERE RIFIDDOC=?");
                    q.bind(0, a[0].toLongLong());
                    q.bind(1, a[0].toLongLong());
                    // Used on both sides of the operation. The first call finds the articles whose
                    // movements an undo is about to delete, the second those of movements a
                    // posting has just written; the test with contains() keeps an article found
                    // both times from being listed twice.
                    auto raccogli = [&] {
                        for (q.open(); !q.eof(); q.next())
                            if (!toccati.contains({q.value(0).toString(), q.value(1).toString()}))
                                toccati << std::pair{q.value(0).toString(), q.value(1).toString()};
                        q.close();
                    };
                    raccogli();
                    // The reading transaction is closed before the posting starts and opened again
                    // after it, so it is not held open while the module writes.
                    tr.commit();
                    const bool ok = (d.*m)(a[0]);
                    // The date checks write in the session's unit, as into a
                    // window's: the tool saves its work when they succeed.
                    if (ok && n.startsWith("Check"))
                        s.IBTransaction1.commitRetaining();
                    tr.start();
                    raccogli();
                    return ok;
                }};
    }
    o["CreaPreMovElab"] = {"TIPO ID", "scrive i premovimenti di un documento (TIPO: DDT, DDTCAR, CORRISP, FATTURE, FATTURECAR)",
                           [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                               return a.size() == 2 && d.CreaPreMovElab(a[0], a[1]);
                           }};
    o["AzzeraPreMovElab"] = {"TIPO ID", "elimina i premovimenti di un documento",
                             [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                                 return a.size() == 2 && d.AzzeraPreMovElab(a[0], a[1]);
                             }};
    o["PreTestMovElab"] = {"TIPO ID [DEFINITIVI]",
                           "confronta le righe di un documento con i suoi premovimenti (o movimenti definitivi con 1)",
                           [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                               if (a.size() < 2)
                                   return false;
                               // The final stock movements are compared only when the third word
                               // is exactly 1; without it, or with another text, the comparison is
                               // with the pre-movements.
                               const int r = d.PreTestMovElab(a[0], a[1], a.size() > 2 && a[2] == QLatin1String("1"));
                               scrivi(QStringLiteral("Esito: %1 (%2)")
                                          .arg(r)
                                          .arg(r == 1   ? QStringLiteral("corrispondono")
                                               : r == 0 ? QStringLiteral("non corrispondono o assenti")
                                                        : QStringLiteral("causale non impostata")));
                               // A comparison that finds differences, result 0, still counts as an
                               // operation that ran. Only a negative result, the missing reason
                               // code, gives a failure, so a script has to read the printed
                               // number.
                               return r >= 0;
                           }};
    o["PrezzoArticolo"] = {"CLIENTE DATA QUANTITA ARTICOLO[:EST] [AGENTE]",
                           "il prezzo di un articolo per un cliente dalle procedure dei prezzi dell'archivio",
                           [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
                               if (a.size() < 4)
                                   return false;
                               stock::TArticolo art;
                               // std::tie writes the two halves of the article into the object
                               // that PrezzoArticolo then fills with price, discounts and gift.
                               // One object thus carries the question and the answer.
                               std::tie(art.Codice, art.Estensione) = articolo(a[3]);
                               const bool ok = m.PrezzoArticolo(a[0], a[1], a[2], a.value(4), art);
                               scrivi(QStringLiteral("Prezzo %1, sconti %2 + %3 + %4, provvigione %5, omaggio: soglia %6 "
                                                     "articolo %7%8 quantita %9 multipli %10")
                                          .arg(art.PrezzoVendita.toCanonical(), art.Sconto1.toCanonical(),
                                               art.Sconto2.toCanonical(), art.Sconto3.toCanonical(),
                                               art.Provvigione.toCanonical())
                                          .arg(art.OmaSoglia)
                                          .arg(art.OmaCodice,
                                               art.OmaEstensione.isEmpty() ? QString() : ":" + art.OmaEstensione)
                                          .arg(art.OmaQuantita)
                                          .arg(art.OmaMultipli));
                               return ok;
                           }};
    o["PrezzoDaListSc"] = {"ARTICOLO[:EST] LISTINO DATA", "il prezzo netto di un listino valido alla data",
                           [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
                               if (a.size() != 3)
                                   return false;
                               const auto [c, e] = articolo(a[0]);
                               scrivi(QStringLiteral("Prezzo: %1").arg(m.PrezzoDaListSc(c, e, a[1], data(a[2]))));
                               return true;
                           }};
    o["SettaPrezzoInListSc"] = {"ARTICOLO[:EST] LISTINO PREZZO INIZIO [FINE]",
                                "aggiunge un prezzo netto datato a un listino (registrato)",
                                [](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a, auto &) {
                                    if (a.size() < 4)
                                        return false;
                                    const auto [c, e] = articolo(a[0]);
                                    const bool ok = m.SettaPrezzoInListSc(c, e, a[1], prezzo(a[2]), a[3], a.value(4));
                                    // The module leaves the new price in the session's unit, and
                                    // commitRetaining() saves it while keeping the transaction
                                    // usable. Without this call the price would stay pending when
                                    // the tool ends. The other operations that commit after a
                                    // success follow the same rule.
                                    if (ok)
                                        s.IBTransaction1.commitRetaining();
                                    return ok;
                                }};
    o["RiassegnaPrezzoVendita"] = {"ARTICOLO[:EST] PREZZO", "nuovo prezzo di vendita in anagrafica, con il ricarico",
                                   [](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a,
                                      auto &) {
                                       if (a.size() != 2)
                                           return false;
                                       const auto [c, e] = articolo(a[0]);
                                       const bool ok = m.RiassegnaPrezzoVendita(c, e, prezzo(a[1]));
                                       if (ok)
                                           s.IBTransaction1.commitRetaining();
                                       return ok;
                                   }};
    o["RiassegnaPrezzoListinoForn"] = {"ARTICOLO[:EST] LISTINO",
                                       "nuovo prezzo di listino del fornitore in anagrafica: netto, costo, vendita",
                                       [](TTabXForm &s, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &m, const QStringList &a,
                                          auto &) {
                                           if (a.size() != 2)
                                               return false;
                                           const auto [c, e] = articolo(a[0]);
                                           // The word that the help calls LISTINO is here the new
                                           // list price itself, not the name of a price list, and
                                           // so it goes through prezzo().
                                           const bool ok = m.RiassegnaPrezzoListinoForn(c, e, prezzo(a[1]));
                                           if (ok)
                                               s.IBTransaction1.commitRetaining();
                                           return ok;
                                       }};
    // What differs between the four kinds of document an order can be carried into: row table, key
    // column, header table and the side of the order. The names of the two families of operations
    // are built from nome.
    struct Tipo {
        const char *nome, *righe, *chiave, *testata;
        bool cliente;
    };
    const Tipo tipi[] = {{"DDTC", "RIGHEDDT", "CODICEDOCUMENTO", "DDT", true},
                         {"FTC", "RIGHE", "CODICEFATTURA", "FATTURE", true},
                         {"DDTF", "RIGHEDDTCAR", "CODICEDOCUMENTO", "DDTCAR", false},
                         {"FTF", "RIGHEFATTURECAR", "CODICEFATTURA", "FATTURECAR", false}};
    // The document and the order of a whole-order transfer: the transfer
    // writes its reference rows whatever it is given (an empty "Rif.to a
    // Ordine Numero  del" into a note, rows of no document).
    auto esiste = [](TTabXForm &s, const QString &tabella, const QString &id) {
        bool numero = false;
        const qint64 chiave = id.trimmed().toLongLong(&numero);
        db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(s.IBDatabase1, &tr, db::Sql::Composta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID=?").arg(tabella)));
        q.bind(0, chiave);
        if (!numero || q.scalar().toInt() == 0) {
            ui::error(QStringLiteral("Documento %1 ID %2 non trovato").arg(tabella, id));
            return false;
        }
        return true;
    };
    for (const Tipo &t : tipi) {
        // The stored lambdas need values that live on after the loop, so the fields are copied
        // into locals and captured by value. The same copies serve both operations made in each
        // turn.
        const QString righe = QLatin1String(t.righe), chiave = QLatin1String(t.chiave);
        const QString nome = QLatin1String(t.nome), testata = QLatin1String(t.testata);
        const bool cliente = t.cliente;
        o["RiportaRiga" + nome] = {
            "ID_DOCUMENTO ID_MOVORD Q_EVADERE Q_ANNULLARE [BACKORD]",
            "riporta nel documento la riga d'ordine del movimento, con le quantita' da evadere e da annullare ora",
            [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &toccati) {
                if (a.size() < 4)
                    return false;
                QString codice;
                // selezione() throws when the order movement does not exist, before the document
                // is touched. The back-order mark defaults to "0" when the word is left out.
                const documents::RigaDati r = selezione(s, cliente, a[1], a[2], a[3], a.value(4, "0"), codice);
                // Recorded before the carry, with the extension already turned from NULL into an
                // empty text by the query, so the article's progressives are printed whether or
                // not the row is carried.
                toccati << std::pair{codice, r["EST"]};
                // The last branch takes FTF, so the chain has to cover the kinds of the table
                // above: a fifth kind without a branch would be written as a purchase invoice.
                const bool ok = nome == "DDTC" ? d.RiportaRigaDDTC(a[0], r, "S")
                                : nome == "FTC" ? d.RiportaRigaFTC(a[0], r, "S")
                                : nome == "DDTF" ? d.RiportaRigaDDTF(a[0], r, "S")
                                                 : d.RiportaRigaFTF(a[0], r, "S");
                // The carry joins the session's unit, as a window's: the tool
                // saves it when it succeeds.
                if (ok)
                    s.IBTransaction1.commitRetaining();
                // Comes after the commit on purpose: stampaRighe() reads in a transaction of its
                // own and would not see the carried row while it was still pending in the
                // session's unit.
                stampaRighe(s, righe, chiave, a[0]);
                return ok;
            }};
        o["RiportaTutto" + nome] = {
            nome == "DDTC" ? "ID_DOCUMENTO ID_ORDINE [TUTTE_LE_RIGHE 0|1] [NOTE_ARTICOLI 0|1]"
                           : "ID_DOCUMENTO ID_ORDINE [TUTTE_LE_RIGHE 0|1]",
            "riporta nel documento l'intero ordine (righe di riferimento, righe, evasione, progressivi) in un'unica "
            "transazione",
            [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                // Both ends are looked up, the document in its header table and the order in ORDC
                // or ORDF according to the side. The tests run from left to right and the first
                // failure shows its message, so a wrong document hides a wrong order until it is
                // corrected.
                if (a.size() < 2 || !esiste(s, testata, a[0]) ||
                    !esiste(s, cliente ? QStringLiteral("ORDC") : QStringLiteral("ORDF"), a[1]))
                    return false;
                // Left out, both switches are off. The one for article notes is passed on only for
                // DDTC; the description of the other kinds does not offer it, and a fourth word
                // given to them has no effect.
                const bool tutte = a.value(2) == "1", note = a.value(3) == "1";
                const bool ok = nome == "DDTC" ? d.RiportaTuttoDDTC(a[0], a[1], tutte, note)
                                : nome == "FTC" ? d.RiportaTuttoFTC(a[0], a[1], tutte)
                                : nome == "DDTF" ? d.RiportaTuttoDDTF(a[0], a[1], tutte)
                                                 : d.RiportaTuttoFTF(a[0], a[1], tutte);
                if (ok)
                    s.IBTransaction1.commitRetaining();
                stampaRighe(s, righe, chiave, a[0]);
                return ok;
            }};
    }
    const std::pair<const char *, bool (documents::TDataModuleBruvoElab::*)(const QString &, const QString &)> parti[] = {
        {"ImpostaCliConDDTC", &documents::TDataModuleBruvoElab::ImpostaCliConDDTC},
        {"ImpostaFornConDDTF", &documents::TDataModuleBruvoElab::ImpostaFornConDDTF},
        {"ImpostaCliConFTC", &documents::TDataModuleBruvoElab::ImpostaCliConFTC},
        {"ImpostaFornConFTF", &documents::TDataModuleBruvoElab::ImpostaFornConFTF}};
    for (const auto &[nome, f] : parti) {
        // A named copy of the member pointer, since a structured binding cannot be captured in
        // C++17.
        auto metodo = f;
        o[QLatin1String(nome)] = {"ID_DOCUMENTO CODICE", "il cliente o fornitore con il suo indirizzo sulla testata",
                                  [=](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a,
                                      auto &) {
                                      const bool ok = a.size() == 2 && (d.*metodo)(a[0], a[1]);
                                      if (ok)
                                          s.IBTransaction1.commitRetaining();
                                      return ok;
                                  }};
    }
    o["ComponiRigaRifOrd"] = {"ID_ORDINE", "i riferimenti d'ordine di un ordine cliente",
                              [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                                  if (a.size() != 1)
                                      return false;
                                  QString rif, vs;
                                  // Two separate composers are called on the same order, the
                                  // reference in the program's own words and the customer's. Each
                                  // fills its own text, so one can come out empty without
                                  // affecting the other.
                                  d.ComponiRigaRifOrd(a[0], rif);
                                  d.RiportaRifVsOrdine(a[0], vs);
                                  scrivi(QStringLiteral("Riferimento: ") + rif);
                                  scrivi(QStringLiteral("Riferimento del cliente: ") + vs);
                                  return true;
                              }};
    o["DividiTesto"] = {"LARGHEZZA TESTO", "divide un testo in righe della larghezza data",
                        [](TTabXForm &, documents::TDataModuleBruvoElab &, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                            if (a.size() < 2)
                                return false;
                            QStringList righe;
                            // The words after the width are joined with single spaces, so the text
                            // needs no quotes. A typed backslash and n becomes a line break:
                            // "one\ntwo" is divided as two lines.
                            documents::TDataModuleBruvoElab::DividiTesto(a.mid(1).join(' ').replace("\\n", "\r\n"), a[0].toInt(), righe);
                            for (const QString &r : righe)
                                scrivi("[" + r + "]");
                            return true;
                        }};
    o["MettiBackOrd"] = {"ID_MOVORD BACKORD", "il segno di back order di un movimento d'ordine",
                         [](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                             if (a.size() != 2)
                                 return false;
                             // The record holds just the two fields needed, the movement's key and
                             // the mark. The words are passed as typed; the same reading of the
                             // mark is repeated below to judge the result.
                             d.MettiBackOrd(documents::RigaDati{{"ID", a[0]}, {"BACKORD", a[1]}});
                             // The mark joins the session's unit, as a window's:
                             // the tool saves it (a refused one left nothing).
                             s.IBTransaction1.commitRetaining();
                             // The operation gives no result: done when the movement
                             // now holds the mark (a failure has shown its message).
                             db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
                             tr.start();
                             db::Query q(s.IBDatabase1, &tr, u"SELECT BACKORD FROM MOVORD WHERE ID=?");
                             bool numerico = false;
                             q.bind(0, a[0].trimmed().toLongLong(&numerico));
                             q.open();
                             // A key that is not a number has been looked up as 0, so the flag is
                             // needed besides the test for a missing row.
                             if (!numerico || q.eof())
                                 return false;
                             // The mark as the operation reads it.
                             const QString b = a[1].trimmed();
                             const auto v = documents::numero(b);
                             // An empty mark is done when the column is NULL; a numeric one when
                             // the column holds the same number, so a stored 1 confirms "1". A
                             // text that is no number gives an empty v and ends as a failure, even
                             // if the column held something before.
                             return b.isEmpty() ? q.value(0).isNull()
                                                : v && !q.value(0).isNull() && q.asImporto(0) == *v;
                         }};
    o["EvadiCompleto"] = {"ID_ORDINE ORDC|ORDF", "segna evaso l'ordine senza movimenti aperti",
                          [](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                              if (a.size() != 2)
                                  return false;
                              const bool ok = d.EvadiCompleto(a[0], a[1]);
                              if (ok)
                                  s.IBTransaction1.commitRetaining();
                              return ok;
                          }};
    o["SettaDestinazione"] = {
        "ID_DDT ID_ORDINE ORDC|ORDF [SOMMA_SPESE 0|1]",
        "destinazione, pagamento, banca, spese, note e agente dell'ordine sulla testata del DDT",
        [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            // The fourth word switches on the adding of expenses only when it is exactly 1. The
            // interlocutor is handed over because the module may have to ask or warn before it
            // writes on the header.
            return a.size() >= 3 && d.SettaDestinazione(a[0], a[1], a[2], a.value(3) == "1", ui::interlocutore());
        }};
    o["SettaDestinazioneFT"] = {
        "ID_FATTURA ID_ORDINE FT|ORDF [SOMMA_SPESE 0|1]", "le spese dell'ordine sulla fattura, con il controllo d'esenzione",
        [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            return a.size() >= 3 && d.SettaDestinazioneFT(a[0], a[1], a[2], a.value(3) == "1", ui::interlocutore());
        }};
    o["VerificaDestinazione"] = {"ID_DDT ID_ORDINE ORDC|ORDF", "i controlli di destinazione ed esenzione, senza scrivere",
                                 [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                                     return a.size() == 3 && d.VerificaDestinazione(a[0], a[1], a[2], ui::interlocutore());
                                 }};
    o["PopolaTraspDDT"] = {"ID_DDT ID_ORDINE ORDC|ORDF", "i dati di trasporto dell'ordine su un DDT che non ne ha",
                           [](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                               const bool ok = a.size() == 3 && d.PopolaTraspDDT(a[0], a[1], a[2]);
                               if (ok)
                                   s.IBTransaction1.commitRetaining();
                               return ok;
                           }};
    o["SettaAgeDdtDaOrdC"] = {"ID_ORDINE ID_DDT", "l'agente dell'ordine (o del cliente) sul DDT",
                              [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
                                  return a.size() == 2 && d.SettaAgeDdtDaOrdC(a[0], a[1], ui::interlocutore());
                              }};
    o["PrezzoArticoloFascie"] = {
        "FASCIA ARTICOLO[:EST] QUANTITA [AGENTE]", "il prezzo netto di un articolo nella fascia di prezzo",
        [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            if (a.size() < 3)
                return false;
            // In this operation the article is the second word, after the price band. The agent is
            // optional and reaches the module as an empty text when it is missing.
            const auto [c, e] = articolo(a[1]);
            scrivi(QStringLiteral("Prezzo: ") + d.PrezzoArticoloFascie(a[0], c, e, a[2], a.value(3)).toString());
            return true;
        }};
    aggiungiGuardieProduzione(o);
    operazioniFatturazione(o);
    return o;
}

// The operations with the serial registry's services added.
std::map<QString, Operazione> conSeriali(std::map<QString, Operazione> o)
{
    // The rows of a document kind: "DDTCAR", "FATTURECAR", "DDT", "FATTURE", "ORDC".
    auto righeDi = [](const QString &tipo) {
        // FATTURE and FATTURECAR need their own cases because the names are irregular: the rows of
        // FATTURE are in RIGHE, and both key on CODICEFATTURA. The other kinds follow the rule
        // RIGHE plus the kind, so ORDC gives RIGHEORDC and DDT gives RIGHEDDT.
        const QString t = tipo.toUpper();
        return t == "FATTURE"      ? std::pair{QStringLiteral("RIGHE"), QStringLiteral("CODICEFATTURA")}
               : t == "FATTURECAR" ? std::pair{QStringLiteral("RIGHEFATTURECAR"), QStringLiteral("CODICEFATTURA")}
                                   : std::pair{"RIGHE" + t, QStringLiteral("CODICEDOCUMENTO")};
    };
    auto stampa = [righeDi](TTabXForm &s, const QString &tipo, const QString &id) {
        const auto [righe, chiave] = righeDi(tipo);
        // Printing is limited to these five kinds because the name ends up in the text of the
        // statement. The comparison is with capitals, so a caller that passes a word from the
        // command line converts it first.
        if (tipo == "DDTCAR" || tipo == "FATTURECAR" || tipo == "DDT" || tipo == "FATTURE" || tipo == "ORDC")
            stampaSeriali(s, righe, chiave, id);
    };
    o["VerificaCaricaAnaSerMag"] = {
        "ID 1|0", "controllo d'ingresso dei seriali di un DDT di carico (1) o di una fattura d'acquisto (0): il modo",
        [stampa](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            if (a.size() != 2)
                return false;
            // The second word tells the two sources apart: 1 for a goods-in note, 0 for a purchase
            // invoice. The result is the mode that CaricaSerialeAnaSerMag expects as its third
            // word, so the check is run first and its number handed on.
            const int r = d.VerificaCaricaAnaSerMag(a[0], a[1] == "1", ui::interlocutore());
            scrivi(QStringLiteral("Esito: %1 (%2)")
                       .arg(r)
                       .arg(r == 0   ? QStringLiteral("non caricare")
                            : r == 1 ? QStringLiteral("carico con reingresso")
                                     : QStringLiteral("carico con aggiornamento")));
            stampa(s, a[1] == "1" ? "DDTCAR" : "FATTURECAR", a[0]);
            // Zero means do not load, and it is the only answer reported as a failure. A script
            // may go on to the loading when the exit code is 0, using the mode printed.
            return r != 0;
        }};
    o["CaricaSerialeAnaSerMag"] = {
        "ID 1|0 MODO", "carica in anagrafica seriali i seriali del documento d'ingresso (modo 1 reingresso, 2 aggiornamento)",
        [stampa](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            if (a.size() != 3)
                return false;
            // The mode comes from the command line and is not worked out again here: whoever calls
            // the operation without the check before it answers for the choice between 1 and 2.
            const bool ok = d.CaricaSerialeAnaSerMag(a[0], a[1] == "1", a[2].toInt());
            stampa(s, a[1] == "1" ? "DDTCAR" : "FATTURECAR", a[0]);
            return ok;
        }};
    o["CheckCaricoAnaSerMagDDTCar"] = {
        "ID", "confronta i seriali del DDT di carico con quelli caricati in anagrafica",
        [](TTabXForm &, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            if (a.size() != 1)
                return false;
            // The module returns its comparison as a text, shown as a message whatever it says.
            // The operation ends as succeeded even when the text reports differences.
            ui::information(d.CheckCaricoAnaSerMagDDTCar(a[0]));
            return true;
        }};
    o["AnnullaCaricaSerialeAnaSerMag"] = {
        "ID DDTCAR|FATTURECAR", "toglie dall'anagrafica seriali quelli entrati con il documento, se non movimentati",
        [stampa](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            if (a.size() != 2)
                return false;
            const bool ok = d.AnnullaCaricaSerialeAnaSerMag(a[0], a[1], ui::interlocutore());
            stampa(s, a[1].toUpper(), a[0]);
            return ok;
        }};
    // The checks tell their refusals on the screen.
    using Ordine = std::function<bool(documents::TDataModuleBruvoElab &, const QString &)>;
    const std::tuple<const char *, Ordine, const char *> ordini[] = {
        {"VerificaImpegnoAnaSerMag",
         [](documents::TDataModuleBruvoElab &d, const QString &id) { return d.VerificaImpegnoAnaSerMag(id, ui::interlocutore()); },
         "controlla che i seriali dell'ordine cliente si possano impegnare"},
        {"ImpegnoArticoliAnaSerMag", &documents::TDataModuleBruvoElab::ImpegnoArticoliAnaSerMag,
         "impegna in anagrafica seriali i seriali dell'ordine cliente"},
        {"VerificaAnnullaImpegnoAnaSerMag",
         [](documents::TDataModuleBruvoElab &d, const QString &id) {
             return d.VerificaAnnullaImpegnoAnaSerMag(id, ui::interlocutore());
         },
         "controlla che l'impegno dei seriali dell'ordine si possa annullare"},
        {"AnnullaImpegnoArticoliAnaSerMag", &documents::TDataModuleBruvoElab::AnnullaImpegnoArticoliAnaSerMag,
         "annulla l'impegno dei seriali impegnati dall'ordine"}};
    for (const auto &[nome, metodo, descrizione] : ordini) {
        // Copied out of the array because the array ends with this function, while the lambda is
        // kept in the map that is returned.
        const Ordine m = metodo;
        o[QLatin1String(nome)] = {"ID_ORDINE", QString::fromUtf8(descrizione),
                                  [m, stampa](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &,
                                              const QStringList &a, auto &) {
                                      if (a.size() != 1)
                                          return false;
                                      const bool ok = m(d, a[0]);
                                      // The registry rows are printed after the checks as well as
                                      // after the writing operations, so a refusal can be compared
                                      // at once with the state of the serials.
                                      stampa(s, "ORDC", a[0]);
                                      return ok;
                                  }};
    }
    using Uscita = std::function<bool(documents::TDataModuleBruvoElab &, const QString &, const QString &)>;
    const std::tuple<const char *, Uscita, const char *> uscite[] = {
        {"VerificaScaricaAnaSerMag",
         [](documents::TDataModuleBruvoElab &d, const QString &id, const QString &tipo) {
             return d.VerificaScaricaAnaSerMag(id, tipo, ui::interlocutore());
         },
         "controlla che i seriali del documento d'uscita possano uscire"},
        {"ScaricaSerialeAnaSerMag", &documents::TDataModuleBruvoElab::ScaricaSerialeAnaSerMag,
         "fa uscire dall'anagrafica seriali i seriali del documento"},
        {"AnnullaScaricaSerialeAnaSerMag", &documents::TDataModuleBruvoElab::AnnullaScaricaSerialeAnaSerMag,
         "annulla l'uscita dei seriali del documento"}};
    for (const auto &[nome, metodo, descrizione] : uscite) {
        const Uscita m = metodo;
        o[QLatin1String(nome)] = {"ID DDT|FATTURE", QString::fromUtf8(descrizione),
                                  [m, stampa](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &,
                                              const QStringList &a, auto &) {
                                      if (a.size() != 2)
                                          return false;
                                      const bool ok = m(d, a[0], a[1]);
                                      // Put in capitals because stampa() compares the kind
                                      // exactly; the module gets the word as it was typed.
                                      stampa(s, a[1].toUpper(), a[0]);
                                      return ok;
                                  }};
    }
    o["RiparaAgo"] = {
        "ID_ORDINE SERIALE", "sostituisce il seriale sull'ordine cliente (e nel carrello web) con uno libero",
        [stampa](TTabXForm &s, documents::TDataModuleBruvoElab &d, stock::TDataModuleMagF &, const QStringList &a, auto &) {
            if (a.size() != 2)
                return false;
            // The replacement is printed twice over: first the serials now on the order, then a
            // line from the replacement log with the old serial and the new one.
            const bool ok = d.RiparaAgo(a[0], a[1]);
            stampa(s, "ORDC", a[0]);
            db::Transaction tr(s.IBDatabase1, db::TransactionParams::readCommitted());
            tr.start();
            db::Query q(s.IBDatabase1, &tr,
                        u"SELECT FIRST 1 ID, IDORDINE, NRIGA, SERIALEINIZIALE, SERIALEFINALE, IDPSTOINSCAR "
                         "FROM LOGRIPARAAGO ORDER BY ID DESC");
            q.open();
            if (!q.eof())
                scrivi(QStringLiteral("LOGRIPARAAGO %1: ordine %2 riga %3, %4 -> %5, carrello %6")
                           .arg(q.asString("ID"), q.asString("IDORDINE"), q.asString("NRIGA"),
                                q.asString("SERIALEINIZIALE"), q.asString("SERIALEFINALE"), q.asString("IDPSTOINSCAR")));
            return ok;
        }};
    return o;
}

} // namespace

// Exit code 0 means that the operation succeeded, 1 that it failed or that the session could not
// be opened, and 2 that the command line was not understood. The session is opened only after the
// options and the operation's name have been accepted.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A kit without a mode in its customer's notes asks, as in the program.
    documents::RegistraSceltaEsplosione();
    // QApplication has already removed the options that Qt itself knows, so "-platform offscreen"
    // can stand on the command line without being taken for the operation's name.
    QStringList args = app.arguments().mid(1);
    QString home = QString::fromLocal8Bit(qgetenv("QUADREL_HOME"));
    int utente = 1;
    bool distinte = true;
    // Built before the options are read, because the usage text, which lists the whole table, may
    // be needed at the first wrong option. The table only holds functions; no archive is touched
    // yet.
    const auto ops = conSeriali(operazioni());
    auto uso = [&ops] {
        scrivi(QStringLiteral("uso: quadrel-documenti [--home CARTELLA] [--user N] [--distinte 0|1] OPERAZIONE ARGOMENTI..."));
        for (const auto &[nome, op] : ops)
            scrivi(QStringLiteral("  %1 %2\n      %3").arg(nome, op.argomenti, op.descrizione));
        return 2;
    };
    // Options are recognised only before the operation's name: the loop stops at the first word
    // that does not begin with two dashes. A later word of that form belongs to the operation, for
    // instance inside a text.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString o = args.takeFirst();
        // A mistyped option is refused rather than passed over: the
        // operation would run as another user or on another installation.
        const bool nota = o == QLatin1String("--home") || o == QLatin1String("--user") || o == QLatin1String("--distinte");
        if (!nota || args.isEmpty()) {
            std::fprintf(stderr, "%s\n",
                         (nota ? QStringLiteral("Valore mancante dopo '%1'.") : QStringLiteral("Opzione sconosciuta '%1'."))
                             .arg(o)
                             .toLocal8Bit()
                             .constData());
            return uso();
        }
        if (o == QLatin1String("--home"))
            home = args.takeFirst();
        else if (o == QLatin1String("--user")) {
            bool numero = false;
            const QString u = args.takeFirst();
            utente = u.trimmed().toInt(&numero);
            // Zero and negative numbers are refused as well as texts. toInt() gives 0 for a text
            // that is no number, so the flag is what tells the two apart, and one message covers
            // them all.
            if (!numero || utente <= 0) {
                std::fprintf(stderr, "%s\n",
                             QStringLiteral("Utente non valido: '%1' (un numero).").arg(u).toLocal8Bit().constData());
                return uso();
            }
        } else
            distinte = args.takeFirst() != QLatin1String("0");
    }
    // The folder comes from --home, or else from the environment variable, or else from "install"
    // under the current folder. The last one makes the result depend on where the command is
    // started.
    if (home.isEmpty())
        home = QDir::currentPath() + "/install";
    // The path is made absolute and set before the session is created, since the session looks for
    // its databases from there.
    platform::setHostFolderOverride(QDir(home).absolutePath());
    // The operation's name must match exactly, capitals included. Having tested it here, the later
    // lookup with at() cannot fail.
    if (args.isEmpty() || !ops.count(args.first()))
        return uso();
    fmt::setEntryFormats(false);
    ui::caricaTraduzioniQt();
    // Static, so that the object whose address is installed lives until the program ends, beyond
    // the local objects of main that may still want to show a message.
    static InterazioneSenzaSchermo senzaSchermo;
    const QString piattaforma = QGuiApplication::platformName();
    if (piattaforma == QLatin1String("offscreen") || piattaforma == QLatin1String("minimal"))
        ui::install(&senzaSchermo);
    // Failure is the starting value. The early returns below leave the guarded function without
    // touching it, and so does an exception, so the code is 0 only when the end was reached with
    // success.
    int esito = 1;
    ui::guard([&] {
        // The session is created before the data modules, which all receive its address; local
        // objects are destroyed in reverse order, so it outlives them.
        TTabXForm s(nullptr, 0);
        if (!s.userDatabaseOk())
            return;
        // The user must be set before the archive's parameter is read, as the session's parameters
        // are loaded for that user. A refusal shows the session's own reason and ends with exit
        // code 1.
        if (!s.SetUserPerNum(utente)) {
            ui::error(s.ErroreUtente());
            return;
        }
        s.InserisciQRV(QStringLiteral("Archivio"), s.CaricaParametro(QStringLiteral("Archivio")));
        if (!s.ConnettiDatabase1(QStringLiteral("Archivio")))
            return;
        // Runs on each call, once the archive is connected and before the data modules exist. The
        // operation's arguments are checked only later, so a call with a wrong argument has
        // already passed through this step.
        session::AggiornaArchivio(s.IBDatabase1, entry::moduleArchiveAdditions());
        documents::TDataModuleBruvoElab elab(nullptr, &s);
        stock::TDataModuleMagF mag(nullptr, &s);
        mag.SettaInterlocutore(ui::interlocutore());
        elab.SettaDataModuleMagF(&mag);
        // The documents data module, as the documents side creates it: kits
        // enabled unless --distinte 0.
        stock::TDataModuleVusk vusk(nullptr, &s);
        vusk.SettaInterlocutore(ui::interlocutore());
        vusk.SettaDataModuleMagF(&mag);
        vusk.DistinteAbilitate = distinte;
        // The documents module asks for a customer's price through this hook, and the answer comes
        // from the stock module. The lambda holds a reference to mag, so it must not be called
        // after mag is gone.
        elab.PrezzoArticoloCliente = [&mag](const QString &cliente, const QString &data, const QString &quantita,
                                            const QString &agente, stock::TArticolo &articolo) {
            return mag.PrezzoArticolo(cliente, data, quantita, agente, articolo);
        };
        elab.SettaDataModuleVusk(&vusk);
        elab.SettaInterlocutore(ui::interlocutore());
        const Operazione &op = ops.at(args.first());
        QList<std::pair<QString, QString>> toccati;
        // An operation whose road fails throws the reason: shown, and the
        // operation did not succeed.
        bool ok = false;
        ui::guard([&] {
            // The checks come first and in the same guard: if one throws, esegui is not reached
            // and ok stays false. Both receive the words without the operation's name, so index 0
            // is the first argument in the description and in the lambda alike.
            controllaArgomenti(s, op.argomenti, args.mid(1));
            ok = op.esegui(s, elab, mag, args.mid(1), toccati);
        });
        // Printed after the inner guard, hence also when the operation threw: its reason has been
        // shown by then and this line closes the output with the verdict.
        scrivi(QStringLiteral("%1: %2").arg(args.first(), ok ? QStringLiteral("riuscita") : QStringLiteral("non riuscita")));
        // The reminder of the arguments appears only when none was given. With some given, the
        // cause is more likely to be in the messages already shown.
        if (!ok && (args.size() < 2))
            scrivi(QStringLiteral("argomenti: ") + op.argomenti);
        // Prints the articles the operation put in its list, after failures too; with an empty
        // list it prints nothing. If the reading itself throws, the assignment below is skipped
        // and the exit code stays 1.
        stampaProgressivi(s, toccati);
        esito = ok ? 0 : 1;
    });
    return esito;
}
