#pragma once
// The export of a query result: a text file (through the CSV writer), a new
// table of the archive, or a spreadsheet (the suite's workbook library
// "Tarvexio" from the result's SELECT, the converter library from the text
// export, or LibreOffice from a UTF-8 CSV). Each export reads the result
// afresh in the result's own read-only transaction and writes as it reads;
// one that is stopped deletes the file it was writing.
//
// Nothing here shows a window: questions and messages go through the
// Interlocutore, progress through the callback the caller hands over.

#include "platform/core/Interlocutore.h"
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace querytool {

class RisultatoQuery;
class TIBFQuer;

// What the export dialog hands back for the text export.
struct OpzioniTesto {
    QString separatore = QStringLiteral(";");
    bool lunghezzaFissa = false;
    bool memoEstesi = false;
    bool senzaIntestazioni = false;
    bool intestazioniQualificate = false;
    bool rtfInChiaro = false;
    QString tagACapo;
};

// One column of the text export: its field, its place in the row, its width
// in characters and its grouping style (display code digit e).
struct ColonnaTesto {
    db::FieldInfo campo;
    int indice = 0;
    int larghezza = 0;
    int stile = 0;
};

// The display width of a field of this kind, at least its label's length.
int LarghezzaVisualizzata(const db::FieldInfo &f);
// The qualified header code of a field ("I", "A40", "N4", "TS", ...), with
// "*" in front for a required field.
QString CodiceQualificato(const db::FieldInfo &f);
// The columns of the result for the text export: every column (also those
// hidden in the grid), with the grouping styles of the helper's codes.
std::vector<ColonnaTesto> ColonneTesto(const std::vector<db::FieldInfo> &campi, const TIBFQuer &helper);
// The field's text as offered for editing (no display format): amounts and
// reals with the decimal comma and no grouping, dates dd/mm/yyyy, a memo
// or binary value "(MEMO)" / "(BLOB)" (lower case when empty).
QString TestoModifica(const QVariant &v, const db::FieldInfo &f);
// A number as the result grid draws it in grouping style 1 (thousands
// separators, two decimals) or 2 (no decimals); empty for zero or null.
// An amount or exact decimal is rounded from its own value.
QString TestoRaggruppato(const QVariant &v, int stile);
// The plain text of an RTF text (control words and groups of destinations
// dropped, \par a line break, \'hh a Windows-1252 character).
QString RtfInChiaro(const QString &rtf);

// The header cells and the cells of one row, as the text export writes them
// (an empty plain header is left out altogether).
QStringList CelleIntestazione(const std::vector<ColonnaTesto> &colonne, const OpzioniTesto &o);
QStringList CelleRiga(const std::vector<ColonnaTesto> &colonne, const std::vector<QVariant> &riga,
                      const OpzioniTesto &o);

// Progress of an export: the percentage done (or the rows written when the
// export counts rows); false stops it.
using Avanzamento = std::function<bool(int)>;

// The text export of the whole result into `file` (Windows-1252, lines
// ended by CR LF). False when stopped (the half file deleted); throws on a
// failure (the half file deleted too).
bool EsportaTesto(RisultatoQuery &r, const TIBFQuer &helper, const QString &file, const OpzioniTesto &o,
                  const Avanzamento &avanzamento = {});
// The same, from rows already at hand and the given columns (the earlier,
// simpler export of the grid as it shows: visible columns only).
void EsportaTestoRighe(const std::vector<ColonnaTesto> &colonne, const std::vector<std::vector<QVariant>> &righe,
                       const QString &file, const OpzioniTesto &o);

// The 0-based positions of the result's numeric columns, each followed by
// ";" ("1;3;"), as the converter library takes them.
QString ColonneNumeriche(const std::vector<db::FieldInfo> &campi);

// A Windows-1252 file re-encoded as UTF-8 into `destinazione`. Throws on a
// failure (nothing left behind).
void RicodificaInUtf8(const QString &origine, const QString &destinazione);

// The name `<folder>/<base>utf8.csv` of the UTF-8 copy of a CSV.
QString NomeCsvUtf8(const QString &csv);

// Names made distinct, in their order: a name (compared without case)
// already given gets "_2", "_3", ... (a repeated CODICE of a joined table);
// with `lunghezza` each fits in that many bytes of UTF-8 (as the engine
// measures a name), the suffix taking the name's end.
QStringList NomiDistinti(const QStringList &nomi, int lunghezza = 0);

// --- archive table ---------------------------------------------------------

// Whether a name can be the name of a new table: letters, digits and "_",
// a letter first, at most 31 characters.
bool NomeTabellaValido(const QString &nome);
// The column definitions of a table that holds the result's columns
// ("NAME" TYPE), names made unique.
QStringList DefinizioniColonne(const std::vector<db::FieldInfo> &campi, int colonne);

// The "IB" export: the result's SQL columns into a new table `nome` of the
// archive; the questions and messages of the export. True when written. The
// rows are read through the result (its connection and read-only
// transaction, the login held to reading), the table made and written
// through `archivio`, the module's own connection to the same archive, in a
// transaction that runs nothing the user typed. A failed write drops the
// table and keeps the statement and its values in
// `cartellaLavoro`/queryib.sql.
bool EsportaTabella(RisultatoQuery &r, db::Database &archivio, const QString &nome, const QString &cartellaLavoro,
                    const platform::Interlocutore &io);

// --- spreadsheets -------------------------------------------------------------

// "Excel" / "ExcelX": the workbook library writes the workbook from the
// result's SELECT (its values written in as literals). `preimpostato` is
// the preset workbook (result 10) or empty. True when written.
bool EsportaTarvexio(RisultatoQuery &r, bool xlsx, const QString &cartella, const QString &nomeFile,
                     const QString &preimpostato, int risultatoDialogo, const platform::Interlocutore &io);

// "ExcelL" / "ExcelLTesto": the text export into `<name>.csv`, its UTF-8
// copy, then the converter library into `<name>.xls`. `file` is the full
// name chosen; on success it becomes the spreadsheet's. False with the
// export ended (a missing library or function, a stop).
bool EsportaConvertitore(RisultatoQuery &r, const TIBFQuer &helper, bool numerico, QString &file,
                         const OpzioniTesto &o, int risultatoDialogo, const platform::Interlocutore &io,
                         const Avanzamento &avanzamento = {});

// The CSV LibreOffice reads: one line per row, the header with the field
// names, values by type (texts quoted), UTF-8. `limite` rows at most (-1:
// all); with `intervallo` a first line "A2:<last column><last row>".
bool ScriviCsvLibreOffice(RisultatoQuery &r, const QString &csv, qint64 limite, const QString &intervallo,
                          const Avanzamento &avanzamento = {});

// "LibreOfficeXLS" / "LibreOfficeXLSX" through the converter road; the row
// limit question; `cartellaProgramma` is the folder of the spreadsheet
// program. True when written; false when ended (refused, stopped, failed:
// the message shown).
bool EsportaLibreOffice(RisultatoQuery &r, bool xlsx, const QString &cartella, const QString &nomeFile,
                        const QString &cartellaProgramma, int risultatoDialogo, const platform::Interlocutore &io,
                        const Avanzamento &avanzamento = {});

// The rows a spreadsheet format holds.
constexpr qint64 RigheXls = 65536;
constexpr qint64 RigheXlsx = 1048576;

} // namespace querytool
