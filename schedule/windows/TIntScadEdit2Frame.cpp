/*
 * Edits one view of due dates, from its title and date ranges to its party, bank and payment
 * codes, and stores it. The owner calls Inizializza, then SettaPerInserimento for a row just
 * created or SettaPerEditazione for an existing one, and at the end Memorizza with the same id and
 * the state it is in. One timer shared by the four code fields turns typed codes into names; a
 * search does so at once. The names are just a help to the user: Memorizza checks dates, codes and
 * title itself before it writes.
 */
#include "schedule/windows/TIntScadEdit2Frame.h"
#include "schedule/windows/CampiIntScad.h"

namespace schedule {

using namespace intscad;

TIntScadEdit2Frame::TIntScadEdit2Frame(QWidget *parent) : TFrameScadenze(parent)
{
    QVBoxLayout *v = nullptr;
    QGridLayout *g = grigliaVista(this, QStringLiteral("FrameIntScadEdit2_1"), v);
    EditTitolo = CampoTesto(this, "EditTitolo", false);
    // The limit on a title's length is applied here, while typing; Memorizza checks that the title
    // is present and unused, not how long it is.
    EditTitolo->setMaxLength(40);
    EditID = CampoTesto(this, QStringLiteral("EditID"), true, 0, 8);
    EditDataStampa = campoData(this, "EditDataStampa");
    EditDataScadenzaIniziale = campoData(this, "EditDataScadenzaIniziale");
    EditDataScadenzaFinale = campoData(this, "EditDataScadenzaFinale");
    EditDataDocumentoIniziale = campoData(this, "EditDataDocumentoIniziale");
    EditDataDocumentoFinale = campoData(this, "EditDataDocumentoFinale");
    EditCodiceCliFor = CampoTesto(this, "EditCodiceCliFor", false, 20); // a party's code: INTSCAC.CODICECLIFOR
    EditCodiceCliFor->setFixedWidth(90);
    EditCodiceBanca = CampoTesto(this, "EditCodiceBanca", false);
    EditCodiceBanca->setFixedWidth(60);
    EditCodicePagamento = CampoTesto(this, "EditCodicePagamento", false);
    EditCodicePagamento->setFixedWidth(60);
    EditCodiceNsBanca = CampoTesto(this, "EditCodiceNsBanca", false);
    EditCodiceNsBanca->setFixedWidth(60);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true);
    EditDescrizioneBanca = CampoTesto(this, QStringLiteral("EditDescrizioneBanca"), true);
    EditDescrizionePagamento = CampoTesto(this, QStringLiteral("EditDescrizionePagamento"), true);
    EditDescrizioneNsBanca = CampoTesto(this, QStringLiteral("EditDescrizioneNsBanca"), true);
    ComboTipoPagamento = new QComboBox(this);
    ComboTipoPagamento->setObjectName(QStringLiteral("ComboTipoPagamento"));
    ButtonCodiceCliFor = PulsanteComando(this, "ButtonCodiceCliFor", QStringLiteral("Cod. &Cliente"));
    ButtonBanca = PulsanteComando(this, "ButtonBanca", QStringLiteral("Banca"));
    ButtonPagamento = PulsanteComando(this, "ButtonPagamento", QStringLiteral("Pagamento"));
    ButtonNsBanca = PulsanteComando(this, "ButtonNsBanca", QStringLiteral("Cod. Ns. Banca"));
    auto *bDataStampa = PulsanteComando(this, "ButtonDataStampa", QStringLiteral("Data stampa"));
    auto *bDataScad = PulsanteComando(this, "ButtonDataScadenza", QStringLiteral("Data scadenza"));
    auto *bDataDoc = PulsanteComando(this, "ButtonDataDocumento", QStringLiteral("Data documento"));
    auto *bTipo = PulsanteComando(this, "ButtonTipoPagamento", QStringLiteral("Tipo Pag."));
    connect(bDataStampa, &QPushButton::clicked, EditDataStampa, [this] { EditDataStampa->setFocus(); });
    connect(bDataScad, &QPushButton::clicked, this, [this] { EditDataScadenzaIniziale->setFocus(); });
    connect(bDataDoc, &QPushButton::clicked, this, [this] { EditDataDocumentoIniziale->setFocus(); });
    connect(bTipo, &QPushButton::clicked, this, [this] { ComboTipoPagamento->setFocus(); });

    rigaTitolo(this, g, EditTitolo, EditID);
    g->addWidget(bDataStampa, 1, 0);
    g->addWidget(EditDataStampa, 1, 1);
    // Two dates of a range share one nested layout across columns 1 and 2, so they stay side by
    // side whatever width the grid's columns take.
    auto coppia = [&](int r, QWidget *b, QWidget *a, QWidget *c) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(c);
        h->addStretch();
        g->addWidget(b, r, 0);
        g->addLayout(h, r, 1, 1, 2);
    };
    coppia(2, bDataScad, EditDataScadenzaIniziale, EditDataScadenzaFinale);
    coppia(3, bDataDoc, EditDataDocumentoIniziale, EditDataDocumentoFinale);
    g->addWidget(bTipo, 4, 0);
    g->addWidget(ComboTipoPagamento, 4, 1, 1, 2);
    auto codice = [&](int r, QWidget *b, QWidget *e, QWidget *d) {
        g->addWidget(b, r, 3);
        g->addWidget(e, r, 4);
        g->addWidget(d, r, 5);
    };
    codice(1, ButtonCodiceCliFor, EditCodiceCliFor, EditRagSoc);
    codice(2, ButtonBanca, EditCodiceBanca, EditDescrizioneBanca);
    codice(3, ButtonPagamento, EditCodicePagamento, EditDescrizionePagamento);
    codice(4, ButtonNsBanca, EditCodiceNsBanca, EditDescrizioneNsBanca);
    g->setColumnStretch(5, 1);
    // Tab down the left column, then down the codes on the right, then the
    // options: the captions' commands are reached by their key or a click.
    for (QPushButton *b : {ButtonCodiceCliFor, ButtonBanca, ButtonPagamento, ButtonNsBanca, bDataStampa, bDataScad,
                           bDataDoc, bTipo})
        b->setFocusPolicy(Qt::NoFocus);
    {
        QWidget *ordine[] = {EditTitolo, EditDataStampa, EditDataScadenzaIniziale, EditDataScadenzaFinale,
                             EditDataDocumentoIniziale, EditDataDocumentoFinale, ComboTipoPagamento,
                             EditCodiceCliFor, EditCodiceBanca, EditCodicePagamento, EditCodiceNsBanca};
        // Links each field to the one before it: with the 11 fields above, i runs from 1 to 10 and
        // makes 10 links, the first from the title to the print date. A field added to the frame
        // needs its place in the array too.
        for (size_t i = 1; i < std::size(ordine); ++i)
            QWidget::setTabOrder(ordine[i - 1], ordine[i]);
    }

    // Sets up the option groups, RadioTipoReport among them, so the connection below has to come
    // after it.
    opzioniVista(this, v, true);
    connect(RadioTipoReport, &RadioValori::cambiato, this, [this] { RadioTipoReportApplicaModifica(); });

    pulsantiMemorizza(this, v, ButtonMemorizza, ButtonAnnulla);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, [this] { ui::guard([this] { decodifica(); }); });
    // A change in one code clears all four names because the timer, when it fires, decodes all
    // four together. Each key restarts it, so fast typing leads to a single round of reads.
    for (QLineEdit *e : {EditCodiceCliFor, EditCodiceBanca, EditCodicePagamento, EditCodiceNsBanca})
        connect(e, &QLineEdit::textChanged, this, [this] {
            for (QLineEdit *d : {EditRagSoc, EditDescrizioneBanca, EditDescrizionePagamento, EditDescrizioneNsBanca})
                d->clear();
            m_timer->start();
        });
    // Connects a search command to its code field: f receives the text typed so far and puts the
    // chosen code in its second argument. The click's lambda copies e and f, which are gone when
    // the click comes; the inner one can take references because it runs on the spot.
    auto ricerca = [this](QPushButton *p, QLineEdit *e, std::function<void(const QString &, QString &)> f) {
        connect(p, &QPushButton::clicked, this, [this, e, f] {
            ui::guard([&] {
                QString scelto;
                f(e->text(), scelto);
                // An empty result leaves field and names as they are.
                if (!scelto.isEmpty()) {
                    e->setText(scelto);
                    e->setFocus();
                    // Called directly so the names appear without waiting; it also stops the timer
                    // that the new text has started.
                    decodifica();
                }
            });
        });
    };
    // The mode is tested when the button is clicked: here in the constructor Inizializza has not
    // set it yet, and a choice made now would ignore suppliers.
    ricerca(ButtonCodiceCliFor, EditCodiceCliFor, [this](const QString &t, QString &s) {
        if (m_modo.fornitori())
            m_dm->RicercaFornitore(t, s);
        else
            m_dm->RicercaCliente(t, s);
    });
    ricerca(ButtonBanca, EditCodiceBanca, [this](const QString &t, QString &s) { m_dm->RicercaBanca(t, s); });
    ricerca(ButtonPagamento, EditCodicePagamento, [this](const QString &t, QString &s) { m_dm->RicercaPagamento(t, s); });
    ricerca(ButtonNsBanca, EditCodiceNsBanca, [this](const QString &t, QString &s) { m_dm->RicercaBanca(t, s); });
}

// Reads the names for all the codes as they stand. Before Inizializza there is no data module, and
// the call just stops the timer.
void TIntScadEdit2Frame::decodifica()
{
    m_timer->stop();
    if (!m_dm)
        return;
    // Cleared before the test, so deleting the party's code also removes its name.
    EditRagSoc->clear();
    const QString c = EditCodiceCliFor->text().trimmed();
    if (!c.isEmpty())
        decodificaSoggetto(m_dm, m_modo, c, [this](const auto &r) { EditRagSoc->setText(r.RagSoc); });
    decodificaBanca(m_dm, EditCodiceBanca->text(), EditDescrizioneBanca);
    decodificaBanca(m_dm, EditCodiceNsBanca->text(), EditDescrizioneNsBanca);
    decodificaPagamento(m_dm, EditCodicePagamento->text(), EditDescrizionePagamento);
}

// The combo is filled from m_descrizioniTipi, so a position in it is also a position in
// m_codiciTipi; SettaPerEditazione and Memorizza both count on that. Adding items to an empty
// combo selects the first one, hence the return to -1, no type chosen.
void TIntScadEdit2Frame::Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo)
{
    impostaModo(dm, modo);
    ComboTipoPagamento->clear();
    ComboTipoPagamento->addItems(m_descrizioniTipi);
    ComboTipoPagamento->setCurrentIndex(-1);
    ButtonCodiceCliFor->setText(modo.fornitori() ? QStringLiteral("Cod. &Fornitore") : QStringLiteral("Cod. &Cliente"));
}

void TIntScadEdit2Frame::AbilitaControlli(bool on)
{
    ButtonMemorizza->setEnabled(on);
    ButtonAnnulla->setEnabled(on);
}

// Report type 3 goes with ordering 0 alone: choosing it resets the ordering and locks its group.
// Any other type frees the group but does not bring back the ordering chosen earlier.
void TIntScadEdit2Frame::RadioTipoReportApplicaModifica()
{
    if (RadioTipoReport->valore() == 3) {
        RadioOrdinamento->setValore(0);
        RadioOrdinamento->gruppo->setEnabled(false);
    } else {
        RadioOrdinamento->gruppo->setEnabled(true);
    }
}

// Prepares the frame for a row that is already in the archive: its id is given and its title is
// read back, while the other fields start empty, apart from today's date as print date.
void TIntScadEdit2Frame::SettaPerInserimento(qint64 id)
{
    // The list's type is written out because it mixes QLineEdit and TEditData pointers, from which
    // the compiler could not deduce one common type.
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{
             EditTitolo, EditCodiceCliFor, EditCodiceBanca, EditCodicePagamento, EditCodiceNsBanca, EditDataStampa,
             EditDataScadenzaIniziale, EditDataScadenzaFinale, EditDataDocumentoIniziale, EditDataDocumentoFinale})
        e->clear();
    ComboTipoPagamento->setCurrentIndex(-1);
    for (RadioValori *r : {RadioTipoReport, RadioOrdinamento, RadioSelezione, RadioSelezione1})
        r->setIndice(0);
    CheckNoteCreditoDetr->setChecked(false);
    EditTitolo->setText(schedule::VisteScadenze(m_dm->Archivio(), m_modo).Titolo(id));
    EditID->setText(QString::number(id));
    EditDataStampa->setText(fmt::formatDate(QDate::currentDate(), QStringLiteral("dd/mm/yyyy")));
    // Called outright so that the ordering group is right whether or not the resets above have
    // raised cambiato.
    RadioTipoReportApplicaModifica();
}

// Needs a usable reader: c is called without the test for an empty one that the browsing frame
// makes.
void TIntScadEdit2Frame::SettaPerEditazione(const CampoRiga &c)
{
    auto v = [&](const char *n) { return c(QString::fromLatin1(n)); };
    const int sel = v("SELEZIONE").toInt();
    // A SELEZIONE outside 2 to 4 is shown as 1: 3 stays 3, while 0, null or 5 become 1.
    mostraVista(this, v, sel >= 2 && sel <= 4 ? sel : 1);
    // A type that is null or not in the list gives -1, and the combo shows no choice.
    ComboTipoPagamento->setCurrentIndex(m_codiciTipi.indexOf(testo(v("CODICETIPOPAGAMENTO"))));
    RadioTipoReportApplicaModifica();
    // Codes changed by the loading have cleared the names and started the timer; decoding now
    // fills them in at once and stops it.
    decodifica();
}

// Checks go from dates to party, then banks and payment, then title; the first refusal returns
// false with nothing written. The write comes after all of them, so an exception means that the
// input itself was accepted.
bool TIntScadEdit2Frame::Memorizza(qint64 id, StatoPagina stato)
{
    // Leaving the field sends it a focus-out event, so anything it does to its text at that point
    // is done before the values are read.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    struct Data {
        TEditData *edit;
        const char *nome;
    };
    const Data date[] = {{EditDataStampa, "Data stampa"},
                         {EditDataScadenzaIniziale, "Data scadenza inizio"},
                         {EditDataScadenzaFinale, "Data scadenza fine"},
                         {EditDataDocumentoIniziale, "Data documento inizio"},
                         {EditDataDocumentoFinale, "Data documento fine"}};
    // Holds the dates in the order of the array above, which the assignments to vista rely on: 0
    // is the print date, 1 and 2 the due dates, 3 and 4 the document dates. An empty field skips
    // its turn and stays an invalid QVariant, that is, no limit typed.
    QVariant valoriDate[5];
    for (int i = 0; i < 5; ++i) {
        const QString t = date[i].edit->text().trimmed();
        if (t.isEmpty())
            continue;
        const QDate d = fmt::strToDate(t);
        if (!d.isValid())
            return rifiuta(date[i].edit,
                           QStringLiteral("Attenzione: impostare una data valida per ") + QString::fromLatin1(date[i].nome));
        valoriDate[i] = d;
    }
    const QString persona = EditCodiceCliFor->text().trimmed();
    schedule::VisteScadenze viste(m_dm->Archivio(), m_modo);
    if (!persona.isEmpty() && !viste.EsisteSoggetto(persona))
        return rifiuta(EditCodiceCliFor, m_modo.fornitori() ? QStringLiteral("Attenzione: il fornitore impostato non esiste")
                                                             : QStringLiteral("Attenzione: il cliente impostato non esiste"));
    // Joins a code field to its two messages; banca tells which existence check applies. valore is
    // filled during the check and read back below by position, so the order of the entries
    // matters.
    struct Codice {
        QLineEdit *edit;
        bool banca;
        const char *nonValido, *inesistente;
        QVariant valore;
    };
    Codice codici[] = {
        {EditCodiceBanca, true, "Attenzione: impostare un codice valido per Banca",
         "Attenzione: la banca impostata non esiste", {}},
        {EditCodicePagamento, false, "Attenzione: impostare un codice valido per Pagamento",
         "Attenzione: il pagamento impostato non esiste", {}},
        {EditCodiceNsBanca, true, "Attenzione: impostare un codice valido per Cod. Ns. Banca",
         "Attenzione: la ns. banca impostata non esiste", {}},
    };
    // Taken by reference: with a copy, the value written by codiceEsistente would be lost before
    // vista is filled.
    for (Codice &c : codici) {
        const auto esiste = [&](qint64 n) { return c.banca ? viste.EsisteBanca(n) : viste.EsistePagamento(n); };
        if (!codiceEsistente(c.edit, c.nonValido, c.inesistente, esiste, c.valore))
            return false;
    }
    const QString titolo = EditTitolo->text().trimmed();
    if (titolo.isEmpty())
        return rifiuta(EditTitolo, QStringLiteral("Attenzione: specificare un titolo"));
    // The id goes along with the title so that the view's own row is left out of the count. In
    // insert that row already carries the title, and would otherwise refuse itself.
    if (viste.AltreConTitolo(id, titolo) >= 1)
        return rifiuta(EditTitolo, QStringLiteral("Attenzione: il titolo inserito è già stato usato"));
    const int tipo = ComboTipoPagamento->currentIndex();
    schedule::VistaScadenze vista;
    vista.id = id;
    vista.titolo = titolo;
    vista.dataStampa = valoriDate[0];
    vista.dataScadenzaIniziale = valoriDate[1];
    vista.dataScadenzaFinale = valoriDate[2];
    vista.dataDocumentoIniziale = valoriDate[3];
    vista.dataDocumentoFinale = valoriDate[4];
    vista.codiceCliFor = persona.isEmpty() ? QVariant() : QVariant(persona);
    vista.codiceBanca = codici[0].valore;
    vista.codicePagamento = codici[1].valore;
    vista.codiceNsBanca = codici[2].valore;
    // The combo's position is turned into the type's code through the parallel list: position 2
    // stores the third code as a number. With -1, nothing chosen, no type is stored.
    vista.codiceTipoPagamento =
        tipo >= 0 && tipo < m_codiciTipi.size() ? QVariant(m_codiciTipi[tipo].toLongLong()) : QVariant();
    vista.tipoReport = RadioTipoReport->valore();
    vista.ordinamento = RadioOrdinamento->valore();
    vista.selezione = RadioSelezione->valore();
    vista.selezione1 = RadioSelezione1->valore();
    vista.noteCreditoDetr = CheckNoteCreditoDetr->isChecked() ? 1 : 0;
    // Used by both ways of writing. One row has to be affected: any other count means the view is
    // gone, and the exception leaves before the commit below is reached.
    auto memorizza = [&](db::Transaction &tr) {
        if (viste.Memorizza(tr, vista) != 1)
            throw db::Error(QStringLiteral("l'interrogazione %1 non esiste più").arg(id));
    };
    try {
        // An edited view is written under its lock, so the lock lasts until
        // the row is stored and goes with the commit.
        if (stato == Modifica) {
            m_dm->ScriviVistaSottoBlocco(m_modo.fornitori(), id, memorizza);
        } else {
            // A new view is written in a scope of its own, not under the lock used for a change;
            // commit is reached if memorizza has not thrown.
            db::WriteScope w(m_dm->Archivio());
            memorizza(w.transaction());
            w.commit();
        }
    } catch (const db::Error &e) {
        // In insert the row was created before the editor opened, so a failed write has to remove
        // it or an unfinished view would stay in the list. A view being modified keeps its row.
        if (stato == Inserimento) {
            try {
                viste.Elimina(id);
            } catch (const db::Error &e2) {
                // The removal failed too. This message takes the place of the first error's, as
                // the user now needs the id of the row left behind.
                throw std::runtime_error((db::messaggioPasso(QStringLiteral("Errore interno durante l'annullamento:\r"), e2)
                                          + QStringLiteral("\r\rCancellare manualmente il record con ID ")
                                          + QString::number(id))
                                             .toStdString());
            }
        }
        throw erroreSalvataggio(e);
    }
    return true;
}

} // namespace schedule
