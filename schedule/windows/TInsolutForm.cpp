/*
 * Asks for a customer and an optional first due date, and ends accepted only when the customer
 * exists and the date is valid or empty. Typing in the code field clears the name and restarts a
 * short timer whose expiry looks the code up; Enter, the search command and Ok run the same lookup
 * at once. The date starts from the value the session keeps under DataInizioScadInsoluti, and Ok
 * writes a valid one back there.
 */
#include "schedule/windows/TInsolutForm.h"
#include "schedule/windows/TitoloScadenze.h"
#include "framework/widgets/Campi.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/VisteScadenze.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>


namespace schedule {

using namespace intscad;

TInsolutForm::TInsolutForm(QWidget *owner, TTabXForm *sessione) : QDialog(owner), m_session(sessione)
{
    setObjectName(QStringLiteral("TInsolutForm"));
    setWindowTitle(titolo(sessione, QStringLiteral("Registrazione insoluti")));
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\DRUBOVA.ICO"));
    auto *g = new QGridLayout(this);
    ButtonCliente = PulsanteComando(this, "ButtonCliente", QStringLiteral("&Cliente"));
    EditCliente = new QLineEdit(this);
    EditCliente->setObjectName(QStringLiteral("EditCliente"));
    EditCliente->setMaxLength(20); // a customer's code
    EditCliente->setFixedWidth(100);
    EditRagSoc = new QLineEdit(this);
    EditRagSoc->setObjectName(QStringLiteral("EditRagSoc"));
    EditRagSoc->setReadOnly(true);
    EditRagSoc->setMinimumWidth(320);
    ButtonDataScadInizio = PulsanteComando(this, "ButtonDataScadInizio", QStringLiteral("Data scad. inizio"));
    EditDataScadInizio = new TEditData(this);
    EditDataScadInizio->setObjectName(QStringLiteral("EditDataScadInizio"));
    EditDataScadInizio->setFixedWidth(90);
    ButtonOk = PulsanteComando(this, "ButtonOk", QStringLiteral("Ok"));
    ButtonOk->setDefault(true);
    ButtonCancel = PulsanteComando(this, "ButtonCancel", QStringLiteral("Annulla"));
    g->addWidget(ButtonCliente, 0, 0);
    g->addWidget(EditCliente, 0, 1);
    g->addWidget(EditRagSoc, 1, 1, 1, 2);
    g->addWidget(ButtonDataScadInizio, 2, 0);
    g->addWidget(EditDataScadInizio, 2, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    g->addLayout(b, 3, 0, 1, 3);

    // Single shot and restarted at each change, so a code typed quickly costs one archive read,
    // 200 ms after the last key, instead of one for each character.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, [this] { ui::guard([this] { decodifica(); }); });
    // The name goes at once: until the timer fires, the old customer's name would otherwise stand
    // beside the new code.
    connect(EditCliente, &QLineEdit::textChanged, this, [this] {
        EditRagSoc->clear();
        m_timer->start();
    });
    connect(EditCliente, &QLineEdit::returnPressed, this, [this] {
        ui::guard([this] {
            if (!decodifica())
                ui::warning(QStringLiteral("Attenzione: codice cliente non trovato"));
        });
    });
    connect(ButtonCliente, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            // The data module lives just for this search. If scelto comes back empty, the typed
            // code stays as it was.
            schedule::TDataModuleScadPagF dm(nullptr, m_session);
            QString scelto;
            dm.RicercaCliente(EditCliente->text(), scelto);
            if (!scelto.isEmpty()) {
                EditCliente->setText(scelto);
                EditCliente->setFocus();
                // A changed text has just restarted the timer through textChanged; decodifica
                // stops it, so the archive is read once.
                decodifica();
            }
        });
    });
    connect(ButtonDataScadInizio, &QPushButton::clicked, this, [this] { EditDataScadInizio->setFocus(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { OkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    QString data;
    // Guarded on its own: a failed read leaves data empty and the dialog still opens, without a
    // proposed date.
    ui::guard([&] { data = m_session->ValoreTabX(QStringLiteral("DataInizioScadInsoluti"), true); });
    EditDataScadInizio->setText(data);
}

// Returns whether the code exists and fills in the name on the way. Stopping the timer drops a
// lookup still pending for the same text. A blank code gives false without reading the archive.
bool TInsolutForm::decodifica()
{
    m_timer->stop();
    EditRagSoc->clear();
    const QString c = EditCliente->text().trimmed();
    if (c.isEmpty())
        return false;
    // What counts is whether the optional holds a value, not its text: a customer with an empty
    // name is still found.
    const std::optional<QString> ragSoc = schedule::VisteScadenze(m_session->IBDatabase1, {}).RagioneSociale(c);
    const bool trovato = ragSoc.has_value();
    if (trovato)
        EditRagSoc->setText(*ragSoc);
    return trovato;
}

// The customer is checked before the date, and each refusal warns and leaves the dialog open.
void TInsolutForm::OkClick()
{
    if (EditCliente->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("E' necessario impostare un cliente"));
        return;
    }
    // Looked up again because Ok can be pressed before the timer has run, when the name field is
    // still blank.
    if (!decodifica()) {
        ui::warning(QStringLiteral("Codice cliente non trovato"));
        return;
    }
    // An empty date is accepted and leaves the session's stored value untouched.
    const QString data = EditDataScadInizio->text().trimmed();
    if (!data.isEmpty()) {
        if (!fmt::strToDate(data).isValid()) {
            ui::warning(QStringLiteral("Data scadenza inizio non valida"));
            return;
        }
        m_session->SettaValoreTabX(QStringLiteral("DataInizioScadInsoluti"), data, true);
    }
    accept();
}

} // namespace schedule
