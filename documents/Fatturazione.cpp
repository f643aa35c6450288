// The document-processing data module's invoicing of notes: sales invoices
// from delivery notes, purchase invoices and credit notes from goods-in
// notes (their headers, the transfers of the notes into them) and the
// reference and exemption texts.
//
// A header is written with its number, complete from the note, by one
// INSERT in the transaction that holds the series' turn, committed once: a
// failure leaves no header behind holding a number. A transfer writes in a
// transaction of its own, started afresh (it sees the committed header and
// rows), marks the note first and commits once: its reads of the invoice
// (the next row number, the exempt total for the stamp duty, the totals)
// see its own rows. Every value is bound.

#include "documents/Fatturazione.h"
#include "platform/db/InUso.h"
#include "stock/ScritturaDocumenti.h"
#include "stock/ScritturaRigheDocumenti.h"

#include "documents/TDataModuleBruvoElab.h"
#include "documents/TestiRighe.h"
#include "documents/UnitaFinestra.h"
#include "framework/session/TTabXForm.h"
#include "platform/db/CursoreChiuso.h"
#include "platform/core/DataTesto.h"
#include "platform/db/WriteScope.h"
#include "stock/NumerazioneDocumenti.h"
#include "stock/TDataModuleVusk.h"

#include <QFile>
#include <QSet>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

using platform::Importo;

namespace documents {

QString CondizioneSelezione(int selezione, bool esclusione)
{
    switch (selezione) {
    case 0:
        return esclusione ? QStringLiteral("AND(COALESCE(NOTE,'') NOT CONTAINING '<ESCL. FATT.>')") : QString();
    case 1:
        return QStringLiteral("AND(CODICEARTICOLO IS NOT NULL)");
    case 2:
        return QStringLiteral("AND((CODICEARTICOLO IS NOT NULL)\nOR(NOTE CONTAINING '<DESC. AGG.>'))");
    case 3:
        return QStringLiteral("AND((COALESCE(QUANTITAINCIFRE,0)<>0)\nOR(NOTE CONTAINING '<DESC. AGG.>'))");
    default:
        return QString();
    }
}

QStringList RigheRiferimento(const QString &testo, int larghezza, bool rigaVuota)
{
    QStringList righe;
    QString riga;
    for (const QChar c : testo) {
        if (c == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char('\r')) {
            righe << riga;
            riga.clear();
            continue;
        }
        riga += c;
        if (larghezza > 0 && riga.size() >= larghezza) {
            righe << riga;
            riga.clear();
        }
    }
    if (!riga.isEmpty())
        righe << riga;
    if (rigaVuota)
        righe << QString();
    return righe;
}

QString NotaNoStampa(const QString &nota, const QString &descrizione, const QStringList &tag)
{
    const QString d = descrizione.toUpper();
    for (const QString &t : tag)
        if (!t.isEmpty() && d.contains(t.toUpper()))
            return nota + (nota.isEmpty() ? QString() : QStringLiteral("\r")) + TagNoStampaFattura;
    return nota;
}

QString CodiceNegozio(const QString &ragioneSociale)
{
    const qsizetype i = ragioneSociale.indexOf(QLatin1String("COD."), 0, Qt::CaseInsensitive);
    if (i < 0)
        return ragioneSociale;
    return ragioneSociale.left(i) + QStringLiteral("COD.NEG.") + ragioneSociale.mid(i + 4);
}

Importo ImpostazioneImporto(const QString &testo)
{
    return Importo::fromCanonical(testo.trimmed()).value_or(Importo());
}

namespace {

using documents::CondizioneSelezione;

// A note's key or a date handed as text.
qint64 chiaveDa(const QString &testo)
{
    bool ok = false;
    const qint64 v = testo.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' non è una chiave valida").arg(testo).toStdString());
    return v;
}

QDate dataDa(const QString &testo)
{
    const QDate d = fmt::dataDaGgMmAaaa(testo.trimmed());
    if (!d.isValid())
        throw std::invalid_argument(QStringLiteral("'%1' non è una data valida").arg(testo).toStdString());
    return d;
}

QString apici(QString t) { return t.replace(QLatin1Char('\''), QChar(0x00B4)); }

// A series' reference template filled with the note's date and number;
// empty when the series has none or asks for none.
QString riferimentoDa(const QString &modello, const QString &data, const QString &numero)
{
    if (modello.isEmpty() || modello.contains(QLatin1String("NESSUNRIFERIMENTO")))
        return QString();
    return QString(modello).replace(QLatin1String("DATADOC"), data).replace(QLatin1String("NUMERODOC"), numero);
}

// A text bound as it is, NULL when empty.
QVariant testoONull(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }
// A value read, bound back: NULL and the empty text as NULL.
QVariant valoreONull(const QVariant &v)
{
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return QVariant();
    return v;
}

void salvaTesto(const QString &file, const QString &testo)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(testo.toUtf8());
}

// The kinds of invoicing: the note's kind, the invoice's (by its side), and
// what the rows carry.
struct Genere {
    stock::Documento nota;       // DDT, DDTCAR
    QString colonnaRif;          // RIFDDT / RIFDDTCAR
    bool acquisti = false;       // a purchase invoice
    bool esclusione = false;     // selection 0 leaves out "<ESCL. FATT.>" rows
    bool noStampa = false;       // the no-print tags mark the rows
    bool numerata = false;       // NUMERATA carried
    bool ddt = false;            // a delivery note (vehicles, customer's name)
    // The invoice's kind (FATTURE, a goods-in note's credit note among them;
    // FATTURECAR), and the tables read.
    stock::Documento fattura() const { return stock::FatturaDi(stock::LatoDi(acquisti)); }
    QString righeNote() const { return stock::TabellaRighe(nota); }
    QString fatture() const { return stock::TabellaTestate(fattura()); }
    QString righe() const { return stock::TabellaRighe(fattura()); }
};

const Genere kDdtInFattura{stock::Documento::Ddt, "RIFDDT", false, true, true, true, true};
const Genere kCaricoInFattura{stock::Documento::DdtCarico, "RIFDDTCAR", true, false, false, true, false};
const Genere kCaricoInNota{stock::Documento::DdtCarico, "RIFDDT", false, false, true, false, false};

// A statement that failed, with its text for the failed-statement file.
struct Fallimento : db::Error {
    Fallimento(const db::Error &e, const QString &t, bool b = false) : db::Error(e), testo(t), bollo(b) {}
    QString testo;
    bool bollo;
};

// A fact of the catalogue about a pair of tables, read once per connection
// by `sql` (kept prepared): a change of the schema on the connection, or a
// new connection, lets the kept statement go, so its being prepared says
// the remembered value is still the catalogue's (and a connection's values
// never serve another that happens to take its address).
template <class T, class Leggi>
T dalCatalogo(db::Database &d, const QString &sql, const QString &a, const QString &b, Leggi leggi)
{
    static std::mutex guardia;
    static std::map<std::tuple<const db::Database *, QString, QString>, T> ricordati;
    const auto chiave = std::make_tuple(&std::as_const(d), a, b);
    {
        const std::lock_guard<std::mutex> l(guardia);
        if (d.keptStatementPrepared(db::Sql::Composta(sql))) {
            if (const auto i = ricordati.find(chiave); i != ricordati.end())
                return i->second;
        } else {
            for (auto i = ricordati.lower_bound(std::make_tuple(&std::as_const(d), QString(), QString()));
                 i != ricordati.end() && std::get<0>(i->first) == &d;)
                i = ricordati.erase(i);
        }
    }
    T valore = leggi();
    const std::lock_guard<std::mutex> l(guardia);
    ricordati[chiave] = valore;
    return valore;
}

// The width of the reference rows: the narrower of the defined widths of
// the note rows' and the invoice rows' DESCRIZIONE, from the catalogue; 0
// when neither has one.
int larghezzaDescrizione(db::Database &d, db::Transaction &tr, const QString &righeNote, const QString &righe)
{
    const QString sql = QStringLiteral("SELECT MIN(NULLIF(F.RDB$CHARACTER_LENGTH, 0)) FROM RDB$RELATION_FIELDS R "
                                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=R.RDB$FIELD_SOURCE "
                                       "WHERE R.RDB$RELATION_NAME IN (?, ?) AND R.RDB$FIELD_NAME='DESCRIZIONE'");
    return dalCatalogo<int>(d, sql, righeNote, righe, [&] {
        db::Query &q = d.keptStatement(db::Sql::Composta(sql), tr);
        q.bind(0, righeNote);
        q.bind(1, righe);
        return q.scalar().toInt();
    });
}

// How the rows' copy reads a column of the note's rows, so that it writes
// what reading the value and binding it back wrote: fixed-length text
// without its trailing blanks (the database layer reads it so), every
// text empty after that as NULL.
using Testo = stock::ScritturaRigheDocumenti::Testo;

using TestiDelleRighe = std::shared_ptr<const std::map<QString, Testo>>;

TestiDelleRighe testiDelleRighe(db::Database &d, db::Transaction &tr, const QString &righeNote)
{
    const QString sql = QStringLiteral("SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE "
                                       "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                                       "F.RDB$FIELD_NAME=R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME=?");
    return dalCatalogo<TestiDelleRighe>(d, sql, righeNote, QString(), [&] {
        auto testi = std::make_shared<std::map<QString, Testo>>();
        db::Query &q = d.keptStatement(db::Sql::Composta(sql), tr);
        const db::CursoreChiuso chiusura(q);
        q.bind(0, righeNote);
        for (q.open(); !q.eof(); q.next()) {
            const qint64 tipo = q.value(1).toLongLong();
            (*testi)[q.value(0).toString()] = tipo == 14                                   ? Testo::Fisso
                                           : tipo == 37 || (tipo == 261 && q.value(2).toInt() == 1) ? Testo::Variabile
                                                                                                     : Testo::No;
        }
        return TestiDelleRighe(std::move(testi));
    });
}

} // namespace

// --- texts ---------------------------------------------------------------------------

void TDataModuleBruvoElab::ComponiDicituraRifInFatt(const QString &serie, const QString &data, const QString &numero,
                                                    QString &testo)
{
    testo.clear();
    db::Query &q = archivio().keptStatement(u"SELECT RIFINFATT FROM LINEE\nWHERE (NOME=?)",
                                            archivio().keptReadTransaction());
    q.bind(0, serie);
    testo = riferimentoDa(q.scalar().toString(), data, numero);
}

void TDataModuleBruvoElab::ComponiDicituraLettEs(const QString &cliente, const QString &protocollo,
                                                 const QString &dataProtocollo, QString &testo)
{
    testo.clear();
    db::Query &q = archivio().keptStatement(
        u"SELECT NUMPROTLETTESIVA,DATALETTESIVA,NUMPROTINTLETTESIVA,\nDATAREGLETTESIVA\n"
         "FROM CLIENTI\nWHERE CODICE=?",
        archivio().keptReadTransaction());
    q.bind(0, cliente);
    q.open();
    if (q.eof())
        return;
    auto data = [&q](const char *c) {
        return q.isNull(QLatin1String(c)) ? QString() : fmt::dataInGgMmAaaa(q.asDate(QLatin1String(c)));
    };
    const QString vsData = data("DATALETTESIVA"), nsData = data("DATAREGLETTESIVA");
    const QString vsNr = q.asString(QStringLiteral("NUMPROTLETTESIVA"));
    const QString nsNr = q.asString(QStringLiteral("NUMPROTINTLETTESIVA"));
    q.close();
    testo = ValoreMTabX(QStringLiteral("TestoEsenzione"), false);
    testo.replace(QLatin1String("VSDATA"), vsData)
        .replace(QLatin1String("NSDATA"), nsData)
        .replace(QLatin1String("VSNR"), vsNr)
        .replace(QLatin1String("NSNR"), nsNr)
        .replace(QLatin1String("NRPROTAGEN"), protocollo)
        .replace(QLatin1String("DATAPROTAGEN"), dataProtocollo);
}

static QString giaFatturato(bool ddt, const QString &chiaveTesto)
{
    return QStringLiteral("Attenzione: il %1 ID %2 è già stato fatturato")
        .arg(ddt ? QStringLiteral("DDT") : QStringLiteral("DDT di carico"), chiaveTesto);
}

// --- transfers -----------------------------------------------------------------------

namespace {

// The settings of invoicing a note, by one read (those of the header's
// discount and of the totals' expenses with them).
struct Impostazioni {
    Importo minimo, bollo;
    QString ivaEsente;
    bool veicoli = false;
    QStringList tag;
    bool dett = false, spaziatore = false;
    bool ragSoc = false, codNeg = false;
    QString filtroIntestatario;
    QString criterioSpese, scontiDaCliente;
};

Impostazioni impostazioni(TDataModuleBruvoElab &dm, const Genere &g)
{
    const QHash<QString, QString> v = dm.Sessione()->ValoriTabX(
        {"MinimoPerBollo", "ValBolli", "CodiceIVAEsenzione", "AbilitaGestioneVeicoli", "Tag1NoStampaFT",
         "Tag2NoStampaFT", "Tag3NoStampaFT", "SpazDDTInFatt", "RagSocRifDDT", "FiltroCodIntestFT",
         "ModificaRagSocRifDDT", "CriterioCodIVASpese", "ScontiDaClienteFattura"});
    Impostazioni i;
    i.minimo = documents::ImpostazioneImporto(v.value(QStringLiteral("MinimoPerBollo")));
    i.bollo = documents::ImpostazioneImporto(v.value(QStringLiteral("ValBolli")));
    i.ivaEsente = v.value(QStringLiteral("CodiceIVAEsenzione"));
    i.veicoli = g.ddt && v.value(QStringLiteral("AbilitaGestioneVeicoli")) == QLatin1String("1");
    if (g.noStampa)
        for (const char *t : {"Tag1NoStampaFT", "Tag2NoStampaFT", "Tag3NoStampaFT"}) {
            const QString x = v.value(QLatin1String(t));
            if (!x.isEmpty())
                i.tag << x;
        }
    const QString spaziatura = v.value(QStringLiteral("SpazDDTInFatt"));
    i.dett = spaziatura == QLatin1String("DETT");
    i.spaziatore = i.dett || spaziatura == QLatin1String("DETT2");
    i.ragSoc = g.ddt && v.value(QStringLiteral("RagSocRifDDT")) == QLatin1String("1");
    i.filtroIntestatario = i.ragSoc ? v.value(QStringLiteral("FiltroCodIntestFT")) : QString();
    i.codNeg = i.ragSoc && v.value(QStringLiteral("ModificaRagSocRifDDT")) == QLatin1String("1");
    i.criterioSpese = v.value(QStringLiteral("CriterioCodIVASpese"));
    i.scontiDaCliente = v.value(QStringLiteral("ScontiDaClienteFattura"));
    return i;
}

// What a transfer needs of the invoice: read by the transfer, or known
// when the header was written in the same transaction.
struct FatturaLetta {
    QDate data;
    QString numero;
    QString parte; // its customer (supplier)
    bool bolloAmmesso = false;
    int riga = 1;
    std::vector<QVariant> testata; // TDataModuleVusk::ColonneTestataTotali
};

// What a transfer needs of the note, from a query that named its columns
// so (the transfer's own, or the header's).
struct NotaLetta {
    QString data, numero, modelloRiferimento, intestatario, ragioneSociale, marca, modello, targa, km;
    QString parte; // the party it is billed to (parteDi)
    Importo trasporto, imballo;
};

// The party a note is billed to, as its invoice's header takes it: the
// billing party when the note names one, else its customer (a purchase
// invoice: its supplier).
QString parteDi(const db::Query &q, bool acquisti)
{
    const QString intestatario = q.asString(QStringLiteral("CODICEINTESTATARIOFATT"));
    return !intestatario.isEmpty() ? intestatario
           : acquisti              ? q.asString(QStringLiteral("CODICEFORNITORE"))
                                   : q.asString(QStringLiteral("CODICECLIENTE"));
}

NotaLetta notaDa(const db::Query &q, const Genere &g, bool veicoli)
{
    NotaLetta n;
    n.parte = parteDi(q, g.acquisti);
    n.data = q.isNull(QStringLiteral("DATADOCUMENTO"))
                 ? QString()
                 : fmt::dataInGgMmAaaa(q.asDate(QStringLiteral("DATADOCUMENTO")));
    n.numero = q.asString(QStringLiteral("NDOCUMENTO"));
    n.modelloRiferimento = q.asString(QStringLiteral("RIFINFATT"));
    n.trasporto = q.asImporto(QStringLiteral("SPESETRASPORTO"));
    n.imballo = q.asImporto(QStringLiteral("SPESEIMBALLO"));
    if (g.ddt) {
        n.intestatario = q.asString(QStringLiteral("CODICEINTESTATARIOFATT"));
        n.ragioneSociale = q.asString(QStringLiteral("RAGSOCRIF"));
    }
    if (veicoli) {
        n.marca = q.asString(QStringLiteral("MARCAVEICOLO"));
        n.modello = q.asString(QStringLiteral("MODELLOVEICOLO"));
        n.targa = q.asString(QStringLiteral("TARGAVEICOLO"));
        n.km = q.isNull(QStringLiteral("KM")) ? QString() : q.asImporto(QStringLiteral("KM")).toString();
    }
    return n;
}

// The joins that bring a delivery note's reference data (the customer's
// name, the vehicle) to a query of the note `A`, and their columns.
QString colonneRiferimento(bool veicoli)
{
    return QStringLiteral("RC.RAGSOC AS RAGSOCRIF,") +
           (veicoli ? QStringLiteral("RV.MARCA AS MARCAVEICOLO,RV.MODELLO AS MODELLOVEICOLO,RV.TARGA AS TARGAVEICOLO,")
                    : QString());
}
QString giunteRiferimento(bool veicoli)
{
    return QStringLiteral("\nLEFT JOIN CLIENTI RC ON A.CODICECLIENTE=RC.CODICE") +
           (veicoli ? QStringLiteral("\nLEFT JOIN VEICOLI RV ON A.CODICEVEICOLO=RV.CODICEVEICOLO") : QString());
}

// An exchange rate as read from the archive ("1.100000"), as the user types
// it ("1,1").
QString cambioLetto(QString r)
{
    r = r.trimmed();
    if (r.contains(QLatin1Char('.'))) {
        while (r.endsWith(QLatin1Char('0')))
            r.chop(1);
        if (r.endsWith(QLatin1Char('.')))
            r.chop(1);
    }
    return r.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A document's letter of intent as a refusal names it.
QString dichiarazioneIntento(const QString &protocollo, const QDate &data)
{
    if (protocollo.isEmpty() && !data.isValid())
        return QStringLiteral("nessuna dichiarazione d'intento");
    return QStringLiteral("dichiarazione d'intento %1 del %2")
        .arg(protocollo.isEmpty() ? QStringLiteral("senza protocollo") : protocollo,
             data.isValid() ? fmt::dataInGgMmAaaa(data) : QStringLiteral("non impostata"));
}

enum class Esito { Riversata, GiaFatturata, TotaliNonComposti, AltraParte };

// An invoice has one buyer (a purchase invoice one seller): a note billed to
// another party is refused before anything is written.
QString altraParte(const Genere &g, const QString &chiaveTesto, const QString &parteNota, const QString &destTesto,
                   const QString &parteFattura)
{
    return QStringLiteral("Il %1 ID %2 è intestato a %3, la %4 ID %5 a %6: una fattura ha un solo intestatario. "
                          "Il documento non è stato riversato.")
        .arg(g.ddt ? QStringLiteral("DDT") : QStringLiteral("DDT di carico"), chiaveTesto,
             parteNota.isEmpty() ? QStringLiteral("nessuno") : parteNota,
             g.acquisti ? QStringLiteral("fattura di carico")
             : g.ddt    ? QStringLiteral("fattura")
                        : QStringLiteral("nota credito"),
             destTesto, parteFattura.isEmpty() ? QStringLiteral("nessuno") : parteFattura);
}

// One note into the invoice in `tr`, nothing committed: the note's
// invoiced mark claimed first, the spacer and reference rows, the rows,
// then the expenses, stamp duty and totals by one UPDATE. `fatturaNota` and
// `notaLetta` are what the caller read already (null: read here). A
// statement that fails throws Fallimento, a read db::Error; the caller
// rolls back whatever the outcome but Riversata.
Esito riversa(TDataModuleBruvoElab &dm, db::Database &d, const Genere &g, const Impostazioni &imp,
              db::Transaction &tr, qint64 chiave, const QString &chiaveTesto, qint64 dest, const QString &destTesto,
              int selezione, const FatturaLetta *fatturaNota, const NotaLetta *notaLetta, QString &motivo,
              QString *parteLetta = nullptr)
{
    stock::TDataModuleVusk &vusk = *dm.DataModuleVusk();
    auto statement = [&](const QString &sql) -> db::Query & { return d.keptStatement(db::Sql::Composta(sql), tr); };
    const QStringList colonneTotali = stock::TDataModuleVusk::ColonneTestataTotali(g.acquisti);

    // 1. The invoice: its date and number, whether it takes stamp duty, the
    // next row number, the header's values the totals start from.
    FatturaLetta fattura;
    if (fatturaNota) {
        fattura = *fatturaNota;
    } else {
        db::Query &q = statement(QStringLiteral("SELECT DATADOCUMENTO,NDOCUMENTO,BOLLO,%4 AS PARTEFATTURA,\n"
                                                "(SELECT MAX(NRIGA) FROM %1 WHERE CODICEFATTURA=?) AS ULTIMA,\n%3\n"
                                                "FROM %2 WHERE ID=?")
                                     .arg(g.righe(), g.fatture(), colonneTotali.join(QLatin1Char(',')),
                                          g.acquisti ? QStringLiteral("CODICEFORNITORE")
                                                     : QStringLiteral("CODICECLIENTE")));
        q.bind(0, dest);
        q.bind(1, dest);
        q.open();
        if (q.eof()) {
            q.close();
            throw Fallimento(db::Error(QStringLiteral("Documento %1 non trovato").arg(destTesto)), q.sql());
        }
        fattura.data = q.isNull(QStringLiteral("DATADOCUMENTO")) ? QDate() : q.asDate(QStringLiteral("DATADOCUMENTO"));
        fattura.numero = q.asString(QStringLiteral("NDOCUMENTO"));
        fattura.parte = q.asString(QStringLiteral("PARTEFATTURA"));
        fattura.bolloAmmesso = q.asString(QStringLiteral("BOLLO")) != QLatin1String("No Bollo");
        fattura.riga = q.isNull(QStringLiteral("ULTIMA")) ? 1 : int(q.asInt(QStringLiteral("ULTIMA"))) + 1;
        for (const QString &c : colonneTotali)
            fattura.testata.push_back(q.value(c));
        q.close();
    }
    int riga = fattura.riga;

    // 2. The note and its reference.
    NotaLetta nota;
    if (notaLetta) {
        nota = *notaLetta;
    } else {
        const QString sql =
            g.ddt ? QStringLiteral("SELECT A.LINEA,A.DATADOCUMENTO,A.NDOCUMENTO,A.SPESETRASPORTO,A.SPESEIMBALLO,\n"
                                   "A.CODICEINTESTATARIOFATT,A.CODICECLIENTE,A.CODICEFORNITORE,%1L.RIFINFATT%2\nFROM DDT A%3\n"
                                   "LEFT JOIN LINEE L ON L.NOME=A.LINEA\nWHERE A.ID=?")
                        .arg(colonneRiferimento(imp.veicoli), imp.veicoli ? QStringLiteral(",A.KM") : QString(),
                             giunteRiferimento(imp.veicoli))
                  : QStringLiteral("SELECT A.LINEA,A.DATADOCUMENTO,A.NDOCUMENTO,A.SPESETRASPORTO,\n"
                                   "A.SPESEIMBALLO,A.CODICEINTESTATARIOFATT,A.CODICECLIENTE,A.CODICEFORNITORE,\n"
                                   "L.RIFINFATT FROM DDTCAR A\nLEFT JOIN LINEE L ON L.NOME=A.LINEA\n"
                                   "WHERE A.ID=?");
        db::Query &q = statement(sql);
        q.bind(0, chiave);
        q.open();
        if (q.eof()) {
            q.close();
            throw Fallimento(db::Error(QStringLiteral("Documento %1 non trovato").arg(chiaveTesto)), sql);
        }
        nota = notaDa(q, g, imp.veicoli);
        q.close();
    }
    if (nota.parte.trimmed() != fattura.parte.trimmed()) {
        motivo = altraParte(g, chiaveTesto, nota.parte, destTesto, fattura.parte);
        return Esito::AltraParte;
    }
    // Into an invoice made before: its currency and rate, and the letter of
    // intent its exemption cites, are the note's too (amounts of two
    // currencies are not added up; goods of another letter are not billed
    // under this one). An invoice made from this very note agrees.
    if (!fatturaNota) {
        const QString lettera = g.ddt ? QStringLiteral(
                                            "COALESCE(REPLACE(TRIM(N.PROTOCOLLOESAGENZIAENTRATE), '''', '´'), ''), "
                                            "N.DATAPROTESAGENZIAENTRATE, "
                                            "COALESCE(REPLACE(TRIM(F.PROTOCOLLOESAGENZIAENTRATE), '''', '´'), ''), "
                                            "F.DATAPROTESAGENZIAENTRATE")
                                      : QStringLiteral("'', NULL, '', NULL");
        db::Query &c = statement(
            QStringLiteral("SELECT COALESCE(N.DIVISA, 0), CAST(COALESCE(N.CAMBIO, 0) AS VARCHAR(40)), COALESCE(F.DIVISA, 0), "
                           "CAST(COALESCE(F.CAMBIO, 0) AS VARCHAR(40)), %1 FROM %2 N, %3 F WHERE N.ID=? AND F.ID=?")
                .arg(lettera, stock::TabellaTestate(g.nota), g.fatture()));
        c.bind(0, chiave);
        c.bind(1, dest);
        c.open();
        if (!c.eof()) {
            const QString divisaNota = c.value(0).toString(), divisaFattura = c.value(2).toString();
            const QString cambioNota = cambioLetto(c.value(1).toString()),
                          cambioFattura = cambioLetto(c.value(3).toString());
            const QString protNota = c.value(4).toString().trimmed(), protFattura = c.value(6).toString().trimmed();
            const QDate dataNota = c.value(5).isNull() ? QDate() : c.value(5).toDate();
            const QDate dataFattura = c.value(7).isNull() ? QDate() : c.value(7).toDate();
            c.close();
            const QString nome = g.ddt ? QStringLiteral("DDT") : QStringLiteral("DDT di carico");
            const QString documento = g.acquisti ? QStringLiteral("fattura di carico")
                                      : g.ddt    ? QStringLiteral("fattura")
                                                 : QStringLiteral("nota credito");
            if (divisaNota != divisaFattura || (divisaNota != QLatin1String("0") && cambioNota != cambioFattura)) {
                motivo = QStringLiteral("Il %1 ID %2 è in valuta %3 al cambio %4, la %5 ID %6 in valuta %7 al cambio "
                                        "%8: una fattura ha una sola valuta e un solo cambio. Il documento non è stato "
                                        "riversato.")
                             .arg(nome, chiaveTesto.trimmed(), divisaNota, cambioNota, documento, destTesto,
                                  divisaFattura, cambioFattura);
                return Esito::AltraParte;
            }
            if (protNota != protFattura || dataNota != dataFattura) {
                motivo = QStringLiteral("Il %1 ID %2: %3; la fattura ID %4: %5. Una fattura cita una sola dichiarazione "
                                        "d'intento. Il documento non è stato riversato.")
                             .arg(nome, chiaveTesto.trimmed(), dichiarazioneIntento(protNota, dataNota), destTesto,
                                  dichiarazioneIntento(protFattura, dataFattura));
                return Esito::AltraParte;
            }
        } else {
            c.close();
        }
    }
    if (parteLetta)
        *parteLetta = nota.parte;
    // The series' reference template came with the note.
    QString riferimento = riferimentoDa(nota.modelloRiferimento, nota.data, nota.numero);
    if (imp.veicoli && !riferimento.isEmpty())
        riferimento.replace(QLatin1String("MARCAVEICOLO"), nota.marca)
            .replace(QLatin1String("MODELLOVEICOLO"), nota.modello)
            .replace(QLatin1String("TARGAVEICOLO"), nota.targa)
            .replace(QLatin1String("KMVEICOLO"), nota.km);
    QStringList righeRiferimento;
    if (!riferimento.isEmpty()) {
        if (imp.ragSoc && nota.intestatario == imp.filtroIntestatario)
            riferimento += QStringLiteral("\r") +
                           (imp.codNeg ? documents::CodiceNegozio(nota.ragioneSociale) : nota.ragioneSociale);
        righeRiferimento =
            documents::RigheRiferimento(riferimento, larghezzaDescrizione(d, tr, g.righeNote(), g.righe()), imp.dett);
    }

    std::vector<stock::TDataModuleVusk::GruppoIva> gruppi;
    // 3. The note's invoiced mark, with the invoice's data, claimed before
    // anything else (a note already invoiced is refused, and a transfer of
    // the same note running at this moment meets the row's lock and fails
    // whole; a failure later undoes the mark with the rest).
    {
        stock::ScritturaDocumenti documenti(d, tr);
        try {
            if (documenti.SegnaNotaFatturata(g.nota, chiave, dest,
                                             fattura.data.isValid() ? QVariant(fattura.data) : QVariant(),
                                             testoONull(fattura.numero)) == 0)
                return Esito::GiaFatturata;
        } catch (const db::Error &e) {
            throw Fallimento(e, documenti.ultimoTesto());
        }
    }
    // 4. One block writes, in this order: the spacer and the reference
    // rows; the rows, in their row order, copied by the archive itself as
    // reading each and binding it back wrote them (a text empty as NULL, the
    // note's apostrophes turned). Then the no-print mark on the rows whose
    // description holds a tag, compared in upper case here as it always was.
    {
        stock::ScritturaRigheDocumenti scrittura(d, tr);
        const TestiDelleRighe testi = testiDelleRighe(d, tr, g.righeNote());
        stock::ScritturaRigheDocumenti::CopiaNota copia;
        copia.nota = g.nota;
        copia.fattura = g.fattura();
        copia.numerata = g.numerata;
        copia.spaziatore = imp.spaziatore;
        copia.selezione = CondizioneSelezione(selezione, g.esclusione);
        copia.testo = [&testi](const QString &c) {
            const auto t = testi->find(c);
            return t == testi->end() ? Testo::No : t->second;
        };
        db::Query *copiate = nullptr;
        try {
            copiate = &scrittura.CopiaRigheNota(copia, dest, riga, chiave, righeRiferimento);
        } catch (const db::Error &e) {
            throw Fallimento(e, scrittura.ultimoTesto());
        }
        {
            const db::CursoreChiuso chiusura(*copiate);
            for (; !copiate->eof(); copiate->next())
                gruppi.push_back(stock::TDataModuleVusk::GruppoIvaDa(*copiate));
        }
        riga += (imp.spaziatore ? 1 : 0) + int(righeRiferimento.size());
        if (g.noStampa && !imp.tag.isEmpty()) {
            std::vector<std::pair<qint64, QString>> segnate;
            {
                db::Query &r = statement(QStringLiteral("SELECT NRIGA,DESCRIZIONE,NOTE FROM %1\n"
                                                        "WHERE CODICEFATTURA=? AND NRIGA>=?")
                                             .arg(g.righe()));
                const db::CursoreChiuso chiusura(r);
                r.bind(0, dest);
                r.bind(1, riga);
                for (r.open(); !r.eof(); r.next()) {
                    const QString nota = r.value(2).toString();
                    const QString segnata = documents::NotaNoStampa(nota, r.value(1).toString(), imp.tag);
                    if (segnata != nota)
                        segnate.emplace_back(r.value(0).toLongLong(), segnata);
                }
            }
            for (const auto &[nriga, nota] : segnate) {
                qint64 scritte = 0;
                try {
                    scritte = scrittura.ScriviNotaRiga(g.fattura(), dest, nriga, nota);
                } catch (const db::Error &e) {
                    throw Fallimento(e, scrittura.ultimoTesto());
                }
                if (scritte != 1)
                    throw Fallimento(db::Error(QStringLiteral("Nessuna riga aggiornata")), scrittura.ultimoTesto());
            }
        }
    }

    // 5-7. The note's expenses added to those of the notes before it, the
    // stamp duty over every exempt row of the invoice (this transfer's
    // included), the totals and the VAT summary: one UPDATE (a failure to
    // compose the totals is shown there).
    {
        stock::TDataModuleVusk::AggiunteTestata aggiunte;
        aggiunte.trasporto = nota.trasporto;
        aggiunte.imballo = nota.imballo;
        aggiunte.ivaEsente = imp.ivaEsente;
        aggiunte.minimo = imp.minimo;
        aggiunte.bollo = imp.bollo;
        aggiunte.bolloAmmesso = fattura.bolloAmmesso;
        aggiunte.testata = fattura.testata;
        aggiunte.criterioSpese = imp.criterioSpese;
        aggiunte.gruppi = std::move(gruppi);
        QStringList assegnazioni;
        QVariantList valori;
        bool conBollo = false;
        if (!vusk.ComponiTotali(g.acquisti, destTesto, tr, &aggiunte, assegnazioni, valori, &conBollo))
            return Esito::TotaliNonComposti;
        stock::ScritturaDocumenti testate(d, tr);
        qint64 scritte = 0;
        try {
            scritte = testate.ScriviTotali(stock::LatoDi(g.acquisti), dest, assegnazioni, valori);
        } catch (const db::Error &e) {
            throw Fallimento(e, testate.ultimoTesto(), conBollo);
        }
        if (scritte != 1)
            throw Fallimento(db::Error(QStringLiteral("Nessuna riga aggiornata")), testate.ultimoTesto(), conBollo);
    }
    return Esito::Riversata;
}

// A transfer's failure shown: a statement (with its text saved for a
// purchase invoice), or a read.
void erroreRiversamento(const platform::Interlocutore &io, const Genere &g, const QString &chiaveTesto,
                        const QString &destTesto, const Fallimento &f, const QString &dopo = QString())
{
    // A refusal of the archive (one of its exceptions), or another user's
    // work in the way, is its sentence alone.
    if (db::perUtente(f)) {
        io.Errore(f.message() + dopo);
        return;
    }
    if (g.acquisti) {
        salvaTesto(QStringLiteral("Errore.sql"), f.testo);
        io.Errore(QStringLiteral("Errore interno di riversamento del DDT di carico ") + chiaveTesto +
                  (f.bollo ? QStringLiteral(" nella fattura di carico") : QStringLiteral(" nella fattura di carico ")) +
                  destTesto + QStringLiteral(". Controllare il file Errore.sql") + dopo);
    } else if (!g.ddt) {
        io.Errore(QStringLiteral("Errore interno di riversamento del DDT di carico ") + chiaveTesto +
                  QStringLiteral(" nella nota credito ") + destTesto + QStringLiteral(":\n") + f.message() + dopo);
    } else {
        io.Errore(QStringLiteral("Errore interno di riversamento del DDT ") + chiaveTesto + QStringLiteral(" nella ") +
                  QStringLiteral("fattura ") + destTesto + QStringLiteral(":\n") + f.message() + dopo);
    }
}

void erroreLettura(const platform::Interlocutore &io, const Genere &g, const QString &chiaveTesto,
                   const QString &destTesto, const db::Error &e, const QString &dopo = QString())
{
    io.Errore(db::messaggioPasso(QStringLiteral("Errore interno di riversamento del %1 %2 nella %3 %4:\n")
                                     .arg(g.ddt ? QStringLiteral("DDT") : QStringLiteral("DDT di carico"), chiaveTesto,
                                          g.acquisti ? QStringLiteral("fattura di carico")
                                          : g.ddt    ? QStringLiteral("fattura")
                                                     : QStringLiteral("nota credito"),
                                          destTesto),
                                 e) +
              dopo);
}

// The transfer's outcome in `scope`: committed when done (a failed commit
// is the transfer's failure), else undone and shown (with `dopo` appended,
// run once the transfer is undone). The invoice key, or 0.
int concludi(const platform::Interlocutore &io, db::WriteScope &scope, Esito esito, const Genere &g, const QString &chiaveTesto, qint64 dest,
             const QString &motivo, const std::function<QString()> &dopo = {})
{
    switch (esito) {
    case Esito::Riversata:
        try {
            scope.commit();
        } catch (const db::Error &e) {
            throw Fallimento(e, QStringLiteral("COMMIT"));
        }
        return int(dest);
    case Esito::GiaFatturata:
        scope.rollback();
        io.Errore(giaFatturato(g.nota == stock::Documento::Ddt, chiaveTesto) + (dopo ? dopo() : QString()));
        return 0;
    case Esito::TotaliNonComposti:
        scope.rollback();
        if (dopo) {
            const QString detto = dopo();
            if (!detto.isEmpty())
                io.Errore(detto.trimmed());
        }
        return 0;
    case Esito::AltraParte:
        scope.rollback();
        io.Errore(motivo);
        return 0;
    }
    return 0;
}

// A note or an invoice the window holds unsaved work on: refused (told),
// true. The transfer works in a transaction of its own and cannot see that
// work: its rows would collide with the window's, or be numbered beside
// them, and a header it removes as empty would leave the window's rows
// without one.
bool nonSalvato(TDataModuleBruvoElab &dm, db::Database &d, stock::Documento documento, qint64 id)
{
    if (!UnitaFinestra::nonSalvato(d, dm.Sessione()->IBTransaction1, documento, id))
        return false;
    dm.Interlocutore().Errore(
        UnitaFinestra::RifiutoNonSalvato(QStringLiteral("riversare il documento in fattura"), documento, id));
    return true;
}

} // namespace

static int gira(TDataModuleBruvoElab &dm, db::Database &d, const Genere &g, const QString &chiaveTesto,
                const QString &destTesto, int selezione)
{
    const qint64 chiave = chiaveDa(chiaveTesto);
    const qint64 dest = chiaveDa(destTesto);
    if (nonSalvato(dm, d, g.nota, chiave) || nonSalvato(dm, d, g.fattura(), dest))
        return 0;
    const Impostazioni imp = impostazioni(dm, g);
    // A sales invoice made from a note without a number takes it here, in
    // the unit that gives it its first rows, under its series' turn: a
    // transfer that fails gives the number back with everything else, so
    // the series keeps no hole below its last number. That unit waits for
    // the turn (and for what it writes) as long as the numbering does.
    bool daNumerare = false;
    QString parteTestata;
    if (!g.acquisti) {
        db::Query &q = d.keptStatement(
            u"SELECT COALESCE(CODICECLIENTE, '') FROM FATTURE WHERE ID=? AND NDOCUMENTO IS NULL",
            d.keptReadTransaction());
        q.bind(0, dest);
        const QVariant v = q.scalar();
        daNumerare = !v.isNull();
        parteTestata = v.toString();
    }
    db::TransactionParams tp = db::TransactionParams::concurrencyNoWait();
    if (daNumerare) {
        tp = db::TransactionParams::readCommitted(true);
        tp.lockTimeout = dm.DataModuleVusk()->AttesaTurnoSecondi;
    }
    db::WriteScope scope(d, tp);
    // A header made for this note that the note did not go into (another
    // user invoiced it, or is invoicing it at this moment; a write failed)
    // would stay empty: once the transfer is undone, the header goes if it
    // still has no rows and is the note's party's (a sales header numbered
    // when it was made only while its number is its series' last, which
    // the next invoice takes again). Said after the transfer's message.
    QString parte;
    auto liberaTestata = [&]() -> QString {
        scope.rollback();
        if (parte.isNull())
            return QString();
        const QString numero = dm.DataModuleVusk()->EliminaTestataVuota(g.acquisti, dest, parte);
        return numero.isNull() ? QString()
                               : QStringLiteral("\nLa %1 ID %2 (numero %3), rimasta senza righe, è stata eliminata.")
                                     .arg(g.acquisti ? QStringLiteral("fattura di carico")
                                          : g.ddt    ? QStringLiteral("fattura")
                                                     : QStringLiteral("nota credito"),
                                          destTesto, numero.isEmpty() ? QStringLiteral("-") : numero);
    };
    try {
        if (daNumerare) {
            try {
                dm.DataModuleVusk()->NumeraTestataFattura(scope.transaction(), false, dest);
            } catch (const stock::DataFuoriSerie &) {
                // Dated before the series' last numbered invoice: it can
                // never be numbered in its dates' order, and goes.
                parte = parteTestata;
                throw;
            } catch (const db::Error &) {
                // A header whose number cannot be had goes, as one the note
                // did not go into.
                parte = parteTestata;
                throw;
            }
        }
        QString motivo;
        const Esito esito = riversa(dm, d, g, imp, scope.transaction(), chiave, chiaveTesto, dest, destTesto,
                                    selezione, nullptr, nullptr, motivo, &parte);
        return concludi(dm.Interlocutore(), scope, esito, g, chiaveTesto, dest, motivo, liberaTestata);
    } catch (const stock::DataFuoriSerie &e) {
        const QString detto = liberaTestata();
        dm.Interlocutore().Errore(e.messaggio() + detto);
        return 0;
    } catch (const stock::SerieOccupata &e) {
        const QString detto = liberaTestata();
        dm.Interlocutore().Errore(e.message() + detto);
        return 0;
    } catch (const Fallimento &f) {
        const QString detto = liberaTestata();
        erroreRiversamento(dm.Interlocutore(), g, chiaveTesto, destTesto, f, detto);
        return 0;
    } catch (const db::Error &e) {
        const QString detto = liberaTestata();
        erroreLettura(dm.Interlocutore(), g, chiaveTesto, destTesto, e, detto);
        return 0;
    }
}

// --- headers -------------------------------------------------------------------------

namespace {

enum class Testata { FatturaDaDdt, FatturaCar, FatturaCarNum, NotaCredito };

} // namespace

// The numbered header from a note, committed alone; or, with
// `selezioneGiro`, with the note transferred into it in the same
// transaction, committed once (the series' turn held to the end).
static int generaTestata(TDataModuleBruvoElab &dm, db::Database &archivio, Testata genere, const QString &chiaveTesto,
                         const QString &dataTesto, const QString &tipo, const QString *numero,
                         std::optional<int> selezioneGiro = std::nullopt, const QStringList &altreNote = {})
{
    const bool ddt = genere == Testata::FatturaDaDdt;
    const bool acquisti = genere == Testata::FatturaCar || genere == Testata::FatturaCarNum;
    const bool nota = genere == Testata::NotaCredito;
    const qint64 chiave = chiaveDa(chiaveTesto);
    const QDate data = dataDa(dataTesto);
    const QString note = ddt ? QStringLiteral("DDT") : QStringLiteral("DDTCAR");
    stock::TDataModuleVusk &vusk = *dm.DataModuleVusk();
    const Genere &genereGiro = ddt ? kDdtInFattura : acquisti ? kCaricoInFattura : kCaricoInNota;
    // A delivery note's discount setting comes with the transfer's.
    const bool giro = selezioneGiro.has_value();
    if (nonSalvato(dm, archivio, ddt ? stock::Documento::Ddt : stock::Documento::DdtCarico, chiave))
        return 0;
    for (const QString &altra : altreNote)
        if (nonSalvato(dm, archivio, stock::Documento::Ddt, chiaveDa(altra)))
            return 0;
    Impostazioni imp;
    if (ddt || giro)
        imp = impostazioni(dm, genereGiro);

    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = vusk.AttesaTurnoSecondi;
    db::WriteScope scope(archivio, tp);
    db::Transaction &tr = scope.transaction();

    // The target series, the kind of document, the note.
    QString serie;
    bool notaCredito = false;
    // A delivery note's payment and billing customer bring their discounts;
    // with the transfer, the note brings what the transfer reads of it.
    QString colonneNota, giunteNota;
    if (ddt) {
        colonneNota = QStringLiteral("\n(SELECT FIRST 1 FATTURANOTACREDITO FROM TIPIDOC WHERE TIPODOCUMENTO=?) "
                                     "AS TIPONOTACREDITO,\nSP.PERCSCONTOSULPAGAMENTO AS SCONTOPAGAMENTO,"
                                     "SC.PERCSCONTO AS SCONTOCLIENTE,");
        giunteNota = QStringLiteral("\nLEFT JOIN PAGAMENT SP ON SP.CODICE=A.CODICEPAGAMENTO\n"
                                    "LEFT JOIN CLIENTI SC ON SC.CODICE=IIF(COALESCE(CHAR_LENGTH("
                                    "A.CODICEINTESTATARIOFATT),0)>0,A.CODICEINTESTATARIOFATT,A.CODICECLIENTE)");
    }
    if (giro) {
        colonneNota += QStringLiteral("B.RIFINFATT AS RIFINFATT,");
        if (genereGiro.ddt) {
            colonneNota += colonneRiferimento(imp.veicoli);
            giunteNota += giunteRiferimento(imp.veicoli);
        }
    }
    db::Query &q = archivio.keptStatement(
        db::Sql::Composta(QStringLiteral("SELECT B.LINEADESTINAZIONE,%1 A.*\nFROM %2 A LEFT JOIN LINEE B ON\n(A.LINEA=B.NOME)%3\nWHERE A.ID=?")
            .arg(colonneNota, note, giunteNota)),
        tr);
    const db::CursoreChiuso chiusura(q);
    // The kind of document (sales: a credit note?) comes with the note.
    int p = 0;
    if (ddt)
        q.bind(p++, tipo);
    q.bind(p, chiave);
    q.open();
    if (q.eof()) {
        dm.Interlocutore().Errore(QStringLiteral("Documento %1 ID %2 non trovato").arg(note, chiaveTesto));
        return 0;
    }
    // A note already invoiced gets no second invoice (the transfer claims
    // the mark in its own transaction; this spares the bare header).
    if (q.asInt(QStringLiteral("FATTURATO")) != 0) {
        dm.Interlocutore().Errore(giaFatturato(ddt, chiaveTesto));
        return 0;
    }
    serie = q.asString(QStringLiteral("LINEADESTINAZIONE"));
    if (serie.trimmed().isEmpty()) {
        dm.Interlocutore().Errore(QStringLiteral("Serie di destinazione non impostata per la serie \"%1\" del documento %2 ID %3")
                      .arg(q.asString(QStringLiteral("LINEA")), note, chiaveTesto));
        return 0;
    }
    if (ddt)
        notaCredito = q.asString(QStringLiteral("TIPONOTACREDITO")) == QLatin1String("N");
    auto testo = [&q](const char *c) { return q.asString(QLatin1String(c)); };
    auto valore = [&q](const char *c) { return valoreONull(q.value(QLatin1String(c))); };
    const QString parte = !testo("CODICEINTESTATARIOFATT").isEmpty() ? testo("CODICEINTESTATARIOFATT")
                          : acquisti                                  ? testo("CODICEFORNITORE")
                                                                      : testo("CODICECLIENTE");
    QString esenzione;
    if (ddt && testo("GENERARENOTEESENZIONE") == QLatin1String("1")) {
        dm.ComponiDicituraLettEs(testo("CODICECLIENTE"), testo("PROTOCOLLOESAGENZIAENTRATE"),
                                 q.isNull(QStringLiteral("DATAPROTESAGENZIAENTRATE"))
                                     ? QString()
                                     : q.asDate(QStringLiteral("DATAPROTESAGENZIAENTRATE"))
                                           .toString(QStringLiteral("dd/MM/yyyy")),
                                 esenzione);
        if (esenzione.isEmpty()) {
            dm.Interlocutore().Errore(QStringLiteral("Errore: manca la personalizzazione del testo che giustifica l'esenzione. "
                                     "Settarlo in Impostazioni - Inizializzazioni"));
            return 0;
        }
    }

    // The completion, every value bound.
    QStringList colonne;
    QVariantList valori;
    auto imposta = [&](const QString &c, const QVariant &v) {
        colonne << c;
        valori << v;
    };
    imposta(acquisti ? QStringLiteral("CODICEFORNITORE") : QStringLiteral("CODICECLIENTE"), testoONull(parte));
    imposta(QStringLiteral("CODICEAGENTE"), valore("AGENTE"));
    for (const char *c : {"CODICEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE"})
        imposta(QLatin1String(c), valore(c));
    imposta(QStringLiteral("BANCA"), testoONull(apici(testo("BANCA"))));
    if (ddt) {
        const Importo sconto = stock::TDataModuleVusk::ScontoDocumento(q.value(QStringLiteral("SCONTOPAGAMENTO")),
                                                                q.value(QStringLiteral("SCONTOCLIENTE")),
                                                                imp.scontiDaCliente, notaCredito);
        imposta(QStringLiteral("PERCSCONTO"),
                sconto <= Importo::fromScaled(100) ? QVariant() : QVariant::fromValue(sconto));
    }
    imposta(QStringLiteral("PAGAMENTO"), valore("CODICEPAGAMENTO"));
    imposta(QStringLiteral("DECORRENZAPAGAMENTO"), valore("DECORRENZAPAGAMENTO"));
    for (const char *c : {"DIVISA", "MOSTRAINVALUTA", "CAMBIO"})
        imposta(QLatin1String(c), valore(c));
    imposta(QStringLiteral("NOTE"), apici(esenzione));
    for (const char *c : {"PAGATO", "STAMPATO", "REGISTRATO", "SCARICATO", "SPESETRASPORTO", "SPESEIMBALLO"})
        imposta(QLatin1String(c), 0);
    if (!acquisti) {
        imposta(QStringLiteral("PROTOCOLLOESAGENZIAENTRATE"), testoONull(apici(testo("PROTOCOLLOESAGENZIAENTRATE"))));
        imposta(QStringLiteral("DATAPROTESAGENZIAENTRATE"), valore("DATAPROTESAGENZIAENTRATE"));
    }
    std::optional<NotaLetta> notaLetta;
    if (giro)
        notaLetta = notaDa(q, genereGiro, imp.veicoli);
    q.close();

    // An invoice has one payment term, from one date, and the header
    // discount that comes with it; one currency at one rate; one letter of
    // intent its exemption cites. Notes that differ in any are refused as
    // notes of another customer are, before anything is written.
    if (!altreNote.isEmpty()) {
        struct Condizioni {
            bool trovata = false;
            QString pagamento, divisa, cambio, protocollo;
            QDate decorrenza, dataProtocollo;
        };
        db::Query pa(archivio, &tr,
                     u"SELECT COALESCE(TRIM(CAST(CODICEPAGAMENTO AS VARCHAR(20))), ''), DECORRENZAPAGAMENTO, "
                     "COALESCE(DIVISA, 0), CAST(COALESCE(CAMBIO, 0) AS VARCHAR(40)), "
                     "COALESCE(REPLACE(TRIM(PROTOCOLLOESAGENZIAENTRATE), '''', '´'), ''), DATAPROTESAGENZIAENTRATE "
                     "FROM DDT WHERE ID=?");
        auto leggi = [&pa](qint64 id) {
            Condizioni c;
            pa.bind(0, id);
            pa.open();
            if (!pa.eof()) {
                c.trovata = true;
                c.pagamento = pa.value(0).toString().trimmed();
                c.decorrenza = pa.value(1).isNull() ? QDate() : pa.value(1).toDate();
                c.divisa = pa.value(2).toString().trimmed();
                c.cambio = cambioLetto(pa.value(3).toString());
                c.protocollo = pa.value(4).toString().trimmed();
                c.dataProtocollo = pa.value(5).isNull() ? QDate() : pa.value(5).toDate();
            }
            pa.close();
            return c;
        };
        auto dataDi = [](const QDate &d) {
            return d.isValid() ? fmt::dataInGgMmAaaa(d) : QStringLiteral("non impostata");
        };
        auto dichiarazione = [](const Condizioni &c) { return dichiarazioneIntento(c.protocollo, c.dataProtocollo); };
        const Condizioni prima = leggi(chiave);
        for (const QString &altra : altreNote) {
            const Condizioni sua = leggi(chiaveDa(altra));
            if (!sua.trovata || !prima.trovata)
                continue; // a note that does not exist is refused by its transfer
            QString rifiuto;
            if (sua.pagamento != prima.pagamento)
                rifiuto = QStringLiteral("Il DDT ID %1 ha il pagamento %2, il DDT ID %3 il pagamento %4: una fattura ha "
                                         "un solo pagamento e un solo sconto di testata. Nessuna fattura creata.")
                              .arg(altra.trimmed(),
                                   sua.pagamento.isEmpty() ? QStringLiteral("non impostato") : sua.pagamento,
                                   chiaveTesto.trimmed(),
                                   prima.pagamento.isEmpty() ? QStringLiteral("non impostato") : prima.pagamento);
            // The instalments fall due from one date: a note that starts
            // its payment elsewhere would be billed under the first's.
            else if (sua.decorrenza != prima.decorrenza)
                rifiuto = QStringLiteral("Il DDT ID %1 ha la decorrenza del pagamento %2, il DDT ID %3 la decorrenza "
                                         "%4: una fattura ha una sola decorrenza del pagamento. Nessuna fattura creata.")
                              .arg(altra.trimmed(), dataDi(sua.decorrenza), chiaveTesto.trimmed(),
                                   dataDi(prima.decorrenza));
            // Amounts of two currencies, or of one at two rates, are not
            // added up.
            else if (sua.divisa != prima.divisa || (sua.divisa != QLatin1String("0") && sua.cambio != prima.cambio))
                rifiuto = QStringLiteral("Il DDT ID %1 è in valuta %2 al cambio %3, il DDT ID %4 in valuta %5 al cambio "
                                         "%6: una fattura ha una sola valuta e un solo cambio. Nessuna fattura creata.")
                              .arg(altra.trimmed(), sua.divisa, sua.cambio, chiaveTesto.trimmed(), prima.divisa,
                                   prima.cambio);
            // The invoice's exemption cites one letter of intent.
            else if (sua.protocollo != prima.protocollo || sua.dataProtocollo != prima.dataProtocollo)
                rifiuto = QStringLiteral("Il DDT ID %1: %2; il DDT ID %3: %4. Una fattura cita una sola dichiarazione "
                                         "d'intento. Nessuna fattura creata.")
                              .arg(altra.trimmed(), dichiarazione(sua), chiaveTesto.trimmed(), dichiarazione(prima));
            if (!rifiuto.isEmpty()) {
                scope.rollback();
                dm.Interlocutore().Errore(rifiuto);
                return 0;
            }
        }
    }

    // The numbered header written complete by one INSERT; with the
    // transfer, the INSERT gives back what the transfer reads of the
    // invoice. One commit.
    QString nuova;
    QStringList ritorno;
    if (giro)
        ritorno << QStringLiteral("DATADOCUMENTO") << QStringLiteral("NDOCUMENTO") << QStringLiteral("BOLLO")
                << stock::TDataModuleVusk::ColonneTestataTotali(genereGiro.acquisti);
    QVariantList ritornati;
    // A sales invoice's header made alone takes no number: it is numbered
    // by the transfer that gives it its first rows, so that a header no
    // note ever goes into leaves no hole in its series.
    const QString senzaNumero;
    if (!giro && !acquisti)
        numero = &senzaNumero;
    try {
        vusk.ScriviTestataFattura(tr, acquisti, serie, data, tipo, numero, colonne, valori, &nuova, ritorno,
                                  &ritornati);
        if (!giro)
            scope.commit();
    } catch (const stock::DataFuoriSerie &e) {
        scope.rollback();
        dm.Interlocutore().Errore(e.messaggio());
        return 0;
    } catch (const stock::TestataNonValida &e) {
        scope.rollback();
        dm.Interlocutore().Errore(e.messaggio());
        return 0;
    } catch (const stock::SerieOccupata &e) {
        scope.rollback();
        dm.Interlocutore().Errore(e.message());
        return 0;
    } catch (const db::Error &e) {
        scope.rollback();
        // Before its key was drawn the header could not be begun (the turn,
        // the number); after, the complete header was refused.
        if (nuova.isEmpty()) {
            dm.Interlocutore().Errore(db::perUtente(e)
                                          ? e.message()
                                          : QStringLiteral("Errore interno: impossibile inserire un nuovo record") +
                                                (acquisti ? QString() : QLatin1Char('\n') + e.message()));
            return 0;
        }
        salvaTesto(QStringLiteral("Errore.sql"), stock::ScritturaDocumenti::TestoTestata(stock::LatoDi(acquisti), colonne));
        const QString messaggio =
            nota ? QStringLiteral("Errore interno durante la creazione della nota credito %1 dal DDT di carico %2")
            : acquisti
                ? QStringLiteral("Errore interno durante la creazione della fattura di carico %1 dal DDT di carico %2")
                : QStringLiteral("Errore interno durante la creazione della fattura %1 dal DDT %2");
        dm.Interlocutore().Errore(db::messaggioPasso(messaggio.arg(nuova, chiaveTesto) + QLatin1Char('\n'), e));
        return 0;
    }
    if (!giro)
        return nuova.toInt();

    // The note into its new invoice: a failure undoes the header with it.
    FatturaLetta fattura;
    fattura.data = ritornati.value(0).toDate();
    fattura.numero = ritornati.value(1).toString();
    fattura.parte = parte;
    fattura.bolloAmmesso = ritornati.value(2).toString() != QLatin1String("No Bollo");
    fattura.testata.assign(ritornati.begin() + 3, ritornati.end());
    // The notes after the first, each into the invoice as it stands in this
    // transaction: any failure undoes the whole invoice.
    const qint64 dest = nuova.toLongLong();
    QString notaGirata = chiaveTesto;
    try {
        QString motivo;
        Esito esito = riversa(dm, archivio, genereGiro, imp, tr, chiave, chiaveTesto, dest, nuova, *selezioneGiro,
                              &fattura, &*notaLetta, motivo);
        for (qsizetype i = 0; esito == Esito::Riversata && i < altreNote.size(); ++i) {
            notaGirata = altreNote[i];
            esito = riversa(dm, archivio, genereGiro, imp, tr, chiaveDa(notaGirata), notaGirata, dest, nuova, *selezioneGiro,
                            nullptr, nullptr, motivo);
        }
        return concludi(dm.Interlocutore(), scope, esito, genereGiro, notaGirata, dest, motivo);
    } catch (const Fallimento &f) {
        scope.rollback();
        erroreRiversamento(dm.Interlocutore(), genereGiro, notaGirata, nuova, f);
        return 0;
    } catch (const db::Error &e) {
        scope.rollback();
        erroreLettura(dm.Interlocutore(), genereGiro, notaGirata, nuova, e);
        return 0;
    }
}

int TDataModuleBruvoElab::GeneraTestataFTDaDDTI(const QString &idDdt, const QString &data, const QString &tipo)
{
    if (!moduliAssegnati(true))
        return 0;
    return generaTestata(*this, archivio(), Testata::FatturaDaDdt, idDdt, data, tipo, nullptr);
}

int TDataModuleBruvoElab::FatturaDaDDTI(const QString &idDdt, const QString &data, const QString &tipo, int selezione)
{
    if (!moduliAssegnati(true))
        return 0;
    return generaTestata(*this, archivio(), Testata::FatturaDaDdt, idDdt, data, tipo, nullptr, selezione);
}

int TDataModuleBruvoElab::FatturaDaDDTI(const QStringList &idDdt, const QString &data, const QString &tipo,
                                        int selezione)
{
    if (idDdt.isEmpty() || !moduliAssegnati(true))
        return 0;
    // A note named twice would be refused as invoiced at its second
    // transfer, the first undone with it: said before anything is written.
    QSet<qint64> viste;
    for (const QString &n : idDdt)
        if (const qint64 k = chiaveDa(n); viste.contains(k)) {
            Interlocutore().Errore(QStringLiteral("Il DDT ID %1 è indicato più volte: ogni DDT va in fattura una volta sola. "
                                     "Nessuna fattura creata.")
                          .arg(n.trimmed()));
            return 0;
        } else {
            viste.insert(k);
        }
    return generaTestata(*this, archivio(), Testata::FatturaDaDdt, idDdt.first(), data, tipo, nullptr, selezione,
                         idDdt.mid(1));
}

int TDataModuleBruvoElab::GeneraTestataFTCarDaDDTCarI(const QString &idDdtCar, const QString &data,
                                                      const QString &tipo)
{
    if (!moduliAssegnati(true))
        return 0;
    return generaTestata(*this, archivio(), Testata::FatturaCar, idDdtCar, data, tipo, nullptr);
}

int TDataModuleBruvoElab::GeneraTestataFTCarNumDaDDTCarI(const QString &idDdtCar, const QString &data,
                                                         const QString &numero, const QString &tipo)
{
    if (!moduliAssegnati(true))
        return 0;
    return generaTestata(*this, archivio(), Testata::FatturaCarNum, idDdtCar, data, tipo, &numero);
}

int TDataModuleBruvoElab::GeneraTestataNotaCredDaDDTCarI(const QString &idDdtCar, const QString &data,
                                                         const QString &tipo)
{
    if (!moduliAssegnati(true))
        return 0;
    return generaTestata(*this, archivio(), Testata::NotaCredito, idDdtCar, data, tipo, nullptr);
}

int TDataModuleBruvoElab::GiraDDTSuFTI(const QString &idDdt, const QString &idFattura, int selezione)
{
    if (!moduliAssegnati(true))
        return 0;
    return gira(*this, archivio(), kDdtInFattura, idDdt, idFattura, selezione);
}

int TDataModuleBruvoElab::GiraDDTCarSuFTCarI(const QString &idDdtCar, const QString &idFattura, int selezione)
{
    if (!moduliAssegnati(true))
        return 0;
    return gira(*this, archivio(), kCaricoInFattura, idDdtCar, idFattura, selezione);
}

int TDataModuleBruvoElab::GiraDDTCarSuNotaCredI(const QString &idDdtCar, const QString &idNota, int selezione)
{
    if (!moduliAssegnati(true))
        return 0;
    return gira(*this, archivio(), kCaricoInNota, idDdtCar, idNota, selezione);
}

} // namespace documents
