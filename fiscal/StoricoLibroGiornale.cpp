#include "fiscal/StoricoLibroGiornale.h"

#include "fiscal/LetturaGiornale.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"

namespace fiscal {

using namespace giornale;

namespace {

const char *const kColonne =
    "DATAINIZIALE, DATAFINALE, DATASTAMPA, NPRIMAPAGINA, NULTIMAPAGINA, NPRIMAREGISTRAZIONE, NULTIMAREGISTRAZIONE, "
    "NREGISTRAZIONEINIZIALE, NREGISTRAZIONEFINALE";

std::optional<int> intero(const db::Query &q, const QString &colonna)
{
    if (q.isNull(colonna))
        return std::nullopt;
    return int(q.asInt(colonna));
}

QVariant valore(const std::optional<int> &n) { return n ? QVariant(*n) : QVariant(); }

StampaDefinitivaGiornale leggi(const db::Query &q)
{
    StampaDefinitivaGiornale s;
    s.DataIniziale = q.asDate(QStringLiteral("DATAINIZIALE"));
    s.DataFinale = q.asDate(QStringLiteral("DATAFINALE"));
    s.DataStampa = q.asDate(QStringLiteral("DATASTAMPA"));
    s.PrimaPagina = int(q.asInt(QStringLiteral("NPRIMAPAGINA")));
    s.UltimaPagina = int(q.asInt(QStringLiteral("NULTIMAPAGINA")));
    if (!q.isNull(QStringLiteral("NPRIMAREGISTRAZIONE")))
        s.PrimaRegistrazione = int(q.asInt(QStringLiteral("NPRIMAREGISTRAZIONE")));
    s.UltimaRegistrazione = int(q.asInt(QStringLiteral("NULTIMAREGISTRAZIONE")));
    s.NRegIniziale = intero(q, QStringLiteral("NREGISTRAZIONEINIZIALE"));
    s.NRegFinale = intero(q, QStringLiteral("NREGISTRAZIONEFINALE"));
    return s;
}

} // namespace

std::optional<StampaDefinitivaGiornale> StoricoLibroGiornale::UltimaStampa()
{
    db::Transaction t(m_db, soloLettura());
    t.start();
    db::Query q(m_db, &t,
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1 %1 FROM STGIORN "
                                                 "ORDER BY DATAFINALE DESC, NREGISTRAZIONEFINALE DESC NULLS FIRST, ID DESC")
                    .arg(QLatin1String(kColonne))));
    q.open();
    std::optional<StampaDefinitivaGiornale> r;
    if (!q.eof())
        r = leggi(q);
    q.close();
    t.commit();
    return r;
}

std::optional<StampaDefinitivaGiornale> StoricoLibroGiornale::StampaDalGiorno(const QDate &data,
                                                                             std::optional<int> nRegIniziale)
{
    db::Transaction t(m_db, soloLettura());
    t.start();
    db::Query q(m_db, &t,
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1 %1 FROM STGIORN WHERE DATAINIZIALE=:DATA AND %2 ORDER BY ID")
                    .arg(QLatin1String(kColonne),
                         nRegIniziale ? QStringLiteral("NREGISTRAZIONEINIZIALE=:NUMERO")
                                      : QStringLiteral("NREGISTRAZIONEINIZIALE IS NULL"))));
    q.bind(QStringLiteral("DATA"), data);
    if (nRegIniziale)
        q.bind(QStringLiteral("NUMERO"), *nRegIniziale);
    q.open();
    std::optional<StampaDefinitivaGiornale> r;
    if (!q.eof())
        r = leggi(q);
    q.close();
    t.commit();
    return r;
}

QDate StoricoLibroGiornale::UltimaDataRegistrazione()
{
    db::Transaction t(m_db, soloLettura());
    t.start();
    db::Query q(m_db, &t, u"SELECT MAX(DATAREGISTRAZIONE) FROM PNOTA");
    const QVariant v = q.scalar();
    t.commit();
    return v.isNull() ? QDate() : v.toDate();
}

QDate StoricoLibroGiornale::StampatoFino(const QDate &data)
{
    db::Transaction t(m_db, soloLettura());
    t.start();
    db::Query q(m_db, &t,
                u"SELECT MAX(DATAFINALE) FROM STGIORN WHERE DATAINIZIALE<=:DATA AND DATAFINALE>=:DATA2");
    q.bind(QStringLiteral("DATA"), data);
    q.bind(QStringLiteral("DATA2"), data);
    const QVariant v = q.scalar();
    t.commit();
    return v.isNull() ? QDate() : v.toDate();
}

bool StoricoLibroGiornale::Registra(const StampaDefinitivaGiornale &stampa,
                                    const std::vector<std::pair<qint64, int>> &stampate)
{
    db::WriteScope w(m_db);
    StampaDefinitivaGiornale s = stampa;
    if (s.NRegFinale) {
        // A final number typed past the day's last registration records the
        // last one the print took: a registration added to that day later
        // gets the next number and must reach the next print.
        db::Query u(m_db, &w.transaction(),
                    u"SELECT MAX(NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE=? AND NREGISTRAZIONE<=?");
        u.bind(0, s.DataFinale);
        u.bind(1, *s.NRegFinale);
        u.open();
        if (!u.eof() && !u.value(0).isNull())
            s.NRegFinale = u.value(0).toInt();
    }
    {
        // The prints that share a day with the range, then whether they
        // share a registration: the days a range begins and ends on may be
        // shared with the print before and the one after.
        db::Query c(m_db, &w.transaction(),
                    db::Sql::Composta(QStringLiteral("SELECT %1 FROM STGIORN WHERE DATAINIZIALE<=:FINE AND DATAFINALE>=:INIZIO")
                        .arg(QLatin1String(kColonne))));
        c.bind(QStringLiteral("FINE"), s.DataFinale);
        c.bind(QStringLiteral("INIZIO"), s.DataIniziale);
        for (c.open(); !c.eof(); c.next())
            if (RangeSiSovrappongono(leggi(c), s))
                return false;
        c.close();
    }
    db::Query q(m_db, &w.transaction(),
                db::Sql::Composta(QStringLiteral("INSERT INTO STGIORN(ID, %1) VALUES (GEN_ID(IDSTGIORNCOUNTER,1), :INIZIO, :FINE, "
                               ":STAMPA, :PRIMAP, :ULTIMAP, :PRIMAR, :ULTIMAR, :NREGI, :NREGF)")
                    .arg(QLatin1String(kColonne))));
    q.bind(QStringLiteral("INIZIO"), s.DataIniziale);
    q.bind(QStringLiteral("FINE"), s.DataFinale);
    q.bind(QStringLiteral("STAMPA"), s.DataStampa);
    q.bind(QStringLiteral("PRIMAP"), s.PrimaPagina);
    q.bind(QStringLiteral("ULTIMAP"), s.UltimaPagina);
    q.bind(QStringLiteral("PRIMAR"), s.PrimaRegistrazione ? QVariant(*s.PrimaRegistrazione) : QVariant());
    q.bind(QStringLiteral("ULTIMAR"), s.UltimaRegistrazione);
    q.bind(QStringLiteral("NREGI"), valore(s.NRegIniziale));
    q.bind(QStringLiteral("NREGF"), valore(s.NRegFinale));
    try {
        q.exec();
    } catch (const db::Error &e) {
        // Recorded meanwhile by another user, uncommitted when this one
        // looked: the start's unique key (day and number) refuses the
        // second row.
        if (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup))
            return false;
        throw;
    }
    // The printed registrations carry the mark of the print, committed with
    // its record: the journal window's print lock reads it.
    {
        ledger::ScritturaRegistrazioni marca(m_db, w.transaction());
        for (const auto &[codice, numero] : stampate)
            marca.SegnaStampaGiornale(codice, numero);
    }
    w.commit();
    return true;
}

bool RangeSiSovrappongono(const StampaDefinitivaGiornale &a, const StampaDefinitivaGiornale &b)
{
    // A start before or at an end, by day, then by number within the day.
    const auto finoA = [](const QDate &inizio, const std::optional<int> &nInizio, const QDate &fine,
                          const std::optional<int> &nFine) {
        if (inizio != fine)
            return inizio < fine;
        return !nInizio || !nFine || *nInizio <= *nFine;
    };
    return finoA(a.DataIniziale, a.NRegIniziale, b.DataFinale, b.NRegFinale) &&
           finoA(b.DataIniziale, b.NRegIniziale, a.DataFinale, a.NRegFinale);
}

PropostaGiornale ProponiGiornale(const std::optional<StampaDefinitivaGiornale> &ultima, const QDate &L, int anno,
                                 bool definitiva)
{
    PropostaGiornale p;
    if (ultima) {
        // A print that ended in the middle of a day goes on from the next
        // registration of that day: the rest of it is still to print.
        const bool aMeta = ultima->NRegFinale.has_value();
        const QDate S = aMeta ? ultima->DataFinale : ultima->DataFinale.addDays(1);
        p.DataIniziale = S;
        if (aMeta)
            p.NRegIniziale = *ultima->NRegFinale + 1;
        p.InizioModificabile = !definitiva;
        if (L.isValid() && L >= S)
            p.DataFinale = L;
        p.DataUltimaStampa = ultima->DataStampa;
        p.UltimaPagina = ultima->UltimaPagina;
        p.UltimaRegistrazione = ultima->UltimaRegistrazione;
        if (S.year() > ultima->DataFinale.year()) {
            // A new year starts the book afresh.
            p.ProssimaPagina = 1;
            p.ProssimaRegistrazione = 1;
        } else {
            p.ProssimaPagina = ultima->UltimaPagina + 1;
            p.ProssimaRegistrazione = ultima->UltimaRegistrazione + 1;
        }
        return p;
    }
    const QDate S(anno, 1, 1);
    if (!(L.isValid() && L < S))
        p.DataIniziale = S;
    if (L.isValid())
        p.DataFinale = L;
    return p;
}

} // namespace fiscal
