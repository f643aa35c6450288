/*
 * Turns the JSON text of an e-invoicing QR code into a new customer or supplier record, or into a
 * report of differences when the subject is already stored. One click runs the whole path: parse,
 * check, look up, then either report or ask for a code and insert. ColonneQrCode and valori are
 * two lists tied by index, and the lookup, the comparison and the insert depend on that pairing.
 * The dialog is accepted only after a successful insert; a refusal at an earlier step leaves it
 * open with the text still in the memo.
 */
#include "parties/windows/QrCodeForm.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "parties/LettureSoggetti.h"
#include "parties/ScritturaSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace parties {

bool LeggiQrCode(const QString &testo, DatiQrCode &dati, QString &errore)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(testo.trimmed().toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
        errore = QStringLiteral("Formato non valido");
        return false;
    }
    const QJsonObject radice = doc.object();
    // Walks the path one member at a time from the root, so {"anag", "domFisc", "cap"} goes
    // through two nested objects to the text. A missing step gives Undefined, which isString
    // refuses together with numbers and null: a CAP written without quotes is an error, not a
    // text.
    const auto valore = [&](const QStringList &percorso, QString &out) {
        QJsonValue v = radice;
        for (const QString &p : percorso) {
            if (!v.isObject() || !v.toObject().contains(p)) {
                v = QJsonValue(QJsonValue::Undefined);
                break;
            }
            v = v.toObject().value(p);
        }
        if (!v.isString()) {
            if (errore.isEmpty())
                errore = QStringLiteral("Formato non valido: il campo \"") + percorso.join(QLatin1Char('.')) +
                         QStringLiteral("\" manca o non è un testo");
            return false;
        }
        out = v.toString();
        return true;
    };
    // Cleared before the first read because valore writes a message only into an empty errore: a
    // text left by the caller would hide the first bad member. With several bad members the first
    // in reading order is the one named.
    errore.clear();
    // The &= does not short-circuit, so all ten members are read even after a failure. On false,
    // dati may therefore be partly filled and must not be used.
    bool ok = true;
    ok &= valore({"anag", "cf"}, dati.cf);
    ok &= valore({"anag", "piva"}, dati.piva);
    ok &= valore({"anag", "denom"}, dati.denom);
    ok &= valore({"anag", "domFisc", "prov"}, dati.prov);
    ok &= valore({"anag", "domFisc", "cap"}, dati.cap);
    ok &= valore({"anag", "domFisc", "com"}, dati.com);
    ok &= valore({"anag", "domFisc", "ind"}, dati.ind);
    ok &= valore({"anag", "domFisc", "naz"}, dati.naz);
    ok &= valore({"SDI", "pec"}, dati.pec);
    ok &= valore({"SDI", "cod"}, dati.cod);
    return ok;
}

const QStringList &ColonneQrCode()
{
    // The order is a contract with valori: a column added here needs its value at the same
    // position there, or the insert would put values under the wrong columns.
    static const QStringList c{"CF",        "PI",          "RAGSOC",
                               "PROVINCIA", "CAP",         "CITTA",
                               "INDIRIZZO", "CODICEPAESE", "PEC_PERFATTURAELETTRONICA",
                               "SDI_PERFATTURAELETTRONICA"};
    return c;
}

namespace {
// The code's values in the order of ColonneQrCode.
QStringList valori(const DatiQrCode &d)
{
    return {d.cf, d.piva, d.denom, d.prov, d.cap, d.com, d.ind, d.naz, d.pec, d.cod};
}
} // namespace

QString DifferenzeQrCode(const QHash<QString, QString> &memorizzati, const DatiQrCode &dati)
{
    // The order here is that of the report and is independent of ColonneQrCode. CF and PI have no
    // entry, so they are not part of the report.
    const struct {
        const char *colonna;
        const char *trovato;
        const char *qrcode;
    } voci[] = {
        {"RAGSOC", "Ragione sociale trovata: ", "Ragione sociale qrcode: "},
        {"PROVINCIA", "Provincia trovata: ", "Provincia qrcode: "},
        {"CAP", "CAP trovato: ", "CAP qrcode: "},
        {"CITTA", "Città trovata: ", "Città qrcode: "},
        {"INDIRIZZO", "Indirizzo trovato: ", "Indirizzo qrcode: "},
        {"CODICEPAESE", "Sigla trovata: ", "Sigla qrcode: "},
        {"PEC_PERFATTURAELETTRONICA", "Pec trovata: ", "Pec qrcode: "},
        {"SDI_PERFATTURAELETTRONICA", "SDI trovato: ", "SDI qrcode: "},
    };
    const QStringList v = valori(dati);
    QString report;
    for (const auto &voce : voci) {
        const QString colonna = QLatin1String(voce.colonna);
        // The value is found by the column's position in ColonneQrCode: CAP is at index 4, and
        // index 4 of v is d.cap. The apostrophes are converted before comparing because the insert
        // stores them converted; without this a stored name with an apostrophe would always look
        // different.
        const QString codice = session::ApiceAcuto(v.value(ColonneQrCode().indexOf(colonna)));
        const QString memorizzato = memorizzati.value(colonna);
        if (memorizzato == codice)
            continue;
        // A stored CAP of 20100 against 20121 in the code adds "CAP trovato: 20100" and "CAP
        // qrcode: 20121", each on its own line.
        report += QString::fromUtf8(voce.trovato) + memorizzato + QStringLiteral("\r\n") + QString::fromUtf8(voce.qrcode) +
                  codice + QStringLiteral("\r\n");
    }
    return report;
}

} // namespace parties

using namespace parties;

namespace parties {

TQrCodeForm::TQrCodeForm(QWidget *owner, TDataModuleCliForF *dataModule, const QString &tipo)
    : QDialog(owner), m_dm(dataModule), m_fornitori(tipo == QLatin1String("fornitori"))
{
    setObjectName(QStringLiteral("TQrCodeForm"));
    setWindowTitle(QStringLiteral("QrCode"));
    setSizeGripEnabled(true);
    auto *v = new QVBoxLayout(this);
    LabelIstruzioni = new QLabel(
        QStringLiteral("Incollare qui i dati acquisiti da QRCODE oppure acqusire ora con un lettore."), this);
    v->addWidget(LabelIstruzioni);
    MemoQrCode = new QPlainTextEdit(this);
    MemoQrCode->setObjectName(QStringLiteral("MemoQrCode"));
    v->addWidget(MemoQrCode, 1);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    ButtonNuovo = new QPushButton(QStringLiteral("Nuovo"), this);
    ButtonNuovo->setObjectName(QStringLiteral("ButtonNuovo"));
    // Push buttons in a QDialog are auto-default, so Enter could press one of them. Switched off
    // on both, Enter does not pick either as the dialog's default.
    ButtonNuovo->setAutoDefault(false);
    ButtonChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    ButtonChiudi->setAutoDefault(false);
    h->addWidget(ButtonNuovo);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);
    connect(ButtonNuovo, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonNuovoClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 360);
}

void TQrCodeForm::ButtonNuovoClick()
{
    if (m_fornitori)
        NuovoFornitore();
    else
        NuovoCliente();
}

void TQrCodeForm::NuovoCliente() { nuovo(true); }

void TQrCodeForm::NuovoFornitore() { nuovo(false); }

void TQrCodeForm::nuovo(bool clienti)
{
    DatiQrCode d;
    QString errore;
    if (!LeggiQrCode(MemoQrCode->toPlainText(), d, errore)) {
        ui::information(errore);
        return;
    }
    if (clienti) {
        // These checks run for customers only, and an empty value is not an error. A fiscal code
        // that fails its own check is still accepted when it passes as a VAT number; if both
        // checks fail, the message shown is the fiscal code's and msgPi is dropped.
        QString msg;
        if (!d.piva.isEmpty() && !ControllaPartitaIVA(d.piva, msg)) {
            ui::warning(msg);
            return;
        }
        if (!d.cf.isEmpty() && !ControllaCodiceFiscale(d.cf, true, msg)) {
            QString msgPi;
            if (!ControllaPartitaIVA(d.cf, msgPi)) {
                ui::warning(msg);
                return;
            }
        }
    }
    TTabXForm *s = m_dm->Sessione();
    // The subject by the VAT number or the fiscal code the code carries.
    const QHash<QString, QString> trovato =
        LettureSoggetti::PerPartitaIvaOCodiceFiscale(s->IBDatabase1, clienti, ColonneQrCode(), d.piva, d.cf);
    // The row found counts as the same subject only when its CF or PI equals a non-empty value of
    // the code exactly. Otherwise the import goes on as for a new subject.
    const bool presente = !trovato.isEmpty() && ((!d.cf.isEmpty() && trovato.value("CF") == d.cf) ||
                                                 (!d.piva.isEmpty() && trovato.value("PI") == d.piva));
    if (presente) {
        // The differences are only told: the stored record is not changed, and the dialog stays
        // open without setting CodiceCreato.
        const QString report = DifferenzeQrCode(trovato, d);
        ui::information(report.isEmpty()
                            ? QStringLiteral("IL SOGGETTO E' GIA' IN ANAGRAFICA - CON I DATI CORRETTI.")
                            : QStringLiteral("IL SOGGETTO E' GIA' IN ANAGRAFICA - CON I SEGUENTI DATI DA CORREGGERE: "
                                             "\r\n") + report);
        return;
    }
    // The proposal is only the starting text of the prompt, which writes the user's answer back
    // into the same variable. The length and in-use checks therefore come after the prompt, on the
    // code really chosen.
    QString codice;
    if (clienti)
        parties::ProponiNuovoCodiceCliente(m_dm, codice);
    else
        parties::ProponiNuovoCodiceFornitore(m_dm, codice);
    if (codice.isEmpty())
        return;
    if (!ui::input(clienti ? QStringLiteral("Nuovo cliente") : QStringLiteral("Nuovo fornitore"), QStringLiteral("Codice"),
                   codice) ||
        codice.isEmpty())
        return;
    if (const QString lungo = TDataModuleCliForF::AvvisoCodiceLungo(codice); !lungo.isEmpty()) {
        ui::warning(lungo);
        return;
    }
    if (clienti ? m_dm->CodiceClienteGiaInUso(codice) : m_dm->CodiceFornitoreGiaInUso(codice)) {
        ui::warning(QStringLiteral("Attenzione: il codice inserito è già in uso"));
        return;
    }
    try {
        // The values must match the column list one to one: the ten of the code first, then the
        // user number for OP1, eleven in all. ColonneQrCode is copied before OP1 is appended, as
        // the shared list is constant.
        QVariantList campi;
        for (const QString &v : valori(d))
            campi << session::ApiceAcuto(v); // an empty value is stored as an empty text
        campi << s->GetNumUser();
        parties::ScritturaSoggetti(s->IBDatabase1)
            .NuovoSoggetto(clienti, codice, QStringList(ColonneQrCode()) << QStringLiteral("OP1"), campi);
    } catch (const db::Error &e) {
        // After a failed insert the dialog is not accepted and CodiceCreato keeps its old value,
        // so the window that opened it does not look for a record that was not made.
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno: impossibile inserire un nuovo record\n"), e));
        return;
    }
    // Set before accept, because the caller reads it as soon as the modal call returns.
    CodiceCreato = codice;
    accept();
}

} // namespace parties
