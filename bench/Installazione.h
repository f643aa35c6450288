#pragma once
// What every benchmark sets up before it measures: a temporary folder (in
// memory when the machine has /dev/shm), archives copied from the template
// databases, and a host folder with one user whose parameters name the
// archive, so that the data module of user 1 connects to it.
// Header only: every bench/*.cpp is an executable of its own.

#include "framework/session/TTabXForm.h"
#include "platform/core/Paths.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The middle value of a set of timings (the upper one of an even count).
inline double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Whether the databases are kept after the run (environment variable
// LEDGER_BENCH_KEEP set), for a look at them afterwards.
inline bool conserva() { return qEnvironmentVariableIsSet("LEDGER_BENCH_KEEP"); }

// A temporary folder, removed at the end of the run unless conserva(). In
// memory when the system offers it: commits then cost what the engine does,
// not what the disk's flush does, on both sides of each ratio.
inline std::unique_ptr<QTemporaryDir> cartellaTemporanea()
{
    const QString radice = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/quadrel-bench-XXXXXX")
                                                                     : QDir::tempPath() + "/quadrel-bench-XXXXXX";
    auto dir = std::make_unique<QTemporaryDir>(radice);
    if (!dir->isValid())
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quadrel-bench-XXXXXX");
    if (conserva())
        dir->setAutoRemove(false);
    return dir;
}

// Copies the template database `modello` ("demo", "archive", "user", ...)
// to `cartella`/`nome` and returns the copy's path.
inline QString copiaModello(const QString &modello, const QString &cartella, const QString &nome)
{
    QDir().mkpath(cartella);
    const QString dest = cartella + "/" + nome;
    QFile::remove(dest);
    QFile::copy(QStringLiteral(QUADREL_TEMPLATE_DIR) + "/" + modello + ".fdb", dest);
    QFile(dest).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return dest;
}

inline void connetti(db::Database &d, const QString &archivio)
{
    db::ConnectParams p;
    p.database = archivio;
    d.connect(p);
}

// A host folder in `cartella` (user database, bin and temporary folders)
// with user 1 of firm DEMO working on `archivio`; the process's host folder
// is set to it.
inline void installazione(const QString &cartella, const QString &archivio)
{
    copiaModello(QStringLiteral("user"), cartella + "/user", QStringLiteral("user.fdb"));
    QDir().mkpath(cartella + "/bin");
    QDir().mkpath(cartella + "/tmp");
    platform::setHostFolderOverride(cartella + "/");
    db::Database d;
    connetti(d, cartella + "/user/user.fdb");
    db::Transaction t(d);
    db::Query q(d, &t, "INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES ('1', 'bench', 'pw', 'DEMO')");
    q.exec();
    db::Query ins(d, &t, "INSERT INTO TABQUORVEN (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) "
                         "VALUES ('1', 'DEMO', ?, ?, ?)");
    const QStringList nomi{"Archivio", "Directory bin", "Directory tabelle temporanee"};
    const QStringList valori{archivio, cartella + "/bin", cartella + "/tmp"};
    for (int i = 0; i < nomi.size(); ++i) {
        ins.bind(0, nomi[i]);
        ins.bind(1, valori[i]);
        ins.bind(2, i + 1);
        ins.exec();
    }
    t.commit();
}

// The best time of each of two roads over several rounds.
struct Migliori {
    double nostra = 1e9, semplice = 1e9;
};

// Two roads timed in turn for `giri` rounds, each round on two fresh copies
// of the template `modello` in `cartella`/dati, both made ready by
// `prepara(archivio)`: first `semplice(archivio)` on one, then
// `nostra(cartellaHost, archivio)` on the other with a host folder of its
// own. Each road returns its seconds; the best of each is kept, so that a
// busy machine weighs on both alike.
template <class Prepara, class Semplice, class Nostra>
Migliori alterna(const QString &cartella, const QString &modello, int giri, Prepara prepara, Semplice semplice,
                 Nostra nostra)
{
    Migliori m;
    for (int giro = 0; giro < giri; ++giro) {
        const QString na = copiaModello(modello, cartella + "/dati", QStringLiteral("n%1.fdb").arg(giro));
        const QString nb = copiaModello(modello, cartella + "/dati", QStringLiteral("s%1.fdb").arg(giro));
        prepara(na);
        prepara(nb);
        m.semplice = std::min(m.semplice, double(semplice(nb)));
        m.nostra = std::min(m.nostra, double(nostra(cartella + QStringLiteral("/host%1").arg(giro), na)));
    }
    return m;
}

// User 1's session over the host folder that installazione() made, and the
// data module DM the benchmark drives over it. The run ends when the module
// has not reached the archive: a figure without it would mean nothing.
template <class DM>
struct Sessione {
    Sessione() : dm(nullptr, &utente1())
    {
        if (!dm.Connesso()) {
            std::fprintf(stderr, "archive not connected\n");
            std::exit(1);
        }
    }
    Sessione(const Sessione &) = delete;
    Sessione &operator=(const Sessione &) = delete;

    TTabXForm sessione;
    DM dm;

private:
    TTabXForm &utente1()
    {
        sessione.SetUserPerNum(1);
        return sessione;
    }
};

// How each side's time grows with the archive. Every benchmark runs at its
// size N and, in a child process of its own (QUADREL_BENCH_DECIMO set), at
// N/10; sizes go through scala(), each ratio's two sides through lati(), and
// `Crescita crescita;` in main prints, when the run ends,
//
//   growth <name>_module <time at N / time at N/10>
//   growth <name>_plain <time at N / time at N/10>
//
// A linear road shows about 10; a side well above the other's grows faster
// than the work it does.
inline bool decimo() { return qEnvironmentVariableIsSet("QUADREL_BENCH_DECIMO"); }

// `n` at this run's size.
inline int scala(int n) { return decimo() ? std::max(1, n / 10) : n; }

struct Lati {
    double nostra = 0, semplice = 0;
};
inline std::vector<std::pair<std::string, Lati>> &misure()
{
    static std::vector<std::pair<std::string, Lati>> m;
    return m;
}

// The two sides of ratio `nome`: the module's road and the plain one.
inline void lati(const char *nome, double nostra, double semplice)
{
    misure().push_back({nome, Lati{nostra, semplice}});
    if (decimo())
        std::printf("sides %s %.9f %.9f\n", nome, nostra, semplice);
}

class Crescita {
public:
    Crescita() = default;
    Crescita(const Crescita &) = delete;
    Crescita &operator=(const Crescita &) = delete;
    ~Crescita()
    {
        if (decimo() || misure().empty())
            return;
        std::fflush(stdout);
        QProcess figlio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUADREL_BENCH_DECIMO"), QStringLiteral("1"));
        figlio.setProcessEnvironment(env);
        figlio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        figlio.start(QCoreApplication::applicationFilePath(), QStringList());
        figlio.waitForFinished(-1);
        std::map<std::string, Lati> decimi;
        for (const QByteArray &riga : figlio.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> campi = riga.simplified().split(' ');
            if (campi.size() == 4 && campi[0] == "sides")
                decimi[campi[1].toStdString()] = Lati{campi[2].toDouble(), campi[3].toDouble()};
        }
        if (figlio.exitStatus() != QProcess::NormalExit || figlio.exitCode() != 0)
            std::fprintf(stderr, "the run at a tenth of the size failed (exit %d)\n", figlio.exitCode());
        for (const auto &[nome, n] : misure()) {
            const auto d = decimi.find(nome);
            if (d == decimi.end() || d->second.nostra <= 0 || d->second.semplice <= 0) {
                std::printf("  %s: no figure at a tenth of the size\n", nome.c_str());
                continue;
            }
            std::printf("growth %s_module %.2f\n", nome.c_str(), n.nostra / d->second.nostra);
            std::printf("growth %s_plain %.2f\n", nome.c_str(), n.semplice / d->second.semplice);
            std::printf("  %s at N/10: module %.4f s, plain %.4f s (ratio %.2f); at N: %.4f s, %.4f s\n", nome.c_str(),
                        d->second.nostra, d->second.semplice, d->second.nostra / d->second.semplice, n.nostra,
                        n.semplice);
        }
        std::fflush(stdout);
    }
};

// Empties the demo firm's journal (entries, withholding records, the marks
// the entries left on instalments, registers and running totals), so that
// a benchmark's own journal starts from code 1 and its cards hold only
// what the benchmark wrote.
inline void svuotaGiornale(const QString &archivio)
{
    db::Database d;
    connetti(d, archivio);
    db::Transaction t(d);
    t.start();
    for (const char *sql : {"DELETE FROM PNOTAMOV", "DELETE FROM PNOTA", "DELETE FROM FATTRA",
                            "UPDATE SCADCLI SET PAGATO=0, CONTABILIZZATO=0, ID_CONTABILIZZATO=NULL "
                            "WHERE ID_CONTABILIZZATO IS NOT NULL",
                            "UPDATE SCADFOR SET PAGATO=0, CONTABILIZZATO=0, ID_CONTABILIZZATO=NULL "
                            "WHERE ID_CONTABILIZZATO IS NOT NULL",
                            "UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=0, NUMEROULTIMODOCUMENTO=0",
                            "UPDATE PCONTI SET PROGRDARE=0, PROGRAVERE=0"})
        d.execute(db::Sql::Composta(QString::fromLatin1(sql)), &t);
    t.commit();
    d.execute(u"SET GENERATOR PNOTACODICEINTERNO TO 0");
    d.execute(u"SET GENERATOR IDFATTRACOUNTER TO 0");
}

} // namespace bench
