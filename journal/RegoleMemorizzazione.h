#pragma once
// The checks of a journal entry's store, without a screen: they read the
// entry (journal/VoceGiornale.h) and the archive's answers and give, in
// their order, what happens next: a refusal with its message and the field
// to correct, a question with its answers (Yes goes on), a notice (the
// store goes on). The journal window shows them through the interaction
// layer; a refusal, or an answer other than Yes, ends the store.

#include "journal/VoceGiornale.h"
#include "ledger/RegolePeriodo.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace journal {

// The field a refusal puts the focus on.
enum class CampoVoce {
    Nessuno,
    DataRegistrazione,
    Causale,
    AnnoCompLiqIva,
    MeseCompLiqIva,
    Importo,
    Imponibile,
    Cambio,
    Pagamento,
    Soggetto,
    DataDocumento,
    Movimenti,    // a cell of the plain rows (VerificaVoce::riga, colonna)
    MovimentiIva, // a cell of the VAT rows
};

struct EsitoRegola {
    enum class Tipo { Rifiuto, Domanda, Avviso };
    Tipo tipo = Tipo::Avviso;
    QString messaggio;
    CampoVoce campo = CampoVoce::Nessuno; // a refusal's field
    bool operator==(const EsitoRegola &) const = default;
};

// What the checks need of the archive, asked in the checks' order and only
// when a check needs it.
class ArchivioVoce {
public:
    virtual ~ArchivioVoce() = default;
    // The block date when the block is on (null: none).
    virtual QDate DataBlocco() = 0;
    // The date of the last year-end closing (null: none).
    virtual QDate DataUltimaChiusura() = 0;
    // The subject: none when the archive does not hold it, else whether a
    // supplier is subject to withholding tax.
    virtual std::optional<bool> Soggetto(bool fornitore, const QString &codice) = 0;
    // The VAT kind (TIPOREG.TIPOIVA) of a register type; null when none.
    virtual QString TipoIvaRegistro(const QString &tipo) = 0;
    // Another entry of the same purchase invoice: its number and date.
    struct Doppione {
        QString nRegistrazione;
        QDate dataRegistrazione;
    };
    virtual std::optional<Doppione> FatturaDoppia(qint64 codiceInterno, const QString &nDocumento,
                                                  const QDate &dataDocumento, const QString &tipoRegistro,
                                                  qint64 nRegistro, const QString &fornitore) = 0;
    // Whether a typed account is one of the chart's sub-accounts.
    virtual bool ContoAccettato(const QString &conto) = 0;
    // Whether the withholding archive holds the invoice.
    virtual bool EsisteFattRa(const QString &nDocumento, const QString &fornitore, const QDate &dataDocumento) = 0;
    // The VAT treasury accounts of the settings (empty: none).
    virtual QString ContoErarioIvaAcquisti() = 0;
    virtual QString ContoErarioIvaVendite() = 0;
    // The stored entry as the reopening entry of a logged year-end closing:
    // the closing's date, and the date and reason the closing's undo finds
    // it by; none when it is not one.
    struct Riapertura {
        QDate chiusura, apertura;
        QString causale;
    };
    virtual std::optional<Riapertura> RiaperturaDi(qint64 codiceInterno) = 0;
    // The stored entry as a completed reverse-charge purchase: the header
    // values its completion entries are found by, its VAT period (the
    // compensating sale's), and those entries ("n° " + number + " del " +
    // date); none when it is not one.
    struct Completamento {
        QString causale, fornitore, nDocumento;
        QDate dataDocumento, dataRegistrazione;
        int32_t annoCompLiqIva = 0, meseCompLiqIva = 0;
        QStringList registrazioni;
    };
    virtual std::optional<Completamento> CompletamentoDi(qint64 codiceInterno) = 0;
    // While the journal-print lock is on (BloccaReg "Solo giornale" or
    // "Giornale e reg.iva"): the definitive print of the journal book whose
    // range holds registration `numero` of `data` (none: the day's next
    // one), by day and number (a print may end in the middle of a day);
    // none when no print does, or the lock is off.
    virtual std::optional<ledger::StampaGiornaleDefinitiva> GiornaleStampato(const QDate &, std::optional<int>)
    {
        return std::nullopt;
    }
};

struct VerificaVoce {
    // In their order; the last one is a refusal when the entry is refused.
    std::vector<EsitoRegola> esiti;
    // The outcomes shown before the rows' signs are written back upper
    // case ("a", "d"), and whether the checks got that far.
    size_t esitiPrimaDeiSegni = 0;
    bool segniNormalizzati = false;
    // The rows whose sign is written back upper case, by table.
    std::vector<int> segniRighe, segniRigheIva;
    // The cell a refusal on a row's cell points at (-1: none).
    int riga = -1, colonna = -1;
    // The entry's values as the checks read them (valid when accepted).
    QDate dataRegistrazione, dataDocumento;
    qint64 nRegistrazione = 0;
    bool accettata() const { return esiti.empty() || esiti.back().tipo != EsitoRegola::Tipo::Rifiuto; }
};

// The store's checks in their order. The first refusal ends them; the
// questions and notices before it are given as they come.
VerificaVoce VerificaMemorizzazione(const VoceGiornale &voce, ArchivioVoce &archivio);

// The closed-period rules of the store (block date, then last closing) for
// registration date `data`: the refusal's message, empty when it passes.
// The checks run them first; the store runs them again once its questions
// and notices are answered, just before it writes, since another user may
// have closed the period meanwhile.
QString RifiutoPeriodoChiuso(const QDate &data, ArchivioVoce &archivio);

// The journal-print rule of an entry stored new or moved to another date:
// a date inside a range the journal book has printed definitively is
// refused while the journal-print lock is on (the book, printed on, would
// never carry the entry), naming the print's last date; judged on the
// entry's number on its day, so that a day printed up to a registration
// takes new entries after it. Empty when it
// passes; the store runs it again just before it writes, as the rules
// above.
QString RifiutoGiornaleStampato(const VoceGiornale &voce, const QDate &data, ArchivioVoce &archivio);

} // namespace journal
