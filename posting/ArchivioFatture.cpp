/*
 * Builds the list of columns, indexes and tables that the invoice posting adds to a firm's
 * archive. The definitions shared by two tables sit in constants: one column list serves both
 * FATTURE and FATTURECAR, one CREATE TABLE text serves both tables of invoice rows. The function
 * expands them, adds what belongs to a single table and returns everything in one vector. Each
 * index comes after the columns or the table it is built on, and a new entry has to keep that
 * order.
 */
#include "posting/ArchivioFatture.h"

namespace posting {

namespace {

using A = session::ArchiveAddition;

// Both pointers refer to string literals, so nothing is owned or freed. The second holds
// everything that follows the column's name in SQL, a default included, as in "SMALLINT DEFAULT
// 0".
struct Colonna {
    const char *nome;
    const char *tipo;
};

// The columns both invoice tables get, then each table's own.
const Colonna kComuni[] = {
    {"TIPODOCUMENTO", "VARCHAR(10)"},     {"PAGAMENTO", "INTEGER"},
    {"DECORRENZAPAGAMENTO", "DATE"},      {"TOTALEMERCE", "NUMERIC(18,4)"},
    {"PERCSCONTO", "NUMERIC(18,4)"},      {"TOTALEIMPONIBILE", "NUMERIC(18,4)"},
    {"TOTALEIVA", "NUMERIC(18,4)"},       {"TOTNETTODAPAGARE", "NUMERIC(18,4)"},
    {"ARROTONDAMENTO", "NUMERIC(18,4)"},  {"IMPONIBILE1", "NUMERIC(18,4)"},
    {"CODIVA1", "VARCHAR(10)"},           {"IMPOSTA1", "NUMERIC(18,4)"},
    {"IMPONIBILE2", "NUMERIC(18,4)"},     {"CODIVA2", "VARCHAR(10)"},
    {"IMPOSTA2", "NUMERIC(18,4)"},        {"IMPONIBILE3", "NUMERIC(18,4)"},
    {"CODIVA3", "VARCHAR(10)"},           {"IMPOSTA3", "NUMERIC(18,4)"},
    {"IMPONIBILE4", "NUMERIC(18,4)"},     {"CODIVA4", "VARCHAR(10)"},
    {"IMPOSTA4", "NUMERIC(18,4)"},        {"IMPONIBILE5", "NUMERIC(18,4)"},
    {"CODIVA5", "VARCHAR(10)"},           {"IMPOSTA5", "NUMERIC(18,4)"},
    {"SPESEBANCARIE", "NUMERIC(18,4)"},   {"SPESETRASPORTO", "NUMERIC(18,4)"},
    {"SPESEIMBALLO", "NUMERIC(18,4)"},    {"ARTICOLO15A", "NUMERIC(18,4)"},
    {"ARTICOLO15B", "NUMERIC(18,4)"},     {"RITACC", "NUMERIC(18,4)"},
    {"REGISTRATO", "SMALLINT DEFAULT 0"}, {"SCARICATO", "INTEGER DEFAULT 0"},
};

// Both places marked %1 take the table's name, so each table gets a primary key name of its own:
// RIGHE gives PK_RIGHE, RIGHEFATTURECAR gives PK_RIGHEFATTURECAR. The key allows a row number once
// per invoice, and no foreign key ties CODICEFATTURA to a header.
const char *const kRighe =
    "CREATE TABLE %1 ("
    " CODICEFATTURA INTEGER NOT NULL,"
    " NRIGA INTEGER NOT NULL,"
    " DESCRIZIONE VARCHAR(200),"
    " CONTO VARCHAR(11),"
    " CODIVA VARCHAR(10),"
    " IMPORTO NUMERIC(18,4),"
    " CONSTRAINT PK_%1 PRIMARY KEY (CODICEFATTURA, NRIGA))";

} // namespace

std::vector<session::ArchiveAddition> postingAdditions()
{
    // The shared columns are walked once for each header table: a change to kComuni reaches both,
    // while a column meant for one table must be pushed on its own after the loop.
    std::vector<A> a;
    // The sales invoices' own column first, as the script has it.
    for (const Colonna &c : kComuni)
        a.push_back(A::column("FATTURE", c.nome, c.tipo));
    a.push_back(A::column("FATTURE", "SCONTOMAGGIORAZIONE", "NUMERIC(18,4)"));
    // None of the three indexed columns is added here, so FATTURE must already have them.
    a.push_back(A::index("FATTURE", "FATTURE_ORDINE",
                         "CREATE INDEX FATTURE_ORDINE ON FATTURE (LINEA, DATADOCUMENTO, NDOCUMENTO)"));
    for (const Colonna &c : kComuni)
        a.push_back(A::column("FATTURECAR", c.nome, c.tipo));
    a.push_back(A::column("FATTURECAR", "DATAREGISTRAZIONE", "DATE"));
    // Pushed before the index on the same column, which could not be created without it.
    a.push_back(A::column("FATTURECAR", "RECEPTION_TIME", "TIMESTAMP"));
    a.push_back(A::column("FATTURECAR", "NPROTOCOLLO", "INTEGER"));
    a.push_back(A::column("FATTURECAR", "NREGISTRAZIONE", "VARCHAR(10)"));
    a.push_back(A::index("FATTURECAR", "FATTURECAR_RECEPTION_TIME",
                         "CREATE INDEX FATTURECAR_RECEPTION_TIME ON FATTURECAR (RECEPTION_TIME)"));

    for (const char *t : {"RIGHE", "RIGHEFATTURECAR"}) {
        const QString tabella = QString::fromLatin1(t);
        // A single arg call fills every %1 in the text, so the name is passed once.
        a.push_back(A::newTable(tabella, QString::fromLatin1(kRighe).arg(tabella)));
    }
    // NOME is the key and has the same 20 characters as LINEA in TIPIDOC. No foreign key is
    // declared, so the database itself does not refuse a document type whose series is absent.
    a.push_back(A::newTable("LINEE", "CREATE TABLE LINEE ("
                                     " NOME VARCHAR(20) NOT NULL,"
                                     " DESCRIZIONE VARCHAR(60),"
                                     " TIPO VARCHAR(10),"
                                     " OBBLIGOMOVMAG SMALLINT DEFAULT 0,"
                                     " CODICEIVAART15 INTEGER,"
                                     " CONSTRAINT PK_LINEE PRIMARY KEY (NOME))"));
    a.push_back(A::index("LINEE", "LINEE_TIPO", "CREATE INDEX LINEE_TIPO ON LINEE (TIPO)"));
    // A type is identified within its series: the same TIPODOCUMENTO may appear under several
    // LINEA values with a different configuration. Each charge takes a pair of fields, one ending
    // in CONTO with the 11 characters of CONTO in the row tables, and one ending in DA with a
    // single character.
    a.push_back(A::newTable("TIPIDOC", "CREATE TABLE TIPIDOC ("
                                       " LINEA VARCHAR(20) NOT NULL,"
                                       " TIPODOCUMENTO VARCHAR(10) NOT NULL,"
                                       " DESCRIZIONE VARCHAR(60),"
                                       " FATTURANOTACREDITO VARCHAR(10),"
                                       " CAUSALECONTABILE INTEGER,"
                                       " CAUSALEGIROCASSAEFFETTI INTEGER,"
                                       " TIPOCONTABILIZZAINCASSO SMALLINT DEFAULT 0,"
                                       " SPESEBANCARIECONTO VARCHAR(11),"
                                       " SPESEBANCARIEDA VARCHAR(1),"
                                       " SPESETRASPORTOCONTO VARCHAR(11),"
                                       " SPESETRASPORTODA VARCHAR(1),"
                                       " SPESEIMBALLOCONTO VARCHAR(11),"
                                       " SPESEIMBALLODA VARCHAR(1),"
                                       " ARTICOLO15ACONTO VARCHAR(11),"
                                       " ARTICOLO15ADA VARCHAR(1),"
                                       " ARTICOLO15BCONTO VARCHAR(11),"
                                       " ARTICOLO15BDA VARCHAR(1),"
                                       " RITENUTADACCCONTO VARCHAR(11),"
                                       " RITENUTADACCDA VARCHAR(1),"
                                       " SCSUTOTMERCECONTO VARCHAR(11),"
                                       " SCSUTOTMERCEDA VARCHAR(1),"
                                       " CONSTRAINT PK_TIPIDOC PRIMARY KEY (LINEA, TIPODOCUMENTO))"));
    // The primary key starts with LINEA; this index reverses the two columns to serve a search by
    // document type alone.
    a.push_back(A::index("TIPIDOC", "TIPIDOC_TIPO", "CREATE INDEX TIPIDOC_TIPO ON TIPIDOC (TIPODOCUMENTO, LINEA)"));
    a.push_back(A::newTable("ECCCAUEFFETTI", "CREATE TABLE ECCCAUEFFETTI ("
                                             " ID INTEGER NOT NULL,"
                                             " TIPODOCUMENTO VARCHAR(10),"
                                             " TIPOPAGAMENTO INTEGER,"
                                             " CODICENSBANCA INTEGER,"
                                             " CAUSALEGIROEFFETTI INTEGER,"
                                             " CONSTRAINT PK_ECCCAUEFFETTI PRIMARY KEY (ID))"));
    // The index is not unique: the same document type and payment type may occur in several rows,
    // told apart only by ID.
    a.push_back(A::index("ECCCAUEFFETTI", "ECCCAUEFFETTI_TIPO",
                         "CREATE INDEX ECCCAUEFFETTI_TIPO ON ECCCAUEFFETTI (TIPODOCUMENTO, TIPOPAGAMENTO)"));
    // PAGAMENT and CODIVA are not created here and must already exist. The columns added to them
    // have no default and accept null.
    a.push_back(A::column("PAGAMENT", "CAUSALEINCASSO", "INTEGER"));
    a.push_back(A::column("CODIVA", "CODICECOLLEGATOREVERSE", "INTEGER"));
    a.push_back(A::column("CODIVA", "CLASSSP2017", "VARCHAR(10)"));
    return a;
}

} // namespace posting
