/*
 * Checks an IBAN and cuts the bank parts out of it, both as static functions and behind a small
 * dialog. The checks and the split rest on one constant table of countries, which gives the
 * expected length and the place of each part; a country without a row is refused. VerificaIban
 * tests country, length and check digits and stops at the first failure, while ScomponiIban cuts
 * by position without checking, so it has to come second. In the dialog both Ok and leaving the
 * IBAN field run VerificaEImposta, and Ok alone goes on to close it.
 */
#include "parties/windows/IbanForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/widgets/Campi.h"
#include "platform/ui/Interaction.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace parties {

namespace {

// For IT the row reads: 27 characters, ABI at 6 to 10, CAB at 11 to 15, CIN at 5. AT has zeros for
// CAB and CIN, so those parts come out empty. Paese takes the first match, so a second row for the
// same code would never be reached.
const TPaeseIban Paesi[] = {
    {"AL", 28, 5, 7, 8, 11, 12}, {"AD", 24, 5, 8, 9, 12, 0},  {"SA", 24, 5, 6, 0, 0, 0},
    {"AT", 20, 5, 9, 0, 0, 0},   {"AZ", 28, 5, 9, 0, 0, 0},   {"BH", 22, 5, 8, 0, 0, 0},
    {"BE", 16, 5, 7, 0, 0, 0},   {"BA", 20, 5, 7, 8, 11, 0},  {"BG", 22, 5, 8, 9, 12, 0},
    {"CR", 22, 5, 7, 0, 0, 0},   {"HR", 21, 5, 11, 0, 0, 0},  {"CY", 28, 6, 8, 9, 13, 0},
    {"DK", 18, 5, 8, 0, 0, 0},   {"EE", 20, 5, 6, 7, 8, 0},   {"FI", 18, 5, 10, 0, 0, 0},
    {"FR", 27, 5, 9, 10, 14, 0}, {"GE", 22, 5, 6, 0, 0, 0},   {"DE", 22, 5, 12, 0, 0, 0},
    {"GI", 23, 5, 8, 0, 0, 0},   {"GR", 27, 5, 7, 8, 11, 0},  {"GL", 18, 5, 8, 0, 0, 0},
    {"IE", 22, 5, 8, 9, 14, 0},  {"IS", 26, 5, 8, 9, 10, 0},  {"FO", 18, 5, 8, 0, 0, 0},
    {"MU", 30, 5, 8, 9, 10, 0},  {"IL", 23, 5, 7, 8, 10, 0},  {"IT", 27, 6, 10, 11, 15, 5},
    {"KZ", 20, 5, 7, 0, 0, 0},   {"KW", 30, 5, 8, 0, 0, 0},   {"LV", 21, 5, 8, 0, 0, 0},
    {"LB", 28, 5, 8, 0, 0, 0},   {"LI", 21, 5, 9, 0, 0, 0},   {"LT", 20, 5, 9, 0, 0, 0},
    {"LU", 20, 5, 7, 0, 0, 0},   {"MK", 19, 5, 7, 0, 0, 0},   {"MT", 31, 5, 8, 9, 13, 0},
    {"MR", 27, 5, 9, 10, 14, 0}, {"MD", 24, 5, 6, 0, 0, 0},   {"ME", 22, 5, 7, 0, 0, 0},
    {"NO", 15, 5, 8, 0, 0, 0},   {"NL", 18, 5, 8, 0, 0, 0},   {"PL", 28, 5, 7, 8, 11, 0},
    {"PT", 25, 5, 12, 0, 0, 0},  {"MC", 27, 5, 9, 10, 14, 0}, {"GB", 22, 5, 8, 9, 14, 0},
    {"CZ", 24, 5, 8, 9, 14, 0},  {"DO", 28, 5, 8, 0, 0, 0},   {"SM", 27, 6, 10, 11, 15, 5},
    {"RO", 24, 5, 8, 0, 0, 0},   {"RS", 22, 5, 7, 0, 0, 0},   {"ES", 24, 5, 8, 9, 12, 0},
    {"CH", 21, 5, 9, 0, 0, 0},   {"HU", 28, 5, 7, 8, 11, 0},  {"BR", 29, 5, 12, 13, 17, 0},
    {"GT", 28, 5, 8, 0, 0, 0},   {"JO", 30, 5, 8, 0, 0, 0},   {"XK", 20, 5, 8, 0, 0, 0},
    {"PK", 24, 5, 8, 0, 0, 0},   {"PS", 29, 5, 8, 0, 0, 0},   {"QA", 29, 5, 8, 0, 0, 0},
    {"SK", 24, 5, 8, 0, 0, 0},   {"SI", 19, 5, 6, 7, 9, 0},   {"SE", 24, 5, 7, 0, 0, 0},
    {"TL", 23, 5, 7, 0, 0, 0},   {"TN", 24, 5, 6, 7, 9, 0},   {"TR", 26, 5, 9, 0, 0, 0},
    {"AE", 23, 5, 7, 0, 0, 0},   {"VG", 24, 5, 8, 0, 0, 0},
};

// Plain A to Z, unlike QChar::isUpper, which also accepts accented capitals; the letter arithmetic
// in CheckModulo97 holds for these 26 alone.
bool maiuscola(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

QString parte(const QString &iban, int da, int a)
{
    // The table marks an absent part with 0, which would otherwise become a start of -1 below.
    if (da <= 0 || a < da)
        return {};
    // Positions count from 1 with both ends included, mid wants a start from 0 and a length: 6 to
    // 10 becomes mid(5, 5).
    return iban.mid(da - 1, a - da + 1);
}


} // namespace

// The pointer leads into the static table: it stays valid for the whole run and must not be
// deleted. The comparison is case-sensitive, so "it" gives nullptr.
const TPaeseIban *TIbanForm::Paese(const QString &sigla)
{
    for (const TPaeseIban &p : Paesi)
        if (sigla == QLatin1String(p.sigla))
            return &p;
    return nullptr;
}

QString TIbanForm::TogliSpazi(const QString &testo)
{
    QString r = testo;
    r.remove(QLatin1Char(' '));
    return r;
}

// Sets the message on failure and leaves it untouched on success; clearing it beforehand is up to
// the caller, as VerificaIban does.
bool TIbanForm::CheckModulo97(const QString &iban, QString &messaggio)
{
    // The country code and the check digits go to the end before the number is formed.
    const QString spostato = iban.mid(4) + iban.left(4);
    QString cifre;
    for (const QChar c : spostato) {
        // Letters become two digits, A (65) giving 10 and Z (90) giving 35. Other characters pass
        // unchanged and are caught by the digit test in the loop.
        if (maiuscola(c))
            cifre += QString::number(c.unicode() - 55);
        else
            cifre += c;
    }
    // The remainder in pieces that fit a 32-bit integer: 9 digits at a time,
    // each piece led by the previous remainder.
    qint64 resto = 0;
    int pos = 0;
    QString pezzo = cifre.left(9);
    pos = int(pezzo.size());
    for (;;) {
        bool ok = false;
        const qint64 n = pezzo.toLongLong(&ok);
        bool soloCifre = !pezzo.isEmpty();
        // toLongLong alone would let blanks or a sign through, so each character has to be an
        // ASCII digit as well.
        for (const QChar c : pezzo)
            soloCifre = soloCifre && c.isDigit() && c.unicode() < 128;
        // 0 can never pass the final test for 1, so a stray character or an empty text ends as an
        // invalid code.
        if (!ok || !soloCifre) {
            resto = 0;
            break;
        }
        resto = n % 97;
        if (pos >= cifre.size())
            break;
        const QString r = QString::number(resto);
        // A remainder of 96 takes two places and leaves room for 7 new digits, a remainder of 5
        // leaves room for 8. The last piece may be shorter; pos then passes the end and the loop
        // stops.
        const int servono = 9 - int(r.size());
        pezzo = r + cifre.mid(pos, servono);
        pos += servono;
    }
    if (resto != 1) {
        messaggio = QStringLiteral("Codice non valido");
        return false;
    }
    return true;
}

bool TIbanForm::VerificaIban(const QString &iban, QString &messaggio)
{
    messaggio.clear();
    // The size test has to stay first, since iban[0] and iban[1] need two characters. Small
    // letters and blanks are not forgiven here: the caller removes them beforehand.
    if (iban.size() < 2 || !maiuscola(iban[0]) || !maiuscola(iban[1]) || !Paese(iban.left(2))) {
        messaggio = QStringLiteral("Non riconosciuta la sigla nazione");
        return false;
    }
    const TPaeseIban *p = Paese(iban.left(2));
    if (iban.size() != p->lunghezza) {
        messaggio = QStringLiteral("Non rispettata la lunghezza corretta (%1)").arg(p->lunghezza);
        return false;
    }
    return CheckModulo97(iban, messaggio);
}

void TIbanForm::ScomponiIban(const QString &iban, QString &abi, QString &cab, QString &cin)
{
    // Cleared first, so that an unknown country gives three empty parts and not the caller's old
    // values.
    abi.clear();
    cab.clear();
    cin.clear();
    const TPaeseIban *p = Paese(iban.left(2));
    if (!p)
        return;
    abi = parte(iban, p->abiDa, p->abiA);
    cab = parte(iban, p->cabDa, p->cabA);
    cin = parte(iban, p->cin, p->cin);
}

TIbanForm::TIbanForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TIbanForm"));
    setWindowTitle(QStringLiteral("IBAN"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\TURVAMEX.ICO"));

    auto crea = [this](const char *nome, int larghezza, bool sola) {
        QLineEdit *e = CampoTesto(this, QLatin1String(nome), sola);
        e->setMinimumWidth(larghezza);
        return e;
    };
    auto bottone = [this](const char *nome, const QString &testo) {
        return PulsanteComando(this, QLatin1String(nome), testo);
    };
    EditCodIBAN = crea("EditCodIBAN", 300, false);
    EditCodiceBancaABI = crea("EditCodiceBancaABI", 80, true);
    EditCodiceSportelloCAB = crea("EditCodiceSportelloCAB", 80, true);
    EditCIN = crea("EditCIN", 40, true);
    ButtonIBAN = bottone("ButtonIBAN", QStringLiteral("IBAN"));
    ButtonABI = bottone("ButtonABI", QStringLiteral("ABI"));
    ButtonCAB = bottone("ButtonCAB", QStringLiteral("CAB"));
    ButtonCIN = bottone("ButtonCIN", QStringLiteral("CIN"));
    // Without a focus policy a click on these buttons leaves the cursor in the IBAN field and so
    // does not start its check.
    for (QPushButton *b : {ButtonABI, ButtonCAB, ButtonCIN})
        b->setFocusPolicy(Qt::NoFocus);
    ButtonOk = bottone("ButtonOk", QStringLiteral("Ok"));
    ButtonOk->setDefault(true);
    ButtonCancel = bottone("ButtonCancel", QStringLiteral("Annulla"));

    auto *g = new QGridLayout;
    g->addWidget(ButtonIBAN, 0, 0);
    g->addWidget(EditCodIBAN, 0, 1, 1, 5);
    g->addWidget(ButtonABI, 1, 0);
    g->addWidget(EditCodiceBancaABI, 1, 1);
    g->addWidget(ButtonCAB, 1, 2);
    g->addWidget(EditCodiceSportelloCAB, 1, 3);
    g->addWidget(ButtonCIN, 1, 4);
    g->addWidget(EditCIN, 1, 5);
    auto *bottoni = new QHBoxLayout;
    bottoni->addStretch(1);
    bottoni->addWidget(ButtonOk);
    bottoni->addWidget(ButtonCancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(bottoni);
    v->setSizeConstraint(QLayout::SetFixedSize); // no resizing

    // Typed letters become capitals.
    connect(EditCodIBAN, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString u = t.toUpper();
        if (u != t) {
            // setText moves the cursor to the end, which would disturb typing in the middle of the
            // code. It does not emit textEdited, so this handler does not call itself.
            const int pos = EditCodIBAN->cursorPosition();
            EditCodIBAN->setText(u);
            EditCodIBAN->setCursorPosition(pos);
        }
    });
    connect(EditCodIBAN, &QLineEdit::editingFinished, this, [this] {
        // Leaving the field: the same checks, the focus moves on.
        if (!isVisible() || ButtonCancel->hasFocus() || ButtonOk->hasFocus())
            return;
        ui::guard([this] { VerificaEImposta(); });
    });
    connect(ButtonIBAN, &QPushButton::clicked, this, [this] { EditCodIBAN->setFocus(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TIbanForm::VerificaEImposta()
{
    // An empty field fails silently: no warning, but Ok does not close the dialog either.
    if (EditCodIBAN->text().isEmpty())
        return false;
    const QString iban = TogliSpazi(EditCodIBAN->text());
    if (iban != EditCodIBAN->text())
        EditCodIBAN->setText(iban);
    QString messaggio;
    if (!VerificaIban(iban, messaggio)) {
        ui::warning(messaggio);
        return false;
    }
    QString abi, cab, cin;
    ScomponiIban(iban, abi, cab, cin);
    // Only a filled field that differs from the new part calls for the question; empty ones are
    // filled without asking. A CIN already there also counts as different when the new country has
    // none.
    bool diverso = false;
    if (!EditCodiceBancaABI->text().isEmpty() && EditCodiceBancaABI->text() != abi)
        diverso = true;
    else if (!EditCodiceSportelloCAB->text().isEmpty() && EditCodiceSportelloCAB->text() != cab)
        diverso = true;
    else if (!EditCIN->text().isEmpty() && EditCIN->text() != cin)
        diverso = true;
    if (diverso &&
        !ui::ask(QStringLiteral("Vuoi sostituire i dati di ABI, CAB e CIN ricavati dal codice IBAN inserito?"))) {
        // On refusal the old bank data stay and the IBAN goes, so the dialog never keeps a code
        // that contradicts the fields beside it.
        EditCodIBAN->clear();
        return false;
    }
    EditCodiceBancaABI->setText(abi);
    EditCodiceSportelloCAB->setText(cab);
    EditCIN->setText(cin);
    return true;
}

void TIbanForm::ButtonOkClick()
{
    if (VerificaEImposta())
        accept();
}

} // namespace parties
