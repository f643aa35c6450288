/*
 * Asks for the payment reason and the registration date and keeps them for the caller; no entry is
 * written here. ButtonSiClick checks the date, then the reason, and accepts only when both pass,
 * so DataRegistrazione and Causale are meant to be read after an accepted close. The reason field
 * uses the shared delayed decoding and search, fixed to type 0, the customers' reasons. The
 * customer's code and name are public fields that this class itself never fills.
 */
#include "schedule/windows/ContPagInsForm.h"
#include "schedule/windows/RiepilogoContabilizzazione.h"
#include "schedule/windows/CampoCausalePagamento.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/CausaliIncasso.h"
#include "schedule/TDataModuleScadPagF.h"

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
const char *FormatoData = "dd/MM/yyyy";

} // namespace

TContPagInsForm::TContPagInsForm(QWidget *owner, TDataModuleScadPagF *dm) : QDialog(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("TContPagInsForm"));
    TTabXForm *s = dm->Sessione();
    setWindowTitle(QStringLiteral("Contabilizza pagamento insoluto - Utente: ") + s->GetNomeUser()
                   + QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    m_dmq = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, s);
    // Only the member's starting value: it is not copied into EditDataRegistraz here, and
    // ButtonSiClick replaces it with the date read from that field.
    DataRegistrazione = QDate::currentDate();

    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    StaticClienteCodice = CampoTesto(this, QStringLiteral("StaticClienteCodice"), true, 0, 9);
    StaticClienteRagSoc = CampoTesto(this, QStringLiteral("StaticClienteRagSoc"), true);
    g->addWidget(new QLabel(QStringLiteral("Cliente"), this), 0, 0);
    g->addWidget(StaticClienteCodice, 0, 1);
    g->addWidget(StaticClienteRagSoc, 0, 2, 1, 2);
    ButtonCausalePag = new QPushButton(QStringLiteral("C&ausale contabilizzazione"), this);
    EditCausalePag = new QLineEdit(this);
    EditCausalePag->setObjectName(QStringLiteral("EditCausalePag"));
    EditCausalePag->setMaximumWidth(80);
    StaticCausalePagTitolo = CampoTesto(this, QStringLiteral("StaticCausalePagTitolo"), true, 0, 20);
    StaticCausalePagDescrizione = CampoTesto(this, QStringLiteral("StaticCausalePagDescrizione"), true);
    g->addWidget(ButtonCausalePag, 1, 0);
    g->addWidget(EditCausalePag, 1, 1);
    g->addWidget(StaticCausalePagTitolo, 1, 2);
    g->addWidget(StaticCausalePagDescrizione, 1, 3);
    v->addLayout(g);
    AggiungiRiepilogo(this, v, QStringLiteral("Riepilogo scadenze:"), MemoRiepilogo, LabelNotaCredito);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Avviare la contabilizzazione?"), this));
    h->addWidget(new QLabel(QStringLiteral("Data registraz."), this));
    EditDataRegistraz = new TEditData(this);
    EditDataRegistraz->setObjectName(QStringLiteral("EditDataRegistraz"));
    EditDataRegistraz->setMaximumWidth(100);
    h->addWidget(EditDataRegistraz);
    h->addStretch();
    ButtonSi = new QPushButton(QStringLiteral("Si"), this);
    // Makes Enter act as Si, which still goes through all the checks.
    ButtonSi->setDefault(true);
    ButtonNo = new QPushButton(QStringLiteral("No"), this);
    h->addWidget(ButtonSi);
    h->addWidget(ButtonNo);
    v->addLayout(h);

    DecodificaCausaleDigitata(this, m_dm->Archivio(), 0, EditCausalePag, StaticCausalePagTitolo,
                              StaticCausalePagDescrizione);
    connect(ButtonCausalePag, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonCausalePagClick(); }); });
    connect(ButtonSi, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonSiClick(); }); });
    connect(ButtonNo, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 520);
}

// Placed where TDataModuleQuadrel is a complete type, as unique_ptr needs in order to delete it.
TContPagInsForm::~TContPagInsForm() = default;

void TContPagInsForm::MostraNotaCredito() { LabelNotaCredito->show(); }

void TContPagInsForm::ButtonCausalePagClick() { CercaCausalePagamento(*m_dmq, 0, EditCausalePag); }

// Each failed check warns and returns with the dialog still open, so the user can correct the
// field and press Si again.
void TContPagInsForm::ButtonSiClick()
{
    const QString testo = EditDataRegistraz->text().trimmed();
    // Tested apart from the parse, which would also reject an empty text, so that a missing date
    // and a wrong one get different messages.
    if (testo.isEmpty()) {
        ui::warning(QStringLiteral("E' necessario indicare una data"));
        return;
    }
    const QDate d = QDate::fromString(testo, QString::fromLatin1(FormatoData));
    if (!d.isValid()) {
        ui::warning(QStringLiteral("E' necessario indicare una data valida"));
        return;
    }
    // Stored before the reason is checked, so it can already hold the new date when the dialog
    // stays open or is then closed with No.
    DataRegistrazione = d;
    if (EditCausalePag->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Impostare una causale pagamento"));
        return;
    }
    db::Database &a = m_dm->Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // Looks the reason up again from the typed code instead of relying on the title shown, which
    // may still be blank if Si is pressed within the 200 ms pause. An empty answer means the
    // reason is accepted.
    const QString rifiuto = schedule::LeggiCausalePagamento(*m_dmq, tr, 0, EditCausalePag->text().trimmed(), Causale);
    // The transaction serves this lookup alone and has nothing to commit. It ends before the
    // warning, so it is not held open while the message waits for the user.
    tr.rollback();
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }
    accept();
}

} // namespace schedule
