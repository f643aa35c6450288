#pragma once
// The RiBa presentation file of the CBI standard: fixed-width records of 120
// characters (header "IB"; per instalment "14", "20", "30", "40", "50",
// "51", "70"; trailer "EF"), written in plain ASCII, each line followed by
// CR LF.
//
// A text longer than its field gives its first characters. An amount that
// does not fit its positions (negative, or too large) would shift the
// record's later fields: it is refused with a blocking notice naming the
// instalment, and no line is produced; so is a bill without a due date,
// which record "14" would carry as blanks. Credit-note instalments are not
// bills, a bill of nothing asks the bank for nothing, and a bill already
// collected (paid), returned unpaid or presented (issued) must not be asked
// for again: they are left out of the file (and of its marks), each with a
// warning. A bill whose only posting is its registration among the
// bills (the invoice's posting) or its transfer to the bank has still to be
// presented: its posted mark keeps it out of nothing.

#include "schedule/ControlliRiba.h"
#include "schedule/RecordScadenze.h"
#include "schedule/RigheRiba.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QStringList>

#include <deque>
#include <vector>

class TTabXForm;
namespace schedule { class TDataModuleScadPagF; }

namespace schedule {

// The company settings the file reads (TABX, company-wide).
struct ImpostazioniRiba {
    QString percorsoExport;   // PercorsoExportRIBA
    QString ragSoc, indirizzo, cap, citta, provincia, piCedente, cfCedente;
    QString codTesta = QStringLiteral("IB"), codCoda = QStringLiteral("EF");
    QString codiceSIA, nomeSupporto;
    int posCinRecord14 = 1;
    bool provinciaSeparata = false;
    QString provinciaIntendenza, numAutorizzIntendenza;
    QDate dataConcessIntendenza; // null: none
    int separatoreDecimali = 0;
    QString separatoreSpecificato;
    bool codPersAlternativo = false;

    static ImpostazioniRiba Leggi(TTabXForm &sessione);
};

// The amount in `larghezza` positions with two decimals and the decimal
// comma (1234.5 in 13: "0000001234,50"), then turned by the setting
// RIBA_SeparatoreDecimali: 1 a "." becomes ",", 2 the separator removed and
// a "0" in front (cents), 3 the separator replaced by `specificato`. A
// negative amount gets a leading "-" (one position more).
QString FormattaImportoRiba(int larghezza, const Importo &importo, int separatoreDecimali = 0,
                            const QString &specificato = QString());

// One instalment as the file reads it.
struct RataRiba {
    int32_t codiceInterno = 0;
    QDate dataDocumento;
    QString numeroDocumento;
    int32_t numeroRata = 0;
    QString codicePersona;
    bool notaCredito = false;
    bool pagata = false;         // PAGATO 1 (paid) or 3 (unpaid, then paid)
    bool insoluta = false;       // PAGATO 2 (returned unpaid)
    bool emessa = false;         // EMESSARICHIESTAPAGAMENTO: presented in an earlier file
    bool contabilizzata = false; // CONTABILIZZATO: no bar to the file
    Importo importo;
    QDate dataScadenza;
    QString abi, cab, contoCorrente, descrizioneBanca, note;
    QString ragSoc, indirizzo, capCliente, cittaCliente, provinciaCliente, idFiscale;
};

// The file composed: its lines (120 characters each) and what it holds;
// `chiavi` are the instalments written, in file order. With a blocking
// notice among `segnalazioni` there are no lines.
struct FlussoRiba {
    RigheRiba righe;
    ArrayOfInteger chiavi;
    Importo totale;
    ArrayOfSegnalazioniScad segnalazioni;
};

// Whether the file takes the instalment: a bill the bank may still collect
// (not a credit note, neither collected nor returned unpaid nor presented
// already, of some amount), posted or not.
bool NelFlussoRiba(const RataRiba &rata);

// A bank code of `cifre` digits and nothing else. An ABI or CAB code that
// is not five digits (an ABI of four takes a zero in front) names another
// branch once the file's zero-filling has turned it into digits.
bool CodiceBancaDiCifre(const QString &codice, qsizetype cifre);
// ABI and CAB codes the file can carry: ABI of five digits or four, CAB of
// five.
inline bool AbiRiba(const QString &abi) { return CodiceBancaDiCifre(abi, 5) || CodiceBancaDiCifre(abi, 4); }
inline bool CabRiba(const QString &cab) { return CodiceBancaDiCifre(cab, 5); }

FlussoRiba ComponiFlussoRiba(const ImpostazioniRiba &imp, const TBanca &nsBanca, const QDate &oggi,
                             const std::vector<RataRiba> &rate);

// The file's bytes: each line in ASCII followed by CR LF.
inline const QByteArray &TestoFileRiba(const RigheRiba &righe) { return righe.dati(); }

// The instalments of the session that the file takes (stand-alone
// instalments and group heads), in the session's row order.
ArrayOfInteger ChiaviRiba(TDataModuleScadPagF &dm, int32_t sessione);

// One instalment of a session as the file and its checks read it.
struct RigaSessioneRiba {
    RataRiba rata;               // with the payer the file names
    bool nelFlusso = false;      // stand-alone or group head (CODICEINTRAGGRUPP <= 0)
    QString codicePersona;       // the instalment's own customer
    bool clienteCodificato = false;
    QString clienteDescrBanca, clienteAbi, clienteCab; // of that customer's record
    QString pi, piEstera, cf;    // of the payer's record
};

// A session's instalments read once, in the session's row order, for the
// key list, both checks and the file: each read of its own would go over
// every row again.
struct SessioneRiba {
    bool codPersAlternativo = false;
    std::deque<RigaSessioneRiba> righe; // rows stay where they were built
    QHash<int32_t, size_t> perChiave; // a key read twice: its later row
    const RigaSessioneRiba *riga(int32_t chiave) const;
};

// The payer is the alternative one when `codPersAlternativo`.
SessioneRiba LeggiSessioneRiba(TDataModuleScadPagF &dm, int32_t sessione, bool codPersAlternativo);

// ComponiFlussoRiba of RateRiba(sessione, chiavi), the instalments taken
// where they are.
FlussoRiba ComponiFlussoRiba(const ImpostazioniRiba &imp, const TBanca &nsBanca, const QDate &oggi,
                             const SessioneRiba &sessione, const ArrayOfInteger &chiavi);

// ChiaviRiba over rows already read.
ArrayOfInteger ChiaviRiba(const SessioneRiba &sessione);

// The instalments named by `chiavi`, in that order; a key not in the
// session is left out.
std::vector<RataRiba> RateRiba(const SessioneRiba &sessione, const ArrayOfInteger &chiavi);

// The text as the file may carry it: plain ASCII, one character for one
// (accents dropped, the stored "´" back to an apostrophe, anything else a
// blank).
QString TestoRiba(const QString &testo);

} // namespace schedule
