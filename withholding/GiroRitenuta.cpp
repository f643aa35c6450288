/*
 * Turns one withholding row of FATTRA into a journal registration and marks the row with that
 * registration's internal code. PreparaRegistrazione reads the row named by ID with its supplier,
 * reason and accounts, stops with ErroreGiro at the first missing link, and otherwise fills m_reg.
 * EseguiGiro then writes m_reg and the mark in a single transaction, so both are kept or neither
 * is. The two share m_reg and the transaction opened by prepara(), so the preparation has to come
 * first.
 */
#include "withholding/GiroRitenuta.h"

#include "ledger/NumerazioneRegistrazioni.h"
#include "ledger/TCausale.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "platform/db/Database.h"

namespace {

// Left joins bring the FATTRA row back even when its supplier, reason or accounts are missing. The
// null key columns (FORNITO_CODICE, CAURITA_CODICE, PCONTI_CONTO, PCONTI_CONTROPARTITA) then tell
// which link is broken; inner joins would make each case look like a missing row.
const char *const kDatiGiro =
    "SELECT A.DATAFATTURA, A.NUMEROFATTURA, A.IMPORTORITENUTA, A.FORNITORE, B.CODICE AS FORNITO_CODICE, B.CONTO, "
    "B.CONTROPARTITAABITUALE, C.CAUSALERITENUTA, D.CODICE AS CAURITA_CODICE, D.CAUSALEGIRORITENUTA, "
    "E.CODICE AS PCONTI_CONTO, F.CODICE AS PCONTI_CONTROPARTITA FROM FATTRA A LEFT JOIN FORNITO B ON "
    "A.FORNITORE=B.CODICE LEFT JOIN FORNRA C ON B.CODICE=C.CODICE LEFT JOIN CAURITA D ON "
    "C.CAUSALERITENUTA=D.CODICE LEFT JOIN PCONTI E ON B.CONTO=E.CODICE LEFT JOIN PCONTI F ON "
    "B.CONTROPARTITAABITUALE=F.CODICE WHERE A.ID=:ID";

// Only a row still untransferred takes the mark.
const char *const kAggiornaGiro =
    "UPDATE FATTRA SET GIRORITENUTA=:GIRORITENUTA WHERE ID=:ID AND GIRORITENUTA IS NULL";

QString q(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

} // namespace

TGiroRitenutaComponent::TGiroRitenutaComponent(TDataModuleQuadrel *&dm, int attesaSecondi)
    : m_dm(dm), m_attesa(attesaSecondi)
{
}

TGiroRitenutaComponent::~TGiroRitenutaComponent()
{
    // The writer was built on the transaction and the turns, so it goes before they are ended. A
    // failing rollback is swallowed because a destructor must not throw.
    m_scrittore.reset();
    if (m_tr) {
        try {
            m_tr->rollback();
        } catch (...) {
        }
    }
    if (m_turni)
        m_turni->Rilascia();
}

void TGiroRitenutaComponent::SettaDataRegistrazione(const QDate &data)
{
    // The date is kept twice: m_data survives the reset done by the next preparation, while the
    // copy in PNota reaches a registration already prepared.
    m_data = data;
    m_reg.PNota.DataRegistrazione = data;
}

void TGiroRitenutaComponent::prepara()
{
    // Transaction, turns and queries are created at first use and then reused. start() is reached
    // on each call: EseguiGiro normally comes here with the transaction that the preparation left
    // open, or after a rollback that ended it.
    if (!m_tr) {
        db::TransactionParams p = db::TransactionParams::readCommitted(true);
        p.lockTimeout = m_attesa;
        m_tr = std::make_unique<db::Transaction>(m_dm->Archivio(), p);
        m_turni = std::make_unique<ledger::TurniRegistrazione>(m_dm->Archivio(), m_attesa);
        m_datiGiro = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(), QString::fromLatin1(kDatiGiro));
        m_aggiornaGiro = std::make_unique<db::Query>(m_dm->Archivio(), m_tr.get(), QString::fromLatin1(kAggiornaGiro));
    }
    m_tr->start();
}

void TGiroRitenutaComponent::PreparaRegistrazione()
{
    prepara();
    db::Query &d = *m_datiGiro;
    d.bind(QStringLiteral("ID"), ID);
    d.open();
    // Closes the query on every way out, the throws below included, so that the next preparation
    // can bind and open it again.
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
    TCausale causale;
    if (!m_dm->DecodificaCausale(causaleGiro, causale))
        throw ErroreGiro(QStringLiteral("Il fornitore %1 ha la causale ritenuta %2 con la causale contabile per il "
                                        "giro %3 che non è codificata")
                             .arg(q(fornitore), q(causaleRit), q(causaleGiro)));
    // Only a reason whose subject is the supplier needs his account, and the counterpart only if
    // it moves that too. For other reasons neither is checked and no supplier line is added.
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
    const platform::Importo ritenuta = d.asImporto(QStringLiteral("IMPORTORITENUTA"));

    // Starting from an empty registration lets the preparation be repeated without piling new
    // lines on the earlier ones.
    m_dm->ResetPNota(m_reg.PNota);
    m_reg.Movimenti.clear();
    TPNota &p = m_reg.PNota;
    p.DataRegistrazione = m_data;
    p.Causale = causale.Codice;
    p.DataDocumento = m_dataFattura;
    p.NDocumento = m_numeroFattura;
    p.Importo = ritenuta;
    p.TipoRegistroIva = causale.TipoRegistroIva;
    p.NRegistroIva = causale.NRegistroIva;
    if (soggettoFornitore) {
        p.CodiceFornitore = fornitore;
        m_dm->AggiungiMovimento(m_reg.Movimenti);
        TPNotaMov &m = m_reg.Movimenti.back();
        m.Conto = conto;
        m.DareAvere = causale.DaCliFor;
        m.ImportoTotale = ritenuta;
        if (causale.MovimentaCPartita == 1) {
            m_dm->AggiungiMovimento(m_reg.Movimenti);
            TPNotaMov &c = m_reg.Movimenti.back();
            c.Conto = contropartita;
            // The counterpart takes the opposite side for the same amount: with DaCliFor "D" and a
            // withholding of 200.00, the supplier's account gets 200.00 on "D" and the counterpart
            // 200.00 on "A".
            c.DareAvere = causale.DaCliFor == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D");
            c.ImportoTotale = ritenuta;
        }
    }
    m_dm->AggiungiMovimentiCausale(m_reg.Movimenti, causale, ritenuta, ritenuta, ritenuta);
}

void TGiroRitenutaComponent::EseguiGiro()
{
    prepara();
    // The writer is kept from one transfer to the next and leaves the commit to this method, which
    // is what lets the mark below join the same transaction.
    if (!m_scrittore)
        m_scrittore = std::make_unique<TScriviDBRegistrazione>(nullptr, m_dm, *m_tr,
                                                               TScriviDBRegistrazione::Conferma::DalChiamante,
                                                               m_turni.get());
    // A failure gives the registration back as it was prepared: its number
    // and key were never kept.
    const TPNota prima = m_reg.PNota;
    try {
        try {
            m_scrittore->Scrivi(m_reg);
        } catch (const db::Error &e) {
            throw ErroreGiro(QStringLiteral("Errore interno durante il salvataggio della registrazione:\r\n") +
                             e.message());
        }
        try {
            db::Query &u = *m_aggiornaGiro;
            u.bind(QStringLiteral("GIRORITENUTA"), qint64(m_reg.PNota.CodiceInterno));
            u.bind(QStringLiteral("ID"), ID);
            u.exec();
            // Zero rows means the GIRORITENUTA IS NULL condition failed or the row is gone.
            // Throwing here makes the outer handler undo the registration just written, so a row
            // is not transferred twice.
            if (u.rowsAffected() != 1)
                throw db::Error(QStringLiteral("la ritenuta ID %1 è già stata girata o è stata eliminata (da un altro "
                                               "utente): nessuna registrazione è stata memorizzata")
                                    .arg(ID));
            // A retaining commit keeps the transaction usable by the writer and the queries tied
            // to it.
            m_tr->commitRetaining();
        } catch (const db::Error &e) {
            throw ErroreGiro(
                QStringLiteral("Errore interno durante il salvataggio delle modifiche nella ritenuta d'acconto:\r\n") +
                e.message());
        }
    } catch (...) {
        // Nothing of the transfer is kept; the writer goes with the numbers
        // it counted in the undone work.
        m_scrittore.reset();
        // An error of the rollback is dropped so that the caller receives the one that caused it.
        try {
            m_tr->rollback();
        } catch (...) {
        }
        m_turni->Rilascia();
        m_reg.PNota = prima;
        throw;
    }
    // The turns are given back only once the commit is done, as the failure path does after its
    // rollback.
    m_turni->Rilascia();
}
