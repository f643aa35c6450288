#include "journal/windows/RevCharForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "journal/FinestreEsterne.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TContoForm.h"
#include "parties/ScritturaSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace journal {

QString CampoRifCliVerificato(TDataModuleQuadrel *dm, const QString &impostazione)
{
    const QString nome = impostazione.trimmed().toUpper();
    static const QRegularExpression identificatore(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
    if (!identificatore.match(nome).hasMatch())
        return {};
    return dm->Archivio().columnExists(QStringLiteral("FORNITO"), nome) ? nome : QString();
}

bool ReverseChargePresente(TDataModuleQuadrel *dm, const QString &fornitore, const QString &riferimento,
                           const QString &causaleVendita, const QString &cliente)
{
    db::Database &a = dm->Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // The text as the writer stores it: apostrophes as "´", 30 characters.
    QString testo = riferimento.left(30);
    testo.replace(QLatin1Char('\''), QChar(0x00B4));
    bool causaleOk = false;
    const qint64 causale = causaleVendita.trimmed().toLongLong(&causaleOk);
    db::Query q(a, &tr,
                "SELECT\n  COUNT(*) AS TOT\nFROM\n  PNOTA\nWHERE\n  DESCRIZIONESUPPLEMENTARE=:RIFERIMENTO\n  AND\n"
                "  (CODICEFORNITORE=:FORNITORE\n  OR\n  (CAUSALE=:CAUSALE\n  AND\n  CODICECLIENTE=:CLIENTE))");
    q.bind("RIFERIMENTO", testo);
    q.bind("FORNITORE", fornitore);
    q.bind("CAUSALE", causaleOk ? QVariant(causale) : QVariant());
    q.bind("CLIENTE", cliente.isEmpty() ? QVariant() : QVariant(cliente));
    return q.scalar().toLongLong() > 0;
}

} // namespace journal

namespace {

QString dataTesto(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// The account of a customer or supplier and whether the chart has it.
struct ContoSoggetto {
    bool trovato = false;
    QString conto;
    bool codificato = false;
};

ContoSoggetto contoDi(TDataModuleQuadrel *dm, const char *tabella, const QString &codice)
{
    db::Database &a = dm->Archivio();
    // Read committed: it sees a customer created a moment ago by this window.
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                QStringLiteral("SELECT\n  A.CONTO,\n  B.CODICE AS CONTO_CODICE\nFROM\n  %1 A\n  LEFT JOIN PCONTI B ON\n"
                               "  A.CONTO=B.CODICE\nWHERE\n  A.CODICE=:CODICE")
                    .arg(QString::fromLatin1(tabella)));
    q.bind("CODICE", codice);
    q.open();
    ContoSoggetto r;
    if (!q.eof()) {
        r.trovato = true;
        r.conto = q.asString("CONTO").trimmed();
        r.codificato = !q.asString("CONTO_CODICE").trimmed().isEmpty();
    }
    return r;
}

QString conErrore(const QString &testo, const db::Error &e) { return testo + e.message(); }

} // namespace

TRevCharForm::TRevCharForm(QWidget *owner, TDataModuleQuadrel *dataModule, const QString &codiceInterno)
    : QDialog(owner), m_dm(dataModule)
{
    setObjectName(QStringLiteral("RevCharForm"));
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Reverse charge - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\DRUBOVA.ICO"));

    m_causaleVendita = s->ValoreTabX(QStringLiteral("CausaleVenCompRevChar"), false).trimmed();
    m_causaleGiro = s->ValoreTabX(QStringLiteral("CausaleGiroRevChar"), false).trimmed();
    m_campoRifCli = journal::CampoRifCliVerificato(m_dm, s->ValoreTabX(QStringLiteral("CampoRifCliRevChar"), false));
    m_contoRicavi = s->ValoreTabX(QStringLiteral("ContoRicaviRevChar"), false).trimmed();

    auto *v = new QVBoxLayout(this);
    auto *dati = new QFormLayout;
    LabelDocumento = new QLabel(this);
    LabelFornitore = new QLabel(this);
    LabelCliente = new QLabel(this);
    LabelImporti = new QLabel(this);
    LabelDocumento->setObjectName(QStringLiteral("LabelDocumento"));
    LabelFornitore->setObjectName(QStringLiteral("LabelFornitore"));
    LabelCliente->setObjectName(QStringLiteral("LabelCliente"));
    LabelImporti->setObjectName(QStringLiteral("LabelImporti"));
    dati->addRow(QStringLiteral("Documento:"), LabelDocumento);
    dati->addRow(QStringLiteral("Fornitore:"), LabelFornitore);
    dati->addRow(QStringLiteral("Cliente transitorio:"), LabelCliente);
    dati->addRow(QStringLiteral("Importi:"), LabelImporti);
    v->addLayout(dati);

    ButtonGenCli = new QPushButton(QStringLiteral("Genera &cliente transitorio Rev. Ch."), this);
    ButtonGenMov = new QPushButton(QStringLiteral("&Genera movimenti integr. Rev. Ch."), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Ch&iudi"), this);
    ButtonGenCli->setObjectName(QStringLiteral("ButtonGenCli"));
    ButtonGenMov->setObjectName(QStringLiteral("ButtonGenMov"));
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    for (QPushButton *b : {ButtonGenCli, ButtonGenMov, ButtonChiudi}) {
        b->setAutoDefault(false);
        v->addWidget(b);
    }
    connect(ButtonGenCli, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGenCliClick(); }); });
    connect(ButtonGenMov, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGenMovClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });

    leggiAcquisto(codiceInterno);
    ButtonGenCli->setEnabled(m_acquisto.cliente.isEmpty());
    mostraDati();
    resize(520, sizeHint().height());
}

TRevCharForm::~TRevCharForm() = default;

void TRevCharForm::leggiAcquisto(const QString &codiceInterno)
{
    bool ok = false;
    const qint64 chiave = codiceInterno.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    db::Database &a = m_dm->Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // The column named by the setting has been checked against the catalogue.
    const QString campo = m_campoRifCli.isEmpty() ? QStringLiteral("CAST(NULL AS VARCHAR(20))")
                                                  : QStringLiteral("B.") + m_campoRifCli;
    db::Query q(a, &tr,
                QStringLiteral("SELECT\n  A.DATAREGISTRAZIONE,\n  A.NDOCUMENTO,\n  A.DATADOCUMENTO,\n"
                               "  A.LINEADOCUMENTO,\n  A.IDDOCUMENTO,\n  A.CODICEFORNITORE,\n  %1 AS CAMPO_RIF_CLI,\n"
                               "  A.IMPORTO,\n  A.IMPONIBILE,\n  B.RAGSOC\nFROM\n  PNOTA A\n  INNER JOIN FORNITO B ON\n"
                               "  A.CODICEFORNITORE=B.CODICE\nWHERE\n  A.CODICEINTERNO=:CODICE")
                    .arg(campo));
    q.bind("CODICE", chiave);
    q.open();
    if (q.eof())
        return;
    journal::AcquistoReverseCharge &p = m_acquisto;
    p.dataRegistrazione = q.asDate("DATAREGISTRAZIONE");
    p.nDocumento = q.asString("NDOCUMENTO").trimmed();
    p.dataDocumento = dataTesto(q.asDate("DATADOCUMENTO"));
    p.lineaDocumento = q.asString("LINEADOCUMENTO").trimmed();
    p.idDocumento = q.isNull("IDDOCUMENTO") ? 0 : qint32(q.asInt("IDDOCUMENTO"));
    p.fornitore = q.asString("CODICEFORNITORE").trimmed();
    m_ragSocFornitore = q.asString("RAGSOC").trimmed();
    p.cliente = q.asString("CAMPO_RIF_CLI").trimmed();
    p.importo = q.isNull("IMPORTO") ? platform::Importo() : q.asImporto("IMPORTO");
    p.imponibile = q.isNull("IMPONIBILE") ? platform::Importo() : q.asImporto("IMPONIBILE");
}

void TRevCharForm::mostraDati()
{
    const journal::AcquistoReverseCharge &p = m_acquisto;
    const QString formato = QStringLiteral("###,###,##0.00");
    LabelDocumento->setText(QStringLiteral("n° ") + p.nDocumento + QStringLiteral(" del ") + p.dataDocumento);
    LabelFornitore->setText(m_ragSocFornitore.isEmpty() ? p.fornitore
                                                        : p.fornitore + QStringLiteral(" - ") + m_ragSocFornitore);
    LabelCliente->setText(p.cliente.isEmpty() ? QStringLiteral("(nessuno)") : p.cliente);
    LabelImporti->setText(QStringLiteral("Totale ") + p.importo.format(formato) + QStringLiteral(" - Imponibile ") +
                          p.imponibile.format(formato) + QStringLiteral(" - Imposta ") +
                          (p.importo - p.imponibile).format(formato));
}

void TRevCharForm::ButtonGenCliClick()
{
    if (ui::message(ui::Kind::Confirmation,
                    QStringLiteral("Creare un cliente transitorio per il fornitore della registrazione corrente?"),
                    ui::Yes | ui::No, ui::No) != ui::Yes)
        return;
    journal::CodiciClienti &codici = journal::codiciClienti();
    if (!codici.Proponi) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    TTabXForm *s = m_dm->Sessione();
    QString codice;
    if (!codici.Proponi(this, s, codice) || codice.trimmed().isEmpty())
        return;
    codice = codice.trimmed();
    if (!ui::input(QStringLiteral("Nuovo cliente"), QStringLiteral("Codice"), codice))
        return;
    codice = codice.trimmed();
    if (codice.isEmpty())
        return;
    if (TDataModuleCliForF(nullptr, s).CodiceClienteGiaInUso(codice)) {
        ui::warning(QStringLiteral("Attenzione: il codice inserito è già in uso"));
        return;
    }
    QString conto;
    {
        std::unique_ptr<TContoForm> f(TContoForm::CreateConSessione(this, s, codice, QString(), 0));
        if (ui::execModal(f.get()) == QDialog::Accepted)
            f->OttieniConto(conto);
    }
    parties::ScritturaSoggetti soggetti(m_dm->Archivio());
    try {
        soggetti.ClienteDaFornitore(codice, conto, m_acquisto.fornitore);
    } catch (const db::Error &e) {
        ui::error(conErrore(QStringLiteral("Errore interno durante la creazione del nuovo cliente \r"), e));
        return;
    }
    // The customer stays created also when the link fails.
    try {
        soggetti.CollegaCliente(m_acquisto.fornitore, m_campoRifCli, codice);
    } catch (const db::Error &e) {
        ui::error(conErrore(QStringLiteral("Errore interno durante l'associazione del cliente al fornitore \r"), e));
    }
    ButtonGenCli->setEnabled(false);
    m_acquisto.cliente = codice;
    mostraDati();
    ui::information(QStringLiteral("Creato cliente transitorio"));
}

void TRevCharForm::ButtonGenMovClick()
{
    journal::AcquistoReverseCharge &p = m_acquisto;
    if (p.cliente.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: manca il cliente transitorio"));
        return;
    }
    if (ui::message(ui::Kind::Confirmation, QStringLiteral("Generare i movimenti integrativi Reverse Charge?"),
                    ui::Yes | ui::No, ui::No) != ui::Yes)
        return;

    // The reasons and accounts as they are now.
    TCausale vendita, giro;
    if (!m_dm->DecodificaCausale(m_causaleVendita, vendita)) {
        ui::warning(QStringLiteral("Attenzione: la causale \"") + m_causaleVendita +
                    QStringLiteral("\" (vendita compensativa Reverse Charge) non è codificata"));
        return;
    }
    QString contoIva = journal::ContoIvaVendita(vendita);
    if (contoIva.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: la causale \"") + m_causaleVendita +
                    QStringLiteral("\" (vendita compensativa Reverse Charge) non ha nessun conto configurato di "
                                   "tipo \"IVA IMPONIBILE\""));
        return;
    }
    {
        QString c = contoIva, d;
        if (!m_dm->DecodificaConto(c, d)) {
            ui::warning(QStringLiteral("Attenzione: il conto \"") + contoIva +
                        QStringLiteral("\" (ricavi Reverse Charge) non è codificato"));
            return;
        }
    }
    if (!m_dm->DecodificaCausale(m_causaleGiro, giro)) {
        ui::warning(QStringLiteral("Attenzione: la causale \"") + m_causaleGiro +
                    QStringLiteral("\" (giro compensativo Reverse Charge) non è codificata"));
        return;
    }
    {
        QString c = m_contoRicavi, d;
        if (m_contoRicavi.isEmpty() || !m_dm->DecodificaConto(c, d)) {
            ui::warning(QStringLiteral("Attenzione: il conto \"") + m_contoRicavi +
                        QStringLiteral("\" (ricavi Reverse Charge) non è codificato"));
            return;
        }
    }
    // Both accounts must be in the chart: an entry on an account that is
    // not there would not balance any ledger.
    const ContoSoggetto fornitore = contoDi(m_dm, "FORNITO", p.fornitore);
    if (!fornitore.trovato || fornitore.conto.isEmpty() || !fornitore.codificato) {
        ui::warning(QStringLiteral("Attenzione: la registrazione fa riferimento al fornitore \"") + p.fornitore +
                    (!fornitore.trovato        ? QStringLiteral("\" che non è codificato")
                     : fornitore.conto.isEmpty() ? QStringLiteral("\" che non ha un conto impostato")
                                                 : QStringLiteral("\" che ha il conto \"") + fornitore.conto +
                                                       QStringLiteral("\" non codificato")));
        return;
    }
    const ContoSoggetto cliente = contoDi(m_dm, "CLIENTI", p.cliente);
    if (!cliente.trovato) {
        ui::warning(QStringLiteral("Attenzione: il cliente compensativo di riferimento \"") + p.cliente +
                    QStringLiteral("\" non è codificato"));
        return;
    }
    if (!cliente.codificato) {
        ui::warning(QStringLiteral("Attenzione: il cliente compensativo di riferimento \"") + p.cliente +
                    QStringLiteral("\" ha il conto \"") + cliente.conto + QStringLiteral("\" che non è codificato"));
        return;
    }
    const QString riferimento = journal::RiferimentoReverseCharge(p.nDocumento, p.dataDocumento);
    if (journal::ReverseChargePresente(m_dm, p.fornitore, riferimento, vendita.Codice, p.cliente)) {
        ui::warning(QStringLiteral("Attenzione: per la fattura n° ") + p.nDocumento + QStringLiteral(" del ") +
                    p.dataDocumento + QStringLiteral(" risulta già presente una registrazione Reverse Charge"));
        return;
    }

    TRegistrazione regVendita, regGiro;
    journal::ComponiReverseCharge(p, vendita, contoIva, giro, m_contoRicavi, cliente.conto, fornitore.conto,
                                  regVendita, regGiro);

    // One transaction: a failure at any step leaves none of the entries.
    ledger::ScritturaRegistrazioni scrittura(m_dm);
    QString passo;
    try {
        passo = QStringLiteral("Errore interno durante il salvataggio della registrazione vendita compensativa:\r");
        scrittura.Scrivi(regVendita);
        passo = QStringLiteral(
            "Anomalia durante la gestione del n° protocollo della registrazione vendita compensativa:\r");
        scrittura.AssegnaNProtocolloPNota(QString::number(regVendita.PNota.CodiceInterno), true);
        passo = QStringLiteral("Errore interno durante il salvataggio della registrazione giro compensativo:\r");
        scrittura.Scrivi(regGiro);
        if (!giro.TipoRegistroIva.trimmed().isEmpty() && giro.NRegistroIva != 0) {
            passo = QStringLiteral(
                "Anomalia durante la gestione del n° protocollo della registrazione giro compensativo:\r");
            scrittura.AssegnaNProtocolloPNota(QString::number(regGiro.PNota.CodiceInterno), true);
        }
        passo = QStringLiteral("Errore interno durante il salvataggio della registrazione giro compensativo:\r");
        scrittura.Conferma();
    } catch (const db::Error &e) {
        ui::error(conErrore(passo, e));
        return;
    }
    ui::information(QStringLiteral("Generazione effettuata"));
    accept();
}

void TRevCharForm::ButtonChiudiClick() { reject(); }
