#pragma once
// Journal entries for a fixture that stands for what the program writes:
// built in memory and stored by the registration writer
// (ledger::TScriviDBRegistrazione), so that the archive holds them as the
// program would (the header's columns, the rows numbered 1, 2, 3 ..., the
// notes, the NULLs and zeros the writer stores). A fixture that means an
// archive another program wrote, or a broken one, keeps its own SQL.
//
//   const qint64 chiave = qt::Registrazione(QDate(2024, 3, 1))
//                             .causale("1")
//                             .documento("12", QDate(2024, 3, 1))
//                             .registroIva("V", 1, 5)
//                             .cliente("00000001")
//                             .dare("05001000001", 122)
//                             .iva("30001000001", "A", "22", 100, 22)
//                             .scrivi(archivio);
//
// The number is the date's next one and the key the generator's, unless
// given; the amounts of the header are left to the test.

#include "ledger/TRegistrazione.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace qt {

class Registrazione {
public:
    explicit Registrazione(const QDate &data);

    Registrazione &chiave(int codiceInterno);
    Registrazione &numero(int nRegistrazione);
    Registrazione &esercizio(const QString &esercizio);
    Registrazione &causale(const QString &causale);
    // The header's description (and its notes, as the writer stores them).
    Registrazione &descrizione(const QString &descrizione);
    Registrazione &documento(const QString &numero, const QDate &data = QDate());
    // The VAT register and the entry's protocol in it (0: none).
    Registrazione &registroIva(const QString &tipo, int numero, int protocollo = 0);
    Registrazione &protocollo(int nProtocollo);
    Registrazione &cliente(const QString &codice);
    Registrazione &fornitore(const QString &codice);
    Registrazione &importo(double totale, double imponibile = 0);
    // The currency and its exchange rate (a typed entry stores the rate
    // whole, 0 too; a generated one in single precision, 0 as none).
    Registrazione &divisa(int divisa, double cambio);
    Registrazione &pagamento(int codice);
    Registrazione &competenzaIva(int anno, int mese);
    // The invoice of the documents archive the entry was posted from (its
    // line and id).
    Registrazione &origine(const QString &lineaDocumento, int idDocumento);
    // As the journal window stores an entry typed by hand: the VAT code of a
    // plain row 0, the description also in the notes.
    Registrazione &digitata();
    // Notes apart from the description, as the journal window stores them
    // (a typed entry).
    Registrazione &note(const QString &note);

    // Plain rows: an amount on the debit or credit side of an account.
    Registrazione &dare(const QString &conto, double importo, const QString &descrizione = QString());
    Registrazione &avere(const QString &conto, double importo, const QString &descrizione = QString());
    // A VAT row: its code, taxable amount and tax on a side ("D" or "A"),
    // and the total where the row carries one.
    Registrazione &iva(const QString &conto, const QString &dareAvere, const QString &codiceIva, double imponibile,
                       double imposta, double totale = 0);
    // Written by a transaction that waits for no lock: a lock another
    // attachment holds in the way is an error at once (what another user
    // stores while a window holds its locks), never a wait.
    Registrazione &senzaAttesa();

    // Any row, as the writer takes it.
    Registrazione &riga(const ledger::TPNotaMov &movimento);

    // The record, for a column the calls above do not set.
    ledger::TRegistrazione &record() { return m_r; }

    // Writes the entry through the registration writer in a transaction of
    // its own, committed; returns its key (the number assigned is in
    // record()). Throws the writer's errors, with nothing written.
    qint64 scrivi(db::Database &archivio);
    // Writes the entry in the caller's transaction, as a road that writes
    // entries and their marks together: nothing committed or undone here.
    qint64 scrivi(db::Database &archivio, db::Transaction &transazione);
    // Many entries in one transaction (a journal of hundreds), committed
    // once; nothing is kept when one of them fails.
    static void scrivi(db::Database &archivio, std::vector<Registrazione> &registrazioni);
    // Rewrites the stored entry of the key given (chiave()) as the program
    // stores an entry edited: every column of its header from the record,
    // its rows replaced. Committed; throws the writer's errors.
    void riscrivi(db::Database &archivio);

private:
    void comeDigitata();
    Registrazione &piana(const QString &conto, const char *lato, double importo, const QString &descrizione);
    ledger::TRegistrazione m_r;
    bool m_digitata = false;
    std::optional<QString> m_note;
    bool m_cambio = false;
    bool m_senzaAttesa = false;
};

} // namespace qt
