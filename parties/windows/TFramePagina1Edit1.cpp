/*
 * Shows page 1 of a customer or supplier for the current row, with the operators' names and, for
 * suppliers, the regime's description in place of its list. MostraRiga copies the row into the
 * controls; when the code has changed it keeps it in m_codice and starts a timer, and disegnaQR
 * draws the image when the timer fires. Inizializza has to come before the first MostraRiga, since
 * it reads the setting that turns the QR image and the photo button on.
 */
#include "parties/windows/TFramePagina1Edit1.h"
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

using namespace pagina1;

TFramePagina1Edit1::TFramePagina1Edit1(QWidget *parent, bool clienti) : Pagina1Base(parent, clienti, false)
{
    setObjectName(clienti ? "FrameClientiPagina1Edit1" : "FrameFornitoPagina1Edit1");
    auto *g = qobject_cast<QGridLayout *>(layout());
    // Used below as the grid row for the image and the buttons. A page without this property would
    // give 0 and put them on the first row.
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
        // The regime is read here as its description, in the place of the
        // list the edit page shows beside its caption.
        StaticRegimeFiscale = descrizione(this, "StaticRegimeFiscale");
        if (auto *k = qobject_cast<QComboBox *>(controllo("REGIMEFISCALE"))) {
            // The place must be read before removeWidget, which takes the list out of the grid.
            // The list stays a hidden child of the page, so MostraRiga can go on writing to it. If
            // it does not sit directly in the grid, posto is -1 and the description joins the
            // button row instead.
            const int posto = g->indexOf(k);
            int r = 0, c = 0, rs = 1, cs = 1;
            if (posto >= 0)
                g->getItemPosition(posto, &r, &c, &rs, &cs);
            g->removeWidget(k);
            k->setVisible(false);
            if (posto >= 0)
                g->addWidget(StaticRegimeFiscale, r, c, rs, cs);
            else
                riga->addWidget(StaticRegimeFiscale, 1);
        }
        ButtonDatiRitenuteAcconto = new QPushButton(QStringLiteral("Dati per ritenute d'&acconto"), this);
        ButtonDatiRitenuteAcconto->setObjectName("ButtonDatiRitenuteAcconto");
        riga->addWidget(ButtonDatiRitenuteAcconto);
    }
    riga->addStretch(1);
    g->addLayout(riga, righe, 0, 1, 6);
    PopupMenuClientiPagina1 = new QMenu(this);
    PopupMenuClientiPagina1->setObjectName("PopupMenuClientiPagina1");
    Copiaclienteinritaglio1 = PopupMenuClientiPagina1->addAction(clienti ? QStringLiteral("Copia cliente in ritaglio")
                                                                         : QStringLiteral("Copia fornitore in ritaglio"));
    Incollaclientedaritaglio1 = PopupMenuClientiPagina1->addAction(
        clienti ? QStringLiteral("Incolla cliente da ritaglio") : QStringLiteral("Incolla fornitore da ritaglio"));
    // Qt emits customContextMenuRequested only under this policy. Its point is relative to the
    // frame, while popup wants screen coordinates, hence mapToGlobal.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenuClientiPagina1->popup(mapToGlobal(p)); });
    // Starting a running timer begins its wait again, so scrolling quickly through the grid draws
    // only the last code: rows reached at 0, 100 and 150 ms give one drawing, at 350 ms.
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

void TFramePagina1Edit1::Inizializza()
{
    Pagina1Base::Inizializza();
    if (m_clienti)
        ApplicaScript(QStringLiteral("ClientiPagina1Edit1.txt"));
    // Any value other than "1", an absent setting included, keeps the image and the photo button
    // hidden.
    QRAttivo = Sessione->ValoreTabX(QStringLiteral("AbilitaQRCliFor"), false) == QLatin1String("1");
    ImageQR->setVisible(QRAttivo);
    ButtonJyxPhoto->setVisible(QRAttivo);
}

void TFramePagina1Edit1::MostraRiga(const TRigaCorrente &riga)
{
    for (const Campo &c : CampiPagina1(m_clienti)) {
        QString v = riga.testo(c.colonna);
        mostra(c.colonna, v);
    }
    if (m_clienti) {
        // The visibility is set here as well as in the toggled handler, because a box that already
        // has the row's state emits no signal.
        const bool segnala = riga.testo("SEGNALAZIONE") == QLatin1String("1");
        controllo("TESTOSEGNALAZIONE")->setVisible(segnala);
        m_didascaliaSegnalazione->setVisible(segnala);
    } else {
        StaticRegimeFiscale->setText(DescrizioneRegimeFiscale(riga.testo("REGIMEFISCALE")));
    }
    StaticOpCreazione->setText(NomeUtente(riga.testo("OP1")));
    StaticOpUltimoAgg->setText(NomeUtente(riga.testo("OP2")));
    const QString codice = riga.testo("CODICE");
    // Showing the same code again, as after a refresh of the row, leaves the image alone. A change
    // to an empty code does start the timer, and disegnaQR then clears the image.
    if (QRAttivo && codice != m_codice) {
        m_codice = codice;
        TimerCodice.start();
    }
}

void TFramePagina1Edit1::ButtonJyxPhotoClick()
{
    auto *e = qobject_cast<QLineEdit *>(controllo(QStringLiteral("CODICE")));
    const QString codice = e ? e->text().trimmed() : QString();
    if (codice.isEmpty() || !Sessione)
        return;
    TSelJyxPhoto foto;
    foto.SettaSessione(Sessione);
    // The prefix keeps a customer and a supplier with the same code apart: code 12 becomes CLI12
    // or FOR12.
    foto.CodiceItem = (m_clienti ? QStringLiteral("CLI") : QStringLiteral("FOR")) + codice;
    foto.SelezionaFoto();
}

void TFramePagina1Edit1::disegnaQR()
{
    // Without this the image of the subject shown before would stay beside a row that has no code.
    if (m_codice.isEmpty()) {
        ImageQR->clear();
        return;
    }
    // The text has the same prefix and code as the photo search. The label scales its contents, so
    // the image's own size does not matter to the layout.
    const QImage img = CreaBitmapQRCode((m_clienti ? "CLI" : "FOR") + m_codice, 10);
    ImageQR->setPixmap(QPixmap::fromImage(img));
}

} // namespace parties
