#pragma once
// TRicalcolatoreProgressivi: the collector a posting fills with the articles
// and serial numbers it touched and runs before it commits. It works in the
// posting's transaction (always the caller's): the recalculation sees the
// movements just written, and its PROGMAG and SERIALI updates commit or roll
// back with them.

#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <utility>

class TTabXForm;

namespace stock {

class TRicalcolatoreProgressivi : public QObject {
    Q_OBJECT
public:
    TRicalcolatoreProgressivi(QObject *owner, TTabXForm *sessione, db::Transaction &tr);
    ~TRicalcolatoreProgressivi() override;

    // The opening in force on the date: the warehouse's latest opening
    // dated strictly before it (before 31/12/9999 for a null date); the
    // range runs from that opening's date to the given date.
    void SettaMagazzinoData(int magazzino, const QDate &data);
    void SettaMagazzinoApertura(int magazzino, int apertura, const QDate &data);
    void AggiungiArticolo(const QString &codice, const QString &estensione);
    void AggiungiSeriale(const QString &seriale);
    // Recomputes every collected article and (when "AbilitaSerialiKit" is
    // "2") every collected serial. A failure throws, nothing caught here.
    void Ricalcola(bool commit);

    int Magazzino() const { return m_magazzino; }
    int Apertura() const { return m_apertura; }
    QDate Inizio() const { return m_inizio; }
    QDate Fine() const { return m_fine; }
    const QStringList &Codici() const { return m_codici; }
    const QStringList &Estensioni() const { return m_estensioni; }
    const QStringList &Seriali() const { return m_seriali; }
    bool SerialiAttivi() const { return m_serialiAttivi; }

private:
    TTabXForm *m_sessione;
    db::Transaction &m_tr;
    QDate m_inizio, m_fine;
    int m_magazzino = 0, m_apertura = 0;
    bool m_serialiAttivi = false, m_soloMossi = false;
    QStringList m_codici, m_estensioni, m_seriali;
    std::set<std::pair<QString, QString>> m_coppie;
    std::unique_ptr<db::Query> m_serialiArticolo;
};

} // namespace stock
