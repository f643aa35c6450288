/*
 * Builds the print jobs of three kinds of letters: withholding, agents and ENASARCO. For the first
 * two, the rows come either from the archive or from typed texts, in one common shape, and are
 * loaded into the job with the supplier's details looked up by code; the ENASARCO job is filled
 * straight from its query. Each job is built in the same order: creation, constants, field
 * structure, data set, rows. Field names and widths are declared in tables and repeated by the
 * loading code, so the two must change together.
 */
#include "withholding/LettereRitenute.h"

#include "fiscal/DatiAzienda.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "journal/partitario/TStampaPartitario.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "withholding/Valori.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace withholding::lettere {

namespace {

// The engine's day 0: what a date edit that holds no date stands for in
// the preview's statement.
const QDate kGiornoZero(1899, 12, 30);

// A missing end date becomes 30/12/1899, so a period with a later start matches no paid row; a
// missing start alone leaves the period open towards the past from that day on. Rows without
// payment, if asked for, still come.
QDate dataOZero(const QDate &d) { return d.isValid() ? d : kGiornoZero; }

// Keeps a null column apart from a zero amount, so that decimale() can leave the printed field
// null instead of showing 0.00.
std::optional<Importo> importoONullo(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return db::toImporto(v);
}

QDate dataONulla(const QVariant &v) { return v.isNull() ? QDate() : v.toDate(); }

// A decimal of the print: two decimals, halves to the even cent (the
// archive's amounts already have two); null stays null.
QVariant decimale(const std::optional<Importo> &v)
{
    // Halves go to the even cent: 10.125 becomes 10.12 and 10.135 becomes 10.14.
    if (!v)
        return {};
    return QVariant::fromValue(v->rounded(2, platform::Rounding::HalfEven));
}

QString data(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// The statement of the preview's rows (period and ordering; the selected
// suppliers are kept after reading).
QString testoAnteprima(const FiltroLettere &f)
{
    // The left joins keep an invoice whose supplier has no withholding data or reason; it only
    // lacks the tribute code. FORNITO is joined just when its name is needed for the ordering.
    QString s = QStringLiteral(
        "SELECT A.FORNITORE, A.DATAPAGAMENTO, A.DATAFATTURA, A.NUMEROFATTURA, A.COMPENSI, A.RIMBORSI, A.IVA, "
        "A.TOTALEFATTURA, A.ALTRESOMMENONSOGG, A.PERCDAASSARITENUTA, A.IMPONIBILEIRPEF, A.PERCRITENUTA, "
        "A.IMPORTORITENUTA, A.COMPENSONETTO, A.IMPORTODAPAGARE, A.DATASCADENZAVERS, C.CODICETRIBUTO FROM FATTRA A "
        "LEFT JOIN FORNRA B ON A.FORNITORE=B.CODICE LEFT JOIN CAURITA C ON B.CAUSALERITENUTA=C.CODICE");
    if (f.PerRagioneSociale)
        s += QStringLiteral(" LEFT JOIN FORNITO D ON A.FORNITORE=D.CODICE");
    // The outer brackets hold the period and the "no payment" alternative together, so the
    // supplier condition applies to both. Without them AND would bind to the alternative alone,
    // and paid rows with no supplier would pass.
    s += QStringLiteral(" WHERE ( ( A.DATAPAGAMENTO>=:INIZIO AND A.DATAPAGAMENTO<=:FINE )");
    if (f.AncheSenzaPagamento)
        s += QStringLiteral(" OR A.DATAPAGAMENTO IS NULL");
    s += QStringLiteral(" ) AND A.FORNITORE IS NOT NULL");
    // Two suppliers of one name keep their lines apart (one letter each).
    s += f.PerRagioneSociale ? QStringLiteral(" ORDER BY D.RAGSOC, A.FORNITORE, A.DATAPAGAMENTO")
                             : QStringLiteral(" ORDER BY A.FORNITORE, A.DATAPAGAMENTO");
    return s;
}

stampa::TStQXVStampa2 &nuovoLavoro(std::unique_ptr<stampa::TStQXVStampa2> &job, TTabXForm &s, report::Engine *motore,
                                    const QString &modello, bool etichette)
{
    // The caller's pointer owns the job, and the returned reference is a shorthand for it. It
    // remains valid while that job lives, even when the pointer is moved out to the next owner.
    job = std::make_unique<stampa::TStQXVStampa2>(QApplication::activeWindow(), motore);
    job->Report = journal::partitario::ProgettoReport(s.GetV(QStringLiteral("BinDir")), modello);
    job->DirectoryAnteprima = s.GetV(QStringLiteral("TabTempDir"));
    job->TitoloStampa = QStringLiteral("Stampa lettere");
    job->MostraProgressBar = true;
    // The .LBL models are run with mode 2, the .LST one with mode 1; the flag passed must agree
    // with the model's kind.
    job->Modalita = etichette ? 2 : 1;
    return *job;
}

} // namespace

// --- withholding letters ----------------------------------------------------------

std::vector<FornitoreLettera> CaricaFornitori(db::Database &db, const FiltroLettere &f)
{
    // Lists the suppliers that can be picked for the letters. Unlike the preview, it wants both
    // dates: with one missing the list is empty, even if rows without payment were asked for.
    std::vector<FornitoreLettera> out;
    if (!f.Inizio.isValid() || !f.Fine.isValid())
        return out; // the statement's "A.ID IS NULL": no row
    QString s = QStringLiteral("SELECT A.FORNITORE, B.RAGSOC FROM FATTRA A LEFT JOIN FORNITO B ON "
                               "A.FORNITORE=B.CODICE WHERE ( A.DATAPAGAMENTO>=:INIZIO AND A.DATAPAGAMENTO<=:FINE )");
    if (f.AncheSenzaPagamento)
        s += QStringLiteral(" OR A.DATAPAGAMENTO IS NULL");
    // Grouping leaves one entry for each supplier however many invoices he has in the period.
    s += QStringLiteral(" GROUP BY A.FORNITORE, B.RAGSOC");
    s += f.PerRagioneSociale ? QStringLiteral(" ORDER BY B.RAGSOC, A.FORNITORE")
                             : QStringLiteral(" ORDER BY A.FORNITORE, B.RAGSOC");
    db::Query q(db, &db.keptReadTransaction(), db::Sql::Composta(s));
    q.bind("INIZIO", f.Inizio);
    q.bind("FINE", f.Fine);
    for (q.open(); !q.eof(); q.next()) {
        if (q.isNull(QStringLiteral("FORNITORE")))
            continue; // a row without supplier has no letter
        out.push_back({q.asString(QStringLiteral("FORNITORE")), q.asString(QStringLiteral("RAGSOC"))});
    }
    return out;
}

std::vector<RigaAnteprimaRitenuta> GeneraAnteprima(db::Database &db, const FiltroLettere &f,
                                                   const std::set<QString> &selezionati,
                                                   const std::function<void(int)> &progresso)
{
    std::vector<RigaAnteprimaRitenuta> righe;
    // The preview reads in a read-only transaction of its own, committed once all the rows are in
    // memory.
    db::TransactionParams p = db::TransactionParams::readCommitted();
    p.readOnly = true;
    db::Transaction tr(db, p);
    tr.start();
    db::Query q(db, &tr, db::Sql::Composta(testoAnteprima(f)));
    q.bind("INIZIO", dataOZero(f.Inizio));
    q.bind("FINE", dataOZero(f.Fine));
    for (q.open(); !q.eof(); q.next()) {
        const QString fornitore = q.asString(QStringLiteral("FORNITORE"));
        // The selection is matched on the exact code as read from FATTRA; an empty selection
        // therefore gives no rows.
        if (!selezionati.count(fornitore))
            continue;
        RigaAnteprimaRitenuta r;
        r.Fornitore = fornitore;
        r.DataPagamento = dataONulla(q.value(QStringLiteral("DATAPAGAMENTO")));
        r.DataFattura = dataONulla(q.value(QStringLiteral("DATAFATTURA")));
        r.NumeroFattura = q.asString(QStringLiteral("NUMEROFATTURA"));
        r.Compensi = importoONullo(q.value(QStringLiteral("COMPENSI")));
        r.Rimborsi = importoONullo(q.value(QStringLiteral("RIMBORSI")));
        r.Iva = importoONullo(q.value(QStringLiteral("IVA")));
        r.TotaleFattura = importoONullo(q.value(QStringLiteral("TOTALEFATTURA")));
        r.AltreSommeNonSogg = importoONullo(q.value(QStringLiteral("ALTRESOMMENONSOGG")));
        r.PercDaAssARitenuta = importoONullo(q.value(QStringLiteral("PERCDAASSARITENUTA")));
        r.ImponibileIrpef = importoONullo(q.value(QStringLiteral("IMPONIBILEIRPEF")));
        r.PercRitenuta = importoONullo(q.value(QStringLiteral("PERCRITENUTA")));
        r.ImportoRitenuta = importoONullo(q.value(QStringLiteral("IMPORTORITENUTA")));
        r.CompensoNetto = importoONullo(q.value(QStringLiteral("COMPENSONETTO")));
        r.ImportoDaPagare = importoONullo(q.value(QStringLiteral("IMPORTODAPAGARE")));
        r.DataScadenzaVers = dataONulla(q.value(QStringLiteral("DATASCADENZAVERS")));
        r.Tributo = q.asString(QStringLiteral("CODICETRIBUTO")).left(4);
        // Archive rows get this fixed text, whereas a manual row carries what the user typed.
        r.EstremiVers = QStringLiteral("CONTO FISCALE");
        righe.push_back(std::move(r));
    }
    tr.commit();
    // Progress is reported after the reading, when the total is known: three rows give 33, 67 and
    // 100. With no rows the loop is not entered, so there is no division by zero and no call.
    if (progresso)
        for (size_t n = 1; n <= righe.size(); ++n)
            progresso(int(std::lround(double(n) / double(righe.size()) * 100.0)));
    return righe;
}

QString ControllaRigaManuale(const TestiRigaManuale &t)
{
    // Returns the message for the first problem found, or an empty string when the row can be
    // accepted. Each date is tested for presence before validity, so the user gets the more
    // precise message. The amounts are not examined here.
    if (t.Fornitore.trimmed().isEmpty())
        return QStringLiteral("E' necessario impostare un fornitore");
    if (t.DataPagamento.trimmed().isEmpty())
        return QStringLiteral("E' necessario impostare una data pagamento");
    if (!fmt::strToDate(t.DataPagamento.trimmed()).isValid())
        return QStringLiteral("E' necessario impostare una data pagamento valida");
    if (t.DataFattura.trimmed().isEmpty())
        return QStringLiteral("E' necessario impostare una data fattura");
    if (!fmt::strToDate(t.DataFattura.trimmed()).isValid())
        return QStringLiteral("E' necessario impostare una data fattura valida");
    if (t.NumeroFattura.trimmed().isEmpty())
        return QStringLiteral("E' necessario impostare un numero fattura");
    return QString();
}

RigaAnteprimaRitenuta RigaManuale(const TestiRigaManuale &t)
{
    RigaAnteprimaRitenuta r;
    // Expects texts already passed by ControllaRigaManuale, since the dates are parsed again with
    // no check. The cuts at 10, 20, 4 and 20 characters are the widths of the same fields in
    // kRigaLettera. Values with no typed counterpart, such as CompensoNetto and DataScadenzaVers,
    // are not set.
    r.Fornitore = t.Fornitore.trimmed().left(10);
    r.DataPagamento = fmt::strToDate(t.DataPagamento.trimmed());
    r.DataFattura = fmt::strToDate(t.DataFattura.trimmed());
    r.NumeroFattura = t.NumeroFattura.trimmed().left(20);
    r.Compensi = importoOZero(t.Onorari);
    r.Rimborsi = importoOZero(t.Rimborsi);
    r.Iva = importoOZero(t.Iva);
    r.TotaleFattura = importoOZero(t.TotaleFattura);
    r.ImponibileIrpef = importoOZero(t.ImponibileIrpef);
    r.PercRitenuta = importoOZero(t.PercRitenuta);
    r.ImportoRitenuta = importoOZero(t.ImportoRitenuta);
    r.ImportoDaPagare = importoOZero(t.TotalePagato);
    r.Tributo = t.Tributo.trimmed().left(4);
    r.EstremiVers = t.EstremiVers.left(20);
    return r;
}

QDate DataUtileScadenza(const QDate &scadenza)
{
    if (!scadenza.isValid())
        return {};
    // Moves a weekend due date to the following Monday: Saturday the 16th gives the 18th, Sunday
    // the 16th gives the 17th. Weekdays stay as they are, holidays included.
    switch (scadenza.dayOfWeek()) {
    case Qt::Saturday:
        return scadenza.addDays(2);
    case Qt::Sunday:
        return scadenza.addDays(1);
    default:
        return scadenza;
    }
}

LettoreFornitore LettoreFornitoriArchivio(db::Database &db)
{
    // One query serves all the suppliers of a print. It is held by a shared pointer because the
    // returned function can be copied, and each copy must keep the query alive; the database has
    // to outlive them all.
    auto q = std::make_shared<db::Query>(
        db, &db.keptReadTransaction(),
        db::Sql(u"SELECT A.RAGSOC, A.INDIRIZZO, A.CAP, A.CITTA, A.PROVINCIA, A.CF, A.PI, B.DATADINASCITA, "
                       "B.INDIRIZZODOMFISC, B.CAPDOMFISC, B.CITTADOMFISC, B.CITTADINASCITA, B.PROVINCIADOMFISC, "
                       "B.PROVINCIADINASCITA FROM FORNITO A LEFT JOIN FORNRA B ON A.CODICE=B.CODICE WHERE "
                       "A.CODICE=:CODICE"));
    return [q](const QString &codice) {
        DatiFornitore d;
        // An earlier call that found no supplier returned without closing the query, so it is
        // closed here before the new code is bound.
        q->close();
        q->bind("CODICE", codice);
        q->open();
        // An unknown supplier yields empty details rather than an error: his letter is still
        // produced, with those fields blank.
        if (q->eof())
            return d;
        const auto t = [&](const char *c) { return q->asString(QString::fromLatin1(c)); };
        d.RagSoc = t("RAGSOC");
        d.Indirizzo = t("INDIRIZZO");
        d.Cap = t("CAP");
        d.Citta = t("CITTA");
        d.Provincia = t("PROVINCIA");
        d.CodiceFiscale = t("CF");
        d.PartitaIva = t("PI");
        d.DataDiNascita = dataONulla(q->value(QStringLiteral("DATADINASCITA")));
        d.IndirizzoDomFisc = t("INDIRIZZODOMFISC");
        d.CapDomFisc = t("CAPDOMFISC");
        d.CittaDomFisc = t("CITTADOMFISC");
        d.CittaDiNascita = t("CITTADINASCITA");
        d.ProvinciaDomFisc = t("PROVINCIADOMFISC");
        d.ProvinciaDiNascita = t("PROVINCIADINASCITA");
        q->close();
        return d;
    };
}

namespace {

// One field of a print table. For text, dimensione is the width in characters; for the BCD amounts
// it is 2, in step with the two decimals that decimale() leaves.
struct Campo {
    const char *nome;
    uint8_t tipo;
    uint16_t dimensione;
};

// Fields of the letter's heading, one record for each run of rows of a supplier. Two names differ
// from those in DatiFornitore: PartitaIvaFor takes PartitaIva and ProvinciaFiscale takes
// ProvinciaDomFisc. Dates are text of 10 characters, the length of dd/MM/yyyy.
constexpr Campo kTestataLettera[] = {
    {"RagSoc", stampa::tipo::Stringa, 64},          {"Indirizzo", stampa::tipo::Stringa, 64},
    {"Cap", stampa::tipo::Stringa, 10},             {"Citta", stampa::tipo::Stringa, 64},
    {"Provincia", stampa::tipo::Stringa, 2},        {"CodiceFiscale", stampa::tipo::Stringa, 16},
    {"PartitaIvaFor", stampa::tipo::Stringa, 11},   {"DataDiNascita", stampa::tipo::Stringa, 10},
    {"IndirizzoDomFisc", stampa::tipo::Stringa, 32}, {"CapDomFisc", stampa::tipo::Stringa, 5},
    {"CittaDomFisc", stampa::tipo::Stringa, 32},    {"CittaDiNascita", stampa::tipo::Stringa, 32},
    {"ProvinciaFiscale", stampa::tipo::Stringa, 2}, {"ProvinciaDiNascita", stampa::tipo::Stringa, 2},
};

// Fields of the letter's lines, one record for each invoice. DataUtileScadenzaVers has no source
// column: CaricaLettere works it out from the due date.
constexpr Campo kRigaLettera[] = {
    {"Fornitore", stampa::tipo::Stringa, 10},
    {"DataPagamento", stampa::tipo::Stringa, 10},
    {"DataFattura", stampa::tipo::Stringa, 10},
    {"NumeroFattura", stampa::tipo::Stringa, 20},
    {"Compensi", stampa::tipo::BCD, 2},
    {"Rimborsi", stampa::tipo::BCD, 2},
    {"Iva", stampa::tipo::BCD, 2},
    {"TotaleFattura", stampa::tipo::BCD, 2},
    {"AltreSommeNonSogg", stampa::tipo::BCD, 2},
    {"PercDaAssARitenuta", stampa::tipo::BCD, 2},
    {"ImponibileIrpef", stampa::tipo::BCD, 2},
    {"PercRitenuta", stampa::tipo::BCD, 2},
    {"ImportoRitenuta", stampa::tipo::BCD, 2},
    {"CompensoNetto", stampa::tipo::BCD, 2},
    {"ImportoDaPagare", stampa::tipo::BCD, 2},
    {"DataScadenzaVers", stampa::tipo::Stringa, 10},
    {"Tributo", stampa::tipo::Stringa, 4},
    {"EstremiVers", stampa::tipo::Stringa, 20},
    {"DataUtileScadenzaVers", stampa::tipo::Stringa, 10},
};

// The array's length is deduced, so a field added to a table is declared without touching any
// count.
template <size_t N> void aggiungiCampi(stampa::TStQXVTabella &t, const Campo (&campi)[N])
{
    for (const Campo &c : campi)
        t.AggiungiCampo(QString::fromLatin1(c.nome), c.tipo, false, c.dimensione);
}

// A text value cut to its field's width.
void testo(stampa::TStQXVTabella &t, const char *nome, const QString &v, int larghezza)
{
    t.ImpostaValore(QString::fromLatin1(nome), v.left(larghezza));
}

} // namespace

void DefinisciCampiLettere(stampa::TStQXVStampa2 &job)
{
    // The fields of both tables have to be declared between the reset of the structure and
    // CreaDataSet, and the rows can be loaded only after that.
    job.InizializzaStruttura();
    aggiungiCampi(job.Testate, kTestataLettera);
    aggiungiCampi(job.Righe, kRigaLettera);
    job.CreaDataSet();
}

void CaricaLettere(stampa::TStQXVStampa2 &job, const std::vector<RigaAnteprimaRitenuta> &righe,
                   const LettoreFornitore &fornitore)
{
    stampa::TStQXVTabella &t = job.Testate;
    stampa::TStQXVTabella &r = job.Righe;
    // A heading is opened whenever the supplier differs from the previous row's, so the rows must
    // arrive grouped by supplier: the sequence A, A, B gives two headings, while A, B, A gives
    // three. The flag is needed for a first row with an empty supplier, which would otherwise
    // equal the empty initial value of ultimo and get no heading.
    bool primaTestata = true;
    QString ultimo;
    for (const RigaAnteprimaRitenuta &riga : righe) {
        if (primaTestata || riga.Fornitore != ultimo) {
            primaTestata = false;
            ultimo = riga.Fornitore;
            // The details are read once for each heading, not for each line, and the heading is
            // posted before the lines that belong to it.
            const DatiFornitore d = fornitore(riga.Fornitore);
            t.Append();
            testo(t, "RagSoc", d.RagSoc, 64);
            testo(t, "Indirizzo", d.Indirizzo, 64);
            testo(t, "Cap", d.Cap, 10);
            testo(t, "Citta", d.Citta, 64);
            testo(t, "Provincia", d.Provincia, 2);
            testo(t, "CodiceFiscale", d.CodiceFiscale, 16);
            testo(t, "PartitaIvaFor", d.PartitaIva, 11);
            testo(t, "DataDiNascita", data(d.DataDiNascita), 10);
            testo(t, "IndirizzoDomFisc", d.IndirizzoDomFisc, 32);
            testo(t, "CapDomFisc", d.CapDomFisc, 5);
            testo(t, "CittaDomFisc", d.CittaDomFisc, 32);
            testo(t, "CittaDiNascita", d.CittaDiNascita, 32);
            testo(t, "ProvinciaFiscale", d.ProvinciaDomFisc, 2);
            testo(t, "ProvinciaDiNascita", d.ProvinciaDiNascita, 2);
            t.Post();
        }
        r.Append();
        testo(r, "Fornitore", riga.Fornitore, 10);
        testo(r, "DataPagamento", data(riga.DataPagamento), 10);
        testo(r, "DataFattura", data(riga.DataFattura), 10);
        testo(r, "NumeroFattura", riga.NumeroFattura, 20);
        // Amounts go through decimale(), so one missing in the archive stays null in the print.
        r.ImpostaValore(QStringLiteral("Compensi"), decimale(riga.Compensi));
        r.ImpostaValore(QStringLiteral("Rimborsi"), decimale(riga.Rimborsi));
        r.ImpostaValore(QStringLiteral("Iva"), decimale(riga.Iva));
        r.ImpostaValore(QStringLiteral("TotaleFattura"), decimale(riga.TotaleFattura));
        r.ImpostaValore(QStringLiteral("AltreSommeNonSogg"), decimale(riga.AltreSommeNonSogg));
        r.ImpostaValore(QStringLiteral("PercDaAssARitenuta"), decimale(riga.PercDaAssARitenuta));
        r.ImpostaValore(QStringLiteral("ImponibileIrpef"), decimale(riga.ImponibileIrpef));
        r.ImpostaValore(QStringLiteral("PercRitenuta"), decimale(riga.PercRitenuta));
        r.ImpostaValore(QStringLiteral("ImportoRitenuta"), decimale(riga.ImportoRitenuta));
        r.ImpostaValore(QStringLiteral("CompensoNetto"), decimale(riga.CompensoNetto));
        r.ImpostaValore(QStringLiteral("ImportoDaPagare"), decimale(riga.ImportoDaPagare));
        testo(r, "DataScadenzaVers", data(riga.DataScadenzaVers), 10);
        testo(r, "Tributo", riga.Tributo, 4);
        testo(r, "EstremiVers", riga.EstremiVers, 20);
        // An invalid due date passes through both functions and ends as an empty text.
        testo(r, "DataUtileScadenzaVers", data(DataUtileScadenza(riga.DataScadenzaVers)), 10);
        r.Post();
    }
}

std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaLettere(TTabXForm &sessione, report::Engine *motore,
                                                            const std::vector<RigaAnteprimaRitenuta> &righe,
                                                            const QDate &inizio, int tipoReport)
{
    std::unique_ptr<stampa::TStQXVStampa2> job;
    stampa::TStQXVStampa2 &j = nuovoLavoro(job, sessione, motore, QStringLiteral("StRitAcc.LST"), false);
    j.Costanti.AggiungiStringa(QStringLiteral("Anno"), 4,
                               inizio.isValid() ? inizio.toString(QStringLiteral("yyyy")) : QString());
    // Any value other than 2 selects report type "1".
    j.Costanti.AggiungiStringa(QStringLiteral("TipoReport"), 1, tipoReport == 2 ? QStringLiteral("2") : QStringLiteral("1"));
    fiscal::AggiungiBloccoAzienda(j.Costanti, fiscal::BloccoAzienda(sessione));
    DefinisciCampiLettere(j);
    // The loading runs entirely inside this call, so the supplier reader and its query are gone
    // when the job is returned; the job carries the rows with it.
    CaricaLettere(j, righe, LettoreFornitoriArchivio(sessione.IBDatabase1));
    return job;
}

// --- year -------------------------------------------------------------------------

QString ControllaAnno(const QString &testo, int &anno)
{
    // Gives an empty string and sets anno when the year is good; otherwise returns the message and
    // leaves the caller's anno as it was.
    if (testo.trimmed().isEmpty())
        return QStringLiteral("E' necessario impostare un anno di riferimento");
    qint32 n = 0;
    // The letters print the year in four characters: a longer one would be
    // printed cut, 0 or below is no year.
    if (!intero(testo, &n) || n < 1 || n > 9999)
        return QStringLiteral("E' necessario impostare un anno di riferimento valido");
    anno = n;
    return QString();
}

// --- agents' letters --------------------------------------------------------------

std::vector<RigaRappresentante> GeneraRappresentanti(db::Database &db, int anno)
{
    // Adds up taxable amount and withholding by supplier for the year of payment. Rows without a
    // payment date drop out, since the year of a null equals nothing. The inner join also drops
    // rows whose supplier is not in FORNITO, while the left joins keep suppliers without a reason.
    std::vector<RigaRappresentante> out;
    db::TransactionParams p = db::TransactionParams::readCommitted();
    p.readOnly = true;
    db::Transaction tr(db, p);
    tr.start();
    db::Query q(db, &tr,
                u"SELECT B.CODICE, B.RAGSOC, D.CODICETRIBUTO, C.CAUSALERITENUTA, SUM(A.IMPONIBILEIRPEF) "
                 "AS IMPONIBILE, SUM(A.IMPORTORITENUTA) AS RITENUTA FROM FATTRA A INNER JOIN FORNITO B "
                 "ON A.FORNITORE=B.CODICE LEFT JOIN FORNRA C ON A.FORNITORE=C.CODICE LEFT JOIN CAURITA "
                 "D ON C.CAUSALERITENUTA=D.CODICE WHERE EXTRACT(YEAR FROM A.DATAPAGAMENTO)=:ANNO GROUP "
                 "BY B.CODICE, B.RAGSOC, D.CODICETRIBUTO, C.CAUSALERITENUTA ORDER BY B.CODICE");
    q.bind("ANNO", anno);
    for (q.open(); !q.eof(); q.next()) {
        RigaRappresentante r;
        // Codes and names are cut here to the widths of the print fields, so the list already
        // shows what the label will hold.
        r.Fornitore = q.asString(QStringLiteral("CODICE")).left(10);
        r.RagSoc = q.asString(QStringLiteral("RAGSOC")).left(64);
        r.CodiceTributo = q.asString(QStringLiteral("CODICETRIBUTO")).left(4);
        r.CausaleRitenuta = qint32(q.asInt(QStringLiteral("CAUSALERITENUTA")));
        r.Imponibile = q.asImporto(QStringLiteral("IMPONIBILE"));
        r.Ritenuta = q.asImporto(QStringLiteral("RITENUTA"));
        out.push_back(std::move(r));
    }
    tr.commit();
    return out;
}

QString ControllaRappresentante(const TestiRappresentante &t)
{
    return t.Fornitore.trimmed().isEmpty() ? QStringLiteral("E' necessario impostare un fornitore") : QString();
}

RigaRappresentante RappresentanteManuale(const TestiRappresentante &t,
                                         const std::function<QString(const QString &)> &ragSoc)
{
    RigaRappresentante r;
    // The name is looked up with the code already trimmed and cut, the same one that is stored in
    // the row. The lookup is passed in, which keeps this function free of the database.
    // CausaleRitenuta is not set, so the label prints it empty.
    r.Fornitore = t.Fornitore.trimmed().left(10);
    r.RagSoc = ragSoc(r.Fornitore).left(64);
    r.Imponibile = importoOZero(t.Imponibile);
    r.Ritenuta = importoOZero(t.Ritenuta);
    r.CodiceTributo = t.Tributo.trimmed().left(4);
    return r;
}

QString RagioneSocialeFornitore(db::Database &db, const QString &codice)
{
    db::Query q(db, &db.keptReadTransaction(), u"SELECT RAGSOC FROM FORNITO WHERE CODICE=:CODICE");
    q.bind("CODICE", codice);
    return q.scalar().toString();
}

namespace {

// The agents' print has no line table: supplier, reason and totals all sit in one heading record,
// one for each label.
constexpr Campo kTestataRappresentante[] = {
    {"Codice", stampa::tipo::Stringa, 10},          {"RagSoc", stampa::tipo::Stringa, 64},
    {"Indirizzo", stampa::tipo::Stringa, 64},       {"Cap", stampa::tipo::Stringa, 10},
    {"Citta", stampa::tipo::Stringa, 64},           {"Provincia", stampa::tipo::Stringa, 2},
    {"CodiceFiscale", stampa::tipo::Stringa, 16},   {"IndirizzoDomFisc", stampa::tipo::Stringa, 32},
    {"CapDomFisc", stampa::tipo::Stringa, 5},       {"CittaDomFisc", stampa::tipo::Stringa, 32},
    {"ProvinciaDomFisc", stampa::tipo::Stringa, 2}, {"CittaDiNascita", stampa::tipo::Stringa, 32},
    {"DataDiNascita", stampa::tipo::Stringa, 10},   {"CodiceTributo", stampa::tipo::Stringa, 4},
    {"CausaleRitenuta", stampa::tipo::Stringa, 10}, {"Imponibile", stampa::tipo::BCD, 2},
    {"Ritenuta", stampa::tipo::BCD, 2},
};

} // namespace

void DefinisciCampiRappresentanti(stampa::TStQXVStampa2 &job)
{
    job.InizializzaStruttura();
    aggiungiCampi(job.Testate, kTestataRappresentante);
    job.CreaDataSet();
}

void CaricaRappresentanti(stampa::TStQXVStampa2 &job, const std::vector<RigaRappresentante> &righe,
                          const LettoreFornitore &fornitore)
{
    stampa::TStQXVTabella &t = job.Testate;
    // Unlike the withholding letters, rows are not grouped: two rows of the same supplier give two
    // labels, and his details are read for each. The company name comes from the row, the address
    // from the reader.
    for (const RigaRappresentante &r : righe) {
        const DatiFornitore d = fornitore(r.Fornitore);
        t.Append();
        testo(t, "Codice", r.Fornitore, 10);
        testo(t, "RagSoc", r.RagSoc, 64);
        testo(t, "Indirizzo", d.Indirizzo, 64);
        testo(t, "Cap", d.Cap, 10);
        testo(t, "Citta", d.Citta, 64);
        testo(t, "Provincia", d.Provincia, 2);
        testo(t, "CodiceFiscale", d.CodiceFiscale, 16);
        testo(t, "IndirizzoDomFisc", d.IndirizzoDomFisc, 32);
        testo(t, "CapDomFisc", d.CapDomFisc, 5);
        testo(t, "CittaDomFisc", d.CittaDomFisc, 32);
        testo(t, "ProvinciaDomFisc", d.ProvinciaDomFisc, 2);
        testo(t, "CittaDiNascita", d.CittaDiNascita, 32);
        testo(t, "DataDiNascita", data(d.DataDiNascita), 10);
        testo(t, "CodiceTributo", r.CodiceTributo, 4);
        // A missing reason prints as blank, whereas a reason that is present prints its number,
        // even if that is 0.
        testo(t, "CausaleRitenuta", r.CausaleRitenuta ? QString::number(*r.CausaleRitenuta) : QString(), 10);
        t.ImpostaValore(QStringLiteral("Imponibile"), decimale(r.Imponibile));
        t.ImpostaValore(QStringLiteral("Ritenuta"), decimale(r.Ritenuta));
        t.Post();
    }
}

std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaRappresentanti(TTabXForm &sessione, report::Engine *motore,
                                                                   const std::vector<RigaRappresentante> &righe,
                                                                   const QString &anno)
{
    std::unique_ptr<stampa::TStQXVStampa2> job;
    // The year arrives here as text and is only cut to four characters, so it should have passed
    // ControllaAnno first.
    stampa::TStQXVStampa2 &j = nuovoLavoro(job, sessione, motore, QStringLiteral("StRappres.LBL"), true);
    j.Costanti.AggiungiStringa(QStringLiteral("Anno"), 4, anno.left(4));
    fiscal::AggiungiBloccoAzienda(j.Costanti, fiscal::BloccoAzienda(sessione));
    DefinisciCampiRappresentanti(j);
    CaricaRappresentanti(j, righe, LettoreFornitoriArchivio(sessione.IBDatabase1));
    return job;
}

// --- ENASARCO letters -------------------------------------------------------------

namespace {

// Shared by the list and the print, which wraps it as a subquery, so its column names and the ANNO
// parameter serve both. The year is that of the ENASARCO due date, not of the payment. FATTRA is
// left joined, but the condition on its date still excludes suppliers with no invoice due in that
// year.
const char *const kEnasarco =
    "SELECT A.CODICE, A.RAGSOC, SUM(D.IMPORTOENASARCO) AS IMPORTOENASARCO, C.PERCENASARCO FROM FORNITO A INNER JOIN "
    "FORNRA B ON A.CODICE=B.CODICE INNER JOIN CAURITA C ON B.CAUSALERITENUTA=C.CODICE LEFT JOIN FATTRA D ON "
    "A.CODICE=D.FORNITORE WHERE A.ESISTERITENUTAACC=1 AND C.ENASARCO=1 AND EXTRACT(YEAR FROM D.SCADENZAENASARCO)=:ANNO "
    "GROUP BY A.CODICE, A.RAGSOC, C.PERCENASARCO ORDER BY A.CODICE";

} // namespace

std::vector<RigaEnasarco> GeneraEnasarco(db::Database &db, int anno)
{
    std::vector<RigaEnasarco> out;
    // The list also shows suppliers whose total is zero or negative, which the print leaves out. A
    // null rate stays null instead of becoming 0.
    db::Query q(db, &db.keptReadTransaction(), db::Sql::Composta(QString::fromLatin1(kEnasarco)));
    q.bind("ANNO", anno);
    for (q.open(); !q.eof(); q.next())
        out.push_back({q.asString(QStringLiteral("CODICE")), q.asString(QStringLiteral("RAGSOC")),
                       q.asImporto(QStringLiteral("IMPORTOENASARCO")),
                       importoONullo(q.value(QStringLiteral("PERCENASARCO")))});
    return out;
}

std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaEnasarco(TTabXForm &sessione, report::Engine *motore, int anno,
                                                             const QString &annoTesto)
{
    // The print reads the archive again rather than taking the rows of the list. The outer select
    // adds the address without widening the grouping, and its condition on the total drops zero,
    // negative and null sums.
    db::Query q(sessione.IBDatabase1, &sessione.IBDatabase1.keptReadTransaction(),
                db::Sql::Composta(QStringLiteral("SELECT AA.*, BB.INDIRIZZO, BB.CAP, BB.CITTA, BB.PROVINCIA FROM (") +
                    QString::fromLatin1(kEnasarco) +
                    QStringLiteral(") AA LEFT JOIN FORNITO BB ON AA.CODICE=BB.CODICE WHERE AA.IMPORTOENASARCO>0")));
    q.bind("ANNO", anno);
    q.open();
    // With nothing to print no job is created, so the caller has to expect a null pointer.
    if (q.eof())
        return nullptr;
    std::unique_ptr<stampa::TStQXVStampa2> job;
    stampa::TStQXVStampa2 &j = nuovoLavoro(job, sessione, motore, QStringLiteral("StEnasarco.LBL"), true);
    j.Costanti.AggiungiStringa(QStringLiteral("Anno"), 4, annoTesto.left(4));
    fiscal::AggiungiBloccoAzienda(j.Costanti, fiscal::BloccoAzienda(sessione));
    j.InizializzaStruttura();
    // Here the fields come from the query's own columns, so a column added to the select becomes a
    // print field too. The query must stay open and on its first row until CaricaTestateDaQuery
    // has run.
    j.DefinisciTestateDaQuery(q);
    j.CreaDataSet();
    j.CaricaTestateDaQuery(q);
    return job;
}

} // namespace withholding::lettere
