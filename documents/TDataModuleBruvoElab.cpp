#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "platform/db/InUso.h"

#include "framework/session/TTabXForm.h"
#include "platform/core/Paths.h"
#include "stock/ProgressiviSospesi.h"
#include "stock/ScritturaRigheDocumenti.h"
#include "stock/TDataModuleMagF.h"

#include <QFile>

namespace documents {

namespace {
// The document header tables whose series a warehouse lookup may read.
const QStringList &tabelleTestata()
{
    static const QStringList t = {"ORDC", "ORDF", "DDT", "CORRISP", "DDTCAR", "FATTURE", "FATTURECAR"};
    return t;
}
} // namespace

TDataModuleBruvoElab::TDataModuleBruvoElab(QObject *owner, TTabXForm *session) : QObject(owner), m_session(session)
{
    setObjectName(QStringLiteral("DataModuleBruvoElab"));
    m_transazione2 = std::make_unique<db::Transaction>(archivio(), db::TransactionParams::concurrencyNoWait());
    if (archivio().connected()) {
        m_transazione2->start();
        // The stock totals a save left owed (its recalculation did not run
        // to its end: the program stopped, a row was held): brought up to
        // date now, without waiting for another user; what is held stays
        // owed for the next save or opening.
        const stock::EsitoSospesi esito = stock::SaldaProgressiviSospesi(m_session, 0);
        if (!esito.riuscito)
            qWarning("Progressivi di magazzino ancora da ricalcolare: %s", qUtf8Printable(esito.motivo));
    }
}

TDataModuleBruvoElab::~TDataModuleBruvoElab() = default;

db::Database &TDataModuleBruvoElab::archivio() const { return m_session->IBDatabase1; }

QString TDataModuleBruvoElab::ValoreTabX(const QString &nome, bool perUtente)
{
    return m_session->ValoreTabX(nome, perUtente);
}

bool TDataModuleBruvoElab::SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente)
{
    return m_session->SettaValoreTabX(nome, valore, perUtente);
}

QString TDataModuleBruvoElab::ValoreMTabX(const QString &nome, bool perUtente)
{
    return m_session->ValoreMTabX(nome, perUtente);
}

bool TDataModuleBruvoElab::SettaValoreMTabX(const QString &nome, const QString &valore, bool perUtente)
{
    return m_session->SettaValoreMTabX(nome, valore, perUtente);
}

void TDataModuleBruvoElab::MagazzinoLinea(const QString &linea, const QString &tabellaTestata,
                                          const QString &idDocumento, QString &magazzino)
{
    QString serie = linea;
    m_session->IBTransaction1.start();
    if (serie.isEmpty()) {
        const QString tabella = tabellaTestata.trimmed().toUpper();
        if (!tabelleTestata().contains(tabella) || !archivio().tableExists(tabella))
            throw db::Error(QStringLiteral("Tabella di testata \"%1\" non valida").arg(tabellaTestata));
        db::Query q(archivio(), &m_session->IBTransaction1, db::Sql::Composta(QStringLiteral("SELECT LINEA FROM %1 WHERE ID=?").arg(tabella)));
        q.bind(0, idDocumento.trimmed().toLongLong());
        serie = q.scalar().toString();
    }
    db::Query q(archivio(), &m_session->IBTransaction1, u"SELECT MAGAZZINOCOLLEGATO FROM LINEE WHERE NOME=?");
    q.bind(0, serie);
    const QVariant v = q.scalar();
    magazzino = v.isNull() || v.toString().trimmed().isEmpty() ? (m_mag ? m_mag->MagazzinoCorrente : QStringLiteral("0"))
                                                                : v.toString();
}

void TDataModuleBruvoElab::SubMagTipoMagazzino(const QString &magazzino, QString &tipo)
{
    db::Transaction tr(archivio());
    tr.start();
    db::Query q(archivio(), &tr, u"SELECT SUBMAGTIPO FROM MAGAZZINI WHERE CODICE=?");
    q.bind(0, magazzino.trimmed().toLongLong());
    tipo = q.scalar().toString();
}

void TDataModuleBruvoElab::AperturaMagazzino(const QString &magazzino, QString &apertura)
{
    m_session->IBTransaction1.start();
    db::Query q(archivio(), &m_session->IBTransaction1,
                u"SELECT FIRST 1 IDAPERTURA FROM APERTUREMAG WHERE MAGAZZINO=? ORDER BY DATAAPERTURA DESC");
    q.bind(0, magazzino.trimmed().toLongLong());
    const QVariant v = q.scalar();
    apertura = v.isNull() ? QStringLiteral("0") : v.toString();
}

QString TDataModuleBruvoElab::FileErroreSql() const
{
    // In the folder the parameter names, whether or not it ends in a
    // separator; with none, in the current folder.
    return platform::withSlash(platform::normalizePath(m_session->CaricaParametro(QStringLiteral("Directory bin")))) +
           QStringLiteral("DMBruvoElab.sql");
}

namespace {

// Whether the goods-in note's rows the window's unit failed to write are
// free now, as committed: then what stopped the unit was a change saved
// after it began, which its snapshot never takes up (the engine says both
// alike). Only those rows: the unit holds its own.
bool righeLibereOra(db::Database &db, qint64 documento, const QVariant &movimentoOrdine)
{
    try {
        db::Transaction t(db, db::TransactionParams::readCommitted(false));
        t.start();
        db::Query q(db, &t, u"SELECT NRIGA FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=? AND RIFMOVORD=? WITH LOCK");
        q.bind(0, documento);
        q.bind(1, movimentoOrdine);
        for (q.open(); !q.eof(); q.next()) {
        }
        q.close();
        t.rollback();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

} // namespace

bool TDataModuleBruvoElab::AssegnaCodiceFornitore(const QString &idDocumento)
{
    // In the window's unit, under a savepoint: the codes go onto the rows
    // the window has typed and not saved, and are saved or dropped with
    // them; a failure undoes only the codes, the window's rows stay.
    UnitaFinestra unita(archivio(), m_session->IBTransaction1, "CODFORN");
    db::Transaction &tr = unita.transazione();
    const qint64 id = idDocumento.trimmed().toLongLong();
    db::Query righe(archivio(), &tr,
                    u"SELECT R.RIFMOVORD, M.RIFIDDOC, M.RIFNRIGADOC FROM RIGHEDDTCAR R "
                     "JOIN MOVORD M ON R.RIFMOVORD=M.ID WHERE R.CODICEDOCUMENTO=?");
    righe.bind(0, id);
    db::Query ordine(archivio(), &tr,
                     u"SELECT CODICEARTICOLOCLIFOR FROM RIGHEORDF R WHERE R.CODICEDOCUMENTO=? AND R.NRIGA=?");
    stock::ScritturaRigheDocumenti scrittura(archivio(), tr);
    struct Riga {
        QVariant rifMovOrd, rifIdDoc, rifNRiga;
    };
    std::vector<Riga> elenco;
    for (righe.open(); !righe.eof(); righe.next())
        elenco.push_back({righe.value(0), righe.value(1), righe.value(2)});
    righe.close();
    for (const Riga &r : elenco) {
        ordine.bind(0, r.rifIdDoc);
        ordine.bind(1, r.rifNRiga);
        ordine.open();
        if (ordine.eof())
            continue;
        const QVariant codice = ordine.value(0);
        ordine.close();
        try {
            scrittura.ScriviCodiceFornitore(id, r.rifMovOrd, codice);
        } catch (const db::Error &e) {
            unita.annulla();
            const QString file = FileErroreSql();
            QFile f(file);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write((scrittura.ultimoTesto() + QStringLiteral("\n-- ") + codice.toString() + QStringLiteral(", ") +
                         r.rifMovOrd.toString() + QStringLiteral(", ") + QString::number(id) + "\n")
                            .toUtf8());
            const QString impossibile =
                QStringLiteral("Impossibile assegnare il codice fornitore sul documento ID %1: ").arg(idDocumento.trimmed());
            if (e.isLockConflict()) {
                // Saved by another user after the window's unit began: no
                // retry in this unit goes through, only the document
                // opened again. Still held: a retry once it is saved.
                Interlocutore().Errore(
                    righeLibereOra(archivio(), id, r.rifMovOrd)
                        ? impossibile + QStringLiteral("una riga del documento è stata modificata da un altro utente "
                                                       "dopo l'apertura di questo documento. Salvare o annullare le "
                                                       "modifiche, chiudere e riaprire il documento, poi riprovare.")
                        : impossibile + QStringLiteral("le righe del documento sono in modifica da un altro utente. "
                                                       "Riprovare dopo che le modifiche saranno salvate o annullate.\n") +
                              e.message());
            } else {
                Interlocutore().Errore(
                    db::perUtente(e)
                        ? e.message()
                        : QStringLiteral("Errore interno durante l'assegnazione del codice fornitore sul documento ID ") +
                              idDocumento + QStringLiteral(". Controllare il file ") + file);
            }
            return false;
        }
    }
    unita.mantieni();
    return true;
}

} // namespace documents
