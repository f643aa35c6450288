// Grouping of the instalments of an editing session: which instalments can
// join a group, and the forming of a group head in EDITASCA.
#include "schedule/SessioniScadenze.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/StatiSessione.h"
#include "schedule/TDataModuleScadPagF.h"

#include "platform/db/WriteScope.h"

#include <QSet>

#include <stdexcept>

namespace {

// The columns StatoRaggruppamento reads, for a SELECT's list.
const char *ColonneStato = "  COALESCE(TIPODOC,0) AS TIPODOC,\n"
                           "  COALESCE(EMESSARICHIESTAPAGAMENTO,0) AS EMESSA,\n"
                           "  COALESCE(PAGATO,0) AS PAGATO,\n"
                           "  COALESCE(CONTABILIZZATO,0) AS CONTABILIZZATO,\n"
                           "  COALESCE(RAGGRUPPATO,0) AS RAGGRUPPATO,\n"
                           "  COALESCE(CODICEINTRAGGRUPP,0) AS CODICEINTRAGGRUPP";

// Reads the current row into the state that the refusal tests work on. The names are the aliases
// of ColonneStato, so the SELECT must contain that list; its COALESCE turns nulls into 0, which
// lets the tests compare plain numbers.
schedule::StatoRaggruppamento statoRaggruppamento(const db::Query &q)
{
    schedule::StatoRaggruppamento s;
    s.tipoDoc = int(q.asInt(QStringLiteral("TIPODOC")));
    s.emessa = int(q.asInt(QStringLiteral("EMESSA")));
    s.pagato = int(q.asInt(QStringLiteral("PAGATO")));
    s.contabilizzato = int(q.asInt(QStringLiteral("CONTABILIZZATO")));
    s.raggruppato = int(q.asInt(QStringLiteral("RAGGRUPPATO")));
    s.codiceIntRaggrupp = q.asInt(QStringLiteral("CODICEINTRAGGRUPP"));
    return s;
}

} // namespace

// Tells why an instalment cannot be the start of a group, or returns an empty text when it can.
// The first test that applies gives the message: a row both grouped and paid is reported as
// grouped.
QString schedule::StatoRaggruppamento::RifiutoPartenza() const
{
    if (tipoDoc == 1)
        return QStringLiteral("Non è possibile effettuare il raggruppamento a partire dalla scadenza di una nota "
                              "credito");
    if (raggruppato == 1)
        return QStringLiteral("La scadenza corrente è già raggruppata");
    // A key below zero marks the row as a group head.
    if (codiceIntRaggrupp < 0)
        return QStringLiteral("La scadenza corrente è già un raggruppamento");
    if (emessa != 0 || pagato != 0 || contabilizzato != 0)
        return QStringLiteral("Non è possibile effettuare il raggruppamento a partire da una scadenza emessa, "
                              "pagata o contabilizzata");
    return {};
}

// Tells why a row cannot be in a group at all, as a word that RaggruppaScadenze puts into its
// message; empty when it can. There is no test on the document type: a credit note may join a
// group, while RifiutoPartenza keeps it from starting one.
QString schedule::StatoRaggruppamento::Esclusione() const
{
    if (emessa != 0)
        return QStringLiteral("emessa");
    // Asked before the general test on pagato, so that an unpaid bill gets its own word and is not
    // called paid.
    if (pagato == schedule::Insoluta)
        return QStringLiteral("insoluta");
    if (pagato != 0)
        return QStringLiteral("pagata");
    if (contabilizzato != 0)
        return QStringLiteral("contabilizzata");
    if (raggruppato != 0 || codiceIntRaggrupp < 0)
        return QStringLiteral("già raggruppata");
    return {};
}

// Asks RifiutoPartenza about one row of the session, in a short transaction of its own. An empty
// answer also comes back when the row is not in the session. RaggruppaScadenze reads the state
// again when it writes, but applies Esclusione, so the refusal of a credit note as the start is
// given here and not there.
QString schedule::TDataModuleScadPagF::RifiutoPartenzaRaggruppamento(int32_t sessione, int32_t chiave)
{
    db::Database &a = Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n") + QLatin1String(ColonneStato)
                    + QStringLiteral("\nFROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=:S\n  AND\n  CODICEINTERNO=:K")));
    q.bind(QStringLiteral("S"), sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.open();
    const QString rifiuto = q.eof() ? QString() : statoRaggruppamento(q).RifiutoPartenza();
    q.close();
    tr.commit();
    return rifiuto;
}

namespace {

// The payer another customer may be for an instalment is the firm's choice:
// without it the bill always asks the customer, whatever a row still holds.
bool pagatoreAlternativo(TTabXForm *sessione)
{
    // Without a session the choice counts as off.
    return sessione &&
           sessione->ValoreTabX(QStringLiteral("AbilitaCodPersAlternativo"), false).trimmed() == QLatin1String("1");
}

} // namespace

// Fills risultato with the keys of the other instalments that can join the one given, in ascending
// order. It first reads the customer, due date, two banks and payer of the starting row, then
// builds a query for the open rows that agree on them. The starting row itself is left out, as
// RaggruppaScadenze adds it on its own.
void schedule::TDataModuleScadPagF::TrovaScadenzeRaggruppabili(int32_t sessione, int32_t chiave, schedule::ArrayOfInteger &risultato)
{
    risultato.clear();
    db::Database &a = Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query r(a, &tr,
                u"SELECT\n  CODICEPERSONA,\n  DATASCADENZA,\n"
                 "  COALESCE(CODICEBANCAAPPOGGIO,0) AS CODICEBANCAAPPOGGIO,\n"
                 "  COALESCE(CODICENSBANCA,0) AS CODICENSBANCA,\n"
                 "  COALESCE(CODICEPERSONAALTERNATIVO,'') AS PAGATORE\nFROM\n  EDITASCA\nWHERE\n"
                 "  CODICESESSIONE=:S\n  AND\n  CODICEINTERNO=:K");
    r.bind(QStringLiteral("S"), sessione);
    r.bind(QStringLiteral("K"), chiave);
    r.open();
    QVariant persona, scadenza;
    qint64 banca = 0, nsBanca = 0;
    // One bill asks one payer: the instalments another payer settles for
    // the customer (CODICEPERSONAALTERNATIVO) are another group's.
    QString pagatore;
    if (!r.eof()) {
        pagatore = r.asString(QStringLiteral("PAGATORE")).trimmed();
        persona = r.value(QStringLiteral("CODICEPERSONA"));
        scadenza = r.value(QStringLiteral("DATASCADENZA"));
        banca = r.asInt(QStringLiteral("CODICEBANCAAPPOGGIO"));
        nsBanca = r.asInt(QStringLiteral("CODICENSBANCA"));
    }
    r.close();
    const bool senzaPersona = persona.isNull() || persona.toString().isEmpty();
    QStringList sql{"SELECT", "  CODICEINTERNO", "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:S", "  AND",
                    "  CODICEINTERNO<>:K", "  AND"};
    // In SQL a comparison with null matches no row, so a missing customer or due date needs an IS
    // NULL condition instead of a parameter.
    sql << (senzaPersona ? QStringLiteral("  CODICEPERSONA IS NULL") : QStringLiteral("  CODICEPERSONA=:PERSONA"));
    sql << QStringLiteral("  AND")
        << (scadenza.isNull() ? QStringLiteral("  DATASCADENZA IS NULL") : QStringLiteral("  DATASCADENZA=:SCADENZA"));
    // A missing bank may be stored as null or as 0, and both count as the same. A start with bank
    // 0 finds rows holding 0 or null; a start with bank 12 finds only rows with 12.
    sql << QStringLiteral("  AND")
        << (banca == 0 ? QStringLiteral("  COALESCE(CODICEBANCAAPPOGGIO,0)=0") : QStringLiteral("  CODICEBANCAAPPOGGIO=:BANCA"));
    sql << QStringLiteral("  AND")
        << (nsBanca == 0 ? QStringLiteral("  COALESCE(CODICENSBANCA,0)=0") : QStringLiteral("  CODICENSBANCA=:NSBANCA"));
    // The payer separates the groups only when the firm uses alternative payers. Otherwise rows
    // with different payers are offered together, and RaggruppaScadenze accepts them under the
    // same setting.
    if (pagatoreAlternativo(Sessione()))
        sql << QStringLiteral("  AND")
            << (pagatore.isEmpty() ? QStringLiteral("  TRIM(COALESCE(CODICEPERSONAALTERNATIVO,''))=''")
                                   : QStringLiteral("  TRIM(COALESCE(CODICEPERSONAALTERNATIVO,''))=:PAGATORE"));
    // The same rules as Esclusione, written in SQL, so a row offered here is refused later only if
    // it changed in between. A change to one must be made in the other. Credit notes are not
    // filtered out.
    sql << QStringLiteral("  AND") << QStringLiteral("  COALESCE(EMESSARICHIESTAPAGAMENTO,0)=0") << QStringLiteral("  AND")
        << QStringLiteral("  COALESCE(PAGATO,0)=0") << QStringLiteral("  AND") << QStringLiteral("  COALESCE(CONTABILIZZATO,0)=0")
        << QStringLiteral("  AND") << QStringLiteral("  COALESCE(RAGGRUPPATO,0)=0") << QStringLiteral("  AND")
        << QStringLiteral("  COALESCE(CODICEINTRAGGRUPP,0)>=0") << QStringLiteral("ORDER BY") << QStringLiteral("  CODICEINTERNO");
    db::Query q(a, &tr, db::Sql::Composta(sql.join(QLatin1Char('\n'))));
    // The list of values is the same whatever conditions were chosen above, so PERSONA, SCADENZA,
    // BANCA, NSBANCA and PAGATORE may have no placeholder in the text.
    schedule::legaParametri(q, {{QStringLiteral("S"), sessione},
                                {QStringLiteral("K"), chiave},
                                {QStringLiteral("PERSONA"), persona},
                                {QStringLiteral("SCADENZA"), scadenza},
                                {QStringLiteral("BANCA"), banca},
                                {QStringLiteral("NSBANCA"), nsBanca},
                                {QStringLiteral("PAGATORE"), pagatore}});
    q.open();
    while (!q.eof()) {
        risultato.push_back(int32_t(q.asInt(QStringLiteral("CODICEINTERNO"))));
        q.next();
    }
    q.close();
    tr.commit();
}

// Forms a group and returns the key of its new head. In one write transaction it reads the chosen
// rows, checks each of them, adds up their amounts, inserts the head and ties the rows to it.
// Refusals and database errors both reach the caller as std::runtime_error, thrown before the
// commit.
int32_t schedule::TDataModuleScadPagF::RaggruppaScadenze(uint8_t tipo, int32_t sessione, int32_t partenza,
                                               const schedule::ArrayOfInteger &membri)
{
    // The start belongs to the group like the others: it is read, checked, added up and tied to
    // the head with them.
    schedule::ArrayOfInteger chiavi = membri;
    chiavi.push_back(partenza);
    QVariantMap pc;
    pc.insert(QStringLiteral("S"), sessione);
    const QString elenco = schedule::ScritturaSessione::ElencoChiavi(chiavi, pc);
    db::Database &a = Archivio();
    try {
        db::WriteScope w(a);
        // The order by date and number is also the order in which the documents are listed in the
        // notes of the head.
        db::Query r(a, &w.transaction(),
                    db::Sql::Composta(QStringLiteral("SELECT\n  CODICEINTERNO,\n  NUMERODOCUMENTO,\n  IMPORTORATA,\n"
                                                     "  TRIM(COALESCE(CODICEPERSONAALTERNATIVO,'')) AS PAGATORE,\n")
                        + QLatin1String(ColonneStato)
                        + QStringLiteral("\nFROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=:S\n  AND\n")
                        + elenco + QStringLiteral("\nORDER BY\n  DATADOCUMENTO,\n  NUMERODOCUMENTO")));
        schedule::legaParametri(r, pc);
        r.open();
        QString note = QStringLiteral("Altri doc:");
        QString numero;
        Importo somma;
        QSet<int32_t> lette;
        QSet<QString> pagatori;
        while (!r.eof()) {
            // A row without a payer adds the empty text to the set, so one row with none and one
            // with a payer count as two payers.
            pagatori.insert(r.asString(QStringLiteral("PAGATORE")));
            const int32_t chiave = int32_t(r.asInt(QStringLiteral("CODICEINTERNO")));
            lette.insert(chiave);
            // Read in the grouping's own transaction: a row issued, paid or
            // posted meanwhile is refused too.
            const StatoRaggruppamento statoRiga = statoRaggruppamento(r);
            const QString stato = statoRiga.Esclusione();
            // One unsuitable row refuses the whole group; the exception leaves before anything has
            // been written.
            if (!stato.isEmpty())
                throw std::runtime_error((QStringLiteral("La scadenza con CodiceInterno %1 è ").arg(chiave) + stato +
                                          QStringLiteral(": non può far parte di un raggruppamento"))
                                             .toStdString());
            const bool notaCredito = statoRiga.tipoDoc == 1;
            const Importo importo = r.asImporto(QStringLiteral("IMPORTORATA"));
            // Credit notes are taken off: invoices of 100 and 50 with a credit note of 30 give
            // 120.
            somma = notaCredito ? somma - importo : somma + importo;
            const QString n = r.asString(QStringLiteral("NUMERODOCUMENTO"));
            // The number of the starting document goes into the number of the head; the others go
            // into the notes, for example "Altri doc: +FT 12 -NC 5".
            if (chiave == partenza)
                numero = n;
            else
                note += (notaCredito ? QStringLiteral(" -NC ") : QStringLiteral(" +FT ")) + n;
            r.next();
        }
        r.close();
        // The query returns only rows that exist in this session. A requested key that did not
        // come back stops the grouping, which would otherwise form a smaller group than the one
        // chosen.
        for (int32_t chiave : chiavi)
            if (!lette.contains(chiave))
                throw std::runtime_error(
                    QStringLiteral("La scadenza con CodiceInterno %1 non è nella sessione di editazione").arg(chiave)
                        .toStdString());
        // The head carries one payer: bills of two cannot be one while the
        // firm lets a customer's bills be asked of another; without that the
        // bill asks the customer and the head keeps no payer the members
        // do not share.
        if (pagatori.size() > 1 && pagatoreAlternativo(Sessione()))
            throw std::runtime_error(
                QStringLiteral("Le scadenze scelte hanno pagatori diversi (cliente per scadenze alternativo): non possono "
                               "far parte dello stesso raggruppamento")
                    .toStdString());
        numero = schedule::NumeroRaggruppamento(numero);
        // Customers (0) and suppliers (1) draw their keys from separate generators. A generator
        // does not go back on a rollback, so a failure after this point leaves a gap in the
        // numbers.
        int32_t nuovo = 0;
        if (tipo == 0 || tipo == 1)
            nuovo = int32_t(a.nextGeneratorValue(tipo == 0 ? QStringLiteral("CODICEINTERNOSCADCLICOUNTER")
                                                           : QStringLiteral("CODICEINTERNOSCADFORCOUNTER"),
                                                 1, &w.transaction()));
        // The notes take 2,000 characters: a group of more documents lists
        // those that fit (its members are the rows that point to it).
        note.truncate(2000);
        schedule::ScritturaSessione scrittura(a, w.transaction(), sessione);
        // The head stores the amount without its sign and the sign as a separate flag. An invoice
        // of 100 with a credit note of 130 adds up to -30, so 30 is passed with flag 1; a total of
        // 120 is passed as it is with flag 0, and so is a total of zero. The last argument is true
        // when the rows share one payer or none.
        scrittura.InserisciCapo(tipo == 1, nuovo, partenza, numero, somma < Importo() ? Importo() - somma : somma, note,
                                somma < Importo() ? 1 : 0, pagatori.size() <= 1);
        // Done after the head is inserted, with its key; chiavi includes the starting instalment,
        // so that one becomes a member as well.
        scrittura.Raggruppa(chiavi, nuovo);
        w.commit();
        return nuovo;
    } catch (const db::Error &e) {
        // Only database errors get this prefix; the refusals thrown above are not db::Error and
        // pass through with their own text.
        throw std::runtime_error((db::messaggioPasso(QStringLiteral("Errore interno: "), e)).toStdString());
    }
}

namespace {

// "    CODICEINTERNO=:K0\n    OR\n    ..." over the keys, bound by the caller.
QString condizioneChiavi(const schedule::ArrayOfInteger &chiavi)
{
    QStringList cond;
    // Two keys give the placeholders K0 and K1. The names follow the position in the list, not the
    // key, and legaChiavi must count in the same way over the same list.
    for (size_t i = 0; i < chiavi.size(); ++i)
        cond << QStringLiteral("    CODICEINTERNO=:K%1").arg(i);
    return cond.join(QStringLiteral("\n    OR\n"));
}

void legaChiavi(db::Query &q, const schedule::ArrayOfInteger &chiavi)
{
    for (size_t i = 0; i < chiavi.size(); ++i)
        q.bind(QStringLiteral("K%1").arg(i), chiavi[i]);
}

// Copies the nine columns that both lists of rows select under these names. The document type is
// left to the caller, since one query computes it and the other has a fixed one.
schedule::RigaRaggruppamento rigaRaggruppamento(const db::Query &q)
{
    schedule::RigaRaggruppamento r;
    r.dataDocumento = q.value(QStringLiteral("DATADOCUMENTO"));
    r.numeroDocumento = q.asString(QStringLiteral("NUMERODOCUMENTO"));
    r.lineaDocumento = q.asString(QStringLiteral("LINEADOCUMENTO"));
    r.dataScadenza = q.value(QStringLiteral("DATASCADENZA"));
    r.importoRata = q.value(QStringLiteral("IMPORTORATA"));
    r.importoDocumento = q.value(QStringLiteral("IMPORTODOCUMENTO"));
    r.numeroRata = q.asString(QStringLiteral("NUMERORATA"));
    r.totaleRate = q.asString(QStringLiteral("TOTALERATE"));
    r.codiceInterno = q.asString(QStringLiteral("CODICEINTERNO"));
    return r;
}

} // namespace

// Returns the chosen instalments as they would appear in a group, ordered by document date and
// number. Credit notes are lettered N and their instalment amount is negated, so the column adds
// up to the result of the group; the document amount keeps its stored sign. The brackets around
// the key conditions are needed: AND binds tighter than OR, and without them the limit to this
// session would hold for the first key only.
std::vector<schedule::RigaRaggruppamento> schedule::TDataModuleScadPagF::AnteprimaRaggruppamento(int32_t sessione,
                                                                             const schedule::ArrayOfInteger &chiavi)
{
    db::Database &a = Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  DATADOCUMENTO,\n  NUMERODOCUMENTO,\n  LINEADOCUMENTO,\n  (\n"
                               "    CASE COALESCE(TIPODOC,0)\n      WHEN 1 THEN 'N'\n      ELSE 'F'\n    END\n"
                               "  ) AS TIPODOC,\n  DATASCADENZA,\n  (\n    CASE COALESCE(TIPODOC,0)\n"
                               "      WHEN 1 THEN -IMPORTORATA\n      ELSE IMPORTORATA\n    END\n  ) AS IMPORTORATA,\n"
                               "  IMPORTODOCUMENTO,\n  NUMERORATA,\n  TOTALERATE,\n  CODICEINTERNO\nFROM\n  EDITASCA\n"
                               "WHERE\n  CODICESESSIONE=:S\n  AND\n  (\n")
                    + condizioneChiavi(chiavi)
                    + QStringLiteral("\n  )\nORDER BY\n  DATADOCUMENTO,\n  NUMERODOCUMENTO")));
    q.bind(QStringLiteral("S"), sessione);
    legaChiavi(q, chiavi);
    std::vector<schedule::RigaRaggruppamento> r;
    for (q.open(); !q.eof(); q.next()) {
        r.push_back(rigaRaggruppamento(q));
        r.back().tipoDoc = q.asString(QStringLiteral("TIPODOC"));
    }
    q.close();
    tr.commit();
    return r;
}

// Lists the instalments from which a group can be started, with the rules of RifiutoPartenza put
// into the query. The group key must be 0 or null, which leaves out heads as well as rows that
// carry the key of a head.
std::vector<schedule::RigaRaggruppamento> schedule::TDataModuleScadPagF::PartenzeRaggruppamento(int32_t sessione)
{
    db::Database &a = Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                
                    u"SELECT\n  DATADOCUMENTO,\n  NUMERODOCUMENTO,\n  LINEADOCUMENTO,\n  DATASCADENZA,\n  IMPORTORATA,\n"
      "  IMPORTODOCUMENTO,\n  NUMERORATA,\n  TOTALERATE,\n  CODICEINTERNO\nFROM\n  EDITASCA\nWHERE\n"
      "  CODICESESSIONE=:S\n  AND\n  COALESCE(CODICEINTRAGGRUPP,0)=0\n  AND\n  COALESCE(TIPODOC,0)=0\n  AND\n"
      "  COALESCE(RAGGRUPPATO,0)<=0\n  AND\n  COALESCE(EMESSARICHIESTAPAGAMENTO,0)=0\n  AND\n"
      "  COALESCE(PAGATO,0)=0\n  AND\n  COALESCE(CONTABILIZZATO,0)=0\nORDER BY\n  DATADOCUMENTO,\n  NUMERODOCUMENTO");
    q.bind(QStringLiteral("S"), sessione);
    std::vector<schedule::RigaRaggruppamento> r;
    for (q.open(); !q.eof(); q.next()) {
        r.push_back(rigaRaggruppamento(q));
        // The query admits only document type 0, so the letter is fixed and the column is not
        // read.
        r.back().tipoDoc = QStringLiteral("F");
    }
    q.close();
    tr.commit();
    return r;
}

// Returns the net amount of each proposed group, in the order of gruppi, so the caller can match
// them by position. Nothing is written and the state of the rows is not checked.
std::vector<Importo> schedule::TDataModuleScadPagF::ImportiRaggruppamenti(int32_t sessione,
                                                                const std::vector<schedule::ArrayOfInteger> &gruppi)
{
    db::Database &a = Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    std::vector<Importo> r;
    for (const schedule::ArrayOfInteger &chiavi : gruppi) {
        // The text is built again for each group because the number of key placeholders depends on
        // its size.
        db::Query s(a, &tr,
                    db::Sql::Composta(QStringLiteral("SELECT\n  SUM(\n    CASE\n      WHEN COALESCE(TIPODOC,0)=1 THEN\n"
                                   "        -IMPORTORATA\n    ELSE\n      IMPORTORATA\n    END\n"
                                   "  ) AS IMPORTO_RISULTANTE\nFROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=:S\n"
                                   "  AND\n  (\n")
                        + condizioneChiavi(chiavi) + QStringLiteral("\n  )")));
        s.bind(QStringLiteral("S"), sessione);
        legaChiavi(s, chiavi);
        s.open();
        // The sign is kept: 100 with a credit note of 30 gives 70, and with one of 130 it gives
        // -30, where the head formed by RaggruppaScadenze would hold 30 and the flag.
        r.push_back(s.eof() ? Importo() : s.asImporto(QStringLiteral("IMPORTO_RISULTANTE")));
        s.close();
    }
    tr.commit();
    return r;
}
