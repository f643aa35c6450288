#pragma once
// The table form of the sibling library "Orvane.dll": ShowQXVFormY shows one
// table of the user's firm archive as a grid, with the fields a description
// names (and the decoded name of a code), and prints it. The description is
// one line of tagged text:
//
//   <QXVForm><NomeTabella>T</NomeTabella>[<Titolo>what the form shows</Titolo>]
//     (codes of the stored positions)
//     <CampiVis><CampoVis><Nome>C</Nome><Etichetta>L</Etichetta>
//        [<Decodifica><TabellaCol>T2</TabellaCol><IBDatabase>1</IBDatabase>
//           <CampoCol>K</CampoCol><CampoDec>D</CampoDec><Etichetta>L2</Etichetta></Decodifica>]
//        [<RicercaSecLiv>...</RicercaSecLiv>]</CampoVis>...</CampiVis>
//     <Stampa><SQLStampa>...</SQLStampa><TitoloStampa>...</TitoloStampa>...</Stampa></QXVForm>
//
// The form reads only the named tables and columns, each checked against the
// archive's catalogue; it never runs the text of <SQLStampa>.

#include <cstdint>

inline constexpr const char *QXVFormLibreria = "Orvane.dll";
inline constexpr const char *QXVFormFunzione = "ShowQXVFormY";

// (user number, caller's window handle, description as zero-terminated UTF-8).
using ShowQXVFormYFn = void (*)(int32_t utente, int32_t handle, const char *descrizione);
