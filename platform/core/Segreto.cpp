#include "platform/core/Segreto.h"

#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {
QString g_keyFile;
const QString prefisso = QStringLiteral("SEG1:");

QString fileChiave()
{
    return g_keyFile.isEmpty() ? hostFolder() + QStringLiteral("user/segreti.key") : g_keyFile;
}

[[noreturn]] void illeggibile(const QString &file, const QString &motivo)
{
    throw SegretiIlleggibili(QStringLiteral("Il file della chiave delle password memorizzate \"%1\" %2: le password "
                                            "memorizzate non si possono leggere né memorizzare (il file non è stato "
                                            "modificato)")
                                 .arg(QDir::toNativeSeparators(file), motivo));
}

// The key of `nome`, made on first use when `crea` (empty when it is not
// there and may not be made). A file already there is only ever read: a new
// key in its place would make every password sealed with it unreadable.
QByteArray chiave(const QString &nome, bool crea, QFileDevice::Permissions permessi)
{
    if (!crea && !QFileInfo::exists(nome) && !QFileInfo(nome).isSymLink())
        return {};
    for (int tentativo = 0; tentativo < 2; ++tentativo) {
        QFile f(nome);
        if (QFileInfo::exists(nome) || QFileInfo(nome).isSymLink()) {
            if (!f.open(QIODevice::ReadOnly))
                illeggibile(nome, QStringLiteral("esiste ma non si può leggere (%1)").arg(f.errorString()));
            const QByteArray k = f.read(33);
            if (k.size() != 32)
                illeggibile(nome, k.isEmpty() ? QStringLiteral("è vuoto")
                                              : QStringLiteral("è danneggiato (non è una chiave di 32 byte)"));
            return k;
        }
        // Written whole beside, then linked into place: linking never
        // replaces a file, so of two processes making the key at once the
        // second reads the first one's.
        QDir().mkpath(QFileInfo(nome).absolutePath());
        QByteArray k(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(k.data()), 8);
        QFile nuovo(nome + QStringLiteral(".nuova.") + QString::number(QCoreApplication::applicationPid()));
        if (!nuovo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            illeggibile(nome, QStringLiteral("non si può creare (%1)").arg(nuovo.errorString()));
        nuovo.setPermissions(permessi);
        const bool scritto = nuovo.write(k) == k.size() && nuovo.flush();
        nuovo.close();
        if (!scritto) {
            nuovo.remove();
            illeggibile(nome, QStringLiteral("non si può creare (%1)").arg(nuovo.errorString()));
        }
        const int esito = ::link(QFile::encodeName(nuovo.fileName()).constData(), QFile::encodeName(nome).constData());
        const int errore = errno;
        nuovo.remove();
        if (esito == 0)
            return k;
        if (errore != EEXIST)
            illeggibile(nome, QStringLiteral("non si può creare (%1)").arg(QString::fromLocal8Bit(std::strerror(errore))));
    }
    illeggibile(nome, QStringLiteral("non si può creare"));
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

// The installation's own key: readable by its owner only.
QByteArray chiaveInstallazione(bool crea)
{
    return chiave(fileChiave(), crea, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The firm's key: read by every user who opens the firm's archive from that
// folder (the same people who may read the archive file), so its group too.
QByteArray chiaveDitta(const QString &file, bool crea)
{
    return chiave(file, crea, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

// The clear text of `tutto` under key `k`; false when the tag does not match.
bool apri(const QByteArray &k, const QByteArray &tutto, QString &chiaro)
{
    const QByteArray corpo = tutto.left(tutto.size() - 16);
    if (k.isEmpty() || etichetta(k, corpo) != tutto.right(16))
        return false;
    const QByteArray nonce = corpo.left(16);
    QByteArray dati = corpo.mid(16);
    const QByteArray s = flusso(k, nonce, int(dati.size()));
    for (int i = 0; i < dati.size(); ++i)
        dati[i] = char(dati[i] ^ s[i]);
    chiaro = QString::fromUtf8(dati);
    return true;
}
} // namespace

QString fileChiaveDitta(const QString &percorsoArchivio)
{
    QString cartella, file;
    splitPath(percorsoArchivio.trimmed(), cartella, file);
    if (cartella.isEmpty())
        return {};
    return cartella + (cartella.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           QStringLiteral("segreti.key");
}

QString messaggioSegretoNonApribile(const QString &impostazione)
{
    return QStringLiteral("La password memorizzata in \"%1\" non si può aprire su questa postazione: è stata "
                          "memorizzata con una chiave che questa postazione non ha, oppure è stata alterata. "
                          "Digitarla di nuovo nelle impostazioni su questa postazione.")
        .arg(impostazione);
}

void setSegretoKeyFileOverride(const QString &path) { g_keyFile = path; }

bool segretoSigillato(const QString &memorizzato) { return memorizzato.startsWith(prefisso); }

QString sigillaSegreto(const QString &chiaro, const QString &fileDitta)
{
    if (chiaro.isEmpty())
        return {};
    const QByteArray k = fileDitta.isEmpty() ? chiaveInstallazione(true) : chiaveDitta(fileDitta, true);
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 4);
    QByteArray dati = chiaro.toUtf8();
    const QByteArray s = flusso(k, nonce, int(dati.size()));
    for (int i = 0; i < dati.size(); ++i)
        dati[i] = char(dati[i] ^ s[i]);
    const QByteArray corpo = nonce + dati;
    return prefisso + QString::fromLatin1((corpo + etichetta(k, corpo)).toBase64());
}

QString apriSegreto(const QString &memorizzato, const QString &fileDitta, bool *apribile)
{
    if (apribile)
        *apribile = true;
    if (!segretoSigillato(memorizzato))
        return memorizzato;
    const QByteArray tutto = QByteArray::fromBase64(memorizzato.mid(prefisso.size()).toLatin1());
    QString chiaro;
    if (tutto.size() >= 32) {
        // The firm's key first; then this installation's, which sealed the
        // values stored before the firm had one.
        if (!fileDitta.isEmpty() && apri(chiaveDitta(fileDitta, false), tutto, chiaro))
            return chiaro;
        if (apri(chiaveInstallazione(false), tutto, chiaro))
            return chiaro;
    }
    if (apribile)
        *apribile = false;
    return {};
}

QString apriSegretoImpostazione(const QString &memorizzato, const QString &impostazione, const QString &fileDitta,
                                QString &errore)
{
    bool apribile = true;
    const QString chiaro = apriSegreto(memorizzato, fileDitta, &apribile);
    errore = apribile ? QString() : messaggioSegretoNonApribile(impostazione);
    return chiaro;
}

} // namespace platform
