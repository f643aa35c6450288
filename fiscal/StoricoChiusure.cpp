#include "fiscal/StoricoChiusure.h"

#include "fiscal/ComuneChiusura.h"
#include "ledger/FirmaRegistrazione.h"
#include "ledger/RifiutiLeggibili.h"
#include "ledger/TRicalcolaPConti.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/db/WriteScope.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace fiscal::chiusura {

using namespace comune;

db::Sql StoricoChiusure::SqlElenco()
{
    return u"SELECT\n  *\nFROM\n  LOGCHIUAPECONT";
}

StoricoChiusure::StoricoChiusure(ledger::TDataModuleQuadrel &dataModule) : m_dm(dataModule) {}

namespace {
// The latest closing of the log before `data` (null: the latest of all), as
// `tr` sees the log.
QDate chiusuraPrima(db::Database &db, db::Transaction &tr, const QDate &data)
{
    db::Query q(db, &tr,
                data.isValid() ? db::Sql(u"SELECT\n  MAX(DATACHIUSURA)\nFROM\n  LOGCHIUAPECONT\nWHERE\n  DATACHIUSURA<:DATA")
                               : db::Sql(u"SELECT\n  MAX(DATACHIUSURA)\nFROM\n  LOGCHIUAPECONT"));
    if (data.isValid())
        q.bind("DATA", data);
    const QVariant v = q.scalar();
    return v.isNull() ? QDate() : v.toDate();
}
} // namespace

QString StoricoChiusure::PreparaAnnullamento(Annullamento &a)
{
    a = Annullamento();
    ledger::TChiusuraApertura u;
    m_dm.OttieniUltimaChiusuraApertura(u);
    if (!u.DataChiusura.isValid())
        return QStringLiteral("Nessuna chiusura nel log");
    a.chiusura = u.DataChiusura;
    a.apertura = u.DataApertura;
    const Impostazioni imp = LeggiImpostazioni(m_dm);
    struct Ricerca {
        const QString Impostazioni::*campo;
        const char *voce; // index into the settings' messages
        QDate data;
        const char *testo;
        const char *quando;
        // How many registrations the closing writes on it.
        int scritte;
    };
    std::vector<Ricerca> ricerche = {
        {&Impostazioni::cauGiroContiEc, "CauGiroContiEc", a.chiusura, "Nessuna registrazione di giro conti economici (causale ",
         ") rilevata alla data di ultima chiusura (", 2},
        {&Impostazioni::cauProfPerAUtPer, "CauProfPerAUtPer", a.chiusura,
         "Nessuna registrazione di giro conti profitti e perdite (causale ", ") rilevata alla data di ultima chiusura (", 1},
        {&Impostazioni::cauChiuConPat, "CauChiuConPat", a.chiusura,
         "Nessuna registrazione di chiusura conti patrimoniali (causale ", ") rilevata alla data di ultima chiusura (", 2},
    };
    if (a.apertura.isValid())
        ricerche.push_back({&Impostazioni::cauApConPat, "CauApConPat", a.apertura,
                            "Nessuna registrazione di apertura conti patrimoniali (causale ",
                            ") rilevata alla data di ultima riapertura (", 2});
    {
        // A closing that recorded what it wrote is undone by that record,
        // whatever the reasons' settings say now: its registrations, and
        // any other entry on their reasons and days named, never taken.
        db::Transaction t(m_dm.Archivio(), db::TransactionParams::readCommitted());
        t.start();
        db::Query r(m_dm.Archivio(), &t,
                    "SELECT\n  R.CODICEREGISTRAZIONE,\n  P.CODICEINTERNO,\n  P.NREGISTRAZIONE,\n"
                    "  P.CAUSALE,\n  P.DATAREGISTRAZIONE\nFROM\n  LOGCHIUAPECONTREG R\n"
                    "  JOIN LOGCHIUAPECONT L ON\n  L.ID=R.IDCHIUSURA\n"
                    "  LEFT JOIN PNOTA P ON\n  P.CODICEINTERNO=R.CODICEREGISTRAZIONE\n"
                    "WHERE\n  L.DATACHIUSURA=:DATA\nORDER BY\n  R.CODICEREGISTRAZIONE");
        r.bind("DATA", a.chiusura);
        std::set<std::pair<int, QDate>> giorni;
        for (r.open(); !r.eof(); r.next()) {
            const int c = int(r.asInt("CODICEREGISTRAZIONE"));
            if (r.isNull("CODICEINTERNO")) {
                // One of them gone: the search by reason and date below
                // names what is missing, as for any closing.
                a.codici.clear();
                a.mancanti.clear();
                giorni.clear();
                break;
            }
            // Gone by the undo (another user undid the closing meanwhile):
            // told with the closing's message of its reason and date.
            const int causale = int(r.asInt("CAUSALE"));
            const QDate giorno = r.asDate("DATAREGISTRAZIONE");
            QString mancante = QStringLiteral("La registrazione cod. interno %1 scritta dalla chiusura del %2 "
                                              "non è più in prima nota")
                                   .arg(QString::number(c), data(a.chiusura));
            for (const Ricerca &x : ricerche)
                if (x.data == giorno && (imp.*x.campo).trimmed().toInt() == causale) {
                    mancante = QString::fromUtf8(x.testo) + '"' + imp.*x.campo + '"' + QString::fromUtf8(x.quando) +
                               data(x.data) + ")";
                    break;
                }
            a.codici.push_back(c);
            a.mancanti.push_back(mancante);
            giorni.insert({causale, giorno});
        }
        r.close();
        if (!a.codici.empty()) {
            db::Query q(m_dm.Archivio(), &t,
                        "SELECT\n  CODICEINTERNO,\n  NREGISTRAZIONE\nFROM\n  PNOTA\nWHERE\n  CAUSALE=:CAUSALE\n"
                        "  AND\n  DATAREGISTRAZIONE=:DATA\nORDER BY\n  CODICEINTERNO");
            for (const auto &[causale, giorno] : giorni) {
                q.bind("CAUSALE", causale);
                q.bind("DATA", giorno);
                for (q.open(); !q.eof(); q.next()) {
                    const int c = int(q.asInt("CODICEINTERNO"));
                    if (std::find(a.codici.begin(), a.codici.end(), c) == a.codici.end())
                        a.estranee << QStringLiteral("n° %1 del %2 (cod. interno %3)")
                                          .arg(q.asString("NREGISTRAZIONE").trimmed(), data(giorno),
                                               QString::number(c));
                }
                q.close();
            }
            return QString();
        }
    }
    // The reasons' settings first, with the closing's messages.
    for (const Ricerca &r : ricerche) {
        for (const Voce &v : voci) {
            if (qstrcmp(v.nome, r.voce) != 0)
                continue;
            const QString codice = imp.*r.campo;
            if (codice.trimmed().isEmpty())
                return QString::fromUtf8(v.vuota);
            ledger::TCausale causale;
            if (!m_dm.DecodificaCausale(codice, causale))
                return QString::fromUtf8(v.ignota) + '"' + codice + '"' + QString::fromUtf8(v.suffisso);
        }
    }
    db::Transaction t(m_dm.Archivio(), db::TransactionParams::readCommitted());
    t.start();
    // What the closings of D recorded they wrote (none for a closing logged
    // before they were recorded, or a row written by hand).
    std::vector<int> registrate;
    {
        db::Query r(m_dm.Archivio(), &t,
                    "SELECT\n  R.CODICEREGISTRAZIONE\nFROM\n  LOGCHIUAPECONTREG R\n"
                    "  JOIN LOGCHIUAPECONT L ON\n  L.ID=R.IDCHIUSURA\nWHERE\n  L.DATACHIUSURA=:DATA");
        r.bind("DATA", a.chiusura);
        for (r.open(); !r.eof(); r.next())
            registrate.push_back(int(r.asInt("CODICEREGISTRAZIONE")));
    }
    const bool registrata = !registrate.empty();
    db::Query q(m_dm.Archivio(), &t,
                "SELECT\n  CODICEINTERNO,\n  NREGISTRAZIONE\nFROM\n  PNOTA\nWHERE\n  CAUSALE=:CAUSALE\n  AND\n"
                "  DATAREGISTRAZIONE=:DATA\nORDER BY\n  CODICEINTERNO");
    QString primaMancante;
    bool qualcuna = false;
    // Without the closing's own record, what it wrote is told apart by how
    // many registrations it writes on each reason and date, and on the
    // reopening's day by the rows that mirror its patrimonial closing: an
    // entry of the user's among them is never taken.
    struct Gruppo {
        int attese = 0;
        std::vector<int> codici;
        QStringList nomi;
    };
    std::map<std::pair<int, QDate>, Gruppo> gruppi;
    for (const Ricerca &r : ricerche)
        gruppi[{(imp.*r.campo).trimmed().toInt(), r.data}].attese += r.scritte;
    for (const Ricerca &r : ricerche) {
        const QString codice = imp.*r.campo;
        const QString mancante =
            QString::fromUtf8(r.testo) + '"' + codice + '"' + QString::fromUtf8(r.quando) + data(r.data) + ")";
        q.bind("CAUSALE", codice.trimmed().toInt());
        q.bind("DATA", r.data);
        bool trovata = false;
        for (q.open(); !q.eof(); q.next()) {
            const int c = int(q.asInt("CODICEINTERNO"));
            qualcuna = true;
            if (registrata && std::find(registrate.begin(), registrate.end(), c) == registrate.end()) {
                // Not the closing's: an entry the user posted on its
                // reason and date stays where it is, named.
                const QString nome = QStringLiteral("n° %1 del %2 (cod. interno %3)")
                                         .arg(q.asString("NREGISTRAZIONE").trimmed(), data(r.data), QString::number(c));
                if (!a.estranee.contains(nome))
                    a.estranee << nome;
                continue;
            }
            trovata = true;
            Gruppo &g = gruppi[{codice.trimmed().toInt(), r.data}];
            if (std::find(g.codici.begin(), g.codici.end(), c) == g.codici.end()) {
                g.codici.push_back(c);
                g.nomi << QStringLiteral("n° %1 del %2 (cod. interno %3)")
                              .arg(q.asString("NREGISTRAZIONE").trimmed(), data(r.data), QString::number(c));
            }
            if (std::find(a.codici.begin(), a.codici.end(), c) == a.codici.end()) {
                a.codici.push_back(c);
                a.mancanti.push_back(mancante);
            }
        }
        q.close();
        if (!trovata && primaMancante.isEmpty())
            primaMancante = mancante;
    }
    if (!registrata && !qualcuna) {
        // A row no closing's registration goes with: written by hand (a
        // mistyped one locks the open year), taken back alone.
        a.codici.clear();
        a.mancanti.clear();
        a.manuale = true;
        return QString();
    }
    const auto ferma = [&a](const QString &avviso) {
        a.codici.clear();
        a.mancanti.clear();
        a.estranee.clear();
        return avviso;
    };
    if (!primaMancante.isEmpty())
        return ferma(primaMancante);
    const auto firma = [&](int codice, bool riaperta) {
        return ledger::FirmaRegistrazione(m_dm.Archivio(), t, codice, riaperta, imp.bilancioChiusura,
                                          imp.bilancioApertura);
    };
    const std::pair<int, QDate> patrimoniali{imp.cauChiuConPat.trimmed().toInt(), a.chiusura};
    const std::pair<int, QDate> riapertura{imp.cauApConPat.trimmed().toInt(), a.apertura};
    if (!registrata)
        for (const auto &[chiave, g] : gruppi) {
            if (int(g.codici.size()) <= g.attese)
                continue;
            // The reopening's two mirror the closing's patrimonial two: any
            // other entry of the reopening's reason and day is the user's,
            // left where it is and named.
            const auto pat = gruppi.find(patrimoniali);
            if (a.apertura.isValid() && chiave == riapertura && patrimoniali != riapertura && pat != gruppi.end() &&
                pat->second.codici.size() == 2 && g.attese == 2) {
                QStringList specchi;
                for (const int c : pat->second.codici)
                    specchi << firma(c, true);
                std::vector<size_t> altre;
                for (size_t i = 0; i < g.codici.size(); ++i)
                    if (const qsizetype k = specchi.indexOf(firma(g.codici[i], false)); k >= 0)
                        specchi.removeAt(k);
                    else
                        altre.push_back(i);
                if (specchi.isEmpty() && altre.size() + 2 == g.codici.size()) {
                    for (const size_t i : altre) {
                        const auto it = std::find(a.codici.begin(), a.codici.end(), g.codici[i]);
                        a.mancanti.erase(a.mancanti.begin() + (it - a.codici.begin()));
                        a.codici.erase(it);
                        a.estranee << g.nomi[qsizetype(i)];
                    }
                    continue;
                }
            }
            return ferma(QStringLiteral("Attenzione: alla data %1 con causale \"%2\" ci sono %3 registrazioni, "
                                            "ma la chiusura ne scrive %4 (%5).")
                                 .arg(data(chiave.second), QString::number(chiave.first))
                                 .arg(g.codici.size())
                                 .arg(g.attese)
                                 .arg(g.nomi.join(QStringLiteral(", "))) +
                             CR +
                             QStringLiteral("La chiusura è stata registrata senza l'elenco delle sue registrazioni e "
                                            "non si può stabilire quali siano sue: l'annullamento non è stato "
                                            "eseguito e nessuna registrazione è stata eliminata."));
        }
    return QString();
}

QString StoricoChiusure::Domanda(const Annullamento &a)
{
    if (a.manuale)
        return "Nessuna registrazione di chiusura accompagna il record dello storico con data chiusura " +
               data(a.chiusura) +
               (a.apertura.isValid() ? " e data apertura " + data(a.apertura) : QString()) +
               " (inserito manualmente)." + CR + "Eliminare il record dallo storico?";
    QString d = "Annullare la chiusura effettuata in data " + data(a.chiusura) + "?";
    if (!a.estranee.isEmpty())
        d += CR + (a.estranee.size() == 1 ? QStringLiteral("La registrazione ") : QStringLiteral("Le registrazioni ")) +
             a.estranee.join(QStringLiteral(", ")) +
             (a.estranee.size() == 1 ? QStringLiteral(" non è stata scritta dalla chiusura e resta in prima nota.")
                                     : QStringLiteral(" non sono state scritte dalla chiusura e restano in prima nota."));
    return d;
}

QString StoricoChiusure::Annulla(const Annullamento &a,
                                 const std::function<void(PassoAnnullamento, int, const QString &)> &passo,
                                 const std::function<void(int)> &avanzamento)
{
    db::Database &db = m_dm.Archivio();
    // The closings' turn, held to the end: a closing computes its balances
    // from the registrations this undo deletes, and an undo run into it
    // would leave the new closing over movements no longer in the journal.
    db::Transaction turno(db, db::TransactionParams::readCommitted(false));
    try {
        prendiTurno(db, turno);
    } catch (const db::Error &e) {
        if (e.isLockConflict())
            throw ErroreChiusura(ChiusuraConti::MessaggioAltraChiusura(), false);
        throw;
    }
    // A later closing logged since the question was asked (run or written
    // by hand by another user) stands on this one's reopening: this one is
    // no longer the latest, and nothing is deleted.
    if (const QDate ultima = m_dm.DataUltimaChiusura(); ultima > a.chiusura)
        return "Attenzione: esiste una chiusura al " + data(ultima) + ", successiva a quella da annullare";
    aggiornaStatistiche(m_dm);
    // One unit of the journal's writer, as the closing is one: the
    // registrations, the log rows, the previous period's totals and the
    // running totals commit together at the end, and a failure or a process
    // killed at any step leaves the closing whole, totals included.
    ledger::ScritturaRegistrazioni scrittura(m_dm);
    // The closing's own entries are on its date and its reopening's; the
    // block date and what the journal book printed hold for them too: a
    // printed entry refuses the whole undo, and nothing is removed.
    scrittura.EccezioneChiusura(a.chiusura, a.apertura);
    db::Transaction &tr = scrittura.transazione();
    if (passo)
        passo(PassoAnnullamento::Eliminazione, 1, QStringLiteral("Eliminazione chiusura e registrazioni"));
    // 1. The registrations (rows before their header) and the log rows of
    // the closing date.
    for (size_t i = 0; i < a.codici.size(); ++i) {
        if (avanzamento)
            avanzamento(int(std::nearbyint(double(i + 1) / double(a.codici.size()) * 100)));
        const QString codice = QString::number(a.codici[i]);
        try {
            // A registration gone since it was found: another user has
            // undone this closing meanwhile (and the log rows of its date
            // may be another closing's now). Nothing is deleted.
            if (!scrittura.Elimina(a.codici[i]))
                return a.mancanti.at(i);
        } catch (const ledger::ErroreRegola &e) {
            return QStringLiteral("Annullamento della chiusura impossibile:\r") + e.message();
        } catch (const ledger::ErroreScrittura &e) {
            // A registration of the closing another user holds (open in the
            // journal window): said as such, nothing deleted.
            if (const QString inUso = ledger::InUsoDaAltroUtente(
                    e, QStringLiteral("La registrazione cod. interno %1 della chiusura").arg(codice),
                    QStringLiteral("Annullamento chiusura"));
                !inUso.isEmpty())
                throw ErroreChiusura(inUso, false, true);
            throw ErroreChiusura(
                db::messaggioPasso(
                    "Eliminazione fallita:" + CR +
                        (e.passo == ledger::PassoScrittura::Righe
                             ? "Errore interno durante l'eliminazione delle righe registrazione cod. interno "
                             : "Errore interno durante l'eliminazione della testata registrazione cod. interno ") +
                        codice + CR,
                    e),
                false);
        }
    }
    QDate p, q;
    try {
        db::Query registrate(db, &tr,
                             "DELETE FROM LOGCHIUAPECONTREG\nWHERE\n  IDCHIUSURA IN (SELECT ID FROM LOGCHIUAPECONT WHERE "
                             "DATACHIUSURA=:DATA)");
        registrate.bind("DATA", a.chiusura);
        registrate.exec();
        db::Query log(db, &tr, "DELETE FROM LOGCHIUAPECONT\nWHERE\n  DATACHIUSURA=:DATA");
        log.bind("DATA", a.chiusura);
        log.exec();
        // The period that is the latest again, as this unit leaves the log.
        p = chiusuraPrima(db, tr, QDate());
        if (p.isValid())
            if (const QDate prima = chiusuraPrima(db, tr, p); prima.isValid())
                q = prima.addDays(1);
    } catch (const db::Error &e) {
        if (const QString inUso = ledger::InUsoDaAltroUtente(e, QStringLiteral("Lo storico della chiusura"),
                                                             QStringLiteral("Annullamento chiusura"));
            !inUso.isEmpty())
            throw ErroreChiusura(inUso, false, true);
        throw ErroreChiusura(db::messaggioPasso("Eliminazione fallita:" + CR +
                                                    "Errore interno durante l'eliminazione della chiusura dallo storico" +
                                                    CR,
                                                e),
                             false);
    }
    // The totals are read from the journal as this unit leaves it.
    ledger::TRicalcolaPConti ricalcolo(nullptr, m_dm, tr);
    ricalcolo.Avanzamento = avanzamento;
    ricalcolo.LeggiNellaTransazione = true;
    // 2. The previous-year totals of that period.
    if (passo)
        passo(PassoAnnullamento::SaldiAnnoPrecedente, 2, QStringLiteral("Calcolo saldi conti anno precedente"));
    try {
        ricalcolo.RicalcolaTotaliAnnoPrecedente(q, p);
    } catch (const db::Error &e) {
        // Another user's work on the chart (the closings' turn is this
        // undo's): the recalculation says so, naming the account where it
        // knows it.
        if (e.isLockConflict())
            throw ErroreChiusura(e.message(), false, true);
        throw ErroreChiusura(db::messaggioPasso("Calcolo fallito:" + CR + CR, e), false);
    }
    // 3. The running totals from the day after it.
    if (passo)
        passo(PassoAnnullamento::Progressivi, 3, QStringLiteral("Calcolo progressivi conti"));
    try {
        ricalcolo.RicalcolaProgressivi(p.isValid() ? p.addDays(1) : QDate(), QDate());
    } catch (const db::Error &e) {
        if (e.isLockConflict())
            throw ErroreChiusura(e.message(), false, true);
        throw ErroreChiusura(db::messaggioPasso("Ricalcolo fallito:" + CR + CR, e), false);
    }
    try {
        scrittura.Conferma();
    } catch (const db::Error &e) {
        throw ErroreChiusura(db::messaggioPasso("Annullamento della chiusura fallito:" + CR + CR, e), false);
    }
    return QString();
}

void StoricoChiusure::RicalcolaProgressivi(const std::function<void(int)> &avanzamento)
{
    const QDate ultima = m_dm.DataUltimaChiusura();
    aggiornaStatistiche(m_dm);
    try {
        db::WriteScope scope(m_dm.Archivio());
        ledger::TRicalcolaPConti r(nullptr, m_dm, scope.transaction());
        r.Avanzamento = avanzamento;
        r.RicalcolaProgressivi(ultima.isValid() ? ultima.addDays(1) : QDate(), QDate());
        scope.commit();
    } catch (const db::Error &e) {
        if (e.isLockConflict())
            throw ErroreChiusura(e.message(), false, true);
        throw ErroreChiusura(db::messaggioPasso("Ricalcolo fallito:" + CR + CR, e), false);
    }
}

void StoricoChiusure::InserisciLog(db::Database &a, db::Transaction &t, int operatore, const QDate &chiusura,
                                   const QDate &apertura, const std::vector<qint64> &registrazioni)
{
    db::Query q(a, &t,
                "INSERT INTO LOGCHIUAPECONT\n  (ID, DATAOPERAZIONE, OPERATORE, DATACHIUSURA, DATAAPERTURA)\n"
                "VALUES\n  (GEN_ID(IDLOGCHIUAPECONTCOUNTER,1), CURRENT_DATE, :OPERATORE, :DATACHIUSURA, :DATAAPERTURA)\n"
                "RETURNING\n  ID");
    q.bind("OPERATORE", operatore);
    q.bind("DATACHIUSURA", chiusura);
    q.bind("DATAAPERTURA", apertura.isValid() ? QVariant(apertura) : QVariant());
    q.exec();
    if (registrazioni.empty())
        return;
    const qint64 id = q.value(QStringLiteral("ID")).toLongLong();
    db::Query r(a, &t,
                "INSERT INTO LOGCHIUAPECONTREG\n  (IDCHIUSURA, CODICEREGISTRAZIONE)\nVALUES\n  (:ID, :CODICE)");
    for (const qint64 codice : registrazioni) {
        r.bind("ID", id);
        r.bind("CODICE", codice);
        r.exec();
    }
}

void StoricoChiusure::InserisciManuale(const QDate &chiusura, const QDate &apertura)
{
    try {
        db::WriteScope scope(m_dm.Archivio());
        InserisciLog(m_dm.Archivio(), scope.transaction(), m_dm.Sessione()->GetNumUser(), chiusura, apertura);
        scope.commit();
    } catch (const db::Error &e) {
        throw ErroreChiusura(db::messaggioPasso("Errore interno durante la storicizzazione della chiusura nel log:" + CR, e),
                                 false);
    }
}

QString StoricoChiusure::ControllaManuale(const QString &chiusura, const QString &apertura, QDate &dc, QDate &da)
{
    dc = da = QDate();
    const auto vuota = [](const QString &t) { return t.trimmed().isEmpty() || t.trimmed() == QLatin1String("/  /"); };
    if (vuota(chiusura))
        return QStringLiteral("E' necessario indicare la data chiusura");
    dc = leggiData(chiusura);
    if (!dc.isValid())
        return QStringLiteral("Data chiusura non valida");
    if (!vuota(apertura)) {
        da = leggiData(apertura);
        if (!da.isValid())
            return QStringLiteral("Data apertura non valida");
    }
    return QString();
}

} // namespace fiscal::chiusura