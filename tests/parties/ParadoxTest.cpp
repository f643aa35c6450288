// The old accounting's Paradox tables read through pxlib: the values of each
// field type, the files it refuses with their reasons, the account lookup and
// the rows of the current year that make a customer's balance.

#include "parties/ContabilitaStorica.h"
#include "parties/TabellaParadox.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "tests/parties/ScriviParadox.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

using parties::ContabilitaStorica;
using parties::TabellaParadox;
using parti::CampoPx;
using parti::ScriviTabellaPx;
using platform::Importo;

QByteArray impronta(const QString &cartella)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    QDirIterator it(cartella, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList nomi;
    while (it.hasNext())
        nomi << it.next();
    nomi.sort();
    for (const QString &n : nomi) {
        h.addData(n.toUtf8());
        QFile f(n);
        if (f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    }
    return h.result();
}

// Every field type the old tables use, as the module reads it.
TEST(TabellaParadox, ReadsEachFieldTypeExactly)
{
    fmt::setEntryFormats(true);
    QTemporaryDir dir;
    const QString file = dir.filePath("T.DB");
    ScriviTabellaPx(file,
                    {{"Codice", pxfAlpha, 10}, {"Numero", pxfLong, 4}, {"Piccolo", pxfShort, 2},
                     {"Importo", pxfCurrency, 8}, {"Preciso", pxfBCD, 17, 4}},
                    {{std::string("Caff\xe8"), 42L, 7L, 1234.56, std::string("1234.5678")},
                     {std::string("0123456789"), -5L, -1L, 0.1 + 0.2, std::string("-0.0100")},
                     {}},
                    1);
    std::vector<TabellaParadox::Riga> righe;
    QString errore;
    // Field names as the query names them, whatever their case in the file.
    ASSERT_TRUE(TabellaParadox::Leggi(file, {"CODICE", "numero", "Piccolo", "Importo", "Preciso"}, righe, errore))
        << errore.toStdString();
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[0][0].toString(), QString::fromUtf8("Caffè")); // from code page 1252
    EXPECT_EQ(righe[0][1].toLongLong(), 42);
    EXPECT_EQ(righe[0][2].toLongLong(), 7);
    EXPECT_EQ(righe[0][3].value<Importo>(), Importo::fromCents(123456));
    EXPECT_EQ(righe[0][4].value<Importo>(), Importo::fromScaled(12345678));
    EXPECT_EQ(righe[1][0].toString(), "0123456789"); // a full-width field
    EXPECT_EQ(righe[1][1].toLongLong(), -5);
    EXPECT_EQ(righe[1][2].toLongLong(), -1);
    EXPECT_EQ(righe[1][3].value<Importo>(), Importo::fromCents(30)); // the real's error gone
    EXPECT_EQ(righe[1][4].value<Importo>(), Importo::fromCents(-1));
    for (const QVariant &v : righe[2])
        EXPECT_TRUE(v.isNull()) << v.toString().toStdString() << " " << v.typeName();
}

// A file the module cannot read is reported with what went wrong, and the
// folder is left byte for byte as it was.
TEST(TabellaParadox, RefusesWhatItCannotReadAndWritesNothing)
{
    QTemporaryDir dir;
    const QString buona = dir.filePath("BUONA.DB");
    ScriviTabellaPx(buona, {{"Codice", pxfAlpha, 10}, {"Importo", pxfCurrency, 8}},
                    {{std::string("A"), 1.0}, {std::string("B"), 2.0}});
    QFile b(buona);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray byte = b.readAll();
    b.close();
    auto scrivi = [&](const QString &nome, const QByteArray &dati) {
        QFile f(dir.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    };
    scrivi("ROTTA.DB", "questo non è una tabella Paradox, solo testo");
    scrivi("CORTA.DB", byte.left(byte.size() - 100));
    ScriviTabellaPx(dir.filePath("CODEPAGE.DB"), {{"Codice", pxfAlpha, 10}}, {{std::string("A")}}, 0, 9999);
    ScriviTabellaPx(dir.filePath("BYTE.DB"), {{"Codice", pxfAlpha, 10}}, {{std::string("A\x81")}}, 0, 1252);
    QDir().mkpath(dir.filePath("CARTELLA.DB"));

    const struct {
        const char *file;
        QStringList campi;
        const char *motivo;
    } casi[] = {
        {"MANCA.DB", {"Codice"}, "non esiste"},
        {"CARTELLA.DB", {"Codice"}, "non è un file"},
        {"ROTTA.DB", {"Codice"}, "file danneggiato o non in formato Paradox"},
        {"CORTA.DB", {"Codice"}, "più corto"},
        {"BUONA.DB", {"Codice", "Conto"}, "manca il campo \"Conto\""},
        {"CODEPAGE.DB", {"Codice"}, "code page 9999"},
        {"BYTE.DB", {"Codice"}, "non leggibile nella code page 1252"},
    };
    const QByteArray prima = impronta(dir.path());
    for (const auto &c : casi) {
        std::vector<TabellaParadox::Riga> righe;
        QString errore;
        EXPECT_FALSE(TabellaParadox::Leggi(dir.filePath(c.file), c.campi, righe, errore)) << c.file;
        EXPECT_TRUE(errore.contains(QString::fromUtf8(c.motivo))) << c.file << ": " << errore.toStdString();
        EXPECT_TRUE(righe.empty());
    }
    // The library's own words come with the reason.
    std::vector<TabellaParadox::Riga> righe;
    QString errore;
    TabellaParadox::Leggi(dir.filePath("ROTTA.DB"), {"Codice"}, righe, errore);
    EXPECT_TRUE(errore.contains("(")) << errore.toStdString();
    TabellaParadox::Leggi(dir.filePath("CODEPAGE.DB"), {"Codice"}, righe, errore);
    EXPECT_TRUE(errore.contains("encoding")) << errore.toStdString();
    ASSERT_TRUE(TabellaParadox::Leggi(buona, {"Codice"}, righe, errore));
    EXPECT_EQ(righe.size(), 2u);
    EXPECT_EQ(impronta(dir.path()), prima);
}

// A damaged table whose blocks' links lead the library round and round (a
// block that links back to an earlier one; a header whose protection bytes
// garble every link) is refused with its reason: the read always ends.
TEST(TabellaParadox, DamagedBlockLinksEndTheRead)
{
    QTemporaryDir dir;
    std::vector<std::vector<parti::ValorePx>> righe;
    for (long i = 0; i < 200; ++i)
        righe.push_back({std::string("R") + std::to_string(i), i});
    const QString sana = dir.filePath("SANA.DB");
    ScriviTabellaPx(sana, {{"Codice", pxfAlpha, 200}, {"Numero", pxfLong, 4}}, righe);
    QFile f(sana);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray byte = f.readAll();
    f.close();
    auto parola = [&](int posizione) { return int(uchar(byte[posizione])) | int(uchar(byte[posizione + 1])) << 8; };
    ASSERT_GE(parola(0x0C), 2) << "the table must fill more than one block";
    const int secondoBlocco = parola(0x02) + int(uchar(byte[0x05])) * 0x400;

    const struct {
        const char *file;
        int posizione;
        QByteArray valore;
    } casi[] = {
        {"CERCHIO.DB", secondoBlocco, QByteArray("\x01\x00", 2)}, // the second block's next: the first
        {"PROTEZIONE.DB", 0x25, QByteArray("\x6d", 1)},
    };
    for (const auto &c : casi) {
        QByteArray guasto = byte;
        guasto.replace(c.posizione, c.valore.size(), c.valore);
        const QString file = dir.filePath(c.file);
        QFile g(file);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(guasto);
        g.close();

        std::promise<std::pair<bool, QString>> esito;
        std::future<std::pair<bool, QString>> atteso = esito.get_future();
        std::thread([esito = std::move(esito), file]() mutable {
            std::vector<TabellaParadox::Riga> letti;
            QString errore;
            const bool ok = TabellaParadox::Leggi(file, {"Codice"}, letti, errore);
            esito.set_value({ok, errore});
        }).detach();
        if (atteso.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // The reader is still going round: nothing to wait for.
            ADD_FAILURE() << c.file << ": the read did not end";
            std::fflush(nullptr);
            std::_Exit(1);
        }
        const auto [ok, errore] = atteso.get();
        EXPECT_FALSE(ok) << c.file;
        EXPECT_TRUE(errore.contains("file danneggiato")) << c.file << ": " << errore.toStdString();
    }
    // The sound table is read whole.
    std::vector<TabellaParadox::Riga> letti;
    QString errore;
    ASSERT_TRUE(TabellaParadox::Leggi(sana, {"Codice", "Numero"}, letti, errore)) << errore.toStdString();
    ASSERT_EQ(letti.size(), 200u);
    EXPECT_EQ(letti[199][0].toString(), "R199");
    EXPECT_EQ(letti[199][1].toLongLong(), 199);
}

// The balance's rows: the account's rows of registrations of the current
// year only, from the three tables; the account looked up in the chart.
TEST(ContabilitaStorica, AccountAndRowsOfTheCurrentYear)
{
    QTemporaryDir dir;
    parti::ScriviContabilitaPx(dir.path(), {"05001000003", "05001000004"},
                               {{10, "C"}, {11, "C"}, {12, "P"}},
                               {{10, "05001000003", "D", 0, 0, 100},
                                {10, "05001000004", "A", 0, 0, 100},
                                {11, "05001000003", "A", 0, 0, 30},
                                {11, "05001000003", "D", 22, 22, 122},
                                {12, "05001000003", "D", 0, 0, 1000}, // last year
                                {99, "05001000003", "D", 0, 0, 5000}}); // no registration
    const QByteArray prima = impronta(dir.path());
    // The folder as the setting names it, with or without its final "/".
    for (const QString &cartella : {dir.path(), dir.path() + "/"}) {
        const ContabilitaStorica storica(cartella);
        QString errore;
        EXPECT_EQ(storica.CercaConto("05001000003", errore), ContabilitaStorica::Esito::Trovato);
        EXPECT_EQ(storica.CercaConto("05001000009", errore), ContabilitaStorica::Esito::NonTrovato);
        std::vector<parties::MovimentoStorico> righe;
        ASSERT_TRUE(storica.Movimenti("05001000003", righe, errore)) << errore.toStdString();
        ASSERT_EQ(righe.size(), 3u);
        const parties::Saldo s = parties::SaldoDaMovimenti(righe);
        EXPECT_EQ(s.importo, Importo(92));
        EXPECT_EQ(s.lato, "Dare");
    }
    // Folder and file names in another case are found.
    QTemporaryDir minuscole;
    parti::ScriviTabellaPx(minuscole.filePath("pconti/pconti.db"), {{"Codice", pxfAlpha, 20}},
                           {{std::string("05001000003")}});
    QString errore;
    EXPECT_EQ(ContabilitaStorica(minuscole.path()).CercaConto("05001000003", errore),
              ContabilitaStorica::Esito::Trovato)
        << errore.toStdString();
    // A missing folder and a folder without the journal.
    EXPECT_EQ(ContabilitaStorica(dir.filePath("nessuna")).CercaConto("05001000003", errore),
              ContabilitaStorica::Esito::Errore);
    EXPECT_TRUE(errore.contains("non esiste")) << errore.toStdString();
    std::vector<parties::MovimentoStorico> righe;
    EXPECT_FALSE(ContabilitaStorica(minuscole.path()).Movimenti("05001000003", righe, errore));
    EXPECT_TRUE(errore.contains("PNOTA.DB")) << errore.toStdString();
    EXPECT_EQ(impronta(dir.path()), prima);
}

} // namespace
