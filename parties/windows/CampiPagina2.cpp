/*
 * Builds the field tables of page 2 for customers and for suppliers, each entry joining a control,
 * its column, its group on the page, its kind and its write rule. The order of the entries is the
 * order of the store fragment, while the group number alone decides the box a field belongs to, so
 * fields of one group may lie far apart in the table. destinazione adds the eight fields of a
 * delivery destination and is run twice for each kind of party. CampiPagina2 builds both tables
 * once and hands out references.
 */
#include "parties/windows/CampiPagina2.h"

#include "contracts/QXVDescrittore.h"
#include "framework/forms/TTabellaForm.h"
#include "framework/session/TTabXForm.h"
#include "parties/TDataModuleCliForF.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace parties {

namespace {
// gruppo is an index into the titles returned by pagina2::gruppi, so a title added or moved there
// means new numbers here. lista names the table that supplies the items and stays empty for fields
// without one.
CampoPagina f(const char *nome, const char *colonna, const char *etichetta, int gruppo, TipoCampo tipo,
              Scrittura scrittura, int lunghezza = 0, const char *lista = "")
{
    CampoPagina c;
    c.nome = QLatin1String(nome);
    c.colonna = QLatin1String(colonna);
    c.etichetta = QString::fromUtf8(etichetta);
    c.gruppo = gruppo;
    c.tipo = tipo;
    c.scrittura = scrittura;
    c.lunghezza = lunghezza;
    c.lista = QLatin1String(lista);
    return c;
}

using T = TipoCampo;
using S = Scrittura;

// A delivery destination (1 or 2) in group `g`.
void destinazione(std::vector<CampoPagina> &v, int n, int g)
{
    const QString k = QString::number(n);
    auto add = [&](const QString &nome, const QString &colonna, const char *etichetta, TipoCampo t, Scrittura s,
                   int l) {
        // Name and column start empty because f takes plain literals, while these are put together
        // at run time and set just below.
        CampoPagina c = f("", "", etichetta, g, t, s, l);
        c.nome = nome + k;
        c.colonna = colonna + k;
        v.push_back(c);
    };
    add("MemoDRagSoc", "DRAGSOC", "Rag.Soc.", T::Memo, S::Testo, 64);
    add("EditDIndirizzo", "DINDIRIZZO", "Indirizzo", T::Testo, S::Testo, 64);
    add("EditDCap", "DCAP", "CAP", T::Testo, S::ComeDigitato, 5);
    add("EditDCitta", "DCITTA", "Città", T::Testo, S::Testo, 64);
    add("EditDProvincia", "DPROVINCIA", "Prov.", T::Testo, S::ComeDigitato, 2);
    add("EditDNazione", "DNAZIONE", "Naz.", T::Testo, S::ComeDigitato, 32);
    add("EditDCodicePaese", "DCODICEPAESE", "Sigla", T::Testo, S::ComeDigitato, 4);
    add("ComboTipoPaese", "DTIPOPAESE", "Tipo", T::TipoPaese, S::ComeDigitato, 0);
}

// Groups for customers: 0 letter of intent, 1 commercial data, 2 and 3 the destinations, 4 the
// untitled one with the technical notes.
std::vector<CampoPagina> campiClienti()
{
    std::vector<CampoPagina> v{
        f("EditNumProtLettEsIVA", "NUMPROTLETTESIVA", "Num.Lett.", 0, T::Testo, S::Testo, 20),
        f("EditDataLettEsIVA", "DATALETTESIVA", "Data Lett.", 0, T::Data, S::Data, 10),
        f("EditNumProtIntLettEsIVA", "NUMPROTINTLETTESIVA", "N.Prot.I.", 0, T::Testo, S::ComeDigitato, 20),
        f("EditDataRegLettEsIVA", "DATAREGLETTESIVA", "Data Reg", 0, T::Data, S::Data, 10),
        f("EditDataFineEsenzione", "DATAFINEESENZIONE", "Data fine es.", 0, T::Data, S::Data, 10),
        f("EditPlafond", "PLAFOND", "Plafond", 0, T::Testo, S::Decimale, 20),
        f("EditDataProtEsAgEntrate", "DATAPROTESAGENZIAENTRATE", "Data Ag. En.", 0, T::Data, S::Data, 10),
        f("EditProtocolloEsAgEntrate", "PROTOCOLLOESAGENZIAENTRATE", "Numero Ag. En.", 0, T::Testo, S::ComeDigitato, 60),
        f("ComboVettoreAbituale", "VETTOREABITUALE", "Vettore Abituale", 1, T::Lista, S::Codice, 0, "VETTORI"),
        f("EditCodIvaAbituale", "CODIVAABITUALE", "Codice iva abituale", 1, T::CodiceIva, S::ComeDigitato, 10),
        f("CheckAllegatoIva", "ALLEGATOIVA", "Allegato IVA", 1, T::Check, S::FlagNumero),
    };
    // The destinations stand between commercial fields to keep the store order; their group number
    // still brings them together on the page.
    destinazione(v, 1, 2);
    v.push_back(f("ComboTipoIva", "TIPOIVA", "Tipo IVA", 1, T::Lista, S::Codice, 0, "TIPIIVA"));
    v.push_back(f("ComboAgente", "AGENTE", "Agente", 1, T::Lista, S::Codice, 0, "AGENTI"));
    v.push_back(f("ComboTipoPrezzo", "TIPOPREZZO", "Tipo Prez.", 1, T::Lista, S::Codice, 0, "TIPIPR"));
    destinazione(v, 2, 3);
    v.push_back(f("ComboClassificazione1", "CLASSIFICAZIONE1", "Classif.1", 1, T::Classe, S::Codice, 0, "CLASS1"));
    v.push_back(f("ComboClassificazione2", "CLASSIFICAZIONE2", "Classif.2", 1, T::Classe, S::Codice, 0, "CLASS2"));
    // Limited to 15 characters here, against 60 for suppliers on the column of the same name.
    v.push_back(f("EditInfo1", "INFO1", "Info 1", 1, T::Testo, S::Testo, 15));
    v.push_back(f("EditInfo2", "INFO2", "Info 2", 1, T::Testo, S::Decimale, 20));
    v.push_back(f("ComboPorto", "PORTO", "Porto", 1, T::Lista, S::Codice, 0, "PORTO"));
    v.push_back(f("MemoNoteTecniche", "NOTETECNICHE", "Note tecniche", 4, T::Memo, S::ComeDigitato));
    v.push_back(f("ComboAgenteB2B", "AGENTEB2B", "Agente B2B", 1, T::Lista, S::Codice, 0, "AGENTIB2B"));
    return v;
}

// Suppliers have no letter of intent, so each group number is one lower than for customers: 0
// commercial data, 1 and 2 the destinations, 3 the technical notes.
std::vector<CampoPagina> campiFornitori()
{
    std::vector<CampoPagina> v{
        f("EditCodIvaAbituale", "CODIVAABITUALE", "Codice iva abituale", 0, T::CodiceIva, S::ComeDigitato, 10),
        f("EditCodiciIvaPrioritari", "CODICIIVAPRIORITARI", "Codici iva prioritari", 0, T::Testo, S::ComeDigitato, 60),
        f("CheckAllegatoIva", "ALLEGATOIVA", "Allegato IVA", 0, T::Check, S::FlagNumero),
        f("CheckBlocco", "BLOCCO", "Blocco", 0, T::Check, S::FlagNumero),
    };
    destinazione(v, 1, 1);
    destinazione(v, 2, 2);
    // Suppliers have classification tables of their own, CLASSF1 and CLASSF2, although the columns
    // are named as for customers.
    v.push_back(f("ComboClassificazione1", "CLASSIFICAZIONE1", "Classif.1", 0, T::Classe, S::Codice, 0, "CLASSF1"));
    v.push_back(f("ComboClassificazione2", "CLASSIFICAZIONE2", "Classif.2", 0, T::Classe, S::Codice, 0, "CLASSF2"));
    // The column holds 60 characters: a longer text would make the store fail.
    v.push_back(f("EditInfo1", "INFO1", "Info 1", 0, T::Testo, S::Testo, 60));
    v.push_back(f("EditInfo2", "INFO2", "Info 2", 0, T::Testo, S::Decimale, 20));
    // The currency is kept in the general column INFO7, so code that looks this field up must ask
    // for INFO7 and not for a currency column.
    v.push_back(f("ComboValuta", "INFO7", "Valuta", 0, T::Lista, S::Codice, 0, "DIVISE"));
    v.push_back(f("MemoNoteTecniche", "NOTETECNICHE", "Note tecniche", 3, T::Memo, S::ComeDigitato));
    // Last in the store order, yet shown in group 0 with the other commercial fields.
    v.push_back(f("ComboTipoPrezzo", "TIPOPREZZO", "Tipo Prez.", 0, T::Lista, S::Codice, 0, "TIPIPR"));
    return v;
}
} // namespace

const std::vector<CampoPagina> &CampiPagina2(bool clienti)
{
    // One declaration builds both tables on the first call, so a reference returned earlier stays
    // valid whichever kind is asked for later.
    static const std::vector<CampoPagina> c = campiClienti(), fo = campiFornitori();
    return clienti ? c : fo;
}

} // namespace parties
