#include "QXVTabellaForm.h"

#include "contracts/QXVDescrittore.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
using qxvdescrittore_detail::elementi;
using qxvdescrittore_detail::elemento;

constexpr int kMaxRighe = 5000;

QString testo(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

// The text of <name> directly inside `t`, leaving out what nested blocks hold.
QString proprio(const QString &t, const QString &name, const QStringList &annidati)
{
    QString resto = t;
    for (const QString &a : annidati) {
        QString dentro;
        int fine = 0;
        while (elemento(resto, a, dentro, 0, &fine)) {
            const int inizio = resto.indexOf("<" + a + ">");
            resto.remove(inizio, fine - inizio);
        }
    }
    QString v;
    elemento(resto, name, v);
    return v;
}
} // namespace

bool DescrizioneTabella::leggi(const QString &t, DescrizioneTabella &d)
{
    d = DescrizioneTabella();
    QString testa = t;
    QString campi;
    if (!elemento(t, QStringLiteral("CampiVis"), campi))
        return false;
    d.tabella = proprio(t, QStringLiteral("NomeTabella"), {QStringLiteral("CampiVis"), QStringLiteral("Stampa")}).trimmed();
    for (const QString &c : elementi(campi, QStringLiteral("CampoVis"))) {
        CampoVisibile v;
        const QStringList annidati = {QStringLiteral("Decodifica"), QStringLiteral("RicercaSecLiv")};
        v.nome = proprio(c, QStringLiteral("Nome"), annidati).trimmed();
        v.etichetta = proprio(c, QStringLiteral("Etichetta"), annidati);
        QString dec;
        if (elemento(c, QStringLiteral("Decodifica"), dec)) {
            elemento(dec, QStringLiteral("TabellaCol"), v.tabellaDec);
            elemento(dec, QStringLiteral("CampoCol"), v.campoCol);
            elemento(dec, QStringLiteral("CampoDec"), v.campoDec);
            elemento(dec, QStringLiteral("Etichetta"), v.etichettaDec);
        }
        if (v.nome.isEmpty())
            return false;
        d.campi.push_back(v);
    }
    QString stampa;
    if (elemento(t, QStringLiteral("Stampa"), stampa))
        elemento(stampa, QStringLiteral("TitoloStampa"), d.titoloStampa);
    return !d.tabella.isEmpty() && !d.campi.empty();
}

bool DescrizioneTabella::verifica(db::Database &archivio, QString &errore) const
{
    if (!archivio.tableExists(tabella)) {
        errore = "Attenzione: tabella \"" + tabella + "\" inesistente";
        return false;
    }
    for (const CampoVisibile &c : campi) {
        if (!archivio.columnExists(tabella, c.nome)) {
            errore = "Attenzione: campo \"" + c.nome + "\" inesistente nella tabella \"" + tabella + "\"";
            return false;
        }
        if (c.tabellaDec.isEmpty())
            continue;
        if (!archivio.tableExists(c.tabellaDec)) {
            errore = "Attenzione: tabella \"" + c.tabellaDec + "\" inesistente";
            return false;
        }
        for (const QString &col : {c.campoCol, c.campoDec})
            if (!archivio.columnExists(c.tabellaDec, col)) {
                errore = "Attenzione: campo \"" + col + "\" inesistente nella tabella \"" + c.tabellaDec + "\"";
                return false;
            }
    }
    return true;
}

QXVTabellaForm::QXVTabellaForm(db::Database &archivio, const DescrizioneTabella &d, QWidget *parent)
    : QDialog(parent), m_db(archivio), m_d(d)
{
    setObjectName(QStringLiteral("QXVTabellaForm"));
    setWindowTitle(d.tabella);
    resize(720, 460);
    auto *layout = new QVBoxLayout(this);
    m_griglia = new QTableWidget(this);
    m_griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_griglia->verticalHeader()->hide();
    layout->addWidget(m_griglia);
    auto *bottoni = new QHBoxLayout;
    auto *stampa = new QPushButton(QStringLiteral("Stampa"), this);
    stampa->setObjectName(QStringLiteral("ButtonStampa"));
    auto *chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    chiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    bottoni->addStretch();
    bottoni->addWidget(stampa);
    bottoni->addWidget(chiudi);
    layout->addLayout(bottoni);
    connect(stampa, &QPushButton::clicked, this, [this] { Stampa(); });
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    carica();
}

void QXVTabellaForm::carica()
{
    QStringList colonne;
    for (const CampoVisibile &c : m_d.campi) {
        colonne << c.nome;
        m_intestazioni << c.etichetta;
        if (!c.tabellaDec.isEmpty())
            m_intestazioni << c.etichettaDec;
    }
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    // Names checked against the catalogue by the caller (verifica).
    db::Query q(m_db, &tr, QStringLiteral("SELECT FIRST %1 %2 FROM %3").arg(kMaxRighe).arg(colonne.join(", "), m_d.tabella));
    std::vector<std::unique_ptr<db::Query>> decodifiche;
    std::vector<QHash<QString, QString>> cache(m_d.campi.size());
    for (const CampoVisibile &c : m_d.campi)
        decodifiche.push_back(c.tabellaDec.isEmpty()
                                  ? nullptr
                                  : std::make_unique<db::Query>(m_db, &tr,
                                                                QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                                                    .arg(c.campoDec, c.tabellaDec, c.campoCol)));
    for (q.open(); !q.eof(); q.next()) {
        QStringList riga;
        for (int i = 0; i < int(m_d.campi.size()); ++i) {
            const QString v = testo(q.value(i));
            riga << v;
            if (decodifiche[i]) {
                if (!cache[i].contains(v)) {
                    decodifiche[i]->bind(0, v);
                    cache[i].insert(v, testo(decodifiche[i]->scalar()));
                }
                riga << cache[i].value(v);
            }
        }
        m_righe.push_back(riga);
    }
    m_griglia->setColumnCount(int(m_intestazioni.size()));
    m_griglia->setHorizontalHeaderLabels(m_intestazioni);
    m_griglia->setRowCount(int(m_righe.size()));
    for (int r = 0; r < int(m_righe.size()); ++r)
        for (int c = 0; c < int(m_righe[r].size()); ++c)
            m_griglia->setItem(r, c, new QTableWidgetItem(m_righe[r][c]));
    m_griglia->resizeColumnsToContents();
}

void QXVTabellaForm::Stampa() {}
