#pragma once
// Secrets the module stores in shared tables (API keys and the like): they
// are written sealed, so that reading the table does not reveal them. The
// key lives outside the archive: the firm's "segreti.key" beside the
// archive, which every installation of the firm reads, or (values sealed
// before, or no firm folder) "user/segreti.key" under the host folder,
// readable by its owner only; each is made on first use. A key file
// that exists but cannot be read (unreadable, empty, damaged) is never
// replaced: opening or sealing a secret then throws SegretiIlleggibili, so
// that stored passwords are neither read as empty nor sealed with a key
// that loses the others.
//
// A sealed value reads "SEG1:" + base64 of nonce, cipher text and tag. A
// stored value without that prefix is an older clear value and is returned
// as it is.

#include <QString>

#include <stdexcept>

namespace platform {

// The key file exists but cannot be used, or a new one cannot be made; the
// message names the file and the reason.
class SegretiIlleggibili : public std::runtime_error {
public:
    explicit SegretiIlleggibili(const QString &messaggio)
        : std::runtime_error(messaggio.toStdString()), m_messaggio(messaggio)
    {
    }
    QString messaggio() const { return m_messaggio; }

private:
    QString m_messaggio;
};

// The key file the firm's installations share: "segreti.key" beside the
// firm's archive (`percorsoArchivio`, in the folder of its dati.ini, which
// every workstation that opens the firm reads). It is not in the archive: a
// reader of the tables does not get it. Empty for an empty path.
QString fileChiaveDitta(const QString &percorsoArchivio);

// Seals with the firm's key `fileDitta` (made there on first use; empty:
// the installation's own key). Throws SegretiIlleggibili (see above); an
// empty text is stored empty.
QString sigillaSegreto(const QString &chiaro, const QString &fileDitta = QString());
// Opens with the firm's key, then with the installation's own (values
// sealed before the firm had a key). A value neither opens (sealed on
// another workstation with its own key, or altered) gives the empty text
// and sets *apribile false; throws SegretiIlleggibili for a sealed value
// when a key file there cannot be used. A clear value is returned as it is,
// without a key.
QString apriSegreto(const QString &memorizzato, const QString &fileDitta = QString(), bool *apribile = nullptr);
// As apriSegreto; for a value that cannot be opened `errore` gets the
// message naming `impostazione` (empty otherwise): such a value is never
// to be used as an empty password.
QString apriSegretoImpostazione(const QString &memorizzato, const QString &impostazione, const QString &fileDitta,
                                QString &errore);
// "The password stored in <impostazione> cannot be opened here: type it again".
QString messaggioSegretoNonApribile(const QString &impostazione);
bool segretoSigillato(const QString &memorizzato);
// Tests: the key file to use.
void setSegretoKeyFileOverride(const QString &path);

} // namespace platform
