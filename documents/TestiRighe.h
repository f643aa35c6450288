#pragma once
// The texts that mark special rows inside the descriptions and notes of
// order, delivery-note and invoice rows: the kit-header row of an exploded
// kit, its closing rows and the row tags. One formatter and one reader for
// the kit header, so that every writer and reader agree.
//
// Kit header, character positions from 1: 1-3 "***" (or "<**"), 4-18 the
// kit's code left-aligned in 15 (cut when longer), 19 "*", 20-22 the
// extension in 3, 23-25 the marker, 26 on the kit quantity.

#include <QString>

namespace documents {

// Explosion modes and their markers.
enum class ModoEsplosione { Impianto = 1, Completo = 2, Prezzo = 5, Kit7 = 7, Kit8 = 8 };

QString TestataKit(ModoEsplosione modo, const QString &codice, const QString &estensione,
                   const QString &quantita);

struct TestataLetta {
    bool valida = false;   // the text is a kit header
    QString apertura;      // "***" or "<**"
    QString codice, estensione, marcatore;
    QString quantitaTesto; // from character 26 on
    // The quantity as the stock readers take it: digits alone, else 0.
    qint64 quantita = 0;
};
TestataLetta LeggiTestataKit(const QString &descrizione);

inline const QString ChiusuraBlocco = QStringLiteral("***");
inline const QString ChiusuraBloccoKit = QStringLiteral("<*>");
inline const QString TagNoStampaFattura = QStringLiteral("<NOSTAMPAFT>");
inline const QString TagDescrizioneAggiuntiva = QStringLiteral("<DESC. AGG.>");
inline const QString TagEsclusoScarico = QStringLiteral("<singDaEscl>");
inline const QString TagEsclusoFattura = QStringLiteral("<ESCL. FATT.>");
inline QString TagTipoEsplosione(int n) { return QStringLiteral("<TIPO ESPLOSIONE DISTINTA=%1>").arg(n); }
inline QString TagFasciaRiferimento(int n) { return QStringLiteral("<FasciaRiferimento=%1>").arg(n); }

} // namespace documents
