/*
 * Shows one database table in a read-only grid and prints the same rows through the report engine.
 * leggi turns the description text into a DescrizioneTabella, and verifica checks its names
 * against the catalogue; this has to happen before the form is built, because carica puts those
 * names straight into SQL text. The constructor runs carica once, filling m_intestazioni and
 * m_righe with ready-made text. Grid and print both work from these two lists, so printing reads
 * nothing again from the database. StampaSu writes the layout made by progetto to a temporary file
 * and passes it on with the rows.
 */
#include "QXVTabellaForm.h"

#include "contracts/QXVDescrittore.h"
#include "platform/report/QtEngine.h"
#include "platform/report/XmlRequest.h"
#include "platform/ui/Interaction.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
using qxvdescrittore_detail::elementi;
using qxvdescrittore_detail::elemento;

// Upper limit on the rows read by carica; the print takes its rows from there, so it has the same
// limit.
constexpr int kMaxRighe = 5000;

// Turns a database value into the text shown, printed and used as decoding key: null becomes an
// empty text and a date becomes day/month/year, such as 05/03/2024.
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
        // Each pass cuts out the first remaining block, tags included, until none is left. Without
        // this a field lacking its own Etichetta would take the one inside its Decodifica.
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
    // Starting from an empty description keeps fields of an earlier read from mixing with the new
    // ones, but after a false return `d` may be partly filled.
    d = DescrizioneTabella();
    QString testa = t;
    QString campi;
    if (!elemento(t, QStringLiteral("CampiVis"), campi))
        return false;
    // The table name and title are searched with the field and print blocks cut out, so a tag of
    // the same name inside those cannot be mistaken for them.
    d.tabella = proprio(t, QStringLiteral("NomeTabella"), {QStringLiteral("CampiVis"), QStringLiteral("Stampa")}).trimmed();
    d.titolo = proprio(t, QStringLiteral("Titolo"), {QStringLiteral("CampiVis"), QStringLiteral("Stampa")}).trimmed();
    for (const QString &c : elementi(campi, QStringLiteral("CampoVis"))) {
        CampoVisibile v;
        // RicercaSecLiv is listed only so that its inner tags are ignored; nothing is read from
        // it.
        const QStringList annidati = {QStringLiteral("Decodifica"), QStringLiteral("RicercaSecLiv")};
        v.nome = proprio(c, QStringLiteral("Nome"), annidati).trimmed();
        v.etichetta = proprio(c, QStringLiteral("Etichetta"), annidati);
        QString dec;
        // Decodifica is optional. Without it tabellaDec stays empty, which verifica and carica
        // take as "no decoded column".
        if (elemento(c, QStringLiteral("Decodifica"), dec)) {
            elemento(dec, QStringLiteral("TabellaCol"), v.tabellaDec);
            elemento(dec, QStringLiteral("CampoCol"), v.campoCol);
            elemento(dec, QStringLiteral("CampoDec"), v.campoDec);
            elemento(dec, QStringLiteral("Etichetta"), v.etichettaDec);
        }
        // One nameless field rejects the whole description, since its name is needed as a column
        // of the SELECT.
        if (v.nome.isEmpty())
            return false;
        d.campi.push_back(v);
    }
    QString stampa;
    if (elemento(t, QStringLiteral("Stampa"), stampa))
        elemento(stampa, QStringLiteral("TitoloStampa"), d.titoloStampa);
    return !d.tabella.isEmpty() && !d.campi.empty();
}

QString DescrizioneTabella::titoloFinestra() const
{
    if (!titolo.isEmpty())
        return titolo;
    // leggi keeps the print title untrimmed, so it is trimmed here and a title of blanks alone
    // falls through to the fixed text.
    if (!titoloStampa.trimmed().isEmpty())
        return titoloStampa.trimmed();
    return QStringLiteral("Consultazione archivio");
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
        // Both the key column and the shown column must exist, as carica names both in the
        // decoding query.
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
    setWindowTitle(d.titoloFinestra());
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
    // Comes last because carica fills m_griglia. It appends to the headings and rows, so a second
    // call would double them.
    carica();
}

void QXVTabellaForm::carica()
{
    QStringList colonne;
    for (const CampoVisibile &c : m_d.campi) {
        colonne << c.nome;
        // The headings must follow the order in which each row is built below: the field, then its
        // decoded text if it has one. Two fields with only the first decoded give three columns.
        m_intestazioni << c.etichetta;
        if (!c.tabellaDec.isEmpty())
            m_intestazioni << c.etichettaDec;
    }
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    // Names checked against the catalogue by the caller (verifica).
    db::Query q(m_db, &tr, db::Sql::Composta(QStringLiteral("SELECT FIRST %1 %2 FROM %3").arg(kMaxRighe).arg(colonne.join(", "), m_d.tabella)));
    // One prepared lookup per field, null where nothing is decoded, so that index i means the same
    // field in campi, decodifiche and cache. The queries are declared after the transaction and
    // are therefore destroyed before it.
    std::vector<std::unique_ptr<db::Query>> decodifiche;
    std::vector<QHash<QString, QString>> cache(m_d.campi.size());
    for (const CampoVisibile &c : m_d.campi)
        decodifiche.push_back(c.tabellaDec.isEmpty()
                                  ? nullptr
                                  : std::make_unique<db::Query>(m_db, &tr,
                                                                db::Sql::Composta(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                                                    .arg(c.campoDec, c.tabellaDec, c.campoCol))));
    for (q.open(); !q.eof(); q.next()) {
        QStringList riga;
        for (int i = 0; i < int(m_d.campi.size()); ++i) {
            const QString v = testo(q.value(i));
            riga << v;
            if (decodifiche[i]) {
                // Each distinct code is looked up once per field: 5000 rows sharing 12 codes cost
                // 12 queries. A code whose lookup gives an empty text is cached too, so it is not
                // asked again.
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

namespace {
// A text as a literal of the report engine's expressions.
QString letterale(const QString &t)
{
    // Doubling the inner quotes keeps them from ending the literal: Tipo "A" becomes "Tipo ""A""".
    QString r = t;
    r.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// The list project of the form's print: the title and the page number on
// top, then the columns in the grid's order, each as wide as its share of
// the page (landscape from seven columns on), their titles repeated on
// every page.
QString progetto(const QStringList &intestazioni)
{
    const int n = int(intestazioni.size());
    const bool orizzontale = n > 6;
    const int larghezzaPagina = orizzontale ? 296900 : 210000, altezzaPagina = orizzontale ? 210000 : 296900;
    // Leaves 10000 units of margin on each side, giving 190000 in portrait and 276900 in
    // landscape.
    const int larghezza = larghezzaPagina - 20000;
    QStringList l;
    // Adds one text object to the project; inside this function it hides the file-level testo.
    // `expr` is written as it is, so a fixed text must arrive already quoted, while a field or
    // constant name goes in bare.
    auto testo = [&](int left, int top, int width, int height, int align, const QString &expr, int size, bool bold) {
        l << "[Object]" << " ObjectName=Text" << " Condition=True" << QStringLiteral(" Position/Left=%1").arg(left)
          << QStringLiteral(" Position/Top=%1").arg(top) << QStringLiteral(" Position/Width=%1").arg(width)
          << QStringLiteral(" Position/Height=%1").arg(height) << " [@Lines]" << "  {" << "  [Lines]" << "   {"
          << "   [Line]" << "    {" << QStringLiteral("    Align=%1").arg(align) << "    LineWrap=1"
          << "    Text=" + expr << "    [Font]" << "     {" << "     FaceName=\"Arial\""
          << QStringLiteral("     Size=%1").arg(size) << QStringLiteral("     Bold=%1").arg(bold ? "True" : "False")
          << "     Default=False" << "     }" << "    }" << "   }" << "  }";
    };
    l << "[List description]" << "[Description]" << " Text=Stampa tabella" << " FileVersion=6" << "[Layout]"
      << QStringLiteral(" xSize=%1").arg(larghezzaPagina) << QStringLiteral(" ySize=%1").arg(altezzaPagina)
      << QStringLiteral(" P1.xPaperSize=%1").arg(larghezzaPagina)
      << QStringLiteral(" P1.yPaperSize=%1").arg(altezzaPagina)
      << QStringLiteral(" Orientation=%1").arg(orizzontale ? 2 : 1)
      << " DefFont={(0,0,0),8,-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial}";
    // In portrait the title runs from 10000 to 160000, exactly where the page number box begins,
    // so the two do not overlap.
    testo(10000, 8000, larghezza - 40000, 8000, 0, QStringLiteral("Costanti.TITOLO"), 12, true);
    testo(larghezzaPagina - 50000, 8000, 40000, 6000, 2, QStringLiteral("\"Pag. \"+Page$()+\" di \"+TotalPages$()"), 8,
          false);
    l << "[Object]" << " ObjectName=Table" << " Condition=True" << " Position/Left=10000" << " Position/Top=20000"
      << QStringLiteral(" Position/Width=%1").arg(larghezza)
      << QStringLiteral(" Position/Height=%1").arg(altezzaPagina - 30000) << " [@Tables]" << "  {" << "  [Tables]"
      << "   {" << "   [Table]" << "    {";
    // Writes one line of the table with n columns: quoted titles on a grey ground for the header,
    // or the fields C1, C2 and so on for the body. Those field names must match the ones StampaSu
    // sends.
    auto blocco = [&](const char *nome, bool titoli) {
        l << QStringLiteral("    [%1]").arg(QLatin1String(nome)) << "     {" << "     [Lines]" << "      {"
          << "      [Line]" << "       {" << "       LCondition=" << "       [Columns]" << "        {"
          << QStringLiteral("        Columns=%1").arg(n);
        for (int i = 0; i < n; ++i) {
            // Integer division shares the width equally: 4 columns get 47500 each, and 7 in
            // landscape get 39557, the remainder staying unused at the right.
            l << "         [Column]" << "          {" << QStringLiteral("          Width=%1").arg(larghezza / n)
              << "          Align=0" << "          LineWrap=1"
              << "          Text=" + (titoli ? letterale(intestazioni[i]) : QStringLiteral("C%1").arg(i + 1));
            if (titoli)
                l << "          bFill=True" << "          BkColor=RGB(224,224,224)" << "          [Frame]"
                  << "           {" << "           [Top]" << "            {" << "            Line=True"
                  << "            }" << "           [Bottom]" << "            {" << "            Line=True"
                  << "            }" << "           }";
            l << "          [Font]" << "           {" << "           FaceName=\"Arial\"" << "           Size=8"
              << QStringLiteral("           Bold=%1").arg(titoli ? "True" : "False") << "           Default=False"
              << "           }" << "          }";
        }
        l << "        }" << "       }" << "      }" << "     }";
    };
    blocco("Header", true);
    blocco("Body", false);
    l << "    }" << "   }" << "  }";
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
} // namespace

bool QXVTabellaForm::StampaSu(const QString &filePdf)
{
    // The directory and the layout in it are deleted when this object goes out of scope, so it has
    // to outlive the runXmlRequest call below.
    QTemporaryDir cartella;
    const QString file = cartella.path() + QStringLiteral("/QXVTabella.LST");
    QSaveFile f(file);
    // The checks run left to right and stop at the first failure; the layout gets its final name
    // only with commit, which must precede the engine's reading.
    if (!cartella.isValid() || !f.open(QIODevice::WriteOnly) || f.write(progetto(m_intestazioni).toUtf8()) < 0 ||
        !f.commit())
        throw std::runtime_error("impossibile preparare la stampa della tabella");
    report::XmlRequest q;
    q.report = file;
    q.title = m_d.titoloStampa.isEmpty() ? m_d.tabella : m_d.titoloStampa;
    if (filePdf.isEmpty()) {
        q.action = QStringLiteral("Anteprima");
    } else {
        q.action = QStringLiteral("Export");
        q.fileType = QStringLiteral("PDF");
        q.fileName = filePdf;
    }
    // The layout prints this value as Costanti.TITOLO, so the name must stay the same in both
    // places.
    q.constants.push_back({report::XmlDefinition{QStringLiteral("TITOLO"), QStringLiteral("ftString")}, q.title});
    // Every field is declared as a string because m_righe already holds formatted text. Numbering
    // starts at 1, as in progetto.
    for (int i = 0; i < int(m_intestazioni.size()); ++i)
        q.fields.push_back(report::XmlDefinition{QStringLiteral("C%1").arg(i + 1), QStringLiteral("ftString")});
    // A single header carries all the rows; it is added even when the table is empty.
    q.headers.emplace_back();
    for (const QStringList &riga : m_righe) {
        std::vector<std::pair<QString, QString>> r;
        for (int i = 0; i < int(riga.size()); ++i)
            r.emplace_back(QStringLiteral("C%1").arg(i + 1), riga[i]);
        q.headers.back().rows.push_back(std::move(r));
    }
    report::QtEngine engine;
    return report::runXmlRequest(q, engine);
}

void QXVTabellaForm::Stampa()
{
    try {
        // The result is ignored on purpose: false means the user cancelled, which needs no
        // message, while failures arrive as exceptions.
        StampaSu(QString());
    } catch (const std::exception &e) {
        ui::error(QString::fromUtf8(e.what()));
    }
}
