#include "platform/core/Segreto.h"

#include "platform/core/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace platform {

namespace {
QString g_keyFile;
const QString prefisso = QStringLiteral("SEG1:");

QString fileChiave()
{
    return g_keyFile.isEmpty() ? hostFolder() + QStringLiteral("user/segreti.key") : g_keyFile;
}

QByteArray chiave()
{
    QFile f(fileChiave());
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray k = f.readAll();
        if (k.size() == 32)
            return k;
    }
    QByteArray k(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(k.data()), 8);
    QDir().mkpath(QFileInfo(fileChiave()).absolutePath());
    QFile w(fileChiave());
    if (w.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        w.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        w.write(k);
    }
    return k;
}

// SHA-256 in counter mode as the key stream.
QByteArray flusso(const QByteArray &k, const QByteArray &nonce, int n)
{
    QByteArray out;
    for (quint32 i = 0; out.size() < n; ++i) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(k);
        h.addData(nonce);
        h.addData(QByteArray::number(i));
        out += h.result();
    }
    return out.left(n);
}

QByteArray etichetta(const QByteArray &k, const QByteArray &dati)
{
    return QMessageAuthenticationCode::hash(dati, k, QCryptographicHash::Sha256).left(16);
}
} // namespace

void setSegretoKeyFileOverride(const QString &path) { g_keyFile = path; }

bool segretoSigillato(const QString &memorizzato) { return memorizzato.startsWith(prefisso); }

QString sigillaSegreto(const QString &chiaro)
{
    if (chiaro.isEmpty())
        return {};
    const QByteArray k = chiave();
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 4);
    QByteArray dati = chiaro.toUtf8();
    const QByteArray s = flusso(k, nonce, int(dati.size()));
    for (int i = 0; i < dati.size(); ++i)
        dati[i] = char(dati[i] ^ s[i]);
    const QByteArray corpo = nonce + dati;
    return prefisso + QString::fromLatin1((corpo + etichetta(k, corpo)).toBase64());
}

QString apriSegreto(const QString &memorizzato)
{
    if (!segretoSigillato(memorizzato))
        return memorizzato;
    const QByteArray tutto = QByteArray::fromBase64(memorizzato.mid(prefisso.size()).toLatin1());
    if (tutto.size() < 32)
        return {};
    const QByteArray k = chiave();
    const QByteArray corpo = tutto.left(tutto.size() - 16);
    if (etichetta(k, corpo) != tutto.right(16))
        return {};
    const QByteArray nonce = corpo.left(16);
    QByteArray dati = corpo.mid(16);
    const QByteArray s = flusso(k, nonce, int(dati.size()));
    for (int i = 0; i < dati.size(); ++i)
        dati[i] = char(dati[i] ^ s[i]);
    return QString::fromUtf8(dati);
}

} // namespace platform
