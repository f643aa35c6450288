/*
 * Supplies the common steps of a fiscal print window: building the shared controls, loading their
 * settings, validating input, composing data and deciding whether a definitive print goes on
 * record. The Crea helpers fill the member pointers that the later steps read without a null
 * check, so a derived window must build its controls first. The reference year lives in m_anno and
 * is mirrored in EditAnnoCorrente; Intesta and ChiediAnno write both together. Failures the user
 * can correct end in a message and a false result, which leaves the caller to stop.
 */
#include "fiscal/windows/StampaFiscaleForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <memory>

namespace fiscal {

// The base class is initialised from dataModule itself, so it must not be null. A project code of
// zero is replaced by 519.
TStampaFiscaleForm::TStampaFiscaleForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, int situazione)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, situazione),
      m_dm(dataModule)
{
}

// Relies on the button ids given in CreaTipoStampa; with no button checked, checkedId() is -1 and
// the print counts as a trial.
bool TStampaFiscaleForm::definitiva() const { return GruppoTipoStampa->checkedId() == 1; }

// Empty, non-numeric or overflowing text gives the default: " 2024 " yields 2024, "12a" yields
// predefinito. A readable "0" is returned as 0, so callers must check the range themselves.
int TStampaFiscaleForm::Intero(const QString &testo, int predefinito)
{
    bool ok = false;
    const int v = testo.trimmed().toInt(&ok);
    return ok ? v : predefinito;
}

void TStampaFiscaleForm::CreaTipoStampa()
{
    RadioGroupTipoStampa = new QGroupBox(QStringLiteral("Tipo stampa"), this);
    RadioGroupTipoStampa->setObjectName(QStringLiteral("RadioGroupTipoStampa"));
    GruppoTipoStampa = new QButtonGroup(this);
    auto *ht = new QHBoxLayout(RadioGroupTipoStampa);
    const QStringList tipi{QStringLiteral("Stampa di PROVA"), QStringLiteral("Stampa DEFINITIVA")};
    // The list position becomes the button id, so reordering the captions would change what
    // definitiva() reports.
    for (int i = 0; i < tipi.size(); ++i) {
        auto *r = new QRadioButton(tipi[i], RadioGroupTipoStampa);
        GruppoTipoStampa->addButton(r, i);
        ht->addWidget(r);
    }
    GruppoTipoStampa->button(0)->setChecked(true);
}

void TStampaFiscaleForm::CreaProssimaPagina(int minimo)
{
    ButtonProssimaPagina = PulsanteComando(this, "ButtonProssimaPagina", QStringLiteral("N° prossima pagina def."));
    SpinProssimaPagina = new QSpinBox(this);
    SpinProssimaPagina->setObjectName(QStringLiteral("SpinProssimaPagina"));
    // Setting the range also moves the value inside it: a new spin box holds 0, so a minimo of 5
    // makes it start at 5.
    SpinProssimaPagina->setRange(minimo, 9999);
    connect(ButtonProssimaPagina, &QPushButton::clicked, SpinProssimaPagina, [this] { SpinProssimaPagina->setFocus(); });
}

void TStampaFiscaleForm::CreaDataStampaERighe()
{
    ButtonDataStampa = PulsanteComando(this, "ButtonDataStampa", QStringLiteral("Data stampa"));
    EditDataStampa = new TEditData(this);
    EditDataStampa->setObjectName(QStringLiteral("EditDataStampa"));
    // The sample text is one digit longer than a dd/MM/yyyy date, which leaves some slack beside
    // the fixed margin.
    EditDataStampa->setFixedWidth(EditDataStampa->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 14);
    ButtonRighePerPagina = PulsanteComando(this, "ButtonRighePerPagina", QStringLiteral("N° righe per pagina"));
    SpinRighePerPagina = new QSpinBox(this);
    SpinRighePerPagina->setObjectName(QStringLiteral("SpinRighePerPagina"));
    SpinRighePerPagina->setRange(2, 99);
    connect(ButtonDataStampa, &QPushButton::clicked, EditDataStampa, [this] { EditDataStampa->setFocus(); });
    connect(ButtonRighePerPagina, &QPushButton::clicked, SpinRighePerPagina, [this] { SpinRighePerPagina->setFocus(); });
}

QCheckBox *TStampaFiscaleForm::Opzione(QWidget *opzioni, const QString &testo, const char *nome)
{
    auto *c = new QCheckBox(testo, opzioni);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

void TStampaFiscaleForm::CreaNumerazione(QWidget *opzioni)
{
    CheckNumeraPagine = Opzione(opzioni, QStringLiteral("Numera pagine"), "CheckNumeraPagine");
    CheckAggiungiAnno = Opzione(opzioni, QStringLiteral("Aggiungi anno"), "CheckAggiungiAnno");
    // Clearing the numbering also clears the year option, so a disabled box never stays checked.
    // Turning numbering on again does not bring the old choice back.
    connect(CheckNumeraPagine, &QCheckBox::toggled, this, [this](bool on) {
        CheckAggiungiAnno->setEnabled(on);
        if (!on)
            CheckAggiungiAnno->setChecked(false);
    });
}

// EditAnnoCorrente must already exist, because the year is written into it at the end.
void TStampaFiscaleForm::Intesta(const QString &titolo)
{
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(titolo + QStringLiteral(" - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    dialogs::CaricaIcona(this);
    m_anno = Intero(s->ValoreTabX(QStringLiteral("AnnoCorrente"), false), QDate::currentDate().year());
    // A stored year the prints cannot store is not proposed.
    if (m_anno < 1 || m_anno > 9999)
        m_anno = QDate::currentDate().year();
    EditAnnoCorrente->setText(QString::number(m_anno));
}

void TStampaFiscaleForm::LeggiNumerazione()
{
    const bool numera =
        m_dm->Sessione()->ValoreTabX(QStringLiteral("AnnoNPagStampFisc"), false).trimmed() == QLatin1String("1");
    CheckNumeraPagine->setChecked(numera);
    CheckAggiungiAnno->setChecked(numera);
    // Set explicitly because toggled fires only on a change: if the numbering box was already
    // unchecked and stays so, the handler does not run.
    CheckAggiungiAnno->setEnabled(numera);
}

// Cancelling leaves m_anno and the edit field as they were. Only a year from 1 to 9999 ends the
// loop with true; "0" and "10000" both ask again.
bool TStampaFiscaleForm::ChiediAnno()
{
    QString valore = QString::number(m_anno);
    for (;;) {
        if (!ui::input(QStringLiteral("Selezione anno"), QStringLiteral("Inserire l'anno di riferimento:"), valore))
            return false;
        if (valore.trimmed().isEmpty()) {
            ui::warning(QStringLiteral("Specificare l'anno di riferimento"));
            continue;
        }
        bool ok = false;
        const int anno = valore.trimmed().toInt(&ok);
        // The prints store the year as four digits: a year past them would
        // stop the print on the column, and 0 or below would be printed (and
        // a definitive print recorded) as a year that never was.
        if (!ok || anno < 1 || anno > 9999) {
            ui::warning(QStringLiteral("Specificare un anno valido di riferimento"));
            continue;
        }
        m_anno = anno;
        EditAnnoCorrente->setText(QString::number(m_anno));
        return true;
    }
}

bool TStampaFiscaleForm::DataStampaValida(QDate &data) const
{
    const QString testo = EditDataStampa->text().trimmed();
    // An empty date mask keeps its separators, so once trimmed it reads as two slashes with blanks
    // between, not as an empty string.
    if (testo.isEmpty() || testo == QLatin1String("/  /")) {
        ui::warning(QStringLiteral("Impostare una data stampa"));
        return false;
    }
    // From here data is overwritten even when the text is no real date: 31/02/2024 leaves it
    // invalid, so callers may use it only after a true result.
    data = QDate::fromString(testo, QStringLiteral("dd/MM/yyyy"));
    if (!data.isValid()) {
        ui::warning(QStringLiteral("Impostare una data stampa valida"));
        return false;
    }
    if (SpinRighePerPagina->value() <= 0) {
        ui::warning(QStringLiteral("Impostare un N° righe per pagina valido"));
        return false;
    }
    return true;
}

void TStampaFiscaleForm::ComponiConAvviso(
    const std::function<void(const std::function<void(int)> &avanza)> &componi)
{
    std::unique_ptr<TComunicazioneForm> avviso;
    if (isVisible()) {
        avviso = std::make_unique<TComunicazioneForm>(this, QStringLiteral("Caricamento dati stampa in corso"), true);
        avviso->show();
        // Lets the notice be painted before componi occupies this thread.
        QCoreApplication::processEvents();
    }
    // The callback refers to the local avviso, so componi must not keep it after returning. With
    // the window hidden there is no notice and progress is ignored.
    componi([&avviso](int p) {
        if (avviso)
            avviso->SettaProgresso(p);
    });
}

bool TStampaFiscaleForm::RegistraDefinitiva(bool stampata, bool visualizzata)
{
    // A real print is recorded without asking, whether or not it was also previewed; the question
    // is reached only after a preview alone.
    if (stampata)
        return true;
    if (!visualizzata) {
        ui::information(QStringLiteral("La stampa definitiva non è stata eseguita: il periodo non è stato registrato"));
        return false;
    }
    return ui::ask(QStringLiteral("La stampa definitiva è stata solo visualizzata in anteprima. Registrarla comunque "
                                  "come stampa definitiva del periodo?"),
                   QString(), ui::No);
}

bool TStampaFiscaleForm::AggiornaStorico(const std::function<void()> &registra)
{
    try {
        registra();
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento dello storico stampe definitive:\n"), e));
        return false;
    }
    return true;
}

} // namespace fiscal
