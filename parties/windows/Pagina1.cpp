/*
 * Builds the first page of a customer or supplier from the field table CampiPagina1 and keeps a
 * map from column name to control, through which values are read and written. Pagina1Base lays out
 * the grid and decodes codes into descriptions; one subclass shows the current row read-only with
 * its QR code, the other edits it, checks it and turns it into a store fragment. Inizializza has
 * to run before a row is loaded, because the lists filled there translate stored values into combo
 * positions. Editing goes from one of the Setta methods through the checks on leaving a field to
 * Memorizza.
 */
#include "parties/windows/Pagina1.h"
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
#include "parties/SelJyxPhoto.h"
#include "parties/windows/IbanForm.h"
#include "parties/windows/InsSDIForm.h"
#include "platform/core/Formats.h"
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

namespace {
const QStringList conDescrizione{"NATURAGIURIDICA", "CONTO", "CONTROPARTITAABITUALE", "CODICEPAGAMENTO", "NSBANCA",
                                 "INTESTATARIOFATTURA", "ALTROSOGGETTO"};

QLabel *descrizione(QWidget *parent, const QString &nome)
{
    auto *l = new QLabel(parent);
    l->setObjectName(nome);
    // A long description is cut, never widens the page.
    l->setMinimumWidth(100);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

// A combo box in a font of its own. Qt builds a combo's popup list at every
// change of its font; this one takes its font as it is made, before there is
// any popup (the popup, when made, takes the combo's font).
class ComboCarattere : public QComboBox {
public:
    ComboCarattere(QWidget *parent, const QFont &f) : QComboBox(parent)
    {
        // The flag is up only while setFont runs: the FontChange event then reaches the override
        // below, which hands it to QWidget and skips QComboBox's handling. Later font changes find
        // the flag down and take the ordinary way.
        m_soloCarattere = true;
        setFont(f);
        m_soloCarattere = false;
    }

protected:
    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::FontChange && m_soloCarattere) {
            QWidget::changeEvent(e);
            return;
        }
        QComboBox::changeEvent(e);
    }

private:
    bool m_soloCarattere = false;
};

// Measures taken under a style sheet depend on its rules: never kept.
bool conFoglioDiStile(const QMetaObject *stile)
{
    return qstrcmp(stile->className(), "QStyleSheetStyle") == 0;
}

// A caption of page 1: a flat button whose size hint is measured once per
// text, font, style and resolution in the process (every customer or
// supplier window shows the same fifty captions; Qt measures each new
// button's text anew).
class Didascalia : public QPushButton {
public:
    Didascalia(const QString &testo, QWidget *parent) : QPushButton(testo, parent) {}

    // The size is kept per button and measured again when the text differs from the one measured.
    // changeEvent drops it on a font or style change by storing QSize(), which counts as empty
    // here.
    QSize sizeHint() const override
    {
        if (m_misura.isEmpty() || m_testo != text())
            m_misura = misura();
        return m_misura;
    }

protected:
    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            m_misura = QSize();
        QPushButton::changeEvent(e);
    }

private:
    struct Misura {
        QFont carattere;
        const QMetaObject *stile;
        int dpi;
        bool piatto, predefinito;
        QSize misura;
    };

    // Looks for an earlier measurement with the same text, style class, resolution, flat and
    // auto-default state and font, and asks QPushButton only when there is none. A second button
    // with equal caption and settings gets the stored size. A style sheet bypasses the shared
    // store, though sizeHint still keeps the result in the button.
    QSize misura() const
    {
        // Kept to the end of the process (fonts outlive no application).
        static auto *misure = new QHash<QString, std::vector<Misura>>;
        m_testo = text();
        const QMetaObject *stile = style()->metaObject();
        if (conFoglioDiStile(stile))
            return QPushButton::sizeHint();
        const QFont f = font();
        const int dpi = logicalDpiY();
        std::vector<Misura> &v = (*misure)[m_testo];
        for (const Misura &m : v)
            if (m.stile == stile && m.dpi == dpi && m.piatto == isFlat() && m.predefinito == autoDefault() &&
                m.carattere == f)
                return m.misura;
        v.push_back({f, stile, dpi, isFlat(), autoDefault(), QPushButton::sizeHint()});
        return v.back().misura;
    }

    mutable QString m_testo;
    mutable QSize m_misura;
};

// The width of a line edit that shows `caratteri` digits whole, measured
// once per font, style, resolution and length in the process.
int LarghezzaCodice(QLineEdit *e, int caratteri)
{
    struct Misura {
        QFont carattere;
        const QMetaObject *stile;
        int dpi, caratteri, larghezza;
    };
    // Width of as many zeros as the code has characters, plus 8 pixels, passed through the style
    // so that the frame is added. For 10 characters that is ten zeros, 8 pixels and the frame.
    const auto misura = [e, caratteri] {
        QStyleOptionFrame o;
        o.initFrom(e);
        const QSize testo(e->fontMetrics().horizontalAdvance(QString(caratteri, QLatin1Char('0'))) + 8,
                          e->fontMetrics().height());
        return e->style()->sizeFromContents(QStyle::CT_LineEdit, &o, testo, e).width();
    };
    static auto *misure = new std::vector<Misura>;
    const QMetaObject *stile = e->style()->metaObject();
    if (conFoglioDiStile(stile))
        return misura();
    const QFont f = e->font();
    const int dpi = e->logicalDpiY();
    for (const Misura &m : *misure)
        if (m.caratteri == caratteri && m.stile == stile && m.dpi == dpi && m.carattere == f)
            return m.larghezza;
    misure->push_back({f, stile, dpi, caratteri, misura()});
    return misure->back().larghezza;
}

// The style hint makes Qt prefer another fixed-pitch font where Courier New is missing; the zone
// list needs one because its columns are lined up with blanks.
QFont carattereZone()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    return f;
}
} // namespace

// Creates a control and a caption for each entry of CampiPagina1, three fields per row, placed by
// the running cell number i. Without modificabile the controls come out read-only or disabled. The
// decoders are attached at the end, once the controls they look up are in the map.
Pagina1Base::Pagina1Base(QWidget *parent, bool clienti, bool modificabile)
    : QWidget(parent), m_clienti(clienti), m_modificabile(modificabile)
{
    auto *g = new QGridLayout(this);
    // Seventeen rows of fields fit a laptop's screen over the list only
    // with the fields' own frames between them.
    g->setContentsMargins(2, 1, 2, 1);
    g->setVerticalSpacing(0);
    StaticNaturaGiuridica = descrizione(this, "StaticNaturaGiuridica");
    StaticConto = descrizione(this, "StaticConto");
    StaticControPartita = descrizione(this, "StaticControPartita");
    StaticPagamento = descrizione(this, "StaticPagamento");
    StaticDescrizioneNsBanca = descrizione(this, "StaticDescrizioneNsBanca");
    StaticOpCreazione = descrizione(this, "StaticOpCreazione");
    StaticOpUltimoAgg = descrizione(this, "StaticOpUltimoAgg");
    if (clienti) {
        MemoRagSocIntestatario = descrizione(this, "MemoRagSocIntestatario");
        MemoRagSocAltroSoggetto = descrizione(this, "MemoRagSocAltroSoggetto");
    }
    const std::pair<QLatin1StringView, QLabel *> descrizioni[] = {
        {QLatin1StringView("NATURAGIURIDICA"), StaticNaturaGiuridica},
        {QLatin1StringView("CONTO"), StaticConto},
        {QLatin1StringView("CONTROPARTITAABITUALE"), StaticControPartita},
        {QLatin1StringView("CODICEPAGAMENTO"), StaticPagamento},
        {QLatin1StringView("NSBANCA"), StaticDescrizioneNsBanca},
        {QLatin1StringView("DATACREAZIONE"), StaticOpCreazione},
        {QLatin1StringView("DATAULTIMOAGGIORNAMENTO"), StaticOpUltimoAgg},
        {QLatin1StringView("INTESTATARIOFATTURA"), MemoRagSocIntestatario},
        {QLatin1StringView("ALTROSOGGETTO"), MemoRagSocAltroSoggetto}};
    const auto accanto = [&descrizioni](const QString &colonna) -> QLabel * {
        for (const auto &[c, l] : descrizioni)
            if (colonna == c)
                return l;
        return nullptr;
    };
    // The spacing between a code and its description.
    const int spaziatura = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this);
    const auto &campi = CampiPagina1(clienti);
    m_controlli.reserve(qsizetype(campi.size()));
    const int perRiga = 3;
    int i = 0;
    // A note spans two rows of its column: the page fits a laptop's screen
    // without scrolling, and the cell under the note is left to it.
    QSet<int> occupate;
    const int altezzaRiga = QLineEdit().sizeHint().height();
    for (const Campo &c : campi) {
        // Steps over cells reserved by a note above. A note in cell 4 (row 1, middle) reserves
        // cell 4 + 3 = 7, so after cell 6 the next field goes to cell 8.
        while (occupate.contains(i))
            ++i;
        const bool nota = c.controllo == Controllo::Memo && c.colonna != QLatin1String("RAGSOC");
        QWidget *w = nullptr;
        switch (c.controllo) {
        case Controllo::Edit: {
            auto *e = new QLineEdit(this);
            // In Qt this limit also cuts text set from code, so a longer stored value is shortened
            // as it is loaded.
            if (c.lunghezza > 0)
                e->setMaxLength(c.lunghezza);
            e->setReadOnly(!modificabile || c.regola == Regola::SolaLettura);
            w = e;
            break;
        }
        case Controllo::Memo: {
            auto *m = new QPlainTextEdit(this);
            m->setReadOnly(!modificabile);
            m->setTabChangesFocus(true);
            m->setFixedHeight(c.colonna == "RAGSOC" ? 40 : 2 * altezzaRiga);
            w = m;
            break;
        }
        case Controllo::Check: {
            auto *k = new QCheckBox(this);
            k->setEnabled(modificabile);
            w = k;
            break;
        }
        case Controllo::Combo: {
            // The zones' list shows code and description in columns.
            auto *k = c.regola == Regola::Zona ? new ComboCarattere(this, carattereZone()) : new QComboBox(this);
            k->addItems(c.voci);
            k->setEnabled(modificabile);
            w = k;
            break;
        }
        }
        w->setObjectName(c.nome);
        // The column name is the key under which testo, imposta and the checks find a control. Two
        // fields must not share one, or the later control would replace the earlier in the map.
        m_controlli.insert(c.colonna, w);
        auto *b = new Didascalia(c.etichetta, this);
        // Drops the control prefix from the field's name: five letters for Combo or Check, four
        // otherwise, as in Edit or Memo. A name such as ComboZona gives ButtonZona, EditCap gives
        // ButtonCap.
        b->setObjectName(QStringLiteral("Button") + c.nome.mid(c.nome.startsWith("Combo") || c.nome.startsWith("Check") ? 5 : 4));
        // Flat and auto-default are set before the caption is first measured, because the size
        // Didascalia keeps is not dropped when they change later.
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        if (c.colonna == QLatin1String("TESTOSEGNALAZIONE"))
            m_didascaliaSegnalazione = b;
        m_didascalie.insert(c.colonna, b);
        // The field is the receiver of this connection. The edit frame has to remove it from the
        // captions that open a search.
        connect(b, &QPushButton::clicked, w, [w] { w->setFocus(); });
        // Each field takes two grid columns: cell 7 lies in row 7 / 3 = 2, with the caption in
        // column 7 % 3 * 2 = 2 and the control in column 3.
        const int riga = i / perRiga, colonna = (i % perRiga) * 2;
        // A long caption shares its control's cell rather than widening its
        // whole column of captions (which would narrow every field).
        const bool didascaliaLunga = c.etichetta.size() > 16 && c.colonna != QLatin1String("TESTOSEGNALAZIONE");
        // Holds caption and control together when the caption has more than 16 characters, and is
        // null otherwise. TESTOSEGNALAZIONE is exempt whatever its length, since the edit frame
        // finds it with indexOf on the grid, which sees only widgets placed directly in the grid.
        QHBoxLayout *cella = nullptr;
        if (didascaliaLunga) {
            cella = new QHBoxLayout;
            cella->setContentsMargins(0, 0, 0, 0);
            cella->setSpacing(spaziatura);
            cella->addWidget(b);
            g->addLayout(cella, riga, colonna, 1, 2);
        } else {
            g->addWidget(b, riga, colonna, Qt::AlignLeft);
        }
        if (QLabel *d = accanto(c.colonna)) {
            // A code beside its description shows whole: the code's box is as
            // wide as its longest value (a date for the creation and update
            // fields), the description takes the rest.
            int caratteri = 0;
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                // A length of 1 to 16 fixes the width; failing that, a DATA column gets the 10
                // characters of a date; anything else gives 0 and leaves the width free. So a
                // length of 8 gives 8, a DATA column without a length gives 10, and a length of 40
                // on another column gives 0.
                caratteri = c.lunghezza > 0 && c.lunghezza <= 16 ? c.lunghezza
                            : c.colonna.startsWith(QLatin1String("DATA")) ? 10
                                                                          : 0;
                if (caratteri > 0)
                    e->setFixedWidth(LarghezzaCodice(e, caratteri));
            }
            auto *h = new QHBoxLayout;
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(spaziatura);
            h->addWidget(w, caratteri > 0 ? 0 : 1);
            h->addWidget(d, 2);
            if (cella)
                cella->addLayout(h, 1);
            else
                g->addLayout(h, riga, colonna + 1);
        } else if (cella) {
            cella->addWidget(w, 1);
        } else if (nota) {
            g->addWidget(w, riga, colonna + 1, 2, 1);
            occupate.insert(i + perRiga);
        } else {
            g->addWidget(w, riga, colonna + 1);
        }
        ++i;
    }
    while (occupate.contains(i))
        ++i;
    // The row below the last field is the one that stretches, and the subclasses put their buttons
    // there. Rounding up gives its number: 50 cells used give (50 + 2) / 3 = 17 rows, numbered 0
    // to 16, so row 17 follows them. The property set below carries this number to the subclasses.
    g->setRowStretch((i + perRiga - 1) / perRiga, 1);
    for (int k = 0; k < perRiga; ++k)
        g->setColumnStretch(k * 2 + 1, 1);
    setProperty("righe", (i + perRiga - 1) / perRiga);

    // Attaches a decoder to one code field and its label, and passes over a column or label that
    // is missing. f is captured by value because the decoder calls it after the constructor has
    // returned; ms becomes the interval of the decoder's timer.
    auto dec = [this](const QString &colonna, QLabel *display, int ms, std::function<QString(const QString &)> f) {
        auto *e = edit(colonna);
        if (!e || !display)
            return;
        auto *d = new TDecodificatore(this, {e}, display, [f](const QStringList &c, QString &t) {
            t = f(c.first());
            return true;
        });
        d->timer()->setInterval(ms);
        Decodificatori << d;
    };
    dec("NATURAGIURIDICA", StaticNaturaGiuridica, 400,
        [this](const QString &c) { return Descrivi({"NATGIU"}, c); });
    dec("CONTO", StaticConto, 400, [this](const QString &c) { return DecodificaConto(c); });
    dec("CONTROPARTITAABITUALE", StaticControPartita, 400, [this](const QString &c) { return DecodificaConto(c); });
    dec("CODICEPAGAMENTO", StaticPagamento, 400, [this](const QString &c) { return DecodificaPagamento(c); });
    dec("NSBANCA", StaticDescrizioneNsBanca, 400,
        [this](const QString &c) { return Descrivi({.tabella = "BANCHE", .codiceComeTesto = true}, c); });
    dec("INTESTATARIOFATTURA", MemoRagSocIntestatario, 1000,
        [this](const QString &c) { return Descrivi({"CLIENTI", "RAGSOC"}, c); });
    dec("ALTROSOGGETTO", MemoRagSocAltroSoggetto, 400,
        [this](const QString &c) { return Descrivi({"CLIENTI", "RAGSOC"}, c); });
}

db::Transaction &Pagina1Base::lettura() const
{
    return Lettura ? *Lettura : Sessione->IBDatabase1.defaultTransaction();
}

QLineEdit *Pagina1Base::edit(const QString &colonna) const { return qobject_cast<QLineEdit *>(controllo(colonna)); }

// Returns the content as a string whatever the control: a check box gives "1" or "0", a combo box
// its visible text, an unknown column an empty string. The visible text of a combo need not be the
// stored value, so Memorizza goes by the index instead.
QString Pagina1Base::testo(const QString &colonna) const
{
    const QWidget *w = controllo(colonna);
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(w))
        return m->toPlainText();
    if (auto *k = qobject_cast<const QCheckBox *>(w))
        return k->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *k = qobject_cast<const QComboBox *>(w))
        return k->currentText();
    return {};
}

// Writes a stored value into its control. A check box is ticked only by "1" after trimming. A
// combo needs the field's rule to turn the value into a position, hence the search through
// CampiPagina1. Setting text here does not send editingFinished, so the checks on leaving a field
// do not run while a row is loaded.
void Pagina1Base::imposta(const QString &colonna, const QString &valore)
{
    QWidget *w = controllo(colonna);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(valore);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setPlainText(valore);
    else if (auto *k = qobject_cast<QCheckBox *>(w))
        k->setChecked(valore.trimmed() == QLatin1String("1"));
    else if (auto *k = qobject_cast<QComboBox *>(w)) {
        for (const Campo &c : CampiPagina1(m_clienti)) {
            if (c.colonna != colonna)
                continue;
            // A value missing from the fixed list gives -1, which max turns into 0, the first
            // entry. For the two lists read from the archive -1 is passed on and the combo shows
            // no entry.
            if (c.regola == Regola::Lista)
                k->setCurrentIndex(std::max<int>(0, int(c.valori.indexOf(valore))));
            else if (c.regola == Regola::SpeseIncasso)
                k->setCurrentIndex(m_codiciSpese.indexOf(valore));
            else if (c.regola == Regola::Zona)
                k->setCurrentIndex(valore.isEmpty() ? 0 : m_descrZone.indexOf(valore));
        }
    }
}

// Empties the page before other data is loaded. Position 0 is the blank entry in the lists filled
// by Inizializza; in a fixed list it is the first of its voci.
void Pagina1Base::pulisci()
{
    for (auto it = m_controlli.begin(); it != m_controlli.end(); ++it) {
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            e->clear();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(it.value()))
            m->clear();
        else if (auto *k = qobject_cast<QCheckBox *>(it.value()))
            k->setChecked(false);
        else if (auto *k = qobject_cast<QComboBox *>(it.value()))
            k->setCurrentIndex(0);
    }
}

// Reads the lists that depend on the archive; it can run again, since each list is cleared before
// it is refilled. Both combos and their code lists begin with a blank entry, so position n means
// the same item in the combo and in m_codiciSpese or m_descrZone. Adding an item to one without
// the other would make Memorizza save the wrong value.
void Pagina1Base::Inizializza()
{
    if (auto *k = qobject_cast<QComboBox *>(controllo("SPESEINCASSO"))) {
        k->clear();
        k->addItem(QString());
        m_codiciSpese = QStringList{QString()};
        for (const VoceLista &v : LettureSoggetti::SpeseIncasso(Sessione->IBDatabase1, lettura())) {
            k->addItem(v.descrizione);
            m_codiciSpese << v.codice;
        }
    }
    if (auto *k = qobject_cast<QComboBox *>(controllo("ZONA"))) {
        k->clear();
        k->addItem(QString());
        m_descrZone = QStringList{QString()};
        // A zone is named by its description; its second description follows.
        for (const VoceLista &v : LettureSoggetti::Zone(Sessione->IBDatabase1, lettura())) {
            // The first column is padded or cut to 10 characters so that the second lines up: NORD
            // gets 6 blanks, a 13-letter name loses its last 3. m_descrZone keeps the uncut text,
            // which is what imposta compares and Memorizza saves.
            k->addItem(v.codice.leftJustified(10, QLatin1Char(' '), true) + " - " + v.descrizione);
            m_descrZone << v.codice;
        }
    }
    m_codiciUtenti.clear();
    m_nomiUtenti.clear();
    if (Sessione->userDatabaseOk()) {
        // A failed read of the users is passed over: NomeUtente then finds no match and the
        // operator labels stay empty.
        try {
            for (const VoceLista &v : LettureSoggetti::Utenti(Sessione->IBDatabaseUser)) {
                m_codiciUtenti << v.codice;
                m_nomiUtenti << v.descrizione;
            }
        } catch (const db::Error &) {
        }
    }
}

// The two user lists run in step, so the position of the number gives the name. Blanks around the
// number are ignored, and an empty or unknown number gives an empty name.
QString Pagina1Base::NomeUtente(const QString &numero) const
{
    const int i = m_codiciUtenti.indexOf(numero.trimmed());
    return i >= 0 && !numero.trimmed().isEmpty() ? m_nomiUtenti.value(i) : QString();
}

// Runs a file of the Script folder against this page. An earlier script object is deleted first,
// so repeated calls leave only one. A failure in Applica is reported and goes no further: the page
// is used with whatever the script had changed by then.
void Pagina1Base::ApplicaScript(const QString &file)
{
    // A script beside the program may add or change controls of the page.
    delete m_script;
    m_script = new TFormaXFScript(this, platform::hostFolder() + QStringLiteral("Script/") + file);
    try {
        m_script->Applica();
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore interno durante l'applicazione dello script FormaXF:\n") +
                  QString::fromUtf8(e.what()));
    }
}


// Common lookup behind the decoders. An empty code is answered without a query.
QString Pagina1Base::Descrivi(const dbutil::Codifica &dove, const QString &codice)
{
    if (codice.isEmpty())
        return {};
    try {
        return dbutil::LeggiDescrizione(Sessione->IBDatabase1, dove, codice).testo();
    } catch (const db::Error &) {
        return {}; // a table this archive does not have: nothing to show
    }
}

// With the hook active the description comes from Orvane alone and PCONTI is not read, even if the
// answer is empty. DecodificaPagamento follows the same pattern for payments.
QString Pagina1Base::DecodificaConto(const QString &codice)
{
    if (codice.isEmpty())
        return {};
    if (Orvane && Orvane->HookAttivo(TDataModuleOrvane::DecodificaPConti))
        return Orvane->DecodificaDescrizionePContiEst(codice);
    return Descrivi({"PCONTI"}, codice);
}

QString Pagina1Base::DecodificaPagamento(const QString &codice)
{
    if (codice.isEmpty())
        return {};
    if (Orvane && Orvane->HookAttivo(TDataModuleOrvane::DecodificaPagamenti))
        return Orvane->DecodificaDescrizionePagamentEst(codice);
    return Descrivi({.tabella = "PAGAMENT", .codiceComeTesto = true}, codice);
}

// --- view frame -------------------------------------------------------------------

TFramePagina1Edit1::TFramePagina1Edit1(QWidget *parent, bool clienti) : Pagina1Base(parent, clienti, false)
{
    setObjectName(clienti ? "FrameClientiPagina1Edit1" : "FrameFornitoPagina1Edit1");
    // The base has already filled this grid; the extra row goes under its fields and spans all 6
    // columns.
    auto *g = qobject_cast<QGridLayout *>(layout());
    const int righe = property("righe").toInt();
    ImageQR = new QLabel(this);
    ImageQR->setObjectName("ImageQR");
    ImageQR->setFixedSize(64, 64);
    ImageQR->setScaledContents(true);
    ImageQR->setVisible(false);
    ButtonJyxPhoto = new QPushButton(QStringLiteral("JyxPhoto"), this);
    ButtonJyxPhoto->setObjectName("ButtonJyxPhoto");
    ButtonJyxPhoto->setVisible(false);
    auto *riga = new QHBoxLayout;
    riga->addWidget(ImageQR);
    riga->addWidget(ButtonJyxPhoto);
    connect(ButtonJyxPhoto, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonJyxPhotoClick(); }); });
    if (!clienti) {
        StaticRegimeFiscale = descrizione(this, "StaticRegimeFiscale");
        riga->addWidget(StaticRegimeFiscale, 1);
        ButtonDatiRitenuteAcconto = new QPushButton(QStringLiteral("Dati per ritenute d'&acconto"), this);
        ButtonDatiRitenuteAcconto->setObjectName("ButtonDatiRitenuteAcconto");
        riga->addWidget(ButtonDatiRitenuteAcconto);
        // The combo is hidden because MostraRiga writes the description of the regime into
        // StaticRegimeFiscale.
        if (auto *k = qobject_cast<QComboBox *>(controllo("REGIMEFISCALE")))
            k->setVisible(false);
    }
    riga->addStretch(1);
    g->addLayout(riga, righe, 0, 1, 6);
    PopupMenuClientiPagina1 = new QMenu(this);
    PopupMenuClientiPagina1->setObjectName("PopupMenuClientiPagina1");
    Copiaclienteinritaglio1 = PopupMenuClientiPagina1->addAction(clienti ? QStringLiteral("Copia cliente in ritaglio")
                                                                         : QStringLiteral("Copia fornitore in ritaglio"));
    Incollaclientedaritaglio1 = PopupMenuClientiPagina1->addAction(
        clienti ? QStringLiteral("Incolla cliente da ritaglio") : QStringLiteral("Incolla fornitore da ritaglio"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenuClientiPagina1->popup(mapToGlobal(p)); });
    // Each change of party restarts this timer, and it fires once 200 ms after the last one.
    // Running quickly through the list therefore draws only the code where it stops.
    TimerCodice.setSingleShot(true);
    TimerCodice.setInterval(200);
    connect(&TimerCodice, &QTimer::timeout, this, [this] { disegnaQR(); });
    if (clienti)
        if (auto *k = qobject_cast<QCheckBox *>(controllo("SEGNALAZIONE")))
            connect(k, &QCheckBox::toggled, this, [this](bool on) {
                controllo("TESTOSEGNALAZIONE")->setVisible(on);
                m_didascaliaSegnalazione->setVisible(on);
            });
}

// The lists are filled first, so the script runs on a complete page. QRAttivo then decides whether
// the QR code and the photo button are shown, and also whether MostraRiga starts the timer.
void TFramePagina1Edit1::Inizializza()
{
    Pagina1Base::Inizializza();
    if (m_clienti)
        ApplicaScript(QStringLiteral("ClientiPagina1Edit1.txt"));
    QRAttivo = Sessione->ValoreTabX(QStringLiteral("AbilitaQRCliFor"), false) == QLatin1String("1");
    ImageQR->setVisible(QRAttivo);
    ButtonJyxPhoto->setVisible(QRAttivo);
}

void TFramePagina1Edit1::MostraRiga(const TRigaCorrente &riga)
{
    for (const Campo &c : CampiPagina1(m_clienti)) {
        QString v = riga.testo(c.colonna);
        imposta(c.colonna, v);
    }
    if (m_clienti) {
        // Set here as well as in the toggled handler, because a check box that keeps its state
        // sends no signal: if the first row has no warning the box is already unticked and the
        // text would stay visible.
        const bool segnala = riga.testo("SEGNALAZIONE") == QLatin1String("1");
        controllo("TESTOSEGNALAZIONE")->setVisible(segnala);
        m_didascaliaSegnalazione->setVisible(segnala);
    } else {
        StaticRegimeFiscale->setText(DescrizioneRegimeFiscale(riga.testo("REGIMEFISCALE")));
    }
    StaticOpCreazione->setText(NomeUtente(riga.testo("OP1")));
    StaticOpUltimoAgg->setText(NomeUtente(riga.testo("OP2")));
    const QString codice = riga.testo("CODICE");
    // Showing the same party again keeps the drawn code; only a different CODICE restarts the
    // timer.
    if (QRAttivo && codice != m_codice) {
        m_codice = codice;
        TimerCodice.start();
    }
}

// The kind of party goes in front of the code, so customer 123 becomes CLI123 and supplier 123
// becomes FOR123. With an empty code or no session nothing opens.
void TFramePagina1Edit1::ButtonJyxPhotoClick()
{
    auto *e = qobject_cast<QLineEdit *>(controllo(QStringLiteral("CODICE")));
    const QString codice = e ? e->text().trimmed() : QString();
    if (codice.isEmpty() || !Sessione)
        return;
    TSelJyxPhoto foto;
    foto.SettaSessione(Sessione);
    foto.CodiceItem = (m_clienti ? QStringLiteral("CLI") : QStringLiteral("FOR")) + codice;
    foto.SelezionaFoto();
}

// Runs from the timer and draws the code kept by MostraRiga, with the same CLI or FOR prefix as
// the photos. An empty code clears the picture, so the previous party's QR does not stay beside an
// empty row.
void TFramePagina1Edit1::disegnaQR()
{
    if (m_codice.isEmpty()) {
        ImageQR->clear();
        return;
    }
    const QImage img = CreaBitmapQRCode((m_clienti ? "CLI" : "FOR") + m_codice, 10);
    ImageQR->setPixmap(QPixmap::fromImage(img));
}

// --- edit frame ---------------------------------------------------------------------

TFramePagina1Edit2::TFramePagina1Edit2(QWidget *parent, bool clienti) : Pagina1Base(parent, clienti, true)
{
    // Adds the button bar, the checks on leaving a field and the searches to the editable page.
    // The result of edit() is used below without a test, so CampiPagina1 must keep PI, CF,
    // CODICEIBAN, CODICEBANCA, CONTO and CONTROPARTITAABITUALE as edit fields, and
    // SDI_PERFATTURAELETTRONICA for customers.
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
        connect(qobject_cast<QCheckBox *>(controllo("SEGNALAZIONE")), &QCheckBox::toggled, this,
                [this] { aggiornaSegnalazione(); });
        connect(edit("SDI_PERFATTURAELETTRONICA"), &QLineEdit::editingFinished, this, [this] { CheckSDI(); });
    }
    // In a dialog an auto-default button could take the Enter typed in a field.
    for (QPushButton *b : {ButtonConto, ButtonIBAN})
        b->setAutoDefault(false);
    riga->addStretch(1);
    g->addWidget(BarraPulsanti, righe, 0, 1, 6);
    connect(ButtonIBAN, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonIBANClick(); }); });
    connect(edit("PI"), &QLineEdit::editingFinished, this, [this] { ui::guard([this] { UscitaPi(); }); });
    connect(edit("CF"), &QLineEdit::editingFinished, this, [this] { ui::guard([this] { UscitaCf(); }); });
    connect(edit("CODICEIBAN"), &QLineEdit::editingFinished, this, [this] { ui::guard([this] { UscitaIBAN(); }); });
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
    for (const auto &[colonna, azione] : ricerche) {
        QPushButton *b = didascalia(QLatin1String(colonna));
        if (!b)
            continue;
        b->disconnect(this);
        // The base connected the caption with its field as receiver, so disconnecting from this
        // page does not reach that handler. This call names no receiver and removes it; otherwise
        // a click would run the focus handler besides the search.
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
        // The position is read before the widget leaves the grid; the new row of text and buttons
        // then takes the same cell and span.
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
        // The last item of the bar is the stretch, so the button goes in just before it and stays
        // beside the others.
        riga->insertWidget(riga->count() - 1, ButtonDatiRitenuteAcconto);
        connect(ButtonDatiRitenuteAcconto, &QPushButton::clicked, this,
                [this] { ui::guard([this] { ButtonDatiRitenuteAccontoClick(); }); });
    }
}

// Enter is consumed here and turned into a move of the focus. Losing the focus makes CODICEBANCA
// send editingFinished, which runs DecodificaBanca; if the key went on, the field would act on
// Enter itself as well.
bool TFramePagina1Edit2::eventFilter(QObject *o, QEvent *e)
{
    if (o == edit("CODICEBANCA") && e->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent *>(e)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            controllo("DESCRIZIONEBANCA")->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return Pagina1Base::eventFilter(o, e);
}

// Fills a search descriptor and asks for the column ritorno of the chosen row. The same column
// with valore places the search on the present value, and a filter, when given, applies to CODICE.
// Ricerca, if set, stands in for RicercaOrvane and receives the same descriptor.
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
    if (!filtro.isEmpty()) {
        d.ConFiltro = true;
        d.FiltroValore = filtro;
        d.FiltroCampo = QStringLiteral("CODICE");
    }
    d.Posiziona = {{ritorno, valore}};
    if (Ricerca)
        return Ricerca(d);
    return RicercaOrvane(Sessione->GetNumUser(), d);
}

void TFramePagina1Edit2::ButtonPagamentoClick()
{
    QLineEdit *e = edit("CODICEPAGAMENTO");
    e->setFocus();
    // The hook's answer replaces the field whatever it is, while the table search below leaves the
    // field alone when it gives nothing back.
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
    // DecodificaBanca fills only empty fields, so the data of the previous bank is emptied first;
    // otherwise the new code would stand beside the old ABI and CAB. NSBANCA is not in this list
    // and keeps what it holds.
    for (const char *c : {"DESCRIZIONEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE", "SWIFT"})
        imposta(QLatin1String(c), QString());
    // setText does not send editingFinished, hence the direct call after it.
    e->setText(v);
    DecodificaBanca();
}

void TFramePagina1Edit2::ButtonNsBancaClick()
{
    QLineEdit *e = edit("NSBANCA");
    // Our own banks only, where the archive marks them.
    const QString filtro = LettureSoggetti::FiltroNostreBanche(Sessione->IBDatabase1);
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
    // Position 0 is the blank entry, so an empty value is passed for it. The search gives back
    // DESCRIZIONE rather than CODICE, because m_descrZone and the saved row name a zone by its
    // description.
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
    // This local cerca hides the method of the same name. The search function is supplied by the
    // ledger and may be unset; the field then stays as it is after a warning.
    const auto &cerca = ledger::finestreContabili().CercaSottoconto;
    if (!cerca) {
        ui::warning(ledger::MsgNonDisponibile());
        return;
    }
    ledger::TDataModuleQuadrel dm(nullptr, Sessione);
    const QString codice = cerca(this, dm, e->text());
    if (!codice.isEmpty())
        e->setText(codice);
}

void TFramePagina1Edit2::ButtonDescrizioneSinteticaClick()
{
    QLineEdit *e = edit("DESCRIZIONESINTETICA");
    e->setFocus();
    // Proposes the first 20 characters of RAGSOC, and only into an empty field, so a description
    // already typed is kept.
    if (e->text().isEmpty())
        e->setText(platform::primiCaratteri(testo("RAGSOC"), 20));
}

// n picks the stored text: 1 reads TestoClienti1, 2 reads TestoClienti2. It replaces the whole
// note.
void TFramePagina1Edit2::ButtonTestoSegnalazioneClick(int n)
{
    imposta("TESTOSEGNALAZIONE", Sessione->GetV(QStringLiteral("TestoClienti") + QString::number(n)));
}

void TFramePagina1Edit2::ButtonDatiRitenuteAccontoClick()
{
    // The dialog works on the supplier's current row, so it needs the RigaCorrente callback.
    // Accepting it also ticks ESISTERITENUTAACC on the page; cancelling leaves the tick as it was.
    if (m_clienti || !RigaCorrente)
        return;
    TDaRitAccForm f(this, RigaCorrente(), Sessione);
    if (ui::execModal(&f) == QDialog::Accepted)
        imposta("ESISTERITENUTAACC", QStringLiteral("1"));
}

void TFramePagina1Edit2::Inizializza()
{
    Pagina1Base::Inizializza();
    if (m_clienti)
        ApplicaScript(QStringLiteral("ClientiPagina1Edit2.txt"));
}

// Shows or hides the warning text, its caption and its two buttons according to the check box. The
// two Setta methods call it themselves, because loading a row that leaves the box unchanged sends
// no toggled signal.
void TFramePagina1Edit2::aggiornaSegnalazione()
{
    const bool on = qobject_cast<QCheckBox *>(controllo("SEGNALAZIONE"))->isChecked();
    controllo("TESTOSEGNALAZIONE")->setVisible(on);
    m_didascaliaSegnalazione->setVisible(on);
    for (QPushButton *b : {ButtonTestoSegnalazione1, ButtonTestoSegnalazione2})
        if (b)
            b->setVisible(on);
}

// A field is locked only if it holds something, so a missing number can still be entered for a
// locked customer. The texts are tested at the moment of the call, so the row has to be loaded
// first. Passing false unlocks all three.
void TFramePagina1Edit2::bloccaDatiFiscali(bool blocco)
{
    for (const char *c : {"PI", "PIESTERA", "CF"}) {
        QLineEdit *e = edit(QLatin1String(c));
        e->setReadOnly(blocco && !e->text().isEmpty());
    }
}

// The fields are emptied first, then the code, today's date and whatever the row already holds are
// put in. For suppliers only OP1 is read; if no row is found the rest of the page stays empty.
void TFramePagina1Edit2::SettaPerInserimento(const QString &codice)
{
    AvvisatoUnaVolta = false;
    pulisci();
    imposta("CODICE", codice);
    imposta("DATACREAZIONE", fmt::dateToStr(QDate::currentDate()));
    bloccaDatiFiscali(false);
    // The new row may already carry data (made from a VAT number).
    const QString colonne = m_clienti ? QStringLiteral("OP1,RAGSOC,PFCOGNOME,PFNOME,PI,CF,INDIRIZZO,NUMEROCIVICO,CAP,"
                                                       "CITTA,PROVINCIA,CODICEPAESE")
                                      : QStringLiteral("OP1");
    const QHash<QString, QString> riga =
        LettureSoggetti::Colonne(Sessione->IBDatabase1, m_clienti, codice, colonne.split(','));
    if (!riga.isEmpty()) {
        StaticOpCreazione->setText(NomeUtente(riga.value("OP1")));
        // The first name in the list is OP1, which feeds the operator label, so mid(1) leaves the
        // columns that fill a field.
        if (m_clienti)
            for (const QString &c : colonne.split(',').mid(1))
                imposta(c, riga.value(c));
    }
    if (m_clienti)
        aggiornaSegnalazione();
}

void TFramePagina1Edit2::SettaPerEditazione(const TRigaCorrente &riga)
{
    // The flag belongs to one party: a notice given for the previous one must not let this one's
    // CF pass without its own.
    AvvisatoUnaVolta = false;
    pulisci();
    for (const Campo &c : CampiPagina1(m_clienti))
        imposta(c.colonna, riga.testo(c.colonna));
    StaticOpCreazione->setText(NomeUtente(riga.testo("OP1")));
    StaticOpUltimoAgg->setText(NomeUtente(riga.testo("OP2")));
    if (m_clienti) {
        aggiornaSegnalazione();
        // Locking is for customers only and needs both the setting BloccoPICFCliConFatt at "1" and
        // a customer with invoices. The invoices are looked up only when the setting is on.
        bool blocco = false;
        if (DataModule && DataModule->ValoreTabX(QStringLiteral("BloccoPICFCliConFatt"), false) == QLatin1String("1"))
            blocco = LettureSoggetti::ClienteConFatture(Sessione->IBDatabase1, riga.testo("CODICE"));
        bloccaDatiFiscali(blocco);
    }
}

// Checks PI on leaving the field, only while InModifica says the page is being edited. The warning
// and setFocus can move the focus and so bring editingFinished again; m_rientro makes such nested
// calls return at once.
void TFramePagina1Edit2::UscitaPi()
{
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

// A valid fiscal code passes in silence, and a value that fails both checks warns and takes the
// focus back each time. A value that is a VAT number instead holds the user once: the first exit
// warns, returns the focus and sets AvvisatoUnaVolta; the second finds it set, clears it and lets
// the user go on.
void TFramePagina1Edit2::UscitaCf()
{
    if (!InModifica || !InModifica() || testo("CF").isEmpty() || m_rientro)
        return;
    QString msg, msgPi;
    if (ControllaCodiceFiscale(testo("CF"), true, msg))
        return;
    m_rientro = true;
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
    // The outcome is read from msg, not from the return value.
    ControllaIBAN(testo("CODICEIBAN"), msg);
    if (!msg.isEmpty()) {
        m_rientro = true;
        edit("CODICEIBAN")->setFocus();
        ui::warning(msg);
        m_rientro = false;
    }
}

// Warns but returns true in every case, so a code of another length can still be saved: 6
// characters give the message and pass. An empty code brings no message.
bool TFramePagina1Edit2::CheckSDI()
{
    const QString sdi = testo("SDI_PERFATTURAELETTRONICA");
    if (!sdi.isEmpty() && sdi.size() != 7)
        ui::warning(QStringLiteral("SDI deve essere di 7 caratteri"));
    return true;
}

// Replaces the typed account by the code that the hook, when active, or else the ledger gives back
// for it. The field is written only when that code differs. An account the ledger cannot decode
// stays as typed, without a message here.
void TFramePagina1Edit2::UscitaConto(QLineEdit *e)
{
    const QString t = e->text();
    if (t.isEmpty())
        return;
    if (Orvane && Orvane->HookAttivo(TDataModuleOrvane::NormalizzaPConti)) {
        const QString n = Orvane->NormalizzaPContiEst(t);
        if (n != t)
            e->setText(n);
        return;
    }
    ledger::TDataModuleQuadrel dm(nullptr, Sessione);
    QString codice = t, descrizione;
    if (dm.DecodificaConto(codice, descrizione) && codice != t)
        e->setText(codice);
}

// Completes the bank data from the bank table. Only empty fields are filled, so what the user
// typed stays. An unknown code changes nothing.
void TFramePagina1Edit2::DecodificaBanca()
{
    const QString codice = testo("CODICEBANCA");
    if (codice.isEmpty())
        return;
    try {
        const auto banca = LettureSoggetti::Banca(Sessione->IBDatabase1, codice);
        if (!banca)
            return;
        // The branch is added and the whole is cut to 55 characters: description BANCA with
        // agenzia 3 becomes "BANCA Ag. 3".
        if (testo("DESCRIZIONEBANCA").isEmpty()) {
            QString d = banca->descrizione;
            if (!banca->agenzia.isEmpty())
                d += " Ag. " + banca->agenzia;
            imposta("DESCRIZIONEBANCA", platform::primiCaratteri(d, 55));
        }
        const QPair<const char *, QString> copie[] = {{"CODICEBANCAABI", banca->abi},
                                                      {"CODICESPORTELLOCAB", banca->cab},
                                                      {"NCONTOCORRENTE", banca->contoCorrente},
                                                      {"NSBANCA", banca->nostraBancaCollegata}};
        for (const auto &[campo, valore] : copie)
            if (testo(QLatin1String(campo)).isEmpty())
                imposta(QLatin1String(campo), valore);
    } catch (const db::Error &) {
        // An archive without the bank table or its columns: nothing to take.
    }
}

void TFramePagina1Edit2::ButtonIBANClick()
{
    // The dialog works on copies: the four values go in before it opens and come back only on
    // acceptance, so cancelling changes nothing on the page.
    TIbanForm f(this);
    f.EditCodiceBancaABI->setText(testo("CODICEBANCAABI"));
    f.EditCodiceSportelloCAB->setText(testo("CODICESPORTELLOCAB"));
    f.EditCIN->setText(testo("CIN"));
    f.EditCodIBAN->setText(testo("CODICEIBAN"));
    if (ui::execModal(&f) == QDialog::Accepted) {
        imposta("CODICEBANCAABI", f.EditCodiceBancaABI->text());
        imposta("CODICESPORTELLOCAB", f.EditCodiceSportelloCAB->text());
        imposta("CIN", f.EditCIN->text());
        imposta("CODICEIBAN", f.EditCodIBAN->text());
    }
    edit("CODICEIBAN")->setFocus();
}

void TFramePagina1Edit2::ButtonSDIClick()
{
    TInsSDIForm f;
    // The present code is offered for correction. On acceptance the form has already checked the 7
    // characters, so the text is taken as it is.
    f.SetSDI(testo("SDI_PERFATTURAELETTRONICA"));
    if (ui::execModal(&f) == QDialog::Accepted)
        imposta("SDI_PERFATTURAELETTRONICA", f.GetSDI());
    edit("SDI_PERFATTURAELETTRONICA")->setFocus();
}

// Checks the page and, if nothing blocks, fills frammento. ok falls to false at the first blocking
// fault and the later blocking checks are skipped, so the user meets them one at a time. On false
// the caller's frammento is untouched; on true it holds, in table order, an entry for each column
// marked memorizza unless its rule is SolaLettura.
bool TFramePagina1Edit2::Memorizza(Frammento &frammento)
{
    // Without a callback the page counts as visible. On a hidden page a failed check warns but
    // does not move the focus.
    const bool visibile = !PaginaVisibile || PaginaVisibile();
    auto fuoco = [&](const char *c) {
        if (visibile)
            controllo(QLatin1String(c))->setFocus();
    };
    bool ok = true;
    QString msg;
    if (m_clienti && !testo("PERCSCONTO").isEmpty()) {
        bool intero = false;
        // Whole numbers only: "10" passes, also with blanks around it, while "10,5" and "abc" stop
        // the save. An empty discount is not checked.
        testo("PERCSCONTO").trimmed().toLongLong(&intero);
        if (!intero) {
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
        // A value that fails as a fiscal code but passes as a VAT number does not stop the save;
        // only failing both does.
        if (ControllaPartitaIVA(testo("CF"), msgPi)) {
            AvvisatoUnaVolta = !AvvisatoUnaVolta;
        } else {
            ui::warning(msg);
            fuoco("CF");
            ok = false;
        }
    }
    if (ok && !testo("PI").isEmpty()) {
        // Only a warning: ok stays true, so a number already used by another party can be saved.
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
    if (m_clienti)
        CheckSDI();
    if (!ok)
        return false;
    frammento.clear();
    for (const Campo &c : CampiPagina1(m_clienti)) {
        if (!c.memorizza)
            continue;
        const QWidget *w = controllo(c.colonna);
        switch (c.regola) {
        case Regola::Testo:
            frammento.push_back(Testo(c.colonna, testo(c.colonna)));
            break;
        case Regola::Codice:
            frammento.push_back(Codice(c.colonna, testo(c.colonna)));
            break;
        case Regola::Flag:
            frammento.push_back(Flag(c.colonna, testo(c.colonna) == QLatin1String("1")));
            break;
        case Regola::FlagNumero:
            frammento.push_back(FlagNumero(c.colonna, testo(c.colonna) == QLatin1String("1")));
            break;
        case Regola::Lista: {
            const int i = qobject_cast<const QComboBox *>(w)->currentIndex();
            // Position 0 and the no-selection position -1 are saved as empty. From 1 on, the value
            // at the same position of valori is taken, not the text shown.
            frammento.push_back(Lista(c.colonna, i > 0 ? c.valori.value(i) : QString()));
            break;
        }
        case Regola::SpeseIncasso: {
            const auto *k = qobject_cast<const QComboBox *>(w);
            // The combo shows the description, so the code comes from m_codiciSpese at the same
            // position: entry 2 saves the second code read. With no entry selected the visible
            // text is empty and so is the value.
            frammento.push_back(Testo(c.colonna, k->currentText().isEmpty() ? QString() : m_codiciSpese.value(k->currentIndex())));
            break;
        }
        case Regola::Zona: {
            const auto *k = qobject_cast<const QComboBox *>(w);
            // What is saved is the full description from m_descrZone, not the padded and cut text
            // of the combo.
            frammento.push_back(Lista(c.colonna, k->currentText().isEmpty() ? QString() : m_descrZone.value(k->currentIndex())));
            break;
        }
        case Regola::SolaLettura:
            break;
        }
    }
    return true;
}

} // namespace parties
