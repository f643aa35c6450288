#include "ledger/TScriviDBRegistrazione.h"
#include "platform/core/Testo.h"

#include "ledger/ArchivioContabile.h"
#include "ledger/Numerazione.h"
#include "ledger/NumeroDocumento.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/DataTesto.h"

#include <algorithm>
#include <functional>
#include <cmath>

namespace ledger {

namespace {

// The header's columns, in the order of the insert: the one list of them.
// CODICEINTERNO is the key a rewrite finds the header by.
constexpr const char *ColonneTestata[] = {
    "DATAREGISTRAZIONE", "NREGISTRAZIONE", "ESERCIZIO",     "CAUSALE",        "DESCRIZIONESUPPLEMENTARE",
    "NDOCUMENTO",        "DATADOCUMENTO",  "LINEADOCUMENTO", "IDDOCUMENTO",    "TIPOREGISTROIVA",
    "NREGISTROIVA",      "NPROTOCOLLO",    "CODICECLIENTE", "CODICEFORNITORE", "IMPORTO",
    "IMPONIBILE",        "DIVISA",         "CAMBIO",        "PAGAMENTO",      "NRIGABOLLATO",
    "CODICEINTERNO",     "FLAGCLIFOR",     "NUMEROPARTITA", "ANNOCOMPLIQIVA", "MESECOMPLIQIVA",
    "NOTE"};
constexpr const char *ColonneRiga[] = {"CODICEREGISTRAZIONE", "NRIGA",  "CONTO",         "DAREAVERE",
                                       "IMPONIBILE",          "CODICEIVA", "IMPOSTA",     "IMPORTOTOTALE",
                                       "DESCRIZIONESUPPLEMENTARE"};

template <size_t N>
QString inserimento(const char *tabella, const char *const (&colonne)[N])
{
    QStringList nomi, parametri;
    for (const char *c : colonne) {
        nomi << QLatin1String(c);
        parametri << QLatin1Char(':') + QLatin1String(c);
    }
    return QStringLiteral("INSERT INTO %1(\n%2\n)\nVALUES(\n%3\n)")
        .arg(QLatin1String(tabella), nomi.join(QStringLiteral(",\n")), parametri.join(QStringLiteral(",\n")));
}

QString aggiornamentoTestata()
{
    QStringList assegnazioni;
    for (const char *c : ColonneTestata)
        if (qstrcmp(c, "CODICEINTERNO") != 0)
            assegnazioni << QLatin1String(c) + QLatin1Char('=') + QLatin1Char(':') + QLatin1String(c);
    return QStringLiteral("UPDATE PNOTA SET\n%1\nWHERE\n  CODICEINTERNO=:CODICEINTERNO")
        .arg(assegnazioni.join(QStringLiteral(",\n")));
}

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

// Every header parameter but the number and the key, which the caller has
// settled.
void legaTestata(db::Query &h, const TPNota &p)
{
    const TPNotaDigitata *d = p.Digitata ? &*p.Digitata : nullptr;
    h.bind("DATAREGISTRAZIONE", QVariant(p.DataRegistrazione));
    h.bind("NREGISTRAZIONE", qint64(p.NRegistrazione));
    h.bind("ESERCIZIO", testoONull(p.Esercizio));
    h.bind("CAUSALE", testoONull(p.Causale));
    const QString descrizione = conAccento(p.DescrizioneSupplementare);
    h.bind("DESCRIZIONESUPPLEMENTARE", testoONull(platform::primiCaratteri(descrizione, 30)));
    h.bind("NDOCUMENTO", testoONull(NumeroDocumento(p.NDocumento)));
    h.bind("DATADOCUMENTO", dataONull(p.DataDocumento));
    h.bind("LINEADOCUMENTO", testoONull(p.LineaDocumento));
    h.bind("IDDOCUMENTO", interoONull(p.IdDocumento));
    h.bind("TIPOREGISTROIVA", testoONull(p.TipoRegistroIva));
    h.bind("NREGISTROIVA", interoONull(p.NRegistroIva));
    h.bind("NPROTOCOLLO", interoONull(p.NProtocollo));
    h.bind("CODICECLIENTE", testoONull(p.CodiceCliente));
    h.bind("CODICEFORNITORE", testoONull(p.CodiceFornitore));
    if (d) {
        h.bind("IMPORTO", d->ImportoVuoto ? QVariant() : QVariant::fromValue(p.Importo));
        h.bind("IMPONIBILE", d->ImponibileVuoto ? QVariant() : QVariant::fromValue(p.Imponibile));
        h.bind("CAMBIO", d->CambioVuoto ? QVariant() : QVariant(p.Cambio));
    } else {
        h.bind("IMPORTO", importoONull(p.Importo));
        h.bind("IMPONIBILE", importoONull(p.Imponibile));
        // The exchange rate travels as a single-precision value.
        h.bind("CAMBIO", std::fabs(p.Cambio) < 0.01 ? QVariant() : QVariant(double(float(p.Cambio))));
    }
    h.bind("DIVISA", interoONull(p.Divisa));
    h.bind("PAGAMENTO", interoONull(p.Pagamento));
    h.bind("NRIGABOLLATO", interoONull(p.NRigaBollato));
    h.bind("CODICEINTERNO", qint64(p.CodiceInterno));
    // 2 is "none", stored as NULL; any other value read from the entry is
    // stored back as it was.
    h.bind("FLAGCLIFOR", p.FlagCliFor == 2 ? QVariant() : QVariant(qint64(p.FlagCliFor)));
    h.bind("NUMEROPARTITA", testoONull(p.NumeroPartita));
    h.bind("ANNOCOMPLIQIVA",
           p.AnnoCompLiqIva == 0 ? QVariant() : QVariant(QString::number(p.AnnoCompLiqIva).rightJustified(4, '0')));
    h.bind("MESECOMPLIQIVA",
           p.MeseCompLiqIva == 0 ? QVariant() : QVariant(QString::number(p.MeseCompLiqIva).rightJustified(2, '0')));
    h.bind("NOTE", d ? testoONull(conAccento(d->Note)) : testoONull(descrizione));
}

} // namespace

TScriviDBRegistrazione::TScriviDBRegistrazione(QObject *owner, TDataModuleQuadrel &dataModule,
                                               db::Transaction &transazione, Conferma conferma,
                                               ledger::TurniRegistrazione *turni)
    : TScriviDBRegistrazione(owner, dataModule.Archivio(), transazione, conferma, turni)
{
}

TScriviDBRegistrazione::TScriviDBRegistrazione(QObject *owner, db::Database &archivio, db::Transaction &transazione,
                                               Conferma conferma, ledger::TurniRegistrazione *turni)
    : QObject(owner), m_db(archivio), m_tr(transazione), m_conferma(conferma), m_turni(turni)
{
    if (!m_turni) {
        // The writer's own transaction lives as long as the writer: so may
        // the turns' (let go after each registration all the same).
        m_turniPropri = std::make_unique<ledger::TurniRegistrazione>(m_db, 30, true);
        m_turni = m_turniPropri.get();
    }
    m_tr.start();
}

TScriviDBRegistrazione::~TScriviDBRegistrazione()
{
    // The caller's transaction has ended by now, or its numbers go with it.
    if (m_turniPropri)
        m_turniPropri->Termina();
}

db::Query &TScriviDBRegistrazione::query(const QString &sql)
{
    // Kept prepared on the connection, not by the writer: a caller that
    // makes a writer for each registration (the posting of documents) would
    // otherwise have the engine compile the same statements again for each.
    return m_db.keptStatement(db::Sql::Composta(sql), m_tr);
}

void TScriviDBRegistrazione::chiudi(bool ok)
{
    if (m_conferma != Conferma::OgniRegistrazione)
        return;
    m_regole.NuovaUnita();
    if (ok)
        m_tr.commitRetaining();
    else if (m_tr.active())
        m_tr.rollbackRetaining();
}

void TScriviDBRegistrazione::scriviRighe(const TRegistrazione &registrazione, bool digitata,
                                         const std::function<void(int, const db::Error &)> &errore)
{
    static const QString sql = inserimento("PNOTAMOV", ColonneRiga);
    db::Query &r = query(sql);
    const qint64 chiave = registrazione.PNota.CodiceInterno;
    int nriga = 0;
    for (const TPNotaMov &m : registrazione.Movimenti) {
        ++nriga;
        r.bind("CODICEREGISTRAZIONE", chiave);
        r.bind("NRIGA", qint64(nriga));
        r.bind("CONTO", testoONull(m.Conto));
        r.bind("DAREAVERE", testoONull(m.DareAvere));
        r.bind("IMPONIBILE", m.Imponibile);
        if (digitata) {
            // As typed: a plain row's code is 0, a VAT row's the integer typed.
            bool intero = false;
            const qint64 codice = m.CodiceIva.trimmed().toLongLong(&intero);
            r.bind("CODICEIVA", qint64(intero ? codice : 0));
            r.bind("DESCRIZIONESUPPLEMENTARE", testoONull(m.DescrizioneSupplementare));
        } else {
            r.bind("CODICEIVA", testoONull(m.CodiceIva));
            r.bind("DESCRIZIONESUPPLEMENTARE", testoONull(conAccento(m.DescrizioneSupplementare)));
        }
        r.bind("IMPOSTA", m.Imposta);
        r.bind("IMPORTOTOTALE", m.ImportoTotale);
        try {
            r.exec();
        } catch (const db::Error &e) {
            errore(nriga, e); // throws the caller's error
            throw;
        }
    }
}

void TScriviDBRegistrazione::Scrivi(TRegistrazione &registrazione)
{
    static const QString sql = inserimento("PNOTA", ColonneTestata);
    TPNota &p = registrazione.PNota;
    // The document's number as it is stored, back in the record.
    p.NDocumento = NumeroDocumento(p.NDocumento);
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
    const bool numerata = p.NRegistrazione == 0;
    const bool conRighe = !registrazione.Movimenti.empty();
    // A refused entry is given back without a key, as it came.
    const int32_t chiaveData = p.CodiceInterno;
    const auto regole = [&] {
        if (const QString r = m_regole.RifiutoNuova(p, conRighe); !r.isEmpty()) {
            p.CodiceInterno = chiaveData;
            if (numerata)
                p.NRegistrazione = 0;
            throw ErroreRegola(r + QStringLiteral(": non è stata memorizzata"));
        }
    };
    // The first entry of a unit that takes its date's turn has the period
    // rules read with the turn, in the same exchange: they are asked once
    // that is taken, before anything is committed (a refusal undoes what the
    // entry wrote so far, with its turn), and at once when its write fails,
    // so that an entry a rule refuses is told so whatever else is wrong.
    const bool regoleColTurno = numerata && conRighe && !m_regole.Letto();
    try {
        if (const QString r = RifiutoCompetenzaIva(p); !r.isEmpty())
            throw ErroreRegola(r);
        if (!regoleColTurno)
            regole();
        if (numerata)
            ledger::TurniRegistrazione::VerificaData(p.DataRegistrazione);
        db::Query &h = query(sql);
        if (p.CodiceInterno == 0) {
            // A key drawn with the date's last turn, or one of its own.
            if (m_chiaveInMano > 0) {
                p.CodiceInterno = int32_t(m_chiaveInMano);
                m_chiaveInMano = 0;
            } else {
                p.CodiceInterno = int32_t(
                    query(QStringLiteral("SELECT GEN_ID(PNOTACODICEINTERNO,1) AS VALORE FROM RDB$DATABASE"))
                        .scalar()
                        .toLongLong());
            }
        }
        // The header and its rows go first: the date's turn is taken only
        // for the number and the commit, so that the writers of the same
        // date wait for those alone. The header carries the number that
        // follows the last one this writer gave on the date, the number the
        // turn gives when nobody else wrote on the date meanwhile; any other
        // number the turn gives replaces it before anything is committed.
        legaTestata(h, p);
        qint64 previsto = 0;
        if (numerata) {
            const auto u = m_ultimiDati.find(p.DataRegistrazione);
            previsto = u == m_ultimiDati.end() ? 0 : u->second + 1;
            h.bind("NREGISTRAZIONE", previsto > 0 ? QVariant(previsto) : QVariant());
        }
        try {
            h.exec();
        } catch (const db::Error &e) {
            if (regoleColTurno)
                regole();
            throw Errore(Passo::Testata,
                         db::messaggioPasso(QStringLiteral("Errore interno durante l'inserimento della registrazione "
                                                           "cod.int. ")
                                                + QString::number(p.CodiceInterno) + "." + "\r",
                                            e),
                         e);
        }
        scriviRighe(registrazione, p.Digitata.has_value(), [&](int nriga, const db::Error &e) {
            if (regoleColTurno)
                regole();
            throw Errore(Passo::Righe,
                         db::messaggioPasso(QStringLiteral("Errore interno durante l'inserimento della riga n° ")
                                                + QString::number(nriga) + " della registrazione " + "cod.int. "
                                                + QString::number(p.CodiceInterno) + "." + "\r",
                                            e),
                         e);
        });
        if (numerata) {
            // The turn taken now also draws the key of the next registration
            // (keys are spent also when a write is undone).
            qint64 prossimaChiave = 0;
            qint64 n = 0;
            try {
                n = m_turni->Prossimo(p.DataRegistrazione, p.CodiceInterno, &prossimaChiave,
                                      regoleColTurno ? &m_regole : nullptr);
            } catch (const db::Error &) {
                if (regoleColTurno)
                    regole();
                throw;
            }
            if (prossimaChiave > 0)
                m_chiaveInMano = prossimaChiave;
            // Read with the turn, or now when the turn was held already.
            if (regoleColTurno)
                regole();
            if (m_conferma == Conferma::DalChiamante) {
                const auto u = m_ultimiNumeri.find(p.DataRegistrazione);
                if (u != m_ultimiNumeri.end() && n <= u->second)
                    n = u->second + 1;
            }
            if (n != previsto)
                numera(p.CodiceInterno, n);
            p.NRegistrazione = int32_t(n);
            // The journal book's print judged on the number given: a day
            // printed up to a registration takes the numbers after it, and
            // no number it holds is given again.
            if (conRighe)
                regole();
            m_ultimiDati[p.DataRegistrazione] = n;
        }
        if (m_conferma == Conferma::DalChiamante) {
            int &u = m_ultimiNumeri[p.DataRegistrazione];
            u = std::max(u, int(p.NRegistrazione));
        }
        if (ogni) {
            m_tr.commitRetaining();
            // The registration was its own unit: the next one reads the
            // rules again.
            m_regole.NuovaUnita();
            // The number is committed: the next writer of the date may read
            // it now. Another program that does not take the turn may have
            // committed the same number meanwhile: the entry then takes the
            // date's next number in the turn taken again, after whatever
            // the writers that came meanwhile gave.
            for (int volte = 0; numerata && volte < 20; ++volte) {
                m_turni->Rilascia();
                if (!m_turni->Doppio(p.DataRegistrazione, p.NRegistrazione, p.CodiceInterno))
                    break;
                const qint64 n = m_turni->Prossimo(p.DataRegistrazione, p.CodiceInterno);
                numera(p.CodiceInterno, n);
                m_tr.commitRetaining();
                p.NRegistrazione = int32_t(n);
                m_ultimiDati[p.DataRegistrazione] = n;
            }
        }
    } catch (...) {
        chiudi(false);
        throw;
    }
}

void TScriviDBRegistrazione::numera(qint64 codiceInterno, qint64 numero)
{
    try {
        ScriviNRegistrazione(m_db, m_tr, codiceInterno, numero);
    } catch (const db::Error &e) {
        throw Errore(Passo::Testata,
                     db::messaggioPasso(QStringLiteral("Errore interno durante l'inserimento della registrazione "
                                                       "cod.int. ")
                                            + QString::number(codiceInterno) + "." + "\r",
                                        e),
                     e);
    }
}

void TScriviDBRegistrazione::Riscrivi(TRegistrazione &registrazione)
{
    TPNota &p = registrazione.PNota;
    const qint64 chiave = p.CodiceInterno;
    p.NDocumento = NumeroDocumento(p.NDocumento);
    m_tr.start();
    const bool ogni = m_conferma == Conferma::OgniRegistrazione;
    struct FineTurni {
        ledger::TurniRegistrazione *turni;
        ~FineTurni()
        {
            if (turni)
                turni->Rilascia();
        }
    } fineTurni{ogni ? m_turni : nullptr};
    const auto errore = [](Passo passo, const char *testo, const db::Error &e) {
        return Errore(passo, db::messaggioPasso(QString::fromUtf8(testo) + QStringLiteral("\r"), e), e);
    };
    try {
        // 0. The rules, on what the entry was and what it becomes.
        std::optional<RegolePeriodo::Memorizzata> prima;
        try {
            prima = memorizzata(chiave);
        } catch (const db::Error &e) {
            throw errore(Passo::Testata, "Errore interno durante il salvataggio dei dati:", e);
        }
        if (const QString r = RifiutoCompetenzaIva(p); !r.isEmpty())
            throw ErroreRegola(r);
        if (prima)
            if (const QString r = m_regole.RifiutoRiscrittura(p, !registrazione.Movimenti.empty(), *prima);
                !r.isEmpty())
                throw ErroreRegola(r + QStringLiteral(": non è stata memorizzata"));
        if (prima && !prima->segnaposto) {
            QString r;
            try {
                r = rifiutoSoggetto(registrazione);
                if (r.isEmpty())
                    r = rifiutoDocumento(registrazione.PNota, prima->p);
            } catch (const db::Error &e) {
                throw errore(Passo::Testata, "Errore interno durante il salvataggio dei dati:", e);
            }
            if (!r.isEmpty())
                throw ErroreRegola(r);
        }

        // 1. The rows, replaced as a whole.
        try {
            db::Query &a = query(QStringLiteral("DELETE FROM PNOTAMOV\nWHERE\n  CODICEREGISTRAZIONE=:CODICE"));
            a.bind("CODICE", chiave);
            a.exec();
        } catch (const db::Error &e) {
            throw errore(Passo::AzzeramentoRighe, "Errore interno durante l'azzeramento dei movimenti:", e);
        }
        scriviRighe(registrazione, p.Digitata.has_value(), [&](int, const db::Error &e) {
            throw errore(Passo::Righe, "Errore interno durante il salvataggio dei movimenti:", e);
        });

        // 2. The number: kept on the stored date, the next of a new date.
        try {
            const bool stessaData =
                prima && prima->p.DataRegistrazione == p.DataRegistrazione && prima->p.NRegistrazione > 0;
            const qint64 memorizzato = prima ? prima->p.NRegistrazione : 0;
            if (stessaData) {
                p.NRegistrazione = int32_t(memorizzato);
            } else {
                qint64 n = m_turni->Prossimo(p.DataRegistrazione, chiave);
                if (m_conferma == Conferma::DalChiamante) {
                    const auto u = m_ultimiNumeri.find(p.DataRegistrazione);
                    if (u != m_ultimiNumeri.end() && n <= u->second)
                        n = u->second + 1;
                }
                p.NRegistrazione = int32_t(n);
                // Moved, judged on the number its new day gave it.
                if (!registrazione.Movimenti.empty())
                    if (const QString r = m_regole.RifiutoNuova(p, true); !r.isEmpty())
                        throw ErroreRegola(r + QStringLiteral(": non è stata memorizzata"));
            }
            if (m_conferma == Conferma::DalChiamante) {
                int &u = m_ultimiNumeri[p.DataRegistrazione];
                u = std::max(u, int(p.NRegistrazione));
            }

            // 3. The header, every column.
            db::Query &h = query(aggiornamentoTestata());
            legaTestata(h, p);
            h.exec();
            if (h.rowsAffected() != 1)
                throw db::Error(QStringLiteral("la registrazione con CODICEINTERNO ") + QString::number(chiave) +
                                QStringLiteral(" non esiste più: è stata eliminata da un altro utente"));
        } catch (const Errore &) {
            throw;
        } catch (const ErroreRegola &) {
            throw;
        } catch (const db::Error &e) {
            throw errore(Passo::Testata, "Errore interno durante il salvataggio dei dati:", e);
        }
        chiudi(true);
    } catch (...) {
        chiudi(false);
        throw;
    }
}

bool TScriviDBRegistrazione::Elimina(qint64 codiceInterno)
{
    m_tr.start();
    try {
        std::optional<RegolePeriodo::Memorizzata> prima;
        try {
            prima = memorizzata(codiceInterno);
        } catch (const db::Error &e) {
            throw Errore(Passo::Testata, e.message(), e);
        }
        if (prima)
            if (const QString r = m_regole.RifiutoEliminazione(*prima); !r.isEmpty())
                throw ErroreRegola(r + QStringLiteral(": non è stata eliminata"));
        try {
            db::Query &r = query(QStringLiteral("DELETE FROM PNOTAMOV\nWHERE\n  CODICEREGISTRAZIONE=:CODICE"));
            r.bind("CODICE", codiceInterno);
            r.exec();
        } catch (const db::Error &e) {
            throw Errore(Passo::Righe, e.message(), e);
        }
        bool trovata = false;
        try {
            db::Query &t = query(QStringLiteral("DELETE FROM PNOTA\nWHERE\n  CODICEINTERNO=:CODICE"));
            t.bind("CODICE", codiceInterno);
            t.exec();
            trovata = t.rowsAffected() == 1;
        } catch (const db::Error &e) {
            throw Errore(Passo::Testata, e.message(), e);
        }
        chiudi(true);
        return trovata;
    } catch (...) {
        chiudi(false);
        throw;
    }
}

std::optional<RegolePeriodo::Memorizzata> TScriviDBRegistrazione::memorizzata(qint64 codiceInterno)
{
    // A placeholder is a header of nothing but its date, number, year and
    // reason, without rows.
    static const QString sql =
        QStringLiteral("SELECT DATAREGISTRAZIONE, NREGISTRAZIONE, NRIGABOLLATO, NDOCUMENTO, DATADOCUMENTO, CAUSALE,\n"
                       "  LINEADOCUMENTO,\n"
                       "  IIF(%1 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM PNOTAMOV M WHERE "
                       "M.CODICEREGISTRAZIONE=:CODICE2), 1, 0)\n"
                       "FROM PNOTA WHERE CODICEINTERNO=:CODICE")
            .arg(EspressioneSegnaposto(QString()));
    db::Query &s = query(sql);
    s.bind("CODICE", codiceInterno);
    s.bind("CODICE2", codiceInterno);
    s.open();
    std::optional<RegolePeriodo::Memorizzata> m;
    if (!s.eof()) {
        m.emplace();
        m->p.CodiceInterno = int32_t(codiceInterno);
        m->p.DataRegistrazione = s.value(0).toDate();
        m->p.NRegistrazione = int32_t(s.value(1).toLongLong());
        m->p.NRigaBollato = int32_t(s.value(2).toLongLong());
        m->p.NDocumento = s.value(3).toString();
        m->p.DataDocumento = s.value(4).isNull() ? QDate() : s.value(4).toDate();
        m->p.Causale = s.value(5).toString();
        m->p.LineaDocumento = s.value(6).toString();
        m->segnaposto = s.value(7).toLongLong() == 1;
    }
    s.close();
    return m;
}

std::optional<TScriviDBRegistrazione::FatturaArchivio> TScriviDBRegistrazione::fatturaArchivio(const char *tabella,
                                                                                             qint64 chiave)
{
    db::Query &f = query(QStringLiteral("SELECT FIRST 1 NDOCUMENTO, DATADOCUMENTO, LINEA FROM %1 "
                                        "WHERE IDPNOTA=:CODICE ORDER BY ID")
                             .arg(QLatin1String(tabella)));
    f.bind("CODICE", chiave);
    f.open();
    std::optional<FatturaArchivio> r;
    if (!f.eof())
        r = FatturaArchivio{f.value(0).toString().trimmed(),
                            f.value(1).isNull() ? QString() : fmt::dataInGgMmAaaa(f.value(1).toDate()),
                            f.value(2).toString().trimmed()};
    f.close();
    return r;
}

QString TScriviDBRegistrazione::rifiutoSoggetto(const TRegistrazione &registrazione)
{
    const TPNota &p = registrazione.PNota;
    const qint64 chiave = p.CodiceInterno;
    // The stored party of each kind, with its account, read in the
    // rewrite's transaction (the entry is held by its caller).
    struct Lato {
        const char *colonna, *anagrafica, *fatture, *nome;
        QString nuovo;
    };
    const Lato lati[] = {{"CODICECLIENTE", "CLIENTI", "FATTURE", "cliente", p.CodiceCliente.trimmed()},
                         {"CODICEFORNITORE", "FORNITO", "FATTURECAR", "fornitore", p.CodiceFornitore.trimmed()}};
    const auto conto = [&](const char *anagrafica, const QString &codice) {
        if (codice.isEmpty())
            return QString();
        db::Query &q = query(QStringLiteral("SELECT CONTO FROM %1 WHERE CODICE=:CODICE").arg(QLatin1String(anagrafica)));
        q.bind("CODICE", codice);
        const QVariant v = q.scalar();
        return v.isNull() ? QString() : v.toString().trimmed();
    };
    QStringList contiMemorizzati;
    {
        db::Query &m = query(QStringLiteral("SELECT CONTO FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=:CODICE"));
        m.bind("CODICE", chiave);
        for (m.open(); !m.eof(); m.next())
            contiMemorizzati << m.value(0).toString().trimmed();
        m.close();
    }
    QStringList contiNuovi;
    for (const TPNotaMov &r : registrazione.Movimenti)
        contiNuovi << r.Conto.trimmed();
    const QString nonMemorizzata = QStringLiteral("\r\rLa registrazione non è stata memorizzata.");

    for (const Lato &l : lati) {
        const QString nome = QString::fromLatin1(l.nome);
        db::Query &s = query(QStringLiteral("SELECT %1 FROM PNOTA WHERE CODICEINTERNO=:CODICE").arg(QLatin1String(l.colonna)));
        s.bind("CODICE", chiave);
        const QVariant v = s.scalar();
        const QString prima = v.isNull() ? QString() : v.toString().trimmed();
        if (prima == l.nuovo && prima.isEmpty())
            continue;

        // The posting of an invoice of the documents archive: the invoice
        // and its instalments name its party.
        if (prima != l.nuovo) {
            if (const auto f = fatturaArchivio(l.fatture, chiave)) {
                const QString &numero = f->numero, &data = f->data, &linea = f->linea;
                return QStringLiteral("Attenzione: la registrazione è la contabilizzazione della fattura n. %1%2 del %3 "
                                      "dell'archivio documenti, intestata al %4 %5: il %4 non può essere cambiato "
                                      "nella registrazione, perché la fattura e le sue scadenze resterebbero al %4 "
                                      "%5.\r\rCorreggere il %4 sulla fattura e contabilizzarla di nuovo (eliminando "
                                      "prima questa registrazione).")
                           .arg(numero, linea.isEmpty() ? QString() : QStringLiteral(" serie ") + linea, data, nome,
                                prima) +
                       nonMemorizzata;
            }
        }

        // The party of the header and the row of its account move together.
        const QString contoPrima = conto(l.anagrafica, prima);
        if (contoPrima.isEmpty() || !contiMemorizzati.contains(contoPrima))
            continue; // the stored entry had no row of its party's account
        if (prima != l.nuovo && !l.nuovo.isEmpty()) {
            const QString contoNuovo = conto(l.anagrafica, l.nuovo);
            if (contoNuovo != contoPrima && contiNuovi.contains(contoPrima) && !contiNuovi.contains(contoNuovo))
                return QStringLiteral("Attenzione: il %1 della registrazione è ora %2, ma la riga del conto %3 è "
                                      "ancora del %1 %4: le scadenze seguirebbero il %1 %2 mentre la contabilità "
                                      "resterebbe al %1 %4.\r\rCorreggere anche il conto della riga (conto del %1 "
                                      "%2: %5), oppure mantenere il %1 %4.")
                           .arg(nome, l.nuovo, contoPrima, prima,
                                contoNuovo.isEmpty() ? QStringLiteral("non impostato") : contoNuovo) +
                       nonMemorizzata;
        } else if (prima == l.nuovo && !contiNuovi.contains(contoPrima)) {
            // The row moved to another party's account, the header stayed.
            for (const QString &c : contiNuovi) {
                if (c.isEmpty() || contiMemorizzati.contains(c))
                    continue;
                db::Query &a = query(QStringLiteral("SELECT FIRST 1 CODICE FROM %1 WHERE CONTO=:CONTO ORDER BY CODICE")
                                         .arg(QLatin1String(l.anagrafica)));
                a.bind("CONTO", c);
                const QVariant altro = a.scalar();
                if (!altro.isNull() && altro.toString().trimmed() != prima)
                    return QStringLiteral("Attenzione: la riga del conto %1 è del %2 %3, ma la registrazione è "
                                          "ancora del %2 %4: le scadenze resterebbero al %2 %4 mentre la "
                                          "contabilità passerebbe al %2 %3.\r\rCambiare anche il %2 della "
                                          "registrazione, oppure mantenere il conto %5 del %2 %4.")
                               .arg(c, nome, altro.toString().trimmed(), prima, contoPrima) +
                           nonMemorizzata;
            }
        }
    }
    return QString();
}

// The posting of an invoice of the documents archive keeps the invoice's
// number, series and date: changed in the entry alone, the journal would
// name a document the archive (its invoice, the notes it bills, its
// instalments) does not.
QString TScriviDBRegistrazione::rifiutoDocumento(const TPNota &p, const TPNota &memorizzata)
{
    if (NumeroDocumento(p.NDocumento) == NumeroDocumento(memorizzata.NDocumento) &&
        p.LineaDocumento.trimmed() == memorizzata.LineaDocumento.trimmed() &&
        p.DataDocumento == memorizzata.DataDocumento)
        return QString();
    for (const char *fatture : {"FATTURE", "FATTURECAR"}) {
        const auto f = fatturaArchivio(fatture, p.CodiceInterno);
        if (!f)
            continue;
        const QString &numero = f->numero, &data = f->data, &linea = f->linea;
        return QStringLiteral("Attenzione: la registrazione è la contabilizzazione della fattura n. %1%2 del %3 "
                              "dell'archivio documenti: il numero, la serie e la data del documento non possono "
                              "essere cambiati nella registrazione, perché la fattura resterebbe n. %1%2 del %3.\r\r"
                              "Correggere la fattura e contabilizzarla di nuovo (eliminando prima questa "
                              "registrazione).\r\rLa registrazione non è stata memorizzata.")
            .arg(numero, linea.isEmpty() ? QString() : QStringLiteral(" serie ") + linea, data);
    }
    return QString();
}

bool TScriviDBRegistrazione::EliminaSeVuota(qint64 codiceInterno)
{
    m_tr.start();
    try {
        // Checked again as the row is deleted: a placeholder found a moment
        // ago may have been stored since (without rows nor an amount, but
        // with what the user typed), and then it stays.
        static const QString sql =
            QStringLiteral("DELETE FROM PNOTA WHERE CODICEINTERNO=:CODICE AND %1=1 AND "
                           "NOT EXISTS (SELECT 1 FROM PNOTAMOV M WHERE M.CODICEREGISTRAZIONE=:CODICE2)")
                .arg(EspressioneSegnaposto(QString()));
        db::Query &d = query(sql);
        d.bind("CODICE", codiceInterno);
        d.bind("CODICE2", codiceInterno);
        d.exec();
        const bool eliminata = d.rowsAffected() > 0;
        chiudi(true);
        return eliminata;
    } catch (const db::Error &e) {
        chiudi(false);
        throw Errore(Passo::Testata, e.message(), e);
    }
}

bool TScriviDBRegistrazione::Segna(const QString &sql, const std::function<void(db::Query &)> &lega)
{
    m_tr.start();
    try {
        db::Query &m = query(sql);
        lega(m);
        m.exec();
        const bool segnata = m.rowsAffected() > 0;
        chiudi(true);
        return segnata;
    } catch (...) {
        chiudi(false);
        throw;
    }
}

bool TScriviDBRegistrazione::SegnaEsportata(qint64 codiceInterno, const QString &numeroExport)
{
    // An empty INFO1 is no mark: the export reads it as never exported.
    return Segna(QStringLiteral("UPDATE PNOTA SET\n  INFO1=:INFO1\nWHERE\n  CODICEINTERNO=:CODICE\n"
                                "  AND\n  (INFO1 IS NULL OR INFO1='')"),
                 [&](db::Query &m) {
                     m.bind("INFO1", numeroExport);
                     m.bind("CODICE", codiceInterno);
                 });
}

bool TScriviDBRegistrazione::SegnaStampaGiornale(qint64 codiceInterno, qint64 numero)
{
    const qint64 n = std::clamp<qint64>(numero, 1, 999999);
    return Segna(QStringLiteral("UPDATE PNOTA SET\n  NRIGABOLLATO=IIF(COALESCE(NRIGABOLLATO, 0)>=1000000,\n"
                                "    1000000+CAST(:NUMERO AS INTEGER), CAST(:NUMERO2 AS INTEGER))\nWHERE\n"
                                "  CODICEINTERNO=:CODICE"),
                 [&](db::Query &m) {
                     m.bind("NUMERO", n);
                     m.bind("NUMERO2", n);
                     m.bind("CODICE", codiceInterno);
                 });
}

bool TScriviDBRegistrazione::SegnaStampaRegistroIva(qint64 codiceInterno)
{
    return Segna(QStringLiteral("UPDATE PNOTA SET\n  NRIGABOLLATO=IIF(COALESCE(NRIGABOLLATO, 0)>=1000000, NRIGABOLLATO,\n"
                                "    1000000+MAXVALUE(COALESCE(NRIGABOLLATO, 0), 0))\nWHERE\n  CODICEINTERNO=:CODICE"),
                 [&](db::Query &m) { m.bind("CODICE", codiceInterno); });
}

// --- the numbers a registration carries, set for the numbering ---------------

namespace {

// The entry's protocol, in the caller's transaction, with the rows it hit,
// as one row (a single answer from the server: the register's turn waits on
// it). With P_CONTA 1 the number is at least the highest one this
// transaction sees on the register plus one: inside a caller's transaction
// the numbers that transaction wrote and has not committed yet count too.
// The register's protocols of the year are read through the index of the
// protocols by register and year.
const char *const kNProtocolloTesto =
    "EXECUTE BLOCK (\n"
    "  P_N BIGINT = ?,\n"
    "  P_CODICE BIGINT = ?,\n"
    "  P_CONTA SMALLINT = ?,\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?,\n"
    "  P_INIZIO DATE = ?,\n"
    "  P_FINE DATE = ?)\n"
    "RETURNS (RIGHE INTEGER, N BIGINT)\n"
    "AS\n"
    "DECLARE VARIABLE M BIGINT;\n"
    "BEGIN\n"
    "  N = P_N;\n"
    "  IF (P_CONTA = 1) THEN\n"
    "  BEGIN\n"
    "    M = 0;\n"
    "    %1\n"
    "    INTO\n"
    "      :M;\n"
    "    IF (M + 1 > N) THEN\n"
    "      N = M + 1;\n"
    "  END\n"
    "  UPDATE PNOTA SET\n"
    "    NPROTOCOLLO=:N\n"
    "  WHERE\n"
    "    CODICEINTERNO=:P_CODICE;\n"
    "  RIGHE = ROW_COUNT;\n"
    "  SUSPEND;\n"
    "END";

const QString &kNProtocollo()
{
    static const QString t =
        QString::fromLatin1(kNProtocolloTesto)
            .arg(SqlUltimoProtocollo(PrefissoProtocolloAnno(QStringLiteral(":P_TIPO"), QStringLiteral(":P_NUMERO"),
                                                            QStringLiteral("EXTRACT(YEAR FROM :P_INIZIO)")),
                                     QStringLiteral(":P_CODICE")));
    return t;
}

} // namespace

void TScriviDBRegistrazione::ScriviNRegistrazione(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno,
                                                  qint64 numero)
{
    // Kept prepared on the connection: the writers number here within the
    // date's turn, where a prepare would be one more exchange to wait for.
    // The key handed back says whether the entry was there, in the same
    // answer: asking for the count would be one more exchange.
    db::Query &u = archivio.keptStatement(
        u"UPDATE PNOTA SET NREGISTRAZIONE=:NUMERO WHERE CODICEINTERNO=:CODICE RETURNING CODICEINTERNO",
        tr);
    u.bind("NUMERO", numero);
    u.bind("CODICE", codiceInterno);
    u.exec();
    const bool trovata = !u.eof() && !u.value(0).isNull();
    u.close();
    if (!trovata)
        throw db::Error(QStringLiteral("Registrazione non trovata"));
}

db::Query &TScriviDBRegistrazione::ScriviNProtocollo(db::Database &archivio, db::Transaction &tr)
{
    return archivio.keptStatement(db::Sql::Composta(kNProtocollo()), tr);
}

} // namespace ledger
