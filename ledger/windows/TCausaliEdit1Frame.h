#pragma once

#include "ledger/windows/TCausaliControlli.h"
#include "tablewindows/TTabellaContabileEdit1Frame.h"

namespace ledger {

class TCausaliEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TCausaliEdit1Frame(QWidget *parent = nullptr);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;
    // Text of an amount type: empty for 0 and outside 1..11.
    static void DecodificaTipoImporto(int tipo, QString &testo);
    TCausaliControlli c;
};

} // namespace ledger
