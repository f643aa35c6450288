// Tarvexio: writes the rows of one SELECT into a workbook.
//
//   int ExportXlsAnsi(const char *sql, const char *database, const char *folder,
//                     const char *file, const char *preset);
//   int ExportXlsXAnsi(the same);
//
// Texts are NUL-terminated UTF-8. `sql` must be one SELECT without
// parameters (values written in as literals); it runs in a read-only
// transaction of a connection of the library's own to `database` (a file
// path, "server:path" or "server:alias", Firebird's login from the
// environment). The workbook `folder`/`file` gets a row of column names,
// then one row per record: numbers as numbers, dates and times as dates,
// everything else as text. Both write Office Open XML (under an .xls name
// too); a preset workbook is not merged. The answer is the number of
// records written, or negative on failure: -1 arguments, -2 no connection,
// -3 not one SELECT without parameters or a failed read, -4 more rows than
// a sheet holds, -5 the workbook could not be written. The workbook is
// written beside its name and put in place only when whole: on a failure
// a workbook already there is left as it was.

#include "platform/db/Database.h"

#include "siblings/Comune/ZipIntero.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>

#define TARVEXIO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

lxw_datetime dataOra(const QDate &d, const QTime &t)
{
    lxw_datetime x{};
    if (d.isValid()) {
        x.year = d.year();
        x.month = d.month();
        x.day = d.day();
    }
    if (t.isValid()) {
        x.hour = t.hour();
        x.min = t.minute();
        x.sec = t.second() + t.msec() / 1000.0;
    }
    return x;
}

int esporta(const char *sql, const char *database, const char *cartella, const char *file)
{
    if (!sql || !database || !file || !*sql || !*database || !*file)
        return -1;
    QString percorso = QString::fromUtf8(file);
    const QString c = cartella ? QString::fromUtf8(cartella) : QString();
    if (!c.isEmpty() && QFileInfo(percorso).isRelative())
        percorso = QDir(c).filePath(percorso);
    db::Database d;
    try {
        db::ConnectParams p;
        p.database = QString::fromUtf8(database);
        d.connect(p);
    } catch (const std::exception &) {
        return -2;
    }
    db::TransactionParams tp = db::TransactionParams::readCommitted();
    tp.readOnly = true;
    db::Transaction t(d, tp);
    std::unique_ptr<db::Query> q;
    try {
        t.start();
        q = std::make_unique<db::Query>(d, &t, db::Sql::Composta(QString::fromUtf8(sql)));
        q->prepare();
        if (!q->isPlainSelect() || q->paramCount() != 0)
            return -3;
        q->open();
    } catch (const std::exception &) {
        return -3;
    }
    // Written beside and put in place only when whole: a failed or broken
    // off export leaves the workbook that was there as it was.
    const QString provvisorio = percorso + QStringLiteral(".nuovo");
    const QByteArray nome = QFile::encodeName(provvisorio);
    lxw_workbook *wb = workbook_new(nome.constData());
    if (!wb)
        return -5;
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *fData = workbook_add_format(wb);
    format_set_num_format(fData, "dd/mm/yyyy");
    lxw_format *fOra = workbook_add_format(wb);
    format_set_num_format(fOra, "hh:mm:ss");
    lxw_format *fDataOra = workbook_add_format(wb);
    format_set_num_format(fDataOra, "dd/mm/yyyy hh:mm:ss");
    lxw_format *fTitolo = workbook_add_format(wb);
    format_set_bold(fTitolo);
    int esito = 0;
    qint64 scritti = 0;
    try {
        const std::vector<db::FieldInfo> campi = q->fields();
        for (size_t i = 0; i < campi.size() && i < LXW_COL_MAX; ++i)
            worksheet_write_string(ws, 0, lxw_col_t(i), campi[i].name.toUtf8().constData(), fTitolo);
        lxw_row_t riga = 1;
        while (!q->eof()) {
            if (riga >= LXW_ROW_MAX) {
                esito = -4;
                break;
            }
            const std::vector<QVariant> r = q->row();
            for (size_t i = 0; i < r.size() && i < campi.size() && i < LXW_COL_MAX; ++i) {
                const QVariant &v = r[i];
                if (v.isNull() || !v.isValid())
                    continue;
                const lxw_col_t col = lxw_col_t(i);
                lxw_error e = LXW_NO_ERROR;
                switch (campi[i].kind) {
                case db::FieldKind::SmallInt:
                case db::FieldKind::Integer:
                case db::FieldKind::BigInt:
                case db::FieldKind::Float:
                case db::FieldKind::Decimal:
                    e = worksheet_write_number(ws, riga, col, v.toDouble(), nullptr);
                    break;
                case db::FieldKind::Date: {
                    lxw_datetime x = dataOra(v.toDate(), QTime());
                    e = worksheet_write_datetime(ws, riga, col, &x, fData);
                    break;
                }
                case db::FieldKind::Time: {
                    lxw_datetime x = dataOra(QDate(), v.toTime());
                    e = worksheet_write_datetime(ws, riga, col, &x, fOra);
                    break;
                }
                case db::FieldKind::Timestamp: {
                    const QDateTime dt = v.toDateTime();
                    lxw_datetime x = dataOra(dt.date(), dt.time());
                    e = worksheet_write_datetime(ws, riga, col, &x, fDataOra);
                    break;
                }
                case db::FieldKind::Blob:
                    e = worksheet_write_string(ws, riga, col, "(BLOB)", nullptr);
                    break;
                default: {
                    // A cell holds at most 32,767 characters.
                    const QString testo = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                                              : v.toString();
                    e = worksheet_write_string(ws, riga, col, testo.left(32767).toUtf8().constData(), nullptr);
                }
                }
                if (e != LXW_NO_ERROR) {
                    esito = -5;
                    break;
                }
            }
            if (esito)
                break;
            ++riga;
            ++scritti;
            q->next();
        }
    } catch (const std::exception &) {
        esito = -3;
    }
    const lxw_error chiuso = workbook_close(wb);
    if (esito == 0 && (chiuso != LXW_NO_ERROR || !sibling::zipIntero(nome.constData())))
        esito = -5;
    if (esito == 0 && std::rename(nome.constData(), QFile::encodeName(percorso).constData()) != 0)
        esito = -5;
    if (esito != 0) {
        std::remove(nome.constData());
        return esito;
    }
    return int(std::min<qint64>(scritti, INT_MAX));
}

} // namespace

TARVEXIO_EXPORT int ExportXlsAnsi(const char *sql, const char *database, const char *folder, const char *file,
                                  const char *)
{
    return esporta(sql, database, folder, file);
}

TARVEXIO_EXPORT int ExportXlsXAnsi(const char *sql, const char *database, const char *folder, const char *file,
                                   const char *)
{
    return esporta(sql, database, folder, file);
}
