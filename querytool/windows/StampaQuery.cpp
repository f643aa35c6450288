#include "querytool/windows/StampaQuery.h"
#include "platform/core/FileCompleto.h"

#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/report/Engine.h"
#include "platform/report/QtEngine.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace querytool {

// --- options dialog ---------------------------------------------------------------

TTitStForm::TTitStForm(QWidget *owner, const QString &note, const QString &ditta, bool numeraPagine,
                       const QString &titolo, const QString &fileIni, const QString &cartellaReport)
    : QDialog(owner), Note(note), Titolo(titolo), NumeraPagine(numeraPagine), m_fileIni(fileIni), m_ditta(ditta),
      m_cartellaReport(cartellaReport)
{
    setObjectName(QStringLiteral("TTitStForm"));
    setWindowTitle(QStringLiteral("Dialog"));
    FontStampa = QFont(QStringLiteral("Arial"), 8);
    FontDialogo = QFont(QStringLiteral("Arial"), 10);
    auto *g = new QGridLayout(this);
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Seleziona le opzioni di stampa:"), this), r++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Titolo:"), this), r, 0);
    EditTitolo = new QLineEdit(titolo, this);
    EditTitolo->setCursorPosition(0); // the title reads from its start
    g->addWidget(EditTitolo, r++, 1, 1, 2);
    auto *labelNote = new QLabel(QStringLiteral("Note:"), this);
    g->addWidget(labelNote, r, 0);
    EditNote = new QLineEdit(note, this);
    g->addWidget(EditNote, r++, 1, 1, 2);
    auto *labelNoteDef = new QLabel(QStringLiteral("Note def.:"), this);
    EditNoteDef = new QLineEdit(this);
    g->addWidget(labelNoteDef, r, 0);
    g->addWidget(EditNoteDef, r++, 1, 1, 2);
    labelNoteDef->hide();
    EditNoteDef->hide();
    g->addWidget(new QLabel(QStringLiteral("Tipo report:"), this), r++, 0, 1, 3);
    m_tipi = new QButtonGroup(this);
    const char *tipi[] = {"Avanzato personalizzabile (tecn. Combit (R))",
                          "Semplice personalizzabile (tecn. Combit (R))",
                          "Semplice/Veloce (tecn. Cristal Report (TM))"};
    for (int i = 0; i < 3; ++i) {
        RadioTipo[i] = new QRadioButton(QString::fromUtf8(tipi[i]), this);
        m_tipi->addButton(RadioTipo[i], i);
        g->addWidget(RadioTipo[i], r++, 0, 1, 3);
    }
    g->addWidget(new QLabel(QStringLiteral("Nome file report:"), this), r, 0);
    EditNomeReport = new QLineEdit(this);
    g->addWidget(EditNomeReport, r, 1);
    ButtonSfoglia = new QPushButton(QStringLiteral("Sfoglia"), this);
    g->addWidget(ButtonSfoglia, r++, 2);
    LabelRighe = new QLabel(QStringLiteral("Numero righe per pagina:"), this);
    EditRighe = new QLineEdit(this);
    g->addWidget(LabelRighe, r, 0);
    g->addWidget(EditRighe, r++, 1);
    m_orientamenti = new QButtonGroup(this);
    RadioVerticale = new QRadioButton(QStringLiteral("Stampa Verticale"), this);
    RadioOrizzontale = new QRadioButton(QStringLiteral("Stampa Orizzontale"), this);
    m_orientamenti->addButton(RadioVerticale, 0);
    m_orientamenti->addButton(RadioOrizzontale, 1);
    g->addWidget(RadioVerticale, r, 0);
    g->addWidget(RadioOrizzontale, r++, 1);
    CheckNumeraPagine = new QCheckBox(QStringLiteral("Numera pagine"), this);
    CheckNumeraPagine->setChecked(numeraPagine);
    CheckMemoEstesi = new QCheckBox(QStringLiteral("Stampa campi memo estesi"), this);
    g->addWidget(CheckNumeraPagine, r, 0);
    g->addWidget(CheckMemoEstesi, r++, 1, 1, 2);
    auto *b = new QHBoxLayout;
    ButtonFont = new QPushButton(QStringLiteral("Font"), this);
    ButtonEditaReport = new QPushButton(QStringLiteral("Edita report"), this);
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    for (QPushButton *p : {ButtonFont, ButtonEditaReport, ButtonOk, ButtonCancel}) {
        p->setAutoDefault(false);
        b->addWidget(p);
    }
    g->addLayout(b, r++, 0, 1, 3);

    // The company's settings.
    const platform::IniFile f(m_fileIni);
    EditRighe->setText(f.read(m_ditta, QStringLiteral("RigheStampaQuery"), QStringLiteral("50")));
    EditNoteDef->setText(f.read(m_ditta, QStringLiteral("NoteStampaDefault")));
    CheckMemoEstesi->setChecked(f.read(m_ditta, QStringLiteral("StampaMemoEstesi"), QStringLiteral("No")) ==
                                QLatin1String("Si"));
    const int tipo = std::clamp(f.readInt(m_ditta, QStringLiteral("TipoStampa"), 0), 0, 2);
    RadioTipo[tipo]->setChecked(true);
    (f.readInt(m_ditta, QStringLiteral("OrientamentoStampa"), 0) == 1 ? RadioOrizzontale : RadioVerticale)
        ->setChecked(true);
    tipoCambiato();
    const QString nome = f.read(m_ditta, QStringLiteral("ReportQuery"));
    if (!nome.isEmpty())
        EditNomeReport->setText(nome);

    connect(m_tipi, &QButtonGroup::idClicked, this, [this] {
        tipoCambiato();
        scaduto();
    });
    connect(m_orientamenti, &QButtonGroup::idClicked, this, [this] { scaduto(); });
    connect(CheckNumeraPagine, &QCheckBox::toggled, this, [this] { scaduto(); });
    connect(CheckMemoEstesi, &QCheckBox::toggled, this, [this] { scaduto(); });
    connect(ButtonSfoglia, &QPushButton::clicked, this, [this] { ui::guard([this] { sfoglia(); }); });
    connect(ButtonFont, &QPushButton::clicked, this, [this] { ui::guard([this] { scegliFont(); }); });
    connect(ButtonEditaReport, &QPushButton::clicked, this, [this] {
        if (EditaReport)
            ui::guard(EditaReport);
    });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ok(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        Risultato = 2;
        reject();
    });
}

int TTitStForm::tipo() const { return std::max(0, m_tipi->checkedId()); }
int TTitStForm::orientamento() const { return std::max(0, m_orientamenti->checkedId()); }
bool TTitStForm::memoEstesi() const { return CheckMemoEstesi->isChecked(); }
QString TTitStForm::nomeReport() const { return EditNomeReport->text().trimmed(); }
QString TTitStForm::righe() const { return EditRighe->text().trimmed(); }

void TTitStForm::scaduto()
{
    if (ProgettoScaduto)
        ProgettoScaduto();
}

void TTitStForm::tipoCambiato()
{
    const int t = tipo();
    ButtonFont->setVisible(t != 2);
    ButtonEditaReport->setVisible(t == 0);
    RadioVerticale->setVisible(t == 0);
    RadioOrizzontale->setVisible(t == 0);
    LabelRighe->setVisible(t != 0);
    EditRighe->setVisible(t != 0);
    EditNomeReport->setText(t == 2 ? QStringLiteral("TEXT") : QString());
    if (t == 0)
        FontDialogo = FontStampa;
    else if (t == 1)
        FontDialogo = QFont(QStringLiteral("Courier New"), 8);
}

void TTitStForm::sfoglia()
{
    const QString filtro = tipo() == 2 ? QStringLiteral("File report (*.lst);;Tutti i file (*)")
                                       : QStringLiteral("File report List & Label (*.lst);;Tutti i file (*)");
    const QString f = ui::current().pickFile(QStringLiteral("Sfoglia"), m_cartellaReport, filtro, false);
    if (f.isEmpty())
        return;
    const QString cartella = platform::withSlash(QFileInfo(platform::normalizePath(f)).absolutePath());
    const QString ammessa = platform::withSlash(QFileInfo(platform::normalizePath(m_cartellaReport)).absoluteFilePath());
    if (cartella.toUpper() != ammessa.toUpper()) {
        ui::warning(QStringLiteral("Attenzione: Sono ammessi report presenti nella directory ") + ammessa);
        return;
    }
    EditNomeReport->setText(QFileInfo(f).completeBaseName());
}

void TTitStForm::scegliFont()
{
    QFontDialog d(FontDialogo, this);
    d.setObjectName(QStringLiteral("QFontDialog"));
    if (ui::execModal(&d) != QDialog::Accepted)
        return;
    FontDialogo = d.selectedFont();
    scaduto();
}

void TTitStForm::ok()
{
    if (!m_fileIni.isEmpty()) {
        platform::IniFile f(m_fileIni);
        f.write(m_ditta, QStringLiteral("RigheStampaQuery"), righe());
        f.write(m_ditta, QStringLiteral("ReportQuery"), nomeReport());
        f.write(m_ditta, QStringLiteral("StampaMemoEstesi"), memoEstesi() ? QStringLiteral("Si") : QStringLiteral("No"));
        f.write(m_ditta, QStringLiteral("NoteStampaDefault"), EditNoteDef->text());
        f.write(m_ditta, QStringLiteral("TipoStampa"), QString::number(tipo()));
        f.write(m_ditta, QStringLiteral("OrientamentoStampa"), QString::number(orientamento()));
    }
    Note = EditNote->text();
    Titolo = EditTitolo->text();
    NumeraPagine = CheckNumeraPagine->isChecked();
    Risultato = 1;
    accept();
}

// --- files ---------------------------------------------------------------------------

QString CartellaReport(const QString &cartellaProgramma)
{
    const QString base = platform::withSlash(platform::normalizePath(cartellaProgramma));
    const QString trovata = platform::findCaseInsensitive(base + QStringLiteral("Report"));
    const QString cartella = QFileInfo(trovata).isDir() ? trovata : base + QStringLiteral("Report");
    QDir().mkpath(cartella);
    return platform::withSlash(cartella);
}

QString FileProgetto(const QString &cartellaReport, const QString &nome)
{
    return platform::findCaseInsensitive(platform::withSlash(cartellaReport) + nome);
}

QString ModelloTesto(const QString &cartellaReport)
{
    const QString file = FileProgetto(cartellaReport, QStringLiteral("TEXT.lst"));
    if (!QFileInfo::exists(file))
        platform::scriviFileCompleto(file, ProgettoStandard(QFont(QStringLiteral("Courier New"), 6.5)).toUtf8());
    return file;
}

// --- prints ---------------------------------------------------------------------------

StampaQuery::StampaQuery(QWidget *padre, report::Engine *motore) : m_padre(padre), m_motore(motore)
{
    if (!m_motore) {
        m_proprio = std::make_unique<report::QtEngine>();
        m_motore = m_proprio.get();
    }
}

StampaQuery::~StampaQuery() = default;

namespace {
int tipoEngine(const db::FieldInfo &f)
{
    switch (f.kind) {
    case db::FieldKind::SmallInt:
    case db::FieldKind::Integer:
    case db::FieldKind::BigInt:
    case db::FieldKind::Float:
    case db::FieldKind::Decimal:
        return report::ll::TypeNumber;
    case db::FieldKind::Date:
        return report::ll::TypeDate;
    default:
        return report::ll::TypeText;
    }
}

QVariant valoreEngine(const QVariant &v, int tipo)
{
    if (v.isNull() || !v.isValid())
        return tipo == report::ll::TypeText ? QVariant(QString()) : QVariant();
    if (tipo == report::ll::TypeNumber) {
        if (v.typeId() == qMetaTypeId<platform::Importo>())
            return v.value<platform::Importo>().toDouble();
        if (v.typeId() == qMetaTypeId<db::Decimal>())
            return v.value<db::Decimal>().toDouble();
        return v.toDouble();
    }
    if (tipo == report::ll::TypeDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString testoEngine(const QVariant &v, int tipo)
{
    if (v.isNull())
        return QString();
    if (tipo == report::ll::TypeNumber)
        return QString::number(v.toDouble(), 'g', 17);
    if (tipo == report::ll::TypeDate)
        return QString::number(QDate(1899, 12, 30).daysTo(v.toDate()));
    return v.toString();
}
} // namespace

void StampaQuery::variabile(const QString &nome, const QVariant &valore, int tipo)
{
    const QVariant v = valoreEngine(valore, tipo);
    if (m_motore->acceptsTypedValues())
        m_motore->DefineVariableValue(nome, v);
    else
        m_motore->DefineVariableExt(nome, testoEngine(v, tipo), tipo);
}

void StampaQuery::campo(const QString &nome, const QVariant &valore, int tipo)
{
    const QVariant v = valoreEngine(valore, tipo);
    if (m_motore->acceptsTypedValues())
        m_motore->DefineFieldValue(nome, v);
    else
        m_motore->DefineFieldExt(nome, testoEngine(v, tipo), tipo);
}

void StampaQuery::campiRecord(const SorgenteStampa &s, const std::vector<QVariant> *riga, bool totali,
                              const std::vector<double> &somme)
{
    for (size_t i = 0; i < s.colonne.size(); ++i) {
        const ColonnaStampa &c = s.colonne[i];
        const QVariant v = riga && size_t(c.indice) < riga->size() ? (*riga)[size_t(c.indice)] : QVariant();
        campo(c.campo.name, v, tipoEngine(c.campo));
    }
    campo(QStringLiteral("TipoRiga"), totali ? QStringLiteral("TOTALI") : QStringLiteral("DETTAGLI"),
          report::ll::TypeText);
    if (s.conTotali())
        for (size_t i = 0; i < s.colonne.size(); ++i)
            if (s.colonne[i].totale)
                campo(QStringLiteral("Totale.") + s.colonne[i].campo.name, somme[i], report::ll::TypeNumber);
}

bool StampaQuery::avvia(const QString &progetto, const QString &messaggioMancante)
{
    if (!QFileInfo(progetto).isFile()) {
        ui::warning(messaggioMancante);
        m_motore->JobClose();
        return false;
    }
    if (m_motore->PrintStart(report::ll::ProjectList, progetto, report::ll::DestPreview) < 0) {
        ui::warning(QStringLiteral("Attenzione: il file ") + progetto +
                    QStringLiteral(" non è un report valido per questa query\nSugg.: controllare i campi con totali alla "
                                   "fine.\n\n") +
                    m_motore->lastError());
        m_motore->JobClose();
        return false;
    }
    m_motore->PrintSetOption(report::ll::OptionCopies, report::ll::OptionHidden);
    if (m_motore->PrintOptionsDialog(m_padre, QStringLiteral("Configurazione parametri di stampa")) != 0) {
        m_motore->PrintAbort();
        m_motore->PrintEnd(0);
        m_motore->JobClose();
        return false;
    }
    return true;
}

void StampaQuery::chiudi(bool mostra, const QString &progetto)
{
    while (m_motore->PrintFieldsEnd() == report::ll::RepeatData) {
    }
    if (!mostra)
        m_motore->PrintAbort();
    const int fine = m_motore->PrintEnd(0);
    if (mostra && fine >= 0) {
        m_motore->PreviewDisplay(progetto, QString(), m_padre);
        m_motore->PreviewDeleteFiles(progetto, QString());
    } else if (fine < 0 && fine != report::ll::UserAbort) {
        ui::error(m_motore->lastError());
    }
    m_motore->JobClose();
}

bool StampaQuery::StampaAvanzata(const SorgenteStampa &s, const QString &progetto, const QString &titolo,
                                 const QString &note, bool numeraPagine)
{
    const bool totali = s.conTotali();
    std::vector<double> somme(s.colonne.size(), 0.0);
    std::vector<platform::Importo> esatte(s.colonne.size());
    m_motore->JobOpen();
    auto variabili = [&] {
        variabile(QStringLiteral("NumeraPagine"), numeraPagine ? QStringLiteral("Si") : QStringLiteral("No"),
                  report::ll::TypeText);
        variabile(QStringLiteral("Titolo"), titolo, report::ll::TypeText);
        variabile(QStringLiteral("Note"), note, report::ll::TypeText);
    };
    variabili();
    campiRecord(s, nullptr, false, somme);
    if (!avvia(progetto, QStringLiteral("Attenzione: file ") + progetto +
                             QStringLiteral(" non trovato, impossibile continuare")))
        return false;
    int esito = m_motore->Print();
    bool annullato = esito == report::ll::UserAbort;
    auto stampa = [&] {
        int r = m_motore->PrintFields();
        while (r == report::ll::RepeatData) {
            variabili();
            m_motore->Print();
            r = m_motore->PrintFields();
        }
        return r;
    };
    if (!annullato) {
        // A source whose read is stopped prints nothing.
        const bool letta = s.scorri([&](const std::vector<QVariant> &riga) {
            if (totali)
                for (size_t i = 0; i < s.colonne.size(); ++i) {
                    const ColonnaStampa &c = s.colonne[i];
                    if (!c.totale || size_t(c.indice) >= riga.size() || riga[size_t(c.indice)].isNull())
                        continue;
                    const QVariant &v = riga[size_t(c.indice)];
                    const bool esatta = c.campo.kind != db::FieldKind::Float &&
                                        !(c.campo.kind == db::FieldKind::Decimal &&
                                          c.campo.decimals() > platform::Importo::Decimals);
                    if (esatta) {
                        esatte[i] += db::toImporto(v);
                        somme[i] = esatte[i].toDouble();
                    } else {
                        somme[i] += v.toDouble();
                    }
                }
            campiRecord(s, &riga, false, somme);
            if (stampa() == report::ll::UserAbort) {
                annullato = true;
                return false;
            }
            return true;
        });
        annullato = annullato || !letta;
    }
    if (!annullato && totali) {
        campiRecord(s, nullptr, true, somme);
        annullato = stampa() == report::ll::UserAbort;
    }
    chiudi(!annullato, progetto);
    return !annullato;
}

bool StampaQuery::StampaPagine(const std::vector<GeneratorePagine::Pagina> &pagine, const QString &progetto,
                               const QString &messaggioMancante)
{
    m_motore->JobOpen();
    variabile(QStringLiteral("NumeroPagina"), 1, report::ll::TypeNumber);
    campo(QStringLiteral("NumeroPagina"), 1, report::ll::TypeNumber);
    campo(QStringLiteral("NumeroRiga"), 1, report::ll::TypeNumber);
    campo(QStringLiteral("TipoRiga"), QVariant(), report::ll::TypeNumber);
    campo(QStringLiteral("Descrizione"), QString(), report::ll::TypeText);
    if (!avvia(progetto, messaggioMancante))
        return false;
    bool annullato = false;
    for (const auto &p : pagine) {
        variabile(QStringLiteral("NumeroPagina"), p.numero, report::ll::TypeNumber);
        if (m_motore->Print() == report::ll::UserAbort) {
            annullato = true;
            break;
        }
        for (int i = 0; i < p.righe.size() && !annullato; ++i) {
            campo(QStringLiteral("NumeroPagina"), p.numero, report::ll::TypeNumber);
            campo(QStringLiteral("NumeroRiga"), i + 1, report::ll::TypeNumber);
            campo(QStringLiteral("TipoRiga"), QVariant(), report::ll::TypeNumber);
            campo(QStringLiteral("Descrizione"), p.righe[i], report::ll::TypeText);
            int r = m_motore->PrintFields();
            while (r == report::ll::RepeatData) {
                m_motore->Print();
                r = m_motore->PrintFields();
            }
            annullato = r == report::ll::UserAbort;
        }
        if (annullato)
            break;
    }
    chiudi(!annullato, progetto);
    return !annullato;
}

void StampaQuery::Edita(const QString &progetto, const SorgenteStampa *s, bool tipoTesto)
{
    m_motore->JobOpen();
    if (tipoTesto || !s) {
        campo(QStringLiteral("Descrizione"), QStringLiteral("Riga di prova"), report::ll::TypeText);
    } else {
        variabile(QStringLiteral("NumeraPagine"), QStringLiteral("Si"), report::ll::TypeText);
        variabile(QStringLiteral("Titolo"), QString(), report::ll::TypeText);
        variabile(QStringLiteral("Note"), QString(), report::ll::TypeText);
        campiRecord(*s, nullptr, false, std::vector<double>(s->colonne.size(), 0.0));
    }
    m_motore->DefineLayout(m_padre, QStringLiteral("Design Lists"), report::ll::ProjectList, progetto);
    m_motore->JobClose();
}

} // namespace querytool
