/*
 * Shows the RiBa flow of a session as a preview, writes it to a chosen file, and runs the steps
 * that lead there from the schedule browser. EsportaRiba checks the current view, opens the
 * session, reports the bank data problems and only then builds the dialog. CaricaScadenze composes
 * the flow and keeps it in m_flusso with the session number in m_sessione; EsportaClick passes
 * both to EsportazioneRiba::Scrivi, so loading has to come before the window is shown. However the
 * window closes, done() stores the destination folder.
 */
#include "schedule/windows/ExpRibaForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/windows/SegnalazioniScadForm.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/EsportazioneRiba.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace schedule {

namespace {

// Resolves the file's folder to an absolute path with forward slashes and a closing slash. The
// check on the last character matters at a root: "C:/X.TXT" already gives "C:/", while
// "C:/riba/X.TXT" gives "C:/riba" and has the slash added.
QString cartellaDi(const QString &file)
{
    QString c = QDir::fromNativeSeparators(QFileInfo(file).absolutePath());
    if (!c.endsWith(QLatin1Char('/')))
        c += QLatin1Char('/');
    return c;
}

} // namespace

// A null or invalid `oggi` becomes the current day here, so m_oggi is valid wherever it is used:
// in the proposed file name and in the flow composed later.
TExpRibaForm::TExpRibaForm(QWidget *owner, TDataModuleScadPagF *dm, const QDate &oggi, const ModoScadenze &modo)
    : QDialog(owner), m_dm(dm), m_oggi(oggi.isValid() ? oggi : QDate::currentDate()), m_modo(modo)
{
    setObjectName(QStringLiteral("TExpRibaForm"));
    TTabXForm &s = *dm->Sessione();
    setWindowTitle(QStringLiteral("Export Ri.Ba. - Utente: ") + s.GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s.DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    // Read once, when the window is built. The same copy serves the proposed path, the comparison
    // of payers and the composition, so these cannot disagree during the life of the window.
    m_imp = schedule::ImpostazioniRiba::Leggi(s);

    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    // Puts the label at `col` and its read-only field at `col + 1`, which is why the calls below
    // step the column by two. A width of 0 leaves the field free to grow.
    auto campo = [this, g](int riga, int col, const QString &etichetta, const char *nome, int larghezza = 0) {
        g->addWidget(new QLabel(etichetta, this), riga, col);
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        if (larghezza)
            e->setMaximumWidth(larghezza);
        g->addWidget(e, riga, col + 1);
        return e;
    };
    EditBanca = campo(0, 0, QStringLiteral("Banca assuntrice"), "EditBanca");
    EditABI = campo(0, 2, QStringLiteral("ABI"), "EditABI", 80);
    EditCAB = campo(0, 4, QStringLiteral("CAB"), "EditCAB", 80);
    EditConto = campo(0, 6, QStringLiteral("C/C"), "EditConto", 160);
    v->addLayout(g);
    auto *hf = new QHBoxLayout;
    ButtonFileDestinazione = new QPushButton(QStringLiteral("File &Destinazione"), this);
    ButtonFileDestinazione->setObjectName(QStringLiteral("ButtonFileDestinazione"));
    EditFileDestinazione = new QLineEdit(this);
    EditFileDestinazione->setObjectName(QStringLiteral("EditFileDestinazione"));
    EditFileDestinazione->setReadOnly(true);
    hf->addWidget(ButtonFileDestinazione);
    hf->addWidget(EditFileDestinazione, 1);
    v->addLayout(hf);
    v->addWidget(new QLabel(QStringLiteral("Anteprima esportazione:"), this));
    MemoExpRiba = new QPlainTextEdit(this);
    MemoExpRiba->setObjectName(QStringLiteral("MemoExpRiba"));
    MemoExpRiba->setReadOnly(true);
    MemoExpRiba->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoExpRiba->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(MemoExpRiba, 1);
    auto *hb = new QHBoxLayout;
    CheckEmessaRichiestaPagamento = new QCheckBox(QStringLiteral("Segna emessa richiesta pagamento"), this);
    CheckEmessaRichiestaPagamento->setObjectName(QStringLiteral("CheckEmessaRichiestaPagamento"));
    hb->addWidget(CheckEmessaRichiestaPagamento);
    hb->addStretch(1);
    ButtonEsporta = new QPushButton(QStringLiteral("&Esporta"), this);
    ButtonEsporta->setObjectName(QStringLiteral("ButtonEsporta"));
    ButtonChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    hb->addWidget(ButtonEsporta);
    hb->addWidget(ButtonChiudi);
    v->addLayout(hb);
    connect(ButtonFileDestinazione, &QPushButton::clicked, this, [this] { ui::guard([this] { FileDestinazioneClick(); }); });
    connect(ButtonEsporta, &QPushButton::clicked, this, [this] { ui::guard([this] { EsportaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    // The hidden box keeps its initial unchecked state, so SegnaEmessa() returns false for a
    // history.
    if (m_modo.storico)
        CheckEmessaRichiestaPagamento->hide();

    QString cartella = m_imp.percorsoExport;
    // An export folder that is not set, or no longer exists, is replaced by the folder part of the
    // session's "Archivio" value.
    if (cartella.isEmpty() || !QFileInfo(cartella).isDir())
        cartella = QFileInfo(s.GetV(QStringLiteral("Archivio"))).absolutePath();
    cartella = QDir::fromNativeSeparators(cartella);
    if (!cartella.endsWith(QLatin1Char('/')))
        cartella += QLatin1Char('/');
    // The proposed name is at most two characters of the company name, as TestoRiba returns it,
    // then year, month and day in two digits each. If TestoRiba gives "ROSSI" and the day is 5
    // March of a year ending in 24, the name is RO240305.TXT.
    EditFileDestinazione->setText(cartella + schedule::TestoRiba(m_imp.ragSoc).left(2) +
                                  m_oggi.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".TXT"));
    resize(1100, 600);
}

TExpRibaForm::~TExpRibaForm() = default;

QString TExpRibaForm::FileDestinazione() const { return EditFileDestinazione->text(); }
bool TExpRibaForm::SegnaEmessa() const { return CheckEmessaRichiestaPagamento->isChecked(); }

bool TExpRibaForm::CaricaScadenze(int32_t sessione, const TBanca &nsBanca, const ArrayOfInteger &chiavi,
                                  ArrayOfSegnalazioniScad &segnalazioni, const schedule::SessioneRiba *righe)
{
    // Kept for EsportaClick, which has to write against the same session the flow was composed
    // from.
    m_sessione = sessione;
    EditBanca->setText(nsBanca.Descrizione);
    EditABI->setText(nsBanca.CodiceBancaABI);
    EditCAB->setText(nsBanca.CodiceSportelloCAB);
    EditConto->setText(nsBanca.NsNumContoCorrente);
    MemoExpRiba->clear();
    // Rows read by the caller are reused only if they were read with the payer code in this
    // window's settings. With a different code they do not fit the flow to compose, so the session
    // is read again.
    if (righe && righe->codPersAlternativo == m_imp.codPersAlternativo)
        m_flusso = schedule::ComponiFlussoRiba(m_imp, nsBanca, m_oggi, *righe, chiavi);
    else
        m_flusso = schedule::ComponiFlussoRiba(
            m_imp, nsBanca, m_oggi, schedule::LeggiSessioneRiba(*m_dm, sessione, m_imp.codPersAlternativo), chiavi);
    // Copied before the test for an empty flow, because the caller needs the notices in both
    // cases: as reasons when composition was refused, as exclusions when it succeeded. Whatever
    // the caller's list held before is replaced.
    segnalazioni = m_flusso.segnalazioni;
    // A flow without lines is the one sign of refusal, and EsportaClick relies on the same test.
    if (m_flusso.righe.isEmpty())
        return false;
    // The text is for display only: the export works from m_flusso, so the "\n" used here has no
    // effect on the file.
    MemoExpRiba->setPlainText(m_flusso.righe.join(QLatin1Char('\n')));
    return true;
}

void TExpRibaForm::FileDestinazioneClick()
{
    const QString attuale = EditFileDestinazione->text();
    const QString scelto = ui::current().pickFile(QStringLiteral("Selezione nome file da generare"), attuale,
                                                  QStringLiteral("*.TXT"), true);
    // An empty answer means no choice was made, and the earlier destination stays.
    if (!scelto.isEmpty())
        EditFileDestinazione->setText(QDir::fromNativeSeparators(scelto));
}

void TExpRibaForm::EsportaClick()
{
    // Each check that fails returns with the window still open, so the user can choose another
    // destination and try again. Only a completed write gets to accept().
    if (m_flusso.righe.isEmpty()) {
        ui::warning(QStringLiteral("Nessun dato da esportare"));
        return;
    }
    const QString file = EditFileDestinazione->text();
    // The folder is tested rather than the file, since a new file does not exist yet.
    if (!QFileInfo(cartellaDi(file)).isDir()) {
        ui::warning(QStringLiteral("Il percorso impostato non esiste"));
        return;
    }
    // Any answer other than Yes leaves the existing file as it is.
    if (QFileInfo::exists(file) &&
        ui::message(ui::Kind::Warning,
                    QStringLiteral("Attenzione: il file di destinazione è già esistente.\rSovrascrivere il file?"),
                    ui::Yes | ui::No, ui::No) != ui::Yes)
        return;
    try {
        // Writes the flow held since CaricaScadenze, the same one the preview shows, without
        // composing it again. Only ErroreEsportazioneRiba is handled here; another exception
        // passes on to the ui::guard around the button's slot.
        EsportazioneRiba::Scrivi(*m_dm, m_modo, m_sessione, m_flusso, file, SegnaEmessa());
    } catch (const ErroreEsportazioneRiba &e) {
        ui::error(e.messaggio());
        return;
    }
    ui::information(QStringLiteral("Esportazione file terminata"));
    accept();
}

void TExpRibaForm::done(int r)
{
    // QDialog's accept() and reject() both end in done(), so the folder is stored after an export
    // and after a plain close. An exception is swallowed because it would otherwise skip
    // QDialog::done below and keep the window from closing.
    try {
        m_dm->Sessione()->SettaValoreTabX(QStringLiteral("PercorsoExportRIBA"), cartellaDi(EditFileDestinazione->text()),
                                          false);
    } catch (...) {
    }
    QDialog::done(r);
}

// --- the export road ----------------------------------------------------------

void EsportaRiba(TIntScadForm &browser)
{
    TDataModuleScadPagF &dm = *browser.DataModule();
    const schedule::ModoScadenze modo = browser.Modo();
    schedule::VistaScadenze vista;
    if (!browser.VistaCorrente(vista)) {
        ui::warning(QStringLiteral("Nessuna interrogazione selezionata"));
        return;
    }
    // A refusal carries its own severity: `errore` selects the error box, otherwise a warning is
    // shown.
    auto mostra = [](const RifiutoRiba &r) {
        if (r.errore)
            ui::error(r.messaggio);
        else
            ui::warning(r.messaggio);
    };
    EsportazioneRiba road(dm, modo);
    // A RifiutoRiba that tests true means the step was refused. This check precedes the
    // confirmation, so the user is not asked about an export that cannot start.
    if (const RifiutoRiba r = road.Verifica(vista)) {
        mostra(r);
        return;
    }
    if (!ui::ask(QStringLiteral("Confermare generazione flusso presentazione RIBA in formato SETIF?")))
        return;
    {
        TComunicazioneForm avviso(&browser, QStringLiteral("Caricamento scadenze"), false);
        avviso.show();
        // The notice is shown without a modal loop, so pending events are processed here to let it
        // be painted before Apri occupies the thread.
        QApplication::processEvents();
        const RifiutoRiba r = road.Apri(browser.UtenteSessione(), browser.SituazioneGrigliaSessione());
        // Closed before the result is examined, so that a refusal message does not appear together
        // with the loading notice.
        avviso.close();
        if (r) {
            mostra(r);
            return;
        }
    }
    ArrayOfSegnalazioniScad segnalazioni = road.ControllaAbiCab();
    if (!segnalazioni.empty()) {
        // One blocking entry is enough to change the text and the options of the whole list.
        const bool bloccanti = ContieneBloccanti(segnalazioni);
        const int r = MostraSegnalazioni(
            &browser, &dm, QStringLiteral("Errori ABI - CAB"),
            QStringLiteral("Situazione Errori presenti in ABI e CAB delle Riba selezionate"), segnalazioni,
            bloccanti ? 1 : 0, bloccanti ? 1 : 0,
            bloccanti ? QStringLiteral("E' stato rilevato almeno un errore BLOCCANTE, pertanto non è possibile "
                                       "continuare con l'esportazione. Correggere gli errori riscontrati e rieseguire "
                                       "l'operazione")
                      : QStringLiteral("E' stato rilevato almeno un AVVISO di errore. Sono presenti degli errori che "
                                       "possono essere corretti aggiungendo uno zero a sinistra del codice ABI.\r"
                                       "Premere OK per effettuare la correzione in maniera automatica\rPremere Cancel "
                                       "per effettuare la correzione a mano"));
        // With a blocking error the export ends whatever the user presses. With notices alone it
        // goes on only if the list was accepted.
        if (bloccanti || r != QDialog::Accepted)
            return;
    }
    segnalazioni = road.ControllaDiscrepanze();
    // These discrepancies only inform: the result of the list is ignored and the export continues.
    if (!segnalazioni.empty())
        MostraSegnalazioni(&browser, &dm, QStringLiteral("Errori banche"),
                           QStringLiteral("Elenco discrepanze dati banche anagrafica cliente/scadenze"), segnalazioni,
                           1);
    TExpRibaForm f(&browser, &dm, QDate(), modo);
    // The rows already read by `road` are passed along to spare a second reading. The call also
    // overwrites `segnalazioni`, so the discrepancies shown above do not come back in the lists
    // below.
    if (!f.CaricaScadenze(road.Sessione(), road.Banca(), road.Chiavi(), segnalazioni, &road.Righe())) {
        // A refusal that is no instalment's (a setting of the file, our
        // bank's codes, the total) is said as itself: in the instalments'
        // list it would read as an instalment with no document.
        QStringList generali;
        ArrayOfSegnalazioniScad dirate;
        for (const TSegnalazioniScad &s : segnalazioni) {
            // All four fields must be missing for a notice to count as general. One that has just
            // a NumeroRata of 2 still refers to an instalment and goes to the list.
            if (s.CodicePersona.isEmpty() && s.NumeroDocumento.isEmpty() && !s.DataDocumento.isValid() &&
                s.NumeroRata == 0)
                generali << s.Messaggio;
            else
                dirate.push_back(s);
        }
        if (!generali.isEmpty())
            ui::error(QStringLiteral("Impossibile generare il flusso RiBa:\r") + generali.join(QLatin1Char('\r')) +
                      QStringLiteral("\rCorreggere e rieseguire l'operazione"));
        segnalazioni = std::move(dirate);
        // If the refusals were all general, the message above has already said everything and an
        // empty list would add nothing.
        if (segnalazioni.empty())
            return;
        MostraSegnalazioni(&browser, &dm, QStringLiteral("Errori flusso RiBa"),
                           QStringLiteral("Scadenze che il flusso RiBa non può contenere"), segnalazioni, 1, 1,
                           QStringLiteral("E' stato rilevato almeno un errore BLOCCANTE, pertanto non è possibile "
                                          "continuare con l'esportazione. Correggere gli errori riscontrati e "
                                          "rieseguire l'operazione"));
        return;
    }
    // Here the flow exists, and the notices concern instalments left out of it. They are shown
    // before the preview and do not stop it.
    if (!segnalazioni.empty())
        MostraSegnalazioni(&browser, &dm, QStringLiteral("Avvisi flusso RiBa"),
                           QStringLiteral("Scadenze escluse dal flusso RiBa"), segnalazioni, 1);
    // The file, its marks and the session's save are the window's Esporta.
    ui::execModal(&f);
}

} // namespace schedule
