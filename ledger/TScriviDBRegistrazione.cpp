#include "ledger/TScriviDBRegistrazione.h"
#include "platform/core/Testo.h"

#include "ledger/TDataModuleQuadrel.h"

#include <algorithm>
#include <cmath>

namespace {

QString conAccento(const QString &testo)
{
    QString s = testo;
    s.replace(QChar('\''), QChar(0x00B4));
    return s;
}

QVariant testoONull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QVariant interoONull(qint64 v) { return v == 0 ? QVariant() : QVariant(v); }
QVariant importoONull(const platform::Importo &v)
{
    return v.abs() < platform::Importo::fromCents(1) ? QVariant() : QVariant::fromValue(v);
}
QVariant dataONull(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }

} // namespace

TScriviDBRegistrazione::TScriviDBRegistrazione(QObject *owner, TDataModuleQuadrel *&dataModule,
                                               db::Transaction &transazione, Conferma conferma,
                                               ledger::TurniRegistrazione *turni)
    : QObject(owner), m_dm(dataModule), m_tr(transazione), m_conferma(conferma), m_turni(turni)
{
    if (!m_turni) {
        m_turniPropri = std::make_unique<ledger::TurniRegistrazione>(m_dm->Archivio());
        m_turni = m_turniPropri.get();
    }
    db::Database &archivio = m_dm->Archivio();
    m_testata = std::make_unique<db::Query>(archivio, &m_tr,
                                            "INSERT INTO PNOTA(\n"
                                            "DATAREGISTRAZIONE,\n"
                                            "NREGISTRAZIONE,\n"
                                            "ESERCIZIO,\n"
                                            "CAUSALE,\n"
                                            "DESCRIZIONESUPPLEMENTARE,\n"
                                            "NDOCUMENTO,\n"
                                            "DATADOCUMENTO,\n"
                                            "LINEADOCUMENTO,\n"
                                            "IDDOCUMENTO,\n"
                                            "TIPOREGISTROIVA,\n"
                                            "NREGISTROIVA,\n"
                                            "NPROTOCOLLO,\n"
                                            "CODICECLIENTE,\n"
                                            "CODICEFORNITORE,\n"
                                            "IMPORTO,\n"
                                            "IMPONIBILE,\n"
                                            "DIVISA,\n"
                                            "CAMBIO,\n"
                                            "PAGAMENTO,\n"
                                            "NRIGABOLLATO,\n"
                                            "CODICEINTERNO,\n"
                                            "FLAGCLIFOR,\n"
                                            "NUMEROPARTITA,\n"
                                            "ANNOCOMPLIQIVA,\n"
                                            "MESECOMPLIQIVA,\n"
                                            "NOTE\n"
                                            ")\n"
                                            "VALUES(\n"
                                            ":DATAREGISTRAZIONE,\n"
                                            ":NREGISTRAZIONE,\n"
                                            ":ESERCIZIO,\n"
                                            ":CAUSALE,\n"
                                            ":DESCRIZIONESUPPLEMENTARE,\n"
                                            ":NDOCUMENTO,\n"
                                            ":DATADOCUMENTO,\n"
                                            ":LINEADOCUMENTO,\n"
                                            ":IDDOCUMENTO,\n"
                                            ":TIPOREGISTROIVA,\n"
                                            ":NREGISTROIVA,\n"
                                            ":NPROTOCOLLO,\n"
                                            ":CODICECLIENTE,\n"
                                            ":CODICEFORNITORE,\n"
                                            ":IMPORTO,\n"
                                            ":IMPONIBILE,\n"
                                            ":DIVISA,\n"
                                            ":CAMBIO,\n"
                                            ":PAGAMENTO,\n"
                                            ":NRIGABOLLATO,\n"
                                            ":CODICEINTERNO,\n"
                                            ":FLAGCLIFOR,\n"
                                            ":NUMEROPARTITA,\n"
                                            ":ANNOCOMPLIQIVA,\n"
                                            ":MESECOMPLIQIVA,\n"
                                            ":NOTE\n"
                                            ")");
    m_riga = std::make_unique<db::Query>(archivio, &m_tr,
                                         "INSERT INTO PNOTAMOV(\n"
                                         "CODICEREGISTRAZIONE,\n"
                                         "NRIGA,\n"
                                         "CONTO,\n"
                                         "DAREAVERE,\n"
                                         "IMPONIBILE,\n"
                                         "CODICEIVA,\n"
                                         "IMPOSTA,\n"
                                         "IMPORTOTOTALE,\n"
                                         "DESCRIZIONESUPPLEMENTARE\n"
                                         ")\n"
                                         "VALUES(\n"
                                         ":CODICEREGISTRAZIONE,\n"
                                         ":NRIGA,\n"
                                         ":CONTO,\n"
                                         ":DAREAVERE,\n"
                                         ":IMPONIBILE,\n"
                                         ":CODICEIVA,\n"
                                         ":IMPOSTA,\n"
                                         ":IMPORTOTOTALE,\n"
                                         ":DESCRIZIONESUPPLEMENTARE\n"
                                         ")");
    m_generatore = std::make_unique<db::Query>(archivio, &m_tr,
                                               "SELECT GEN_ID(PNOTACODICEINTERNO,1) AS VALORE FROM RDB$DATABASE");
    m_tr.start();
    m_testata->prepare();
    m_riga->prepare();
    m_generatore->prepare();
}

TScriviDBRegistrazione::~TScriviDBRegistrazione()
{
    // Its own turns outlive no registration: the caller's transaction has
    // ended by now, or its numbers go with it.
    if (m_turniPropri)
        m_turniPropri->Rilascia();
}

void TScriviDBRegistrazione::Scrivi(TRegistrazione &registrazione)
{
    TPNota &p = registrazione.PNota;
    m_tr.start();
    const bool ogni = m_conferma == Conferma::OgniRegistrazione;
    // The turns taken for this registration alone end with it.
    struct FineTurni {
        ledger::TurniRegistrazione *turni;
        ~FineTurni()
        {
            if (turni)
                turni->Rilascia();
        }
    } fineTurni{ogni ? m_turni : nullptr};
    bool numerata = false;
    try {
        db::Query &h = *m_testata;
        h.bind("DATAREGISTRAZIONE", QVariant(p.DataRegistrazione));
        if (p.NRegistrazione == 0) {
            numerata = true;
            p.NRegistrazione = int32_t(m_turni->Prossimo(p.DataRegistrazione));
            if (m_conferma == Conferma::DalChiamante) {
                const auto u = m_ultimiNumeri.find(p.DataRegistrazione);
                if (u != m_ultimiNumeri.end() && p.NRegistrazione <= u->second)
                    p.NRegistrazione = u->second + 1;
            }
        }
        if (m_conferma == Conferma::DalChiamante) {
            int &u = m_ultimiNumeri[p.DataRegistrazione];
            u = std::max(u, int(p.NRegistrazione));
        }
        h.bind("NREGISTRAZIONE", qint64(p.NRegistrazione));
        h.bind("ESERCIZIO", testoONull(p.Esercizio));
        h.bind("CAUSALE", testoONull(p.Causale));
        const QString descrizione = conAccento(p.DescrizioneSupplementare);
        h.bind("DESCRIZIONESUPPLEMENTARE", testoONull(platform::primiCaratteri(descrizione, 30)));
        h.bind("NDOCUMENTO", testoONull(p.NDocumento));
        h.bind("DATADOCUMENTO", dataONull(p.DataDocumento));
        h.bind("LINEADOCUMENTO", testoONull(p.LineaDocumento));
        h.bind("IDDOCUMENTO", interoONull(p.IdDocumento));
        h.bind("TIPOREGISTROIVA", testoONull(p.TipoRegistroIva));
        h.bind("NREGISTROIVA", interoONull(p.NRegistroIva));
        h.bind("NPROTOCOLLO", interoONull(p.NProtocollo));
        h.bind("CODICECLIENTE", testoONull(p.CodiceCliente));
        h.bind("CODICEFORNITORE", testoONull(p.CodiceFornitore));
        h.bind("IMPORTO", importoONull(p.Importo));
        h.bind("IMPONIBILE", importoONull(p.Imponibile));
        h.bind("DIVISA", interoONull(p.Divisa));
        // The exchange rate travels as a single-precision value.
        h.bind("CAMBIO", std::fabs(p.Cambio) < 0.01 ? QVariant() : QVariant(double(float(p.Cambio))));
        h.bind("PAGAMENTO", interoONull(p.Pagamento));
        h.bind("NRIGABOLLATO", interoONull(p.NRigaBollato));
        if (p.CodiceInterno == 0)
            p.CodiceInterno = int32_t(m_generatore->scalar().toLongLong());
        h.bind("CODICEINTERNO", qint64(p.CodiceInterno));
        h.bind("FLAGCLIFOR", p.FlagCliFor <= 1 ? QVariant(qint64(p.FlagCliFor)) : QVariant());
        h.bind("NUMEROPARTITA", testoONull(p.NumeroPartita));
        h.bind("ANNOCOMPLIQIVA", p.AnnoCompLiqIva == 0 ? QVariant()
                                                        : QVariant(QString::number(p.AnnoCompLiqIva).rightJustified(4, '0')));
        h.bind("MESECOMPLIQIVA", p.MeseCompLiqIva == 0 ? QVariant()
                                                        : QVariant(QString::number(p.MeseCompLiqIva).rightJustified(2, '0')));
        h.bind("NOTE", testoONull(descrizione));
        try {
            h.exec();
        } catch (const db::Error &e) {
            throw db::Error(QStringLiteral("Errore interno durante l'inserimento della registrazione cod.int. ")
                                + QString::number(p.CodiceInterno) + "." + "\r" + e.message(),
                            e.codes(), e.sqlCode());
        }

        db::Query &r = *m_riga;
        int nriga = 0;
        for (const TPNotaMov &m : registrazione.Movimenti) {
            ++nriga;
            r.bind("CODICEREGISTRAZIONE", qint64(p.CodiceInterno));
            r.bind("NRIGA", qint64(nriga));
            r.bind("CONTO", testoONull(m.Conto));
            r.bind("DAREAVERE", testoONull(m.DareAvere));
            r.bind("IMPONIBILE", m.Imponibile);
            r.bind("CODICEIVA", testoONull(m.CodiceIva));
            r.bind("IMPOSTA", m.Imposta);
            r.bind("IMPORTOTOTALE", m.ImportoTotale);
            r.bind("DESCRIZIONESUPPLEMENTARE", testoONull(conAccento(m.DescrizioneSupplementare)));
            try {
                r.exec();
            } catch (const db::Error &e) {
                throw db::Error(QStringLiteral("Errore interno durante l'inserimento della riga n° ")
                                    + QString::number(nriga) + " della registrazione " + "cod.int. "
                                    + QString::number(p.CodiceInterno) + "." + "\r" + e.message(),
                                e.codes(), e.sqlCode());
            }
        }
        if (ogni) {
            m_tr.commitRetaining();
            // Another program that does not take the turn may have committed
            // the same number meanwhile: the next one, still in the turn.
            for (int volte = 0; numerata && volte < 20
                                && m_turni->Doppio(p.DataRegistrazione, p.NRegistrazione, p.CodiceInterno);
                 ++volte) {
                const qint64 n = m_turni->Prossimo(p.DataRegistrazione, p.CodiceInterno);
                db::Query u(m_dm->Archivio(), &m_tr,
                            "UPDATE PNOTA SET NREGISTRAZIONE=:NUMERO WHERE CODICEINTERNO=:CODICE");
                u.bind("NUMERO", n);
                u.bind("CODICE", qint64(p.CodiceInterno));
                u.exec();
                m_tr.commitRetaining();
                p.NRegistrazione = int32_t(n);
            }
        }
    } catch (...) {
        if (m_conferma == Conferma::OgniRegistrazione && m_tr.active())
            m_tr.rollbackRetaining();
        throw;
    }
}
