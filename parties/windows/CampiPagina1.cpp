/*
 * Builds the two field tables of page 1, one for customers and one for suppliers, out of small
 * helpers that each fill a Campo for one kind of control. costruisci appends the fields in a fixed
 * order and branches where the two kinds of party differ; CampiPagina1 keeps both results for the
 * life of the program. The fiscal regime texts and codes are two parallel lists: the supplier's
 * combo takes both, and DescrizioneRegimeFiscale looks up a position in one to read the other.
 */
#include "parties/windows/CampiPagina1.h"

namespace parties {

// Entry i belongs to entry i of CodiciRegimeFiscale, so a regime must be added or removed in both
// lists at the same place. Both hold 19 entries, with the empty choice at 0. Since RF03 is in
// neither, the number in a code is not its index: RF04 sits at 3.
const QStringList &VociRegimeFiscale()
{
    static const QStringList v{"",
                               "RF01 Ordinario",
                               "RF02 Contribuenti minimi",
                               "RF04 Agricoltura e attività connesse e pesca",
                               "RF05 Vendita sali e tabacchi",
                               "RF06 Commercio dei fiammiferi",
                               "RF07 Editoria",
                               "RF08 Gestione di servizi di telefonia pubblica",
                               "RF09 Rivendita di doc. di trasp. pubblico e di sosta",
                               "RF10 Intrattenimenti, giochi e altre attività",
                               "RF11 Agenzie di viaggi e turismo ",
                               "RF12 Agriturismo ",
                               "RF13 Vendite a domicilio",
                               "RF14 Rivendita di beni usati, di oggetti d'arte, ec..",
                               "RF15 Agenzie di vendite all'asta di oggetti d'arte",
                               "RF16 IVA per cassa P.A.",
                               "RF17 IVA per cassa",
                               "RF18 Altro",
                               "RF19 Forfettario"};
    return v;
}

// The stored values behind the texts above, matched by position alone. Entry 0 is the empty
// string, which the Lista rule stores as NULL.
const QStringList &CodiciRegimeFiscale()
{
    static const QStringList c{"",     "RF01", "RF02", "RF04", "RF05", "RF06", "RF07", "RF08", "RF09", "RF10",
                               "RF11", "RF12", "RF13", "RF14", "RF15", "RF16", "RF17", "RF18", "RF19"};
    return c;
}

QString DescrizioneRegimeFiscale(const QString &codice)
{
    // The match is exact, case included. An unknown code gives -1 and an empty code gives 0, and
    // both end in an empty description. RF12 is found at 11, whose text ends in a space that
    // trimmed() takes off.
    const int i = CodiciRegimeFiscale().indexOf(codice);
    return i > 0 ? VociRegimeFiscale()[i].trimmed() : QString();
}

namespace {
// The base of the other helpers, which call it and then change what differs. It leaves the control
// as Edit and memorizza as true, the defaults of Campo.
Campo t(const char *n, const char *c, const char *e, int l, Regola r = Regola::Testo)
{
    Campo f;
    f.nome = QLatin1String(n);
    f.colonna = QLatin1String(c);
    // Captions such as "Città" hold accented letters and need UTF-8; names and columns are plain
    // ASCII, so Latin-1 does for them.
    f.etichetta = QString::fromUtf8(e);
    f.lunghezza = l;
    f.regola = r;
    return f;
}
// The rule decides how the tick is stored: Flag writes the characters '1' and '0', FlagNumero the
// numbers. It has to suit the column, so it is a parameter.
Campo chk(const char *n, const char *c, const char *e, Regola r = Regola::Flag)
{
    Campo f = t(n, c, e, 0, r);
    f.controllo = Controllo::Check;
    return f;
}
// voci and valori must have the same length and order, because the chosen position picks the
// stored value.
Campo lista(const char *n, const char *c, const char *e, QStringList voci, QStringList valori)
{
    Campo f = t(n, c, e, 0, Regola::Lista);
    f.controllo = Controllo::Combo;
    f.voci = std::move(voci);
    f.valori = std::move(valori);
    return f;
}
// A length of 0, the default, sets no limit on the typed text.
Campo memo(const char *n, const char *c, const char *e, int l = 0)
{
    Campo f = t(n, c, e, l);
    f.controllo = Controllo::Memo;
    return f;
}
// Both settings go together: the rule marks the value as shown only, and memorizza keeps the
// column out of the store fragment.
Campo sola(const char *n, const char *c, const char *e)
{
    Campo f = t(n, c, e, 0, Regola::SolaLettura);
    f.memorizza = false;
    return f;
}

// The order of the push_back calls is the order of the store fragment, so moving a line changes
// more than the look of the page.
std::vector<Campo> costruisci(bool clienti)
{
    const Campo tipoPaese = lista("ComboTipo", "TIPOPAESE", "Tipo", {"", "C", "E"}, {"", "C", "E"});
    // Made before the list because the two kinds of party take it at different places: suppliers
    // right after the legal nature, customers after the notice text. "Persona fisica", item 1, is
    // stored as RT01.
    const Campo tipoPersona = lista("ComboTipoPersonaRitAcc", "TIPOPERSONA_RITACC", "Tipo persona rit.acc.",
                                    {"", "Persona fisica", "Persona giuridica"}, {"", "RT01", "RT02"});
    std::vector<Campo> v;
    v.push_back(sola("EditCodice", "CODICE", "Codice"));
    v.push_back(memo("MemoRagSoc", "RAGSOC", "Rag.Soc.", 64));
    v.push_back(t("EditNaturaGiuridica", "NATURAGIURIDICA", "Nat.Giur.", 6));
    if (!clienti)
        v.push_back(tipoPersona);
    v.push_back(t("EditCognome", "PFCOGNOME", "Cognome", 64));
    v.push_back(t("EditNome", "PFNOME", "Nome", 64));
    v.push_back(t("EditDescrizioneSintetica", "DESCRIZIONESINTETICA", "Desc.Sint.", 20));
    v.push_back(t("EditPiEstera", "PIESTERA", "P.I.Est", 30));
    v.push_back(t("EditPi", "PI", "P.I.", 11));
    v.push_back(t("EditCf", "CF", "C.F.", 16));
    v.push_back(t("EditIndirizzo", "INDIRIZZO", "Indirizzo", 64));
    v.push_back(t("EditCivico", "NUMEROCIVICO", "Civico", 4));
    v.push_back(t("EditCap", "CAP", "CAP", 10));
    v.push_back(t("EditCitta", "CITTA", "Città", 64));
    v.push_back(t("EditProvincia", "PROVINCIA", "Prov.", 2));
    v.push_back(t("EditCodicePaese", "CODICEPAESE", "Sigla", 4));
    v.push_back(tipoPaese);
    v.push_back(t("EditNazione", "NAZIONE", "Nazione", 32));
    v.push_back(t("EditTelefono", "TELEFONO1", clienti ? "Telefono 1" : "Telefono1", 16));
    v.push_back(t("EditTelefono2", "TELEFONO2", clienti ? "Telefono 2" : "Telefono2", 16));
    v.push_back(t("EditFax", "FAX", "FAX", 16));
    // The limit differs by kind of party: 200 characters for customers, 50 for suppliers.
    v.push_back(t("EditEmail", "EMAIL", "E-Mail", clienti ? 200 : 50));
    v.push_back(t("EditConto", "CONTO", "Conto", 11));
    v.push_back(t("EditControPartitaAbituale", "CONTROPARTITAABITUALE", "ControPart.Abit.", 11));
    v.push_back(t("EditCodicePagamento", "CODICEPAGAMENTO", "Pagamento", 9));
    if (clienti) {
        v.push_back(t("EditPercSconto", "PERCSCONTO", "% Sconto", 10, Regola::Numero));
        // The items come from a table and not from this description, so voci and valori stay
        // empty. t() leaves an Edit, hence the change to Combo by hand; the zone field below is
        // made the same way.
        Campo s = t("ComboSpeseIncasso", "SPESEINCASSO", "Sp.Incasso", 0, Regola::SpeseIncasso);
        s.controllo = Controllo::Combo;
        v.push_back(s);
    }
    v.push_back(t("EditCodiceBanca", "CODICEBANCA", "Banca", 9, Regola::ComeDigitato));
    v.push_back(t("EditDescrizioneBanca", "DESCRIZIONEBANCA", "Descr. banca", 55));
    v.push_back(t("EditCodiceBancaABI", "CODICEBANCAABI", "ABI", 8, Regola::ComeDigitato));
    v.push_back(t("EditCodiceSportelloCAB", "CODICESPORTELLOCAB", "CAB", 6, Regola::ComeDigitato));
    v.push_back(t("EditCIN", "CIN", "CIN", 1, Regola::ComeDigitato));
    v.push_back(t("EditNContoCorrente", "NCONTOCORRENTE", "CC", 12, Regola::ComeDigitato));
    v.push_back(t("EditSwift", "SWIFT", "Swift", 15, Regola::ComeDigitato));
    v.push_back(t("EditCodIBAN", "CODICEIBAN", "IBAN", 27, Regola::ComeDigitato));
    v.push_back(t("EditCodiceNsBanca", "NSBANCA", "Ns. Banca", 9, Regola::ComeDigitato));
    if (clienti) {
        v.push_back(chk("CheckBlocco", "BLOCCO", "Blocco"));
        v.push_back(chk("CheckSegnalazione", "SEGNALAZIONE", "Segnalaz."));
        v.push_back(t("EditTestoSegnalazione", "TESTOSEGNALAZIONE", "Testo segnalazione", 32));
        v.push_back(tipoPersona);
        Campo z = t("ComboZona", "ZONA", "Zona", 0, Regola::Zona);
        z.controllo = Controllo::Combo;
        v.push_back(z);
        v.push_back(t("EditIntestatarioFattura", "INTESTATARIOFATTURA", "Intestatario fattura diverso", 20, Regola::ComeDigitato));
        v.push_back(t("EditAltroSoggetto", "ALTROSOGGETTO", "Altro soggetto", 20, Regola::ComeDigitato));
        v.push_back(memo("MemoNote", "NOTE", "Note"));
        v.push_back(t("EditPEC", "PEC_PERFATTURAELETTRONICA", "PEC (ft.el.)", 256));
        v.push_back(t("EditSDI", "SDI_PERFATTURAELETTRONICA", "SDI (ft.el.)", 7));
        // Unlike the two check boxes above, this one is stored as a number.
        v.push_back(chk("CheckSedeDiDestinazioneMerce", "SEDEDIDESTINAZIONEMERCE", "Sede di destinazione merce",
                        Regola::FlagNumero));
    } else {
        v.push_back(chk("CheckEsisteRitenutaAcc", "ESISTERITENUTAACC", "Ritenuta d'acconto"));
        // Same column NOTE as for customers, but the control has a name of its own, so a lookup by
        // control name must tell the two apart.
        v.push_back(memo("MemoNoteF", "NOTE", "Note"));
        v.push_back(lista("ComboRegimeFiscale", "REGIMEFISCALE", "Regime fiscale", VociRegimeFiscale(),
                          CodiciRegimeFiscale()));
    }
    v.push_back(t("EditUKRegNum", "UKCOMPANYREGNUM", "UK Reg.Num", 8));
    v.push_back(sola("EditDataCreazione", "DATACREAZIONE", "Creazione"));
    v.push_back(sola("EditDataUltimoAgg", "DATAULTIMOAGGIORNAMENTO", "Ultimo agg."));
    return v;
}
} // namespace

const std::vector<Campo> &CampiPagina1(bool clienti)
{
    // Both tables are built on the first call, whichever is asked for, and then stay unchanged.
    // Callers may therefore keep the reference or pointers to single fields.
    static const std::vector<Campo> c = costruisci(true);
    static const std::vector<Campo> f = costruisci(false);
    return clienti ? c : f;
}

} // namespace parties
