#pragma once
// The quarterly communication of the periodic VAT settlements, without a
// window: the declarant file (CI-CON, one record of 44 fields) and the
// period file (CI-PER, one record of 22 fields per month of the quarter, or
// one for a quarterly payer). Every field is followed by ";", one record a
// line ended by CR LF, the text in Windows-1252 (characters it cannot hold
// become "?"). Amounts are written "########0.00": "." as the decimal mark,
// no grouping, rounded once to the cent with halves away from zero.
//
// The figures come from the stored settlements (IVAMESI) and the
// consolidated VAT summary (RIASSIVA); every value is bound.

#include "platform/core/Importo.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace db {
class Database;
}

namespace fiscal::comliq {

using platform::Importo;

constexpr int CampiCICON = 44;
constexpr int CampiCIPER = 22;

// "1° Trimestre (Gen.-Mar.)" ... "4° Trimestre (Ott.-Dic.)".
QString NomeTrimestre(int trimestre);
// "gennaio" ... "dicembre".
QString NomeMeseMinuscolo(int mese);

// --- field conversions ------------------------------------------------------------
// The amount to the cent (halves away from zero), "." as decimal mark, no
// grouping: 1234.5 -> "1234.50", -0.004 -> "0.00".
QString ImportoFile(const Importo &valore);
// One record: each field followed by ";". A ";" inside a field would shift
// every later field: it becomes ","; line breaks become blanks.
QString Record(const QStringList &campi);
// The records as the file holds them: CP1252, each line ended by CR LF.
QByteArray ContenutoFile(const QStringList &records);
// Writes the file (created or replaced). Throws std::runtime_error with the
// input/output error.
void ScriviFile(const QString &percorso, const QStringList &records);

// --- file names ---------------------------------------------------------------------
// The firm name as the file names carry it: blanks and "." become "_", and so
// do path separators, wildcards, quotes and control characters.
QString NomeDittaFile(const QString &ragioneSociale);
struct NomiFile {
    QString ciCon, ciPer;
};
// D_CON_N.CSV and D_PER_MESE01_02_03_N.CSV (monthly) or D_PER_TRIM1_N.CSV
// (quarterly), D being the date as yyyymmdd.
NomiFile NomiFileProposti(const QString &ragioneSociale, const QDate &giorno, int periodicita, int trimestre);
// True when the text names a file inside the folder: not empty, no path
// separator, no "..", no control character, no wildcard.
bool NomeFileValido(const QString &nome);

// The codes of an exclusion list: ";" read as ",", blanks around dropped.
QStringList ListaCodici(const QString &testo);

// --- CI-CON ---------------------------------------------------------------------------
struct Dichiarante {
    QString cfDitta;        // FTE_CFCedente
    QString ragioneSociale; // FTE_RagSocCedente (its first 60 characters are written)
    QString partitaIva;     // FTE_PICedente
    QString cfDichiarante;
    QString codiceCarica;
    QString cfIncaricato;
};
QStringList CampiRecordCICON(const Dichiarante &d);

// --- CI-PER -----------------------------------------------------------------------------
// The IVAMESI row of a month (a NULL column, or a missing row, as 0).
struct DatiMese {
    Importo proRata, impostaACreditoProRata, impostaACredito, impostaADebito;
    Importo creditoPrecedente, rimborsoRichiesto, importoCompensato;
    Importo ivaEsigDiffDetrazione, ivaEsigDiffAddizione, ftFuoriMeseDetrazione, ftFuoriMeseAddizione;
    Importo percInteressi;
    Importo accontoIvaDicembre;
    int metodoCalcoloAccontoIva = 0;
};

// One summary row of the month (codes excluded by CODIVA.ESCLCOMUNICAZIVA
// already left out).
struct RigaRiassuntoCom {
    QString codiceIva;
    QString tipoIva; // TIPOREG.TIPOIVA: "D" sales, "C" purchases
    Importo imponibile, imposta, percIndetraibilita;
    Importo impostaDetr; // by the firm's method
};

struct ParametriCIPER {
    QString cfDitta;
    int anno = 0;
    int periodicita = 1; // 1 monthly, 2 quarterly
    int mese = 1;        // the record's month (a quarter's first month for a quarterly payer)
    Importo debitoPrecedente;
    bool riportoCreditoAnnoPrecedente = false;
    QStringList esclusiVendite, esclusiAcquisti;
    bool ivaEsigDiff = false;        // setting IvaEsigDiff "1"
    bool gestFTFuoriMese = false;    // setting AbilitaGestFTFuoriMese "1"
};

// The four sums of the summary rows (fields 10 to 13 before the pro-rata).
struct Totali {
    Importo imponibileVendite, imponibileAcquisti, impostaVendite, impostaDetraibile;
};
Totali SommaRiassunto(const std::vector<RigaRiassuntoCom> &righe, const QStringList &esclusiVendite,
                      const QStringList &esclusiAcquisti);
// The interest of a quarterly payer, rounded once to the cent (halves away
// from zero): the file writes it unrounded until its two decimals.
Importo InteressiTrimestrali(const DatiMese &m, bool ivaEsigDiff, bool gestFTFuoriMese);

QStringList CampiRecordCIPER(const ParametriCIPER &p, const DatiMese &m, const std::vector<RigaRiassuntoCom> &righe);

// The reading of the archive (LetturaComunicazione.h).
class LetturaComunicazione;

// The checks of "Esporta comunicaz." on the settlement's period: the
// quarter (1 to 4), or 0 with the warning in `avviso`.
int TrimestreDaEsportare(LetturaComunicazione &l, int anno, int mese, int periodicita, QString &avviso);

// The months whose stored debt the window proposes in its boxes: monthly,
// the month before each month of the quarter (December of the year before
// for January); quarterly, the previous quarter's first month. Pairs of
// year and month.
std::vector<std::pair<int, int>> MesiDebitoPrecedente(int anno, int trimestre, int periodicita);

} // namespace fiscal::comliq
