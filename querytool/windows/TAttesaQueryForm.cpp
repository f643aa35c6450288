/*
 * Runs database work on a second thread while a local event loop keeps the screen alive, and shows
 * a notice with a cancel button if the work lasts. The thread ends by queuing a quit to that loop,
 * and the outcome is handed back only after the join. Reading rows is built on the same runner: a
 * stop flag halts it between rows, an atomic counter feeds the notice's text, and the caller's
 * vector is filled only by a complete read.
 */
#include "querytool/windows/TAttesaQueryForm.h"

#include "querytool/RisultatoQuery.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>

namespace querytool {

int RitardoAvvisoAttesa = 300;

TAttesaQueryForm::TAttesaQueryForm(QWidget *owner, const QString &testo) : QDialog(owner)
{
    setObjectName(QStringLiteral("TAttesaQueryForm"));
    setWindowTitle(QStringLiteral("Query"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *l = new QVBoxLayout(this);
    LabelMessaggio = new QLabel(testo, this);
    LabelMessaggio->setAlignment(Qt::AlignCenter);
    LabelMessaggio->setMinimumWidth(320);
    l->addWidget(LabelMessaggio);
    auto *b = new QHBoxLayout;
    ButtonAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonAnnulla->setObjectName(QStringLiteral("ButtonAnnulla"));
    b->addStretch();
    b->addWidget(ButtonAnnulla);
    b->addStretch();
    l->addLayout(b);
}

EsitoAttesa EseguiConAnnulla(QWidget *owner, db::Database &connessione, const QString &testo,
                             const std::function<void()> &lavoro, std::atomic<bool> *interrompi,
                             const std::function<QString()> &avanzamento)
{
    EsitoAttesa esito;
    std::atomic<bool> finito{false};
    std::atomic<bool> annullato{false};
    QEventLoop loop;
    // An owner already disabled on entry is left disabled at the end.
    const bool abilitato = owner && owner->isEnabled();
    if (abilitato)
        owner->setEnabled(false);

    TAttesaQueryForm avviso(owner, testo);
    QTimer mostra;
    mostra.setSingleShot(true);
    QObject::connect(&mostra, &QTimer::timeout, &avviso, [&] {
        if (!finito)
            avviso.show();
    });
    // The engine stops only a statement it is running: the request is
    // repeated until the work returns, so that one made between two calls
    // is not lost.
    QTimer ripeti;
    QObject::connect(&ripeti, &QTimer::timeout, &avviso, [&] {
        if (!finito)
            connessione.annullaOperazione();
    });
    QObject::connect(avviso.ButtonAnnulla, &QPushButton::clicked, &avviso, [&] {
        annullato = true;
        if (interrompi)
            *interrompi = true;
        avviso.ButtonAnnulla->setEnabled(false);
        avviso.LabelMessaggio->setText(QStringLiteral("Annullamento in corso..."));
        connessione.annullaOperazione();
        ripeti.start(100);
    });

    QTimer aggiorna;
    if (avanzamento)
        QObject::connect(&aggiorna, &QTimer::timeout, &avviso, [&] {
            // After a cancel the refresh stops, or it would overwrite the message set by the
            // button.
            if (!finito && !annullato)
                avviso.LabelMessaggio->setText(avanzamento());
        });

    std::thread t([&] {
        // An exception leaving a thread's function would end the program, so it is kept for the
        // caller.
        try {
            lavoro();
        } catch (...) {
            esito.errore = std::current_exception();
        }
        finito = true;
        // Queued, so that work ending before `loop.exec()` still stops it: a direct quit on a loop
        // not yet running would be lost.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    mostra.start(RitardoAvvisoAttesa);
    if (avanzamento)
        aggiorna.start(200);
    loop.exec();
    // The join makes the worker's write to `esito.errore` visible here, and must come before the
    // locals it captured go away.
    t.join();
    aggiorna.stop();
    ripeti.stop();
    avviso.hide();
    if (abilitato)
        owner->setEnabled(true);
    esito.annullato = annullato;
    return esito;
}

bool LeggiRigheConAnnulla(QWidget *owner, RisultatoQuery &risultato, const QString &testo,
                          std::vector<std::vector<QVariant>> &righe)
{
    righe.clear();
    std::atomic<bool> ferma{false};
    std::atomic<qint64> letti{0};
    // A count from an unfinished read is no total, so 0 selects the plain row count in the notice.
    const qint64 totale = risultato.tuttiLetti() ? risultato.righeLette() : 0;
    bool completo = false;
    std::vector<std::vector<QVariant>> lette;
    const EsitoAttesa esito = EseguiConAnnulla(
        owner, risultato.connessione(), testo,
        [&] {
            completo = risultato.scorri([&](const std::vector<QVariant> &r) {
                if (ferma)
                    return false;
                lette.push_back(r);
                ++letti;
                return true;
            });
        },
        &ferma,
        [&] {
            const qint64 n = letti;
            // Rounded to the nearest: 2 rows of 3 give (200 + 1) / 3 = 67. The cap covers a new
            // read that finds more rows than were counted.
            if (totale > 0)
                return testo + QStringLiteral(" %1%").arg(std::min<qint64>(100, (n * 100 + totale / 2) / totale));
            return testo + QStringLiteral(" (%1 record letti)").arg(QLocale(QLocale::Italian).toString(n));
        });
    // Tested before the error, since stopping the engine can make the work throw; such an error is
    // dropped.
    if (esito.annullato)
        return false;
    if (esito.errore)
        std::rethrow_exception(esito.errore);
    if (!completo)
        return false;
    righe = std::move(lette);
    return true;
}

} // namespace querytool
