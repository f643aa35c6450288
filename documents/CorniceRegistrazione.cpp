/*
 * Carries one posting from start to commit in a transaction of its own. The constructor reads the
 * settings, opens the window and starts the transaction; the caller then works through tr(),
 * reports rows with avanza and hands the touched articles to aggiungi. The collectors are built on
 * the same transaction, so ricalcola has to run before commit for their results to be part of it.
 * If commit is not reached, the destructor undoes the whole.
 */
#include "documents/CorniceRegistrazione.h"
#include "documents/GeneriScarico.h"

#include "documents/TDataModuleBruvoElab.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "platform/ui/Interaction.h"
#include "stock/TRicalcolatoreProgressivi.h"
#include "stock/TDataModuleMagF.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <cmath>

namespace documents {

CorniceRegistrazione::CorniceRegistrazione(TDataModuleBruvoElab &dm) : m_dm(dm)
{
    TTabXForm *s = dm.Sessione();
    m_gestioneUbicazioni = s->ValoreTabX(QStringLiteral("GestioneUbicazioni"), false) == QLatin1String("1");
    // Serials count only when AbilitaSerialiKit is 2 and MinimizzaRicalcSer is 1 together;
    // otherwise aggiungi passes articles without their serials.
    m_serialiMinimizzati = s->ValoreTabX(QStringLiteral("AbilitaSerialiKit"), false) == QLatin1String("2") &&
                           s->ValoreTabX(QStringLiteral("MinimizzaRicalcSer"), false) == QLatin1String("1");
    // Without a QApplication, as in a console run, no widget may be created: m_finestra stays
    // null, and avanza and errore test for that.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_finestra = new TInfoElabForm(nullptr);
        m_finestra->SpeedButtonAnnulla->hide();
        m_finestra->Label2->setText(QStringLiteral("Avanzamento"));
        m_finestra->BarraProgresso->setRange(0, 100);
        m_finestra->BarraProgresso->setValue(0);
        m_finestra->setModal(false);
        m_finestra->show();
        // Paints at once; show alone would wait for an event loop that the posting may keep busy.
        m_finestra->repaint();
    }
    m_tr = std::make_unique<db::Transaction>(s->IBDatabase1, db::TransactionParams::concurrencyNoWait());
    m_tr->start();
}

CorniceRegistrazione::~CorniceRegistrazione()
{
    // The collectors were built on *m_tr, so they are destroyed before that transaction ends.
    m_collettori.clear();
    // A failing rollback is swallowed, because an exception escaping a destructor ends the
    // program.
    try {
        if (m_tr && m_tr->active())
            m_tr->rollback();
    } catch (...) {
    }
    m_tr.reset();
    delete m_finestra;
}

db::Database &CorniceRegistrazione::archivio() { return m_dm.Sessione()->IBDatabase1; }

std::vector<CorniceRegistrazione::Movimento> CorniceRegistrazione::movimentiDocumento(const QString &tabella,
                                                                                    const QString &colonnaUbicazione,
                                                                                    qint64 id, const QVariant &linea,
                                                                                    const QString &causale,
                                                                                    const QStringList &altrui,
                                                                                    const QStringList &causaliAltrui,
                                                                                    const QStringList &propri)
{
    QString sql = QStringLiteral("SELECT ID, MAGAZZINO, CODICEARTICOLO, ESTENSIONECODICEART, NUMEROSERIALE");
    if (!colonnaUbicazione.isEmpty())
        sql += QStringLiteral(", ") + colonnaUbicazione + QStringLiteral(" AS UBICAZIONE");
    // The empty series takes the movements written under none as well.
    sql += QStringLiteral(" FROM ") + tabella + QStringLiteral(" WHERE RIFIDDOC=? AND (COALESCE(RIFLINEADOC,'')=?");
    for (qsizetype k = 0; k < propri.size(); ++k)
        sql += QStringLiteral(" OR COALESCE(NOMEOPERAZIONE,'') STARTING WITH ?");
    sql += QLatin1Char(')');
    if (!causale.isEmpty())
        sql += QStringLiteral(" AND CAUSALE=?");
    sql += SenzaOperazioniAltrui(altrui);
    for (qsizetype k = 0; k < causaliAltrui.size(); ++k)
        sql += QStringLiteral(" AND COALESCE(CAUSALE,'')<>?");
    sql += QStringLiteral(" ORDER BY CODICEARTICOLO, ESTENSIONECODICEART");
    db::Query m(archivio(), &tr(), db::Sql::Composta(sql));
    // Placeholders are filled by position, so this sequence has to follow the text above: id,
    // series, propri, causale, altrui, causaliAltrui. With two propri and a causale, the propri
    // take 2 and 3 and the causale 4.
    int k = 0;
    m.bind(k++, id);
    m.bind(k++, linea);
    for (const QString &o : propri)
        m.bind(k++, o);
    if (!causale.isEmpty())
        m.bind(k++, causale);
    for (const QString &o : altrui)
        m.bind(k++, o);
    for (const QString &c : causaliAltrui)
        m.bind(k++, c);
    std::vector<Movimento> movimenti;
    for (m.open(); !m.eof(); m.next())
        movimenti.push_back({m.asInt("ID"), int(m.asInt("MAGAZZINO")), m.asString("CODICEARTICOLO"),
                             m.asString("ESTENSIONECODICEART"), m.asString("NUMEROSERIALE"),
                             colonnaUbicazione.isEmpty() ? QString() : m.asString("UBICAZIONE")});
    return movimenti;
}

int CorniceRegistrazione::percento(int k, int n)
{
    // No rows gives 0 rather than a division by zero. 1 of 8 is 12.5 and yields 12, while 3 of 8
    // is 37.5 and yields 38.
    if (n <= 0)
        return 0;
    return int(std::nearbyint(100.0 * k / n)); // the default rounding mode: halves to even
}

void CorniceRegistrazione::avanza(int k, int n)
{
    const int p = percento(k, n);
    if (m_finestra)
        m_finestra->BarraProgresso->setValue(p);
    emit m_dm.Avanzamento(p);
}

stock::TRicalcolatoreProgressivi &CorniceRegistrazione::collettore(int magazzino)
{
    auto &c = m_collettori[magazzino];
    // operator[] has just inserted an empty pointer for a warehouse not met before; it is filled
    // here, and later calls get the same collector.
    if (!c) {
        c = std::make_unique<stock::TRicalcolatoreProgressivi>(nullptr, m_dm.Sessione(), *m_tr);
        c->SettaMagazzinoData(magazzino, stock::TDataModuleMagF::oggi());
    }
    return *c;
}

void CorniceRegistrazione::aggiungi(int magazzino, const QString &codice, const QString &estensione,
                                    const QString &seriale)
{
    stock::TRicalcolatoreProgressivi &c = collettore(magazzino);
    c.AggiungiArticolo(codice, estensione);
    if (m_serialiMinimizzati && !seriale.isEmpty())
        c.AggiungiSeriale(seriale);
}

void CorniceRegistrazione::ricalcola()
{
    for (auto &[magazzino, c] : m_collettori)
        c->Ricalcola(false);
}

void CorniceRegistrazione::errore(const QString &testo)
{
    if (m_finestra)
        m_finestra->hide();
    m_dm.Interlocutore().Errore(testo);
}

void CorniceRegistrazione::commit() { m_tr->commit(); }

bool idDocumento(const QString &testo, qint64 &id, const platform::Interlocutore &io)
{
    bool ok = false;
    // A failed conversion sets id to 0, so callers must go by the result. Blanks around the number
    // are accepted: " 42 " gives 42, while "12a" or an empty text is refused.
    id = testo.trimmed().toLongLong(&ok);
    if (!ok)
        io.Errore(QStringLiteral("ID documento non valido: \"%1\"").arg(testo));
    return ok;
}

bool idDocumento(const QString &testo, qint64 &id) { return idDocumento(testo, id, ui::interlocutore()); }

} // namespace documents
