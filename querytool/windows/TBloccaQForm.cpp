/*
 * Shows and edits the lock of a query, which is kept as a marker row among the query's rows: an
 * empty condition means a plain lock, a filled one holds the scrambled key. The constructor reads
 * the present state from the rows, the check boxes hold the wanted one, and ok() compares the two
 * and applies the change to the caller's rows and flag. A keyed lock must first be opened through
 * accettaChiave(), which enables the boxes again.
 */
#include "querytool/windows/TBloccaQForm.h"

#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

// Each value takes the bits of `MascheraA` from the previous character and those of `MascheraB`
// from the current one, then inverts the byte. For "ABCDEF" the first pair is F (0x46) and A
// (0x41): 0x04 | 0x40 = 0x44, inverted 0xBB, written 187. An empty key gives an empty string, the
// mark of a plain lock.
QString ChiaveCifrata(const QString &chiave)
{
    constexpr unsigned MascheraA = 0xA5, MascheraB = 0x5A; // complementary
    QStringList valori;
    const int n = int(chiave.size());
    if (n == 0)
        return QString();
    for (int i = 0; i < n; ++i) {
        // Adding n - 1 before the modulo makes index 0 wrap round to the last character without
        // going negative.
        const unsigned a = chiave[(i + n - 1) % n].unicode() & 0xFF;
        const unsigned b = chiave[i].unicode() & 0xFF;
        valori << QString::number(~((a & MascheraA) | (b & MascheraB)) & 0xFF);
    }
    return valori.join(QLatin1Char(' '));
}

// Keeps pointers to the caller's flag and rows, so both must outlive the dialog; only ok() writes
// to them.
TBloccaQForm::TBloccaQForm(QWidget *owner, bool &bloccata, const QString &ditta, Righe &righe)
    : TDialogoQuery(owner), m_bloccata(&bloccata), m_righe(&righe)
{
    setObjectName(QStringLiteral("TBloccaQForm"));
    setWindowTitle(QStringLiteral("Elaborazione Blocco/Sblocco query - Ditta: ") + ditta);
    auto *l = new QVBoxLayout(this);
    CheckBloccata = new QCheckBox(QStringLiteral("Query bloccata"), this);
    CheckConChiave = new QCheckBox(QStringLiteral("Blocco con chiave"), this);
    l->addWidget(CheckBloccata);
    l->addWidget(CheckConChiave);
    PannelloChiave = new QWidget(this);
    auto *p = new QHBoxLayout(PannelloChiave);
    p->setContentsMargins(0, 0, 0, 0);
    p->addWidget(new QLabel(QStringLiteral("Chiave:"), PannelloChiave));
    EditChiave = new QLineEdit(PannelloChiave);
    EditChiave->setMaxLength(6);
    EditChiave->setEchoMode(QLineEdit::Password);
    p->addWidget(EditChiave);
    ButtonAccetta = new QPushButton(QStringLiteral("&Accetta chiave"), PannelloChiave);
    p->addWidget(ButtonAccetta);
    l->addWidget(PannelloChiave);
    auto *b = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    b->addStretch();
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    l->addLayout(b);

    // The first marker row decides the type. Without the flag the rows are not searched and the
    // query counts as unlocked.
    if (bloccata)
        for (const RigaQuery &r : righe)
            if (r.Mostra == mostra::Blocco) {
                m_tipo = r.Condizione.isEmpty() ? QStringLiteral("Semplice") : QStringLiteral("ConChiave");
                m_cifrata = r.Condizione;
                break;
            }
    CheckBloccata->setChecked(!m_tipo.isEmpty());
    CheckConChiave->setVisible(!m_tipo.isEmpty());
    CheckConChiave->setChecked(m_tipo == QLatin1String("ConChiave"));
    // With a keyed lock both boxes start disabled. A right key enables `CheckConChiave`, and
    // clearing that one enables `CheckBloccata` through its handler, so the lock is undone in that
    // order.
    CheckBloccata->setEnabled(m_tipo != QLatin1String("ConChiave"));
    CheckConChiave->setEnabled(m_tipo != QLatin1String("ConChiave"));
    PannelloChiave->setVisible(m_tipo == QLatin1String("ConChiave"));

    // Connected after the initial values are set, which is why the visible and enabled states are
    // also set by hand above.
    connect(CheckBloccata, &QCheckBox::toggled, this, [this](bool on) { CheckConChiave->setVisible(on); });
    connect(CheckConChiave, &QCheckBox::toggled, this, [this](bool on) {
        PannelloChiave->setVisible(on);
        CheckBloccata->setEnabled(!on);
    });
    connect(ButtonAccetta, &QPushButton::clicked, this, [this] { accettaChiave(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
}

namespace {
// True when the first character occurs as often as the text is long. An empty text gives false
// before `k[0]` is read, so callers test the length themselves.
bool tuttiUguali(const QString &k) { return !k.isEmpty() && k.count(k[0]) == k.size(); }
} // namespace

void TBloccaQForm::accettaChiave()
{
    const QString k = EditChiave->text();
    if (k.isEmpty()) {
        ui::warning(QStringLiteral("Inserire una chiave"));
        return;
    }
    if (k.size() != 6) {
        ui::warning(QStringLiteral("La chiave inserita deve essere composta da sei caratteri!"));
        return;
    }
    if (tuttiUguali(k)) {
        ui::warning(QStringLiteral("Impossibile inserire una chiave con tutti i caratteri uguali!"));
        return;
    }
    if (m_tipo == QLatin1String("ConChiave")) {
        // The typed key is scrambled and compared with the stored text, which is never turned back
        // into a key.
        if (ChiaveCifrata(k) != m_cifrata) {
            ui::warning(QStringLiteral("Chiave Errata"));
            return;
        }
        m_valida = true;
        CheckConChiave->setEnabled(true);
        EditChiave->setReadOnly(true);
        ButtonAccetta->setEnabled(false);
        return;
    }
    // For a new key this is only a check in advance: ok() tests the text again, because the field
    // can still be edited.
    m_valida = true;
    ui::information(QStringLiteral("Nuova chiave corretta"));
}

// Handles each change from the old type to the new one. A refused key returns before anything is
// written and leaves the dialog open.
void TBloccaQForm::ok()
{
    const QString nuovo = !CheckBloccata->isChecked()  ? QString()
                          : CheckConChiave->isChecked() ? QStringLiteral("ConChiave")
                                                        : QStringLiteral("Semplice");
    // Same type as before: confirmed with rows and flag untouched, and no key is asked for.
    if (nuovo == m_tipo) {
        conferma();
        return;
    }
    const QString k = EditChiave->text();
    const QString nonValida = QStringLiteral("Impossibile proseguire: Chiave non valida");
    // Rebuilds the rows without the markers: all of them with false, only those holding a key with
    // true.
    auto togli = [this](bool soloConChiave) {
        Righe restanti;
        for (const RigaQuery &r : *m_righe)
            if (!(r.Mostra == mostra::Blocco && (!soloConChiave || !r.Condizione.isEmpty())))
                restanti.push_back(r);
        *m_righe = restanti;
    };
    if (m_tipo.isEmpty()) {
        QString cond;
        if (nuovo == QLatin1String("ConChiave")) {
            if (k.size() != 6 || tuttiUguali(k)) {
                ui::warning(nonValida);
                return;
            }
            cond = ChiaveCifrata(k);
        }
        // The marker is appended at the end, where the later changes from plain to keyed and back
        // look for it.
        m_righe->push_back({NuovoNumero(*m_righe), QStringLiteral("QUERY BLOCCATA"), mostra::Blocco, cond});
        *m_bloccata = true;
    } else if (m_tipo == QLatin1String("Semplice")) {
        if (nuovo.isEmpty()) {
            togli(false);
            *m_bloccata = false;
        } else {
            if (k.size() != 6 || tuttiUguali(k)) {
                ui::warning(nonValida);
                return;
            }
            if (!m_righe->empty() && m_righe->back().Mostra == mostra::Blocco && m_righe->back().Condizione.isEmpty())
                m_righe->back().Condizione = ChiaveCifrata(k);
            *m_bloccata = true;
        }
    } else {
        // The flag is set only by a key matching the stored one, since accettaChiave() takes that
        // path whenever the type is "ConChiave".
        if (!m_valida) {
            ui::warning(nonValida);
            return;
        }
        if (nuovo.isEmpty()) {
            togli(true);
            *m_bloccata = false;
        } else {
            if (!m_righe->empty() && m_righe->back().Mostra == mostra::Blocco && !m_righe->back().Condizione.isEmpty())
                m_righe->back().Condizione.clear();
            *m_bloccata = true;
        }
    }
    conferma();
}

} // namespace querytool
