#pragma once
// The documents data module: the routines the document-processing data
// module uses when it builds or posts a document row (article lookup, row
// amounts), the invoice headers and their numbering, the VAT summary and
// totals. Nothing in the module creates one: its creator (the documents side
// of the suite, quadrel-documenti, the tests) hands it the session and the
// stock data module, sets the kit switch and the kit-row prefix, and gives it
// to the document-processing data module.
//
// The lookups read through a transaction of their own (QueryAux3's), rolled
// back and started again before each, so that they see what is committed.

#include "platform/core/Importo.h"
#include "platform/core/Interlocutore.h"
#include "platform/db/Database.h"
#include "stock/TArticolo.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TTabXForm;
namespace stock { class TDataModuleMagF; }

namespace stock {
class RiproduttoreSuoni;
struct SerieNumerazione;
}

namespace stock {

class TDataModuleVusk : public QObject {
    Q_OBJECT
public:
    TDataModuleVusk(QObject *owner, TTabXForm *sessione);
    ~TDataModuleVusk() override;

    TTabXForm *Sessione() const { return m_sessione; }
    stock::TDataModuleMagF *DataModuleMagF() const { return m_magf; }
    void SettaDataModuleMagF(stock::TDataModuleMagF *magf) { m_magf = magf; }
    // Who hears what this module's roads tell while they go on, their
    // errors and questions included: bound by whoever creates the module
    // (to the screen with ui::interlocutore()); unbound, nothing is told and
    // a question takes its default answer. A road still returns its failure.
    const platform::Interlocutore &Interlocutore() const { return m_interlocutore; }
    void SettaInterlocutore(platform::Interlocutore i) { m_interlocutore = std::move(i); }

    // Set by the creator; nothing in the module writes them.
    bool DistinteAbilitate = false;
    QString PrefissoRigaDistinta;

    // The player of the lookup's error sound (aplay unless replaced; the
    // data module does not own a replacement).
    stock::RiproduttoreSuoni *StockAudioPlayer() const { return m_player; }
    void SettaStockAudioPlayer(stock::RiproduttoreSuoni *p);

    // A company setting (per user: the session user's row).
    void ValoreTabX(const QString &nome, bool perUtente, QString &valore);

    // Fills fields Codice2 to QuantitaPresente of `articolo` for its code and
    // extension (the present stock of the stock data module's current
    // warehouse and opening, 0 without a progressive row). False when the
    // article does not exist: `errore` is "Articolo inesistente" (after the
    // error sound) only with "ControlloTestoDoc1" = "1". A sound file that
    // cannot be opened throws std::runtime_error, a failing read db::Error.
    bool DecodificaArticolo(stock::TArticolo &articolo, QString &errore);

    // Row amounts, one per document kind: price x quantity less the three
    // cascaded discounts, rounded once to the stock data module's Decimali
    // (2 without one).
    platform::Importo CalcolaImportoRigaDDT(const platform::Importo &prezzo, const platform::Importo &quantita,
                                            const platform::Importo &s1, const platform::Importo &s2,
                                            const platform::Importo &s3);
    platform::Importo CalcolaImportoRigaDDTCar(const platform::Importo &prezzo, const platform::Importo &quantita,
                                               const platform::Importo &s1, const platform::Importo &s2,
                                               const platform::Importo &s3);
    platform::Importo CalcolaImportoRigaFattura(const platform::Importo &prezzo, const platform::Importo &quantita,
                                                const platform::Importo &s1, const platform::Importo &s2,
                                                const platform::Importo &s3);
    platform::Importo CalcolaImportoRigaFatturaCar(const platform::Importo &prezzo,
                                                   const platform::Importo &quantita, const platform::Importo &s1,
                                                   const platform::Importo &s2, const platform::Importo &s3);
    platform::Importo CalcolaImportoRigaOrdF(const platform::Importo &prezzo, const platform::Importo &quantita,
                                             const platform::Importo &s1, const platform::Importo &s2,
                                             const platform::Importo &s3);
    platform::Importo CalcolaImportoRigaOrdC(const platform::Importo &prezzo, const platform::Importo &quantita,
                                             const platform::Importo &s1, const platform::Importo &s2,
                                             const platform::Importo &s3);
    platform::Importo CalcolaImportoRigaCorrisp(const platform::Importo &prezzo, const platform::Importo &quantita,
                                                const platform::Importo &s1, const platform::Importo &s2,
                                                const platform::Importo &s3);

    // --- invoice numbering and headers ------------------------------------------
    // The headers' INSERT, their totals' UPDATE and the empty header's
    // DELETE are the headers' writer's (stock::ScritturaDocumenti), run in
    // the transactions named below; the turns and commits are these calls'.
    // The next number of a series in FATTURE / FATTURECAR for a document
    // date, from what is committed now (not reserved: the header inserts
    // number under the series' turn).
    void ProssimoNumeroFattura(const QString &serie, QString &numero, const QDate &data);
    void ProssimoNumeroFatturaCar(const QString &serie, QString &numero, const QDate &data);
    // A bare invoice header with the next key and number, committed at once
    // in a transaction of its own (the session's main transaction, which
    // holds the windows' pending work, is not committed; its reads see the
    // header once it starts again). The key is set as soon as it is drawn. The series' turn is held from the reading of the
    // highest number until the header is committed: two users never get one
    // number. Failures are shown; false.
    bool InserisciTestataFattura(QString &chiave, const QString &serie, const QDate &data, const QString &tipo);
    bool InserisciTestataFatturaCar(QString &chiave, const QString &serie, const QDate &data, const QString &tipo);
    bool InserisciTestataFatturaCarNum(QString &chiave, const QString &numero, const QDate &data,
                                       const QString &serie, const QString &tipo);
    // The longest wait for a series' turn, in seconds.
    int AttesaTurnoSecondi = 30;
    // A bare numbered header written in `tr`, a read-committed waiting
    // transaction of the caller's in which nothing is written yet (it is
    // restarted while the turn is waited for): the series' turn is taken in
    // it, so that the number stays this header's until the caller ends `tr`
    // and whatever completes the header commits with it. A given `numero`
    // takes no turn (empty: no number). `colonne` and `valori` complete the
    // header in the same INSERT (a column of the bare header named there
    // takes the value given); `chiave`, when given, receives the new key as
    // soon as it is drawn, before the INSERT. The new key; failures throw
    // db::Error, nothing shown.
    // `ritorno` names columns of the header as written (the archive's
    // defaults and triggers included), read back by the INSERT itself into
    // `ritornati`.
    // A header that a failed transfer left without rows, deleted under its
    // series' turn in a transaction of its own, committed, when it still
    // has no rows and is still `parte`'s (its customer, a purchase
    // invoice's supplier): its number is not left on an empty invoice, and
    // is given back when it is its series' highest. Its number ("" when it
    // had none) when it went; a null text when it stays (nothing shown).
    // A sales invoice's header numbered there is deleted only while its
    // number is its series' highest of the year, which the next invoice
    // takes again: a number below it would be left a hole in the series, so
    // such a header stays (a null text).
    QString EliminaTestataVuota(bool acquisti, qint64 chiave, const QString &parte);
    // A header made without a number given the next of its series, under
    // the series' turn taken in `tr` (a read-committed waiting transaction
    // of the caller's in which nothing is written yet): the number is the
    // header's only when the caller commits `tr`, with whatever fills the
    // header; undone, it is taken by the next invoice. A header another
    // unit numbered meanwhile keeps its number. The header's number; a
    // header that is not there, or a turn not to be had, throws db::Error.
    // A sales document dated before its series' last numbered one (of its
    // year, with yearly numbering) is refused by these calls with
    // stock::DataFuoriSerie (InserisciTestataFattura shows it; false):
    // numbered, a later number would carry an earlier date. A sales header
    // made without a number is refused so when it is written. A kind of
    // document the archive does not know is refused by every header writer
    // with stock::TestataNonValida before anything is written or numbered.
    QString NumeraTestataFattura(db::Transaction &tr, bool acquisti, qint64 chiave);
    QString ScriviTestataFattura(db::Transaction &tr, bool acquisti, const QString &serie, const QDate &data,
                                 const QString &tipo, const QString *numero = nullptr,
                                 const QStringList &colonne = {}, const QVariantList &valori = {},
                                 QString *chiave = nullptr, const QStringList &ritorno = {},
                                 QVariantList *ritornati = nullptr);

    // --- VAT summary, totals and discounts ----------------------------------------
    // The five VAT slots and the totals of a sales (purchase) invoice from its
    // rows, written in `tr` (null: the session's main transaction, whose
    // uncommitted rows the totals must count: they are the caller's unit),
    // committed there retaining with `commit`. More than five VAT codes: the error,
    // nothing written, false. A failed update: errore.sql, the error, false
    // (rolled back retaining with `commit`).
    bool CalcolaTotaliFattura(const QString &chiave, bool commit);
    bool CalcolaTotaliFatturaTr(const QString &chiave, bool commit, db::Transaction *tr);
    bool CalcolaTotaliFatturaCar(const QString &chiave, bool commit);
    bool CalcolaTotaliFatturaCarTr(const QString &chiave, bool commit, db::Transaction *tr);

    // The invoice's rows of one VAT code: the code, its rate (none when the
    // code is unknown), its short description and the rows' taxable total.
    struct GruppoIva {
        QString codice;
        bool conAliquota = false;
        platform::Importo aliquota;
        QString descrizione;
        platform::Importo imponibile;
    };
    // The invoice's VAT codes as the totals read them, largest taxable
    // total first, from a query whose columns are named CODIVA, ALIQUOTA,
    // DESCRIZIONERIDOTTA and IMPONIBILE.
    static QString SelezioneGruppiIva(const QString &righe, const QString &chiave);
    static GruppoIva GruppoIvaDa(const db::Query &q);

    // What a transfer of a note adds to its invoice's header, written with
    // the totals by one UPDATE: the note's expenses, and the stamp duty
    // when the exempt rows (VAT code `ivaEsente`) pass `minimo` and the
    // header admits it.
    struct AggiunteTestata {
        platform::Importo trasporto, imballo;
        QString ivaEsente;
        platform::Importo minimo, bollo;
        bool bolloAmmesso = false;
        // The header's values the totals start from, when the caller read
        // them in `tr` already (ColonneTestataTotali); the setting
        // "CriterioCodIVASpese", when the caller read it with its own.
        std::optional<std::vector<QVariant>> testata;
        std::optional<QString> criterioSpese;
        // The invoice's VAT codes, when the caller read them in `tr` after
        // writing its rows (SelezioneGruppiIva, in its order).
        std::optional<std::vector<GruppoIva>> gruppi;
    };
    // The header columns the totals start from, in the order `testata`
    // holds them.
    static QStringList ColonneTestataTotali(bool acquisti);
    // The header's totals as CalcolaTotaliFattura(Car)Tr computes them, with
    // `aggiunte` when given: the UPDATE's assignments and their values
    // (without its WHERE), and whether the stamp duty is among them. False,
    // with the message shown, when the rows have more than five VAT codes.
    bool ComponiTotali(bool acquisti, const QString &chiave, db::Transaction &tr, const AggiunteTestata *aggiunte,
                       QStringList &assegnazioni, QVariantList &valori, bool *bollo = nullptr);
    platform::Importo ValoreScontoPagamento(const QString &codice);
    platform::Importo ValoreScontoCliente(const QString &codice, bool notaCredito);
    platform::Importo CalcolaPercScontoDocumento(const QString &pagamento, const QString &cliente, bool notaCredito);
    // The same from the payment's and the customer's discounts read by the
    // caller (null: no such payment or customer) and the setting
    // "ScontiDaClienteFattura".
    static platform::Importo ScontoDocumento(const QVariant &scontoPagamento, const QVariant &scontoCliente,
                                             const QString &scontiDaCliente, bool notaCredito);

    // The lookups' own transaction, restarted: it sees what is committed now.
    db::Transaction &QueryAux3Fresca();

private:
    db::Database &archivio() const;
    int decimali() const;
    // `letta`: the series' settings, when the caller read them in `tr`.
    // `inOrdine` (sales documents, under the series' turn): a date before
    // that of the series' last numbered document throws
    // stock::DataFuoriSerie, so that a later number never carries an
    // earlier date.
    QString prossimoNumero(bool acquisti, const QString &serie, const QDate &data, db::Transaction &tr,
                           const stock::SerieNumerazione *letta = nullptr, bool inOrdine = false);
    // The series' last numbered sales document dated after `data` (of
    // `data`'s year, with yearly numbering): stock::DataFuoriSerie.
    void controllaOrdine(const QString &serie, bool perData, const QDate &data, db::Transaction &tr);
    bool calcolaTotali(bool acquisti, const QString &chiave, bool commit, db::Transaction *tr);
    // A kind of document named that no series of TIPIDOC has:
    // stock::TestataNonValida, read in `tr` (started).
    void controllaTipo(db::Transaction &tr, const QString &tipo);
    bool inserisciTestata(bool acquisti, QString &chiave, const QString &serie, const QDate &data,
                          const QString &tipo, const QString *numeroDato);
    void scriviTestata(db::Transaction &tr, bool acquisti, const QString &chiave, const QString &serie,
                       const QDate &data, const QString &numero, const QString &tipo,
                       const QStringList &colonne = {}, const QVariantList &valori = {},
                       const QStringList &ritorno = {}, QVariantList *ritornati = nullptr);
    platform::Importo importo(const platform::Importo &prezzo, const platform::Importo &quantita,
                              const platform::Importo &s1, const platform::Importo &s2,
                              const platform::Importo &s3) const;

    TTabXForm *m_sessione;
    stock::TDataModuleMagF *m_magf = nullptr;
    std::unique_ptr<stock::RiproduttoreSuoni> m_aplay;
    stock::RiproduttoreSuoni *m_player;
    std::unique_ptr<db::Transaction> m_aux3;
    platform::Interlocutore m_interlocutore;
};

} // namespace stock
