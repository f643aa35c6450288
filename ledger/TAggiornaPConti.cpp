#include "ledger/TAggiornaPConti.h"
#include "ledger/GenitoriPConti.h"

#include "ledger/ArchivioContabile.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QCoreApplication>
#include <QHash>
#include <QProgressBar>

#include <cmath>

namespace ledger {

using namespace progressivi;

TAggiornaPConti::TAggiornaPConti(QObject *owner, TDataModuleQuadrel *&dataModule, db::Transaction &tr)
    : QObject(owner), m_dm(dataModule)
{
    db::Database &a = m_dm->Archivio();
    tr.start();
    m_progressivi = std::make_unique<db::Query>(a, &tr,
                                                "UPDATE PCONTI SET\n"
                                                "PROGRDARE=:PROGRDARE,\n"
                                                "PROGRAVERE=:PROGRAVERE,\n"
                                                "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                                                "WHERE\n"
                                                "  CODICE=:CODICE", std::source_location::current());
    m_progressiviSomma = std::make_unique<db::Query>(a, &tr,
                                                     "UPDATE PCONTI SET\n"
                                                     "PROGRDARE=COALESCE(PROGRDARE,0)+:PROGRDARE,\n"
                                                     "PROGRAVERE=COALESCE(PROGRAVERE,0)+:PROGRAVERE,\n"
                                                     "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                                                     "WHERE\n"
                                                     "  CODICE=:CODICE", std::source_location::current());
    m_annoPrecedente = std::make_unique<db::Query>(a, &tr,
                                                   "UPDATE PCONTI SET\n"
                                                   "TOTALEAPDARE=:TOTALEAPDARE,\n"
                                                   "TOTALEAPAVERE=:TOTALEAPAVERE,\n"
                                                   "SALDOAPERTURADARE=:SALDOAPERTURADARE,\n"
                                                   "SALDOAPERTURAAVERE=:SALDOAPERTURAAVERE,\n"
                                                   "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                                                   "WHERE\n"
                                                   "  CODICE=:CODICE", std::source_location::current());
    m_annoPrecedenteSomma = std::make_unique<db::Query>(
        a, &tr,
        "UPDATE PCONTI SET\n"
        "TOTALEAPDARE=COALESCE(TOTALEAPDARE,0)+:TOTALEAPDARE,\n"
        "TOTALEAPAVERE=COALESCE(TOTALEAPAVERE,0)+:TOTALEAPAVERE,\n"
        "SALDOAPERTURADARE=COALESCE(SALDOAPERTURADARE,0)+:SALDOAPERTURADARE,\n"
        "SALDOAPERTURAAVERE=COALESCE(SALDOAPERTURAAVERE,0)+:SALDOAPERTURAAVERE,\n"
        "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
        "WHERE\n"
        "  CODICE=:CODICE", std::source_location::current());
    m_progressivi->prepare();
    m_progressiviSomma->prepare();
    m_annoPrecedente->prepare();
    m_annoPrecedenteSomma->prepare();
}

TAggiornaPConti::~TAggiornaPConti() = default;

namespace {

void scriviProgressivi(db::Query &q, const TProgrPConti &p, const QString &codice)
{
    q.bind("PROGRDARE", p.TotaleDare);
    q.bind("PROGRAVERE", p.TotaleAvere);
    q.bind("CODICE", codice);
    q.exec();
}

void scriviAnnoPrecedente(db::Query &q, const TProgrPConti &p, const QString &codice)
{
    q.bind("TOTALEAPDARE", p.TotaleDare);
    q.bind("TOTALEAPAVERE", p.TotaleAvere);
    q.bind("SALDOAPERTURADARE", p.SaldoDare);
    q.bind("SALDOAPERTURAAVERE", p.SaldoAvere);
    q.bind("CODICE", codice);
    q.exec();
}

} // namespace

void TAggiornaPConti::ScriviProgressivi(const TProgrPConti &p) { scriviProgressivi(*m_progressivi, p, p.Conto); }

void TAggiornaPConti::ScriviTotaliAnnoPrecedente(const TProgrPConti &p) { scriviAnnoPrecedente(*m_annoPrecedente, p, p.Conto); }

void TAggiornaPConti::AggiornaProgressivi(const TProgrPConti &p)
{
    const auto esegui = [&](db::Query &q, const QString &codice) { scriviProgressivi(q, p, codice); };
    esegui(*m_progressivi, p.Conto);
    if (haGenitore(p.Conto, 5))
        esegui(*m_progressiviSomma, p.Conto.left(5));
    if (haGenitore(p.Conto, 2) && p.Conto.size() > 4)
        esegui(*m_progressiviSomma, p.Conto.left(2));
}

void TAggiornaPConti::AggiornaTotaliAnnoPrecedente(const TProgrPConti &p)
{
    const auto esegui = [&](db::Query &q, const QString &codice) { scriviAnnoPrecedente(q, p, codice); };
    esegui(*m_annoPrecedente, p.Conto);
    if (haGenitore(p.Conto, 5))
        esegui(*m_annoPrecedenteSomma, p.Conto.left(5));
    if (haGenitore(p.Conto, 2) && p.Conto.size() > 4)
        esegui(*m_annoPrecedenteSomma, p.Conto.left(2));
}

} // namespace ledger
