/*
 * Ties the INIFTINT table to the generic table window. The settings name the table and its key,
 * the constructor hands over a view frame and an edit frame, and the overrides supply what depends
 * on this table: locking, writing under the lock, asking for a new key and naming a key in
 * messages.
 */
#include "ledger/windows/TIniFtIntForm.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/widgets/Campi.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace ledger {

namespace {
// Built by a free function because the base class needs the settings before the form's own
// constructor body runs.
TTabellaForm::Impostazioni impostazioniIniFtInt()
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = QStringLiteral("Parametri registrazioni INTRA");
    imp.tabella = QStringLiteral("INIFTINT");
    imp.colonnaChiave = QStringLiteral("TIPO");
    // TIPO is free text, so the key must not be treated as a number.
    imp.chiaveNumerica = false;
    imp.situazioneFinestra = 35;
    imp.situazioneGriglia = 36;
    return imp;
}
} // namespace

TIniFtIntForm::TIniFtIntForm(TDataModuleQuadrel *dm, QWidget *parent) : tablewindows::TTabellaContabile(dm, impostazioniIniFtInt(), parent)
{
    setObjectName(QStringLiteral("IniFtIntForm"));
    FrameIniFtIntEdit1 = new TIniFtIntEdit1Frame(this);
    FrameIniFtIntEdit2 = new TIniFtIntEdit2Frame(this);
    // Both frames must exist before this call. They are children of the form, so Qt deletes them
    // with it.
    Inizializzazione(FrameIniFtIntEdit1, FrameIniFtIntEdit2);
}

bool TIniFtIntForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockIniFtInt(chiave, blocca); }

void TIniFtIntForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    // Names the same table that Blocca locks, with the key as the only part of the lock's
    // identity.
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::IniFtInt, {chiave}, TestoInUso(), scrivi);
}

bool TIniFtIntForm::ChiediNuovaChiave(QString &chiave)
{
    // The type is kept as it is stored (apostrophes as "´") by the check,
    // the insert, the store and the cancel alike.
    const DomandaTesto domanda{QStringLiteral("Nuovo"), QStringLiteral("Inserire il tipo:"), 20,
                               QStringLiteral("Inserire un tipo"),
                               QStringLiteral("La lunghezza del tipo non può superare i 20 carateri"),
                               QStringLiteral("Il tipo inserito è già stato usato")};
    // The callback lets the prompt test each typed text against the stored keys; chiave receives
    // the accepted one.
    return ChiediTestoNuovo(domanda, [this](const QString &t) { return EsisteChiave(t); }, chiave);
}

QString TIniFtIntForm::DescrizioneChiave(const QString &chiave) const
{
    return QStringLiteral("TIPO \"") + chiave + QLatin1Char('"');
}

ModuleWindow *ShowIniFtIntForm(QObject *dataModule, TTabXForm *)
{
    // The cast gives null for any other kind of object, and the caller then gets no window. The
    // new window has no parent, so Qt does not delete it through one.
    auto *dm = qobject_cast<TDataModuleQuadrel *>(dataModule);
    return dm ? new TIniFtIntForm(dm) : nullptr;
}

} // namespace ledger
