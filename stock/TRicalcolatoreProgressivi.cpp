/*
 * Gathers the articles and serial numbers touched by one piece of work and recomputes their stored
 * totals in the transaction the caller passed in. One of the two Setta methods must fix warehouse,
 * opening and date range before Ricalcola runs, while the Aggiungi methods only fill the lists.
 * Ricalcola then hands the lists to the one-pass routine, to TRicalcoloProgMag or to
 * TRicalcoloSer. It does not empty them, so a second call recomputes the same entries again.
 */
#include "stock/TRicalcolatoreProgressivi.h"

#include "framework/session/TTabXForm.h"
#include "stock/TRicalcoloProgMag.h"
#include "stock/TRicalcoloSer.h"
#include "stock/RicalcoloUnPasso.h"

namespace stock {

namespace {
// From this many articles on, one pass over their movements costs less than
// the per-article statements (eight reads each).
const int kArticoliUnPasso = 20;
} // namespace

TRicalcolatoreProgressivi::TRicalcolatoreProgressivi(QObject *owner, TTabXForm *sessione, db::Transaction &tr)
    : QObject(owner), m_sessione(sessione), m_tr(tr)
{
    m_serialiAttivi = sessione->ValoreTabX(QStringLiteral("AbilitaSerialiKit"), false) == QLatin1String("2");
    // With "1", AggiungiArticolo does not pull in the article's serials, and only those given to
    // AggiungiSeriale are recomputed.
    m_soloMossi = sessione->ValoreTabX(QStringLiteral("MinimizzaRicalcSer"), false) == QLatin1String("1");
}

TRicalcolatoreProgressivi::~TRicalcolatoreProgressivi() = default;

void TRicalcolatoreProgressivi::SettaMagazzinoData(int magazzino, const QDate &data)
{
    m_tr.start();
    db::Query q(m_sessione->IBDatabase1, &m_tr,
                u"SELECT FIRST 1 IDAPERTURA, DATAAPERTURA FROM APERTUREMAG WHERE MAGAZZINO=? AND "
                 "DATAAPERTURA<? ORDER BY DATAAPERTURA DESC");
    q.bind(0, magazzino);
    q.bind(1, data.isValid() ? data : QDate(9999, 12, 31));
    q.open();
    if (!q.eof()) {
        m_apertura = int(q.asInt("IDAPERTURA"));
        m_inizio = q.asDate("DATAAPERTURA");
    } else {
        // Without an earlier opening the start date stays null, which TRicalcoloProgMag takes as
        // no lower limit.
        m_apertura = 0;
        m_inizio = QDate();
    }
    m_magazzino = magazzino;
    m_fine = data;
}

void TRicalcolatoreProgressivi::SettaMagazzinoApertura(int magazzino, int apertura, const QDate &data)
{
    m_tr.start();
    db::Query q(m_sessione->IBDatabase1, &m_tr,
                u"SELECT DATAAPERTURA FROM APERTUREMAG WHERE MAGAZZINO=? AND IDAPERTURA=?");
    q.bind(0, magazzino);
    q.bind(1, apertura);
    m_inizio = q.scalar().toDate();
    m_magazzino = magazzino;
    m_apertura = apertura;
    m_fine = data;
}

void TRicalcolatoreProgressivi::AggiungiArticolo(const QString &codice, const QString &estensione)
{
    // A repeated pair leaves here, before its serials would be read and appended again. The two
    // lists below grow together: the same index in both is one article, and Ricalcola relies on
    // it.
    if (!m_coppie.insert({codice, estensione}).second)
        return;
    m_codici << codice;
    m_estensioni << estensione;
    if (m_serialiAttivi && !m_soloMossi) {
        m_tr.start();
        // Prepared once for every article collected.
        if (!m_serialiArticolo)
            m_serialiArticolo = std::make_unique<db::Query>(
                m_sessione->IBDatabase1, &m_tr,
                db::Sql(u"SELECT SERIALE FROM SERIALI WHERE CODICEARTICOLO=? AND COALESCE(ESTENSIONE,'')=? "
                               "ORDER BY SERIALE"));
        db::Query &q = *m_serialiArticolo;
        q.bind(0, codice);
        q.bind(1, estensione);
        for (q.open(); !q.eof(); q.next())
            m_seriali << q.asString("SERIALE");
        q.close();
    }
}

void TRicalcolatoreProgressivi::AggiungiSeriale(const QString &seriale)
{
    // Case is ignored and the first spelling stays: "ab1" is dropped after "AB1".
    if (!m_seriali.contains(seriale, Qt::CaseInsensitive))
        m_seriali << seriale;
}

void TRicalcolatoreProgressivi::Ricalcola(bool commit)
{
    // Called once after the articles and once after the serials. With commit set, the articles are
    // therefore already committed when a serial fails, and the rollback undoes only what followed.
    auto chiudi = [&](bool riuscito) {
        if (!commit || !m_tr.active())
            return;
        if (riuscito)
            m_tr.commitRetaining();
        else
            m_tr.rollbackRetaining();
    };
    if (!m_codici.isEmpty()) {
        try {
            // 19 articles still go one by one, 20 take the single pass.
            if (m_codici.size() >= kArticoliUnPasso) {
                std::vector<std::pair<QString, QString>> articoli;
                for (int i = 0; i < m_codici.size(); ++i)
                    articoli.emplace_back(m_codici[i], m_estensioni[i]);
                stock::ricalcolaInUnPasso(m_sessione, m_tr, m_magazzino, m_apertura, m_inizio, m_fine, articoli);
            } else {
                // One object serves the whole loop, so its prepared statements are reused from
                // article to article.
                TRicalcoloProgMag r(nullptr, m_sessione, m_tr);
                r.SettaParametri(m_magazzino, m_apertura, m_inizio, m_fine);
                for (int i = 0; i < m_codici.size(); ++i) {
                    r.CaricaArticolo(m_codici[i], m_estensioni[i]);
                    r.Ricalcola(false);
                }
            }
            chiudi(true);
        } catch (...) {
            chiudi(false);
            throw;
        }
    }
    if (m_serialiAttivi && !m_seriali.isEmpty()) {
        try {
            TRicalcoloSer r(nullptr, m_sessione, m_tr);
            for (const QString &s : m_seriali)
                r.Ricalcola(s, false);
            chiudi(true);
        } catch (...) {
            chiudi(false);
            throw;
        }
    }
}

} // namespace stock
