#pragma once
// A file the module writes for the user or for another party (PDF, CSV,
// xlsx, bank and communication files, exports): written beside its final
// name and put in its place only once whole. A failure (a full disk, a
// size limit, a folder that cannot be written) removes the partial file,
// leaves an earlier file of that name as it was, and is reported with the
// file's name.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QPagedPaintDevice;
class QSaveFile;

namespace platform {

class FileCompleto {
public:
    // Opens the file beside `nome`; throws std::runtime_error naming it
    // when it cannot be opened.
    explicit FileCompleto(const QString &nome);
    // Not completed: the partial file is removed.
    ~FileCompleto();
    FileCompleto(const FileCompleto &) = delete;
    FileCompleto &operator=(const FileCompleto &) = delete;

    QString nome() const { return m_nome; }
    QIODevice &device();
    // Throws (and removes the partial file) when the bytes are not written.
    void scrivi(const QByteArray &dati);
    // Puts the file in its place; throws naming the file, with the system's
    // reason (or `motivo` when the system gives none), and removes the
    // partial file when anything written failed.
    void completa();
    // Gives up: the partial file is removed, `nome` is left as it was.
    void annulla();
    // Throws the message of a failure on this file.
    [[noreturn]] void fallito(const QString &motivo);

    // The message of a file that could not be written.
    static QString messaggio(const QString &nome, const QString &motivo);

private:
    // `errore`: the system's error number of the failed call, 0 if none.
    [[noreturn]] void fallito(const QString &motivo, int errore);

    QString m_nome;
    std::unique_ptr<QSaveFile> m_file;
};

// The whole of `dati` into `nome`, as above.
void scriviFileCompleto(const QString &nome, const QByteArray &dati);

// A PDF drawn by `disegna` on a PDF writer (resolution `dpi`) into `nome`,
// as above; a drawing that fails (a page that cannot be added) is reported
// with the file's name and the reason.
void scriviPdfCompleto(const QString &nome, const QString &titolo, int dpi,
                       const std::function<void(QPagedPaintDevice &)> &disegna);

} // namespace platform
