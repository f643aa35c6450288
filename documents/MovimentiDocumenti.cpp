// Stock movements of documents: delivery notes, receipts, goods-in notes,
// sales and purchase invoices posted into MOVMAG, and their undo. Each runs
// in the posting frame (CorniceRegistrazione): one transaction, committed
// once at the end with the movements, the rows' references, the header mark
// and the recalculated progressives, or rolled back whole.

#include "documents/CorniceRegistrazione.h"
#include "documents/GeneriScarico.h"
#include "stock/ScritturaDocumenti.h"
#include "stock/ScritturaRigheDocumenti.h"
#include "documents/ScritturaMovimenti.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/TestiRighe.h"
#include "documents/UnitaFinestra.h"
#include "documents/ValoriDocumenti.h"
#include "framework/session/TTabXForm.h"
#include "stock/TRicalcolatoreProgressivi.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"

#include <QRegularExpression>

#include <stdexcept>
#include <vector>

using platform::Importo;

namespace documents {

// Runs the posting and undo of five kinds of document through two routines, scarica and
// annullaScarico, each steered by a constant descriptor holding the kind's column names, switches,
// message words and price function. The entry methods at the end pick the descriptor. A posting
// checks the header and looks for earlier movements, loads the rows through queryRighe, writes a
// movement and a back-reference per row, recalculates and then marks the header. The undo finds
// those movements again by document id with the series or the start of the operation name, so the
// prefixes written here must stay recognisable.
const GenereScarico kDDT{stock::Documento::Ddt, "CODICEDOCUMENTO", "QUANTITAINCIFRE", false, false, false, true,
                         "CODICEEMITTENTE", "DDT ", "lo scarico", "l'annullamento scarico", "ID DDT ",
                         &stock::TDataModuleVusk::CalcolaImportoRigaDDT};
// The empty sub-warehouse column makes the header query select a NULL in its place. The second
// switch marks the kind as having no supplier: neither CODICEFORNITORE nor a sub-warehouse reaches
// its movements, and the default location is not applied.
const GenereScarico kCorrisp{stock::Documento::Corrispettivo, "CODICEDOCUMENTO", "QUANTITAINCIFRE",
                             false, true, false, false,
                             QString(), "CORR. ", "lo scarico", "l'annullamento scarico", "ID Corrisp. ",
                             &stock::TDataModuleVusk::CalcolaImportoRigaCorrisp};
// The first switch makes this a supplier document: arrival date instead of departure date, the
// link to the order movement, and the charges percentage from the notes. The prefix "DDTCAR. "
// does not begin with "DDT " because of the blank in the latter, so a search by start keeps the
// two kinds apart.
const GenereScarico kDDTCar{stock::Documento::DdtCarico, "CODICEDOCUMENTO", "QUANTITAINCIFRE",
                            true, false, false, false,
                            "CODICEDESTINATARIO", "DDTCAR. ", "il carico", "l'annullamento carico", "ID DDT Car. ",
                            &stock::TDataModuleVusk::CalcolaImportoRigaDDTCar};
// Invoices name their key and quantity columns differently from the notes. The third switch leaves
// out rows with DADDT set, which would otherwise be posted a second time after their delivery
// note; the fourth turns on the handling of kit headers and exclusion tags in the row texts.
const GenereScarico kFattura{stock::Documento::Fattura, "CODICEFATTURA", "QUANTITA", false, false, true, true,
                             "CODICESOGGETTOPARTENZAMERCE", "FT. ", "lo scarico", "l'annullamento scarico", "ID Ft. ",
                             &stock::TDataModuleVusk::CalcolaImportoRigaFattura};
const GenereScarico kFatturaCar{stock::Documento::FatturaCarico, "CODICEFATTURA", "QUANTITA",
                                true, false, true, false,
                                "CODICESOGGETTOARRIVOMERCE", "FTCAR. ", "il carico", "l'annullamento carico",
                                "ID Ft. Car. ", &stock::TDataModuleVusk::CalcolaImportoRigaFatturaCar};

// False in a single case, a goods-in note under the KELM2012 customisation. The document is then
// posted without a mark on its header, and a second posting is stopped by the movements found, not
// by SCARICATO.
bool GenereScarico::marcaTestata(TTabXForm *s) const
{
    return !(documento == stock::Documento::DdtCarico &&
             s->ValoreTabX(QStringLiteral("ModelloPersonalizzazioni"), false) == QLatin1String("KELM2012"));
}

// Finds the descriptor by its header table; the match is exact, upper and lower case included. The
// pointer refers to one of the constants above, so the caller must not delete it, and must expect
// nullptr for a table that belongs to none of them.
const GenereScarico *genereDaTabella(const QString &tabella)
{
    // The same list stands in operazioniAltriGeneri: a new kind has to be added to both, or its
    // movements could be taken for those of another kind.
    for (const GenereScarico *g : {&kDDT, &kCorrisp, &kDDTCar, &kFattura, &kFatturaCar})
        if (g->testata() == tabella)
            return g;
    return nullptr;
}

// Gives the starts of operation names that belong to the other kinds: for each of the four others
// its prefix and its header table name followed by a blank, eight texts in all. Searches use them
// to leave out movements of a document that shares the id and series but is of another kind.
QStringList operazioniAltriGeneri(const GenereScarico &g)
{
    QStringList r;
    // Kinds are told apart by address, not by content. The argument must be one of the constants
    // themselves: a copy would match none, and its own prefix would land among the foreign ones.
    for (const GenereScarico *altro : {&kDDT, &kCorrisp, &kDDTCar, &kFattura, &kFatturaCar})
        if (altro != &g)
            r << altro->prefisso << altro->testata() + QLatin1Char(' ');
    return r;
}

// The counterpart of operazioniAltriGeneri: the starts under which this kind's own movements are
// recognised even when their series differs from the header's. The table name form is added when
// it differs from the prefix, so the list holds one or two texts without duplicates.
QStringList operazioniProprie(const GenereScarico &g)
{
    QStringList r{g.prefisso};
    if (const QString t = g.testata() + QLatin1Char(' '); t != g.prefisso)
        r << t;
    return r;
}

// Builds a condition to append to a WHERE, with one placeholder per text. Two texts give " AND NOT
// (COALESCE(col,'') STARTING WITH ? OR COALESCE(col,'') STARTING WITH ?)". The caller must bind
// the same list, in the same order, at that place in the statement.
QString SenzaOperazioniAltrui(const QStringList &altrui, const QString &colonna)
{
    // With no text to exclude the condition vanishes, since an empty "NOT ()" would not be valid
    // SQL.
    if (altrui.isEmpty())
        return QString();
    QStringList inizi;
    // COALESCE keeps movements without an operation name: on a NULL the comparison would be
    // unknown, NOT would leave it unknown, and the row would drop out of the result.
    for (qsizetype k = 0; k < altrui.size(); ++k)
        inizi << QStringLiteral("COALESCE(%1,'') STARTING WITH ?").arg(colonna);
    return QStringLiteral(" AND NOT (") + inizi.join(QStringLiteral(" OR ")) + QStringLiteral(")");
}

namespace {

// Blanks around the number are accepted; an empty or non-numeric text throws. The call in scarica
// stands outside its try blocks, so this exception leaves scarica and reaches its caller.
int interoMagazzino(const QString &testo)
{
    bool ok = false;
    const int w = testo.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' non è un codice di magazzino valido").arg(testo).toStdString());
    return w;
}

// A database error hands over its own QString; any other exception has just the bytes of what(),
// read here in the local encoding. This lets the recalculation steps catch std::exception and
// still show the database text.
QString messaggioDb(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const db::Error *>(&e))
        return d->message();
    return QString::fromLocal8Bit(e.what());
}

// One row to post, as the row query reads it.
struct RigaDaScaricare {
    int nriga = 0;
    QString codice, estensione;
    // Kept as QVariant so that a NULL in the row can reach the movement as NULL rather than as 0
    // or an empty text. The average price comes from the article's progressives, not from the
    // document row.
    QVariant quantita, prezzo, s1, s2, s3, seriale, ubicazione, scadenza, rifMovOrd, prezzoMedio;
    // The notes are kept for the charges tag that scarica looks for; the default location stands
    // in when the row names none.
    QString note, ubicazioneDefault;
};

// The eligible rows of the document: ordinary rows (quantity not 0; for
// delivery notes and sales invoices no kit-header text and no exclusion
// tag; for invoices no row taken over from a note), and, with the kit
// switch, the kit-header rows standing for their kit article; only articles
// of the master whose status is not 2; ordered by row number.
} // namespace

// Builds the statement with the named parameters :ID, :MAG and :APE, some of which occur more than
// once, so they must be bound by name. The kit switch has an effect just for the kinds that also
// have testiRiga set.
QString queryRighe(const GenereScarico &g, bool conKit)
{
    // These columns go into both halves of the union, which must agree in number and order.
    // Customer kinds select a typed NULL as RIFMOVORD, so the reading loop can ask for the column
    // whatever the kind.
    QString campi = QStringLiteral("R.PREZZOUNITARIO, R.SCONTO, R.SCONTO2, R.SCONTO3, R.SERIALE, R.UBICAZIONE, "
                                   "R.DATASCADENZA, R.NOTE, %1 AS RIFMOVORD")
                        .arg(g.fornitore ? QStringLiteral("R.RIFMOVORD") : QStringLiteral("CAST(NULL AS INTEGER)"));
    // A NULL quantity counts as 0 and leaves the row out, as with pure description rows.
    QString ordinarie = QStringLiteral("SELECT R.NRIGA, R.CODICEARTICOLO AS CODART, R.ESTENSIONECODICE AS EST, "
                                       "R.%1 AS QTA, %2 FROM %3 R WHERE R.%4=:ID AND COALESCE(R.%1,0)<>0")
                            .arg(g.quantita, campi, g.righe(), g.chiave);
    // The kit headers are kept out of this half because the second one fetches them: UNION ALL
    // removes no duplicates, and a header with a quantity of its own would be posted twice.
    if (g.testiRiga)
        ordinarie += QStringLiteral(" AND COALESCE(R.DESCRIZIONE,'') NOT STARTING WITH '<**'"
                                    " AND POSITION('%1' IN COALESCE(R.NOTE,''))=0")
                         .arg(TagEsclusoScarico);
    if (g.fattura)
        ordinarie += QStringLiteral(" AND COALESCE(R.DADDT,0)=0");
    QString unione = ordinarie;
    if (conKit && g.testiRiga) {
        // The kit is read from fixed positions of the description: "<**", the code in characters 4
        // to 18, the extension in 20 to 22, the quantity from 26 on. With KIT01 padded to 15
        // characters, "A" at 20 and "12" at 26, the row is article KIT01, extension A, quantity
        // 12. The quantity must consist of digits alone; a text such as "2.5" becomes 0 instead of
        // making the cast fail.
        unione += QStringLiteral(
                      " UNION ALL SELECT R.NRIGA, TRIM(SUBSTRING(R.DESCRIZIONE FROM 4 FOR 15)), "
                      "TRIM(SUBSTRING(R.DESCRIZIONE FROM 20 FOR 3)), "
                      "CASE WHEN SUBSTRING(R.DESCRIZIONE FROM 26) SIMILAR TO '[0-9]+' "
                      "THEN CAST(SUBSTRING(R.DESCRIZIONE FROM 26) AS DECIMAL(15,2)) ELSE 0 END, %1 "
                      "FROM %2 R WHERE R.%3=:ID AND R.DESCRIZIONE STARTING WITH '<**'")
                      .arg(campi, g.righe(), g.chiave);
        // An invoice's kit headers taken over from a delivery note were
        // posted with the note.
        if (g.fattura)
            unione += QStringLiteral(" AND R.DESCRIZIONE NOT STARTING WITH '<**D.D.T' AND COALESCE(R.DADDT,0)=0");
    }
    // A missing extension and an empty one are the same article. The text is a template: its %1 is
    // replaced by the alias P for the progressives and by A for the article master.
    const QString stessoArticolo = QStringLiteral("%1.CODICE=U.CODART AND COALESCE(%1.ESTENSIONE,'')=COALESCE(U.EST,'')");
    // FIRST 1 keeps both subqueries to a single value, and an article without progressives in this
    // warehouse and opening still comes through, with NULL price and location. The EXISTS test, in
    // contrast, drops rows whose article is not in the master.
    return QStringLiteral("SELECT U.*, (SELECT FIRST 1 P.PREZZOMEDIO FROM PROGMAG P WHERE P.MAGAZZINO=:MAG AND "
                          "P.IDAPERTURA=:APE AND %1) AS PREZZOMEDIO, (SELECT FIRST 1 P.UBICAZIONE FROM PROGMAG P "
                          "WHERE P.MAGAZZINO=:MAG AND P.IDAPERTURA=:APE AND %1) AS UBICAZIONE_DEFAULT FROM (%2) U "
                          "WHERE EXISTS (SELECT 1 FROM ANAMAG A WHERE %3 AND COALESCE(A.STATUS,0)<>2) ORDER BY U.NRIGA")
        .arg(QString(stessoArticolo).arg(QStringLiteral("P")), unione, QString(stessoArticolo).arg(QStringLiteral("A")));
}

} // namespace documents

using documents::CorniceRegistrazione;
using documents::GenereScarico;

namespace documents {

// The posting needs both modules, since the price functions and the kit switch live in the
// documents one; the undo passes false because it uses the stock module alone. The user is told
// which one is missing.
bool TDataModuleBruvoElab::moduliAssegnati(bool documenti)
{
    if (!m_mag) {
        Interlocutore().Errore(QStringLiteral("Modulo dati di magazzino non assegnato: operazione non eseguibile."));
        return false;
    }
    if (documenti && !m_vusk) {
        Interlocutore().Errore(QStringLiteral("Modulo dati dei documenti non assegnato: operazione non eseguibile."));
        return false;
    }
    return true;
}

// Reads a percentage from a tag in free text, in any letter case: "<PERCONERI=3,5>" gives 3.5. A
// missing tag and an unreadable value both give 0, which scarica takes as no percentage stated.
double TDataModuleBruvoElab::EstraiPercOneri(const QString &note)
{
    static const QString tag = QStringLiteral("<PERCONERI=");
    const int i = int(note.indexOf(tag, 0, Qt::CaseInsensitive));
    if (i < 0)
        return 0;
    const int inizio = i + int(tag.size());
    // Without a closing bracket the value runs to the end of the notes: "<PERCONERI=4" still gives
    // 4, while "<PERCONERI=4 trasporto" fails the number test below and gives 0.
    const int fine = int(note.indexOf(QLatin1Char('>'), inizio));
    QString valore = (fine < 0 ? note.mid(inizio) : note.mid(inizio, fine - inizio)).trimmed();
    valore.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression numero(QStringLiteral("^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)$"));
    if (!numero.match(valore).hasMatch())
        return 0;
    return valore.toDouble();
}

// Posts one document and returns true once everything is committed. Each earlier return leaves the
// transaction uncommitted, so a failure at the last row also takes back the movements of the rows
// before it.
bool TDataModuleBruvoElab::scarica(const GenereScarico &g, const QString &idTesto)
{
    qint64 id = 0;
    if (!documents::idDocumento(idTesto, id, Interlocutore()) || !moduliAssegnati(true))
        return false;
    // The posting reads the rows as saved: rows the window has not saved
    // would never be posted, the document marked posted all the same.
    if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, g.documento, id)) {
        Interlocutore().Errore(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("eseguire ") + g.azione, g.documento, id));
        return false;
    }
    TTabXForm *s = m_session;
    // All the queries and writers below are given this frame's transaction: the lock, the
    // movements and the recalculation must share it to see one another's uncommitted work.
    CorniceRegistrazione c(*this);
    db::Database &db = c.archivio();
    const QString colonnaData = g.fornitore ? QStringLiteral("DATAARRIVOMERCE") : QStringLiteral("DATAPARTENZAMERCE");

    // The header, its series' warehouse and its type's causal (the type of
    // the same series first when one code is kept under several series).
    db::Query t(db, &c.tr(),
                db::Sql::Composta(QStringLiteral("SELECT H.LINEA, H.TIPODOCUMENTO, H.DATADOCUMENTO, H.NDOCUMENTO, H.CODICECLIENTE, %1, "
                               "H.DIVISA, H.CAMBIO, H.MOSTRAINVALUTA, H.%2 AS DATAMERCE, H.NOTE, %3 AS PARTESUBMAG, "
                               "L.MAGAZZINOCOLLEGATO, (SELECT FIRST 1 T.CAUMAG FROM TIPIDOC T WHERE "
                               "T.TIPODOCUMENTO=H.TIPODOCUMENTO ORDER BY CASE WHEN T.LINEA=H.LINEA THEN 0 ELSE 1 END, "
                               "T.LINEA) AS CAUSALE FROM %4 H LEFT JOIN LINEE L ON L.NOME=H.LINEA WHERE H.ID=?")
                    .arg(g.corrispettivo ? QStringLiteral("CAST(NULL AS VARCHAR(20)) AS CODICEFORNITORE")
                                         : QStringLiteral("H.CODICEFORNITORE"),
                         colonnaData,
                         g.colonnaSubMag.isEmpty() ? QStringLiteral("CAST(NULL AS VARCHAR(20))")
                                                   : QStringLiteral("H.") + g.colonnaSubMag,
                         g.testata())));
    t.bind(0, id);
    t.open();
    // A document that does not exist and a type without a causal both end up with an empty text
    // here and are refused by the same message. Past this check the query stands on a valid row.
    const QString causale = t.eof() ? QString() : t.asString("CAUSALE").trimmed();
    if (causale.isEmpty()) {
        c.errore(QStringLiteral("Causale movimentazione magazzino non impostata nel tipo documento \"%1\" (%2%3).")
                     .arg(t.eof() ? QString() : t.asString("TIPODOCUMENTO"), g.sigla, idTesto));
        return false;
    }
    // A causal the stock causals lack feeds no total: its movements would
    // count in no stock figure while the document stands as posted.
    {
        db::Query k(db, &c.tr(), u"SELECT COUNT(*) FROM CAUMAG1 WHERE CODICE=?");
        k.bind(0, causale);
        if (k.scalar().toLongLong() == 0) {
            c.errore(QStringLiteral("Causale movimentazione magazzino \"%1\" non codificata nel tipo documento \"%2\" "
                                    "(%3%4).")
                         .arg(causale, t.asString("TIPODOCUMENTO"), g.sigla, idTesto));
            return false;
        }
    }
    // The warehouse linked to the series wins; a series without one, or a header whose series is
    // not in LINEE, falls back to the current warehouse of the stock module.
    QString magazzino = t.isNull("MAGAZZINOCOLLEGATO") ? QString() : t.asString("MAGAZZINOCOLLEGATO").trimmed();
    if (magazzino.isEmpty())
        magazzino = m_mag->MagazzinoCorrente;
    const int w = documents::interoMagazzino(magazzino);
    const QString linea = t.asString("LINEA");

    // Posted once: the header is locked for this posting's transaction (a
    // posting of the same document running now fails on the lock, one
    // committed since this transaction began on the update conflict), then
    // its mark and its movements under the causal say whether it was
    // posted already; the movements also tell for a document whose mark is
    // not written (warehouse 0, a goods-in note under KELM2012).
    try {
        db::Query l(db, &c.tr(), db::Sql::Composta(QStringLiteral("SELECT SCARICATO FROM %1 WHERE ID=? WITH LOCK").arg(g.testata())));
        l.bind(0, id);
        const bool marcato = l.scalar().toLongLong() != 0;
        // Its movements are found as its undo finds them: also those
        // written before it moved to another series.
        const QStringList altri = operazioniAltriGeneri(g);
        const QStringList propri = operazioniProprie(g);
        QString sql = QStringLiteral("SELECT FIRST 1 ID FROM MOVMAG WHERE RIFIDDOC=? AND CAUSALE=? AND (RIFLINEADOC=?");
        for (qsizetype k = 0; k < propri.size(); ++k)
            sql += QStringLiteral(" OR COALESCE(NOMEOPERAZIONE,'') STARTING WITH ?");
        db::Query m(db, &c.tr(), db::Sql::Composta(sql + QLatin1Char(')') + SenzaOperazioniAltrui(altri)));
        // The values must follow the order of the placeholders in the text: id, causal, series,
        // the kind's own starts, then the foreign ones. A change to the statement has to be
        // matched here.
        int p = 0;
        m.bind(p++, id);
        m.bind(p++, causale);
        m.bind(p++, linea);
        for (const QString &o : propri)
            m.bind(p++, o);
        for (const QString &o : altri)
            m.bind(p++, o);
        m.open();
        if (marcato || !m.eof()) {
            c.errore(QStringLiteral("Attenzione: %1 dell'%2%3 è già stato eseguito").arg(g.azione, g.sigla, idTesto));
            return false;
        }
    } catch (const db::Error &e) {
        c.errore(db::messaggioPasso(QStringLiteral("Errore interno durante %1 dell'%2%3\r").arg(g.azione, g.sigla, idTesto), e));
        return false;
    }
    const QVariant dataDocumento = t.value(QStringLiteral("DATADOCUMENTO"));
    const QString numero = t.asString("NDOCUMENTO");
    // A missing or non-numeric setting becomes 0 and selects the document date. With a document of
    // 3 March and goods leaving on the 5th, a setting of 1 dates the movements the 5th; if the
    // goods date is empty they keep the 3rd.
    const int criterio = s->ValoreTabX(g.fornitore ? QStringLiteral("CriteriDataArrivo")
                                                   : QStringLiteral("CriteriDataPartenza"),
                                       false)
                             .trimmed()
                             .toInt();
    const QVariant dataMovimento =
        criterio != 0 && !t.isNull("DATAMERCE") ? t.value(QStringLiteral("DATAMERCE")) : dataDocumento;
    QString tipoSubMag, apertura;
    SubMagTipoMagazzino(magazzino, tipoSubMag);
    AperturaMagazzino(magazzino, apertura);
    // The sub-warehouse is recorded when the warehouse has a sub-warehouse type; otherwise the
    // movement gets NULL even if the header names a party.
    const QVariant subMag = tipoSubMag.trimmed().isEmpty() ? QVariant() : documents::nulloSeVuoto(t.value(QStringLiteral("PARTESUBMAG")));
    const double oneriTestata = g.fornitore ? EstraiPercOneri(t.asString("NOTE")) : 0;
    // Header values that go on each movement, copied out because the header query is closed before
    // the rows are read.
    struct Testata {
        QVariant cliente, fornitore, divisa, cambio, inValuta;
    } h{documents::nulloSeVuoto(t.value(QStringLiteral("CODICECLIENTE"))),
        documents::nulloSeVuoto(t.value(QStringLiteral("CODICEFORNITORE"))), t.value(QStringLiteral("DIVISA")),
        t.value(QStringLiteral("CAMBIO")), t.value(QStringLiteral("MOSTRAINVALUTA"))};
    t.close();

    // The rows.
    const bool conKit = m_vusk->DistinteAbilitate &&
                        s->ValoreTabX(QStringLiteral("DisabilitaDistinteDDT"), false) != QLatin1String("1");
    // The rows are read in full before the first write: the loop below updates these same document
    // rows, and the progress display needs their count beforehand.
    std::vector<documents::RigaDaScaricare> righe;
    {
        db::Query r(db, &c.tr(), db::Sql::Composta(documents::queryRighe(g, conKit)));
        r.bind(QStringLiteral("ID"), id);
        r.bind(QStringLiteral("MAG"), w);
        r.bind(QStringLiteral("APE"), apertura.toLongLong());
        for (r.open(); !r.eof(); r.next()) {
            documents::RigaDaScaricare x;
            x.nriga = int(r.asInt("NRIGA"));
            x.codice = r.asString("CODART");
            x.estensione = r.asString("EST");
            x.quantita = r.value(QStringLiteral("QTA"));
            x.prezzo = r.value(QStringLiteral("PREZZOUNITARIO"));
            x.s1 = r.value(QStringLiteral("SCONTO"));
            x.s2 = r.value(QStringLiteral("SCONTO2"));
            x.s3 = r.value(QStringLiteral("SCONTO3"));
            x.seriale = documents::nulloSeVuoto(r.value(QStringLiteral("SERIALE")));
            x.ubicazione = documents::nulloSeVuoto(r.value(QStringLiteral("UBICAZIONE")));
            x.scadenza = r.value(QStringLiteral("DATASCADENZA"));
            x.rifMovOrd = r.value(QStringLiteral("RIFMOVORD"));
            x.note = r.asString("NOTE");
            x.prezzoMedio = r.value(QStringLiteral("PREZZOMEDIO"));
            x.ubicazioneDefault = r.asString("UBICAZIONE_DEFAULT");
            righe.push_back(std::move(x));
        }
    }
    // With no eligible row the method returns false without a message, and the header stays
    // unmarked.
    if (righe.empty())
        return false;
    const int n = int(righe.size());

    // The statements, prepared once.
    documents::ScritturaMovimenti movimenti(db, c.tr());
    stock::ScritturaDocumenti documenti(db, c.tr());
    stock::ScritturaRigheDocumenti scritturaRighe(db, c.tr());
    const bool ubicazioneDefault =
        !g.corrispettivo && s->ValoreTabX(QStringLiteral("AbilitaStoMovMagUbicaz"), false) == QLatin1String("1");
    const QString erroreRiga =
        QStringLiteral("Errore interno durante %1 dell'%2%3\r").arg(g.azione, g.sigla, idTesto);

    for (int k = 0; k < n; ++k) {
        const documents::RigaDaScaricare &x = righe[size_t(k)];
        c.avanza(k + 1, n);
        // The row's own location comes first. The article's default is taken when the row has
        // none, the setting is on and the progressives hold one.
        QVariant ubicazione = x.ubicazione;
        if (ubicazione.isNull() && ubicazioneDefault && !x.ubicazioneDefault.isEmpty())
            ubicazione = x.ubicazioneDefault;
        qint64 idMov = 0;
        try {
            documents::MovimentoMagazzino m;
            m.magazzino = w;
            m.causale = causale;
            m.data = dataMovimento;
            // The name, for example "DDT " with number 125 giving "DDT 125", is what
            // operazioniProprie recognises later, even after the document has changed series. A
            // changed prefix would make the movements already stored harder to find.
            m.nomeOperazione = g.prefisso + numero;
            m.rifIdDoc = id;
            m.rifLineaDoc = linea;
            m.rifDataDoc = dataDocumento;
            m.rifNumDoc = numero;
            m.rifNRigaDoc = x.nriga;
            m.codiceCliente = h.cliente;
            if (!g.corrispettivo)
                m.codiceFornitore = h.fornitore;
            // The kind's own function applies the three discounts. With a fixed 1 as second
            // argument the row's quantity takes no part in the result, and it is stored separately
            // on the movement.
            const Importo prezzo = (m_vusk->*g.importo)(documents::importoDi(x.prezzo), Importo::fromInt(1),
                                                        documents::importoDi(x.s1), documents::importoDi(x.s2),
                                                        documents::importoDi(x.s3));
            m.codiceArticolo = x.codice;
            m.estensioneCodiceArt = documents::nulloSeVuoto(x.estensione);
            m.quantita = QVariant::fromValue(documents::importoDi(x.quantita));
            m.prezzo = QVariant::fromValue(prezzo);
            m.codiceValuta = h.divisa;
            m.cambioAdottato = h.cambio;
            // Outgoing goods carry the article's average price as their purchase price; supplier
            // documents leave this field unset.
            if (!g.fornitore)
                m.prezzoAcquisto = x.prezzoMedio;
            m.numeroSeriale = x.seriale;
            m.ubicazione = ubicazione;
            m.dataScadenza = x.scadenza;
            m.movInValuta = h.inValuta;
            if (!g.corrispettivo)
                m.subMag = subMag;
            if (g.fornitore) {
                // The row's tag comes before the header's. With 4 in the header, a row tagged 2
                // gets 2 and an untagged row gets 4; a row tagged 0 also gets 4, because 0 means
                // none stated. If neither has a value, NULL is stored.
                double oneri = EstraiPercOneri(x.note);
                if (oneri == 0)
                    oneri = oneriTestata;
                m.rifMovOrd = x.rifMovOrd;
                m.percOneri = oneri == 0 ? QVariant() : QVariant(oneri);
            }
            idMov = movimenti.inserisci(m);
        } catch (const db::Error &e) {
            c.errore(db::messaggioPasso(erroreRiga, e));
            return false;
        }
        // Tells the frame which article was touched, ahead of the single recalculation after the
        // loop.
        c.aggiungi(w, x.codice, x.estensione, x.seriale.toString());
        // The stock at the location the movement stored (the row's own, or
        // the article's default it took).
        if (c.gestioneUbicazioni() && !ubicazione.toString().isEmpty() &&
            !m_mag->CalcoloUbicazioneGiacenzeV2(magazzino, ubicazione.toString(), x.codice, x.estensione, c.tr()))
            return false;
        try {
            // Stores the new movement's id on the document row. An update that reaches no row
            // means the row has gone since it was read; throwing here sends it through the same
            // message and rollback as a database error.
            if (scritturaRighe.SegnaMovimentoRiga(g.documento, id, x.nriga, idMov,
                                                  stock::ScritturaRigheDocumenti::Collegamento::Scarico) == 0)
                throw db::Error(QStringLiteral("la riga %1 del documento non esiste più").arg(x.nriga));
        } catch (const db::Error &e) {
            c.errore(db::messaggioPasso(erroreRiga, e));
            return false;
        }
    }
    try {
        // Must come after the last insert, so that the totals include all the movements, and
        // before the commit, so that totals and movements become visible together.
        c.ricalcola();
    } catch (const std::exception &e) {
        c.errore(QStringLiteral("Fallito il ricalcolo progressivi durante %1 %2%3:\r").arg(g.azione, g.sigla, idTesto) +
                 documents::messaggioDb(e));
        return false;
    }
    // The mark comes last and records the warehouse used. No header updated means the document has
    // disappeared, and the whole posting is given up.
    if (g.marcaTestata(s)) {
        try {
            if (documenti.SegnaScaricato(g.documento, id, w) == 0)
                throw db::Error(QStringLiteral("il documento non esiste più"));
        } catch (const db::Error &e) {
            c.errore(QStringLiteral("Fallito aggiornamento %1%2:\r").arg(g.sigla, idTesto) + e.message());
            return false;
        }
    }
    c.commit();
    return true;
}

// Takes a posting back: the movements are collected, deleted one by one, the progressives
// recalculated, then the header mark and the rows' references cleared. Success is reported after
// the commit, as in scarica.
bool TDataModuleBruvoElab::annullaScarico(const GenereScarico &g, const QString &idTesto)
{
    qint64 id = 0;
    if (!documents::idDocumento(idTesto, id, Interlocutore()) || !moduliAssegnati(false))
        return false;
    if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, g.documento, id)) {
        Interlocutore().Errore(
            UnitaFinestra::RifiutoNonSalvato(QStringLiteral("eseguire ") + g.annullamento, g.documento, id));
        return false;
    }
    CorniceRegistrazione c(*this);
    db::Database &db = c.archivio();
    // The series as the posting wrote it on the movements: a document
    // without one has them under the empty series. The causals of its type
    // (posting and pre-movements), the type of the same series first.
    QVariant linea;
    QStringList causaliProprie;
    {
        db::Query t(db, &c.tr(),
                    db::Sql::Composta(QStringLiteral("SELECT COALESCE(H.LINEA,''), (SELECT FIRST 1 T.CAUMAG FROM TIPIDOC T WHERE "
                                   "T.TIPODOCUMENTO=H.TIPODOCUMENTO ORDER BY CASE WHEN T.LINEA=H.LINEA THEN 0 ELSE 1 "
                                   "END, T.LINEA), (SELECT FIRST 1 T.CAUPREMAG FROM TIPIDOC T WHERE "
                                   "T.TIPODOCUMENTO=H.TIPODOCUMENTO ORDER BY CASE WHEN T.LINEA=H.LINEA THEN 0 ELSE 1 "
                                   "END, T.LINEA) FROM %1 H WHERE H.ID=?")
                        .arg(g.testata())));
        t.bind(0, id);
        t.open();
        if (t.eof()) {
            c.errore(QStringLiteral("Impossibile eseguire %1 dell'%2%3: il documento non esiste.")
                         .arg(g.annullamento, g.sigla, idTesto));
            return false;
        }
        linea = t.value(0);
        // Either causal may be empty when the type is missing or incomplete. That does no harm, as
        // the loop below skips empty production causals before it compares.
        causaliProprie << t.value(1).toString().trimmed() << t.value(2).toString().trimmed();
    }
    // The production of a customer order is recorded under the order's id
    // and series with the production causals: an order and a document are
    // numbered apart and may share both, and the production is not the
    // document's (unless its type posts with one of those causals).
    QStringList produzione;
    // A causal set for both production settings is listed once. If the document's type posts with
    // the same causal as a production setting, it is not excluded, or the undo would miss the
    // document's own movements.
    for (const char *nome : {"CauMagScaricoProd", "CauMagCaricoProd"}) {
        const QString causale = ValoreTabX(QLatin1String(nome), false).trimmed();
        if (!causale.isEmpty() && !causaliProprie.contains(causale) && !produzione.contains(causale))
            produzione << causale;
    }
    // The document's movements, pre-movements included, whatever their
    // causal; each is recalculated in the warehouse it names. Those of
    // another kind of document with the same id and series are not its own.
    // Those this kind wrote under the document's id are its own under any
    // series: the document may have moved to another one since.
    using Movimento = CorniceRegistrazione::Movimento;
    // The list is complete before the first deletion, because article, warehouse, serial and
    // location are needed afterwards and can no longer be read from a deleted movement.
    const std::vector<Movimento> movimenti =
        c.movimentiDocumento(QStringLiteral("MOVMAG"), QStringLiteral("UBICAZIONE"), id, linea, QString(),
                             operazioniAltriGeneri(g), produzione, operazioniProprie(g));
    if (movimenti.empty()) {
        // Marked posted with nothing posted (a posting of another program
        // cut short, a mark set by hand): the posting would refuse it as
        // done and this undo would have nothing to undo, so the mark goes
        // and the document can be posted again.
        bool marcato = false;
        // Mark and row references are cleared together and committed at once; no progressives are
        // recalculated because no movement is removed. An unmarked document falls through to the
        // refusal below.
        try {
            db::Query m(db, &c.tr(), db::Sql::Composta(QStringLiteral("SELECT COALESCE(SCARICATO,0) FROM %1 WHERE ID=?")
                                                           .arg(g.testata())));
            m.bind(0, id);
            marcato = m.scalar().toLongLong() != 0;
            if (marcato) {
                stock::ScritturaDocumenti(db, c.tr()).TogliScaricato(g.documento, id);
                stock::ScritturaRigheDocumenti(db, c.tr()).TogliMovimentiRighe(g.documento, id);
                c.commit();
                return true;
            }
        } catch (const db::Error &e) {
            c.errore(QStringLiteral("Fallito aggiornamento %1%2:\r").arg(g.sigla, idTesto) + e.message());
            return false;
        }
        c.errore(QStringLiteral("Impossibile eseguire %1 dell'%2%3: il documento non ha movimenti di magazzino.")
                     .arg(g.annullamento, g.sigla, idTesto));
        return false;
    }
    const int n = int(movimenti.size());
    documents::ScritturaMovimenti scrittura(db, c.tr());
    for (int k = 0; k < n; ++k) {
        const Movimento &x = movimenti[size_t(k)];
        c.avanza(k + 1, n);
        try {
            // The deletion precedes the location count below, which runs in the same transaction
            // and so works on stock that no longer contains this movement.
            scrittura.eliminaMovimento(x.id);
        } catch (const db::Error &e) {
            c.errore(db::messaggioPasso(QStringLiteral("Errore interno durante %1 dell'%2%3\r").arg(g.annullamento, g.sigla, idTesto), e));
            return false;
        }
        c.aggiungi(x.magazzino, x.codice, x.estensione, x.seriale);
        // The location is the one stored on the movement, so an article's default taken at posting
        // time is brought up to date as well.
        if (c.gestioneUbicazioni() && !x.ubicazione.isEmpty() &&
            !m_mag->CalcoloUbicazioneGiacenzeV2(QString::number(x.magazzino), x.ubicazione, x.codice, x.estensione,
                                                c.tr()))
            return false;
    }
    try {
        c.ricalcola();
    } catch (const std::exception &e) {
        c.errore(QStringLiteral("Fallito il ricalcolo progressivi durante %1 %2%3:\r")
                     .arg(g.annullamento, g.sigla, idTesto) +
                 documents::messaggioDb(e));
        return false;
    }
    try {
        // Done for documents posted without a mark too; unlike the posting, the undo does not
        // refuse when there was nothing to clear.
        stock::ScritturaDocumenti(db, c.tr()).TogliScaricato(g.documento, id);
    } catch (const db::Error &e) {
        c.errore(QStringLiteral("Fallito aggiornamento %1%2:\r").arg(g.sigla, idTesto) + e.message());
        return false;
    }
    try {
        // Without this step the rows would go on pointing to movements that have been deleted.
        stock::ScritturaRigheDocumenti(db, c.tr()).TogliMovimentiRighe(g.documento, id);
    } catch (const db::Error &e) {
        c.errore(QStringLiteral("Fallito aggiornamento righe %1%2:\r").arg(g.sigla, idTesto) + e.message());
        return false;
    }
    c.commit();
    return true;
}

// In these pairs the plain name forwards to the V2 one, which hands the descriptor to scarica; a
// change in behaviour belongs in scarica or in the descriptor.
bool TDataModuleBruvoElab::ScaricaArticoliDDTC(const QString &id) { return ScaricaArticoliDDTCV2(id); }
bool TDataModuleBruvoElab::ScaricaArticoliDDTCV2(const QString &id) { return scarica(documents::kDDT, id); }
bool TDataModuleBruvoElab::ScaricaArticoliCorrisp(const QString &id) { return ScaricaArticoliCorrispV2(id); }
bool TDataModuleBruvoElab::ScaricaArticoliCorrispV2(const QString &id) { return scarica(documents::kCorrisp, id); }
// Despite the name this loads stock: the descriptor's supplier switch and the causal of the
// document type set it apart from an outgoing note.
bool TDataModuleBruvoElab::ScaricaArticoliDDTF(const QString &id) { return ScaricaArticoliDDTFV2(id); }
bool TDataModuleBruvoElab::ScaricaArticoliDDTFV2(const QString &id) { return scarica(documents::kDDTCar, id); }
bool TDataModuleBruvoElab::ScaricaArticoliFATTC(const QString &id) { return ScaricaArticoliFATTCV2(id); }
bool TDataModuleBruvoElab::ScaricaArticoliFATTCV2(const QString &id) { return scarica(documents::kFattura, id); }
bool TDataModuleBruvoElab::ScaricaArticoliFATTF(const QString &id) { return ScaricaArticoliFATTFV2(id); }
bool TDataModuleBruvoElab::ScaricaArticoliFATTFV2(const QString &id) { return scarica(documents::kFatturaCar, id); }

// An undo must use the same descriptor as its posting: the header table, the row table and the
// prefixes that identify the movements all depend on it.
bool TDataModuleBruvoElab::AnnullaScaricaArticoliDDTC(const QString &id) { return AnnullaScaricaArticoliDDTCV2(id); }
bool TDataModuleBruvoElab::AnnullaScaricaArticoliDDTCV2(const QString &id) { return annullaScarico(documents::kDDT, id); }
bool TDataModuleBruvoElab::AnnullaScaricaArticoliCorrisp(const QString &id)
{
    return AnnullaScaricaArticoliCorrispV2(id);
}
bool TDataModuleBruvoElab::AnnullaScaricaArticoliCorrispV2(const QString &id)
{
    return annullaScarico(documents::kCorrisp, id);
}
bool TDataModuleBruvoElab::AnnullaScaricaArticoliDDTF(const QString &id) { return AnnullaScaricaArticoliDDTFV2(id); }
bool TDataModuleBruvoElab::AnnullaScaricaArticoliDDTFV2(const QString &id)
{
    return annullaScarico(documents::kDDTCar, id);
}
bool TDataModuleBruvoElab::AnnullaScaricaArticoliFATTC(const QString &id) { return AnnullaScaricaArticoliFATTCV2(id); }
bool TDataModuleBruvoElab::AnnullaScaricaArticoliFATTCV2(const QString &id)
{
    return annullaScarico(documents::kFattura, id);
}
bool TDataModuleBruvoElab::AnnullaScaricaArticoliFATTF(const QString &id) { return AnnullaScaricaArticoliFATTFV2(id); }
bool TDataModuleBruvoElab::AnnullaScaricaArticoliFATTFV2(const QString &id)
{
    return annullaScarico(documents::kFatturaCar, id);
}

} // namespace documents
