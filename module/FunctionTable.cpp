/*
 * Holds the fixed list of the module's functions and looks them up by their enum value. The list
 * is the one place where a function meets its ordinal, its caption and the two switches that steer
 * its opening. run() asks info() for the entry and reads sixFormats and otherRoad from it, while
 * the availability export walks functions() by ordinal. Nothing changes the list after it is
 * built, so callers may keep references into it.
 */
#include "module/FunctionTable.h"

namespace entry {

const std::vector<FunctionInfo> &functions()
{
    // Built once, at the first call. The fields are filled by position, so swapping the two
    // adjacent booleans would still compile: the first is sixFormats, the second otherRoad. The
    // ordinals run opposite to the enum, which starts with Partita (29) and ends with ExportPnota
    // (1).
    static const std::vector<FunctionInfo> list = {
        {Function::ExportPnota, "ShowExportPnotaFormX", 1, true, false, "IVA, libri fiscali e chiusure", "Esportazione prima nota"},
        {Function::StRappres, "ShowStRappresFormX", 2, true, false, "Ritenute d'acconto", "Lettere agenti"},
        {Function::AcqFtElCli, "ShowAcqFtElCliFormX", 3, true, false, "Contabilizzazione fatture", "Acquisizione fatture elettroniche clienti"},
        {Function::IvaAnn, "ShowIvaAnnFormX", 4, true, false, "IVA, libri fiscali e chiusure", "Dati IVA annuali"},
        {Function::StEnasarco, "ShowStEnasarcoFormX", 5, true, false, "Ritenute d'acconto", "Lettere ENASARCO"},
        {Function::StRitAcc, "ShowStRitAccFormX", 6, true, false, "Ritenute d'acconto", "Lettere ritenute d'acconto"},
        {Function::CauRita, "ShowCauRitaFormX", 7, true, false, "Ritenute d'acconto", "Causali ritenute"},
        {Function::FattRa, "ShowFattRaFormX", 8, true, false, "Ritenute d'acconto", "Archivio fatture con ritenuta"},
        {Function::StPartMulti, "ShowStPartMultiFormX", 9, true, false, "Prima nota e partitari", "Stampa partitari"},
        {Function::StoChiuAper, "ShowStoChiuAperFormX", 10, true, false, "IVA, libri fiscali e chiusure", "Storico chiusure e aperture"},
        {Function::ChiuAperF, "ShowChiuAperFFormX", 11, true, false, "IVA, libri fiscali e chiusure", "Chiusura e apertura conti"},
        {Function::StBilancio, "ShowStBilancioFormX", 12, true, false, "IVA, libri fiscali e chiusure", "Stampa bilancio"},
        {Function::SLiqIvaFB, "ShowSLiqIvaFBFormX", 13, true, false, "IVA, libri fiscali e chiusure", "Liquidazione IVA periodica"},
        {Function::SLibGiornFB, "ShowSLibGiornFBFormX", 14, true, false, "IVA, libri fiscali e chiusure", "Libro giornale"},
        {Function::SRegIvaFB, "ShowSRegIvaFBFormX", 15, true, false, "IVA, libri fiscali e chiusure", "Stampa registri IVA"},
        {Function::CauPagF, "ShowCauPagFFormX", 16, true, false, "Tabelle contabili", "Causali pagamento fornitori"},
        {Function::CauPagC, "ShowCauPagCFormX", 17, true, false, "Tabelle contabili", "Causali pagamento clienti"},
        {Function::IniFtInt, "ShowIniFtIntFormX", 18, false, false, "Tabelle contabili", "Parametri fatture INTRA"},
        {Function::Sottoconti, "ShowSottocontiFormX", 19, false, false, "Piano dei conti", "Sottoconti"},
        {Function::Conti, "ShowContiFormX", 20, false, false, "Piano dei conti", "Conti"},
        {Function::Mastri, "ShowMastriFormX", 21, false, false, "Piano dei conti", "Mastri"},
        {Function::RiepFat, "ShowRiepFatFormX", 22, false, true, "Documenti", "Riepilogo mensile fatture"},
        {Function::Causali, "ShowCausaliFormX", 23, false, false, "Tabelle contabili", "Causali contabili"},
        {Function::RegIva, "ShowRegIvaFormX", 24, false, false, "Tabelle contabili", "Registri IVA"},
        {Function::TipoReg, "ShowTipoRegFormX", 25, false, false, "Tabelle contabili", "Tipi registro IVA"},
        {Function::ContFtCar, "ShowContFtCarFormX", 26, false, true, "Contabilizzazione fatture", "Contabilizzazione fatture di acquisto"},
        {Function::ContFt, "ShowContFtFormX", 27, false, true, "Contabilizzazione fatture", "Contabilizzazione fatture di vendita"},
        {Function::Impo, "ShowImpoFormX", 28, true, false, "Tabelle contabili", "Impostazioni contabilità"},
        {Function::Partita, "ShowPartitaFormX", 29, true, false, "Prima nota e partitari", "Prima nota"},
    };
    return list;
}

const FunctionInfo &info(Function f)
{
    // The loop variable must stay a reference: what is returned then points into the static list
    // and not to a local copy. For RiepFat the scan stops at the 22nd entry, with sixFormats false
    // and otherRoad true.
    for (const FunctionInfo &i : functions())
        if (i.function == f)
            return i;
    // A value that matches no entry gets the first one, ExportPnota, so the caller has a valid
    // reference in every case.
    return functions().front();
}

} // namespace entry
