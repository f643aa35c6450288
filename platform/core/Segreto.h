#pragma once
// Secrets the module stores in shared tables (API keys and the like): they
// are written sealed, so that reading the table does not reveal them. The
// key lives outside the archive, in a file readable by its owner only
// ("user/segreti.key" under the host folder, made on first use).
//
// A sealed value reads "SEG1:" + base64 of nonce, cipher text and tag. A
// stored value without that prefix is an older clear value and is returned
// as it is.

#include <QString>

namespace platform {

QString sigillaSegreto(const QString &chiaro);
// Empty when the value was sealed with another key or was tampered with.
QString apriSegreto(const QString &memorizzato);
bool segretoSigillato(const QString &memorizzato);
// Tests: the key file to use.
void setSegretoKeyFileOverride(const QString &path);

} // namespace platform
