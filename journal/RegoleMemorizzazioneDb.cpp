/*
 * Answers the questions of the store's checks from the session's settings, the data module and
 * short SELECTs. Each query made here runs in a read-committed transaction opened for that one
 * answer, so it sees what other users have committed up to that moment; this matters for the rules
 * the store runs again just before it writes. No answer is kept between calls, apart from the two
 * treasury accounts given at construction. In each method the transaction is declared before its
 * query, so the query is destroyed first. "None" is told by a null date, a null string or an empty
 * optional, never by an exception raised here.
 */
#include "journal/RegoleMemorizzazioneDb.h"
#include "ledger/NumeroDocumento.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "journal/LetturePartita.h"
#include "journal/LettureReverseCharge.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "platform/core/Formats.h"

#include <climits>
#include <utility>

namespace journal {

ArchivioVoceDb::ArchivioVoceDb(TTabXForm *sessione, ledger::TDataModuleQuadrel *dm, QString contoErarioAcq,
                               QString contoErarioVen)
    : m_sessione(sessione), m_dm(dm), m_erarioAcq(std::move(contoErarioAcq)), m_erarioVen(std::move(contoErarioVen))
{
}

QDate ArchivioVoceDb::DataBlocco()
{
    // Only the trimmed text "1" turns the block on; with any other value, an empty one included,
    // the limit date is not even read and the null date means no block.
    if (m_sessione->ValoreTabX(QStringLiteral("AbilitaBloccoData"), false).trimmed() != QLatin1String("1"))
        return {};
    return fmt::strToDate(m_sessione->ValoreTabX(QStringLiteral("DataLimiteBlocco"), false).trimmed());
}

QDate ArchivioVoceDb::DataUltimaChiusura() { return m_dm->DataUltimaChiusura(); }

std::optional<ledger::StampaGiornaleDefinitiva> ArchivioVoceDb::GiornaleStampato(const QDate &data,
                                                                                 std::optional<int> numero)
{
    bool ok = false;
    const int modo = m_sessione->ValoreTabX(QStringLiteral("BloccaReg"), false).trimmed().toInt(&ok);
    // A setting that is not a number counts as the lock being off, and the print archive is not
    // queried.
    if (!ok || !ledger::BloccoGiornale(modo))
        return std::nullopt;
    db::Transaction t(m_sessione->IBDatabase1, db::TransactionParams::readCommitted());
    t.start();
    // The query selects by day only, both ends included; the registration numbers that may cut the
    // first or last day are judged below, row by row.
    db::Query q(m_sessione->IBDatabase1, &t,
                u"SELECT DATAINIZIALE, DATAFINALE, NREGISTRAZIONEINIZIALE, NREGISTRAZIONEFINALE FROM STGIORN "
                 "WHERE DATAINIZIALE<=:DATA AND DATAFINALE>=:DATA2");
    q.bind("DATA", data);
    q.bind("DATA2", data);
    // A NULL number must stay apart from 0: it becomes an empty optional, which stands for a print
    // without a number limit on that side.
    const auto numeroDi = [&](int i) {
        return q.value(i).isNull() ? std::nullopt : std::optional<int>(q.value(i).toInt());
    };
    // The print that holds the registration, by day and number: two prints
    // may share the day one ends and the next begins on.
    std::optional<ledger::StampaGiornaleDefinitiva> r;
    for (q.open(); !q.eof(); q.next()) {
        const ledger::StampaGiornaleDefinitiva s{q.asDate(0), q.asDate(1), numeroDi(2), numeroDi(3)};
        // Of the prints that hold the registration, the one reaching furthest is kept, by last day
        // and then last number. A missing last number counts as INT_MAX: of two prints ending on
        // the same day, one at number 12 and one without a number, the second wins. On a tie the
        // first one read stays.
        if (ledger::StampaGiornaleContiene(s, data, numero) &&
            (!r || std::pair{s.fine, s.nFine.value_or(INT_MAX)} > std::pair{r->fine, r->nFine.value_or(INT_MAX)}))
            r = s;
    }
    return r;
}

std::optional<bool> ArchivioVoceDb::Soggetto(bool fornitore, const QString &codice)
{
    db::Transaction t(m_sessione->IBDatabase1, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(m_sessione->IBDatabase1, &t,
                db::Sql::Composta(fornitore ? QStringLiteral("SELECT * FROM FORNITO WHERE CODICE=:CODICE")
                          : QStringLiteral("SELECT * FROM CLIENTI WHERE CODICE=:CODICE")));
    q.bind("CODICE", codice);
    q.open();
    if (q.eof())
        return std::nullopt;
    // For a customer the test stops at `fornitore`, so the withholding column is read from
    // supplier rows only. False therefore means "found, without withholding", which is not the
    // same as the empty answer above.
    return fornitore && q.asInt("ESISTERITENUTAACC") == 1;
}

QString ArchivioVoceDb::TipoIvaRegistro(const QString &tipo)
{
    db::Transaction t(m_sessione->IBDatabase1, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(m_sessione->IBDatabase1, &t, u"SELECT TIPOIVA FROM TIPOREG WHERE CODICE=:CODICE");
    q.bind("CODICE", tipo);
    const QVariant v = q.scalar();
    return v.isNull() ? QString() : v.toString().trimmed();
}

std::optional<ArchivioVoce::Doppione> ArchivioVoceDb::FatturaDoppia(qint64 codiceInterno, const QString &nDocumento,
                                                                    const QDate &dataDocumento,
                                                                    const QString &tipoRegistro, qint64 nRegistro,
                                                                    const QString &fornitore)
{
    db::Transaction t(m_sessione->IBDatabase1, db::TransactionParams::readCommitted());
    t.start();
    // The entry's own key is excluded, so an edited invoice does not find itself. There is no
    // ORDER BY: when several entries match, any one of them may be the one reported.
    db::Query d(m_sessione->IBDatabase1, &t,
                u"SELECT DATAREGISTRAZIONE, NREGISTRAZIONE FROM PNOTA WHERE NDOCUMENTO IN (:NDOC, :NDOC2) AND "
                 "DATADOCUMENTO=:DATADOC AND TIPOREGISTROIVA=:TIPO AND NREGISTROIVA=:NUMERO AND "
                 "CODICEFORNITORE=:FORNITORE AND CODICEINTERNO<>:CODICE");
    // The document number is searched in two spellings, so the list must hold at least two
    // elements.
    const QStringList numeri = ledger::SpelliNumeroDocumento(nDocumento);
    d.bind("NDOC", numeri[0]);
    d.bind("NDOC2", numeri[1]);
    d.bind("DATADOC", dataDocumento);
    d.bind("TIPO", tipoRegistro);
    d.bind("NUMERO", nRegistro);
    d.bind("FORNITORE", fornitore);
    d.bind("CODICE", codiceInterno);
    d.open();
    if (d.eof())
        return std::nullopt;
    return Doppione{d.asString("NREGISTRAZIONE"), d.asDate("DATAREGISTRAZIONE")};
}

bool ArchivioVoceDb::ContoAccettato(const QString &conto)
{
    // The decode works on local variables: whatever it writes there is dropped, and only its yes
    // or no is used.
    QString codice = conto, descrizione;
    return m_dm->DecodificaSottoconto(codice, descrizione);
}

bool ArchivioVoceDb::EsisteFattRa(const QString &nDocumento, const QString &fornitore, const QDate &dataDocumento)
{
    ledger::TRitenuteAcconto r(nullptr, *m_dm);
    return r.EsisteFattRa(nDocumento, fornitore, dataDocumento);
}

std::optional<ArchivioVoce::Riapertura> ArchivioVoceDb::RiaperturaDi(qint64 codiceInterno)
{
    const QString causale = m_sessione->ValoreTabX(QStringLiteral("CauApConPat"), false).trimmed();
    db::Transaction t(m_sessione->IBDatabase1, db::TransactionParams::readCommitted());
    t.start();
    const partita::ChiusuraPatrimoniale patrimoniale{
        m_sessione->ValoreTabX(QStringLiteral("CauChiuConPat"), false),
        m_sessione->ValoreTabX(QStringLiteral("BilancioChiusuraConto"), false),
        m_sessione->ValoreTabX(QStringLiteral("BilancioAperturaConto"), false)};
    // An invalid date is the answer for an entry that reopens no closing. The same transaction
    // then serves the entry's own date below.
    const QDate chiusura =
        partita::ChiusuraDellaRiapertura(m_sessione->IBDatabase1, t, codiceInterno, causale, patrimoniale);
    if (!chiusura.isValid())
        return std::nullopt;
    db::Query q(m_sessione->IBDatabase1, &t,
                u"SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=:CODICE");
    q.bind("CODICE", codiceInterno);
    q.open();
    if (q.eof())
        return std::nullopt;
    return Riapertura{chiusura, q.asDate("DATAREGISTRAZIONE"), causale};
}

std::optional<ArchivioVoce::Completamento> ArchivioVoceDb::CompletamentoDi(qint64 codiceInterno)
{
    // The inner block ends the header's transaction before the completion entries are searched, as
    // that search is given the session and the data module, not this transaction.
    Completamento c;
    {
        db::Transaction t(m_sessione->IBDatabase1, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(m_sessione->IBDatabase1, &t,
                    u"SELECT CAUSALE, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO, DATAREGISTRAZIONE, "
                     "ANNOCOMPLIQIVA, MESECOMPLIQIVA FROM PNOTA WHERE CODICEINTERNO=:CODICE");
        q.bind("CODICE", codiceInterno);
        q.open();
        if (q.eof())
            return std::nullopt;
        c.causale = q.asString("CAUSALE").trimmed();
        c.fornitore = q.asString("CODICEFORNITORE").trimmed();
        c.nDocumento = q.asString("NDOCUMENTO").trimmed();
        c.dataDocumento = q.asDate("DATADOCUMENTO");
        c.dataRegistrazione = q.asDate("DATAREGISTRAZIONE");
        // Year and month go through text, so a blank or non-numeric value becomes 0.
        c.annoCompLiqIva = q.asString("ANNOCOMPLIQIVA").trimmed().toInt();
        c.meseCompLiqIva = q.asString("MESECOMPLIQIVA").trimmed().toInt();
    }
    c.registrazioni = CompletamentoAcquisto(m_sessione, m_dm, c.causale, c.fornitore, c.nDocumento, c.dataDocumento,
                                            c.dataRegistrazione);
    // An entry without completion entries is not a completed purchase, even though its header was
    // found.
    if (c.registrazioni.isEmpty())
        return std::nullopt;
    return c;
}

} // namespace journal
