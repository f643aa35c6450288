// The key of the stored passwords: made on first use, never replaced. A key
// file that exists but cannot be used is reported when a password is opened
// or sealed, and is left as it was, so that the passwords sealed with the
// right key open again once it is put back.

#include "platform/core/Segreto.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

QByteArray leggi(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void scrivi(const QString &file, const QByteArray &dati)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dati);
}

class Segreto : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("user/segreti.key");
        platform::setSegretoKeyFileOverride(file);
    }
    void TearDown() override { platform::setSegretoKeyFileOverride(QString()); }
    QTemporaryDir dir;
    QString file;
};

TEST_F(Segreto, KeyMadeOnFirstUseSealsAndOpens)
{
    EXPECT_FALSE(QFile::exists(file));
    const QString sigillato = platform::sigillaSegreto("pässword SMTP");
    EXPECT_TRUE(platform::segretoSigillato(sigillato));
    EXPECT_FALSE(sigillato.contains("word"));
    EXPECT_EQ(leggi(file).size(), 32);
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(platform::apriSegreto(sigillato), "pässword SMTP");
    // The same key the next time: the file is read, not made again.
    const QByteArray chiave = leggi(file);
    EXPECT_EQ(platform::apriSegreto(platform::sigillaSegreto("ftp")), "ftp");
    EXPECT_EQ(leggi(file), chiave);
    EXPECT_EQ(QDir(dir.filePath("user")).entryList(QDir::Files).size(), 1); // nothing left beside it
}

TEST_F(Segreto, UnusableKeyFileIsReportedAndNeverReplaced)
{
    const QString sigillato = platform::sigillaSegreto("segreto FTP");
    const QByteArray chiave = leggi(file);
    const struct {
        const char *nome;
        QByteArray contenuto; // empty with `cartella`: a folder in its place
        bool cartella;
        const char *motivo;
    } casi[] = {
        {"empty", "", false, "è vuoto"},
        {"short", "abc", false, "è danneggiato"},
        {"long", chiave + "x", false, "è danneggiato"},
        {"folder", "", true, "esiste ma non si può leggere"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        QFile::remove(file);
        if (c.cartella)
            ASSERT_TRUE(QDir().mkpath(file));
        else
            scrivi(file, c.contenuto);
        for (const auto &prova : {std::function<void()>([&] { platform::apriSegreto(sigillato); }),
                                  std::function<void()>([&] { platform::sigillaSegreto("nuova"); })}) {
            try {
                prova();
                ADD_FAILURE() << "no error for an unusable key file";
            } catch (const platform::SegretiIlleggibili &e) {
                EXPECT_TRUE(e.messaggio().contains(QString::fromUtf8(c.motivo))) << e.what();
                EXPECT_TRUE(e.messaggio().contains("segreti.key")) << e.what();
            }
        }
        // A clear value (another program's) still reads as it is.
        EXPECT_EQ(platform::apriSegreto("in chiaro"), "in chiaro");
        if (c.cartella) {
            EXPECT_TRUE(QFileInfo(file).isDir());
            QDir(file).removeRecursively();
        } else {
            EXPECT_EQ(leggi(file), c.contenuto);
        }
    }
    // The right key back: the password sealed with it opens again.
    scrivi(file, chiave);
    EXPECT_EQ(platform::apriSegreto(sigillato), "segreto FTP");
}

// Two installations of one firm: each has its own key, the firm's key lies
// beside the archive they both open. What one seals the other opens; a
// value sealed with the other's own key (before the firm's key, or on a
// copy of the archive) and one under a key altered by a bit are reported
// as not openable, never read as an empty password.
TEST_F(Segreto, LaChiaveDellaDittaApreSuOgniPostazione)
{
    QTemporaryDir ditta, altra;
    const QString archivio = ditta.filePath("archivio.fdb");
    const QString chiaveDitta = platform::fileChiaveDitta(archivio);
    EXPECT_EQ(chiaveDitta, ditta.filePath("segreti.key"));
    EXPECT_EQ(platform::fileChiaveDitta(""), QString());

    // First workstation: the firm's key is made on the first seal.
    const QString soloQui = platform::sigillaSegreto("della postazione");
    const QString comune = platform::sigillaSegreto("della ditta", chiaveDitta);
    EXPECT_EQ(leggi(chiaveDitta).size(), 32);
    EXPECT_EQ(QFile::permissions(chiaveDitta) & (QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    bool apribile = false;
    EXPECT_EQ(platform::apriSegreto(soloQui, chiaveDitta, &apribile), "della postazione");
    EXPECT_TRUE(apribile);

    // Second workstation.
    platform::setSegretoKeyFileOverride(altra.filePath("user/segreti.key"));
    EXPECT_EQ(platform::apriSegreto(comune, chiaveDitta, &apribile), "della ditta");
    EXPECT_TRUE(apribile);
    QString errore;
    EXPECT_EQ(platform::apriSegretoImpostazione(soloQui, "Password FTP (ExpPNotaFTP_Password)", chiaveDitta, errore),
              QString());
    EXPECT_TRUE(errore.contains("\"Password FTP (ExpPNotaFTP_Password)\"")) << errore.toStdString();
    EXPECT_TRUE(errore.contains("Digitarla di nuovo")) << errore.toStdString();
    // Typed again here: sealed with the firm's key, it opens on the first.
    const QString ridigitata = platform::sigillaSegreto("della postazione", chiaveDitta);
    platform::setSegretoKeyFileOverride(file);
    EXPECT_EQ(platform::apriSegreto(ridigitata, chiaveDitta), "della postazione");

    // The firm's key altered by one bit opens nothing it sealed.
    QByteArray k = leggi(chiaveDitta);
    k[5] = char(k[5] ^ 0x10);
    scrivi(chiaveDitta, k);
    EXPECT_EQ(platform::apriSegretoImpostazione(comune, "Password (LiqIva_Password)", chiaveDitta, errore), QString());
    EXPECT_TRUE(errore.contains("LiqIva_Password")) << errore.toStdString();
    // ... nor does a value altered by one character.
    QString alterato = soloQui;
    alterato[10] = alterato[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    platform::apriSegreto(alterato, QString(), &apribile);
    EXPECT_FALSE(apribile);
}

} // namespace
