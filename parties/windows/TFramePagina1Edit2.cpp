/*
 * Loads, checks and stores page 1 of a customer or supplier. The constructor adds the buttons and
 * turns several captions into searches, most of which pass through cerca; a Setta method fills the
 * controls, the Uscita handlers check or complete a field when it is left, and Memorizza checks
 * again before it builds the fragment for the store. The exit checks share m_rientro, which stops
 * one from starting inside another, and AvvisatoUnaVolta, which remembers that the warning about a
 * VAT number used as tax code was given.
 */
#include "parties/windows/TFramePagina1Edit2.h"
#include "parties/windows/PaginaCampi.h"

#include "platform/core/Testo.h"

#include "contracts/QXVDescrittore.h"
#include "framework/qr/QrCode.h"
#include "framework/scripts/FormaXFScript.h"
#include "ledger/FinestreContabili.h"
#include "parties/windows/DaRitAccForm.h"
#include "platform/core/Library.h"
#include "platform/core/Paths.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "ledger/TDataModuleQuadrel.h"
#include "framework/forms/TTabellaForm.h"
#include "parties/LettureSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/TDataModuleOrvane.h"
#include "parties/TSelJyxPhoto.h"
#include "parties/windows/IbanForm.h"
#include "parties/windows/InsSDIForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

namespace parties {

TFramePagina1Edit2::TFramePagina1Edit2(QWidget *parent, bool clienti) : Pagina1Base(parent, clienti, true)
{
    setObjectName(clienti ? "FrameClientiPagina1Edit2" : "FrameFornitoPagina1Edit2");
    auto *g = qobject_cast<QGridLayout *>(layout());
    const int righe = property("righe").toInt();
    BarraPulsanti = new QWidget(this);
    BarraPulsanti->setObjectName("BarraPulsanti");
    auto *riga = new QHBoxLayout(BarraPulsanti);
    riga->setContentsMargins(0, 0, 0, 0);
    ButtonConto = new QPushButton(QStringLiteral("C&onto"), this);
    ButtonConto->setObjectName("ButtonConto");
    ButtonIBAN = new QPushButton(QStringLiteral("IBAN"), this);
    ButtonIBAN->setObjectName("ButtonIBAN");
    riga->addWidget(ButtonConto);
    riga->addWidget(ButtonIBAN);
    if (clienti) {
        ButtonSDI = new QPushButton(QStringLiteral("SDI (ft.el.)"), this);
        ButtonSDI->setObjectName("ButtonSDI");
        riga->addWidget(ButtonSDI);
        connect(ButtonSDI, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonSDIClick(); }); });
        // The handler takes no argument and reads the box itself, so the Setta methods can call
        // the same function after loading.
        connect(qobject_cast<QCheckBox *>(controllo("SEGNALAZIONE")), &QCheckBox::toggled, this,
                [this] { aggiornaSegnalazione(); });
        connect(edit("SDI_PERFATTURAELETTRONICA"), &QLineEdit::editingFinished, this, [this] { CheckSDI(); });
    }
    // In a dialog an auto-default button can be pressed by an Enter typed in a field. With this
    // off, Enter does not open the account or IBAN window.
    for (QPushButton *b : {ButtonConto, ButtonIBAN})
        b->setAutoDefault(false);
    riga->addStretch(1);
    g->addWidget(BarraPulsanti, righe, 0, 1, 6);
    connect(ButtonIBAN, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonIBANClick(); }); });
    // editingFinished comes on Enter as well as on loss of focus, so these handlers must bear
    // being run twice on the same text.
    connect(edit("PI"), &QLineEdit::editingFinished, this, [this] { ui::guard([this] { UscitaPi(); }); });
    connect(edit("CF"), &QLineEdit::editingFinished, this, [this] { ui::guard([this] { UscitaCf(); }); });
    connect(edit("CODICEIBAN"), &QLineEdit::editingFinished, this, [this] { ui::guard([this] { UscitaIBAN(); }); });
    // Both account fields share one handler. The field itself is captured, so that the corrected
    // code goes back to the one that was left.
    for (const char *c : {"CONTO", "CONTROPARTITAABITUALE"}) {
        QLineEdit *e = edit(QLatin1String(c));
        connect(e, &QLineEdit::editingFinished, this, [this, e] { ui::guard([this, e] { UscitaConto(e); }); });
    }
    connect(edit("CODICEBANCA"), &QLineEdit::editingFinished, this, [this] { ui::guard([this] { DecodificaBanca(); }); });
    // Enter in the bank code moves on to its description (which decodes it).
    edit("CODICEBANCA")->installEventFilter(this);

    // The captions that search rather than only focus their field.
    const std::pair<const char *, void (TFramePagina1Edit2::*)()> ricerche[] = {
        {"CODICEPAGAMENTO", &TFramePagina1Edit2::ButtonPagamentoClick},
        {"CODICEBANCA", &TFramePagina1Edit2::ButtonBancaClick},
        {"NSBANCA", &TFramePagina1Edit2::ButtonNsBancaClick},
        {"ZONA", &TFramePagina1Edit2::ButtonZonaClick},
        {"INTESTATARIOFATTURA", &TFramePagina1Edit2::ButtonIntestatarioFatturaClick},
        {"ALTROSOGGETTO", &TFramePagina1Edit2::ButtonAltroSoggettoClick},
        {"CONTROPARTITAABITUALE", &TFramePagina1Edit2::ButtonControPartitaAbitualeClick},
        {"DESCRIZIONESINTETICA", &TFramePagina1Edit2::ButtonDescrizioneSinteticaClick}};
    // A column without a caption button is passed over, so the same table serves customers and
    // suppliers even where a field is on one page only.
    for (const auto &[colonna, azione] : ricerche) {
        QPushButton *b = didascalia(QLatin1String(colonna));
        if (!b)
            continue;
        // The caption's earlier click handlers are removed first; otherwise they would run along
        // with the search.
        b->disconnect(this);
        disconnect(b, &QPushButton::clicked, nullptr, nullptr);
        connect(b, &QPushButton::clicked, this, [this, azione] { ui::guard([this, azione] { (this->*azione)(); }); });
    }
    if (QPushButton *b = didascalia("CODICEPAGAMENTO"))
        b->setObjectName("ButtonPagamento");
    if (QPushButton *b = didascalia("CODICEBANCA"))
        b->setObjectName("ButtonBanca");
    if (QPushButton *b = didascalia("NSBANCA")) {
        b->setObjectName("ButtonNsBanca");
        if (!clienti)
            b->setText(QStringLiteral("&Ns. Banca"));
    }
    if (clienti) {
        // "&1" and "&2" beside the warning text, shown with it.
        QWidget *testo = controllo("TESTOSEGNALAZIONE");
        int r = 0, k = 0, rs = 0, ks = 0;
        // The place is read before removeWidget, after which the grid no longer knows it. The new
        // layout then takes the same cell and spans, with the text stretching and the two buttons
        // at its right.
        g->getItemPosition(g->indexOf(testo), &r, &k, &rs, &ks);
        g->removeWidget(testo);
        auto *h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(testo, 1);
        ButtonTestoSegnalazione1 = new QPushButton(QStringLiteral("&1"), this);
        ButtonTestoSegnalazione1->setObjectName("ButtonTestoSegnalazione1");
        ButtonTestoSegnalazione2 = new QPushButton(QStringLiteral("&2"), this);
        ButtonTestoSegnalazione2->setObjectName("ButtonTestoSegnalazione2");
        for (QPushButton *b : {ButtonTestoSegnalazione1, ButtonTestoSegnalazione2}) {
            b->setAutoDefault(false);
            // Measured on the font, so the buttons stay narrow but still hold their digit when the
            // font is larger.
            b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 12);
            h->addWidget(b);
        }
        g->addLayout(h, r, k, rs, ks);
        connect(ButtonTestoSegnalazione1, &QPushButton::clicked, this, [this] { ButtonTestoSegnalazioneClick(1); });
        connect(ButtonTestoSegnalazione2, &QPushButton::clicked, this, [this] { ButtonTestoSegnalazioneClick(2); });
    } else {
        ButtonDatiRitenuteAcconto = new QPushButton(QStringLiteral("Dati per &ritenute d'acconto"), this);
        ButtonDatiRitenuteAcconto->setObjectName("ButtonDatiRitenuteAcconto");
        ButtonDatiRitenuteAcconto->setAutoDefault(false);
        // The last item of the row is the stretch added above, and the button has to go before it
        // to stand with the others. With two buttons and the stretch count() is 3, so it is
        // inserted at 2.
        riga->insertWidget(riga->count() - 1, ButtonDatiRitenuteAcconto);
        connect(ButtonDatiRitenuteAcconto, &QPushButton::clicked, this,
                [this] { ui::guard([this] { ButtonDatiRitenuteAccontoClick(); }); });
    }
}

bool TFramePagina1Edit2::eventFilter(QObject *o, QEvent *e)
{
    // Returning true consumes the key, so neither the field nor a default button of the window
    // sees it. The decoding is not called here: it follows from the bank code losing the focus.
    // Both the main Enter key and the one on the keypad count; other keys go on to the base class.
    if (o == edit("CODICEBANCA") && e->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent *>(e)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            controllo("DESCRIZIONEBANCA")->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return Pagina1Base::eventFilter(o, e);
}

// Common path of the table searches. It describes the window in a QXVDescrittore: which columns to
// show, the column to give back (ritorno) and the row to start on, the one where that column
// equals valore. The same project number is used for the form and its grid, with a separate
// situation number for each.
QString TFramePagina1Edit2::cerca(const QString &tabella, int progetto, int situazioneForm, int situazioneGriglia,
                                  const QList<QPair<QString, QString>> &campi, const QString &ritorno,
                                  const QString &valore, const QString &filtro)
{
    QXVDescrittore d;
    d.NomeTabella = tabella;
    d.CodiceProgettoForm = progetto;
    d.SituazioneForm = situazioneForm;
    d.CodiceProgetto = progetto;
    d.SituazioneQXVGrid = situazioneGriglia;
    // Fields this archive's table lacks are left out of the form.
    for (const auto &c : campi)
        if (Sessione->IBDatabase1.columnExists(tabella, c.first))
            d.CampiRic << c;
    d.CampiRitorno = {ritorno};
    // The filter acts on CODICE even when another column is given back. With an empty filter these
    // members keep their defaults.
    if (!filtro.isEmpty()) {
        d.ConFiltro = true;
        d.FiltroValore = filtro;
        d.FiltroCampo = QStringLiteral("CODICE");
    }
    d.Posiziona = {{ritorno, valore}};
    // A search set from outside takes the place of the standard one and gets the same descriptor.
    if (Ricerca)
        return Ricerca(d);
    return RicercaOrvane(Sessione->GetNumUser(), d);
}

void TFramePagina1Edit2::ButtonPagamentoClick()
{
    QLineEdit *e = edit("CODICEPAGAMENTO");
    e->setFocus();
    // An active external search replaces the standard one altogether, and its answer goes into the
    // field as it is. After the standard search an empty answer leaves the old code in place.
    if (Orvane && Orvane->HookAttivo(TDataModuleOrvane::RicercaPagamenti)) {
        e->setText(Orvane->RicercaPagamentEst(e->text()));
        return;
    }
    const QString v = cerca(QStringLiteral("PAGAMENT"), TDataModuleCliForF::CodiceProgetto,
                            TDataModuleCliForF::PagamentoForm, TDataModuleCliForF::PagamentoGriglia,
                            {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}}, "CODICE", e->text());
    if (!v.isEmpty())
        e->setText(v);
}

namespace {
const QList<QPair<QString, QString>> campiBanche{{"CODICE", "Codice"},
                                                 {"CONTO", "Conto"},
                                                 {"DESCRIZIONEESTESA", "Descr. Est."},
                                                 {"CODICEBANCAABI", "Cod. Banca ABI"},
                                                 {"CODICESPORTELLOCAB", "Cod. Sport. CAB"}};
}

void TFramePagina1Edit2::ButtonBancaClick()
{
    QLineEdit *e = edit("CODICEBANCA");
    const QString v = cerca(QStringLiteral("BANCHE"), 202, 41, 42, campiBanche, "CODICE", e->text());
    e->setFocus();
    if (v.isEmpty())
        return;
    // DecodificaBanca fills only empty fields, so the details of the former bank must go first or
    // they would stay beside the new code. NSBANCA is not in the list: one already chosen is kept.
    // This comes after the test for an empty answer, so leaving the search without a choice loses
    // nothing.
    for (const char *c : {"DESCRIZIONEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE", "SWIFT"})
        imposta(QLatin1String(c), QString());
    e->setText(v);
    // setText does not emit editingFinished, so the decoding has to be called here.
    DecodificaBanca();
}

void TFramePagina1Edit2::ButtonNsBancaClick()
{
    QLineEdit *e = edit("NSBANCA");
    // Our own banks only, where the archive marks them.
    const QString filtro = LettureSoggetti::FiltroNostreBanche(Sessione->IBDatabase1);
    // When filtro is empty, cerca sets no filter and the search is not limited to marked banks.
    const QString v = cerca(QStringLiteral("BANCHE"), 202, 41, 42, campiBanche, "CODICE", e->text(), filtro);
    e->setFocus();
    if (!v.isEmpty())
        e->setText(v);
}

void TFramePagina1Edit2::ButtonZonaClick()
{
    auto *k = qobject_cast<QComboBox *>(controllo("ZONA"));
    if (!k)
        return;
    // m_descrZone runs parallel to the entries of the list, and the zone is searched by
    // description, not by code. Index 0 and -1 both count as no zone, so the search then starts
    // without a value.
    const QString attuale = k->currentIndex() > 0 ? m_descrZone.value(k->currentIndex()) : QString();
    const QString v = cerca(QStringLiteral("ZONE"), TDataModuleCliForF::CodiceProgetto, TDataModuleCliForF::ZonaForm,
                            TDataModuleCliForF::ZonaGriglia,
                            {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"DESCRIZIONE1", "Descrizione 1"}},
                            "DESCRIZIONE", attuale);
    k->setFocus();
    k->setCurrentIndex(m_descrZone.indexOf(v));
}

void TFramePagina1Edit2::ButtonIntestatarioFatturaClick()
{
    QLineEdit *e = edit("INTESTATARIOFATTURA");
    // The search is made in the customers' table whichever kind of subject the page shows.
    const QString v = cerca(TabellaClienti, 505, 1, 2, {{"CODICE", "Codice"}, {"CONTO", "Conto"}, {"RAGSOC", "Rag. Soc."}},
                            "CODICE", e->text());
    e->setFocus();
    e->setText(v);
}

void TFramePagina1Edit2::ButtonAltroSoggettoClick()
{
    QLineEdit *e = edit("ALTROSOGGETTO");
    const QString v = cerca(TabellaClienti, 505, 1, 2, {{"CODICE", "Codice"}, {"CONTO", "Conto"}, {"RAGSOC", "Rag. Soc."}},
                            "CODICE", e->text());
    e->setFocus();
    e->setText(v);
}

void TFramePagina1Edit2::ButtonControPartitaAbitualeClick()
{
    QLineEdit *e = edit("CONTROPARTITAABITUALE");
    e->setFocus();
    if (Orvane && Orvane->HookAttivo(TDataModuleOrvane::RicercaPConti)) {
        e->setText(Orvane->RicercaPContiEst(e->text()));
        return;
    }
    // This local name hides the member cerca: here it is the ledger's own account search. It may
    // not have been set, in which case the user gets a message and the field keeps its text.
    const auto &cerca = ledger::finestreContabili().CercaSottoconto;
    if (!cerca) {
        ui::warning(ledger::MsgNonDisponibile());
        return;
    }
    // Lives on the stack for the length of the search, so nothing has to be freed on any of the
    // ways out.
    ledger::TDataModuleQuadrel dm(nullptr, Sessione);
    const QString codice = cerca(this, dm, e->text());
    if (!codice.isEmpty())
        e->setText(codice);
}

void TFramePagina1Edit2::ButtonDescrizioneSinteticaClick()
{
    QLineEdit *e = edit("DESCRIZIONESINTETICA");
    e->setFocus();
    // Proposes the start of the company name, at most 20 characters, and only in an empty field,
    // so a description already typed is not overwritten.
    if (e->text().isEmpty())
        e->setText(platform::primiCaratteri(testo("RAGSOC"), 20));
}

void TFramePagina1Edit2::ButtonTestoSegnalazioneClick(int n)
{
    // The button's number completes the name of the setting: 1 reads TestoClienti1, 2 reads
    // TestoClienti2. The text takes the place of what was in the field.
    imposta("TESTOSEGNALAZIONE", Sessione->GetV(QStringLiteral("TestoClienti") + QString::number(n)));
}

void TFramePagina1Edit2::ButtonDatiRitenuteAccontoClick()
{
    // Suppliers only. RigaCorrente is a callback set from outside, and without it there is no row
    // to open the window on.
    if (m_clienti || !RigaCorrente)
        return;
    TDaRitAccForm f(this, RigaCorrente(), Sessione);
    // Confirming sets the page's flag; this method does not reset it when the window is cancelled.
    if (ui::execModal(&f) == QDialog::Accepted)
        imposta("ESISTERITENUTAACC", QStringLiteral("1"));
}

void TFramePagina1Edit2::Inizializza()
{
    Pagina1Base::Inizializza();
    if (m_clienti)
        ApplicaScript(QStringLiteral("ClientiPagina1Edit2.txt"));
}

// For customers only, since the box is used without a null test. The Setta methods call it after
// loading, because a box that keeps its state emits no toggled signal.
void TFramePagina1Edit2::aggiornaSegnalazione()
{
    const bool on = qobject_cast<QCheckBox *>(controllo("SEGNALAZIONE"))->isChecked();
    controllo("TESTOSEGNALAZIONE")->setVisible(on);
    m_didascaliaSegnalazione->setVisible(on);
    for (QPushButton *b : {ButtonTestoSegnalazione1, ButtonTestoSegnalazione2})
        if (b)
            b->setVisible(on);
}

void TFramePagina1Edit2::bloccaDatiFiscali(bool blocco)
{
    for (const char *c : {"PI", "PIESTERA", "CF"}) {
        QLineEdit *e = edit(QLatin1String(c));
        // Only a field with text is locked, so a missing number can still be added: with PI filled
        // and CF empty, PI becomes read-only and CF stays open. It looks at the current text, so
        // it must run after the fields are loaded. Passing false unlocks all three.
        e->setReadOnly(blocco && !e->text().isEmpty());
    }
}

void TFramePagina1Edit2::SettaPerInserimento(const QString &codice)
{
    AvvisatoUnaVolta = false;
    pulisci();
    imposta("CODICE", codice);
    imposta("DATACREAZIONE", fmt::dateToStr(QDate::currentDate()));
    // Removes a lock that an earlier SettaPerEditazione may have left on the same controls.
    bloccaDatiFiscali(false);
    // The new row may already carry data (made from a VAT number by the
    // importer): every column of the page it holds is shown, or the store
    // would write the empty control over it. A placeholder holds none.
    QStringList colonne{QStringLiteral("OP1")};
    // For suppliers the list stays at OP1, so only the name of the operator who created the row is
    // taken from it.
    if (m_clienti)
        for (const Campo &c : CampiPagina1(m_clienti))
            if (c.memorizza)
                colonne << c.colonna;
    const QHash<QString, QString> riga = LettureSoggetti::Colonne(Sessione->IBDatabase1, m_clienti, codice, colonne);
    if (!riga.isEmpty()) {
        StaticOpCreazione->setText(NomeUtente(riga.value("OP1")));
        // mid(1) leaves out OP1, already shown above as a name. Empty values are skipped so that
        // they do not wipe what was set before, such as today's date in DATACREAZIONE.
        for (const QString &c : colonne.mid(1))
            if (!riga.value(c).isEmpty())
                mostra(c, riga.value(c));
    }
    if (m_clienti)
        aggiornaSegnalazione();
}

void TFramePagina1Edit2::SettaPerEditazione(const TRigaCorrente &riga)
{
    AvvisatoUnaVolta = false;
    pulisci();
    for (const Campo &c : CampiPagina1(m_clienti)) {
        // A number as it is (the discount: "10", not "10,00"), so that the
        // store's check of a whole number passes on what was not touched.
        const QVariant v = riga.valore(c.colonna);
        mostra(c.colonna, v.typeId() == qMetaTypeId<platform::Importo>() ? v.value<platform::Importo>().toString()
                                                                          : riga.testo(c.colonna));
    }
    StaticOpCreazione->setText(NomeUtente(riga.testo("OP1")));
    StaticOpUltimoAgg->setText(NomeUtente(riga.testo("OP2")));
    if (m_clienti) {
        aggiornaSegnalazione();
        bool blocco = false;
        // The archive is asked about invoices only when the setting is "1"; otherwise blocco stays
        // false.
        if (DataModule && DataModule->ValoreTabX(QStringLiteral("BloccoPICFCliConFatt"), false) == QLatin1String("1"))
            blocco = LettureSoggetti::ClienteConFatture(Sessione->IBDatabase1, riga.testo("CODICE"));
        // Called also with false, to free fields locked for the customer edited before. It stands
        // after the loading loop because the lock depends on the texts.
        bloccaDatiFiscali(blocco);
    }
}

void TFramePagina1Edit2::UscitaPi()
{
    // The check runs only while the window is being edited. m_rientro matters because taking the
    // focus back makes the field just entered lose it, for instance CF, whose own exit check would
    // then put a second warning on top of this one.
    if (!InModifica || !InModifica() || testo("PI").isEmpty() || m_rientro)
        return;
    QString msg;
    if (!ControllaPartitaIVA(testo("PI"), msg)) {
        m_rientro = true;
        ui::warning(msg);
        edit("PI")->setFocus();
        m_rientro = false;
    }
}

void TFramePagina1Edit2::UscitaCf()
{
    if (!InModifica || !InModifica() || testo("CF").isEmpty() || m_rientro)
        return;
    QString msg, msgPi;
    // A valid tax code ends the matter here. What follows deals with text that is either wrong or
    // a VAT number in the tax code field.
    if (ControllaCodiceFiscale(testo("CF"), true, msg))
        return;
    m_rientro = true;
    // Text that is not a VAT number either is refused on every exit. A valid VAT number is refused
    // once: the first exit warns, returns to the field and sets AvvisatoUnaVolta; the second finds
    // it set, clears it and lets the user pass. A third exit would warn again.
    if (!ControllaPartitaIVA(testo("CF"), msgPi)) {
        ui::warning(msg);
        edit("CF")->setFocus();
    } else if (AvvisatoUnaVolta) {
        AvvisatoUnaVolta = false;
    } else {
        ui::warning(QStringLiteral("Attenzione: il codice fiscale è una partita iva (tab per proseguire)"));
        edit("CF")->setFocus();
        AvvisatoUnaVolta = true;
    }
    m_rientro = false;
}

void TFramePagina1Edit2::UscitaIBAN()
{
    if (!InModifica || !InModifica() || testo("CODICEIBAN").isEmpty() || m_rientro)
        return;
    QString msg;
    // The outcome is read from msg, not from the return value: an empty message means there is
    // nothing to object to.
    ControllaIBAN(testo("CODICEIBAN"), msg);
    if (!msg.isEmpty()) {
        m_rientro = true;
        edit("CODICEIBAN")->setFocus();
        ui::warning(msg);
        m_rientro = false;
    }
}

bool TFramePagina1Edit2::CheckSDI()
{
    const QString sdi = testo("SDI_PERFATTURAELETTRONICA");
    // Only a warning: the result is true in every case, so a code of 6 characters is reported but
    // does not stop the store. An empty code is accepted silently.
    if (!sdi.isEmpty() && sdi.size() != 7)
        ui::warning(QStringLiteral("SDI deve essere di 7 caratteri"));
    return true;
}

void TFramePagina1Edit2::UscitaConto(QLineEdit *e)
{
    const QString t = e->text();
    if (t.isEmpty())
        return;
    // When the external hook is active it alone decides the form of the account, and the ledger is
    // not consulted.
    if (Orvane && Orvane->HookAttivo(TDataModuleOrvane::NormalizzaPConti)) {
        const QString n = Orvane->NormalizzaPContiEst(t);
        if (n != t)
            e->setText(n);
        return;
    }
    ledger::TDataModuleQuadrel dm(nullptr, Sessione);
    QString codice = t, descrizione;
    // DecodificaConto may rewrite codice into its full form. The field is touched only if the
    // account was found and the text differs; an unknown account stays as typed, without a
    // message.
    if (dm.DecodificaConto(codice, descrizione) && codice != t)
        e->setText(codice);
}

// Completes the bank's details from its code. Only empty fields are filled, so what the user typed
// is kept, and running it again on the same code changes nothing already there. A code that is not
// found leaves the page as it is.
void TFramePagina1Edit2::DecodificaBanca()
{
    const QString codice = testo("CODICEBANCA");
    if (codice.isEmpty())
        return;
    try {
        const auto banca = LettureSoggetti::Banca(Sessione->IBDatabase1, codice);
        if (!banca)
            return;
        if (testo("DESCRIZIONEBANCA").isEmpty()) {
            QString d = banca->descrizione;
            // With description "Banca" and branch "3" the text becomes "Banca Ag. 3"; the whole is
            // then cut to 55 characters.
            if (!banca->agenzia.isEmpty())
                d += " Ag. " + banca->agenzia;
            imposta("DESCRIZIONEBANCA", platform::primiCaratteri(d, 55));
        }
        const QPair<const char *, QString> copie[] = {{"CODICEBANCAABI", banca->abi},
                                                      {"CODICESPORTELLOCAB", banca->cab},
                                                      {"NCONTOCORRENTE", banca->contoCorrente},
                                                      {"NSBANCA", banca->nostraBancaCollegata}};
        // Each field is tested on its own, so a typed ABI code does not keep the CAB code or the
        // account from being filled.
        for (const auto &[campo, valore] : copie)
            if (testo(QLatin1String(campo)).isEmpty())
                imposta(QLatin1String(campo), valore);
    } catch (const db::Error &) {
        // An archive without the bank table or its columns: nothing to take.
    }
}

void TFramePagina1Edit2::ButtonIBANClick()
{
    TIbanForm f(this);
    f.EditCodiceBancaABI->setText(testo("CODICEBANCAABI"));
    f.EditCodiceSportelloCAB->setText(testo("CODICESPORTELLOCAB"));
    f.EditCIN->setText(testo("CIN"));
    f.EditCodIBAN->setText(testo("CODICEIBAN"));
    // The window works on copies of the four texts, and they return to the page only when it is
    // confirmed.
    if (ui::execModal(&f) == QDialog::Accepted) {
        imposta("CODICEBANCAABI", f.EditCodiceBancaABI->text());
        imposta("CODICESPORTELLOCAB", f.EditCodiceSportelloCAB->text());
        imposta("CIN", f.EditCIN->text());
        // Whole: the dialog checked it against its country's length, which
        // may pass what the field lets the user type (Malta's 31).
        mostra("CODICEIBAN", f.EditCodIBAN->text());
    }
    // The focus goes to the IBAN even after a cancel, so leaving the field runs UscitaIBAN on the
    // result.
    edit("CODICEIBAN")->setFocus();
}

void TFramePagina1Edit2::ButtonSDIClick()
{
    TInsSDIForm f;
    f.SetSDI(testo("SDI_PERFATTURAELETTRONICA"));
    // As with the IBAN, the code comes back only on confirmation, while the focus returns to its
    // field either way.
    if (ui::execModal(&f) == QDialog::Accepted)
        imposta("SDI_PERFATTURAELETTRONICA", f.GetSDI());
    edit("SDI_PERFATTURAELETTRONICA")->setFocus();
}

// Checks the page and, if it passes, fills frammento with one entry for each stored column. Once
// ok is false the later blocking checks are skipped, so the user gets one error at a time, the
// first in the order below. frammento is cleared only after all of them, so a false return leaves
// it untouched.
bool TFramePagina1Edit2::Memorizza(Frammento &frammento)
{
    // Without the callback the page counts as visible. When another page is in front, the warning
    // still appears but the focus is not moved to a field the user cannot see.
    const bool visibile = !PaginaVisibile || PaginaVisibile();
    auto fuoco = [&](const char *c) {
        if (visibile)
            controllo(QLatin1String(c))->setFocus();
    };
    bool ok = true;
    QString msg;
    if (m_clienti && !testo("PERCSCONTO").isEmpty()) {
        // A whole percentage, from 0 to 100.
        bool intero = false;
        // "10" passes; "10,00", "-1" and "101" are refused. This is why SettaPerEditazione loads
        // the number in its plain form.
        const qlonglong sconto = testo("PERCSCONTO").trimmed().toLongLong(&intero);
        if (!intero || sconto < 0 || sconto > 100) {
            ui::warning(QStringLiteral("Specificare un valore numerico valido per \"% Sconto\""));
            ok = false;
        }
    }
    if (ok && !testo("PI").isEmpty() && !ControllaPartitaIVA(testo("PI"), msg)) {
        ui::warning(msg);
        fuoco("PI");
        ok = false;
    }
    if (ok && !testo("CF").isEmpty() && !ControllaCodiceFiscale(testo("CF"), true, msg)) {
        QString msgPi;
        // A VAT number is accepted as tax code here, without the warning given on leaving the
        // field. Only text that is neither of the two stops the store.
        if (ControllaPartitaIVA(testo("CF"), msgPi)) {
            AvvisatoUnaVolta = !AvvisatoUnaVolta;
        } else {
            ui::warning(msg);
            fuoco("CF");
            ok = false;
        }
    }
    if (ok && !testo("PI").isEmpty()) {
        // A VAT number found on another subject is only reported: ok stays true and the store goes
        // on. The query gets m_clienti, so the message speaks of the same kind of subject as the
        // page.
        if (LettureSoggetti::PartitaIvaDiAltri(Sessione->IBDatabase1, m_clienti, testo("CODICE"), testo("PI")))
            ui::warning(m_clienti ? QStringLiteral("Attenzione si sta inserendo un cliente con una Partita IVA "
                                                   "appartenente ad un altro cliente")
                                  : QStringLiteral("Attenzione si sta inserendo un fornitore con una Partita IVA "
                                                   "appartenente ad un altro fornitore"));
    }
    if (ok && !testo("CODICEIBAN").isEmpty()) {
        ControllaIBAN(testo("CODICEIBAN"), msg);
        if (!msg.isEmpty()) {
            ui::warning(msg);
            fuoco("CODICEIBAN");
            ok = false;
        }
    }
    // Runs even when an earlier check has failed, and its result is not needed because it does not
    // block.
    if (m_clienti)
        CheckSDI();
    if (!ok)
        return false;
    frammento.clear();
    // Goes through the same column table that loaded the page. Columns not marked memorizza are
    // left out of the fragment, so this page does not write them.
    for (const Campo &c : CampiPagina1(m_clienti)) {
        if (!c.memorizza)
            continue;
        const QWidget *w = controllo(c.colonna);
        // The column's rule chooses how the control's text becomes an entry of the fragment.
        switch (c.regola) {
        case Regola::Testo:
            frammento.push_back(Testo(c.colonna, testo(c.colonna)));
            break;
        case Regola::Numero:
            frammento.push_back(Codice(c.colonna, testo(c.colonna)));
            break;
        case Regola::ComeDigitato:
            frammento.push_back(ComeDigitato(c.colonna, testo(c.colonna)));
            break;
        case Regola::Flag:
            // Only "1" counts as set; any other text, empty included, is stored as not set.
            frammento.push_back(Flag(c.colonna, testo(c.colonna) == QLatin1String("1")));
            break;
        case Regola::FlagNumero:
            frammento.push_back(FlagNumero(c.colonna, testo(c.colonna) == QLatin1String("1")));
            break;
        case Regola::Lista: {
            // c.valori is parallel to the list's entries, so index 2 stores c.valori[2]. Index 0
            // and no selection both store an empty value.
            const int i = qobject_cast<const QComboBox *>(w)->currentIndex();
            frammento.push_back(Lista(c.colonna, i > 0 ? c.valori.value(i) : QString()));
            break;
        }
        case Regola::SpeseIncasso: {
            const auto *k = qobject_cast<const QComboBox *>(w);
            // Three cases: with no selection the value comes from m_fuoriElenco, so one that has
            // no entry in the list is not lost on saving; a blank entry stores empty text; any
            // other stores the code at the same index of m_codiciSpese.
            frammento.push_back(Testo(c.colonna, k->currentIndex() < 0  ? m_fuoriElenco.value(c.colonna)
                                                 : k->currentText().isEmpty() ? QString()
                                                                              : m_codiciSpese.value(k->currentIndex())));
            break;
        }
        case Regola::Zona: {
            const auto *k = qobject_cast<const QComboBox *>(w);
            // The same three cases, but what is stored is the zone's description, and the entry is
            // made with Lista instead of Testo.
            frammento.push_back(Lista(c.colonna, k->currentIndex() < 0  ? m_fuoriElenco.value(c.colonna)
                                                 : k->currentText().isEmpty() ? QString()
                                                                              : m_descrZone.value(k->currentIndex())));
            break;
        }
        // A read-only column adds nothing to the fragment, even if it is marked as stored.
        case Regola::SolaLettura:
            break;
        }
    }
    return true;
}

} // namespace parties
