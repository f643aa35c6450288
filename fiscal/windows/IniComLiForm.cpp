/*
 * Prepares the VAT settlement communication of one quarter: writes a CI-CON and a CI-PER file to a
 * chosen folder and mails the pair. The constructor builds the fields, loads the saved settings,
 * then proposes file names and earlier debts. Export and mailing start from the same check of
 * folder and names, but share no other state: the mailing finds the files on disk by the names in
 * the fields, so they must have been written before. Edited settings are stored in done(), while
 * the mail account has its own dialog and is read from the settings at sending.
 */
#include "fiscal/windows/IniComLiForm.h"

#include "fiscal/windows/ImpoMailIniComLiForm.h"
#include "fiscal/LetturaComunicazione.h"
#include "fiscal/LiquidazioneIva.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/files/FileUtil.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/FileCompleto.h"
#include "platform/core/Formats.h"
#include "platform/net/ClienteRete.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

using namespace fiscal::comliq;

namespace fiscal::comliq {

namespace {

// The caption shown until proponiDebiti finds a credit to carry over and replaces it with one
// suited to the periodicity.
const QString kCaptionRiporto = QStringLiteral("riporto credito prec come credito anno prec");

// A caption whose click puts the focus on its field.
QLabel *etichetta(QWidget *parent, const QString &testo, QWidget *campo)
{
    auto *l = new QLabel(testo, parent);
    l->setBuddy(campo);
    return l;
}

// For settings used here but not edited in this dialog, such as the firm's own data; the edited
// ones go through impostazioni().
QString impostazione(ledger::TDataModuleQuadrel *dm, const char *nome)
{
    return dm->Sessione()->ValoreTabX(QString::fromLatin1(nome), false);
}

} // namespace

// A periodicita of 2 means a quarterly settlement; the dialog treats other values as monthly. The
// period is fixed for the life of the dialog: the user cannot change it here.
TIniComLiForm::TIniComLiForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, int periodicita, int trimestre,
                             int anno)
    : QDialog(owner), m_dm(dataModule), m_periodicita(periodicita), m_trimestre(trimestre), m_anno(anno)
{
    setObjectName(QStringLiteral("IniComLiForm"));
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Comunicazione liquidazione IVA - Utente: ") + s->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    dialogs::CaricaIcona(this);

    auto *v = new QVBoxLayout(this);
    LabelPeriodo = new QLabel(QStringLiteral("Periodo liquidazione IVA: ") + NomeTrimestre(trimestre) +
                                  QLatin1Char(' ') + QString::number(anno),
                              this);
    LabelPeriodo->setObjectName(QStringLiteral("LabelPeriodo"));
    QFont grassetto = LabelPeriodo->font();
    grassetto.setBold(true);
    LabelPeriodo->setFont(grassetto);
    v->addWidget(LabelPeriodo);

    auto *g = new QGridLayout;
    v->addLayout(g);
    // r moves on with the last widget of a row, so a row can hold two captions with their fields.
    // Wide fields span columns 1 to 3.
    int r = 0;
    ButtonPercorsoFiles = PulsanteComando(this, "ButtonPercorsoFiles", QStringLiteral("Percorso files"));
    EditPercorsoFiles = CampoTesto(this, "EditPercorsoFiles", false);
    LarghezzaMinimaInCaratteri(EditPercorsoFiles, 50);
    // The path changes only through the folder chooser. It is still checked before each use, since
    // a folder stored earlier may be gone.
    EditPercorsoFiles->setReadOnly(true);
    g->addWidget(ButtonPercorsoFiles, r, 0);
    g->addWidget(EditPercorsoFiles, r++, 1, 1, 3);

    EditNomeFileCICON = CampoTesto(this, "EditNomeFileCICON", false, 200);
    LarghezzaMinimaInCaratteri(EditNomeFileCICON, 50);
    g->addWidget(etichetta(this, QStringLiteral("Nome file CI-CON"), EditNomeFileCICON), r, 0);
    g->addWidget(EditNomeFileCICON, r++, 1, 1, 3);
    EditNomeFileCIPER = CampoTesto(this, "EditNomeFileCIPER", false, 200);
    LarghezzaMinimaInCaratteri(EditNomeFileCIPER, 50);
    g->addWidget(etichetta(this, QStringLiteral("Nome file CI-PER"), EditNomeFileCIPER), r, 0);
    g->addWidget(EditNomeFileCIPER, r++, 1, 1, 3);

    EditDataPresentazione = CampoTesto(this, "EditDataPresentazione", false, 10);
    LarghezzaMinimaInCaratteri(EditDataPresentazione, 10);
    g->addWidget(etichetta(this, QStringLiteral("Data presentazione"), EditDataPresentazione), r, 0);
    g->addWidget(EditDataPresentazione, r++, 1, Qt::AlignLeft);

    EditCFDichiarante = CampoTesto(this, "EditCFDichiarante", false, 16);
    LarghezzaMinimaInCaratteri(EditCFDichiarante, 16);
    EditCodiceCarica = CampoTesto(this, "EditCodiceCarica", false, 2);
    LarghezzaMinimaInCaratteri(EditCodiceCarica, 4);
    g->addWidget(etichetta(this, QStringLiteral("C.F. Dichiarante"), EditCFDichiarante), r, 0);
    g->addWidget(EditCFDichiarante, r, 1, Qt::AlignLeft);
    g->addWidget(etichetta(this, QStringLiteral("Codice carica"), EditCodiceCarica), r, 2);
    g->addWidget(EditCodiceCarica, r++, 3, Qt::AlignLeft);
    EditCFSocDichiarante = CampoTesto(this, "EditCFSocDichiarante", false, 16);
    LarghezzaMinimaInCaratteri(EditCFSocDichiarante, 16);
    EditCFIncaricato = CampoTesto(this, "EditCFIncaricato", false, 16);
    LarghezzaMinimaInCaratteri(EditCFIncaricato, 16);
    g->addWidget(etichetta(this, QStringLiteral("C.F. Società dichiarante"), EditCFSocDichiarante), r, 0);
    g->addWidget(EditCFSocDichiarante, r, 1, Qt::AlignLeft);
    g->addWidget(etichetta(this, QStringLiteral("C.F. Incaricato"), EditCFIncaricato), r, 2);
    g->addWidget(EditCFIncaricato, r++, 3, Qt::AlignLeft);

    EditCodIvaEsclusImpVen = CampoTesto(this, "EditCodIvaEsclusImpVen", false, 200);
    LarghezzaMinimaInCaratteri(EditCodIvaEsclusImpVen, 30);
    g->addWidget(etichetta(this, QStringLiteral("Cod IVA Esclus. Imp. Ven."), EditCodIvaEsclusImpVen), r, 0);
    g->addWidget(EditCodIvaEsclusImpVen, r++, 1, 1, 3);
    EditCodIvaEsclusImpAcq = CampoTesto(this, "EditCodIvaEsclusImpAcq", false, 200);
    LarghezzaMinimaInCaratteri(EditCodIvaEsclusImpAcq, 30);
    g->addWidget(etichetta(this, QStringLiteral("Cod IVA Esclus. Imp. Acq."), EditCodIvaEsclusImpAcq), r, 0);
    g->addWidget(EditCodIvaEsclusImpAcq, r++, 1, 1, 3);
    EditCodiciEsclusi = CampoTesto(this, "EditCodiciEsclusi", true);
    LarghezzaMinimaInCaratteri(EditCodiciEsclusi, 30);
    auto *lEsclusi =
        new QLabel(QStringLiteral("Codici iva già esclusi nativamente sia per Imp ven. che Imp. Acq"), this);
    g->addWidget(lEsclusi, r++, 0, 1, 4);
    g->addWidget(EditCodiciEsclusi, r++, 0, 1, 4);

    EditMailDestinatario = CampoTesto(this, "EditMailDestinatario", false, 200);
    LarghezzaMinimaInCaratteri(EditMailDestinatario, 40);
    g->addWidget(etichetta(this, QStringLiteral("Mail destinazione"), EditMailDestinatario), r, 0);
    g->addWidget(EditMailDestinatario, r++, 1, 1, 3);

    PagineDebiti = new QTabWidget(this);
    PagineDebiti->setObjectName(QStringLiteral("PagineDebiti"));
    auto *mensile = new QWidget(PagineDebiti);
    auto *gm = new QGridLayout(mensile);
    EditDebitoMese1 = CampoTesto(mensile, "EditDebitoMese1", false, 20);
    LarghezzaMinimaInCaratteri(EditDebitoMese1, 12);
    EditDebitoMese2 = CampoTesto(mensile, "EditDebitoMese2", false, 20);
    LarghezzaMinimaInCaratteri(EditDebitoMese2, 12);
    EditDebitoMese3 = CampoTesto(mensile, "EditDebitoMese3", false, 20);
    LarghezzaMinimaInCaratteri(EditDebitoMese3, 12);
    // Raised before use, so that the captions read "Mese 1" to "Mese 3" and match the month number
    // quoted by the export's warnings.
    int k = 0;
    for (QLineEdit *e : {EditDebitoMese1, EditDebitoMese2, EditDebitoMese3}) {
        ++k;
        gm->addWidget(
            etichetta(mensile, QStringLiteral("Debito prec. inf. a 25,82 Euro Mese ") + QString::number(k), e), k, 0);
        gm->addWidget(e, k, 1, Qt::AlignLeft);
    }
    PagineDebiti->addTab(mensile, QStringLiteral("Mensile"));
    auto *trimestrale = new QWidget(PagineDebiti);
    auto *gt = new QGridLayout(trimestrale);
    EditDebitoTrimestre = CampoTesto(trimestrale, "EditDebitoTrimestre", false, 20);
    LarghezzaMinimaInCaratteri(EditDebitoTrimestre, 12);
    gt->addWidget(etichetta(trimestrale, QStringLiteral("Debito prec. inf. a 25,82 Euro"), EditDebitoTrimestre), 0, 0);
    gt->addWidget(EditDebitoTrimestre, 0, 1, Qt::AlignLeft);
    // The empty row below takes the spare height and keeps the single field at the top of the
    // page.
    gt->setRowStretch(1, 1);
    PagineDebiti->addTab(trimestrale, QStringLiteral("Trimestrale"));
    // Page 0 is the monthly one and page 1 the quarterly: with periodicita 2, pagina is 1 and page
    // 0 is hidden. The fields of the hidden page exist all the same, but are neither filled nor
    // checked.
    const int pagina = periodicita == 2 ? 1 : 0;
    PagineDebiti->setCurrentIndex(pagina);
    PagineDebiti->setTabVisible(1 - pagina, false);
    v->addWidget(PagineDebiti);

    CheckRiportoCredito = new QCheckBox(kCaptionRiporto, this);
    CheckRiportoCredito->setObjectName(QStringLiteral("CheckRiportoCredito"));
    v->addWidget(CheckRiportoCredito);

    auto *h = new QHBoxLayout;
    ButtonEsporta = PulsanteComando(this, "ButtonEsporta", QStringLiteral("Esporta"));
    ButtonInviaMail = PulsanteComando(this, "ButtonInviaMail", QStringLiteral("Invia mail con file allegati"));
    ButtonImpoMail = PulsanteComando(this, "ButtonImpoMail", QStringLiteral("Impo. mail"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("Chiudi"));
    h->addWidget(ButtonEsporta);
    h->addWidget(ButtonInviaMail);
    h->addWidget(ButtonImpoMail);
    h->addStretch(1);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);

    // The results of the export and of the mailing are dropped here: the user learns the outcome
    // from the messages they show.
    connect(ButtonPercorsoFiles, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonPercorsoFilesClick(); }); });
    connect(ButtonEsporta, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonEsportaClick(); }); });
    connect(ButtonInviaMail, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonInviaMailClick(); }); });
    connect(ButtonImpoMail, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonImpoMailClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);

    // This needs the fields to exist, as impostazioni() copies their pointers. What is filled in
    // after it is not among the saved settings and is proposed anew at each opening.
    caricaImpostazioni();
    EditDataPresentazione->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The names depend on the firm, on today's date and on the period. A name typed by hand is not
    // kept, so mailing an earlier export means entering here the names it was written with.
    const NomiFile nomi = NomiFileProposti(impostazione(m_dm, "FTE_RagSocCedente"), QDate::currentDate(),
                                           m_periodicita, m_trimestre);
    EditNomeFileCICON->setText(nomi.ciCon);
    EditNomeFileCIPER->setText(nomi.ciPer);
    proponiDebiti();
    PopolaCodIvaEsclNativamente();
}

// The one list that ties a setting to its field, used both to load and to save: an entry added
// here is handled by both. The names are also the keys of m_lette.
std::vector<std::pair<QString, QLineEdit *>> TIniComLiForm::impostazioni() const
{
    return {
        {QStringLiteral("PercorsoFiles"), EditPercorsoFiles},
        {QStringLiteral("CodIvaEsclusImpVen"), EditCodIvaEsclusImpVen},
        {QStringLiteral("CodIvaEsclusImpAcq"), EditCodIvaEsclusImpAcq},
        {QStringLiteral("CFDichiarante"), EditCFDichiarante},
        {QStringLiteral("CodiceCarica"), EditCodiceCarica},
        {QStringLiteral("CFSocDichiarante"), EditCFSocDichiarante},
        {QStringLiteral("CFIncaricato"), EditCFIncaricato},
        {QStringLiteral("MailDestinatario"), EditMailDestinatario},
    };
}

void TIniComLiForm::caricaImpostazioni()
{
    TTabXForm *s = m_dm->Sessione();
    for (const auto &[nome, e] : impostazioni()) {
        MostraIntero(e, s->ValoreTabX(nome, false));
        // Keeps the text as the field shows it, not the stored value, so that any adjustment made
        // by the widget is not taken for an edit.
        m_lette.insert(nome, e->text());
    }
}

// Writes just the fields that differ from what was loaded: a setting changed meanwhile from
// another workstation survives if it was not touched here.
void TIniComLiForm::salvaImpostazioni()
{
    TTabXForm *s = m_dm->Sessione();
    for (const auto &[nome, e] : impostazioni()) {
        if (e->text() != m_lette.value(nome))
            s->SettaValoreTabX(nome, e->text(), false);
    }
}

// Chiudi, Esc and the window's close button all end here, so edits are stored however the dialog
// is closed; there is no way out that discards them. The flag is raised before saving, so a second
// call does not save again, even if the first attempt failed.
void TIniComLiForm::done(int r)
{
    if (!m_salvato) {
        m_salvato = true;
        ui::guard([this] { salvaImpostazioni(); });
    }
    QDialog::done(r);
}

// Fills the debt fields from the archive and ticks the carry-over of the credit.
// MesiDebitoPrecedente gives pairs of year and month, in the same order as the fields.
void TIniComLiForm::proponiDebiti()
{
    LetturaComunicazione l(m_dm->Archivio());
    const std::vector<std::pair<int, int>> mesi = MesiDebitoPrecedente(m_anno, m_trimestre, m_periodicita);
    const std::vector<QLineEdit *> caselle =
        m_periodicita == 2 ? std::vector<QLineEdit *>{EditDebitoTrimestre}
                           : std::vector<QLineEdit *>{EditDebitoMese1, EditDebitoMese2, EditDebitoMese3};
    const Importo soglia = Importo::fromCents(2582);
    // Stops at the shorter of the two lists. A month the archive does not have leaves its field
    // empty.
    for (size_t i = 0; i < mesi.size() && i < caselle.size(); ++i) {
        const auto d = l.DebitoMese(mesi[i].first, mesi[i].second);
        if (!d)
            continue;
        // A NULL amount counts as 0 against the threshold and shows as empty.
        const Importo v = d->impostaDaPagare.isNull() ? Importo() : d->impostaDaPagare.value<Importo>();
        // Only a debt below the threshold is proposed: 12,50 fills the field, 25,82 does not.
        if (v < soglia)
            caselle[i]->setText(d->impostaDaPagare.isNull() ? QString() : v.toString());
    }
    // The first month of the quarter decides: for quarter 3 it is (3 - 1) * 3 + 1 = 7, July. A
    // previous credit above zero there ticks the box, which the user can still clear.
    const auto primo = l.DebitoMese(m_anno, (m_trimestre - 1) * 3 + 1);
    if (primo && primo->creditoPrecedente > 0) {
        CheckRiportoCredito->setChecked(true);
        CheckRiportoCredito->setText(m_periodicita == 2
                                         ? QStringLiteral("Riporto credito prec. come credito anno prec.")
                                         : QStringLiteral("Riporto credito prec. gennaio come credito anno prec."));
    }
}

// Shown for information: the CI-PER record receives the codes typed in the two fields above, not
// these.
void TIniComLiForm::PopolaCodIvaEsclNativamente()
{
    EditCodiciEsclusi->setText(LetturaComunicazione(m_dm->Archivio()).CodiciEsclusiNativamente().join(QLatin1Char(',')));
}

void TIniComLiForm::ButtonPercorsoFilesClick()
{
    // A cancelled choice, or an empty one, leaves the current path as it was.
    TSelDirForm f(this, EditPercorsoFiles->text());
    if (ui::execModal(&f) == QDialog::Accepted && !f.Percorso.isEmpty())
        EditPercorsoFiles->setText(f.Percorso);
}

// The check, the export and the mailing all take the folder from here, so the blanks around it are
// dropped in the same way for each.
QString TIniComLiForm::cartella() const { return EditPercorsoFiles->text().trimmed(); }

// Stops at the first problem, warns, and returns false; where a field or button can mend it, the
// focus goes there. With `esportazione` true the two files may be absent, as they are about to be
// written; otherwise both must exist.
bool TIniComLiForm::controllaPercorsoENomi(bool esportazione)
{
    const QString c = cartella();
    if (c.isEmpty()) {
        ui::warning(QStringLiteral("Impostare un percorso files"));
        ButtonPercorsoFiles->setFocus();
        return false;
    }
    if (!TDirectory::Exists(c)) {
        ui::warning(QStringLiteral("Il percorso\r\"") + c + QStringLiteral("\"\rnon esiste"));
        ButtonPercorsoFiles->setFocus();
        return false;
    }
    for (QLineEdit *e : {EditNomeFileCICON, EditNomeFileCIPER}) {
        const QString tipo = e == EditNomeFileCICON ? QStringLiteral("CI-CON") : QStringLiteral("CI-PER");
        if (e->text().trimmed().isEmpty()) {
            ui::warning(QStringLiteral("Attenzione: è necessario impostare un Nome file ") + tipo);
            e->setFocus();
            return false;
        }
        // Has to come before the path is built: QDir::filePath returns an absolute name unchanged,
        // which would lead out of the chosen folder.
        if (!NomeFileValido(e->text())) {
            ui::warning(QStringLiteral("Attenzione: il Nome file ") + tipo +
                        QStringLiteral(" deve essere un nome di file senza cartelle né caratteri speciali"));
            e->setFocus();
            return false;
        }
        // The mailing attaches the files the export wrote.
        const QString file = QDir(c).filePath(e->text().trimmed());
        if (!esportazione && !TFile::Exists(file)) {
            ui::warning(QStringLiteral("Attenzione: il file \"") + file + QStringLiteral("\" non esiste"));
            return false;
        }
    }
    return true;
}

// Works in stages: checks, confirmation, composing of the records, writing. Nothing on disk is
// touched before the user has confirmed and the records are ready. False stands for a failed
// check, a No and a failed write alike.
bool TIniComLiForm::ButtonEsportaClick()
{
    if (!controllaPercorsoENomi(true))
        return false;
    const QString data = EditDataPresentazione->text().trimmed();
    // A date mask with no digits, "  /  /    ", becomes "/  /" once trimmed, so it counts as empty
    // and gets this message instead of the one for an invalid date.
    if (data.isEmpty() || data == QLatin1String("/  /")) {
        ui::warning(QStringLiteral("E' necessario impostare la Data presentazione"));
        EditDataPresentazione->setFocus();
        return false;
    }
    if (!fmt::strToDate(data).isValid()) {
        ui::warning(QStringLiteral("E' necessario impostare una Data presentazione valida"));
        EditDataPresentazione->setFocus();
        return false;
    }
    // The C.F. of the declaring company is not in this list: it may stay empty.
    const std::pair<QLineEdit *, const char *> obbligatori[] = {
        {EditCFDichiarante, "E' necessario impostare il C.F. Dichiarante"},
        {EditCodiceCarica, "E' necessario impostare il Codice carica"},
        {EditCFIncaricato, "E' necessario impostare il C.F. Incaricato"},
    };
    for (const auto &[e, testo] : obbligatori) {
        if (e->text().trimmed().isEmpty()) {
            ui::warning(QString::fromUtf8(testo));
            e->setFocus();
            return false;
        }
    }
    const Importo soglia = Importo::fromCents(2582);
    const bool trimestrale = m_periodicita == 2;
    const std::vector<QLineEdit *> caselle =
        trimestrale ? std::vector<QLineEdit *>{EditDebitoTrimestre}
                    : std::vector<QLineEdit *>{EditDebitoMese1, EditDebitoMese2, EditDebitoMese3};
    for (size_t i = 0; i < caselle.size(); ++i) {
        const QString t = caselle[i]->text().trimmed();
        // An empty field means no debt to carry over and is accepted.
        if (t.isEmpty())
            continue;
        // Quoted in the monthly warnings only, since the quarterly page has a single field.
        const QString n = QString::number(i + 1);
        if (!fiscal::liq::ImportoValido(t)) {
            ui::warning(trimestrale ? QStringLiteral("Attenzione: il debito precedente non è un valore numerico valido")
                                    : QStringLiteral("Attenzione: il debito precedente Mese ") + n +
                                          QStringLiteral(" non è un valore numerico valido"));
            caselle[i]->setFocus();
            return false;
        }
        // Checked after ImportoValido, so that only a valid number is converted. The limit itself
        // is allowed: 25,82 passes and 25,83 is refused. The amounts proposed at opening can be
        // edited, hence the check here too.
        if (fiscal::liq::ConvertiImporto(t) > soglia) {
            ui::warning(trimestrale
                            ? QStringLiteral("Attenzione: il debito precedente da riportare non deve superare il valore 25,82")
                            : QStringLiteral("Attenzione: il debito precedente mese ") + n +
                                  QStringLiteral(" da riportare non deve superare il valore 25,82"));
            caselle[i]->setFocus();
            return false;
        }
    }
    if (!ui::ask(QStringLiteral("Effettuare l'esportazione?")))
        return false;

    const QDir dir(cartella());
    // The records first: a failed read leaves no file half written.
    QStringList per;
    // Quarter 2 starts at (2 - 1) * 3 + 1 = 4: a monthly firm gets three records, for months 4, 5
    // and 6, each with its own debt, while a quarterly one gets a single record that carries month
    // 4.
    const int primo = (m_trimestre - 1) * 3 + 1;
    if (trimestrale) {
        per << ComposizioneFileCIPER(primo, m_anno, fiscal::liq::ConvertiImporto(EditDebitoTrimestre->text()));
    } else {
        for (int k = 0; k < 3; ++k)
            per << ComposizioneFileCIPER(primo + k, m_anno, fiscal::liq::ConvertiImporto(caselle[size_t(k)]->text()));
    }
    // The two files go together: the mailing attaches the pair it finds in
    // the folder. A CI-PER that cannot be written puts back the CI-CON that
    // was there (or takes away the one just written), so that no CI-CON of
    // this export stays beside the CI-PER of an earlier one.
    const QString fileCon = dir.filePath(EditNomeFileCICON->text().trimmed());
    // Being optional, it tells an earlier file that was empty, which is put back empty, from one
    // that was absent or could not be read, which leaves nothing to put back.
    std::optional<QByteArray> conPrima;
    if (TFile::Exists(fileCon)) {
        QFile f(fileCon);
        if (f.open(QIODevice::ReadOnly))
            conPrima = f.readAll();
    }
    // The outer block reports any failure, the inner one handles only a CI-PER that fails after
    // the CI-CON was written. If the CI-CON itself fails, the CI-PER is not touched.
    try {
        ComposizioneFileCICON(fileCon);
        try {
            ScriviFile(dir.filePath(EditNomeFileCIPER->text().trimmed()), per);
        } catch (const std::exception &) {
            bool rimesso = false;
            if (conPrima) {
                try {
                    platform::scriviFileCompleto(fileCon, *conPrima);
                    rimesso = true;
                } catch (const std::exception &) {
                }
            }
            // Reached with `rimesso` false when there was no earlier content or when putting it
            // back failed too: a missing CI-CON makes the mailing stop at its check, where a
            // mismatched one would pass.
            if (!rimesso)
                QFile::remove(fileCon);
            // Passes on the CI-PER error, so the user reads why the export failed and not what
            // happened while putting the old file back.
            throw;
        }
    } catch (const std::exception &e) {
        ui::error(QString::fromStdString(e.what()));
        return false;
    }
    ui::information(QStringLiteral("Esportazione effettuata"));
    return true;
}

// Writes a file of one record: the firm's data come from the settings, the declarant's from the
// fields. It returns nothing, so the export relies on an exception to learn that the writing
// failed.
void TIniComLiForm::ComposizioneFileCICON(const QString &percorso)
{
    Dichiarante d;
    d.cfDitta = impostazione(m_dm, "FTE_CFCedente");
    d.ragioneSociale = impostazione(m_dm, "FTE_RagSocCedente");
    d.partitaIva = impostazione(m_dm, "FTE_PICedente");
    d.cfDichiarante = EditCFDichiarante->text().trimmed();
    d.codiceCarica = EditCodiceCarica->text().trimmed();
    d.cfIncaricato = EditCFIncaricato->text().trimmed();
    ScriviFile(percorso, {Record(CampiRecordCICON(d))});
}

// Returns the text of one record and writes nothing, which lets the export gather every record
// before it opens a file. The debt arrives as an argument because it depends on the month, while
// the other choices are read from the dialog and from the settings at each call.
QString TIniComLiForm::ComposizioneFileCIPER(int mese, int anno, const Importo &debitoPrecedente)
{
    ParametriCIPER p;
    p.cfDitta = impostazione(m_dm, "FTE_CFCedente");
    p.anno = anno;
    p.periodicita = m_periodicita;
    p.mese = mese;
    p.debitoPrecedente = debitoPrecedente;
    p.riportoCreditoAnnoPrecedente = CheckRiportoCredito->isChecked();
    p.esclusiVendite = ListaCodici(EditCodIvaEsclusImpVen->text());
    p.esclusiAcquisti = ListaCodici(EditCodIvaEsclusImpAcq->text());
    // Only "1", blanks aside, turns the option on; an empty setting or another text leaves it off.
    // The same goes for the next one.
    p.ivaEsigDiff = impostazione(m_dm, "IvaEsigDiff").trimmed() == QLatin1String("1");
    p.gestFTFuoriMese = impostazione(m_dm, "AbilitaGestFTFuoriMese").trimmed() == QLatin1String("1");
    bool ok = false;
    // An empty or non-numeric setting leaves ok false, and method 0 is then passed on.
    const int metodo = impostazione(m_dm, "MetodoCalcoloIVADetr").trimmed().toInt(&ok);
    LetturaComunicazione l(m_dm->Archivio());
    // A month absent from the archive does not stop the export: its record is composed from a
    // default DatiMese.
    const DatiMese m = l.Mese(anno, mese).value_or(DatiMese{});
    return Record(CampiRecordCIPER(p, m, l.Riassunto(anno, mese, ok ? metodo : 0)));
}

// Checks run from the cheapest on: files, recipient, account. Nothing is sent until the user
// agrees, and the result is true only when the message went out.
bool TIniComLiForm::ButtonInviaMailClick()
{
    if (!controllaPercorsoENomi(false))
        return false;
    const QDir dir(cartella());
    const QString fileCon = dir.filePath(EditNomeFileCICON->text().trimmed());
    const QString filePer = dir.filePath(EditNomeFileCIPER->text().trimmed());
    const QString destinatario = EditMailDestinatario->text().trimmed();
    if (destinatario.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: manca la mail di destinazione"));
        EditMailDestinatario->setFocus();
        return false;
    }
    // Read at every sending, so a change just made in the mail settings dialog applies at once.
    const AccountPosta a = LeggiAccountPosta(m_dm);
    // Comes before completo(): a password that cannot be opened is empty, and the user would
    // otherwise be told to fill in the fields instead of learning the real cause.
    if (!a.passwordNonApribile.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: ") + a.passwordNonApribile);
        return false;
    }
    if (!a.completo()) {
        ui::warning(QStringLiteral("Attenzione: la configurazione per l'invio mail non è completa.\r"
                                   "Compilare tutti i campi presenti nella finestra Impostazioni mail"));
        return false;
    }
    platform::net::Server server;
    server.host = a.smtp.trimmed();
    // With an empty port server.porta is not assigned and keeps the value Server starts with;
    // completo() lets this through because it does not ask for the port.
    if (!a.porta.trimmed().isEmpty())
        server.porta = a.porta.trimmed().toInt(); // not a number: 0, the default port
    server.utente = a.nomeAccount;
    server.password = a.password;
    server.secondiConnessione = SecondiConnessione;
    server.secondiTrasferimento = SecondiTrasferimento;
    platform::net::Messaggio m;
    m.descrizioneMittente = a.descrizione;
    m.indirizzoMittente = a.indirizzo.trimmed();
    m.destinatari = platform::net::IndirizziDestinatari(destinatario);
    m.oggetto = a.oggetto;
    m.testo = a.testo;
    // The paths are built as in controllaPercorsoENomi, from the same folder and trimmed names, so
    // the files attached are those whose existence was checked.
    m.allegati = {fileCon, filePer};
    // The question comes before the connection: a No leaves the server alone.
    if (!ui::ask(QStringLiteral("Inviare i file a ") + destinatario + QStringLiteral("?")))
        return false;
    platform::net::Esito e;
    {
        // Shown for the whole sending, which gives its outcome only on return. It is restored
        // before the messages below, or they would appear under the wait cursor.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        e = platform::net::ClienteRete::InviaPosta(server, m);
        QGuiApplication::restoreOverrideCursor();
    }
    if (e.ok) {
        ui::information(QStringLiteral("Messaggio di posta inviato"));
        return true;
    }
    // Separates a server that could not be reached, where the host is named so that the user can
    // check it, from an error in the sending itself.
    if (e.connessione)
        ui::error(QStringLiteral("Attenzione: Impossibile connettersi al server SMTP ") + server.host +
                  QStringLiteral("\r") + e.errore);
    else
        ui::error(QStringLiteral("Attenzione: Errore durante l'invio del messaggio di posta:\r") + e.errore);
    return false;
}

// The result is not needed: the dialog stores the account by itself on Ok, and the next mailing
// reads it from the settings.
void TIniComLiForm::ButtonImpoMailClick()
{
    TImpoMailIniComLiForm f(this, m_dm);
    ui::execModal(&f);
}

} // namespace fiscal::comliq
