#pragma once
// Carrying order rows into documents: the working rows a transfer writes,
// the price distribution of an exploded kit, and the carrier that writes
// one document's rows (the order-row transfers of customer and supplier
// orders, the reference and note rows of the whole-order transfers).
//
// A carrier works in the transaction its caller gives (the session's main
// one when none) and commits nothing: its caller commits once, after the
// last row (a single row) or after the whole order. The stock totals of the
// articles carried are brought up to date once that transaction commits.

#include "documents/RigaDati.h"
#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace documents { class TDataModuleBruvoElab; }
class TTabXForm;

namespace db {
class Query;
class Transaction;
}

namespace documents {

using platform::Importo;

// The four kinds of transfer: customer order into delivery note or sales
// invoice, supplier order into goods-in note or purchase invoice.
enum class TipoRiporto { DDTC, FTC, DDTF, FTF };

// One row to write, as the transfer builds it before the inserts. Texts are
// cut to their widths and decimals kept to their places when set.
struct RigaLavoro {
    QString codiceArticolo, estensione, descrizione, udm, note, seriale, ubicazione, codIva, agente, rifMovOrd,
        codiceCartone, serialeCartone, serialeCartoneAssegnato;
    std::optional<Importo> numerata, quantita, prezzo, sconto, sconto2, sconto3, importo, percProvvigione;
    QDate dataScadenza;
    bool vuota() const;
};

// A component of a kit whose price is spread (explosion modes 7 and 8):
// quantity per kit and list price; `fascia` the price an inner kit's
// component takes from the price bands (0 or -1: none, the list price).
struct ComponenteKit {
    ComponenteKit() = default;
    ComponenteKit(const Importo &q, const Importo &p, bool i = false, const Importo &f = Importo())
        : quantita(q), prezzo(p), interno(i), fascia(f)
    {
    }
    Importo quantita, prezzo;
    bool interno = false;
    Importo fascia;
};

// The unit price of each component so that the components add up to the
// kit's unit price `prezzoKit`: each takes its list price less the kit's
// discount on the list value of the components (to the cent), one of them
// (the last when it can) the rounding difference; none goes below zero.
// Exact: every step on the amount type.
std::vector<Importo> DistribuisciPrezzoKit(const Importo &prezzoKit, const std::vector<ComponenteKit> &componenti);

// A component row of a spread kit as it is written: the component it is
// of (an index into the components), quantity, unit price and amount.
struct RigaComponenteKit {
    size_t componente = 0;
    Importo quantita, prezzo, importo;
};

// The component rows of a spread kit as written, from each component's row
// quantity and spread unit price: every row's amount is the row-amount
// routine `importoRiga` (unit price, quantity) of the price and quantity it
// holds, and the rows add up to the kit row's amount `totale`. The rounding
// difference of the rows goes to one component (the last one that can take
// it, preferring quantities above 0.01 per kit, at a price not below zero):
// its price is the one whose row amount closes the total exactly, with
// `decimaliPrezzo` decimals, else with the four the archive holds. When no
// row can close it at any price (each row's amount moves by more than a cent
// for the least step of its price), that component's quantity is written on
// two rows, one unit of it priced apart so that the total closes. Inner
// kits' components (priced from the bands) take no difference.
std::vector<RigaComponenteKit> RigheComponentiKit(
    const Importo &totale, const std::vector<ComponenteKit> &componenti, const std::vector<Importo> &quantita,
    const std::vector<Importo> &prezzi, int decimaliPrezzo,
    const std::function<Importo(const Importo &prezzo, const Importo &quantita)> &importoRiga);

// A kit whose customer's notes name no explosion mode: what the user is
// asked over (the kit, the customer, the order row's quantity and
// discounts, shown locked).
struct RichiestaEsplosione {
    TTabXForm *sessione = nullptr;
    QString codiceArticolo;
    QString estensione;        // as the row has it (may be empty)
    QString estensioneDistinta; // as the bill of materials keys it ("0" for none)
    QString cliente;
    QString quantita;
    QString sconto1, sconto2, sconto3;
};

// The user's choice of the mode (1 to 8) for such a kit: the documents'
// windows fill it with the kit-explosion dialog (documents/windows). Left
// empty, the row is refused with a message rather than exploded unasked.
std::function<int(const RichiestaEsplosione &)> &SceltaEsplosione();

class RiportoDocumento {
public:
    RiportoDocumento(TDataModuleBruvoElab &dm, TipoRiporto tipo, const QString &idDocumento,
                     db::Transaction *tr = nullptr);
    ~RiportoDocumento();

    TipoRiporto tipo() const { return m_tipo; }
    bool cliente() const { return m_tipo == TipoRiporto::DDTC || m_tipo == TipoRiporto::FTC; }
    bool fattura() const { return m_tipo == TipoRiporto::FTC || m_tipo == TipoRiporto::FTF; }

    // The working rows of one order row (mode "T" or "S"), kit explosion
    // included: questions through the interaction layer, nothing written.
    // A missing field or a failed read throws. `rifiuto` gets the message
    // of a row that cannot be carried (a kit code too long for its header
    // row), and then no row comes back.
    std::vector<RigaLavoro> righe(const RigaDati &r, const QString &modo, QString &rifiuto);

    // Carries one order row: its working rows, the order movement, the
    // production rows; the article joins those to recalculate. False after
    // a message; nothing committed.
    bool riporta(const RigaDati &r, const QString &modo);

    // A text row (an order reference, an article-note line) under the next
    // row number.
    bool inserisciTesto(const QString &descrizione, const QString &note, const QString &messaggioErrore,
                        const QString &fileErrore);
    // The number the next row takes (the highest in the document plus one,
    // read once, then counted).
    int prossimaRiga();
    void saltaRiga() { prossimaRiga(); ++m_riga; }

    // The progressives of the articles carried are recalculated once the
    // carry's transaction commits, in a unit of their own (nothing of them
    // is held while the window's work waits; dropped, they are not). Every
    // carry into one unsaved window joins the same recalculation. A row
    // another user holds past a short wait is told then as a warning.
    bool ricalcola();
    // Whether the document exists: in the window's unit (a header it has
    // not saved yet) or as committed now.
    bool documentoEsiste();
    // A sales invoice's header that waits for its number (none in the
    // window's unit nor as committed now): the transfer of the note it was
    // made from gives it, under its series' turn, with its first rows.
    bool numeroInAttesa();

    const QString &ultimoCodice() const { return m_ultimoCodice; }
    // The transaction the carry writes in.
    db::Transaction &transazione();

protected:
    // A column of the document's header, as documentoEsiste finds it.
    QVariant valoreTestata(const QString &colonna, bool *esiste = nullptr);
    // A row of a kit's bill of materials, the component's unit and VAT code
    // from the article master.
    struct ComponenteDistinta {
        QString codice, estensione, descrizione, udm, codIva;
        Importo prezzo, quantita;
        int noStampa = 0;
    };
    // The working state of one order row's kit explosion: what each step
    // reads of the archive and decides, handed on to the steps after it.
    struct Esplosione {
        // `modoRiporto` "T" reads the order's own fields, "S" the selection's;
        // `ddt` into a delivery note, else an invoice.
        Esplosione(const RigaDati &riga, const QString &modoRiporto, bool ddt);
        const RigaDati &r;
        bool T = false, S = false;
        bool ddt = false;
        QString c, e, e0; // the kit; its extension as the bill keys it ("0" for none)
        int righeDistinta = 0;
        QString cliente, iva, note; // the customer, its usual VAT code, its notes
        int modo = 0;               // the explosion mode; 0 until the notes or the user name one
        // The order row's values that the kit's rows take.
        QString campoQuantita;
        Importo quantitaOrdine;
        std::optional<Importo> importoOrdine;
        QString ivaKit;
        int prezzoDecimali = 4;
        // The bill whose prices are spread (modes 7 and 8): the kit's own, or
        // that of the one kit it holds, each quantity times the inner kit's,
        // priced from the band the kit's notes name ("0": none).
        std::vector<ComponenteDistinta> componenti;
        bool interno = false;
        Importo moltiplicatore = Importo(1);
        QString fascia = QStringLiteral("0");
        // What comes of it.
        std::vector<RigaLavoro> righe;
        QString rifiuto;
    };

    // The steps of the explosion, in their order. Reachable by a derived
    // class so that each step can be checked on its own.
    bool daEsplodere(Esplosione &x);    // false: kits off, no bill, or no kit: the plain row
    bool modoEsplosione(Esplosione &x); // false: no mode and no one to ask (x.rifiuto)
    static bool codiceInTestata(Esplosione &x); // false: the code does not fit the header row (x.rifiuto)
    void valoriOrdine(Esplosione &x);
    // The rows of each mode.
    void righeComponenti(Esplosione &x); // modes 1 to 4: the components at the kit's customer price
    static void rigaPrezzo(Esplosione &x); // mode 5: the kit priced in one row inside its block
    static void rigaUnica(Esplosione &x);  // mode 6: the kit as one plain row
    static void valoriRigaKit(const Esplosione &x, RigaLavoro &w);
    void componentiKit(Esplosione &x);     // modes 7 and 8: the bill whose prices are spread
    void righeKit(Esplosione &x);          // modes 7 and 8: the rows of that bill

    // What the steps read and ask.
    int contaDistinta(const QString &codice, const QString &estensione);
    std::vector<ComponenteDistinta> distinta(const QString &codice, const QString &estensione);
    QString dataOrdine(const Esplosione &x);
    Importo prezzoCliente(const Esplosione &x, const QString &dataOrdine, const Importo &quantita);
    // The row-amount routine of the document on the order row's discounts;
    // `comeRiga`: the discounts as a component row holds them (two decimals).
    Importo importoScontato(const Esplosione &x, const Importo &prezzo, const Importo &quantita,
                            bool comeRiga = false);
    // The band a kit's notes name in "<FasciaRiferimento=n>": "0" for none
    // or a value that is no integer.
    static QString FasciaRiferimento(const QString &noteKit);

private:
    struct Impl;
    void cliente(QString &codice, QString &ivaAbituale, QString &note);
    bool inserisci(const RigaLavoro &w, const QString &codiceOrdine);
    bool selezioneAttuale(const RigaDati &r, const QString &id, const QString &codice);
    int decimaliAzienda();
    bool esplodi(const RigaDati &r, const QString &modo, std::vector<RigaLavoro> &out, QString &rifiuto, bool &esplosa);
    void salvaErrore(const QString &file, const QString &testo);

    TDataModuleBruvoElab &m_dm;
    TipoRiporto m_tipo;
    QString m_id;
    int m_riga = 0;
    bool m_clienteLetto = false;
    QString m_cliente, m_ivaAbituale, m_noteTecniche;
    QString m_ultimoCodice;
    // The totals the carries owe, not yet written: warehouse, article,
    // extension, goods location.
    std::set<std::tuple<int, QString, QString, QString>> m_sospesi;
    std::unique_ptr<Impl> d;
};

} // namespace documents
