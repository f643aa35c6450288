/*
 * Edits page 2: fills the lists, empties the fields or shows a record in them, runs the searches
 * and turns the fields into the page's part of the store. Inizializza must come before Memorizza,
 * because for suppliers it sets ValutaAbilitata, which decides whether INFO7 is stored. The
 * searches go through cerca, whose answer the button handlers put into their fields. Memorizza
 * stops at the first check that fails and hands over the assignments once they have passed. Two
 * free functions split the text of priority codes into items and write it again.
 */
#include "parties/windows/TFramePagina2Edit2.h"
#include "parties/windows/CampiPagina2.h"

#include "contracts/QXVDescrittore.h"
#include "framework/forms/TTabellaForm.h"
#include "framework/session/TTabXForm.h"
#include "parties/TDataModuleCliForF.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace parties {

namespace {
// Accepts a whole decimal number that fits 64 bits, ignoring blanks around it: "-3" passes;
// "12,5", "12a" and an empty text do not.
bool intero(const QString &t)
{
    bool ok = false;
    t.trimmed().toLongLong(&ok);
    return ok;
}

bool numero(const QString &t) { return platform::Importo::parseTyped(t).has_value(); }

bool unaData(const QString &t) { return fmt::strToDate(t.trimmed()).isValid(); }

QString avvisoNumerico(const QString &etichetta)
{
    return QStringLiteral("Specificare un valore numerico valido per \"") + etichetta + QLatin1Char('"');
}
} // namespace

using namespace pagina2;

// Reads one character at a time, inside or outside double quotes. inVoce records that an item has
// begun, which voce alone cannot tell: an item written as "" is empty yet counts, while the gap
// between two separators does not. So 10, "4 A",,22 gives three items: 10, 4 A and 22.
QStringList VociCodiciPrioritari(const QString &testo)
{
    QStringList voci;
    QString voce;
    bool virgolette = false, inVoce = false;
    for (int i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        if (virgolette) {
            if (c == QLatin1Char('"')) {
                // Two quotes in a row inside quotes stand for one. The second is skipped by the
                // extra step of i, or it would close the quotes: "a""b" reads as a"b.
                if (i + 1 < testo.size() && testo[i + 1] == QLatin1Char('"')) {
                    voce += c;
                    ++i;
                } else {
                    // Closing the quotes does not end the item; a separator does, so "4 "A is the
                    // single item 4 A.
                    virgolette = false;
                }
            } else {
                voce += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            virgolette = true;
            inVoce = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char(' ')) {
            if (inVoce)
                voci << voce;
            voce.clear();
            inVoce = false;
        } else {
            voce += c;
            inVoce = true;
        }
    }
    // The last item has no separator after it. This also keeps one whose closing quote is missing.
    if (inVoce)
        voci << voce;
    return voci;
}

// The list is rewritten even when it already holds the code, which makes the separators uniform:
// 10 22 with the code 22 becomes 10,22, and 10 with the code 4 A becomes 10,"4 A". The comparison
// is exact, letter case included.
QString AggiungiCodicePrioritario(const QString &testo, const QString &codice)
{
    QStringList voci = VociCodiciPrioritari(testo);
    if (codice.isEmpty())
        return testo;
    if (!voci.contains(codice))
        voci << codice;
    QStringList scritte;
    for (const QString &v : voci) {
        bool speciale = false;
        for (QChar c : v)
            if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"') || c.category() == QChar::Other_Control)
                speciale = true;
        scritte << (speciale ? QLatin1Char('"') + QString(v).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                                   QLatin1Char('"')
                             : v);
    }
    return scritte.join(QLatin1Char(','));
}

TFramePagina2Edit2::TFramePagina2Edit2(QWidget *parent, bool clienti)
    : PaginaCampi(parent, CampiPagina2(clienti), gruppi(clienti), clienti, true)
{
    setObjectName(clienti ? "FrameClientiPagina2Edit2" : "FrameFornitoPagina2Edit2");
    ButtonHelpNoteTecniche = aiuto(this, "ButtonHelpNoteTecniche");
    accanto(this, "NOTETECNICHE", ButtonHelpNoteTecniche);
    connect(ButtonHelpNoteTecniche, &QPushButton::clicked, this,
            [this] { ui::guard([this] { MostraHelpTagNoteTecniche(this, m_clienti); }); });
    if (!clienti) {
        ButtonHelpValuta = aiuto(this, "ButtonHelpValuta");
        accanto(this, "INFO7", ButtonHelpValuta);
        connect(ButtonHelpValuta, &QPushButton::clicked, this, [] { aiutoValuta(); });
        // The priority codes share the usual code's change: its description
        // is emptied and decoded again.
        QLineEdit *prioritari = edit("CODICIIVAPRIORITARI");
        // textEdited reports the user's typing but not setText, which is why
        // ButtonCodiciIvaPrioritariClick repeats these two steps after writing the field itself.
        connect(prioritari, &QLineEdit::textEdited, this, [this] {
            StaticCodIvaAbituale->clear();
            DecodificatoreIva->timer()->start();
        });
    }
    // "Duplica" beside destination 1: the window copies the invoice holder's
    // address into it.
    ButtonDuplica = new QPushButton(QStringLiteral("D&uplica"), this);
    ButtonDuplica->setObjectName("ButtonDuplica");
    ButtonDuplica->setAutoDefault(false);
    QGridLayout *g = Griglia(campo("DRAGSOC1")->gruppo);
    g->addWidget(ButtonDuplica, g->rowCount(), 0, Qt::AlignLeft);
    // "Plafond": a typed point is the decimal comma.
    QLineEdit *plafond = edit("PLAFOND");
    if (plafond)
        connect(plafond, &QLineEdit::textEdited, this, [plafond](const QString &t) {
            if (!t.contains(QLatin1Char('.')))
                return;
            // setText does not emit textEdited, so this handler is not entered again by its own
            // change. It does move the cursor to the end, hence the restored position, which still
            // fits because one character replaces one: 12.5 becomes 12,5.
            const int pos = plafond->cursorPosition();
            plafond->setText(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')));
            plafond->setCursorPosition(pos);
        });
    // The caption buttons that search.
    auto collega = [this](const char *colonna, std::function<void()> azione) {
        QPushButton *b = didascalia(QLatin1String(colonna));
        // Any click action the caption already has is removed first, or one click would run both.
        disconnect(b, &QPushButton::clicked, nullptr, nullptr);
        connect(b, &QPushButton::clicked, this, [azione] { ui::guard(azione); });
    };
    collega("CODIVAABITUALE", [this] { ButtonCodIvaAbitualeClick(); });
    collega("CLASSIFICAZIONE1", [this] { ButtonClassificazioneClick(1); });
    collega("CLASSIFICAZIONE2", [this] { ButtonClassificazioneClick(2); });
    if (!clienti)
        collega("CODICIIVAPRIORITARI", [this] { ButtonCodiciIvaPrioritariClick(); });
}

void TFramePagina2Edit2::Inizializza()
{
    if (m_clienti) {
        const bool filtro = filtroAgenti(Sessione);
        CaricaLista("VETTORI", lista("VETTORI"));
        CaricaLista("TIPIIVA", lista("TIPIIVA"));
        CaricaLista("AGENTI", agenti(filtro));
        CaricaLista("TIPIPR", lista("TIPIPR"));
        CaricaLista("PORTO", lista("PORTO"));
        CaricaLista("CLASS1", classi("CLASS1"));
        CaricaLista("CLASS2", classi("CLASS2"));
        CaricaLista("AGENTIB2B", agentiB2B(filtro));
        if (filtro)
            didascalia("AGENTEB2B")->setText(QStringLiteral("Agente Aggiuntivo (B2B)"));
    } else {
        CaricaLista("DIVISE", lista("DIVISE"));
        CaricaLista("CLASSF1", classi("CLASSF1"));
        CaricaLista("CLASSF2", classi("CLASSF2"));
        CaricaLista("TIPIPR", lista("TIPIPR"));
        // Only the exact value 1 switches the currency off; an empty setting or another value
        // leaves it on. The same flag disables the field here and keeps it out of the store in
        // Memorizza.
        ValutaAbilitata = Sessione->ValoreTabX(QStringLiteral("ForDisabilitaAssValutaDoc"), false) != QLatin1String("1");
        controllo("INFO7")->setEnabled(ValutaAbilitata);
    }
}

void TFramePagina2Edit2::SettaPerInserimento() { pulisci(false); }

void TFramePagina2Edit2::SettaPerEditazione(const TRigaCorrente &riga)
{
    pulisci(false);
    MostraRiga(riga);
}

void TFramePagina2Edit2::AbilitaControlli(bool abilitati)
{
    didascalia("CODIVAABITUALE")->setEnabled(abilitati);
    ButtonDuplica->setEnabled(abilitati);
    if (m_clienti)
        for (const char *c : {"CLASSIFICAZIONE1", "CLASSIFICAZIONE2"})
            didascalia(QLatin1String(c))->setEnabled(abilitati);
}

// Describes the search and returns the chosen row's value of the column ritorno. A handler set in
// Ricerca takes the place of the suite's form. The result is empty when nothing was chosen, and
// each caller decides what that does to its field.
QString TFramePagina2Edit2::cerca(const QString &tabella, int situazioneForm, int situazioneGriglia,
                                  const QList<QPair<QString, QString>> &campi, const QString &ritorno,
                                  const QString &valore, bool posiziona)
{
    QXVDescrittore d;
    d.NomeTabella = tabella;
    d.CodiceProgettoForm = TDataModuleCliForF::CodiceProgetto;
    d.SituazioneForm = situazioneForm;
    d.CodiceProgetto = TDataModuleCliForF::CodiceProgetto;
    d.SituazioneQXVGrid = situazioneGriglia;
    // Columns that the table lacks in this database are left out of the search; ritorno is not
    // tested and must exist.
    for (const auto &c : campi)
        if (Sessione->IBDatabase1.columnExists(tabella, c.first))
            d.CampiRic << c;
    d.CampiRitorno = {ritorno};
    if (posiziona)
        d.Posiziona = {{ritorno, valore}};
    if (Ricerca)
        return Ricerca(d);
    return RicercaOrvane(Sessione->GetNumUser(), d);
}

namespace {
const QList<QPair<QString, QString>> campiCodIva{{"CODICE", "Codice"},
                                                 {"ALIQUOTA", "Aliquota"},
                                                 {"DESCRIZIONERIDOTTA", "Descr. Ridotta"},
                                                 {"DESCRIZIONEESTESA", "Descr. Estesa"}};
}

void TFramePagina2Edit2::ButtonCodIvaAbitualeClick()
{
    QLineEdit *e = edit("CODIVAABITUALE");
    // The answer replaces the text even when it is empty, so a cancelled search empties this
    // field, unlike the priority list.
    const QString v = cerca(QStringLiteral("CODIVA"), 6, 7, campiCodIva, QStringLiteral("CODICE"), e->text());
    e->setFocus();
    e->setText(v);
}

void TFramePagina2Edit2::ButtonCodiciIvaPrioritariClick()
{
    QLineEdit *e = edit("CODICIIVAPRIORITARI");
    // The last argument is false because this field holds a list, not one code on which the search
    // could be positioned.
    const QString v = cerca(QStringLiteral("CODIVA"), 6, 7, campiCodIva, QStringLiteral("CODICE"), QString(), false);
    e->setFocus();
    e->setText(AggiungiCodicePrioritario(e->text(), v));
    StaticCodIvaAbituale->clear();
    DecodificatoreIva->timer()->start();
}

void TFramePagina2Edit2::ButtonClassificazioneClick(int n)
{
    const QString colonna = QStringLiteral("CLASSIFICAZIONE") + QString::number(n);
    const CampoPagina *c = campo(colonna);
    // For customers the form and grid numbers are equal; for suppliers the grid is one higher, so
    // n = 2 gives 34 and 35.
    const int form = m_clienti ? (n == 1 ? 21 : 23) : (n == 1 ? 32 : 34);
    const int griglia = m_clienti ? form : form + 1;
    const QString v = cerca(c->lista, form, griglia,
                            {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"DESCRIZIONE1", "Descrizione 1"}},
                            QStringLiteral("DESCRIZIONE"), testo(colonna));
    auto *k = qobject_cast<QComboBox *>(controllo(colonna));
    k->setFocus();
    // The search returns a description, which is looked up among the list's codes; the first equal
    // one wins. The combo has one entry ahead of them, so position 0 in the list is index 1. An
    // answer not found gives -1, which leaves no item selected.
    const int i = CodiciLista(c->lista).indexOf(v);
    k->setCurrentIndex(i >= 0 ? i + 1 : -1);
}

// When the result is false, frammento has not been touched and the user has seen a message.
// Suppliers have one check, on INFO2, and return early; the rest concerns customers.
bool TFramePagina2Edit2::Memorizza(Frammento &frammento)
{
    const QString info2 = testo("INFO2");
    if (!m_clienti) {
        if (!info2.trimmed().isEmpty() && !numero(info2)) {
            ui::warning(avvisoNumerico(etichetta("INFO2")));
            return false;
        }
        // While the currency is switched off INFO7 is left out of the assignments, so this page
        // does not write it.
        frammento = Assegnazioni([this](const CampoPagina &c) { return c.colonna != QLatin1String("INFO7") || ValutaAbilitata; });
        return true;
    }
    // Every check but the first refuses a value only when one is typed: an
    // empty field is stored as NULL.
    const QString numLett = testo("NUMPROTLETTESIVA");
    const struct {
        const char *colonna;
        bool (*valido)(const QString &);
        QString avviso;
    } controlli[] = {
        {"NUMPROTLETTESIVA", intero, avvisoNumerico(QStringLiteral("Num.Lett."))},
        {"DATALETTESIVA", unaData, QStringLiteral("Specificare una data valida per \"Data Lett.\"")},
        {"NUMPROTINTLETTESIVA", intero, avvisoNumerico(QStringLiteral("N.Prot.I."))},
        {"DATAREGLETTESIVA", unaData, QStringLiteral("Specificare una data valida per \"Data Reg\"")},
        {"INFO2", numero, avvisoNumerico(etichetta("INFO2"))},
        {"PLAFOND", numero, QStringLiteral("Specificare un valore numerico valido per Plafond")},
        {"DATAPROTESAGENZIAENTRATE", unaData, QStringLiteral("Specificare una data valida per Data Agenzia Entrate")},
        {"DATAFINEESENZIONE", unaData, QStringLiteral("Specificare una data valida per \"Data fine es.\"")},
    };
    // The order of the rows decides which message appears when several fields are wrong. A blank
    // text skips its check, which matters because intero, for one, refuses an empty text.
    for (const auto &k : controlli) {
        const QString t = testo(QLatin1String(k.colonna));
        if (!t.trimmed().isEmpty() && !k.valido(t)) {
            ui::warning(k.avviso);
            return false;
        }
    }
    const QString codIva = testo("CODIVAABITUALE").trimmed();
    if (!codIva.isEmpty()) {
        // Three answers are possible: no value when the code does not exist, otherwise whether it
        // exempts. The missing case must be dealt with before *esente is read.
        const std::optional<bool> esente = LettureSoggetti::CodiceIvaEsente(Sessione->IBDatabase1, codIva);
        if (!esente) {
            ui::warning(QStringLiteral("Impostato per Codice iva abituale un valore inesistente"));
            edit("CODIVAABITUALE")->setFocus();
            return false;
        }
        // A letter of intent with a usual code that does not exempt.
        if (!numLett.trimmed().isEmpty() && !*esente) {
            const QString esenzione = Sessione->ValoreTabX(QStringLiteral("CodiceIVAEsenzione"), false);
            const QString avviso = QStringLiteral(
                "Attenzione: è stato settato un Codice IVA abituale con un'aliquota che non implica l'esenzione");
            // Without a default exemption code there is nothing to offer, so the mismatch stops
            // the store. With one, the user takes it or goes on with the typed code, and both
            // answers lead to the store.
            if (esenzione.isEmpty()) {
                ui::warning(avviso);
                return false;
            }
            if (ui::message(ui::Kind::Confirmation,
                            avviso + QStringLiteral(".\r\nAssegnare il codice IVA esenzione di default?\r\n(Yes: assegna "
                                                    "il codice IVA esenzione di default, No: continua lo stesso)"),
                            ui::Yes | ui::No, ui::Yes) == ui::Yes)
                edit("CODIVAABITUALE")->setText(esenzione);
        }
    }
    // Collected last, so that an exemption code assigned just above is the one stored.
    frammento = Assegnazioni();
    return true;
}

} // namespace parties
