#pragma once
// The view frame of page 1 of the customer and supplier windows: read-only,
// follows the grid's row, decodes the codes and draws the QR image of the
// code.

#include "parties/windows/Pagina1Base.h"

#include <QTimer>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class TRigaCorrente;

namespace parties {

class TFramePagina1Edit1 : public Pagina1Base {
    Q_OBJECT
public:
    TFramePagina1Edit1(QWidget *parent, bool clienti);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga);
    // The photo button: the scanned photos of the subject shown, through
    // the suite's photo viewer ("CLI" or "FOR" and the code); nothing
    // without a code. The choice is not used here.
    void ButtonJyxPhotoClick();

    bool QRAttivo = false;
    // The popup menu: copy of the current record as tagged text, paste of
    // such a text as a new record (the window carries them out).
    QMenu *PopupMenuClientiPagina1;
    QAction *Copiaclienteinritaglio1, *Incollaclientedaritaglio1;
    QLabel *ImageQR;
    QPushButton *ButtonJyxPhoto, *ButtonDatiRitenuteAcconto = nullptr;
    QTimer TimerCodice;

private:
    void disegnaQR();
    QString m_codice;
};

} // namespace parties
