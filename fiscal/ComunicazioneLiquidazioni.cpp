/*
 * Turns VAT settlement figures into the text records of the two communication files and writes
 * them to disk. TrimestreDaEsportare first decides which quarter may be exported, and it alone
 * reads the archive, through the reader it is given. The CampiRecord functions then fill lists of
 * fields by position, CampiRecordCIPER taking its sums from SommaRiassunto and its interest from
 * InteressiTrimestrali. Record joins each list into a line, and ScriviFile encodes the lines
 * through ContenutoFile before writing. No state is kept between calls, so each function depends
 * on its arguments.
 */
#include "fiscal/ComunicazioneLiquidazioni.h"
#include "fiscal/ComunicazioneComune.h"
#include "fiscal/LetturaComunicazione.h"
#include "platform/core/FileCompleto.h"

#include "fiscal/LiquidazioneIva.h"
#include "framework/fatturapa/Cp1252.h"
#include "platform/core/Testo.h"
#include "platform/db/Database.h"

#include <QSaveFile>

#include <stdexcept>

namespace fiscal::comliq {

using namespace comune;

namespace {

using platform::Rounding;

// Sizes the record up front: fields can be set by index, and those never set still take their
// place as empty ones.
QStringList vuoti(int n) { return QStringList(n, QString()); }

} // namespace

// The range check guards the list index; a number outside 1 to 4 gives an empty name.
QString NomeTrimestre(int trimestre)
{
    return trimestre >= 1 && trimestre <= 4 ? liq::NomiPeriodi(2)[trimestre - 1] : QString();
}

QString NomeMeseMinuscolo(int mese)
{
    return mese >= 1 && mese <= 12 ? liq::NomiPeriodi(1)[mese - 1].toLower() : QString();
}

QString ImportoFile(const Importo &valore)
{
    // The scaled value counts ten-thousandths, so after rounding to two decimals the division by
    // 100 gives exact cents.
    const std::int64_t centesimi = valore.rounded(2, Rounding::HalfAwayFromZero).scaled() / 100;
    // The sign is set aside because the whole part can be zero: -0.5 is -50 cents, and "0" with
    // "50" would lose the minus. An amount that rounds to zero gets none.
    const std::int64_t a = centesimi < 0 ? -centesimi : centesimi;
    QString t = QString::number(a / 100) + QLatin1Char('.') + dueCifre(int(a % 100));
    return centesimi < 0 ? QLatin1Char('-') + t : t;
}

// The last field is closed by a separator too, so a record has as many ";" as fields. A CR LF pair
// inside a field becomes two blanks.
QString Record(const QStringList &campi)
{
    QString r;
    for (QString c : campi) {
        c.replace(QLatin1Char(';'), QLatin1Char(','));
        c.replace(QLatin1Char('\r'), QLatin1Char(' '));
        c.replace(QLatin1Char('\n'), QLatin1Char(' '));
        r += c + QLatin1Char(';');
    }
    return r;
}

QByteArray ContenutoFile(const QStringList &records)
{
    QString testo;
    for (const QString &r : records)
        testo += r + QStringLiteral("\r\n");
    return cp1252::encode(testo, '?');
}

// The whole content is encoded in memory before the write starts.
void ScriviFile(const QString &percorso, const QStringList &records)
{
    const QByteArray dati = ContenutoFile(records);
    platform::scriviFileCompleto(percorso, dati);
}

// Replaces character by character, so the length stays the same: "ALFA S.R.L." becomes
// "ALFA_S_R_L_". An empty name stays empty.
QString NomeDittaFile(const QString &ragioneSociale)
{
    QString n = ragioneSociale;
    for (QChar &c : n) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c.isSpace() ||
            QStringLiteral(".\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return n;
}

NomiFile NomiFileProposti(const QString &ragioneSociale, const QDate &giorno, int periodicita, int trimestre)
{
    const QString n = NomeDittaFile(ragioneSociale);
    const QString d = giorno.toString(QStringLiteral("yyyyMMdd"));
    NomiFile f;
    f.ciCon = d + QStringLiteral("_CON_") + n + QStringLiteral(".CSV");
    if (periodicita == 2) {
        f.ciPer = d + QStringLiteral("_PER_TRIM") + QString::number(trimestre) + QLatin1Char('_') + n +
                  QStringLiteral(".CSV");
    } else {
        // Quarter 2 starts at month 4 and gives "MESE04_05_06". The quarter is not checked here,
        // so the caller must pass 1 to 4.
        const int primo = (trimestre - 1) * 3 + 1;
        f.ciPer = d + QStringLiteral("_PER_MESE") + dueCifre(primo) + QLatin1Char('_') + dueCifre(primo + 1) +
                  QLatin1Char('_') + dueCifre(primo + 2) + QLatin1Char('_') + n + QStringLiteral(".CSV");
    }
    return f;
}

// Judges the trimmed text but does not change the caller's. A single dot is allowed for the
// extension, while two in a row are refused wherever they stand, even in "a..b.csv".
bool NomeFileValido(const QString &nome)
{
    const QString t = nome.trimmed();
    if (t.isEmpty() || t == QLatin1String(".") || t.contains(QLatin1String("..")))
        return false;
    for (const QChar c : t) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

// Empty pieces are dropped and repeated codes kept: "10; 20,,30" gives 10, 20 and 30.
QStringList ListaCodici(const QString &testo)
{
    QString t = testo;
    t.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList codici;
    for (const QString &c : t.split(QLatin1Char(','))) {
        if (!c.trimmed().isEmpty())
            codici << c.trimmed();
    }
    return codici;
}

// Indexes count from zero, so c[10] is the record's eleventh field. The VAT number is written
// twice, at 14 and at 30, and both must stay equal.
QStringList CampiRecordCICON(const Dichiarante &d)
{
    QStringList c = vuoti(CampiCICON);
    c[0] = d.cfDitta;
    c[2] = QStringLiteral("1");
    c[3] = c[4] = QStringLiteral("X");
    c[10] = platform::primiCaratteri(d.ragioneSociale, 60);
    c[14] = d.partitaIva;
    c[15] = QStringLiteral("2");
    c[16] = d.cfDichiarante;
    c[19] = c[20] = QStringLiteral("X");
    c[30] = d.partitaIva;
    c[31] = QStringLiteral("0");
    c[32] = d.codiceCarica;
    c[33] = d.cfIncaricato;
    c[35] = c[36] = QStringLiteral("X");
    c[43] = QStringLiteral("0");
    return c;
}

// The exclusion lists act on the taxable amounts alone; the VAT of an excluded code is still
// added. Rows of a type other than "D" or "C" are ignored.
Totali SommaRiassunto(const std::vector<RigaRiassuntoCom> &righe, const QStringList &esclusiVendite,
                      const QStringList &esclusiAcquisti)
{
    Totali t;
    for (const RigaRiassuntoCom &r : righe) {
        if (r.tipoIva == QLatin1String("D")) {
            if (!esclusiVendite.contains(r.codiceIva))
                t.imponibileVendite += r.imponibile;
            t.impostaVendite += r.imposta;
        } else if (r.tipoIva == QLatin1String("C")) {
            if (!esclusiAcquisti.contains(r.codiceIva))
                t.imponibileAcquisti += r.imponibile;
            Importo detraibile =
                r.imposta - r.imposta.percent(r.percIndetraibilita, 2, Rounding::HalfAwayFromZero); // Arrotonda
            if (detraibile != r.impostaDetr)
                detraibile = r.impostaDetr;
            t.impostaDetraibile += detraibile;
        }
    }
    return t;
}

// Interest is due on what remains to pay. With VAT due 1000, credit 400 and previous credit 100
// the base is 500, and a rate of 1 gives 5.00.
Importo InteressiTrimestrali(const DatiMese &m, bool ivaEsigDiff, bool gestFTFuoriMese)
{
    // A positive pro-rata replaces the ordinary credit with the reduced one, the same choice
    // CampiRecordCIPER makes for its credit field.
    Importo base = m.impostaADebito - (m.proRata > 0 ? m.impostaACreditoProRata : m.impostaACredito) -
                   m.creditoPrecedente + m.rimborsoRichiesto + m.importoCompensato;
    if (ivaEsigDiff)
        base = base - m.ivaEsigDiffDetrazione + m.ivaEsigDiffAddizione;
    if (gestFTFuoriMese)
        base = base - m.ftFuoriMeseDetrazione + m.ftFuoriMeseAddizione;
    // A period closing in credit bears no interest, so a negative base must not reach the
    // percentage.
    if (base < 0)
        base = 0;
    if (m.percInteressi.isZero())
        return 0;
    // One rounding, to the file's two decimals: rate x base / 100 exactly.
    return base.percent(m.percInteressi, 2, Rounding::HalfAwayFromZero);
}

// Builds one period's record: the sums come from the summary rows, the other amounts from the
// month's settlement and the parameters. The month in the parameters must be the one the
// settlement and the rows were read for.
QStringList CampiRecordCIPER(const ParametriCIPER &p, const DatiMese &m, const std::vector<RigaRiassuntoCom> &righe)
{
    const bool trimestrale = p.periodicita == 2;
    const Totali t = SommaRiassunto(righe, p.esclusiVendite, p.esclusiAcquisti);
    QStringList c = vuoti(CampiCIPER);
    c[0] = p.cfDitta;
    c[2] = QString::number(p.anno);
    c[3] = QStringLiteral("O");
    c[4] = trimestrale ? QStringLiteral("T") : QStringLiteral("M");
    // Month 4 is written "02" for a quarterly payer, as its quarter, and "04" for a monthly one.
    c[5] = trimestrale ? dueCifre((p.mese - 1) / 3 + 1) : dueCifre(p.mese);
    c[9] = ImportoFile(t.imponibileVendite);
    c[10] = ImportoFile(t.imponibileAcquisti);
    c[11] = ImportoFile(t.impostaVendite);
    c[12] = ImportoFile(m.proRata > 0 ? m.impostaACreditoProRata : t.impostaDetraibile);
    // Below one cent, or negative, the field stays empty instead of showing "0.00".
    if (p.debitoPrecedente >= Importo::fromCents(1))
        c[13] = ImportoFile(p.debitoPrecedente);
    // The previous credit goes to one of two fields and the other stays empty: index 15 for
    // January, or the first quarter, when it is carried over from the year before, otherwise 14.
    if (p.riportoCreditoAnnoPrecedente && p.mese == 1)
        c[15] = ImportoFile(m.creditoPrecedente);
    else
        c[14] = ImportoFile(m.creditoPrecedente);
    c[17] = ImportoFile(m.importoCompensato);
    if (trimestrale)
        c[18] = ImportoFile(InteressiTrimestrali(m, p.ivaEsigDiff, p.gestFTFuoriMese));
    // The method is written only along with a positive advance.
    if (m.accontoIvaDicembre > 0) {
        c[19] = ImportoFile(m.accontoIvaDicembre);
        if (m.metodoCalcoloAccontoIva > 0)
            c[21] = QString::number(m.metodoCalcoloAccontoIva);
    }
    return c;
}

// Success is told by the return value, not by the text: a monthly payer's month outside 1 to 12
// gives 0 with the warning still empty.
int TrimestreDaEsportare(LetturaComunicazione &l, int anno, int mese, int periodicita, QString &avviso)
{
    avviso.clear();
    int trimestre = 0;
    if (periodicita == 2) {
        if (mese != 1 && mese != 4 && mese != 7 && mese != 10) {
            avviso = QStringLiteral(
                "Attenzione: per la liquidazione IVA trimestrale si possono selezionare solo mesi di inizio trimestre. "
                "Anche il calcolo consolida solo mesi di inizio trimestre, pertanto se si è riusciti a selezionare un "
                "mese non corrispondente ad un inizio trimestre, significa che i calcoli sono avvenuti in modalità "
                "mensile");
            return 0;
        }
        trimestre = (mese - 1) / 3 + 1;
        const std::optional<int> c = l.Consolidamento(anno, mese);
        // A missing value and a stored 0 both count as not consolidated.
        if (!c || *c == 0) {
            avviso = QStringLiteral("Attenzione: il trimestre corrente non è consolidato");
            return 0;
        }
        return trimestre;
    }
    if (mese < 1 || mese > 12)
        return 0;
    trimestre = (mese - 1) / 3 + 1;
    // Checks all three months of the quarter that holds the given one, so month 5 checks 4, 5 and
    // 6; the first gap is named in the warning and ends the search.
    for (int m = (trimestre - 1) * 3 + 1; m <= trimestre * 3; ++m) {
        const std::optional<int> c = l.Consolidamento(anno, m);
        if (!c || *c == 0) {
            avviso = QStringLiteral("Attenzione: per il ") + QString::number(trimestre) +
                     QStringLiteral("° trimestre del ") + QString::number(anno) +
                     QStringLiteral(" manca il consolidamento ") + QStringLiteral("di ") + NomeMeseMinuscolo(m);
            return 0;
        }
    }
    return trimestre;
}

// For a quarterly payer, quarter 3 gives April of the same year and quarter 1 gives October of the
// year before.
std::vector<std::pair<int, int>> MesiDebitoPrecedente(int anno, int trimestre, int periodicita)
{
    std::vector<std::pair<int, int>> mesi;
    if (periodicita == 2) {
        if (trimestre == 1)
            mesi.emplace_back(anno - 1, 10);
        else
            mesi.emplace_back(anno, (trimestre - 2) * 3 + 1);
        return mesi;
    }
    for (int k = 0; k < 3; ++k) {
        // Quarter 2 yields months 3, 4 and 5; in quarter 1 the first step yields 0, which stands
        // for the previous December.
        const int m = (trimestre - 1) * 3 + k; // the month before the k-th month
        if (m == 0)
            mesi.emplace_back(anno - 1, 12);
        else
            mesi.emplace_back(anno, m);
    }
    return mesi;
}

} // namespace fiscal::comliq
