#include "tests/support/Registrazioni.h"

#include "ledger/TScriviDBRegistrazione.h"

namespace qt {

namespace {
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
    m_r.PNota.NDocumento = numero;
    m_r.PNota.DataDocumento = data;
    return *this;
}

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

Registrazione &Registrazione::competenzaIva(int anno, int mese)
{
    m_r.PNota.AnnoCompLiqIva = anno;
    m_r.PNota.MeseCompLiqIva = mese;
    return *this;
}

Registrazione &Registrazione::piana(const QString &conto, const char *lato, double importo,
                                     const QString &descrizione)
{
    ledger::TPNotaMov m;
    m.Conto = conto;
    m.DareAvere = QString::fromLatin1(lato);
    m.ImportoTotale = qt::importo(importo);
    m.DescrizioneSupplementare = descrizione;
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
                                  double imponibile, double imposta)
{
    ledger::TPNotaMov m;
    m.Conto = conto;
    m.DareAvere = dareAvere;
    m.CodiceIva = codiceIva;
    m.Imponibile = qt::importo(imponibile);
    m.Imposta = qt::importo(imposta);
    return riga(m);
}

Registrazione &Registrazione::riga(const ledger::TPNotaMov &movimento)
{
    m_r.Movimenti.push_back(movimento);
    return *this;
}

qint64 Registrazione::scrivi(db::Database &archivio)
{
    std::vector<Registrazione> una{*this};
    scrivi(archivio, una);
    m_r = una.front().m_r;
    return m_r.PNota.CodiceInterno;
}

void Registrazione::scrivi(db::Database &archivio, std::vector<Registrazione> &registrazioni)
{
    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    // The writer lets the registration numbers' turns go when it is
    // destroyed, after the commit.
    ledger::TScriviDBRegistrazione scrittore(nullptr, archivio, tr,
                                             ledger::TScriviDBRegistrazione::Conferma::DalChiamante);
    try {
        for (Registrazione &r : registrazioni)
            scrittore.Scrivi(r.m_r);
        tr.commit();
    } catch (...) {
        if (tr.active())
            tr.rollback();
        throw;
    }
}

} // namespace qt
