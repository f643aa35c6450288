#pragma once
// The bank-data checks of a session's instalments, run before the RiBa file
// and before a schedule print: the notices they find (TSegnalazioniScad),
// the instalment's bank data against the customer's record
// (CheckDiscrepanzeDatiBancari) and what the RiBa file needs of the firm,
// of our bank and of each instalment (CheckRiBa). Neither writes anything.

#include "schedule/RecordScadenze.h"

#include <QDate>
#include <QString>

#include <stdexcept>
#include <vector>

namespace schedule { class TDataModuleScadPagF; }
namespace schedule {
struct SessioneRiba;
}

namespace schedule {

struct TSegnalazioniScad {
    QDate DataDocumento;
    QString NumeroDocumento;
    QString CodicePersona;
    int32_t NumeroRata = 0;
    QString Messaggio;
    bool Bloccante = false;
};

using ArrayOfSegnalazioniScad = std::vector<TSegnalazioniScad>;

// True when one of the notices forbids going on.
bool ContieneBloccanti(const ArrayOfSegnalazioniScad &segnalazioni);

// A check that cannot be run at all (company data or our bank unusable):
// the message is the one to show.
class ErroreControlloRiba : public std::runtime_error {
public:
    explicit ErroreControlloRiba(const QString &messaggio)
        : std::runtime_error(messaggio.toStdString()), m_messaggio(messaggio) {}
    const QString &messaggio() const { return m_messaggio; }

private:
    QString m_messaggio;
};

// The instalments of session `sessione` named by `chiavi`, in that order,
// against their customer's record: customer unknown, bank description, ABI
// and CAB that differ. Warnings only. Empties the list first.
void CheckDiscrepanzeDatiBancari(schedule::TDataModuleScadPagF &dm, int32_t sessione, const schedule::ArrayOfInteger &chiavi,
                                 ArrayOfSegnalazioniScad &segnalazioni);
// The same over the session's rows already read.
void CheckDiscrepanzeDatiBancari(const schedule::SessioneRiba &righe, const schedule::ArrayOfInteger &chiavi,
                                 ArrayOfSegnalazioniScad &segnalazioni);

// Our bank `nsBanca` and the firm's data (raising ErroreControlloRiba with
// the first that is missing, the list left empty), then per instalment the
// customer's tax identifiers and the ABI and CAB codes. Empties the list
// first.
void CheckRiBa(schedule::TDataModuleScadPagF &dm, int32_t nsBanca, int32_t sessione, const schedule::ArrayOfInteger &chiavi,
               ArrayOfSegnalazioniScad &segnalazioni);
// The same over the session's rows already read, with the payer they were
// read with.
void CheckRiBa(schedule::TDataModuleScadPagF &dm, int32_t nsBanca, const schedule::SessioneRiba &righe,
               const schedule::ArrayOfInteger &chiavi, ArrayOfSegnalazioniScad &segnalazioni);

} // namespace schedule
