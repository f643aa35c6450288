#pragma once
// File and folder helpers used through classes without instances, and the
// writer of CSV files one row at a time used by the exports.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {
class FileCompleto;
}

class TDirectory {
public:
    static bool Exists(const QString &folder);
};

class TFile {
public:
    static bool Exists(const QString &file);
    // Copies; an existing destination is overwritten. True when copied.
    static bool Copy(const QString &source, const QString &destination);
    static bool Delete(const QString &file);
    // Renames the file within its folder (`newName` without folder). A name
    // that differs only in case changes nothing. The source is deleted only
    // after the copy under the new name succeeded; true when renamed.
    static bool Rename(const QString &file, const QString &newName);
    // True when the file exists and cannot be opened for reading with
    // exclusive sharing (here: opened and locked exclusively).
    static bool IsInUse(const QString &file);
};

// The file is written beside its name and put in its place by Close();
// one given up (destroyed without Close, after a failure) leaves what was
// there before.
class TFileCSV {
public:
    TFileCSV();
    virtual ~TFileCSV();
    // Completes the file; throws std::runtime_error naming it when it
    // cannot be completed.
    virtual void Close();

    QString NomeFile;
    QChar Separatore = QLatin1Char(';');

protected:
    std::unique_ptr<platform::FileCompleto> m_stream;
    QStringList m_celle;
};

// Writes one line per row, cells joined by the separator, every line ended
// by CR LF (separators and line breaks inside a value are replaced), texts
// in the Windows code page (CP1252), or in UTF-8 for readers that take it.
// A value is written as it is, unless a reader of quoted fields would take
// it for a quoted one (it opens with the delimiter, blanks before it
// allowed): that value goes between delimiters with each of its own
// doubled, so that it reads back as written and in its row.
class TFileCSVWrite : public TFileCSV {
public:
    TFileCSVWrite();

    bool Utf8 = false;
    QString SostitutoSeparatore = QStringLiteral(",");
    QString SostitutoACapo = QStringLiteral(" ");
    // The text delimiter; none (a null character) writes every value as it
    // is, for fixed-width text read by position.
    QChar Delimitatore = QLatin1Char('"');
    int RigheScritte = 0;

    // Recreate: start an empty file; otherwise append to an existing one
    // (its rows copied into the new file first).
    // Throws std::runtime_error when the file cannot be opened.
    void Open(bool ricrea);
    void SetCell(int n, const QString &valore);
    // The same, the value always between delimiters: a reader that takes
    // quoted fields as text keeps it text ("00123" keeps its zeros).
    void SetCellTesto(int n, const QString &valore);
    void ClearRow();
    // Throws std::runtime_error when the file is not open or the write fails.
    void WriteRow();

    const QStringList &Riga() const { return m_celle; }
    // The bytes of the current row as WriteRow writes them.
    QByteArray RigaCodificata() const;

private:
    void imposta(int n, const QString &valore, bool testo);
    QString cellaScritta(int n) const;
    QList<bool> m_testo; // per cell: always quoted
};
