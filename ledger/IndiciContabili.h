#pragma once
// What the ledger's reads and writes know of the indexes and keys the
// ledger's archive additions (ArchivioContabile.h) make: the expressions the
// indexes are built on, and whether the key from the journal rows to their
// header stands.

#include "platform/db/Database.h"

#include <QString>

namespace ledger {

// Whether the archive's catalogue has a foreign key from
// PNOTAMOV.CODICEREGISTRAZIONE to PNOTA's key (under any name): then no
// journal row lacks its header.
bool RigheConTestataGarantite(db::Database &archivio);
// The catalogue's read behind RigheConTestataGarantite: one row when the key
// stands, none otherwise.
QString SqlChiaveRigheTestata();

// 1 for a journal header that holds nothing but its code, date, number, year
// "C" and reason (what "Nuovo" writes before the entry is typed), NULL for
// any other: the expression of the index PNOTA_SEGNAPOSTO, by which the
// journal window finds placeholders left behind without reading every
// header. `alias` qualifies the columns ("P" gives "P.IMPORTO"); a query
// is served by the index when it compares this very text with 1.
QString EspressioneSegnaposto(const QString &alias);

// A journal header's VAT register, the year of its registration date and its
// protocol number as one text ("V|1|2024|0000000042"; NULL without a
// protocol): the expression of the descending index PNOTA_PROTOCOLLO_ANNO, by
// which the highest protocol of a register in a year is the first key that
// starts with "V|1|2024|", whatever the other years and registers hold.
// `alias` qualifies the columns; a query is served by the index when it
// compares and orders by this very text.
QString ChiaveProtocolloAnno(const QString &alias);

// The key's start for a register and year, composed by the engine from
// three SQL values (parameters or variables: the register's type and number,
// the year) as the key composes the columns'.
QString PrefissoProtocolloAnno(const QString &tipo, const QString &numero, const QString &anno);
// The key's start for a register, all years ("V|1|").
QString PrefissoProtocolloRegistro(const QString &tipo, const QString &numero);

// The highest protocol of the register and year whose key starts with
// `prefisso` (an SQL value), leaving out the entry `escluso` (an SQL value;
// empty: none): one row, none when the year has no protocol. Served by the
// index at the first key of the year; also inside a PSQL block (add INTO).
QString SqlUltimoProtocollo(const QString &prefisso, const QString &escluso);

} // namespace ledger
