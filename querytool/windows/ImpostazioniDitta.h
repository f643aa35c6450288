#pragma once

#include <QString>

class TTabXForm;

namespace querytool {

// A company's settings of the query tool: the user's parameters through the
// session, or the settings file's section of the company.
class ImpostazioniDitta {
public:
    ImpostazioniDitta(TTabXForm *sessione, const QString &fileIni, const QString &ditta)
        : m_sessione(sessione), m_fileIni(fileIni), m_ditta(ditta)
    {
    }
    QString leggi(const QString &chiave) const;
    void scrivi(const QString &chiave, const QString &valore) const;

private:
    TTabXForm *m_sessione;
    QString m_fileIni, m_ditta;
};

} // namespace querytool
