#pragma once
// Small database services shared by the grid, the query tool and the data
// modules: existence tests, row counts, generator values, transactions built
// from a bit mask of transaction parameters, the column-type codes of the
// query tool's exports, the numbering of its local work tables and the
// making of their folders.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace dbutil {

// Transaction parameter masks used by the module.
constexpr int MascheraNoWait = 132; // concurrency, nowait
constexpr int MascheraDefault = 0;  // the server's default

// True when the table (catalogue name, upper case) exists. The transaction is
// started when not active; errors reach the caller.
bool EsisteTabella(const QString &nome, db::Database &database, db::Transaction &transazione);
// True when the generator exists.
bool EsisteGeneratore(const QString &nome, db::Database &database, db::Transaction &transazione);
// Number of rows of the SELECT statement given as lines, run on the
// transaction's database.
qint64 ContaRecord(const QStringList &righeSelect, db::Transaction &transazione);
// The generator's value after adding `incremento`, in a transaction of its
// own (mask 0). The name is checked against the catalogue.
qint64 ValoreGeneratoreDB(const QString &nome, db::Database &database, qint64 incremento);

// The parameter lines ("isc_tpb_" + name) selected by bits 1..20 of the mask,
// in bit order; bit 0 and the bits above 20 add nothing.
QStringList NomiParametriTransazione(int maschera);
// Ends the transaction without committing when active, then gives it the
// parameters of the mask (no parameter: the server's default).
void ImpostaParametriTransazione(db::Transaction &transazione, int maschera);
// A new, started transaction on the database, owned by the caller.
std::unique_ptr<db::Transaction> NuovaTransazione(db::Database &database, int maschera);
std::unique_ptr<db::Transaction> NuovaTransazioneNoWait(db::Database &database);

// Dataset field types, as the data layer of the grid and the query tool name
// them (the order is the one the exports were written with).
enum TFieldType : int {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};

// Column-type code written by the query tool's exports for a field type; the
// type's high bit (0x80), when set, is ignored.
int TipoCampoDB(int tipoCampo);
// The same for a column of a db::Query result (Firebird type, scale, subtype).
TFieldType TipoCampoDataset(const db::FieldInfo &campo);
inline int TipoCampoDB(const db::FieldInfo &campo) { return TipoCampoDB(int(TipoCampoDataset(campo))); }

// The next numbered name of a local work table: RISQ -> RISQ01.DB,
// RISQ01.DB -> RISQ02.DB, RISULTATI -> RISUL01.DB, RISQ99.DB -> RISQ100.DB.
QString NomeTabellaSuccessivo(const QString &nomeTabella);

// Makes the folder (a path may be written the Windows way), with every
// missing parent, and then the process's current folder. Throws
// std::runtime_error naming the folder when either step fails; the current
// folder is then left as it was.
void ImpostaDirectoryCorrente(const QString &cartella);

} // namespace dbutil
