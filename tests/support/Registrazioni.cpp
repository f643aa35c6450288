/*
 * Builds a journal entry in memory through chained setters and hands it to the registration
 * writer. The setters only fill the record or raise flags; nothing reaches the archive until
 * scrivi or riscrivi is called. Just before writing, comeDigitata turns the flags of a typed entry
 * into the block the writer reads. Writing one entry goes through the same code as writing many,
 * except when the caller brings its own transaction.
 */
#include "tests/support/Registrazioni.h"

#include "ledger/TScriviDBRegistrazione.h"

#include <algorithm>

namespace qt {

namespace {
// Inside the class the member importo hides this function, so the methods there call it as
// qt::importo.
platform::Importo importo(double v) { return platform::Importo::fromDouble(v); }
} // namespace

Registrazione::Registrazione(const QDate &data)
{
    m_r.PNota.DataRegistrazione = data;
}

Registrazione &Registrazione::chiave(int codiceInterno)
{
    m_r.PNota.CodiceInterno = codiceInterno;
    return *this;
}

Registrazione &Registrazione::numero(int nRegistrazione)
{
    m_r.PNota.NRegistrazione = nRegistrazione;
    return *this;
}

Registrazione &Registrazione::esercizio(const QString &esercizio)
{
    m_r.PNota.Esercizio = esercizio;
    return *this;
}

Registrazione &Registrazione::causale(const QString &causale)
{
    m_r.PNota.Causale = causale;
    return *this;
}

Registrazione &Registrazione::descrizione(const QString &descrizione)
{
    m_r.PNota.DescrizioneSupplementare = descrizione;
    return *this;
}

Registrazione &Registrazione::documento(const QString &numero, const QDate &data)
{
    // The date is replaced together with the number: a call without one leaves the record with a
    // null date.
    m_r.PNota.NDocumento = numero;
    m_r.PNota.DataDocumento = data;
    return *this;
}

// The protocol is set here too, so protocollo() belongs after this call: registroIva("V", 1)
// following protocollo(5) puts it back to 0.
Registrazione &Registrazione::registroIva(const QString &tipo, int numero, int protocollo)
{
    m_r.PNota.TipoRegistroIva = tipo;
    m_r.PNota.NRegistroIva = int16_t(numero);
    m_r.PNota.NProtocollo = protocollo;
    return *this;
}

Registrazione &Registrazione::protocollo(int nProtocollo)
{
    m_r.PNota.NProtocollo = nProtocollo;
    return *this;
}

Registrazione &Registrazione::cliente(const QString &codice)
{
    m_r.PNota.CodiceCliente = codice;
    m_r.PNota.FlagCliFor = 0;
    // The last call between cliente() and fornitore() decides this flag, but neither clears the
    // code the other has set.
    return *this;
}

Registrazione &Registrazione::fornitore(const QString &codice)
{
    m_r.PNota.CodiceFornitore = codice;
    m_r.PNota.FlagCliFor = 1;
    return *this;
}

Registrazione &Registrazione::importo(double totale, double imponibile)
{
    m_r.PNota.Importo = qt::importo(totale);
    m_r.PNota.Imponibile = qt::importo(imponibile);
    return *this;
}

Registrazione &Registrazione::divisa(int divisa, double cambio)
{
    m_r.PNota.Divisa = int16_t(divisa);
    m_r.PNota.Cambio = cambio;
    // Remembers that a rate was given, so that comeDigitata can tell a typed 0 from a rate left
    // empty.
    m_cambio = true;
    return *this;
}

Registrazione &Registrazione::pagamento(int codice)
{
    m_r.PNota.Pagamento = int32_t(codice);
    return *this;
}

Registrazione &Registrazione::competenzaIva(int anno, int mese)
{
    m_r.PNota.AnnoCompLiqIva = anno;
    m_r.PNota.MeseCompLiqIva = mese;
    return *this;
}

Registrazione &Registrazione::origine(const QString &lineaDocumento, int idDocumento)
{
    m_r.PNota.LineaDocumento = lineaDocumento;
    m_r.PNota.IdDocumento = idDocumento;
    return *this;
}

Registrazione &Registrazione::digitata()
{
    m_digitata = true;
    return *this;
}

Registrazione &Registrazione::note(const QString &note)
{
    m_note = note;
    // Notes exist only on a typed entry, so giving them makes the entry one, without a call to
    // digitata().
    m_digitata = true;
    return *this;
}

// Runs at writing time and not in digitata(), so that amounts and description count whatever the
// order of the setters. A block already in the record is kept as it is.
void Registrazione::comeDigitata()
{
    if (!m_digitata || m_r.PNota.Digitata)
        return;
    ledger::TPNotaDigitata d;
    // Notes given as an empty string stay empty; only when note() was never called does the
    // description stand in.
    d.Note = m_note.value_or(m_r.PNota.DescrizioneSupplementare);
    // Only the notes are changed, "dell'anno" becoming "dell´anno"; the header's description keeps
    // its apostrophe.
    d.Note.replace(QChar('\''), QChar(0x00B4));
    // Amounts left empty, as a 0 the writer leaves NULL.
    d.ImportoVuoto = m_r.PNota.Importo.isZero();
    d.ImponibileVuoto = m_r.PNota.Imponibile.isZero();
    // divisa(1, 0) counts as a typed rate of 0, while an entry that never called divisa() has its
    // rate marked empty.
    d.CambioVuoto = !m_cambio && m_r.PNota.Cambio == 0;
    m_r.PNota.Digitata = d;
}

Registrazione &Registrazione::piana(const QString &conto, const char *lato, double importo,
                                     const QString &descrizione)
{
    ledger::TPNotaMov m;
    m.Conto = conto;
    m.DareAvere = QString::fromLatin1(lato);
    m.ImportoTotale = qt::importo(importo);
    m.DescrizioneSupplementare = descrizione;
    // Rows are appended in call order, and the VAT code is left as the row type sets it.
    return riga(m);
}

Registrazione &Registrazione::dare(const QString &conto, double importo, const QString &descrizione)
{
    return piana(conto, "D", importo, descrizione);
}

Registrazione &Registrazione::avere(const QString &conto, double importo, const QString &descrizione)
{
    return piana(conto, "A", importo, descrizione);
}

Registrazione &Registrazione::iva(const QString &conto, const QString &dareAvere, const QString &codiceIva,
                                  double imponibile, double imposta, double totale)
{
    ledger::TPNotaMov m;
    m.Conto = conto;
    m.DareAvere = dareAvere;
    m.CodiceIva = codiceIva;
    m.Imponibile = qt::importo(imponibile);
    m.Imposta = qt::importo(imposta);
    m.ImportoTotale = qt::importo(totale);
    return riga(m);
}

Registrazione &Registrazione::senzaAttesa()
{
    m_senzaAttesa = true;
    return *this;
}

Registrazione &Registrazione::riga(const ledger::TPNotaMov &movimento)
{
    m_r.Movimenti.push_back(movimento);
    return *this;
}

// Writes a copy through the batch version and takes the record back only after the commit, so the
// key and number assigned can be read here. When the write throws, this object keeps the record it
// had.
qint64 Registrazione::scrivi(db::Database &archivio)
{
    std::vector<Registrazione> una{*this};
    scrivi(archivio, una);
    m_r = una.front().m_r;
    return m_r.PNota.CodiceInterno;
}

// senzaAttesa() has no effect on this road, since whether a lock is waited for was settled when
// the caller made its transaction. The entry stays only if the caller commits.
qint64 Registrazione::scrivi(db::Database &archivio, db::Transaction &transazione)
{
    comeDigitata();
    ledger::TScriviDBRegistrazione scrittore(nullptr, archivio, transazione,
                                             ledger::TScriviDBRegistrazione::Conferma::DalChiamante);
    scrittore.Scrivi(m_r);
    return m_r.PNota.CodiceInterno;
}

void Registrazione::scrivi(db::Database &archivio, std::vector<Registrazione> &registrazioni)
{
    // The entries share one transaction, so a single one marked senzaAttesa() makes the whole
    // batch fail at once on a held lock instead of waiting.
    const bool attesa = std::none_of(registrazioni.begin(), registrazioni.end(),
                                     [](const Registrazione &r) { return r.m_senzaAttesa; });
    db::Transaction tr(archivio, db::TransactionParams::readCommitted(attesa));
    // The writer lets the registration numbers' turns go when it is
    // destroyed, after the commit.
    ledger::TScriviDBRegistrazione scrittore(nullptr, archivio, tr,
                                             ledger::TScriviDBRegistrazione::Conferma::DalChiamante);
    try {
        for (Registrazione &r : registrazioni) {
            r.comeDigitata();
            scrittore.Scrivi(r.m_r);
        }
        tr.commit();
    } catch (...) {
        // The transaction may already have ended when the error arrives, so it is rolled back only
        // while active; the error then goes on to the caller.
        if (tr.active())
            tr.rollback();
        throw;
    }
}

// Works on this object's own record, not on a copy as scrivi does. The key must be in the record
// beforehand, from chiave() or from an earlier scrivi on the same object.
void Registrazione::riscrivi(db::Database &archivio)
{
    comeDigitata();
    db::Transaction tr(archivio, db::TransactionParams::readCommitted(!m_senzaAttesa));
    ledger::TScriviDBRegistrazione scrittore(nullptr, archivio, tr,
                                             ledger::TScriviDBRegistrazione::Conferma::DalChiamante);
    try {
        scrittore.Riscrivi(m_r);
        tr.commit();
    } catch (...) {
        if (tr.active())
            tr.rollback();
        throw;
    }
}

} // namespace qt
