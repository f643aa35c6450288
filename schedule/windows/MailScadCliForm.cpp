#include "schedule/windows/MailScadCliForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Library.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/windows/IntScadForm.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace schedule {

namespace {

QString numeroInTesto(QString s)
{
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString valoreInTesto(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.userType() == qMetaTypeId<db::Decimal>())
        return numeroInTesto(v.value<db::Decimal>().toString());
    if (v.userType() == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().toString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return numeroInTesto(QString::number(v.toDouble(), 'f', 10));
    default:
        return v.toString();
    }
}

} // namespace

QString CompilaSegnalazione(const QString &testo, const QStringList &colonne, const std::vector<QVariant> &valori)
{
    QString r = testo;
    for (int i = 0; i < colonne.size() && size_t(i) < valori.size(); ++i)
        r.replace(QLatin1Char('<') + colonne.at(i) + QLatin1Char('>'), valoreInTesto(valori[size_t(i)]),
                  Qt::CaseSensitive);
    return r;
}

} // namespace schedule

TMailScadCliForm::TMailScadCliForm(QWidget *owner, TDataModuleScadPagF *dm, const schedule::SqlVista &sql)
    : QDialog(owner), m_dm(dm), m_sql(sql)
{
    setObjectName(QStringLiteral("TMailScadCliForm"));
    TTabXForm &s = *dm->Sessione();
    setWindowTitle(QStringLiteral("Segnalazioni mail - Utente: ") + s.GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s.DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));

    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    ButtonTitoloOperazione = new QPushButton(QStringLiteral("Titolo operaz."), this);
    ButtonTitoloOperazione->setObjectName(QStringLiteral("ButtonTitoloOperazione"));
    EditTitoloOperazione = new QLineEdit(this);
    EditTitoloOperazione->setObjectName(QStringLiteral("EditTitoloOperazione"));
    EditTitoloOperazione->setMaxLength(200);
    g->addWidget(ButtonTitoloOperazione, 0, 0);
    g->addWidget(EditTitoloOperazione, 0, 1, 1, 3);
    ButtonProfiloSegnalazione = new QPushButton(QStringLiteral("&Profilo segnalaz."), this);
    ButtonProfiloSegnalazione->setObjectName(QStringLiteral("ButtonProfiloSegnalazione"));
    EditIDFraseSegnalazScad = new QLineEdit(this);
    EditIDFraseSegnalazScad->setObjectName(QStringLiteral("EditIDFraseSegnalazScad"));
    EditIDFraseSegnalazScad->setMaximumWidth(90);
    StaticTitoloFraseSegnalazScad = new QLineEdit(this);
    StaticTitoloFraseSegnalazScad->setObjectName(QStringLiteral("StaticTitoloFraseSegnalazScad"));
    StaticTitoloFraseSegnalazScad->setReadOnly(true);
    StaticDescrizioneFraseSegnalazScad = new QLineEdit(this);
    StaticDescrizioneFraseSegnalazScad->setObjectName(QStringLiteral("StaticDescrizioneFraseSegnalazScad"));
    StaticDescrizioneFraseSegnalazScad->setReadOnly(true);
    g->addWidget(ButtonProfiloSegnalazione, 1, 0);
    g->addWidget(EditIDFraseSegnalazScad, 1, 1);
    g->addWidget(StaticTitoloFraseSegnalazScad, 1, 2);
    g->addWidget(StaticDescrizioneFraseSegnalazScad, 1, 3);
    StaticTestoFraseSegnalazScad = new QPlainTextEdit(this);
    StaticTestoFraseSegnalazScad->setObjectName(QStringLiteral("StaticTestoFraseSegnalazScad"));
    StaticTestoFraseSegnalazScad->setReadOnly(true);
    StaticTestoFraseSegnalazScad->setMaximumHeight(90);
    g->addWidget(StaticTestoFraseSegnalazScad, 2, 1, 1, 3);
    g->setColumnStretch(3, 1);
    v->addLayout(g);
    v->addWidget(new QLabel(QStringLiteral("Anteprima scadenze:"), this));
    GridAnteprima = new grid::TQXVGrid(this);
    GridAnteprima->setObjectName(QStringLiteral("GridAnteprima"));
    v->addWidget(GridAnteprima, 1);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    ButtonGeneraSegnalazioni = new QPushButton(QStringLiteral("&Genera segnalaz."), this);
    ButtonGeneraSegnalazioni->setObjectName(QStringLiteral("ButtonGeneraSegnalazioni"));
    ButtonChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    h->addWidget(ButtonGeneraSegnalazioni);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);

    TimerProfiloSegnalazione = new QTimer(this);
    TimerProfiloSegnalazione->setSingleShot(true);
    TimerProfiloSegnalazione->setInterval(200);
    connect(TimerProfiloSegnalazione, &QTimer::timeout, this,
            [this] { ui::guard([this] { TimerProfiloSegnalazioneTimer(); }); });
    connect(EditIDFraseSegnalazScad, &QLineEdit::textChanged, this, [this] {
        StaticTitoloFraseSegnalazScad->clear();
        StaticDescrizioneFraseSegnalazScad->clear();
        StaticTestoFraseSegnalazScad->clear();
        TimerProfiloSegnalazione->start();
    });
    connect(ButtonTitoloOperazione, &QPushButton::clicked, this, [this] { EditTitoloOperazione->setFocus(); });
    connect(ButtonProfiloSegnalazione, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ProfiloSegnalazioneClick(); }); });
    connect(ButtonGeneraSegnalazioni, &QPushButton::clicked, this,
            [this] { ui::guard([this] { GeneraSegnalazioniClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);

    TransactionAnteprima = std::make_unique<db::Transaction>(dm->Archivio(), db::TransactionParams::readCommitted());
    QueryAnteprima = new grid::QXVDataset(dm->Archivio(), TransactionAnteprima.get(), this);
    GridAnteprima->CodiceProgetto = dm->CodiceProgetto;
    GridAnteprima->Utente = s.GetNumUser();
    GridAnteprima->setSituazione(dm->Situazione(45));
    GridAnteprima->NomeTabella = QStringLiteral("SCADCLI");
    GridAnteprima->TabellaPiccola = true;
    GridAnteprima->DirectoryBin = s.GetV(QStringLiteral("BinDir"));
    GridAnteprima->Ditta = s.DittaCorrente;
    GridAnteprima->setSorgenteDati(QueryAnteprima);
    GridAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid may add a sort of its own: the view's statement (with its
    // order) is read as a derived table named as the grid's table.
    QStringList anteprima{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"), QStringLiteral("  (")};
    anteprima << m_sql.righe << QStringLiteral("  ) SCADCLI");
    GridAnteprima->collegaFinestra([this, anteprima] {
        QueryAnteprima->params = m_sql.parametri;
        return anteprima;
    });
    QueryAnteprima->setSql(anteprima);
    QueryAnteprima->params = m_sql.parametri;
    QueryAnteprima->open();
    resize(1100, 640);
}

TMailScadCliForm::~TMailScadCliForm()
{
    QueryAnteprima->StaccaEventi();
    GridAnteprima->ChiudiLetturaAspetto();
    QueryAnteprima->close();
}

void TMailScadCliForm::TimerProfiloSegnalazioneTimer()
{
    bool ok = false;
    const int id = EditIDFraseSegnalazScad->text().trimmed().toInt(&ok);
    if (!ok)
        return;
    db::Database &a = m_dm->Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr, QStringLiteral("SELECT TITOLO, DESCRIZIONE, TESTO FROM FRASISEGNALAZSCAD WHERE ID=?"));
    q.bind(0, id);
    q.open();
    if (!q.eof()) {
        StaticTitoloFraseSegnalazScad->setText(q.asString(QStringLiteral("TITOLO")));
        StaticDescrizioneFraseSegnalazScad->setText(q.asString(QStringLiteral("DESCRIZIONE")));
        StaticTestoFraseSegnalazScad->setPlainText(q.asString(QStringLiteral("TESTO")));
    }
    tr.commit();
}

void TMailScadCliForm::ProfiloSegnalazioneClick()
{
    EditIDFraseSegnalazScad->setFocus();
    QString scelto;
    m_dm->RicercaFraseSegnalazScad(EditIDFraseSegnalazScad->text(), scelto);
    if (!scelto.isEmpty())
        EditIDFraseSegnalazScad->setText(scelto);
}

int32_t TMailScadCliForm::GeneraSegnalazioniClick()
{
    if (EditTitoloOperazione->text().isEmpty()) {
        ui::warning(QStringLiteral("E' necessario inserire un titolo operazione"));
        EditTitoloOperazione->setFocus();
        return 0;
    }
    const QString profilo = EditIDFraseSegnalazScad->text().trimmed();
    if (profilo.isEmpty()) {
        ui::warning(QStringLiteral("E' necessario inserire un profilo segnalazione"));
        EditIDFraseSegnalazScad->setFocus();
        return 0;
    }
    bool ok = false;
    const int idProfilo = profilo.toInt(&ok);
    if (!ok) {
        ui::warning(QStringLiteral("E' necessario inserire un profilo segnalazione valido"));
        EditIDFraseSegnalazScad->setFocus();
        return 0;
    }
    TTabXForm &s = *m_dm->Sessione();
    db::Database &a = m_dm->Archivio();
    QString descrizione, testo;
    int conteggio = 0;
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(a, &tr, QStringLiteral("SELECT DESCRIZIONE, TESTO FROM FRASISEGNALAZSCAD WHERE ID=?"));
        q.bind(0, idProfilo);
        q.open();
        if (q.eof()) {
            ui::warning(QStringLiteral("Attenzione: il profilo segnalazione indicato non è codificato"));
            return 0;
        }
        descrizione = q.asString(QStringLiteral("DESCRIZIONE"));
        testo = q.asString(QStringLiteral("TESTO"));
        q.close();
        db::Query c(a, &tr,
                    QStringLiteral("SELECT COUNT(*) AS TOT FROM (\n") + m_sql.righe.join(QLatin1Char('\n')) +
                        QStringLiteral("\n)"));
        schedule::legaParametri(c, m_sql.parametri);
        conteggio = c.scalar().toInt();
        tr.commit();
    }
    if (!ui::ask(QStringLiteral("Generare i contatti di segnalazione per le ") +
                 fmt::formatFloat(QStringLiteral("###,###,##0"), conteggio) +
                 QStringLiteral(" scadenze visualizzate in anteprima?")))
        return 0;

    const int utente = s.GetNumUser();
    int32_t idLista = 0;
    {
        TComunicazioneForm avviso(this, QStringLiteral("Generazione segnalazioni"), true);
        avviso.show();
        QApplication::processEvents();
        db::WriteScope w(a);
        db::Transaction &t = w.transaction();
        try {
            idLista = int32_t(a.nextGeneratorValue(QStringLiteral("IDCONTATT_LISTECOUNTER"), 1, &t));
            db::Query l(a, &t,
                        QStringLiteral("INSERT INTO CONTATT_LISTE(ID, DATAORA, OPERATORE, TITOLO) VALUES "
                                       "(?, CURRENT_TIMESTAMP, ?, ?)"));
            l.bind(0, idLista);
            l.bind(1, utente);
            l.bind(2, QString(EditTitoloOperazione->text()).replace(QLatin1Char('\''), QChar(0x00B4)));
            l.exec();
        } catch (const db::Error &e) {
            ui::error(QStringLiteral("Errore interno durante la creazione della lista contatti segnalazioni:\r") +
                      e.message());
            return 0;
        }
        db::Query contatto(
            a, &t,
            QStringLiteral(
                "INSERT INTO CONTATT(CODICE, LINEA, DATACONTATTO, ORACONTATTO, OPERATORE, DESTINATARIO, CLIFOR, "
                "CODICECLIFOR, RAGSOC, TITOLO, NOTE, PRATICA, OP1, OP2, CODICEDESTPERRAGG, COLORE, INIZIOCONTATTO, "
                "FINECONTATTO) VALUES (:CODICE, (SELECT FIRST 1 CODICE FROM LINCON WHERE DESCRIZIONE='SEGNALAZIONI'), "
                "CURRENT_DATE, LPAD(EXTRACT(HOUR FROM CURRENT_TIME),2,'0')||':'||"
                "LPAD(EXTRACT(MINUTE FROM CURRENT_TIME),2,'0'), (SELECT DESCRIZIONE FROM OPERATOR WHERE CODICE=:OPA), "
                "(SELECT DESCRIZIONE FROM OPERATOR WHERE CODICE=:OPB), 'C', :CODICECLIFOR, "
                "(SELECT RAGSOC FROM CLIENTI WHERE CODICE=:CLIENTE), :TITOLO, :NOTE, :PRATICA, :OP1, :OP2, :DEST, "
                "(SELECT FIRST 1 COLORE FROM LINCON WHERE DESCRIZIONE='SEGNALAZIONI'), CURRENT_TIMESTAMP(0), "
                "DATEADD(1 MINUTE TO CURRENT_TIMESTAMP(0)))"));
        db::Query membro(a, &t,
                         QStringLiteral("INSERT INTO CONTATT_LISTE_DETT(ID, IDLISTA, CODICECONTATTO) VALUES "
                                        "(GEN_ID(IDCONTATT_LISTE_DETTCOUNTER,1), ?, ?)"));
        db::Query righe(a, &t, m_sql.righe.join(QLatin1Char('\n')));
        schedule::legaParametri(righe, m_sql.parametri);
        righe.open();
        QStringList colonne;
        for (const db::FieldInfo &f : righe.fields())
            colonne << f.name;
        const int iPersona = righe.fieldIndex(QStringLiteral("CODICEPERSONA"));
        const int iChiave = righe.fieldIndex(QStringLiteral("CODICEINTERNO"));
        int fatte = 0;
        for (; !righe.eof(); righe.next()) {
            avviso.SettaProgresso(conteggio > 0 ? int(qRound(100.0 * fatte / conteggio)) : 0);
            const std::vector<QVariant> riga = righe.row();
            const QString chiave = iChiave >= 0 ? riga[size_t(iChiave)].toString() : QString();
            const QVariant persona = iPersona >= 0 ? riga[size_t(iPersona)] : QVariant();
            QString codice;
            try {
                codice = QString::number(a.nextGeneratorValue(QStringLiteral("CODICECONTATTCOUNTER"), 1, &t));
                const QString pratica =
                    QStringLiteral("PRAUTO") +
                    QString::number(a.nextGeneratorValue(QStringLiteral("PRAUTOCOUNTER"), 1, &t))
                        .rightJustified(8, QLatin1Char('0'));
                contatto.bind(QStringLiteral("CODICE"), codice);
                contatto.bind(QStringLiteral("OPA"), QString::number(utente));
                contatto.bind(QStringLiteral("OPB"), QString::number(utente));
                contatto.bind(QStringLiteral("CODICECLIFOR"), persona);
                contatto.bind(QStringLiteral("CLIENTE"), persona);
                contatto.bind(QStringLiteral("TITOLO"), descrizione.isEmpty() ? QVariant() : QVariant(descrizione));
                contatto.bind(QStringLiteral("NOTE"), testo.isEmpty()
                                                          ? QVariant()
                                                          : QVariant(schedule::CompilaSegnalazione(testo, colonne, riga)));
                contatto.bind(QStringLiteral("PRATICA"), pratica);
                contatto.bind(QStringLiteral("OP1"), utente);
                contatto.bind(QStringLiteral("OP2"), utente);
                contatto.bind(QStringLiteral("DEST"), QString::number(utente));
                contatto.exec();
            } catch (const db::Error &e) {
                ui::error(QStringLiteral("Errore interno durante la creazione della segnalazione per la scadenza cod. "
                                         "int. ") +
                          chiave + QStringLiteral(":\r") + e.message());
                return 0;
            }
            try {
                membro.bind(0, idLista);
                membro.bind(1, codice);
                membro.exec();
            } catch (const db::Error &e) {
                ui::error(QStringLiteral("Errore interno durante la compilazione della lista contatti per la scadenza "
                                         "cod. int. ") +
                          chiave + QStringLiteral(":\r") + e.message());
                return 0;
            }
            ++fatte;
        }
        righe.close();
        w.commit();
        avviso.close();
    }
    if (QueryAnteprima->isOpen() && QueryAnteprima->fetchedCount() > 0)
        GridAnteprima->setCurrentIndex(GridAnteprima->model()->index(0, GridAnteprima->PrimaColonnaVisibile()));

    auto lib = platform::Library::load(QStringLiteral("Vimbrost.dll"));
    if (!lib) {
        ui::warning(QStringLiteral("Attenzione: file \"Vimbrost.dll\" mancante"));
        return idLista;
    }
    using Anteprima = void (*)(int32_t, int32_t);
    auto f = reinterpret_cast<Anteprima>(lib->resolve("AnteprimaListaSel"));
    if (!f) {
        ui::warning(QStringLiteral("Attenzione: funzione \"AnteprimaListaSel\" non trovata nel file \"Vimbrost.dll\""));
        return idLista;
    }
    f(utente, idLista);
    return idLista;
}

void SegnalazioniMail(TIntScadForm &browser)
{
    schedule::VistaScadenze vista;
    if (!browser.VistaCorrente(vista)) {
        ui::warning(QStringLiteral("Nessuna interrogazione selezionata"));
        return;
    }
    if (browser.Modo().fornitori()) {
        ui::warning(QStringLiteral("Funzione non disponibile per le scadenze fornitori"));
        return;
    }
    if (browser.EditaSca_ConteggioInterrogazione(false) == 0) {
        ui::warning(browser.Modo().storico
                        ? QStringLiteral("Non sono stati trovati dettagli per questa storicizzazione")
                        : QStringLiteral("Non sono state trovate scadenze con i criteri impostati nell'interrogazione "
                                         "corrente"));
        return;
    }
    const schedule::SqlVista sql = schedule::ComponiSQLInterrogazione(browser.Modo(), vista);
    TMailScadCliForm f(&browser, browser.DataModule(), sql);
    ui::execModal(&f);
}
