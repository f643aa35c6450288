/*
 * Builds page 1 from the list CampiPagina1 returns: the constructor makes a control and a caption
 * per entry, lays them out three to a row and files them by column name, which is how the other
 * methods find them. Inizializza then fills the lists that come from the database. Values go in
 * through mostra or imposta and come out through testo. Decoders turn codes into descriptions
 * through Descrivi, DecodificaConto and DecodificaPagamento. Sessione must be set before
 * Inizializza or a lookup of a non-empty code, and Inizializza must run before imposta can match
 * an expense or zone code.
 */
#include "parties/windows/Pagina1Base.h"
#include "parties/windows/DescrizionePagina1.h"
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
#include "framework/widgets/Campi.h"
#include "ledger/TDataModuleQuadrel.h"
#include "framework/forms/TTabellaForm.h"
#include "parties/LettureSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/TDataModuleOrvane.h"
#include "parties/TSelJyxPhoto.h"
#include "parties/windows/IbanForm.h"
#include "parties/windows/InsSDIForm.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <algorithm>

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

// A combo box in a font of its own. Qt builds a combo's popup list at every
// change of its font; this one takes its font as it is made, before there is
// any popup (the popup, when made, takes the combo's font).
class ComboCarattere : public QComboBox {
public:
    ComboCarattere(QWidget *parent, const QFont &f) : QComboBox(parent)
    {
        // setFont delivers the FontChange event before it returns, so the flag needs to be up only
        // around this call; later font changes take the normal QComboBox path.
        m_soloCarattere = true;
        setFont(f);
        m_soloCarattere = false;
    }

protected:
    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::FontChange && m_soloCarattere) {
            // Skips QComboBox's own handling but keeps QWidget's, so the event still reaches the
            // base widget.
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
    // Compared by class name because QStyleSheetStyle is private to Qt and cannot be named in a
    // cast.
    return qstrcmp(stile->className(), "QStyleSheetStyle") == 0;
}

// A caption of page 1: a flat button whose size hint is measured once per
// text, font, style and resolution in the process (every customer or
// supplier window shows the same fifty captions; Qt measures each new
// button's text anew).
class Didascalia : public QPushButton {
public:
    Didascalia(const QString &testo, QWidget *parent) : QPushButton(testo, parent) {}

    QSize sizeHint() const override
    {
        // The size is measured anew after a text change, which sends no event handled here, or
        // after changeEvent has emptied it.
        if (m_misura.isEmpty() || m_testo != text())
            m_misura = misura();
        return m_misura;
    }

protected:
    void changeEvent(QEvent *e) override
    {
        // An invalid QSize counts as empty, so the next sizeHint measures again with the new font
        // or style.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            m_misura = QSize();
        QPushButton::changeEvent(e);
    }

private:
    // What a stored size depends on besides the text, which is the key of the hash. The style is
    // known by its meta-object, so two instances of one style class share their sizes.
    struct Misura {
        QFont carattere;
        const QMetaObject *stile;
        int dpi;
        bool piatto, predefinito;
        QSize misura;
    };

    QSize misura() const
    {
        // Kept to the end of the process (fonts outlive no application).
        static auto *misure = new QHash<QString, std::vector<Misura>>;
        // Set before the early return below, so that sizeHint sees the text as measured under a
        // style sheet too.
        m_testo = text();
        const QMetaObject *stile = style()->metaObject();
        if (conFoglioDiStile(stile))
            return QPushButton::sizeHint();
        const QFont f = font();
        const int dpi = logicalDpiY();
        // The few variants of one text are searched in turn; a caption that matches none of them
        // adds its own.
        std::vector<Misura> &v = (*misure)[m_testo];
        for (const Misura &m : v)
            if (m.stile == stile && m.dpi == dpi && m.piatto == isFlat() && m.predefinito == autoDefault() &&
                m.carattere == f)
                return m.misura;
        v.push_back({f, stile, dpi, isFlat(), autoDefault(), QPushButton::sizeHint()});
        return v.back().misura;
    }

    // Mutable because sizeHint is const and yet fills them; m_testo is the text m_misura was taken
    // for.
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
    // The text size is a run of zeros, "00000" for 5 characters, plus 8 pixels; the style then
    // adds its own frame and margins. Letters wider than a digit may therefore not all fit.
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
    // The length is part of the match, since one font and style serve fields of different lengths.
    for (const Misura &m : *misure)
        if (m.caratteri == caratteri && m.stile == stile && m.dpi == dpi && m.carattere == f)
            return m.larghezza;
    misure->push_back({f, stile, dpi, caratteri, misura()});
    return misure->back().larghezza;
}

QFont carattereZone()
{
    QFont f(QStringLiteral("Courier New"));
    // Where Courier New is not installed the hint asks for another fixed-width font; with a
    // proportional one the columns of the zone list would not line up.
    f.setStyleHint(QFont::Monospace);
    return f;
}
} // namespace

using namespace pagina1;

// The labels must exist before the table of descriptions copies their pointers, and the controls
// before the decoders look them up by column. Nothing here reads the database, so Sessione,
// Lettura and Orvane can be set after construction.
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
    // For suppliers the last two pointers are null; accanto then returns null and such a column is
    // laid out like one without a description.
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
    // Height of a line edit made just for measuring; the notes below are sized as two of these.
    const int altezzaRiga = QLineEdit().sizeHint().height();
    for (const Campo &c : campi) {
        // Skips cells covered by a note in the row above. A note at position 4 marks 4 + 3 = 7,
        // the same column one row down, so the field that would go to 7 goes to 8.
        while (occupate.contains(i))
            ++i;
        const bool nota = c.controllo == Controllo::Memo && c.colonna != QLatin1String("RAGSOC");
        QWidget *w = nullptr;
        switch (c.controllo) {
        case Controllo::Edit: {
            auto *e = new QLineEdit(this);
            // A length of 0 means no limit of the page's own, and Qt's default stays.
            if (c.lunghezza > 0)
                e->setMaxLength(c.lunghezza);
            // Fields with the rule SolaLettura stay read-only in the edit frame as well.
            e->setReadOnly(!modificabile || c.regola == Regola::SolaLettura);
            w = e;
            break;
        }
        case Controllo::Memo: {
            auto *m = new QPlainTextEdit(this);
            m->setReadOnly(!modificabile);
            // Tab moves on to the next control instead of typing a tab into the text.
            m->setTabChangesFocus(true);
            m->setFixedHeight(c.colonna == "RAGSOC" ? 40 : 2 * altezzaRiga);
            if (c.lunghezza > 0)
                LimitaMemo(m, c.lunghezza);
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
        // The column name is the key for controllo, testo, imposta and the decoders; a second
        // entry with the same column would replace the first here.
        m_controlli.insert(c.colonna, w);
        auto *b = new Didascalia(c.etichetta, this);
        // Drops the control's prefix, five letters for Combo and Check and four otherwise:
        // "EditConto" becomes "ButtonConto".
        b->setObjectName(QStringLiteral("Button") + c.nome.mid(c.nome.startsWith("Combo") || c.nome.startsWith("Check") ? 5 : 4));
        b->setFlat(true);
        b->setAutoDefault(false);
        // Captions stay out of the Tab order and do not take the focus when clicked; the click
        // hands it to the control instead.
        b->setFocusPolicy(Qt::NoFocus);
        if (c.colonna == QLatin1String("TESTOSEGNALAZIONE"))
            m_didascaliaSegnalazione = b;
        m_didascalie.insert(c.colonna, b);
        connect(b, &QPushButton::clicked, w, [w] { w->setFocus(); });
        // Each field takes two grid columns, caption then control. Position 7 gives row 2 and
        // column 2, so its control stands in column 3.
        const int riga = i / perRiga, colonna = (i % perRiga) * 2;
        // A long caption shares its control's cell rather than widening its
        // whole column of captions (which would narrow every field).
        const bool didascaliaLunga = c.etichetta.size() > 16 && c.colonna != QLatin1String("TESTOSEGNALAZIONE");
        QHBoxLayout *cella = nullptr;
        if (didascaliaLunga) {
            cella = new QHBoxLayout;
            cella->setContentsMargins(0, 0, 0, 0);
            cella->setSpacing(spaziatura);
            cella->addWidget(b);
            // The cell spans the caption and control columns together, so the long caption does
            // not set the width of the caption column.
            g->addLayout(cella, riga, colonna, 1, 2);
        } else {
            g->addWidget(b, riga, colonna, Qt::AlignLeft);
        }
        if (QLabel *d = accanto(c.colonna)) {
            // A code beside its description shows whole: the code's box is as
            // wide as its longest value (a date for the creation and update
            // fields), the description takes the rest.
            int caratteri = 0;
            // A length from 1 to 16 is used as it is; otherwise a DATA column counts as 10
            // characters. In the remaining cases, and for controls that are not line edits, 0
            // leaves the width free and the box shares the space with the description one to two.
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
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
            // Reserves the cell below, which the two-row span has just covered; without this the
            // next row would put a field on top of the note.
            occupate.insert(i + perRiga);
        } else {
            g->addWidget(w, riga, colonna + 1);
        }
        ++i;
    }
    // Counts a note's lower cell that comes right after the last field. With the last field at 8
    // and a note at 6, position 9 is taken, i becomes 10 and the page has (10 + 2) / 3 = 4 rows,
    // not 3.
    while (occupate.contains(i))
        ++i;
    // The empty row after the last one takes the spare height, so the fields stay together at the
    // top.
    g->setRowStretch((i + perRiga - 1) / perRiga, 1);
    // The control columns 1, 3 and 5 share the spare width equally; the caption columns keep to
    // their content.
    for (int k = 0; k < perRiga; ++k)
        g->setColumnStretch(k * 2 + 1, 1);
    setProperty("righe", (i + perRiga - 1) / perRiga);

    // Ties a code's line edit to its label through a decoder whose timer runs at the given
    // interval. Columns that are not line edits, or have no label (the two customer-only ones on a
    // supplier page), are passed over. The lookups capture the page and read its session when
    // called, not now.
    auto dec = [this](const QString &colonna, QLabel *display, int ms, std::function<QString(const QString &)> f) {
        auto *e = edit(colonna);
        if (!e || !display)
            return;
        auto *d = new TDecodificatore(this, {e}, display, [f](const QStringList &c, QString &t) {
            // The decoder watches a single edit, so the first code is the only one. True is
            // returned even when nothing was found, with an empty text.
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
    // Without a transaction of the window's own this falls back to the session's default one, so
    // Sessione must then be set.
    return Lettura ? *Lettura : Sessione->IBDatabase1.defaultTransaction();
}

// Null when the page has no such column or its control is not a line edit; callers have to check.
QLineEdit *Pagina1Base::edit(const QString &colonna) const { return qobject_cast<QLineEdit *>(controllo(colonna)); }

// Gives a check box as "1" or "0" and a combo box as the text shown, not its code. For ZONA that
// is the padded code with its description, so the result cannot be handed back to imposta. An
// unknown column gives an empty string.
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

namespace {
// The length the user may type into a column's field (0: no limit).
int lunghezzaDi(bool clienti, const QString &colonna)
{
    for (const Campo &c : CampiPagina1(clienti))
        if (c.colonna == colonna)
            return c.lunghezza;
    return 0;
}
} // namespace

void Pagina1Base::mostra(const QString &colonna, const QString &valore)
{
    // A stored value longer than the field (written by another program) is
    // taken whole: cut, the next store would write it back cut.
    if (auto *e = qobject_cast<QLineEdit *>(controllo(colonna))) {
        // The limit must be raised before setText, which cuts to the current maximum: with a
        // length of 30 and a stored value of 35 characters it becomes 35.
        if (const int n = lunghezzaDi(m_clienti, colonna); n > 0)
            e->setMaxLength(std::max<int>(n, int(valore.size())));
        e->setText(valore);
        return;
    }
    if (auto *m = qobject_cast<QPlainTextEdit *>(controllo(colonna))) {
        MostraInMemo(m, valore, true);
        return;
    }
    // Only line edits and memos have a length to stretch; check and combo boxes are set the usual
    // way.
    imposta(colonna, valore);
}

// Sets a value under the field's own limit, unlike mostra. For a combo box the value is the stored
// code, which is looked up to find the entry. A column the page does not have is ignored.
void Pagina1Base::imposta(const QString &colonna, const QString &valore)
{
    QWidget *w = controllo(colonna);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // Brings the limit back after mostra may have raised it for a longer value; a text over
        // the limit is then cut by setText.
        if (const int n = lunghezzaDi(m_clienti, colonna); n > 0)
            e->setMaxLength(n);
        e->setText(valore);
    }
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        MostraInMemo(m, valore, false);
    else if (auto *k = qobject_cast<QCheckBox *>(w))
        k->setChecked(valore.trimmed() == QLatin1String("1"));
    else if (auto *k = qobject_cast<QComboBox *>(w)) {
        for (const Campo &c : CampiPagina1(m_clienti)) {
            if (c.colonna != colonna)
                continue;
            // A value missing from a fixed list selects the first entry. A missing expense or zone
            // code gives index -1 instead, so no entry is selected and the value is kept below.
            if (c.regola == Regola::Lista)
                k->setCurrentIndex(std::max<int>(0, int(c.valori.indexOf(valore))));
            else if (c.regola == Regola::SpeseIncasso)
                k->setCurrentIndex(m_codiciSpese.indexOf(valore));
            else if (c.regola == Regola::Zona)
                k->setCurrentIndex(valore.isEmpty() ? 0 : m_descrZone.indexOf(valore));
        }
        // Keeps a code that has no entry in the list, by column, since the combo box itself cannot
        // hold it; a later value that is found removes it.
        if (k->currentIndex() < 0)
            m_fuoriElenco.insert(colonna, valore);
        else
            m_fuoriElenco.remove(colonna);
    }
}

// Line edits go through imposta so that a limit raised by mostra is lowered too. Combo boxes go to
// their first entry, which Inizializza makes the blank one for expenses and zones.
void Pagina1Base::pulisci()
{
    for (auto it = m_controlli.begin(); it != m_controlli.end(); ++it) {
        if (qobject_cast<QLineEdit *>(it.value()))
            imposta(it.key(), QString()); // empty, with its own length again
        else if (auto *m = qobject_cast<QPlainTextEdit *>(it.value()))
            MostraInMemo(m, QString(), false); // empty, with its own length again
        else if (auto *k = qobject_cast<QCheckBox *>(it.value()))
            k->setChecked(false);
        else if (auto *k = qobject_cast<QComboBox *>(it.value()))
            k->setCurrentIndex(0);
    }
}

// Each database list is filled in step with its list of codes, so that entry n of the combo box
// belongs to code n; imposta relies on this. Both start with a blank at 0, which stands for no
// choice. Errors of the expense and zone readings are not caught here and reach the caller.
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
            // The code is padded or cut to 10 characters so that the descriptions line up in the
            // fixed-width font; the list used for matching keeps it whole.
            k->addItem(v.codice.leftJustified(10, QLatin1Char(' '), true) + " - " + v.descrizione);
            m_descrZone << v.codice;
        }
    }
    // The user names are optional: with no user database, or when reading it fails, the page still
    // opens and NomeUtente returns an empty name for numbers it does not have.
    m_codiciUtenti.clear();
    m_nomiUtenti.clear();
    if (Sessione->userDatabaseOk()) {
        try {
            for (const VoceLista &v : LettureSoggetti::Utenti(Sessione->IBDatabaseUser)) {
                m_codiciUtenti << v.codice;
                m_nomiUtenti << v.descrizione;
            }
        } catch (const db::Error &) {
        }
    }
}

QString Pagina1Base::NomeUtente(const QString &numero) const
{
    // The two user lists run in parallel, so the position of the number is that of the name. An
    // empty number gives no name, even if the list held an empty code.
    const int i = m_codiciUtenti.indexOf(numero.trimmed());
    return i >= 0 && !numero.trimmed().isEmpty() ? m_nomiUtenti.value(i) : QString();
}

void Pagina1Base::ApplicaScript(const QString &file)
{
    // A script beside the program may add or change controls of the page.
    delete m_script;
    m_script = new TFormaXFScript(this, platform::hostFolder() + QStringLiteral("Script/") + file);
    try {
        // A standard exception from the script is shown to the user and goes no further, so a
        // faulty script does not keep the window from opening.
        m_script->Applica();
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore interno durante l'applicazione dello script FormaXF:\n") +
                  QString::fromUtf8(e.what()));
    }
}


QString Pagina1Base::Descrivi(const dbutil::Codifica &dove, const QString &codice)
{
    // An empty code is answered without going to the database, so clearing a field costs no query.
    if (codice.isEmpty())
        return {};
    try {
        return dbutil::LeggiDescrizione(Sessione->IBDatabase1, dove, codice).testo();
    } catch (const db::Error &) {
        // Any db::Error ends here, so the caller cannot tell a failed reading from a code that was
        // not found.
        return {}; // a table this archive does not have: nothing to show
    }
}

QString Pagina1Base::DecodificaConto(const QString &codice)
{
    if (codice.isEmpty())
        return {};
    // With the hook active its answer is final: an empty result is not looked up again in PCONTI.
    if (Orvane && Orvane->HookAttivo(TDataModuleOrvane::DecodificaPConti))
        return Orvane->DecodificaDescrizionePContiEst(codice);
    return Descrivi({"PCONTI"}, codice);
}

QString Pagina1Base::DecodificaPagamento(const QString &codice)
{
    if (codice.isEmpty())
        return {};
    // Same order as for accounts: the external function if its hook is active, otherwise the
    // table, here with the code passed as text.
    if (Orvane && Orvane->HookAttivo(TDataModuleOrvane::DecodificaPagamenti))
        return Orvane->DecodificaDescrizionePagamentEst(codice);
    return Descrivi({.tabella = "PAGAMENT", .codiceComeTesto = true}, codice);
}

} // namespace parties
