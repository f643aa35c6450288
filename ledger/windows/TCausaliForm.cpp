#include "ledger/windows/TCausaliForm.h"

#include "framework/grid/TQXVGrid.h"
#include "ledger/CausaliContabili.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace ledger {

// --- window -------------------------------------------------------------------

namespace {
TTabellaForm::Impostazioni impostazioniCausali()
{
    TTabellaForm::Impostazioni i;
    i.titolo = "Causali contabili";
    i.tabella = "CAUSALI";
    i.chiaveNumerica = true;
    i.situazioneFinestra = 27;
    i.situazioneGriglia = 28;
    i.duplica = true;
    i.promptNuovo = "Inserire il codice:";
    i.promptDuplica = "Inserire il codice della nuova causale:";
    i.domandaEliminazione = "Confermare l'eliminazione della causale?";
    return i;
}
} // namespace

TCausaliForm::TCausaliForm(QWidget *owner, TDataModuleQuadrel *dm) : tablewindows::TTabellaContabile(dm, impostazioniCausali(), owner)
{
    setObjectName("TCausaliForm");
    CausaliEditFrame1 = new TCausaliEdit1Frame(this);
    CausaliEditFrame2 = new TCausaliEdit2Frame(this);
    Inizializzazione(CausaliEditFrame1, CausaliEditFrame2);
    Griglia->setObjectName("GridCausali");
}

bool TCausaliForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockCausali(chiave, blocca); }

void TCausaliForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::Causali, {chiave}, TestoInUso(), scrivi);
}

QString TCausaliForm::VerificaUtilizzo(const QString &chiave)
{
    if (ledger::CausaliContabili::UsataInPrimaNota(Sessione()->IBDatabase1, ValoreChiave(chiave)))
        return "Attenzione: questa causale è usata in almeno una registrazione di prima nota.\nImpossibile procedere";
    if (ledger::CausaliContabili::UsataInTipiDocumento(Sessione()->IBDatabase1, ValoreChiave(chiave)))
        return "Attenzione: questa causale è usata in almeno un tipo documento.\nImpossibile procedere";
    return {};
}

QStringList TCausaliForm::ColonneDuplicazione() const
{
    QStringList c{"DESCRIZIONE",     "TIPOMOVIMENTO",  "TIPOREGISTROIVA",       "NREGISTROIVA",    "NUMEROPROTOCOLLO",
                  "DIVISA",          "CODICEPAGAMENTO", "DATADOCUMENTO",        "NUMERODOCUMENTO", "NUMEROFATTURA",
                  "CLIENTE",         "FORNITORE",       "IVAAUTOMAZIONI",       "DACLIFOR",        "DESCRIZIONEAGGIUNTIVA",
                  "CONTROLLOIMPORTI", "IMPONIBILE"};
    for (int i = 1; i <= 7; ++i)
        c << "CONTO" + QString::number(i) << "DA" + QString::number(i) << "TIPOIMPORTO" + QString::number(i);
    c << "MOVIMENTACPARTITA" << "DESCRIZIONESINTETICA" << "CLIFORMOVPRINCIPALE" << "PULSANTESCADENZARIO"
      << "AUTOCOMPDESCRSINT" << "AUTOCOMPNUMDOC" << "AUTOCOMPSEPNUMDATA" << "AUTOCOMPDATADOC";
    return c;
}

} // namespace ledger
