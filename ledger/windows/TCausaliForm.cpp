/*
 * Sets up the window for the accounting reasons table and supplies what is specific to it:
 * settings, the view and edit frames, locking, the in-use check and the columns to duplicate. The
 * general flow lives in the base class, which reaches this code through the overridden methods.
 * Locking and locked writes go through the shared data module, while the in-use check queries the
 * session's database.
 */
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
    // Both frames must exist by now, since they are passed in here.
    Inizializzazione(CausaliEditFrame1, CausaliEditFrame2);
    Griglia->setObjectName("GridCausali");
}

bool TCausaliForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockCausali(chiave, blocca); }

void TCausaliForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::Causali, {chiave}, TestoInUso(), scrivi);
}

// Returns the message for the first use found, or an empty text when there is none. Postings are
// checked first, then document types, then the tables listed below.
QString TCausaliForm::VerificaUtilizzo(const QString &chiave)
{
    if (ledger::CausaliContabili::UsataInPrimaNota(Sessione()->IBDatabase1, ValoreChiave(chiave)))
        return "Attenzione: questa causale è usata in almeno una registrazione di prima nota.\nImpossibile procedere";
    if (ledger::CausaliContabili::UsataInTipiDocumento(Sessione()->IBDatabase1, ValoreChiave(chiave)))
        return "Attenzione: questa causale è usata in almeno un tipo documento.\nImpossibile procedere";
    // The other tables whose postings take the reason from a column of
    // theirs, with what the user knows them as.
    static const struct {
        const char *tabella;
        const char *colonna;
        const char *dove;
    } usi[] = {
        {"CAUPAGC", "CAUSALECONTABILE", "una causale pagamento clienti"},
        {"CAUPAGF", "CAUSALECONTABILE", "una causale pagamento fornitori"},
        {"PAGAMENT", "CAUSALEINCASSO", "un pagamento"},
        {"INIFTINT", "CAUSALEFTFORN", "un parametro delle registrazioni INTRA"},
        {"INIFTINT", "CAUSALEFTCLI", "un parametro delle registrazioni INTRA"},
        {"INIFTINT", "CAUSALEGIRO", "un parametro delle registrazioni INTRA"},
        {"BANCHE", "CAUSALECONTABILEINSOLUTO", "una banca"},
        {"BANCHE", "CAUSALE_GIRO_EFFETTI_A_BANCA", "una banca"},
        {"ECCCAUEFFETTI", "CAUSALEGIROEFFETTI", "un'eccezione della causale giro effetti"},
        {"CAURITA", "CAUSALEGIRORITENUTA", "una causale ritenuta d'acconto"},
    };
    for (const auto &u : usi) {
        // The first match decides the wording: a reason found in PAGAMENT is reported as used in
        // "un pagamento", and later entries are not queried.
        if (ledger::CausaliContabili::UsataIn(Sessione()->IBDatabase1, QLatin1String(u.tabella),
                                              QLatin1String(u.colonna), ValoreChiave(chiave)))
            return QStringLiteral("Attenzione: questa causale è usata in almeno %1.\nImpossibile procedere")
                .arg(QString::fromUtf8(u.dove));
    }
    return {};
}

// Names the same 46 columns that TCausaliEdit2Frame::Valori assigns: 17 here, three for each of
// the seven account rows, and eight at the end. CODICE is left out because the copy gets a code of
// its own. A column added to the table has to be added to both lists, otherwise a duplicated
// reason would lack it.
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
