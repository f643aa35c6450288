/*
 * Reads and writes one company's settings by key, through the session when there is one and
 * otherwise in the ini file section named after the company.
 */
#include "querytool/windows/ImpostazioniDitta.h"

#include "framework/session/TTabXForm.h"
#include "platform/core/IniFile.h"

namespace querytool {

QString ImpostazioniDitta::leggi(const QString &chiave) const
{
    if (m_sessione)
        return m_sessione->CaricaParametro(chiave);
    return platform::IniFile(m_fileIni).read(m_ditta, chiave);
}

void ImpostazioniDitta::scrivi(const QString &chiave, const QString &valore) const
{
    if (m_sessione) {
        m_sessione->ScriviParametroQuorven(m_ditta, chiave, valore);
        return;
    }
    // With neither a session nor a file name, the value is silently dropped.
    if (m_fileIni.isEmpty())
        return;
    platform::IniFile f(m_fileIni);
    f.write(m_ditta, chiave, valore);
}

} // namespace querytool
