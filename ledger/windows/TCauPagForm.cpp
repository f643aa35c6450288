/*
 * Specialises the generic table window for payment reasons, one class serving both customers and
 * suppliers. Tipo, fixed at construction, selects the table, texts, query and lock: 1 means
 * suppliers and any other value customers. For a new row, ChiediNuovaChiave obtains title and ID,
 * ValoriSegnaposto turns them into the first column values, and the title travels between the two
 * in m_titolo.
 */
#include "ledger/windows/TCauPagForm.h"
#include "ledger/windows/CampiCauPag.h"

#include "framework/dbutil/Descrizioni.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/CausaliPagamento.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "ledger/windows/ImpoForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ledger {

using namespace caupag;

namespace {
// A free function taking tipo, because it runs while the base class is being constructed, when the
// member Tipo is not set yet.
TTabellaForm::Impostazioni impostazioniCauPag(int tipo)
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = tipo == 1 ? QStringLiteral("Causali pagamento fornitori") : QStringLiteral("Causali pagamento clienti");
    imp.tabella = tabella(tipo);
    imp.colonnaChiave = QStringLiteral("ID");
    imp.chiaveNumerica = true;
    // The two kinds use distinct numbers for window and grid, 39 and 40 against 37 and 38, so
    // neither shares an entry with the other.
    imp.situazioneFinestra = tipo == 1 ? 39 : 37;
    imp.situazioneGriglia = tipo == 1 ? 40 : 38;
    imp.domandaEliminazione = QStringLiteral("Confermare l'eliminazione della causale pagamento?");
    imp.msgNessunRecord = QStringLiteral("Nessuna causale pagamento selezionata");
    imp.msgInUso = QStringLiteral("Attenzione: la causale pagamento selezionata è in uso da parte di un altro utente o "
                                  "è già stata eliminata");
    imp.msgErroreInserimento = QStringLiteral("Errore interno durante l'inserimento della nuova causale pagamento:");
    return imp;
}
} // namespace

TCauPagForm::TCauPagForm(int tipo, TDataModuleQuadrel *dm, QWidget *parent)
    : tablewindows::TTabellaContabile(dm, impostazioniCauPag(tipo), parent), Tipo(tipo)
{
    setObjectName(QStringLiteral("CauPagForm"));
    CauPagEditFrame1 = new TCauPagEdit1Frame(this, tipo);
    CauPagEditFrame2 = new TCauPagEdit2Frame(this, tipo);
    connect(CauPagEditFrame1->ButtonAggiorna, &QPushButton::clicked, this,
            [this] { ui::guard([this] { AggiornaVisualizzazione(); }); });
    // Both frames must exist before they are handed over here.
    Inizializzazione(CauPagEditFrame1, CauPagEditFrame2);
}

db::Sql TCauPagForm::TestoQuery() const
{
    return ledger::CausaliPagamento(*Sessione(), Tipo).TestoQuery();
}

// The same call takes or releases the lock, as blocca says. The choice by Tipo must agree with the
// one in ScriviSottoBlocco, or a row would be locked in one table and written under the lock of
// the other.
bool TCauPagForm::Blocca(const QString &chiave, bool blocca)
{
    return Tipo == 1 ? DataModule()->CheckLockCauPagF(chiave, blocca) : DataModule()->CheckLockCauPagC(chiave, blocca);
}

void TCauPagForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    const auto tabella = Tipo == 1 ? ledger::TabellaBloccata::CauPagF : ledger::TabellaBloccata::CauPagC;
    ledger::scriviSottoBlocco(*DataModule(), tabella, {chiave}, TestoInUso(), scrivi);
}

// The title is asked first and the ID obtained only once it is accepted; a cancelled question
// returns false with chiave and m_titolo unchanged.
bool TCauPagForm::ChiediNuovaChiave(QString &chiave)
{
    QString titolo;
    DomandaTesto domanda{QStringLiteral("Nuova causale pagamento"), QStringLiteral("Inserire un titolo (max 10 car.)"),
                         10, QStringLiteral("E' necessario inserire un titolo"),
                         QStringLiteral("Il titolo non può superare i 10 caratteri"),
                         QStringLiteral("Il titolo inserito è già stato usato")};
    domanda.mostraMemorizzato = true;
    if (!ChiediTestoNuovo(domanda,
                          [this](const QString &t) { return ledger::CausaliPagamento(*Sessione(), Tipo).TitoloUsato(t); },
                          titolo))
        return false;
    chiave = QString::number(ledger::CausaliPagamento(*Sessione(), Tipo).NuovoId());
    // Only the key goes back to the caller, so the title is kept for ValoriSegnaposto.
    m_titolo = titolo;
    return true;
}

std::vector<TAssegnazione> TCauPagForm::ValoriSegnaposto(const QString &chiave)
{
    return {Assegna(QStringLiteral("ID"), chiave.toLongLong()), Assegna(QStringLiteral("TITOLO"), m_titolo)};
}

QString TCauPagForm::DescrizioneChiave(const QString &chiave) const { return QStringLiteral("ID ") + chiave; }

// Gives nullptr when dataModule is null or of another class; otherwise the window is created
// without a parent. ShowCauPagFForm does the same for kind 1.
ModuleWindow *ShowCauPagCForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<TDataModuleQuadrel *>(dataModule);
    return dm ? new TCauPagForm(0, dm) : nullptr;
}

ModuleWindow *ShowCauPagFForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<TDataModuleQuadrel *>(dataModule);
    return dm ? new TCauPagForm(1, dm) : nullptr;
}

} // namespace ledger
