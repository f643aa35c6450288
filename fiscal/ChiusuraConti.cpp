#include "fiscal/ChiusuraConti.h"

#include "fiscal/ComuneChiusura.h"
#include "fiscal/StoricoChiusure.h"
#include "framework/session/TTabXForm.h"
#include "ledger/NaturaConto.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/TRicalcolaPConti.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/WriteScope.h"


#include <algorithm>
#include <cmath>

namespace fiscal::chiusura {

using namespace comune;

namespace {

ledger::TPNotaMov riga(const QString &conto, const char *lato, const Importo &importo)
{
    ledger::TPNotaMov m;
    m.Conto = conto;
    m.DareAvere = QString::fromLatin1(lato);
    m.ImportoTotale = importo;
    return m;
}

ledger::TRegistrazione testata(const QString &causale, const QDate &d)
{
    ledger::TRegistrazione r;
    r.PNota.DataRegistrazione = d;
    r.PNota.Esercizio = QStringLiteral("C");
    r.PNota.Causale = causale;
    return r;
}

// Registrations 6 and 7: the closing's rows with their sides reversed and
// the closing balance replaced by the opening balance.
ledger::TRegistrazione riapertura(const ledger::TRegistrazione &chiusa, const Impostazioni &imp, const QDate &apertura)
{
    ledger::TRegistrazione r = testata(imp.cauApConPat, apertura);
    r.PNota.Importo = chiusa.PNota.Importo;
    for (ledger::TPNotaMov m : chiusa.Movimenti) {
        m.DareAvere = m.DareAvere == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D");
        if (m.Conto == imp.bilancioChiusura)
            m.Conto = imp.bilancioApertura;
        r.Movimenti.push_back(m);
    }
    return r;
}


std::vector<SaldoConto> leggiConti(db::Database &a, db::Transaction &t, const QString &nature1,
                                   const QString &nature2, const QString &escluso,
                                   const std::function<void(int)> &avanzamento)
{
    const QString sql = QStringLiteral("SELECT\n  CODICE,\n  SALDOAPERTURADARE,\n  SALDOAPERTURAAVERE\nFROM\n  PCONTI\n"
                                       "WHERE\n  TIPO=3\n  AND\n  (NATURA=:N1 OR NATURA=:N2)\n  AND\n  CODICE<>:ESCLUSO\n"
                                       "ORDER BY\n  CODICE");
    const auto lega = [&](db::Query &q) {
        q.bind("N1", nature1);
        q.bind("N2", nature2);
        q.bind("ESCLUSO", escluso);
    };
    qint64 totale = 0;
    if (avanzamento) {
        db::Query c(a, &t, db::Sql::Composta("SELECT\n  COUNT(*) AS TOT\nFROM\n  (\n" + sql + "\n  )"));
        lega(c);
        totale = c.scalar().toLongLong();
        avanzamento(0);
    }
    std::vector<SaldoConto> conti;
    db::Query q(a, &t, db::Sql::Composta(sql));
    lega(q);
    for (q.open(); !q.eof(); q.next()) {
        conti.push_back({q.asString("CODICE"), q.asImporto("SALDOAPERTURADARE"), q.asImporto("SALDOAPERTURAAVERE")});
        if (avanzamento && totale > 0)
            avanzamento(int(std::nearbyint(double(conti.size()) / double(totale) * 100)));
    }
    return conti;
}


// Checks 4 and 5: a closing logged on or after the closing date, or the
// closing's registrations already in the journal. Run again once the run
// holds the closings' turn, on what is committed by then. A run writes its
// registrations in one unit with the list of what it wrote: an entry on a
// closing's reason and date that no closing recorded is the user's, named
// in `estranee` and left where it is.
QString chiusuraGiaFatta(db::Database &a, db::Transaction &t, const Richiesta &richiesta, QStringList &estranee)
{
    estranee.clear();
    // 4: closings on or after the closing date.
    {
        db::Query q(a, &t, "SELECT\n  MAX(DATACHIUSURA)\nFROM\n  LOGCHIUAPECONT\nWHERE\n  DATACHIUSURA>=:DATA");
        q.bind("DATA", richiesta.chiusura);
        const QVariant v = q.scalar();
        if (!v.isNull()) {
            const QDate d = v.toDate();
            if (d == richiesta.chiusura)
                return "Attenzione: esiste già una chiusura in data " + data(d);
            return "Attenzione: esiste una chiusura al " + data(d) + "." + CR +
                   "Non è possibile effettuare nuove chiusure prima di questa data";
        }
    }
    // 5: registrations of the closing's reasons already there.
    {
        db::Query q(a, &t,
                    "SELECT\n  P.CODICEINTERNO,\n  P.NREGISTRAZIONE,\n"
                    "  (SELECT COUNT(*) FROM LOGCHIUAPECONTREG R WHERE R.CODICEREGISTRAZIONE=P.CODICEINTERNO) "
                    "AS SCRITTA\nFROM\n  PNOTA P\nWHERE\n  P.CAUSALE=:CAUSALE\n  AND\n  P.DATAREGISTRAZIONE=:DATA\n"
                    "ORDER BY\n  P.CODICEINTERNO");
        struct Gia {
            QString causale;
            QDate data;
            const char *testo;
        };
        std::vector<Gia> gia = {
            {richiesta.imp.cauGiroContiEc, richiesta.chiusura,
             "Sono già presenti delle registrazioni di giro conti economici (causale "},
            {richiesta.imp.cauProfPerAUtPer, richiesta.chiusura,
             "Sono già presenti delle registrazioni di giro conti profitti e perdite a utile/perdita (causale "},
            {richiesta.imp.cauChiuConPat, richiesta.chiusura,
             "Sono già presenti delle registrazioni di chiusura conti patrimoniali (causale "},
        };
        if (richiesta.riapertura())
            gia.push_back({richiesta.imp.cauApConPat, richiesta.apertura,
                           "Sono già presenti delle registrazioni di apertura conti patrimoniali (causale "});
        for (const Gia &g : gia) {
            q.bind("CAUSALE", g.causale.trimmed().toInt());
            q.bind("DATA", g.data);
            bool scritta = false;
            for (q.open(); !q.eof(); q.next()) {
                if (q.asInt("SCRITTA") > 0) {
                    scritta = true;
                    continue;
                }
                const QString nome = QStringLiteral("n° %1 del %2 (cod. interno %3)")
                                         .arg(q.asString("NREGISTRAZIONE").trimmed(), data(g.data),
                                              q.asString("CODICEINTERNO").trimmed());
                if (!estranee.contains(nome))
                    estranee << nome;
            }
            q.close();
            if (scritta) {
                estranee.clear();
                return QString::fromUtf8(g.testo) + '"' + g.causale + "\") alla data " + data(g.data);
            }
        }
    }
    return QString();
}

// Check 6: the period starts the day after the latest closing. Read again
// once the run holds the closings' turn: a closing undone (or a log row
// written) while the run was being confirmed moves it.
QDate inizioPeriodo(ledger::TDataModuleQuadrel &dm)
{
    const QDate ultima = dm.DataUltimaChiusura();
    return ultima.isValid() ? ultima.addDays(1) : QDate();
}

// Check 7: no row of the period names a VAT code that CODIVA does not know.
QString codiciIvaIgnoti(db::Database &a, db::Transaction &t, const Richiesta &richiesta)
{
    db::Query q(a, &t,
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1\n  A.CODICEIVA,\n  C.CODICEINTERNO\nFROM\n  PNOTAMOV A\n"
                               "  INNER JOIN PNOTA C ON\n  A.CODICEREGISTRAZIONE=C.CODICEINTERNO\n"
                               "  LEFT JOIN CODIVA B ON\n  A.CODICEIVA=B.CODICE\n"
                               "WHERE\n  A.CODICEIVA IS NOT NULL\n  AND\n  A.CODICEIVA<>0\n  AND\n"
                               "  B.CODICE IS NULL\n%1  AND\n  C.DATAREGISTRAZIONE<=:FINE\n"
                               "ORDER BY\n  A.CODICEREGISTRAZIONE")
                    .arg(richiesta.inizioPeriodo.isValid() ? QStringLiteral("  AND\n  C.DATAREGISTRAZIONE>=:INIZIO\n")
                                                           : QString())));
    if (richiesta.inizioPeriodo.isValid())
        q.bind("INIZIO", richiesta.inizioPeriodo);
    q.bind("FINE", richiesta.chiusura);
    q.open();
    if (!q.eof())
        return "Attenzione: trovato codice IVA " + q.asString("CODICEIVA") + " non codificato sulla " +
               "registrazione con ID " + q.asString("CODICEINTERNO");
    return QString();
}

} // namespace

Impostazioni LeggiImpostazioni(ledger::TDataModuleQuadrel &dm)
{
    Impostazioni imp;
    for (const Voce &v : voci)
        imp.*v.campo = dm.Sessione()->ValoreTabX(QString::fromLatin1(v.nome), false);
    return imp;
}

std::vector<ledger::TRegistrazione> CostruisciRegistrazioni(const Impostazioni &imp, const std::vector<SaldoConto> &economici,
                                                    const std::vector<SaldoConto> &patrimoniali,
                                                    const QDate &chiusura, const QDate &apertura)
{
    const Importo zero;
    // 1 and 2: the economic accounts to profit and loss. An account with
    // both sides above 0 counts on its Dare side only.
    ledger::TRegistrazione r1 = testata(imp.cauGiroContiEc, chiusura), r2 = testata(imp.cauGiroContiEc, chiusura);
    for (const SaldoConto &c : economici) {
        if (c.dare > zero) {
            r2.Movimenti.push_back(riga(c.codice, "A", c.dare));
            r2.PNota.Importo += c.dare;
        } else if (c.avere > zero) {
            r1.Movimenti.push_back(riga(c.codice, "D", c.avere));
            r1.PNota.Importo += c.avere;
        }
    }
    const Importo R = r1.PNota.Importo, C = r2.PNota.Importo;
    if (R > zero)
        r1.Movimenti.push_back(riga(imp.profittiPerdite, "A", R));
    if (C > zero)
        r2.Movimenti.push_back(riga(imp.profittiPerdite, "D", C));

    // 3: profit and loss to the profit or the loss account.
    const bool utile = !(R < C);
    ledger::TRegistrazione r3 = testata(imp.cauProfPerAUtPer, chiusura);
    r3.PNota.Importo = utile ? R - C : C - R;
    if (utile) {
        r3.Movimenti.push_back(riga(imp.profittiPerdite, "D", r3.PNota.Importo));
        r3.Movimenti.push_back(riga(imp.utile, "A", r3.PNota.Importo));
    } else {
        r3.Movimenti.push_back(riga(imp.profittiPerdite, "A", r3.PNota.Importo));
        r3.Movimenti.push_back(riga(imp.perdita, "D", r3.PNota.Importo));
    }

    // 4 and 5: the patrimonial accounts to the closing balance; the side
    // follows the balance, not the nature.
    ledger::TRegistrazione r4 = testata(imp.cauChiuConPat, chiusura), r5 = testata(imp.cauChiuConPat, chiusura);
    for (const SaldoConto &c : patrimoniali) {
        if (c.dare > zero) {
            r5.Movimenti.push_back(riga(c.codice, "A", c.dare));
            r5.PNota.Importo += c.dare;
        } else if (c.avere > zero) {
            r4.Movimenti.push_back(riga(c.codice, "D", c.avere));
            r4.PNota.Importo += c.avere;
        }
    }
    if (utile) {
        r4.Movimenti.push_back(riga(imp.utile, "D", R - C));
        r4.PNota.Importo += R - C;
    } else {
        r5.Movimenti.push_back(riga(imp.perdita, "A", C - R));
        r5.PNota.Importo += C - R;
    }
    if (r4.PNota.Importo > zero)
        r4.Movimenti.push_back(riga(imp.bilancioChiusura, "A", r4.PNota.Importo));
    if (r5.PNota.Importo > zero)
        r5.Movimenti.push_back(riga(imp.bilancioChiusura, "D", r5.PNota.Importo));

    std::vector<ledger::TRegistrazione> regs{r1, r2, r3, r4, r5};
    if (apertura.isValid()) {
        regs.push_back(riapertura(r4, imp, apertura));
        regs.push_back(riapertura(r5, imp, apertura));
    }
    return regs;
}

ChiusuraConti::ChiusuraConti(ledger::TDataModuleQuadrel &dataModule) : m_dm(dataModule) {}

QString ChiusuraConti::MessaggioRegistrazione(int n)
{
    static const char *testi[] = {
        "Errore interno durante la scrittura della registrazione con movimentazione conti economici in Dare:",
        "Errore interno durante la scrittura della registrazione con movimentazione conti economici in Avere:",
        "Errore interno durante la scrittura della registrazione di giro profitti e perdite a utile/perdita:",
        "Errore interno durante la scrittura della registrazione con movimentazione conti patrimoniali in Dare:",
        "Errore interno durante la scrittura della registrazione con movimentazione conti patrimoniali in Avere:",
        "Errore interno durante la scrittura della registrazione (1) con apertura conti patrimoniali:",
        "Errore interno durante la scrittura della registrazione (2) con apertura conti patrimoniali:",
    };
    return (n >= EconomiciInDare && n <= RiaperturaAvere) ? QString::fromUtf8(testi[n - 1]) : QString();
}

QString ChiusuraConti::Controlla(const QString &testoChiusura, const QString &testoApertura, Richiesta &richiesta)
{
    richiesta = Richiesta();
    // 1, 2: the dates.
    if (testoChiusura.trimmed().isEmpty() || testoChiusura.trimmed() == QLatin1String("/  /"))
        return QStringLiteral("E' necessario impostare una data chiusura");
    richiesta.chiusura = leggiData(testoChiusura);
    if (!richiesta.chiusura.isValid())
        return QStringLiteral("E' necessario impostare una data chiusura valida");
    QString ap = testoApertura.trimmed();
    if (ap == QLatin1String("/  /"))
        ap.clear();
    if (!ap.isEmpty()) {
        richiesta.apertura = leggiData(ap);
        if (!richiesta.apertura.isValid())
            return QStringLiteral("E' necessario impostare una data apertura valida");
        if (richiesta.apertura <= richiesta.chiusura)
            return QStringLiteral("La data apertura deve essere successiva alla data chiusura");
    }
    // 3: the settings.
    richiesta.imp = LeggiImpostazioni(m_dm);
    for (const Voce &v : voci) {
        if (v.soloRiapertura && !richiesta.riapertura())
            continue;
        const QString codice = richiesta.imp.*v.campo;
        if (codice.trimmed().isEmpty())
            return QString::fromUtf8(v.vuota);
        bool noto;
        if (v.conto) {
            // The setting is stored as typed ("10.001.000002", "10 1 2"):
            // the registrations take the account it decodes to, and a
            // mastro or conto, which take no postings, is none.
            QString c = codice, descrizione;
            noto = m_dm.DecodificaSottoconto(c, descrizione);
            if (noto)
                richiesta.imp.*v.campo = c;
        } else {
            ledger::TCausale causale;
            noto = m_dm.DecodificaCausale(codice, causale);
        }
        if (!noto)
            return QString::fromUtf8(v.ignota) + '"' + codice + '"' + QString::fromUtf8(v.suffisso);
    }
    db::Database &a = m_dm.Archivio();
    db::Transaction t(a, db::TransactionParams::readCommitted());
    t.start();
    if (const QString gia = chiusuraGiaFatta(a, t, richiesta, richiesta.estranee); !gia.isEmpty())
        return gia;
    richiesta.inizioPeriodo = inizioPeriodo(m_dm);
    return codiciIvaIgnoti(a, t, richiesta);
}

QString ChiusuraConti::AvvisoEstranee(const Richiesta &richiesta)
{
    const QStringList &e = richiesta.estranee;
    if (e.isEmpty())
        return QString();
    return (e.size() == 1 ? QStringLiteral("La registrazione ") : QStringLiteral("Le registrazioni ")) +
           e.join(QStringLiteral(", ")) +
           (e.size() == 1 ? QStringLiteral(" non è stata scritta da una chiusura e resta in prima nota.")
                          : QStringLiteral(" non sono state scritte da una chiusura e restano in prima nota."));
}

int NumeroPasso(PassoChiusura passo, bool riapertura)
{
    if (passo == PassoChiusura::Storicizzazione && !riapertura)
        return 6;
    return int(passo) + 1;
}

bool ConAvanzamento(PassoChiusura passo)
{
    switch (passo) {
    case PassoChiusura::SaldiAnnoPrecedente:
    case PassoChiusura::GiroEconomici:
    case PassoChiusura::GiroPatrimoniali:
    case PassoChiusura::Progressivi:
        return true;
    case PassoChiusura::Inizializzazione:
    case PassoChiusura::GiroUtilePerdita:
    case PassoChiusura::Apertura:
    case PassoChiusura::Storicizzazione:
        break;
    }
    return false;
}

void ChiusuraConti::Esegui(const Richiesta &richiesta,
                           const std::function<void(PassoChiusura, int, const QString &)> &passo,
                           const std::function<void(int)> &avanzamento)
{
    Richiesta rq = richiesta;
    const auto step = [&](PassoChiusura p, const char *titolo) {
        if (passo)
            passo(p, NumeroPasso(p, rq.riapertura()), QString::fromUtf8(titolo));
    };
    db::Database &a = m_dm.Archivio();
    step(PassoChiusura::Inizializzazione, "Inizializzazione");
    // One closing at a time on an archive, held until the run is over: a
    // second run (or an undo) is told at once instead of colliding with the
    // first one's updates of the chart half way.
    db::Transaction turno(a, db::TransactionParams::readCommitted(false));
    try {
        prendiTurno(a, turno);
        // What a run that ended, or an undo, while this one was being
        // confirmed wrote: the period starts after the latest closing as it
        // is now, and a period that moved is checked for VAT codes again.
        if (const QString gia = chiusuraGiaFatta(a, turno, rq, rq.estranee); !gia.isEmpty())
            throw ErroreChiusura(gia, false);
        if (const QDate inizio = inizioPeriodo(m_dm); inizio != rq.inizioPeriodo) {
            rq.inizioPeriodo = inizio;
            if (const QString avviso = codiciIvaIgnoti(a, turno, rq); !avviso.isEmpty())
                throw ErroreChiusura(avviso, false);
        }
    } catch (const db::Error &e) {
        if (e.isLockConflict())
            throw ErroreChiusura(MessaggioAltraChiusura(), false);
        throw ErroreChiusura(db::messaggioPasso("Calcolo fallito:" + CR + CR, e), false);
    }
    aggiornaStatistiche(m_dm);
    // One transaction for the totals, the registrations, the log row and
    // the new period's running totals: a run cut short anywhere (a failure,
    // a killed process) leaves all of them as they were.
    std::vector<ledger::TRegistrazione> regs;
    {
        ledger::ScritturaRegistrazioni scrittura(m_dm);
        scrittura.EccezioneChiusura(rq.chiusura, rq.apertura);
        ledger::TRicalcolaPConti ricalcolo(nullptr, m_dm, scrittura.transazione());
        ricalcolo.Avanzamento = avanzamento;
        ricalcolo.LeggiNellaTransazione = true;
        // 2. The balances of the period being closed.
        step(PassoChiusura::SaldiAnnoPrecedente, "Calcolo saldi conti anno precedente");
        try {
            ricalcolo.RicalcolaTotaliAnnoPrecedente(rq.inizioPeriodo, rq.chiusura);
        } catch (const db::Error &e) {
            // The closings' turn is this run's: a row held here is another
            // user's work on the chart, not another closing; the
            // recalculation says so, naming the account where it knows it.
            if (e.isLockConflict())
                throw ErroreChiusura(e.message(), false, true);
            throw ErroreChiusura(db::messaggioPasso("Calcolo fallito:" + CR + CR, e), false);
        }
        // 3-6. The registrations.
        std::vector<SaldoConto> economici, patrimoniali;
        step(PassoChiusura::GiroEconomici, "Giro conti economici a profitti e perdite");
        try {
            economici = leggiConti(a, scrittura.transazione(), ledger::natura::EconomicoCosto, ledger::natura::EconomicoRicavo, rq.imp.profittiPerdite, avanzamento);
            patrimoniali = leggiConti(a, scrittura.transazione(), ledger::natura::PatrimonialeAttivo,
                                       ledger::natura::PatrimonialePassivo, rq.imp.bilancioChiusura, {});
        } catch (const db::Error &e) {
            throw ErroreChiusura(db::messaggioPasso("Calcolo fallito:" + CR + CR, e), false);
        }
        regs = CostruisciRegistrazioni(rq.imp, economici, patrimoniali, rq.chiusura, rq.apertura);
        for (size_t n = EconomiciInDare; n <= regs.size(); ++n) {
            // The steps the user follows start at the first registration
            // of each group.
            if (n == GiroUtilePerdita)
                step(PassoChiusura::GiroUtilePerdita, "Giro conto profitti e perdite a utile/perdita");
            else if (n == PatrimonialiInDare)
                step(PassoChiusura::GiroPatrimoniali, "Giro conti patrimoniali a bilancio chiusura");
            else if (n == RiaperturaDare)
                step(PassoChiusura::Apertura, "Apertura conti patrimoniali");
            try {
                scrittura.Scrivi(regs[n - 1]);
            } catch (const ledger::ErroreRegola &e) {
                // A closed or printed period: the rule and the entry it
                // refused, not a fault of the program; the unit is undone.
                throw ErroreChiusura(e.message(), false, true);
            } catch (const db::Error &e) {
                throw ErroreChiusura(db::messaggioPasso(MessaggioRegistrazione(int(n)) + CR, e), false);
            }
        }
        // The log row.
        step(PassoChiusura::Storicizzazione, "Storicizzazione chiusura");
        try {
            // With the registrations it wrote, so that its undo takes those
            // and nothing else the journal holds on its reasons and dates.
            std::vector<qint64> scritte;
            for (const ledger::TRegistrazione &r : regs)
                scritte.push_back(r.PNota.CodiceInterno);
            StoricoChiusure::InserisciLog(a, scrittura.transazione(), m_dm.Sessione()->GetNumUser(), rq.chiusura,
                                          rq.apertura, scritte);
        } catch (const db::Error &e) {
            throw ErroreChiusura(db::messaggioPasso("Errore interno durante la storicizzazione della chiusura nel log:" + CR, e),
                                 false);
        }
        // 8. The running totals of the new period, read from the journal
        // as this transaction sees it (the reopening included).
        if (rq.riapertura()) {
            step(PassoChiusura::Progressivi, "Calcolo progressivi conti");
            try {
                ricalcolo.RicalcolaProgressivi(rq.chiusura.addDays(1), QDate());
            } catch (const db::Error &e) {
                if (e.isLockConflict())
                    throw ErroreChiusura(e.message(), false, true);
                throw ErroreChiusura(db::messaggioPasso("Ricalcolo fallito:" + CR + CR, e), false);
            }
        }
        try {
            scrittura.Conferma();
        } catch (const db::Error &e) {
            throw ErroreChiusura(db::messaggioPasso("Errore interno durante la storicizzazione della chiusura nel log:" + CR, e),
                                 false);
        }
    }
    turno.rollback();
}

QString ChiusuraConti::MessaggioAltraChiusura()
{
    return QStringLiteral("Attenzione: un'altra chiusura è in corso su questo archivio.") + CR +
           QStringLiteral("Attendere che termini e verificare lo storico prima di riprovare.");
}

} // namespace fiscal::chiusura
