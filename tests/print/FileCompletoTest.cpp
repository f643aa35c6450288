// Files written whole or not at all: a disk that fills up half way (here a
// size limit on the process's files) leaves neither a partial file nor a
// changed old one, and the message names the file.

#include "fiscal/ComunicazioneLiquidazioni.h"
#include "framework/files/FileUtil.h"
#include "framework/util/ConvertiCSV.h"
#include "platform/core/Library.h"
#include "framework/print/StampaQXVStampa2.h"
#include "platform/core/FileCompleto.h"
#include "tests/support/LeggiPdf.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace stampa;

namespace {

// Files of this process may not grow past `byte` until this goes (the
// signal a write past the limit raises is ignored: the write fails with
// EFBIG, as a full disk makes it fail with ENOSPC).
struct LimiteFile {
    rlimit prima{};
    void (*segnale)(int) = nullptr;
    explicit LimiteFile(rlim_t byte)
    {
        getrlimit(RLIMIT_FSIZE, &prima);
        segnale = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = prima;
        r.rlim_cur = byte;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteFile()
    {
        setrlimit(RLIMIT_FSIZE, &prima);
        std::signal(SIGXFSZ, segnale);
    }
};

QByteArray leggi(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void scrivi(const QString &path, const QByteArray &dati)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dati);
}

void preparaScheda(TStQXVStampa2 &job, int righe)
{
    job.Report = QStringLiteral(QUADREL_SOURCE_DIR "/platform/report/templates/Esempio.LST");
    job.MostraProgressBar = false;
    job.Costanti.AggiungiStringa("RagioneSociale", 60, "Ditta Dimostrativa S.r.l.");
    for (const char *c : {"Indirizzo", "PartitaIva", "Titolo"})
        job.Costanti.AggiungiStringa(c, 60, "");
    job.InizializzaStruttura();
    job.Testate.AggiungiCampo("CONTO", tipo::Stringa, false, 11);
    job.Testate.AggiungiCampo("DESCRIZIONECONTO", tipo::Stringa, false, 60);
    job.Righe.AggiungiCampo("DATA", tipo::Data, false, 0);
    job.Righe.AggiungiCampo("DESCRIZIONE", tipo::Stringa, false, 80);
    job.Righe.AggiungiCampo("DARE", tipo::BCD, false, 0);
    job.Righe.AggiungiCampo("AVERE", tipo::BCD, false, 0);
    job.CreaDataSet();
    job.Testate.Append();
    job.Testate.ImpostaValore("CONTO", "01001000001");
    for (int i = 0; i < righe; ++i) {
        job.Righe.Append();
        job.Righe.ImpostaValore("DATA", QDate(2024, 1, 1).addDays(i % 365));
        job.Righe.ImpostaValore("DESCRIZIONE", QStringLiteral("Incasso fattura n. %1").arg(i + 1));
        job.Righe.ImpostaValore("DARE", 10.0 + i);
    }
}

} // namespace

// Every road that writes a PDF, a CSV or a plain file, with a limit the
// file passes half way: the old file of that name is untouched, nothing
// else is left in the folder, and the message names the file.
TEST(FileCompleto, UnDiscoPienoNonLasciaMezziFile)
{
    const QByteArray vecchio = "il file di prima\n";
    const struct {
        const char *nome;
        const char *file;
        std::function<QString(const QString &)> scrivi; // the message of the failure, empty when none
    } strade[] = {
        {"esportazione PDF del motore", "scheda.pdf",
         [](const QString &f) {
             TStQXVStampa2 job;
             preparaScheda(job, 600);
             try {
                 job.EsportaPDF(f, false);
             } catch (const ErroreStampa &e) {
                 return e.testo();
             }
             return QString();
         }},
        {"stampa su PDF senza stampante", "stampa.pdf",
         [](const QString &f) {
             TStQXVStampa2 job;
             preparaScheda(job, 600);
             ui::ScriptedInteraction script;
             script.expectMessage("Nessuna stampante disponibile: stampare su un file PDF?", ui::Yes).expectFile(f);
             try {
                 job.Stampa();
             } catch (const ErroreStampa &e) {
                 return e.testo();
             }
             return QString();
         }},
        {"CSV riga per riga", "righe.csv",
         [](const QString &f) {
             TFileCSVWrite w;
             w.NomeFile = f;
             try {
                 w.Open(true);
                 for (int i = 0; i < 5000; ++i) {
                     w.SetCell(0, QStringLiteral("riga %1 con un po' di testo").arg(i));
                     w.WriteRow();
                 }
                 w.Close();
             } catch (const std::exception &e) {
                 return QString::fromUtf8(e.what());
             }
             return QString();
         }},
        {"file intero", "flusso.txt",
         [](const QString &f) {
             try {
                 platform::scriviFileCompleto(f, QByteArray(200000, 'x'));
             } catch (const std::exception &e) {
                 return QString::fromUtf8(e.what());
             }
             return QString();
         }},
    };
    for (const auto &s : strade) {
        SCOPED_TRACE(s.nome);
        if (QString(s.file) == "stampa.pdf" && !QPrinterInfo::availablePrinterNames().isEmpty())
            continue; // that road is taken only where there is no printer
        QTemporaryDir dir;
        const QString file = dir.filePath(s.file);
        scrivi(file, vecchio);
        QString messaggio;
        {
            LimiteFile limite(20000);
            messaggio = s.scrivi(file);
        }
        EXPECT_TRUE(messaggio.contains(QDir::toNativeSeparators(file))) << messaggio.toStdString();
        EXPECT_EQ(leggi(file), vecchio);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{s.file});

        // Without the limit the same road writes the whole file.
        EXPECT_EQ(s.scrivi(file), QString());
        EXPECT_GT(QFileInfo(file).size(), 20000);
        if (QString(s.file).endsWith(".pdf")) {
            EXPECT_TRUE(qt::testoPdf(file).contains("Incasso fattura n. 600"));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{s.file});
    }
}

// A disk that fills on a file's last bytes, those the writer still holds in
// its buffer when the file is put in its place, or that has no room at
// all: files of a few KiB, a limit inside the last 16 KiB and one of zero.
// Each road reports the failure naming the file and saying the disk is full
// (the stand-in spreadsheet library answers only yes or no: its road says
// that the conversion failed), and the earlier file stays as it was.
TEST(FileCompleto, DiscoPienoSugliUltimiByte)
{
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    const QByteArray vecchio = "il file di prima\n";
    // The converter's input, written before any limit.
    QTemporaryDir ingresso;
    const QString csv = ingresso.filePath("foglio.csv");
    {
        QByteArray testo;
        for (int i = 0; i < 400; ++i)
            testo += QStringLiteral("%1;riga %1;12,5\r\n").arg(i).toUtf8();
        scrivi(csv, testo);
    }
    auto errore = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    const struct {
        const char *nome;
        const char *file;
        bool dicePieno;
        std::function<void(const QString &)> scrivi;
    } strade[] = {
        {"flusso RiBa", "riba.txt", true, [](const QString &f) { platform::scriviFileCompleto(f, QByteArray(7680, 'r')); }},
        {"comunicazione IVA", "comliq.csv", true,
         [](const QString &f) {
             QStringList records;
             for (int i = 0; i < 150; ++i)
                 records << fiscal::comliq::Record({"VP", QString::number(i), "Ditta Dimostrativa S.r.l.", "1234.56"});
             fiscal::comliq::ScriviFile(f, records);
         }},
        {"CSV riga per riga", "righe.csv", true,
         [](const QString &f) {
             TFileCSVWrite w;
             w.NomeFile = f;
             w.Open(true);
             for (int i = 0; i < 1000; ++i) {
                 w.SetCell(0, QStringLiteral("riga %1 con del testo").arg(i, 5));
                 w.WriteRow();
             }
             w.Close();
         }},
        {"PDF", "pagina.pdf", true,
         [](const QString &f) {
             platform::scriviPdfCompleto(f, "prova", 300, [](QPagedPaintDevice &d) {
                 QPainter p(&d);
                 for (int i = 0; i < 40; ++i)
                     p.drawText(100, 100 + i * 60, QStringLiteral("Riga di prova n. %1").arg(i));
             });
         }},
        {"foglio dal convertitore", "foglio.xlsx", false,
         [&csv](const QString &f) {
             QString messaggio;
             const bool ok = ConvertiCSVInXLS(csv, f, messaggio);
             if (!ok)
                 throw std::runtime_error(messaggio.toStdString());
         }},
    };
    for (const auto &s : strade) {
        SCOPED_TRACE(s.nome);
        QTemporaryDir dir;
        const QString file = dir.filePath(s.file);
        ASSERT_EQ(errore([&] { s.scrivi(file); }), QString());
        const qint64 intero = QFileInfo(file).size();
        ASSERT_GT(intero, 2000);
        for (const qint64 limite : {intero - 100, qint64(0)}) {
            SCOPED_TRACE(limite);
            scrivi(file, vecchio);
            QString messaggio;
            {
                LimiteFile l{rlim_t(limite)};
                messaggio = errore([&] { s.scrivi(file); });
            }
            EXPECT_FALSE(messaggio.isEmpty());
            if (s.dicePieno) {
                EXPECT_TRUE(messaggio.contains(QDir::toNativeSeparators(file))) << messaggio.toStdString();
                EXPECT_TRUE(messaggio.contains("disco pieno")) << messaggio.toStdString();
            }
            EXPECT_EQ(leggi(file), vecchio);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{s.file});
        }
    }
    platform::setLibraryFolderOverride(QString());
}
