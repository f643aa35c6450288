#pragma once
// The table window over the accounting data module: the framework's piece
// (framework/forms/TTabellaForm.h) with the data module typed, for the windows
// of the ledger and of the areas above it. A window derives TTabellaContabile
// and its frames derive the two frames below; DataModule is then the
// accounting data module itself.

#include "framework/forms/TTabellaForm.h"
#include "ledger/TDataModuleQuadrel.h"

class TTabellaContabileEdit1Frame : public TTabellaEdit1Frame {
public:
    using TTabellaEdit1Frame::TTabellaEdit1Frame;
    void ImpostaDataModule(QObject *dataModule) override
    {
        TTabellaEdit1Frame::ImpostaDataModule(dataModule);
        DataModule = qobject_cast<TDataModuleQuadrel *>(dataModule);
    }
    TDataModuleQuadrel *DataModule = nullptr;
};

class TTabellaContabileEdit2Frame : public TTabellaEdit2Frame {
public:
    using TTabellaEdit2Frame::TTabellaEdit2Frame;
    void ImpostaDataModule(QObject *dataModule) override
    {
        TTabellaEdit2Frame::ImpostaDataModule(dataModule);
        DataModule = qobject_cast<TDataModuleQuadrel *>(dataModule);
    }
    TDataModuleQuadrel *DataModule = nullptr;
};

class TTabellaContabile : public TTabellaForm {
public:
    // The project code of the data module (519 when it has none).
    TTabellaContabile(TDataModuleQuadrel *dm, const Impostazioni &imp, QWidget *parent = nullptr)
        : TTabellaForm(dm, dm->Sessione(), dm->CodiceProgetto ? dm->CodiceProgetto : 519, imp, parent), m_dm(dm)
    {
    }
    TDataModuleQuadrel *DataModule() const { return m_dm; }

private:
    TDataModuleQuadrel *m_dm;
};
