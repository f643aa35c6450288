#include "withholding/TGiroRitenutaComponent.h"
#include "ledger/NumeroDocumento.h"

#include "ledger/RegolePeriodo.h"
#include "ledger/RifiutiLeggibili.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/SegniCausale.h"
#include "ledger/TCausale.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "platform/db/Database.h"

#include <algorithm>

namespace withholding {

namespace {

// The supplier's accounts count as coded only as sottoconti: a mastro or
// conto of the chart takes no postings.
const db::Sql kDatiGiro =
    u"SELECT A.DATAFATTURA, A.NUMEROFATTURA, A.IMPORTORITENUTA, A.FORNITORE, B.CODICE AS FORNITO_CODICE, B.CONTO, "
    "B.CONTROPARTITAABITUALE, C.CAUSALERITENUTA, D.CODICE AS CAURITA_CODICE, D.CAUSALEGIRORITENUTA, "
    "E.CODICE AS PCONTI_CONTO, F.CODICE AS PCONTI_CONTROPARTITA FROM FATTRA A LEFT JOIN FORNITO B ON "
    "A.FORNITORE=B.CODICE LEFT JOIN FORNRA C ON B.CODICE=C.CODICE LEFT JOIN CAURITA D ON "
    "C.CAUSALERITENUTA=D.CODICE LEFT JOIN PCONTI E ON B.CONTO=E.CODICE AND E.TIPO=3 LEFT JOIN PCONTI F ON "
    "B.CONTROPARTITAABITUALE=F.CODICE AND F.TIPO=3 WHERE A.ID=:ID";

QString q(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// A refusal the user can act on (a text too long for its field, an entry
// that does not balance, a row another user holds) in its own words; any
// other failure as an internal error with the database's text.
QString leggibile(const db::Error &e, const QString &interno)
{
    if (dynamic_cast<const ledger::ErroreSquadratura *>(&e))
        return e.message();
    if (const QString lungo = ledger::TestoTroppoLungo(e); !lungo.isEmpty())
        return lungo + QStringLiteral("\rCorreggere la ritenuta e ripetere il giro: la registrazione non è stata "
                                      "memorizzata.");
    if (const QString inUso = ledger::InUsoDaAltroUtente(e, QStringLiteral("La ritenuta o il registro"), interno);
        !inUso.isEmpty())
        return inUso;
    return db::messaggioPasso(interno, e);
}

} // namespace

TGiroRitenutaComponent::TGiroRitenutaComponent(ledger::TDataModuleQuadrel &dm, int attesaSecondi)
    : m_dm(dm), m_attesa(attesaSecondi)
{
}

TGiroRitenutaComponent::~TGiroRitenutaComponent()
{
    // The statements before their transactions.
    m_datiGiro.reset();
    m_leggiSottoconti.reset();
    m_ritenute.reset();
    m_scrittura.reset();
    if (m_tr) {
        try {
            m_tr->rollback();
        } catch (...) {
        }
    }
}

void TGiroRitenutaComponent::SettaDataRegistrazione(const QDate &data)
{
    m_data = data;
    m_reg.PNota.DataRegistrazione = data;
}

void TGiroRitenutaComponent::prepara()
{
    if (!m_tr) {
        // The rows are read committed: a run sees what other users posted
        // meanwhile.
        db::TransactionParams p = db::TransactionParams::readCommitted(true);
        p.lockTimeout = m_attesa;
        p.readOnly = true;
        m_tr = std::make_unique<db::Transaction>(m_dm.Archivio(), p);
        m_datiGiro = std::make_unique<db::Query>(m_dm.Archivio(), m_tr.get(), kDatiGiro);
        m_leggiSottoconti = std::make_unique<ledger::Sottoconti>(m_dm.Archivio(), *m_tr);
    }
    m_tr->start();
}

bool TGiroRitenutaComponent::sottoconto(const QString &codice)
{
    const auto s = m_sottoconti.find(codice);
    if (s != m_sottoconti.end())
        return s->second;
    const bool esiste = m_leggiSottoconti->Esiste(codice);
    m_sottoconti.emplace(codice, esiste);
    return esiste;
}

void TGiroRitenutaComponent::PreparaRegistrazione()
{
    prepara();
    db::Query &d = *m_datiGiro;
    d.bind(QStringLiteral("ID"), ID);
    d.open();
    struct Chiudi {
        db::Query &q;
        ~Chiudi() { q.close(); }
    } chiudi{d};
    if (d.eof())
        throw ErroreGiro(QStringLiteral("Record ID %1 non trovato in archivio").arg(ID));
    const QString fornitore = d.asString(QStringLiteral("FORNITORE"));
    m_numeroFattura = d.asString(QStringLiteral("NUMEROFATTURA"));
    m_dataFattura = d.asDate(QStringLiteral("DATAFATTURA"));
    if (d.isNull(QStringLiteral("FORNITO_CODICE")))
        throw ErroreGiro(QStringLiteral("Il fornitore %1 non è codificato").arg(q(fornitore)));
    if (d.isNull(QStringLiteral("CAUSALERITENUTA")))
        throw ErroreGiro(QStringLiteral("Il fornitore %1 non ha una causale ritenuta impostata").arg(q(fornitore)));
    const QString causaleRit = d.asString(QStringLiteral("CAUSALERITENUTA"));
    if (d.isNull(QStringLiteral("CAURITA_CODICE")))
        throw ErroreGiro(QStringLiteral("Il fornitore %1 ha una causale ritenuta %2 che non è codificata")
                             .arg(q(fornitore), q(causaleRit)));
    if (d.isNull(QStringLiteral("CAUSALEGIRORITENUTA")))
        throw ErroreGiro(
            QStringLiteral("Il fornitore %1 ha la causale ritenuta %2 che non ha una causale contabile per il giro")
                .arg(q(fornitore), q(causaleRit)));
    const QString causaleGiro = d.asString(QStringLiteral("CAUSALEGIRORITENUTA"));
    // A run reads each transfer reason once.
    auto trovata = m_causali.find(causaleGiro);
    if (trovata == m_causali.end()) {
        ledger::TCausale letta;
        if (m_dm.DecodificaCausale(causaleGiro, letta))
            trovata = m_causali.emplace(causaleGiro, letta).first;
    }
    if (trovata == m_causali.end())
        throw ErroreGiro(QStringLiteral("Il fornitore %1 ha la causale ritenuta %2 con la causale contabile per il "
                                        "giro %3 che non è codificata")
                             .arg(q(fornitore), q(causaleRit), q(causaleGiro)));
    const ledger::TCausale &causale = trovata->second;
    const bool soggettoFornitore = causale.Soggetto == 1;
    const QString conto = d.asString(QStringLiteral("CONTO")).trimmed();
    const QString contropartita = d.asString(QStringLiteral("CONTROPARTITAABITUALE")).trimmed();
    if (soggettoFornitore) {
        if (conto.isEmpty())
            throw ErroreGiro(QStringLiteral("Il fornitore %1 non ha un conto impostato").arg(q(fornitore)));
        if (d.isNull(QStringLiteral("PCONTI_CONTO")))
            throw ErroreGiro(QStringLiteral("Il fornitore %1 ha il conto %2 che non è codificato")
                                 .arg(q(fornitore), q(d.asString(QStringLiteral("CONTO")))));
        if (causale.MovimentaCPartita == 1) {
            if (contropartita.isEmpty())
                throw ErroreGiro(QStringLiteral("Il fornitore %1 non ha una contropartia impostata").arg(q(fornitore)));
            if (d.isNull(QStringLiteral("PCONTI_CONTROPARTITA")))
                throw ErroreGiro(QStringLiteral("Il fornitore %1 ha la contropartita %2 che non è codificata")
                                     .arg(q(fornitore), q(d.asString(QStringLiteral("CONTROPARTITAABITUALE")))));
        }
    }
    // A side left empty on the reason would give a row that stands on
    // neither side of the entry.
    if (const QString segno = ledger::SegnoMancanteCausale(causale, soggettoFornitore); !segno.isEmpty())
        throw ErroreGiro(QStringLiteral("Il fornitore %1 ha la causale ritenuta %2 con la causale contabile per il "
                                        "giro %3 che %4")
                             .arg(q(fornitore), q(causaleRit), q(causaleGiro), segno));
    // In cents: a record an earlier version stored past the cent would give
    // an entry of fractions.
    const platform::Importo ritenuta = d.asImporto(QStringLiteral("IMPORTORITENUTA")).rounded(2);
    m_fornitore = fornitore;
    m_contoFornitore = conto;
    m_contropartita = contropartita;

    m_dm.ResetPNota(m_reg.PNota);
    m_reg.Movimenti.clear();
    ledger::TPNota &p = m_reg.PNota;
    p.DataRegistrazione = m_data;
    p.Esercizio = QStringLiteral("C");
    p.Causale = causale.Codice;
    p.DataDocumento = m_dataFattura;
    p.NDocumento = m_numeroFattura;
    p.Importo = ritenuta;
    p.TipoRegistroIva = causale.TipoRegistroIva;
    p.NRegistroIva = causale.NRegistroIva;
    if (soggettoFornitore) {
        p.CodiceFornitore = fornitore;
        m_dm.AggiungiMovimento(m_reg.Movimenti);
        ledger::TPNotaMov &m = m_reg.Movimenti.back();
        m.Conto = conto;
        m.DareAvere = causale.DaCliFor;
        m.ImportoTotale = ritenuta;
        if (causale.MovimentaCPartita == 1) {
            m_dm.AggiungiMovimento(m_reg.Movimenti);
            ledger::TPNotaMov &c = m_reg.Movimenti.back();
            c.Conto = contropartita;
            c.DareAvere = causale.DaCliFor == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D");
            c.ImportoTotale = ritenuta;
        }
    }
    m_dm.AggiungiMovimentiCausale(m_reg.Movimenti, causale, ritenuta, ritenuta, ritenuta);
    // The reason's own rows name accounts nothing else checks: one left
    // blank, or since removed from the chart, would carry the withholding
    // on an account no ledger shows.
    for (const ledger::TPNotaMov &m : m_reg.Movimenti) {
        const QString contoRiga = m.Conto.trimmed();
        if (contoRiga.isEmpty() && !m.ImportoTotale.isZero())
            throw ErroreGiro(QStringLiteral("Il fornitore %1 ha la causale ritenuta %2 con la causale contabile per "
                                            "il giro %3 che ha un movimento senza conto")
                                 .arg(q(fornitore), q(causaleRit), q(causaleGiro)));
        // Posted as it is written: it must be the whole code of a sottoconto
        // of the chart, not a text the decoder reads as one.
        if (!contoRiga.isEmpty() && contoRiga != conto && contoRiga != contropartita && !sottoconto(contoRiga))
            throw ErroreGiro(QStringLiteral("Il fornitore %1 ha la causale ritenuta %2 con la causale contabile per "
                                            "il giro %3 che ha il conto %4 non codificato")
                                 .arg(q(fornitore), q(causaleRit), q(causaleGiro), q(contoRiga)));
    }
    // A transfer reason whose rows fall on the supplier's side (or leave a
    // side empty) would write an entry that does not balance: the row is
    // refused here, naming the reason, so that a bulk run lists it before
    // posting anything.
    if (!ledger::Squadratura(m_reg).isEmpty()) {
        platform::Importo dare, avere;
        for (const ledger::TPNotaMov &m : m_reg.Movimenti)
            (m.DareAvere == QLatin1String("D") ? dare : avere) += m.ImportoTotale;
        const QString formato = QStringLiteral("###,###,##0.00");
        throw ErroreGiro(QStringLiteral("Il fornitore %1 ha la causale ritenuta %2 con la causale contabile per il giro "
                                        "%3 che non dà una registrazione quadrata (Dare %4, Avere %5)")
                             .arg(q(fornitore), q(causaleRit), q(causaleGiro), dare.format(formato),
                                  avere.format(formato)));
    }
    verificaGiaGirata(*m_tr);
}

void TGiroRitenutaComponent::verificaGiaGirata(db::Transaction &tr)
{
    // Where the transfer takes the withholding from the supplier's account:
    // its rows on the other side, off the supplier's own accounts. A
    // transfer that does not touch his account has nothing to ask.
    QString latoFornitore;
    for (const ledger::TPNotaMov &m : m_reg.Movimenti)
        if (!m_contoFornitore.isEmpty() && m.Conto.trimmed() == m_contoFornitore) {
            latoFornitore = m.DareAvere;
            break;
        }
    if (latoFornitore.isEmpty())
        return;
    const QString verso = latoFornitore == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D");
    std::vector<std::pair<QString, QString>> destinazioni;
    for (const ledger::TPNotaMov &m : m_reg.Movimenti) {
        const QString conto = m.Conto.trimmed();
        if (!conto.isEmpty() && conto != m_contoFornitore && conto != m_contropartita && m.DareAvere == verso)
            destinazioni.emplace_back(conto, m.DareAvere);
    }
    if (destinazioni.empty())
        return;
    // What the invoice's other entries (its payment, typically) already
    // took there, other than the transfers the archive knows of, covers the
    // invoice's untransferred instalments in their order.
    db::Query &r = m_dm.Archivio().keptStatement(
        
            u"SELECT P.CODICEINTERNO, P.NREGISTRAZIONE, P.DATAREGISTRAZIONE, P.DESCRIZIONESUPPLEMENTARE, M.CONTO, "
            "M.DAREAVERE, M.IMPORTOTOTALE FROM PNOTA P JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE=P.CODICEINTERNO "
            "WHERE P.DATADOCUMENTO=:DATA AND REPLACE(TRIM(P.NDOCUMENTO), '''', '´')=:NUMERO AND P.CODICEFORNITORE=:FORNITORE AND "
            "M.CODICEIVA IS NULL AND NOT EXISTS (SELECT 1 FROM FATTRA F WHERE F.GIRORITENUTA=P.CODICEINTERNO) "
            "ORDER BY P.DATAREGISTRAZIONE, P.NREGISTRAZIONE, M.NRIGA",
        tr);
    r.bind(QStringLiteral("DATA"), m_dataFattura);
    r.bind(QStringLiteral("NUMERO"), ledger::NumeroDocumento(m_numeroFattura));
    r.bind(QStringLiteral("FORNITORE"), m_fornitore);
    platform::Importo girata;
    QString prima;
    for (r.open(); !r.eof(); r.next()) {
        const std::pair<QString, QString> riga(r.asString(QStringLiteral("CONTO")).trimmed(),
                                               r.asString(QStringLiteral("DAREAVERE")));
        if (std::find(destinazioni.begin(), destinazioni.end(), riga) == destinazioni.end())
            continue;
        girata += r.asImporto(QStringLiteral("IMPORTOTOTALE"));
        if (prima.isEmpty())
            prima = QStringLiteral("n° %1 del %2 (%3)")
                        .arg(r.asString(QStringLiteral("NREGISTRAZIONE")),
                             r.asDate(QStringLiteral("DATAREGISTRAZIONE")).toString(QStringLiteral("dd/MM/yyyy")),
                             r.asString(QStringLiteral("DESCRIZIONESUPPLEMENTARE")).trimmed());
    }
    r.close();
    if (!(girata > platform::Importo()))
        return;
    db::Query &c = m_dm.Archivio().keptStatement(
        u"SELECT SUM(A.IMPORTORITENUTA) FROM FATTRA A JOIN FATTRA B ON B.ID=:ID WHERE "
         "A.FORNITORE=B.FORNITORE AND REPLACE(TRIM(A.NUMEROFATTURA), '''', '´')=REPLACE(TRIM(B.NUMEROFATTURA), '''', '´') "
         "AND A.DATAFATTURA=B.DATAFATTURA "
         "AND A.GIRORITENUTA IS NULL AND (A.RATA<B.RATA OR (A.RATA=B.RATA AND A.ID<B.ID))",
        tr);
    c.bind(QStringLiteral("ID"), ID);
    c.open();
    const platform::Importo precedenti = c.eof() ? platform::Importo() : c.asImporto(0);
    c.close();
    if (girata - precedenti > platform::Importo::fromDecimal(1, 3))
        throw ErroreGiro(QStringLiteral("La ritenuta della fattura n° %1 del %2 non è più sul conto del fornitore %3: "
                                        "è già stata girata con la registrazione %4")
                             .arg(m_numeroFattura, m_dataFattura.toString(QStringLiteral("dd/MM/yyyy")),
                                  q(m_fornitore), prima));
}

void TGiroRitenutaComponent::EseguiGiro()
{
    prepara();
    // A failure gives the registration back as it was prepared: its number
    // and key were never kept.
    const ledger::TPNota prima = m_reg.PNota;
    try {
        // The registration and the row's mark in one unit of the writer of
        // every automatic road: an entry that does not balance is refused
        // there, and nothing of the transfer is kept. The writer goes on with
        // the next row after a commit; after a failure a new one starts.
        if (!m_scrittura)
            m_scrittura = std::make_unique<ledger::ScritturaRegistrazioni>(m_dm, m_attesa);
        ledger::ScritturaRegistrazioni &scrittura = *m_scrittura;
        try {
            // Asked again where the transfer is written: another user may
            // have stored the invoice's payment meanwhile.
            verificaGiaGirata(scrittura.transazione());
            scrittura.Scrivi(m_reg);
        } catch (const ledger::ErroreRegola &e) {
            // A closed or printed period: the rule's own words, no internal
            // error.
            throw ErroreGiro(e.message());
        } catch (const db::Error &e) {
            throw ErroreGiro(leggibile(e, QStringLiteral("Errore interno durante il salvataggio della registrazione:\r\n")));
        }
        try {
            if (!m_ritenute)
                m_ritenute = std::make_unique<ledger::TRitenuteAcconto>(nullptr, m_dm);
            m_ritenute->SegnaGiroRitenuta(ID, qint64(m_reg.PNota.CodiceInterno), scrittura.transazione());
            scrittura.Conferma();
        } catch (const ledger::RitenutaGiaGirata &e) {
            throw ErroreGiro(e.message());
        } catch (const db::Error &e) {
            throw ErroreGiro(leggibile(
                e, QStringLiteral("Errore interno durante il salvataggio delle modifiche nella ritenuta d'acconto:\r\n")));
        }
    } catch (...) {
        m_scrittura.reset();
        m_reg.PNota = prima;
        throw;
    }
}

} // namespace withholding
