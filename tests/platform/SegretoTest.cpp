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

} // namespace
