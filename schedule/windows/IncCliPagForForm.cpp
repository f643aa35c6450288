#include "schedule/windows/IncCliPagForForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/ContabilizzaPagamenti.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The list's columns, as read.
const char *const kColonne[] = {"DATADOCUMENTO", "NUMERODOCUMENTO", "LINEADOCUMENTO", "TIPODOC", "IMPORTORATA",
                                "DATASCADENZA", "TIPOPAGAMENTO", "CODICEPAGAMENTO", "NUMERORATA", "PAGATO",
                                "SOGGETTO", "RAGSOC", "IDDOCUMENTO", "NOTE", "CODICEINTERNO"};
enum { CDataDoc, CNumero, CLinea, CTipoDoc, CImporto, CScadenza, CTipoPag, CCodPag, CRata, CPagato, CSoggetto,
       CRagSoc, CIdDoc, CNote, CCodInt, NColonne };

const char *FormatoData = "dd/MM/yyyy";

} // namespace

TIncCliPagForForm::TIncCliPagForForm(QWidget *owner, TDataModuleQuadrel *dm, uint8_t tipo)
    : QDialog(owner), m_dm(dm), m_tipo(tipo)
{
    setObjectName(QStringLiteral("TIncCliPagForForm"));
    TTabXForm *s = dm->Sessione();
    const bool f = tipo == 1;
    setWindowTitle((f ? QStringLiteral("Gestione pagamento fornitori - Utente: ")
                      : QStringLiteral("Gestione incasso clienti - Utente: "))
                   + s->GetNomeUser() + QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\DRUBOVA.ICO"));
    m_antep = std::make_unique<db::Transaction>(dm->Archivio(), db::TransactionParams::readCommitted());
    m_antep->start();

    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    ButtonSoggetto = new QPushButton(f ? QStringLiteral("Fornitore") : QStringLiteral("Cliente"), this);
    ButtonSoggetto->setObjectName(QStringLiteral("ButtonSoggetto"));
    EditSoggetto = new QLineEdit(this);
    EditSoggetto->setObjectName(QStringLiteral("EditSoggetto"));
    EditSoggetto->setMaximumWidth(100);
    StaticRagSoc = new QPlainTextEdit(this);
    StaticRagSoc->setReadOnly(true);
    StaticRagSoc->setMaximumHeight(40);
    g->addWidget(ButtonSoggetto, 0, 0);
    g->addWidget(EditSoggetto, 0, 1);
    g->addWidget(StaticRagSoc, 0, 2);
    ButtonAnalizzaScadenze = new QPushButton(f ? QStringLiteral("&Analizza scadenze non ancora contabilizzate del fornitore")
                                               : QStringLiteral("&Analizza scadenze non ancora contabilizzate del cliente"),
                                             this);
    ButtonAnalizzaScadenze->setObjectName(QStringLiteral("ButtonAnalizzaScadenze"));
    CheckNoteCreditoDetr = new QCheckBox(QStringLiteral("Note credito detr."), this);
    CheckNoteCreditoDetr->setObjectName(QStringLiteral("CheckNoteCreditoDetr"));
    auto *ha = new QHBoxLayout;
    ha->addWidget(ButtonAnalizzaScadenze);
    ha->addWidget(CheckNoteCreditoDetr);
    ha->addStretch();
    g->addLayout(ha, 1, 0, 1, 3);
    v->addLayout(g);

    GridAntep = new QTableWidget(0, NColonne, this);
    GridAntep->setObjectName(QStringLiteral("GridAntep"));
    GridAntep->setHorizontalHeaderLabels({"Data doc.", QStringLiteral("N° doc."), "Linea doc.", "Tipo doc.",
                                          "Importo rata", "Data scad.", "Tipo pagamento", "Cod. pag.",
                                          QStringLiteral("N° Rata"), "Pagato", f ? "Fornitore" : "Cliente",
                                          "Ragione Sociale", "", "", ""});
    for (int c : {CIdDoc, CNote, CCodInt})
        GridAntep->setColumnHidden(c, true);
    GridAntep->setColumnWidth(CDataDoc, 70);
    GridAntep->setColumnWidth(CImporto, 80);
    GridAntep->setColumnWidth(CScadenza, 70);
    GridAntep->setColumnWidth(CCodPag, 60);
    GridAntep->setColumnWidth(CRata, 50);
    GridAntep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridAntep->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAntep->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(GridAntep, 1);
    auto *ht = new QHBoxLayout;
    ht->addWidget(new QLabel(QStringLiteral("Importo tot.:"), this));
    LabelImportoTot = new QLabel(this);
    LabelImportoTot->setObjectName(QStringLiteral("LabelImportoTot"));
    ht->addWidget(LabelImportoTot);
    ht->addSpacing(20);
    ht->addWidget(new QLabel(QStringLiteral("Pagate o da pagare, gli insoluti (pagati e non) sono esclusi"), this));
    ht->addStretch();
    v->addLayout(ht);

    auto *hc = new QHBoxLayout;
    ButtonCausalePag = new QPushButton(QStringLiteral("Causale contabilizzazione"), this);
    EditCausalePag = new QLineEdit(this);
    EditCausalePag->setObjectName(QStringLiteral("EditCausalePag"));
    EditCausalePag->setMaximumWidth(80);
    StaticCausalePagTitolo = new QLineEdit(this);
    StaticCausalePagTitolo->setReadOnly(true);
    StaticCausalePagTitolo->setMaximumWidth(160);
    StaticCausalePagDescrizione = new QLineEdit(this);
    StaticCausalePagDescrizione->setReadOnly(true);
    hc->addWidget(ButtonCausalePag);
    hc->addWidget(EditCausalePag);
    hc->addWidget(StaticCausalePagTitolo);
    hc->addWidget(StaticCausalePagDescrizione, 1);
    v->addLayout(hc);
    auto *hd = new QHBoxLayout;
    ButtonDataScadenza = new QPushButton(QStringLiteral("Data scadenza/contabilizz."), this);
    EditDataContabilizzazione = new TEditData(this);
    EditDataContabilizzazione->setObjectName(QStringLiteral("EditDataContabilizzazione"));
    EditDataContabilizzazione->setMaximumWidth(100);
    ButtonContabilizza = new QPushButton(QStringLiteral("Contabili&zza"), this);
    ButtonContabilizza->setObjectName(QStringLiteral("ButtonContabilizza"));
    ButtonChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    hd->addWidget(ButtonDataScadenza);
    hd->addWidget(EditDataContabilizzazione);
    hd->addStretch();
    hd->addWidget(ButtonContabilizza);
    hd->addWidget(ButtonChiudi);
    v->addLayout(hd);

    m_timerSoggetto = new QTimer(this);
    m_timerSoggetto->setSingleShot(true);
    m_timerSoggetto->setInterval(200);
    m_timerCausale = new QTimer(this);
    m_timerCausale->setSingleShot(true);
    m_timerCausale->setInterval(200);
    connect(m_timerSoggetto, &QTimer::timeout, this, [this] { ui::guard([this] { decodificaSoggetto(); }); });
    connect(m_timerCausale, &QTimer::timeout, this, [this] { ui::guard([this] { decodificaCausale(); }); });
    connect(EditSoggetto, &QLineEdit::textChanged, this, [this] {
        StaticRagSoc->clear();
        m_timerSoggetto->start();
    });
    connect(EditCausalePag, &QLineEdit::textChanged, this, [this] {
        StaticCausalePagTitolo->clear();
        StaticCausalePagDescrizione->clear();
        m_timerCausale->start();
    });
    auto azione = [this](QPushButton *b, std::function<void()> fn) {
        connect(b, &QPushButton::clicked, this, [fn] { ui::guard(fn); });
    };
    azione(ButtonSoggetto, [this] { ButtonSoggettoClick(); });
    azione(ButtonAnalizzaScadenze, [this] { ButtonAnalizzaScadenzeClick(); });
    azione(ButtonCausalePag, [this] { ButtonCausalePagClick(); });
    azione(ButtonContabilizza, [this] { ButtonContabilizzaClick(); });
    azione(ButtonDataScadenza, [this] { EditDataContabilizzazione->setFocus(); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckNoteCreditoDetr, &QCheckBox::clicked, this, [this] { ui::guard([this] { ButtonAnalizzaScadenzeClick(); }); });
    // Moving in the list proposes the instalment's due date.
    connect(GridAntep, &QTableWidget::currentCellChanged, this, [this](int riga) {
        if (riga >= 0 && GridAntep->item(riga, CScadenza))
            EditDataContabilizzazione->setText(GridAntep->item(riga, CScadenza)->text());
    });

    EditCausalePag->setText(s->ValoreTabX(f ? QStringLiteral("CausalePagPagFor") : QStringLiteral("CausalePagIncCli"),
                                          false));
    CheckNoteCreditoDetr->setChecked(
        s->ValoreTabX(f ? QStringLiteral("NoteCreditoDetrFor") : QStringLiteral("NoteCreditoDetrCli"), true)
        == QLatin1String("1"));
    resize(1100, 600);
}

TIncCliPagForForm::~TIncCliPagForForm()
{
    if (m_antep && m_antep->active())
        m_antep->rollback();
}

int TIncCliPagForForm::Righe() const { return GridAntep->rowCount(); }

qint64 TIncCliPagForForm::ChiaveRiga(int riga) const
{
    auto *it = GridAntep->item(riga, CCodInt);
    return it ? it->text().toLongLong() : 0;
}

void TIncCliPagForForm::salvaImpostazioni()
{
    if (m_salvate)
        return;
    m_salvate = true;
    TTabXForm *s = m_dm->Sessione();
    const bool f = m_tipo == 1;
    s->SettaValoreTabX(f ? QStringLiteral("CausalePagPagFor") : QStringLiteral("CausalePagIncCli"),
                       EditCausalePag->text(), false);
    s->SettaValoreTabX(f ? QStringLiteral("NoteCreditoDetrFor") : QStringLiteral("NoteCreditoDetrCli"),
                       CheckNoteCreditoDetr->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), true);
}

void TIncCliPagForForm::done(int r)
{
    ui::guard([this] { salvaImpostazioni(); });
    QDialog::done(r);
}

void TIncCliPagForForm::ButtonSoggettoClick()
{
    QString codice;
    if (m_tipo == 1)
        m_dm->RicercaFornitore(EditSoggetto->text(), codice);
    else
        m_dm->RicercaCliente(EditSoggetto->text(), codice);
    if (!codice.isEmpty()) {
        EditSoggetto->setText(codice);
        EditSoggetto->setFocus();
    }
}

void TIncCliPagForForm::decodificaSoggetto()
{
    const QString codice = EditSoggetto->text().trimmed();
    if (codice.isEmpty())
        return;
    db::Database &a = m_dm->Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                QStringLiteral("SELECT\n  RAGSOC\nFROM\n  ") + (m_tipo == 1 ? QStringLiteral("FORNITO") : QStringLiteral("CLIENTI"))
                    + QStringLiteral("\nWHERE\n  CODICE=:C"));
    q.bind(QStringLiteral("C"), codice);
    q.open();
    if (!q.eof())
        StaticRagSoc->setPlainText(q.asString(QStringLiteral("RAGSOC")));
    q.close();
    tr.rollback();
}

void TIncCliPagForForm::decodificaCausale()
{
    bool ok = false;
    const qlonglong id = EditCausalePag->text().trimmed().toLongLong(&ok);
    QString titolo, descrizione;
    if (!ok || !schedule::DecodificaCausalePagamento(m_dm->Archivio(), m_tipo, id, titolo,
                                                          descrizione))
        return;
    StaticCausalePagTitolo->setText(titolo);
    StaticCausalePagDescrizione->setText(descrizione);
}

void TIncCliPagForForm::ButtonCausalePagClick()
{
    QString id;
    if (m_tipo == 1)
        m_dm->RicercaCauPagF(EditCausalePag->text(), id);
    else
        m_dm->RicercaCauPagC(EditCausalePag->text(), id);
    if (!id.isEmpty()) {
        EditCausalePag->setText(id);
        EditCausalePag->setFocus();
    }
}

void TIncCliPagForForm::ButtonAnalizzaScadenzeClick()
{
    const bool f = m_tipo == 1;
    const QString codice = EditSoggetto->text().trimmed();
    if (codice.isEmpty()) {
        ui::warning(f ? QStringLiteral("E' necessario impostare un fornitore")
                      : QStringLiteral("E' necessario impostare un cliente"));
        return;
    }
    db::Database &a = m_dm->Archivio();
    m_antep->restart();
    {
        db::Query q(a, m_antep.get(),
                    QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  ") + (f ? QStringLiteral("FORNITO") : QStringLiteral("CLIENTI"))
                        + QStringLiteral("\nWHERE\n  CODICE=:C"));
        q.bind(QStringLiteral("C"), codice);
        if (q.scalar().toInt() == 0) {
            ui::warning((f ? QStringLiteral("Fornitore \"") : QStringLiteral("Cliente \"")) + codice
                        + QStringLiteral("\" non codificato"));
            return;
        }
    }
    const QString importo = CheckNoteCreditoDetr->isChecked()
                                ? QStringLiteral("  (IIF(A.TIPODOC=1, A.IMPORTORATA*-1, A.IMPORTORATA)) AS IMPORTORATA,\n")
                                : QStringLiteral("  A.IMPORTORATA,\n");
    const QString sql =
        QStringLiteral("SELECT\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.LINEADOCUMENTO,\n"
                       "  (IIF(A.TIPODOC=1, 'NC', 'FT')) AS TIPODOC,\n")
        + importo
        + QStringLiteral("  A.DATASCADENZA,\n  C.DESCRIZIONE AS TIPOPAGAMENTO,\n  A.CODICEPAGAMENTO,\n  A.NUMERORATA,\n"
                         "  (IIF(COALESCE(A.PAGATO,0)=0, 'NO', 'SI')) AS PAGATO,\n  A.CODICEPERSONA AS SOGGETTO,\n"
                         "  B.RAGSOC,\n  A.IDDOCUMENTO,\n  A.NOTE,\n  A.CODICEINTERNO\nFROM\n  ")
        + (f ? QStringLiteral("SCADFOR A\n  LEFT JOIN FORNITO B") : QStringLiteral("SCADCLI A\n  LEFT JOIN CLIENTI B"))
        + QStringLiteral(" ON A.CODICEPERSONA=B.CODICE\n  LEFT JOIN TIPIPAG C ON A.TIPOPAGAMENTO=C.CODICE\nWHERE\n"
                         "  A.CODICEPERSONA=:C\n  AND\n  COALESCE(A.CONTABILIZZATO,0)=0\n  AND\n  COALESCE(A.PAGATO,0)<2\n"
                         "  AND\n  COALESCE(A.RAGGRUPPATO,0)=0\n");
    db::Query q(a, m_antep.get(),
                sql + QStringLiteral("ORDER BY\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.LINEADOCUMENTO,\n  A.NUMERORATA"));
    q.bind(QStringLiteral("C"), codice);
    GridAntep->setRowCount(0);
    platform::Importo totale;
    for (q.open(); !q.eof(); q.next()) {
        const int r = GridAntep->rowCount();
        GridAntep->insertRow(r);
        for (int c = 0; c < NColonne; ++c) {
            const QString nome = QString::fromLatin1(kColonne[c]);
            QString t;
            if (c == CDataDoc || c == CScadenza)
                t = q.asDate(nome).toString(QString::fromLatin1(FormatoData));
            else if (c == CImporto)
                t = q.asImporto(nome).format(QStringLiteral(",0.00"));
            else
                t = q.asString(nome);
            auto *it = new QTableWidgetItem(t);
            if (c == CImporto) {
                it->setData(Qt::UserRole, q.asImporto(nome).toCanonical());
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            GridAntep->setItem(r, c, it);
        }
        totale += q.asImporto(QStringLiteral("IMPORTORATA"));
    }
    q.close();
    GridAntep->resizeColumnsToContents();
    LabelImportoTot->setText(totale.format(QStringLiteral("###,###,##0.00")));
    if (GridAntep->rowCount() > 0)
        GridAntep->setCurrentCell(0, CDataDoc);
}

void TIncCliPagForForm::ButtonContabilizzaClick()
{
    const bool f = m_tipo == 1;
    const int riga = GridAntep->currentRow() >= 0 ? GridAntep->currentRow() : 0;
    if (GridAntep->rowCount() == 0) {
        ui::warning(QStringLiteral("Nessuna scadenza da contabilizzare"));
        return;
    }
    if (EditCausalePag->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Impostare una causale pagamento"));
        return;
    }
    const QString testoData = EditDataContabilizzazione->text().trimmed();
    if (testoData.isEmpty()) {
        ui::warning(QStringLiteral("Impostare una data registrazione"));
        return;
    }
    const QDate data = QDate::fromString(testoData, QString::fromLatin1(FormatoData));
    if (!data.isValid()) {
        ui::warning(QStringLiteral("Impostare una data registrazione valida"));
        return;
    }
    auto cella = [&](int c) { return GridAntep->item(riga, c)->text(); };
    const QString soggetto = cella(CSoggetto);
    db::Database &a = m_dm->Archivio();
    m_antep->restart();
    schedule::CausalePagamento causale;
    const QString rifiuto = schedule::LeggiCausalePagamento(
        *m_dm, *m_antep, m_tipo, EditCausalePag->text().trimmed(), causale, [&](schedule::CausalePagamento &c) {
            const QString chi = (f ? QStringLiteral("Attenzione: il fornitore \"") : QStringLiteral("Attenzione: il cliente \""))
                                + soggetto + QLatin1Char('"');
            db::Query q(a, m_antep.get(),
                        QStringLiteral("SELECT\n  CONTO\nFROM\n  ") + (f ? QStringLiteral("FORNITO") : QStringLiteral("CLIENTI"))
                            + QStringLiteral("\nWHERE\n  CODICE=:C"));
            q.bind(QStringLiteral("C"), soggetto);
            q.open();
            if (q.eof())
                return chi + QStringLiteral(" non è codificato");
            if (q.isNull(QStringLiteral("CONTO")))
                return chi + QStringLiteral(" non ha il conto");
            const QString conto = q.asString(QStringLiteral("CONTO"));
            q.close();
            db::Query p(a, m_antep.get(), QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  PCONTI\nWHERE\n  CODICE=:C"));
            p.bind(QStringLiteral("C"), conto);
            if (p.scalar().toInt() == 0)
                return chi + QStringLiteral(" ha il conto \"") + conto + QStringLiteral("\" che non è codificato");
            c.conto2 = conto;
            c.segno2 = c.segno1 == QLatin1String("A") ? QStringLiteral("D") : QStringLiteral("A");
            return QString();
        });
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }
    const platform::Importo importo =
        platform::Importo::fromCanonical(GridAntep->item(riga, CImporto)->data(Qt::UserRole).toString())
            .value_or(platform::Importo())
            .abs();
    const QString spese = schedule::RifiutoSpese(causale, importo);
    if (!spese.isEmpty()) {
        ui::warning(spese);
        return;
    }
    // Paid first, when the user agrees: the paid mark goes with the entry.
    const bool paga = cella(CPagato) != QLatin1String("SI");
    if (paga) {
        if (ui::message(ui::Kind::Warning,
                        QStringLiteral("Attenzione: la scadenza non è ancora stata pagata.\rProcedo con il pagamento e "
                                       "successivamente con la contabilizzazione?"),
                        ui::Yes | ui::No, ui::Yes)
            != ui::Yes)
            return;
    } else if (!ui::ask(QStringLiteral("Confermare la contabilizzazione della scadenza selezionata?"))) {
        return;
    }
    TRegistrazione reg;
    m_dm->ResetPNota(reg.PNota);
    TPNota &p = reg.PNota;
    p.DataRegistrazione = data;
    p.Esercizio = QStringLiteral("C");
    p.Causale = causale.causale.Codice;
    const QDate dataDoc = QDate::fromString(cella(CDataDoc), QString::fromLatin1(FormatoData));
    if (causale.ripDataNum) {
        p.NDocumento = cella(CNumero);
        p.DataDocumento = dataDoc;
        p.LineaDocumento = cella(CLinea);
        p.IdDocumento = cella(CIdDoc).toInt();
    }
    p.FlagCliFor = m_tipo;
    if (!f && causale.causale.Soggetto == 0)
        p.CodiceCliente = soggetto;
    if (f && causale.causale.Soggetto == 1)
        p.CodiceFornitore = soggetto;
    p.Importo = importo;
    if (causale.ripDataNumDesc)
        p.DescrizioneSupplementare = schedule::DescrizioneFattura(cella(CNumero), dataDoc, cella(CNote));
    auto riga2 = [&](const QString &conto, const QString &segno, const platform::Importo &i) {
        TPNotaMov m;
        m.Conto = conto;
        m.DareAvere = segno;
        m.ImportoTotale = i;
        reg.Movimenti.push_back(m);
    };
    riga2(causale.conto1, causale.segno1, schedule::ImportoConto1(causale, importo));
    riga2(causale.conto2, causale.segno2, importo);
    if (causale.spese)
        riga2(causale.contoSpese, causale.segnoSpese, causale.importoSpese);
    TDataModuleQuadrel *dm = m_dm;
    try {
        schedule::ScriviIncasso(dm, schedule::ModoScadenze{m_tipo, false}, reg, ChiaveRiga(riga), paga);
    } catch (const db::Error &e) {
        ui::error(QStringLiteral("Errore interno durante il salvataggio della registrazione:\r") + e.message());
        return;
    }
    CodiceRegistrazione = QString::number(reg.PNota.CodiceInterno);
    accept();
}
