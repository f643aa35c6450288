/*
 * Runs the chart of accounts window on table PCONTI at the level fixed when it is built. The level
 * selects the titles, the query, the dialog that asks for a new code and the check for accounts in
 * use. ChiediNuovaChiave leaves the parts of the new code in members that ValoriSegnaposto reads,
 * so it must run first. Inserts, updates and deletions are handed to PianoDeiConti within the
 * transaction received.
 */
#include "ledger/windows/TContiForm.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/grid/TQXVGrid.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/CampiConti.h"
#include "ledger/windows/TNContoForm.h"
#include "ledger/windows/TNMastroForm.h"
#include "ledger/windows/TNSottocontoForm.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ledger {

using namespace conti;

// --- window -------------------------------------------------------------------

namespace {
// The level indexes the arrays directly and must be 0, 1 or 2; the constructor bounds it before
// calling.
TTabellaForm::Impostazioni impostazioniConti(int livello)
{
    TTabellaForm::Impostazioni i;
    const char *titoli[3] = {"Mastri", "Conti", "Sottoconti"};
    const char *domande[3] = {"Confermare l'eliminazione del mastro?", "Confermare l'eliminazione del conto?",
                              "Confermare l'eliminazione del sottoconto?"};
    i.titolo = titoli[livello];
    i.tabella = "PCONTI";
    i.chiaveNumerica = false;
    // The two numbers never meet across levels: level 0 uses 29 and 30, level 1 uses 31 and 32,
    // level 2 uses 33 and 34.
    i.situazioneFinestra = 29 + livello * 2;
    i.situazioneGriglia = 30 + livello * 2;
    i.icona = "Grafica\\PCONTI.ICO";
    i.domandaEliminazione = QString::fromUtf8(domande[livello]);
    return i;
}
} // namespace

// The level is bounded twice because the base class is built before m_livello has a value. A level
// of 5 becomes 2 and a negative one becomes 0.
TContiForm::TContiForm(QWidget *owner, TDataModuleQuadrel *dm, int livello)
    : tablewindows::TTabellaContabile(dm, impostazioniConti(qBound(0, livello, 2)), owner), m_livello(qBound(0, livello, 2))
{
    setObjectName("TContiForm");
    ContiEditFrame1 = new TContiEdit1Frame(this, m_livello);
    ContiEditFrame2 = new TContiEdit2Frame(this, m_livello);
    Inizializzazione(ContiEditFrame1, ContiEditFrame2);
    Griglia->setObjectName("GridPConti");
}

db::Sql TContiForm::TestoQuery() const
{
    // The chart counts its levels from 1, so mastri, level 0 here, are selected with 1.
    // ValoriSegnaposto stores TIPO by the same rule.
    return ledger::PianoDeiConti::Selezione(m_livello + 1);
}

bool TContiForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockPConti(chiave, blocca); }

void TContiForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::PConti, {chiave}, TestoInUso(), scrivi);
}

bool TContiForm::ChiediNuovaChiave(QString &chiave)
{
    // The parts are emptied so that nothing from an earlier insertion enters the new key. When the
    // dialog is cancelled they stay empty and chiave is left as it was.
    m_mastro.clear();
    m_conto.clear();
    m_sottoconto.clear();
    m_natura.clear();
    if (m_livello == 0) {
        TNMastroForm f(this, DataModule());
        if (ui::execModal(&f) != QDialog::Accepted)
            return false;
        m_mastro = f.EditMastro->text();
    } else if (m_livello == 1) {
        TNContoForm f(this, DataModule());
        if (ui::execModal(&f) != QDialog::Accepted)
            return false;
        m_mastro = f.MastroSelezionato();
        m_natura = f.NaturaSelezionata();
        m_conto = f.EditConto->text();
    } else {
        TNSottocontoForm f(this, DataModule());
        if (ui::execModal(&f) != QDialog::Accepted)
            return false;
        m_mastro = f.MastroSelezionato();
        m_conto = f.ContoSelezionato();
        m_natura = f.NaturaSelezionata();
        m_sottoconto = f.EditSottoconto->text();
    }
    // Parts below the level are still empty, so one expression serves all three. Mastro 10, conto
    // 020 and sottoconto 000001 give 10020000001, while at level 1 the key is just 10020.
    chiave = m_mastro + m_conto + m_sottoconto;
    return true;
}

// Depends on the parts left by the last ChiediNuovaChiave. A new mastro starts without a nature,
// which is chosen in the edit frame; a conto or sottoconto takes the one its dialog returned.
std::vector<TAssegnazione> TContiForm::ValoriSegnaposto(const QString &chiave)
{
    std::vector<TAssegnazione> v{
        Assegna("CODICE", chiave),
        AssegnaTesto("MASTRO", m_mastro),
        AssegnaTesto("CONTO", m_conto),
        AssegnaTesto("SOTTOCONTO", m_sottoconto),
        AssegnaTesto("NATURA", m_livello == 0 ? QString() : m_natura),
        Assegna("TIPO", m_livello + 1),
        AssegnaEspressione("DATAULTIMOAGGIORNAMENTO", "CURRENT_DATE"),
    };
    for (const char *c : kImporti)
        v.push_back(Assegna(c, 0));
    return v;
}

qint64 TContiForm::InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori)
{
    return ledger::PianoDeiConti::InserisciConto(tr, valori);
}

qint64 TContiForm::AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave)
{
    return ledger::PianoDeiConti::ScriviConto(tr, valori, chiave);
}

qint64 TContiForm::EliminaRiga(db::Transaction &tr, const QString &chiave)
{
    return ledger::PianoDeiConti::EliminaConto(tr, chiave);
}

// Returns an empty text when no use is found, otherwise the message for the user. Mastro and conto
// are read from the current grid row and not from the key, so that row must be the one the key
// names.
QString TContiForm::VerificaUtilizzo(const QString &chiave)
{
    const TRigaCorrente r = RigaCorrente();
    const QString mastro = r.testo("MASTRO"), conto = r.testo("CONTO");
    const ledger::PianoDeiConti piano(DataModule()->Archivio());
    if (m_livello == 0) {
        if (piano.MastroConConti(mastro, chiave))
            return "Attenzione: questo mastro è usato in almeno 1 o più conti\nImpossibile procedere";
    } else if (m_livello == 1) {
        if (piano.ContoConSottoconti(mastro, conto, chiave))
            return "Attenzione: questo conto è usato in almeno 1 o più sottoconti\nImpossibile procedere";
    } else {
        // A sottoconto has no level below it, so what counts here is whether it has movements.
        if (piano.Movimentato(chiave))
            return "Attenzione: questo sottoconto è usato in almeno 1 o più movimenti di prima nota\nImpossibile "
                   "procedere";
    }
    return {};
}

} // namespace ledger
