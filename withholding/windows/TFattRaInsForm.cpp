/*
 * Asks for the date, number, instalment and supplier of a new invoice row and accepts them only
 * when they are complete, the supplier is found and no row has the same references. Ok checks the
 * typed text first, then reads the database in one transaction, and stops at the first check that
 * fails, leaving the dialog open. The results go into public fields, which the caller reads after
 * the dialog was accepted; TFattRaForm copies them from there and draws the row's key.
 */
#include "withholding/windows/TFattRaInsForm.h"

#include "framework/forms/TDecodificatore.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "withholding/FattureRitenute.h"
#include "withholding/Valori.h"
#include "withholding/windows/CampiFattRa.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace withholding {

using namespace fattra;

// ---------------------------------------------------------------------------
TFattRaInsForm::TFattRaInsForm(QWidget *owner, ledger::TDataModuleQuadrel *dm) : QDialog(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("FattRaInsForm"));
    setWindowTitle(QStringLiteral("Inserimento nuova fattura con ritenuta d'acconto"));
    auto *g = new QGridLayout(this);
    EditDataFattura = new TEditData(this);
    EditDataFattura->setObjectName(QStringLiteral("EditDataFattura"));
    EditNumeroFattura = CampoTesto(this, QStringLiteral("EditNumeroFattura"), false, 20, 22);
    EditRata = CampoTesto(this, QStringLiteral("EditRata"), false, 9, 6);
    // Most of the check on the instalment is spared for an invoice paid at once: the field already
    // holds 1, the lowest number Ok accepts.
    EditRata->setText(QStringLiteral("1"));
    EditFornitore = CampoTesto(this, QStringLiteral("EditFornitore"), false, 10, 12);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true, 0, 36);
    ButtonFornitore = new QPushButton(QStringLiteral("Cod. &Fornitore"), this);
    // Buttons in a QDialog are auto-default, so without this the supplier search could be started
    // by Enter instead of "Ok".
    ButtonFornitore->setAutoDefault(false);
    g->addWidget(new QLabel(QStringLiteral("Data fattura"), this), 0, 0);
    g->addWidget(EditDataFattura, 0, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("Numero fattura"), this), 1, 0);
    g->addWidget(EditNumeroFattura, 1, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("N° rata"), this), 2, 0);
    g->addWidget(EditRata, 2, 1, Qt::AlignLeft);
    g->addWidget(ButtonFornitore, 3, 0);
    g->addWidget(EditFornitore, 3, 1, Qt::AlignLeft);
    g->addWidget(EditRagSoc, 4, 0, 1, 3);
    auto *h = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    h->addStretch();
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    g->addLayout(h, 5, 0, 1, 3);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { Ok(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    new TDecodificatore(this, {EditFornitore}, EditRagSoc, [this](const QStringList &c, QString &t) {
        t = ragioneSociale(m_dm->Sessione(), c.front());
        return !t.isEmpty();
    });
    connect(ButtonFornitore, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            // The name is rewritten only when the search reports success; otherwise the one
            // already shown stays.
            if (ledger::CercaNelCampo(*m_dm, &ledger::TDataModuleQuadrel::RicercaFornitore, EditFornitore))
                EditRagSoc->setText(ragioneSociale(m_dm->Sessione(), EditFornitore->text().trimmed()));
        });
    });
}

// The checks run from the cheapest to those needing the database. The public fields count only
// after accept: the percentages are copied before the duplicate test, so they may be filled while
// the dialog is still open, and the next Ok that gets that far overwrites them.
void TFattRaInsForm::Ok()
{
    const QString data = EditDataFattura->text().trimmed();
    if (data.isEmpty()) {
        ui::warning(QStringLiteral("E' necessario impostare una data fattura"));
        return;
    }
    // Text that is not a date gives an invalid QDate, hence a second warning distinct from the one
    // for an empty field.
    const QDate d = fmt::strToDate(data);
    if (!d.isValid()) {
        ui::warning(QStringLiteral("E' necessario impostare una data fattura valida"));
        return;
    }
    if (EditNumeroFattura->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("E' necessario impostare un numero fattura"));
        return;
    }
    if (EditRata->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("E' necessario impostare una rata"));
        return;
    }
    // Text that is no integer and numbers below 1 share one warning: "0" converts well but is
    // stopped by the range test.
    qint32 rata = 0;
    // Instalments are numbered from 1.
    if (!withholding::intero(EditRata->text(), &rata) || rata < 1) {
        ui::warning(QStringLiteral("E' necessario impostare una rata valida"));
        return;
    }
    // Both texts are converted before the lookups, because the stored values have "´" in place of
    // the apostrophe. A number typed as 12'A must be sought as 12´A, or an existing row with it
    // would not be recognised as a duplicate.
    const QString numero = session::ApiceAcuto(EditNumeroFattura->text().trimmed());
    const QString fornitore = session::ApiceAcuto(EditFornitore->text().trimmed());
    const withholding::FattureRitenute fatture(m_dm->Archivio());
    db::Transaction tr(m_dm->Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    const auto dati = fatture.LeggiRitenutaFornitore(tr, fornitore);
    // An empty result means the supplier does not exist, unlike EsisteRitenutaAcc being false,
    // which means a known supplier without withholding and only leads to a question.
    if (!dati) {
        ui::warning(QStringLiteral("Attenzione: il fornitore inserito non è codificato"));
        return;
    }
    if (!dati->EsisteRitenutaAcc &&
        !ui::ask(QStringLiteral("Attenzione: il fornitore selezionato non ha ritenuta d'acconto. Continuare "
                                "comunque?"),
                 QString(), ui::No))
        return;
    PercDaAssARitenuta = dati->PercDaAssARitenuta;
    PercRitenuta = dati->PercRitenuta;
    PercEnasarco = dati->PercEnasarco;
    // The same date, number and instalment of any supplier is a duplicate.
    if (fatture.EsisteRiferimento(tr, d, numero, rata)) {
        ui::warning(QStringLiteral("Attenzione: esiste già una ritenuta d'acconto con questi riferimenti"));
        return;
    }
    // Written together just before accept, which ends the modal run and lets the caller read them.
    // Number and supplier are the converted texts, the same ones the checks used.
    DataFattura = d;
    NumeroFattura = numero;
    Fornitore = fornitore;
    Rata = rata;
    accept();
}

} // namespace withholding
