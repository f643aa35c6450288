// Stand-in for the suite's document viewer library. The module calls
//   VisualizzaFattura(user, document id, series)         a sales invoice (FATTURE)
//   VisualizzaFatturaCarico(user, document id, series)   a purchase invoice (FATTURECAR)
// with the series as a zero-terminated text of at most 8 characters. The
// real viewer renders the stored document; this one shows, in a modal
// window, which document was asked for, so that the whole road runs.
// The window is modal: the module frees the library when the call returns.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#define VUSK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void mostra(const char *tipo, int utente, int id, const char *linea)
{
    if (!QApplication::instance())
        return;
    // At most 8 characters, whatever the caller handed over.
    const QString serie = linea ? QString::fromLatin1(linea, int(qstrnlen(linea, 8))) : QString();
    QDialog d(QApplication::activeWindow());
    d.setObjectName(QStringLiteral("VuskDocumento"));
    d.setWindowTitle(QStringLiteral("Visualizzazione documento"));
    auto *v = new QVBoxLayout(&d);
    auto *f = new QFormLayout;
    auto riga = [&](const char *nome, const QString &etichetta, const QString &valore) {
        auto *l = new QLabel(valore, &d);
        l->setObjectName(QString::fromLatin1(nome));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        f->addRow(etichetta, l);
    };
    riga("LabelTipo", QStringLiteral("Documento:"), QString::fromUtf8(tipo));
    riga("LabelID", QStringLiteral("ID:"), QString::number(id));
    riga("LabelLinea", QStringLiteral("Linea:"), serie.isEmpty() ? QStringLiteral("(nessuna)") : serie);
    riga("LabelUtente", QStringLiteral("Utente:"), QString::number(utente));
    v->addLayout(f);
    auto *b = new QDialogButtonBox(QDialogButtonBox::Close, &d);
    b->button(QDialogButtonBox::Close)->setText(QStringLiteral("Chiudi"));
    QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(b);
    d.exec();
}

} // namespace

VUSK_EXPORT void VisualizzaFattura(int utente, int id, const char *linea)
{
    mostra("Fattura di vendita", utente, id, linea);
}

VUSK_EXPORT void VisualizzaFatturaCarico(int utente, int id, const char *linea)
{
    mostra("Fattura di acquisto", utente, id, linea);
}
