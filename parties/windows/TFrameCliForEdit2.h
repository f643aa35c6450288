#pragma once

#include "parties/RegoleScrittura.h"
#include "tablewindows/TTabellaContabileEdit2Frame.h"

class QPushButton;
class QTabWidget;

namespace parties {
class TFramePagina1Edit2;
class TFramePagina2Edit2;
class TFrameInfoEdit2;

class TFrameCliForEdit2 : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    TFrameCliForEdit2(QWidget *parent, bool clienti);
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    void AbilitaControlli(bool abilitati) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;
    QTabWidget *NoteBookEditazione;
    TFramePagina1Edit2 *Pagina1;
    TFramePagina2Edit2 *Pagina2;
    TFrameInfoEdit2 *Info;
    QWidget *PaginaPagina2, *PaginaInfo;
    // Takes the data of a supplier (customer window) or of a customer
    // (supplier window): shown and enabled in insert state only.
    QPushButton *ButtonAcqDa;

private:
    Frammento m_frammento, m_frammento2, m_frammentoInfo;
    bool m_inserimento = false;
};

} // namespace parties
