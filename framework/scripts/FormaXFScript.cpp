/*
 * Changes a window from a text script: entries are split into a name and a body and become new
 * widgets, placement changes and property settings on the target's descendants.
 * ApplicaScriptFormaXF calls Applica, which loads the lines into m_righe; Sezione then picks out
 * the lines for each of the three applica methods. They run in a fixed order, so that later
 * sections can address controls the first one created. A duplicate name, a bad number or an
 * unknown data source throws EFormaXF and ends the run, and the changes made before it stay.
 */
#include "framework/scripts/FormaXFScript.h"

#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStringDecoder>
#include <QToolButton>

using namespace formaxf;

// QCheckBox has no read-only state of its own: the flag is kept for ReadOnly(), and mouse events
// go past the box while it stays enabled and keeps its normal look.
void TDBCheckBox::SetReadOnly(bool r)
{
    m_readOnly = r;
    setAttribute(Qt::WA_TransparentForMouseEvents, r);
}

namespace {

// Descendants of the target named `nome` (case-insensitive), in creation order.
QList<QWidget *> componenti(QWidget *target, const QString &nome)
{
    QList<QWidget *> r;
    const auto tutti = target->findChildren<QWidget *>();
    for (QWidget *w : tutti)
        if (!nome.isEmpty() && w->objectName().compare(nome, Qt::CaseInsensitive) == 0)
            r << w;
    return r;
}

// Searches every QObject below the target, not just widgets, so it finds data sources too. Null
// when the name is empty or nothing matches.
QObject *ultimoOggetto(QWidget *target, const QString &nome)
{
    QObject *r = nullptr;
    const auto tutti = target->findChildren<QObject *>();
    for (QObject *o : tutti)
        if (!nome.isEmpty() && o->objectName().compare(nome, Qt::CaseInsensitive) == 0)
            r = o;
    return r;
}

// The value of a placement key: from the key's first occurrence to the next
// ";" or the end. False when the key does not occur.
bool valoreChiave(const QString &voci, QChar chiave, QString &valore)
{
    // The search is case-sensitive, so callers pass upper-case text. In "P1;L10;T+5;" the key L
    // gives "10".
    const int i = voci.indexOf(chiave);
    if (i < 0)
        return false;
    const int fine = voci.indexOf(QLatin1Char(';'), i + 1);
    valore = voci.mid(i + 1, fine < 0 ? -1 : fine - i - 1);
    return true;
}

int intero(const QString &testo)
{
    // The whole text must be a number that fits an int. An empty value fails too, so an entry with
    // a bare "L;" throws.
    bool ok = false;
    const int v = testo.toInt(&ok);
    if (!ok)
        throw EFormaXF(QStringLiteral("'%1' non è un valore intero valido").arg(testo));
    return v;
}

// "+n" adds, "-n" subtracts, anything else is the new value.
int nuovoValore(int corrente, const QString &v)
{
    // From a current 20, "+5" gives 25, "-5" gives 15 and "5" gives 5. A leading minus is always a
    // subtraction, never a negative position.
    if (v.startsWith(QLatin1Char('+')))
        return corrente + intero(v.mid(1));
    if (v.startsWith(QLatin1Char('-')))
        return corrente - intero(v.mid(1));
    return intero(v);
}

// "0", "" and values that sort before "0" mean the target; otherwise the
// last component named "PANEL" + value, the target when there is none.
QWidget *genitore(QWidget *target, const QString &valore)
{
    // The comparison is one of text, not of numbers: "10" sorts after "0" and looks for PANEL10.
    if (valore.isEmpty() || valore <= QLatin1String("0"))
        return target;
    const auto trovati = componenti(target, QStringLiteral("PANEL") + valore);
    return trovati.isEmpty() ? target : trovati.last();
}

// Applies the keys in the order L, T, W, H, whatever their order in the script. Each step reads
// the current geometry again and changes one value, so a missing key leaves its value alone. A bad
// number throws with the earlier keys already applied.
void posiziona(QWidget *w, const QString &voci)
{
    QString v;
    if (valoreChiave(voci, QLatin1Char('L'), v))
        w->move(nuovoValore(w->x(), v), w->y());
    if (valoreChiave(voci, QLatin1Char('T'), v))
        w->move(w->x(), nuovoValore(w->y(), v));
    if (valoreChiave(voci, QLatin1Char('W'), v))
        w->resize(nuovoValore(w->width(), v), w->height());
    if (valoreChiave(voci, QLatin1Char('H'), v))
        w->resize(w->width(), nuovoValore(w->height(), v));
}

void spostaSotto(QWidget *w, QWidget *nuovo)
{
    if (w->parentWidget() == nuovo)
        return;
    // Changing the parent hides a widget, so its own hidden flag is read before the move and put
    // back after it. Without this a moved control would disappear.
    const bool nascosto = w->isHidden();
    w->setParent(nuovo);
    w->setVisible(!nascosto);
}

struct Voce {
    QString nome, corpo;
};

// Name(body): the name before the first "(", the body after it without its
// last character. False for an entry without a name.
bool leggiVoce(const QString &riga, Voce &v)
{
    const int p = riga.indexOf(QLatin1Char('('));
    if (p <= 0)
        return false;
    // Name and body keep the case of the file, which captions and field names need; the placement
    // methods make their own upper-case copy. "Label1(V0)" gives "Label1" and "V0".
    v.nome = riga.left(p);
    v.corpo = riga.mid(p + 1);
    v.corpo.chop(1);
    return true;
}

void impostaColore(QWidget *w, const QString &valore)
{
    // Only two colours can result: CLBACKGROUND in any case gives the application's window colour,
    // every other value its base colour.
    const QPalette app = QApplication::palette();
    const QColor c = valore.toUpper() == QLatin1String("CLBACKGROUND") ? app.color(QPalette::Window)
                                                                      : app.color(QPalette::Base);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
}

// Without a tab stop the control can still take the focus by a click.
void impostaTabStop(QWidget *w, bool si) { w->setFocusPolicy(si ? Qt::StrongFocus : Qt::ClickFocus); }

} // namespace

// The target becomes the QObject parent and so owns the script object. The file is not read until
// Applica.
TFormaXFScript::TFormaXFScript(QWidget *target, const QString &percorsoScript)
    : QObject(target), m_target(target), m_percorso(percorsoScript)
{
}

// Works on the lines Applica loaded, so it is empty before that. A header must fill its whole
// line, any other line starting with "[" ends the section, and a section that occurs twice yields
// the lines of both parts.
QStringList TFormaXFScript::Sezione(const QString &nome) const
{
    const QString intestazione = QStringLiteral("[") + nome + QStringLiteral("]");
    QStringList r;
    bool raccogli = false;
    for (const QString &riga : m_righe) {
        if (riga.compare(intestazione, Qt::CaseInsensitive) == 0)
            raccogli = true;
        else if (riga.startsWith(QLatin1Char('[')))
            raccogli = false;
        else if (raccogli && !riga.isEmpty() && !riga.startsWith(QLatin1String("//")))
            r << riga;
    }
    return r;
}

void TFormaXFScript::Applica()
{
    if (!m_target)
        return;
    QFile f(platform::findCaseInsensitive(m_percorso));
    if (m_percorso.isEmpty() || !f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw EFormaXF(QStringLiteral("Impossibile aprire il file %1: %2").arg(m_percorso, f.errorString()));
    QStringDecoder dec("windows-1252");
    const QByteArray dati = f.readAll();
    // Latin-1 stands in when Qt offers no windows-1252 decoder; the two differ only in the bytes
    // 0x80 to 0x9F.
    const QString testo = dec.isValid() ? QString(dec.decode(dati)) : QString::fromLatin1(dati);
    m_righe.clear();
    for (QString riga : testo.split(QLatin1Char('\n'))) {
        if (riga.endsWith(QLatin1Char('\r')))
            riga.chop(1);
        m_righe << riga;
    }
    // The new controls must exist before the other two sections look them up by name. Applying the
    // same script twice to one target throws at the first control it had already created.
    applicaNuovi(Sezione(QStringLiteral("OggettiNew")));
    applicaStandard(Sezione(QStringLiteral("OggettiStandard")));
    applicaProprieta(Sezione(QStringLiteral("ProprietaOggettiStandard")));
}

void TFormaXFScript::applicaNuovi(const QStringList &righe)
{
    for (const QString &riga : righe) {
        Voce v;
        if (!leggiVoce(riga, v))
            continue;
        const QString corpo = v.corpo.toUpper();
        const int pv = corpo.indexOf(QLatin1Char(';'));
        const QString classe = pv < 0 ? corpo : corpo.left(pv);
        QWidget *w = nullptr;
        if (classe == QLatin1String("TSPEEDBUTTON"))
            w = new QToolButton;
        else if (classe == QLatin1String("TDBEDIT"))
            w = new TDBEdit;
        else if (classe == QLatin1String("TLABEL"))
            w = new QLabel;
        else if (classe == QLatin1String("TEDIT"))
            w = new QLineEdit;
        else if (classe == QLatin1String("TDBCHECKBOX"))
            w = new TDBCheckBox;
        else
            continue;
        // Owned by the target; without a parent panel it stays invisible.
        w->setParent(m_target);
        // An explicit hide keeps the control out of sight even when a target not yet shown is
        // shown later.
        w->hide();
        // The new widget is already a child of the target but has no name yet, so the search
        // cannot find the widget itself.
        if (!ultimoOggetto(m_target, v.nome) && !v.nome.isEmpty()) {
            w->setObjectName(v.nome);
        } else {
            delete w;
            throw EFormaXF(QStringLiteral("Esiste già un componente denominato %1").arg(v.nome));
        }
        // The class is cut off first because its letters would match the keys: the P of
        // "TSPEEDBUTTON" would be taken for the parent.
        const QString voci = pv < 0 ? QString() : corpo.mid(pv + 1);
        if (!voci.contains(QLatin1Char(';')))
            continue; // a single item needs its closing ";"
        // Without a P entry the value stays empty, and genitore then returns the target.
        QString p;
        valoreChiave(voci, QLatin1Char('P'), p);
        w->setParent(genitore(m_target, p));
        w->show();
        posiziona(w, voci);
    }
}

void TFormaXFScript::applicaStandard(const QStringList &righe)
{
    for (const QString &riga : righe) {
        Voce v;
        if (!leggiVoce(riga, v))
            continue;
        const QString nome = v.nome.toUpper();
        const QString corpo = v.corpo.toUpper();
        // FORM stands for the target itself, whatever its object name.
        if (nome == QLatin1String("FORM")) {
            if (corpo.contains(QLatin1String("V0")))
                m_target->hide();
            if (corpo.contains(QLatin1String("V1")))
                m_target->show();
            // D0 switches placement on: without it L, T, W, H and S have no effect. With
            // "D0;L+100;S3;" a window at x 50 moves to 150 and is then maximized.
            if (!corpo.contains(QLatin1String("V0")) && corpo.contains(QLatin1String("D0"))) {
                posiziona(m_target, corpo);
                QString s;
                if (m_target->isWindow() && valoreChiave(corpo, QLatin1Char('S'), s)) {
                    if (s == QLatin1String("1"))
                        m_target->setWindowState(Qt::WindowNoState);
                    else if (s == QLatin1String("2"))
                        m_target->setWindowState(Qt::WindowMinimized);
                    else if (s == QLatin1String("3"))
                        m_target->setWindowState(Qt::WindowMaximized);
                }
            }
            continue;
        }
        if (corpo.isEmpty())
            continue;
        for (QWidget *w : componenti(m_target, nome)) {
            if (corpo.contains(QLatin1String("V0")))
                w->hide();
            if (corpo.contains(QLatin1String("V1")))
                w->show();
            // Tested after V0 and V1, so a hidden control that the entry shows is placed too,
            // while one left hidden keeps its place.
            if (w->isHidden() || !corpo.contains(QLatin1String("D0")))
                continue;
            QString p;
            // A missing P leaves the parent as it is, while "P0" moves the control to the target.
            // The parent comes before the position because coordinates are relative to it.
            if (valoreChiave(corpo, QLatin1Char('P'), p))
                spostaSotto(w, genitore(m_target, p));
            posiziona(w, corpo);
        }
    }
}

void TFormaXFScript::applicaProprieta(const QStringList &righe)
{
    for (const QString &riga : righe) {
        Voce v;
        if (!leggiVoce(riga, v))
            continue;
        const QStringList voci = v.corpo.split(QLatin1Char(';'));
        const QString prop = voci.value(0).toUpper();
        // A value ends at the next ";", and a missing one is empty: "Name(Caption)" clears the
        // caption.
        const QString valore = voci.value(1);
        // The value keeps its case, so only an upper-case TRUE counts as true.
        const bool vero = valore == QLatin1String("TRUE");
        // Called only for a DATASOURCE property. The last object of that name below the target
        // must be a TDataSource, otherwise the script stops here.
        auto sorgente = [&]() -> TDataSource * {
            auto *ds = qobject_cast<TDataSource *>(ultimoOggetto(m_target, valore));
            if (!ds)
                throw EFormaXF(QStringLiteral("%1: sorgente dati \"%2\" non trovata").arg(v.nome, valore));
            return ds;
        };
        for (QWidget *w : componenti(m_target, v.nome)) {
            if (auto *b = qobject_cast<QToolButton *>(w)) {
                if (prop == QLatin1String("CAPTION"))
                    b->setText(valore);
                else if (prop == QLatin1String("VISIBLE"))
                    b->setVisible(vero);
            } else if (auto *e = qobject_cast<TDBEdit *>(w)) {
                // TDBEdit is tested before QLineEdit, its base class; the other way round, its
                // data source and field could never be set. Properties a class does not list are
                // ignored.
                if (prop == QLatin1String("DATASOURCE"))
                    e->DataSource = sorgente();
                else if (prop == QLatin1String("DATAFIELD"))
                    e->DataField = valore;
                else if (prop == QLatin1String("COLOR"))
                    impostaColore(e, valore);
                else if (prop == QLatin1String("VISIBLE"))
                    e->setVisible(vero);
                else if (prop == QLatin1String("TABSTOP"))
                    impostaTabStop(e, vero);
                else if (prop == QLatin1String("READONLY"))
                    e->setReadOnly(vero);
            } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
                if (prop == QLatin1String("TEXT"))
                    e->setText(valore);
                else if (prop == QLatin1String("VISIBLE"))
                    e->setVisible(vero);
                else if (prop == QLatin1String("COLOR"))
                    impostaColore(e, valore);
                else if (prop == QLatin1String("TABSTOP"))
                    impostaTabStop(e, vero);
                else if (prop == QLatin1String("READONLY"))
                    e->setReadOnly(vero);
            } else if (auto *l = qobject_cast<QLabel *>(w)) {
                if (prop == QLatin1String("CAPTION"))
                    l->setText(valore);
                else if (prop == QLatin1String("VISIBLE"))
                    l->setVisible(vero);
            } else if (auto *c = qobject_cast<TDBCheckBox *>(w)) {
                if (prop == QLatin1String("CAPTION"))
                    c->setText(valore);
                else if (prop == QLatin1String("DATASOURCE"))
                    c->DataSource = sorgente();
                else if (prop == QLatin1String("DATAFIELD"))
                    c->DataField = valore;
                else if (prop == QLatin1String("COLOR"))
                    impostaColore(c, valore);
                else if (prop == QLatin1String("VISIBLE"))
                    c->setVisible(vero);
                else if (prop == QLatin1String("TABSTOP"))
                    impostaTabStop(c, vero);
                else if (prop == QLatin1String("READONLY"))
                    c->SetReadOnly(vero);
                else if (prop == QLatin1String("VALUECHECKED"))
                    c->ValueChecked = valore;
                else if (prop == QLatin1String("VALUEUNCHECKED"))
                    c->ValueUnchecked = valore;
            }
        }
    }
}

bool ApplicaScriptFormaXF(TFormaXFScript &script)
{
    // A missing script file or a target already gone also counts as success, since Applica just
    // returns.
    try {
        script.Applica();
        return true;
    } catch (const EFormaXF &e) {
        // EFormaXF is caught before its base class so that its text is shown from the stored
        // QString, without going through the local 8-bit conversion below.
        ui::error(QStringLiteral("Errore interno durante l'applicazione dello script FormaXF:\r") + e.message());
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore interno durante l'applicazione dello script FormaXF:\r")
                  + QString::fromLocal8Bit(e.what()));
    }
    return false;
}
