#pragma once
// The failure of a rewrite or a delete of a journal entry, with the step
// that met it, as the registration writer raises it through
// ledger::ScritturaRegistrazioni.

#include "platform/db/Database.h"

#include <QString>

namespace ledger {

// The step of a rewrite or a delete that failed (ErroreScrittura::passo).
enum class PassoScrittura { AzzeramentoRighe, Righe, Testata };

class ErroreScrittura : public db::Error {
public:
    // A refusal raised by an exception of the archive is its sentence
    // alone, whatever step of the writer met it.
    ErroreScrittura(PassoScrittura passo, const QString &messaggio, const db::Error &causa)
        : db::Error(causa.eccezioneArchivio().isEmpty() ? messaggio : causa.message(), causa.codes(), causa.sqlCode()),
          passo(passo), testoDatabase(causa.message())
    {
        if (!causa.eccezioneArchivio().isEmpty())
            setEccezioneArchivio(causa.eccezioneArchivio(), causa.testoMotore());
    }
    PassoScrittura passo;
    QString testoDatabase; // the database's own text, without the writer's words
};

} // namespace ledger
