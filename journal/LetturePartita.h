#pragma once
// What the journal-entry window and its frames read from the archive: the
// list of entries and the rows of one, a new entry's placeholder, the
// subjects, the VAT registers' kind, the protocols in use, the withholding
// records of a supplier's invoice, the documents behind an entry and the
// transfers already made. Every read runs in the transaction the caller
// passes, so that the window keeps choosing which snapshot it reads.

#include "platform/core/Importo.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace journal {
struct CriteriRicerca;
}

namespace journal::partita {

// The list of entries; with `criteri`, only those the search's criteria
// take (their values bound in `params`, their description in
// `descrizione`).
db::Sql TestoRegistrazioni(const CriteriRicerca *criteri, QVariantMap &params, QString &descrizione);
// The rows of entry :CODICE without a VAT code, and those with one.
db::Sql TestoMovimentiConti();
db::Sql TestoMovimentiIva();
// The rows of a ledger card session :CODICESESSIONE.
db::Sql TestoRighePartitario();

struct Segnaposto {
    QDate dataRegistrazione;
    QString nRegistrazione;
    QString esercizio; // trimmed
    QString causale;   // empty when it has none
};
// A new entry's placeholder, by internal code.
std::optional<Segnaposto> LeggiSegnaposto(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno);

// What the guards of a stored entry look at, as the entry is now: its
// registration date and its print mark (0 when empty).
struct StatoGuardie {
    QDate dataRegistrazione;
    qint64 nRigaBollato = 0;
};
std::optional<StatoGuardie> LeggiStatoGuardie(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno);

struct Soggetto {
    QString ragioneSociale;
    bool ritenuta = false; // a supplier with withholding tax
};
// A supplier (or a customer when `fornitore` is false) by code; only a
// supplier can have withholding tax.
std::optional<Soggetto> LeggiSoggetto(db::Database &archivio, db::Transaction &tr, bool fornitore,
                                      const QString &codice);
// The name of a supplier (or customer); empty when the subject is unknown or
// has none stored.
std::optional<QString> RagioneSociale(db::Database &archivio, db::Transaction &tr, bool fornitore,
                                      const QString &codice);
bool SoggettoEsiste(db::Database &archivio, db::Transaction &tr, bool fornitore, const QString &codice);
// Whether a supplier is marked as subject to withholding tax.
bool FornitoreConRitenuta(db::Database &archivio, db::Transaction &tr, const QString &codice);

// The kind of a VAT register type ("C" purchases, trimmed); empty when the
// type is unknown.
std::optional<QString> TipoIvaRegistro(db::Database &archivio, db::Transaction &tr, const QString &tipo);

// Whether another entry than `codiceInterno` of the register dated in
// `anno` holds the protocol.
bool ProtocolloUsato(db::Database &archivio, db::Transaction &tr, const QString &tipo, qint64 numero, int anno,
                     qint64 codiceInterno, qint64 protocollo);
// The last year in which the register gave protocols, 0 for none.
int UltimoAnnoProtocolli(db::Database &archivio, db::Transaction &tr, const QString &tipo, qint64 numero);

// The settings that tell an older closing's reopening from the user's
// entries of its day: the reason of the patrimonial closing (CauChiuConPat)
// and the closing and opening balance accounts (BilancioChiusuraConto,
// BilancioAperturaConto), as stored.
struct ChiusuraPatrimoniale {
    QString causale;
    QString contoChiusura;
    QString contoApertura;
};
// The closing date of the logged year-end closing whose reopening entry
// `codiceInterno` is (dated on the log's reopening date, on the reopening
// reason `causaleApertura`, the setting CauApConPat); null when it is none.
// A closing that recorded the registrations it wrote owns those alone. One
// logged without that list owns its day's entries of the reason as its undo
// takes them: all of them when there are no more than its two, else those
// that mirror its patrimonial closing (sides reversed, the closing balance's
// account read as the opening balance's); with `patrimoniale` unknown, all.
QDate ChiusuraDellaRiapertura(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno,
                              const QString &causaleApertura, const ChiusuraPatrimoniale &patrimoniale = {});

// Whether an entry other than `codiceInterno` with a VAT register belongs to
// the same document of the same subject (customer, or supplier with
// `fornitore`) and, when `tipoDocumento` is given ("FT", "NC", as
// TipoDocumentoScadenze names it), of the same kind: a credit note with the
// invoice's number is another document.
bool AltreRegistrazioniDelDocumento(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno,
                                    bool fornitore, const QString &soggetto, const QDate &dataDocumento,
                                    const QString &numeroDocumento, const QString &lineaDocumento,
                                    const QString &tipoDocumento = QString());

struct RataRitenuta {
    QString id;
    platform::Importo daPagare; // invoice total less withholding and ENASARCO
    QDate dataPagamento;        // null: not paid
};
// The withholding record of the first instalment of a supplier's invoice.
std::optional<RataRitenuta> PrimaRataRitenuta(db::Database &archivio, db::Transaction &tr, const QDate &dataFattura,
                                              const QString &numeroFattura, const QString &fornitore);
// Whether the record `id` is still an instalment of that invoice of that
// supplier (the first one, or the one picked from the unpaid list), and the
// supplier still has withholding tax.
bool RataRitenutaDelDocumento(db::Database &archivio, db::Transaction &tr, qint64 id, const QString &fornitore,
                              const QDate &dataFattura, const QString &numeroFattura);

struct DatiRitenuta {
    platform::Importo percImponibile;
    platform::Importo percRitenuta;
    platform::Importo percEnasarco; // zero unless the reason has ENASARCO
};
// The withholding rates of a supplier's reason; empty when the supplier is
// unknown.
std::optional<DatiRitenuta> DatiRitenutaFornitore(db::Database &archivio, db::Transaction &tr,
                                                  const QString &fornitore);
// The taxable amount of an entry's rows on one VAT code.
platform::Importo ImponibileCodiceIva(db::Database &archivio, db::Transaction &tr, qint64 codiceRegistrazione,
                                      qint64 codiceIva);
// The VAT of an entry's rows, Dare positive.
platform::Importo ImpostaRegistrazione(db::Database &archivio, db::Transaction &tr, qint64 codiceRegistrazione);

struct CassaPrevidenza {
    platform::Importo contributo;
    platform::Importo imponibile;
};
// The pension fund of a supplier's purchase invoice, when the invoice is
// there.
std::optional<CassaPrevidenza> CassaFatturaAcquisto(db::Database &archivio, db::Transaction &tr,
                                                    const QDate &dataDocumento, const QString &numeroDocumento,
                                                    const QString &fornitore);

struct DocumentoRegistrazione {
    qint64 id = 0;
    QString linea;
};
// The purchase (`acquisto`) or sales invoice the entry was posted from.
std::optional<DocumentoRegistrazione> DocumentoDellaRegistrazione(db::Database &archivio, db::Transaction &tr,
                                                                  bool acquisto, qint64 codiceInterno);

// The registration number of a customs-bill transfer already made: same
// day and reason and, for a bill with a document, the transfer of that
// document (its whole number `documento` and date); for a bill without one,
// the same amount. A transfer stored without its bill's document is found
// by its description `descrizione` as stored (`descrizioneIntera`: nothing
// of it was cut), or, cut, by that and the amount: then it stands for one
// bill of those it may be of (bills of the reason `causaleBolle` of that
// day and amount, whose description is cut to the same text, without a
// transfer of their own document), the first by key, so that the others
// are still transferred; `bolla` is this bill's key.
std::optional<QString> GiroBollaPresente(db::Database &archivio, db::Transaction &tr, const QDate &data,
                                         qint64 causale, const platform::Importo &importo, const QString &documento,
                                         const QDate &dataDocumento, const QString &descrizione,
                                         bool descrizioneIntera, qint64 causaleBolle = 0, qint64 bolla = 0);

} // namespace journal::partita
