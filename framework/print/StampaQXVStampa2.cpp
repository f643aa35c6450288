/*
 * Runs a print job through a report engine: constants, headers, rows and sums become text or typed
 * values, are defined under their field names, and are printed, previewed or exported to PDF. The
 * structure is created first, so that field 0 of both tables is IDTestata and links rows to their
 * header; the other fields and the records follow. Esegui then walks the headers and, outside
 * label mode, the rows linked to them. The progress window's cancel flag is polled between steps,
 * and the dialog turns exceptions from a run into messages.
 */
#include "framework/print/StampaQXVStampa2.h"

#include "platform/db/Database.h"
#include "platform/report/Engine.h"
#include "platform/report/QtEngine.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace stampa {

// --- values for the engine -------------------------------------------------------

namespace {
QString dataTesto(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(); }
QString oraTesto(const QTime &t) { return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString(); }
QString dataOraTesto(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

// Times and date-times are declared to the engine as text, because only Data maps to the date
// type; they reach the report already formatted.
int codiceTipo(uint8_t t)
{
    switch (t) {
    case tipo::SmallInt:
    case tipo::Intero:
    case tipo::Float:
    case tipo::BCD:
        return report::ll::TypeNumber;
    case tipo::Data:
        return report::ll::TypeDate;
    default:
        return report::ll::TypeText;
    }
}
} // namespace

ValoreMotore valorePerMotore(uint8_t t, const QVariant &v)
{
    // The type code is set before the null test, so an empty value still reaches the engine as a
    // number, date or text, only with no content.
    ValoreMotore r{QString(), codiceTipo(t)};
    if (v.isNull() || !v.isValid())
        return r;
    switch (t) {
    case tipo::SmallInt:
    case tipo::Intero:
        r.testo = QString::number(v.toLongLong());
        break;
    case tipo::Float:
    case tipo::BCD:
        // An exact amount is written from its own decimal value; other numbers go through double.
        r.testo = v.typeId() == qMetaTypeId<platform::Importo>() ? importoInTesto(v.value<platform::Importo>())
                                                                 : realeInTesto(v.toDouble());
        break;
    case tipo::Data:
        r.testo = dataTesto(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
        break;
    case tipo::Ora:
        r.testo = oraTesto(v.toTime());
        break;
    case tipo::DataOra:
        // A bare date is read as midnight of that day, so its text ends in 00:00:00.
        r.testo = dataOraTesto(v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime());
        break;
    default:
        r.testo = v.toString();
        break;
    }
    return r;
}

// Integers, exact amounts, dates and strings are converted directly. Plain doubles, times and
// date-times leave the switch and go through the text of valorePerMotore, so they carry the
// rounding and format of that text. A null number or date becomes a nullptr variant, which keeps
// it apart from 0, while null text becomes an empty string.
QVariant valoreTipizzato(uint8_t t, const QVariant &v)
{
    const bool nullo = v.isNull() || !v.isValid();
    switch (t) {
    case tipo::SmallInt:
    case tipo::Intero:
        return nullo ? QVariant::fromValue(nullptr) : QVariant(double(v.toLongLong()));
    case tipo::Float:
    case tipo::BCD:
        if (nullo)
            return QVariant::fromValue(nullptr);
        // An exact amount is the nearest double to its decimal text.
        if (v.typeId() == qMetaTypeId<platform::Importo>())
            return v.value<platform::Importo>().toDouble();
        break;
    case tipo::Data: {
        if (nullo)
            return QVariant::fromValue(nullptr);
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return d.isValid() ? QVariant(d) : QVariant::fromValue(nullptr);
    }
    case tipo::Ora:
    case tipo::DataOra:
        break;
    default:
        return nullo ? QVariant(QString()) : QVariant(v.toString());
    }
    const ValoreMotore m = valorePerMotore(t, v);
    return report::QtEngine::typedValue(m.testo, m.tipo);
}

// The same mapping for a value held in a TStQXVDato, used for the constants. The date and time
// getters give serial numbers, which the serialTo helpers turn into Qt types before formatting.
ValoreMotore valorePerMotore(const TStQXVDato &d)
{
    uint8_t t = d.Definizione().Tipo;
    ValoreMotore r{QString(), codiceTipo(t)};
    switch (t) {
    case tipo::SmallInt:
    case tipo::Intero:
        r.testo = QString::number(d.GetAsInteger());
        break;
    case tipo::Float:
    case tipo::BCD:
        r.testo = d.HaImportoEsatto() ? importoInTesto(d.GetAsImporto()) : realeInTesto(d.GetAsFloat());
        break;
    case tipo::Data:
        r.testo = dataTesto(serialToData(d.GetAsDate()));
        break;
    case tipo::Ora:
        r.testo = oraTesto(serialToOra(d.GetAsTime()));
        break;
    case tipo::DataOra:
        r.testo = dataOraTesto(serialToDataOra(d.GetAsDateTime()));
        break;
    default:
        r.testo = d.GetAsString();
        break;
    }
    return r;
}

// --- progress window -------------------------------------------------------------

TStampaQXVComunicazioneForm::TStampaQXVComunicazioneForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StampaQXVComunicazioneForm"));
    setWindowTitle(QStringLiteral("Comunicazione"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(400, 170);
    auto *lay = new QVBoxLayout(this);
    LabelTitolo = new QLabel(this);
    LabelAzione = new QLabel(this);
    for (QLabel *l : {LabelTitolo, LabelAzione}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        lay->addWidget(l);
    }
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    lay->addWidget(ProgressBar);
    ButtonAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    lay->addWidget(ButtonAnnulla, 0, Qt::AlignHCenter);
    // The click only raises a flag. The run sees it at its next passoProgresso call, so nothing is
    // torn down in the middle of an engine call.
    connect(ButtonAnnulla, &QPushButton::clicked, this, [this] { m_annullato = true; });
    // Centres the window, which works because the size was fixed above. On an available area of
    // 1920 by 1040 at the origin the centres are (959, 519) and (199, 84), so the window moves to
    // (760, 435).
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TStampaQXVComunicazioneForm::SettaTitolo(const QString &titolo) { LabelTitolo->setText(titolo); }

void TStampaQXVComunicazioneForm::SettaAzione(const QString &azione)
{
    LabelAzione->setText(azione);
    LabelAzione->repaint();
}

void TStampaQXVComunicazioneForm::SettaProgresso(int posizione) { ProgressBar->setValue(posizione); }

// --- the driver --------------------------------------------------------------------

TStQXVStampa2::TStQXVStampa2(QWidget *owner, report::Engine *engine) : HandlePadre(owner)
{
    // An engine passed in is only borrowed; otherwise the driver creates one and owns it through
    // m_ownEngine. Later code uses m_engine in both cases.
    if (!engine) {
        m_ownEngine = std::make_unique<report::QtEngine>();
        engine = m_ownEngine.get();
    }
    m_engine = engine;
    Testate.DopoInserimento = [](TStQXVTabella &t) {
        if (t.ContaCampi() > 0)
            t.ImpostaValore(0, qlonglong(t.ContaRecord() - 1 + 1));
    };
    // A new row copies the id of the header that is current at that moment, so a header has to be
    // appended before its rows.
    Righe.DopoInserimento = [this](TStQXVTabella &t) {
        if (t.ContaCampi() == 0)
            return;
        // The id stays 1 when there is no usable header: no fields, no current record, or an empty
        // table in the Consultazione state.
        qlonglong id = 1;
        if (Testate.ContaCampi() > 0 && Testate.HaRecordCorrente() &&
            (Testate.StatoCorrente() != TStQXVTabella::Stato::Consultazione || Testate.ContaRecord() > 0))
            id = Testate.Valore(0).toLongLong();
        t.ImpostaValore(0, id);
    };
}

TStQXVStampa2::~TStQXVStampa2() = default;

// Must run before other fields are added, since the rest of the class relies on index 0 being
// IDTestata: the hooks write it, Esegui selects rows by it, and the loops that define values for
// the engine start from 1.
void TStQXVStampa2::InizializzaStruttura()
{
    Testate.AggiungiCampo(QStringLiteral("IDTestata"), tipo::Intero, true, 0);
    Righe.AggiungiCampo(QStringLiteral("IDTestata"), tipo::Intero, true, 0);
}

void TStQXVStampa2::DefinisciCampiDaQuery(const db::Query &query, TStQXVTabella &tabella)
{
    for (const db::FieldInfo &f : query.fields())
        tabella.AggiungiCampo(f.name, tipoDaCampo(f), false, dimensioneDaCampo(f));
}

// Esegui does not make this call and prints with the sums as they stand, while EditaReport repeats
// it itself.
void TStQXVStampa2::CreaDataSet() { Sommatorie.CaricaDaDataSet(Righe); }

// Copies the query's current record by matching names; columns the table lacks are ignored. It
// does not append, post or advance the query, so the caller takes those steps. Index 0 is accepted
// here, so a column named IDTestata overwrites the link to the header.
void TStQXVStampa2::CaricaRecordDaQuery(const db::Query &query, TStQXVTabella &tabella)
{
    const auto &fields = query.fields();
    for (int i = 0; i < int(fields.size()); ++i) {
        int c = tabella.IndiceCampo(fields[size_t(i)].name);
        if (c >= 0)
            tabella.ImpostaValore(c, query.value(i));
    }
}

void TStQXVStampa2::CaricaTestateDaQuery(db::Query &query)
{
    // Starts from the query's current position and consumes it to the end, posting one header per
    // record.
    while (!query.eof()) {
        Testate.Append();
        // The header's own number is not overwritten by a query field of
        // the same name.
        const auto &fields = query.fields();
        for (int i = 0; i < int(fields.size()); ++i) {
            int c = Testate.IndiceCampo(fields[size_t(i)].name);
            if (c > 0)
                Testate.ImpostaValore(c, query.value(i));
        }
        Testate.Post();
        query.next();
    }
}

// The prefix keeps a constant apart from a header variable of the same name. Constants take the
// text route even when the engine accepts typed values.
void TStQXVStampa2::DefinisciCostanti()
{
    for (int i = 0; i < Costanti.Conta(); ++i) {
        const TStQXVDato *d = Costanti.Dato(i);
        ValoreMotore v = valorePerMotore(*d);
        m_engine->DefineVariableExt(QStringLiteral("Costanti.") + d->Definizione().Nome, v.testo, v.tipo);
    }
}

// Without a current record the variables are still defined, with null values, so the template
// finds their names even when there is no data. The loop starts at 1 to leave out IDTestata.
void TStQXVStampa2::DefinisciVariabiliTestata()
{
    bool record = Testate.HaRecordCorrente();
    const bool tipizzati = m_engine->acceptsTypedValues();
    for (int i = 1; i < Testate.ContaCampi(); ++i) {
        const auto &c = Testate.CampoDef(i);
        const QVariant valore = record ? Testate.Valore(i) : QVariant();
        if (tipizzati) {
            m_engine->DefineVariableValue(c.Nome, valoreTipizzato(c.Tipo, valore));
            continue;
        }
        ValoreMotore v = valorePerMotore(c.Tipo, valore);
        m_engine->DefineVariableExt(c.Nome, v.testo, v.tipo);
    }
}

// Counterpart of DefinisciVariabiliTestata for the current row. It has to run again after each
// move in Righe, because the engine is handed values and not the table.
void TStQXVStampa2::DefinisciCampiRiga()
{
    bool record = Righe.HaRecordCorrente();
    const bool tipizzati = m_engine->acceptsTypedValues();
    for (int i = 1; i < Righe.ContaCampi(); ++i) {
        const auto &c = Righe.CampoDef(i);
        const QVariant valore = record ? Righe.Valore(i) : QVariant();
        if (tipizzati) {
            m_engine->DefineFieldValue(c.Nome, valoreTipizzato(c.Tipo, valore));
            continue;
        }
        ValoreMotore v = valorePerMotore(c.Tipo, valore);
        m_engine->DefineFieldExt(c.Nome, v.testo, v.tipo);
    }
}

void TStQXVStampa2::DefinisciSommatorie()
{
    for (int i = 0; i < Sommatorie.Conta(); ++i) {
        TStQXVSommatoria s = Sommatorie.Sommatoria(i);
        m_engine->DefineFieldExt(QStringLiteral("Somme.Parziali.") + s.NomeCampo, realeInTesto(s.Parziale),
                                 report::ll::TypeNumber);
        m_engine->DefineFieldExt(QStringLiteral("Somme.Totali.") + s.NomeCampo, realeInTesto(s.Totale),
                                 report::ll::TypeNumber);
    }
}

// Gives the engine the names and types before a run or a design session starts, with the first
// header's values if there is one. Counts are compared with 1 because a table holding only
// IDTestata has nothing to define. Label mode, 2, leaves out the row fields.
void TStQXVStampa2::DefinisciStruttura()
{
    Testate.First();
    if (Costanti.Conta() > 0)
        DefinisciCostanti();
    if (Testate.ContaCampi() > 1)
        DefinisciVariabiliTestata();
    if (Modalita != 2 && Righe.ContaCampi() > 1)
        DefinisciCampiRiga();
    if (Sommatorie.Conta() > 0)
        DefinisciSommatorie();
}

// Returns false when the run has to stop. Pending events are handled first, so that a click on
// Annulla made since the last step is seen here. Step 1 of 8 gives 12.5, shown as 13, and a total
// of 0 shows 100. Without a progress window it returns true and leaves contatore alone.
bool TStQXVStampa2::passoProgresso(int &contatore, int totale)
{
    if (!m_comunicazione)
        return true;
    QCoreApplication::processEvents();
    if (m_comunicazione->Annullato())
        return false;
    ++contatore;
    m_comunicazione->SettaProgresso(totale > 0 ? int(std::lround(double(contatore) / totale * 100.0)) : 100);
    return true;
}

// UserAbort and RepeatData pass through silently, so callers have to test for them. The engine's
// own error text is preferred to the bare code.
void TStQXVStampa2::controllaRisultato(int r)
{
    // A result below zero that is neither a cancel nor a repeat request is an
    // engine failure: the user is told, never left with nothing.
    if (r < 0 && r != report::ll::UserAbort && r != report::ll::RepeatData)
        throw ErroreStampa(m_engine->lastError().isEmpty() ? QStringLiteral("Errore del motore di stampa (%1)").arg(r)
                                                           : m_engine->lastError());
}

bool TStQXVStampa2::Esegui(int azione, const QString &file, bool mostraRisultato)
{
    using namespace report;
    // Pending edits are stored before the tables are read. This and the file test come before
    // JobOpen, so a failure here leaves no job to close.
    Testate.Post();
    Righe.Post();
    if (!QFileInfo::exists(Report))
        throw ErroreStampa(QStringLiteral("Report \"%1\" non trovato").arg(Report));

    m_engine->JobOpen();
    bool avviato = false;
    bool finito = false;
    QString cartellaAnteprima;
    // Shared ending for success, cancel and error, driven by two flags. avviato means that
    // PrintStart succeeded and PrintEnd is still owed; finito means that the output is complete. A
    // run cancelled halfway therefore gets PrintAbort, PrintEnd and JobClose, while a finished
    // preview is displayed and its files deleted before the job is closed.
    auto chiusura = [&] {
        if (avviato) {
            if (!finito)
                m_engine->PrintAbort();
            m_engine->PrintEnd(0);
        }
        m_comunicazione.reset();
        if (finito && azione == 3) {
            if (!TitoloStampa.isEmpty())
                m_engine->PreviewTitle(TitoloStampa);
            m_engine->PreviewDisplay(Report, cartellaAnteprima, HandlePadre);
            m_engine->PreviewDeleteFiles(Report, cartellaAnteprima);
        }
        m_engine->JobClose();
    };

    try {
        DefinisciStruttura();
        int destinazione = ll::DestPrinter;
        if (azione == 3) {
            destinazione = ll::DestPreview;
            if (!DirectoryAnteprima.isEmpty()) {
                QString dir = DirectoryAnteprima;
                if (!dir.endsWith('/') && !dir.endsWith('\\'))
                    dir += '/';
                // A folder that does not exist is ignored, and cartellaAnteprima stays empty.
                if (QFileInfo(dir).isDir()) {
                    cartellaAnteprima = dir;
                    m_engine->PreviewSetTempPath(dir);
                }
            }
        } else if (azione == 7) {
            destinazione = ll::DestExport;
            if (!file.isEmpty() && !QFileInfo(QFileInfo(file).absolutePath()).isDir())
                throw ErroreStampa(QStringLiteral("Impossibile esportare il file \"%1\": la cartella non esiste")
                                       .arg(QDir::toNativeSeparators(file)));
        }

        int r = m_engine->PrintStart(tipoProgetto(), Report, destinazione);
        if (r != ll::Ok) {
            // Any result other than Ok stops the run. A positive one is replaced with ErrorGeneric
            // because controllaRisultato reacts only to values below zero; a cancel gets past it
            // and ends in the quiet return below.
            controllaRisultato(r < 0 ? r : ll::ErrorGeneric);
            chiusura();
            return false;
        }
        avviato = true;

        // The options dialog serves print and preview only. It opens after PrintStart, so
        // cancelling it goes through chiusura, which aborts the print already started.
        if ((azione == 2 || azione == 3) && MostraPrintDialog) {
            m_engine->PrintSetOption(ll::OptionCopies, ll::OptionHidden);
            m_engine->PrintSetOption(ll::OptionStartPage, ll::OptionHidden);
            int d = m_engine->PrintOptionsDialog(HandlePadre, TitoloStampa);
            if (d == ll::UserAbort) {
                chiusura();
                return false;
            }
            controllaRisultato(d);
        } else if (azione == 7) {
            m_engine->PrintSetOptionString(ll::OptionStringExportTarget, QStringLiteral("PDF"));
            QFileInfo fi(file);
            auto par = [&](const QString &k, const QString &v) {
                m_engine->XSetParameter(ll::ExtensionTypeExport, QStringLiteral("PDF"), k, v);
            };
            // Folder and file name are passed separately: /out/a.pdf gives "/out/" and "a.pdf". An
            // empty name leaves both blank.
            par(QStringLiteral("Export.Path"), file.isEmpty() ? QString() : fi.absolutePath() + '/');
            par(QStringLiteral("Export.File"), fi.fileName());
            par(QStringLiteral("Export.Quiet"), QStringLiteral("1"));
            par(QStringLiteral("Export.ShowResult"), mostraRisultato ? QStringLiteral("1") : QStringLiteral("0"));
            par(QStringLiteral("PDF.JPEGQuality"), QStringLiteral("0"));
        }

        if (MostraProgressBar) {
            m_comunicazione = std::make_unique<TStampaQXVComunicazioneForm>(HandlePadre);
            m_comunicazione->SettaTitolo(TitoloStampa);
            m_comunicazione->SettaAzione(azione == 2   ? QStringLiteral("Stampa in corso")
                                         : azione == 3 ? QStringLiteral("Anteprima in corso")
                                                       : QStringLiteral("Export in corso"));
            m_comunicazione->show();
            QCoreApplication::processEvents();
        }

        DefinisciCostanti();
        bool etichette = Modalita == 2;
        // Any range is lifted before counting, since the progress total covers the rows of all
        // headers. Labels advance one step per header instead.
        Righe.CancellaRange();
        int totale = etichette ? Testate.ContaRecord() : Righe.ContaRecord();
        Sommatorie.AzzeraTutte();
        int contatore = 0;

        for (Testate.First(); !Testate.Eof(); Testate.Next()) {
            if (etichette && !passoProgresso(contatore, totale)) {
                chiusura();
                return false;
            }
            // The header's values must be in place before Print. The partial sums are reset for
            // each header, while AzzeraTutte ran once for the whole run.
            DefinisciVariabiliTestata();
            if (Sommatorie.Conta() > 0)
                Sommatorie.AzzeraParziali();
            if (etichette) {
                int p = m_engine->Print();
                if (p == ll::UserAbort) {
                    chiusura();
                    return false;
                }
                controllaRisultato(p);
                continue;
            }
            int p;
            while ((p = m_engine->Print()) == ll::RepeatData) {
            }
            if (p == ll::UserAbort) {
                chiusura();
                return false;
            }
            controllaRisultato(p);
            // Limits Righe to the rows carrying this header's id. The ways out of the row loop,
            // the catch block included, lift the range again, so that later code sees the whole
            // table.
            Righe.ImpostaRange(Testate.Valore(0));
            for (Righe.First(); !Righe.Eof(); Righe.Next()) {
                if (!passoProgresso(contatore, totale)) {
                    Righe.CancellaRange();
                    chiusura();
                    return false;
                }
                DefinisciCampiRiga();
                if (Sommatorie.Conta() > 0) {
                    // The row is added before the sums are defined, so the sums printed with a row
                    // already include it.
                    Sommatorie.Accumula(Righe);
                    DefinisciSommatorie();
                }
                int f = m_engine->PrintFields();
                // RepeatData means the row still has to be printed: Print is called to go on, then
                // the same row is sent again. Accumula stays outside this loop, so a row is added
                // once however often it is sent. A cancel is carried out through f, and the branch
                // below handles it for both calls.
                while (f == ll::RepeatData) {
                    int pp = m_engine->Print();
                    if (pp == ll::UserAbort) {
                        f = pp;
                        break;
                    }
                    controllaRisultato(pp);
                    f = m_engine->PrintFields();
                }
                if (f == ll::UserAbort) {
                    Righe.CancellaRange();
                    chiusura();
                    return false;
                }
                controllaRisultato(f);
            }
            Righe.CancellaRange();
        }
        if (!etichette) {
            int e;
            while ((e = m_engine->PrintFieldsEnd()) == ll::RepeatData) {
            }
            if (e == ll::UserAbort) {
                chiusura();
                return false;
            }
            controllaRisultato(e);
        }
        finito = true;
        // The end of the run is where the engine writes its output: a
        // failure there is the user's to know.
        avviato = false;
        int fine = m_engine->PrintEnd(0);
        if (fine == ll::UserAbort) {
            finito = false;
            chiusura();
            return false;
        }
        if (fine < 0) {
            finito = false;
            controllaRisultato(fine);
        }
        // The preview is displayed inside chiusura, so the completion flag below is set only if
        // that raised no exception.
        chiusura();
        (azione == 2 ? Stampata : azione == 3 ? Visualizzata : PDFEsportato) = true;
        return true;
    } catch (...) {
        // With finito cleared no preview opens. An exception from the cleanup itself is dropped,
        // so that the caller gets the first one, which explains the failure.
        Righe.CancellaRange();
        finito = false;
        try {
            chiusura();
        } catch (...) {
        }
        throw;
    }
}

bool TStQXVStampa2::EditaReport()
{
    Sommatorie.CaricaDaDataSet(Righe);
    m_engine->JobOpen();
    // Closes the job on every way out, including the early return and the exceptions from
    // controllaRisultato.
    struct Chiudi {
        report::Engine *e;
        ~Chiudi() { e->JobClose(); }
    } chiudi{m_engine};

    int tipoDlg = tipoProgetto();
    // A missing template leads to the file dialog, which also allows a new file. The chosen path
    // replaces Report and so serves later runs too; cancelling leaves Report as it was.
    if (!QFileInfo::exists(Report)) {
        QString buffer = Report;
        int r = m_engine->SelectFileDlgTitleEx(HandlePadre, TitoloStampa, tipoDlg | report::ll::FileDlgNewFile, buffer);
        if (r == report::ll::UserAbort)
            return false;
        controllaRisultato(r);
        Report = buffer;
    }
    DefinisciStruttura();
    controllaRisultato(m_engine->DefineLayout(HandlePadre, TitoloStampa, tipoDlg, Report));

    // Companion files with the template's base name are removed after editing. In list mode
    // /rep/ordine.lst loses ordine.lsp, ordine.lsv and ordine.~lst. One that does not exist is no
    // failure; one that cannot be deleted makes the result false, although the designer has
    // already run.
    const QStringList est = Modalita == 2 ? QStringList{".lbp", ".lbv", ".~lbl"} : QStringList{".lsp", ".lsv", ".~lst"};
    QFileInfo fi(Report);
    bool ok = true;
    for (const QString &e : est) {
        QString side = fi.absolutePath() + '/' + fi.completeBaseName() + e;
        if (QFileInfo::exists(side) && !QFile::remove(side))
            ok = false;
    }
    return ok;
}

void TStQXVStampa2::MostraDialogo(QWidget *owner)
{
    auto *dlg = new TStampaQXVDialogForm(owner, this);
    ui::execModal(dlg);
    delete dlg;
}

// --- print dialog -------------------------------------------------------------------

TStampaQXVDialogForm::TStampaQXVDialogForm(QWidget *owner, TStQXVStampa2 *stampa) : QDialog(owner), m_stampa(stampa)
{
    setObjectName(QStringLiteral("StampaQXVDialogForm"));
    setWindowTitle(QStringLiteral("Stampa"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);
    auto *lay = new QVBoxLayout(this);
    ButtonAnteprima = new QPushButton(QStringLiteral("&Anteprima"), this);
    ButtonStampa = new QPushButton(QStringLiteral("&Stampa"), this);
    ButtonEditaReport = new QPushButton(QStringLiteral("&Edita report"), this);
    ButtonEsportaPDF = new QPushButton(QStringLiteral("Esporta PDF"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    for (QPushButton *b : {ButtonAnteprima, ButtonStampa, ButtonEditaReport, ButtonEsportaPDF, ButtonChiudi}) {
        b->setMinimumWidth(160);
        // Qt makes buttons in a dialog auto-default; turning that off keeps Enter from starting an
        // action.
        b->setAutoDefault(false);
        lay->addWidget(b);
    }
    connect(ButtonAnteprima, &QPushButton::clicked, this, [this] { AnteprimaClick(); });
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { StampaClick(); });
    connect(ButtonEditaReport, &QPushButton::clicked, this, [this] { EditaReportClick(); });
    connect(ButtonEsportaPDF, &QPushButton::clicked, this, [this] { EsportaPDFClick(); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::accept);
    // Windows opened by a run now get this dialog as parent. HandlePadre is a QPointer, so it
    // reads null once MostraDialogo deletes the dialog.
    stampa->SettaHandlePadre(this);
}

namespace {
// Keeps exceptions from leaving a Qt slot and shows them under the given title. ErroreStampa has
// to be caught before std::exception, its base class, so that its original QString text is used.
// The last handler covers exceptions of unrelated types.
void conTitolo(const QString &titolo, const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErroreStampa &e) {
        ui::error(titolo + QStringLiteral("\n") + e.testo());
    } catch (const db::Error &e) {
        ui::error(titolo + QStringLiteral("\n") + e.message());
    } catch (const std::exception &e) {
        ui::error(titolo + QStringLiteral("\n") + QString::fromUtf8(e.what()));
    } catch (...) {
        ui::error(titolo + QStringLiteral("\nErrore imprevisto"));
    }
}
} // namespace

void TStampaQXVDialogForm::AnteprimaClick()
{
    // The false result of a cancelled run is dropped, so cancelling shows no message.
    conTitolo(QStringLiteral("Impossibile avviare l'anteprima:"), [this] { m_stampa->Anteprima(); });
}

void TStampaQXVDialogForm::StampaClick()
{
    conTitolo(QStringLiteral("Impossibile avviare la stampa:"), [this] { m_stampa->Stampa(); });
}

void TStampaQXVDialogForm::EditaReportClick()
{
    conTitolo(QStringLiteral("Impossibile avviare l'editazione del report:"), [this] { m_stampa->EditaReport(); });
}

void TStampaQXVDialogForm::EsportaPDFClick()
{
    QString nome = ui::current().pickFile(QStringLiteral("Esporta PDF"),
                                          ui::percorsoExport(m_stampa->TitoloStampa + QStringLiteral(".pdf")),
                                          QStringLiteral("*.pdf"), true);
    if (nome.isEmpty())
        return;
    // A name typed without a suffix gets one: "ordine" becomes "ordine.pdf".
    if (QFileInfo(nome).suffix().isEmpty())
        nome += QStringLiteral(".pdf");
    conTitolo(QStringLiteral("Impossibile esportare il file PDF:"), [&] {
        // The setting stays on for later runs of the same job. The confirmation appears only when
        // EsportaPDF returns true, so a cancelled export ends silently.
        m_stampa->MostraProgressBar = true;
        if (m_stampa->EsportaPDF(nome, true))
            ui::information(QStringLiteral("Esportazione effettuata"));
    });
}

} // namespace stampa
