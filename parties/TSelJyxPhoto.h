#pragma once
// The scanned-photo picker: shows the photos of an item through the suite's
// photo viewer (a program in the host's folder) and gives back the one the
// user chose. The two talk through the archive: the picker writes a call
// row into JYXVIEWERCALL and commits it, starts the viewer with the row's
// ID and waits for it; the viewer writes the chosen photo's ID into the
// row; the picker reads the photo's folder and file name from JYXITEMPHOTO.

#include <QObject>
#include <QString>

#include <memory>

class TTabXForm;
namespace db {
class Transaction;
}

namespace parties {

class TSelJyxPhoto : public QObject {
    Q_OBJECT
public:
    explicit TSelJyxPhoto(QObject *owner = nullptr);
    ~TSelJyxPhoto() override;

    // The caller's session (not owned): archive, user number, firm.
    void SettaSessione(TTabXForm *sessione) { m_sessione = sessione; }

    // One call of the viewer. True when the viewer ended normally and,
    // outside view-only mode, a photo with its folder and file name was
    // chosen (FotoScelta holds its path). False, with no message, when the
    // viewer is not installed, ended with an error, was cancelled or timed
    // out, or nothing was chosen.
    // Throws std::runtime_error when the call row cannot be written or the
    // viewer cannot be started.
    bool SelezionaFoto();

    QString CodiceItem;
    QString EstensioneCodice;
    bool SoloVisualizzazione = false;
    QString FotoScelta;
    // How long the viewer may stay open: past it the viewer is ended, the
    // user is told and the call answers false. The wait can also be
    // cancelled by the user through the progress window.
    int TempoMassimoSecondi = 3600;

    // The viewer program: "JyxScanViewer" in the host's folder.
    static QString ProgrammaViewer();
    // A photo's path from its folder and file name: the folder's own
    // separator added when missing, ".jpg" when the name has no extension.
    // Empty when either is empty.
    static QString ComponiPercorso(const QString &cartella, const QString &nomeFile);

private:
    qint64 InserisciChiamata();
    bool EseguiViewer(qint64 chiamata);
    qint64 LeggiFotoScelta(qint64 chiamata);
    QString PercorsoFoto(qint64 foto);
    db::Transaction &transazione();

    TTabXForm *m_sessione = nullptr;
    std::unique_ptr<db::Transaction> m_tr;
};

} // namespace parties
