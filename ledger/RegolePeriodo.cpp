/*
 * Decides whether an entry may be stored, rewritten or removed, and words the refusal; an empty
 * text means that the write passes. The free functions hold the tests and their messages and work
 * on their arguments alone, while the class supplies the block date, lock mode, last closing and
 * prints it has read. The reading happens once and is then skipped until NuovaUnita is called, so
 * a new unit that omits that call is judged by the old values. The first rule that refuses gives
 * the message, so the order of the tests is also the order in which the user meets them.
 */
#include "ledger/RegolePeriodo.h"

#include "platform/core/Formats.h"

#include <limits>

namespace ledger {

namespace {
QString gg(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
} // namespace

// --- the texts ---------------------------------------------------------------------

QString RifiutoDataBlocco(const QDate &data, const QDate &blocco)
{
    // A null date on either side passes. The block day itself is refused: with a block on the
    // 10th, an entry of the 10th is stopped and one of the 11th passes.
    if (!blocco.isValid() || !data.isValid() || data > blocco)
        return QString();
    return QStringLiteral("Attenzione: la registrazione presenta una data precedente alla data blocco ") + gg(blocco);
}

QString RifiutoUltimaChiusura(const QDate &data, const QDate &ultimaChiusura)
{
    // The closing day counts as closed too. The closing's own entries are not known here: the
    // class asks esente before it calls this.
    if (!ultimaChiusura.isValid() || !data.isValid() || data > ultimaChiusura)
        return QString();
    return QStringLiteral("Attenzione: la registrazione presenta una data precedente alla data dell'ultima chiusura ") +
           gg(ultimaChiusura);
}

QString RifiutoGiornaleStampatoFino(const QDate &fino, std::optional<int> nFino)
{
    if (!fino.isValid())
        return QString();
    return QStringLiteral("Attenzione: il libro giornale è già stato stampato in definitiva fino al ") + gg(fino) +
           (nFino ? QStringLiteral(" (registrazione n° %1)").arg(*nFino) : QString()) +
           QStringLiteral(": la data di registrazione rientra nel periodo stampato");
}

// Both end days belong to the print, and numbers matter only on them. For a print from the 10th at
// number 5 to the 20th at number 8, number 4 of the 10th is outside, any number of the 15th is
// inside, and on the 20th number 8 is inside while 9 is outside. An entry without a number is
// inside on the 10th and outside on the 20th. When the print begins and ends on one day, both
// tests apply to it.
bool StampaGiornaleContiene(const StampaGiornaleDefinitiva &s, const QDate &data, std::optional<int> numero)
{
    if (!data.isValid() || data < s.inizio || data > s.fine)
        return false;
    // On its first day from its first registration (none: the day's
    // first); an entry not numbered yet takes the day's next number.
    if (data == s.inizio && s.nInizio && numero && *numero < *s.nInizio)
        return false;
    // On its last day up to its last registration (none: the day's last).
    if (data == s.fine && s.nFine && (!numero || *numero > *s.nFine))
        return false;
    return true;
}

// The same rule and text as for a date being stored, but with the arguments the other way round:
// the block date comes first here.
QString GuardiaDataBlocco(const QDate &dataBlocco, const QDate &dataRegistrazione)
{
    return RifiutoDataBlocco(dataRegistrazione, dataBlocco);
}

// A mark of 5 counts as printed in modes 1 and 3, a mark of 1000000 in modes 2 and 3, and a mark
// of 1000005 in all three. Zero, a negative mark or another mode never counts.
bool StampataInDefinitiva(int modo, qint64 n)
{
    if (n == 0)
        return false;
    switch (modo) {
    case 1:
        return n > 0 && n != 1000000;
    case 2:
        return n >= 1000000;
    case 3:
        return n > 0;
    default:
        return false;
    }
}

QString GuardiaStampaGiornale(int modo, qint64 n)
{
    if (!StampataInDefinitiva(modo, n))
        return QString();
    return QStringLiteral("Attenzione: la registrazione risulta già stampata in definitava nel giornale");
}

// The same test as RifiutoUltimaChiusura, with the wording for an entry that already lies in the
// closed period.
QString GuardiaChiusura(const QDate &ultimaChiusura, const QDate &dataRegistrazione)
{
    if (!ultimaChiusura.isValid() || !dataRegistrazione.isValid() || dataRegistrazione > ultimaChiusura)
        return QString();
    return QStringLiteral("Attenzione: la registrazione rientra nella chiusura effettuata il ") + gg(ultimaChiusura);
}

bool BloccoGiornale(int modo) { return modo == 1 || modo == 3; }

bool MeseCompetenzaValido(qint64 mese) { return mese >= 1 && mese <= 12; }
bool AnnoCompetenzaValido(qint64 anno) { return anno >= 1900 && anno <= 2099; }

QString MessaggioMeseCompetenza()
{
    return QStringLiteral("Attenzione: specificare un mese di competenza valido per la liquidazione IVA");
}

QString MessaggioAnnoCompetenza()
{
    return QStringLiteral("Attenzione: specificare un anno di competenza valido per la liquidazione IVA");
}

// The year is tested first and only one fault is named: year 1800 with month 13 gives the year's
// message alone. Zero skips the test of its own field only, so year 0 with month 13 is still
// refused for the month.
QString RifiutoCompetenzaIva(const TPNota &p)
{
    QString r;
    if (p.AnnoCompLiqIva != 0 && !AnnoCompetenzaValido(p.AnnoCompLiqIva))
        r = MessaggioAnnoCompetenza() + QStringLiteral(" (anno %1)").arg(p.AnnoCompLiqIva);
    else if (p.MeseCompLiqIva != 0 && !MeseCompetenzaValido(p.MeseCompLiqIva))
        r = MessaggioMeseCompetenza() + QStringLiteral(" (mese %1)").arg(p.MeseCompLiqIva);
    else
        return QString();
    return r + QStringLiteral("\r") + NomeVoce(p) + QStringLiteral(": non è stata memorizzata");
}

// Puts in only the parts the entry has. The reason is used just when there is no document number,
// and a document date without a number is left out: number 12 with reason X and no dates gives
// "Registrazione n° 12 (causale X)".
QString NomeVoce(const TPNota &p)
{
    QString s = QStringLiteral("Registrazione");
    if (p.NRegistrazione > 0)
        s += QStringLiteral(" n° %1").arg(p.NRegistrazione);
    if (p.DataRegistrazione.isValid())
        s += QStringLiteral(" del ") + gg(p.DataRegistrazione);
    if (!p.NDocumento.trimmed().isEmpty()) {
        s += QStringLiteral(" (documento n° %1").arg(p.NDocumento.trimmed());
        if (p.DataDocumento.isValid())
            s += QStringLiteral(" del ") + gg(p.DataDocumento);
        s += QLatin1Char(')');
    } else if (!p.Causale.trimmed().isEmpty()) {
        s += QStringLiteral(" (causale %1)").arg(p.Causale.trimmed());
    }
    return s;
}

// --- the rules of a unit ------------------------------------------------------------

RegolePeriodo::RegolePeriodo(db::Database &archivio, db::Transaction &)
    : m_db(archivio)
{
}

// The two dates outlast the unit: neither NuovaUnita nor a new reading clears them. Passing two
// null dates withdraws the exception.
void RegolePeriodo::EccezioneChiusura(const QDate &chiusura, const QDate &apertura)
{
    m_eccChiusura = chiusura;
    m_eccApertura = apertura;
}

// The order is a contract with Leggi, which finds the columns by offset from its first one: 0 to 2
// the settings as text, 3 the closing, 4 to 7 the print. The names are the variables that
// PsqlLettura and PsqlStampe set, so a change here has to be made in all of them.
QString RegolePeriodo::ColonneLettura()
{
    return QStringLiteral("ABILITATO VARCHAR(40), BLOCCO VARCHAR(40), MODO VARCHAR(40), CHIUSURA DATE, "
                          "INIZIO DATE, FINE DATE, NINIZIO INTEGER, NFINE INTEGER");
}

// FIRST 1 keeps a setting stored twice from failing as a multiple-row subquery, and the cut to 40
// characters keeps a long text within its VARCHAR(40). A missing setting gives NULL.
QString RegolePeriodo::PsqlLettura()
{
    return QStringLiteral("  ABILITATO = (SELECT FIRST 1 SUBSTRING(TRIM(TESTO) FROM 1 FOR 40) FROM TABX WHERE "
                          "NOME='AbilitaBloccoData');\n"
                          "  BLOCCO = (SELECT FIRST 1 SUBSTRING(TRIM(TESTO) FROM 1 FOR 40) FROM TABX WHERE "
                          "NOME='DataLimiteBlocco');\n"
                          "  MODO = (SELECT FIRST 1 SUBSTRING(TRIM(TESTO) FROM 1 FOR 40) FROM TABX WHERE "
                          "NOME='BloccaReg');\n"
                          "  CHIUSURA = (SELECT MAX(DATACHIUSURA) FROM LOGCHIUAPECONT);\n");
}

// Has to run after the block's own SUSPEND, because Leggi takes the settings from the first row
// and looks for prints only from the second on. Three prints thus make four rows.
QString RegolePeriodo::PsqlStampe()
{
    // Only where the journal-print lock may be on (1 and 3; the values that
    // surely leave it off are left out): the prints are read otherwise for
    // nothing. Which values lock is decided on MODO as read, here.
    return QStringLiteral("  IF (COALESCE(MODO, '') NOT IN ('', '0', '2')) THEN\n"
                          "    FOR SELECT DATAINIZIALE, DATAFINALE, NREGISTRAZIONEINIZIALE, NREGISTRAZIONEFINALE\n"
                          "      FROM STGIORN\n"
                          "      WHERE DATAINIZIALE IS NOT NULL AND DATAFINALE IS NOT NULL\n"
                          "      INTO :INIZIO, :FINE, :NINIZIO, :NFINE\n"
                          "    DO\n"
                          "      SUSPEND;\n");
}

// Moves the query to its end, so a caller that shares the statement has to take its own columns
// from the first row before this call.
void RegolePeriodo::Leggi(db::Query &q, int c)
{
    // Only the text "1" turns the block on; with anything else a stored block date is ignored.
    const bool abilitato = q.value(c).toString().trimmed() == QLatin1String("1");
    m_blocco = abilitato ? fmt::strToDate(q.value(c + 1).toString().trimmed()) : QDate();
    bool ok = false;
    m_modo = q.value(c + 2).toString().trimmed().toInt(&ok);
    if (!ok)
        m_modo = 0;
    m_chiusura = q.value(c + 3).isNull() ? QDate() : q.value(c + 3).toDate();
    m_stampe.clear();
    // NULL has to stay "no number" and not become 0: an end number of 0 would put every positive
    // number of the last day outside the print, where none means the whole day.
    const auto numero = [&](int i) {
        return q.value(i).isNull() ? std::nullopt : std::optional<int>(q.value(i).toInt());
    };
    // The first step leaves the settings' row, which carries no print.
    while (q.next())
        if (!q.value(c + 4).isNull() && !q.value(c + 5).isNull())
            m_stampe.push_back({q.value(c + 4).toDate(), q.value(c + 5).toDate(), numero(c + 6), numero(c + 7)});
    // The SQL lets through texts that do not lock, such as "4", so what was read for them is
    // dropped here.
    if (!BloccoGiornale(m_modo))
        m_stampe.clear();
    // Set last, so that an exception during the reading leaves the rules unread and the next call
    // tries again.
    m_letto = true;
}

void RegolePeriodo::leggi()
{
    if (m_letto)
        return;
    // One statement for the settings, the last closing and the prints: the
    // unit's writes wait on it once.
    static const QString sql = QStringLiteral("EXECUTE BLOCK RETURNS (%1)\nAS\nBEGIN\n%2  SUSPEND;\n%3END")
                                   .arg(ColonneLettura(), PsqlLettura(), PsqlStampe());
    // Built from the same pieces that other statements embed, so Leggi serves both; here nothing
    // precedes the rules' columns and they start at 0.
    db::Query &q = m_db.keptStatement(db::Sql::Composta(sql), m_db.keptReadTransaction());
    q.open();
    Leggi(q, 0);
    // The statement is kept for later units, so its cursor is closed once the rows are taken.
    q.close();
}

QDate RegolePeriodo::DataBlocco()
{
    leggi();
    return m_blocco;
}

QDate RegolePeriodo::DataUltimaChiusura()
{
    leggi();
    return m_chiusura;
}

int RegolePeriodo::ModoBlocco()
{
    leggi();
    return m_modo;
}

std::optional<StampaGiornaleDefinitiva> RegolePeriodo::StampaGiornale(const QDate &data, std::optional<int> numero)
{
    leggi();
    std::optional<StampaGiornaleDefinitiva> r;
    if (!BloccoGiornale(m_modo) || !data.isValid())
        return r;
    // Orders prints by last day, then by last number. A print without an end number covers the
    // whole day and so ranks after one that ends on that day at number 5.
    const auto fine = [](const StampaGiornaleDefinitiva &s) {
        return std::pair{s.fine, s.nFine ? *s.nFine : std::numeric_limits<int>::max()};
    };
    // Prints may overlap, and the one reaching furthest is wanted for the message. With equal ends
    // the first one read stays.
    for (const auto &s : m_stampe)
        if (StampaGiornaleContiene(s, data, numero) && (!r || fine(s) > fine(*r)))
            r = s;
    return r;
}

// The validity test is needed because two null dates compare equal: without it an undated entry
// would match an exception that was not set. The exemption lifts the closing rule alone, not the
// block date or the prints.
bool RegolePeriodo::esente(const QDate &data) const
{
    return data.isValid() && (data == m_eccChiusura || data == m_eccApertura);
}

// Returns the bare rule; RifiutoNuova adds the entry's name to it.
QString RegolePeriodo::rifiutoData(const QDate &data, std::optional<int> numero)
{
    leggi();
    if (QString r = RifiutoDataBlocco(data, m_blocco); !r.isEmpty())
        return r;
    if (!esente(data))
        if (QString r = RifiutoUltimaChiusura(data, m_chiusura); !r.isEmpty())
            return r;
    if (const auto s = StampaGiornale(data, numero))
        return RifiutoGiornaleStampatoFino(s->fine, s->nFine);
    return QString();
}

namespace {
QString conVoce(const QString &regola, const TPNota &p)
{
    return regola + QStringLiteral("\r") + NomeVoce(p);
}
} // namespace

// A header without rows passes before anything is read, so it costs no query.
QString RegolePeriodo::RifiutoNuova(const TPNota &p, bool conRighe)
{
    if (!conRighe)
        return QString();
    // Not numbered yet, it takes the day's next number: after what a print
    // that ended in the middle of the day took.
    if (const QString r = rifiutoData(p.DataRegistrazione,
                                      p.NRegistrazione > 0 ? std::optional<int>(p.NRegistrazione) : std::nullopt);
        !r.isEmpty())
        return conVoce(r, p);
    return QString();
}

// Judges the entry twice: first where it was, by the rules of a removal, then where it is going.
// Moving an entry out of a blocked period is therefore refused even when its new date is open.
QString RegolePeriodo::RifiutoRiscrittura(const TPNota &p, bool conRighe, const Memorizzata &m)
{
    if (!m.segnaposto) {
        // What the entry was: its period and its print, as the journal
        // window's edit asks them.
        if (const QString r = RifiutoEliminazione(m); !r.isEmpty())
            return r;
    }
    // Only a header that was never stored and still has no rows leaves here. A stored entry that
    // loses its rows goes on through the tests of its date.
    if (!conRighe && m.segnaposto)
        return QString();
    leggi();
    const QDate data = p.DataRegistrazione;
    if (QString r = RifiutoDataBlocco(data, m_blocco); !r.isEmpty())
        return conVoce(r, p);
    if (!esente(data))
        if (QString r = RifiutoUltimaChiusura(data, m_chiusura); !r.isEmpty())
            return conVoce(r, p);
    // An entry that keeps its date keeps its place in the printed book; a
    // header begun and stored now keeps the number it was begun with on its
    // day, a moved entry takes its new day's next one.
    if (m.segnaposto || data != m.p.DataRegistrazione) {
        // A header begun as number 7 and stored on its own day is looked up as 7. Moved to another
        // day it is looked up without a number, and so falls after a print that stopped at a
        // number on that day.
        const std::optional<int> numero = data == m.p.DataRegistrazione && m.p.NRegistrazione > 0
                                              ? std::optional<int>(m.p.NRegistrazione)
                                              : std::nullopt;
        if (const auto s = StampaGiornale(data, numero))
            return conVoce(RifiutoGiornaleStampatoFino(s->fine, s->nFine), p);
    }
    return QString();
}

// Also the first half of RifiutoRiscrittura, so a change here affects edits as well as removals.
QString RegolePeriodo::RifiutoEliminazione(const Memorizzata &m)
{
    if (m.segnaposto)
        return QString();
    leggi();
    const QDate data = m.p.DataRegistrazione;
    if (QString r = GuardiaDataBlocco(m_blocco, data); !r.isEmpty())
        return conVoce(r, m.p);
    // The entry's own mark decides the refusal. The print looked up below only adds its limits to
    // the message, and when none matches the refusal stands without them.
    if (QString r = GuardiaStampaGiornale(m_modo, m.p.NRigaBollato); !r.isEmpty()) {
        // The print that holds it, by day and number: two prints may end
        // on the same day.
        const std::optional<int> numero =
            m.p.NRegistrazione > 0 ? std::optional<int>(m.p.NRegistrazione) : std::nullopt;
        if (const auto s = StampaGiornale(data, numero)) {
            const auto estremo = [](const QDate &d, const std::optional<int> &n) {
                return gg(d) + (n ? QStringLiteral(" n° %1").arg(*n) : QString());
            };
            r += QStringLiteral(" (libro giornale stampato in definitiva dal %1 al %2)")
                     .arg(estremo(s->inizio, s->nInizio), estremo(s->fine, s->nFine));
        }
        return conVoce(r, m.p);
    }
    // Asked last and alone subject to the exemption: a closing's own entries can be removed again,
    // unless the block date or a print mark holds them.
    if (!esente(data))
        if (QString r = GuardiaChiusura(m_chiusura, data); !r.isEmpty())
            return conVoce(r, m.p);
    return QString();
}

} // namespace ledger
