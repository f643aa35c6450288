#include "stock/TDataModuleVusk.h"

#include "framework/session/TTabXForm.h"

#include <QElapsedTimer>
#include "platform/ui/Interaction.h"
#include "stock/ImportoRiga.h"
#include "stock/NumerazioneDocumenti.h"
#include "stock/Suoni.h"
#include "stock/TDataModuleMagF.h"

using platform::Importo;

TDataModuleVusk::TDataModuleVusk(QObject *owner, TTabXForm *sessione)
    : QObject(owner), m_sessione(sessione), m_aplay(std::make_unique<stock::RiproduttoreAplay>()),
      m_player(m_aplay.get())
{
    setObjectName(QStringLiteral("DataModuleVusk"));
    m_aux3 = std::make_unique<db::Transaction>(archivio(), db::TransactionParams::concurrencyNoWait());
}

TDataModuleVusk::~TDataModuleVusk() = default;

db::Database &TDataModuleVusk::archivio() const { return m_sessione->IBDatabase1; }

void TDataModuleVusk::SettaStockAudioPlayer(stock::RiproduttoreSuoni *p) { m_player = p ? p : m_aplay.get(); }

db::Transaction &TDataModuleVusk::QueryAux3Fresca()
{
    m_aux3->restart();
    return *m_aux3;
}

void TDataModuleVusk::ValoreTabX(const QString &nome, bool perUtente, QString &valore)
{
    valore = m_sessione->ValoreTabX(nome, perUtente);
}

bool TDataModuleVusk::DecodificaArticolo(TArticolo &a, QString &errore)
{
    errore.clear();
    a.Codice2.clear();
    a.Descrizione1.clear();
    a.Descrizione2.clear();
    a.Udm.clear();
    a.Note.clear();
    a.CodIva = 0;
    a.PrezzoListinoFornitore = a.Sconto1 = a.Sconto2 = a.Sconto3 = Importo();
    a.PrezzoAcquistoNetto = a.PrezzoVendita = a.Provvigione = Importo();
    a.Bloccato = false;
    a.QuantitaPresente = Importo();

    const QString magazzino = m_magf ? m_magf->MagazzinoCorrente : QStringLiteral("0");
    const QString apertura = m_magf ? m_magf->AperturaCorrente : QStringLiteral("0");
    const bool senzaEstensione = a.Estensione.isEmpty();
    db::Query q(archivio(), &QueryAux3Fresca(),
                QStringLiteral("SELECT A.CODICE2,A.DESCRIZIONE1,A.DESCRIZIONE2,A.UDM,A.CODIVA,\n"
                               "A.PREZZOLISTINOFORNITORE,A.SCONTO1,A.SCONTO2,A.SCONTO3,\n"
                               "A.PREZZOACQUISTONETTO,A.PREZZOVENDITA,A.NOTE,A.STATUS,\n"
                               "B.QUANTITAPRESENTE\n"
                               ",A.TIPOARTICOLO\n"
                               "FROM ANAMAG A LEFT JOIN PROGMAG B ON\n"
                               "(A.CODICE=B.CODICE)\n"
                               "AND((A.ESTENSIONE=B.ESTENSIONE)\n"
                               "OR((A.ESTENSIONE IS NULL)AND(B.ESTENSIONE IS NULL)))\n"
                               "AND(B.MAGAZZINO=?)\n"
                               "AND(B.IDAPERTURA=?)\n"
                               "WHERE (A.CODICE=?)\n") +
                    (senzaEstensione ? QStringLiteral("AND(A.ESTENSIONE IS NULL)") : QStringLiteral("AND(A.ESTENSIONE=?)")));
    q.bind(0, magazzino);
    q.bind(1, apertura);
    q.bind(2, a.Codice);
    if (!senzaEstensione)
        q.bind(3, a.Estensione);
    q.open();
    if (q.eof()) {
        QString controllo;
        ValoreTabX(QStringLiteral("ControlloTestoDoc1"), false, controllo);
        if (controllo == QLatin1String("1")) {
            QString suono;
            ValoreTabX(QStringLiteral("SUONOERROREDDTCAR"), false, suono);
            if (!suono.isEmpty())
                m_player->Riproduci(suono);
            errore = QStringLiteral("Articolo inesistente");
        }
        return false;
    }
    a.Codice2 = q.asString(QStringLiteral("CODICE2"));
    a.Descrizione1 = q.asString(QStringLiteral("DESCRIZIONE1"));
    a.Descrizione2 = q.asString(QStringLiteral("DESCRIZIONE2"));
    a.Udm = q.asString(QStringLiteral("UDM"));
    a.Note = q.asString(QStringLiteral("NOTE"));
    a.CodIva = int(q.asInt(QStringLiteral("CODIVA")));
    a.PrezzoListinoFornitore = q.asImporto(QStringLiteral("PREZZOLISTINOFORNITORE"));
    a.Sconto1 = q.asImporto(QStringLiteral("SCONTO1"));
    a.Sconto2 = q.asImporto(QStringLiteral("SCONTO2"));
    a.Sconto3 = q.asImporto(QStringLiteral("SCONTO3"));
    a.PrezzoAcquistoNetto = q.asImporto(QStringLiteral("PREZZOACQUISTONETTO"));
    a.PrezzoVendita = q.asImporto(QStringLiteral("PREZZOVENDITA"));
    a.Bloccato = q.asString(QStringLiteral("STATUS")) == QLatin1String("1");
    a.QuantitaPresente = q.asImporto(QStringLiteral("QUANTITAPRESENTE"));
    return true;
}

int TDataModuleVusk::decimali() const { return m_magf ? m_magf->Decimali : 2; }

Importo TDataModuleVusk::importo(const Importo &prezzo, const Importo &quantita, const Importo &s1, const Importo &s2,
                                 const Importo &s3) const
{
    return stock::importoRiga(prezzo, quantita, s1, s2, s3, decimali());
}

#define IMPORTO_RIGA(nome)                                                                                          \
    Importo TDataModuleVusk::nome(const Importo &prezzo, const Importo &quantita, const Importo &s1,                \
                                  const Importo &s2, const Importo &s3)                                             \
    {                                                                                                               \
        return importo(prezzo, quantita, s1, s2, s3);                                                               \
    }
IMPORTO_RIGA(CalcolaImportoRigaDDT)
IMPORTO_RIGA(CalcolaImportoRigaDDTCar)
IMPORTO_RIGA(CalcolaImportoRigaFattura)
IMPORTO_RIGA(CalcolaImportoRigaFatturaCar)
IMPORTO_RIGA(CalcolaImportoRigaOrdF)
IMPORTO_RIGA(CalcolaImportoRigaOrdC)
IMPORTO_RIGA(CalcolaImportoRigaCorrisp)
#undef IMPORTO_RIGA

// --- numbering ---------------------------------------------------------------

QString TDataModuleVusk::prossimoNumero(bool acquisti, const QString &serie, const QDate &data, db::Transaction &tr)
{
    const QString tabella = acquisti ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE");
    stock::SerieNumerazione s;
    {
        db::Query q(archivio(), &tr,
                    QStringLiteral("SELECT\n  NCIFRENUMDOC,\n  ESTENSIONENUMERAZIONE,\n  INCREMENTONUMDOCDATAPIUREC\nFROM\n"
                                   "  LINEE\nWHERE NOME=?"));
        q.bind(0, serie);
        q.open();
        if (!q.eof()) {
            s.suffisso = q.asString(QStringLiteral("ESTENSIONENUMERAZIONE"));
            if (!q.isNull(QStringLiteral("NCIFRENUMDOC")))
                s.cifre = int(q.asInt(QStringLiteral("NCIFRENUMDOC")));
            s.perData = q.asInt(QStringLiteral("INCREMENTONUMDOCDATAPIUREC")) == 1;
        }
    }
    if (acquisti && s.cifre == 0)
        return stock::prossimoNumero(s, true, {});
    QString condizione;
    QVariantList valori{serie};
    if (!s.perData) {
        condizione = QStringLiteral("AND(DATADOCUMENTO>=?)\nAND (DATADOCUMENTO<=?)");
        valori << QDate(data.year(), 1, 1) << QDate(data.year(), 12, 31);
    } else {
        db::Query m(archivio(), &tr,
                    QStringLiteral("SELECT\n  MAX(DATADOCUMENTO) AS MAX_DATA\nFROM\n  %1\nWHERE\n  LINEA=?").arg(tabella));
        m.bind(0, serie);
        const QVariant ultima = m.scalar();
        if (!ultima.isNull() && ultima.toDate().isValid()) {
            condizione = QStringLiteral("AND(DATADOCUMENTO=?)");
            valori << ultima.toDate();
        } else {
            condizione = QStringLiteral("AND(DATADOCUMENTO IS NULL)");
        }
    }
    db::Query q(archivio(), &tr,
                QStringLiteral("SELECT NDOCUMENTO FROM %1\nWHERE (LINEA=?)\n%2\nAND NDOCUMENTO IS NOT NULL\n"
                               "ORDER BY NDOCUMENTO DESC")
                    .arg(tabella, condizione));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    QStringList esistenti;
    for (q.open(); !q.eof(); q.next())
        esistenti << q.asString(QStringLiteral("NDOCUMENTO"));
    return stock::prossimoNumero(s, acquisti, esistenti);
}

void TDataModuleVusk::ProssimoNumeroFattura(const QString &serie, QString &numero, const QDate &data)
{
    numero.clear();
    numero = prossimoNumero(false, serie, data, QueryAux3Fresca());
}

void TDataModuleVusk::ProssimoNumeroFatturaCar(const QString &serie, QString &numero, const QDate &data)
{
    numero.clear();
    numero = prossimoNumero(true, serie, data, QueryAux3Fresca());
}

namespace {

// Takes the series' turn in `turno` (read committed, waiting): its row of
// NUMERAZIONEASSEGNAZIONE updated to itself and held until `turno` ends. A
// missing row is added and committed first; a row another transaction
// updated and committed while this one waited is taken again.
void prendiTurno(db::Database &d, db::Transaction &turno, const QString &tabella, const QString &serie,
                 qint64 limiteMs)
{
    QElapsedTimer attesa;
    attesa.start();
    for (int tentativo = 0;; ++tentativo) {
        turno.restart();
        db::Query u(d, &turno,
                    QStringLiteral("UPDATE NUMERAZIONEASSEGNAZIONE SET LINEA=LINEA WHERE TABELLA=? AND LINEA=?"));
        u.bind(0, tabella);
        u.bind(1, serie);
        try {
            u.exec();
        } catch (const db::Error &e) {
            // The holder committed while this one waited: take it again,
            // as long as the whole wait stays within the limit.
            if (e.isLockConflict() && attesa.elapsed() < limiteMs)
                continue;
            throw;
        }
        if (u.rowsAffected() > 0)
            return;
        if (tentativo > 0)
            throw db::Error(QStringLiteral("Turno di numerazione della serie %1 non disponibile").arg(serie));
        try {
            db::Transaction nuova(d, db::TransactionParams::readCommitted(true));
            nuova.start();
            db::Query i(d, &nuova, QStringLiteral("INSERT INTO NUMERAZIONEASSEGNAZIONE (TABELLA, LINEA) VALUES (?, ?)"));
            i.bind(0, tabella);
            i.bind(1, serie);
            i.exec();
            nuova.commit();
        } catch (const db::Error &) {
            // another user added it meanwhile
        }
    }
}

} // namespace

bool TDataModuleVusk::inserisciTestata(bool acquisti, QString &chiave, const QString &serie, const QDate &data,
                                       const QString &tipo, const QString *numeroDato)
{
    const QString tabella = acquisti ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE");
    const QString messaggio = QStringLiteral("Errore interno: impossibile inserire un nuovo record");
    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = AttesaTurnoSecondi;
    db::Transaction turno(archivio(), tp);
    try {
        chiave = m_sessione->ValoreGeneratore(acquisti ? QStringLiteral("IDFATTURECARCOUNTER")
                                                       : QStringLiteral("IDFATTURECOUNTER"));
        QString numero;
        if (numeroDato) {
            numero = *numeroDato;
        } else {
            prendiTurno(archivio(), turno, tabella, serie, qint64(AttesaTurnoSecondi) * 1000);
            numero = prossimoNumero(acquisti, serie, data, turno);
        }
        db::Transaction &tr = m_sessione->IBTransaction1;
        tr.start();
        db::Query q(archivio(), &tr,
                    QStringLiteral("INSERT INTO %1 (ID,LINEA,DATADOCUMENTO,NDOCUMENTO,\n"
                                   "PAGATO,STAMPATO,REGISTRATO,SCARICATO,ACC,TIPODOCUMENTO,\n"
                                   "OPERATORE,%2) VALUES(?,?,?,?,'0','0','0','0','0',?,?,NULL)")
                        .arg(tabella, acquisti ? QStringLiteral("DATAARRIVOMERCE") : QStringLiteral("DATAPARTENZAMERCE")));
        q.bind(0, chiave);
        q.bind(1, serie);
        q.bind(2, data);
        q.bind(3, numero.isEmpty() ? QVariant() : QVariant(numero));
        q.bind(4, tipo.isEmpty() ? QVariant() : QVariant(tipo));
        q.bind(5, m_sessione->NumeroUtente);
        q.exec();
        tr.commitRetaining();
        if (turno.active())
            turno.commit();
        return true;
    } catch (const db::Error &e) {
        if (turno.active())
            turno.rollback();
        ui::error(acquisti ? messaggio : messaggio + QLatin1Char('\n') + e.message());
        return false;
    }
}

bool TDataModuleVusk::InserisciTestataFattura(QString &chiave, const QString &serie, const QDate &data,
                                              const QString &tipo)
{
    return inserisciTestata(false, chiave, serie, data, tipo, nullptr);
}

bool TDataModuleVusk::InserisciTestataFatturaCar(QString &chiave, const QString &serie, const QDate &data,
                                                 const QString &tipo)
{
    return inserisciTestata(true, chiave, serie, data, tipo, nullptr);
}

bool TDataModuleVusk::InserisciTestataFatturaCarNum(QString &chiave, const QString &numero, const QDate &data,
                                                    const QString &serie, const QString &tipo)
{
    return inserisciTestata(true, chiave, serie, data, tipo, &numero);
}
