#pragma once

#include "tablewindows/TTabellaContabileEdit1Frame.h"

#include <QHash>

#include <functional>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace parties {
class TFramePagina1Edit1;
class TFramePagina2Edit1;
class TFrameInfoEdit1;
class TFrameRicerche;
class PaginaCampi;

class TFrameCliForEdit1 : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    TFrameCliForEdit1(QWidget *parent, bool clienti);
    void MostraRiga(const TRigaCorrente &riga) override;
    // New, Edit and Delete only while editing is not disabled; the search,
    // return, close and folder commands with them.
    void AbilitaControlli(bool abilitati) override;
    bool EditazioneDisabilitata = false;
    QTabWidget *NoteBookConsultazione;
    TFramePagina1Edit1 *Pagina1;
    // Page 2 and the info page, built when first shown or asked for.
    TFramePagina2Edit1 *VistaPagina2();
    TFrameInfoEdit1 *VistaInfo();
    // Hands a page just built the window's session and data module and
    // initialises it (set by the window).
    std::function<void(PaginaCampi *)> PreparaPagina;
    QWidget *PaginaPagina2, *PaginaInfo;
    QWidget *Progressivi;
    // The search page, its controls made on this first call.
    TFrameRicerche *Ricerche();
    // The search page as it is (its controls possibly not made yet).
    TFrameRicerche *PaginaRicerche;
    QPushButton *ButtonRicerche, *ButtonQRCode, *ButtonFileCliente = nullptr, *ButtonRitornaZ, *ButtonRefresh;
    QLineEdit *EditSelezione;
    QWidget *PanelSelezione;
    QPushButton *ButtonAnnullaSelez;
    // The yearly totals' controls by column (empty until their page is
    // first shown).
    QHash<QString, QLineEdit *> Totali;

private:
    void costruisciProgressivi();
    void mostraTotali();
    TRigaCorrente m_riga;
    TFramePagina2Edit1 *m_pagina2 = nullptr;
    TFrameInfoEdit1 *m_info = nullptr;
};

} // namespace parties
