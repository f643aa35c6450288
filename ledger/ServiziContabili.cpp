// Small services of the accounting data module: registration date proposal,
// account decoding, nature/level/period conversions, print headings and the
// dates of the year-end closings. Every value reaches SQL as a parameter.

#include "ledger/TDataModuleQuadrel.h"

#include "framework/files/PercorsiProgrammi.h"
#include "ledger/NaturaConto.h"
#include "framework/session/DatabaseOpen.h"
#include "platform/db/ReadScope.h"

namespace ledger {

namespace {

// This table is read both ways: DecodificaNatConto turns a code into its caption, CodificaNatConto
// turns the whole caption back into the code. Rewording a caption therefore also changes the text
// the reverse lookup accepts.
const std::pair<QLatin1String, const char *> kNature[] = {
    {natura::ContoOrdine, "CO - Conto d'ordine"},
    {natura::EconomicoCosto, "EC - Economico Costo"},
    {natura::EconomicoRicavo, "ER - Economico Ricavo"},
    {natura::PatrimonialeAttivo, "PA - Patrimoniale Attivo"},
    {natura::PatrimonialePassivo, "PP - Patrimoniale Passivo"},
};

// The position is the print kind minus one, in the order of the tipostampa values. These texts are
// also the keys stored in INTSTMP.TIPOSTAMPA, so rewording one would leave its saved headings
// unreachable.
const char *const kTipiStampa[] = {"REGISTRI IVA", "BILANCI", "LIBRO GIORNALE", "LIQUIDAZIONE IVA", "PARTITARI",
                                   "IVAANNUALE"};

// Binds an empty heading line as a null value rather than as an empty text.
QVariant testoONull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }

} // namespace

// The DataRegistrazione setting picks the source: the current moment, the date the caller passes
// in, or a row of PNOTA. A null result means that PNOTA is empty, or that the caller's own date
// was null.
QDateTime ledger::TDataModuleQuadrel::ProponiDataRegistrazione(const QDateTime &ultimaSchermata)
{
    const QString modo = m_session->ValoreTabX(QStringLiteral("DataRegistrazione"), false);
    if (modo == QLatin1String("GiornoCorrente"))
        return QDateTime::currentDateTime();
    if (modo == QLatin1String("UltimaRegistrazioneScherm"))
        return ultimaSchermata;
    // Any setting not matched so far, an empty one included, falls to the highest CODICEINTERNO.
    // The two orders differ after a back-dated entry: if row 10 is dated 31 March and row 11 15
    // March, the first order proposes 31 March and the second 15 March.
    const QString ordine = modo == QLatin1String("UltimaRegistrazione") ? QStringLiteral("  DATAREGISTRAZIONE DESC")
                                                                         : QStringLiteral("  CODICEINTERNO DESC");
    db::ReadScope l(Archivio());
    // A parameter cannot stand for an ORDER BY column, so the text is composed, but only from the
    // two literals above. If the chosen row has no date, the database's current date is proposed.
    db::Query q(Archivio(), &l.transaction(),
                db::Sql::Composta("SELECT FIRST 1\n  COALESCE(DATAREGISTRAZIONE,CURRENT_DATE) AS DATA\nFROM\n  PNOTA\nORDER BY\n" + ordine));
    q.open();
    if (q.eof())
        return QDateTime();
    return QDateTime(q.asDate("DATA"), QTime(0, 0));
}

// Splits the typed text into mastro, conto and sottoconto (2, 3 and 6 characters), looks the code
// up in PCONTI and, failing that, falls back to the nearest higher level. Both arguments are
// overwritten even on failure. True means that some level was found; descrizione is filled only
// for a sottoconto.
bool ledger::TDataModuleQuadrel::DecodificaConto(QString &codice, QString &descrizione)
{
    const QString digitato = codice;
    codice.clear();
    descrizione.clear();

    QString parti[3];
    const int pieno[3] = {2, 3, 6};
    int p = 0;
    for (const QChar c : digitato) {
        if (c == ' ' || c == '.') {
            // A full part moves on by itself, so the separator typed after it meets an empty part
            // and is skipped: "12.002" and "12002" split alike. A separator after a short part
            // closes it, and one after a started sottoconto ends the reading.
            if (parti[p].isEmpty())
                continue;
            if (p == 2)
                break;
            ++p;
            continue;
        }
        parti[p] += c;
        if (parti[p].size() == pieno[p]) {
            if (p == 2)
                break;
            ++p;
        }
    }
    // Short parts are padded with zeros on the left, so "1.2.3" becomes 01002000003. Untyped parts
    // stay empty, which lets "12.2" look up the conto 12002 instead of a sottoconto.
    for (int i = 0; i < 3; ++i)
        if (!parti[i].isEmpty())
            parti[i] = parti[i].rightJustified(pieno[i], '0');
    const QString &mastro = parti[0], &conto = parti[1], &sottoconto = parti[2];

    db::ReadScope l(Archivio());
    {
        db::Query q(Archivio(), &l.transaction(), "SELECT\n  DESCRIZIONE,\n  TIPO\nFROM\n  PCONTI\nWHERE\n  CODICE=?");
        q.bind(0, mastro + conto + sottoconto);
        q.open();
        if (!q.eof()) {
            // The stored level decides how the code is returned: asterisks stand for the levels
            // below a mastro or a conto, as in "12002******". An unknown level returns false with
            // codice left empty, unlike the "**" given when nothing is found.
            switch (q.asInt("TIPO")) {
            case 1:
                codice = mastro + "***";
                return true;
            case 2:
                codice = mastro + conto + "******";
                return true;
            case 3:
                codice = mastro + conto + sottoconto;
                descrizione = q.asString("DESCRIZIONE");
                return true;
            default:
                return false;
            }
        }
    }
    auto conta = [&](const QString &c) {
        db::Query q(Archivio(), &l.transaction(), "SELECT\n  COUNT(*) AS TOT\nFROM\n  PCONTI\nWHERE\n  CODICE=?");
        q.bind(0, c);
        return q.scalar().toLongLong();
    };
    // The exact code is absent, so the tail is dropped one level at a time. If 12002000009 is
    // missing but 12002 exists, the caller gets "12002******" and true, with descrizione empty.
    if (conta(mastro + conto) > 0) {
        codice = mastro + conto + "******";
        return true;
    }
    if (conta(mastro) > 0) {
        codice = mastro + "***";
        return true;
    }
    codice = QStringLiteral("**");
    return false;
}

// Accepts only a full account, since an asterisk in the code marks a higher level. The arguments
// are rewritten even when it returns false, so the typed text is lost unless the caller keeps a
// copy.
bool ledger::TDataModuleQuadrel::DecodificaSottoconto(QString &codice, QString &descrizione)
{
    return DecodificaConto(codice, descrizione) && !codice.contains(QLatin1Char('*'));
}

// The reason goes through ResetCausale before any test, and its fields are filled only once a row
// is found. The code is compared as a number, so " 084 " finds reason 84.
bool ledger::TDataModuleQuadrel::DecodificaCausale(const QString &codice, TCausale &c)
{
    ResetCausale(c);
    if (codice.isEmpty())
        return false;
    bool ok = false;
    const qlonglong chiave = codice.trimmed().toLongLong(&ok);
    if (!ok)
        return false; // no reason has such a code
    db::ReadScope l(Archivio());
    db::Query q(Archivio(), &l.transaction(), "SELECT\n  *\nFROM\n  CAUSALI\nWHERE\n  CODICE=?");
    if (!q.valoreAmmesso(0, chiave))
        return false; // past the column's range: no reason has it
    q.bind(0, chiave);
    q.open();
    if (q.eof())
        return false;
    // A flag column is true only when it holds exactly 1; null and other numbers read as false.
    auto flag = [&](const char *col) { return !q.isNull(col) && q.asInt(col) == 1; };
    c.Codice = q.asString("CODICE");
    c.Descrizione = q.asString("DESCRIZIONE");
    c.TipoMovimento = int16_t(q.asInt("TIPOMOVIMENTO"));
    c.TipoRegistroIva = q.asString("TIPOREGISTROIVA");
    c.NRegistroIva = int16_t(q.asInt("NREGISTROIVA"));
    c.NumeroProtocollo = flag("NUMEROPROTOCOLLO");
    c.Divisa = flag("DIVISA");
    c.CodicePagamento = flag("CODICEPAGAMENTO");
    c.DataDocumento = flag("DATADOCUMENTO");
    c.NumeroDocumento = flag("NUMERODOCUMENTO");
    c.NumeroFattura = flag("NUMEROFATTURA");
    // CLIENTE is tested first, so a reason with both flags set is a customer's; with neither it
    // has no subject.
    c.Soggetto = flag("CLIENTE") ? 0 : flag("FORNITORE") ? 1 : 2;
    c.IvaAutomazioni = q.asString("IVAAUTOMAZIONI");
    c.DaCliFor = q.asString("DACLIFOR");
    c.DescrizioneAggiuntiva = flag("DESCRIZIONEAGGIUNTIVA");
    c.ControlloImporti = flag("CONTROLLOIMPORTI");
    c.Imponibile = flag("IMPONIBILE");
    // The last pass reads CONTO7, DA7 and TIPOIMPORTO7, so raising NumeroRighe needs matching
    // columns in CAUSALI.
    for (int i = 0; i < TCausale::NumeroRighe; ++i) {
        const QString n = QString::number(i + 1);
        c.Conto[size_t(i)] = q.asString("CONTO" + n);
        c.Da[size_t(i)] = q.asString("DA" + n);
        c.TipoImporto[size_t(i)] = int16_t(q.asInt("TIPOIMPORTO" + n));
    }
    c.MovimentaCPartita = int16_t(q.asInt("MOVIMENTACPARTITA"));
    c.DescrizioneSintetica = q.asString("DESCRIZIONESINTETICA");
    c.CliForMovPrincipale = flag("CLIFORMOVPRINCIPALE");
    c.PulsanteScadenzario = q.asString("PULSANTESCADENZARIO");
    c.AutoCompDescrSint = flag("AUTOCOMPDESCRSINT");
    c.AutoCompNumDoc = flag("AUTOCOMPNUMDOC");
    c.AutoCompSepNumData = q.asString("AUTOCOMPSEPNUMDATA");
    c.AutoCompDataDoc = flag("AUTOCOMPDATADOC");
    return true;
}

// The comparison is exact, case included; an unknown code gives a null string.
QString ledger::TDataModuleQuadrel::DecodificaNatConto(const QString &natura)
{
    for (const auto &n : kNature)
        if (natura == n.first)
            return QString::fromUtf8(n.second);
    return QString();
}

// Expects the whole caption, not the code: "EC - Economico Costo" gives the EconomicoCosto code,
// while "EC" alone gives a null string.
QString ledger::TDataModuleQuadrel::CodificaNatConto(const QString &didascalia)
{
    for (const auto &n : kNature)
        if (didascalia == QString::fromUtf8(n.second))
            return QString(n.first);
    return QString();
}

// Levels 0 to 2 become the stored 1 to 3. Qualsiasi (3) has no stored form and gives -1, as does
// any other value.
int16_t ledger::TDataModuleQuadrel::TipoContoToInt(int tipoConto)
{
    return (tipoConto >= 0 && tipoConto <= 2) ? int16_t(tipoConto + 1) : int16_t(-1);
}

// Whatever is not a stored level becomes 3 (Qualsiasi), so the -1 of TipoContoToInt also comes
// back as 3.
int ledger::TDataModuleQuadrel::IntToTipoConto(int tipo) { return (tipo >= 1 && tipo <= 3) ? tipo - 1 : 3; }

QString ledger::TDataModuleQuadrel::TipoLiqIvaToStr(int periodo)
{
    return periodo == 1 ? QStringLiteral("M") : periodo == 2 ? QStringLiteral("T") : QString();
}

// Reverses TipoLiqIvaToStr; 0 stands for no known period, and lower-case letters are not
// recognised.
int ledger::TDataModuleQuadrel::StrToTipoLiqIva(const QString &testo)
{
    return testo == QLatin1String("M") ? 1 : testo == QLatin1String("T") ? 2 : 0;
}

// Takes the leading digits only: "125/A" gives 125 and "A125" gives 0. A number too large for an
// int also gives 0, so 0 cannot be told from a document really numbered 0.
int ledger::TDataModuleQuadrel::EstraiNProtocolloDaNDocumento(const QString &nDocumento)
{
    int n = 0;
    while (n < nDocumento.size() && nDocumento[n] >= '0' && nDocumento[n] <= '9')
        ++n;
    bool ok = false;
    const int v = nDocumento.left(n).toInt(&ok);
    return ok ? v : 0;
}

// The range test must come before the subtraction, because kind 0 would index before the start of
// the table.
QString ledger::TDataModuleQuadrel::TipoIntestazioneStampaToStr(uint8_t tipo)
{
    return (tipo >= 1 && tipo <= 6) ? QString::fromLatin1(kTipiStampa[tipo - 1]) : QString();
}

uint8_t ledger::TDataModuleQuadrel::StrToTipoIntestazioneStampa(const QString &testo)
{
    for (uint8_t t = 1; t <= 6; ++t)
        if (testo == QLatin1String(kTipiStampa[t - 1]))
            return t;
    return 0;
}

// The record is emptied first, so an unknown kind or a missing row leaves both lines empty rather
// than keeping earlier ones.
void ledger::TDataModuleQuadrel::LeggiIntestazioneStampa(uint8_t tipo, TIntestazioneStampa &intestazione)
{
    intestazione = TIntestazioneStampa();
    const QString testo = TipoIntestazioneStampaToStr(tipo);
    if (testo.isEmpty())
        return;
    db::ReadScope l(Archivio());
    db::Query q(Archivio(), &l.transaction(),
                "SELECT\n  INTESTAZIONE1,\n  INTESTAZIONE2\nFROM\n  INTSTMP\nWHERE\n  TIPOSTAMPA=?");
    q.bind(0, testo);
    q.open();
    if (!q.eof()) {
        intestazione.Intestazione1 = q.asString("INTESTAZIONE1");
        intestazione.Intestazione2 = q.asString("INTESTAZIONE2");
    }
}

// Writes only the lines whose flag is set. Columns and values grow together, so the n-th mark
// always takes the n-th value; with riga2 alone the statement has two columns, TIPOSTAMPA and
// INTESTAZIONE2.
void ledger::TDataModuleQuadrel::ScriviIntestazioneStampa(const TIntestazioneStampa &intestazione, uint8_t tipo,
                                                          bool riga1, bool riga2)
{
    const QString testo = TipoIntestazioneStampaToStr(tipo);
    if (testo.isEmpty())
        return;
    QStringList colonne{QStringLiteral("TIPOSTAMPA")};
    QVariantList valori{testo};
    if (riga1) {
        colonne << QStringLiteral("INTESTAZIONE1");
        valori << testoONull(session::ApiceAcuto(intestazione.Intestazione1));
    }
    if (riga2) {
        colonne << QStringLiteral("INTESTAZIONE2");
        valori << testoONull(session::ApiceAcuto(intestazione.Intestazione2));
    }
    QStringList segni;
    for (qsizetype i = 0; i < colonne.size(); ++i)
        segni << QStringLiteral("?");
    db::Transaction tr(Archivio());
    tr.start();
    // Without a MATCHING clause, Firebird looks for the existing row by the table's primary key.
    // On an update, a heading line left out of the list keeps its stored text.
    db::Query q(Archivio(), &tr,
                db::Sql::Composta("UPDATE OR INSERT INTO INTSTMP(\n" + colonne.join(QStringLiteral(",\n")) + "\n)\nVALUES(\n" +
                    segni.join(QStringLiteral(",\n")) + "\n)"));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    q.exec();
    tr.commit();
}

// Gives the latest closing strictly before the date, or the latest of all when the date is
// invalid. Both dates stay null when there is none.
void ledger::TDataModuleQuadrel::OttieniChiusuraAperturaPrecedente(TChiusuraApertura &chiusura, const QDate &data)
{
    chiusura = TChiusuraApertura();
    // Asked before every balance and card: kept prepared, read through the
    // connection's kept read-committed transaction (every commit seen, none
    // started for it).
    static const QString ultima =
        QStringLiteral("SELECT FIRST 1\n  DATACHIUSURA,\n  DATAAPERTURA\nFROM\n  LOGCHIUAPECONT\n"
                       "ORDER BY\n  DATACHIUSURA DESC");
    // The comparison is strict, so asking with a closing's own date gives the one before it.
    static const QString precedente =
        QStringLiteral("SELECT FIRST 1\n  DATACHIUSURA,\n  DATAAPERTURA\nFROM\n  LOGCHIUAPECONT\n"
                       "WHERE\n  DATACHIUSURA<?\nORDER BY\n  DATACHIUSURA DESC");
    const bool conData = data.isValid();
    db::Query &q = Archivio().keptStatement(db::Sql::Composta(conData ? precedente : ultima), Archivio().keptReadTransaction());
    if (conData)
        q.bind(0, data);
    q.open();
    if (!q.eof() && !q.isNull("DATACHIUSURA")) {
        chiusura.DataChiusura = q.asDate("DATACHIUSURA");
        if (!q.isNull("DATAAPERTURA"))
            chiusura.DataApertura = q.asDate("DATAAPERTURA");
    }
    // The statement outlives this call, so its cursor is closed here, ready for the next bind and
    // open.
    q.close();
}

// MIN skips undated headers and yields null on an empty journal, which becomes a null date.
QDate ledger::TDataModuleQuadrel::PrimaDataRegistrazione()
{
    db::Transaction t(Archivio(), db::TransactionParams::readCommitted());
    t.start();
    db::Query q(Archivio(), &t, "SELECT\n  MIN(DATAREGISTRAZIONE)\nFROM\n  PNOTA");
    const QVariant v = q.scalar();
    return v.isNull() ? QDate() : v.toDate();
}

void ledger::TDataModuleQuadrel::OttieniUltimaChiusuraApertura(TChiusuraApertura &chiusura)
{
    OttieniChiusuraAperturaPrecedente(chiusura, QDate());
}

// A null result means that no closing precedes the date; with a null date the latest closing is
// meant.
QDate ledger::TDataModuleQuadrel::DataChiusuraPrecedente(const QDate &data)
{
    TChiusuraApertura c;
    OttieniChiusuraAperturaPrecedente(c, data);
    return c.DataChiusura;
}

QDate ledger::TDataModuleQuadrel::DataUltimaChiusura() { return DataChiusuraPrecedente(QDate()); }

// --- export files ------------------------------------------------------------------

namespace {

// Runs one operation of the configured programs; any failure is a notice
// with its own text and gives `fallito`.
template <typename T, typename F>
T conPercorsi(TTabXForm &sessione, bool perUtente, const platform::Interlocutore &interlocutore, T fallito,
              F operazione)
{
    // The constructor stands inside the try, so its failures become notices too. Handlers are
    // tried in order, hence the general one comes last.
    try {
        TPercorsiProgrammi percorsi(nullptr, perUtente ? sessione.NumeroUtente : -1, sessione.IBDatabase1);
        return operazione(percorsi);
    } catch (const EPercorsiProgrammi &e) {
        interlocutore.Avvisa(e.message());
    } catch (const db::Error &e) {
        interlocutore.Avvisa(e.message());
    } catch (const std::exception &e) {
        interlocutore.Avvisa(QString::fromLocal8Bit(e.what()));
    }
    return fallito;
}

} // namespace

QString ledger::TDataModuleQuadrel::CaricaNomeFileExport(bool perUtente, int tipoProgramma, const QString &contenuto,
                                                        const platform::Interlocutore &interlocutore)
{
    // Failure gives a null string, after the notice has been shown.
    return conPercorsi(*m_session, perUtente, interlocutore, QString(),
                       [&](TPercorsiProgrammi &p) { return p.PercorsoContenuto(tipoProgramma, contenuto); });
}

bool ledger::TDataModuleQuadrel::ApriFile(bool perUtente, int tipoProgramma, const QString &contenuto,
                                          const platform::Interlocutore &interlocutore, const QString &file)
{
    // True means only that Apri returned without throwing.
    return conPercorsi(*m_session, perUtente, interlocutore, false, [&](TPercorsiProgrammi &p) {
        p.Apri(tipoProgramma, contenuto, file);
        return true;
    });
}

bool ledger::TDataModuleQuadrel::FileDaAprireDopoExport(bool perUtente, int tipoProgramma, const QString &contenuto,
                                                        const platform::Interlocutore &interlocutore)
{
    // False has two meanings: no such program path exists, or the check failed and a notice was
    // shown.
    return conPercorsi(*m_session, perUtente, interlocutore, false,
                       [&](TPercorsiProgrammi &p) { return p.EsistePercorsoProgramma(tipoProgramma, contenuto); });
}

} // namespace ledger
