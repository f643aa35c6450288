/*
 * Edits a condition as free text, held to `LunghezzaCondizione` characters while typing and
 * returned by Testo() as a single line.
 */
#include "querytool/windows/TEditCondForm.h"
#include "querytool/windows/PulsantiDialoghi.h"

#include "querytool/Composizione.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

using namespace dialoghi;

TEditCondForm::TEditCondForm(QWidget *owner, const QString &condizione) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TEditCondForm"));
    setWindowTitle(QStringLiteral("EDITAZIONE CONDIZIONE QUERY"));
    resize(560, 300);
    auto *l = new QVBoxLayout(this);
    MemoCondizione = new QPlainTextEdit(this);
    MemoCondizione->setPlainText(condizione.left(LunghezzaCondizione));
    connect(MemoCondizione, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = MemoCondizione->toPlainText();
        if (t.size() > LunghezzaCondizione) {
            // Setting the text fires this handler again; the cut text is then within the limit, so
            // it stops there. The cursor is moved because setting the text sends it back to the
            // start.
            MemoCondizione->setPlainText(t.left(LunghezzaCondizione));
            MemoCondizione->moveCursor(QTextCursor::End);
        }
    });
    l->addWidget(MemoCondizione);
    l->addLayout(pulsanti(this, ButtonOk, ButtonCancel));
    connect(ButtonOk, &QPushButton::clicked, this, [this] { conferma(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
}

QString TEditCondForm::Testo() const
{
    // Line breaks go without a blank in their place: "A", a new line and "B" give "AB".
    QString t = MemoCondizione->toPlainText();
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t;
}

} // namespace querytool
