#pragma once
// Secrets the module stores in shared tables (API keys and the like): they
// are written sealed, so that reading the table does not reveal them. The
// key lives outside the archive, in a file readable by its owner only
// ("user/segreti.key" under the host folder, made on first use). A key file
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

// Throws SegretiIlleggibili (see above); an empty text is stored empty.
QString sigillaSegreto(const QString &chiaro);
// Empty when the value was sealed with another key or was tampered with;
// throws SegretiIlleggibili for a sealed value when the key file cannot be
// used. A clear value is returned as it is, without the key.
QString apriSegreto(const QString &memorizzato);
bool segretoSigillato(const QString &memorizzato);
// Tests: the key file to use.
void setSegretoKeyFileOverride(const QString &path);

} // namespace platform
