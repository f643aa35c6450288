/*
 * Asks for the year and period of a new settlement and hands them back as fixed-width texts. The
 * constructor proposes what StoricoLiquidazioni suggests for the session's year, and Conferma
 * checks the input in order, stopping at the first problem with the dialog still open. The period
 * is a combo index on screen and a month number outside, a quarter standing under its first month.
 * Anno() and Mese() have values only after Conferma has accepted.
 */
#include "fiscal/windows/TNLiqIvaForm.h"

#include "fiscal/LiquidazioneIva.h"
#include "fiscal/StoricoLiquidazioni.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace fiscal::liq;
namespace fiscal::liq {

TNLiqIvaForm::TNLiqIvaForm(QWidget *owner, int periodicita, ledger::TDataModuleQuadrel *dataModule)
    : QDialog(owner), m_periodicita(periodicita), m_dm(dataModule)
{
    setObjectName(QStringLiteral("NLiqIvaForm"));
    setWindowTitle(QStringLiteral("Nuova stampa liquidazione IVA"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Anno"), this), 0, 0);
    EditAnno = CampoTesto(this, "EditAnno", false, 4, 6);
    g->addWidget(EditAnno, 0, 1, Qt::AlignLeft);
    LabelPeriodo = new QLabel(periodicita == 2 ? QStringLiteral("Trimestre") : QStringLiteral("Mese"), this);
    ComboPeriodo = new QComboBox(this);
    ComboPeriodo->setObjectName(QStringLiteral("ComboPeriodo"));
    ComboPeriodo->addItems(NomiPeriodi(periodicita));
    // Starts with no period chosen, so without a proposal the user has to pick one; Conferma
    // refuses the index -1.
    ComboPeriodo->setCurrentIndex(-1);
    g->addWidget(LabelPeriodo, 1, 0);
    g->addWidget(ComboPeriodo, 1, 1);
    auto *h = new QHBoxLayout;
    ButtonOk = PulsanteComando(this, "ButtonOk", QStringLiteral("Ok"));
    ButtonCancel = PulsanteComando(this, "ButtonCancel", QStringLiteral("Annulla"));
    h->addStretch(1);
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    g->addLayout(h, 2, 0, 1, 2);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { Conferma(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    const QString anno = dataModule->Sessione()->ValoreTabX(QStringLiteral("AnnoCorrente"), false).trimmed();
    EditAnno->setText(anno);
    const StoricoLiquidazioni::Proposta p = StoricoLiquidazioni(dataModule->Archivio()).ProponiNuovo(anno, periodicita);
    if (p.trovato) {
        // PrimaPagina() returns this plus one. Without a proposal it stays 0 and the new period
        // starts at page 1.
        m_ultimaPagina = p.ultimaPagina;
        // The combo counts from 0. Month 4 is index 3 in the monthly list and (4 - 1) / 3 = 1, the
        // second quarter, in the quarterly one. A month of 0 means no period to propose.
        if (p.mese > 0)
            ComboPeriodo->setCurrentIndex(periodicita == 2 ? (p.mese - 1) / 3 : p.mese - 1);
    }
}

bool TNLiqIvaForm::Conferma()
{
    const QString anno = EditAnno->text().trimmed();
    if (anno.isEmpty()) {
        ui::warning(QStringLiteral("E' necessario specificare l'anno"));
        EditAnno->setFocus();
        return false;
    }
    bool ok = false;
    const int a = anno.toInt(&ok);
    if (!ok || a <= 0 || a > 9999) {
        ui::warning(QStringLiteral("E' necessario specificare un anno valido"));
        EditAnno->setFocus();
        return false;
    }
    const int i = ComboPeriodo->currentIndex();
    if (i < 0) {
        ui::warning(QStringLiteral("E' necessario specificare il periodo"));
        ComboPeriodo->setFocus();
        return false;
    }
    // The reverse of the constructor's index: in the quarterly list index 2 becomes month 7, in
    // the monthly one index 6 does.
    const int mese = m_periodicita == 2 ? i * 3 + 1 : i + 1;
    // The year is padded to four digits and the month to two ("7" becomes "07") before the lookup,
    // so that the texts compared are the same ones handed to the caller.
    const QString annoTesto = QString::number(a).rightJustified(4, QLatin1Char('0'));
    const QString meseTesto = QString::number(mese).rightJustified(2, QLatin1Char('0'));
    if (StoricoLiquidazioni(m_dm->Archivio()).Esiste(annoTesto, meseTesto)) {
        ui::warning(QStringLiteral("Attenzione: il periodo impostato è già presente nello storico"));
        return false;
    }
    // Set only after the last check, so a refused attempt leaves no half result behind.
    m_anno = annoTesto;
    m_mese = meseTesto;
    accept();
    return true;
}

} // namespace fiscal::liq
