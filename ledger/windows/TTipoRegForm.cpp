/*
 * Runs the VAT register types window by giving the generic table window its settings, two frames
 * and a few overrides. Here the key is the bare code, so it goes to the lock, the write helper and
 * the usage check without being split. A new code comes from a text question that also rejects
 * codes already present.
 */
#include "ledger/windows/TTipoRegForm.h"

#include "ledger/RegistriIva.h"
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
// The key is declared as text, since a code may be a letter.
TTabellaForm::Impostazioni impostazioniTipoReg()
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = QStringLiteral("Tipo registro IVA");
    imp.tabella = QStringLiteral("TIPOREG");
    imp.colonnaChiave = QStringLiteral("CODICE");
    imp.chiaveNumerica = false;
    imp.situazioneFinestra = 23;
    imp.situazioneGriglia = 24;
    imp.domandaEliminazione = QStringLiteral("Confermare l'eliminazione del tipo registro IVA?");
    return imp;
}
} // namespace

TTipoRegForm::TTipoRegForm(TDataModuleQuadrel *dm, QWidget *parent) : tablewindows::TTabellaContabile(dm, impostazioniTipoReg(), parent)
{
    setObjectName(QStringLiteral("TipoRegForm"));
    FrameTipoRegEdit1_1 = new TFrameTipoRegEdit1(this);
    FrameTipoRegEdit2_1 = new TFrameTipoRegEdit2(this);
    // Both frames are passed in here, so they have to be built first.
    Inizializzazione(FrameTipoRegEdit1_1, FrameTipoRegEdit2_1);
}

bool TTipoRegForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockTipoReg(chiave, blocca); }

void TTipoRegForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::TipoReg, {chiave}, TestoInUso(), scrivi);
}

// The texts after the length cover, in order, an empty answer, a wrong length and a code already
// used; the lambda supplies the test for the last one.
bool TTipoRegForm::ChiediNuovaChiave(QString &chiave)
{
    DomandaTesto domanda{QStringLiteral("Nuovo"), QStringLiteral("Inserire il codice:"), 1,
                         QStringLiteral("Inserire un codice"),
                         QStringLiteral("La lunghezza del codice deve essere di 1 caratere"),
                         QStringLiteral("Il codice inserito è già stato usato")};
    domanda.testoLibero = false; // a code is written as typed
    return ChiediTestoNuovo(domanda, [this](const QString &t) { return EsisteChiave(t); }, chiave);
}

// A type still used by a register yields the message; an empty string means no register uses it.
QString TTipoRegForm::VerificaUtilizzo(const QString &chiave)
{
    if (ledger::RegistriIva(DataModule()->Archivio()).TipoUsato(chiave))
        return QStringLiteral("Attenzione: questo tipo è usato in almeno un registro IVA.\nImpossibile procedere");
    return QString();
}

// Null when the object is not a TDataModuleQuadrel.
ModuleWindow *ShowTipoRegForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<TDataModuleQuadrel *>(dataModule);
    return dm ? new TTipoRegForm(dm) : nullptr;
}

} // namespace ledger
