#include "ledger/windows/TContiForm.h"
#include "framework/dbutil/Descrizioni.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledger {

namespace {

// The description of the PCONTI row of that code and level (TIPO).
bool descrizioneConto(db::Database &d, const QString &codice, int tipo, QString &testo)
{
    const dbutil::Descrizione r = dbutil::LeggiDescrizione(d, {.tabella = "PCONTI", .altreChiavi = {"TIPO"}}, codice, {tipo});
    if (!r.trovata)
        return false;
    testo = r.testo();
    return true;
}

bool esisteConto(db::Database &d, const QString &codice) { return ledger::PianoDeiConti(d).Esiste(codice); }

QLineEdit *soloLettura(QWidget *p, const QString &nome, int larghezza = 0)
{
    auto *e = new QLineEdit(p);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (larghezza)
        e->setMaximumWidth(larghezza);
    return e;
}

QLabel *statico(QWidget *p, const QString &nome)
{
    return CampoDecodifica(p, nome, 220);
}

QPushButton *didascalia(QWidget *p, const QString &nome, const QString &testo)
{
    return BottoneDidascalia(p, testo, nullptr, nome);
}

const char *const kImporti[6] = {"TOTALEAPDARE", "TOTALEAPAVERE", "PROGRDARE",
                                 "PROGRAVERE",   "SALDOAPERTURADARE", "SALDOAPERTURAAVERE"};

QString importo(const QVariant &v)
{
    if (v.isNull())
        return {};
    return fmt::formatFloat(",0.00", v.toDouble());
}

void bottoniDialogo(QDialog *d, QVBoxLayout *v, QPushButton *&ok, QPushButton *&cancel)
{
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    ok = new QPushButton("Ok", d);
    ok->setObjectName("ButtonOk");
    ok->setDefault(true);
    cancel = new QPushButton("Cancel", d);
    cancel->setObjectName("ButtonCancel");
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addStretch(1);
    v->addLayout(h);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

// The layout of the dialogs that take a new code: the caption and object name,
// then (for a conto or sottoconto) the list of the upper level with the nature
// of the chosen item, and the edit for the new digits; Ok and Cancel under it.
struct DialogoCodice {
    QComboBox *combo = nullptr;
    QLabel *natura = nullptr;
    QLineEdit *edit = nullptr;
};

DialogoCodice componiDialogo(QDialog *d, const char *nome, const char *titolo, const char *didascaliaLista,
                             const char *nomeEdit, const char *didascaliaEdit, int cifre, QPushButton *&ok,
                             QPushButton *&cancel)
{
    d->setObjectName(nome);
    d->setWindowTitle(titolo);
    auto *v = new QVBoxLayout(d);
    auto *f = new QFormLayout;
    DialogoCodice r;
    if (didascaliaLista) {
        r.combo = new QComboBox(d);
        r.combo->setObjectName("ComboMastro");
        r.natura = new QLabel(d);
        r.natura->setObjectName("StaticNatura");
        f->addRow(didascaliaLista, r.combo);
        f->addRow("Natura", r.natura);
    }
    r.edit = new QLineEdit(d);
    r.edit->setObjectName(nomeEdit);
    r.edit->setMaxLength(cifre);
    r.edit->setMaximumWidth(30 + 10 * cifre);
    f->addRow(didascaliaEdit, r.edit);
    v->addLayout(f);
    bottoniDialogo(d, v, ok, cancel);
    return r;
}

// The first check a new code part fails ("mastro", "conto", "sottoconto" of
// `cifre` digits), empty when it passes them.
QString verificaCifre(const QString &testo, int cifre, const QString &parte)
{
    if (testo.isEmpty())
        return "E' necessario inserire un " + parte;
    if (testo.size() != cifre)
        return "Il " + parte + " deve essere composto da " + QString::number(cifre) + " cifre";
    if (!SoloCifre(testo))
        return "Il " + parte + " può essere composto solo da cifre";
    return {};
}

} // namespace

QStringList NatureConti()
{
    return {"CO - Conto d'ordine", "EC - Economico Costo", "ER - Economico Ricavo", "PA - Patrimoniale Attivo",
            "PP - Patrimoniale Passivo"};
}

// --- view frame -------------------------------------------------------------------

TContiEdit1Frame::TContiEdit1Frame(QWidget *parent, int livello) : tablewindows::TTabellaContabileEdit1Frame(parent, false), Livello(livello)
{
    setObjectName("ContiEditFrame1");
}

void TContiEdit1Frame::Inizializza()
{
    auto *g = new QGridLayout(Contenuto);
    EditCodice = soloLettura(Contenuto, "EditCodice", 120);
    EditDescrizione = soloLettura(Contenuto, "EditDescrizione");
    EditMastro = soloLettura(Contenuto, "EditMastro", 50);
    StaticMastro = statico(Contenuto, "StaticMastro");
    EditConto = soloLettura(Contenuto, "EditConto", 50);
    StaticConto = statico(Contenuto, "StaticConto");
    EditSottoconto = soloLettura(Contenuto, "EditSottoconto", 80);
    EditNatura = soloLettura(Contenuto, "EditNatura");
    EditNatura->hide();
    StaticNatura = statico(Contenuto, "StaticNatura");
    auto *lConto = new QLabel("Conto", Contenuto);
    auto *lSotto = new QLabel("Sottoconto", Contenuto);
    ButtonConto = lConto;
    ButtonSottoconto = lSotto;
    int r = 0;
    g->addWidget(new QLabel("Codice", Contenuto), r, 0);
    g->addWidget(EditCodice, r++, 1);
    g->addWidget(new QLabel("Mastro", Contenuto), r, 0);
    g->addWidget(EditMastro, r, 1);
    g->addWidget(StaticMastro, r++, 2);
    g->addWidget(lConto, r, 0);
    g->addWidget(EditConto, r, 1);
    g->addWidget(StaticConto, r++, 2);
    g->addWidget(lSotto, r, 0);
    g->addWidget(EditSottoconto, r++, 1);
    g->addWidget(new QLabel("Descrizione", Contenuto), r, 0);
    g->addWidget(EditDescrizione, r++, 1, 1, 2);
    g->addWidget(new QLabel("Natura", Contenuto), r, 0);
    g->addWidget(StaticNatura, r++, 1, 1, 2);

    auto *prog = new QGroupBox("Progressivi", Contenuto);
    auto *pg = new QGridLayout(prog);
    pg->addWidget(new QLabel("Dare", prog), 0, 1);
    pg->addWidget(new QLabel("Avere", prog), 0, 2);
    const char *righe[3] = {"Anno precedente:", "Anno in corso:", "Saldo apertura:"};
    for (int i = 0; i < 3; ++i) {
        pg->addWidget(new QLabel(righe[i], prog), i + 1, 0);
        for (int k = 0; k < 2; ++k) {
            QLineEdit *e = soloLettura(prog, QString("Edit") + kImporti[i * 2 + k], 160);
            e->setAlignment(Qt::AlignRight);
            EditImporti[size_t(i * 2 + k)] = e;
            pg->addWidget(e, i + 1, k + 1);
        }
    }
    EditUltimoAggiornamento = soloLettura(prog, "EditDataUltimoAggiornamento", 100);
    pg->addWidget(new QLabel("Ultimo agg.:", prog), 4, 0);
    pg->addWidget(EditUltimoAggiornamento, 4, 1);
    g->addWidget(prog, r++, 0, 1, 3);
    g->setRowStretch(r, 1);
    g->setColumnStretch(2, 1);

    if (Livello == 0)
        for (QWidget *w : {static_cast<QWidget *>(StaticMastro), ButtonConto, static_cast<QWidget *>(EditConto),
                           static_cast<QWidget *>(StaticConto), ButtonSottoconto,
                           static_cast<QWidget *>(EditSottoconto)})
            w->hide();
    if (Livello == 1)
        for (QWidget *w : {static_cast<QWidget *>(StaticConto), ButtonSottoconto, static_cast<QWidget *>(EditSottoconto)})
            w->hide();

    db::Database *d = &DataModule->Archivio();
    DecMastro = new TDecodificatore(this, {EditMastro}, StaticMastro, [d, this](const QStringList &c, QString &t) {
        return Livello > 0 && descrizioneConto(*d, c[0], 1, t);
    });
    DecConto = new TDecodificatore(this, {EditMastro, EditConto}, StaticConto,
                                   [d, this](const QStringList &c, QString &t) {
                                       return Livello > 1 && descrizioneConto(*d, c[0] + c[1], 2, t);
                                   });
    connect(EditNatura, &QLineEdit::textChanged, this,
            [this](const QString &n) { StaticNatura->setText(TDataModuleQuadrel::DecodificaNatConto(n)); });
}

void TContiEdit1Frame::MostraRiga(const TRigaCorrente &r)
{
    EditCodice->setText(r.testo("CODICE"));
    EditDescrizione->setText(r.testo("DESCRIZIONE"));
    EditMastro->setText(r.testo("MASTRO"));
    EditConto->setText(r.testo("CONTO"));
    EditSottoconto->setText(r.testo("SOTTOCONTO"));
    EditNatura->setText(r.testo("NATURA"));
    for (size_t i = 0; i < 6; ++i)
        EditImporti[i]->setText(importo(r.valore(kImporti[i])));
    EditUltimoAggiornamento->setText(r.testo("DATAULTIMOAGGIORNAMENTO"));
}

// --- edit frame -------------------------------------------------------------------

TContiEdit2Frame::TContiEdit2Frame(QWidget *parent, int livello) : tablewindows::TTabellaContabileEdit2Frame(parent), Livello(livello)
{
    setObjectName("ContiEditFrame2");
}

void TContiEdit2Frame::Inizializza()
{
    auto *g = new QGridLayout(Contenuto);
    EditCodice = soloLettura(Contenuto, "EditCodice", 120);
    EditMastro = soloLettura(Contenuto, "EditMastro", 50);
    StaticMastro = statico(Contenuto, "StaticMastro");
    EditConto = soloLettura(Contenuto, "EditConto", 50);
    StaticConto = statico(Contenuto, "StaticConto");
    EditSottoconto = soloLettura(Contenuto, "EditSottoconto", 80);
    EditUltimoAggiornamento = soloLettura(Contenuto, "EditUltimoAggiornamento", 100);
    EditDescrizione = new QLineEdit(Contenuto);
    EditDescrizione->setObjectName("EditDescrizione");
    EditDescrizione->setMaxLength(30);
    PanelNatura = new QWidget(Contenuto);
    PanelNatura->setObjectName("PanelNatura");
    auto *pn = new QHBoxLayout(PanelNatura);
    pn->setContentsMargins(0, 0, 0, 0);
    ComboNatura = new QComboBox(PanelNatura);
    ComboNatura->setObjectName("ComboNatura");
    ComboNatura->addItems(NatureConti());
    pn->addWidget(ComboNatura);
    pn->addStretch(1);
    ButtonMastro = didascalia(Contenuto, "ButtonMastro", "Mastro");
    ButtonConto = didascalia(Contenuto, "ButtonConto", "Conto");
    ButtonSottoconto = didascalia(Contenuto, "ButtonSottoconto", "Sottoconto");
    ButtonDescrizione = didascalia(Contenuto, "ButtonDescrizione", "Descrizione");
    connect(ButtonDescrizione, &QPushButton::clicked, EditDescrizione, [this] { EditDescrizione->setFocus(); });

    int r = 0;
    g->addWidget(new QLabel("Codice", Contenuto), r, 0);
    g->addWidget(EditCodice, r++, 1);
    g->addWidget(ButtonMastro, r, 0);
    g->addWidget(EditMastro, r, 1);
    g->addWidget(StaticMastro, r++, 2);
    g->addWidget(ButtonConto, r, 0);
    g->addWidget(EditConto, r, 1);
    g->addWidget(StaticConto, r++, 2);
    g->addWidget(ButtonSottoconto, r, 0);
    g->addWidget(EditSottoconto, r++, 1);
    g->addWidget(ButtonDescrizione, r, 0);
    g->addWidget(EditDescrizione, r++, 1, 1, 2);
    g->addWidget(new QLabel("Natura", Contenuto), r, 0);
    g->addWidget(PanelNatura, r++, 1, 1, 2);
    g->addWidget(new QLabel("Ultimo agg.:", Contenuto), r, 0);
    g->addWidget(EditUltimoAggiornamento, r++, 1);
    g->setRowStretch(r, 1);
    g->setColumnStretch(2, 1);

    if (Livello == 0)
        for (QWidget *w : {static_cast<QWidget *>(StaticMastro), static_cast<QWidget *>(ButtonConto),
                           static_cast<QWidget *>(EditConto), static_cast<QWidget *>(StaticConto),
                           static_cast<QWidget *>(ButtonSottoconto), static_cast<QWidget *>(EditSottoconto)})
            w->hide();
    if (Livello == 1)
        for (QWidget *w : {static_cast<QWidget *>(StaticConto), static_cast<QWidget *>(ButtonSottoconto),
                           static_cast<QWidget *>(EditSottoconto)})
            w->hide();
    if (Livello > 0) {
        ComboNatura->setEnabled(false);
        ComboNatura->setFocusPolicy(Qt::NoFocus);
    }
    QWidget::setTabOrder(ComboNatura, EditDescrizione);
    connect(EditCodice, &QLineEdit::textChanged, this, [this] { ui::guard([this] { EditCodiceChange(); }); });
}

void TContiEdit2Frame::AbilitaControlli(bool a)
{
    TTabellaEdit2Frame::AbilitaControlli(a);
    ButtonMastro->setEnabled(a);
    ButtonConto->setEnabled(a);
}

QWidget *TContiEdit2Frame::PrimoControllo()
{
    return Livello == 0 ? static_cast<QWidget *>(ComboNatura) : EditDescrizione;
}

void TContiEdit2Frame::EditCodiceChange()
{
    StaticMastro->clear();
    StaticConto->clear();
    QString t;
    db::Database &d = DataModule->Archivio();
    if (Livello >= 1 && !EditMastro->text().isEmpty() && descrizioneConto(d, EditMastro->text(), 1, t))
        StaticMastro->setText(t);
    if (Livello == 2 && !EditMastro->text().isEmpty() && !EditConto->text().isEmpty() &&
        descrizioneConto(d, EditMastro->text() + EditConto->text(), 2, t))
        StaticConto->setText(t);
}

void TContiEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    for (QLineEdit *e : {EditCodice, EditDescrizione, EditMastro, EditConto, EditSottoconto, EditUltimoAggiornamento})
        e->clear();
    ComboNatura->setCurrentIndex(-1);
    if (const auto c = ledger::PianoDeiConti(DataModule->Archivio()).Leggi(chiave)) {
        EditMastro->setText(c->mastro);
        ComboNatura->setCurrentIndex(ComboNatura->findText(TDataModuleQuadrel::DecodificaNatConto(c->natura)));
        if (!c->dataUltimoAggiornamento.isNull())
            EditUltimoAggiornamento->setText(fmt::dateToStr(c->dataUltimoAggiornamento));
        EditConto->setText(c->conto);
        EditSottoconto->setText(c->sottoconto);
    }
    EditCodice->setText(chiave);
    EditCodiceChange();
}

void TContiEdit2Frame::SettaPerEditazione(const TRigaCorrente &r)
{
    EditUltimoAggiornamento->setText(r.testo("DATAULTIMOAGGIORNAMENTO"));
    EditMastro->setText(r.testo("MASTRO"));
    ComboNatura->setCurrentIndex(ComboNatura->findText(TDataModuleQuadrel::DecodificaNatConto(r.testo("NATURA"))));
    EditDescrizione->setText(r.testo("DESCRIZIONE"));
    EditConto->setText(r.testo("CONTO"));
    EditSottoconto->setText(r.testo("SOTTOCONTO"));
    EditCodice->setText(r.testo("CODICE"));
    EditCodiceChange();
}

std::vector<TAssegnazione> TContiEdit2Frame::Valori()
{
    const QString natura =
        ComboNatura->currentIndex() < 0 ? QString() : TDataModuleQuadrel::CodificaNatConto(ComboNatura->currentText());
    return {
        AssegnaEspressione("DATAULTIMOAGGIORNAMENTO", "CURRENT_DATE"),
        AssegnaTesto("MASTRO", EditMastro->text()),
        AssegnaTesto("NATURA", natura),
        AssegnaTesto("CONTO", EditConto->text()),
        AssegnaTesto("SOTTOCONTO", EditSottoconto->text()),
        AssegnaTestoLibero("DESCRIZIONE", EditDescrizione->text()),
    };
}

// --- window -------------------------------------------------------------------

namespace {
TTabellaForm::Impostazioni impostazioniConti(int livello)
{
    TTabellaForm::Impostazioni i;
    const char *titoli[3] = {"Mastri", "Conti", "Sottoconti"};
    const char *domande[3] = {"Confermare l'eliminazione del mastro?", "Confermare l'eliminazione del conto?",
                              "Confermare l'eliminazione del sottoconto?"};
    i.titolo = titoli[livello];
    i.tabella = "PCONTI";
    i.chiaveNumerica = false;
    i.situazioneFinestra = 29 + livello * 2;
    i.situazioneGriglia = 30 + livello * 2;
    i.icona = "Grafica\\PCONTI.ICO";
    i.domandaEliminazione = QString::fromUtf8(domande[livello]);
    return i;
}
} // namespace

TContiForm::TContiForm(QWidget *owner, TDataModuleQuadrel *dm, int livello)
    : tablewindows::TTabellaContabile(dm, impostazioniConti(qBound(0, livello, 2)), owner), m_livello(qBound(0, livello, 2))
{
    setObjectName("TContiForm");
    ContiEditFrame1 = new TContiEdit1Frame(this, m_livello);
    ContiEditFrame2 = new TContiEdit2Frame(this, m_livello);
    Inizializzazione(ContiEditFrame1, ContiEditFrame2);
    Griglia->setObjectName("GridPConti");
}

QStringList TContiForm::TestoQuery() const
{
    return ledger::PianoDeiConti::Selezione(m_livello + 1);
}

bool TContiForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockPConti(chiave, blocca); }

void TContiForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::PConti, {chiave}, TestoInUso(), scrivi);
}

bool TContiForm::ChiediNuovaChiave(QString &chiave)
{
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
    chiave = m_mastro + m_conto + m_sottoconto;
    return true;
}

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
        if (piano.Movimentato(chiave))
            return "Attenzione: questo sottoconto è usato in almeno 1 o più movimenti di prima nota\nImpossibile "
                   "procedere";
    }
    return {};
}

// --- new-code dialogs -------------------------------------------------------------

TNMastroForm::TNMastroForm(QWidget *owner, TDataModuleQuadrel *dm) : QDialog(owner), m_dm(dm)
{
    EditMastro = componiDialogo(this, "TNMastroForm", "Nuovo mastro", nullptr, "EditMastro", "Mastro", 2, ButtonOk,
                                ButtonCancel)
                     .edit;
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    resize(260, 110);
}

void TNMastroForm::ButtonOkClick()
{
    const QString m = EditMastro->text();
    if (const QString avviso = verificaCifre(m, 2, "mastro"); !avviso.isEmpty())
        return ui::warning(avviso);
    if (esisteConto(m_dm->Archivio(), m))
        return ui::warning("Il mastro \"" + m + "\" è già stato usato");
    accept();
}

TNContoForm::TNContoForm(QWidget *owner, TDataModuleQuadrel *dm) : QDialog(owner), m_dm(dm)
{
    const DialogoCodice c =
        componiDialogo(this, "TNContoForm", "Nuovo conto", "Mastro", "EditConto", "Conto", 3, ButtonOk, ButtonCancel);
    ComboMastro = c.combo;
    StaticNatura = c.natura;
    EditConto = c.edit;
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ComboMastro, &QComboBox::currentIndexChanged, this, [this] { ComboMastroSelect(); });

    for (const ledger::PianoDeiConti::Voce &v : ledger::PianoDeiConti(dm->Archivio()).Elenco(1)) {
        ComboMastro->addItem(v.codice + " - " + v.descrizione);
        m_codici << v.codice;
        m_nature << v.natura;
    }
    ComboMastro->setCurrentIndex(-1);
    resize(400, 150);
}

void TNContoForm::ComboMastroSelect() { StaticNatura->setText(TDataModuleQuadrel::DecodificaNatConto(NaturaSelezionata())); }
QString TNContoForm::MastroSelezionato() const { return m_codici.value(ComboMastro->currentIndex()); }
QString TNContoForm::NaturaSelezionata() const { return m_nature.value(ComboMastro->currentIndex()); }

void TNContoForm::ButtonOkClick()
{
    if (ComboMastro->currentIndex() < 0)
        return ui::warning("E' necessario indicare un mastro");
    const QString c = EditConto->text();
    if (const QString avviso = verificaCifre(c, 3, "conto"); !avviso.isEmpty())
        return ui::warning(avviso);
    if (esisteConto(m_dm->Archivio(), MastroSelezionato() + c))
        return ui::warning("Il conto \"" + c + "\" è già stato usato nel mastro \"" + MastroSelezionato() + "\"");
    accept();
}

TNSottocontoForm::TNSottocontoForm(QWidget *owner, TDataModuleQuadrel *dm) : QDialog(owner), m_dm(dm)
{
    const DialogoCodice c = componiDialogo(this, "TNSottocontoForm", "Nuovo sottoconto", "Mastro e conto",
                                           "EditSottoconto", "Sottoconto", 6, ButtonOk, ButtonCancel);
    ComboMastro = c.combo;
    StaticNatura = c.natura;
    EditSottoconto = c.edit;
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ComboMastro, &QComboBox::currentIndexChanged, this, [this] { ComboMastroSelect(); });

    for (const ledger::PianoDeiConti::Voce &v : ledger::PianoDeiConti(dm->Archivio()).Elenco(2)) {
        ComboMastro->addItem(v.codice + " - " + v.descrizione);
        m_mastri << v.mastro;
        m_nature << v.natura;
        m_codici << v.codice;
        m_conti << v.conto;
    }
    ComboMastro->setCurrentIndex(-1);
    resize(440, 150);
}

void TNSottocontoForm::ComboMastroSelect()
{
    StaticNatura->setText(TDataModuleQuadrel::DecodificaNatConto(NaturaSelezionata()));
}
QString TNSottocontoForm::MastroSelezionato() const { return m_mastri.value(ComboMastro->currentIndex()); }
QString TNSottocontoForm::ContoSelezionato() const { return m_conti.value(ComboMastro->currentIndex()); }
QString TNSottocontoForm::NaturaSelezionata() const { return m_nature.value(ComboMastro->currentIndex()); }

void TNSottocontoForm::ButtonOkClick()
{
    if (ComboMastro->currentIndex() < 0)
        return ui::warning("E' necessario indicare un conto");
    const QString s = EditSottoconto->text();
    if (const QString avviso = verificaCifre(s, 6, "sottoconto"); !avviso.isEmpty())
        return ui::warning(avviso);
    const QString codiceConto = m_codici.value(ComboMastro->currentIndex());
    if (esisteConto(m_dm->Archivio(), codiceConto + s))
        return ui::warning("Il sottoconto \"" + s + "\" è già stato usato nel conto \"" + ContoSelezionato() + "\"");
    accept();
}

} // namespace ledger
