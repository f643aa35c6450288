/*
 * Stores, rewrites, deletes and marks journal entries through one writer object, running either in
 * a transaction of its own or in the caller's. Whether m_propria holds a value tells the two modes
 * apart and decides who commits and who undoes. The writer's operations go through esegui, which
 * opens the unit when needed and, in the own mode, rolls it back on an exception. A failure there
 * also sets m_fallita, which nothing here clears, so a later Conferma throws instead of committing
 * what was left.
 */
#include "ledger/ScritturaRegistrazioni.h"

#include "ledger/AssegnazioneProtocollo.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/RifiutiLeggibili.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TQuadratura.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "platform/core/Formats.h"

#include <stdexcept>

namespace ledger {

namespace {
// The entry as a message names it: its document, or its date and reason.
QString nomeRegistrazione(const TPNota &p)
{
    QString documento;
    // NDocumento " 12 " gives "del documento n° 12"; one made only of blanks counts as missing,
    // and the registration date names the entry instead.
    if (!p.NDocumento.trimmed().isEmpty()) {
        documento = QStringLiteral("del documento n° %1").arg(p.NDocumento.trimmed());
        if (p.DataDocumento.isValid())
            documento += QStringLiteral(" del ") + fmt::dateToStr(p.DataDocumento);
    } else {
        documento = QStringLiteral("del ") + fmt::dateToStr(p.DataRegistrazione);
        if (!p.Causale.trimmed().isEmpty())
            documento += QStringLiteral(" (causale %1)").arg(p.Causale.trimmed());
    }
    return documento;
}
} // namespace

QString Squadratura(const TRegistrazione &registrazione)
{
    // A side is "D" or "A": the balance counts any other as Avere, so a row
    // without one would pass as balanced, whatever its amount, and be
    // stored standing on neither side.
    for (size_t i = 0; i < registrazione.Movimenti.size(); ++i) {
        const TPNotaMov &m = registrazione.Movimenti[i];
        if (m.DareAvere != QLatin1String("D") && m.DareAvere != QLatin1String("A"))
            return QStringLiteral("La registrazione %1 ha la riga n° %2 (conto %3) senza segno Dare/Avere: non è "
                                  "stata memorizzata")
                .arg(nomeRegistrazione(registrazione.PNota))
                .arg(i + 1)
                .arg(m.Conto.trimmed().isEmpty() ? QStringLiteral("-") : m.Conto.trimmed());
    }
    const TQuadratura q = CalcolaQuadratura(registrazione.Movimenti);
    // The comparison is strict and ignores the sign: a difference of 0.001 either way passes, one
    // of 0.01 is refused.
    if (q.Differenza.abs() > platform::Importo::fromDecimal(1, 3))
        return QStringLiteral("La registrazione %1 presenta una squadratura di %2: non è stata memorizzata")
            .arg(nomeRegistrazione(registrazione.PNota), q.Differenza.abs().format(QStringLiteral("###,###,##0.00")));
    return QString();
}

QString SenzaEsercizio(const TRegistrazione &registrazione)
{
    const QString e = registrazione.PNota.Esercizio;
    if (e == QLatin1String("C") || e == QLatin1String("P"))
        return QString();
    return QStringLiteral("La registrazione %1 non ha l'esercizio (corrente o precedente): non è stata memorizzata")
        .arg(nomeRegistrazione(registrazione.PNota));
}

// Pass the exception as caught by reference: the casts below find the derived type only on the
// original object, and a plain db::Error copied from it would match neither.
QString CorrezioneRichiesta(const db::Error &e)
{
    // A period rule: its message says what and which entry.
    if (dynamic_cast<const ErroreRegola *>(&e))
        return e.message();
    if (dynamic_cast<const ErroreSquadratura *>(&e))
        return e.message() + QStringLiteral("\rControllare gli importi del documento (totale, imponibile e imposta) e "
                                            "memorizzare di nuovo.");
    // A text longer than its column: which field, in the user's words, and
    // its limit.
    if (const QString lungo = TestoTroppoLungo(e); !lungo.isEmpty())
        return lungo + QStringLiteral("\rAccorciarlo e memorizzare di nuovo: la registrazione non è stata "
                                      "memorizzata.");
    return QString();
}

namespace {
db::TransactionParams parametri(int attesaSecondi)
{
    db::TransactionParams p = db::TransactionParams::readCommitted(true);
    p.lockTimeout = attesaSecondi;
    return p;
}
} // namespace

ScritturaRegistrazioni::ScritturaRegistrazioni(TDataModuleQuadrel &dataModule, int attesaSecondi)
    : m_dm(&dataModule), m_db(dataModule.Archivio()), m_attesa(attesaSecondi)
{
    m_propria.emplace(m_db, parametri(attesaSecondi));
    // m_tr points inside m_propria, so the optional must not be emplaced again while the writer or
    // the scope uses it.
    m_tr = &*m_propria;
    m_turniPropri.emplace(m_db, attesaSecondi);
    m_turniRegistrazione = &*m_turniPropri;
    unita();
}

// m_propria and m_dm stay empty here, and that alone marks the mode: unita and Annulla then do
// nothing, while Conferma and AssegnaNProtocolloPNota throw std::logic_error.
ScritturaRegistrazioni::ScritturaRegistrazioni(db::Database &archivio, db::Transaction &delChiamante,
                                               TurniRegistrazione *turni)
    : m_db(archivio), m_attesa(30), m_tr(&delChiamante), m_turniRegistrazione(turni)
{
}

void ScritturaRegistrazioni::unita()
{
    // After Conferma or Annulla the scope is empty, so the next operation opens a new unit here;
    // with one already open the call changes nothing.
    if (m_propria && !m_scope)
        m_scope.emplace(*m_tr);
}

ScritturaRegistrazioni::~ScritturaRegistrazioni()
{
    if (m_propria)
        Annulla();
}

TScriviDBRegistrazione &ScritturaRegistrazioni::scrittore()
{
    // Built on first use and again after Annulla has destroyed it, hence the closing dates are
    // handed over each time from the members.
    if (!m_scrittore) {
        m_scrittore = std::make_unique<TScriviDBRegistrazione>(
            nullptr, m_db, *m_tr, TScriviDBRegistrazione::Conferma::DalChiamante, m_turniRegistrazione);
        m_scrittore->EccezioneChiusura(m_eccChiusura, m_eccApertura);
    }
    return *m_scrittore;
}

template <class F>
auto ScritturaRegistrazioni::esegui(F &&f) -> decltype(f())
{
    try {
        unita();
        return f();
    } catch (...) {
        // Over a caller's transaction the caller undoes it.
        if (m_propria)
            fallita();
        throw;
    }
}

void ScritturaRegistrazioni::verificaQuadratura(const TRegistrazione &registrazione)
{
    // This check runs before esegui, so it has to undo the own unit itself: with two entries
    // written and a third out by 0.01, all three are lost and Conferma throws.
    const QString squadratura = Squadratura(registrazione);
    if (squadratura.isEmpty())
        return;
    // Over a caller's transaction the caller undoes it.
    if (m_propria)
        fallita();
    throw ErroreSquadratura(squadratura);
}

void ScritturaRegistrazioni::Scrivi(TRegistrazione &registrazione)
{
    verificaQuadratura(registrazione);
    if (m_propria) {
        if (const QString esercizio = SenzaEsercizio(registrazione); !esercizio.isEmpty()) {
            fallita();
            throw ErroreSquadratura(esercizio);
        }
    }
    esegui([&] { scrittore().Scrivi(registrazione); });
}

void ScritturaRegistrazioni::Riscrivi(TRegistrazione &registrazione)
{
    verificaQuadratura(registrazione);
    esegui([&] { scrittore().Riscrivi(registrazione); });
}

bool ScritturaRegistrazioni::Elimina(qint64 codiceInterno)
{
    return esegui([&] { return scrittore().Elimina(codiceInterno); });
}

bool ScritturaRegistrazioni::EliminaSeVuota(qint64 codiceInterno)
{
    return esegui([&] { return scrittore().EliminaSeVuota(codiceInterno); });
}

bool ScritturaRegistrazioni::SegnaEsportata(qint64 codiceInterno, const QString &numeroExport)
{
    return esegui([&] { return scrittore().SegnaEsportata(codiceInterno, numeroExport); });
}

bool ScritturaRegistrazioni::SegnaStampaGiornale(qint64 codiceInterno, qint64 numero)
{
    return esegui([&] { return scrittore().SegnaStampaGiornale(codiceInterno, numero); });
}

bool ScritturaRegistrazioni::SegnaStampaRegistroIva(qint64 codiceInterno)
{
    return esegui([&] { return scrittore().SegnaStampaRegistroIva(codiceInterno); });
}

void ScritturaRegistrazioni::EccezioneChiusura(const QDate &chiusura, const QDate &apertura)
{
    // Kept for writers built later; nothing here resets them, so they hold for the following units
    // too until the method is called again.
    m_eccChiusura = chiusura;
    m_eccApertura = apertura;
    if (m_scrittore)
        m_scrittore->EccezioneChiusura(chiusura, apertura);
}

int ScritturaRegistrazioni::AssegnaNProtocolloPNota(const QString &codiceInterno, bool aggiornaRegistro)
{
    if (!m_dm)
        throw std::logic_error("ScritturaRegistrazioni::AssegnaNProtocolloPNota over a caller's transaction");
    unita();
    AssegnazioneProtocollo a(m_db, m_dm->TransazionePrincipale(), *m_tr, m_turni);
    a.AttesaSecondi = m_attesa;
    try {
        return a.Assegna(codiceInterno, aggiornaRegistro);
    } catch (...) {
        // No test of m_propria is needed: m_dm is set only by the constructor that also creates
        // the own transaction.
        fallita();
        throw;
    }
}

void ScritturaRegistrazioni::fallita() noexcept
{
    m_fallita = true;
    Annulla();
}

void ScritturaRegistrazioni::Conferma()
{
    if (!m_propria)
        throw std::logic_error("ScritturaRegistrazioni::Conferma over a caller's transaction");
    if (m_fallita)
        throw db::Error(QStringLiteral("Scrittura annullata dopo un errore: nessuna registrazione è stata memorizzata"));
    // Guarantees that m_scope holds a value: after an Annulla an empty unit is opened and
    // committed.
    unita();
    // If the commit throws, the rest is skipped: the scope and the turns stay until Annulla or the
    // destructor.
    m_scope->commit();
    m_scope.reset();
    // The next unit reads the period rules again.
    if (m_scrittore)
        m_scrittore->NuovaUnita();
    // The turns go only after the commit: if number 41 were released while still uncommitted,
    // another user could read 40 as the last and take 41 too.
    m_turni.Rilascia();
    m_turniRegistrazione->Rilascia();
}

// Called directly, it leaves m_fallita alone, so a new unit can be written and confirmed
// afterwards; a second call finds no scope and rolls nothing back.
void ScritturaRegistrazioni::Annulla() noexcept
{
    if (!m_propria)
        return;
    // The writer's prepared statements go before their transaction ends.
    m_scrittore.reset();
    if (m_scope)
        m_scope->rollback();
    m_scope.reset();
    m_turni.Rilascia();
    m_turniRegistrazione->Rilascia();
}

} // namespace ledger
