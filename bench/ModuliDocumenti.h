#pragma once
// The documents program's three data modules over a benchmark's session,
// wired as that program wires them: stock (warehouse 1), kits, documents.

#include "documents/TDataModuleBruvoElab.h"
#include "framework/session/TTabXForm.h"
#include "platform/ui/Interaction.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"

namespace bench {

struct ModuliDocumenti {
    explicit ModuliDocumenti(TTabXForm &sessione) : mag(nullptr, &sessione), vusk(nullptr, &sessione), elab(nullptr, &sessione)
    {
        mag.MagazzinoCorrente = QStringLiteral("1");
        mag.SettaInterlocutore(ui::interlocutore());
        vusk.SettaInterlocutore(ui::interlocutore());
        vusk.SettaDataModuleMagF(&mag);
        elab.SettaDataModuleMagF(&mag);
        elab.SettaDataModuleVusk(&vusk);
        elab.SettaInterlocutore(ui::interlocutore());
    }
    ModuliDocumenti(const ModuliDocumenti &) = delete;
    ModuliDocumenti &operator=(const ModuliDocumenti &) = delete;

    stock::TDataModuleMagF mag;
    stock::TDataModuleVusk vusk;
    documents::TDataModuleBruvoElab elab;
};

} // namespace bench
