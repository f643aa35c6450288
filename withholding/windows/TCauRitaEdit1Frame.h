/*
 * Joins the table window's view frame with the shared reason fields, so the frame itself holds the
 * widget pointers that costruisci fills.
 */
#pragma once

#include "tablewindows/TTabellaContabileEdit1Frame.h"
#include "withholding/windows/TCampiCauRita.h"

namespace withholding {

class TCauRitaEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame, public TCampiCauRita {
    Q_OBJECT
public:
    explicit TCauRitaEdit1Frame(QWidget *parent);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;
};

} // namespace withholding
