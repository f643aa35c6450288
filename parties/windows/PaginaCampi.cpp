/*
 * Builds a page of database fields from a list of CampoPagina descriptions, shows a record in it
 * and turns what the controls hold back into column assignments. The constructor creates one
 * control per description, and the other methods find it again by column name. Values come in
 * through mostra (stored data, kept whole) or imposta (held to the field's length), and testo
 * reads them back for Assegnazioni. Lists have to be loaded with CaricaLista before a record is
 * shown, because codes are matched against m_liste at that moment. m_valori keeps the code
 * wherever a control can't show it itself. A separate modal dialog lists the tags known in the
 * technical notes.
 */
#include "parties/windows/PaginaCampi.h"

#include "contracts/QXVDescrittore.h"
#include "framework/forms/TTabellaForm.h"

#include <algorithm>
#include <stdexcept>
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Library.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace parties {

// Picks the assignment builder from the field's scrittura. Only the date and decimal conversions
// can refuse the text; their result is passed on as the return value. The two flag kinds are set
// by exactly "1", which is what testo returns for a ticked box, and any other text counts as not
// set.
bool AssegnazioneCampo(const CampoPagina &c, const QString &testo, TAssegnazione &out)
{
    switch (c.scrittura) {
    case Scrittura::Testo:
        out = Testo(c.colonna, testo);
        return true;
    case Scrittura::ComeDigitato:
        out = ComeDigitato(c.colonna, testo);
        return true;
    case Scrittura::Data:
        return Data(c.colonna, testo, out);
    case Scrittura::Decimale:
        return Decimale(c.colonna, testo, out);
    case Scrittura::FlagNumero:
        out = FlagNumero(c.colonna, testo == QLatin1String("1"));
        return true;
    case Scrittura::FlagUnoONull:
        out = FlagUnoONull(c.colonna, testo == QLatin1String("1"));
        return true;
    case Scrittura::Codice:
        out = Lista(c.colonna, testo);
        return true;
    }
    return false;
}

QString RicercaOrvane(int utente, const QXVDescrittore &d)
{
    return ledger::TDataModuleQuadrel::RicercaQXVSilenziosa(utente, d.testo());
}

namespace {
// Class entries are padded to a fixed width in CaricaLista, and their descriptions line up only in
// a fixed-pitch font.
QFont carattereFisso()
{
    QFont f(QStringLiteral("Courier New"));
    // The hint lets Qt choose another monospaced family where Courier New is not installed.
    f.setStyleHint(QFont::Monospace);
    return f;
}

// The property of a memo that holds the length of the text last loaded.
const char *const LunghezzaCaricata = "lunghezzaCaricata";

// A memo in which the user types at most `lunghezza` characters; a longer
// text loaded into it stays whole.
void limita(QPlainTextEdit *m, int lunghezza)
{
    // A length of zero or less means the memo has no limit.
    if (lunghezza <= 0)
        return;
    // The limit is worked out at each change, because the loaded length differs from record to
    // record. With lunghezza 100 and a loaded text of 130 the user can edit up to 130 characters;
    // after a load of 80 the limit is 100 again. setPlainText fires textChanged once more from
    // inside the handler, but by then the text fits and the second call does nothing.
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m, lunghezza] {
        const QString t = m->toPlainText();
        const int limite = std::max(lunghezza, m->property(LunghezzaCaricata).toInt());
        if (t.size() > limite) {
            m->setPlainText(t.left(limite));
            m->moveCursor(QTextCursor::End);
        }
    });
}
} // namespace

// Creates one grid per group, then places each field in the grid its gruppo points to. That number
// must be an index into gruppi: for any other, m_griglie gives null and the grid is used without a
// check. In the read-only page list, class and country fields become line edits instead of combos.
PaginaCampi::PaginaCampi(QWidget *parent, std::vector<CampoPagina> campi, const QStringList &gruppi, bool clienti,
                         bool modificabile)
    : QWidget(parent), m_campi(std::move(campi)), m_clienti(clienti), m_modificabile(modificabile)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    for (int i = 0; i < gruppi.size(); ++i) {
        QWidget *contenitore;
        // A group without a title gets a plain widget, with no frame and no top margin.
        if (gruppi[i].isEmpty()) {
            contenitore = new QWidget(this);
        } else {
            auto *g = new QGroupBox(gruppi[i], this);
            contenitore = g;
        }
        auto *griglia = new QGridLayout(contenitore);
        griglia->setContentsMargins(4, gruppi[i].isEmpty() ? 0 : 4, 4, 2);
        griglia->setVerticalSpacing(2);
        m_griglie.insert(i, griglia);
        v->addWidget(contenitore);
    }
    // Takes up the spare height, so the groups stay packed at the top.
    v->addStretch(1);
    const int perRiga = 3;
    // Counts the fields already placed in each group; a group not met before starts at 0.
    QHash<int, int> posto;
    for (const CampoPagina &c : m_campi) {
        QWidget *w = nullptr;
        QLabel *accanto = nullptr;
        const bool elenco = c.tipo == TipoCampo::Lista || c.tipo == TipoCampo::Classe || c.tipo == TipoCampo::TipoPaese;
        if (c.tipo == TipoCampo::Memo) {
            auto *m = new QPlainTextEdit(this);
            m->setReadOnly(!modificabile);
            // Tab moves on to the next control instead of being typed into the text.
            m->setTabChangesFocus(true);
            m->setFixedHeight(c.colonna.startsWith(QLatin1String("DRAGSOC")) ? 40 : 56);
            limita(m, c.lunghezza);
            w = m;
        } else if (c.tipo == TipoCampo::Check) {
            auto *k = new QCheckBox(this);
            k->setEnabled(modificabile);
            w = k;
        } else if (elenco && modificabile) {
            auto *k = new QComboBox(this);
            if (c.tipo == TipoCampo::Classe)
                k->setFont(carattereFisso());
            // These choices are fixed here and do not pass through m_liste, so testo and imposta
            // treat this kind by its text rather than by index.
            if (c.tipo == TipoCampo::TipoPaese)
                k->addItems({QString(), QStringLiteral("C"), QStringLiteral("E")});
            w = k;
        } else {
            QLineEdit *e = (c.tipo == TipoCampo::Data && modificabile) ? new TEditData(this) : new QLineEdit(this);
            // Only the starting limit: imposta sets it again with each value it writes.
            if (c.lunghezza > 0)
                e->setMaxLength(c.lunghezza);
            e->setReadOnly(!modificabile);
            w = e;
        }
        w->setObjectName(c.nome);
        if (c.tipo == TipoCampo::CodiceIva) {
            accanto = new QLabel(this);
            accanto->setObjectName(QStringLiteral("StaticCodIvaAbituale"));
            StaticCodIvaAbituale = accanto;
            auto *e = qobject_cast<QLineEdit *>(w);
            // The lookup goes through Cerca, which answers with an empty text when there is no
            // session or the read fails, so the decoder can be created before Sessione is
            // assigned. The cast to QLineEdit holds because this kind of field always takes the
            // line edit branch above.
            DecodificatoreIva = new TDecodificatore(this, {e}, accanto, [this](const QStringList &codici, QString &t) {
                t = Cerca({.tabella = "CODIVA", .colonna = "DESCRIZIONERIDOTTA", .codiceComeTesto = true},
                          codici.first());
                return true;
            });
            DecodificatoreIva->timer()->setInterval(400);
        } else if (c.tipo == TipoCampo::Classe && !modificabile && clienti) {
            // In the customers' read-only page the code stands alone in its field; imposta fills
            // this label with the matching description.
            accanto = new QLabel(this);
            accanto->setObjectName(QStringLiteral("StaticDescr") + c.colonna);
            m_descrizioniClasse.insert(c.colonna, accanto);
        }
        if (accanto) {
            accanto->setMinimumWidth(80);
            // With the Ignored policy a long description does not widen the page; the label shares
            // the space that is there, down to 80 pixels.
            accanto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            accanto->setFrameShape(QFrame::StyledPanel);
        }
        m_controlli.insert(c.colonna, w);
        auto *b = new QPushButton(c.etichetta, this);
        // Swaps the prefix of the control's name for "Button": five letters go for Combo and
        // Check, otherwise four, which fits Edit and Memo. "ComboX" and "EditX" both give
        // "ButtonX".
        b->setObjectName(QStringLiteral("Button") + c.nome.mid(c.nome.startsWith(QLatin1String("Combo")) ||
                                                                       c.nome.startsWith(QLatin1String("Check"))
                                                                   ? 5
                                                                   : 4));
        b->setFlat(true);
        // Without this, Enter inside a dialog could press a caption. NoFocus likewise keeps
        // captions out of the Tab order, and a click hands the focus to the field.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, w, [w] { w->setFocus(); });
        m_didascalie.insert(c.colonna, b);
        QGridLayout *g = m_griglie.value(c.gruppo);
        // Each field takes two grid columns, caption then control, three fields to a row. The
        // fifth field of a group has i = 4, so it goes in row 1 with its caption in column 2 and
        // its control in column 3.
        const int i = posto[c.gruppo]++;
        const int riga = i / perRiga, colonna = (i % perRiga) * 2;
        g->addWidget(b, riga, colonna, Qt::AlignLeft);
        if (accanto) {
            auto *h = new QHBoxLayout;
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(w, 1);
            h->addWidget(accanto, 2);
            g->addLayout(h, riga, colonna + 1);
        } else {
            g->addWidget(w, riga, colonna + 1);
        }
    }
    // Only the control columns (1, 3 and 5) stretch; the captions keep their natural width.
    for (QGridLayout *g : std::as_const(m_griglie))
        for (int k = 0; k < perRiga; ++k)
            g->setColumnStretch(k * 2 + 1, 1);
}

db::Transaction &PaginaCampi::lettura() const
{
    // With no transaction of its own the page reads through the session's default one, so Sessione
    // must be set whenever Lettura is null.
    return Lettura ? *Lettura : Sessione->IBDatabase1.defaultTransaction();
}

// Returns null for an unknown column. The pointer leads into m_campi and is good only while that
// vector is left unchanged.
const CampoPagina *PaginaCampi::campo(const QString &colonna) const
{
    for (const CampoPagina &c : m_campi)
        if (c.colonna == colonna)
            return &c;
    return nullptr;
}

// Gives null both for an unknown column and for one whose control is not a line edit.
QLineEdit *PaginaCampi::edit(const QString &colonna) const { return qobject_cast<QLineEdit *>(controllo(colonna)); }

QString PaginaCampi::etichetta(const QString &colonna) const
{
    QPushButton *b = didascalia(colonna);
    if (!b)
        return {};
    // Drops the mnemonic marker, so the caption can be quoted in a message.
    QString t = b->text();
    t.remove(QLatin1Char('&'));
    return t;
}

// Returns the value to store, not always what is on screen: lists give the code behind the chosen
// entry and check boxes give "1" or "0". A column without a control gives an empty text.
QString PaginaCampi::testo(const QString &colonna) const
{
    const QWidget *w = controllo(colonna);
    const CampoPagina *c = campo(colonna);
    if (auto *k = qobject_cast<const QComboBox *>(w)) {
        if (c && c->tipo == TipoCampo::TipoPaese)
            return k->currentText();
        const int i = k->currentIndex();
        // A stored code the list does not hold selects nothing: kept as it was.
        if (i < 0)
            return m_valori.value(colonna);
        // Row 0 of the combo is the blank one, so row i stands for codici[i - 1]: with codes A and
        // B, row 2 gives B and row 0 gives an empty text.
        const QStringList codici = m_liste.value(c ? c->lista : QString()).codici;
        return i > 0 && i <= codici.size() ? codici.value(i - 1) : QString();
    }
    if (auto *e = qobject_cast<const QLineEdit *>(w)) {
        // The read-only line edit shows the description, so the code has to come from m_valori.
        if (c && c->tipo == TipoCampo::Lista && !m_modificabile)
            return m_valori.value(colonna);
        return e->text();
    }
    if (auto *m = qobject_cast<const QPlainTextEdit *>(w))
        return m->toPlainText();
    if (auto *k = qobject_cast<const QCheckBox *>(w))
        return k->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

// Counterpart of testo. Does nothing for a column that has no control or no description. The
// length limits depend on m_mostra, which mostra raises around its call.
void PaginaCampi::imposta(const QString &colonna, const QString &valore)
{
    QWidget *w = controllo(colonna);
    const CampoPagina *c = campo(colonna);
    if (!w || !c)
        return;
    if (auto *k = qobject_cast<QComboBox *>(w)) {
        if (c->tipo == TipoCampo::TipoPaese) {
            k->setCurrentIndex(k->findText(valore));
            return;
        }
        if (valore.isEmpty()) {
            k->setCurrentIndex(0);
            return;
        }
        // The shift by one skips the blank row. A code missing from the list gives -1, which
        // selects nothing, and m_valori then lets testo return that code unchanged.
        const int i = m_liste.value(c->lista).codici.indexOf(valore);
        k->setCurrentIndex(i >= 0 ? i + 1 : -1);
        m_valori.insert(colonna, valore);
        return;
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (c->tipo == TipoCampo::Lista && !m_modificabile) {
            // The view shows the description of the code.
            m_valori.insert(colonna, valore);
            const Lista l = m_liste.value(c->lista);
            const int i = l.codici.indexOf(valore);
            e->setText(i >= 0 ? l.voci.value(i) : QString());
            return;
        }
        // The limit must be set before the text, since setText cuts to the current maximum. For a
        // field of 30 and a stored value of 42, mostra raises it to 42; the next shorter value, or
        // a plain imposta, brings it back to 30.
        if (c->lunghezza > 0)
            e->setMaxLength(std::max<int>(c->lunghezza, m_mostra ? int(valore.size()) : 0));
        e->setText(valore);
        // Only class fields of the customers' read-only page have such a label; for other columns
        // the lookup gives null.
        if (QLabel *d = m_descrizioniClasse.value(colonna))
            d->setText(DescrizioneClasse(c->lista, valore));
        return;
    }
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        // Has to come before setPlainText, which fires textChanged at once: the handler set up in
        // limita reads this property to decide where to cut.
        m->setProperty(LunghezzaCaricata, m_mostra ? int(valore.size()) : 0);
        m->setPlainText(valore);
    } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
        // Trimming accepts a "1" padded with blanks, as fixed-width columns return it.
        k->setChecked(valore.trimmed() == QLatin1String("1"));
    }
}

// Empties the fields; check boxes keep their state unless ancheCaselle is true.
void PaginaCampi::pulisci(bool ancheCaselle)
{
    for (const CampoPagina &c : m_campi) {
        QWidget *w = controllo(c.colonna);
        if (auto *k = qobject_cast<QCheckBox *>(w)) {
            if (ancheCaselle)
                k->setChecked(false);
        } else if (auto *k = qobject_cast<QComboBox *>(w)) {
            k->setCurrentIndex(0);
        } else {
            // Going through imposta also resets the length limit, the code held in m_valori and
            // the class description, which clearing the control alone would leave behind.
            imposta(c.colonna, QString());
        }
    }
}

void PaginaCampi::mostra(const QString &colonna, const QString &valore)
{
    // A stored value longer than the field (written by another program) is
    // taken whole: cut, the next store would write it back cut.
    m_mostra = true;
    imposta(colonna, valore);
    m_mostra = false;
}

// Every described column is read from the row. The lists must already be loaded, otherwise codes
// find no entry to select or describe.
void PaginaCampi::MostraRiga(const TRigaCorrente &riga)
{
    for (const CampoPagina &c : m_campi)
        mostra(c.colonna, riga.testo(c.colonna));
}

// Collects the assignments in the order of the descriptions, leaving out fields that includi
// rejects; an empty function takes them all. The first value that cannot be converted throws with
// the field's caption, so the caller never gets a partial result.
Frammento PaginaCampi::Assegnazioni(const std::function<bool(const CampoPagina &)> &includi) const
{
    Frammento f;
    for (const CampoPagina &c : m_campi) {
        if (includi && !includi(c))
            continue;
        TAssegnazione a;
        if (!AssegnazioneCampo(c, testo(c.colonna), a))
            throw std::runtime_error(QStringLiteral("Valore non valido per \"%1\"").arg(etichetta(c.colonna)).toStdString());
        f.push_back(a);
    }
    return f;
}

// Reads a list once and gives it to all the fields that use its name. Call it before showing a
// record: refilling a combo drops its selection and leaves the blank row current.
void PaginaCampi::CaricaLista(const QString &nome, const LetturaLista &leggi)
{
    Lista l;
    // One class field using the list is enough to have all its entries formatted as code plus
    // description.
    bool classe = false;
    for (const CampoPagina &c : m_campi)
        if (c.lista == nome && c.tipo == TipoCampo::Classe)
            classe = true;
    try {
        for (const VoceLista &v : leggi(Sessione->IBDatabase1, lettura())) {
            l.codici << v.codice;
            if (classe) {
                // The code is padded or cut to exactly 10 characters, so "AB" becomes "AB", eight
                // blanks, " - " and the description. The cut affects only the display, as codici
                // holds the whole code.
                l.voci << v.codice.leftJustified(10, QLatin1Char(' '), true) + QStringLiteral(" - ") + v.descrizione;
                l.descrizioni1 << v.descrizione;
            } else {
                l.voci << v.descrizione;
            }
        }
    } catch (const db::Error &e) {
        // A failed read does not stop the page: the message is shown and the list is stored with
        // whatever was gathered, possibly nothing.
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante la lettura di una lista:\n"), e));
    }
    m_liste.insert(nome, l);
    // The read-only page has no combos to fill; it looks entries up in m_liste when a value is
    // set.
    if (!m_modificabile)
        return;
    for (const CampoPagina &c : m_campi) {
        if (c.lista != nome)
            continue;
        if (auto *k = qobject_cast<QComboBox *>(controllo(c.colonna))) {
            k->clear();
            // The blank row stands for "no code" and is the reason for the shift by one in testo
            // and imposta.
            k->addItem(QString());
            k->addItems(l.voci);
        }
    }
}

// Relies on descrizioni1 running parallel to codici, which CaricaLista ensures only for class
// lists; for other lists, and for unknown codes, the result is empty.
QString PaginaCampi::DescrizioneClasse(const QString &lista, const QString &classe) const
{
    const Lista l = m_liste.value(lista);
    const int i = l.codici.indexOf(classe);
    return i >= 0 ? l.descrizioni1.value(i) : QString();
}

// A database error is treated like a code that was not found, so a lookup made while the user
// types never interrupts with a message.
QString PaginaCampi::Cerca(const dbutil::Codifica &dove, const QString &codice) const
{
    if (codice.isEmpty() || !Sessione)
        return {};
    try {
        return dbutil::LeggiDescrizione(Sessione->IBDatabase1, dove, codice).testo();
    } catch (const db::Error &) {
        return {};
    }
}

// --- the tag help of the technical notes -------------------------------------------

void MostraHelpTagNoteTecniche(QWidget *parent, bool clienti)
{
    // The title bar has no close button. The dialog lives on the stack and owns the widgets and
    // layouts created below, so they go when the function returns.
    QDialog d(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    d.setObjectName(clienti ? QStringLiteral("THelpTagNoteTecCliForm") : QStringLiteral("THelpTagNoteTecForForm"));
    d.setWindowTitle(QStringLiteral("Help tag note tecniche"));
    // The folder and the relative path are joined as they are, with no separator added. If the
    // icon is not there the dialog keeps its default one.
    const QString icona = platform::hostFolder() + QStringLiteral("Grafica/TURVAMEX.ICO");
    if (QFile::exists(icona))
        d.setWindowIcon(QIcon(icona));
    auto *v = new QVBoxLayout(&d);
    v->addWidget(new QLabel(QStringLiteral("Tag riconosciuti nelle note tecniche:"), &d));
    auto *g = new QGridLayout;
    // Customers get the full table of tags, suppliers only the one about the second description.
    const QList<QPair<QString, QString>> righe =
        clienti
            ? QList<QPair<QString, QString>>{
                  {"<PREZZIINDDT=SI>", ": Propone in automatico i prezzi nella stampa DDT"},
                  {"<PREZZIINDDT=NO>", ": Toglie in automatico i prezzi nella stampa DDT"},
                  {"<PARTENZA=Codice>", ": Agganciando un cliente nei DDT riporta automaticamente la partenza"},
                  {"<ASPETTOBENI=Codice>", ": Agganciando un cliente nei DDT riporta automaticamente l'aspetto beni"},
                  {"<CAUSALETRASPORTO=Codice>", ": Agganciando un cliente nei DDT riporta automaticamente la causale"},
                  {"<TIPODOCUMENTO=TipoDoc>",
                   ": Agganciando un cliente nei DDT riporta automaticamente il tipo documento"},
                  {"<RIBALT. DDT FATTURE=Tutto / Righe con articoli / Righe con articoli e desc. agg. / Righe con "
                   "quantità>",
                   ": Questa opzione setta\nautomaticamente l'opzione di ribaltamento nella generazione fatture da DDT"},
                  {"<TRASPORTO A CURA DEL=Mittente / Destinatario / Vettore>",
                   ": Agganciando un cliente nei DDT riporta automaticamente il tipo trasporto"},
                  {"<DESCRIZIONE2 NEI DOC=SI>", ": Agganciando un articolo nel testo di un documento associato a "
                                                "questo cliente verrà riportata la descrizione 2"},
                  {"<TIPO ESPLOSIONE DISTINTA=1 / 2 / 3 / 4 / 5 / 6 / 7 / 8>",
                   ": Agganciando un articolo con distinta nel testo di un documento associato a questo\ncliente "
                   "verrà proposto di default il tipo riporto articolo"},
                  {"<NOTECONSEGNA=...>", ": Agganciando un cliente nei DDT riporta automaticamente le note di consegna"}}
            : QList<QPair<QString, QString>>{
                  {"<DESCRIZIONE2 NEI DOC=SI>", ": Agganciando un articolo nel testo di un documento associato a "
                                                "questo fornitore verrà riportata la descrizione 2"}};
    int r = 0;
    for (const auto &[tag, spiegazione] : righe) {
        // A read-only line edit rather than a label lets the user select and copy the tag; the
        // cursor at 0 keeps the start of a long tag in view.
        auto *e = new QLineEdit(tag, &d);
        e->setReadOnly(true);
        e->setMinimumWidth(260);
        e->setCursorPosition(0);
        g->addWidget(e, r, 0);
        auto *l = new QLabel(spiegazione, &d);
        l->setWordWrap(true);
        l->setMaximumWidth(700);
        g->addWidget(l, r, 1);
        ++r;
    }
    v->addLayout(g);
    auto *ok = new QPushButton(QStringLiteral("Ok"), &d);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(ok);
    v->addLayout(h);
    ui::execModal(&d);
}

} // namespace parties
